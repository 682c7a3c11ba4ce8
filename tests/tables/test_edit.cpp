// Table editing: rows, columns and spans inserted, deleted, merged and
// split, compared as the table's serialised HTML; the limits leave the
// table as it was.
#include <gtest/gtest.h>

#include <functional>

#include "tests/tables/table_test_util.h"

namespace ht {
namespace {

using tabletest::TableTest;

// Makes the lookups public: the edits in the case table below are lambdas outside the class, so
// they cannot reach the protected members of TableTest through a fixture reference.
class TableEdit : public TableTest {
 public:
  using TableTest::Table;
  // The table with this id must exist, since the lookup result is dereferenced unchecked; use
  // Table() itself to test for absence.
  std::string Html(const std::string& Id = "t") { return WideToUtf8(Table(Id)->GetOuterHTML()); }
  // Null when the id is missing or belongs to an element that is not a TTableCell, because As goes
  // through dynamic_cast.
  TTableCell* Cell(const std::string& Id) { return As<TTableCell>(Id); }
};

// A span that covers the edited line is resized, while a cell that starts on a deleted line is
// replaced. With a colspan of 3, deleting column 1 keeps A with colspan 2, but deleting column 0
// drops A and leaves two &nbsp; cells in its place. Likewise a row inserted at 1 inside a rowspan
// of 2 makes it 3 and gets cells just for the uncovered columns, while one inserted at 2, below
// the span, leaves it alone and gets a cell per column.
TEST_F(TableEdit, StructureEditsFollowTheSpans) {
  const struct {
    // Printed when a case fails, since the loop gives the cases no other label.
    const char* Name;
    const char* Html;
    std::function<void(TableEdit&)> Edit;
    // The complete serialised table, compared character by character. It differs from the input
    // even where the edit changes nothing: a tbody is added, attribute values are quoted and
    // attributes come out in alphabetical order, so "id=a colspan=2" is expected as colspan before
    // id.
    const char* Expected;
  } cases[] = {
      {"insert column after a spanning cell",
       "<table id=t><tr><td colspan=2>A</td></tr><tr><th>B</th><td style='color:red'>C</td></tr></table>",
       [](TableEdit& T) { T.Table()->InsertColumn(2, u"x", u""); },
       "<table id=\"t\"><col/><col/><col/><tbody><tr><td colspan=\"3\">A</td></tr><tr><th>B</th><td style=\"color:red\">C</td><td style=\"color:red\">x</td></tr></tbody></table>"},
      {"insert column in front",
       "<table id=t><tr><th>A</th><td>B</td></tr></table>",
       [](TableEdit& T) { T.Table()->InsertColumn(0, u"x", u"50"); },
       "<table id=\"t\"><col width=\"50\"/><tbody><tr><th>x</th><th>A</th><td>B</td></tr></tbody></table>"},
      {"column count up and down",
       "<table id=t><tr><td>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr></table>",
       [](TableEdit& T) { T.Table()->SetColCount(3); },
       "<table id=\"t\"><col/><col/><col width=\"100\"/><tbody><tr><td>A</td><td>B</td><td>&nbsp;</td></tr><tr><td>C</td><td>D</td><td>&nbsp;</td></tr></tbody></table>"},
      {"column count down",
       "<table id=t><tr><td>A</td><td>B</td><td>E</td></tr><tr><td>C</td><td>D</td><td>F</td></tr></table>",
       [](TableEdit& T) { T.Table()->SetColCount(1); },
       "<table id=\"t\"><tbody><tr><td>A</td></tr><tr><td>C</td></tr></tbody></table>"},
      {"delete the first column of a spanning cell",
       "<table id=t><tr><td colspan=3>A</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>",
       [](TableEdit& T) { T.Table()->DeleteColumn(0); },
       "<table id=\"t\"><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td>2</td><td>3</td></tr></tbody></table>"},
      {"delete a middle column of a spanning cell",
       "<table id=t><tr><td colspan=3>A</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>",
       [](TableEdit& T) { T.Table()->DeleteColumn(1); },
       "<table id=\"t\"><tbody><tr><td colspan=\"2\">A</td></tr><tr><td>1</td><td>3</td></tr></tbody></table>"},
      {"delete a column with a col element of span 3",
       "<table id=t><col span=3 width=20><tr><td>1</td><td>2</td><td>3</td></tr></table>",
       [](TableEdit& T) { T.Table()->DeleteColumn(1); },
       "<table id=\"t\"><col span=\"2\" width=\"20\"/><tbody><tr><td>1</td><td>3</td></tr></tbody></table>"},
      {"delete a row holding a rowspan 3",
       "<table id=t><tr><td rowspan=3>A</td><td>B</td></tr><tr><td>C</td></tr><tr><td>D</td></tr></table>",
       [](TableEdit& T) { T.Table()->DeleteRow(0); },
       "<table id=\"t\"><tbody><tr><td></td><td>C</td></tr><tr><td></td><td>D</td></tr></tbody></table>"},
      {"delete a row a rowspan reaches over",
       "<table id=t><tr><td rowspan=3>A</td><td>B</td></tr><tr><td>C</td></tr><tr><td>D</td></tr></table>",
       [](TableEdit& T) { T.Table()->DeleteRow(1); },
       "<table id=\"t\"><tbody><tr><td rowspan=\"2\">A</td><td>B</td></tr><tr><td>D</td></tr></tbody></table>"},
      {"insert a row inside a rowspan",
       "<table id=t><tr><td rowspan=2 colspan=2>A</td><td>B</td></tr><tr><td>C</td></tr>"
       "<tr><td>D</td><td>E</td><td>F</td></tr><tr><td>G</td><td>H</td><td>I</td></tr></table>",
       [](TableEdit& T) { T.Table()->InsertRow(1, u"n"); },
       "<table id=\"t\"><tbody><tr><td colspan=\"2\" rowspan=\"3\">A</td><td>B</td></tr><tr><td>n</td></tr><tr><td>C</td></tr><tr><td>D</td><td>E</td><td>F</td></tr><tr><td>G</td><td>H</td><td>I</td></tr></tbody></table>"},
      {"insert a row below a rowspan",
       "<table id=t><tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr></table>",
       [](TableEdit& T) { T.Table()->InsertRow(2, u"n"); },
       "<table id=\"t\"><tbody><tr><td rowspan=\"2\">A</td><td>B</td></tr><tr><td>C</td></tr><tr><td>n</td><td>n</td></tr></tbody></table>"},
      {"merge three cells",
       "<table id=t><tr><td id=a>A</td><td style='border-right:2px solid red;color:blue'>B</td><td>C</td></tr></table>",
       [](TableEdit& T) { T.Cell("a")->SetColSpan(3); },
       "<table id=\"t\"><tbody><tr><td colspan=\"3\" id=\"a\" style=\"border-right:2px solid red;\">A <br/>B <br/>C</td></tr></tbody></table>"},
      {"split a cell",
       "<table id=t><tr><td id=a colspan=3 style='color:red'>A</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>",
       [](TableEdit& T) { T.Cell("a")->SetColSpan(1); },
       "<table id=\"t\"><tbody><tr><td id=\"a\" style=\"color:red\">A</td><td style=\"color:red\">&nbsp;</td><td style=\"color:red\">&nbsp;</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></tbody></table>"},
      {"merge down a cell spanning all columns",
       "<table id=t><tr><td id=a colspan=2>A</td></tr><tr><td colspan=2>B</td></tr><tr><td>C</td><td>D</td></tr></table>",
       [](TableEdit& T) { T.Cell("a")->SetRowSpan(2); },
       "<table id=\"t\"><tbody><tr><td colspan=\"2\" id=\"a\">A<br/>B</td></tr><tr><td>C</td><td>D</td></tr></tbody></table>"},
      {"merge down onto a cell of another width",
       "<table id=t><tr><td id=a>A</td><td>B</td></tr><tr><td colspan=2>C</td></tr></table>",
       [](TableEdit& T) { T.Cell("a")->SetRowSpan(2); },
       "<table id=\"t\"><tbody><tr><td id=\"a\">A</td><td>B</td></tr><tr><td colspan=\"2\">C</td></tr></tbody></table>"},
      {"merge down and split again",
       "<table id=t><tr><td id=a>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr><tr><td>E</td><td>F</td></tr></table>",
       [](TableEdit& T) { T.Cell("a")->SetRowSpan(3); T.Cell("a")->SetRowSpan(1); },
       "<table id=\"t\"><tbody><tr><td id=\"a\">A<br/>C<br/>E</td><td>B</td></tr><tr><td></td><td>D</td></tr><tr><td></td><td>F</td></tr></tbody></table>"},
  };
  for (const auto& c : cases) {
    // Width 0 skips the layout, so the edits work on the parsed and styled structure alone. Each
    // case gets a new document and inherits nothing from the one before.
    Load(c.Html, 0);
    c.Edit(*this);
    EXPECT_EQ(Html(), c.Expected) << c.Name;
  }
}

// Limits and numbers are checked before anything changes.
TEST_F(TableEdit, FailedEditsLeaveTheTableAsItWas) {
  // The col elements alone set the column count: 1000 + 1000 + 47 = 2047, although the row has a
  // single cell. One more column is then refused, which the insertion below relies on.
  Load("<table id=t><col span=1000><col span=1000><col span=47><tr><td>A</td></tr></table>", 0);
  ASSERT_EQ(Table()->ColCount, 2047);
  std::string before = Html();
  EXPECT_THROW(Table()->InsertColumn(1, u"x", u""), EHtException);
  EXPECT_EQ(Html(), before);
  // Asks for far more columns than are allowed; the unchanged HTML shows that none were added
  // before the exception.
  EXPECT_THROW(Table()->SetColCount(5000), EHtException);
  EXPECT_EQ(Html(), before);

  // The malformed rowspan does not stop the loading; it surfaces when the edit needs the number.
  // Deleting row 1 has to know whether the cell in row 0 reaches over it.
  Load("<table id=t><tr><td rowspan=x>A</td><td>B</td></tr><tr><td>C</td></tr></table>", 0);
  before = Html();
  EXPECT_THROW(Table()->DeleteRow(1), EConvertError);
  EXPECT_EQ(Html(), before);
  // The same for the span of a col element, which deleting a column has to read in order to find
  // the element that covers it.
  Load("<table id=t><col span=two><tr><td>A</td><td>B</td></tr></table>", 0);
  before = Html();
  EXPECT_THROW(Table()->DeleteColumn(0), EConvertError);
  EXPECT_EQ(Html(), before);
  // The table has columns 0 and 1 and a single row, so these indexes lie outside it on either
  // side. The range is checked before the bad col span is read, as the exception is ERangeError
  // and not EConvertError.
  for (int bad : {-1, 3}) EXPECT_THROW(Table()->DeleteColumn(bad), ERangeError) << bad;
  EXPECT_THROW(Table()->InsertRow(5, u""), ERangeError);
  EXPECT_THROW(Table()->DeleteRow(7), ERangeError);
  EXPECT_EQ(Html(), before);
}

// Deleting every row leaves the table to its caller, which removes it once
// the table's own operation has returned.
TEST_F(TableEdit, LastRowDeletedThenTableRemovedByCaller) {
  THtDocument& doc = Load("<body><p>x</p><table id=t><tr><td>A</td></tr><tr><td>B</td></tr></table></body>", 0);
  TTableElement* t = Table();
  // The element has to outlive this call: t is still read below, and the emptied table merely
  // carries the PendingRemoval mark until RemoveIfEmpty is called.
  t->SetRowCount(0);
  EXPECT_TRUE(t->PendingRemoval);
  EXPECT_EQ(t->RowCount, 0);
  EXPECT_EQ(Table(), t);  // still in the document
  EXPECT_TRUE(TTableElement::RemoveIfEmpty(t));
  // Looks the table up by id again instead of going through t, which is not used once the removal
  // has been done.
  EXPECT_EQ(Table(), nullptr);
  EXPECT_EQ(WideToUtf8(doc.GetOuterHTML()).find("table"), std::string::npos);
  Load("<table id=t><tr><td>A</td></tr></table>", 0);
  EXPECT_FALSE(TTableElement::RemoveIfEmpty(Table()));  // rows left: stays
  // Growing from one row to three keeps the existing row and appends rows whose cell holds &nbsp;.
  Table()->SetRowCount(3);
  EXPECT_EQ(Html(), "<table id=\"t\"><tbody><tr><td>A</td></tr><tr><td>&nbsp;</td></tr><tr><td>&nbsp;</td></tr></tbody></table>");
}

TEST_F(TableEdit, MoveColumnCarriesCellsColsAndTheSortColumn) {
  // The ids on the col elements show that each one travels with its column. The group row's single
  // cell spans all three columns, so it has to come through the move unchanged.
  Load("<table id=t><col id=c0><col id=c1><col id=c2><thead><tr><th>a</th><th>b</th><th>c</th></tr></thead>"
       "<tr class=group><td colspan=3>G</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>", 0);
  TTableElement* t = Table();
  std::vector<std::pair<int32_t, int32_t>> moves;
  // Records each notification, so the test can check both the reported indexes and how often the
  // event fires.
  Doc->AfterTableColumnMoved = [&](TElement* Table, int32_t From, int32_t To) {
    EXPECT_EQ(Table, t);
    moves.emplace_back(From, To);
  };
  // Sorting is set on the column about to move, so the index has to follow it from 2 to 0.
  t->SortColumn = 2;
  t->MoveColumn(2, 0);
  EXPECT_EQ(moves, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
  EXPECT_EQ(t->SortColumn, 0);
  EXPECT_EQ(Html(), "<table id=\"t\"><col id=\"c2\"/><col id=\"c0\"/><col id=\"c1\"/><thead><tr><th>c</th><th>a</th>"
                    "<th>b</th></tr></thead><tbody><tr class=\"group\"><td colspan=\"3\">G</td></tr><tr><td>3</td>"
                    "<td>1</td><td>2</td></tr></tbody></table>");
  const std::string before = Html();
  // Cleared first, so that finding it set afterwards can be put down to the move. Moving a column
  // onto itself still asks for a repaint, but changes no HTML and sends no further notification.
  Doc->NeedRepaint = false;
  t->MoveColumn(1, 1);
  EXPECT_TRUE(Doc->NeedRepaint);
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(moves.size(), 1u);
  // The target is the column's final index: the row 3, 1, 2 loses its first cell, which is put
  // back at index 2, giving 1, 2, 3.
  t->MoveColumn(0, 2);  // and back to the right
  EXPECT_NE(Html().find("<tr><td>1</td><td>2</td><td>3</td></tr>"), std::string::npos) << Html();
}

TEST_F(TableEdit, FormatPercentKeepsOneDecimal) {
  // Rounding comes first and a zero decimal is then dropped: 49.96 becomes 50.0 and prints as
  // "50", while 33.33 prints as "33.3".
  const struct {
    float In;
    const char* Out;
  } cases[] = {{33.33f, "33.3"}, {49.96f, "50"}, {20.04f, "20"}, {0, "0"}, {12.5f, "12.5"}, {99.96f, "100"}};
  for (const auto& c : cases) EXPECT_EQ(TTableColumns::FormatPercent(c.In), c.Out) << c.In;
}

// A resize by less than a pixel changes nothing; a resize stops at the
// column's minimum; with a declared table width the next column gives
// what the resized one takes.
TEST_F(TableEdit, ColumnResizeWritesColElements) {
  // Loaded with a layout, unlike the structural edits above, because the test needs measured
  // column widths.
  Load("<table id=t cellspacing=0 style='width:300px'><tr><td id=a>x</td><td id=b>y</td><td id=c>z</td></tr></table>");
  TTableElement* t = Table();
  ASSERT_TRUE(t->Columns);
  TTableColumns& cols = *t->Columns;
  const float w0 = cols.GetWidth(0), w1 = cols.GetWidth(1);
  // Writes the col elements before the snapshot is taken, so the comparison after the half-pixel
  // resize shows the effect of that resize alone.
  cols.RewriteColElements();
  const std::string before = Html();
  cols.ResizeColumn(0, w0 + 0.5f);
  EXPECT_EQ(Html(), before);
  // The total stays the same: if both columns were 100 wide, they would now be 120 and 80.
  cols.ResizeColumn(0, w0 + 20);
  EXPECT_FLOAT_EQ(cols.Px(0), w0 + 20);
  EXPECT_FLOAT_EQ(cols.Px(1), w1 - 20);
  // The attribute holds whole pixels, with the fraction cut off, whereas Px above keeps the exact
  // width.
  EXPECT_EQ(WideToUtf8(cols.Items[0].ColElement->GetAttribute(u"width")), std::to_string(int(w0 + 20)));
  // A request for 0 is raised to the column's minimum; the check that follows makes sure this
  // minimum is itself above zero, so the column cannot vanish.
  cols.ResizeColumn(1, 0);
  EXPECT_FLOAT_EQ(cols.Px(1), cols.Items[1].MinWidth);
  EXPECT_GT(cols.Px(1), 0);
  // The cell's commit of its last column drops the table's declared width.
  As<TTableCell>("c")->CommitResize();
  EXPECT_EQ(Html().find("width:300px"), std::string::npos) << Html();
}

}  // namespace
}  // namespace ht
