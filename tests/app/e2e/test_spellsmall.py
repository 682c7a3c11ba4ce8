"""The spelling suggestions and smaller things of the editor as a person
meets them: the suggestion list under a flagged word, closed by Escape,
typing and moving away, opened again by a right click; the floating
selection bar as wide as its buttons and gone with its deleted selection;
Shift+Page Down selecting; a drag let go between two paragraphs; the tag
navigator after Undo; the font box naming the family the text is drawn in."""

import qm

SPELLING = """<html><head><title>Spelling</title></head><body>
<p>This line has a mispeled word in it.</p>
<p style="color: #0000ff">A second line in blue that runs on far to the right of the word above it, and on.</p>
</body></html>
"""

WORDS = """<html><head><title>Words</title></head><body>
<p style="color: #0000ff">Select these words and delete them now.</p>
</body></html>
"""

LONG = ("<html><head><title>Long</title></head><body>"
        + "".join("<p>Paragraph %d of a long document.</p>" % i for i in range(1, 61))
        + "</body></html>\n")

GAP = """<html><head><title>Gap</title><style>p {margin: 30px 0}</style></head><body>
<p style="color: #0000ff">First paragraph here.</p>
<p style="color: #ff0000">Second paragraph there.</p>
</body></html>
"""

PATH = """<html><head><title>Path</title></head><body>
<p>Plain text and <b>bold words</b> here.</p>
</body></html>
"""

FONTS = """<html><head><title>Fonts</title></head><body>
<p style="font-family: 'DejaVu Sans'">Drawn in DejaVu Sans.</p>
<p style="font-family: Tahoma">Asked for in Tahoma.</p>
</body></html>
"""

NAVIGATOR_BROWN = (0x90, 0x50, 0x00)


def is_red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def is_blue(p):
    return p[2] > 200 and p[0] < 80 and p[1] < 80


def bbox(img, predicate, box=None):
    """The bounding box (left, top, right, bottom) of the pixels of img
    (within box, in img's coordinates) that satisfy predicate, or None."""
    ox, oy = (box[0], box[1]) if box else (0, 0)
    if box:
        img = img.crop(box)
    img = img.convert("RGB")
    w, h = img.size
    px = img.load()
    xs, ys = [], []
    for y in range(h):
        for x in range(w):
            if predicate(px[x, y]):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return ox + min(xs), oy + min(ys), ox + max(xs) + 1, oy + max(ys) + 1


def page(img):
    """The part of a window image that shows the page: below the main tool
    bar, above the docked bar (whose icons have colours of their own)."""
    w, h = img.size
    return 0, 45, w, h - 120


def copy(app):
    """Ctrl+C, and the text another program then pastes ("" for none)."""
    qm.set_clipboard("nothing copied")
    app.key("ctrl+c")

    def changed():
        text = (qm.clipboard() or b"").decode()
        return text != "nothing copied" and (text or " ")
    return qm.wait_until("the copy", changed).strip()


def same(a, b):
    return a.size == b.size and a.tobytes() == b.tobytes()


def floating(app):
    """The program's floating windows (suggestion list, selection bar) as
    (x, y, width, height) in the main window's coordinates."""
    gx, gy, _, _ = app.geometry()
    out = []
    for w in app.dialogs():
        x, y, width, height = qm.window_geometry(w)
        out.append((x - gx, y - gy, width, height))
    return out


def wait_floating(app):
    return qm.wait_until("a floating window", lambda: floating(app))[0]


