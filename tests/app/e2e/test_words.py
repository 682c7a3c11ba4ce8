"""Words of text written without spaces, as a person selects them: a double
click on one ideograph takes its word up to the ideographic comma or full
stop, not the whole run; a word jump through Thai stops at the dictionary's
word ends; the Arabic comma ends a word. What the selection holds is read
through the clipboard."""

import qm

PAGE = """<html><head><title>Words</title>
<style>body { font-size: 40px } p { margin: 20px 0 }</style></head><body>
<p style="color: #ff0000">%s</p>
</body></html>
"""

CJK = "\u4e2d\u6587\u3001\u65e5\u672c\u8a9e\u3002\u97d3\u56fd\u8a9e"   # 中文、日本語。韓国語
THAI = "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\u0e40\u0e1b\u0e47\u0e19\u0e20\u0e32\u0e29\u0e32\u0e17\u0e35\u0e48\u0e2a\u0e27\u0e22\u0e07\u0e32\u0e21"   # ภาษาไทยเป็นภาษาที่สวยงาม
ARABIC = "\u0645\u0631\u062d\u0628\u0627\u060c\u0639\u0627\u0644\u0645"   # مرحبا،عالم


class WordsWithoutSpaces(qm.TestCase):
    def copied(self, app):
        qm.set_clipboard("-")
        app.key("ctrl+c")

        def text():
            t = (qm.clipboard() or b"").decode()
            return t if t and t != "-" else None
        return qm.wait_until("the copied words", text)

    def test_double_click_on_an_ideograph_takes_its_word(self):
        app = self.start(self.fixture("cjk.htm", PAGE % CJK))
        img = app.window_image("words-cjk")
        box = qm.find_color(img.crop((0, 0, img.size[0], 300)), (255, 0, 0), tolerance=60)
        self.assertIsNotNone(box, "the paragraph's ink")
        # Nine characters of equal advance: the fifth (本) is in the middle.
        left, top, right, bottom = box
        app.click(left + (right - left) * 9 // 18, (top + bottom) // 2, repeat=2)
        app.window_image("words-cjk-selected")
        self.assertEqual(self.copied(app).strip(), "\u65e5\u672c\u8a9e")

    def test_word_moves_stop_at_thai_and_arabic_word_ends(self):
        for name, text, first in (("thai.htm", THAI, "\u0e20\u0e32\u0e29\u0e32"),
                                  ("arabic.htm", ARABIC, "\u0645\u0631\u062d\u0628\u0627")):
            with self.subTest(name):
                app = self.start(self.fixture(name, PAGE % text))
                app.key("ctrl+Home", "ctrl+shift+Right")
                word = self.copied(app).strip()
                # One word, not the whole run; the Arabic comma is no part
                # of the word before it.
                self.assertEqual(word.rstrip("\u060c"), first)
                app.kill()
