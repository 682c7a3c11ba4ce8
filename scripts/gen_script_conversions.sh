#!/bin/sh
# Writes tests/data/script/conversions.tsv: how the Free Pascal variant layer
# converts a table of values into the script engine's type codes. The script
# engine's tests compare its own conversions with this table.
#
# Run once by hand; needs the Free Pascal compiler (Debian fp-compiler), which
# the tests and scripts/setup never need. Text-to-date rows are kept only for
# full ISO dates: the compiler's reader fills a missing year or month from
# today's date, which no table can hold.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$ROOT/scripts/pascal/script_conversions.pas" "$WORK/"
(cd "$WORK" && fpc -O1 script_conversions.pas >/dev/null)
OUT="$ROOT/tests/data/script/conversions.tsv"
mkdir -p "$(dirname "$OUT")"
{
  printf '# input\ttarget\tok|error\tresult code|class\tvalue|message (made by scripts/gen_script_conversions.sh)\n'
  "$WORK/script_conversions" | awk -F '\t' '
    ($1 ~ /^(string|widestring):/ && $2 == 7 && $1 !~ /^string:[0-9][0-9][0-9][0-9]-/) { next }
    { print }'
} >"$OUT"
echo "wrote $OUT"
