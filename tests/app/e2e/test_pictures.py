"""Pictures and sheets of local files as a person meets them: a picture
inserted from a file into a new document shows at once, Save As into its
folder writes it relative to the document, and the saved letter shows it
again when reopened; a local page whose theme comes through @import is
styled."""

import os
import re

from PIL import Image

import qm

AMBER = (0xFF, 0xC1, 0x07)  # the sun of the docked bar's picture button


def is_red(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def page(img):
    """The page: below the main tool bar, above the docked bar."""
    w, h = img.size
    return 0, 45, w, h - 120


def wait_red(app, name, least):
    """Waits until the page shows at least `least` red pixels; the window
    image is saved as name."""
    def shown():
        img = app.window_image()
        return qm.count_pixels(img, is_red, page(img)) >= least
    try:
        qm.wait_until(name, shown, timeout=10)
    finally:
        app.window_image(name)


class NewDocumentPicture(qm.TestCase):
    def insert_picture(self, app, picture):
        img = app.window_image()
        w, h = img.size
        bar = img.crop((0, h - 120, w, h)).convert("RGB")
        px = bar.load()
        # The last amber on the bar (the painter's brush is amber too).
        sun = [(x, y) for y in range(bar.size[1]) for x in range(bar.size[0])
               if all(abs(px[x, y][i] - AMBER[i]) <= 12 for i in range(3))]
        self.assertTrue(sun, "no picture button on the docked bar")
        x, y = max(sun)
        app.click(x - 2, h - 120 + y)
        app.activate(app.wait_dialog("Insert image"))
        # The file box has the keyboard; Return is OK.
        app.type(picture)
        app.key("Return")
        app.wait_no_dialog()
        app.activate()

    def test_shows_at_once_and_is_saved_relative_to_the_document(self):
        folder = os.path.join(self.dir, "letters")
        os.makedirs(os.path.join(folder, "img"))
        picture = os.path.join(folder, "img", "logo.png")
        Image.new("RGB", (80, 50), (255, 0, 0)).save(picture)
        app = self.start()
        app.key("ctrl+n")
        app.type("Letter ")
        self.insert_picture(app, picture)
        # The whole picture, not an empty frame.
        wait_red(app, "picture-new-document", 80 * 50 * 9 // 10)

        path = os.path.join(folder, "letter.htm")
        app.key("ctrl+shift+s")
        app.activate(app.wait_dialog())
        app.type(path)
        app.key("Return")
        html = app.wait_saved(path, 0)
        src = re.findall(r'<img[^>]*src="([^"]*)"', html)
        self.assertEqual(src, ["img/logo.png"], html)
        app.wait_no_dialog()
        wait_red(app, "picture-saved", 80 * 50 * 9 // 10)
        app.kill()

        again = self.start(path)
        wait_red(again, "picture-reopened", 80 * 50 * 9 // 10)


class NewDocumentPictureOnABareServer(NewDocumentPicture):
    window_manager = False


THEME_PAGE = """<html><head><title>Guide</title>
<link rel="stylesheet" href="_static/theme.css" type="text/css">
</head><body>
<div class="sidebar">Contents</div>
<h1>Guide<a class="headerlink" href="#guide">\u00b6</a></h1>
<p>The guide's first paragraph.</p>
</body></html>
"""


class ImportedTheme(qm.TestCase):
    def test_a_theme_imported_by_a_linked_sheet_styles_the_page(self):
        os.makedirs(os.path.join(self.dir, "docs", "_static"))
        self.fixture("docs/_static/theme.css", '@import url("basic.css");\n'
                     "h1 { color: #0000ff }\n")
        self.fixture("docs/_static/basic.css",
                     "div.sidebar { background: #ff0000; width: 200px; height: 120px }\n"
                     "a.headerlink { visibility: hidden }\n")
        app = self.start(self.fixture("docs/index.html", THEME_PAGE))
        # The side bar the imported sheet draws.
        wait_red(app, "imported-theme", 150 * 100)
