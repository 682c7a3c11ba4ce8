#!/usr/bin/env python3
"""Writes style sheets that try to make a page's styles cost far more than
their size, for measuring time and peak memory on the program's whole path:

  import.html + big.css  one local sheet of about 730 KB imported under 256
                         query strings (and other spellings of its path)
  links.html             the same sheet linked 300 times under query strings
                         (read and parsed once: linked sheets are keyed by
                         the file they read, within the imports' budget)
  vars.html              a chain of 40 custom properties, each repeating the
                         one before twice, on every element, and 1,000
                         elements that redefine the first one
  calc.html              a width of calc() over 1,000,000 terms (10.9 MB)
  calc_margin.html       the same expression as the margin shorthand, which
                         gives four lengths
  collide.html           260,000 class and id rules under 130,000 names whose
                         hashes (the RS hash the sheet's lookup maps file
                         them by; a class's of its name lower-cased) agree
                         in their low 20 bits, so that every name has one
                         home in a table of up to 2^20 slots, and a
                         background of 100,000 gradient stops. The names
                         start with a capital, as an author may write them.
                         The page's elements name a few of them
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


def links_page():
    links = "".join('<link rel=stylesheet href="big.css?%d">\n' % i for i in range(300))
    return "<html><head>" + links + "</head><body><p class=c7>x</p></body></html>"


def vars_page():
    chain = "".join("--v%d:var(--v%d) var(--v%d);" % (i, i - 1, i - 1) for i in range(1, 41))
    body = "".join('<p style="--v0:a%d">x</p>' % i for i in range(1000))
    return ("<html><head><style>*{--v0:a;" + chain + "}p{content:var(--v40)}</style></head><body>" +
            body + "</body></html>")


def calc_page(prop):
    expression = "calc(" + " + ".join("%dpx" % i for i in range(1000000)) + ")"
    return ("<html><head><style>p{" + prop + ":" + expression + "}</style></head><body><p>x</p></body></html>")


def rs_weights(length):
    """The weight of each character in the RS hash of a name of length
    characters: hash = sum of char * weight, modulo 2^32."""
    factors = [63689]
    for _ in range(1, length):
        factors.append(factors[-1] * 378551 & 0xFFFFFFFF)
    weights = [1] * length
    for i in range(length - 2, -1, -1):
        weights[i] = weights[i + 1] * factors[i + 1] & 0xFFFFFFFF
    return weights


def rs_hash(name):
    h, a = 0, 63689
    for ch in name:
        h = (h * a + ord(ch)) & 0xFFFFFFFF
        a = a * 378551 & 0xFFFFFFFF
    return h


def colliding_names(count, bits=20, length=16):
    """count names of letters and digits whose RS hashes agree in the low
    bits: a stem, five characters counted through, and a tail of three
    chosen so that the sum lands on one value."""
    mask = (1 << bits) - 1
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"
    w = [x & mask for x in rs_weights(length)]
    tails = {}
    for x in alphabet:
        for y in alphabet:
            for z in alphabet:
                v = (ord(x) * w[-3] + ord(y) * w[-2] + ord(z) * w[-1]) & mask
                tails.setdefault(v, []).append(x + y + z)
    stem = "Collide"[:length - 8].ljust(length - 8, "x")
    base = sum(ord(c) * w[i] for i, c in enumerate(stem))
    target = 0x5A5A5 & mask
    at = len(stem)
    cols = [[(c, ord(c) * w[at + k] & mask) for c in alphabet] for k in range(5)]
    names = []
    for a, va in cols[0]:
        for b, vb in cols[1]:
            for c, vc in cols[2]:
                for d, vd in cols[3]:
                    need = target - base - va - vb - vc - vd
                    for e, ve in cols[4]:
                        for tail in tails.get((need - ve) & mask, ()):
                            names.append(stem + a + b + c + d + e + tail)
                            if len(names) == count:
                                assert len({rs_hash(n) & mask for n in names[:100]}) == 1
                                assert len({rs_hash(n.lower()) & mask for n in names[:100]}) == 1
                                return names
    raise RuntimeError("too few names")


def collide_page():
    names = colliding_names(130000)
    pairs = list(zip(names, names))
    rules = "".join(".%s{color:red}#%s{color:blue}\n" % pair for pair in pairs)
    stops = ",".join("red %d%%" % (i % 100) for i in range(100000))
    body = "".join('<p class="%s" id="%s">x</p>' % pair for pair in pairs[::26000])
    return ("<html><head><style>" + rules + "body{background:linear-gradient(" + stops + ")}</style></head><body>" +
            body + "</body></html>")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/cssbomb"
    os.makedirs(folder, exist_ok=True)
    files = {
        "big.css": big_sheet(),
        "import.html": import_page(),
        "links.html": links_page(),
        "vars.html": vars_page(),
        "calc.html": calc_page("width"),
        "calc_margin.html": calc_page("margin"),
        "collide.html": collide_page(),
        "empty.html": "<html><body><p>x</p></body></html>",
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
