// Cell selections on laid-out tables: the corner cells, the rectangle they
// span, nested tables, saving and restoring, the selected HTML of a cell
// range, and the highlight painted over the selected cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/htmldraw_document.h"
#include "render/htmldraw_selection.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"
#include "tests/tables/table_test_util.h"

namespace ht {
namespace {

using tabletest::TableTest;

const char* const kGrid =
    "<table id=t><col id=k0><col id=k1><col id=k2>"
    "<tr id=r0><td id=a>a1</td><td id=b>b1</td><td id=c>c1</td></tr>"
    "<tr id=r1><td id=d>d1</td><td id=e colspan=2>e1</td></tr>"
    "<tr id=r2><td id=f>f1</td><td id=g>g1</td>"
    "<td id=h>h1<table id=n><tr><td id=n1>x</td><td id=n2>y</td></tr></table></td></tr></table>"
    "<p id=p>after</p>";

class CellSelection : public TableTest {
 protected:
  TDocSelection& Sel() { return Doc->Selection; }
  // The first text inside the element with the id.
  TElement* TextIn(const std::string& Id) {
    TElement* e = ById(Id);
    for (TElement* n = e ? e->NextElement() : nullptr; n && n->IsDescendantOf(e); n = n->NextElement())
      if (n->IsTextNode()) return n;
    ADD_FAILURE() << "no text in " << Id;
    return nullptr;
  }
  // A drag from the text of one element to the text of another.
  void Drag(const std::string& From, const std::string& To) {
    Sel().Clear();
    Sel().SetStart(TextIn(From), 1);
    Sel().SetEnd(TextIn(To), 2);
  }
};

struct TCellCase {
  const char* Name;
  const char* From;
  const char* To;
  bool CellMode, SameTable;
  int32_t Rows, Cols;
  const char* FirstCell;  // the first end after the drag ("" for a text end)
  std::vector<const char*> Selected, NotSelected;
};

TEST_F(CellSelection, DragsSelectTheRectangleOfTheirCornerCells) {
  const std::vector<TCellCase> cases = {
      // Inside one cell the selection stays a text selection.
      {"one_cell_text", "a", "a", false, false, 0, 0, "", {}, {"a", "b", "r0"}},
      // The rectangle counts the last cell's column span; the row of the
      // first cell precedes that cell and is not selected, the next is.
      {"two_rows", "a", "e", true, true, 2, 3, "a", {"a", "b", "c", "d", "e", "r1", "k0", "k2"},
       {"r0", "f", "g", "h", "t", "p"}},
      // Top left to bottom right selects the table; one column fewer does
      // not.
      {"whole_table", "a", "h", true, true, 3, 3, "a", {"t", "a", "f", "h", "r1", "r2", "n1"}, {"r0", "p"}},
      {"two_columns", "a", "g", true, true, 3, 2, "a", {"a", "b", "d", "e", "f", "g"}, {"c", "h", "t"}},
      // A backward drag: the first end is the top left cell.
      {"backward", "h", "a", true, true, 3, 3, "a", {"t", "b", "g"}, {"p"}},
      // Top right to bottom left spans the same rectangle.
      {"other_corners", "c", "d", true, true, 2, 3, "c", {"a", "b", "c", "d", "e"}, {"f", "r0"}},
      // From a nested table into its outer table: the cell around the
      // nested table takes the nested end's place.
      {"nested_to_outer", "n1", "a", true, true, 3, 3, "a", {"t", "h", "n1", "n2"}, {"p"}},
      // Two cells of the nested table.
      {"nested", "n1", "n2", true, true, 1, 2, "n1", {"n1", "n2"}, {"h", "a", "t"}},
  };
  Load(kGrid);
  for (const TCellCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Drag(c.From, c.To);
    TDocSelection& s = Sel();
    EXPECT_EQ(s.CellMode, c.CellMode);
    EXPECT_EQ(s.SameTable, c.SameTable);
    EXPECT_EQ(s.GetRowCount(), c.Rows);
    EXPECT_EQ(s.GetColCount(), c.Cols);
    if (c.CellMode) {
      EXPECT_EQ(s.GetFirstElement(), ById(c.FirstCell));
      EXPECT_EQ(s.StartOffset, 0);
      EXPECT_EQ(s.EndOffset, 1);
      EXPECT_NE(s.GetTable(), nullptr);
    } else {
      EXPECT_EQ(s.GetTable(), nullptr);
    }
    for (const char* id : c.Selected) EXPECT_TRUE(s.IsSelected(ById(id))) << id;
    for (const char* id : c.NotSelected) EXPECT_FALSE(s.IsSelected(ById(id))) << id;
  }
}

TEST_F(CellSelection, OneCellAndTheNestedTablesCells) {
  Load(kGrid);
  TDocSelection& s = Sel();
  // Back into the first cell after leaving it: one cell selected, not empty.
  Drag("a", "b");
  s.SetEnd(TextIn("a"), 2);
  EXPECT_TRUE(s.CellMode);
  EXPECT_TRUE(s.SameTable);
  EXPECT_FALSE(s.IsEmpty());
  EXPECT_EQ(s.StartElement, ById("a"));
  EXPECT_EQ(s.EndElement, ById("a"));
  EXPECT_EQ(s.GetRowCount(), 1);
  EXPECT_EQ(s.GetColCount(), 1);
  EXPECT_TRUE(s.IsFullySelected(ById("a")));
  EXPECT_FALSE(s.IsFullySelected(ById("b")));
  // Only cells of tables nested in the selected one are not of it.
  Drag("a", "h");
  EXPECT_TRUE(s.IsCellOfSelectedTable(ById("b")));
  EXPECT_FALSE(s.IsCellOfSelectedTable(ById("n1")));
  EXPECT_FALSE(s.IsCellOfSelectedTable(ById("p")));
  EXPECT_TRUE(s.Intersects(ById("t")));
  // A text selection is no cell selection.
  s.Clear();
  s.SetStart(TextIn("p"), 1);
  s.SetEnd(TextIn("p"), 3);
  EXPECT_FALSE(s.CellMode);
  EXPECT_FALSE(s.IsCellOfSelectedTable(ById("a")));
  EXPECT_EQ(s.GetRowCount(), 0);
}

TEST_F(CellSelection, SaveRebuildRestoreKeepsTheCells) {
  Load(kGrid);
  TDocSelection& s = Sel();
  for (auto [from, to] : {std::pair{"a", "e"}, std::pair{"b", "h"}, std::pair{"n1", "n2"}}) {
    SCOPED_TRACE(std::string(from) + "-" + to);
    Drag(from, to);
    TElement* first = s.GetFirstElement();
    TElement* last = s.GetLastElement();
    const std::string firstId = WideToUtf8(first->GetId()), lastId = WideToUtf8(last->GetId());
    const int32_t rows = s.GetRowCount(), cols = s.GetColCount();
    s.SaveRange();
    Doc->Body->SetInnerHTML(Utf8ToWide(kGrid));
    EXPECT_TRUE(s.IsEmpty());
    Doc->LayoutSize(800, 600);
    s.RestoreRange();
    EXPECT_TRUE(s.CellMode);
    EXPECT_TRUE(s.SameTable);
    ASSERT_FALSE(s.IsEmpty());
    EXPECT_EQ(WideToUtf8(s.GetFirstElement()->GetId()), firstId);
    EXPECT_EQ(WideToUtf8(s.GetLastElement()->GetId()), lastId);
    EXPECT_EQ(s.GetRowCount(), rows);
    EXPECT_EQ(s.GetColCount(), cols);
  }
}

TEST_F(CellSelection, SelectedHtmlWritesTheTableTheRowsAndTheCells) {
  struct TCase {
    const char* From;
    const char* To;
    const char* Html;
  };
  const char* const page =
      "<table id=t><col><col><col>"
      "<tr id=r0><td id=a>a1</td><td id=b>b1</td><td id=c>c1</td></tr>"
      "<tr id=r1><td id=d>d1</td><td id=e colspan=2>e &amp; f</td></tr>"
      "<tr id=r2><td id=f>f1</td><td id=g>g<b>1</b></td><td id=h>h1</td></tr></table>";
  const TCase cases[] = {
      // Rows two and three: the table, the cols, those rows and their
      // selected cells only.
      {"d", "g",
       "<table id=\"t\"><col/><col/><col/><tr id=\"r1\"><td id=\"d\">d1</td><td colspan=\"2\" id=\"e\">e &amp; "
       "f</td></tr><tr id=\"r2\"><td id=\"f\">f1</td><td id=\"g\">g<b>1</b></td></tr></table>"},
      // One row: the first cell's row comes before it in document order
      // but is still written.
      {"b", "c", "<table id=\"t\"><col/><col/><col/><tr id=\"r0\"><td id=\"b\">b1</td><td id=\"c\">c1</td></tr></table>"},
  };
  Load(page);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.From) + "-" + c.To);
    Drag(c.From, c.To);
    ASSERT_TRUE(Sel().CellMode);
    EXPECT_EQ(WideToUtf8(Doc->GetSelectedHTML()), c.Html);
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A cell range painted on the Qt canvas with the Liberation fonts: the
// selected cells are tinted whole, their text is not tinted twice, and the
// cells outside the rectangle stay white.
class CellSelectionGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_F(CellSelectionGolden, CellRangeIsHighlighted) {
  const std::string page =
      "<html><head><style>body{margin:8px;font:14px 'Liberation Sans';color:#202020}"
      "td{border:1px solid #888;padding:3px 6px}</style></head><body>"
      "<table id=t><tr><td>one</td><td>two</td><td>three</td></tr>"
      "<tr><td>four</td><td id=from>five</td><td>six</td></tr>"
      "<tr><td>seven</td><td colspan=2>eight and nine</td></tr>"
      "<tr><td>ten</td><td>eleven</td><td id=to>twelve</td></tr></table></body></html>";
  std::unique_ptr<THtDocument> doc = test::LoadPage(page);
  test::PaintPage(*doc, 240, 140);  // lays the table out
  auto textIn = [&](const char16_t* Id) -> TElement* {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && e->GetId() == Id) return e->NextElement();
    return nullptr;
  };
  TDocSelection& s = doc->Selection;
  s.SetStart(textIn(u"from"), 2);
  s.SetEnd(textIn(u"to"), 3);
  ASSERT_TRUE(s.CellMode);
  EXPECT_EQ(s.GetRowCount(), 3);
  EXPECT_EQ(s.GetColCount(), 2);
  test::ExpectGolden(test::PaintPage(*doc, 240, 140), "table_cell_selection.png");
}

}  // namespace
}  // namespace ht
