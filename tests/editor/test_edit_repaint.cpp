// What an edit in a long document asks its control to repaint, and what
// the paint after it renews: an edit laid out locally asks for the rows it
// changed (from its block down when what follows moved), never the whole
// view; and the paint after it keeps the post-layout state and the z-range
// caches of every box but the changed blocks and their ancestors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "document/htmldraw_controls.h"
#include "editor/htmledit_keys.h"
#include "editor_test_util.h"

namespace ht::edittest {
namespace {

using EditRepaintTest = EditorTest;

std::string ManyParagraphs(const std::string& Middle) {
  std::string html;
  for (int i = 0; i < 60; ++i) html += "<p>paragraph number " + std::to_string(i) + " with some words</p>\n";
  html += Middle;
  for (int i = 0; i < 60; ++i) html += "<h2>heading " + std::to_string(i) + "</h2><p>more text " + std::to_string(i) + "</p>";
  return html;
}

// A canvas of the test fonts that draws nothing.
class TSilentCanvas : public THtCanvas {
 public:
  TSilentCanvas() : THtCanvas(TFixedCanvasClass::Get()) {}
  void DrawText(WStringView, const TRectF&, THtFont&, const THtTextStyle&, int32_t, int32_t) override {}
  void StrokePath(THtPen&, const THtPath&) override {}
  void FillPath(THtBrush&, const THtPath&) override {}
};

// The view painted as the control paints it, onto no pixels.
void PaintView(THtDocument& Doc, int32_t Height) {
  if (!dynamic_cast<TSilentCanvas*>(Doc.Canvas.get())) Doc.Canvas = std::make_unique<TSilentCanvas>();
  Doc.DoubleBuffered = false;
  const TRect view{0, 0, 400, Height};
  Doc.Paint(1, view, 0, 0, Doc.LayoutContext.ScrollY, view);
}

// Elements whose z range is cached for the last paint pass (those of the
// boxes it painted and their subtrees).
int CachedZRanges(THtDocument& Doc) {
  int n = 0;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) n += e->ZRangePass == Doc.PaintPass;
  return n;
}

TEST_F(EditRepaintTest, LocalEditsAskForTheirRowsAndKeepThePaintCaches) {
  enum TAction {
    aEnter,
    aEnterUndo,
    aEnterUndoRedo,
    aPaste,
    aPasteParagraphs,
    aBold,
    aBoldUndo,
    aBoldUndoRedo,
    aItalicByCommand
  };
  struct TCase {
    TAction Action;
    bool Moves;  // what follows the paragraph moved: repainted to the view's bottom
  };
  const TCase cases[] = {
      {aEnter, true}, {aEnterUndo, true}, {aEnterUndoRedo, true}, {aPaste, true}, {aPasteParagraphs, true},
      {aBold, false}, {aBoldUndo, false}, {aBoldUndoRedo, false}, {aItalicByCommand, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Action));
    // One line, two after Enter.
    Start(ManyParagraphs("<p id=m>a paragraph, <i>with</i> words to for|mat</p>"));
    TElement* m = ById("m");
    Host.SetScrollY(m->GetRealTop() + m->BoxRect.Top - 60);
    Editor.RecalcCaretPos();
    PaintView(*Doc, Host.ClientHeight);
    const uint32_t pass = Doc->PaintPass;
    const int cached = CachedZRanges(*Doc);
    // The device rows of the paragraph before the edited one: nothing
    // above it is asked for.
    TElement* prev = m->PreviousElement();
    while (prev && prev->IsTextNode()) prev = prev->PreviousElement();
    ASSERT_TRUE(prev);
    const int32_t prevTop = Editor.DocumentToDeviceRect(THtmlEditorCore::BlockPaintRect(prev)).Top;
    Editor.GetUndoStack().Clear();
    if (c.Action >= aBold) {
      Editor.SelectWordAtCaret();
      PaintView(*Doc, Host.ClientHeight);
    }
    // The requests of the last step alone are looked at.
    int32_t requests = 0;
    const auto fresh = [&] {
      Host.Rects.clear();
      requests = Host.Invalidations;
    };
    fresh();
    const auto key = [&](int32_t Key, uint32_t Shift) { Editor.KeyDown(Key, Shift, false); };
    switch (c.Action) {
      case aEnter:
      case aEnterUndo:
      case aEnterUndoRedo:
        if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
        if (c.Action != aEnter) {
          fresh();
          key('Z', HtShift::ssCtrl);
        }
        if (c.Action == aEnterUndoRedo) {
          fresh();
          Editor.Redo();
        }
        break;
      case aPaste: {
        // A paragraph: the span that brings it in is restyled and goes.
        const THtmlEditorCore::TLocalEdit paste(Editor);
        Editor.InsertHTML(u"<p>A short pasted paragraph with a few words in it.</p>");
        break;
      }
      case aPasteParagraphs: {
        // Its first joins the caret's line; the span that brings the
        // others in goes too.
        const THtmlEditorCore::TLocalEdit paste(Editor);
        Editor.InsertHTML(u"<p>one pasted</p><p>two <b>pasted</b></p><p>three</p>");
        break;
      }
      case aBold:
      case aBoldUndo:
      case aBoldUndoRedo:
        key('B', HtShift::ssCtrl);
        if (c.Action != aBold) {
          fresh();
          key('Z', HtShift::ssCtrl);
        }
        if (c.Action == aBoldUndoRedo) {
          fresh();
          Editor.Redo();
        }
        break;
      case aItalicByCommand: Editor.ToggleInlineFormat(&THtmlEditorCore::TTextFormat::Italic); break;
    }
    // Rectangles only (every one counts as a request too), none above the
    // paragraph before the edited one.
    EXPECT_EQ(Host.Invalidations - requests, int32_t(Host.Rects.size())) << "a whole repaint was asked for";
    ASSERT_FALSE(Host.Rects.empty());
    TRect asked = Host.Rects.front();
    for (const TRect& r : Host.Rects)
      asked = {std::min(asked.Left, r.Left), std::min(asked.Top, r.Top), std::max(asked.Right, r.Right),
               std::max(asked.Bottom, r.Bottom)};
    EXPECT_GE(asked.Top, prevTop);
    EXPECT_EQ(asked.Bottom >= Host.ClientHeight, c.Moves);
    // The caches of the changed blocks and their ancestors alone are let
    // go, and the paint after it keeps the others: the same pass (no walk
    // over the whole tree).
    const int renewed = cached - CachedZRanges(*Doc);
    EXPECT_GT(renewed, 0);
    EXPECT_LT(renewed, 12);
    PaintView(*Doc, Host.ClientHeight);
    EXPECT_EQ(Doc->PaintPass, pass);
    EXPECT_GE(CachedZRanges(*Doc), cached - renewed);
  }
}

