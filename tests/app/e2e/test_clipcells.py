"""What a copy gives other programs, and the caret in table cells, as a
person uses them: a pasted picture, list items and a body inside the page
copied out and read back through the clipboard; clicks on a cell's padding
and border, Home and End in a cell, and Tab through the cells, with the
typing saved and read back."""

import base64
import io
import re

from PIL import Image

import qm

LETTER = """<html><head><title>Letter</title></head><body>
<p>Picture here</p>
</body></html>
"""

LISTS = """<html><head><title>Lists</title></head><body>
<p>Steps</p>
<ol><li>alpha</li><li>bravo</li><li>charlie</li></ol>
</body></html>
"""

# A page that holds a whole document's body in its own (as a page pasted
# into a page leaves it).
INNER_BODY = """<html><head><title>Inner</title></head><body>
<p>Outer text</p>
<div><body><p>Inner text</p></body></div>
</body></html>
"""

# Cells with a colour of their own, so that the test finds them on the
# screen; the heading above is where typing went when a click missed.
CELLS = """<html><head><title>Cells</title></head><body>
<h1>Heading</h1>
<table style="border-collapse: separate; border-spacing: 6px">
<tr><td style="background: #8a2be2; padding: 24px; border: 4px solid #000080">one first</td>
<td style="background: #ff7f50; padding: 24px; border: 4px solid #000080">two second</td>
<td style="background: #3cb371; padding: 24px; border: 4px solid #000080">three third</td></tr>
</table>
<p>After the table</p>
</body></html>
"""

VIOLET = (0x8A, 0x2B, 0xE2)
CORAL = (0xFF, 0x7F, 0x50)
GREEN = (0x3C, 0xB3, 0x71)


def clipboard_html():
    html = qm.clipboard("text/html")
    return html.decode("utf-8") if html is not None else None


def cell_texts(html):
    """The texts of the saved table's cells, row by row."""
    rows = re.findall(r"(?s)<tr[^>]*>(.*?)</tr>", html)
    return [[re.sub(r"<[^>]*>", "", c).replace("&nbsp;", " ").strip()
             for c in re.findall(r"(?s)<td[^>]*>(.*?)</td>", r)] for r in rows]


class CopiedOut(qm.TestCase):
    def test_pasted_picture_goes_out_with_its_bytes(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        png = io.BytesIO()
        Image.new("RGB", (5, 3), (200, 30, 40)).save(png, "PNG")
        qm.set_clipboard(png.getvalue(), "image/png")
        app.key("ctrl+End")
        app.key("ctrl+v")
        app.window_image("picture-pasted")
        app.key("ctrl+a", "ctrl+c")
        html = qm.wait_until("HTML on the clipboard", clipboard_html)
        self.assertNotIn('src=""', html)
        data = re.search(r'src="data:image/[a-z]+;base64,([^"]+)"', html)
        self.assertIsNotNone(data, html)
        self.assertEqual(Image.open(io.BytesIO(base64.b64decode(data.group(1)))).size, (5, 3))

    def test_list_items_go_out_in_their_list(self):
        path = self.fixture("lists.htm", LISTS)
        app = self.start(path)
        # From inside "alpha" to inside "bravo".
        app.key("ctrl+Home", "Down", "Right", "Right")
        app.key("shift+Down")
        app.key("ctrl+c")
        html = qm.wait_until("HTML on the clipboard", clipboard_html)
        self.assertRegex(html, r"^<ol><li>[a-z]+</li><li>[a-z]+</li></ol>$")
        self.assertIn("pha", html)
        self.assertIn("br", html)

    def test_a_body_in_the_page_goes_out_as_a_body(self):
        path = self.fixture("inner.htm", INNER_BODY)
        app = self.start(path)
        app.key("ctrl+a", "ctrl+c")
        html = qm.wait_until("HTML on the clipboard", clipboard_html)
        self.assertIn("Inner text", html)
        self.assertNotIn("xbody", html)
        self.assertRegex(html, r"<body><p>Inner text</p></body>")


class CellCaret(qm.TestCase):
    def cell_box(self, app, colour, name):
        img = app.window_image(name)
        w, h = img.size
        # Above the docked tool bar, whose buttons have colours of their own.
        box = qm.find_color(img.crop((0, 0, w, h - 150)), colour, tolerance=6)
        self.assertIsNotNone(box, "cell of colour %s not on the screen" % (colour,))
        return box

    def test_clicks_on_padding_and_border_go_into_the_cell(self):
        path = self.fixture("cells.htm", CELLS)
        app = self.start(path)
        first = self.cell_box(app, VIOLET, "cells")
        last = self.cell_box(app, GREEN, "cells")
        # The caret starts in the heading. A click on the first cell's right
        # border (the edge that resizes the column when dragged).
        app.click(first[2] + 2, (first[1] + first[3]) // 2)
        app.type("R")
        # Its left padding, beside the text, from the heading.
        app.key("ctrl+Home")
        app.click(first[0] + 6, (first[1] + first[3]) // 2)
        app.type("L")
        # The last cell's bottom border (the row's resize edge).
        app.key("ctrl+Home")
        app.click((last[0] + last[2]) // 2, last[3] + 2)
        app.type("B")
        app.window_image("cells-typed")
        html = app.save(path)
        self.assertIn("<h1>Heading</h1>", html)
        cells = cell_texts(html)
        self.assertEqual(cells[0][1], "two second")
        self.assertEqual(re.sub("[RL]", "", cells[0][0]), "one first")
        self.assertIn("R", cells[0][0])
        self.assertIn("L", cells[0][0])
        self.assertEqual(re.sub("B", "", cells[0][2]), "three third")
        self.assertIn("B", cells[0][2])

    def test_home_and_end_stay_in_the_cell(self):
        path = self.fixture("cells.htm", CELLS)
        app = self.start(path)
        left, top, right, bottom = self.cell_box(app, CORAL, "cells")
        app.click((left + right) // 2, (top + bottom) // 2)
        app.key("Home")
        app.type("[")
        app.key("End")
        app.type("]")
        html = app.save(path)
        self.assertEqual(cell_texts(html)[0], ["one first", "[two second]", "three third"])

    def test_tab_goes_through_the_cells_and_out_of_the_table(self):
        path = self.fixture("cells.htm", CELLS)
        app = self.start(path)
        left, top, right, bottom = self.cell_box(app, VIOLET, "cells")
        app.click((left + right) // 2, (top + bottom) // 2)
        app.key("Tab")
        app.type("+")
        app.key("Tab")
        app.type("=")
        # From the last cell to what follows the table.
        app.key("Tab")
        app.type("*")
        app.window_image("cells-tabbed")
        html = app.save(path)
        self.assertEqual(cell_texts(html), [["one first", "+two second", "=three third"]])
        self.assertIn("<p>*After the table</p>", html)
