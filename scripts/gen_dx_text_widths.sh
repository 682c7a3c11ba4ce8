#!/bin/sh
# Writes the Qt canvas's text widths that the Direct2D text tests compare
# with (tests/backends/data/qt_text_widths.inc), once; the output is
# committed. It measures as the Qt canvas does (QFontMetricsF of the
# unhinted QFont at 256 px, scaled to the whole pixel size, offscreen
# platform) with the Liberation fonts.
# Needs the Qt 6 development files (installed by scripts/setup).
set -e
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/widths.cpp" <<'CPP'
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <cstdio>
struct Case { const char* family; int px; bool bold; bool italic; const char* text; };
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const Case cases[] = {
      {"Liberation Sans", 16, false, false, "The quick brown fox jumps over the lazy dog"},
      {"Liberation Sans", 13, false, false, "Hello, world"},
      {"Liberation Sans", 24, true, false, "Bold headline 1234567890"},
      {"Liberation Serif", 18, false, false, "Serif text with figures 0123456789"},
      {"Liberation Serif", 22, false, true, "Serif italic, 22px"},
      {"Liberation Mono", 14, false, false, "Monospaced: iiiii WWWWW"},
      {"DejaVu Sans", 15, false, false, "DejaVu Sans at fifteen pixels"},
  };
  std::printf("// Written by scripts/gen_dx_text_widths.sh: the Qt canvas's widths.\n");
  for (const Case& c : cases) {
    QFont f;
    f.setFamily(c.family);
    f.setPixelSize(256);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setBold(c.bold);
    f.setItalic(c.italic);
    std::printf("{u\"%s\", %d, %d, u\"%s\", %.3f},\n", c.family, c.px,
                (c.bold ? 1 : 0) | (c.italic ? 2 : 0), c.text, QFontMetricsF(f).horizontalAdvance(c.text) * c.px / 256);
  }
}
CPP
g++ -std=c++17 -fPIC "$tmp/widths.cpp" -o "$tmp/widths" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/widths" > tests/backends/data/qt_text_widths.inc
