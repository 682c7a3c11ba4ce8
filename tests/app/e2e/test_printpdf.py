"""Print to PDF as a person meets it: the docked bar's Print button asks for
a file name and writes the PDF; a folder that cannot be written gets no
file, and a message says that nothing was written and why."""

import os
import shutil
import subprocess

import qm

AMBER = (0xFF, 0xC1, 0x07)  # the sun of the docked bar's picture button

LETTER = """<html><head><title>Letter</title></head><body>
<p>A letter to print.</p>
</body></html>
"""


def locked_folder(test):
    """A folder of the scenario that cannot be written in: read-only, and
    immutable where the scenario runs as root (whom modes do not stop)."""
    path = os.path.join(test.dir, "locked")
    os.makedirs(path)
    # Cleanups run last first, after the scenario's own: the folder is
    # unlocked, then removed with the rest.
    test.addCleanup(shutil.rmtree, test.dir, ignore_errors=True)
    os.chmod(path, 0o555)
    test.addCleanup(os.chmod, path, 0o755)
    if os.geteuid() == 0:
        r = subprocess.run(["chattr", "+i", path], capture_output=True)
        test.addCleanup(subprocess.run, ["chattr", "-i", path], capture_output=True)
        if r.returncode != 0:
            test.skipTest("no folder can be locked against root here")
    return path


def print_button(app):
    """The window point of the docked bar's Print button: the dark icon
    just left of the picture button (the bar's last)."""
    img = app.window_image()
    w, h = img.size
    bar = img.crop((0, h - 120, w, h)).convert("RGB")
    px = bar.load()
    sun = [(x, y) for y in range(bar.size[1]) for x in range(bar.size[0])
           if all(abs(px[x, y][i] - AMBER[i]) <= 12 for i in range(3))]
    assert sun, "no picture button on the docked bar"
    sx, sy = max(sun)
    top = min(y for x, y in sun if abs(y - sy) < 20)
    bottom = max(y for x, y in sun if abs(y - sy) < 20)
    # The first dark pixels left of the picture button's frame, on its rows.
    dark = [(x, y) for y in range(top, bottom + 1) for x in range(max(0, sx - 70), sx - 22)
            if sum(px[x, y]) < 150]
    assert dark, "no print button left of the picture button"
    right = max(x for x, _ in dark)
    icon = [(x, y) for x, y in dark if x > right - 16]
    cx = sum(x for x, _ in icon) // len(icon)
    cy = sum(y for _, y in icon) // len(icon)
    return cx, h - 120 + cy


class PrintToPDF(qm.TestCase):
    def print_to(self, app, name):
        app.click(*print_button(app))
        app.activate(app.wait_dialog("Print"))
        app.type(name)
        app.key("Return")

    def test_a_folder_that_cannot_be_written_says_so(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        # A folder that can be written: the PDF is there.
        written = os.path.join(self.dir, "letter.pdf")
        self.print_to(app, written)
        app.wait_no_dialog()
        def pdf():
            if not os.path.exists(written):
                return None
            with open(written, "rb") as f:
                return f.read()
        self.assertTrue(qm.wait_until("the PDF", pdf).startswith(b"%PDF"))
        app.activate()

        # One that cannot: no file, and a message.
        locked = os.path.join(locked_folder(self), "letter.pdf")
        self.print_to(app, locked)
        message = app.wait_dialog("Quillmark")
        app.screenshot("print-not-written")
        self.assertFalse(os.path.exists(locked))
        app.activate(message)
        app.key("Return")
        app.wait_no_dialog()
        # The letter is still there to be edited.
        app.activate()
        app.key("ctrl+End")
        app.type(" Signed.")
        self.assertIn("A letter to print. Signed.", self.body_text(app.save(path)))


class PrintToPDFOnABareServer(PrintToPDF):
    window_manager = False
