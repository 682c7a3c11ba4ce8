// Undo and redo: byte-identical HTML and the same caret offset at every
// step, typing coalescing, the depth limit, refused edits, and node
// indexes that survive a serialise and re-parse round trip.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/htmledit_undo.h"
#include "editor_test_util.h"

namespace ht::edittest {
namespace {

using UndoTest = EditorTest;

struct TStep {
  std::string Html;
  int32_t Offset;
};

TEST_F(UndoTest, UndoAndRedoRestoreEveryStep) {
  Load("<p id=a>hello</p><table><tr><td>x</td><td>y</td></tr></table><p id=b>world</p>");
  std::vector<TStep> steps;
  auto record = [&] { steps.push_back({Html(), Editor.GetCaretTextOffset()}); };
  record();
  // Typing "abc" after "he": one step.
  Editor.MoveCaretRight();
  Editor.MoveCaretRight();
  for (const char16_t* c : {u"a", u"b", u"c"}) ASSERT_TRUE(Editor.InsertTextAtCaret(c));
  record();
  // Typing in a table cell: another step (the table is saved).
  Editor.SetCaret(Text(2), 2, true, false);
  ASSERT_TRUE(Editor.InsertTextAtCaret(u"Z"));
  record();
  // Two deletions in "world": two steps.
  Editor.MoveCaretToDocumentEnd();
  ASSERT_TRUE(Editor.DeleteCharBeforeCaret());
  record();
  ASSERT_TRUE(Editor.DeleteCharBeforeCaret());
  record();
  ASSERT_EQ(Editor.GetUndoStack().GetCount(), 4);
  EXPECT_EQ(steps[1].Html.find("heabcllo") != std::string::npos, true) << steps[1].Html;

  // Caret offsets are compared where the step's edit started: the state
  // before an edit is restored with the caret it had then.
  std::vector<int32_t> before;  // caret offset just before each edit
  for (int i = int(steps.size()) - 1; i >= 1; --i) {
    Editor.Undo();
    EXPECT_EQ(Html(), steps[size_t(i) - 1].Html) << "undo to step " << i - 1;
    before.insert(before.begin(), Editor.GetCaretTextOffset());
  }
  EXPECT_FALSE(Editor.CanUndo());
  for (size_t i = 1; i < steps.size(); ++i) {
    Editor.Redo();
    EXPECT_EQ(Html(), steps[i].Html) << "redo to step " << i;
    EXPECT_EQ(Editor.GetCaretTextOffset(), steps[i].Offset) << "redo to step " << i;
  }
  EXPECT_FALSE(Editor.CanRedo());
  // Undo twice more and redo: the same again.
  Editor.Undo();
  Editor.Undo();
  EXPECT_EQ(Html(), steps[2].Html);
  EXPECT_EQ(Editor.GetCaretTextOffset(), before[2]);
  Editor.Redo();
  EXPECT_EQ(Html(), steps[3].Html);
  EXPECT_EQ(Editor.GetCaretTextOffset(), steps[3].Offset);
}

// Records the tag of the caret's parent each time the caret moves.
class TPathListener : public IHtEditorListener {
 public:
  void CaretMoved(THtmlEditorCore& Core) override {
    TElement* caret = Core.GetCaretElement();
    TElement* parent = caret ? caret->GetParentElement() : nullptr;
    Told.push_back(parent ? WideToUtf8(parent->Tag) : "none");
  }
  std::vector<std::string> Told;
};

TEST_F(UndoTest, UndoAndRedoTellTheListenersOfTheRestoredCaret) {
  Load("<p>one</p><p>two</p>");
  Editor.MoveCaretRight();
  Editor.SetHeading(2);
  ASSERT_NE(Html().find("<h2>one</h2>"), std::string::npos) << Html();
  TPathListener listener;
  Editor.AddListener(&listener);
  // The restored tree holds new elements: the listeners hear of the caret
  // in them.
  Editor.Undo();
  EXPECT_EQ(listener.Told, std::vector<std::string>{"p"});
  Editor.Redo();
  EXPECT_EQ(listener.Told, (std::vector<std::string>{"p", "h2"}));
  Editor.RemoveListener(&listener);
}

TEST_F(UndoTest, CaretOffsetOfTheEditIsRestored) {
  Load("<p>one</p><p>two</p>");
  Editor.SetCaret(Text(1), 3, true, false);
  const int32_t offset = Editor.GetCaretTextOffset();
  const std::string html = Html();
  ASSERT_TRUE(Editor.InsertTextAtCaret(u"X"));
  EXPECT_EQ(Editor.GetCaretTextOffset(), offset + 1);
  Editor.Undo();
  EXPECT_EQ(Html(), html);
  EXPECT_EQ(Editor.GetCaretTextOffset(), offset);
  EXPECT_EQ(Caret(), "two:3");
  Editor.Redo();
  EXPECT_EQ(Editor.GetCaretTextOffset(), offset + 1);
  EXPECT_EQ(Caret(), "twXo:4");
}

TEST_F(UndoTest, TypingCoalescesPerElementAndDeletingNever) {
  Load("<p>one</p><p>two</p>");
  Editor.SetCaret(Text(0), 4, true, false);
  for (const char16_t* c : {u"a", u"b", u"c"}) Editor.InsertTextAtCaret(c);
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 1);
  Editor.Undo();
  EXPECT_EQ(WideToUtf8(Text(0)->Content), "one");

