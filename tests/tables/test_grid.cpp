// The table grid: row lists, implied row group, cell columns with spans,
// the limits, and the cell look-ups.
#include <gtest/gtest.h>

#include "tests/tables/table_test_util.h"

namespace ht {
namespace {

using tabletest::TableTest;
using TableGrid = TableTest;

TEST_F(TableGrid, TagsGetTheTableClasses) {
  THtDocument& doc = Load("<table id=t><tr id=r><td id=a>1</td><th id=b>2</th></tr></table>", 0);
  // Table tags must not fall back to the plain element class, whatever their case. The class infos
  // are compared by address, so the checks below ask for the exact class and not for a derived
  // one.
  for (const char16_t* tag : {u"table", u"TR", u"td", u"th"}) EXPECT_NE(&doc.CreateElement(tag)->ClassType(), &TElement::ClassInfo());
  EXPECT_EQ(&doc.CreateElement(u"table")->ClassType(), &TTableElement::ClassInfo());
  EXPECT_EQ(&doc.CreateElement(u"tr")->ClassType(), &TTableRow::ClassInfo());
  EXPECT_EQ(&doc.CreateElement(u"th")->ClassType(), &TTableCell::ClassInfo());
  for (const char16_t* tag : {u"thead", u"tbody", u"TFOOT"})
    EXPECT_EQ(&doc.CreateElement(tag)->ClassType(), &TTableSection::ClassInfo());
  ASSERT_NE(Table(), nullptr);
  EXPECT_NE(As<TTableCell>("b"), nullptr);
}

TEST_F(TableGrid, SpansPlaceCellsInColumns) {
  // Cell a holds column 0 in the first three rows, which pushes b, c and e to column 1 and d to
  // column 2. In the fourth row the span has ended and f is back in column 0.
  Load("<table id=t>"
       "<tr><td id=a rowspan=3>a</td><td id=b colspan=2>b</td></tr>"
       "<tr><td id=c>c</td><td id=d>d</td></tr>"
       "<tr><td id=e colspan=2>e</td></tr>"
       "<tr><td id=f>f</td></tr></table>", 0);
  TTableElement* t = Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount, 4);
  EXPECT_EQ(t->ColCount, 3);
  // There is no tbody in the source, so all the rows share one implied group.
  EXPECT_EQ(t->RowGroups.size(), 1u);
  EXPECT_EQ(t->GridFlags & (gfHasColSpan | gfHasRowSpan), gfHasColSpan | gfHasRowSpan);
  const struct {
    const char* Id;
    int Column;
  } cases[] = {{"a", 0}, {"b", 1}, {"c", 1}, {"d", 2}, {"e", 1}, {"f", 0}};
  for (const auto& c : cases) EXPECT_EQ(As<TTableCell>(c.Id)->Column, c.Column) << c.Id;
  // The arguments are column, then row. Cell b starts in column 1 and covers column 2 as well, so
  // it is found there too.
  EXPECT_EQ(t->GetCell(2, 0), As<TTableCell>("b"));
  EXPECT_EQ(t->GetCell(0, 1), nullptr);  // covered by a's row span, which starts in row 0
  EXPECT_EQ(t->GetLastCell(), nullptr);  // the last row has only column 0
  EXPECT_EQ(As<TTableCell>("a")->GetRowSpan(), 3);
}

TEST_F(TableGrid, ColumnCountsFollowTheParts) {
  // Columns count where a cell starts or a col declares them. A lone colspan=3 therefore makes 1
  // column but 3 with three cols; a cell after the first makes 2; span=2 and one more col make 3.
  // With spans of 0 and -4 the count stays at 1.
  const struct {
    const char* Html;
    int Columns;
  } cases[] = {
      {"<table id=t><tr><td colspan=3>x</td></tr></table>", 1},
      {"<table id=t><col><col><col><tr><td colspan=3>x</td></tr></table>", 3},
      {"<table id=t><tr><td>x</td><td colspan=2>y</td></tr></table>", 2},
      {"<table id=t><colgroup><col span=2><col></colgroup><tr><td>x</td></tr></table>", 3},
      {"<table id=t><col span=0><col span=-4><tr><td>x</td></tr></table>", 1},
  };
  for (const auto& c : cases) {
    Load(c.Html, 0);
    ASSERT_NE(Table(), nullptr) << c.Html;
    EXPECT_EQ(Table()->ColCount, c.Columns) << c.Html;
  }
}

TEST_F(TableGrid, SpanAttributesAreBoundedAndClamped) {
  // The upper bound for a column span is 1024. Zero and text both count as 1, so rowspan=0 covers
  // its own row only, although the table has two.
  Load("<table id=t><tr><td id=a colspan=5000 rowspan=99>a</td><td id=b colspan=0 rowspan=0>b</td>"
       "<td id=c colspan=x rowspan=x>c</td></tr><tr><td>d</td></tr></table>", 0);
  EXPECT_EQ(As<TTableCell>("a")->ColSpan, 1024);
  EXPECT_EQ(As<TTableCell>("a")->GetRowSpan(), 2);  // clamped to the rows there are
  EXPECT_EQ(As<TTableCell>("b")->ColSpan, 1);
  EXPECT_EQ(As<TTableCell>("b")->GetRowSpan(), 1);
  EXPECT_EQ(As<TTableCell>("c")->ColSpan, 1);
  EXPECT_EQ(As<TTableCell>("c")->GetRowSpan(), 1);
}

TEST_F(TableGrid, HeaderRowsComeFirstAndTheFooterStaysInPlace) {
  // Source order is body, footer, header, body. The header row moves to the front, while the
  // footer row keeps its place between the bodies.
  Load("<table id=t><tbody><tr id=b1><td>1</td></tr></tbody><tfoot><tr id=f><td>f</td></tr></tfoot>"
       "<thead><tr id=h><th>h</th></tr></thead><tbody><tr id=b2><td>2</td></tr></tbody></table>", 0);
  TTableElement* t = Table();
  ASSERT_EQ(t->RowCount, 4);
  EXPECT_EQ(t->GetRow(0), As<TTableRow>("h"));
  EXPECT_EQ(t->GetRow(1), As<TTableRow>("b1"));
  EXPECT_EQ(t->GetRow(2), As<TTableRow>("f"));
  EXPECT_EQ(t->GetRow(3), As<TTableRow>("b2"));
  // Only the two bodies are counted as groups; the header and the footer have fields of their own.
  EXPECT_EQ(t->RowGroups.size(), 2u);
  EXPECT_NE(t->THead, nullptr);
  EXPECT_NE(t->TFoot, nullptr);
}

TEST_F(TableGrid, HeaderCellLookUp) {
  Load("<table id=t><thead><tr><th id=a colspan=2>a</th><th id=b>b</th></tr></thead>"
       "<tr><td>1</td><td>2</td><td>3</td></tr></table>", 0);
  EXPECT_EQ(Table()->GetHeaderCell(1), As<TTableCell>("a"));  // one header row: coverage
  Load("<table id=t><thead><tr><th id=a colspan=2>a</th><th id=b>b</th></tr>"
       "<tr><th id=c>c</th><th id=d>d</th><th id=e>e</th></tr></thead><tr><td>1</td></tr></table>", 0);
  // Cell a covers column 1 too, but d starts exactly there in the last header row and wins.
  EXPECT_EQ(Table()->GetHeaderCell(1), As<TTableCell>("d"));  // several: the last row first, exact start
  EXPECT_EQ(Table()->GetHeaderCell(2), As<TTableCell>("e"));
}

TEST_F(TableGrid, NextAndPreviousCells) {
  Load("<table id=t><tr><td id=a>a</td><td id=b>b</td></tr><tr><td id=c>c</td><td id=d>d</td></tr></table>", 0);
  // The steps run across row ends: after b, the last of its row, comes c, the first of the next.
  EXPECT_EQ(As<TTableCell>("b")->GetNextCell(), As<TTableCell>("c"));
  EXPECT_EQ(As<TTableCell>("c")->GetPreviousCell(), As<TTableCell>("b"));
  EXPECT_EQ(As<TTableCell>("d")->GetNextCell(), nullptr);
  EXPECT_EQ(As<TTableCell>("a")->GetPreviousCell(), nullptr);
  // A row past the end throws, unlike a column without a cell of its own, which gives nullptr.
  EXPECT_THROW(Table()->GetCell(0, 2), ERangeError);
}

TEST_F(TableGrid, TooManyColumnsLeaveAnEmptyGrid) {
  std::string html = "<table id=t><tr>";
  // A spanning cell's trailing columns count only when declared, so the
  // fourth cell is the one that starts past the limit.
  for (int i = 0; i < 4; ++i) html += "<td colspan=1000>x</td>";
  html += "</tr><tr><td>y</td></tr></table><p id=p>after</p>";
  Load(html);
  TTableElement* t = Table();
  EXPECT_EQ(t->GridError, "Too many table columns");
  // The error empties the whole grid, including the second row, which would fit by itself.
  EXPECT_EQ(t->RowCount, 0);
  EXPECT_EQ(t->ColCount, 0);
  EXPECT_TRUE(t->HeaderRows.empty() && t->BodyRows.empty());
  // The page still lays out, the table as an empty box.
  EXPECT_LE(Box("t").Bottom - Box("t").Top, 2);  // the border spacing only
  EXPECT_GE(Box("p").Top, Box("t").Bottom);
}

TEST_F(TableGrid, CellsOutsideATableAreBlocks) {
  Load("<div><td id=c>cell</td></div>", 0);
  TTableCell* c = As<TTableCell>("c");
  // Whether the cell survives parsing is not what is tested here, so the test skips instead of
  // failing.
  if (!c) GTEST_SKIP() << "the parser does not keep a stray cell";
  EXPECT_EQ(c->GetTable(), nullptr);
  EXPECT_EQ(c->GetStyle()->Display, TDisplayStyle::dsBlock);
  EXPECT_EQ(c->PaddingLeft, 0);
}

TEST_F(TableGrid, RemovedRowsLeaveTheGrid) {
  Load("<table id=t><tr id=a><td>1</td></tr><tr id=b><td>2</td><td>3</td></tr><tr><td>4</td></tr></table>");
  EXPECT_EQ(Table()->RowCount, 3);
  // Only row b has a second cell, so the count falls to 1 once that row is gone.
  EXPECT_EQ(Table()->ColCount, 2);
  TElement* b = ById("b");
  b->GetParentElement()->RemoveChild(b);
  // The grid is read again only after styles and layout have run on the changed tree.
  Doc->UpdateStyles();
  Doc->LayoutSize(800, 600);
  EXPECT_EQ(Table()->RowCount, 2);
  EXPECT_EQ(Table()->ColCount, 1);
  // A row moved out of the table forgets it.
  TElement* a = ById("a");
  // Appending an element that already has a parent moves it, so the table loses the row and one is
  // left.
  Doc->Body->Append(a);
  Doc->UpdateStyles();
  Doc->LayoutSize(800, 600);
  EXPECT_EQ(Table()->RowCount, 1);
  EXPECT_EQ(dynamic_cast<TTableRow*>(a)->Table, nullptr);
}

}  // namespace
}  // namespace ht
