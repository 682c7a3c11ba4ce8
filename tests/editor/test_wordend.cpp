// Word-end processing: the auto-correction table (symbols, lists,
// quotations, rules), URL detection, capitalisation and word correction
// through a spell checker over our own small dictionary; and the spelling
// navigation over the document's spell marks.
#include <gtest/gtest.h>

#include <string>

#include "document/htservices.h"
#include "editor/htmledit_keys.h"
#include "editor/htspell.h"
#include "editor_test_util.h"
#include "render/htmldraw_mouse.h"

namespace ht::edittest {
namespace {

std::shared_ptr<THtHunspellChecker> TestChecker() {
  const std::string dir = std::string(HT_TEST_DATA_DIR) + "/spell/";
  return std::make_shared<THtHunspellChecker>(
      std::vector<THtSpellDictionary>{{u"en-XT", dir + "test.aff", dir + "test.dic"}});
}

class WordEndTest : public EditorTest {
 protected:
  void TearDown() override {
    HtSpellChecker().reset();
    EditorTest::TearDown();
  }

  // Types Keys: UTF-8 text, "\r" is Enter, "\b" Backspace.
  void Type(const std::string& Keys) {
    for (char16_t c : Utf8ToWide(Keys)) Editor.CharKey(c == u'\r' ? 13 : c == u'\b' ? 8 : c, 0, false);
  }
};

struct TCase {
  const char* Name;
  const char* Start;
  const char* Keys;
  const char* Html;
  const char* Caret = "";  // "" to skip
  bool Urls = false;
};

const TCase kCases[] = {
    {"copyright at once", "<p>a|</p>", "(c)", "<p>a\xC2\xA9</p>", "a\xC2\xA9:3"},
    {"keys ignore case", "<p>a|</p>", "(C)(R)(TM)", "<p>a\xC2\xA9\xC2\xAE&TRADE;</p>"},
    {"ellipsis takes its space", "<p>a|</p>", "... b", "<p>a\xE2\x80\xA6" "b</p>"},
    {"em dash", "<p>a|</p>", " -- b", "<p>a \xE2\x80\x94" "b</p>"},
    {"html in capitals", "<p>|&nbsp;</p>", "Html x", "<p>HTML x</p>"},
    {"bulleted list at a line start", "<p>|&nbsp;</p>", "* x", "<ul><li>x</li></ul>", "x:2"},
    {"list marker inside text stays", "<p>ab|</p>", " * x", "<p>ab * x</p>"},
    {"list joins the list before", "<ul><li>a</li></ul><p>|&nbsp;</p>", "* x", "<ul><li>a</li><li>x</li></ul>"},
    {"list joins the list after", "<p>|&nbsp;</p><ul><li>a</li></ul>", "* x", "<ul><li>x</li><li>a</li></ul>"},
    {"heading goes into the item whole", "<h2>|&nbsp;</h2>", "* x", "<ul><li><h2>x</h2></li></ul>"},
    {"numbered list", "<p>|&nbsp;</p>", "1. x", "<ol><li>x</li></ol>"},
    {"numbered list nests in an item", "<ul><li>a</li><li>|&nbsp;</li></ul>", "1. x",
     "<ul><li>a<ol><li>x</li></ol></li></ul>"},
    {"quotation", "<p>|&nbsp;</p>", "> x", "<blockquote type=\"cite\"><p>x</p></blockquote>"},
    {"rule on enter", "<p>|&nbsp;</p>", "---\rx", "<hr/><p>x</p>", "x:2"},
    {"three hyphens in text stay", "<p>a|</p>", " ---\r", "<p>a ---</p><p>&nbsp;</p>"},
    {"sentence start", "<p>|&nbsp;</p>", "end. next x", "<p>end. Next x</p>"},
    {"sentence start at enter", "<p>|&nbsp;</p>", "end. next\r", "<p>end. Next</p><p>&nbsp;</p>"},
    {"url becomes a link", "<p>|&nbsp;</p>", "see https://x.org/a?b=1 y",
     "<p>see <a href=\"https://x.org/a?b=1\">https://x.org/a?b=1</a>&nbsp;y</p>", "", true},
    {"url at the text start", "<p>|&nbsp;</p>", "file://f y", "<p><a href=\"file://f\">file://f</a>&nbsp;y</p>", "",
     true},
    {"url in capitals is no url", "<p>|&nbsp;</p>", "HTTPS://X y", "<p>HTTPS://X y</p>", "", true},
    {"url detection off", "<p>|&nbsp;</p>", "https://x y", "<p>https://x y</p>"},
    // The no-break space that holds an empty block or cell open gives way
    // to typing also with the caret after it.
    {"after an empty item's space", "<ul><li>a</li><li>&nbsp;|</li></ul>", "two", "<ul><li>a</li><li>two</li></ul>",
     "two:4"},
    {"after an empty pre's space", "<pre>a</pre><pre>&nbsp;|</pre>", "b = 2", "<pre>a</pre><pre>b = 2</pre>"},
    {"after a new cell's space", "<table><tbody><tr><td>a</td><td>&nbsp;|</td></tr></tbody></table>", "Total",
     "<table><tbody><tr><td>a</td><td>Total</td></tr></tbody></table>"},
    {"a space after text stays", "<p>a&nbsp;|</p>", "b", "<p>a b</p>"},
    {"a new line of a pre", "<pre>a|</pre>", "\rb", "<pre>a\r\nb</pre>"},
};

TEST_F(WordEndTest, TypedSessions) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    THtEditorOptions o = kDefaultEditorOptions;
    if (c.Urls) o |= EditorOption(THtEditorOption::eoUrlDetection);
    Editor.SetOptions(o);
    Start(c.Start);
    const std::string start = Body();
    Type(c.Keys);
    EXPECT_EQ(Body(), c.Html);
    if (*c.Caret) {
      EXPECT_EQ(Caret(), c.Caret);
    }
    // Everything undoes back to the start and redoes to the end.
    while (Editor.CanUndo()) Editor.Undo();
    EXPECT_EQ(Body(), start);
    while (Editor.CanRedo()) Editor.Redo();
    EXPECT_EQ(Body(), c.Html);
    Editor.GetUndoStack().Clear();
    Editor.GetRedoStack().Clear();
  }
}

