// The image placement buttons, the spelling panel, the alignment
// drop-down, copy and print headless.
#include "document/htservices.h"
#include "editor/htmledit_items_misc.h"
#include "editor/htspell.h"
#include "tests/editor/editor_test_util.h"

namespace ht::edittest {
namespace {

// A spell checker that knows a few words.
class TFakeChecker : public IHtSpellChecker {
 public:
  // CheckWord compares whole words exactly, capitals included, which is why both "hello" and
  // "Hello" are listed. "Helo" matches neither, so it counts as misspelt until it is added.
  std::vector<WString> Known{u"hello", u"world", u"Hello"};
  std::vector<WString> Added;
  bool CheckWord(const WString& Word, const WString&) override {
    return std::find(Known.begin(), Known.end(), Word) != Known.end();
  }
  // Ignores the word and overwrites whatever S held. The spelling panel test relies on getting
  // exactly these two suggestions.
  void Suggest(const WString&, const WString&, std::vector<WString>& S) override { S = {u"Hello", u"Help"}; }
  bool AutoCorrect(const WString&, WString&, const WString&) override { return false; }
  // Added lets the test see what was passed in; Known makes CheckWord accept the word from then
  // on, as a real dictionary would.
  void AddWord(const WString& Word) override {
    Added.push_back(Word);
    Known.push_back(Word);
  }
};

// Keeps the arguments of the last call. Document is a borrowed pointer that the test compares by
// address.
class TFakePreview : public IHtPrintPreview {
 public:
  THtDocument* Document = nullptr;
  int32_t Width = 0, Height = 0;
  WString Caption;
  void Preview(THtDocument* D, int32_t W, int32_t H, const WString& C) override {
    Document = D, Width = W, Height = H, Caption = C;
  }
};

class MiscItemsTest : public EditorTest {
 protected:
  // The checker, the preview and the dialogs are reached through functions and outlive a test, so
  // each is cleared here. Otherwise a fake would leak into the next test, and the ExportPDF
  // callback would keep a reference to a local that is gone.
  void TearDown() override {
    HtSpellChecker().reset();
    HtPrintPreview().reset();
    ContextDialogs() = {};
    EditorTest::TearDown();
  }
  // Compact is set before the items are added and the panel is shown, so the flag is already in
  // place when the buttons are made. The caller owns the panel; item and element pointers taken
  // from it are good only while it lives.
  std::unique_ptr<THtEditContextPanel> Shown(std::initializer_list<const THtContextItemClass*> Classes,
                                             bool Compact = false) {
    auto p = std::make_unique<THtEditContextPanel>(&Editor, nullptr);
    p->Compact = Compact;
    for (const THtContextItemClass* c : Classes) p->AddItem(*c);
    p->ShowAt(0, 0, nullptr);
    return p;
  }
  // A panel without a document gives null, so a lookup fails its check instead of crashing.
  static TElement* Find(THtDocument* D, WStringView Id) { return D ? D->GetElementById(D, WString(Id)) : nullptr; }
  // Walks the document in order and returns the first match, or null. The tag must be given in the
  // case the element stores, here lower case.
  TElement* FirstTag(WStringView Tag) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (e->Tag == Tag) return e;
    return nullptr;
  }
};

TEST_F(MiscItemsTest, ImagePlacementButtons) {
  // The picture is floated twice, by the align attribute and by the style, so that a placement
  // button has to deal with both.
  Load("<p>ab<img src=\"p.png\" align=\"left\" style=\"float:left; width:20px; height:10px\">cd</p>");
  TElement* img = FirstTag(u"img");
  // The caret goes on the image element itself, not into the text beside it. That is what makes
  // the placement buttons available and hides bold.
  Editor.SetCaret(img, 1, true, false);
  auto p = Shown({&THtEditContextImageAlignLeft::Class(), &THtEditContextImageAlignRight::Class(),
                  &THtEditContextImageAlignInline::Class(), &THtEditContextImageAlignClear::Class(),
                  &THtEditContextCopy::Class(), &THtEditContexBold::Class()});
  THtDocument* pd = p->GetDocument();
  // The four buttons and copy; bold is not offered with a picture at the caret.
  for (const char16_t* id : {u"imageleft", u"imageright", u"imageinline", u"imageclear", u"copy"})
    EXPECT_NE(Find(pd, id), nullptr) << WideToUtf8(id);
  EXPECT_EQ(Find(pd, u"bold"), nullptr);
  p->UpdateStates();
  EXPECT_TRUE(Find(pd, u"imageleft")->HasClass(u"active"));
  EXPECT_FALSE(Find(pd, u"imageinline")->HasClass(u"active"));
  const std::string before = Html();
  p->ElementClick(Find(pd, u"imageinline"), 1, 0);
  // Inline removes the align attribute as well as the float and writes "display: inline", while
  // the width and height stay. A leftover align="left" would keep the picture floating.
  EXPECT_EQ(Html(), "<body><p>ab<img src=\"p.png\" style=\"width: 20px; height: 10px; display: inline\"/>cd</p></body>");
  // UpdateStates is not called after the click, so the click itself must have moved the "active"
  // class.
  EXPECT_TRUE(Find(pd, u"imageinline")->HasClass(u"active"));
  EXPECT_FALSE(Find(pd, u"imageleft")->HasClass(u"active"));
  p->ElementClick(Find(pd, u"imageclear"), 1, 0);
  EXPECT_TRUE(Find(pd, u"imageclear")->HasClass(u"active"));
  p->ElementClick(Find(pd, u"imageright"), 1, 0);
  EXPECT_TRUE(Find(pd, u"imageright")->HasClass(u"active"));
  // Three placement clicks were made, one undo step each, so three undos lead back to the opening
  // markup.
  Editor.Undo();
  Editor.Undo();
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  // Not offered with text at the caret.
  Editor.SetCaret(Text(0), 1, true, false);
  // Asks the class directly, without building a panel.
  EXPECT_FALSE(THtEditContextImageItem::Available(&Editor, false));
}

TEST_F(MiscItemsTest, SuggestionReplacesTheWholeWordAndAddingAWordClearsItsMark) {
  auto checker = std::make_shared<TFakeChecker>();
  HtSpellChecker() = checker;
  Start("<p>He|lo world</p>");
  // Only a part of the word is selected: still the whole word goes.
  Doc->Selection.SetStart(Text(0), 1);
  // Positions count from 1 and the end lies behind the last selected letter: 1 to 3 selects "He"
  // of "Helo".
  Doc->Selection.SetEnd(Text(0), 3);
  auto p = std::make_unique<THtEditContextPanel>(&Editor, nullptr);
  FillSpellingPanel(Editor, *p);
  ASSERT_EQ(p->GetCount(), 5);  // two suggestions, each with a break, and the word to add
  p->ShowAt(0, 0, nullptr);
  const WString html = p->GetShownHTML();
  // A suggestion button has the suggested word as its id, which is how the click below finds it.
  EXPECT_NE(html.find(u"<div id=\"Hello\" class=\"ecbutton\" style=\"width: 150px; text-align:left\">Hello</div><br/>"),
            WString::npos);
  EXPECT_NE(html.find(u"Add \u201C<span"), WString::npos);
  EXPECT_NE(html.find(u"text-decoration-style:wavy\">Helo</span>\u201D</div>"), WString::npos);
  const std::string before = Html();
  p->ElementClick(Find(p->GetDocument(), u"Hello"), 1, 0);
  EXPECT_EQ(Html(), "<body><p>Hello world</p></body>");
  // Position 6 lies right behind the five letters of "Hello", so the caret ends up after the new
  // word, not where the selection was.
  EXPECT_EQ(Caret(), "Hello world:6");
  EXPECT_FALSE(p->IsVisible());
  Editor.Undo();
  EXPECT_EQ(Html(), before);

  // The misspelling mark goes once the word is in the dictionary.
  Start("<p>Helo| world</p>");
  Editor.SetSpellChecking(true);
  // SpellNext searches onwards from the caret, so the caret goes to the start first; "Helo" is the
  // first word.
  Editor.MoveCaretToDocumentStart();
  ASSERT_TRUE(Editor.SpellNext());
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), "Helo");
  // SpellNext left the word selected. Clearing that and putting the caret inside the word makes
  // the panel find it from the caret alone, the other way in besides a partial selection.
  Doc->Selection.Clear();
  Editor.SetCaret(Text(0), 2, true, false);
  p = std::make_unique<THtEditContextPanel>(&Editor, nullptr);
  FillSpellingPanel(Editor, *p);
  p->ShowAt(0, 0, nullptr);
  TElement* add = nullptr;
  // The button that adds the word carries the misspelt word as its id, while the suggestions have
  // "Hello" and "Help". Text nodes are skipped before the id is read.
  for (TElement* e = p->GetDocument()->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && e->GetId() == u"Helo") add = e;
  ASSERT_NE(add, nullptr);
  p->ElementClick(add, 1, 0);
  EXPECT_EQ(checker->Added, std::vector<WString>{u"Helo"});
  Editor.MoveCaretToDocumentStart();
  // "Helo" is known now and "world" was from the start, so a search from the top finds nothing.
  EXPECT_FALSE(Editor.SpellNext());
}

