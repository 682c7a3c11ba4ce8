#!/usr/bin/env python3
"""Puts headless Chromium's rendering of the MathML test pages beside the
engine's golden pictures, for a person to compare (structure alike; the
spacing rules differ by design, so no test compares the two).

Run by hand when a page or a golden picture changes; the pictures are
committed as tests/svg/render/chromium/<page>.png (engine left, Chromium
right) and nothing in the tests or CI needs a browser. Needs the Debian
packages chromium (installed here when missing) and python3-pil; neither is
part of scripts/setup.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = os.path.join(ROOT, "tests", "data", "mathml")
GOLDEN = os.path.join(ROOT, "tests", "svg", "render", "golden")
OUTPUT = os.path.join(ROOT, "tests", "svg", "render", "chromium")

# Page, golden picture and the size both are rendered at (as in
# tests/svg/render/test_math_pages.cpp).
PAIRS = [("formulas.html", "math_formulas.png", 760, 920), ("examples.html", "math_examples.png", 560, 650)]


def ensure_chromium():
    path = shutil.which("chromium")
    if path:
        return path
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "chromium"], check=True)
    return shutil.which("chromium")


def screenshot(chromium, page, width, height, out):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", "--force-device-scale-factor=1", "--user-data-dir=" + os.path.join(tmp, "p"),
             "--window-size=%d,%d" % (width, height), "--virtual-time-budget=2000", "--screenshot=" + out,
             "file://" + page],
            check=True, capture_output=True, timeout=120)


def main():
    chromium = ensure_chromium()
    os.makedirs(OUTPUT, exist_ok=True)
    for page, golden, width, height in PAIRS:
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "shot.png")
            screenshot(chromium, os.path.join(PAGES, page), width, height, shot)
            theirs = Image.open(shot).convert("RGB")
            ours = Image.open(os.path.join(GOLDEN, golden)).convert("RGB")
            label = 22
            both = Image.new("RGB", (ours.width + 12 + theirs.width, label + max(ours.height, theirs.height)), "#c0c0c0")
            both.paste(ours, (0, label))
            both.paste(theirs, (ours.width + 12, label))
            draw = ImageDraw.Draw(both)
            draw.text((6, 5), "Quillmark (golden)", fill="black")
            draw.text((ours.width + 18, 5), "Chromium", fill="black")
            name = os.path.splitext(page)[0] + ".png"
            both.save(os.path.join(OUTPUT, name))
            print(name, file=sys.stderr)


if __name__ == "__main__":
    main()