TEST_F(WordEndTest, UndoOfAnAutoCorrectionGivesBackWhatWasTyped) {
  Start("<p>a|</p>");
  Type("(c)");
  EXPECT_EQ(Body(), "<p>a\xC2\xA9</p>");
  Editor.Undo();
  EXPECT_EQ(Body(), "<p>a(c)</p>");
  EXPECT_EQ(Caret(), "a(c):5");
}

TEST_F(WordEndTest, AddAutoReplaceOverwritesAnEqualKey) {
  const size_t n = Editor.GetAutoReplace().size();
  EXPECT_EQ(n, 10u);
  Editor.AddAutoReplace(u"(c)", u"C");
  Editor.AddAutoReplace(u"teh ", u"the ");
  ASSERT_EQ(Editor.GetAutoReplace().size(), n + 1);
  EXPECT_EQ(Editor.GetAutoReplace()[0].Replacement, u"C");
  EXPECT_EQ(Editor.GetAutoReplace()[n].LastChar, u' ');
  Start("<p>a|</p>");
  Type(" teh (c)");
  EXPECT_EQ(Body(), "<p>a the C</p>");
}

TEST_F(WordEndTest, FindSentenceStart) {
  struct {
    const char16_t* Text;
    int32_t Position, Result;
  } cases[] = {{u"end. next", 8, 5},   {u"a. b. c", 7, 6}, {u"no stop", 5, -1},
               {u" lead", 3, 1},       {u"end.x", 5, -1},  {u"end. ", 5, 5},
               {u"end.\u00A0x", 7, 5}, {u"", 1, -1}};
  for (const auto& k : cases)
    EXPECT_EQ(THtmlEditorCore::FindSentenceStart(k.Text, k.Position), k.Result) << WideToUtf8(k.Text);
}

TEST_F(WordEndTest, UrlDetectionTellsTheHost) {
  Editor.SetOptions(kDefaultEditorOptions | EditorOption(THtEditorOption::eoUrlDetection));
  TElement* detected = nullptr;
  Editor.OnURLDetected = [&](TElement* Link) { detected = Link; };
  Start("<p>x&nbsp;|</p>");
  Type("http://a ");
  ASSERT_NE(detected, nullptr);
  EXPECT_EQ(WideToUtf8(WString(detected->GetAttribute(u"href"))), "http://a");
  // No link inside a link.
  detected = nullptr;
  Start("<p><a href=q>x | z</a></p>");
  Type("http://b ");
  EXPECT_EQ(detected, nullptr);
}

