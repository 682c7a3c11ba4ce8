// The mouse over tables: the cell under the point is the target (the table
// and its row groups never are), hover reaches the row and the cell, and a
// cell that may be resized shows the edge cursor within 4 px of its right
// edge.
#include "table_test_util.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

using tabletest::TableTest;

class TableMouse : public TableTest {
 protected:
  void Page(const std::string& Html) {
    Doc = test::LoadPage("<html><head><style>body{margin:0}</style></head><body>" + Html + "</body></html>");
    test::PaintPage(*Doc, 400, 200);
  }
  std::string HitAt(float X, float Y) {
    Doc->MouseMove(int32_t(X), int32_t(Y), 0);
    TElement* t = Doc->Mouse.Event.Target;
    return t ? WideToUtf8(t->GetId()) : "";
  }
};

TEST_F(TableMouse, CellsAreTargets) {
  Page("<table id=t cellspacing=0><tr id=r1><td id=a style='width:100px;height:30px'></td>"
       "<td id=b style='width:100px;height:30px'></td></tr>"
       "<tr id=r2><td id=c style='height:30px'></td><td id=d style='height:30px'></td></tr></table>");
  const TRectF a = Box("a"), d = Box("d");
  EXPECT_EQ(HitAt(a.Left + 5, a.Top + 5), "a");
  EXPECT_EQ(HitAt(d.Left + 5, d.Top + 5), "d");
  EXPECT_TRUE(ById("d")->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcHover));
  EXPECT_TRUE(ById("r2")->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcHover));
  EXPECT_FALSE(ById("a")->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcHover));
}

TEST_F(TableMouse, ResizableCellEdgeCursor) {
  Page("<table id=t cellspacing=0><tr><td id=a style='resize:horizontal;width:100px;height:30px'></td>"
       "<td id=b style='width:100px;height:30px'></td></tr></table>");
  const TRectF a = Box("a");
  Doc->MouseMove(int32_t(a.Right - 3), int32_t(a.Top + 10), 0);
  EXPECT_EQ(Doc->Mouse.Cursor, HtCursor::crHSplit);
  EXPECT_EQ(Doc->ActiveElement, ById("a"));
  Doc->MouseMove(int32_t(a.Right - 4), int32_t(a.Top + 10), 0);
  EXPECT_EQ(Doc->Mouse.Cursor, HtCursor::crDefault);
  EXPECT_EQ(Doc->ActiveElement, nullptr);
}

// In an editable document the borderless cells of the table under the
// mouse get a faint guide; the framed cell keeps its own border.
TEST_F(TableMouse, CellGuidesGolden) {
  Doc = test::LoadPage(
      "<html><head><style>body{margin:0;font:14px 'Liberation Sans';color:#202020}</style></head><body>"
      "<table id=t cellspacing=4 style='margin:20px'><tr><td>one</td><td>two</td><td>three</td></tr>"
      "<tr><td>four</td><td style='border:1px solid #808080'>framed</td><td>six</td></tr></table>"
      "<table id=u cellspacing=4 style='margin:0 20px'><tr><td>not under</td><td>the mouse</td></tr></table>"
      "</body></html>");
  Doc->Mouse.Editable = true;
  test::PaintPage(*Doc, 300, 140);
  const TRectF t = Box("t");
  Doc->MouseMove(int32_t(t.Left + 10), int32_t(t.Top + 10), 0);
  test::ExpectGolden(test::PaintPage(*Doc, 300, 140), "table_cell_guides.png");
}

}  // namespace
}  // namespace ht
