#!/usr/bin/env python3
"""Writes the zip reader's fixtures into tests/data/zip/ (run once; the
output is committed).

Needs python3 and the `zip` program (Info-ZIP), used here only.

  stored.zip       python zipfile, every entry stored; names differing only
                   in case ("Readme.txt" before "README.TXT")
  deflated.zip     `zip -9`, deflated entries plus an empty one
  descriptor.zip   python zipfile writing to an unseekable stream: the
                   entries' sizes follow their data in data descriptors
                   (flag bit 3), one deflated and one stored
  damaged.zip      stored.zip with the first local header's signature broken
  bomb.zip         8 MiB of zeros deflated to a few kilobytes
  liar.zip         bomb.zip whose headers claim 1000 bytes
  truncated.zip    deflated.zip cut short in the middle (no end record)
"""
import io
import os
import struct
import subprocess
import tempfile
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "zip")
os.makedirs(OUT, exist_ok=True)

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 40


def path(name):
    return os.path.join(OUT, name)


def fixed(info_name, method=zipfile.ZIP_STORED):
    info = zipfile.ZipInfo(info_name, date_time=(2024, 1, 2, 3, 4, 6))
    info.compress_type = method
    return info


class Unseekable(io.RawIOBase):
    """An output zipfile cannot seek back in, so it writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


with zipfile.ZipFile(path("stored.zip"), "w", zipfile.ZIP_STORED) as z:
    z.writestr(fixed("Readme.txt"), b"first\n")
    z.writestr(fixed("README.TXT"), b"second\n")
    z.writestr(fixed("word/document.xml"), TEXT)
    z.writestr(fixed("empty.txt"), b"")

with tempfile.TemporaryDirectory() as tmp:
    os.makedirs(os.path.join(tmp, "word"))
    with open(os.path.join(tmp, "word", "document.xml"), "wb") as f:
        f.write(TEXT)
    with open(os.path.join(tmp, "empty.txt"), "wb") as f:
        pass
    if os.path.exists(path("deflated.zip")):
        os.remove(path("deflated.zip"))
    subprocess.run(["zip", "-q", "-X", "-9", path("deflated.zip"), "word/document.xml", "empty.txt"],
                   cwd=tmp, check=True)

stream = Unseekable()
with zipfile.ZipFile(stream, "w") as z:
    z.writestr(fixed("word/document.xml", zipfile.ZIP_DEFLATED), TEXT)
    z.writestr(fixed("stored.txt"), b"stored after a descriptor\n")
open(path("descriptor.zip"), "wb").write(stream.data)

data = bytearray(open(path("stored.zip"), "rb").read())
assert data[:4] == b"PK\x03\x04"
data[3] = 0x05
open(path("damaged.zip"), "wb").write(data)

with zipfile.ZipFile(path("bomb.zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr(fixed("zeros.bin", zipfile.ZIP_DEFLATED), b"\0" * (8 << 20))

# The same archive with both headers' uncompressed sizes set to 1000.
data = bytearray(open(path("bomb.zip"), "rb").read())
struct.pack_into("<I", data, 22, 1000)
central = data.rfind(b"PK\x01\x02")
struct.pack_into("<I", data, central + 24, 1000)
open(path("liar.zip"), "wb").write(data)

data = open(path("deflated.zip"), "rb").read()
open(path("truncated.zip"), "wb").write(data[: len(data) // 2])
