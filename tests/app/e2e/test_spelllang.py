"""Spelling in the language of the text: a misspelled English word in an
English paragraph gets English suggestions first, whatever other
dictionaries are installed (the scenario means most with the German and
French ones, which scripts/setup installs)."""

import qm

PAYMENT = """<html lang="en-US"><head><title>Invoice</title></head><body>
<p lang="en-US">The paymnet is due on Monday.</p>
</body></html>
"""


def is_red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def red_box(img):
    """The box of the page's red pixels (the wavy line under a flagged
    word), in window coordinates, or None."""
    w, h = img.size
    top = 45
    crop = img.crop((0, top, w, h - 120)).convert("RGB")
    px = crop.load()
    xs, ys = [], []
    for y in range(crop.size[1]):
        for x in range(crop.size[0]):
            if is_red(px[x, y]):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), top + min(ys), max(xs) + 1, top + max(ys) + 1


class LanguageOfTheText(qm.TestCase):
    def test_first_suggestion_comes_from_the_paragraphs_language(self):
        path = self.fixture("invoice.htm", PAYMENT)
        app = self.start(path)
        mark = qm.wait_until("a flagged word", lambda: red_box(app.window_image()))
        app.window_image("spelling-language-marked")
        # Only the one misspelled word is flagged.
        self.assertLess(mark[2] - mark[0], 90)
        app.click((mark[0] + mark[2]) // 2, mark[1] - 7)
        gx, gy, _, _ = app.geometry()
        list_window = qm.wait_until("the suggestion list", lambda: app.dialogs())[0]
        x, y, w, h = qm.window_geometry(list_window)
        app.window_image("spelling-language-list")
        # The first suggestion is the list's top line.
        app.click(x - gx + 30, y - gy + 10)
        app.wait_no_dialog()
        self.assertIn("The payment is due on Monday.", self.body_text(app.save(path)))


class LanguageOfTheTextOnABareServer(LanguageOfTheText):
    window_manager = False
