#!/bin/sh
# Starts the application (given as $1) until its first painted frame:
# from an unrelated working directory it shows the start document; a copy
# of the program without the document beside it still opens, with an
# empty document; a file named on the command line opens instead.
set -eu
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

out=$("$app" --first-paint-time 2>/dev/null)
echo "start document: $out"
case "$out" in
  "first-paint "*"CSS3 selectors and friends - Quillmark") ;;
  *) echo "the start document was not shown"; exit 1 ;;
esac

mkdir alone
cp "$app" alone/quillmark
out=$(alone/quillmark --first-paint-time 2>/dev/null)
echo "without the document: $out"
case "$out" in
  "first-paint "*": Quillmark") ;;
  *) echo "the window did not open with an empty document"; exit 1 ;;
esac

printf '<html><head><title>Named file</title></head><body>x</body></html>' > named.htm
out=$("$app" --first-paint-time named.htm 2>/dev/null)
echo "named file: $out"
case "$out" in
  "first-paint "*"Named file - Quillmark") ;;
  *) echo "the named file was not shown"; exit 1 ;;
esac
