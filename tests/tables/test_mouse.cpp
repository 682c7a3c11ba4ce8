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

// While the document is edited, the pointer just left of a row boundary or
// just above a column boundary shows the insert mark (the row mark wins at
// the corner) and makes the table the target of the click; the marks follow
// the options and stay off while the document is only viewed.
TEST_F(TableMouse, InsertMarksFollowThePointer) {
  Page("<div style='padding:30px'><p style='margin:0 0 20px'>above</p><table id=t cellspacing=0><tr><td id=a style='width:100px;height:30px'></td>"
       "<td id=b style='width:100px;height:30px'></td></tr>"
       "<tr><td style='height:30px'></td><td style='height:30px'></td></tr></table></div>");
  TTableElement* t = Table();
  ASSERT_NE(t, nullptr);
  const TRectF a = Box("a"), b = Box("b");
  const struct {
    float X, Y;
    uint8_t Options;
    bool Editing;
    int Row, Col;
  } cases[] = {
      {a.Left - 10, a.Top + 2, 3, true, 0, -1},        // the corner: the row mark only
      {a.Left - 10, a.Bottom + 3, 3, true, 1, -1},     // between the rows
      {a.Left - 15, a.Bottom + 28, 3, true, 2, -1},    // below the last row
      {a.Left + 4, a.Top - 6, 1, true, -1, 0},         // row marks off: the column mark
      {b.Left + 3, a.Top - 5, 3, true, -1, 1},
      {b.Right - 2, a.Top - 5, 3, true, -1, 2},
      {a.Left + 50, a.Top + 15, 3, true, -1, -1},      // inside a cell
      {a.Left - 10, a.Bottom + 3, 1, true, -1, -1},    // row marks off
      {b.Left + 3, a.Top - 5, 2, true, -1, -1},        // column marks off
      {a.Left - 10, a.Bottom + 3, 3, false, -1, -1},   // not edited
  };
  for (const auto& c : cases) {
    Doc->Editing = c.Editing;
    Doc->TableMarkOptions = c.Options;
    Doc->MouseMove(int32_t(c.X), int32_t(c.Y), 0);
    EXPECT_EQ(t->RowMark, c.Row) << c.X << ", " << c.Y;
    EXPECT_EQ(t->ColMark, c.Col) << c.X << ", " << c.Y;
    if (c.Row >= 0 || c.Col >= 0) {
      EXPECT_EQ(Doc->Mouse.Event.Target, t);
      // Pressing keeps the mark for the editor, which inserts on release.
      Doc->MouseButton(int32_t(c.X), int32_t(c.Y), true, HtShift::ssLeft);
      EXPECT_EQ(Doc->MarkedTable, t);
      EXPECT_EQ(t->RowMark, c.Row);
      Doc->MouseButton(int32_t(c.X), int32_t(c.Y), false, 0);
    }
  }
  // Leaving the table takes the mark away.
  Doc->Editing = true;
  Doc->TableMarkOptions = 3;
  Doc->MouseMove(int32_t(a.Left - 10), int32_t(a.Bottom + 3), 0);
  ASSERT_EQ(t->RowMark, 1);
  Doc->MouseMove(300, 180, 0);
  EXPECT_EQ(t->RowMark, -1);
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
