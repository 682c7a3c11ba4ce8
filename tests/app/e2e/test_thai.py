"""Thai, written without spaces between words, as a person meets it in the
window: a Thai paragraph in a narrow box wraps at the ends of its words
inside the box (it ran past the box on one line), and Thai typed into it
lands where the caret stands."""

import qm

THAI = ("\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\u0e40\u0e1b\u0e47\u0e19\u0e20\u0e32\u0e29\u0e32"
        "\u0e17\u0e35\u0e48\u0e21\u0e35\u0e23\u0e30\u0e14\u0e31\u0e1a\u0e40\u0e2a\u0e35\u0e22\u0e07"
        "\u0e02\u0e2d\u0e07\u0e04\u0e33\u0e41\u0e19\u0e48\u0e19\u0e2d\u0e19\u0e2b\u0e23\u0e37\u0e2d"
        "\u0e27\u0e23\u0e23\u0e13\u0e22\u0e38\u0e01\u0e15\u0e4c\u0e40\u0e0a\u0e48\u0e19\u0e40\u0e14"
        "\u0e35\u0e22\u0e27\u0e01\u0e31\u0e1a\u0e20\u0e32\u0e29\u0e32\u0e08\u0e35\u0e19\u0e41\u0e25"
        "\u0e30\u0e2d\u0e2d\u0e01\u0e40\u0e2a\u0e35\u0e22\u0e07\u0e41\u0e22\u0e01\u0e04\u0e33\u0e15"
        "\u0e48\u0e2d\u0e04\u0e33")

# The paragraph in blue, so that its ink is found on the screen; the box
# is 300 px wide.
PAGE = """<html><head><meta charset="utf-8"><title>Thai</title>
<style>body { font: 16px/20px "Loma" } p { width: 300px; color: #0000ff }</style></head><body>
<p>%s</p>
</body></html>
""" % THAI

# "Thai language" typed after the paragraph's last word on the Thai
# keyboard layout, key by key.
TYPED = "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22"
KEYS = ["Thai_phosamphao", "Thai_saraaa", "Thai_sorusi", "Thai_saraaa", "Thai_saraaimaimalai", "Thai_thothahan",
        "Thai_yoyak"]


class ThaiLines(qm.TestCase):
    def test_thai_paragraph_wraps_inside_its_box_and_takes_typing(self):
        path = self.fixture("thai.htm", PAGE)
        app = self.start(path)
        img = app.window_image("thai-paragraph")
        box = qm.find_color(img.crop((0, 0, img.size[0], 400)), (0, 0, 0xff), tolerance=60)
        self.assertIsNotNone(box)
        left, top, right, bottom = box
        # Within the 300 px box, on three lines of 20 px as Chromium draws
        # it, not on one line running some 900 px past the box.
        self.assertLessEqual(right - left, 302)
        self.assertGreater(right - left, 240)
        self.assertGreater(bottom - top, 2 * 20 + 8)
        self.assertLess(bottom - top, 3 * 20 + 8)
        # Typed at the end, Thai goes in where the caret is; a Backspace
        # takes back its last character only.
        app.key("ctrl+End")
        qm.set_keyboard_layout("th")
        app.key(*KEYS)
        app.key("BackSpace")
        app.window_image("thai-typed")
        qm.set_keyboard_layout("us")
        saved = app.save(path)
        self.assertIn(THAI + TYPED[:-1] + "</p>", saved)
