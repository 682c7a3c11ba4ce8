#!/bin/sh
# Writes the expected console output (.out) of the script corpus programs in
# tests/data/script/corpus/ that Free Pascal can run as well: each program
# is given a program header, the same small library the corpus runner
# registers (Describe overloads, ExceptionMessage) and a final ".", compiled
# and run. Programs whose first line says "engine only" use what only the
# script engine has (units from the host, inline if/case, run-time case
# labels, node enumerators, the step budget); their outputs are written by
# hand.
#
# With file names as arguments only those programs are run.
#
# Run once by hand; needs the Free Pascal compiler (Debian fp-compiler), which
# the tests and scripts/setup never need.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIR="$ROOT/tests/data/script/corpus"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if [ $# -gt 0 ]; then FILES="$*"; else FILES=$(ls "$DIR"/*.pas); fi
for f in $FILES; do
  if head -n 1 "$f" | grep -q 'engine only'; then continue; fi
  name=$(basename "$f" .pas)
  {
    printf 'program corpus;\n{$mode objfpc}{$H+}\nuses SysUtils, Classes, Math, DateUtils, StrUtils;\n'
    printf "function Describe(Value: integer): string; overload; begin result := 'integer ' + IntToStr(Value); end;\n"
    printf "function Describe(Value: string): string; overload; begin result := 'string ' + Value; end;\n"
    printf "function ExceptionMessage(): string; begin if ExceptObject is Exception then result := Exception(ExceptObject).Message else result := ''; end;\n"
    cat "$f"
    printf '.\n'
  } >"$WORK/corpus.pas"
  (cd "$WORK" && fpc -O1 corpus.pas >"$WORK/fpc.log" 2>&1) || { cat "$WORK/fpc.log"; echo "failed: $name"; exit 1; }
  "$WORK/corpus" >"$DIR/$name.out"
  rm -f "$WORK/corpus" "$WORK/corpus.o"
  echo "wrote $name.out"
done
