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

// A row that may be resized offers its bottom edge only where no cell
// spanning into the next row covers it; its box reaches down over the rows
// its cells span, and within it only the cells count.
TEST_F(TableMouse, RowsOverRowSpanningCells) {
  Page("<table id=t cellspacing=4><tr id=r1 style='resize:vertical'><td id=a rowspan=2 style='width:100px'>a</td>"
       "<td id=b style='width:100px;height:30px'>b</td></tr>"
       "<tr id=r2 style='resize:vertical'><td id=c style='height:30px'>c</td></tr>"
       "<tr id=r3><td id=d colspan=2 style='height:30px'>d</td></tr></table>");
  auto* r1 = As<TTableRow>("r1");
  auto* r2 = As<TTableRow>("r2");
  ASSERT_TRUE(r1 && r2);
  const TRectF a = Box("a"), b = Box("b"), row1 = Box("r1"), row2 = Box("r2");
  ASSERT_GT(a.Bottom, row1.Bottom + 20);
  const struct {
    TTableRow* Row;
    float X, Y;
    bool Handle;
  } edges[] = {
      {r1, a.Left + 50, row1.Bottom - 2, false},  // inside a, which spans the edge
      {r1, b.Left + 50, row1.Bottom - 2, true},
      {r2, a.Left + 50, row2.Bottom - 2, true},   // a ends with the second row
      {r2, b.Left + 50, row2.Bottom - 2, true},
  };
  for (const auto& e : edges) {
    SCOPED_TRACE(WideToUtf8(e.Row->GetId()) + " at " + std::to_string(e.X));
    EXPECT_EQ(e.Row->CanResizeAt(e.X, e.Y), e.Handle);
    Doc->MouseMove(int32_t(e.X), int32_t(e.Y), 0);
    EXPECT_EQ(Doc->ActiveElement == e.Row, e.Handle);
    EXPECT_EQ(Doc->Mouse.Cursor == HtCursor::crVSplit, e.Handle);
    // A press starts the resize only where the handle is offered.
    e.Row->BeginResize(false, true, e.X, e.Y);
    EXPECT_EQ(e.Row->HasFlag(nfResizingHeight), e.Handle);
    e.Row->EndResize();
    Doc->ActiveElement = nullptr;
    Doc->Mouse.ResizeHandle = 0;
  }
  // The first row answers for the part of a below its own box; between its
  // cells it answers only as an element.
  const float belowX = a.Left + 50, belowY = (row1.Bottom + a.Bottom) / 2;
  EXPECT_TRUE(r1->ContainsPoint(true, false, belowX, belowY));
  EXPECT_TRUE(r1->ContainsPoint(false, false, belowX, belowY));
  EXPECT_FALSE(r1->ContainsPoint(false, false, b.Left + 50, belowY));  // in c, of the second row
  const float gapX = (a.Right + b.Left) / 2, gapY = (row1.Top + row1.Bottom) / 2;
  EXPECT_TRUE(r1->ContainsPoint(true, false, gapX, gapY));
  EXPECT_FALSE(r1->ContainsPoint(false, false, gapX, gapY));
  // Painting: an update area below the first row's box still shows a.
  std::unique_ptr<THtCanvas> canvas = THtCanvasClass::Base().Create();
  canvas->Scene.UpdateRect = {0, int32_t(row2.Top) + 2, 400, int32_t(row2.Bottom) - 2};
  TPaintContext p;
  p.Canvas = canvas.get();
  p.OffsetX = r1->GetRealLeft();
  p.OffsetY = r1->GetRealTop();
  EXPECT_TRUE(r1->IntersectsPaintRect(p));
  p.OffsetY = As<TTableRow>("r3")->GetRealTop();
  EXPECT_FALSE(As<TTableRow>("r3")->IntersectsPaintRect(p));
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
