// The marks an editing host paints over elements: the tinted frame of the
// block that holds the caret, the resize handles of an element that may be
// resized (following a running resize), and the faint guide of table cells
// without borders.
#include <cmath>

#include "base/htutils_colors.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_selection.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementResize;

// Colours are 0xAARRGGBB, so both marks here are translucent (alpha 0xA0).
constexpr uint32_t kPressedHandleColour = 0xA0FF5050;
constexpr uint32_t kCellGuideColour = 0xA0E0E0FF;

}  // namespace

// Answers the box before any paint offset is added. A running resize moves only the sides its
// handle drags, so the opposite side stays put: handles 1, 4 and 6 drag the left side, 3, 5 and 8
// the right, 1 to 3 the top, 6 to 8 the bottom. Handle 0 means no resize is running.
void TElement::GetResizeRect(TRectF& R) {
  TBaseElementStyle* s = GetStyle();
  if (s && s->Display == dsInline)
    GetLineRect(0, R);
  else
    R = BoxRect;
  if (!s || s->GetResize() == erNone || !Document) return;
  const uint8_t h = Document->Mouse.ResizeHandle;
  if (h == 0) return;
  const float w = float(GetResizeWidth()), ht = float(GetResizeHeight());
  // A size of 0 leaves that axis as laid out. With Left 10, Right 110 and a new width of 150,
  // handle 5 gives Right 160 and handle 4 gives Left -40.
  if (w != 0) {
    if (h == 1 || h == 4 || h == 6) R.Left = R.Right - w;
    if (h == 3 || h == 5 || h == 8) R.Right = R.Left + w;
  }
  if (ht != 0) {
    if (h == 1 || h == 2 || h == 3) R.Top = R.Bottom - ht;
    if (h == 6 || h == 7 || h == 8) R.Bottom = R.Top + ht;
  }
}

// (X, Y) is the centre and N half the side, so N = 5 paints a mark 10 wide. It draws on the
// document's canvas and does nothing when there is none.
void TElement::DrawHandle(int32_t N, uint32_t Colour, float X, float Y, bool Round) {
  THtCanvas* canvas = Document ? Document->GetCanvas() : nullptr;
  if (!canvas) return;
  const float n = float(N);
  if (Round) {
    canvas->FillEllipse(canvas->GetSolidBrush(Colour), X - n, Y - n, 2 * n, 2 * n);
    // The lighter spot sits up and left of the centre. N / 2 is an integer division: N = 5 gives
    // 2, so the spot is 3 wide and ends at X - 1 + 1 = X.
    const float half = float(N / 2);
    canvas->FillEllipse(canvas->GetSolidBrush(LightenColor(Colour, 60)), X - 1 - half, Y - 1 - half, half + 1,
                        half + 1);
    return;
  }
  // For an opaque colour the mask lowers the alpha to 0x50, which lets the content show through
  // inside the full-colour outline.
  canvas->FillRect(canvas->GetSolidBrush(Colour & 0x50FFFFFF), X - n, Y - n, 2 * n, 2 * n);
  canvas->StrokeRect(canvas->GetPen(Colour, 1.0f), X - n, Y - n, 2 * n, 2 * n);
}

// PaintBlock calls this after the element's content, so the marks lie over it. The block highlight
// and the resize handles are decided separately, and one element may get both.
void TElement::PaintResizeFrame(const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  THtCanvas* canvas = P.Canvas;
  if (!s || !Document || !canvas) return;
  const THtMouseState& M = Document->Mouse;
  // A highlight colour with alpha 0 switches off the handles too, not just the highlight.
  if ((M.HighlightColor >> 24) == 0) return;
  TRectF r;
  GetResizeRect(r);
  r = {r.Left + P.OffsetX, r.Top + P.OffsetY, r.Right + P.OffsetX, r.Bottom + P.OffsetY};
  const float w = r.Right - r.Left, h = r.Bottom - r.Top;
  const TElementResize resize = s->GetResize();
  const bool cell = s->Display == dsTableCell;
  TDocSelection* sel = Document->GetSelection();
  if (M.HighlightCurrentBlock && (!sel || sel->IsEmpty())) {
    // The tint is inset by one pixel on each side, so the box must be more than 2 wide and high
    // for a positive size. A resizable element that is no cell gets the frame without the tint.
    if ((resize == erNone || cell) && w > 2 && h > 2)
      canvas->FillRect(canvas->GetSolidBrush((M.HighlightColor & 0xFFFFFF) | 0x10000000), r.Left + 1, r.Top + 1,
                       w - 2, h - 2);
    // The pen is shared through the canvas and border painting changes its dash style, so width
    // and dash are set again before use.
    THtPen& pen = canvas->GetPen(M.HighlightColor & 0x80FFFFFF, 1.0f);
    pen.SetWidth(1.0f);
    pen.SetDashStyle(THtDashStyle::kDashSolid);
    canvas->SetAntialias(false);
    if (!cell) canvas->StrokeRectF(pen, r);
  }
  if (resize != erNone && !cell && M.Editable) {
    canvas->SetAntialias(false);
    const uint32_t c = M.HandlePressed ? kPressedHandleColour : (LookupSystemColorName("highlight") | 0xFF000000);
    const float scale = canvas->Scene.Zoom > 0 ? canvas->Scene.Zoom : 1;
    // The half size shrinks with the square root of the zoom: zoom 1 gives 5, zoom 0.25 gives 10.
    const int32_t n = RoundCoordDouble(5.0 / std::sqrt(double(scale)));
    const bool round = M.HandleKind == 1;
    // An image with its own handles loses the marks at the middle of its edges; the corner marks
    // below still apply.
    if (!(Tag == u"img" && M.ImageHandles)) {
      if (resize == erBoth || resize == erHorizontal) {
        DrawHandle(n, c, r.Left, r.Top + h / 2, false);
        DrawHandle(n, c, r.Right, r.Top + h / 2, false);
      }
      if (resize == erBoth || resize == erVertical) {
        DrawHandle(n, c, r.Left + w / 2, r.Top, false);
        DrawHandle(n, c, r.Left + w / 2, r.Bottom, false);
      }
    }
    if (resize == erBoth) {
      canvas->StrokeRectF(canvas->GetPen(c, 1.0f), r);
      DrawHandle(n, c, r.Left + 1, r.Top + 1, round);
      DrawHandle(n, c, r.Right - 1, r.Top + 1, round);
      DrawHandle(n, c, r.Left + 1, r.Bottom - 1, round);
      DrawHandle(n, c, r.Right - 1, r.Bottom - 1, round);
    }
  }
  // Both branches above turn antialiasing off; what is painted next expects it on again.
  canvas->SetAntialias(true);
}

void TElement::PaintCellGuide(const TPaintContext& P) {
  if (!P.Canvas) return;
  TRectF b;
  GetBorderBoxRect(b);
  // Half a pixel is added on every side, so a cell from 10 to 50 is outlined from 9.5 to 50.5.
  const TRectF r{b.Left + P.OffsetX - 0.5f, b.Top + P.OffsetY - 0.5f, b.Right + P.OffsetX + 0.5f,
                 b.Bottom + P.OffsetY + 0.5f};
  P.Canvas->StrokeRectF(P.Canvas->GetPen(kCellGuideColour, 1.0f), r);
}

}  // namespace ht
