// Table layout: row heights, row spans, declared heights, collapsed
// borders, captions, row groups, nested tables, tables in floats and the
// white space between rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/htcanvas_fonts.h"
#include "tests/canvas/fixed_canvas.h"
#include "tests/document/document_test_util.h"
#include "tests/render/text/border_box.h"
#include "tests/tables/table_test_util.h"

namespace ht {
namespace {

using tabletest::TableTest;
using TableLayout = TableTest;

const char* const kLayoutStyle = "<style>body{margin:0} td{padding:0} table{border-spacing:0}</style>";

std::string Block(int Width, int Height) {
  return "<div style='width:" + std::to_string(Width) + "px;height:" + std::to_string(Height) + "px'></div>";
}

float Height(const TRectF& R) { return R.Bottom - R.Top; }

// Text 8 px a character, lines 16 px high, so that words take room.
using fixedtext::TFixedCanvasClass;

// A declared width of exactly 0 counts as no width: the table takes the
// width its content prefers, not the narrowest it could be.
TEST_F(TableLayout, ZeroWidthCountsAsAuto) {
  const std::string cell = "<td><span style='display:inline-block;width:60px;height:5px'></span> "
                           "<span style='display:inline-block;width:60px;height:5px'></span></td>";
  const auto width = [&](const std::string& Attributes) {
    Load(std::string(kLayoutStyle) + "<table id=t " + Attributes + "><tr>" + cell + "</tr></table>");
    return Box("t").Right - Box("t").Left;
  };
  const float preferred = width(""), narrowest = width("style='width:1px'");
  ASSERT_GT(preferred, narrowest);
  for (const char* zero : {"style='width:0'", "width=0", "style='width:0px'"}) EXPECT_FLOAT_EQ(width(zero), preferred) << zero;
}

// The steps of measuring and distributing that prepare rows and cells
// before they are laid out: measuring raises each row to what its own
// cells need (their minimum height, the height of one sized by its
// content), a single
// column's cells are as wide as the table's minimum, cells of a declared
// column get a definite width, and an auto-width table that percentage
// boxes size against inside a content-sized box counts as definite.
TEST_F(TableLayout, MeasuringPreparesRowsAndCells) {
  Load(std::string(kLayoutStyle) + "<table id=t><colgroup><col style='width:50px'></colgroup>"
       "<tr id=r><td id=a style='padding:3px'>" + Block(80, 17) + "</td></tr>"
       "<tr id=s><td id=b style='min-height:30px'>" + Block(10, 5) + "</td></tr></table>");
  TTableElement* t = Table();
  ASSERT_NE(t, nullptr);
  auto* r = As<TTableRow>("r");
  auto* s = As<TTableRow>("s");
  auto* a = As<TTableCell>("a");
  auto* b = As<TTableCell>("b");
  r->RowMinHeight = s->RowMinHeight = 0;
  a->SetFlag(nfHeightFromContent, true);
  t->MeasureColumns();
  EXPECT_FLOAT_EQ(r->RowMinHeight, 23);  // 17 + 2 x 3
  EXPECT_FLOAT_EQ(s->RowMinHeight, 30);
  // One column: every cell at least as wide as the table's minimum (86).
  for (TTableCell* c : {a, b}) {
    c->ContentWidth = 0;
    c->SetFlag(nfWidthDefinite, false);
  }
  t->FinishLayout(0, 0);
  for (TTableCell* c : {a, b}) {
    EXPECT_GE(c->ContentWidth, 86);
    EXPECT_TRUE(c->HasFlag(nfWidthDefinite));
  }

  Load(std::string(kLayoutStyle) + "<div style='float:left'><table id=t><tr><td>" + Block(40, 10) +
       "</td></tr></table></div>");
  t = Table();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->ContainingBlock, nullptr);
  t->ContainingBlock->SetFlag(nfWidthFromContent, true);
  t->SetFlag(nfWidthDefinite, false);
  t->ComputeColumnWidths(300);
  EXPECT_FALSE(t->HasFlag(nfWidthDefinite));
  t->SetFlag(nfContainingBlockMark, true);
  t->ComputeColumnWidths(300);
  EXPECT_TRUE(t->HasFlag(nfWidthDefinite));
}

TEST_F(TableLayout, RowSpanSharesItsHeightOverItsRows) {
  Load(std::string(kLayoutStyle) + "<table id=t><tr id=r0><td id=big rowspan=3>" + Block(10, 300) + "</td><td>" +
       Block(10, 20) + "</td></tr><tr id=r1><td>" + Block(10, 20) + "</td></tr><tr id=r2><td>" + Block(10, 20) +
       "</td></tr></table>");
  // 300 - 60 = 240 extra: 80 each.
  EXPECT_FLOAT_EQ(Height(Box("r0")), 100);
  EXPECT_FLOAT_EQ(Height(Box("r1")), 100);
  EXPECT_FLOAT_EQ(Height(Box("r2")), 100);
  EXPECT_FLOAT_EQ(Height(Box("big")), 300);
  EXPECT_FLOAT_EQ(Box("r2").Top, 200);
  // An uneven extra: each row ends where the rounded running share puts
  // it, so that no pixel is lost and the rows hold the spanning cell.
  struct TCase {
    int Need;
    float R0, R1, R2;
  } cases[] = {
      {299, 100, 99, 100},  // 239 = 80 + 79 + 80
      {301, 100, 101, 100},  // 241 = 80 + 81 + 80 (three times 80 left one pixel out)
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Need);
    Load(std::string(kLayoutStyle) + "<table id=t><tr id=r0><td id=big rowspan=3>" + Block(10, c.Need) + "</td><td>" +
         Block(10, 20) + "</td></tr><tr id=r1><td>" + Block(10, 20) + "</td></tr><tr id=r2><td>" + Block(10, 20) +
         "</td></tr></table>");
    EXPECT_FLOAT_EQ(Height(Box("r0")), c.R0);
    EXPECT_FLOAT_EQ(Height(Box("r1")), c.R1);
    EXPECT_FLOAT_EQ(Height(Box("r2")), c.R2);
    EXPECT_FLOAT_EQ(Height(Box("big")), float(c.Need));
  }
}

