// The insertion items headless: the emoji drop-down (42 pictures, an
// embedded 1 em picture per click, the drop-down kept open), the columns
// drop-down's live preview (rolled back on close, one undo step per
// choice), footnotes, links (made, edited, refused, escaped), symbols and
// the insert-image dialog's evaluation.
#include "base/htutils_base64.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit_charmap.h"
#include "editor/htmledit_items_misc.h"
#include "tests/editor/editor_test_util.h"

namespace ht::edittest {
namespace {

class InsertItemsTest : public EditorTest {
 protected:
  static void SetUpTestSuite() {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit(), &HtEditorResourcesUnit()});
  }
  void TearDown() override {
    ContextDialogs() = {};
    EditorTest::TearDown();
  }
  std::unique_ptr<THtEditContextPanel> Shown(std::initializer_list<const THtContextItemClass*> Classes) {
    auto p = std::make_unique<THtEditContextPanel>(&Editor, nullptr);
    for (const THtContextItemClass* c : Classes) p->AddItem(*c);
    p->ShowAt(0, 0, nullptr);
    return p;
  }
  static TElement* Find(THtDocument* D, WStringView Id) { return D ? D->GetElementById(D, WString(Id)) : nullptr; }
  void Select(TElement* From, int32_t A, TElement* To, int32_t B) {
    Editor.SetCaret(To, B, true, false);
    Doc->Selection.SetStart(From, A);
    Doc->Selection.SetEnd(To, B);
  }
  TElement* FirstTag(WStringView Tag) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (e->Tag == Tag) return e;
    return nullptr;
  }
  // Answers the link dialog with Values and records what it was shown.
  void AnswerLink(std::vector<WString> Answer, bool Ok = true) {
    ContextDialogs().InputDialog = [this, Answer, Ok](const WString&, const std::vector<WString>& Prompts,
                                                      std::vector<WString>& Values, int32_t Width) {
      EXPECT_EQ(Prompts, (std::vector<WString>{u"URL:", u"Title:", u"Target:"}));
      EXPECT_EQ(Width, 250);
      Asked = Values;
      if (Ok) Values = Answer;
      return Ok;
    };
  }
  std::vector<WString> Asked;  // what the link dialog was shown
};

TEST_F(InsertItemsTest, EmojiDropDownInsertsEmbeddedPicturesAndStaysOpen) {
  Start("<p>ab|cd</p>");
  auto p = Shown({&THtEditContextSmiles::Class()});
  TElement* button = Find(p->GetDocument(), u"smiles");
  ASSERT_NE(button, nullptr);
  p->ElementClick(button, 1, 0);
  THtEditContextItem* item = p->GetItem(0);
  ASSERT_TRUE(item->IsSubPanelVisible());
  EXPECT_EQ(item->SubPanel->Width, 250);
  THtDocument* list = item->SubPanel->GetDocument();
  std::vector<TElement*> pictures;
  for (TElement* e = list->NextElement(); e; e = e->NextElement())
    if (e->Tag == u"img") pictures.push_back(e);
  ASSERT_EQ(pictures.size(), 42u);
  EXPECT_EQ(pictures.front()->GetAttribute(u"src"), u"_resource/X62976:PNG");
  EXPECT_EQ(pictures.back()->GetAttribute(u"src"), u"_resource/X63017:PNG");
  // Every picture is a compiled-in PNG.
  for (TElement* e : pictures) {
    std::string bytes;
    ASSERT_TRUE(GetHtGlobal().LoadSourceImage(list, WideToUtf8(WString(e->GetAttribute(u"src"))), bytes));
    EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
  }
  const std::string before = Html();
  item->SubPanel->ElementClick(pictures[0], 1, 0);
  TElement* img = FirstTag(u"img");
  ASSERT_NE(img, nullptr);
  std::string png;
  HtFindResource("X62976", "PNG", png);
  // The data: source is written out with the element.
  EXPECT_NE(Html().find("src=\"data:image/bitmap;base64," +
                        BytesToBase64(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size())) + "\""),
            std::string::npos);
  EXPECT_EQ(img->GetAttribute(u"style"), u"width: 1em; resize: none");
  EXPECT_TRUE(item->IsSubPanelVisible());
  // A click beside the pictures inserts nothing; one undo step per picture.
  item->SubPanel->ElementClick(list->Body, 1, 0);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  // Not offered over a selection or with a picture at the caret.
  Select(Text(0), 1, Text(0), 2);
  EXPECT_FALSE(THtEditContextSmiles::Available(&Editor, false));
}

