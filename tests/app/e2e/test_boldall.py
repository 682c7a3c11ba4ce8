"""Select all and bold through the keyboard in a document that ends with a
table of several cells: every text turns bold, the cells' too, and Undo
gives the document back."""

import re

import qm

LETTER = """<html><head><title>Bold all</title></head><body>
<p>Dear Ann,</p>
<ul><li>apples</li></ul>
<table border="1"><tr><td>north</td><td>south</td></tr></table>
</body></html>
"""

WORDS = ["Dear Ann,", "apples", "north", "south"]


def bold_texts(html):
    return re.findall(r"<b>(.*?)</b>", html)


class BoldAll(qm.TestCase):
    def test_select_all_and_bold_reaches_the_last_table(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        app.key("ctrl+a", "ctrl+b")
        app.window_image("bold-all")
        html = app.save(path)
        self.assertEqual(bold_texts(html), WORDS, html)
        app.key("ctrl+z")
        html = app.save(path)
        self.assertEqual(bold_texts(html), [], html)
        for word in WORDS:
            self.assertIn(">%s</" % word, html)


class BoldAllOnABareServer(BoldAll):
    window_manager = False
