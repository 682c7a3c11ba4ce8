// Tables painted through the whole pipeline on the Qt canvas with the
// Liberation fonts, compared with golden pictures: cell backgrounds under
// every cell's content, row-group borders, separated and collapsed
// borders, and a table inside a float.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tables/httables.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// Every fixture is drawn at this one size, so a change here alters the pictures of all of them and
// their golden files have to follow.
constexpr int kWidth = 320, kHeight = 160;

// Body goes in as raw markup, unescaped. The 8px margins leave 320 - 2 * 8 = 304 pixels of width
// for it.
std::string Page(const std::string& Body) {
  return "<html><head><style>body{margin:8px;font:14px 'Liberation Sans';color:#202020}</style></head><body>" +
         Body + "</body></html>";
}

// Name becomes both the test's suffix and part of the picture's file name, so it has to be unique
// and made of letters, digits and underscores, as gtest requires.
struct TFixture {
  const char* Name;
  std::string Body;
};
// gtest finds this by argument-dependent lookup, so it has to stay in TFixture's namespace;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const TFixture& F, std::ostream* Out) { *Out << F.Name; }

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<TFixture>& Fixtures() {
  static const std::vector<TFixture> fixtures = {
      // The second cell's text runs under the first row's third cell
      // through its row span; the backgrounds lie below all of it.
      {"cell_backgrounds",
       Page("<table style='border-spacing:4px;background:#f4f4f4'>"
            "<tr><td style='background:#fc8'>one</td><td rowspan=2 style='background:#8cf'>two rows</td>"
            "<td style='background:#cf8'>three</td></tr>"
            "<tr style='background:#fcc'><td>row colour</td><td style='background:#ccf;padding:6px'>padded</td></tr>"
            "</table>")},
      {"row_groups",
       Page("<table style='border-collapse:collapse'>"
            "<thead style='border:3px solid #c00'><tr><th>Head</th><th>Second</th></tr></thead>"
            "<tbody style='border:2px solid #00c'><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody>"
            "</table>")},
      {"borders",
       Page("<table border=2 cellpadding=4 style='display:inline-table'><tr><td>sep</td><td>arated</td></tr>"
            "<tr><td colspan=2>border attribute</td></tr></table> "
            "<table style='display:inline-table;border-collapse:collapse;border:3px solid #333'>"
            "<tr><td style='border:1px solid #090'>col</td><td style='border:5px solid #c60'>lapsed</td></tr>"
            "<tr><td style='border:1px solid #090'>x</td><td style='border:1px solid #090'>y</td></tr></table>")},
      {"float",
       Page("<div style='float:right;background:#eef;padding:4px'><table border=1><caption>Caption</caption>"
            "<tr><td>float</td><td>ing</td></tr></table></div>"
            "<p style='margin:0'>Text beside a floating box with a table in it flows around the float on the left "
            "side of the page, line after line.</p>")},
  };
  return fixtures;
}

class TableGolden : public ::testing::TestWithParam<TFixture> {
 protected:
  // Runs once before the first fixture, not per fixture, so all of them share one initialisation.
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    // Set after HtFinalize, so suites that run later in the same program find this class as the
    // default.
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

// Runs once per fixture: "borders" is compared with table_borders.png.
TEST_P(TableGolden, MatchesGoldenPicture) {
  const std::string name = std::string("table_") + GetParam().Name + ".png";
  test::ExpectGolden(test::RenderPage(GetParam().Body, kWidth, kHeight), name);
}

// The lambda names tests after their fixture, as in
// Tables/TableGolden.MatchesGoldenPicture/row_groups. gtest would otherwise number them by
// position, and inserting a fixture would rename those after it.
INSTANTIATE_TEST_SUITE_P(Tables, TableGolden, ::testing::ValuesIn(Fixtures()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace ht
