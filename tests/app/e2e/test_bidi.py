"""Arabic text with a number and a Latin word in a left-to-right page, as a
person opens it: the paragraph stays left to right, the Arabic words read
right to left with their number inside the run, and the Latin word follows
at the right, as browsers draw it; the text copied keeps its own order."""

import time

from PIL import ImageChops

import qm

ARABIC = "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"
SENTENCE = ARABIC + " 2024 end"

# The sentence plain, as the report has it, and once more with each part in
# a colour of its own, so that a screenshot tells where each part went.
PAGE = """<html><head><meta charset="utf-8"><title>Bidi</title></head>
<body style="font-size: 32px">
<p>%s</p>
<p><span style="color: #00a000">%s</span> <span style="color: #0000ff">2024</span> <span style="color: #ff0000">end</span></p>
</body></html>
""" % (SENTENCE, ARABIC)


def is_green(p):
    return p[1] > 120 and p[0] < 60 and p[2] < 60


def is_blue(p):
    return p[2] > 200 and p[0] < 60 and p[1] < 60


def is_red(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def bbox(img, predicate, box):
    """The bounding box (left, top, right, bottom) of the pixels of img
    within box that satisfy predicate, or None."""
    part = img.crop(box).convert("RGB")
    w, h = part.size
    px = part.load()
    xs = [x for y in range(h) for x in range(w) if predicate(px[x, y])]
    if not xs:
        return None
    return box[0] + min(xs), box[0] + max(xs) + 1


def ink(img, predicate, top, bottom):
    """The columns and the rows of img between top and bottom that hold a
    pixel satisfying predicate."""
    part = img.crop((0, top, img.size[0], bottom)).convert("RGB")
    w, h = part.size
    px = part.load()
    hits = [(x, y) for y in range(h) for x in range(w) if predicate(px[x, y])]
    return {x for x, _ in hits}, {top + y for _, y in hits}


def gaps(columns, least=6):
    """The runs of at least `least` empty columns between the first and the
    last column of ink, as (first, last) pairs: the gaps between words."""
    out, start = [], None
    for x in range(min(columns), max(columns) + 2):
        if x not in columns:
            start = x if start is None else start
        elif start is not None:
            if x - start >= least:
                out.append((start, x - 1))
            start = None
    return out


def is_coloured(p):
    return is_green(p) or is_blue(p) or is_red(p)


def is_ink(p):
    return min(p) < 200


class Bidi(qm.TestCase):
    def test_arabic_run_with_its_number_in_a_left_to_right_page(self):
        path = self.fixture("bidi.htm", PAGE)
        app = self.start(path)
        # The caret blinks: of a few pictures the lightest pixels show the
        # page without it.
        img = app.window_image("bidi-window")
        for _ in range(4):
            time.sleep(0.3)
            img = ImageChops.lighter(img, app.window_image())
        w, h = img.size
        area = (0, 45, w, h - 40)
        arabic, number, latin = (bbox(img, p, area) for p in (is_green, is_blue, is_red))
        self.assertTrue(arabic and number and latin, "the coloured sentence is not in view")
        # Left to right: the number, the Arabic words, then "end", all from
        # the left edge of the page.
        self.assertLess(number[1], arabic[0])
        self.assertLess(arabic[1], latin[0])
        self.assertLess(number[0], w // 4)
        self.assertLess(latin[1], w // 2)
        # The plain sentence above is drawn just as the coloured one: its
        # words end where they end there (the same gaps between them).
        _, rows = ink(img, is_coloured, area[1], area[3])
        coloured, _ = ink(img, is_ink, min(rows) - 2, max(rows) + 2)
        plain, _ = ink(img, is_ink, area[1], min(rows) - 2)
        want, got = gaps(coloured), gaps(plain)
        self.assertEqual(len(got), len(want), (got, want))
        for (a, b), (c, d) in zip(got, want):
            self.assertLessEqual(max(abs(a - c), abs(b - d)), 2, (got, want))
        # Selected all and copied: the text keeps the order it was written in.
        app.key("ctrl+a", "ctrl+c")
        def copied():
            text = (qm.clipboard() or b"").decode("utf-8", "replace")
            return text if SENTENCE in text else None
        self.assertIn(SENTENCE, qm.wait_until("the copied text", copied))
