#!/usr/bin/env python3
"""Writes the large pages whose peak memory is measured on the program's
whole path (opening the file, styling, layout and painting):

  words.html     10 MB of words in one paragraph
  pre.html       one 10 MB line of words in a pre
  word.html      one 10 MB word
  media.html     400,000 nested @media blocks
  brackets.html  100,000 nested brackets in a value
  rules.html     260,000 class and id rules and a gradient of 100,000 stops
  paste.html     10 MB of short paragraphs with bold runs and links, put on
                 the clipboard and pasted into the editor (not opened)

Usage: gen_memory_inputs.py [DIR]  (default /tmp/mem). Measure with, e.g.,
  /usr/bin/time -v env QT_QPA_PLATFORM=offscreen build/app/quillmark \\
      DIR/words.html --screenshot /tmp/words.png
beside an empty page (<p>x</p>) opened the same way.

paste.html is measured as a person pastes it: the release program opens
empty.html under xvfb-run, the page goes on the clipboard as HTML with
  xclip -selection clipboard -t text/html -i DIR/paste.html
and Ctrl+V is typed into the window with xdotool; the peak (VmHWM of
/proc/PID/status once the program is idle again) is compared with the
same program's peak before the paste. scripts/measure_paste.py does
exactly this and prints both peaks and the time the paste took.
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


def paragraphs(size):
    # Short paragraphs of words; every fourth has a bold run, every tenth a
    # link, as text copied from a long web page.
    rng = random.Random(11)
    out, n, i = [], 0, 0
    while n < size:
        ws = [rng.choice(WORDS) for _ in range(rng.randint(14, 30))]
        if i % 4 == 1:
            k = rng.randint(0, len(ws) - 3)
            ws[k] = "<b>" + ws[k]
            ws[k + 2] = ws[k + 2] + "</b>"
        if i % 10 == 3:
            k = rng.randint(0, len(ws) - 2)
            ws[k] = '<a href="https://example.com/p%d">' % i + ws[k]
            ws[k + 1] = ws[k + 1] + "</a>"
        p = "<p>" + " ".join(ws) + "</p>\n"
        out.append(p)
        n += len(p)
        i += 1
    return "".join(out)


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
        "paste.html": "<html><body>\n" + paragraphs(SIZE) + "</body></html>",
        "empty.html": "<html><body><p>x</p></body></html>",
    }
    for name, page in pages.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(page)


if __name__ == "__main__":
    main()
