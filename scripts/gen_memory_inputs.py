#!/usr/bin/env python3
"""Writes the large pages whose peak memory is measured on the program's
whole path (opening the file, styling, layout and painting):

  words.html     10 MB of words in one paragraph
  pre.html       one 10 MB line of words in a pre
  word.html      one 10 MB word
  media.html     400,000 nested @media blocks
  brackets.html  100,000 nested brackets in a value
  rules.html     260,000 class and id rules and a gradient of 100,000 stops

Usage: gen_memory_inputs.py [DIR]  (default /tmp/mem). Measure with, e.g.,
  /usr/bin/time -v env QT_QPA_PLATFORM=offscreen build/app/quillmark \\
      DIR/words.html --screenshot /tmp/words.png
beside an empty page (<p>x</p>) opened the same way.
"""
import os
import random
import sys

SIZE = 10 * 1024 * 1024
WORDS = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu"]


def words(size):
    rng = random.Random(7)
    out, n = [], 0
    while n < size:
        w = rng.choice(WORDS)
        out.append(w)
        n += len(w) + 1
    return " ".join(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/mem"
    os.makedirs(folder, exist_ok=True)
    text = words(SIZE)
    pages = {
        "words.html": "<html><body><p>" + text + "</p></body></html>",
        "pre.html": "<html><body><pre>" + text + "</pre></body></html>",
        "word.html": "<html><body><p>" + "x" * SIZE + "</p></body></html>",
        "media.html": "<html><head><style>" + "@media screen{" * 400000 + "p{color:red}" + "}" * 400000 +
                      "</style></head><body><p>x</p></body></html>",
        "brackets.html": "<html><head><style>p{color:" + "(" * 100000 + ")" * 100000 +
                         "}</style></head><body><p>x</p></body></html>",
        "rules.html": "<html><head><style>" +
                      "".join(".c%d{color:red}#i%d{color:blue}" % (i, i) for i in range(130000)) +
                      "body{background:linear-gradient(" + ",".join("red %d%%" % (i % 100) for i in range(100000)) +
                      ")}</style></head><body><p>x</p></body></html>",
        "empty.html": "<html><body><p>x</p></body></html>",
    }
    for name, page in pages.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(page)


if __name__ == "__main__":
    main()
