#!/usr/bin/env python3
"""Writes pages whose layout time and peak memory are measured on the
program's whole path (opening the file, styling, layout and painting):

  empty_p.html     20,000 empty paragraphs <p></p> between two paragraphs
  empty_div.html   20,000 empty <div></div> the same way
  nested_div.html  100,000 <div> start tags without end tags (the parser
                   places them side by side below its nesting limit)
  dir_spans.html   100,000 sibling <span dir=rtl> of Hebrew words in one
                   paragraph, and span_plain.html the same without dir
                   (presentational attributes shared one parse per text
                   only since 2 KB a span was measured)
  dir_nested.html  100,000 nested spans of dir=rtl and dir=ltr in turn
  table_edit.html  a table of 10,000 rows of four cells whose first row
                   holds each column's longest words, a cell of id "m" in
                   its middle row (edited through the editor core with
                   tests/tools/measure_input celledit)
  empty.html       the empty page to measure beside them

Usage: gen_layout_inputs.py [DIR] [COUNT]  (default /tmp/layout, 20000).
Measure with, e.g.,
  /usr/bin/time -v env QT_QPA_PLATFORM=offscreen build/app/quillmark \\
      DIR/empty_p.html --screenshot /tmp/p.png
beside DIR/empty.html opened the same way. Ten times COUNT should cost
about ten times the layout work.
"""
import os
import sys


def run(empty, count):
    return "<html><body><p>first</p>\n" + empty * count + "\n<p>last</p></body></html>"


def spans(attribute, count):
    return ("<html><body><p>" + "".join("<span%s>\u05e9\u05dc\u05d5\u05dd %d</span> " % (attribute, i)
                                        for i in range(count)) + "</p></body></html>")


def table_edit(rows=10000):
    out = ["<html><body><table border=1>"]
    for r in range(rows):
        cells = []
        for c in range(4):
            if r == rows // 2 and c == 1:
                cells.append("<td id=m>in the middle</td>")
            elif r == 0:
                cells.append("<td>the first row holds the longest text of its column " + "w" * (4 + c) + "</td>")
            else:
                cells.append("<td>row %d cell %d</td>" % (r, c))
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</table><p>after</p></body></html>")
    return "\n".join(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/layout"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    os.makedirs(folder, exist_ok=True)
    pages = {
        "empty_p.html": run("<p></p>", count),
        "empty_div.html": run("<div></div>", count),
        "nested_div.html": "<html><body><p>first</p>\n" + "<div>" * (5 * count) + "x</body></html>",
        "dir_spans.html": spans(" dir=rtl", 5 * count),
        "span_plain.html": spans("", 5 * count),
        "dir_nested.html": "<html><body><p>" + "".join(
            "<span dir=%s>x%d " % ("rtl" if i % 2 else "ltr", i) for i in range(5 * count)) +
            "</span>" * (5 * count) + "</p></body></html>",
        "table_edit.html": table_edit(),
        "empty.html": "<html><body><p>x</p></body></html>",
    }
    for name, page in pages.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(page)


if __name__ == "__main__":
    main()
