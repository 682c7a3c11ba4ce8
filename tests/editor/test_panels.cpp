// The context panel framework headless: the panel's HTML from its items
// (duplicates, leading and doubled separators, pictures at the caret),
// button clicks routed by id, active states, the colour drop-down's live
// preview (rolled back exactly on close, one undo step on a click), the
// texts through a translation table and the palette's swatches.
#include "document/htresource.h"
#include "editor/htmledit_panelitems.h"
#include "markup/htxml.h"
#include "tests/editor/editor_test_util.h"

namespace ht::edittest {
namespace {

// The fixture runs a context panel against the headless editor. A test loads HTML, fills a panel
// through AddItem, and either checks the string from BuildHTML or shows the panel and drives it by
// handing elements, looked up by id, to ElementClick and ElementEnter. The effect is then read
// from the edited document and the undo stack, so panel and test must work on the same Editor.
class PanelTest : public EditorTest {
 protected:
  // The panel holds a plain pointer to the fixture's Editor. Panels are locals of a test body, so
  // they are gone before the fixture is.
  std::unique_ptr<THtEditContextPanel> NewPanel() { return std::make_unique<THtEditContextPanel>(&Editor, nullptr); }
  // The ids of the elements in the shown panel document, in order.
  static std::vector<std::string> Ids(THtDocument* D) {
    std::vector<std::string> out;
    for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement())
      if (!e->IsTextNode() && !e->GetId().empty()) out.push_back(WideToUtf8(WString(e->GetId())));
    return out;
  }
  // Gives null for an id that is not in the document. Most callers use the result at once, so the
  // id must belong to an item that is shown.
  static TElement* ElementById(THtDocument* D, const char* Id) { return D->GetElementById(D, Utf8ToWide(Id)); }
  // Offsets are one-based and To stands after the last selected character: 1 to 6 in "Hello world"
  // covers "Hello". Nth counts text nodes from zero.
  void SelectText(int Nth, int32_t From, int32_t To) {
    Doc->Selection.SetStart(Text(Nth), From);
    Doc->Selection.SetEnd(Text(Nth), To);
    Editor.SetCaret(Text(Nth), To, true, false);
    // The ends are written a second time so that the requested selection holds whatever SetCaret
    // did to it.
    Doc->Selection.SetStart(Text(Nth), From);
    Doc->Selection.SetEnd(Text(Nth), To);
  }
};

TEST_F(PanelTest, AddItemAndBuildHTMLSkipRepeatsAndLeadingSeparators) {
  Load("<p>Hello</p>");
  auto p = NewPanel();
  p->AddItem(THtEditContextSpace::Class())  // nothing yet: dropped
      .AddItem(THtEditContextLineBreak::Class())
      .AddItem(THtEditContexBold::Class())
      .AddItem(THtEditContexBold::Class())  // same class twice
      .AddItem(THtEditContextLineBreak::Class())
      .AddItem(THtEditContextSpace::Class())  // after a line break
      .AddItem(THtEditContextItalic::Class())
      .AddItem(THtEditContextSpace::Class())
      .AddItem(THtEditContextClearFormat::Class())  // unavailable: empty selection
      .AddItem(THtEditContextSpace::Class())
      .AddItem(THtEditContextUnderline::Class());
  // Seven of the eleven calls leave an item: bold, break, italic, space, clear format, space,
  // underline. An item that is merely unavailable stays in the list and is left out by BuildHTML,
  // since its availability depends on the selection at that moment.
  ASSERT_EQ(p->GetCount(), 7);
  const WString html = p->BuildHTML({});
  EXPECT_EQ(html.find(u"clearformat"), WString::npos);
  // The two separators around the unavailable item are written once.
  const WString body = html.substr(html.find(u"</style>"));
  // The comparison starts at the end of the style block, so style sheet edits do not disturb it,
  // while a changed attribute order or class name in a button does.
  EXPECT_EQ(body,
            u"</style><div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div><br/>"
            u"<div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div><div class=\"spacer\"> </div>"
            u"<div id=\"underline\" class=\"ecbutton fade\"><u>U</u></div>");
  EXPECT_TRUE(html.starts_with(u"<style>body {background: none; color:windowtext; margin: 0; padding: 0; font-family"));
}

TEST_F(PanelTest, PictureAtTheCaretLeavesOnlyItemsThatApply) {
  Load("<p>ab<img style=\"width:30px;height:20px\">cd</p>");
  TElement* img = nullptr;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (e->Tag == u"img") img = e;
  ASSERT_NE(img, nullptr);
  // The caret sits on the picture element itself and not in a text node, which is what makes the
  // text items drop out below.
  Editor.SetCaret(img, 1, true, false);
  auto p = NewPanel();
  p->AddItem(THtEditContexBold::Class())
      .AddItem(THtEditContexAlignLeft::Class())
      .AddItem(THtEditContexAlignCenter::Class())
      .AddItem(THtEditContexAlignRight::Class())
      .AddItem(THtEditContexAlignFull::Class())
      .AddItem(THtEditContextSpace::Class())
      .AddItem(THtEditContextTextColor::Class());
  const WString html = p->BuildHTML({});
  EXPECT_EQ(html.find(u"id=\"bold\""), WString::npos);
  EXPECT_EQ(html.find(u"id=\"textcolor\""), WString::npos);
  // Each alignment item decides for itself: with this picture left and right go, centre and
  // justify stay.
  EXPECT_EQ(html.find(u"id=\"left\""), WString::npos);
  EXPECT_EQ(html.find(u"id=\"right\""), WString::npos);
  EXPECT_NE(html.find(u"id=\"center\""), WString::npos);
  EXPECT_NE(html.find(u"id=\"justify\""), WString::npos);
  // The separator is written although the item after it is unavailable, so a trailing separator is
  // not trimmed the way a leading or doubled one is.
  EXPECT_NE(html.find(u"class=\"spacer\""), WString::npos);
}

TEST_F(PanelTest, DockedAlignmentButtonsNeedAWideEditor) {
  Load("<p>Hello</p>");
  // Only the two sides of the limit are tested: 800 hides both buttons and 1200 shows both. The
  // exact width at which they appear is not pinned down.
  for (const auto& [width, shown] : {std::pair{800, false}, std::pair{1200, true}}) {
    Editor.ClientWidth = width;
    // A new panel for each width, so nothing kept from the narrow pass can decide the wide one.
    auto p = NewPanel();
    p->Compact = true;
    p->AddItem(THtEditContexAlignLeft::Class()).AddItem(THtEditContexAlignCenter::Class());
    const WString html = p->BuildHTML({});
    EXPECT_EQ(html.find(u"id=\"left\"") != WString::npos, shown) << width;
    EXPECT_EQ(html.find(u"id=\"center\"") != WString::npos, shown) << width;
  }
}

TEST_F(PanelTest, ButtonsActOnTheSelectionAndShowTheirState) {
  Load("<p>Hello world</p>");
  auto p = NewPanel();
  p->AddItem(THtEditContexBold::Class()).AddItem(THtEditContexSup::Class()).AddItem(THtEditContexSub::Class());
  p->ShowAt(100, 100, nullptr);
  THtDocument* pd = p->GetDocument();
  ASSERT_NE(pd, nullptr);
  EXPECT_EQ(Ids(pd), (std::vector<std::string>{"bold", "sup", "sub"}));
  // The selection is made after the panel is shown, so the click has to act on the selection of
  // that moment.
  SelectText(0, 1, 6);
  p->ElementClick(ElementById(pd, "bold"), 1, 0);
  EXPECT_EQ(Html(), "<body><p><b>Hello</b> world</p></body>");
  // The caret is in the bold text now: the button is active.
  EXPECT_TRUE(ElementById(pd, "bold")->HasClass(u"active"));
  Editor.Undo();
  EXPECT_EQ(Html(), "<body><p>Hello world</p></body>");
  // Superscript over subscripted text takes the subscript off first.
  Load("<p>a<sub>bc</sub>d</p>");
  // This destroys the first panel. pd came from it, so from here on the document is asked for
  // afresh.
  p = NewPanel();
  p->AddItem(THtEditContexSup::Class()).AddItem(THtEditContexSub::Class());
  p->ShowAt(0, 0, nullptr);
  // Text 1 is the subscripted "bc", and offsets 1 to 3 cover all of it.
  SelectText(1, 1, 3);
  EXPECT_TRUE(ElementById(p->GetDocument(), "sub") != nullptr);
  // The selection moved without the panel taking part, so the states are refreshed by hand. After
  // a click, as below, no such call is needed.
  p->UpdateStates();
  EXPECT_TRUE(ElementById(p->GetDocument(), "sub")->HasClass(u"active"));
  p->ElementClick(ElementById(p->GetDocument(), "sup"), 1, 0);
  EXPECT_EQ(Html(), "<body><p>a<sup>bc</sup>d</p></body>");
  EXPECT_TRUE(ElementById(p->GetDocument(), "sup")->HasClass(u"active"));
  EXPECT_FALSE(ElementById(p->GetDocument(), "sub")->HasClass(u"active"));
}

TEST_F(PanelTest, MissingElementRaisesWithTheItemId) {
  Load("<p>Hello</p>");
  auto p = NewPanel();
  p->AddItem(THtEditContexBold::Class());
  p->GetItem(0)->Id = u"nothere";
  EXPECT_THROW(
      {
        try {
          p->ShowAt(0, 0, nullptr);
          // Both ShowAt and GetElement may raise within this block. Setting the id again makes
          // sure that GetElement looks for the missing one if ShowAt got through.
          p->GetItem(0)->Id = u"nothere";
          (void)p->GetItem(0)->GetElement();
        } catch (const EHtmlEditorException& e) {
          // EXPECT_THROW checks only the type, so the message is compared here and the exception
          // is thrown on for the outer check.
          EXPECT_STREQ(e.what(), "Element not found for context item nothere");
          throw;
        }
      },
      EHtmlEditorException);
}

TEST_F(PanelTest, ColourPreviewRollsBackOnCloseAndGivesOneUndoStepOnAClick) {
  Load("<p>Hello world</p>");
  auto p = NewPanel();
  p->AddItem(THtEditContextTextColor::Class());
  p->ShowAt(0, 0, nullptr);
  SelectText(0, 1, 6);
  const std::string before = Html();
  // Later checks compare with this count and not with zero, so steps already on the stack do not
  // matter.
  const int32_t undos = Editor.GetUndoStack().GetCount();
  auto* item = p->GetItem(0);
  THtDocument* pd = p->GetDocument();
  // Open the palette and hover three swatches: each applies at once.
  p->ElementClick(ElementById(pd, "textcolor"), 1, 0);
  ASSERT_TRUE(item->IsSubPanelVisible());
  EXPECT_TRUE(Editor.Previewing);
  EXPECT_TRUE(Doc->HideSelection);
  THtDocument* palette = item->SubPanel->GetDocument();
  std::vector<TElement*> swatches;
  // All swatches share the id "c", so a lookup by id cannot collect them and the tree is walked
  // instead.
  for (TElement* e = palette->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && WStringView(e->GetId()) == u"c") swatches.push_back(e);
  ASSERT_EQ(swatches.size(), 70u);
  // Ten swatches to a row: 3 is row 0, column 3 (1F497D), 15 is row 1, column 5 (F2DCDB) and 61 is
  // row 6, column 1 (FF0000). The last one hovered is the colour expected below.
  for (int i : {3, 15, 61}) {
    item->SubPanel->ElementEnter(swatches[size_t(i)]);
    EXPECT_NE(Html(), before);
  }
  EXPECT_NE(Html().find("color: #ff0000"), std::string::npos);
  // Closing by the button again: exactly as before, no undo entry, the
  // selection painted again.
  p->ElementClick(ElementById(pd, "textcolor"), 1, 0);
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), undos);
  EXPECT_FALSE(Editor.Previewing);
  EXPECT_FALSE(Doc->HideSelection);
  // "Auto" keeps the palette open; hiding the whole panel rolls back too.
  p->ElementClick(ElementById(pd, "textcolor"), 1, 0);
  // The palette was closed in between, so its document is fetched again and the old pointer is not
  // reused.
  palette = item->SubPanel->GetDocument();
  item->SubPanel->ElementEnter(palette->GetElementById(palette, u"c"));
  item->SubPanel->ElementClick(palette->GetElementById(palette, u"auto"), 1, 0);
  EXPECT_TRUE(item->IsSubPanelVisible());
  p->Hide();
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), undos);
  // A swatch click: one undo step whose undo restores the start.
  p->ShowAt(0, 0, nullptr);
  p->ElementClick(ElementById(p->GetDocument(), "textcolor"), 1, 0);
  palette = item->SubPanel->GetDocument();
  std::vector<TElement*> again;
  for (TElement* e = palette->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && WStringView(e->GetId()) == u"c") again.push_back(e);
  // Hovering 1 previews black, then 61 is clicked without being entered first. The clicked colour
  // must win and the black preview must leave neither markup nor an undo step of its own.
  item->SubPanel->ElementEnter(again[1]);
  item->SubPanel->ElementClick(again[61], 1, 0);
  EXPECT_FALSE(item->IsSubPanelVisible());
  // The span covers just "Hello", so the selection made at the start has come through both
  // roll-backs.
  EXPECT_EQ(Html(), "<body><p><span style=\"color: #ff0000\">Hello</span> world</p></body>");
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), undos + 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(PanelTest, PaletteSwatchesAndTextsAsTables) {
  const uint32_t rows[7][10] = {
      {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646},
      {0xF2F2F2, 0x7F7F7F, 0xDDD9C3, 0xC6D9F0, 0xDBE5F1, 0xF2DCDB, 0xEBF1DD, 0xE5E0EC, 0xDBEEF3, 0xFDEADA},
      {0xD8D8D8, 0x595959, 0xC4BD97, 0x8DB3E2, 0xB8CCE4, 0xE5B9B7, 0xD7E3BC, 0xCCC1D9, 0xB7DDE8, 0xFBD5B5},
      {0xBFBFBF, 0x3F3F3F, 0x938953, 0x548DD4, 0x95B3D7, 0xD99694, 0xC3D69B, 0xB2A2C7, 0x92CDDC, 0xFAC08F},
      {0xA5A5A5, 0x262626, 0x494429, 0x17365D, 0x366092, 0x953734, 0x76923C, 0x5F497A, 0x31859B, 0xE36C09},
      {0x7F7F7F, 0x0C0C0C, 0x1D1B10, 0x0F243E, 0x244061, 0x632423, 0x4F6128, 0x3F3151, 0x205867, 0x974806},
      {0xC00000, 0xFF0000, 0xFFC000, 0xFFFF00, 0x92D050, 0x00B050, 0x00B0F0, 0x0070C0, 0x002060, 0x7030C0}};
  const auto swatches = ColorPaletteSwatches();
  ASSERT_EQ(swatches.size(), 70u);
  // The flat index is split by row and column: 61 gives rows[6][1], which is FF0000.
  for (size_t i = 0; i < 70; ++i) EXPECT_EQ(swatches[i], rows[i / 10][i % 10]) << i;
  // In the HTML: every swatch with id "c" and its upper-case colour, in
  // order; the rows, "auto" and "other" with their texts; the title rows
  // empty.
  const std::string html = WideToUtf8(ColorPaletteHTML(nullptr));
  size_t at = 0;
  for (uint32_t c : swatches) {
    char want[64];
    // Six digits with leading zeros, so 0x0070C0 becomes #0070C0. The finished string has 51
    // characters and fits the buffer.
    std::snprintf(want, sizeof want, "<div id=\"c\" style=\"background-color:#%06X\"></div>", unsigned(c));
    // The search resumes at the last hit and not behind it, which proves the order only while
    // neighbours differ. 7F7F7F occurs twice, at 11 and 50, but never side by side.
    at = html.find(want, at);
    ASSERT_NE(at, std::string::npos) << want;
  }
  EXPECT_NE(html.find("id=\"auto\""), std::string::npos);
  EXPECT_NE(html.find(">Auto</div>"), std::string::npos);
  EXPECT_NE(html.find("id=\"other\">Other colors...</div>"), std::string::npos);
  EXPECT_EQ(html.find("Theme colors"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"title\"></div>"), std::string::npos);

  // The texts: names and defaults, and a translation table used by a
  // sub-panel through its top panel.
  const auto texts = ContextPanelTexts();
  ASSERT_EQ(texts.size(), 29u);
  EXPECT_STREQ(texts[0].Name, "hteditcontext.sbackground");
  EXPECT_EQ(WString(texts[0].Default), u"Background");
  EXPECT_EQ(ContextPanelText("hteditcontext.sothercolors"), u"Other colors...");
  EXPECT_EQ(ContextPanelText("hteditcontext.starget"), u"Target:");
  // An unknown name gives an empty text, whereas Translate hands back a text it has no entry for.
  EXPECT_EQ(ContextPanelText("nothing"), u"");

  Load("<p>Hello</p>");
  // The table is declared before the panel, which keeps only a pointer to it, and so outlives it.
  // Its names are in lower case while Translate is asked for "Background", so the lookup must not
  // depend on case.
  const std::unique_ptr<THtXMLNode> table =
      THtXMLNode::CreateXML(u"<strings><s name=\"background\" value=\"Hintergrund\"/>"
                            u"<s name=\"other colors...\" value=\"Weitere Farben...\"/><s name=\"auto\"/></strings>");
  auto p = NewPanel();
  p->AddItem(THtEditContextBGColor::Class());
  EXPECT_EQ(p->Translate(u"Background"), u"Background");  // no table
  p->LanguageNode = table.get();
  EXPECT_EQ(p->Translate(u"Background"), u"Hintergrund");
  // An entry without a value counts as a translation to nothing. It does not fall back to the
  // source text.
  EXPECT_EQ(p->Translate(u"Auto"), u"");
  EXPECT_EQ(p->Translate(u"Unknown"), u"Unknown");
  EXPECT_NE(p->BuildHTML({}).find(u"title=\"Hintergrund\""), WString::npos);
  p->ShowAt(0, 0, nullptr);
  p->ElementClick(ElementById(p->GetDocument(), "bgcolor"), 1, 0);
  THtEditContextItem* item = p->GetItem(0);
  ASSERT_TRUE(item->IsSubPanelVisible());
  EXPECT_EQ(item->SubPanel->Translate(u"Background"), u"Hintergrund");
  const WString palette = item->GetColorPaletteHTML();
  EXPECT_NE(palette.find(u"id=\"other\">Weitere Farben...</div>"), WString::npos);
  p->Hide();
}

}  // namespace
}  // namespace ht::edittest
