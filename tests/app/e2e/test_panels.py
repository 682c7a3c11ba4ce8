"""The docked tool bar and the tool bar's dialogs as a person uses them: the
end of a long document above the docked bar, a link with a relative
address through "Add link", a symbol through "Insert symbol", and a formula
through the docked bar's equation button."""

import re

import qm

RED = (255, 0, 0)
STEELBLUE = (70, 130, 180)

LONG = ("<html><head><title>Long</title></head><body>"
        + "".join("<p>Paragraph %d of a long document.</p>" % i for i in range(1, 61))
        + '<p style="color: #ff0000">The end</p></body></html>\n')

LINK = """<html><head><title>Links</title></head><body>
<p>Read here for more.</p>
</body></html>
"""

LETTER = """<html><head><title>Letter</title></head><body>
<p>Formula:</p>
<p>Next line</p>
</body></html>
"""


def is_red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


class DocumentEnd(qm.TestCase):
    def test_typing_at_the_end_shows_above_the_docked_bar(self):
        path = self.fixture("long.htm", LONG)
        app = self.start(path)
        app.key("ctrl+End")
        before = app.window_image("end-before-typing")
        app.type(" typed at the end")
        after = app.window_image("end-typed")
        # The last paragraph is red; the docked bar's own buttons on the left
        # are not. Its text and what is typed after it show in the view.
        w, h = after.size
        left = (0, 0, 250, h)
        shown_before = qm.count_pixels(before, is_red, left)
        shown_after = qm.count_pixels(after, is_red, left)
        self.assertGreater(shown_before, 50)
        self.assertGreater(shown_after, shown_before + 100)
        self.assertIn("The end typed at the end", self.body_text(app.save(path)))


class Links(qm.TestCase):
    def test_add_link_keeps_a_relative_address(self):
        path = self.fixture("links.htm", LINK)
        app = self.start(path)
        # "here" selected with the keyboard.
        app.key("ctrl+Home", "ctrl+Right", "shift+Right", "shift+Right", "shift+Right", "shift+Right")
        app.click(*app.toolbar_button("AddUrlBtn"))
        app.activate(app.wait_dialog("Add URL"))
        app.type("page2.html")
        app.key("Return")
        app.wait_no_dialog()
        html = app.save(path)
        self.assertIn('<a href="page2.html">here</a>', html)


class Symbols(qm.TestCase):
    def test_insert_symbol_from_the_tool_bar(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        app.key("ctrl+Home", "End")
        app.click(*app.toolbar_button("AddCharBtn"))
        dialog = app.wait_dialog("Symbol")
        app.activate(dialog)
        dx, dy, dw, dh = qm.window_geometry(dialog)
        gx, gy, _, _ = app.geometry()
        # The table of the "Symbol" family: its second glyph (code 34, which
        # that family draws as "for all"), then OK.
        app.click(dx - gx + 66, dy - gy + 65)
        app.window_image("symbol-chosen")
        app.click(dx - gx + dw - 170, dy - gy + dh - 31)
        app.wait_no_dialog()
        html = app.save(path)
        self.assertRegex(html, r"Formula:<span style=\"font-family: 'Symbol';\">(\"|&quot;|&#34;)</span>")


class DockedBar(qm.TestCase):
    def test_equation_button_inserts_a_formula(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        app.key("ctrl+Home", "End")
        img = app.window_image("docked-bar")
        w, h = img.size
        # The equation (pi) and symbol (omega) buttons are the bar's
        # steel-blue ones; the equation button comes first.
        box = qm.find_color(img.crop((0, h - 120, w, h)), STEELBLUE, tolerance=10)
        self.assertIsNotNone(box, "no equation button on the docked bar")
        app.click(box[0] + 4, h - 120 + (box[1] + box[3]) // 2)
        drop = app.wait_dialog()
        dx, dy, dw, dh = qm.window_geometry(drop)
        gx, gy, _, _ = app.geometry()
        app.screenshot("equation-list")
        # The fourth sample of five, the circle's area.
        app.click(dx - gx + dw // 2, dy - gy + dh * 7 // 10)
        app.window_image("equation-editor")
        # A click into the page below closes the equation editor.
        app.click(400, 500)
        html = app.save(path)
        math = re.search(r"(?s)<math.*?</math>", html)
        self.assertIsNotNone(math, html)
        self.assertIn("<mi>A</mi>", math.group(0))
        self.assertIn("<mi>r</mi>", math.group(0))
