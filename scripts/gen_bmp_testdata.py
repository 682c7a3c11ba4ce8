#!/usr/bin/python3
"""Writes the bitmap test files and the pixels Pillow decodes from them.

Run once by hand (needs python3-pil); the tests read the committed output and
never need Pillow. For each case NAME it writes tests/data/bmp/NAME.bmp (a
complete file), tests/data/bmp/NAME.rgb (Pillow's decoding: rows top to
bottom, red, green, blue bytes) and a seed tests/fuzz/corpus/bmp/NAME (the
file without its 14-byte file header, as the reader takes it, after the
fuzzer's option byte).
"""
import io
import os
import random
import struct

from PIL import Image

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "data", "bmp")
SEEDS = os.path.join(ROOT, "tests", "fuzz", "corpus", "bmp")


def stride(width, bits):
    return ((width * bits + 7) // 8 + 3) // 4 * 4


def make(name, width, height, bits, core, colors_used=0, top_down=False):
    rnd = random.Random(name)
    entries = (colors_used or (1 << bits)) if bits <= 8 else 0
    palette = [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(entries)]
    row_bytes = stride(width, bits)
    rows = []
    for _ in range(height):
        row = bytearray(row_bytes)
        if bits <= 8:
            per_byte = 8 // bits
            for x in range(width):
                index = rnd.randrange(entries)
                shift = 8 - bits * (x % per_byte + 1)
                row[x // per_byte] |= index << shift
        else:
            for i in range(width * bits // 8):
                row[i] = rnd.randrange(256)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    if core:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
        pal = b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in palette)
    else:
        h = -height if top_down else height
        header = struct.pack("<IiiHHIIiiII", 40, width, h, 1, bits, 0, len(pixels), 2835, 2835, colors_used, 0)
        pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + len(header) + len(pal)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    data = file_header + header + pal + pixels
    with open(os.path.join(OUT, name + ".bmp"), "wb") as f:
        f.write(data)
    with open(os.path.join(SEEDS, name), "wb") as f:
        f.write(b"\x03" + data[14:])
    image = Image.open(io.BytesIO(data)).convert("RGB")
    assert image.size == (width, height)
    with open(os.path.join(OUT, name + ".rgb"), "wb") as f:
        f.write(image.tobytes())


def main():
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(SEEDS, exist_ok=True)
    make("info1", 13, 7, 1, False)
    make("info4", 11, 5, 4, False)
    make("info8", 9, 6, 8, False, colors_used=200)
    make("info24", 7, 5, 24, False)
    make("info32", 6, 4, 32, False)
    make("info24_topdown", 5, 3, 24, False, top_down=True)
    make("core1", 10, 3, 1, True)
    make("core4", 5, 4, 4, True)
    make("core8", 4, 2, 8, True)
    make("core24", 3, 3, 24, True)


if __name__ == "__main__":
    main()
