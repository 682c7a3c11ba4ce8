// Every caret move over laid-out documents (8 px characters, 20 px lines):
// characters with surrogate pairs, words, lines with the remembered
// column on wrapped lines, paragraphs, the document's ends, table rows and
// cells (with the text made after a table that ends the document), pages,
// and Shift-extended selections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_test_util.h"

namespace ht::edittest {
namespace {

// A move and the caret expected after it.
struct TMove {
  void (*Move)(THtmlEditorCore&);
  const char* Expected;
};

void Right(THtmlEditorCore& E) { E.MoveCaretRight(); }
void Left(THtmlEditorCore& E) { E.MoveCaretLeft(); }
void WordRight(THtmlEditorCore& E) { E.MoveCaretToNextWord(); }
void WordLeft(THtmlEditorCore& E) { E.MoveCaretToPreviousWord(); }
void Home(THtmlEditorCore& E) { E.MoveCaretToLineStart(); }
void End(THtmlEditorCore& E) { E.MoveCaretToLineEnd(); }
void Up(THtmlEditorCore& E) { E.MoveCaretLineUp(); }
void Down(THtmlEditorCore& E) { E.MoveCaretLineDown(); }
void ParaEnd(THtmlEditorCore& E) { E.MoveCaretToParagraphEnd(); }
void ParaStart(THtmlEditorCore& E) { E.MoveCaretToParagraphStart(); }
void DocEnd(THtmlEditorCore& E) { E.MoveCaretToDocumentEnd(); }
void DocStart(THtmlEditorCore& E) { E.MoveCaretToDocumentStart(); }
void RowStart(THtmlEditorCore& E) { E.MoveCaretToRowStart(); }
void RowEnd(THtmlEditorCore& E) { E.MoveCaretToRowEnd(); }
void NextCell(THtmlEditorCore& E) { E.MoveCaretToNextCell(); }
void PrevCell(THtmlEditorCore& E) { E.MoveCaretToPreviousCell(); }

class NavigationTest : public EditorTest {
 protected:
  // Runs the moves one after the other and checks the caret after each.
  void RunMoves(const std::vector<TMove>& Moves) {
    for (size_t i = 0; i < Moves.size(); ++i) {
      Moves[i].Move(Editor);
      EXPECT_EQ(Caret(), Moves[i].Expected) << "after move " << i;
    }
  }
};

#define RUN_MOVES(...) RunMoves(__VA_ARGS__)

TEST_F(NavigationTest, CharactersStepOverSurrogatePairs) {
  Load("<p>a\xF0\x9F\x98\x80" "b</p><p>c</p>");
  EXPECT_EQ(Caret(), "a\xF0\x9F\x98\x80" "b:1");
  const std::string t = "a\xF0\x9F\x98\x80" "b";
  RUN_MOVES({{Right, (t + ":2").c_str()}, {Right, (t + ":4").c_str()}, {Right, (t + ":5").c_str()},
             {Right, "c:1"}, {Left, (t + ":5").c_str()}, {Left, (t + ":4").c_str()}, {Left, (t + ":2").c_str()},
             {Left, (t + ":1").c_str()}, {Left, (t + ":1").c_str()}});
  // SetCaret never leaves the caret between the halves.
  Editor.SetCaret(Text(0), 5, true, false);
  Editor.SetCaret(Text(0), 3, true, false);
  EXPECT_EQ(Editor.GetCaretIndex(), 2);
  Editor.SetCaret(Text(0), 1, true, false);
  Editor.SetCaret(Text(0), 3, true, false);
  EXPECT_EQ(Editor.GetCaretIndex(), 4);
}

TEST_F(NavigationTest, CharactersAcrossElementsAndLineBreaks) {
  Load("<p>ab<b>cd</b><br>ef</p>");
  RUN_MOVES({{Right, "ab:2"}, {Right, "ab:3"}, {Right, "cd:2"}, {Right, "cd:3"}, {Right, "ef:1"},
             {Left, "cd:3"}, {Left, "cd:2"}, {Left, "cd:1"}, {Left, "ab:2"}});
}

TEST_F(NavigationTest, WordsStopAtDelimiters) {
  Load("<p>one, two three</p>");
  RUN_MOVES({{WordRight, "one, two three:6"}, {WordRight, "one, two three:10"}, {WordLeft, "one, two three:6"},
             {WordLeft, "one, two three:1"}});
}

// Text written without spaces ends its words where the dictionary says;
// the ideographic and Arabic commas and full stops end words too.
TEST_F(NavigationTest, WordsOfTextWithoutSpaces) {
  Load("<p>&#xe2a;&#xe27;&#xe31;&#xe2a;&#xe14;&#xe35;&#xe04;&#xe23;&#xe31;&#xe1a;</p>");  // hello (polite)
  const std::string thai = WideToUtf8(Text(0)->Content);
  RUN_MOVES({{WordRight, (thai + ":7").c_str()}, {WordRight, (thai + ":11").c_str()},
             {WordLeft, (thai + ":7").c_str()}, {WordLeft, (thai + ":1").c_str()}});
  Load("<p>&#x4e2d;&#x6587;&#x3001;&#x65e5;&#x672c;&#x8a9e;</p>");
  const std::string cjk = WideToUtf8(Text(0)->Content);
  RUN_MOVES({{WordRight, (cjk + ":4").c_str()}, {WordRight, (cjk + ":7").c_str()}, {WordLeft, (cjk + ":4").c_str()}});
  Load("<p>&#x645;&#x631;&#x62d;&#x628;&#x627;&#x60c;&#x639;&#x627;&#x644;&#x645;&#x61f;</p>");
  const std::string arabic = WideToUtf8(Text(0)->Content);
  RUN_MOVES({{WordRight, (arabic + ":7").c_str()}, {WordLeft, (arabic + ":1").c_str()}});
}

// Word moves over single spaces, on one line and across a line broken at
// a space ("aaaa bbbb " and "cccc dddd" in 80 px): a move to the next word
// stops at its start, also at the start of the next line.
TEST_F(NavigationTest, WordsOverSpacesAndAWrappedLine) {
  Load("<p>aa bb cc</p>");
  RUN_MOVES({{WordRight, "aa bb cc:4"}, {WordRight, "aa bb cc:7"}, {WordRight, "aa bb cc:9"},
             {WordLeft, "aa bb cc:7"}, {WordLeft, "aa bb cc:4"}, {WordLeft, "aa bb cc:1"}});
  Load("<p style='width:80px'>aaaa bbbb cccc dddd</p>");
  const std::string t = "aaaa bbbb cccc dddd";
  RUN_MOVES({{WordRight, (t + ":6").c_str()},
             {WordRight, (t + ":11").c_str()},
             {WordRight, (t + ":16").c_str()},
             {WordLeft, (t + ":11").c_str()},
             {WordLeft, (t + ":6").c_str()}});
}

// "aaaa bbbb cccc dddd" in 80 px: "aaaa bbbb " on the first line.
TEST_F(NavigationTest, WrappedLinesKeepTheColumnAndTheLineEnd) {
  Load("<p style='width:80px'>aaaa bbbb cccc dddd</p>");
  const std::string t = "aaaa bbbb cccc dddd";
  RUN_MOVES({{End, (t + ":11|end").c_str()},
             {Down, (t + ":20|end").c_str()},
             {Up, (t + ":11|end").c_str()},
             {Home, (t + ":1").c_str()},
             {Right, (t + ":2").c_str()},
             {Right, (t + ":3").c_str()},
             {Down, (t + ":13").c_str()},
             {End, (t + ":20|end").c_str()},
             {Home, (t + ":11").c_str()},
             {Up, (t + ":1").c_str()}});
  // The column survives a short line: down from the end of a long line to a
  // short one and on to a long one again.
  Load("<p>aaaaaaaa</p><p>bb</p><p>cccccccc</p>");
  RUN_MOVES({{End, "aaaaaaaa:9|end"}, {Down, "bb:3|end"}, {Down, "cccccccc:9|end"}, {Up, "bb:3|end"}});
}

TEST_F(NavigationTest, EmptyParagraphs) {
  Load("<p>ab</p><p>&nbsp;</p><p>cd</p>");
  Editor.SetCaret(Text(1), 1, true, false);
  EXPECT_TRUE(Editor.IsEmptyParagraph(Text(1)));
  EXPECT_FALSE(Editor.IsEmptyParagraph(Text(0)));
  RUN_MOVES({{End, "\xC2\xA0:1|end"}, {Right, "cd:1"}, {Left, "\xC2\xA0:1"}, {Left, "ab:3"}});
}

TEST_F(NavigationTest, ParagraphsAndDocumentEnds) {
  Load("<p>first para</p><p>second <i>para</i></p><p>last</p>");
  RUN_MOVES({{ParaEnd, "first para:11"}, {ParaEnd, "para:5"}, {ParaStart, "second :1"}, {ParaStart, "first para:1"},
             {DocEnd, "last:5"}, {DocStart, "first para:1"}});
}

TEST_F(NavigationTest, TableRowsAndCells) {
  Load("<table><tr><td>a1</td><td>b1</td><td>c1</td></tr><tr><td>a2</td><td>b2</td><td>c2</td></tr></table><p>after the table</p>");
  Editor.SetCaret(Text(4), 2, true, false);
  ASSERT_EQ(Caret(), "b2:2");
  RUN_MOVES({{RowStart, "a2:1"}, {RowEnd, "c2:1"}, {PrevCell, "b2:2"}, {NextCell, "c2:1"}, {Up, "c1:1"},
             {Down, "c2:1"}});
  // Out of the last row: below the table, under the remembered column.
  const float column = Editor.GetCaretColumn();
  EXPECT_TRUE(Editor.MoveCaretLineDown());
  ASSERT_EQ(Editor.GetCaretElement(), Text(6));
  TRectF r{};
  Text(6)->GetCaretRect(Editor.GetCaretIndex(), r);
  EXPECT_NEAR(r.Left, column, 4.0f);
}

// Each cell has lines of its own, beside the other cells of its row:
// Home and End stay on the caret's line in its cell, and character moves
// step from the end of one cell to the start of the next.
TEST_F(NavigationTest, LinesOfACellAreItsOwn) {
  Load("<table><tr><td>a1 x</td><td>b1 y</td><td>c1 z</td></tr>"
       "<tr><td>a2</td><td style='width:40px'>bbbb cccc</td><td>c2</td></tr></table><p>after</p>");
  Editor.SetCaret(Text(1), 2, true, false);
  RUN_MOVES({{Home, "b1 y:1"}, {End, "b1 y:5|end"}, {Right, "c1 z:1"}, {Left, "b1 y:5"}, {Left, "b1 y:4"}});
  // "bbbb " and "cccc" on two lines of their cell.
  Editor.SetCaret(Text(4), 2, true, false);
  RUN_MOVES({{End, "bbbb cccc:6|end"}, {Home, "bbbb cccc:1"}, {Down, "bbbb cccc:6"}, {End, "bbbb cccc:10|end"},
             {Home, "bbbb cccc:6"}, {Up, "bbbb cccc:1"}});
}

// Tab goes from cell to cell; a cell without text on the way gets one;
// from the last cell the caret leaves the table for what follows it.
TEST_F(NavigationTest, TabGoesThroughTheCellsAndOutOfTheTable) {
  Load("<table><tr><td>a</td><td id=e></td></tr><tr><td>c</td><td>d</td></tr></table><p>after</p>");
  Editor.SetCaret(Text(0), 2, true, false);
  Editor.MoveCaretToNextCell();
  EXPECT_EQ(Caret(), "\xC2\xA0:1");
  EXPECT_EQ(Editor.GetCaretElement()->GetParentElement(), ById("e"));
  RUN_MOVES({{NextCell, "c:1"}, {NextCell, "d:1"}, {NextCell, "after:1"}});
  Load("<table><tr><td>a</td><td>b</td></tr></table><p>after</p>");
  const int32_t steps = Editor.GetUndoStack().GetCount();
  Editor.SetCaret(Text(1), 2, true, false);
  RUN_MOVES({{NextCell, "after:1"}});
  EXPECT_EQ(Body(), "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table><p>after</p>");
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), steps);
  // The source's line breaks between rows are no place for the caret.
  Start("<table>\n<tr><td>a|</td>\n<td>b</td></tr>\n</table>\n<p>after</p>");
  RUN_MOVES({{NextCell, "b:1"}, {NextCell, "after:1"}});
}

