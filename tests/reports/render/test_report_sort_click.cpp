// A report's sort header clicked in a document shown by a host that starts
// the script, tables and reports units and no viewer: the header's handler
// reads the cell's column and sets the table's sort column.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "reports/htreports.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"
#include "tables/httables.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

constexpr char kSortReport[] =
    "<html><head><style>body { margin: 8px; font: 14px 'Liberation Sans'; } th { padding: 4px 10px; }</style>"
    "</head><body><datapacket><metadata autosort=\"true\"><fields><field name=\"NAME\" caption=\"Name\"/>"
    "<field name=\"N\" caption=\"Count\"/></fields></metadata>"
    "<rowdata><R ROW=\"0\" NAME=\"Cid\" N=\"1\"/><R ROW=\"1\" NAME=\"Ann\" N=\"3\"/><R ROW=\"2\" NAME=\"Bob\" N=\"2\"/>"
    "</rowdata></datapacket></body></html>";

class ReportSortClickTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit(), &HtScriptUnit(), &HtReportsUnit()});
  }
  static void TearDownTestSuite() { HtFinalize(); }
};

TEST_F(ReportSortClickTest, SortHeaderSortsWithoutAViewer) {
  const std::string html = WideToUtf8(THtReportDocument::CreateFromText(Utf8ToWide(kSortReport))->Run());
  ASSERT_NE(html.find("SortColumn:=this.parent.Col"), std::string::npos) << html;
  std::unique_ptr<THtDocument> doc = test::LoadPage(html);
  test::PaintPage(*doc, 400, 200);
  TTableElement* table = nullptr;
  std::vector<TElement*> links;
  for (THtNode* n = doc->GetNextNode(); n; n = n->GetNextNode()) {
    if (!table) table = dynamic_cast<TTableElement*>(n);
    if (n->Tag == u"th") links.push_back(dynamic_cast<TElement*>(n));
  }
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(links.size(), 2u);
  auto column = [&](int Col) {
    std::string s;
    for (TTableRow* r : table->BodyRows)
      if (TTableCell* c = r->GetCellAtColumn(Col)) s += WideToUtf8(c->GetInnerText()) + " ";
    return s;
  };
  // A click on the header's centre, where its link's text is.
  auto click = [&](TElement* Header) {
    TRectF r;
    Header->GetBorderBoxRect(r);
    const int32_t x = int32_t((r.Left + r.Right) / 2 + Header->GetRealLeft());
    const int32_t y = int32_t((r.Top + r.Bottom) / 2 + Header->GetRealTop());
    doc->MouseMove(x, y, 0);
    doc->MouseButton(x, y, true, HtShift::ssLeft);
    doc->MouseButton(x, y, false, 0);
  };
  ASSERT_EQ(column(0), "Cid Ann Bob ");
  const struct {
    int Link;
    int SortColumn;
    const char* Names;
  } clicks[] = {
      {0, 0, "Ann Bob Cid "},  // by name
      {0, 0, "Cid Bob Ann "},  // the same header again: the other way
      {1, 1, "Cid Bob Ann "},  // by count, ascending: 1 2 3
      {1, 1, "Ann Bob Cid "},
  };
  for (const auto& c : clicks) {
    click(links[size_t(c.Link)]);
    EXPECT_EQ(table->SortColumn, c.SortColumn) << "link " << c.Link;
    EXPECT_EQ(column(0), c.Names) << "link " << c.Link;
  }
}

}  // namespace
}  // namespace ht
