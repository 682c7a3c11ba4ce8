"""Editing pages written by hand or by other programs: paragraphs whose
source runs over indented lines, and tables with white space between their
tags. Edits keep the source's white space collapsible, and Delete and
Backspace next to a table leave the table whole."""

import html as html_module
import re

import qm

INDENTED = """<html><head><title>Indented</title></head><body>
<p>alpha beta with
      gamma delta</p>
<p>
  second paragraph
  over two lines
</p>
</body></html>
"""

TABLE = """<html><head><title>Table</title></head><body>
<p>Before table</p>
<table border="1">
  <tr>
    <td>a1</td>
    <td>b1</td>
  </tr>
  <tr>
    <td>a2</td>
    <td>b2</td>
  </tr>
</table>
<p>After table</p>
</body></html>
"""


def cells(html):
    """The texts of a saved page's table cells, in order."""
    return [re.sub(r"\s+", " ", c).strip() for c in re.findall(r"(?s)<td[^>]*>(.*?)</td>", html)]


class IndentedSource(qm.TestCase):
    def test_typing_and_deleting_keep_white_space_collapsible(self):
        path = self.fixture("indented.htm", INDENTED)
        app = self.start(path)
        # Delete and typing at the paragraph's start, Backspace and typing
        # at its end.
        app.key("ctrl+Home", "Delete")
        app.type("A")
        app.key("End", "BackSpace")
        app.type("a epsilon")
        # The second paragraph: typing at its end.
        app.key("ctrl+End")
        app.type(" too")
        app.window_image("indented-typed")
        html = app.save(path)
        body = html[html.find("<body"):]
        self.assertNotIn("&nbsp;", body)
        self.assertNotIn("\u00a0", body)
        text = self.body_text(html)
        self.assertIn("Alpha beta with gamma delta epsilon", text)
        self.assertIn("second paragraph over two lines too", text)


class TableNeighbours(qm.TestCase):
    def test_delete_at_the_end_of_the_paragraph_before_a_table(self):
        path = self.fixture("table.htm", TABLE)
        app = self.start(path)
        app.key("ctrl+Home", "End", "Delete")
        # The caret stays at the paragraph's end.
        app.type("!")
        html = app.save(path)
        self.assertRegex(html, r"<p>\s*Before table!\s*</p>")
        self.assertEqual(cells(html), ["a1", "b1", "a2", "b2"])
        self.assertEqual(html.count("<tr"), 2)

    def test_backspace_at_the_start_of_the_paragraph_after_a_table(self):
        path = self.fixture("table.htm", TABLE)
        app = self.start(path)
        app.key("ctrl+End", "Home", "BackSpace")
        # The caret went to the end of the last cell: typing goes there.
        app.type("!")
        html = app.save(path)
        self.assertRegex(html, r"<p>\s*After table\s*</p>")
        self.assertEqual(cells(html), ["a1", "b1", "a2", "b2!"])
        self.assertNotRegex(html, r"</tr>\s*[^\s<]")


FORMATTED = """<html><head><title>Formatted</title></head><body>
<p>plain <b>bold</b> end</p>
<p>cafe\u0301 ok</p>
</body></html>
"""


class CleanEdits(qm.TestCase):
    def test_deleting_a_bold_word_leaves_no_empty_element(self):
        path = self.fixture("formatted.htm", FORMATTED)
        app = self.start(path)
        # "plain |bold end": the bold word selected and deleted.
        app.key("ctrl+Home", *["Right"] * 6, *["shift+Right"] * 4, "Delete")
        app.type("x")
        html = app.save(path)
        self.assertNotRegex(html, r"<b[^>]*>\s*</b>")
        self.assertRegex(self.body_text(html), r"^plain x ?end ")

    def test_combining_accent_stays_with_its_letter(self):
        path = self.fixture("formatted.htm", FORMATTED)
        app = self.start(path)
        # From the end of "cafe\u0301 ok" three characters back: after the
        # accented e, never between the e and its accent.
        app.key("ctrl+End", "Left", "Left", "Left")
        app.type("s")
        app.window_image("combining-typed")
        self.assertIn("cafe\u0301s ok", self.body_text(html_module.unescape(app.save(path))))
        # Backspace takes the s, then the accent alone.
        app.key("BackSpace", "BackSpace")
        self.assertIn("cafe ok", self.body_text(html_module.unescape(app.save(path))))

    def test_text_pasted_into_an_empty_paragraph_ends_without_a_hard_space(self):
        path = self.fixture("formatted.htm", FORMATTED)
        app = self.start(path)
        qm.set_clipboard("pasted words")
        app.key("ctrl+End", "Return", "ctrl+v")
        html = app.save(path)
        self.assertRegex(html, r"<p>pasted words</p>")
