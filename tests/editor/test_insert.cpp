// Insertion at the caret: horizontal rules, images, footnotes, moving an
// element, tables, cell selections and the word-completion step. Every
// insertion is one undo step that restores the HTML byte for byte, and a
// redo brings the insertion back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/htservices.h"
#include "editor_test_util.h"

namespace ht::edittest {
namespace {

class InsertTest : public EditorTest {
 protected:
  // Runs Insert (true: something was inserted) and checks the result, one
  // undo step back to the start and the redo.
  void Check(const std::string& Start_, const std::function<bool()>& Insert, const std::string& Expected,
             const std::string& ExpectedCaret = "") {
    SCOPED_TRACE(Start_);
    Start(Start_);
    const std::string before = Body();
    const int32_t depth = Editor.GetUndoStack().GetCount();
    const bool inserted = Insert();
    EXPECT_EQ(Body(), Expected);
    if (!ExpectedCaret.empty()) {
      EXPECT_EQ(Caret(), ExpectedCaret);
    }
    if (!inserted) {
      EXPECT_EQ(Expected, before);
      EXPECT_EQ(Editor.GetUndoStack().GetCount(), depth) << "a refused insertion left an undo step";
      return;
    }
    EXPECT_EQ(Editor.GetUndoStack().GetCount(), depth + 1) << "not one undo step";
    EXPECT_TRUE(Editor.GetModified());
    Editor.Undo();
    EXPECT_EQ(Body(), before) << "undo";
    ASSERT_NE(Editor.GetCaretElement(), nullptr);
    EXPECT_TRUE(Editor.GetCaretElement()->IsDescendantOf(Doc.get()));
    Editor.Redo();
    EXPECT_EQ(Body(), Expected) << "redo";
    Editor.GetUndoStack().Clear();
    Editor.GetRedoStack().Clear();
  }
};

// A keyboard sends a capital as Shift held around the letter: the Shift
// state the control reports is down while the character is typed.
TEST_F(InsertTest, ShiftHeldForACharacterSelectsNothing) {
  struct Key {
    char16_t Ch;
    bool Shift;
  };
  auto type = [&](std::initializer_list<Key> Keys) {
    for (const Key& k : Keys) {
      Host.Shift = k.Shift ? HtShift::ssShift : 0;
      Editor.CharKey(k.Ch, Host.Shift, false);
    }
  };
  Start("<p>x|</p>");
  type({{u'a', false}, {u'B', true}, {u'c', false}, {u'!', true}, {u'D', true}, {u'E', true}});
  EXPECT_EQ(Body(), "<p>xaBc!DE</p>");
  EXPECT_FALSE(Editor.HasSelection());
  // With Shift still held a Shift selection starts after the typed text.
  Editor.KeyDown(ekLeft, HtShift::ssShift, false);
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), "E");
  // A Shift-typed character lets a selection go instead of replacing it.
  type({{u'F', true}});
  Host.Shift = 0;
  EXPECT_EQ(Body(), "<p>xaBc!DFE</p>");
  EXPECT_FALSE(Editor.HasSelection());
}

TEST_F(InsertTest, HorizontalRule) {
  auto hr = [&] { return Editor.InsertHorizontalRule() != nullptr; };
  struct {
    const char* Start;
    const char* Html;
    const char* Caret;
  } const cases[] = {
      // A paragraph is split: an hr never stands inside one.
      {"<p class=k>a|b</p>", "<p class=\"k\">a</p><hr/><p class=\"k\">b</p>", "b:1"},
      {"<p><b>a|b</b></p>", "<p><b>a</b></p><hr/><p><b>b</b></p>", "b:1"},
      {"<p>|ab</p>", "<hr/><p>ab</p>", "ab:1"},
      {"<p>&nbsp;|</p>", "<hr/><p>&nbsp;</p>", ""},
      {"<p>ab|</p><p>c</p>", "<p>ab</p><hr/><p>c</p>", "c:1"},
      // At the document's end a paragraph follows to type in.
      {"<p>ab|</p>", "<p>ab</p><hr/><p>&nbsp;</p>", "\xC2\xA0:1"},
      // A heading is never split.
      {"<h1>a|b</h1><p>c</p>", "<h1>ab</h1><hr/><p>c</p>", ""},
      // In a container of flow content the text is split in place.
      {"<div>a|b</div><p>c</p>", "<div>a<hr/>b</div><p>c</p>", "b:1"},
      {"<table><tr><td>a|b</td></tr></table><p>c</p>",
       "<table><tbody><tr><td>a<hr/>b</td></tr></tbody></table><p>c</p>", "b:1"},
  };
  for (const auto& c : cases) Check(c.Start, hr, c.Html, c.Caret);
}

