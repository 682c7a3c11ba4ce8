// The mouse over tables: the cell under the point is the target (the table
// and its row groups never are), hover reaches the row and the cell, and a
// cell that may be resized shows the edge cursor within 4 px of its right
// edge.
#include "table_test_util.h"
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

}  // namespace
}  // namespace ht