TEST_F(InsertItemsTest, ColumnsPreviewRollsBackAndEachChoiceIsOneUndoStep) {
  Start("<p>one| two</p>");
  const std::string before = Html();
  auto p = Shown({&THtEditContextColumns::Class()});
  auto* item = static_cast<THtEditContextColumns*>(p->GetItem(0));
  p->ElementClick(Find(p->GetDocument(), u"columns"), 1, 0);
  ASSERT_TRUE(item->IsSubPanelVisible());
  // The drop-down's document is built again at every opening.
  auto choice = [&](const char16_t* Attr, const char16_t* Value) -> TElement* {
    THtDocument* list = item->SubPanel->GetDocument();
    for (TElement* e = list->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && e->GetAttribute(Attr) == Value) return e;
    return nullptr;
  };
  ASSERT_NE(choice(u"columns", u"4"), nullptr);
  EXPECT_TRUE(choice(u"columns", u"1")->HasClass(u"active"));
  EXPECT_TRUE(choice(u"line", u"0")->HasClass(u"active"));
  // Hovering three choices, then closing: exactly as before, no step.
  for (const char16_t* n : {u"2", u"3", u"4"}) p->GetItem(0)->SubPanelElementEnter(choice(u"columns", n));
  EXPECT_EQ(Html(), "<body><p style=\"column-count: 4\">one two</p></body>");
  p->ElementClick(Find(p->GetDocument(), u"columns"), 1, 0);
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_EQ(Html(), before);
  EXPECT_FALSE(Editor.CanUndo());
  EXPECT_FALSE(Editor.Previewing);
  // Hover "3", click it: kept, one step, the drop-down stays open for the rule.
  p->ElementClick(Find(p->GetDocument(), u"columns"), 1, 0);
  item->SubPanelElementEnter(choice(u"columns", u"3"));
  item->SubPanel->ElementClick(choice(u"columns", u"3"), 1, 0);
  EXPECT_TRUE(item->IsSubPanelVisible());
  EXPECT_EQ(Html(), "<body><p style=\"column-count: 3\">one two</p></body>");
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 1);
  EXPECT_TRUE(choice(u"columns", u"3")->HasClass(u"active"));
  item->SubPanelElementEnter(choice(u"line", u"2"));
  item->SubPanel->ElementClick(choice(u"line", u"2"), 1, 0);
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 2);
  EXPECT_TRUE(choice(u"line", u"2")->HasClass(u"active"));
  // Closing now keeps both choices.
  p->ElementClick(Find(p->GetDocument(), u"columns"), 1, 0);
  const std::string both = Html();
  EXPECT_NE(both.find("column-count: 3"), std::string::npos);
  EXPECT_NE(both.find("column-rule: solid 2px gray"), std::string::npos);
  Editor.Undo();
  EXPECT_EQ(Html(), "<body><p style=\"column-count: 3\">one two</p></body>");
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(InsertItemsTest, FootnoteAsksForItsTextAndInsertsItAsText) {
  Start("<p>ab|cd</p>");
  const std::string before = Html();
  auto p = Shown({&THtEditContextFootnote::Class()});
  bool answer = false;
  ContextDialogs().InputQuery = [&](const WString& Caption, const WString& Prompt, WString& Value) {
    EXPECT_EQ(Caption, u"Insert footnote");
    EXPECT_EQ(Prompt, u"Footnote text:");
    EXPECT_TRUE(Value.empty());
    Value = u"see <b>here</b>";
    return answer;
  };
  p->ElementClick(Find(p->GetDocument(), u"footnote"), 1, 0);
  EXPECT_EQ(Html(), before);
  answer = true;
  p->ElementClick(Find(p->GetDocument(), u"footnote"), 1, 0);
  EXPECT_EQ(Html(),
            "<body><p>ab<span class=\"footnote\" style=\"float:footnote\">see &lt;b&gt;here&lt;/b&gt;</span>cd</p></body>");
}

