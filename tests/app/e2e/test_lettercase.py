"""Letter case as a person changes it: text selected with the mouse, the
selection bar's "Aa" list, an entry clicked; in Turkish text (the
paragraph's lang, or its ancestor's) the dotted and dotless i map as
Turkish has them."""

import re

import qm
from test_spellsmall import bbox, floating, page, wait_floating

CASES = """<html><head><title>Case</title></head><body>
<p lang="tr" style="color: #0000ff">\u0130ZM\u0130R IRMAK</p>
<div lang="tr"><p style="color: #ff0000">istanbul \u0131l\u0131k</p></div>
</body></html>
"""

# The "Aa" button of the selection bar, from the bar's top left corner.
CASE_BUTTON = (185, 13)


def is_blue(p):
    return p[2] > 200 and p[0] < 80 and p[1] < 80


def is_red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def change_case(app, colour, entry):
    """Selects the text drawn in colour and clicks entry `entry` of the
    "Aa" list (0 sentence, 1 lower, 2 upper, 3 title case)."""
    img = app.window_image()
    line = bbox(img, colour, page(img))
    mid = (line[1] + line[3]) // 2
    app.drag(line[0] - 3, mid, line[2] + 3, mid)
    x, y, _, _ = wait_floating(app)
    app.click(x + CASE_BUTTON[0], y + CASE_BUTTON[1])
    lists = qm.wait_until("the case list", lambda: [f for f in floating(app) if f[:2] != (x, y)])
    lx, ly, _, _ = lists[0]
    app.click(lx + 50, ly + 11 + 25 * entry)
    app.key("Escape")


class TurkishCase(qm.TestCase):
    def test_lower_and_upper_case_in_turkish_paragraphs(self):
        path = self.fixture("case.htm", CASES)
        app = self.start(path)
        change_case(app, is_blue, 1)
        change_case(app, is_red, 2)
        app.window_image("turkish-case")
        app.activate()
        html = app.save(path)
        texts = re.findall(r"<p[^>]*>(.*?)</p>", html)
        self.assertEqual(texts, ["izmir \u0131rmak", "\u0130STANBUL ILIK"], html)


class TurkishCaseOnABareServer(TurkishCase):
    window_manager = False
