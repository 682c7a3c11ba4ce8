#!/usr/bin/env python3
"""Writes hostile inputs whose cost is measured on a release build:

  restore.gif     a 2048 x 2048 screen with 16,384 frames of 1 x 1 pixel,
                  each to be restored to the previous picture (read by the
                  GIF codec: tests/tools/measure_input gif)
  screen.gif      an 8192 x 8192 screen with 7 frames that cover it, each to
                  be restored to the previous picture (about 200 KB: one
                  colour, compressed to the longest codes)
  datalinks.html  links, image maps, forms and SVG links to data: documents
                  (text/html in base64 and plain, any case, with blanks and
                  control characters in the scheme) beside picture links;
                  put on the clipboard and pasted (scripts/measure_paste.py),
                  only the picture links may stay

  sniff.html      250 KB of "<meta " left open among bytes of no declared
                  charset that are not UTF-8 (each one was searched to the
                  end of the input for its ">": seconds); sniff_empty.html
                  is the page of the same kind to measure beside it
  find.html       one text of 30,000 "a" and a lone "a" after it, for a
                  whole-word find of "a" (each rejected match started the
                  search and the folding of the text again), and a text of
                  1,000,000 "a" ending in "b", for a find without case of
                  10,000 "a" ending in "b" (measure_input find)

Usage: gen_hostile_inputs.py [DIR]  (default /tmp/mem).
"""
import base64
import os
import struct
import sys


def restore_gif(side=2048, frames=16384):
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", side, side, 0x80, 0, 0)  # global table of 2
    out += bytes([0, 0, 0, 255, 255, 255])
    out += b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop endlessly
    for i in range(frames):
        out += b"!\xf9\x04" + bytes([3 << 2, 1, 0, 0, 0])  # restore to previous
        out += b"," + struct.pack("<HHHHB", (i * 37) % side, (i * 11) % side, 1, 1, 0)
        # Minimum code size 2: clear (4), index 1, end (5), three bits each.
        out += bytes([2, 2, 0x4C, 0x01, 0])
    out += b";"
    return bytes(out)


def full_frame_codes(pixels):
    """LZW data (minimum code size 2) of Pixels pixels of colour 0, as
    sub-blocks: each code names the run one longer than the one before,
    until the table is full; then the longest run again and again."""
    codes, length, next_code = [4, 0], 1, 6  # clear, then one pixel
    left = pixels - 1
    while left > 0:
        if next_code < 4096:
            run = min(length + 1, left)
        else:
            run = min(4096 - 6 + 1, left)
        codes.append(0 if run == 1 else 6 + run - 2)
        left -= run
        length = run
        if next_code < 4096:
            next_code += 1
    codes.append(5)
    out, acc, bits, width, avail = bytearray(), 0, 0, 3, 6
    for n, code in enumerate(codes):
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
        # The reader adds a table entry after every code but the clear and
        # the first; the code width grows when the table reaches it.
        if n >= 2 and avail < 4096:
            avail += 1
            if avail == (1 << width) and width < 12:
                width += 1
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([2])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")


def screen_gif(side=8192, frames=7):
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", side, side, 0x80, 0, 0)
    out += bytes([0, 0, 0, 255, 255, 255])
    data = full_frame_codes(side * side)
    for _ in range(frames):
        out += b"!\xf9\x04" + bytes([3 << 2, 0, 0, 0, 0])  # restore to previous
        out += b"," + struct.pack("<HHHHB", 0, 0, side, side, 0)
        out += data
    out += b";"
    return bytes(out)


def data_links(count=20000):
    script = base64.b64encode(b"<script>alert(document.cookie)</script>").decode()
    documents = [
        "data:text/html;base64," + script,
        "DATA:TEXT/HTML;BASE64," + script,
        " \tDaTa:text/html,%3Cscript%3Ealert(1)%3C/script%3E",
        "d&#10;ata:text/html;charset=utf-8,<b>x</b>",
        "data:application/xhtml+xml," + script,
        "data:image/svg+xml;base64," + script,
        "data:," + script,
    ]
    places = ['<p><a href="%s">link %d</a></p>',
              '<p><map name="m%d"><area href="%s"></map></p>',
              '<form action="%s"><button formaction="%s">go %d</button></form>',
              '<p><svg><a xlink:href="%s"><text>t%d</text></a></svg></p>']
    png = ("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
           "iZk9HQAAAABJRU5ErkJggg==")
    parts = []
    for i in range(count):
        if i % 10 == 9:
            parts.append('<p><a href="%s">picture %d</a></p>' % (png, i))
            continue
        url = documents[i % len(documents)]
        place = places[i % len(places)]
        parts.append(place % tuple((url if spec.startswith("s") else i) for spec in place.split("%")[1:]))
    return "<html><body>\n" + "\n".join(parts) + "\n</body></html>"


def sniff_page(size=250000):
    unit = b"<meta \xf0\xe0\xe8 "
    return b"<html><body>" + unit * (size // len(unit)) + b"<p>\xf0\xe0\xe8</p></body></html>"


def find_page():
    return ("<html><body><p>" + "a" * 30000 + " a</p><p>" + "a" * 1000000 + "b</p></body></html>")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/mem"
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "restore.gif"), "wb") as f:
        f.write(restore_gif())
    with open(os.path.join(folder, "screen.gif"), "wb") as f:
        f.write(screen_gif())
    with open(os.path.join(folder, "datalinks.html"), "w", encoding="utf-8") as f:
        f.write(data_links())
    with open(os.path.join(folder, "sniff.html"), "wb") as f:
        f.write(sniff_page())
    with open(os.path.join(folder, "sniff_empty.html"), "wb") as f:
        f.write(b"<html><body><p>\xf0\xe0\xe8</p></body></html>")
    with open(os.path.join(folder, "find.html"), "w", encoding="utf-8") as f:
        f.write(find_page())


if __name__ == "__main__":
    main()
