#!/usr/bin/env python3
"""Measures how closely the engine lays out the project's committed pages
next to headless Chromium: the share of element boxes whose border box
(left, top, width, height) lies within 1 px of Chromium's, and the share
right against their neighbour (placed from the box before them and sized as
in Chromium within 1 px).

The user-agent values the engine keeps on purpose (body margin 0, dd
padding, list item heights, monospace at the inherited size, no rule for
figure, the margins of h2 to h6 and the sizes of h5 and h6) would move
every box; as in the box fixtures, both sides get the
same explicit values first (NORMALIZE, a style sheet placed before the page's own rules).

Each page is laid out at 800 and 1,280 px by the engine's page_boxes tool
(built in the test tree: tests/render/text/tools/page_boxes.cpp) and by
headless Chromium (apt package "chromium"; not part of scripts/setup, used
only here). The two lists of elements are aligned by tag name in document
order; elements Chromium does not render are not counted.

    scripts/page-fidelity.py [BUILD_DIR] [PAGE ...] [--detail N]

Pages named on the command line (any local HTML file, say documentation
installed by Debian packages) are measured instead of the committed ones.
Prints one line per page and width, the total, and with --detail the N
most frequent kinds of difference (tag and which values differ).
"""
import collections
import difflib
import html
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = [
    "bench/data/page.html",
    "tests/data/css-query/page.html",
    "tests/data/mathml/examples.html",
    "tests/data/mathml/formulas.html",
]
WIDTHS = [800, 1280]
HEIGHT = 600

NORMALIZE = ("<style>body{margin:8px} dd{margin-left:40px;padding-left:0} li{min-height:0}"
             " figure{display:block;margin:1em 40px}"
             " h2{margin:.75em 0} h3{margin:.83em 0} h4{margin:1em 0} h5{font-size:.83em;margin:1.5em 0}"
             " h6{font-size:.75em;margin:1.67em 0}"
             " code,kbd,pre,samp,tt{font-size:13px}</style>")

PROBE = """<script>
window.addEventListener('load', function () {
  var out = [];
  document.querySelectorAll('*').forEach(function (e) {
    var r = e.getBoundingClientRect();
    out.push([e.localName, r.left + scrollX, r.top + scrollY, r.width, r.height, e.getClientRects().length > 0]);
  });
  document.documentElement.setAttribute('data-boxes', JSON.stringify(out));
});
</script>"""


def normalized(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<head[^>]*>", text, re.I) or re.search(r"<!doctype[^>]*>", text, re.I)
    at = m.end() if m else 0
    return text[:at] + NORMALIZE + text[at:]


def chromium_boxes(path, width):
    text = normalized(path)
    with tempfile.TemporaryDirectory() as tmp:
        # Beside the page, so that its relative links resolve as for the engine.
        page = os.path.join(os.path.dirname(path), ".fidelity-probe.html")
        try:
            with open(page, "w", encoding="utf-8") as f:
                f.write(text + PROBE)
            out = subprocess.run(
                ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + os.path.join(tmp, "profile"), "--window-size=%d,%d" % (width, HEIGHT),
                 "--virtual-time-budget=2000", "--dump-dom", "file://" + page],
                check=True, capture_output=True, text=True, timeout=120).stdout
        finally:
            if os.path.exists(page):
                os.remove(page)
    m = re.search(r'data-boxes="([^"]*)"', out)
    return [tuple(b) for b in json.loads(html.unescape(m.group(1)))] if m else []


def engine_boxes(tool, path, width):
    page = os.path.join(os.path.dirname(path), ".fidelity-engine.html")
    try:
        with open(page, "w", encoding="utf-8") as f:
            f.write(normalized(path))
        out = subprocess.run([tool, page, str(width), str(HEIGHT)], check=True, capture_output=True, text=True,
                             timeout=300, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    finally:
        if os.path.exists(page):
            os.remove(page)
    boxes = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 5:
            boxes.append((parts[0], float(parts[1]), float(parts[2]), float(parts[3]), float(parts[4]),
                          len(parts) == 5))
    return boxes


def compare(chrome, engine, kinds):
    """Counts the boxes Chromium renders, those within 1 px of Chromium's
    (left, top, width, height), and those right against their neighbour:
    offset from the box before them in document order and sized as in
    Chromium within 1 px, so that one early difference does not count
    against every box below it."""
    tags_c = [b[0] for b in chrome]
    tags_e = [b[0] for b in engine]
    matcher = difflib.SequenceMatcher(None, tags_c, tags_e, autojunk=False)
    counted = close = near = 0
    paired = {}
    for a, b, n in matcher.get_matching_blocks():
        for k in range(n):
            paired[a + k] = b + k
    before = None
    for i, c in enumerate(chrome):
        if not c[5] or c[0] in ("html", "head", "body"):
            continue
        counted += 1
        j = paired.get(i)
        if j is None:
            kinds[(c[0], "missing")] += 1
            before = None
            continue
        e = engine[j]
        diff = [name for name, x, y in zip(("x", "y", "w", "h"), c[1:5], e[1:5]) if abs(x - y) > 1.0]
        if not diff:
            close += 1
        else:
            kinds[(c[0], "+".join(diff))] += 1
        if before is not None:
            pc, pe = before
            rel_c = (c[1] - pc[1], c[2] - pc[2], c[3], c[4])
            rel_e = (e[1] - pe[1], e[2] - pe[2], e[3], e[4])
            if all(abs(x - y) <= 1.0 for x, y in zip(rel_c, rel_e)):
                near += 1
        elif not diff:
            near += 1
        before = (c, e)
    return counted, close, near


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    detail = 0
    if "--detail" in sys.argv:
        detail = int(sys.argv[sys.argv.index("--detail") + 1])
        args = [a for a in args if a != str(detail)]
    build = os.path.abspath(args[0]) if args else os.path.join(ROOT, "build-test")
    pages = [os.path.abspath(a) for a in args[1:]] or [os.path.join(ROOT, rel) for rel in PAGES]
    tool = os.path.join(build, "tests", "render", "text", "page_boxes")
    kinds = collections.Counter()
    total = total_close = total_near = 0
    for path in pages:
        rel = os.path.relpath(path, ROOT) if path.startswith(ROOT) else path
        for width in WIDTHS:
            counted, close, near = compare(chromium_boxes(path, width), engine_boxes(tool, path, width), kinds)
            total += counted
            total_close += close
            total_near += near
            print("%-36s %5d px  %4d of %4d boxes within 1 px (%.1f %%), %.1f %% against their neighbour" %
                  (rel, width, close, counted, 100.0 * close / max(counted, 1), 100.0 * near / max(counted, 1)))
    print("total %d of %d within 1 px (%.1f %%), %d against their neighbour (%.1f %%)" %
          (total_close, total, 100.0 * total_close / max(total, 1), total_near, 100.0 * total_near / max(total, 1)))
    for (tag, what), n in kinds.most_common(detail):
        print("  %5d  %-10s %s" % (n, tag, what))


if __name__ == "__main__":
    main()
