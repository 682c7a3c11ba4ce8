#!/usr/bin/env python3
"""Writes style sheets that try to make a page's styles cost far more than
their size, for measuring time and peak memory on the program's whole path:

  import.html + big.css  one local sheet of about 730 KB imported under 256
                         query strings (and other spellings of its path)
  vars.html              a chain of 40 custom properties, each repeating the
                         one before twice, on every element, and 1,000
                         elements that redefine the first one
  calc.html              a width of calc() over 1,000,000 terms (10.9 MB)
  calc_margin.html       the same expression as the margin shorthand, which
                         gives four lengths
  empty.html             the empty page to measure beside them

Usage: gen_css_bomb_inputs.py [DIR]  (default /tmp/cssbomb). Measure with
  /usr/bin/time -v env QT_QPA_PLATFORM=offscreen build-rel/app/quillmark \\
      DIR/import.html --screenshot /tmp/import.png
beside DIR/empty.html opened the same way.
"""
import os
import sys


def big_sheet():
    return "".join(".c%d{color:red;margin:1px 2px}\n" % i for i in range(24000))


def import_page():
    imports = "".join('@import "big.css?%d";\n' % i for i in range(256))
    imports += '@import "./big.css";\n@import "big.css#top";\n'
    return "<html><head><style>" + imports + "</style></head><body><p class=c7>x</p></body></html>"


def vars_page():
    chain = "".join("--v%d:var(--v%d) var(--v%d);" % (i, i - 1, i - 1) for i in range(1, 41))
    body = "".join('<p style="--v0:a%d">x</p>' % i for i in range(1000))
    return ("<html><head><style>*{--v0:a;" + chain + "}p{content:var(--v40)}</style></head><body>" +
            body + "</body></html>")


def calc_page(prop):
    expression = "calc(" + " + ".join("%dpx" % i for i in range(1000000)) + ")"
    return ("<html><head><style>p{" + prop + ":" + expression + "}</style></head><body><p>x</p></body></html>")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/cssbomb"
    os.makedirs(folder, exist_ok=True)
    files = {
        "big.css": big_sheet(),
        "import.html": import_page(),
        "vars.html": vars_page(),
        "calc.html": calc_page("width"),
        "calc_margin.html": calc_page("margin"),
        "empty.html": "<html><body><p>x</p></body></html>",
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
