#!/usr/bin/env python3
"""Makes the converter test files for lists, nested tables, notes, frames and text boxes, once.

Documents of our own are written as Markdown (to DOCX by pandoc), as HTML
and flat ODT (to RTF and DOCX by LibreOffice Writer), and one DOCX with
text frames is written by hand and saved again by LibreOffice. Each file
comes with the HTML a peer makes of it (pandoc for DOCX, LibreOffice for
RTF), which the tests compare with ours: numbers of list items, the text
of nested cells, notes and their links, frames. Everything is committed in
tests/data/docx/ and tests/data/rtf/; the tests never need pandoc or
LibreOffice.

Needs pandoc and LibreOffice Writer (Debian: pandoc,
libreoffice-writer-nogui), which scripts/setup does not install.

    scripts/gen_convert_structures.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCX = os.path.join(ROOT, "tests", "data", "docx")
RTF = os.path.join(ROOT, "tests", "data", "rtf")

# Numbered from 5, a nested numbered list (its own numbering in pandoc's
# DOCX: LibreOffice then writes one list override per level), bullets, and
# two footnotes.
MARKDOWN = """\
# Lists and notes

The plan has steps that start at five.[^1]

5. Fifth step
6. Sixth step
   1. Inner first
   2. Inner second
7. Seventh step

- Apples
- Pears
  - Green pears
- Plums

A closing paragraph with a second note.[^2]

[^1]: The first note explains the numbering.

[^2]: The second note ends the document.
"""

# A list starting at 5 with a nested level (one list override for all
# levels), and a table holding a table.
HTML = """\
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Nested</title></head><body>
<p>Steps:</p>
<ol start="5"><li>Fifth step</li><li>Sixth step<ol><li>Inner first</li><li>Inner second</li></ol></li>
<li>Seventh step</li></ol>
<p>A table holding a table.</p>
<table border="1" cellspacing="0" cellpadding="4">
<tr><td>outer 1</td><td><p>outer 2</p>
<table border="1" cellspacing="0" cellpadding="2"><tr><td>inner 1</td><td>inner 2</td></tr>
<tr><td>inner 3</td><td>inner 4</td></tr></table>
</td></tr>
<tr><td>outer 3</td><td>outer 4</td></tr>
</table>
<p>After the tables.</p>
</body></html>
"""

# A footnote and an endnote.
FODT = """\
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:p>The report opens with a paragraph that has an endnote.<text:note text:id="e1"
   text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>The endnote
   gives the source.</text:p></text:note-body></text:note> And a footnote too.<text:note text:id="f1"
   text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>The footnote
   adds a remark.</text:p></text:note-body></text:note></text:p>
  <text:p>The last paragraph.</text:p>
 </office:text></office:body>
</office:document>
"""

# A text frame anchored in a paragraph: LibreOffice writes it to DOCX as a
# text box (mc:AlternateContent with wps:txbx and a VML fallback).
TEXTBOX = """\
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
 <style:style style:name="fr1" style:family="graphic">
  <style:graphic-properties style:wrap="parallel" style:vertical-pos="top" style:vertical-rel="paragraph" style:horizontal-pos="left" style:horizontal-rel="paragraph" fo:border="0.5pt solid #000000"/>
 </style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Text before the frame.<draw:frame draw:style-name="fr1" draw:name="Frame1" text:anchor-type="paragraph" svg:width="2in" draw:z-index="0"><draw:text-box fo:min-height="0.5in"><text:p>Frame body words.</text:p><text:p>Second frame line.</text:p></draw:text-box></draw:frame></text:p>
<text:p>Text after the frame.</text:p>
</office:text></office:body>
</office:document>
"""

# A list whose level starts at 5 (\\levelstartat5 in LibreOffice's RTF).
STARTAT = """\
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
 <text:list-style style:name="L1">
  <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1" text:start-value="5">
   <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
    <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="0.5in"/>
   </style:list-level-properties>
  </text:list-level-style-number>
 </text:list-style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Steps from five:</text:p>
