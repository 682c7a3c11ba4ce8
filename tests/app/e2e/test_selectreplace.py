"""Selections that end over no text, Replace all with its options, and the
keyboard after the editor's own dialogs.

A mouse selection that ends where there is no text (left of the window, in
the page's margin, in the blank page below the last paragraph, a Shift+click
there) ends at the nearest place in the direction of the drag; Delete then
takes only what was selected. Each runs with and without a window manager."""

import re
import time

import qm

RED = (255, 0, 0)
BLUE = (0, 0, 255)
COLOURS = {50: "#ff0000", 52: "#0000ff"}

# Paragraph 50 red, 52 blue.
LONG = ("<html><head><title>Long</title></head><body>"
        + "".join('<p%s>Para %d</p>' % (' style="color: %s"' % COLOURS[i] if i in COLOURS else "", i)
                  for i in range(1, 61))
        + "</body></html>\n")

MIXED = """<html><head><title>Mixed</title></head><body>
<h1>Heading</h1>
<ul><li>first item</li><li>second item</li></ul>
<table border="1"><tr><td>cell one</td><td>cell two</td></tr></table>
<p style="color: #ff0000">Last words</p>
</body></html>
"""

MEETING = """<html><head><title>Meeting</title></head><body>
<p>Meet on Monday: the contract is on the table. On time.</p>
</body></html>
"""

LINKED = """<html><head><title>Linked</title></head><body>
<p>Read <a href="a.html">here</a> now.</p>
</body></html>
"""


def paragraphs(text):
    return re.findall(r"Para (\d+)", text)


class SelectionEnds(qm.TestCase):
    def text_box(self, app, name, rgb=RED):
        """The box of the text of one colour in the page (between the tool
        bar and the docked bar), in the window's coordinates."""
        img = app.window_image(name)
        w, h = img.size
        top = 45
        box = qm.find_color(img.crop((0, top, min(w, 700), h - 90)), rgb, tolerance=60)
        self.assertIsNotNone(box, "the coloured paragraph is not in view")
        return box[0], box[1] + top, box[2], box[3] + top

    def test_drag_ending_left_of_the_window_or_in_the_margin(self):
        path = self.fixture("long.htm", LONG)
        app = self.start(path)
        # Room left of the window for the mouse.
        qm.run("xdotool", "windowmove", "--sync", str(app.window), "120", "40", check=False)
        app.idle()
        # Scrolled down the page: paragraph 50 (red) in view, far from the
        # start.
        app.key("ctrl+End")
        for where in ("left-of-window", "margin"):
            left, top, right, bottom = self.text_box(app, "long-" + where + "-before")
            y = (top + bottom) // 2
            _, top52, _, bottom52 = self.text_box(app, "long-" + where + "-52", BLUE)
            # From the start of 50 down over 51, released beside 52.
            x_end = -12 if where == "left-of-window" else left - 4
            app.drag(left + 1, y, x_end, (top52 + bottom52) // 2)
            app.window_image("long-" + where + "-selected")
            app.key("Delete")
            kept = paragraphs(self.body_text(app.save(path)))
            self.assertIn("1", kept, where)
            self.assertIn("49", kept, where)
            self.assertIn("52", kept, where)
            self.assertIn("60", kept, where)
            self.assertNotIn("50", kept, where)
            self.assertNotIn("51", kept, where)
            app.key("ctrl+z")
            self.assertEqual(paragraphs(self.body_text(app.save(path))), [str(i) for i in range(1, 61)])

    def test_drag_or_shift_click_into_the_blank_page_below(self):
        path = self.fixture("mixed.htm", MIXED)
        app = self.start(path)
        _, _, w, h = app.geometry()
        for how in ("drag", "shift-click"):
            left, top, right, bottom = self.text_box(app, "blank-" + how + "-before")
            y = (top + bottom) // 2
            # Well below the last paragraph, over the blank page.
            below = min(bottom + 150, h - 150)
            self.assertGreater(below, bottom + 40)
            if how == "drag":
                app.drag(left + 1, y, left + 60, below)
            else:
                app.click(left + 1, y)
                qm.run("xdotool", "keydown", "shift")
                try:
                    app.click(left + 60, below)
                finally:
                    qm.run("xdotool", "keyup", "shift")
            app.window_image("blank-" + how + "-selected")
            app.key("Delete")
            text = self.body_text(app.save(path))
            for kept in ("Heading", "first item", "second item", "cell one", "cell two"):
                self.assertIn(kept, text, how)
            self.assertNotIn("Last words", text, how)
            app.key("ctrl+z")
            self.assertIn("Last words", self.body_text(app.save(path)))


class SelectionEndsOnABareServer(SelectionEnds):
    window_manager = False


class ReplaceAllOptions(qm.TestCase):
    def test_replace_all_with_whole_word_and_match_case(self):
        path = self.fixture("meeting.htm", MEETING)
        app = self.start(path)
        app.click(*app.toolbar_button("ReplaceBtn"))
        app.wait_dialog("Replace")
        app.type("on")
        app.key("Tab")
        app.type("ON")
        # Match case, then Whole word: the check boxes after the fields.
        app.key("Tab", "space", "Tab", "space")
        app.key("alt+a")
        app.screenshot("replace-whole-word")
        app.key("Escape")
        app.wait_no_dialog()
        text = self.body_text(app.save(path))
        self.assertIn("Meet ON Monday: the contract is ON the table. On time.", text)


class ReplaceAllOptionsOnABareServer(ReplaceAllOptions):
    window_manager = False


class DialogKeyboardOnABareServer(qm.TestCase):
    """Without a window manager only the program gives the keyboard back
    to its window when one of the editor's dialogs closes."""

    window_manager = False

    def test_shortcuts_work_after_the_editors_dialogs(self):
        path = self.fixture("linked.htm", LINKED)
        app = self.start(path)
        # The caret inside the link: "Edit URL", closed unchanged.
        app.key("ctrl+Home", "ctrl+Right", "Right")
        app.click(*app.toolbar_button("AddUrlBtn"))
        app.activate(app.wait_dialog("Edit URL"))
        app.key("Escape")
        app.wait_no_dialog()
        app.key("ctrl+End")
        app.type(" one")
        # (A sentence's first letter is made a capital as it is typed.)
        self.assertIn("now. one", self.body_text(app.save(path)).lower())
        # The symbol dialog, cancelled.
        app.click(*app.toolbar_button("AddCharBtn"))
        app.activate(app.wait_dialog("Symbol"))
        app.key("Escape")
        app.wait_no_dialog()
        app.type(" two")
        self.assertIn("now. one two", self.body_text(app.save(path)).lower())
        # Ctrl+N: a new, empty document (nothing left unsaved to ask about).
        app.key("ctrl+n")
        time.sleep(0.3)
        app.idle()
        self.assertEqual(app.dialogs(), [])
        self.assertNotIn("linked", (app.title() or "").lower())
