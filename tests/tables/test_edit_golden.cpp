// Pictures of editing decorations and grouped rows: the row and column
// insert marks, and a table grouped by a column (group rows spanning the
// table, the grouping column hidden). Also the drops that group and
// ungroup a table with the mouse.
#include <QPainter>

#include "table_test_util.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

using tabletest::TableTest;

constexpr const char* kHead =
    "<html><head><style>body{margin:0;font:14px 'Liberation Sans';color:#202020}"
    "table{border-collapse:collapse;margin:24px}td,th{border:1px solid #909090;padding:3px 8px}"
    "tr.group td{background:#e4ecf7;font-weight:bold}th{background:#f0f0f0}"
    ".table-group-box{border:1px dashed #808080;height:26px;margin:4px 24px;padding:2px}"
    ".group-tag{display:inline-block;border:1px solid #606060;padding:2px 6px;background:#fff}</style></head><body>";

constexpr const char* kTable =
    "<table id=t><thead><tr><th id=hk field=k>Kind</th><th id=hn field=n>Name</th><th id=hs field=s>Size</th></tr>"
    "</thead><tbody><tr><td field=k>fruit</td><td field=n>pear</td><td field=s>3</td></tr>"
    "<tr><td field=k>root</td><td field=n>carrot</td><td field=s>7</td></tr>"
    "<tr><td field=k>fruit</td><td field=n>apple</td><td field=s>5</td></tr>"
    "<tr><td field=k>root</td><td field=n>beet</td><td field=s>2</td></tr></tbody></table>";

class TableEditGolden : public TableTest {
 protected:
  void Page(const std::string& Body, int W, int H) {
    Doc = test::LoadPage(std::string(kHead) + Body + "</body></html>");
    test::PaintPage(*Doc, W, H);
    Width = W, Height = H;
  }
  QImage Paint() { return test::PaintPage(*Doc, Width, Height); }
  int Width = 0, Height = 0;
};

TEST_F(TableEditGolden, InsertMarks) {
  Page(kTable, 320, 300);
  Table()->RowMark = 2;
  QImage rows = Paint();
  Table()->RowMark = -1;
  Table()->ColMark = 1;
  QImage cols = Paint();
  // Both in one picture: the row mark above, the column mark below.
  QImage both(Width, 2 * Height, QImage::Format_ARGB32);
  QPainter p(&both);
  p.drawImage(0, 0, rows);
  p.drawImage(0, Height, cols);
  p.end();
  test::ExpectGolden(both, "table_insert_marks.png");
}

TEST_F(TableEditGolden, GroupedTable) {
  Page(kTable, 320, 220);
  Table()->GroupByColumn(0);
  Doc->LayoutSize(Width, Height);
  test::ExpectGolden(Paint(), "table_grouped.png");
}

// Dragging a header cell onto the group box groups the table and leaves a
// group tag there; dragging the tag onto a header cell ungroups it and the
// tag goes.
TEST_F(TableEditGolden, GroupAndUngroupByDragging) {
  Page("<div id=box class=table-group-box></div>" + std::string(kTable), 320, 260);
  for (const char* id : {"hk", "hn", "hs"}) ById(id)->SetAttribute(u"draggable", u"true");
  Paint();
  const auto drag = [&](TRectF From, TRectF To) {
    const int32_t x = int32_t(From.Left + 6), y = int32_t(From.Top + 6);
    Doc->MouseMove(x, y, 0);
    Doc->MouseButton(x, y, true, HtShift::ssLeft);
    Doc->MouseMove(x + 20, y + 20, HtShift::ssLeft);
    Doc->MouseMove(int32_t(To.Left + 8), int32_t(To.Top + 8), HtShift::ssLeft);
    Doc->MouseButton(int32_t(To.Left + 8), int32_t(To.Top + 8), false, 0);
    Paint();
  };
  drag(Box("hk"), Box("box"));
  TElement* box = ById("box");
  ASSERT_EQ(box->GetCount(), 1);
  TElement* tag = box->GetChildElement(0);
  EXPECT_EQ(WideToUtf8(tag->GetOuterHTML()), "<div class=\"group-tag\" draggable=\"true\" field=\"k\" id=\"hk\">Kind</div>");
  EXPECT_EQ(Table()->BodyRows.size(), 6u);
  EXPECT_TRUE(Table()->BodyRows.front()->HasClass(u"group"));
  // Back onto the header of the name column.
  tag->SetId(u"tag");
  drag(Box("tag"), Box("hn"));
  EXPECT_EQ(box->GetCount(), 0);
  EXPECT_EQ(Table()->BodyRows.size(), 4u);
  EXPECT_EQ(WideToUtf8(ById("hk")->Tag), "th");
}

}  // namespace
}  // namespace ht