TEST_F(WordEndTest, WordCorrectionThroughTheSpellChecker) {
  HtSpellChecker() = TestChecker();
  Editor.WordCorrection = true;
  Start("<p>|&nbsp;</p>");
  Type("the helo world x");
  // The line's first word gets its capital, the misspelled word the
  // checker's correction.
  EXPECT_EQ(Body(), "<p>The hello world x</p>");
  // Undoing the correction brings back the typed word and its space, and
  // the word is not corrected again.
  Start("<p>a&nbsp;|</p>");
  Type("helo");
  Type(" ");
  EXPECT_EQ(Body(), "<p>a hello&nbsp;</p>");
  EXPECT_FALSE(HtSpellChecker()->CheckWord(u"helo", u""));
  Editor.Undo();
  EXPECT_EQ(Body(), "<p>a helo&nbsp;</p>");
  EXPECT_EQ(Caret(), "a helo\xC2\xA0:8");
  EXPECT_TRUE(HtSpellChecker()->CheckWord(u"helo", u""));
  Type("helo ");
  EXPECT_EQ(Body(), "<p>a helo helo&nbsp;</p>");
}

TEST_F(WordEndTest, HostCorrectionAndCheckEvents) {
  Editor.WordCorrection = true;
  std::vector<std::string> asked;
  Editor.OnWordCorrection = [&](TElement*, const WString& W, WString& N) {
    asked.push_back(WideToUtf8(W));
    if (W != u"teh") return false;
    N = u"the";
    return true;
  };
  Start("<p>a|</p>");
  Type(" teh x");
  // The line's first word was asked too, and got its capital.
  EXPECT_EQ(Body(), "<p>A the x</p>");
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "teh"}));
  // Without a checker every word counts as right; short words always do.
  EXPECT_TRUE(Editor.SpellCheckWord(nullptr, u"qqqq"));
  Editor.OnSpellCheck = [](TElement*, const WString& W) { return W == u"ok"; };
  EXPECT_FALSE(Editor.SpellCheckWord(nullptr, u"qqqq"));
  EXPECT_TRUE(Editor.SpellCheckWord(nullptr, u"q"));
  // Punctuation around a word is not part of it.
  EXPECT_TRUE(Editor.SpellCheckWord(nullptr, u"\"ok\","));
  // Labels with digits, and code, are not words of a language.
  Start("<p>a|</p><pre>qqqq</pre><p><code>qqqq</code> <kbd>qqqq</kbd></p>");
  EXPECT_TRUE(Editor.SpellCheckWord(nullptr, u"c1"));
  EXPECT_TRUE(Editor.SpellCheckWord(nullptr, u"2nd"));
  int32_t code = 0;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (e->IsTextNode() && e->Content == u"qqqq") {
      ++code;
      EXPECT_TRUE(Editor.SpellCheckWord(e, u"qqqq"));
    }
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(Editor.SpellCheckWord(Editor.GetCaretElement(), u"qqqq"));
}

TEST_F(WordEndTest, SpellNextSelectsEachMisspelledWord) {
  HtSpellChecker() = TestChecker();
  Start("<p>|hello wrold, the</p><p>quick <b>brwn</b> fox</p><p>jumps</p>");
  // Without spell checking nothing is marked.
  EXPECT_FALSE(Editor.SpellNext());
  Editor.SetSpellChecking(true);
  std::vector<std::string> found;
  int32_t panels = 0;
  Editor.OnMisspellingSelected = [&] { ++panels; };
  while (Editor.SpellNext()) {
    found.push_back(WideToUtf8(Doc->GetSelectedText()));
    if (found.size() > 5) break;
  }
  EXPECT_EQ(found, (std::vector<std::string>{"wrold", "brwn"}));
  EXPECT_EQ(panels, 2);
  // Alt+F7 runs it from the key table.
  Editor.MoveCaretToDocumentStart();
  EXPECT_TRUE(Editor.KeyDown(ekF7, HtShift::ssAlt, false));
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), "wrold");
  // An added word loses its mark once the flows are checked again.
  HtSpellChecker()->AddWord(u"wrold");
  Editor.SetSpellChecking(true);
  Editor.MoveCaretToDocumentStart();
  ASSERT_TRUE(Editor.SpellNext());
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), "brwn");
}

}  // namespace
}  // namespace ht::edittest