// A restyle outside the local edit (or a whole layout) still renews every
// cache: the next paint starts a new pass.
TEST_F(EditRepaintTest, AWholeLayoutRenewsEveryPaintCache) {
  Start(ManyParagraphs("<p id=m>a paragraph in the middle, <i>with</i> words to for|mat in it</p>"));
  PaintView(*Doc, Host.ClientHeight);
  const uint32_t pass = Doc->PaintPass;
  const int32_t requests = Host.Invalidations;
  Host.Rects.clear();
  {
    const THtmlEditorCore::TLocalEdit edit(Editor);
    Editor.SaveUndoState(Doc->Body, THtUndoKind::ukGeneral);
    ById("m")->SetAttributeValue(u"class", u"x");
    Editor.DocumentChanged(true);
  }
  EXPECT_GT(Host.Invalidations - requests, int32_t(Host.Rects.size()));
  PaintView(*Doc, Host.ClientHeight);
  EXPECT_NE(Doc->PaintPass, pass);
}

// Platform controls that count their placements.
class TPlacedControl : public THtPlatformControl {
 public:
  int32_t Places = 0;
  void Place() override { ++Places; }
  int32_t GetNaturalHeight() const override { return 22; }
};

class TControlMaker : public THtControlHost {
 public:
  std::vector<TPlacedControl*> Made;
  std::unique_ptr<THtPlatformControl> CreateControl(THtControlKind, TElement*) override {
    auto c = std::make_unique<TPlacedControl>();
    Made.push_back(c.get());
    return c;
  }
};

// A form field below a local edit moves with what follows: its control is
// placed again where a whole layout places it, by the paint after the
// edit, which keeps its pass (no post-layout walk over the whole tree).
TEST_F(EditRepaintTest, ControlsBelowALocalEditFollowItWithoutAWholeWalk) {
  enum TAction { aEnter, aEnterUndo, aPasteParagraphs };
  for (const TAction action : {aEnter, aEnterUndo, aPasteParagraphs}) {
    SCOPED_TRACE(int(action));
    TControlMaker maker;
    Start(ManyParagraphs("<p>the paragraph before</p><p id=m>|a paragraph, with words to format</p>"
                         "<p>a field <input id=f> in a line</p>"));
    Doc->ControlHost = &maker;
    Doc->LayoutSize(400, Host.ClientHeight);
    ASSERT_EQ(maker.Made.size(), 1u);
    TElement* m = ById("m");
    Host.SetScrollY(m->GetRealTop() + m->BoxRect.Top - 60);
    Editor.RecalcCaretPos();
    PaintView(*Doc, Host.ClientHeight);
    const uint32_t pass = Doc->PaintPass;
    const float topBefore = maker.Made[0]->DocRect.Top;
    Editor.GetUndoStack().Clear();
    const int32_t whole = Editor.GetWholeLayoutCount();
    switch (action) {
      case aEnter:
      case aEnterUndo:
        if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
        if (action == aEnterUndo) Editor.KeyDown('Z', HtShift::ssCtrl, false);
        break;
      case aPasteParagraphs: {
        const THtmlEditorCore::TLocalEdit paste(Editor);
        Editor.InsertHTML(u"<p>one pasted</p><p>two <b>pasted</b></p><p>three</p>");
        break;
      }
    }
    ASSERT_EQ(Editor.GetWholeLayoutCount(), whole) << "laid out whole";
    const int32_t places = maker.Made[0]->Places;
    PaintView(*Doc, Host.ClientHeight);
    EXPECT_EQ(Doc->PaintPass, pass);
    EXPECT_GT(maker.Made[0]->Places, places);
    const TRectF placed = maker.Made[0]->DocRect;
    if (action == aEnterUndo)
      EXPECT_EQ(placed.Top, topBefore);
    else
      EXPECT_NE(placed.Top, topBefore);
    // Where a whole layout and its post-layout step place it.
    Doc->Layout();
    EXPECT_EQ(maker.Made[0]->DocRect.Top, placed.Top);
    EXPECT_EQ(maker.Made[0]->DocRect.Left, placed.Left);
    Doc->ControlHost = nullptr;
  }
}

}  // namespace
}  // namespace ht::edittest
