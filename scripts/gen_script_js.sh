#!/bin/sh
# Writes the expected results of the JavaScript translation test: the
# translations of tests/data/script/js/functions.pas (functions.js) and
# what node prints for the calls of calls.txt (expected.txt). The script
# test compares the interpreter's results with node's.
#
# Run once by hand after building the test tree; needs node (Debian
# nodejs). Usage: scripts/gen_script_js.sh [build-dir]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-"$ROOT/build-test"}
command -v node >/dev/null || { echo "node is needed"; exit 1; }
HT_UPDATE_JS=1 "$BUILD/tests/script/script_tests" --gtest_filter='ScriptJS.FunctionsGiveTheSameResultsInNode' >/dev/null || true
echo "wrote tests/data/script/js/functions.js and expected.txt"
