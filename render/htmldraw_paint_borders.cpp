// Borders and outlines. A side with square corners is a filled trapezoid (or
// a hairline when thin), a side next to a rounded corner a stroke of the
// rounded outline clipped to the side's sector of the box; a uniform border
// is one stroke of the whole rectangle, rounded rectangle or ellipse. Also
// the rules between columns, the editor's page-break marks and the outline.
#include <algorithm>
#include <cmath>
#include <memory>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_decoration_util.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_propids.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_paint_borders.h"
#include "render/htmldraw_paint_util.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

// The property ids that the style needs to look up one side's colour and line style, the shorthand
// among them because a side may be declared through it.
struct TSideIds {
  uint8_t Shorthand, Colour, Style;
};
// Top, right, bottom, left.
constexpr TSideIds kSideIds[4] = {{cssprop::BorderTop, cssprop::BorderTopColor, cssprop::BorderTopStyle},
                                  {cssprop::BorderRight, cssprop::BorderRightColor, cssprop::BorderRightStyle},
                                  {cssprop::BorderBottom, cssprop::BorderBottomColor, cssprop::BorderBottomStyle},
                                  {cssprop::BorderLeft, cssprop::BorderLeftColor, cssprop::BorderLeftStyle}};

// Switches anti-aliasing back on when painting leaves, also by an exception.
class TAntialiasOn {
 public:
  explicit TAntialiasOn(THtCanvas& Canvas) : canvas_(Canvas) {}
  ~TAntialiasOn() { canvas_.SetAntialias(true); }
  TAntialiasOn(const TAntialiasOn&) = delete;
  TAntialiasOn& operator=(const TAntialiasOn&) = delete;

 private:
  // Not owned; the canvas must outlive this object.
  THtCanvas& canvas_;
};

}  // namespace

// Turns a border width into whole pixels. Zero stays zero, a hairline such as 0.3 becomes 1 so
// that it does not vanish, and 2.9 is cut to 2. The upper bound is applied before the conversion
// to 32 bits, which a huge width would otherwise overflow.
int32_t HtBorderPixelWidth(float Width) {
  if (Width == 0) return 0;
  if (Width <= 0.5f) return 1;
  return int32_t(std::clamp<int64_t>(Trunc(Width), 0, 1 << 24));
}

// Changes nothing but the dash style, so a style without a case here draws with whatever the pen
// was last set to.
void HtSetPenLineStyle(THtPen& Pen, TLineStyle Style) {
  switch (Style) {
    case TLineStyle::lsSolid: Pen.SetDashStyle(THtDashStyle::kDashSolid); break;
    case TLineStyle::lsDotted: Pen.SetDashStyle(THtDashStyle::kDashDot); break;
    case TLineStyle::lsDashed: Pen.SetDashStyle(THtDashStyle::kDashDash); break;
    default: break;  // other styles keep the pen's dash style
  }
}

// The element must have a style, as it is read here without a test. The pen, the box edges and the
// whole-pixel widths are not set here: the caller fills them in before it sets up a side.
TBorderPaintState::TBorderPaintState(TElement& AElement, const TPaintContext& APosition, THtCanvas& ACanvas)
    : Element(&AElement), Position(APosition), Canvas(&ACanvas), Style(AElement.GetStyle()) {
  Opacity = Style->EffectiveOpacity;
  Uniform = Style->HasUniformBorder();
}

// Sides count clockwise from the top as in kSideIds. The mask wraps the index, so 4 is the top
// again.
float TBorderPaintState::SideFloatWidth(int S) const {
  const TElement& e = *Element;
  const float widths[4] = {e.BorderTop, e.BorderRight, e.BorderBottom, e.BorderLeft};
  return widths[S & 3];
}

// S is not wrapped here and must be 0 to 3.
uint32_t TBorderPaintState::SideColour(int S) const {
  return Style->GetBorderSideColor(kSideIds[S].Shorthand, kSideIds[S].Colour, kSideIds[S].Style);
}

// These widths decide whether a side is painted and whether it is too wide for a stroke. They are
// passed in rather than read from the element so that PaintLineBorders can drop a side on some
// lines.
void TBorderPaintState::SetWidths(float Top_, float Right_, float Bottom_, float Left_) {
  WidthTop = HtBorderPixelWidth(Top_);
  WidthRight = HtBorderPixelWidth(Right_);
  WidthBottom = HtBorderPixelWidth(Bottom_);
  WidthLeft = HtBorderPixelWidth(Left_);
}

