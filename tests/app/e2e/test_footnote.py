"""Footnotes and dragged pictures as a person meets them: a click on a
footnote's call opens its text in "Edit footnote" and the saved file holds
the new text; while a picture is dragged with the mouse a marker shows
where it would land, and it goes when the button is let go."""

import os

from PIL import Image

import qm

RED = (255, 0, 0)
MARKER = (0x20, 0x60, 0xE0)

NOTE = """<html><head><title>Notes</title>
<style>span.footnote:after { color: #ff0000; font-size: 20px; }</style></head><body>
<p>Text with a note<span class="footnote" style="float:footnote">old note</span> in it.</p>
<p>Next line</p>
</body></html>
"""

PICTURE = """<html><head><title>Picture</title></head><body>
<p>First line of text to drop on.</p>
<p>Second line of text.</p>
<p><img src="green.png" width="60" height="40"> after the picture</p>
</body></html>
"""


def is_red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


class Footnotes(qm.TestCase):
    def test_click_on_the_call_edits_the_footnote(self):
        path = self.fixture("notes.htm", NOTE)
        app = self.start(path)
        img = app.window_image("footnote-call")
        call = qm.find_color(img, RED, tolerance=40)
        self.assertIsNotNone(call, "no footnote call in the window")
        app.click((call[0] + call[2]) // 2, (call[1] + call[3]) // 2)
        dialog = app.wait_dialog("Edit footnote")
        app.activate(dialog)
        app.screenshot("footnote-dialog")
        # The footnote's text stands in the field, selected.
        app.type("new note")
        app.key("Return")
        app.wait_no_dialog()
        html = app.save(path)
        self.assertIn(">new note</span>", html)
        self.assertNotIn("old note", html)


class DraggedPicture(qm.TestCase):
    def test_drop_marker_follows_the_drag(self):
        Image.new("RGB", (60, 40), (0, 160, 0)).save(os.path.join(self.dir, "green.png"))
        path = self.fixture("picture.htm", PICTURE)
        app = self.start(path)
        before = app.window_image("drag-before")
        green = qm.find_color(before, (0, 160, 0), tolerance=10)
        self.assertIsNotNone(green, "no picture in the window")
        self.assertIsNone(qm.find_color(before, MARKER, tolerance=12))
        gx, gy, _, _ = app.geometry()
        x0, y0 = (green[0] + green[2]) // 2, (green[1] + green[3]) // 2
        # Held over the first line of text, well away from the picture.
        x1, y1 = x0 + 120, y0 - 60
        qm.run("xdotool", "mousemove", "--sync", str(gx + x0), str(gy + y0), "mousedown", "1")
        try:
            for i in range(1, 9):
                qm.run("xdotool", "mousemove", "--sync", str(gx + x0 + (x1 - x0) * i // 8),
                       str(gy + y0 + (y1 - y0) * i // 8))
            app.idle()
            during = app.window_image("drag-marker")
        finally:
            qm.run("xdotool", "mouseup", "1")
        app.idle()
        marker = qm.find_color(during, MARKER, tolerance=12)
        self.assertIsNotNone(marker, "no drop marker while dragging")
        # A thin upright bar at the caret place under the mouse.
        self.assertLessEqual(marker[2] - marker[0], 3)
        self.assertGreater(marker[3] - marker[1], 8)
        # (The point may lie between two lines: the marker stands on the
        # nearer one.)
        self.assertLess(abs(marker[0] - x1), 12)
        self.assertLess(abs((marker[1] + marker[3]) // 2 - y1), 20)
        after = app.window_image("drag-after")
        self.assertIsNone(qm.find_color(after, MARKER, tolerance=12))
