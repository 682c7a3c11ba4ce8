"""Files that give nothing to edit, as a person meets them: a 0-byte .htm
(what a file manager's "New empty file" makes) opens with a caret and takes
typing, Enter, Ctrl+A and Ctrl+S; an RTF file whose text cannot be read
opens the same way and the status line says that no text came of it."""

import re

import qm

# An RTF file whose only groups are ones a reader skips: no text at all.
RTF_WITHOUT_TEXT = r"{\rtf1\ansi{\*\generator Scanner 1.0;}{\*\picprop x}}"
RTF_WITH_TEXT = r"{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 Memo text.\par}"


def paragraphs(html):
    body = re.sub(r"(?s).*<body[^>]*>|</body>.*", "", html)
    return re.findall(r"(?s)<p>(.*?)</p>", body)


def status_ink(img):
    """The dark pixels of the status line (the window's last 20 pixel
    rows, left half): some when it shows a message."""
    w, h = img.size
    return qm.count_pixels(img, lambda p: p[0] < 110 and p[1] < 110 and p[2] < 110, (0, h - 20, w // 2, h))


class EmptyFile(qm.TestCase):
    def test_an_empty_html_file_takes_typing_and_saves(self):
        path = self.fixture("blank.htm", "")
        app = self.start(path)
        app.type("Dear Ann,")
        app.key("Return")
        app.type("thanks.")
        app.window_image("empty-file-typed")
        # Ctrl+A takes both paragraphs: typing replaces them.
        app.key("ctrl+a")
        app.key("ctrl+c")
        self.assertEqual(qm.wait_until("the copied text", lambda: qm.clipboard()).decode().split(),
                         ["Dear", "Ann,", "thanks."])
        app.key("End")
        app.type(" Bye.")
        self.assertEqual(paragraphs(app.save(path)), ["Dear Ann,", "thanks. Bye."])

    def test_an_rtf_file_without_text_says_so_and_takes_typing(self):
        readable = self.fixture("memo.rtf", RTF_WITH_TEXT)
        app = self.start(readable)
        quiet = status_ink(app.window_image("rtf-with-text"))
        app.kill()

        path = self.fixture("scan.rtf", RTF_WITHOUT_TEXT)
        app = self.start(path)
        img = app.window_image("rtf-without-text")
        # The status line holds a message the readable file did not give.
        self.assertGreater(status_ink(img), quiet + 40)
        app.type("Memo")
        # A converted file is saved under a new name.
        copy = self.dir + "/scan.htm"
        app.key("ctrl+s")
        app.activate(app.wait_dialog())
        app.type(copy)
        app.key("Return")
        self.assertEqual(paragraphs(app.wait_saved(copy, 0)), ["Memo"])


class EmptyFileOnABareServer(EmptyFile):
    window_manager = False
