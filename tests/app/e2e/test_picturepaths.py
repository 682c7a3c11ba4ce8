"""Picture addresses as a person meets them: a picture whose file name holds
a "+" shows right after Insert image and after the saved letter is opened
again; Save As into another folder keeps every picture of the copy, those
of inline styles, style elements and background attributes as well as
img."""

import os
import re

from PIL import Image

import qm
import test_pictures


def count(app, predicate, name):
    img = app.window_image(name)
    w, h = img.size
    return qm.count_pixels(img, predicate, (0, 45, w, h - 120))


def is_red(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def is_blue(p):
    return p[2] > 200 and p[0] < 60 and p[1] < 60


def is_green(p):
    return p[1] > 150 and p[0] < 60 and p[2] < 60


def is_yellow(p):
    return p[0] > 200 and p[1] > 200 and p[2] < 60


class PlusInTheName(qm.TestCase):
    def test_shows_after_insert_image_and_after_reopening(self):
        folder = os.path.join(self.dir, "letters")
        os.makedirs(folder)
        picture = os.path.join(folder, "c++ logo+red.png")
        Image.new("RGB", (80, 50), (255, 0, 0)).save(picture)
        app = self.start()
        app.key("ctrl+n")
        app.type("Logo ")
        test_pictures.NewDocumentPicture.insert_picture(self, app, picture)
        test_pictures.wait_red(app, "plus-name-inserted", 80 * 50 * 9 // 10)

        path = os.path.join(folder, "letter.htm")
        app.key("ctrl+shift+s")
        app.activate(app.wait_dialog())
        app.type(path)
        app.key("Return")
        html = app.wait_saved(path, 0)
        self.assertEqual(re.findall(r'<img[^>]*src="([^"]*)"', html), ["c%2B%2B%20logo%2Bred.png"], html)
        app.wait_no_dialog()
        app.kill()

        again = self.start(path)
        test_pictures.wait_red(again, "plus-name-reopened", 80 * 50 * 9 // 10)


class PlusInTheNameOnABareServer(PlusInTheName):
    window_manager = False


STYLED = """<html><head><title>Styled</title>
<style>div.band { background: url('band.png'); width: 120px; height: 40px }</style>
</head><body>
<p>Pictures of every kind.</p>
<div style="background-image:url(bg.png); width: 120px; height: 40px">&nbsp;</div>
<div class="band">&nbsp;</div>
<table><tr><td background="cell.png" style="width: 120px; height: 40px">&nbsp;</td></tr></table>
<p><img src="logo.png"></p>
</body></html>
"""

PICTURES = {"bg.png": (255, 0, 0), "band.png": (0, 0, 255), "cell.png": (255, 255, 0), "logo.png": (0, 200, 0)}
KINDS = {"bg.png": is_red, "band.png": is_blue, "cell.png": is_yellow, "logo.png": is_green}


class SaveAsIntoAnotherFolder(qm.TestCase):
    def shown(self, app, name):
        """How many pixels of each picture the window shows."""
        try:
            qm.wait_until("the pictures", lambda: all(count(app, k, None) > 1000 for k in KINDS.values()),
                          timeout=10)
        except AssertionError:
            pass  # the counts below name the missing one
        img = app.window_image(name)
        w, h = img.size
        return {p: qm.count_pixels(img, k, (0, 45, w, h - 120)) for p, k in KINDS.items()}

    def test_every_picture_of_the_copy_shows(self):
        folder = os.path.join(self.dir, "letters")
        os.makedirs(folder)
        for name, colour in PICTURES.items():
            Image.new("RGB", (60, 40), colour).save(os.path.join(folder, name))
        path = os.path.join(folder, "styled.htm")
        with open(path, "w", encoding="utf-8") as f:
            f.write(STYLED)
        app = self.start(path)
        before = self.shown(app, "styles-original")
        for name, n in before.items():
            self.assertGreater(n, 1000, name)

        os.makedirs(os.path.join(self.dir, "copies"))
        copy = os.path.join(self.dir, "copies", "styled.htm")
        app.key("ctrl+shift+s")
        app.activate(app.wait_dialog())
        app.type(copy)
        app.key("Return")
        html = app.wait_saved(copy, 0)
        app.wait_no_dialog()
        absolute = "file://" + folder
        self.assertIn("url(%s/bg.png)" % absolute, html)
        self.assertIn("url('%s/band.png')" % absolute, html)
        self.assertIn('background="%s/cell.png"' % absolute, html)
        self.assertIn('src="%s/logo.png"' % absolute, html)
        after = self.shown(app, "styles-saved")
        for name, n in after.items():
            self.assertGreater(n, 1000, name)
        app.kill()

        again = self.start(copy)
        reopened = self.shown(again, "styles-copy-reopened")
        for name, n in reopened.items():
            self.assertGreater(n, 1000, name)


class SaveAsIntoAnotherFolderOnABareServer(SaveAsIntoAnotherFolder):
    window_manager = False
