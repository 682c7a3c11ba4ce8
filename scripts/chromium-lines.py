#!/usr/bin/env python3
"""Lays the browser-like line fixtures out in headless Chromium and writes
where its words went, for the line-layout tests to compare with.

Reads tests/data/lines/fixtures.txt and writes tests/data/lines/chromium.txt:
per fixture "@ name height" (the laid-out block's height), then one
"word x y width text" per run of non-blank characters of one text on one
line, relative to the block's content box. Installs Chromium when it is
missing. Run it once after changing the fixtures and commit the result;
the tests themselves never need a browser.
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
DATA = os.path.join(ROOT, "tests", "data", "lines")

# Reports each run of non-blank characters of a text node on one line: its
# characters' boxes joined while they touch.
SCRIPT = r"""
<script>
(function () {
  const t = document.getElementById('t');
  const box = t.getBoundingClientRect();
  const ox = box.left + t.clientLeft, oy = box.top + t.clientTop;
  const words = [];
  const walk = document.createTreeWalker(t, NodeFilter.SHOW_TEXT);
  for (let n; (n = walk.nextNode());) {
    let cur = null, lastIndex = -2;
    for (let i = 0; i < n.data.length; i++) {
      const ch = n.data[i];
      if (/\s/.test(ch)) continue;
      const r = document.createRange();
      r.setStart(n, i);
      r.setEnd(n, i + 1);
      const rects = r.getClientRects();
      if (!rects.length) continue;
      const q = rects[0];
      const x = q.left - ox, y = q.top - oy;
      if (cur && lastIndex === i - 1 && Math.abs(cur.y - y) < 0.5 && Math.abs(cur.x + cur.w - x) < 0.5) {
        cur.text += ch;
        cur.w = x + q.width - cur.x;
      } else {
        cur = {text: ch, x: x, y: y, w: q.width};
        words.push(cur);
      }
      lastIndex = i;
    }
  }
  const out = {height: t.getBoundingClientRect().height, words: words};
  document.body.innerHTML = '';
  const pre = document.createElement('pre');
  pre.id = 'out';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>
"""

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
]


def read_fixtures():
    fixtures = []
    with open(os.path.join(DATA, "fixtures.txt"), encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("@ "):
                parts = [p.strip() for p in line[2:].split("|")]
                if len(parts) != 4:
                    continue
                fixtures.append({"name": parts[0], "width": int(parts[1]), "style": parts[2],
                                 "browser": parts[3] == "browser", "content": None})
            elif fixtures:
                c = fixtures[-1]["content"]
                fixtures[-1]["content"] = line if c is None else c + "\n" + line
    for fx in fixtures:
        fx["content"] = (fx["content"] or "").rstrip("\n")
    return fixtures


def fixture_html(fx):
    # The same document the tests lay out (tests/render/text/line_fixtures.h).
    attributes, style = "", fx["style"]
    if style.startswith("[") and "]" in style:
        attributes = " " + style[1:style.index("]")]
        style = style[style.index("]") + 1:].strip()
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
            "body{margin:0;font-family:'Liberation Sans';font-size:16px;line-height:1.25}"
            "</style></head><body><div id=\"t\"%s style=\"width:%dpx;%s\">%s</div>"
            % (attributes, fx["width"], style, fx["content"]) + SCRIPT + "</body></html>")


def chromium():
    exe = shutil.which("chromium")
    if not exe:
        subprocess.run(["apt-get", "install", "-y", "chromium"], check=True)
        exe = shutil.which("chromium")
    if not exe:
        sys.exit("chromium-lines: chromium could not be installed")
    return exe


def lay_out(exe, fx, work):
    page = os.path.join(work, fx["name"] + ".html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(fixture_html(fx))
    profile = tempfile.mkdtemp(dir=work)
    run = subprocess.run([exe, *CHROMIUM_FLAGS, "--user-data-dir=" + profile,
                          "--window-size=%d,2000" % (fx["width"] + 200), "--dump-dom", "file://" + page],
                         capture_output=True, text=True, timeout=120, check=True)
    m = re.search(r'<pre id="out">(.*?)</pre>', run.stdout, re.S)
    if not m:
        sys.exit("chromium-lines: no result for " + fx["name"])
    return json.loads(html.unescape(m.group(1)))


def main():
    exe = chromium()
    out = ["# Words of the browser-like fixtures in fixtures.txt as headless Chromium lays them out,",
           "# written by scripts/chromium-lines.py: \"@ name height\", then \"word x y width text\"."]
    with tempfile.TemporaryDirectory() as work:
        for fx in read_fixtures():
            if not fx["browser"]:
                continue
            res = lay_out(exe, fx, work)
            out.append("@ %s %.2f" % (fx["name"], res["height"]))
            for w in res["words"]:
                out.append("word %.2f %.2f %.2f %s" % (w["x"], w["y"], w["w"], w["text"]))
    with open(os.path.join(DATA, "chromium.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
