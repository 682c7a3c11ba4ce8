#!/usr/bin/env python3
"""Writes the large scripts whose parse and run are measured (CPU time and
peak memory), each as a script text (NAME.txt) and as a page that carries
it in a script element (NAME.html):

  statements  420,000 statements "x := x + 1;" (4.8 MB)
  statements48  4,200,000 of them (48 MB)
  literal     one text literal of 50 MB
  identifier  one identifier of 50 MB
  terms       one expression of 1,000,000 terms
  empty       one statement (the baseline)

Usage: gen_script_inputs.py [DIR]  (default /tmp/script-mem). Measure a
text with tests/tools/measure_input (measure_input script DIR/NAME.txt
under /usr/bin/time -v, beside DIR/empty.txt), or a page with, e.g.,
  /usr/bin/time -v env QT_QPA_PLATFORM=offscreen build/app/quillmark \\
      DIR/terms.html --screenshot /tmp/terms.png
beside DIR/empty.html opened the same way.
"""
import os
import sys

MB = 1024 * 1024


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/script-mem"
    os.makedirs(folder, exist_ok=True)
    scripts = {
        "statements": "x := 0;\n" + "x := x + 1;\n" * 420000,
        "statements48": "x := 0;\n" + "x := x + 1;\n" * 4200000,
        "literal": "s := '" + "x" * (50 * MB) + "';\n",
        "identifier": "x" * (50 * MB) + " := 1;\n",
        "terms": "x := 1" + " + 1" * (1000000 - 1) + ";\n",
        "empty": "x := 1;\n",
    }
    for name, text in scripts.items():
        with open(os.path.join(folder, name + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)
        with open(os.path.join(folder, name + ".html"), "w", encoding="utf-8") as f:
            f.write("<html><body><p>x</p><script>" + text + "</script></body></html>")


if __name__ == "__main__":
    main()
