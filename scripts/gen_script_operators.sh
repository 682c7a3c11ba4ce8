#!/bin/sh
# Writes tests/data/script/operators.tsv: what the Free Pascal variant layer
# gives for binary operators on a table of value pairs. The script engine's
# tests compare its value operations with this table.
#
# Run once by hand; needs the Free Pascal compiler (Debian fp-compiler), which
# the tests and scripts/setup never need.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$ROOT/scripts/pascal/script_operators.pas" "$WORK/"
(cd "$WORK" && fpc -O1 script_operators.pas >/dev/null)
OUT="$ROOT/tests/data/script/operators.tsv"
mkdir -p "$(dirname "$OUT")"
{
  printf '# left\top\tright\tok|error\tresult code|class\tvalue|message (made by scripts/gen_script_operators.sh)\n'
  "$WORK/script_operators"
} >"$OUT"
echo "wrote $OUT"