TEST_F(InsertItemsTest, LinkMadeFromSelectionWordOrURL) {
  struct Case {
    const char* Html;
    bool SelectFirstWord;
    WString URL, Title;
    const char* Expected;
  } cases[] = {
      // The selection; a link without a scheme stays relative.
      {"<p>Hello| world</p>", true, u"page2.html", u"", "<p><a href=\"page2.html\">Hello</a> world</p>"},
      // Nothing selected: the word at the caret.
      {"<p>Hel|lo world</p>", false, u"https://x.org/a?b=1&c=2", u"A \"T\"",
       "<p><a href=\"https://x.org/a?b=1&amp;c=2\" title=\"A &quot;T&quot;\">Hello</a> world</p>"},
      // No word at the caret: the URL itself is the link text.
      {"<p>Hello |</p>", false, u"mailto:a@b.c", u"", "<p>Hello <a href=\"mailto:a@b.c\">mailto:a@b.c</a></p>"},
  };
  for (const Case& c : cases) {
    Start(c.Html);
    if (c.SelectFirstWord) Select(Text(0), 1, Text(0), 6);
    const std::string before = Html();
    auto p = Shown({&THtEditContextLink::Class()});
    AnswerLink({c.URL, c.Title, u""});
    p->GetItem(0)->Click(nullptr, 1, 0);
    EXPECT_EQ(Html(), std::string("<body>") + c.Expected + "</body>") << c.Html;
    EXPECT_EQ(Asked, std::vector<WString>(3)) << c.Html;
    Editor.Undo();
    EXPECT_EQ(Html(), before) << c.Html;
  }
}

TEST_F(InsertItemsTest, LinkEditsTheLinkAtTheCaretAndRefusesScript) {
  Start("<p><a href=\"http://a.b/\" title=\"t\" target=\"_blank\">li|nk</a> x</p>");
  const std::string before = Html();
  auto p = Shown({&THtEditContextLink::Class()});
  AnswerLink({u"http://c.d/e", u"", u""});
  p->GetItem(0)->Click(nullptr, 1, 0);
  EXPECT_EQ(Asked, (std::vector<WString>{u"http://a.b/", u"t", u"_blank"}));
  // An empty title stays an (empty) attribute; an empty target goes.
  EXPECT_EQ(Html(), "<body><p><a href=\"http://c.d/e\" title=\"\">link</a> x</p></body>");
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  for (const char16_t* bad : {u"javascript:alert(1)", u" JavaScript:x", u"java\tscript:x", u"vbscript:x"}) {
    AnswerLink({bad, u"", u""});
    p->GetItem(0)->Click(nullptr, 1, 0);
    EXPECT_EQ(Html(), before) << WideToUtf8(bad);
  }
  // Cancel changes nothing.
  AnswerLink({u"x.y", u"", u""}, false);
  p->GetItem(0)->Click(nullptr, 1, 0);
  EXPECT_EQ(Html(), before);
  EXPECT_FALSE(Editor.CanUndo());
  // An emptied address removes the link and keeps its text; one undo step.
  for (const char16_t* empty : {u"", u"  "}) {
    AnswerLink({empty, u"t", u"_blank"});
    p->GetItem(0)->Click(nullptr, 1, 0);
    EXPECT_EQ(Html(), "<body><p>link x</p></body>") << WideToUtf8(empty);
    Editor.Undo();
    EXPECT_EQ(Html(), before);
  }
}

TEST_F(InsertItemsTest, LinkWrapsAPictureAtTheCaret) {
  Load("<p>ab<img src=\"p.png\" style=\"width:20px;height:10px\">cd</p>");
  TElement* img = FirstTag(u"img");
  Editor.SetCaret(img, 1, true, false);
  EXPECT_TRUE(THtEditContextLink::Available(&Editor, false));
  auto p = Shown({&THtEditContextLink::Class()});
  AnswerLink({u"http://x.org", u"T", u"_top"});
  p->GetItem(0)->Click(nullptr, 1, 0);
  EXPECT_EQ(Html(),
            "<body><p>ab<a href=\"http://x.org\" target=\"_top\" title=\"T\"><img src=\"p.png\" "
            "style=\"width:20px;height:10px\"/></a>cd</p></body>");
}

TEST_F(InsertItemsTest, MakeLinkURLTable) {
  const struct {
    const char16_t* Typed;
    bool Ok;
    const char16_t* URL;
  } cases[] = {
      // Kept as typed (only the blanks around it go): relative links stay
      // relative.
      {u"page2.html", true, u"page2.html"},         {u" http://a.b ", true, u"http://a.b"},
      {u"ftp://a.b", true, u"ftp://a.b"},           {u"#top", true, u"#top"},
      {u"../a/b.htm?x=1", true, u"../a/b.htm?x=1"}, {u"example.com", true, u"example.com"},
      {u"C:\\x.htm", true, u"C:\\x.htm"},           {u"javascript:x", false, u""},
      {u"\x01javascript:x", false, u""},            {u"", false, u""},
  };
  for (const auto& c : cases) {
    WString url;
    EXPECT_EQ(MakeLinkURL(c.Typed, url), c.Ok) << WideToUtf8(c.Typed);
    if (c.Ok) {
      EXPECT_EQ(url, c.URL) << WideToUtf8(c.Typed);
    }
  }
}