// Prepares the pen, colour and corner radii for one side. An invisible colour returns false before
// the pen is touched, and the side must then be skipped. The box edges have to be set first,
// because the radius limit is taken from them.
bool TBorderPaintState::SetupBorderSide(int ASide) {
  Side = ASide;
  const uint32_t colour = SideColour(ASide);
  if (paint::IsInvisibleColour(colour)) return false;
  Colour = TElementStyle::ApplyOpacity(colour, Opacity);
  // PaintSides shares one path among the sides, so the previous side's figure has to go. For a
  // uniform border painted in one stroke there is no path yet.
  if (Path) Path->Clear();
  Pen->SetColor(Colour);
  Pen->SetLineCap(THtLineCap::kCapSquare);
  Pen->SetWidth(paint::Finite(SideFloatWidth(ASide)));
  const bool horizontal = ASide == 0 || ASide == 2;
  const float n1 = horizontal ? Element->BorderLeft : Element->BorderTop;
  const float n2 = horizontal ? Element->BorderRight : Element->BorderBottom;
  // A square cap runs on past the end of the line by half its width, which fills the corner shared
  // with a neighbouring side. With no neighbour at either end it would stick out of the box, so
  // the cap becomes flat.
  if (n1 == 0 && n2 == 0) Pen->SetLineCap(THtLineCap::kCapFlat);
  HtSetPenLineStyle(*Pen, Style->GetBorderSideStyle(kSideIds[ASide].Shorthand, kSideIds[ASide].Style, ASide));

  Radius1H = Radius1V = Radius2H = Radius2V = 0;
  if (paint::HasCornerRadius(*Style) || Style->Present.test(cssprop::BorderRadius)) {
    const paint::TCornerRadii r = paint::CornerRadiiOf(*Style);
    // The side's first and second corner: top (top-left, top-right), right
    // (top-right, bottom-right), bottom (bottom-right, bottom-left), left
    // (bottom-left, top-left).
    const int first = ASide, second = (ASide + 1) & 3;
    // For the left side, 3, the second corner wraps round to 0, the top-left.
    Radius1H = r.H[first];
    Radius1V = r.V[first];
    Radius2H = r.H[second];
    Radius2V = r.V[second];
  }
  // Half the shorter side, so a 100 by 40 box allows 20; a box with crossed edges gives 0 instead
  // of a negative limit.
  const float limit = std::max(0.0f, 0.5f * std::min(Right - Left, Bottom - Top));
  Radius1H = std::min(std::max(Radius1H, 0.0f), limit);
  Radius2H = std::min(std::max(Radius2H, 0.0f), limit);
  // A negative vertical radius means it follows the horizontal one, which must already be clamped
  // at this point.
  if (Radius1V < 0) Radius1V = Radius1H;
  if (Radius2V < 0) Radius2V = Radius2H;
  Radius1V = std::min(Radius1V, limit);
  Radius2V = std::min(Radius2V, limit);
  // Rounded sides are strokes: a side too wide for a pen gets square
  // corners and is filled.
  const int32_t widths[4] = {WidthTop, WidthRight, WidthBottom, WidthLeft};
  if (widths[ASide] > kMaxStrokeWidth) Radius1H = Radius1V = Radius2H = Radius2V = 0;
  // Computed last, so that the diameters follow both the limits and the reset for wide sides.
  Diameter1H = 2 * Radius1H;
  Diameter1V = 2 * Radius1V;
  Diameter2H = 2 * Radius2H;
  Diameter2V = 2 * Radius2V;
  return true;
}

// Call only after SetupBorderSide has returned true for the same side, since the painters work
// from what it leaves in this object.
void TBorderPaintState::PaintSide(int S) {
  switch (S) {
    case 0: PaintTopBorder(); break;
    case 1: PaintRightBorder(); break;
    case 2: PaintBottomBorder(); break;
    default: PaintLeftBorder(); break;
  }
}

void TBorderPaintState::PaintSides() {
  const int32_t widths[4] = {WidthTop, WidthRight, WidthBottom, WidthLeft};
  Path = paint::NewPath(*Canvas, 0);
  // The width is tested first, so a side without one never reaches the pen. Later sides paint over
  // earlier ones where they meet.
  for (int s = 0; s < 4; ++s)
    if (widths[s] > 0 && SetupBorderSide(s)) PaintSide(s);
  Path.reset();
}

