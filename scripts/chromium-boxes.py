#!/usr/bin/env python3
"""Lays out every box fixture once in headless Chromium and records the
border box (getBoundingClientRect) of each element with an id.

Run by hand when a fixture changes; the result is committed as
tests/render/text/boxes/chromium.json and the tests read only that file,
so neither the tests nor CI need a browser. With a folder argument (for
example tests/tables/boxes) the fixtures of that folder are measured into
its own chromium.json.

Each fixture names its viewport in its first line:
    <!-- viewport 800x600 -->
Fixtures whose first line says "<!-- engine -->" carry the engine's own
values (deliberate differences) and are skipped here.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "render", "text", "boxes")
if len(sys.argv) > 1:
    FIXTURES = os.path.abspath(sys.argv[1])
OUTPUT = os.path.join(FIXTURES, "chromium.json")

# Reads the rectangles after layout and leaves them in an attribute of the
# root element, which --dump-dom prints.
PROBE = """<script>
window.addEventListener('load', function () {
  var out = {};
  document.querySelectorAll('[id]').forEach(function (e) {
    var r = e.getBoundingClientRect();
    out[e.id] = [r.left + scrollX, r.top + scrollY, r.width, r.height];
  });
  // The viewport the page really got: the window may keep some of its size.
  out['_viewport'] = [innerWidth, innerHeight, 0, 0];
  document.documentElement.setAttribute('data-boxes', JSON.stringify(out));
});
</script>"""


def ensure_chromium():
    path = shutil.which("chromium")
    if path:
        return path
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "chromium"], check=True)
    return shutil.which("chromium")


def viewport_of(text):
    m = re.match(r"\s*<!--\s*viewport\s+(\d+)x(\d+)\s*-->", text)
    if not m:
        raise SystemExit("fixture without a viewport line")
    return int(m.group(1)), int(m.group(2))


def measure(chromium, path, width, window):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "page.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(text + PROBE)
        profile = os.path.join(tmp, "profile")
        out = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, window),
             "--virtual-time-budget=2000", "--dump-dom", "file://" + page],
            check=True, capture_output=True, text=True, timeout=120).stdout
    m = re.search(r'data-boxes="([^"]*)"', out)
    if not m:
        raise SystemExit("no boxes from " + path)
    boxes = json.loads(html.unescape(m.group(1)))
    return {k: [round(v, 2) for v in r] for k, r in sorted(boxes.items())}


def measure_at(chromium, path, width, height):
    # The window keeps part of its height for itself: grow it until the
    # page's own viewport has the fixture's size.
    window = height
    for _ in range(3):
        boxes = measure(chromium, path, width, window)
        got = boxes["_viewport"]
        if got[0] == width and got[1] == height:
            return boxes
        window += height - int(got[1])
    raise SystemExit("no %dx%d viewport for %s" % (width, height, path))


def main():
    chromium = ensure_chromium()
    result = {}
    for name in sorted(os.listdir(FIXTURES)):
        if not name.endswith(".html"):
            continue
        path = os.path.join(FIXTURES, name)
        with open(path, encoding="utf-8") as f:
            first = f.readline()
        if "engine" in first:
            continue
        width, height = viewport_of(first)
        result[name] = measure_at(chromium, path, width, height)
        print(name, len(result[name]), "boxes", file=sys.stderr)
    # One box per line, so the test reads it without a JSON library.
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write("{\n")
        files = list(result.items())
        for i, (name, boxes) in enumerate(files):
            f.write('  "%s": {\n' % name)
            items = list(boxes.items())
            for j, (key, r) in enumerate(items):
                f.write('    "%s": [%s]%s\n' % (key, ", ".join("%g" % v for v in r), "," if j + 1 < len(items) else ""))
            f.write("  }%s\n" % ("," if i + 1 < len(files) else ""))
        f.write("}\n")


if __name__ == "__main__":
    main()