TEST_F(TableLayout, DeclaredHeightGrowsRowsWithoutAHeight) {
  Load(std::string(kLayoutStyle) + "<table id=t style='height:200px'><tr id=a style='height:40px'><td>" + Block(10, 10) +
       "</td></tr><tr id=b><td>" + Block(10, 10) + "</td></tr></table>");
  EXPECT_FLOAT_EQ(Height(Box("t")), 200);
  EXPECT_FLOAT_EQ(Height(Box("a")), 40);
  EXPECT_FLOAT_EQ(Height(Box("b")), 160);
  // Every row fixed: all grow alike.
  Load(std::string(kLayoutStyle) + "<table id=t style='height:200px'><tr id=a style='height:40px'><td></td></tr>"
       "<tr id=b style='height:60px'><td></td></tr></table>");
  EXPECT_FLOAT_EQ(Height(Box("a")), 90);
  EXPECT_FLOAT_EQ(Height(Box("b")), 110);
}

// Collapsed borders: the grid lines run through the middle of the borders
// and every cell's box reaches from line to line holding half of each of
// its borders, as browsers place them; the borders are painted whole,
// centred on the lines.
TEST_F(TableLayout, CollapsedBordersPutCellsOnTheGridLines) {
  Load("<style>body{margin:0} td{padding:0}</style><table id=t style='border-collapse:collapse;"
       "border:2px solid black'><tr><td id=c style='border:4px solid red'>" + Block(50, 20) +
       "</td><td id=d style='border:2px solid red'>" + Block(30, 20) + "</td></tr><tr><td id=e>" + Block(50, 10) +
       "</td></tr></table>");
  ASSERT_EQ(Table()->HSpacing, 0);
  struct TCase {
    const char* Id;
    TRectF Box;  // border box in the document
    float Border;
  } cases[] = {
      // (1, 1): the middle of the table's 2 px border; 50 + 2 + 2 wide.
      {"c", {1, 1, 55, 25}, 2},
      {"d", {55, 1, 87, 25}, 1},
      {"e", {1, 25, 55, 35}, 0},
  };
  for (const TCase& want : cases) {
    SCOPED_TRACE(want.Id);
    auto* cell = As<TTableCell>(want.Id);
    ASSERT_NE(cell, nullptr);
    const TRectF got = test::DocumentBorderBox(cell);
    EXPECT_FLOAT_EQ(got.Left, want.Box.Left);
    EXPECT_FLOAT_EQ(got.Top, want.Box.Top);
    EXPECT_FLOAT_EQ(got.Right, want.Box.Right);
    EXPECT_FLOAT_EQ(got.Bottom, want.Box.Bottom);
    EXPECT_FLOAT_EQ(cell->BorderTop, want.Border);
  }
  // The table ends in the middle of its bottom border's line.
  EXPECT_FLOAT_EQ(Height(Box("t")), 2 + 24 + 10 + 2 - 2);
  // Restyled without a new layout (a hover, a class), a cell keeps the
  // halves its box holds.
  auto* c = As<TTableCell>("c");
  c->InvalidateStyle(false);
  Doc->UpdateStyles();
  EXPECT_FLOAT_EQ(c->BorderTop, 2);
  EXPECT_FLOAT_EQ(c->BorderLeft, 2);
}

