#!/bin/sh
# Renders the SVG fixtures of tests/data/svg once with rsvg-convert (Debian
# package librsvg2-bin, installed by hand for this script only; scripts/setup
# does not install it) into tests/svg/render/rsvg/, on a white background.
# The SVG rendering tests compare the engine's pictures with these within a
# perceptual tolerance; they never run rsvg-convert themselves.
#
# Foreign objects hold HTML, which rsvg-convert does not draw, and it
# ignores per-character positions and dominant-baseline: for those fixtures
# the reference is headless Chromium's screenshot of the same page the test
# renders (the SVG inline in a page without margins), written to
# tests/svg/render/chromium/svg_<name>.png (Debian package chromium, also
# installed by hand only).
#
# First it writes tests/data/svg/pixels.png, the bitmap the images fixture
# shows (24 x 16: four colour bands over a white lower third), with the
# Python standard library, so that the picture and its references agree.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/tests/svg/render/rsvg"
mkdir -p "$out"
python3 - "$here/tests/data/svg/pixels.png" <<'PY'
import struct, sys, zlib
w, h = 24, 16
bands = [(0xC0, 0x30, 0x30), (0x30, 0xA0, 0x30), (0x30, 0x50, 0xC0), (0xE0, 0xB0, 0x20)]
rows = b""
for y in range(h):
    rows += b"\0" + b"".join(bytes((0xFF, 0xFF, 0xFF)) if y >= 11 else bytes(bands[x // 6]) for x in range(w))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
PY
# Fixtures whose reference is Chromium's: HTML in foreign objects, and text
# positioned per character or by dominant-baseline, which rsvg-convert
# ignores.
chromium_fixtures="foreignobject textpos"
for f in "$here"/tests/data/svg/*.svg; do
  name=$(basename "$f" .svg)
  case " $chromium_fixtures " in *" $name "*) continue ;; esac
  rsvg-convert --background-color=white --format=png --output="$out/$name.png" "$f"
  echo "$name.png"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for name in $chromium_fixtures; do
  {
    echo "<html><head><style>body{margin:0} svg{display:block}</style></head><body>"
    cat "$here/tests/data/svg/$name.svg"
    echo "</body></html>"
  } > "$tmp/page.html"
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 \
    --user-data-dir="$tmp/profile" --window-size=240,160 --virtual-time-budget=2000 \
    --screenshot="$here/tests/svg/render/chromium/svg_$name.png" "file://$tmp/page.html" > /dev/null 2>&1
  echo "chromium/svg_$name.png"
done
