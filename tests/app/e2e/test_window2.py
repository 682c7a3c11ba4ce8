"""The main window as a person uses it, continued: printing to a PDF file
through the docked bar, typing into a row added at a table's insert mark,
and the view's scroll bar after the window is made small."""

import os

import qm

MEMO = """<html><head><title>Memo</title></head><body>
<p>Memo for the print run.</p>
</body></html>
"""

# The docked bar's "Print" button in the window at its first size (1152 x 922
# at 96 dpi): the bar runs along the view's bottom edge.
PRINT_X, PRINT_FROM_BOTTOM = 771, 59


class PrintToPdf(qm.TestCase):
    def test_a_name_without_extension_gets_pdf(self):
        app = self.start(self.fixture("memo.htm", MEMO))
        _, _, w, h = app.geometry()
        self.assertEqual((w, h), (1152, 922), "the bar's buttons lie elsewhere")
        app.click(PRINT_X, h - PRINT_FROM_BOTTOM)
        app.activate(app.wait_dialog("Print"))
        target = os.path.join(self.dir, "memo_print")
        app.type(target)
        app.key("Return")
        app.wait_no_dialog()
        pdf = qm.wait_until("the PDF file", lambda: os.path.exists(target + ".pdf") and
                            os.path.getsize(target + ".pdf") > 0 and target + ".pdf")
        with open(pdf, "rb") as f:
            self.assertEqual(f.read(4), b"%PDF")
        self.assertFalse(os.path.exists(target))


class PrintToPdfOnABareServer(PrintToPdf):
    window_manager = False


SHEET = """<html><head><title>Sheet</title></head><body>
<p>Figures</p>
<table style="border-collapse: collapse">
<tr><td style="background: #ff0000; width: 120px">Rent</td><td style="background: #ff0000; width: 120px">100</td></tr>
<tr><td style="background: #0000ff; width: 120px">Food</td><td style="background: #0000ff; width: 120px">50</td></tr>
</table>
</body></html>
"""


def is_red(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def is_blue(p):
    return p[2] > 200 and p[0] < 60 and p[1] < 60


def bbox(img, predicate):
    """The bounding box (left, top, right, bottom) of the pixels of img that
    satisfy predicate, or None."""
    img = img.convert("RGB")
    w, h = img.size
    px = img.load()
    xs, ys = [], []
    for y in range(0, h):
        for x in range(0, w):
            if predicate(px[x, y]):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


class TableInsertMark(qm.TestCase):
    def test_typing_into_an_added_row_replaces_the_placeholder(self):
        path = self.fixture("sheet.htm", SHEET)
        app = self.start(path)
        img = app.window_image()
        red, blue = bbox(img, is_red), bbox(img, is_blue)
        self.assertIsNotNone(red, "the table is not in view")
        # The mark between the two rows shows when the pointer comes near
        # the table's left edge there; a click adds a row.
        gx, gy, _, _ = app.geometry()
        qm.run("xdotool", "mousemove", "--sync", str(gx + red[0] + 30), str(gy + red[1] + 4))
        app.idle()
        app.click(red[0] + 3, red[3])
        app.window_image("table-row-added")
        img = app.window_image()
        red, blue2 = bbox(img, is_red), bbox(img, is_blue)
        self.assertGreater(blue2[1], blue[1], "no row was added")
        # A click into the new row's first cell, then typing.
        app.click(red[0] + 40, (red[3] + blue2[1]) // 2)
        app.type("Total")
        html = app.save(path)
        self.assertRegex(html, r"<td[^>]*>Total</td>", html)
        self.assertNotIn("&nbsp;Total", html)
        self.assertNotIn("Total&nbsp;", html)


class TableInsertMarkOnABareServer(TableInsertMark):
    window_manager = False


LONG = """<html><head><title>Long</title></head><body>
<p style="color: #ff0000">The first paragraph, in red.</p>
%s
</body></html>
""" % "\n".join("<p>Paragraph %d of the long document.</p>" % i for i in range(2, 201))

# The Fusion style's scroll bar groove (the part the thumb does not cover).
GROOVE = (230, 230, 230)


class SmallWindow(qm.TestCase):
    def test_scroll_thumb_stays_at_the_top(self):
        app = self.start(self.fixture("long.htm", LONG))
        qm.run("xdotool", "windowsize", "--sync", str(app.window), "520", "420")
        app.idle()
        img = app.window_image("small-window").convert("RGB")
        w, h = img.size
        self.assertEqual((w, h), (520, 420))
        # The view shows the top: the red first paragraph.
        self.assertIsNotNone(bbox(img.crop((0, 40, w - 20, 120)), is_red), "the view does not show the top")
        # Down the vertical bar's middle: the groove lies below the thumb.
        groove = [y for y in range(40, h - 40) if img.getpixel((w - 6, y)) == GROOVE]
        self.assertTrue(groove, "no vertical scroll bar")
        bar_top = 54  # below the up arrow
        self.assertGreater(groove[0] - bar_top, 10, "the thumb is not at the top")
        self.assertEqual(len(groove), groove[-1] - groove[0] + 1, "the thumb is not at the top")


class SmallWindowOnABareServer(SmallWindow):
    window_manager = False
