// The live-preview drop-downs headless: every hovered choice shows in the
// document at once and closing the drop-down gives the document back byte
// for byte with no undo entry; a click is one undo step. List styles, the
// 15 font sizes, the short and expanded font lists, line spacing, letter
// case and the indentation buttons.
#include <algorithm>

#include "tests/editor/items_test_util.h"

namespace ht::edittest {
namespace {

using PreviewItems = ItemsTest;

// Changes ASCII letters alone: "A" (65) becomes "a" (97). Bytes of longer UTF-8 characters fall
// outside the range and stay as they are.
std::string ItLowerCase(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return S;
}

TEST_F(PreviewItems, ListStylePreviewsEveryTypeAndRollsBack) {
  Start("<ul><li>O|ne</li><li>Two</li></ul><p>After</p>");
  const std::string before = Html();
  auto* item = ShowItem(THtEditContextListStyle::Class());
  // The first click opens the drop-down and returns its document; a second click on the same
  // button closes it.
  THtDocument* list = Click(item);
  ASSERT_NE(list, nullptr);
  const auto choices = With(list, u"listtype");
  ASSERT_EQ(choices.size(), 9u);
  // Hovering lower-roman on a bulleted list: an ol numbered that way.
  Hover(item, With(list, u"listtype", u"lower-roman")[0]);
  // The choice changes the tag too: a numbered type turns the ul into an ol.
  EXPECT_NE(Html().find("<ol style=\"list-style-type: lower-roman\"><li>One</li>"), std::string::npos) << Html();
  // A hover inside a sample reaches its choice.
  Hover(item, choices[1]->FirstElementChild() ? TElement::From(choices[1]->FirstElementChild()) : choices[1]);
  // The list is a ul again with the circle style alone, so the roman preview was taken back before
  // this one was applied.
  EXPECT_NE(Html().find("<ul style=\"list-style-type: circle\">"), std::string::npos) << Html();
  // Runs through all nine choices without closing in between, so the close below has to remove the
  // last preview with nothing left over from the earlier ones.
  for (TElement* c : choices) Hover(item, c);
  Click(item);  // closes
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Undos(), 0);
  // A click: one step.
  list = Click(item);
  // Previews square before choosing decimal. The single undo step afterwards shows that the hover
  // did not add one of its own.
  Hover(item, With(list, u"listtype", u"square")[0]);
  Choose(item, With(list, u"listtype", u"decimal")[0]);
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_NE(Html().find("<ol style=\"list-style-type: decimal\">"), std::string::npos) << Html();
  EXPECT_EQ(Undos(), 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(PreviewItems, FontSizesPreviewAndOneClickStepKeepsTheFocusInTheEditor) {
  Load("<p>Hello world</p>");
  // Text node 0, positions 1 to 6, which is "Hello".
  Select(0, 1, 6);
  const std::string before = Html();
  int focused = 0;
  // Counts how often the editor is handed the keyboard focus. The callback refers to a local, so
  // it is valid just within this test.
  ContextFocusEditor() = [&](THtmlEditorCore&) { ++focused; };
  auto* item = ShowItem(THtEditContextFontSize::Class());
  THtDocument* list = Click(item);
  ASSERT_NE(list, nullptr);
  const auto sizes = With(list, u"size");
  std::vector<std::string> got;
  for (TElement* e : sizes) got.push_back(WideToUtf8(WString(e->GetAttribute(u"size"))));
  EXPECT_EQ(got, (std::vector<std::string>{"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                                           "28", "36", "48"}));
  // Index 13 is the fourteenth size, 36: a sample is drawn in the size it stands for.
  EXPECT_EQ(WideToUtf8(WString(sizes[13]->GetStyleAttr())), "font-size: 36pt");
  for (TElement* e : sizes) {
    Hover(item, e);
    // Compared with the opening text, not with the hover before it.
    EXPECT_NE(Html(), before);
  }
  item->HideSubPanel();
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Undos(), 0);
  list = Click(item);
  Hover(item, With(list, u"size", u"9")[0]);
  Choose(item, With(list, u"size", u"24")[0]);
  // The count covers the first round as well, so hovering and closing without a choice did not
  // move the focus; the click did.
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(Undos(), 1);
  EXPECT_NE(Html().find("24pt"), std::string::npos) << Html();
  // The button shows the size at the selection once the choice is applied.
  EXPECT_EQ(ButtonText(item), "24");
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(PreviewItems, FontSizeBoxTakesATypedSize) {
  Load("<p>Hello world</p>");
  Select(0, 1, 6);
  const std::string before = Html();
  int focused = 0;
  ContextFocusEditor() = [&](THtmlEditorCore&) { ++focused; };
  auto* item = ShowItem(THtEditContextFontSize::Class());
  // Closed, the box takes no keys: they are the document's.
  EXPECT_FALSE(item->Panel->TypeKey(u'2'));
  ASSERT_NE(Click(item), nullptr);
  // Ctrl+A, digits and Backspace show in the box; letters are swallowed.
  for (char16_t k : std::u16string(u"\x01" u"2x5\b0")) EXPECT_TRUE(item->Panel->TypeKey(k));
  // The box goes from all selected to "2", ignores the x, then "25", "2" and "20". The literal
  // above is split after \x01 because a hex escape would otherwise swallow the following 2 as a
  // digit.
  EXPECT_EQ(ButtonText(item), "20");
  // Typing does not preview, unlike hovering; the document waits for Enter.
  EXPECT_EQ(Html(), before);
  // Enter applies it as one step and gives the keyboard back.
  EXPECT_TRUE(item->Panel->TypeKey(13));
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_NE(Html().find("font-size: 20pt"), std::string::npos) << Html();
  // The keys went to the box, so the text of the document is still there and merely styled.
  EXPECT_NE(Html().find("world"), std::string::npos) << Html();
  EXPECT_EQ(ButtonText(item), "20");
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(Undos(), 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  // Closing the list forgets a typed size.
  Click(item);
  item->Panel->TypeKey(u'7');
  item->HideSubPanel();
  // HideSubPanel drops the typed text without applying it, so the button returns to the size of
  // the selection.
  EXPECT_NE(ButtonText(item), "7");
  EXPECT_EQ(Html(), before);
}

TEST_F(PreviewItems, FontListShortAndExpanded) {
  // Plain byte order would put "Zeta" before "alpha", since capitals come first. Mixing the cases
  // shows why the list is compared ignoring case.
  Load("<p style=\"font-family: Zeta\">Hello <span style=\"font-family: fontawesome\">x</span> "
       "<span style=\"font-family: alpha\">world</span></p>");
  Select(0, 1, 6);
  const std::string before = Html();
  auto* item = ShowItem(THtEditContextFont::Class());
  THtDocument* list = Click(item);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> names;
  for (TElement* e : With(list, u"name")) names.push_back(WideToUtf8(WString(e->GetAttribute(u"name"))));
  // The six standard names, sorted ignoring case, never "fontawesome".
  for (const char* n : {"Arial", "Calibri", "Courier New", "Tahoma", "Times New Roman", "Verdana"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& A, const std::string& B) {
    return ItLowerCase(A) < ItLowerCase(B);
  }));
  // Lower-cased first, so no other spelling of the icon font slips through.
  for (const std::string& n : names) EXPECT_NE(ItLowerCase(n), "fontawesome");
  EXPECT_LE(names.size(), 14u);
  // Must exist, as the test chooses it further down.
  ASSERT_NE(Id(list, u"expand"), nullptr);
  // Hover previews; closing rolls back.
  Hover(item, With(list, u"name", u"Verdana")[0]);
  EXPECT_NE(Html().find("Verdana"), std::string::npos);
  item->HideSubPanel();
  EXPECT_EQ(Html(), before);
  // "..." lists every installed font (none here) and keeps the list open.
  list = Click(item);
  Choose(item, Id(list, u"expand"));
  ASSERT_TRUE(item->IsSubPanelVisible());
  // The item comes back as a base class pointer; the cast gives null if something other than the
  // font list stands first.
  auto* fontList = dynamic_cast<THtEditContextFontList*>(item->SubPanel->GetItem(0));
  ASSERT_NE(fontList, nullptr);
  EXPECT_TRUE(fontList->Expanded);
  // The document is fetched again through SubPanel instead of using list, because expanding may
  // have rebuilt it. The "..." entry is gone once the list is expanded.
  EXPECT_EQ(Id(item->SubPanel->GetDocument(), u"expand"), nullptr);
  item->HideSubPanel();
  EXPECT_EQ(Html(), before);
}

TEST_F(PreviewItems, LineSpacingValuesAndButtonText) {
  // The value is the spacing times 1.2: 1,15 gives 1.38 and 3,0 gives 3.6. Trailing zeros are
  // dropped, so 2,5 gives "3". A comma and a point are both accepted, as the two forms of 1.5
  // show.
  for (auto [choice, value] : {std::pair{u"1,0", "1.2"}, {u"1,15", "1.38"}, {u"1,5", "1.8"}, {u"2,0", "2.4"},
                               {u"2,5", "3"}, {u"3,0", "3.6"}, {u"1.5", "1.8"}})
    EXPECT_EQ(WideToUtf8(ContextLineHeightValue(choice)), value) << WideToUtf8(choice);
  Load("<p id=a style=\"line-height: 1.8\">a</p><p id=b style=\"line-height: 150%\">b</p>"
       "<p id=c style=\"line-height: 20px\">c</p><p id=d style=\"line-height: 1.38\">d</p>");
  // The way back divides a plain number by 1.2: 1.8 / 1.2 is 1.5.
  EXPECT_EQ(WideToUtf8(ContextLineSpacingText(ById("a"))), "1.5");
  // A percentage is read directly, without the 1.2: 150% is 1.5.
  EXPECT_EQ(WideToUtf8(ContextLineSpacingText(ById("b"))), "1.5");
  // A fixed length such as 20px has no matching factor and shows as 1.0.
  EXPECT_EQ(WideToUtf8(ContextLineSpacingText(ById("c"))), "1.0");
  EXPECT_EQ(WideToUtf8(ContextLineSpacingText(ById("d"))), "1.15");

  Start("<p>One| two</p><p>Three</p>");
  const std::string before = Html();
  auto* item = ShowItem(THtEditContextLineHeight::Class());
  THtDocument* list = Click(item);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(With(list, u"lineheight").size(), 6u);
  Hover(item, With(list, u"lineheight", u"1,15")[0]);
  // With a caret and no selection the spacing goes to the caret's paragraph; "Three" stays
  // untouched.
  EXPECT_EQ(Html(), "<body><p style=\"line-height: 1.38\">One two</p><p>Three</p></body>");
  // The choice is written with a comma, but the button shows a point, and it follows the preview
  // before anything is chosen.
  EXPECT_EQ(ButtonText(item), "1.15");
  Hover(item, With(list, u"lineheight", u"3,0")[0]);
  // The second hover replaces the first value instead of adding to it.
  EXPECT_EQ(Html(), "<body><p style=\"line-height: 3.6\">One two</p><p>Three</p></body>");
  item->HideSubPanel();
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Undos(), 0);
  list = Click(item);
  Choose(item, With(list, u"lineheight", u"1,5")[0]);
  EXPECT_EQ(Html(), "<body><p style=\"line-height: 1.8\">One two</p><p>Three</p></body>");
  EXPECT_EQ(Undos(), 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(PreviewItems, LetterCaseAlwaysStartsFromTheOpeningText) {
  Load("<p>hello World. next</p>");
  // The text has 17 characters, so position 18 lies behind the last one and everything is
  // selected.
  Select(0, 1, 18);
  const std::string before = Html();
  auto* item = ShowItem(THtEditContextTextCase::Class());
  THtDocument* list = Click(item);
  ASSERT_NE(list, nullptr);
  Hover(item, With(list, u"textcase", u"1")[0]);
  EXPECT_EQ(Html(), "<body><p>hello world. next</p></body>");
  Hover(item, With(list, u"textcase", u"2")[0]);
  EXPECT_EQ(Html(), "<body><p>HELLO WORLD. NEXT</p></body>");
  // Title case of the opening text, not of the upper-cased one.
  Hover(item, With(list, u"textcase", u"3")[0]);
  EXPECT_EQ(Html(), "<body><p>Hello World. Next</p></body>");
  item->HideSubPanel();
  // Upper case loses which letters were capitals, so the W of "World" cannot be worked out from a
  // preview. It has to come back from the opening text.
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Undos(), 0);
  list = Click(item);
  // Lower case is previewed first so that the click must start from the opening text too and still
  // leave one step.
  Hover(item, With(list, u"textcase", u"1")[0]);
  Choose(item, With(list, u"textcase", u"2")[0]);
  EXPECT_EQ(Html(), "<body><p>HELLO WORLD. NEXT</p></body>");
  EXPECT_EQ(Undos(), 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(PreviewItems, IndentButtonsAndCellSelections) {
  Start("<p>Para|graph</p>");
  const std::string before = Html();
  auto* inc = ShowItem(THtEditContextIncreaseIndent::Class());
  Click(inc);
  // Only the start is compared, since the blockquote may carry attributes. The next check shows
  // that it took the place of the paragraph and does not wrap it.
  EXPECT_TRUE(Html().starts_with("<body><blockquote")) << Html();
  EXPECT_NE(Html().find(">Paragraph</blockquote></body>"), std::string::npos) << Html();
  EXPECT_EQ(Undos(), 1);
  auto* dec = ShowItem(THtEditContextDecreaseIndent::Class());
  Click(dec);
  // Decreasing the indent turns the blockquote back into the paragraph by itself, without an undo.
  EXPECT_EQ(Html(), before);
  // A cell selection has no list style, indentation or text style buttons.
  Load("<table><tr><td>x</td><td>y</td></tr></table>");
  Editor.SetCaret(Text(1), 1, true, false);
  // The start lies in the first cell and the end in the second; a selection across cells switches
  // to cell mode, which the rest of the test depends on.
  Doc->Selection.SetStart(Text(0), 1);
  Doc->Selection.SetEnd(Text(1), 1);
  ASSERT_TRUE(Doc->Selection.CellMode);
  THtEditContextPanel p(&Editor, nullptr);
  p.AddItem(THtEditContextListStyle::Class())
      .AddItem(THtEditContextIncreaseIndent::Class())
      .AddItem(THtEditContextDecreaseIndent::Class())
      .AddItem(THtEditContextTextStyle::Class())
      .AddItem(THtEditContextFontSize::Class());
  // BuildHTML gives the markup without showing the panel, so the offered buttons can be read from
  // the string.
  const WString html = p.BuildHTML({});
  // "list" is searched with its whole attribute because the bare word could also occur elsewhere
  // in the markup.
  for (const char16_t* id : {u"id=\"list\"", u"increase-indent", u"decrease-indent", u"textstyle"})
    EXPECT_EQ(html.find(id), WString::npos) << WideToUtf8(id);
  // The font size stays available for cells, which also proves that the panel did not simply come
  // out empty.
  EXPECT_NE(html.find(u"id=\"fontsize\""), WString::npos);
}

TEST_F(PreviewItems, ButtonFragments) {
  Load("<p>x</p>");
  THtEditContextPanel p(&Editor, nullptr);
  p.AddItem(THtEditContextListStyle::Class())
      .AddItem(THtEditContextFontSize::Class())
      .AddItem(THtEditContextFont::Class())
      .AddItem(THtEditContextLineHeight::Class())
      .AddItem(THtEditContextTextCase::Class());
  const std::string html = WideToUtf8(p.BuildHTML({}));
  // Neighbouring literals join into one string and a comma ends a piece, so a lost comma would
  // merge two buttons into text that is never found. There are five pieces, one for each item
  // added above.
  for (const char* piece :
       {"<div id=\"list\" style=\"text-align:left;min-width:18px\" class=\"ecbutton down fade\" title=\"List style\">"
        "<svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" "
        "d=\"M6,3.5 h8 M6,9 h8 M6,14.5 h8\"/><circle x=\"2\" y=\"3\" r=\"1.4\" fill=\"windowtext\"/>",
        "<div id=\"fontsize\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 24px;\">10"
        "</div>",
        "<div id=\"font\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 110px; "
        "text-align: left; \"><div class=\"fontname\">&nbsp;</div></div>",
        "<div id=\"lineheight\" class=\"ecbutton down fade\" title=\"Line spacing\" style=\"min-width: 36px; "
        "padding-left: 3px;\"><svg width=\"10\" height=\"12\">",
        "<div id=\"textcase\" class=\"ecbutton down fade\" title=\"Text case\" style=\"min-width: 18px; "
        "padding-left: 3px;\">Aa</div>"})
    EXPECT_NE(html.find(piece), std::string::npos) << piece;
}

}  // namespace
}  // namespace ht::edittest