TEST_F(InsertTest, RefusedInsertionsChangeNothing) {
  const char* locked = "<p contenteditable=false>a|b</p>";
  Check(locked, [&] { return Editor.InsertHorizontalRule() != nullptr; }, "<p contenteditable=\"false\">ab</p>");
  Check(locked, [&] { return Editor.InsertImage("x.png", 0, 0, "") != nullptr; }, "<p contenteditable=\"false\">ab</p>");
  Check(locked, [&] { return Editor.InsertTable(2, 2, 0, u"&nbsp;", u"") != nullptr; },
        "<p contenteditable=\"false\">ab</p>");
  Check(locked, [&] { return Editor.InsertFootnote("n") != nullptr; }, "<p contenteditable=\"false\">ab</p>");
  // The content model decides.
  Editor.ContentModel = [](TElement*, WStringView Tag) { return Tag != u"hr" && Tag != u"img" && Tag != u"table"; };
  Check("<p>a|b</p>", [&] { return Editor.InsertHorizontalRule() != nullptr; }, "<p>ab</p>");
  Check("<p>a|b</p>", [&] { return Editor.InsertImageData(std::span<const uint8_t>(), "x.png", "", "") != nullptr; },
        "<p>ab</p>");
  Check("<p>a|b</p>", [&] { return Editor.InsertTable(1, 1, 0, u"x", u"") != nullptr; }, "<p>ab</p>");
  Editor.ContentModel = nullptr;
  // Sizes out of bounds, and attribute text that breaks out of the table.
  Check("<p>a|b</p>", [&] { return Editor.InsertTable(0, 2, 0, u"x", u"") != nullptr; }, "<p>ab</p>");
  Check("<p>a|b</p>", [&] { return Editor.InsertTable(100000, 100000, 0, u"x", u"") != nullptr; }, "<p>ab</p>");
  Check("<p>a|b</p>", [&] { return Editor.InsertTable(1, 1, 0, u"x", u"></table><p>injected</p><table") != nullptr; },
        "<p>ab</p>");
  // A read-only editor inserts nothing.
  Start("<p>a|b</p>");
  Editor.SetReadOnly(true);
  EXPECT_EQ(Editor.InsertHorizontalRule(), nullptr);
  EXPECT_EQ(Editor.InsertTable(1, 1, 0, u"x", u""), nullptr);
  EXPECT_EQ(Body(), "<p>ab</p>");
  Editor.SetReadOnly(false);
}

TEST_F(InsertTest, Images) {
  Check("<p>a|b</p>", [&] { return Editor.InsertImage("x.png", 10, 20, "") != nullptr; },
        "<p>a<img height=\"20\" src=\"x.png\" width=\"10\"/>b</p>", "img:2");
  Check("<p>|ab</p>", [&] { return Editor.InsertImage("x.png", 0, 0, "left") != nullptr; },
        "<p><img align=\"left\" src=\"x.png\"/>ab</p>", "ab:1");
  Check("<p>ab|</p>", [&] { return Editor.InsertImage("x.png", 0, 0, "") != nullptr; },
        "<p>ab<img src=\"x.png\"/></p>", "");
  const uint8_t bytes[] = {1, 2, 3};
  Check("<p>a|b</p>", [&] { return Editor.InsertImageData(bytes, "", "png", "width:5px") != nullptr; },
        "<p>a<img src=\"data:image/png;base64,AQID\" style=\"width:5px\"/>b</p>", "img:2");
  // A MIME type that is no plain token is not written into the URL.
  Check("<p>a|b</p>", [&] { return Editor.InsertImageData(bytes, "", "png\" onload=\"x", "") != nullptr; },
        "<p>a<img src=\"data:image/bitmap;base64,AQID\"/>b</p>", "");
  Check("<p>a|b</p>", [&] { return Editor.InsertImageData({}, "y.png", "png", "") != nullptr; },
        "<p>a<img src=\"y.png\"/>b</p>", "");
}

