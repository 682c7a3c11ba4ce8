#!/usr/bin/env python3
"""Makes the DOCX corpus of the converter tests, once.

Documents of our own are written as Markdown (converted to DOCX by pandoc),
as HTML and as flat ODT (converted by LibreOffice Writer). Pandoc then writes
the plain text of every DOCX file, which the tests compare word by word with
the visible text of our HTML. The DOCX and text files are committed in
tests/data/docx/; the tests never need pandoc or LibreOffice.

Needs pandoc and LibreOffice Writer (Debian: pandoc, libreoffice-writer-nogui),
which scripts/setup does not install: they are only used here and by the
benchmark.

    scripts/gen_docx_corpus.py [output folder]
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "data", "docx")


def png(width, height, pixel):
    """A truecolour PNG whose pixel(x, y) gives (r, g, b)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


MARKDOWN = """\
# Quarterly report

The *third quarter* closed with **record sales** in the northern region. Costs
stayed flat, and the team shipped two releases on time.

## Highlights

1. Revenue grew by twelve percent.
2. Support tickets fell for the fourth month in a row.
3. Two new offices opened.

- Faster start-up
- Smaller downloads
- Better printing

## Figures

| Region | Sales | Growth |
|--------|------:|-------:|
| North  | 1200  | 15%    |
| South  | 900   | 8%     |
| East   | 700   | 11%    |

## Formulas

The area of a circle follows from its radius:

$$A = \\pi r^2$$

and the mean of the samples is

$$m = \\frac{a + b}{2}$$

Final words close the report.
"""

HTML = """\
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Lists and tables</title></head><body>
<h1>Lists and tables</h1>
<p>This document checks numbered lists, nested items, bullets and merged cells.</p>
<ol>
  <li>Prepare the room
    <ol><li>Move the chairs</li><li>Open the windows</li></ol></li>
  <li>Welcome the guests</li>
  <li>Serve the meal</li>
</ol>
<ul><li>Bread</li><li>Cheese</li><li>Grapes</li></ul>
<h2>Schedule</h2>
<table border="1" cellspacing="0" cellpadding="4">
  <tr><td rowspan="3">Monday</td><td>Morning</td><td>Planning</td></tr>
  <tr><td>Noon</td><td>Lunch</td></tr>
  <tr><td>Evening</td><td>Review</td></tr>
  <tr><td>Tuesday</td><td colspan="2">Travel day</td></tr>
</table>
<h2>Picture</h2>
<p>A small gradient follows.</p>
<p><img src="data:image/png;base64,{image}" width="96" height="48" alt="gradient"></p>
<p>The last paragraph ends the document.</p>
</body></html>
"""

FODT = """\
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
   style:default-outline-level="1"><style:text-properties fo:font-size="18pt" fo:font-weight="bold"/></style:style>
  <style:style style:name="Break" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:break-before="page"/></style:style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
   fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p text:style-name="Standard">Meeting notes header</text:p></style:header>
   <style:footer><text:p text:style-name="Standard">Page <text:page-number text:select-page="current">1</text:page-number></text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:h text:style-name="Heading_20_1" text:outline-level="1">Meeting notes</text:h>
  <text:p text:style-name="Standard">The committee met on a rainy Tuesday to discuss the budget.</text:p>
  <text:p text:style-name="Standard">Everyone agreed that the garden needs new benches before spring.</text:p>
  <text:p text:style-name="Break">The second page lists the actions that follow from the meeting.</text:p>
  <text:p text:style-name="Standard">Anna orders the benches; Peter asks for three quotes first.</text:p>
 </office:text></office:body>
</office:document>
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    pandoc = shutil.which("pandoc")
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not pandoc or not soffice:
        sys.exit("needs pandoc and LibreOffice")
    image = base64.b64encode(png(96, 48, lambda x, y: (x * 2 + 40, y * 4 + 40, 200 - x))).decode()
    with tempfile.TemporaryDirectory() as tmp:
        md = os.path.join(tmp, "report.md")
        open(md, "w", encoding="utf-8").write(MARKDOWN)
        subprocess.run([pandoc, md, "-o", os.path.join(OUT, "report.docx")], check=True)
        html = os.path.join(tmp, "lists.html")
        open(html, "w", encoding="utf-8").write(HTML.replace("{image}", image))
        fodt = os.path.join(tmp, "notes.fodt")
        open(fodt, "w", encoding="utf-8").write(FODT)
        profile = "file://" + os.path.join(tmp, "profile")
        run = [soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore"]
        subprocess.run(run + ["--infilter=HTML (StarWriter)", "--convert-to", "docx:MS Word 2007 XML", "--outdir",
                              OUT, html], check=True)
        subprocess.run(run + ["--convert-to", "docx:MS Word 2007 XML", "--outdir", OUT, fodt], check=True)
    for name in ("report", "lists", "notes"):
        docx = os.path.join(OUT, name + ".docx")
        subprocess.run([pandoc, docx, "-t", "plain", "--wrap=none", "-o", os.path.join(OUT, name + ".txt")],
                       check=True)


if __name__ == "__main__":
    main()
