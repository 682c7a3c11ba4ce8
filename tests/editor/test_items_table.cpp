// The table and border items headless: the table grid previews the hovered
// size around the caret's paragraph and inserts it on a click; with cells
// selected it edits that table; the border editor writes its CSS per side,
// "none" for the others, padding and radius (9 and more as 50 %), one undo
// step per click; merge and cell alignment only in cell selections.
#include "tests/editor/items_test_util.h"

namespace ht::edittest {
namespace {

using TableItems = ItemsTest;

// The grid cell of the drop-down at (Row, Col), 0-based.
TElement* ItGridCell(THtDocument* D, int Row, int Col) {
  TElement* grid = D->GetElementById(D, u"main");
  int r = 0;
  for (TElement* e = grid ? grid->NextElement() : nullptr; e && e->IsDescendantOf(grid); e = e->NextElement()) {
    if (e->IsTextNode() || e->Tag != u"tr") continue;
    if (r++ != Row) continue;
    int c = 0;
    for (TElement* td = TElement::From(e->FirstElementChild()); td; td = td->NextSiblingElement())
      if (!td->IsTextNode() && td->Tag == u"td" && c++ == Col) return td;
  }
  return nullptr;
}

int ItCheckedCells(THtDocument* D) {
  int n = 0;
  for (TElement* e = D->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && e->Tag == u"td" && e->GetStyle() &&
        e->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcChecked))
      ++n;
  return n;
}

std::string ItStyle(TElement* E) { return WideToUtf8(WString(E->GetStyleAttr())); }

TEST_F(TableItems, GridHoverPreviewsATableAndAClickInsertsIt) {
  Start("<p>He|llo</p><p>Next</p>");
  const std::string before = Html();
  auto* item = ShowItem(THtEditContextAddTable::Class());
  EXPECT_NE(WideToUtf8(Bar->GetShownHTML()).find("title=\"Insert table\""), std::string::npos);
  THtDocument* list = Click(item);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(ItGridCell(list, 7, 9), nullptr);
  // Row 3, column 4: "4 x 3", 12 cells checked, a 3 x 4 table around the
  // paragraph whose text is in the first cell.
  Hover(item, ItGridCell(list, 2, 3));
  EXPECT_EQ(WideToUtf8(Id(list, u"title")->GetInnerText()), "4 x 3");
  EXPECT_EQ(ItCheckedCells(list), 12);
  const std::string shown = Html();
  auto count = [](const std::string& S, const std::string& What) {
    size_t n = 0;
    for (size_t at = S.find(What); at != std::string::npos; at = S.find(What, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(shown, "<tr>"), 3u) << shown;
  EXPECT_EQ(count(shown, "<td"), 12u) << shown;
  EXPECT_NE(shown.find("<td>Hello</td>"), std::string::npos) << shown;
  EXPECT_NE(shown.find("width: 100%"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("<p>Hello</p>"), std::string::npos);
  // Another cell replaces the preview.
  Hover(item, ItGridCell(list, 0, 1));
  EXPECT_EQ(count(Html(), "<td"), 2u) << Html();
  EXPECT_EQ(ItCheckedCells(list), 2);
  EXPECT_EQ(WideToUtf8(Id(list, u"title")->GetInnerText()), "2 x 1");
  // Closing without a click removes it.
  item->HideSubPanel();
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Undos(), 0);
  // A click keeps the table as one undo step.
  list = Click(item);
  Hover(item, ItGridCell(list, 1, 1));
  Choose(item, ItGridCell(list, 1, 2));
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_EQ(count(Html(), "<td"), 6u) << Html();
  EXPECT_NE(Html().find("<td>Hello</td>"), std::string::npos) << Html();
  EXPECT_EQ(Undos(), 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(TableItems, SelectedTableGetsItsProperties) {
  Load("<table id=t><tr><td>x</td><td>y</td></tr></table><p>z</p>");
  Editor.SetCaret(Text(1), 1, true, false);
  Doc->Selection.SetStart(Text(0), 1);
  Doc->Selection.SetEnd(Text(1), 1);
  ASSERT_TRUE(Doc->Selection.CellMode);
  const std::string before = Html();
  auto* item = static_cast<THtEditContextAddTable*>(ShowItem(THtEditContextAddTable::Class()));
  EXPECT_EQ(item->Table, ById("t"));
  THtDocument* list = Click(item);
  ASSERT_NE(list, nullptr);
  EXPECT_NE(WideToUtf8(Bar->GetShownHTML()).find("title=\"Table properties\""), std::string::npos);
  EXPECT_EQ(Id(list, u"main"), nullptr);
  Choose(item, Id(list, u"w75"));
  EXPECT_EQ(WideToUtf8(WString(ById("t")->GetAttribute(u"width"))), "75%");
  EXPECT_NE(ItStyle(ById("t")).find("width: 75%"), std::string::npos) << ItStyle(ById("t"));
  EXPECT_EQ(Undos(), 1);
  // Border width 2 and spacing 0: another step; the list stays open.
  Choose(item, Id(list, u"s2"));
  EXPECT_EQ(WideToUtf8(WString(ById("t")->GetAttribute(u"border"))), "2");
  EXPECT_EQ(Undos(), 2);
  EXPECT_TRUE(item->IsSubPanelVisible());
  item->HideSubPanel();
  EXPECT_EQ(WideToUtf8(WString(ById("t")->GetAttribute(u"border"))), "2");
  Editor.Undo();
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(TableItems, BorderEditorWritesSidesPaddingAndRadius) {
  Load("<p>ab<img id=i style=\"width:30px;height:20px\">cd</p>");
  Editor.SetCaret(ById("i"), 1, true, false);
  const std::string before = Html();
  auto* item = static_cast<THtEditContextBorder*>(ShowItem(THtEditContextBorder::Class()));
  EXPECT_EQ(item->Target, ById("i"));
  EXPECT_EQ(item->Sides, 0u);
  EXPECT_NE(WideToUtf8(Bar->GetShownHTML()).find("border:dotted silver 1px;"), std::string::npos);
  THtDocument* panel = Click(item);
  ASSERT_NE(panel, nullptr);
  // The left box on a picture without a border.
  Choose(item, Id(panel, u"left"));
  EXPECT_EQ(item->Sides, 8u);
  EXPECT_EQ(WideToUtf8(item->BorderCSS()),
            "border-top: none;border-right: none;border-bottom: none;border-left:  solid #000000 1px;"
            "padding: 0px 0px;border-radius: 0px;");
  EXPECT_NE(ItStyle(ById("i")).find("border-left: solid #000000 1px"), std::string::npos) << ItStyle(ById("i"));
  EXPECT_NE(ItStyle(ById("i")).find("border-top: none"), std::string::npos);
  EXPECT_EQ(Undos(), 1);
  // The same box again (now checked) takes the side away.
  Choose(item, Id(panel, u"left"));
  EXPECT_EQ(item->Sides, 0u);
  EXPECT_NE(ItStyle(ById("i")).find("border-left: none"), std::string::npos) << ItStyle(ById("i"));
  EXPECT_EQ(Undos(), 2);
  // Radius 9 is a circle; 7 stays 7 px until "+2" makes it 9.
  Choose(item, Id(panel, u"all"));
  Choose(item, Id(panel, u"r5"));
  EXPECT_NE(WideToUtf8(item->BorderCSS()).find("border-radius: 50%;"), std::string::npos);
  Choose(item, Id(panel, u"r4"));
  EXPECT_NE(WideToUtf8(item->BorderCSS()).find("border-radius: 7px;"), std::string::npos);
  Choose(item, Id(panel, u"rp"));
  EXPECT_NE(WideToUtf8(item->BorderCSS()).find("border-radius: 50%;"), std::string::npos);
  EXPECT_NE(ItStyle(ById("i")).find("border-radius: 50%"), std::string::npos);
  // Width 3, then the dotted line (width 1), a swatch colour.
  Choose(item, Id(panel, u"s3"));
  Choose(item, Id(panel, u"d1"));
  Choose(item, Id(panel, u"c"));
  EXPECT_TRUE(WideToUtf8(item->BorderCSS()).starts_with("border-top:  dotted #ffffff 1px;")) << WideToUtf8(item->BorderCSS());
  EXPECT_EQ(Undos(), 9);
  for (int i = 0; i < 9; ++i) Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(TableItems, PaddingOfAListKeepsItsIndentation) {
  Start("<ul><li>o|ne</li></ul>");
  Doc->Selection.SetStart(Text(0), 1);
  Doc->Selection.SetEnd(Text(0), 4);
  auto* item = static_cast<THtEditContextBorder*>(ShowItem(THtEditContextBorder::Class()));
  // The list item is the block; a padding choice on the list itself.
  item->Target = TElement::From(Text(0)->FindAncestor(u"ul"));
  item->Padding = 5;
  item->Sides = 15;
  EXPECT_NE(WideToUtf8(item->BorderCSS()).find("padding-top:5px;padding-right:5px;padding-bottom:5px;"),
            std::string::npos);
  EXPECT_EQ(WideToUtf8(item->BorderCSS()).find("padding:"), std::string::npos);
}

TEST_F(TableItems, CellButtonsOnlyInCellSelections) {
  Load("<table><tr><td>x</td><td>y</td></tr></table>");
  Editor.SetCaret(Text(0), 1, true, false);
  THtEditContextPanel p(&Editor, nullptr);
  p.AddItem(THtEditContextMergeCells::Class())
      .AddItem(THtEditContexAlignTop::Class())
      .AddItem(THtEditContexAlignMiddle::Class())
      .AddItem(THtEditContexAlignBottom::Class())
      .AddItem(THtEditContextBorder::Class());
  WString html = p.BuildHTML({});
  EXPECT_EQ(html.find(u"mergecells"), WString::npos);
  EXPECT_EQ(html.find(u"alignmiddle"), WString::npos);
  EXPECT_NE(html.find(u"id=\"border\""), WString::npos);
  Editor.SetCaret(Text(1), 1, true, false);
  Doc->Selection.SetStart(Text(0), 1);
  Doc->Selection.SetEnd(Text(1), 1);
  ASSERT_TRUE(Doc->Selection.CellMode);
  html = p.BuildHTML({});
  for (const char16_t* id : {u"mergecells", u"aligntop", u"alignmiddle", u"alignbottom"})
    EXPECT_NE(html.find(id), WString::npos) << WideToUtf8(id);
  const std::string before = Html();
  p.ShowAt(0, 0, nullptr);
  p.ElementClick(p.GetDocument()->GetElementById(p.GetDocument(), u"alignbottom"), 1, 0);
  EXPECT_NE(Html().find("vertical-align: bottom"), std::string::npos) << Html();
  EXPECT_EQ(Undos(), 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

}  // namespace
}  // namespace ht::edittest