TEST_F(TableLayout, CaptionAndRowGroupsStack) {
  Load(std::string(kLayoutStyle) + "<table id=t><caption id=cap>" + Block(10, 30) + "</caption>"
       "<thead><tr id=h><td>" + Block(10, 10) + "</td></tr></thead>"
       "<tbody id=g><tr id=b><td>" + Block(10, 20) + "</td></tr></tbody>"
       "<tfoot><tr id=f><td>" + Block(10, 5) + "</td></tr></tfoot></table>");
  EXPECT_FLOAT_EQ(Box("cap").Top, 0);
  EXPECT_FLOAT_EQ(Box("h").Top, 30);
  EXPECT_FLOAT_EQ(Box("b").Top, 40);
  EXPECT_FLOAT_EQ(Box("f").Top, 60);
  EXPECT_FLOAT_EQ(Height(Box("t")), 65);
}

TEST_F(TableLayout, CellsAlignTheirContentVertically) {
  Load(std::string(kLayoutStyle) + "<table id=t><tr><td>" + Block(10, 100) + "</td><td id=m>" + Block(10, 20) +
       "</td><td id=b style='vertical-align:bottom'>" + Block(10, 20) + "</td><td id=top style='vertical-align:top'>" +
       Block(10, 20) + "</td></tr></table>");
  EXPECT_FLOAT_EQ(As<TTableCell>("m")->VertContentOffset, 40);
  EXPECT_FLOAT_EQ(As<TTableCell>("b")->VertContentOffset, 80);
  EXPECT_FLOAT_EQ(As<TTableCell>("top")->VertContentOffset, 0);
  EXPECT_FLOAT_EQ(Height(Box("m")), 100);
  // The engine's own rule (browsers line up the first baselines): a
  // baseline cell is centred like a middle one.
  Load(std::string(kLayoutStyle) + "<table id=t><tr style='vertical-align:baseline'><td>" + Block(10, 100) +
       "</td><td id=base>" + Block(10, 20) + "</td></tr></table>");
  EXPECT_FLOAT_EQ(As<TTableCell>("base")->VertContentOffset, 40);
}

// The extent walk hands positions down; in a cell whose content is
// aligned to the middle or the bottom, what the content reaches moves with
// it, as ExtendScrollExtent per element finds it (to the bit).
TEST_F(TableLayout, ExtentWalkFollowsCellContentShifts) {
  const char* const pages[] = {
      "<table><tr><td style='height:300px;vertical-align:middle'><div style='position:relative;top:1900.6px;"
      "height:10px'>x</div></td><td style='height:200px'>y</td></tr></table>",
      "<table><tr><td style='height:333px;vertical-align:bottom'><div style='float:left;width:10.3px;"
      "position:relative;top:1700.2px'>f</div></td></tr></table>",
  };
  for (const char* html : pages) {
    SCOPED_TRACE(html);
    Load(html, 640, 480);
    const doctest::TExtentsBothWays e = doctest::ExtentsBothWays(*Doc);
    EXPECT_GT(e.EachHeight, 1700.0f);
    EXPECT_EQ(e.WalkWidth, e.EachWidth);
    EXPECT_EQ(e.WalkHeight, e.EachHeight);
  }
}

