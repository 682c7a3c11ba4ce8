#!/bin/sh
# Renders the SVG fixtures of tests/data/svg once with rsvg-convert (Debian
# package librsvg2-bin, installed by hand for this script only; scripts/setup
# does not install it) into tests/svg/render/rsvg/, on a white background.
# The SVG rendering tests compare the engine's pictures with these within a
# perceptual tolerance; they never run rsvg-convert themselves.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/tests/svg/render/rsvg"
mkdir -p "$out"
for f in "$here"/tests/data/svg/*.svg; do
  name=$(basename "$f" .svg)
  rsvg-convert --background-color=white --format=png --output="$out/$name.png" "$f"
  echo "$name.png"
done
