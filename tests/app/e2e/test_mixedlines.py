"""Mixed directions and Thai cut by elements, as a person opens such a page:
Hebrew paragraphs inside a dir="auto" block stand flush right, a
right-to-left bdo draws "Ab" as "bA", and Thai words alternating bold and
plain markup wrap inside their 300 px box as the same text in one piece
does (each element boundary between two words is a place to break)."""

import time

from PIL import ImageChops

import qm

SHALOM = "\u05e9\u05dc\u05d5\u05dd"
OLAM = "\u05e2\u05d5\u05dc\u05dd"

# The Thai paragraph of the Thai scenario, cut into its words (as the
# dictionary cuts it); every other word is in a <b> (of normal weight, so
# that the lines are those of the text in one piece).
THAI_WORDS = ["\u0e20\u0e32\u0e29\u0e32", "\u0e44\u0e17\u0e22", "\u0e40\u0e1b\u0e47\u0e19",
              "\u0e20\u0e32\u0e29\u0e32", "\u0e17\u0e35\u0e48", "\u0e21\u0e35",
              "\u0e23\u0e30\u0e14\u0e31\u0e1a", "\u0e40\u0e2a\u0e35\u0e22\u0e07", "\u0e02\u0e2d\u0e07",
              "\u0e04\u0e33", "\u0e41\u0e19\u0e48\u0e19\u0e2d\u0e19", "\u0e2b\u0e23\u0e37\u0e2d",
              "\u0e27\u0e23\u0e23\u0e13\u0e22\u0e38\u0e01\u0e15\u0e4c",
              "\u0e40\u0e0a\u0e48\u0e19\u0e40\u0e14\u0e35\u0e22\u0e27\u0e01\u0e31\u0e1a",
              "\u0e20\u0e32\u0e29\u0e32", "\u0e08\u0e35\u0e19", "\u0e41\u0e25\u0e30", "\u0e2d\u0e2d\u0e01",
              "\u0e40\u0e2a\u0e35\u0e22\u0e07", "\u0e41\u0e22\u0e01", "\u0e04\u0e33", "\u0e15\u0e48\u0e2d",
              "\u0e04\u0e33"]
THAI_CUT = "".join("<b>%s</b>" % w if i % 2 else w for i, w in enumerate(THAI_WORDS))

# Each case in a colour of its own, so that a screenshot tells where it went.
PAGE = """<html><head><meta charset="utf-8"><title>Mixed</title>
<style>body { font: 16px/20px "Liberation Sans" } b { font-weight: normal }</style></head><body>
<div dir="auto" style="color: #00a000"><p>%s %s</p><p>%s</p></div>
<p style="font-size: 40px; line-height: 48px"><bdo dir="rtl" style="color: #0000ff">Ab</bdo>
<span style="color: #ff0000">bA</span></p>
<p style="width: 300px; color: #ff00ff; font-family: Loma">%s</p>
</body></html>
""" % (SHALOM, OLAM, OLAM, THAI_CUT)


def columns(img, box, predicate):
    """The columns of img within box holding a pixel that satisfies
    predicate, counted from the first of them."""
    part = img.crop(box).convert("RGB")
    w, h = part.size
    px = part.load()
    xs = sorted({x for y in range(h) for x in range(w) if predicate(px[x, y])})
    return [x - xs[0] for x in xs] if xs else []


class MixedLines(qm.TestCase):
    def test_auto_direction_bdo_and_thai_cut_by_elements(self):
        path = self.fixture("mixed.htm", PAGE)
        app = self.start(path)
        # The caret blinks: of a few pictures the lightest pixels show the
        # page without it.
        img = app.window_image("mixed-lines")
        for _ in range(4):
            time.sleep(0.3)
            img = ImageChops.lighter(img, app.window_image())
        w, h = img.size
        # The page's top, below the tool bar (the format bar at the bottom
        # has coloured buttons of its own).
        area = (0, 45, w, min(h - 120, 500))
        page = img.crop(area)
        # The Hebrew paragraphs stand at the right, not at the left.
        green = qm.find_color(page, (0, 0xa0, 0), tolerance=60)
        self.assertIsNotNone(green, "the Hebrew paragraphs are not in view")
        self.assertGreater(green[0], w // 2, green)
        # The bdo's "Ab" is drawn as the "bA" beside it.
        blue = qm.find_color(page, (0, 0, 0xff), tolerance=60)
        red = qm.find_color(page, (0xff, 0, 0), tolerance=60)
        self.assertTrue(blue and red, "the bdo line is not in view")
        box_of = lambda b: (area[0] + b[0] - 2, area[1] + b[1] - 2, area[0] + b[2] + 2, area[1] + b[3] + 2)
        is_blue = lambda p: p[2] > 160 and p[0] < 120 and p[1] < 120
        is_red = lambda p: p[0] > 160 and p[1] < 120 and p[2] < 120
        got, want = columns(img, box_of(blue), is_blue), columns(img, box_of(red), is_red)
        self.assertGreater(len(want), 20)
        self.assertLessEqual(len(set(got) ^ set(want)), 4, (got, want))
        # Thai cut by elements: inside the 300 px box, on three lines of
        # 20 px as the text in one piece (and Chromium) wraps.
        magenta = qm.find_color(page, (0xff, 0, 0xff), tolerance=60)
        self.assertIsNotNone(magenta, "the Thai paragraph is not in view")
        left, top, right, bottom = magenta
        self.assertLessEqual(right - left, 302)
        self.assertGreater(right - left, 240)
        self.assertGreater(bottom - top, 2 * 20 + 8)
        self.assertLess(bottom - top, 3 * 20 + 8)
