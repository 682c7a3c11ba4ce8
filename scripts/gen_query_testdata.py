#!/usr/bin/python3
"""Writes the expected selector-query results the query tests check against.

Each line: a selector, a tab, and the ids of the elements that an
independent implementation (python3-lxml with python3-cssselect) selects
in tests/data/css-query/page.html, in document order, separated by spaces.
Run once by hand after changing the page or the selector list; the tests
read the committed file and never need the packages:

    apt-get install python3-lxml python3-cssselect && scripts/gen_query_testdata.py
"""
import os

import lxml.html
from cssselect import HTMLTranslator

SELECTORS = [
    # Type, id, class.
    "p", "li", "#menu", "#nope", ".item", "li.item.last", ".box.inner", "td.num.neg", "a.active",
    # Attribute operators.
    "[href]", "a[href^='/docs']", "a[href$='.pdf']", "a[href*=example]", "a[rel~=nofollow]",
    "[lang|=en]", "input[type=text]", "[data-kind=release]", "input[value]", "[title=Documentation]",
    # Combinators.
    "ul li", "ul > li > a", "nav a", "h2 + ol", "h2 ~ p", "h1 ~ h2", "tr > td + td", "article p",
    "main > article > p", "div div p", "aside > div > div", "tbody tr td", "header nav ul li a",
    # nth-child.
    "li:nth-child(odd)", "li:nth-child(even)", "li:nth-child(2)", "tr:nth-child(odd) td",
    "ol li:nth-child(2n+1)",
    # Negation.
    "li:not(.item)", "p:not(.lead)", "input:not([type=submit])", "td:not(.num)",
    # Lists.
    "h1, h2", "em, strong, #lab",
    # Named differences (the engine's own answers are in the test).
    ".PAGE", "ol li:nth-child(2n)", "li:first-child",
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.join(here, "..", "tests", "data", "css-query")
    with open(os.path.join(data, "page.html"), "rb") as f:
        root = lxml.html.fromstring(f.read())
    translator = HTMLTranslator()
    with open(os.path.join(data, "expected.tsv"), "w", encoding="utf-8") as out:
        out.write("# selector\tids in document order (python3-lxml %s, python3-cssselect)\n"
                  % ".".join(str(n) for n in lxml.etree.LXML_VERSION))
        for selector in SELECTORS:
            # Case-sensitive class matching, as in a standards-mode document.
            xpath = translator.css_to_xpath(selector)
            ids = [e.get("id", "-") for e in root.xpath(xpath)]
            out.write("%s\t%s\n" % (selector, " ".join(ids)))


if __name__ == "__main__":
    main()
