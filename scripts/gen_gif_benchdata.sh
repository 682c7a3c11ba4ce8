#!/usr/bin/env bash
# Makes the GIFs of bench/data/gif once with ImageMagick (generation only,
# not installed by scripts/setup): a dithered 256-colour photo-like plasma
# and a flat 32-colour page graphic with text.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/bench/data/gif
mkdir -p "$out"
im=/usr/bin/convert-im6.q16
[ -x "$im" ] || im=convert
font=$(fc-match -f '%{file}' "Liberation Sans")
"$im" -seed 3 -size 640x480 plasma:orange-navy -colors 256 "$out/photo.gif"
"$im" -size 1024x768 xc:white -fill "#3366cc" -draw "rectangle 0,0 1023,60" -fill "#eeeeee" \
  -draw "rectangle 0,60 200,767" -fill black -font "$font" -pointsize 18 \
  -draw "text 220,100 'Quarterly report: sales, margins and the outlook for next year'" \
  -fill "#cc3333" -draw "circle 600,400 600,250" -fill "#33aa33" -draw "rectangle 300,500 500,700" \
  -colors 32 "$out/flat.gif"
