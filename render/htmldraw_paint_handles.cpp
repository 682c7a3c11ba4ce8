// The touch handles at the ends of the selection and the magnifier above a
// handle being dragged: a knob under the caret line, and a loupe showing
// the handle's line one and a half times enlarged.
#include <cmath>
#include <memory>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_path.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_selection.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

constexpr uint32_t kHandleColour = 0xA09090FE;

}  // namespace

// R is in document coordinates and its left edge is the caret line. Besides painting, this records
// where the knob is in the selection, as StartHandle or EndHandle.
void TTextElement::PaintSelectionHandles(THtCanvas& Canvas, const TRectF& R, bool IsStart, bool WithMagnifier,
                                         TSelectHandleStyle HandleStyle) {
  TDocSelection* sel = Document ? Document->GetSelection() : nullptr;
  if (!sel) return;
  // Canvas coordinates are document coordinates moved by the view's scroll.
  const float sx = Document->LayoutContext.ScrollX, sy = Document->LayoutContext.ScrollY;
  // The scroll is stored negated, so adding it moves the box into the view: with ScrollY -200, a
  // top of 500 is painted at 300.
  const TRectF c{R.Left + sx, R.Top + sy, R.Right + sx, R.Bottom + sy};
  // PaintMagnifier takes the same 30 off again to find the handle's x, so the two values must
  // change together.
  if (WithMagnifier) PaintMagnifier(Canvas, {c.Left - 30, c.Top, c.Right + 30, c.Bottom}, IsStart);
  const float scale = Canvas.Scene.Zoom > 0 ? Canvas.Scene.Zoom : 1;
  // The knob's radius is 8 at zoom 1 and 4 at zoom 4.
  const float size = float(RoundEven(8 / std::sqrt(scale)));
  // Every style paints the round knob of the platform's handles.
  (void)HandleStyle;
  Canvas.SetAntialias(true);
  Canvas.FillEllipse(Canvas.GetSolidBrush(kHandleColour), c.Left - size, c.Bottom + 8 - size, 2 * size, 2 * size);
  Canvas.DrawLine(Canvas.GetPen(kHandleColour, 2), c.Left, c.Top, c.Left, c.Bottom + 8);
  Canvas.SetAntialias(false);
  // The knob's centre is kept without the scroll, so it stays valid when the view moves.
  const TPointF at{R.Left, R.Bottom + 8};
  (IsStart ? sel->StartHandle : sel->EndHandle) = at;
}

// R is already in canvas coordinates. Document is used unchecked, so the caller must have tested
// it.
void TTextElement::PaintMagnifier(THtCanvas& Canvas, const TRectF& R, bool IsStart) {
  TDocSelection* sel = Document->GetSelection();
  const float w = R.Right - R.Left, h = R.Bottom - R.Top;
  // The loupe is twice as wide and high as R, centred on it and 10 above it, then grows by 3 on
  // each side. For R from (100, 200) to (160, 220) that is (70, 150) to (190, 190), then (67, 147)
  // to (193, 193).
  TRectF loupe{R.Left - w * 0.5f, R.Top - 2 * h - 10, 0, 0};
  loupe.Right = loupe.Left + 2 * w;
  loupe.Bottom = loupe.Top + 2 * h;
  loupe = {loupe.Left - 3, loupe.Top - 3, loupe.Right + 3, loupe.Bottom + 3};
  std::unique_ptr<THtPath> path = Canvas.ClassType().PathClass().Create(0);
  path->AddRoundRectF(loupe, 5, 5);
  THtShadowParams shadow;
  shadow.Rect = loupe;
  shadow.Radius = 5;
  shadow.OffsetX = 4;
  shadow.OffsetY = 3;
  shadow.Blur = 3;
  shadow.Color = 0xFF808080;
  // Shadow, white ground and rim go down in this order, since each covers part of the one before;
  // the text comes last.
  Canvas.DrawShadow(path.get(), shadow);
  Canvas.FillPath(Canvas.GetSolidBrush(0xFFFFFFFF), *path);
  Canvas.StrokePath(Canvas.GetPen(0xFFAAAAAA, 1), *path);
  // The line of the handle's end.
  const int32_t offset = sel && sel->StartElement == this ? sel->StartOffset : sel ? sel->EndOffset : 1;
  THtLineBlock* block = GetBlockAt(offset);
  if (!block) block = GetFirstBlock();
  auto* cb = dynamic_cast<TElement*>(ContainingBlock);
  // Leaving here shows an empty loupe. It must happen before SaveState, or the state would stay
  // unbalanced.
  if (!block || !cb) return;
  THtLineBlock* start = block->GetLineStart();
  Canvas.SaveState();
  Canvas.ClipPath(*path);
  const float x = R.Left + 30;
  // The scaling keeps the handle's x in place and moves the line's top to 5 above the loupe's
  // unpadded top plus 10. With R.Top 200 and h 20, y 200 lands at 1.5 * 200 - 100 - 45 = 155 and y
  // 220 at 185, both inside the loupe.
  Canvas.SetMatrix(THtCanvasState::Make(1.5f, 0, 0, 1.5f, -(1.5f * x - x), -(1.5f * R.Top - R.Top) - 2 * h - 5), true);
  TPaintContext p;
  p.Canvas = &Canvas;
  p.CanvasClass = &Canvas.ClassType();
  p.Layout = &Document->LayoutContext;
  TRectF content;
  cb->GetContentRect(content);
  p.OffsetX = cb->GetRealLeft() + content.Left + Document->LayoutContext.ScrollX;
  p.OffsetY = cb->GetRealTop() + content.Top + Document->LayoutContext.ScrollY;
  // The walk starts at the line's first block, not the handle's, so text on both sides of the
  // handle appears; the clip cuts off the rest.
  for (THtLineBlock* b = start; b && b->OnSameLine(start); b = b->Next)
    if ((b->Flags & lbText) && !(b->Flags & lbSkipped) && b->Element) {
      // The level follows each block's element, because one line can mix elements of several
      // levels.
      p.Layer = b->Element->GetStyle() ? b->Element->GetStyle()->ZIndex : 0;
      b->Element->PaintLineBlock(cb->GetFlow(), b, p);
    }
  Canvas.RestoreState();
  (void)IsStart;
}

}  // namespace ht
