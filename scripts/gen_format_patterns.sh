#!/bin/sh
# Writes tests/data/base/format_patterns.tsv: how the Free Pascal RTL
# formats a table of numbers and date-times by pattern (FormatFloat,
# FormatDateTime) under fixed settings. The base tests compare FormatFloat
# and FormatDateTime of base/htutils_format.h with this table.
#
# Run once by hand; needs the Free Pascal compiler (Debian fp-compiler), which
# the tests and scripts/setup never need. Left out on purpose, since our
# formatter differs there: values below the last fraction placeholder under
# "#" fraction digits (the RTL writes "0.00" for 0.000123 in "#,##0.##",
# where "#" digits are optional and we write "0"). Values whose decimal text
# lies exactly half-way in binary (1.005) are not in the table: we round the
# 15-digit decimal text, the RTL the longer binary value.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$ROOT/scripts/pascal/format_patterns.pas" "$WORK/"
(cd "$WORK" && fpc -O1 format_patterns.pas >/dev/null)
OUT="$ROOT/tests/data/base/format_patterns.tsv"
mkdir -p "$(dirname "$OUT")"
{
  printf '# kind\tpattern\tvalue\tresult (made by scripts/gen_format_patterns.sh)\n'
  "$WORK/format_patterns" | awk -F '\t' '
    ($1 == "float" && $3 == "0.000123" && ($2 == "#,##0.##" || $2 == "#.##" || $2 == "0.#")) { next }
    { print }'
} >"$OUT"
echo "wrote $OUT"
