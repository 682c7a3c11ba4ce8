#!/bin/sh
# Makes the picture fixtures of the document image tests once; the output
# is committed and the tests never need ImageMagick (which scripts/setup
# does not install).
#   anim3.gif: three 24 x 24 frames, red, green, blue, 100 ms each, looping.
#   still.gif: 40 x 24, the left half #202020, the right half #e0e0e0.
set -e
cd "$(dirname "$0")/../tests/data/images"
convert -delay 10 -size 24x24 xc:red xc:lime xc:blue -loop 0 anim3.gif
convert -size 20x24 xc:'#202020' xc:'#e0e0e0' +append still.gif
# The benchmark's animated picture, bench/data/gif/anim_200x150.gif: ten
# 200 x 150 gradient frames, 100 ms each, looping.
cd ../../../bench/data/gif
convert -delay 10 -size 200x150 gradient:red-blue gradient:blue-green gradient:green-yellow \
  gradient:yellow-white gradient:white-black gradient:black-red gradient:red-green gradient:green-blue \
  gradient:blue-yellow gradient:yellow-red -loop 0 anim_200x150.gif