TEST_F(InsertTest, FootnotesAndMoves) {
  Check("<p>ab|cd</p>", [&] { return Editor.InsertFootnote("1 < 2 & \"x\"") != nullptr; },
        "<p>ab<span class=\"footnote\" style=\"float:footnote\">1 &lt; 2 &amp; \"x\"</span>cd</p>", "ab:3");
  // With a selection the footnote goes to its end.
  Check("<p>a|bcd</p>",
        [&] {
          Doc->Selection.SetStart(Text(0), 2);
          Doc->Selection.SetEnd(Text(0), 4);
          return Editor.InsertFootnote("n") != nullptr;
        },
        "<p>abc<span class=\"footnote\" style=\"float:footnote\">n</span>d</p>", "");
  // An element moves to a caret position (the text is split there).
  bool moved = false;
  Check("<p>ab|cd<img id=i></p><p>e</p>",
        [&] { return Editor.MoveElementTo(ById("i"), Text(0), 3, moved); },
        "<p>ab<img id=\"i\"/>cd</p><p>e</p>");
  EXPECT_TRUE(moved);
  Check("<p id=a>ab|<img id=i></p><p>ef</p>",
        [&] { return Editor.MoveElementTo(ById("i"), Text(1), 1, moved); },
        "<p id=\"a\">ab</p><p><img id=\"i\"/>ef</p>");
  EXPECT_FALSE(moved);
  // Never into itself.
  Check("<div id=d><p>a|b</p></div>", [&] { return Editor.MoveElementTo(ById("d"), Text(0), 2, moved); },
        "<div id=\"d\"><p>ab</p></div>");
}

TEST_F(InsertTest, Tables) {
  auto count = [&](const char16_t* Tag, TElement* In) {
    int n = 0;
    for (TElement* e = In->NextElement(); e && e->IsDescendantOf(In); e = e->NextElement())
      if (!e->IsTextNode() && e->Tag == Tag) ++n;
    return n;
  };
  // Two columns, one body row, one header row (the markup keeps its line
  // breaks and indentation).
  Start("<p>ab|</p><p>c</p>");
  const std::string before = Body();
  TElement* table = Editor.InsertTable(2, 1, 1, u"&nbsp;", u"border=\"1\"");
  ASSERT_NE(table, nullptr);
  TElement* thead = TElement::From(table->FindChild(u"thead"));
  TElement* tbody = TElement::From(table->FindChild(u"tbody"));
  ASSERT_NE(thead, nullptr);
  ASSERT_NE(tbody, nullptr);
  EXPECT_EQ(count(u"th", thead), 2);
  EXPECT_EQ(count(u"td", tbody), 2);
  EXPECT_EQ(count(u"tr", tbody), 1);
  EXPECT_EQ(WideToUtf8(WString(table->GetAttribute(u"border"))), "1");
  // After the paragraph, the caret in the first cell.
  EXPECT_EQ(table->PreviousSiblingElement()->Tag, u"p");
  ASSERT_NE(Editor.GetCaretElement(), nullptr);
  EXPECT_TRUE(Editor.GetCaretElement()->IsDescendantOf(thead->FindElement(u"th")));
  const std::string after = Body();
  Editor.Undo();
  EXPECT_EQ(Body(), before);
  Editor.Redo();
  EXPECT_EQ(Body(), after);

  // It goes after the caret's line: a wrapped paragraph is split at the
  // line's end. Typing goes into the cell.
  Start("<p>aaaa bbbb|b cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn</p>");
  table = Editor.InsertTable(1, 1, 0, u"&nbsp;", u"");
  ASSERT_NE(table, nullptr);
  Editor.CharKey(u'x', 0, false);
  EXPECT_EQ(Body(),
            "<p>aaaa bbbbb cccc dddd eeee ffff gggg hhhh iiii jjjj&nbsp;</p><table>\r\n  <tbody><tr>\r\n    "
            "<td>x</td>\r\n  </tr></tbody>\r\n</table><p>kkkk llll mmmm nnnn</p>");
  Editor.Undo();
  Editor.Undo();
  EXPECT_EQ(Body(), "<p>aaaa bbbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn</p>");
  // At a paragraph's end in the last block a paragraph follows the table.
  Check("<p>a|b</p>", [&] { return Editor.InsertTable(1, 1, 0, u"c", u"") != nullptr; },
        "<p>ab</p><table>\r\n  <tbody><tr>\r\n    <td>c</td>\r\n  </tr></tbody>\r\n</table><p>&nbsp;</p>", "c:1");
  // On an empty line the table goes before it.
  Check("<p>a</p><p>&nbsp;|</p>", [&] { return Editor.InsertTable(1, 1, 0, u"c", u"") != nullptr; },
        "<p>a</p><table>\r\n  <tbody><tr>\r\n    <td>c</td>\r\n  </tr></tbody>\r\n</table><p>&nbsp;</p>", "c:1");
}

