// Tables that are themselves absolutely or fixed positioned, painted by the
// document's paint pass on the Qt canvas: the table's background and its
// cells' text stand where the table's box is.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tables/httables.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

class PositionedTablePaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

// Pixels of Image inside [X0, X1) x [Y0, Y1) with exactly the colour
// Colour, and those darker than mid grey (text).
struct TInk {
  int Exact = 0, Dark = 0;
};
TInk InkIn(const QImage& Image, int X0, int Y0, int X1, int Y1, QRgb Colour) {
  TInk ink;
  for (int y = Y0; y < Y1; ++y)
    for (int x = X0; x < X1; ++x) {
      const QRgb p = Image.pixel(x, y);
      ink.Exact += (p & 0xFFFFFF) == (Colour & 0xFFFFFF);
      ink.Dark += qGray(p) < 96;
    }
  return ink;
}

TEST_F(PositionedTablePaint, CellsPaintTheirTextInsideTheTable) {
  const std::string style =
      "<style>body{margin:8px;font:16px 'Liberation Sans';line-height:20px} td{font:16px 'Liberation Sans';"
      "line-height:20px;color:#000}</style>";
  struct TCase {
    const char* Name;
    const char* Table;  // up to the row's start tag
    int X, Y;           // the table's top left corner
  } cases[] = {
      {"absolute", "<table style='position:absolute;top:0;left:0;background:#e2e2e2'><tr>", 0, 0},
      {"fixed", "<table style='position:fixed;top:100px;left:200px;background:#e2e2e2'><tr>", 200, 100},
      {"static place", "<div style='height:50px'></div><table style='position:absolute;background:#e2e2e2'><tr>", 8, 58},
      // The row's background, on the table's own level.
      {"row background", "<table style='position:absolute;top:0;left:0;border-spacing:0'><tr style='background:#e2e2e2'>",
       0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage page = test::RenderPage(style + c.Table + "<td>Absolute table cell</td></tr></table>", 400, 200);
    // The grey box as wide as its text (about 136 px), not the page's width,
    // with dark text on it.
    const TInk inside = InkIn(page, c.X, c.Y, c.X + 130, c.Y + 24, 0xE2E2E2);
    EXPECT_GT(inside.Exact, 1500);
    EXPECT_GT(inside.Dark, 100);
    const TInk beyond = InkIn(page, c.X + 150, c.Y, c.X + 190, c.Y + 24, 0xE2E2E2);
    EXPECT_EQ(beyond.Exact, 0);
  }
}

}  // namespace
}  // namespace ht
