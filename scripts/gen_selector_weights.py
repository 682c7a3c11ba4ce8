#!/usr/bin/python3
"""Writes the specificity table the selector tests check against.

Each line: a selector, a tab, and the specificity an independent
implementation (python3-cssselect) gives it, mapped to the engine's scale
a*256 + b*16 + c. Run once by hand after changing the selector list; the
tests read the committed file and never need the package:

    apt-get install python3-cssselect && scripts/gen_selector_weights.py
"""
import os
import sys

import cssselect

SELECTORS = [
    "*", "p", "div p", "p.a.b", "#x", "ul li a:hover", "a > b.c:hover", "h1 + h2 ~ h3",
    ".a.b.c.d", "*.x", "* > p", "#a #b .c d", "a:link:hover", "p:first-child", "li:nth-child(odd)",
    "li:nth-child(2):hover", "p:nth-of-type(2)", "[lang|=en]", "input[type=text]:focus",
    "div#main.content > ul.nav li.active a:focus", "html body div#c p.x span", "a#x.y[z]:hover",
    "td:only-child", "form :checked", "p:empty ~ p:last-child",
    # Counted differently by the engine (see the test).
    "a[href][title]", "a:not(.x)", "a:not(#i)", "p::before", "a:hover::after",
]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "css-selector-weights",
                       "cssselect.tsv")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# selector\tspecificity by python3-cssselect %s as a*256 + b*16 + c\n" % cssselect.__version__)
        for text in SELECTORS:
            (selector,) = cssselect.parse(text)
            a, b, c = selector.specificity()
            f.write("%s\t%d\n" % (text, a * 256 + b * 16 + c))
    return 0


if __name__ == "__main__":
    sys.exit(main())
