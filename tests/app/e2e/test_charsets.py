"""Files whose charset is named only by an XML declaration, or by nothing at
all, open with their letters, are edited and saved as UTF-8 without a lost
letter; right-to-left paragraphs of RTF and Word files stand at the right
edge and stay right to left when saved."""

import os
import re
import zipfile

import qm

POLISH = "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144"

XHTML = ('<?xml version="1.0" encoding="iso-8859-2"?>\n'
         '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Polski</title></head><body>\n'
         '<p>%s</p>\n</body></html>\n' % POLISH).encode("iso-8859-2")

# Pages that declare nothing, in the legacy charset of their language.
UNDECLARED = [
    ("russian.htm", "cp1251", "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!"),
    ("japanese.htm", "shift_jis",
     "\u4eca\u65e5\u306f\u826f\u3044\u5929\u6c17\u3067\u3059\u3002"
     "\u79c1\u306f\u6771\u4eac\u306b\u4f4f\u3093\u3067\u3044\u307e\u3059\u3002"),
    # Latin-1 text stays Windows-1252.
    ("french.htm", "cp1252", "D\u00e9j\u00e0 vu, caf\u00e9 cr\u00e8me."),
]


def undeclared_page(text, charset):
    return ("<html><head><title>Page</title></head><body>\n<p>%s</p>\n</body></html>\n" % text).encode(charset)


# Two paragraphs in colours of their own: the right-to-left one green, the
# other red.
RTF = (r"{\rtf1\ansi\ansicpg1255\deff0{\fonttbl{\f0 Arial;}}"
       r"{\colortbl;\red0\green160\blue0;\red255\green0\blue0;}"
       r"\pard\rtlpar\f0\fs32\cf1 \u1513?\u1500?\u1493?\u1501? right\par"
       r"\pard\cf2 Left to right\par}")

DOCX_DOCUMENT = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
    '<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:rPr><w:color w:val="00A000"/><w:sz w:val="32"/></w:rPr>'
    '<w:t>\u05e9\u05dc\u05d5\u05dd right</w:t></w:r></w:p>'
    '<w:p><w:r><w:rPr><w:color w:val="FF0000"/><w:sz w:val="32"/></w:rPr><w:t>Left to right</w:t></w:r></w:p>'
    '</w:body></w:document>')

DOCX_TYPES = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')


class LegacyCharsets(qm.TestCase):
    def edit_and_save(self, path, shot):
        """Opens path, types " ok" at the end and saves; the saved bytes."""
        app = self.start(path)
        app.window_image(shot)
        app.key("ctrl+End")
        app.type(" ok")
        app.save(path)
        with open(path, "rb") as f:
            raw = f.read()
        app.kill()
        return raw

    def test_xml_declaration_names_the_charset(self):
        path = os.path.join(self.dir, "polski.xhtml")
        with open(path, "wb") as f:
            f.write(XHTML)
        raw = self.edit_and_save(path, "charset-xml-declaration")
        self.assertNotIn(b"\xef\xbf\xbd", raw)
        self.assertIn(("<p>%s ok</p>" % POLISH).encode("utf-8"), raw)
        # The saved UTF-8 file declares what it is written in.
        self.assertIn(b'<?xml version="1.0" encoding="utf-8"?>', raw)
        self.assertNotIn(b"iso-8859-2", raw)
        # Opened again and saved again: the same bytes.
        app = self.start(path)
        app.key("ctrl+End")
        app.type("!")
        app.key("BackSpace")
        app.save(path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), raw)

    def test_undeclared_legacy_charsets(self):
        for name, charset, text in UNDECLARED:
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                with open(path, "wb") as f:
                    f.write(undeclared_page(text, charset))
                raw = self.edit_and_save(path, "charset-undeclared-" + charset)
                self.assertNotIn(b"\xef\xbf\xbd", raw)
                self.assertIn(("<p>%s ok</p>" % text).encode("utf-8"), raw)


class RightToLeftDocuments(qm.TestCase):
    def write_docx(self, path):
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("[Content_Types].xml", DOCX_TYPES)
            z.writestr("word/document.xml", DOCX_DOCUMENT)

    def test_rtl_paragraphs_of_rtf_and_word_files(self):
        rtf = self.fixture("hebrew.rtf", RTF)
        docx = os.path.join(self.dir, "hebrew.docx")
        self.write_docx(docx)
        for path in (rtf, docx):
            kind = os.path.splitext(path)[1][1:]
            with self.subTest(kind):
                app = self.start(path)
                img = app.window_image("rtl-" + kind)
                width = img.size[0]
                crop = img.crop((0, 0, width, 300))
                right = qm.find_color(crop, (0, 0xa0, 0), tolerance=40)
                left = qm.find_color(crop, (0xff, 0, 0), tolerance=40)
                self.assertIsNotNone(right)
                self.assertIsNotNone(left)
                self.assertGreater(right[0], width // 2)
                self.assertGreater(right[2], width - 80)
                self.assertLess(left[0], width // 4)
                # Edited, the converted file is saved under a new name, as
                # HTML.
                app.key("ctrl+End")
                app.type(" ok")
                saved = os.path.join(self.dir, "saved-%s.htm" % kind)
                app.key("ctrl+s")
                app.wait_dialog("Save as")
                app.type(saved)
                app.key("Return")
                html = app.wait_saved(saved, 0)
                # The paragraph tag in front of each text.
                tags = {}
                for text in ("right", "Left to right"):
                    m = re.search(r"<p\b([^>]*)>(?:<(?!/?p\b)[^>]*>|[^<])*?" + text, html)
                    self.assertIsNotNone(m, text)
                    tags[text] = m.group(1)
                self.assertIn('dir="rtl"', tags["right"])
                self.assertNotIn('dir="rtl"', tags["Left to right"])
                app.kill()
