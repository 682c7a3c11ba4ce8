"""The block's style as a person changes it: a heading made with Ctrl+Alt+2
turned back into a paragraph through "Text style" on the floating bar over
the selected heading, on a desktop and on a bare X server."""

import re

import qm

REPORT = """<html><head><title>Report</title></head><body>
<p style="color: #0000ff">Quarterly report for the board</p>
<p>Body text of the report.</p>
</body></html>
"""

# Where the floating bar over a text selection has its "Text style"
# button: its second row, after the list and indentation buttons (window
# pixels from the bar's top-left corner, at 96 dpi).
TEXT_STYLE_BUTTON = (TEXT_STYLE_X, TEXT_STYLE_Y) = (181, 41)


def is_blue(p):
    return p[2] > 200 and p[0] < 80 and p[1] < 80


def bbox(img, predicate, box):
    """The bounding box (left, top, right, bottom) of the pixels of img
    within box that satisfy predicate, or None."""
    part = img.crop(box).convert("RGB")
    w, h = part.size
    px = part.load()
    xs, ys = [], []
    for y in range(h):
        for x in range(w):
            if predicate(px[x, y]):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return box[0] + min(xs), box[1] + min(ys), box[0] + max(xs) + 1, box[1] + max(ys) + 1


def floating(app):
    """The program's floating windows as (x, y, width, height) in the main
    window's coordinates."""
    gx, gy, _, _ = app.geometry()
    out = []
    for w in app.dialogs():
        x, y, width, height = qm.window_geometry(w)
        out.append((x - gx, y - gy, width, height))
    return out


class TextStyle(qm.TestCase):
    def test_normal_turns_a_heading_back_into_a_paragraph(self):
        path = self.fixture("report.htm", REPORT)
        app = self.start(path)
        app.key("ctrl+Home", "ctrl+alt+2")
        self.assertRegex(app.save(path), r"<h2[^>]*>Quarterly report for the board</h2>")
        img = app.window_image()
        w, h = img.size
        line = bbox(img, is_blue, (0, 45, w, h - 120))
        self.assertIsNotNone(line, "the heading is not in view")
        mid = (line[1] + line[3]) // 2
        # The heading's first words selected with the mouse: the floating
        # bar opens above them.
        app.drag(line[0] + 2, mid, line[0] + 120, mid)
        bar = qm.wait_until("the selection bar", lambda: floating(app))[0]
        app.screenshot("textstyle-bars")
        app.click(bar[0] + TEXT_STYLE_X, bar[1] + TEXT_STYLE_Y)
        drop = qm.wait_until("the text styles", lambda: [f for f in floating(app) if f != bar])[0]
        app.screenshot("textstyle-list")
        # "Normal" is the first sample (160 x 55 pixels) of the gallery.
        app.click(drop[0] + 80, drop[1] + 28)
        html = app.save(path)
        self.assertNotIn("<h2", html)
        self.assertRegex(html, r"<p[^>]*>Quarterly report for the board</p>")
        self.assertIn("<p>Body text of the report.</p>", html)


class TextStyleOnABareServer(TextStyle):
    window_manager = False
