"""The main window as a person uses it, continued: printing to a PDF file
through the docked bar."""

import os

import qm

MEMO = """<html><head><title>Memo</title></head><body>
<p>Memo for the print run.</p>
</body></html>
"""

# The docked bar's "Print" button in the window at its first size (1152 x 922
# at 96 dpi): the bar runs along the view's bottom edge.
PRINT_X, PRINT_FROM_BOTTOM = 771, 59


class PrintToPdf(qm.TestCase):
    def test_a_name_without_extension_gets_pdf(self):
        app = self.start(self.fixture("memo.htm", MEMO))
        _, _, w, h = app.geometry()
        self.assertEqual((w, h), (1152, 922), "the bar's buttons lie elsewhere")
        app.click(PRINT_X, h - PRINT_FROM_BOTTOM)
        app.activate(app.wait_dialog("Print"))
        target = os.path.join(self.dir, "memo_print")
        app.type(target)
        app.key("Return")
        app.wait_no_dialog()
        pdf = qm.wait_until("the PDF file", lambda: os.path.exists(target + ".pdf") and
                            os.path.getsize(target + ".pdf") > 0 and target + ".pdf")
        with open(pdf, "rb") as f:
            self.assertEqual(f.read(4), b"%PDF")
        self.assertFalse(os.path.exists(target))


class PrintToPdfOnABareServer(PrintToPdf):
    window_manager = False
