"""A long letter printed to PDF from the window: a bordered box that runs
on to the next page is closed at the page end and opened again at the next
page's top, a table row cut at a page end is stretched to it and opened
again, and a forced break at an element on a line ends the line there."""

import os
import subprocess

import qm
from test_printpdf import print_button

RED = (255, 0, 0)
BLUE = (0, 0, 255)

PAGES = """<html><head><title>Pages</title><style>
body { font: 14px 'Liberation Sans' }
#box { border: 6px solid #f00; padding: 10px }
td { border: 6px solid #00f; vertical-align: top; padding: 6px }
</style></head><body>
<div id="box">%s</div>
<table><tr><td>%s</td><td>short cell</td></tr></table>
<p>Text before <span style="page-break-before: always">the break</span> and after.</p>
</body></html>
""" % ("".join("<p>Box line %d</p>" % i for i in range(60)),
       "".join("Cell line %d<br>" % i for i in range(70)))


def pages_of(pdf, folder):
    """The PDF's pages as pictures at 48 dots an inch, and their texts."""
    subprocess.run(["pdftoppm", "-r", "48", "-png", pdf, os.path.join(folder, "page")], check=True)
    from PIL import Image
    names = sorted(n for n in os.listdir(folder) if n.startswith("page") and n.endswith(".png"))
    images = [Image.open(os.path.join(folder, n)).convert("RGB") for n in names]
    texts = []
    for i, image in enumerate(images):
        # Only the text inside the page: a page's slice is painted under a
        # clip, and the text extractor does not read clips.
        w, h = image.size
        out = subprocess.run(["pdftotext", "-f", str(i + 1), "-l", str(i + 1), "-r", "48", "-x", "0", "-y", "0",
                              "-W", str(w), "-H", str(h), "-layout", pdf, "-"],
                             capture_output=True, text=True, check=True).stdout
        texts.append(out)
    return images, texts


def lines_of(image, colour):
    """The rows where at least 40 pixels have Colour: the horizontal edges
    of boxes drawn in it (the text is black)."""
    w, h = image.size
    px = image.load()
    rows = []
    for y in range(h):
        n = sum(1 for x in range(0, w, 2) if all(abs(px[x, y][i] - colour[i]) < 60 for i in range(3)))
        if n * 2 >= 40:
            rows.append(y)
    return rows


def ink_rows(image, top):
    """The rows from Top down that hold dark pixels (text)."""
    w, h = image.size
    px = image.load()
    return [y for y in range(top, h) if any(sum(px[x, y]) < 300 for x in range(w))]


class PrintedPages(qm.TestCase):
    def test_boxes_and_rows_close_at_the_page_end_and_open_again(self):
        path = self.fixture("pages.htm", PAGES)
        app = self.start(path)
        pdf = os.path.join(self.dir, "pages.pdf")
        app.click(*print_button(app))
        app.activate(app.wait_dialog("Print"))
        app.type(pdf)
        app.key("Return")
        app.wait_no_dialog()
        qm.wait_until("the PDF", lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0)
        folder = os.path.join(self.output_dir, "printed-pages")
        os.makedirs(folder, exist_ok=True)
        for n in os.listdir(folder):
            os.remove(os.path.join(folder, n))
        images, texts = pages_of(pdf, folder)
        self.assertGreaterEqual(len(images), 3)
        h = images[0].size[1]
        # The box: its bottom edge at the end of page 1, its top edge again
        # at the top of page 2.
        red1, red2 = lines_of(images[0], RED), lines_of(images[1], RED)
        self.assertTrue(red1 and max(red1) > h * 0.8, red1)
        self.assertTrue(red2 and min(red2) < h * 0.2, red2)
        # The cut row: closed at the end of its first page, opened again at
        # the next page's top (both cells, so the edge spans them).
        first = next(i for i, t in enumerate(texts) if "Cell line 0" in t)
        blue1, blue2 = lines_of(images[first], BLUE), lines_of(images[first + 1], BLUE)
        self.assertTrue(blue1 and max(blue1) > h * 0.8, blue1)
        self.assertTrue(blue2 and min(blue2) < h * 0.2, blue2)
        # The forced break at the span ends its line: "Text before" stays
        # alone under the table (one line of ink below its last edge), and
        # "the break and after." is the one line at the top of the last
        # page. (Pixels: a page's content is painted under its clip, which
        # the text extractor does not read.)
        self.assertIn("the break and after.", texts[-1])
        before = images[-2]
        below = max(lines_of(before, BLUE)) + 2
        rows = ink_rows(before, below)
        self.assertTrue(rows and rows[-1] - rows[0] < 14, rows)
        last = ink_rows(images[-1], 0)
        self.assertTrue(last and last[0] < h * 0.1 and last[-1] - last[0] < 14, last)


class PrintedPagesOnABareServer(PrintedPages):
    window_manager = False