class CellSelectionTest : public InsertTest {
 protected:
  // Selects the cells from the one holding text From to the one holding
  // text To.
  void SelectCells(int From, int To) {
    Doc->Selection.SetStart(Text(From), 1);
    Doc->Selection.SetEnd(Text(To), 2);
    ASSERT_TRUE(Doc->Selection.CellMode);
  }
};

TEST_F(CellSelectionTest, DeleteEmptiesCellsOrRemovesTheTable) {
  const std::string grid = "<table><tr><td>a|</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table><p>x</p>";
  // Part of the table: the cells are emptied (the caret's too).
  Check(grid,
        [&] {
          SelectCells(0, 1);
          Editor.KeyDown(ekDelete, 0, false);
          return true;
        },
        "<table><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td>c</td><td>d</td></tr></tbody></table><p>x</p>",
        "\xC2\xA0:1");
  // The whole table: it goes.
  Check(grid,
        [&] {
          SelectCells(0, 3);
          Editor.CharKey(8, 0, false);
          return true;
        },
        "<p>x</p>", "x:1");
  // The only content: a paragraph is left to type in.
  Check("<table><tr><td>a|</td><td>b</td></tr></table>",
        [&] {
          SelectCells(0, 1);
          Editor.KeyDown(ekDelete, 0, false);
          return true;
        },
        "<p>&nbsp;</p>", "\xC2\xA0:1");
  // A non-editable cell keeps its content.
  Check("<table><tr><td>a|</td><td contenteditable=false>b</td></tr></table>",
        [&] {
          SelectCells(0, 1);
          Editor.KeyDown(ekDelete, 0, false);
          return true;
        },
        "<table><tbody><tr><td>&nbsp;</td><td contenteditable=\"false\">b</td></tr></tbody></table>", "");
}

TEST_F(CellSelectionTest, SetSelectedCellsHTML) {
  Check("<table><tr><td>a|</td><td>b</td><td>c</td></tr></table>",
        [&] {
          SelectCells(0, 2);
          Editor.SetSelectedCellsHTML(u"<b>q</b>");
          return true;
        },
        "<table><tbody><tr><td>a</td><td><b>q</b></td><td><b>q</b></td></tr></tbody></table>");
  EXPECT_TRUE(Doc->Selection.CellMode);
}

// A word-completion service is asked after a typed character at the end of
// a block; its answer waits at the caret until the caret moves.
class TStubCompletion : public IHtWordCompletion {
 public:
  WString LastParagraph, LastWord;
  int Calls = 0;
  void GetCompletion(const WString& Paragraph, const WString& Word, WString& Completion) override {
    ++Calls;
    LastParagraph = Paragraph;
    LastWord = Word;
    if (Word == u"hel") Completion = u"hello";
    if (Word == u"wor") Completion = u"ld";
  }
};

TEST_F(InsertTest, WordCompletion) {
  Start("<p>say&nbsp;|</p>");
  Editor.CharKey(u'h', 0, false);
  EXPECT_EQ(Editor.GetWordCompletion(), u"");  // no service installed
  auto stub = std::make_shared<TStubCompletion>();
  HtWordCompletion() = stub;
  Editor.CharKey(u'e', 0, false);
  Editor.CharKey(u'l', 0, false);
  EXPECT_EQ(stub->LastWord, u"hel");
  EXPECT_EQ(stub->LastParagraph, u"say ");
  EXPECT_EQ(Editor.GetWordCompletion(), u"lo");
  Editor.KeyDown(ekLeft, 0, false);
  EXPECT_EQ(Editor.GetWordCompletion(), u"");
  // Not asked when text follows the caret in the block.
  const int calls = stub->Calls;
  Editor.CharKey(u'x', 0, false);
  EXPECT_EQ(stub->Calls, calls);
  // An answer that continues the word is kept as it is.
  Start("<p>a|</p><p>b</p>");
  Editor.CharKey(u' ', 0, false);
  for (char16_t c : std::u16string(u"wor")) Editor.CharKey(c, 0, false);
  EXPECT_EQ(Editor.GetWordCompletion(), u"ld");
  HtWordCompletion().reset();
}

}  // namespace
}  // namespace ht::edittest