class SpellingList(qm.TestCase):
    def test_opens_under_the_word_and_closes_on_escape_typing_and_moving(self):
        path = self.fixture("spelling.htm", SPELLING)
        app = self.start(path)
        img = app.window_image("spelling-marked")
        # The red wavy line under the flagged word (the page's only red).
        mark = bbox(img, is_red, page(img))
        self.assertIsNotNone(mark, "no word is marked")
        word = ((mark[0] + mark[2]) // 2, mark[1] - 7)
        app.click(*word)
        x, y, w, h = wait_floating(app)
        app.window_image("spelling-list")
        # Under the word, as wide as the suggestions: the blue line beside
        # it stays in view.
        self.assertGreaterEqual(y, mark[1] - 2)
        self.assertLess(w, 260)
        shown = app.window_image()
        right = (x + w + 10, y, min(x + w + 400, shown.size[0]), y + h)
        self.assertGreater(qm.count_pixels(shown, is_blue, right), 50)

        app.key("Escape")
        app.wait_no_dialog()
        app.window_image("spelling-escaped")
        # A right click with the caret in the word opens it again; typing
        # closes it.
        app.click(*word, button=3)
        wait_floating(app)
        app.type("x")
        app.wait_no_dialog()
        # Moving away with a key closes it too.
        app.click(*word)
        wait_floating(app)
        app.key("End")
        app.wait_no_dialog()
        self.assertRegex(self.body_text(app.save(path)), r"\bmi\w*x\w*d\b")


class SelectionBar(qm.TestCase):
    def test_as_wide_as_its_buttons_and_gone_with_its_selection(self):
        path = self.fixture("words.htm", WORDS)
        app = self.start(path)
        img = app.window_image()
        line = bbox(img, is_blue, page(img))
        self.assertIsNotNone(line)
        mid = (line[1] + line[3]) // 2
        # "Select these words " dragged over with the mouse.
        app.drag(line[0] - 3, mid, line[0] + 150, mid)
        x, y, w, h = wait_floating(app)
        app.screenshot("selection-bar")
        # As wide as its two rows of buttons (about 430 pixels), not a band
        # of the panel's whole 600.
        self.assertLess(w, 460)
        app.key("Delete")
        app.wait_no_dialog()
        app.window_image("selection-deleted")
        text = self.body_text(app.save(path))
        self.assertNotIn("Select these", text)
        self.assertIn("delete them now.", text)


class PageKeys(qm.TestCase):
    def test_shift_page_down_selects(self):
        path = self.fixture("long.htm", LONG)
        app = self.start(path)
        app.key("ctrl+Home", "shift+Next")
        app.window_image("shift-page-down")
        copied = copy(app)
        self.assertTrue(copied.startswith("Paragraph 1 of a long document."), "copied: %r" % copied)
        self.assertIn("Paragraph 10 of a long document.", copied)


class DragBetweenParagraphs(qm.TestCase):
    def test_release_in_the_gap_takes_nothing_of_the_next_paragraph(self):
        path = self.fixture("gap.htm", GAP)
        app = self.start(path)
        img = app.window_image()
        first, second = bbox(img, is_blue, page(img)), bbox(img, is_red, page(img))
        self.assertIsNotNone(first)
        self.assertIsNotNone(second)
        self.assertGreater(second[1] - first[3], 20)
        # From before the first word to the right, let go just under the
        # first line.
        app.drag(first[0] - 3, (first[1] + first[3]) // 2, first[2] + 300, first[3] + 6)
        app.window_image("gap-drag")
        self.assertEqual(copy(app), "First paragraph here.")


class NavigatorAfterUndo(qm.TestCase):
    def navigator(self, app, name):
        """The strip of the tag navigator (its brown links) in the window."""
        img = app.window_image(name)
        w, h = img.size
        # Under the docked bar, at the window's left.
        links = bbox(img, lambda p: abs(p[0] - NAVIGATOR_BROWN[0]) < 20 and abs(p[1] - NAVIGATOR_BROWN[1]) < 20 and
                     p[2] < 30, (0, h - 70, 300, h))
        self.assertIsNotNone(links, "no navigator path")
        return img.crop((0, links[1] - 3, 400, links[3] + 3))

    def test_the_path_follows_undo(self):
        path = self.fixture("path.htm", PATH)
        app = self.start(path)
        # Into "bold words": the path p -> b.
        app.key("ctrl+Home", "ctrl+Right", "ctrl+Right", "ctrl+Right", "ctrl+Right")
        before = self.navigator(app, "path-before")
        app.key("ctrl+alt+2")
        heading = self.navigator(app, "path-heading")
        self.assertFalse(same(heading, before), "the path did not change with the heading")
        app.key("ctrl+z")
        undone = self.navigator(app, "path-undone")
        self.assertTrue(same(undone, before), "the path after Undo is not the path before the heading")
        self.assertIn("<p>Plain text and <b>bold words</b> here.</p>", app.save(path))


class FontBox(qm.TestCase):
    def test_names_the_family_the_text_is_drawn_in(self):
        path = self.fixture("fonts.htm", FONTS)
        app = self.start(path)
        # Wide enough for the font box at the end of the main tool bar, as
        # a person drags the window's edge.
        qm.run("xdotool", "windowsize", "--sync", str(app.window), "1270", "900", check=False)
        app.idle()
        _, _, w, _ = app.geometry()
        box = (w - 300, 2, w, 36)
        app.key("ctrl+Home")
        drawn = app.window_image("font-dejavu").crop(box)
        # Tahoma is not installed: its text is drawn in DejaVu Sans, and the
        # box says so.
        app.key("ctrl+End")
        asked = app.window_image("font-tahoma").crop(box)
        self.assertGreater(qm.count_pixels(drawn, lambda p: p[0] < 100), 20)
        self.assertTrue(same(asked, drawn), "the font box names another family for text drawn alike")
