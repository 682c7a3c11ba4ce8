// Whole pages with math elements rendered offscreen by the Qt canvas and
// compared with golden pictures (looked at before they were committed). The
// pages are tests/data/mathml/*.html; scripts/chromium-mathml.py puts the
// browser's rendering of the same pages beside these for a person's check.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <sstream>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "svg/htmathml.h"
#include "svg/htmathml_element.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

std::string ReadPage(const std::string& Name) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR "/mathml/") + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MathPages : public testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtMathMLUnit()}); }
};

TEST_F(MathPages, FormulaTableMatchesGolden) {
  const std::string html = ReadPage("formulas.html");
  ASSERT_FALSE(html.empty());
  test::ExpectGolden(test::RenderPage(html, 760, 920), "math_formulas.png");
}

TEST_F(MathPages, ExamplesMatchGolden) {
  const std::string html = ReadPage("examples.html");
  ASSERT_FALSE(html.empty());
  test::ExpectGolden(test::RenderPage(html, 560, 650), "math_examples.png");
}

}  // namespace
}  // namespace ht
