#!/usr/bin/env python3
"""Makes the RTF corpus of the converter tests, once.

Documents of our own (headings, lists, tables, pictures, links, several
scripts) are written as HTML, opened in LibreOffice Writer and saved as RTF;
LibreOffice then extracts the plain text of each RTF file, which the tests
compare word by word with the visible text of our HTML. The RTF and text
files are committed in tests/data/rtf/; the tests never need LibreOffice.

Needs LibreOffice Writer (Debian: libreoffice-writer-nogui), which
scripts/setup does not install: it is only used here.

    scripts/gen_rtf_corpus.py [output folder]
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "data", "rtf")


def png(width, height, pixel):
    """A truecolour PNG whose pixel(x, y) gives (r, g, b)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def data_url(data):
    return "data:image/png;base64," + base64.b64encode(data).decode("ascii")


def bars(x, y):
    return (40, 90, 200) if (x // 12) % 2 == 0 else (240, 180, 40)


def disc(x, y):
    inside = (x - 40) ** 2 + (y - 40) ** 2 < 34 ** 2
    return (200, 40, 40) if inside else (250, 250, 250)


PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>{title}</title></head>
<body style="font-family: 'Liberation Sans'">{body}</body></html>"""

DOCUMENTS = {
    "report": """
<h1>Quarterly field report</h1>
<p>This report sums up the <b>third quarter</b> of the survey. Readings were taken at
<i>four stations</i> and checked against the <span style="color:#c00000">reference set</span>.</p>
<h2>Findings</h2>
<ul>
<li>Water levels rose at every station.</li>
<li>Two sensors failed and were replaced:
<ul><li>the north gauge in July;</li><li>the river mouth probe in August.</li></ul></li>
<li>Costs stayed within the budget.</li>
</ul>
<h2>Next steps</h2>
<ol>
<li>Calibrate the new sensors.</li>
<li>Publish the data set on the <a href="https://example.org/survey">survey portal</a>.</li>
<li>Plan the winter readings.</li>
</ol>
<p>Questions go to the <a href="mailto:office@example.org">survey office</a>. Thank you for reading.</p>
""",
    "tables": """
<h1>Station summary</h1>
<p>The table lists the stations and their readings.</p>
<table border="1" cellspacing="0" cellpadding="4" width="600">
<tr><th width="200">Station</th><th width="200">Level</th><th width="200">Remark</th></tr>
<tr><td rowspan="2">North gauge</td><td>3.2 m</td><td>steady</td></tr>
<tr><td>3.4 m</td><td>after rain</td></tr>
<tr><td>River mouth</td><td colspan="2">no reading: probe replaced</td></tr>
<tr><td>Harbour</td><td>1.1 m</td><td><b>tide</b> corrected</td></tr>
</table>
<p>Readings are in metres above the local datum.</p>
<table border="1" cellspacing="0" cellpadding="4" width="300">
<tr><td>Total stations</td><td>4</td></tr>
<tr><td>Working</td><td>3</td></tr>
</table>
<p>End of the summary.</p>
""",
    "pictures": """
<h1>Pictures and links</h1>
<p>The first picture shows the colour bars of the test card.</p>
<p><img src="{bars}" width="96" height="48" alt="bars"></p>
<p>The second one is a red disc on a light ground, next to its caption:
<img src="{disc}" width="80" height="80" alt="disc"> the disc.</p>
<p>More pictures are on the <a href="https://example.org/gallery">gallery page</a> and in the
<a href="https://example.org/archive#2024">archive of 2024</a>.</p>
""",
    "scripts": """
<h1>Greetings in several scripts</h1>
<p>English: Good morning, dear readers.</p>
<p>Français : Bonjour à tous, ça va très bien.</p>
<p>Deutsch: Grüße aus München, schöne Straße.</p>
<p>Polski: Zażółć gęślą jaźń.</p>
<p>Čeština: Příliš žluťoučký kůň.</p>
<p>Русский: Съешь же ещё этих мягких французских булок.</p>
<p>Ελληνικά: Καλημέρα σε όλους.</p>
<p>Türkçe: Günaydın, nasılsınız?</p>
<p dir="rtl">עברית: בוקר טוב לכולם</p>
<p dir="rtl">العربية: صباح الخير للجميع</p>
<p>中文：大家早上好</p>
<p>日本語：皆さん、おはようございます</p>
<p>한국어: 여러분 안녕하세요</p>
<ul><li>Ελληνικά</li><li>Русский</li><li>日本語</li></ul>
""",
}


def long_document():
    parts = ["<h1>Collected notes</h1>"]
    for i in range(1, 41):
        parts.append(f"<h2>Section {i}</h2>")
        parts.append(f"<p>Section {i} opens with a paragraph of <b>plain prose</b> that describes the "
                     "readings, the weather and the people who took part; it is long enough to wrap over "
                     "several lines when it is shown in a normal window, and it has <i>some italic words</i>, "
                     f"a <a href=\"https://example.org/s{i}\">link</a> and <span style=\"color:#0060a0\">coloured "
                     "text</span>.</p>")
        parts.append("<ul>" + "".join(f"<li>Point {j} of section {i}</li>" for j in range(1, 5)) + "</ul>")
        if i % 4 == 0:
            rows = "".join(f"<tr><td>Row {r}</td><td>{r * i}</td><td>value {r}</td></tr>" for r in range(1, 7))
            parts.append(f"<table border=\"1\" cellspacing=\"0\" width=\"500\">{rows}</table>")
    return "\n".join(parts)


def main():
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        sys.exit("LibreOffice is needed: apt-get install libreoffice-writer-nogui")
    os.makedirs(OUT, exist_ok=True)
    docs = dict(DOCUMENTS)
    docs["pictures"] = docs["pictures"].format(bars=data_url(png(96, 48, bars)), disc=data_url(png(80, 80, disc)))
    docs["notes"] = long_document()
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        run = [soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore"]
        sources = []
        for name, body in docs.items():
            path = os.path.join(tmp, name + ".html")
            with open(path, "w", encoding="utf-8") as f:
                f.write(PAGE.format(title=name, body=body))
            sources.append(path)
        # HTML opened in Writer (not Writer/Web), saved as RTF.
        subprocess.run(run + ["--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", OUT] + sources,
                       check=True)
        rtfs = [os.path.join(OUT, n + ".rtf") for n in docs]
        subprocess.run(run + ["--convert-to", "txt:Text (encoded):UTF8", "--outdir", OUT] + rtfs, check=True)


if __name__ == "__main__":
    main()
