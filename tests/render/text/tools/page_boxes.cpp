// Lays out one HTML file at a viewport with the Qt canvas and the Liberation
// fonts and prints the border box of every element in document order, one
// per line: "tag x y width height". scripts/page-fidelity.py compares the
// list with the boxes headless Chromium gives for the same file.
//   page_boxes FILE WIDTH HEIGHT
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/htutils_strings.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "svg/htmathml.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "tests/render/text/border_box.h"

using namespace ht;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: page_boxes FILE WIDTH HEIGHT\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  HtInitializePlatformCanvas();
  HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit(), &HtSVGUnit(), &HtMathMLUnit()});
  {
    std::ifstream f(argv[1], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    auto doc = std::make_unique<THtDocument>(HtDefaultCanvasClass());
    const std::filesystem::path path = std::filesystem::absolute(argv[1]);
    doc->BasePath = Utf8ToWide(path.parent_path().string());
    doc->Parse(Utf8ToWide(ss.str()));
    doc->UpdateStyles();
    doc->LayoutSize(std::atoi(argv[2]), std::atoi(argv[3]));
    for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
      if (e->IsTextNode() || e->Tag.empty() || e->Tag[0] == u'!' || e->Tag[0] == u'?' || e->Tag[0] == u':')
        continue;
      const TRectF border = test::DocumentBorderBox(e);
      const bool shown = e->GetStyle() && e->GetStyle()->Display != TDisplayStyle::dsNone;
      std::printf("%s %.2f %.2f %.2f %.2f%s\n", WideToUtf8(e->Tag).c_str(), border.Left, border.Top,
                  border.Right - border.Left, border.Bottom - border.Top, shown ? "" : " hidden");
    }
  }
  HtFinalize();
  HtFinalizePlatformCanvas();
  return 0;
}
