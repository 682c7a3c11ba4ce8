// Print to PDF from the application: the printed page shows the letter the
// person sees (the view's default font and body margin) inside the page
// margins of the page set-up: 10 mm when the page sets none, its own
// @page margins when it does. The PDF is read with the PDF tools.
#include <QFile>
#include <QFont>
#include <QFontInfo>

#include <regex>

#include "app_test_util.h"
#include "editor/qt/htmledit_dialogs_qt.h"
#include "tests/platform/run_command.h"

namespace ht::test {
namespace {

class AppPrint : public TAppWindow {
 protected:
  // The left edge and height in points of the first word of the first
  // page, from pdftotext's boxes; -1 without one.
  static std::pair<double, double> FirstWordBox(const std::string& Pdf) {
    const std::string boxes = RunCommand("pdftotext -bbox -f 1 -l 1 '" + Pdf + "' - 2>/dev/null");
    std::smatch m;
    static const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">)re");
    if (!std::regex_search(boxes, m, word)) return {-1, -1};
    return {std::stod(m[1]), std::stod(m[3]) - std::stod(m[2])};
  }
};

TEST_F(AppPrint, PrintsTheLetterOnScreenInsideThePageMargins) {
  if (RunCommand("command -v pdftotext pdffonts").empty()) GTEST_SKIP() << "the PDF tools are not installed";
  // The view's default font ("Tahoma" in the default styles) as this
  // machine's fonts resolve it; the PDF names it without blanks.
  std::string family = QFontInfo(QFont("Tahoma")).family().toStdString();
  std::erase(family, ' ');
  constexpr double kPt = 72.0 / 96.0, kMM = 72.0 / 25.4;
  const struct {
    const char* Style;  // the page's own style sheet
    double Left;        // the first word's left edge, in points
  } cases[] = {
      {"", 10 * kMM + 8 * kPt},                                      // the default margins, the body's 8 px
      {"@page { margin: 20mm }", 20 * kMM + 8 * kPt},                // the page's margins
      {"@page { margin: 0 } body { margin: 30px }", 30 * kPt},      // none: the body's own margin
  };
  for (const auto& c : cases) {
    OpenHtml(std::string("<style>") + c.Style + "</style><p>Printed letter</p>");
    const std::string pdf = Path("print.pdf");
    ASSERT_TRUE(ExportDocumentPDF(*Core().GetDocument(), pdf)) << c.Style;
    const auto [left, height] = FirstWordBox(pdf);
    EXPECT_NEAR(left, c.Left, 1.0) << c.Style;
    // 16 px text: a 12 pt letter, as on screen.
    EXPECT_NEAR(height, 12 * 1.2, 3.0) << c.Style;
    const std::string fonts = RunCommand("pdffonts '" + pdf + "' 2>/dev/null");
    if (c.Style[0] == 0) {  // kept for a look
      QFile::remove(HT_OUTPUT_DIR "/app_print.pdf");
      QFile::copy(QString::fromStdString(pdf), HT_OUTPUT_DIR "/app_print.pdf");
    }
    EXPECT_NE(fonts.find(family), std::string::npos) << c.Style << "\n" << fonts;
  }
  // The edited document keeps its look on screen.
  EXPECT_EQ(Core().GetDocument()->MediaType, TCSSMedia::cmScreen);
}

}  // namespace
}  // namespace ht::test