<text:list text:style-name="L1">
 <text:list-item><text:p>Fifth step</text:p></text:list-item>
 <text:list-item><text:p>Sixth step</text:p></text:list-item>
 <text:list-item><text:p>Seventh step</text:p></text:list-item>
</text:list>
<text:p>After the list.</text:p>
</office:text></office:body>
</office:document>
"""

# Two paragraphs in one frame (w:framePr), written by hand.
FRAMES = """\
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>
<w:p><w:r><w:t>A paragraph before the frame.</w:t></w:r></w:p>
<w:p><w:pPr><w:framePr w:w="3400" w:h="1134" w:hSpace="180" w:wrap="around" w:vAnchor="text" w:hAnchor="page"
 w:x="2268" w:y="300"/></w:pPr><w:r><w:t>Text in a frame.</w:t></w:r></w:p>
<w:p><w:pPr><w:framePr w:w="3400" w:h="1134" w:hSpace="180" w:wrap="around" w:vAnchor="text" w:hAnchor="page"
 w:x="2268" w:y="300"/></w:pPr><w:r><w:t>Second line of the frame.</w:t></w:r></w:p>
<w:p><w:r><w:t>A paragraph after the frame.</w:t></w:r></w:p>
<w:sectPr/></w:body></w:document>
"""


def main():
    pandoc = shutil.which("pandoc")
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not pandoc or not soffice:
        sys.exit("needs pandoc and LibreOffice")
    with tempfile.TemporaryDirectory() as tmp:
        run = [soffice, "-env:UserInstallation=file://" + os.path.join(tmp, "profile"), "--headless", "--norestore"]

        def write(name, text):
            path = os.path.join(tmp, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        # DOCX files.
        subprocess.run([pandoc, write("numbered.md", MARKDOWN), "-o", os.path.join(DOCX, "numbered.docx")],
                       check=True)
        subprocess.run(run + ["--convert-to", "docx:MS Word 2007 XML", "--outdir", DOCX, write("endnotes.fodt", FODT)],
                       check=True)
        reference = os.path.join(tmp, "reference.docx")
        subprocess.run([pandoc, "-o", reference, "--print-default-data-file", "reference.docx"], check=True)
        hand = os.path.join(tmp, "hand", "frames.docx")
        os.makedirs(os.path.dirname(hand))
        with zipfile.ZipFile(reference) as src, zipfile.ZipFile(hand, "w", zipfile.ZIP_DEFLATED) as out:
            for item in src.infolist():
                data = FRAMES.encode() if item.filename == "word/document.xml" else src.read(item.filename)
                out.writestr(item.filename, data)
        subprocess.run(run + ["--convert-to", "docx:MS Word 2007 XML", "--outdir", DOCX, hand], check=True)
        subprocess.run(run + ["--convert-to", "docx:MS Word 2007 XML", "--outdir", DOCX,
                              write("textbox.fodt", TEXTBOX)], check=True)
        # RTF files: the pandoc DOCX (one override per level), the HTML and
        # the notes, saved by LibreOffice.
        subprocess.run(run + ["--convert-to", "rtf", "--outdir", RTF, os.path.join(DOCX, "numbered.docx"),
                              os.path.join(DOCX, "endnotes.docx")], check=True)
        subprocess.run(run + ["--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", RTF,
                              write("nested.html", HTML)], check=True)
        subprocess.run(run + ["--convert-to", "rtf", "--outdir", RTF, write("startat.fodt", STARTAT)], check=True)
        # What the peers make of them.
        for name in ("numbered", "endnotes", "frames"):
            subprocess.run([pandoc, os.path.join(DOCX, name + ".docx"), "-t", "html", "-o",
                            os.path.join(DOCX, name + ".pandoc.html")], check=True)
        peers = os.path.join(tmp, "peers")
        subprocess.run(run + ["--convert-to", "html:XHTML Writer File:UTF8", "--outdir", peers] +
                       [os.path.join(RTF, n + ".rtf") for n in ("numbered", "endnotes", "nested")], check=True)
        for name in ("numbered", "endnotes", "nested"):
            shutil.copy(os.path.join(peers, name + ".html"), os.path.join(RTF, name + ".soffice.html"))


if __name__ == "__main__":
    main()