TEST_F(MiscItemsTest, SpellingPanelEscapesTheWords) {
  auto checker = std::make_shared<TFakeChecker>();
  HtSpellChecker() = checker;
  auto p = std::make_unique<THtEditContextPanel>(&Editor, nullptr);
  // The item is made by hand because the fake checker suggests no word with markup characters. The
  // panel takes ownership of it.
  p->AddItemObject(std::make_unique<THtEditContextSpellItem>(*p, u"a\"b<c"));
  Start("<p>x|</p>");
  const WString html = p->BuildHTML({});
  // 8 is the length of "</style>", so the comparison starts right behind the style sheet. In the
  // id both the quote and "<" are escaped; in the text the quote may stay as it is.
  EXPECT_EQ(html.substr(html.find(u"</style>") + 8),
            u"<div id=\"a&quot;b&lt;c\" class=\"ecbutton\" style=\"width: 150px; text-align:left\">a\"b&lt;c</div>");
}

// Words are checked, and suggestions made, in the language of their
// element (its own "lang" or an ancestor's), else the default language.
TEST_F(MiscItemsTest, SpellingFollowsTheLanguageOfTheWordsElement) {
  const std::string data = std::string(HT_TEST_DATA_DIR) + "/spell/";
  auto checker = std::make_shared<THtHunspellChecker>(std::vector<THtSpellDictionary>{
      {u"en-XT", data + "test.aff", data + "test.dic"}, {u"fr-XT", data + "latin1.aff", data + "latin1.dic"}});
  // Applies to words whose element and ancestors name no language, such as the second paragraph
  // below.
  checker->DefaultLanguage = u"en-XT";
  HtSpellChecker() = checker;
  Load("<div lang=\"fr-XT\"><p>garcon</p></div><p>garcon</p><p lang=\"fr\"><b>hello</b></p>");
  // The word to check is passed in separately and differs from the "garcon" in the document; the
  // text node only supplies the language.
  EXPECT_TRUE(Editor.SpellCheckWord(Text(0), u"gar\u00E7on"));
  EXPECT_FALSE(Editor.SpellCheckWord(Text(1), u"gar\u00E7on"));
  EXPECT_TRUE(Editor.SpellCheckWord(Text(1), u"hello"));
  // The language comes from the paragraph around the bold text. "hello" is refused here though the
  // default dictionary knows it, so an element with its own language does not fall back to the
  // default.
  EXPECT_FALSE(Editor.SpellCheckWord(Text(2), u"hello"));
  for (int32_t i : {0, 1}) {
    Editor.SetCaret(Text(i), 2, true, false);
    auto p = std::make_unique<THtEditContextPanel>(&Editor, nullptr);
    FillSpellingPanel(Editor, *p);
    p->ShowAt(0, 0, nullptr);
    // Both carets stand in the same word "garcon", yet the spelling with the cedilla is offered
    // just for the French paragraph (i is 0).
    EXPECT_EQ(Find(p->GetDocument(), u"gar\u00E7on") != nullptr, i == 0) << i;
  }
}