// Page-break marks and column rules come first and do not depend on the element having a border.
// The border itself is then painted line by line, as one stroke, as a filled ring or side by side.
void TElement::PaintBorders(const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = GetStyle();
  if (!canvas || !s) return;
  // The marks are an editing aid and are left out of paged output. An element with breaks on both
  // sides gets only the mark before it.
  if (!P.Layout->Paged && P.ShowPageBreaks) {
    const bool before = s->GetPageBreakBefore() == TCSSPageBreak::pbAlways;
    if (before || s->GetPageBreakAfter() == TCSSPageBreak::pbAlways) {
      THtPen& pen = canvas->GetPen(0xFF909090, 1.0f);
      pen.SetDashStyle(THtDashStyle::kDashDash);
      pen.SetWidth(1.0f);
      const float top = GetSurfaceTop();
      if (before) {
        canvas->DrawLine(pen, 0.5f, top + BoxRect.Top - 1, 10000, top + BoxRect.Top);
      } else {
        canvas->DrawLine(pen, 0.5f, top + BoxRect.Bottom + 1, 10000, top + BoxRect.Bottom);
      }
    }
  }
  if (GetUsedColumnCount() > 1) HtPaintColumnRules(*this, P, *canvas);
  if (!s->HasBorder() || HtFloatMatches(s->GetOpacity(), 0)) return;
  TBorderPaintState state(*this, P, *canvas);
  // With a uniform border the top side speaks for all four.
  if (state.Uniform && ((state.SideColour(0) >> 24) == 0 || BorderTop == 0)) return;
  // The colour and width here are placeholders; SetupBorderSide sets the real ones for each side.
  state.Pen = &canvas->GetPen(0, 1.0f);
  state.Pen->SetInset(true);
  state.Pen->SetLineJoin(THtLineJoin::kJoinMiter);
  // A box that fits on one line goes on to the ordinary path below, where it can still be painted
  // in one stroke.
  if (!LineBlocks.empty() && !IsTextNode() && paint::PaintsPerLine(s->Display) && GetLastLine() != GetFirstLine()) {
    state.PaintLineBorders();
    return;
  }
  TRectF r;
  GetLineRect(0, r);
  RectFOffset(r, P.OffsetX, P.OffsetY);
  // The edges must be in place before SetupBorderSide, which limits the radii by them.
  state.Left = r.Left;
  state.Top = r.Top;
  state.Right = r.Right;
  state.Bottom = r.Bottom;
  state.SetWidths(BorderTop, BorderRight, BorderBottom, BorderLeft);
  canvas->SetAntialias(paint::HasCornerRadius(*s));
  // Covers each of the returns below, so that smoothing is not left off for the next element.
  TAntialiasOn antialias(*canvas);
  if (state.Uniform && state.WidthTop <= TBorderPaintState::kMaxStrokeWidth) {
    if (!state.SetupBorderSide(0)) return;
    // The corners are alike when each has the top-left corner's radii as
    // declared; the clamped radii then decide the shape, so that a radius of
    // more than half a square's side still gives a circle.
    const paint::TCornerRadii declared = paint::CornerRadiiOf(*s);
    if (s->IsBorderRadiusEqual(RoundCoordDouble(declared.H[0]), RoundCoordDouble(declared.V[0]))) {
      const float w = r.Right - r.Left, h = r.Bottom - r.Top;
      const TRectF q = paint::InsetStrokeRect(*state.Pen, r);
      // How far the stroke's middle line lies inside the box. The radii shrink by the same amount
      // to keep the outer edge at its radius: 10 with an inset of 2 is stroked at 8.
      const float inset = q.Left - r.Left;
      if (state.Radius1H == 0 && state.Radius1V == 0) {
        canvas->StrokeRectF(*state.Pen, q);
      } else if (RoundEven(std::max(w, h)) <= RoundEven(2 * state.Radius1H)) {
        // Reached when the longer side is no more than the diameter. A 40 by 40 box with a radius
        // of 30 is limited to 20, and its diameter of 40 covers the side; a 100 by 40 box also
        // gets 40, which falls short of 100, and stays a rounded rectangle.
        canvas->StrokeEllipse(*state.Pen, q.Left, q.Top, q.Right - q.Left, q.Bottom - q.Top);
      } else {
        canvas->StrokeRoundRect(*state.Pen, q, std::max(0.0f, state.Radius1H - inset),
                                std::max(0.0f, state.Radius1V - inset));
      }
      return;
    }
  }
  if (state.Uniform && state.WidthTop > TBorderPaintState::kMaxStrokeWidth) {
    state.FillWideRing();
    return;
  }
  // Takes borders whose sides differ, and also uniform ones whose corners are not alike.
  state.PaintSides();
}

