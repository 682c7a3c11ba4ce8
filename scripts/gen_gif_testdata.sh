#!/usr/bin/env bash
# Makes the GIF test data of tests/convert/data/gif once; the tests read the
# committed output and never need these tools.
#
# Needs (generation only, not installed by scripts/setup):
#   imagemagick (convert), giflib-tools (gifbuild, gif2rgb), gifsicle
#
# Usage: scripts/gen_gif_testdata.sh [path/to/convert_tests]
#   Without an argument it makes the input files and ImageMagick's decodes.
#   With the test program it also lets the program write our own GIFs
#   (HT_GIF_WRITE_DIR) and records how giflib, ImageMagick and gifsicle read
#   them.
#
# Decodes are raw 8-bit RGBA (ImageMagick "rgba:", frames coalesced onto the
# logical screen and concatenated) or RGB (giflib's gif2rgb).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/tests/convert/data/gif
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The real ImageMagick, not a wrapper earlier on the PATH.
im=/usr/bin/convert-im6.q16
[ -x "$im" ] || im=convert
prog=
if [ $# -ge 1 ]; then prog=$(realpath "$1"); fi

cd "$tmp"
# Interlaced, 200 colours of a seeded plasma.
"$im" -seed 7 -size 97x61 plasma:fuchsia-teal -colors 200 -interlace GIF "$out/interlaced.gif"
# Not interlaced, the same picture; cut inside its image data below.
"$im" -seed 7 -size 97x61 plasma:fuchsia-teal -colors 200 -interlace none plain.gif
size=$(stat -c %s plain.gif)
head -c $((size * 2 / 3)) plain.gif > "$out/truncated.gif"
cp plain.gif "$out/plain.gif"
# Transparent background around two shapes.
"$im" -size 40x30 xc:none -fill red -draw "circle 20,15 20,3" -fill blue -draw "rectangle 0,0 8,8" \
  "$out/transparent.gif"
# The same file behind 4 arbitrary bytes.
{ printf 'JUNK'; cat "$out/transparent.gif"; } > "$out/prefix4.gif"
# Animation, endless loop: frames of different sizes and disposal methods.
"$im" -size 32x24 xc:white -fill black -draw "line 0,0 31,23" \
  \( -size 10x10 xc:red -set page +5+5 -set dispose previous \) \
  \( -size 12x8 xc:green -set page +15+10 -set dispose background \) \
  \( -size 6x6 xc:blue -set page +1+16 -set dispose none \) \
  -set delay 10 -loop 0 "$out/anim_loop0.gif"
# Animation put together by gifsicle with a loop count of 3.
"$im" -size 20x20 xc:yellow -fill purple -draw "rectangle 2,2 9,9" f1.gif
"$im" -size 20x20 xc:yellow -fill purple -draw "rectangle 10,10 17,17" f2.gif
gifsicle --loopcount=3 --delay 25 f1.gif f2.gif > "$out/anim_loop3.gif"
# giflib's builder: a comment, an extension with an unregistered label
# (0xF8) and a transparent graphic control in front of the image.
cat > gb.txt <<'TXT'
screen width 8
screen height 4
screen colors 4
screen background 0
pixel aspect byte 0

screen map
	sort flag off
	rgb 255 000 000 is 0
	rgb 000 000 255 is 1
	rgb 000 255 000 is 2
	rgb 255 255 255 is 3
end

comment
first line
end

extension f8
segment 3
	"abc"
end

graphics control
	disposal mode 0
	user input flag off
	delay 7
	transparent index 3
end

image # 1
image left 0
image top 0
image bits 8 by 4
00112233
01230123
33221100
32103210
TXT
gifbuild gb.txt > "$out/giflib_ext.gif"

for f in interlaced plain transparent giflib_ext; do
  "$im" "$out/$f.gif" -depth 8 "rgba:$out/$f.rgba"
done
for f in anim_loop0 anim_loop3; do
  "$im" "$out/$f.gif" -coalesce -depth 8 "rgba:$out/$f.rgba"
done
# ImageMagick's reading of the truncated file (it may warn).
"$im" "$out/truncated.gif" -depth 8 "rgba:$out/truncated.rgba" 2> truncated.log || true

# Our own GIFs, and what the other readers make of them.
if [ -n "$prog" ]; then
  HT_GIF_WRITE_DIR="$out" "$prog" --gtest_filter='GifWritten.*' > /dev/null
  for f in "$out"/written_*.gif; do
    b=${f%.gif}
    gif2rgb -1 -o "$b.giflib.rgb" "$f"
    "$im" "$f" -coalesce -depth 8 "rgba:$b.im.rgba"
    gifsicle --info "$f" | sed "s|$out/||" > "$b.gifsicle.txt"
  done
fi
ls -l "$out"
