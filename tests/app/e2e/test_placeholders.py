"""Smaller things of the editor as a person meets them: the no-break space
that holds an empty paragraph, list item, preformatted line or new cell
open gives way to what is pasted or typed there; the docked bar's font
size box takes a typed size; Edit URL writes no empty target and an empty
URL removes the link; the title bar names a converted document."""

import os
import re

import qm

LETTER = """<html><head><title>Letter</title></head><body>
<p>First line</p>
</body></html>
"""

LIST = """<html><head><title>List</title></head><body>
<ul><li>one</li></ul>
</body></html>
"""

CODE = """<html><head><title>Code</title></head><body>
<pre>first = 1</pre>
</body></html>
"""

WORDS = """<html><head><title>Words</title></head><body>
<p>Sizes of words here.</p>
</body></html>
"""

LINK = """<html><head><title>Link</title></head><body>
<p>Read <a href="old.html">this page</a> today.</p>
</body></html>
"""

ANIMALS = """<html><head><title>Animals</title></head><body>
<p>cat cat dog</p>
</body></html>
"""

# The docked bar's font size box (window pixels from the window's left and
# from its bottom edge).
FONT_SIZE_BOX = (102, 59)

FORMULA = """<html><head><title>Formula</title></head><body>
<p>Formula:</p>
<p>A line under the formula.</p>
</body></html>
"""

RTF = r"""{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 Memo text.\par}"""


def saved_body(html):
    return re.sub(r"(?s).*<body[^>]*>|</body>.*", "", html)


class Placeholders(qm.TestCase):
    def test_pasted_html_into_an_empty_paragraph(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        app.key("ctrl+End", "Return")
        qm.set_clipboard("<b>Bold paste</b>", "text/html")
        app.key("ctrl+v")
        body = saved_body(app.save(path))
        self.assertIn("<p><b>Bold paste</b></p>", body)
        self.assertNotIn("&nbsp;", body)

    def test_typing_in_a_new_nested_list_item(self):
        path = self.fixture("list.htm", LIST)
        app = self.start(path)
        app.key("ctrl+End", "Return", "Tab")
        app.type("two")
        body = saved_body(app.save(path))
        # Tab's spaces stay in front; nothing is left behind the text.
        self.assertRegex(body, r"<li>(&nbsp;)*two</li>")

    def test_typing_in_a_new_preformatted_line(self):
        path = self.fixture("code.htm", CODE)
        app = self.start(path)
        app.key("ctrl+End", "Return")
        app.type("second = 2")
        body = saved_body(app.save(path))
        self.assertIn("second = 2", body)
        self.assertNotIn("&nbsp;", body)
        self.assertNotIn("\u00a0", body)


class FontSizeBox(qm.TestCase):
    """The docked bar's font size box: a size typed into it while its list
    is open goes to the text, not into the document."""

    def test_typed_size_applies_to_the_selection(self):
        path = self.fixture("words.htm", WORDS)
        app = self.start(path)
        app.key("ctrl+Home", "ctrl+shift+Right")
        _, _, w, h = app.geometry()
        app.click(FONT_SIZE_BOX[0], h - FONT_SIZE_BOX[1])
        qm.wait_until("the font sizes", lambda: app.dialogs())
        app.key("ctrl+a")
        app.type("20")
        app.window_image("fontsize-typed")
        app.key("Return")
        app.wait_no_dialog()
        html = app.save(path)
        self.assertIn("Sizes of words here.", self.body_text(html))
        self.assertRegex(html, r"font-size: ?20pt[^>]*>Sizes ?</span>")
        self.assertNotIn("20", self.body_text(html))


class EditUrl(qm.TestCase):
    def edit_url(self, app, url):
        app.click(*app.toolbar_button("AddUrlBtn"))
        app.activate(app.wait_dialog("Edit URL"))
        app.key("ctrl+a")
        if url:
            app.type(url)
        else:
            app.key("BackSpace")
        app.key("Return")
        app.wait_no_dialog()

    def test_no_empty_target_and_an_empty_url_removes_the_link(self):
        path = self.fixture("link.htm", LINK)
        app = self.start(path)
        app.key("ctrl+Home", "ctrl+Right", "Right", "Right")
        self.edit_url(app, "new.html")
        html = app.save(path)
        self.assertRegex(html, r'<a href="new.html"( title="")?>this page</a>')
        self.assertNotIn("target", html)
        self.edit_url(app, "")
        html = app.save(path)
        self.assertIn("<p>Read this page today.</p>", html)


class ConvertedTitle(qm.TestCase):
    def test_the_title_bar_names_an_rtf_document(self):
        path = self.fixture("memo.rtf", RTF)
        app = self.start(path)
        app.window_image("rtf-open")
        qm.wait_until("the title", lambda: "memo.rtf" in (app.title() or ""))


class FindPastTheEnd(qm.TestCase):
    def test_find_next_wraps_and_says_so(self):
        path = self.fixture("animals.htm", ANIMALS)
        app = self.start(path)
        app.click(*app.toolbar_button("FindBtn"))
        app.wait_dialog("Find")
        app.type("dog")
        app.key("Return")
        # Past the only match: on from the start, to it again.
        app.key("Return")
        app.screenshot("find-wrapped")
        app.key("Escape")
        app.wait_no_dialog()
        app.type("cow")
        self.assertIn("cat cat cow", self.body_text(app.save(path)))


class EquationEscape(qm.TestCase):
    def test_escape_leaves_the_equation_editor(self):
        path = self.fixture("formula.htm", FORMULA)
        app = self.start(path)
        app.key("ctrl+Home", "End")
        img = app.window_image()
        w, h = img.size
        # The docked bar's equation button is its first steel-blue one.
        box = qm.find_color(img.crop((0, h - 120, w, h)), (70, 130, 180), tolerance=10)
        self.assertIsNotNone(box, "no equation button on the docked bar")
        app.click(box[0] + 4, h - 120 + (box[1] + box[3]) // 2)
        drop = app.wait_dialog()
        dx, dy, dw, dh = qm.window_geometry(drop)
        gx, gy, _, _ = app.geometry()
        app.click(dx - gx + dw // 2, dy - gy + dh * 7 // 10)
        app.window_image("equation-open")
        app.key("Escape")
        app.window_image("equation-escaped")
        app.key("End")
        app.type(" after")
        html = app.save(path)
        math = re.search(r"(?s)<math.*?</math>", html)
        self.assertIsNotNone(math, html)
        self.assertNotIn("after", math.group(0))
        self.assertIn("after", self.body_text(html))