// A relayout after a change of the viewport alone keeps the grid and what
// the pass before read from the styles (fonts, box metrics, alignment);
// its boxes are those a fresh layout gives at the new width, also where a
// style reads the viewport's size, and after a style changed in between.
TEST_F(TableLayout, RelayoutAtANewWidthMatchesAFreshLayout) {
  const std::string html =
      std::string(kLayoutStyle) +
      "<table id=t style='border-collapse:collapse'><tr><td id=a style='padding:1vw;border:0.5vw solid'>a b c</td>"
      "<td id=b style='vertical-align:bottom;padding:2px;font:12px serif'>" + Block(20, 40) +
      "</td></tr><tr><td id=c style='border-top:1vw solid;padding-left:1em'>x y</td><td id=d style='width:40%'>y</td>"
      "</tr></table><table id=u><tr><td id=e style='border:2px solid;vertical-align:top'>" + Block(30, 10) +
      "</td><td id=f style='margin:3px;padding:4px'>z</td></tr></table><p id=p style='padding-left:2vw'>text</p>";
  const char* const ids[] = {"t", "a", "b", "c", "d", "u", "e", "f", "p"};
  struct TSeen {
    TRectF Box;
    float Offset;
  };
  const auto seen = [&] {
    std::vector<TSeen> out;
    for (const char* id : ids) out.push_back({Box(id), ById(id)->VertContentOffset});
    return out;
  };
  const auto expectSame = [&](const std::vector<TSeen>& A, const std::vector<TSeen>& B) {
    for (size_t i = 0; i < std::size(ids); ++i) {
      SCOPED_TRACE(ids[i]);
      EXPECT_EQ(A[i].Box.Left, B[i].Box.Left);
      EXPECT_EQ(A[i].Box.Top, B[i].Box.Top);
      EXPECT_EQ(A[i].Box.Right, B[i].Box.Right);
      EXPECT_EQ(A[i].Box.Bottom, B[i].Box.Bottom);
      EXPECT_EQ(A[i].Offset, B[i].Offset);
    }
  };
  Load(html, 900);
  const std::vector<TSeen> wide = seen();
  Load(html, 500);
  const std::vector<TSeen> narrow = seen();
  ASSERT_NE(wide[8].Box.Right, narrow[8].Box.Right);
  for (int pass = 0; pass < 2; ++pass) {
    Doc->LayoutSize(900, 600);
    expectSame(seen(), wide);
    Doc->LayoutSize(500, 600);
    expectSame(seen(), narrow);
  }
  // A style changed between two passes is read again.
  const std::string changed = "vertical-align:top;padding:9px;border:3px solid;font:20px monospace";
  ById("b")->SetAttribute(u"style", Utf8ToWide(changed));
  ById("e")->SetAttribute(u"style", u"padding:5px");
  Doc->LayoutSize(900, 600);
  const std::vector<TSeen> after = seen();
  std::string edited = html;
  edited.replace(edited.find("vertical-align:bottom;padding:2px;font:12px serif"),
                 std::string("vertical-align:bottom;padding:2px;font:12px serif").size(), changed);
  edited.replace(edited.find("border:2px solid;vertical-align:top"), std::string("border:2px solid;vertical-align:top").size(),
                 "padding:5px");
  Load(edited, 900);
  expectSame(after, seen());
}