TEST_F(NavigationTest, LeavingATableThatEndsTheDocumentMakesAText) {
  // Right at the end of the last cell.
  Load("<p>x</p><table><tr><td>a</td><td>b</td></tr></table>");
  Editor.MoveCaretToDocumentEnd();
  ASSERT_EQ(Caret(), "b:2");
  EXPECT_FALSE(Editor.MoveCaretRight());
  EXPECT_EQ(Caret(), "\xC2\xA0:1");
  EXPECT_NE(Html().find("</table>&nbsp;</body>"), std::string::npos) << Html();
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 1);
  Editor.Undo();
  EXPECT_EQ(Html().find("&nbsp;"), std::string::npos) << Html();

  // Down from the last row.
  Load("<table><tr><td>a</td></tr><tr><td>b</td></tr></table>");
  RUN_MOVES({{Down, "b:1"}});
  EXPECT_FALSE(Editor.MoveCaretLineDown());
  EXPECT_EQ(Caret(), "\xC2\xA0:1");
  EXPECT_NE(Html().find("</table>&nbsp;</body>"), std::string::npos) << Html();
}

TEST_F(NavigationTest, PagesMoveByTheClientHeight) {
  std::string html;
  for (int i = 0; i < 40; ++i) html += "<p>line" + std::to_string(i) + "</p>";
  Load(html, 400, 200);
  Editor.PageDown();
  EXPECT_EQ(Caret(), "line10:1");
  EXPECT_EQ(Doc->LayoutContext.ScrollY, -200);
  Editor.PageUp();
  EXPECT_EQ(Caret(), "line0:1");
  // Going down line by line scrolls the caret into view.
  for (int i = 0; i < 15; ++i) Editor.MoveCaretLineDown();
  EXPECT_EQ(Caret(), "line15:1");
  EXPECT_LE(-Doc->LayoutContext.ScrollY, 15 * 20.0f);
  EXPECT_GE(-Doc->LayoutContext.ScrollY + 200, 16 * 20.0f);
}

TEST_F(NavigationTest, ShiftExtendsTheSelection) {
  Load("<p>abcdef</p><p>gh</p>");
  Editor.MoveCaretRight();
  Host.Shift = HtShift::ssShift;
  Editor.MoveCaretRight();
  Editor.MoveCaretRight();
  ASSERT_TRUE(Editor.HasSelection());
  EXPECT_EQ(Doc->Selection.GetStartPos() + 2, Doc->Selection.GetEndPos());
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), "bc");
  Editor.MoveCaretLineDown();
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()).substr(0, 4), "bcde");
  // Back over the anchor: the selection runs backwards.
  Editor.MoveCaretToDocumentStart();
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), "a");
  Host.Shift = 0;
  Editor.MoveCaretRight();
  EXPECT_FALSE(Editor.HasSelection());
  EXPECT_EQ(Editor.GetAnchorElement(), nullptr);
}

}  // namespace
}  // namespace ht::edittest
