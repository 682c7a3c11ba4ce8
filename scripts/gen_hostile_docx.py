#!/usr/bin/env python3
"""Writes DOCX packages a hostile author could make, to measure the DOCX
converter on them:

  bomb.docx    a main part of 250 MB of empty paragraphs (<w:p/>), deflated
               to a few hundred KB
  nodes.docx   60 MB of empty paragraphs: within the converter's byte budget
               for XML, past its node budget
  nested.docx  tables nested 100,000 deep (3.9 MB of XML)
  empty.docx   one paragraph, to measure beside the others

Usage: gen_hostile_docx.py [DIR]  (default /tmp/docx). Measure with, e.g.,
  /usr/bin/time -v env QT_QPA_PLATFORM=offscreen build/app/quillmark \\
      DIR/bomb.docx --screenshot /tmp/bomb.png
beside empty.docx opened the same way.
"""
import os
import sys
import zipfile

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
HEAD = '<?xml version="1.0" encoding="UTF-8"?><w:document ' + NS + '><w:body>'
TAIL = '</w:body></w:document>'


def write(path, pieces):
    """A package whose word/document.xml is the concatenation of pieces
    (strings or (string, count) pairs), deflated while it is written."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        with z.open("word/document.xml", "w") as part:
            for piece in pieces:
                text, count = piece if isinstance(piece, tuple) else (piece, 1)
                chunk = text.encode() * max(1, min(count, (1 << 20) // max(1, len(text))))
                per = len(chunk) // len(text.encode())
                while count > 0:
                    n = min(count, per)
                    part.write(chunk if n == per else text.encode() * n)
                    count -= n


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/docx"
    os.makedirs(folder, exist_ok=True)
    body = 250 * 1000 * 1000 - len(HEAD) - len(TAIL)
    write(os.path.join(folder, "bomb.docx"), [HEAD, ("<w:p/>", body // 6), TAIL])
    write(os.path.join(folder, "nodes.docx"), [HEAD, ("<w:p/>", 60 * 1000 * 1000 // 6), TAIL])
    depth = 100000
    write(os.path.join(folder, "nested.docx"),
          [HEAD, ("<w:tbl><w:tr><w:tc>", depth), "<w:p/>", ("</w:tc></w:tr></w:tbl>", depth), TAIL])
    write(os.path.join(folder, "empty.docx"), [HEAD, "<w:p><w:r><w:t>x</w:t></w:r></w:p>", TAIL])


if __name__ == "__main__":
    main()