  Editor.SetCaret(Text(0), 4, true, false);
  Editor.InsertTextAtCaret(u"a");
  Editor.SetCaret(Text(1), 4, true, false);
  Editor.InsertTextAtCaret(u"b");
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 2);

  Editor.DeleteCharBeforeCaret();
  Editor.DeleteCharBeforeCaret();
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 4);
  // Typing after a deletion starts a new step.
  Editor.InsertTextAtCaret(u"c");
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 5);
}

TEST_F(UndoTest, DepthLimitAndRedoRules) {
  Load("<p>abcdefghijklmnopqrstuvwxyz0123456789</p>");
  Editor.MoveCaretToDocumentEnd();
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(Editor.DeleteCharBeforeCaret());
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), THtmlEditorCore::kUndoDepth);
  while (Editor.CanUndo()) Editor.Undo();
  // The oldest deletion is gone for good.
  EXPECT_EQ(WideToUtf8(Text(0)->Content), "abcdefghijklmnopqrstuvwxyz012345678");
  EXPECT_EQ(Editor.GetRedoStack().GetCount(), THtmlEditorCore::kUndoDepth);

  // Read-only: undo stays possible, redo does not.
  Editor.SetReadOnly(true);
  EXPECT_FALSE(Editor.CanRedo());
  Editor.SetReadOnly(false);
  EXPECT_TRUE(Editor.CanRedo());
  // A new edit after undo clears the redo stack.
  Editor.MoveCaretToDocumentEnd();
  Editor.InsertTextAtCaret(u"!");
  EXPECT_FALSE(Editor.CanRedo());

  EXPECT_THROW(Editor.GetRedoStack().Pop(false), EHtmlEditorException);
  try {
    Editor.GetRedoStack().DiscardTop();
  } catch (const EHtmlEditorException& e) {
    EXPECT_STREQ(e.what(), "Pop from empty editor state stack");
  }
  // Previewing pushes nothing.
  ASSERT_EQ(Editor.GetUndoStack().GetCount(), 1);
  Editor.Previewing = true;
  Editor.SaveUndoState(Doc->Body, THtUndoKind::ukGeneral);
  Editor.Previewing = false;
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 1);
}

TEST_F(UndoTest, TableRowsSnapshotTheTable) {
  Load("<p>a</p><table id=t><tr id=r><td>x</td></tr></table>");
  Editor.SaveUndoState(ById("r"), THtUndoKind::ukGeneral);
  ASSERT_EQ(Editor.GetUndoStack().GetCount(), 1);
  const THtEditorState& s = Editor.GetUndoStack().GetState(0);
  EXPECT_EQ(s.NodeIndex, Editor.NodeIndexer.IndexOf(*Doc, ById("t")));
  EXPECT_EQ(WideToUtf8(s.HTML).rfind("<table", 0), 0u) << WideToUtf8(s.HTML);
  // The whole document.
  Editor.SaveUndoState(Doc.get(), THtUndoKind::ukGeneral);
  EXPECT_EQ(Editor.GetUndoStack().GetState(1).NodeIndex, -1);
  const std::string html = Html();
  Text(0)->SetText(u"changed");
  Editor.RelayoutDocument();
  Editor.Undo();
  EXPECT_EQ(Html(), html);
}

