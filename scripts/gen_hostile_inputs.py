#!/usr/bin/env python3
"""Writes hostile inputs whose cost is measured on a release build:

  restore.gif     a 2048 x 2048 screen with 16,384 frames of 1 x 1 pixel,
                  each to be restored to the previous picture; composing its
                  last frame (THtGifAnimation::ComposeFrame) once cost a copy
                  of the whole screen twice a frame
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
