// Caret placement, the Shift selection, the notification, blinking and
// painting of the caret, over documents laid out with 8 px characters.
#include <gtest/gtest.h>

#include <vector>

#include "editor_test_util.h"

namespace ht::edittest {
namespace {

using CaretTest = EditorTest;

// Records the rectangles the caret painter fills.
class TRecordingCanvas : public THtCanvas {
 public:
  TRecordingCanvas() : THtCanvas(TFixedCanvasClass::Get()) {}
  void FillRect(THtBrush& Brush, float X, float Y, float W, float H) override {
    Fills.push_back({X, Y, X + W, Y + H});
    Colour = Brush.GetColor();
  }
  std::vector<TRectF> Fills;
  uint32_t Colour = 0;
};

TEST_F(CaretTest, CaretIsOneDevicePixelAndBlinksWithFocus) {
  Load("<p>abc</p><p>de</p>");
  Editor.FocusEntered();
  EXPECT_EQ(Host.Timers.count(THtmlEditorCore::kCaretTimer), 1u);
  EXPECT_TRUE(Editor.IsCaretShown());
  Editor.MoveCaretRight();
  ASSERT_EQ(Caret(), "abc:2");
  TRecordingCanvas canvas;
  Editor.PaintCaret(canvas);
  ASSERT_EQ(canvas.Fills.size(), 1u);
  EXPECT_FLOAT_EQ(canvas.Fills[0].Left, 8);
  EXPECT_FLOAT_EQ(canvas.Fills[0].Right - canvas.Fills[0].Left, 1);
  EXPECT_FLOAT_EQ(canvas.Fills[0].Bottom - canvas.Fills[0].Top, Editor.GetCaretHeight());
  EXPECT_EQ(Host.LastCaretRect.Right - Host.LastCaretRect.Left, 1);
  EXPECT_TRUE(Host.CaretVisible);

  // At 200 % the caret is still one device pixel: half a document pixel.
  Doc->Zoom = 2;
  canvas.Fills.clear();
  Editor.PaintCaret(canvas);
  ASSERT_EQ(canvas.Fills.size(), 1u);
  EXPECT_FLOAT_EQ(canvas.Fills[0].Right - canvas.Fills[0].Left, 0.5f);
  Doc->Zoom = 1;

  // The blink timer hides and shows it.
  Editor.TimerFired(THtmlEditorCore::kCaretTimer);
  EXPECT_FALSE(Editor.IsCaretBlinkOn());
  canvas.Fills.clear();
  Editor.PaintCaret(canvas);
  EXPECT_TRUE(canvas.Fills.empty());
  Editor.TimerFired(THtmlEditorCore::kCaretTimer);
  Editor.PaintCaret(canvas);
  EXPECT_EQ(canvas.Fills.size(), 1u);
  // A move shows it at once.
  Editor.TimerFired(THtmlEditorCore::kCaretTimer);
  Editor.MoveCaretRight();
  EXPECT_TRUE(Editor.IsCaretBlinkOn());

  // Focus loss hides it and stops the timer.
  Host.Focus = false;
  Editor.FocusLost();
  EXPECT_FALSE(Editor.IsCaretShown());
  EXPECT_FALSE(Host.CaretVisible);
  EXPECT_EQ(Host.Timers.count(THtmlEditorCore::kCaretTimer), 0u);
  canvas.Fills.clear();
  Editor.PaintCaret(canvas);
  EXPECT_TRUE(canvas.Fills.empty());
}

// The document's paint pass ends with the caret.
TEST_F(CaretTest, PaintPassPaintsTheCaret) {
  Load("<p>abc</p>");
  Editor.FocusEntered();
  int painted = 0;
  Editor.CreateDocument(nullptr);
  Doc->OnAfterPaint = [&painted](THtDocument*, THtCanvasScene&) { ++painted; };
  Editor.CreateDocument(Doc.get());  // the editor chains the host's hook
  Editor.MoveCaretToDocumentStart();
  Editor.FocusEntered();
  Doc->Canvas = std::make_unique<TRecordingCanvas>();
  THtCanvasScene scene;
  Doc->OnAfterPaint(Doc.get(), scene);
  EXPECT_EQ(painted, 1);
  auto& fills = static_cast<TRecordingCanvas&>(*Doc->Canvas).Fills;
  ASSERT_FALSE(fills.empty());
  EXPECT_FLOAT_EQ(fills.back().Right - fills.back().Left, 1);
  EXPECT_EQ(static_cast<TRecordingCanvas&>(*Doc->Canvas).Colour, Doc->TextColor | 0xFF000000u);
}

class TCountingListener : public IHtEditorListener {
 public:
  void CaretMoved(THtmlEditorCore&) override { ++Count; }
  int Count = 0;
};

TEST_F(CaretTest, ListenersAndOptions) {
  Load("<ul><li>one</li><li>two</li></ul><p>three</p>");
  TCountingListener a, b;
  int events = 0;
  Editor.OnCaretMoved = [&events] { ++events; };
  EXPECT_EQ(Editor.AddListener(&a), 0);
  EXPECT_EQ(Editor.AddListener(&b), 1);
  EXPECT_EQ(Editor.AddListener(&a), 0);
  Editor.MoveCaretRight();
  EXPECT_EQ(a.Count, 1);
  EXPECT_EQ(b.Count, 1);
  EXPECT_EQ(events, 1);
  // Word moves tell once.
  Editor.MoveCaretToNextWord();
  EXPECT_EQ(a.Count, 2);
  Editor.RemoveListener(&a);
  Editor.MoveCaretRight();
  EXPECT_EQ(a.Count, 2);
  EXPECT_EQ(b.Count, 3);
  // The current block of a list item is its list.
  EXPECT_EQ(WideToUtf8(Editor.GetHighlightedBlock()->Tag), "ul");
  Editor.MoveCaretToDocumentEnd();
  EXPECT_EQ(WideToUtf8(Editor.GetHighlightedBlock()->Tag), "p");

  // Setting read-only to its value tells nobody; a change does.
  const int before = b.Count;
  Editor.SetReadOnly(false);
  EXPECT_EQ(b.Count, before);
  Editor.SetReadOnly(true);
  EXPECT_EQ(b.Count, before + 1);
  EXPECT_FALSE(Doc->Editing);
  Editor.SetReadOnly(false);

  EXPECT_EQ(Editor.GetOptions(), kDefaultEditorOptions);
  Editor.SetOptions(kDefaultEditorOptions & ~EditorOption(THtEditorOption::eoAnimateCaret));
  EXPECT_TRUE(Editor.HasOption(THtEditorOption::eoCaretVisible));
  Editor.SetOptions(kDefaultEditorOptions | EditorOption(THtEditorOption::eoSelectionDisabled));
  EXPECT_FALSE(Doc->EnableSelection);

  // Caret offsets: the text before the caret over the whole document.
  Editor.SetCaret(Text(1), 2, true, false);
  EXPECT_EQ(Editor.GetCaretTextOffset(), Text(1)->GetDocumentTextOffset() + 1);
  Editor.SetCaret(Text(0), 1, true, false);
  Editor.SetCaretTextOffset(Text(2)->GetDocumentTextOffset() + 3);
  EXPECT_EQ(Caret(), "three:4");
}

TEST_F(CaretTest, FocusPlacesTheCaretAtTheStart) {
  Load("<div style='position:absolute'>float</div><p>text</p>");
  EXPECT_EQ(Caret(), "text:1");
  Editor.CreateDocument(Doc.get());
  EXPECT_EQ(Caret(), "none");
  Editor.FocusEntered();
  EXPECT_EQ(Caret(), "text:1");
  EXPECT_THROW(
      {
        Editor.OnCaretMoved = [] { throw EHtException("boom"); };
        Editor.MoveCaretRight();
      },
      EHtmlEditorException);
  try {
    Editor.MoveCaretRight();
  } catch (const EHtmlEditorException& e) {
    EXPECT_STREQ(e.what(), "CarettoElement: boom");
  }
}

// The raw moves into an element, an empty paragraph, and a caret whose
// element goes away.
TEST_F(CaretTest, RawMovesAndDestroyedElements) {
  Load("<p id=a>one <b>two</b></p><p id=e></p><p id=c>three</p>");
  Editor.SetCaretToEnd(ById("a"));
  Editor.RefreshCaret();
  EXPECT_EQ(Caret(), "two:4");
  Editor.SetCaretToStart(ById("c"));
  Editor.RefreshCaret();
  EXPECT_EQ(Caret(), "three:1");
  // An empty paragraph gets a no-break space to hold the caret, as one
  // undoable step.
  const std::string html = Html();
  Editor.SetCaretToStart(ById("e"));
  Editor.RefreshCaret();
  EXPECT_EQ(Caret(), "\xC2\xA0:1");
  EXPECT_NE(Html().find("<p id=\"e\">&nbsp;</p>"), std::string::npos) << Html();
  Editor.Undo();
  EXPECT_EQ(Html(), html);

  Editor.SetCaret(Text(2), 3, true, false);
  Host.Shift = HtShift::ssShift;
  Editor.MoveCaretRight();
  Host.Shift = 0;
  ASSERT_NE(Editor.GetAnchorElement(), nullptr);
  ById("c")->SetInnerHTML(u"new");
  EXPECT_EQ(Editor.GetCaretElement(), nullptr);
  EXPECT_EQ(Editor.GetAnchorElement(), nullptr);
  EXPECT_EQ(Editor.GetHighlightedBlock(), ById("c"));
  Editor.RelayoutDocument();
  Editor.MoveCaretRight();  // without a caret: to the document start
  EXPECT_EQ(Caret(), "one :1");
}

}  // namespace
}  // namespace ht::edittest