TEST_F(UndoTest, RefusedEditsChangeNothing) {
  Load("<p contenteditable=false>locked</p><div disabled><p>off</p></div><p>free</p>");
  const std::string html = Html();
  for (int n : {0, 1}) {
    Editor.SetCaret(Text(n), 2, true, false);
    EXPECT_FALSE(Editor.InsertTextAtCaret(u"x"));
    EXPECT_FALSE(Editor.DeleteCharBeforeCaret());
  }
  EXPECT_EQ(Html(), html);
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), 0);
  Editor.SetCaret(Text(2), 2, true, false);
  EXPECT_TRUE(Editor.InsertTextAtCaret(u"x"));
  Editor.SetReadOnly(true);
  EXPECT_FALSE(Editor.InsertTextAtCaret(u"y"));
}

// Every named node keeps its index through writing the document out and
// reading it back: implied tbody, whitespace text, comments, line breaks.
TEST_F(UndoTest, NodeIndexesSurviveRoundTrips) {
  const char* pages[] = {
      "<table><tr><td>a</td></tr>\n  <tr><td>b<br>c</td></tr></table>",
      "<ul>\n <li>one\n <li>two <b>bold</b></ul>\n<!-- note -->\n<p>x</p>",
      "<div><p>a</p>  <table><thead><tr><th>h</th></tr></thead><tr><td>d</td></tr></table></div><img src='x.png'>",
  };
  for (const char* page : pages) {
    Load(page);
    const WString saved = Doc->GetOuterHTML();
    THtDocument again(&TFixedCanvasClass::Get(), true);
    again.Parse(saved);
    THtNodeIndexer indexer, otherIndexer;
    int32_t count = 0, walked = 0;
    for (THtNode* n = Doc->Body->GetNextNode(); n; n = n->GetNextNode()) {
      TElement* e = TElement::From(n);
      if (!e || (e->IsTextNode() && !e->HasFlag(nfLineBreak)) || e->Tag.empty()) continue;
      // The index is the count of named nodes walked so far.
      const int32_t index = indexer.IndexOf(*Doc, e);
      EXPECT_EQ(index, ++walked) << page;
      EXPECT_EQ(indexer.NodeAt(*Doc, index), e);
      TElement* other = otherIndexer.NodeAt(again, index);
      ASSERT_NE(other, nullptr) << page << " #" << index;
      EXPECT_EQ(WideToUtf8(other->GetOuterHTML()), WideToUtf8(e->GetOuterHTML())) << page << " #" << index;
      ++count;
    }
    EXPECT_EQ(indexer.NodeAt(*Doc, walked + 1), nullptr);
    EXPECT_GT(count, 2) << page;
    EXPECT_EQ(indexer.IndexOf(*Doc, Doc->Body), 0);
    EXPECT_EQ(indexer.IndexOf(*Doc, Doc.get()), -1);
    EXPECT_EQ(indexer.NodeAt(*Doc, 0), Doc->Body);
    // A tree change renews the counts.
    Doc->Body->AppendHTML(u"<p>more</p>");
    EXPECT_EQ(WideToUtf8(indexer.NodeAt(*Doc, walked + 1)->Tag), "p");
  }
}

// A snapshot taken before the control rebuilt its document from the saved
// HTML still restores into the new tree.
TEST_F(UndoTest, SnapshotsSurviveADocumentRebuild) {
  Load("<p>one</p><table><tr><td>cell</td></tr></table><p>two</p>");
  const std::string original = Html();
  Editor.SetCaret(Text(1), 3, true, false);
  ASSERT_TRUE(Editor.InsertTextAtCaret(u"X"));
  const WString saved = Doc->GetOuterHTML();
  // The rebuild: a new document from the saved text.
  auto rebuilt = std::make_unique<THtDocument>(&TFixedCanvasClass::Get(), true);
  rebuilt->Parse(saved);
  rebuilt->UpdateStyles();
  rebuilt->LayoutSize(400, 200);
  Editor.CreateDocument(rebuilt.get());
  Host.Doc = rebuilt.get();
  std::swap(Doc, rebuilt);
  Editor.DocumentRebuilt();
  Editor.Undo();
  EXPECT_EQ(Html(), original);
  Editor.CreateDocument(Doc.get());
}

}  // namespace
}  // namespace ht::edittest