TEST_F(MiscItemsTest, AlignmentDropDownOnNarrowDockedBars) {
  Start("<p style=\"text-align:center\">ab|c</p><p>def</p>");
  // The separate button and the drop-down exclude each other on a compact bar: at 800 the
  // drop-down appears, at 1200 the button. The width is set before the panel is shown, because the
  // choice is made while it is built.
  for (const auto& [width, dropDown] : {std::pair{800, true}, std::pair{1200, false}}) {
    Editor.ClientWidth = width;
    auto p = Shown({&THtEditContexAlignLeft::Class(), &THtEditContextAlign::Class()}, true);
    EXPECT_EQ(Find(p->GetDocument(), u"align") != nullptr, dropDown) << width;
    EXPECT_EQ(Find(p->GetDocument(), u"left") != nullptr, !dropDown) << width;
  }
  Editor.ClientWidth = 800;
  auto p = Shown({&THtEditContextAlign::Class()}, true);
  // The cast holds because the one item added is of this class. The pointer belongs to the panel
  // p.
  auto* item = static_cast<THtEditContextAlign*>(p->GetItem(0));
  // The checks here show the values in use: 5 for the centred paragraph, 3 for the one without an
  // alignment, 6 once it is justified.
  EXPECT_EQ(item->ShownAlign, 5);
  EXPECT_NE(p->GetShownHTML().find(AlignmentIcon(5)), WString::npos);
  // The icon follows the caret.
  Editor.SetCaret(Text(1), 1, true, false);
  p->UpdateStates();
  EXPECT_EQ(item->ShownAlign, 3);
  EXPECT_NE(Find(p->GetDocument(), u"align")->GetInnerHTML().find(u"M0,6 h8 M0,9"), WString::npos);
  // A choice is one undo step and closes the drop-down.
  const std::string before = Html();
  p->ElementClick(Find(p->GetDocument(), u"align"), 1, 0);
  ASSERT_TRUE(item->IsSubPanelVisible());
  // The drop-down has a document of its own, so its choices must be looked up there and not in the
  // bar's document.
  THtDocument* list = item->SubPanel->GetDocument();
  std::vector<std::string> ids;
  for (TElement* e = list->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && !e->GetId().empty()) ids.push_back(WideToUtf8(WString(e->GetId())));
  // The ids were collected in document order, so this checks the order of the choices as well.
  EXPECT_EQ(ids, (std::vector<std::string>{"left", "center", "right", "full"}));
  item->SubPanel->ElementClick(Find(list, u"full"), 1, 0);
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_FALSE(Editor.Previewing);
  p->UpdateStates();
  EXPECT_EQ(Html(), "<body><p style=\"text-align:center\">abc</p><p style=\"text-align: justify\">def</p></body>");
  EXPECT_EQ(item->ShownAlign, 6);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  // One undo has emptied the history, which proves that opening the list and choosing left a
  // single step.
  EXPECT_FALSE(Editor.CanUndo());
}