// Cells whose inside is text and inline boxes alone keep the chain of
// their line blocks through relayouts after a change of the viewport, and
// their lines too while their width stays; what every cell then holds (its
// box, its blocks, its lines' bounds) is what a fresh layout at that width
// gives, also where the lines break anew and line breaking cut or
// stretched blocks of the kept chain at the width before.
TEST_F(TableLayout, CellsKeepTheirInsideThroughRelayouts) {
  const std::string words = "words that wrap at the narrow width and stay on one line when the page is wide";
  const std::string html =
      std::string(kLayoutStyle) +
      "<table id=t><tr><td id=k style='width:60px'>kept</td><td id=a>" + words + "</td><td id=b>some <b>bold</b> and <i>italic <u>nested</u></i> " + words +
      "</td></tr><tr><td id=c style='text-align:justify'>" + words + " " + words + "</td><td id=e><div>a block inside"
      "</div></td><td id=f style='vertical-align:bottom;padding:2px;word-break:break-all'>" + words + "</td></tr></table>"
      "<table id=u><tr><td id=g>short</td><td id=h>x <b>y</b></td><td id=i style='padding:1%'>z</td></tr></table>"
      "<table><tr><td id=d style='text-indent:10%'>" + words + "</td></tr></table>";
  // (An indent in percent is left out of the comparison: in a cell whose
  // width follows its content it is a share of the width the pass before
  // left, relayout or not.)
  const char* const ids[] = {"k", "a", "b", "c", "e", "f", "g", "h", "i"};
  struct TBlock {
    float X, Y, Width, Height;
    int32_t Start, Len;
  };
  struct TSeen {
    TRectF Box, Bounds;
    float Offset;
    int32_t Lines;
    std::vector<TBlock> Blocks;
  };
  const auto seen = [&] {
    std::vector<TSeen> out;
    for (const char* id : ids) {
      TElement* e = ById(id);
      TFlow* f = e->GetFlow();
      TSeen s{Box(id), f->Bounds, e->VertContentOffset, f->GetLineCount(), {}};
      for (THtLineBlock* b = f->FirstBlock; b; b = b->Next) s.Blocks.push_back({b->X, b->Y, b->Width, b->Height, b->Start, b->Len});
      out.push_back(std::move(s));
    }
    return out;
  };
  const auto expectSame = [&](const std::vector<TSeen>& A, const std::vector<TSeen>& B) {
    for (size_t i = 0; i < std::size(ids); ++i) {
      SCOPED_TRACE(ids[i]);
      const TSeen &x = A[i], &y = B[i];
      EXPECT_EQ(x.Box.Left, y.Box.Left);
      EXPECT_EQ(x.Box.Top, y.Box.Top);
      EXPECT_EQ(x.Box.Right, y.Box.Right);
      EXPECT_EQ(x.Box.Bottom, y.Box.Bottom);
      EXPECT_EQ(x.Bounds.Right, y.Bounds.Right);
      EXPECT_EQ(x.Bounds.Bottom, y.Bounds.Bottom);
      EXPECT_EQ(x.Offset, y.Offset);
      EXPECT_EQ(x.Lines, y.Lines);
      ASSERT_EQ(x.Blocks.size(), y.Blocks.size());
      for (size_t k = 0; k < x.Blocks.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(x.Blocks[k].X, y.Blocks[k].X);
        EXPECT_EQ(x.Blocks[k].Y, y.Blocks[k].Y);
        EXPECT_EQ(x.Blocks[k].Width, y.Blocks[k].Width);
        EXPECT_EQ(x.Blocks[k].Height, y.Blocks[k].Height);
        EXPECT_EQ(x.Blocks[k].Start, y.Blocks[k].Start);
        EXPECT_EQ(x.Blocks[k].Len, y.Blocks[k].Len);
      }
    }
  };
  const auto load = [&](int Width) {
    Doc = std::make_unique<THtDocument>(&TFixedCanvasClass::Get(), true);
    Doc->Parse(Utf8ToWide(html));
    Doc->UpdateStyles();
    Doc->LayoutSize(Width, 600);
  };
  const int widths[] = {1600, 300, 700};
  std::vector<std::vector<TSeen>> fresh;
  for (int w : widths) {
    load(w);
    fresh.push_back(seen());
  }
  ASSERT_NE(fresh[0][1].Lines, fresh[1][1].Lines) << "the text wraps at the narrow width only";
  ASSERT_NE(Height(fresh[0][0].Box), Height(fresh[1][0].Box)) << "the first column keeps its width, not its height";
  load(widths[0]);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t k = 0; k < std::size(widths); ++k) {
      SCOPED_TRACE(widths[k]);
      Doc->LayoutSize(widths[k], 600);
      expectSame(seen(), fresh[k]);
    }
  // The second table is as wide at every width, as is the first one's
  // first column: their cells of text and inline boxes kept their layout
  // (the first one in a row that grew and shrank around it); a block inside
  // a cell, an indent or a padding in percent are laid out anew.
  const auto kept = [&](const char* Id) {
    TElement* e = ById(Id);
    return e->GetLayoutMemo() && e->GetLayoutMemo()->KeptPass == Doc->LayoutContext.LayoutPass;
  };
  Doc->LayoutSize(widths[0], 600);
  EXPECT_TRUE(kept("k"));
  EXPECT_TRUE(kept("g"));
  EXPECT_TRUE(kept("h"));
  EXPECT_FALSE(kept("e"));
  EXPECT_FALSE(kept("d"));
  EXPECT_FALSE(kept("i"));
}

