"""The equation editor as a person meets it on a short page: it opens as a
band over the formula's line and the rest of the page stays in sight."""

import qm

# Green words above the formula, purple ones below, the formula red.
PAGE = """<html><head><title>Short</title></head><body>
<p style="color:rgb(0,160,0)">Words above the formula</p>
<p style="color:rgb(200,0,0)"><math><mi>x</mi><mo>+</mo><mi>y</mi></math></p>
<p style="color:rgb(160,0,200)">Words below the formula</p>
</body></html>
"""

GREEN = (0, 160, 0)
RED = (200, 0, 0)
PURPLE = (160, 0, 200)


class EquationBand(qm.TestCase):
    def test_page_stays_visible_around_the_editor(self):
        path = self.fixture("short.htm", PAGE)
        app = self.start(path)
        img = app.window_image("equation2-page")
        formula = qm.find_color(img, RED, tolerance=40)
        self.assertIsNotNone(formula, "the formula is not on the page")
        above = qm.find_color(img, GREEN, tolerance=40)
        below = qm.find_color(img, PURPLE, tolerance=40)
        self.assertIsNotNone(above)
        self.assertIsNotNone(below)
        app.click((formula[0] + formula[2]) // 2, (formula[1] + formula[3]) // 2, repeat=2)
        img = app.window_image("equation2-editing")
        # The editor is a band over the formula's line (its tool bar docks
        # at the bottom of the page): the lines above and below stay in
        # sight where they were.
        seen = qm.find_color(img, GREEN, tolerance=40)
        self.assertIsNotNone(seen, "the words above the formula are hidden")
        self.assertEqual(seen[1], above[1])
        self.assertGreater(seen[2] - seen[0], (above[2] - above[0]) // 2)
        seen = qm.find_color(img, PURPLE, tolerance=40)
        self.assertIsNotNone(seen, "the words below the formula are hidden")
        self.assertEqual(seen[3], below[3])
        self.assertGreater(seen[2] - seen[0], (below[2] - below[0]) // 2)
        app.key("Escape")
        img = app.window_image("equation2-escaped")
        self.assertIsNotNone(qm.find_color(img, PURPLE, tolerance=40), "the words below stay hidden")