TEST_F(InsertItemsTest, SymbolInsertsTheChosenGlyphInItsFamily) {
  Start("<p>ab|cd</p>");
  const std::string before = Html();
  auto p = Shown({&THtEditContextSymbol::Class()});
  bool ok = false;
  ContextDialogs().CharMap = [&](THtCharMap& Map) {
    Map.FontName = "Liberation Serif";
    Map.SelectedChar = u"\u2211";
    return ok;
  };
  p->ElementClick(Find(p->GetDocument(), u"symbol"), 1, 0);
  EXPECT_EQ(Html(), before);
  ok = true;
  p->ElementClick(Find(p->GetDocument(), u"symbol"), 1, 0);
  EXPECT_EQ(Html(), "<body><p>ab<span style=\"font-family: 'Liberation Serif';\">&Sum;</span>cd</p></body>");
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(InsertItemsTest, ImageDialogSourcesAndPlacement) {
  EXPECT_EQ(AddImageSource("", " example.com/a.png "), "http://example.com/a.png");
  EXPECT_EQ(AddImageSource("", "HTTPS://x/a.png"), "HTTPS://x/a.png");
  EXPECT_EQ(AddImageSource("C:\\pictures\\a.png", "ignored"), "file://C:/pictures/a.png");
  EXPECT_EQ(AddImageSource("FILE:///tmp/a.png", ""), "FILE:///tmp/a.png");
  EXPECT_EQ(AddImageSource(" ", "\t"), "");

  // A new picture: the chooser lists the caret's block and its ancestors.
  Start("<div><p>ab|cd</p></div>");
  const std::string before = Html();
  THtAddImageFields f = THtEditContextAddImage::Prepare(Editor);
  EXPECT_FALSE(f.Editing);
  EXPECT_EQ(f.Elements, (std::vector<WString>{u"p", u"div", u"body"}));
  f.URL = "x.org/p.png", f.Align = 2, f.Width = 40;
  ASSERT_TRUE(THtEditContextAddImage::Apply(Editor, f));
  EXPECT_EQ(Html(), "<body><div><p>ab<img align=\"right\" src=\"http://x.org/p.png\" width=\"40\"/>cd</p></div></body>");
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  // As the background of the div (one level up), quotes kept out of the style.
  f = THtEditContextAddImage::Prepare(Editor);
  f.URL = "x.org/a'b.png", f.Align = 3, f.ElementIndex = 1;
  ASSERT_TRUE(THtEditContextAddImage::Apply(Editor, f));
  EXPECT_EQ(Html(), "<body><div style=\"background-image: url('http://x.org/a%27b.png')\"><p>abcd</p></div></body>");
  // Neither a file nor a URL: nothing.
  f = THtEditContextAddImage::Prepare(Editor);
  EXPECT_FALSE(THtEditContextAddImage::Apply(Editor, f));

  // Editing an embedded picture: the file and URL fields are off.
  Load("<p>a<img src=\"data:image/png;base64,AAAA\" style=\"float:left; width:30px\">b</p>");
  Editor.SetCaret(FirstTag(u"img"), 1, true, false);
  f = THtEditContextAddImage::Prepare(Editor);
  EXPECT_TRUE(f.Editing);
  EXPECT_FALSE(f.FileEnabled);
  EXPECT_FALSE(f.URLEnabled);
  EXPECT_TRUE(f.Embed);
  EXPECT_EQ(f.Align, 1);
  EXPECT_EQ(f.Width, 30);
  f.Align = 0, f.Height = 12, f.URL = "ignored";
  ASSERT_TRUE(THtEditContextAddImage::Apply(Editor, f));
  EXPECT_EQ(Html(), "<body><p>a<img src=\"data:image/png;base64,AAAA\" style=\"float: left; width: 30px; height: 12px\"/>b</p></body>");
  // A linked picture shows its source.
  Load("<p>a<img src=\"http://x/y.png\" align=\"right\">b</p>");
  Editor.SetCaret(FirstTag(u"img"), 1, true, false);
  f = THtEditContextAddImage::Prepare(Editor);
  EXPECT_EQ(f.URL, "http://x/y.png");
  EXPECT_TRUE(f.URLEnabled);
}

}  // namespace
}  // namespace ht::edittest
