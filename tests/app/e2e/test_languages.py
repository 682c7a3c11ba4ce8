"""Text in other languages and encodings as a person meets it: files in a
legacy charset opened, edited and saved without a lost letter; right-to-left
paragraphs drawn at the right edge, however they became right-to-left; Ctrl
shortcuts with only a Russian or only a Greek keyboard layout."""

import os

import qm

# The words of the legacy files and what they are saved as (UTF-8).
WORDS = "Gr\u00fc\u00dfe caf\u00e9"

LATIN1 = ('<html><head><meta charset="iso-8859-1"><title>Latin</title></head><body>\n'
          '<p>%s</p>\n</body></html>\n' % WORDS).encode("latin-1")

CP1252 = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1252">'
          '<title>Western</title></head><body>\n<p>\u201c%s\u201d \u20ac5</p>\n</body></html>\n'
          % WORDS).encode("cp1252")

# Each paragraph in a colour of its own, so that its ink is found on the
# screen.
RTL = """<html><head><title>Directions</title>
<style>body { font-size: 20px } p { margin: 10px 0 }</style></head><body>
<p style="color: #ff0000">Typed left to right</p>
<p dir="rtl" style="color: #00a000">\u05e9\u05dc\u05d5\u05dd by attribute</p>
<p style="direction: rtl; color: #0000ff">\u05e9\u05dc\u05d5\u05dd by style</p>
<div dir="rtl"><p style="color: #ff00ff">\u05e9\u05dc\u05d5\u05dd inside a div</p></div>
</body></html>
"""

LETTER = """<html><head><title>Letter</title></head><body>
<p>Start</p>
</body></html>
"""


def ink(img, rgb):
    """The bounding box of the pixels near rgb (anti-aliased text keeps its
    colour at the stems) in the document's top part, above the docked tool
    bar (whose colour buttons show red)."""
    return qm.find_color(img.crop((0, 0, img.size[0], 300)), rgb, tolerance=40)


class LegacyCharsets(qm.TestCase):
    def open_edit_save(self, name, data, shot):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        app = self.start(path)
        app.window_image(shot)
        app.key("ctrl+End")
        app.type(" ok")
        saved = app.save(path)
        with open(path, "rb") as f:
            raw = f.read()
        return app, saved, raw

    def test_latin1_and_windows_1252_files_keep_their_letters(self):
        cases = [
            ("latin1.htm", LATIN1, "charset-latin1", "<p>%s ok</p>" % WORDS),
            ("western.htm", CP1252, "charset-cp1252", "<p>\u201c%s\u201d &euro;5 ok</p>" % WORDS),
        ]
        for name, data, shot, paragraph in cases:
            with self.subTest(name):
                app, saved, raw = self.open_edit_save(name, data, shot)
                # Written as UTF-8, declared so, nothing replaced.
                self.assertNotIn(b"\xef\xbf\xbd", raw)
                self.assertIn(paragraph.encode("utf-8"), raw)
                self.assertRegex(saved, r'(?i)<meta [^>]*charset="?utf-8')
                self.assertNotRegex(saved, r"(?i)iso-8859-1|windows-1252")
                app.kill()
                # Opened again, the saved file reads the same, byte for
                # byte once saved again.
                app = self.start(os.path.join(self.dir, name))
                app.key("ctrl+End")
                app.type("!")
                app.key("BackSpace")
                again = app.save(os.path.join(self.dir, name))
                with open(os.path.join(self.dir, name), "rb") as f:
                    self.assertEqual(f.read(), raw)
                self.assertIn(paragraph, again)
                app.kill()


class RightToLeft(qm.TestCase):
    def test_rtl_paragraphs_start_at_the_right_edge(self):
        path = self.fixture("directions.htm", RTL)
        app = self.start(path)
        img = app.window_image("rtl-paragraphs")
        width = img.size[0]
        typed = ink(img, (0xff, 0, 0))
        self.assertIsNotNone(typed)
        self.assertLess(typed[0], width // 4)
        for rgb in [(0, 0xa0, 0), (0, 0, 0xff), (0xff, 0, 0xff)]:
            box = ink(img, rgb)
            self.assertIsNotNone(box, rgb)
            self.assertGreater(box[0], width // 2, rgb)
            self.assertGreater(box[2], width - 60, rgb)
        # The editor's own command: Ctrl with the right Shift key turns the
        # caret's paragraph right to left.
        app.key("ctrl+Home")
        app.key("ctrl+Shift_R")
        img = app.window_image("rtl-command")
        box = ink(img, (0xff, 0, 0))
        self.assertIsNotNone(box)
        self.assertGreater(box[0], width // 2)
        saved = app.save(path)
        self.assertRegex(saved, r"direction:\s*rtl[^>]*>Typed left to right|dir=\"rtl\"[^>]*>Typed")


class NonLatinLayouts(qm.TestCase):
    def test_ctrl_shortcuts_with_only_a_russian_or_greek_layout(self):
        cases = [
            # layout, letters typed, the S key, the Z key
            ("ru", ["Cyrillic_em", "Cyrillic_i", "Cyrillic_er"], "\u043c\u0438\u0440",
             "Cyrillic_yeru", "Cyrillic_ya"),
            ("gr", ["Greek_alpha", "Greek_beta", "Greek_gamma"], "\u03b1\u03b2\u03b3",
             "Greek_sigma", "Greek_zeta"),
        ]
        for layout, keys, word, s_key, z_key in cases:
            with self.subTest(layout):
                path = self.fixture("letter-%s.htm" % layout, LETTER)
                app = self.start(path)
                app.key("ctrl+End")
                qm.set_keyboard_layout(layout)
                app.key("space", *keys)
                # Ctrl with the S key saves; no letter is typed.
                since = os.stat(path).st_mtime_ns
                app.key("ctrl+" + s_key)
                text = self.body_text(app.wait_saved(path, since))
                self.assertIn("Start " + word, text)
                self.assertEqual(text, "Start " + word)
                # Ctrl with the Z key takes the typing back; saved again.
                app.key("ctrl+" + z_key)
                app.window_image("shortcut-undo-" + layout)
                since = os.stat(path).st_mtime_ns
                app.key("ctrl+" + s_key)
                self.assertEqual(self.body_text(app.wait_saved(path, since)), "Start")
                qm.set_keyboard_layout("us")
                app.kill()