// Paints the border of a box broken over several lines, setting the edges and widths anew for
// each. It needs at least two lines, which PaintBorders checks: a single one would count as both
// first and last and lose its left and right sides.
void TBorderPaintState::PaintLineBorders() {
  TElement& e = *Element;
  const bool rounded = paint::HasCornerRadius(*Style);
  if (!rounded) Canvas->SetAntialias(false);
  TAntialiasOn antialias(*Canvas);
  const int32_t first = e.GetFirstLine(), last = e.GetLastLine();
  for (int32_t line = first; line <= last; ++line) {
    TRectF r;
    e.GetLineRect(line - first, r);
    RectFOffset(r, Position.OffsetX, Position.OffsetY);
    Left = r.Left;
    Top = r.Top;
    Right = r.Right;
    Bottom = r.Bottom;
    // The first line has no right border, the last no left one, the lines
    // between neither.
    SetWidths(e.BorderTop, line == first ? 0 : e.BorderRight, e.BorderBottom, line == last ? 0 : e.BorderLeft);
    if (line != first && line != last) WidthLeft = WidthRight = 0;
    PaintSides();
  }
}

void TElement::PaintOutline(const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = GetStyle();
  if (!canvas || !s) return;
  THtPen& pen = canvas->GetPen(s->GetOutlineColor(), paint::Finite(s->GetOutlineWidth()));
  pen.SetInset(true);
  pen.SetLineJoin(THtLineJoin::kJoinMiter);
  float offset = 0;
  // A failed look-up may not leave a usable number behind, so the offset is set to 0 again.
  if (!s->GetNumber(cssprop::OutlineOffset, offset, false, false)) offset = 0;
  offset = paint::Finite(offset);
  TRectF r;
  GetBorderBoxRect(r);
  RectFOffset(r, P.OffsetX, P.OffsetY);
  // A positive offset moves the outline away from the border box and a negative one pulls it
  // inside: 4 turns (10, 10, 110, 60) into (6, 6, 114, 64).
  r = {r.Left - offset, r.Top - offset, r.Right + offset, r.Bottom + offset};
  TLineStyle style = TLineStyle::lsNone;
  // The first word that names a line style wins; lengths are not identifiers and colour names are
  // not line styles, so "2px dashed red" gives dashed.
  if (TCSSValue* decl = FirstDeclOf(*s, {cssprop::OutlineStyle, cssprop::Outline})) {
    for (const TCSSToken& t : decl->Tokens)
      if (t.TokenType == TCSSTokenType::ctIdent)
        if (std::optional<TLineStyle> ls = LineStyleOf(t.Text)) {
          style = *ls;
          break;
        }
  }
  HtSetPenLineStyle(pen, style);
  float rx = 0, ry = 0;
  // One pair of radii serves all four corners of the outline.
  if (s->Present.test(cssprop::BorderRadius) || s->Present.test(cssprop::BorderTopLeftRadius)) {
    TMeasure h, v;
    s->GetCornerRadius(h, v);
    rx = paint::Finite(h.ToPixels());
    ry = paint::Finite(v.ToPixels());
  }
  if (pen.GetWidth() > float(TBorderPaintState::kMaxStrokeWidth)) {
    // Too wide for a pen: the four sides as filled rectangles inside r.
    const float w = std::min({pen.GetWidth(), RectFWidth(r) / 2, RectFHeight(r) / 2});
    THtBrush& brush = canvas->GetSolidBrush(pen.GetColor());
    canvas->FillRectF(brush, {r.Left, r.Top, r.Right, r.Top + w});
    canvas->FillRectF(brush, {r.Left, r.Bottom - w, r.Right, r.Bottom});
    // The upright bands run only between the top and bottom ones, so a translucent colour is not
    // laid down twice in the corners. For a width of 10 in a box 50 high they cover rows 10 to 40.
    canvas->FillRectF(brush, {r.Left, r.Top + w, r.Left + w, r.Bottom - w});
    canvas->FillRectF(brush, {r.Right - w, r.Top + w, r.Right, r.Bottom - w});
    pen.SetDashStyle(THtDashStyle::kDashSolid);
    return;
  }
  const TRectF q = paint::InsetStrokeRect(pen, r);
  if (rx > 0 || ry > 0) {
    canvas->StrokeRoundRect(pen, q, rx, ry);
  } else {
    canvas->StrokeRectF(pen, q);
  }
  // The pen belongs to the canvas, so the dash style is put back rather than left for a later user
  // of the same pen.
  pen.SetDashStyle(THtDashStyle::kDashSolid);
}

}  // namespace ht
