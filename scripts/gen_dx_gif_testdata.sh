#!/bin/sh
# Makes the GIF fixtures of the Direct2D image tests once; the output is
# committed and the tests never need ImageMagick or Python (which
# scripts/setup does not install for this).
#   loop2.gif: three 8 x 8 frames, red 100 ms, lime 200 ms, blue 300 ms,
#     a looping block of 2 (three plays; ImageMagick writes -loop N as N - 1).
#   loop0.gif: the same frames looping endlessly (a looping block of 0).
#   noloop.gif: red and lime, 100 ms each, no looping block (one play).
#   dispose.gif: 8 x 8 red (kept), then 4 x 8 lime at (0, 0) given back to
#     the background after it shows, then 2 x 2 blue at (6, 6).
#   badext.gif: a one-frame 8 x 8 red picture with an extension of label
#     0x99 before its trailer.
set -e
cd "$(dirname "$0")/../tests/backends/data"
convert -delay 10 -size 8x8 xc:red -delay 20 xc:lime -delay 30 xc:blue -loop 3 loop2.gif
convert -delay 10 -size 8x8 xc:red -delay 20 xc:lime -delay 30 xc:blue -loop 0 loop0.gif
convert -delay 10 -size 8x8 xc:red xc:lime -loop 1 noloop.gif
python3 - <<'PY'
d = bytearray(open('noloop.gif', 'rb').read())
i = d.find(b'\x21\xff\x0bNETSCAPE2.0')
if i >= 0:  # the looping block is 19 bytes: header 3, name 11, sub-block 4, end 1
    del d[i:i + 19]
open('noloop.gif', 'wb').write(d)
PY
convert -delay 10 -dispose none -page 8x8+0+0 -size 8x8 xc:red \
  -dispose background -page 8x8+0+0 -size 4x8 xc:lime \
  -dispose none -page 8x8+6+6 -size 2x2 xc:blue -loop 0 dispose.gif
convert -size 8x8 xc:red still8.gif
python3 - <<'PY'
d = bytearray(open('still8.gif', 'rb').read())
assert d[-1] == 0x3B
d[-1:-1] = b'\x21\x99\x03abc\x00'
open('badext.gif', 'wb').write(d)
PY
rm still8.gif
