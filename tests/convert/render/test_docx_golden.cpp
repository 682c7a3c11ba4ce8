// Documents of the DOCX corpus converted to HTML and rendered by the engine
// (parse, style, layout, paint on the Qt canvas with the Liberation fonts),
// compared with golden pictures. The converter's whole document goes to the
// parser as it stands, style sheet included, except for its tables: the
// engine does not lay tables out yet, so they are cut from the pictures
// (the converter's table output is covered by the unit tests).
#include <gtest/gtest.h>

#include <string>

#include "convert/htdocx.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

constexpr int kDocxWidth = 640, kDocxHeight = 560;

class DocxGolden : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_P(DocxGolden, RendersAsTheGoldenPicture) {
  std::string html =
      TDOCXConverter::FileToHtml(std::string(HT_TEST_DATA_DIR "/docx/") + GetParam() + ".docx", {});
  ASSERT_FALSE(html.empty());
  for (size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at)) {
    const size_t end = html.find("</table>", at);
    ASSERT_NE(end, std::string::npos);
    html.erase(at, end + 8 - at);
  }
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->BackgroundColor = 0xFFFFFFFF;
  doc->Parse(Utf8ToWide(html));
  doc->UpdateStyles();
  const QImage actual = test::PaintPage(*doc, kDocxWidth, kDocxHeight);
  test::ExpectGolden(actual, std::string("docx_") + GetParam() + ".png");
}

INSTANTIATE_TEST_SUITE_P(Files, DocxGolden, ::testing::Values("report", "lists", "notes"),
                         [](const ::testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

}  // namespace
}  // namespace ht
