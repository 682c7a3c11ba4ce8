// The text style gallery headless: the style book's content, samples drawn
// with the edited document's CSS, block styles previewed on the caret's
// block and inline ones on the selection (rolled back exactly on close),
// a choice as one undo step, cells never retagged, and "Create style"
// adding an escaped user style to the book and the open gallery.
#include "tests/editor/items_test_util.h"

namespace ht::edittest {
namespace {

class StyleItems : public ItemsTest {
 protected:
  void TearDown() override {
    DefaultStyleBook().Reset();
    ItemsTest::TearDown();
  }
  static TElement* Choice(THtDocument* D, const char16_t* Name) {
    auto found = With(D, u"name", Name);
    return found.empty() ? nullptr : found[0];
  }
};

TEST_F(StyleItems, BookHoldsTheBuiltInStyles) {
  THtStyleBook& book = DefaultStyleBook();
  ASSERT_EQ(book.GetCount(), 10);
  const char* names[] = {"Normal", "Header 1", "Header 2", "Header 3", "Header 4",
                         "Header 5", "Pre", "Quote", "Citation", "Marked"};
  const char* tags[] = {"p", "h1", "h2", "h3", "h4", "h5", "pre", "blockquote", "cite", "mark"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(WideToUtf8(book.GetItem(i).Name), names[i]);
    EXPECT_EQ(WideToUtf8(book.GetItem(i).Tag), tags[i]);
    EXPECT_EQ(book.GetItem(i).Block, i < 9);
  }
  EXPECT_EQ(WideToUtf8(book.GetItem(7).Attrs), "type=\"cite\"");
}

TEST_F(StyleItems, HoverPreviewsBlockAndInlineStylesAndCloseRestores) {
  Load("<p>Hello world</p><p>Other</p>");
  Select(0, 1, 6);
  const std::string before = Html();
  auto* item = ShowItem(THtEditContextTextStyle::Class());
  THtDocument* gallery = Click(item);
  ASSERT_NE(gallery, nullptr);
  ASSERT_EQ(With(gallery, u"id", u"_style").size(), 10u);
  ASSERT_NE(Id(gallery, u"createstyle"), nullptr);
  Hover(item, Choice(gallery, u"Header 2"));
  EXPECT_EQ(Html(), "<body><h2>Hello world</h2><p>Other</p></body>");
  // Hovering the sample text inside a choice counts too.
  Hover(item, Choice(gallery, u"Marked"));
  EXPECT_EQ(Html(), "<body><p><mark>Hello</mark> world</p><p>Other</p></body>");
  Hover(item, Choice(gallery, u"Quote"));
  EXPECT_EQ(Html(), "<body><blockquote type=\"cite\">Hello world</blockquote><p>Other</p></body>");
  item->HideSubPanel();
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Undos(), 0);
  // A click is one undo step.
  gallery = Click(item);
  Hover(item, Choice(gallery, u"Header 1"));
  Choose(item, Choice(gallery, u"Header 2"));
  EXPECT_FALSE(item->IsSubPanelVisible());
  EXPECT_EQ(Html(), "<body><h2>Hello world</h2><p>Other</p></body>");
  EXPECT_EQ(Undos(), 1);
  Editor.Undo();
  EXPECT_EQ(Html(), before);
  gallery = Click(item);
  Choose(item, Choice(gallery, u"Quote"));
  EXPECT_EQ(Html(), "<body><blockquote type=\"cite\">Hello world</blockquote><p>Other</p></body>");
  Select(0, 1, 6);
  gallery = Click(item);
  Choose(item, Choice(gallery, u"Marked"));
  EXPECT_EQ(Html(), "<body><blockquote type=\"cite\"><mark>Hello</mark> world</blockquote><p>Other</p></body>");
  EXPECT_EQ(Undos(), 2);
  Editor.Undo();
  Editor.Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(StyleItems, CellsAreNeverRetagged) {
  Start("<table><tr><td>ce|ll</td></tr></table>");
  const std::string before = Html();
  auto* item = ShowItem(THtEditContextTextStyle::Class());
  THtDocument* gallery = Click(item);
  ASSERT_NE(gallery, nullptr);
  Hover(item, Choice(gallery, u"Header 1"));
  EXPECT_EQ(Html(), before);
  Choose(item, Choice(gallery, u"Header 1"));
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Undos(), 0);
}

TEST_F(StyleItems, CreateStyleFromTheCaretText) {
  Start("<p>Black <b style=\"color: red\">re|d</b> text</p>");
  WString asked;
  ContextInputQuery() = [&](const WString& Caption, const WString& Prompt, WString& Value) {
    asked = Caption + u"|" + Prompt;
    Value = u"Alarm <\"x\">";
    return true;
  };
  auto* item = static_cast<THtEditContextTextStyle*>(ShowItem(THtEditContextTextStyle::Class()));
  const std::string css = WideToUtf8(item->CaretStyleCSS());
  EXPECT_NE(css.find("color: #ff0000;"), std::string::npos) << css;
  EXPECT_NE(css.find("font-weight: bold;"), std::string::npos) << css;
  THtDocument* gallery = Click(item);
  ASSERT_NE(gallery, nullptr);
  Choose(item, Id(gallery, u"createstyle"));
  EXPECT_EQ(WideToUtf8(asked), "Create style|Enter style name");
  ASSERT_EQ(DefaultStyleBook().GetCount(), 11);
  EXPECT_EQ(DefaultStyleBook().GetItem(10).Name, u"Alarm <\"x\">");
  EXPECT_TRUE(DefaultStyleBook().GetItem(10).Tag.empty());
  // The new choice stands right before "Create style" in the open gallery.
  ASSERT_TRUE(item->IsSubPanelVisible());
  gallery = item->SubPanel->GetDocument();
  TElement* added = Choice(gallery, u"Alarm <\"x\">");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->NextSiblingElement(), Id(gallery, u"createstyle"));
  EXPECT_EQ(WideToUtf8(WString(added->GetAttribute(u"styles"))), css);
  // The name is text, not markup.
  EXPECT_EQ(With(gallery, u"x").size(), 0u);
  item->HideSubPanel();
  // Every later gallery has it; applying it wraps the selection in a span.
  Load("<p>Hello world</p>");
  Select(0, 1, 6);
  item = static_cast<THtEditContextTextStyle*>(ShowItem(THtEditContextTextStyle::Class()));
  gallery = Click(item);
  ASSERT_NE(Choice(gallery, u"Alarm <\"x\">"), nullptr);
  Choose(item, Choice(gallery, u"Alarm <\"x\">"));
  EXPECT_NE(Html().find("color: #ff0000"), std::string::npos) << Html();
  EXPECT_EQ(Undos(), 1);
  // A cancelled name query adds nothing.
  ContextInputQuery() = [](const WString&, const WString&, WString&) { return false; };
  gallery = Click(item);
  Choose(item, Id(gallery, u"createstyle"));
  EXPECT_EQ(DefaultStyleBook().GetCount(), 11);
}

TEST_F(StyleItems, SamplesUseTheEditedDocumentsCSS) {
  Load("<style>h1 {font-family: Georgia; font-size: 30px}</style><p>x</p>");
  THtEditContextPanel host(&Editor, nullptr);
  host.AddItem(THtEditContextStyleList::Class());
  const std::string html = WideToUtf8(host.BuildHTML({}));
  EXPECT_NE(html.find("h1 {font-family: Georgia; font-size: 30px}"), std::string::npos);
  const size_t h1 = html.find("name=\"Header 1\"");
  ASSERT_NE(h1, std::string::npos);
  const std::string choice = html.substr(h1, html.find("</h1>", h1) - h1);
  EXPECT_NE(choice.find("Georgia 22.5</span>"), std::string::npos) << choice;
}

}  // namespace
}  // namespace ht::edittest