TEST_F(TableLayout, NestedTablesSizeFromTheirCells) {
  Load(std::string(kLayoutStyle) + "<table id=t><tr><td id=outer><table id=inner><tr><td>" + Block(120, 15) + "</td><td>" +
       Block(80, 15) + "</td></tr></table></td><td>" + Block(50, 10) + "</td></tr></table>");
  EXPECT_FLOAT_EQ(Box("inner").Right - Box("inner").Left, 200);
  EXPECT_FLOAT_EQ(Box("outer").Right - Box("outer").Left, 200);
  EXPECT_FLOAT_EQ(Box("t").Right - Box("t").Left, 250);
  EXPECT_FLOAT_EQ(Height(Box("outer")), 15);
  EXPECT_FLOAT_EQ(Box("inner").Top, Box("outer").Top);
}

TEST_F(TableLayout, TableInAFloatShrinksToFit) {
  Load(std::string(kLayoutStyle) + "<div id=f style='float:left'><table id=t><tr><td>" + Block(70, 10) + "</td><td>" +
       Block(30, 10) + "</td></tr></table></div><p>text</p>");
  EXPECT_FLOAT_EQ(Box("t").Right - Box("t").Left, 100);
  EXPECT_FLOAT_EQ(Box("f").Right - Box("f").Left, 100);
}

TEST_F(TableLayout, CellsFillTheirRow) {
  Load(std::string(kLayoutStyle) + "<table id=t><tr id=r><td id=a>" + Block(10, 40) + "</td><td id=b>" + Block(10, 10) +
       "</td></tr></table>");
  EXPECT_FLOAT_EQ(Height(Box("b")), 40);
  EXPECT_FLOAT_EQ(Box("b").Left, 10);
}

// Only cells hold text: the line ends and indentation of the source
// between a table's rows and groups show nothing and take no caret.
TEST_F(TableLayout, WhiteSpaceBetweenRowsShowsNothing) {
  Load(std::string(kLayoutStyle) + "<table id=t>\n  <tr>\n    <td>a</td>\n    <td id=b>b</td>\n  </tr>\n</table>\n"
                                   "<p id=p>after</p>");
  int spaces = 0;
  for (TElement* e = ById("t")->NextElement(); e && e->IsDescendantOf(ById("t")); e = e->NextElement()) {
    if (!e->IsTextNode() || e->GetParentElement()->Tag == u"td") continue;
    ++spaces;
    EXPECT_TRUE(e->LineBlocks.empty());
  }
  EXPECT_GT(spaces, 0);
  TElement* after = ById("p")->NextElement();
  ASSERT_NE(after->PreviousCaretElement(), nullptr);
  EXPECT_EQ(after->PreviousCaretElement()->GetParentElement(), ById("b"));
}

TEST_F(TableLayout, ManyRowsLayOut) {
  std::string html = std::string(kLayoutStyle) + "<table id=t>";
  for (int i = 0; i < 2000; ++i) html += "<tr><td>" + Block(10, 5) + "</td><td rowspan=3>" + Block(5, 5) + "</td></tr>";
  html += "</table>";
  Load(html);
  EXPECT_EQ(Table()->RowCount, 2000);
  EXPECT_FLOAT_EQ(Height(Box("t")), 10000);
}

}  // namespace
}  // namespace ht
