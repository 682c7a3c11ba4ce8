"""The font list of the tool bar as a person uses it: with the list open,
the family under the mouse shows in a hint beside the list (its name and
the word at the caret in that family) and on the text itself; closing the
list without a choice puts the text back, clicking a family keeps it."""

import re

import qm

WORDS = """<html><head><title>Fonts</title></head><body>
<p style="font-size: 24px">Sample words</p>
</body></html>
"""


def is_dark(p):
    return p[0] < 100 and p[1] < 100 and p[2] < 100


# The font list sits at the end of the tool bar, which shows it when the
# window is as wide as the screen (window coordinates, as qm.TOOLBAR_X).
FONT_COMBO = (1085, qm.TOOLBAR_Y)


class FontList(qm.TestCase):
    def widen(self, app):
        qm.run("xdotool", "windowmove", "--sync", str(app.window), "0", "0")
        qm.run("xdotool", "windowsize", "--sync", str(app.window), "1278", "900")
        app.idle()

    def open_list(self, app):
        app.click(*FONT_COMBO)
        return qm.wait_until("the font list", lambda: [w for w in app.dialogs()])

    def hover(self, app, list_window, steps):
        """Moves the mouse down the open list from its top, as a hand does,
        in steps of 20 pixels."""
        lx, ly, lw, lh = qm.window_geometry(list_window)
        for r in range(1, steps + 1):
            qm.run("xdotool", "mousemove", "--sync", str(lx + lw // 2), str(ly + 20 * r))
            qm.time.sleep(0.05)
        app.idle()

    def test_hovered_family_previews_until_the_list_closes(self):
        path = self.fixture("fonts.htm", WORDS)
        app = self.start(path)
        self.widen(app)
        app.key("ctrl+Home", "Right")
        x, y, w, h = app.geometry()
        text_box = (0, 40, 600, 160)
        before = app.window_image("fonts-before").crop(text_box)

        windows = self.open_list(app)
        list_window = max(windows, key=lambda wid: qm.window_geometry(wid)[3])
        self.hover(app, list_window, 18)
        shown = app.screenshot("fonts-hint")
        # A second window beside the list (on its left at the screen's
        # right edge): the hint.
        lx, ly, lw, lh = qm.window_geometry(list_window)

        def beside(wid):
            gx, _, gw, _ = qm.window_geometry(wid)
            return gx >= lx + lw or gx + gw <= lx
        hints = [wid for wid in app.dialogs() if wid != list_window and beside(wid)]
        self.assertTrue(hints, "no hint beside the list")
        hx, hy, hw, hh = qm.window_geometry(hints[0])
        self.assertGreater(hw, 250)
        # The hint draws the sample word large and dark.
        self.assertGreater(qm.count_pixels(shown, is_dark, (hx, hy, hx + hw, hy + hh)), 100)
        # The word at the caret is drawn in the hovered family meanwhile.
        during = shown.crop((x + text_box[0], y + text_box[1], x + text_box[2], y + text_box[3]))
        self.assertNotEqual(during.tobytes(), before.tobytes())

        # Escape: no choice; the document is as it was.
        app.key("Escape")
        qm.wait_until("the list to close", lambda: not app.dialogs())
        # Back into the text: a click right of its line puts the caret at
        # the line's end.
        app.click(600, 80)
        app.type(" end")
        saved = app.save(path)
        self.assertNotIn("font-family", saved)
        self.assertIn("Sample words end", self.body_text(saved))

        # A click on a family applies it to the word at the caret.
        app.key("ctrl+Home", "Right")
        windows = self.open_list(app)
        list_window = max(windows, key=lambda wid: qm.window_geometry(wid)[3])
        self.hover(app, list_window, 18)
        qm.run("xdotool", "click", "1")
        qm.wait_until("the list to close", lambda: not app.dialogs())
        app.idle()
        app.window_image("fonts-chosen")
        saved = app.save(path)
        self.assertRegex(saved, r"<span style=\"font-family: '[^']+'\">Sample</span> words end")