TEST_F(MiscItemsTest, PrintNeedsAPreviewServiceAndCopyIsAlwaysThere) {
  Start("<p>ab|c</p>");
  auto p = Shown({&THtEditContextCopy::Class(), &THtEditContextPrint::Class()});
  EXPECT_NE(Find(p->GetDocument(), u"copy"), nullptr);
  // Neither a preview service nor a PDF export is set at this point, so the button is left out.
  EXPECT_EQ(Find(p->GetDocument(), u"print"), nullptr);
  auto preview = std::make_shared<TFakePreview>();
  HtPrintPreview() = preview;
  // A new panel is needed, since the first one was built while no service was there.
  p = Shown({&THtEditContextCopy::Class(), &THtEditContextPrint::Class()});
  TElement* print = Find(p->GetDocument(), u"print");
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->GetAttribute(u"title"), u"Print (p)");
  p->ElementClick(print, 1, 0);
  // Compared by address: the preview gets the edited document itself, not a copy.
  EXPECT_EQ(preview->Document, Doc.get());
  EXPECT_EQ(preview->Width, 800);
  EXPECT_EQ(preview->Height, 1200);
  EXPECT_EQ(preview->Caption, u"Preview");
  // Without a preview, the paged PDF export where one is offered.
  HtPrintPreview().reset();
  THtDocument* exported = nullptr;
  // The export alone is enough for the print button to be offered again.
  ContextDialogs().ExportPDF = [&](THtDocument* D) { exported = D; };
  p = Shown({&THtEditContextCopy::Class(), &THtEditContextPrint::Class()});
  p->ElementClick(Find(p->GetDocument(), u"print"), 1, 0);
  EXPECT_EQ(exported, Doc.get());
  // Copy with a selection changes nothing in the document.
  Doc->Selection.SetStart(Text(0), 1);
  Doc->Selection.SetEnd(Text(0), 3);
  const std::string before = Html();
  p->ElementClick(Find(p->GetDocument(), u"copy"), 1, 0);
  EXPECT_EQ(Html(), before);
}

}  // namespace
}  // namespace ht::edittest
