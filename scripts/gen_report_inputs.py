#!/usr/bin/env python3
"""Writes the reports whose time and peak memory are measured when they run
(the report text turned into HTML, charts drawn as SVG):

  chart.html       a bar chart of automatic width over 1,000,000 rows
  chart100k.html   the same over 100,000 rows
  includes.html    10,000 includes of big.html (1 MB), in the folder the
                   report reads its files from
  big.html         the included file
  empty.html       a report with one paragraph, to measure beside

Usage: gen_report_inputs.py [DIR]  (default /tmp/reports). Run each with a
small program that opens the text as a report document (file access set to
DIR) and runs it, under /usr/bin/time -v, beside empty.html.
"""
import os
import sys


def chart(rows):
    out = ['<html><body><chart width="auto" height="300"><series><s type="vbar" x="name" y="v"/></series><rowdata>']
    out += ['<R name="r%d" v="%d"/>' % (i, i % 97) for i in range(rows)]
    out.append("</rowdata></chart></body></html>")
    return "".join(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/reports"
    os.makedirs(folder, exist_ok=True)
    pages = {
        "chart.html": chart(1000000),
        "chart100k.html": chart(100000),
        "includes.html": "<html><body>" + "{{#include}}big.html{{/include}}" * 10000 + "</body></html>",
        "big.html": "<p>" + "x" * (1024 * 1024 - 7) + "</p>",
        "empty.html": "<html><body><p>x</p></body></html>",
    }
    for name, page in pages.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(page)


if __name__ == "__main__":
    main()
