// The four side painters of a border and the column rules. x0, y0, x1, y1 is
// the border rectangle, wt, wr, wb, wl the side widths in whole pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_node.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_paint_borders.h"
#include "render/htmldraw_paint_util.h"

namespace ht {

namespace {

// Where the sector of a horizontal side meets the neighbour of width WN
// (Side width W): half the height in, or the diagonal's end in a narrow box.
TPointF Meeting(float Edge, float Sign, float Y, float YSign, float W, float H, int32_t WN, int32_t WSide) {
  // With no neighbour there is no mitre to share, so the sector drops straight down the box edge
  // to half the height.
  if (WN == 0) return {Edge, Y + YSign * H / 2};
  const float f = float(WN) / float(WSide);
  // The mitre runs WN along for each WSide down and stops at whichever middle it meets first. With
  // H 40, WN 10 and WSide 5, f is 2: a box 100 wide passes 100 > 80 and meets 40 in and 20 down,
  // while one 60 wide stops at its half width, 30 in and 15 down.
  if (W > H * f) return {Edge + Sign * f * H / 2, Y + YSign * H / 2};
  return {Edge + Sign * W / 2, Y + YSign * W / (2 * f)};
}

// The part of the polygon Points inside Box (Sutherland-Hodgman), in
// double precision so that far-away corners keep the edges' slopes.
std::vector<TPointF> ClipPolygon(std::vector<TPointF> Points, const TRectF& Box) {
  struct TEdge {
    int Axis;     // 0 x, 1 y
    double Limit;
    bool Below;   // inside is below the limit
  };
  // Each pass cuts the result of the pass before against one edge of Box. Points exactly on a
  // limit count as inside.
  const TEdge edges[4] = {{0, Box.Left, false}, {0, Box.Right, true}, {1, Box.Top, false}, {1, Box.Bottom, true}};
  for (const TEdge& e : edges) {
    std::vector<TPointF> out;
    const size_t n = Points.size();
    for (size_t i = 0; i < n; ++i) {
      // The index wraps round, so the list is taken as closed whether or not its last point
      // repeats the first.
      const TPointF a = Points[i], b = Points[(i + 1) % n];
      const double va = e.Axis == 0 ? a.X : a.Y, vb = e.Axis == 0 ? b.X : b.Y;
      const bool ina = e.Below ? va <= e.Limit : va >= e.Limit, inb = e.Below ? vb <= e.Limit : vb >= e.Limit;
      if (ina) out.push_back(a);
      if (ina != inb) {
        // One end is inside and the other is not, so va and vb differ and the division can't be by
        // zero. From -10 to 30 with the limit at 0, t is 0.25.
        const double t = (e.Limit - va) / (vb - va);
        const double x = a.X + t * (double(b.X) - a.X), y = a.Y + t * (double(b.Y) - a.Y);
        // The clipped coordinate is set to the limit itself rather than computed, so rounding
        // can't leave the new point outside the edge.
        out.push_back(e.Axis == 0 ? TPointF{float(e.Limit), float(y)} : TPointF{float(x), float(e.Limit)});
      }
    }
    Points = std::move(out);
    if (Points.empty()) break;
  }
  return Points;
}

}  // namespace

// The antialias setting stays on the canvas afterwards, so every painter here sets its own before
// it draws.
void TBorderPaintState::DrawHairline(bool Antialias, float X1, float Y1, float X2, float Y2) {
  Canvas->SetAntialias(Antialias);
  Canvas->DrawLine(*Pen, X1, Y1, X2, Y2);
}

// Maps the update rectangle back through the inverse of the canvas matrix, into the coordinates
// the borders are given in. On false, for an empty update rectangle or a matrix without an
// inverse, Area is not written and the caller needs its own fallback.
bool TBorderPaintState::VisibleArea(TRectF& Area) const {
  const TRect& update = Canvas->Scene.UpdateRect;
  THtCanvasState inverse = Canvas->Matrix;
  if (update.Right <= update.Left || update.Bottom <= update.Top || !inverse.Invert()) return false;
  // The margin is added before the mapping, so it is 4 units of the update rectangle at any scale
  // and keeps cut edges out of sight. At scale 2 an update range of 0 to 100 becomes -4 to 104,
  // then -2 to 52.
  constexpr float kMargin = 4;
  inverse.TransformRect({float(update.Left) - kMargin, float(update.Top) - kMargin, float(update.Right) + kMargin,
                         float(update.Bottom) + kMargin},
                        Area);
  return true;
}

// Fills all four sides in one go, with the colour that side 0 sets up. Both rectangles are cut to
// the visible area first, so very wide borders give the canvas small coordinates only.
void TBorderPaintState::FillWideRing() {
  if (!SetupBorderSide(0)) return;
  TRectF view;
  // Without a visible area the border box stands in, which makes the cut a no-op for the outer
  // rectangle.
  if (!VisibleArea(view)) view = {Left, Top, Right, Bottom};
  auto cut = [&](TRectF R) {
    R = {std::max(R.Left, view.Left), std::max(R.Top, view.Top), std::min(R.Right, view.Right),
         std::min(R.Bottom, view.Bottom)};
    return R;
  };
  const TRectF outer = cut({Left, Top, Right, Bottom});
  if (outer.Right <= outer.Left || outer.Bottom <= outer.Top) return;
  // The hole is cut to the same view as the ring. With a box of 0 to 100, widths of 10 and a view
  // of 20 to 60, both come out as 20 to 60 and nothing is painted.
  const TRectF inner = cut({Left + WidthLeft, Top + WidthTop, Right - WidthRight, Bottom - WidthBottom});
  Canvas->SetAntialias(false);
  std::unique_ptr<THtPath> ring = paint::NewPath(*Canvas, 0);
  ring->AddRectF(outer);
  // The padding box is a hole in it.
  if (inner.Right > inner.Left && inner.Bottom > inner.Top) ring->AddRectF(inner);
  // Both rectangles are added in the same way, so the hole depends on the non-winding fill rule.
  ring->SetWinding(false);
  Canvas->FillPath(Canvas->GetSolidBrush(Colour), *ring);
}

// Fills one mitred side given as five corners in order. The outline is appended to Path, which is
// not cleared here, so Path must not still hold another side's outline.
void TBorderPaintState::FillTrapezoid(const TPointF (&Points)[5]) {
  Canvas->SetAntialias(true);
  // A side thousands of pixels wide reaches far beyond the view, where
  // rasterisers lose precision or give up: it is cut to the view first.
  TRectF view;
  if (VisibleArea(view)) {
    // A side wholly within the view keeps its exact points; only one that reaches outside goes
    // through ClipPolygon.
    bool inside = true;
    for (const TPointF& p : Points)
      inside = inside && p.X >= view.Left && p.X <= view.Right && p.Y >= view.Top && p.Y <= view.Bottom;
    if (!inside) {
      const std::vector<TPointF> shape = ClipPolygon({Points, Points + 5}, view);
      // Fewer than three points enclose no area: the side lies outside the view.
      if (shape.size() < 3) return;
      Path->AddLine(shape[0].X, shape[0].Y, shape[1].X, shape[1].Y);
      for (size_t i = 2; i < shape.size(); ++i) Path->LineTo(shape[i].X, shape[i].Y);
      // ClipPolygon need not return a repeated first point, so the outline is closed by hand.
      Path->LineTo(shape[0].X, shape[0].Y);
      Path->EndPath();
      Canvas->FillPath(Canvas->GetSolidBrush(Colour), *Path);
      return;
    }
  }
  Path->AddLine(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y);
  for (int i = 2; i < 5; ++i) Path->LineTo(Points[i].X, Points[i].Y);
  Path->EndPath();
  Canvas->FillPath(Canvas->GetSolidBrush(Colour), *Path);
}

// Strokes more than the side needs and lets the clip keep the side's share. With equal horizontal
// radii that is the whole rounded rectangle Equal; otherwise it is Path, which the callers build
// under the same comparison, so the two tests must stay alike.
void TBorderPaintState::StrokeRoundedSide(const THtPath& Sector, const TRectF& Equal) {
  // The guard confines the clips below to this side; without it the next side would be clipped by
  // this sector too.
  THtCanvasStateGuard state(*Canvas);
  Canvas->ClipPath(Sector);
  // The sector reaches a pixel beyond the box, and square caps of the
  // stroke reach half its width: the border box bounds both.
  Canvas->IntersectClipRect({Left, Top, Right, Bottom});
  if (Radius1H == Radius2H) {
    const TRectF q = paint::InsetStrokeRect(*Pen, Equal);
    const float inset = q.Left - Equal.Left;
    // The stroke's centre line lies inset from the edge, so its radii shrink by as much: radius 10
    // with inset 2 gives 8, and radius 1 with inset 3 gives 0 rather than a negative one.
    Canvas->StrokeRoundRect(*Pen, q, std::max(0.0f, Radius1H - inset), std::max(0.0f, Radius1V - inset));
  } else {
    Canvas->StrokePath(*Pen, *Path);
  }
}

// The painters take the corners clockwise: 1 is where the side begins and 2 where it ends, here
// top left and top right. For the bottom side 1 is therefore bottom right.
void TBorderPaintState::PaintTopBorder() {
  const float x0 = Left, y0 = Top, x1 = Right, y1 = Bottom, W = x1 - x0, H = y1 - y0;
  const int32_t wt = WidthTop, wr = WidthRight, wb = WidthBottom, wl = WidthLeft;
  if (SquareCorners()) {
    // A thin side, or one without neighbours that a pen can cover, needs no mitre and is a plain
    // line. A width of 6 beside a left border of 3 goes to the trapezoid.
    if (wt < 2 || (wl == 0 && wr == 0 && wt <= kMaxStrokeWidth)) {
      DrawHairline(false, x0 + wl / 2.0f, y0 + wt / 2.0f, x1 - wr / 2.0f, y0 + wt / 2.0f);
    } else {
      // The long edge lies on the box's outside and the short one ends at the padding box's
      // corners, so neighbouring sides meet along a shared diagonal.
      FillTrapezoid({{x0, y0 - 0.5f}, {x1, y0 - 0.5f}, {x1 - wr, y0 + wt}, {x0 + wl, y0 + wt}, {x0, y0}});
    }
    return;
  }
  const float pw = Pen->GetWidth();
  std::unique_ptr<THtPath> sector = paint::NewPath(*Canvas, 1);
  sector->AddLine(x0, y0, x1 + pw / 2, y0);
  const TPointF m = Meeting(x1, -1, y0, 1, W, H, wr, wt);
  sector->LineTo(m.X + pw / 2, m.Y);
  const TPointF n = Meeting(x0, 1, y0, 1, W, H, wl, wt);
  sector->LineTo(n.X, n.Y);
  sector->LineTo(x0, y0);
  sector->EndPath();
  const float hw = HalfWidth = wt / 2.0f;
  if (Radius1H != Radius2H) {
    if (Radius1H > 0) {
      Path->AddArc(x0 + hw, y0 + hw, Diameter1H - hw, Diameter1V - hw, 180, 90, 1);
    } else {
      // A square first corner has no arc to start the path, so the start point is set explicitly.
      Path->MoveTo(x0, y0 + hw);
    }
    Path->LineTo(x1 - Diameter2H - hw, y0 + hw);
    if (Radius2H > 0) Path->AddArc(x1 - Diameter2H - hw, y0 + hw, Diameter2H, Diameter2V, 270, 90, 1);
  }
  StrokeRoundedSide(*sector, {x0 - wl + hw, y0, x1 + wr - hw, y1 - wb + wt});
}

void TBorderPaintState::PaintRightBorder() {
  const float x0 = Left, y0 = Top, x1 = Right, y1 = Bottom, W = x1 - x0;
  const int32_t wt = WidthTop, wr = WidthRight, wb = WidthBottom, wl = WidthLeft;
  (void)wl;
  if (SquareCorners()) {
    if (wr < 2 || (wt == 0 && wb == 0 && wr <= kMaxStrokeWidth)) {
      DrawHairline(false, x1 - wr / 2.0f, y0 + wt / 2.0f, x1 - wr / 2.0f, y1 - wb / 2.0f);
    } else {
      FillTrapezoid({{x1, y0}, {x1, y1}, {x1 - wr, y1 - wb}, {x1 - wr, y0 + wt}, {x1, y0}});
    }
    return;
  }
  // The sector reaches in far enough to hold the corner curve but never past the middle. With wr
  // 10, Radius1H 20 and W 200 the depth is 60; with W 80 it is 40.
  const float depth = std::min(2.0f * wr + 2 * Radius1H, W / 2);
  std::unique_ptr<THtPath> sector = paint::NewPath(*Canvas, 1);
  sector->AddLine(x1 + 1, y0 - 1, x1 + 1, y1 + 1);
  sector->LineTo(x1 - depth, (wb == 0 ? y1 : y1 - float(wb) / float(wr) * depth) + 1);
  // The sector's edge follows the slope of the two widths: with wt 5, wr 10 and depth 60 it comes
  // in 30 below the top, plus the 1 px shift.
  sector->LineTo(x1 - depth, (wt == 0 ? y0 : y0 + float(wt) / float(wr) * depth) + 1);
  sector->LineTo(x1 + 1, y0 - 1);
  sector->EndPath();
  const float hw = HalfWidth = wr / 2.0f;
  if (Radius1H != Radius2H) {
    if (Radius1H > 0) {
      Path->AddArc(x1 - Diameter1H - hw, y0 + hw, Diameter1H - hw, Diameter1V - hw, 270, 90, 1);
    } else {
      Path->MoveTo(x1 - hw, y0);
    }
    Path->LineTo(x1 - hw, y1 - Radius2V - hw / 2);
    if (Radius2H > 0) Path->AddArc(x1 - Diameter2H, y1 - Diameter2V, Diameter2H - hw, Diameter2V - hw, 0, 90, 1);
  }
  StrokeRoundedSide(*sector, {x0, y0, x1, y1});
}

void TBorderPaintState::PaintBottomBorder() {
  const float x0 = Left, y0 = Top, x1 = Right, y1 = Bottom, W = x1 - x0, H = y1 - y0;
  const int32_t wt = WidthTop, wr = WidthRight, wb = WidthBottom, wl = WidthLeft;
  if (SquareCorners()) {
    if (wb < 2 || (wl == 0 && wr == 0 && wb <= kMaxStrokeWidth)) {
      // Smoothing is on only beside a left or right border, and then wb is below 2, since the wide
      // case of this branch needs both to be 0.
      DrawHairline(wl != 0 || wr != 0, x0 + wl / 2.0f, y1 - wb / 2.0f, x1 - wr / 2.0f, y1 - wb / 2.0f);
    } else {
      FillTrapezoid({{x0, y1 + 0.5f}, {x0 + wl, y1 - wb}, {x1 - wr, y1 - wb}, {x1, y1 + 0.5f}, {x0, y1 + 0.5f}});
    }
    return;
  }
  std::unique_ptr<THtPath> sector = paint::NewPath(*Canvas, 1);
  sector->AddLine(x1 + 1, y1 + 1, x0 - 1, y1 + 1);
  const TPointF left = Meeting(x0, 1, y1, -1, W, H, wl, wb);
  sector->LineTo(left.X, left.Y);
  const TPointF right = Meeting(x1, -1, y1, -1, W, H, wr, wb);
  sector->LineTo(right.X, right.Y);
  sector->LineTo(x1 + 1, y1 + 1);
  sector->LineTo(x0 - 1, y1 - 1);
  sector->EndPath();
  const float hw = HalfWidth = wb / 2.0f;
  if (Radius1H != Radius2H) {
    if (Radius1H > 0) {
      Path->AddArc(x1 - Diameter1H - hw, y1 - Diameter1V - hw, Diameter1H, Diameter1V, 0, 90, 1);
    } else {
      Path->MoveTo(x1, y1 - hw);
    }
    // The bottom is traced from right to left, in keeping with the clockwise corner order.
    Path->LineTo(x0 + Radius2H + wl / 2.0f, y1 - hw);
    if (Radius2H > 0) Path->AddArc(x0 + hw, y1 - Diameter2V, Diameter2H - hw, Diameter2V - hw, 90, 90, 1);
  }
  StrokeRoundedSide(*sector, {x0 - wl + hw, y0 + wt - hw, x1 + wr - wb, y1});
}

void TBorderPaintState::PaintLeftBorder() {
  const float x0 = Left, y0 = Top, x1 = Right, y1 = Bottom, W = x1 - x0;
  const int32_t wt = WidthTop, wr = WidthRight, wb = WidthBottom, wl = WidthLeft;
  if (SquareCorners()) {
    if (wl < 2 || (wt == 0 && wb == 0 && wl <= kMaxStrokeWidth)) {
      DrawHairline(false, x0 + wl / 2.0f, y0 + wt / 2.0f, x0 + wl / 2.0f, y1 - wb / 2.0f);
    } else {
      FillTrapezoid({{x0, y0 - 0.5f}, {x0 + wl, y0 + wt}, {x0 + wl, y1 - wb}, {x0, y1 + 0.5f}, {x0, y0 - 0.5f}});
    }
    return;
  }
  const float depth = std::min(2.0f * wl + 2 * Radius1H, W / 2);
  std::unique_ptr<THtPath> sector = paint::NewPath(*Canvas, 1);
  sector->AddLine(x0 - 1, y1 + 1, x0 - 1, y0 - 1);
  // The two inner points move 1 px apart, up here and down on the next line, so the sector reaches
  // slightly past both diagonals.
  sector->LineTo(x0 + depth, (wt == 0 ? y0 : y0 + float(wt) / float(wl) * depth) - 1);
  sector->LineTo(x0 + depth, (wb == 0 ? y1 : y1 - float(wb) / float(wl) * depth) + 1);
  sector->LineTo(x0 - 1, y1 + 1);
  sector->EndPath();
  const float hw = HalfWidth = wl / 2.0f;
  if (Radius1H != Radius2H) {
    if (Radius1H > 0) {
      Path->AddArc(x0 + hw, y1 - Diameter1V, Diameter1H - hw, Diameter1V - hw, 90, 90, 1);
    } else {
      Path->MoveTo(x0 + hw, y1);
    }
    Path->LineTo(x0 + hw, y0 + Radius2V + hw / 2);
    if (Radius2H > 0) Path->AddArc(x0 + hw, y0 + hw, Diameter2H - hw, Diameter2V - hw, 180, 90, 1);
  }
  StrokeRoundedSide(*sector, {x0, y0, x1 - wr + hw, y1 - wb + wl});
}

void HtPaintColumnRules(TElement& Element, const TPaintContext& P, THtCanvas& Canvas) {
  TBaseElementStyle* s = Element.GetStyle();
  TColumnRule rule;
  s->GetColumnRule(rule);
  if (rule.Style == TLineStyle::lsNone) return;
  THtPen& pen = Canvas.GetPen(TElementStyle::ApplyOpacity(rule.Colour, s->EffectiveOpacity),
                              paint::Finite(rule.Width.ToPixels()));
  HtSetPenLineStyle(pen, rule.Style);
  TRectF q;
  Element.GetLineRect(0, q);
  RectFOffset(q, P.OffsetX, P.OffsetY);
  const float width = Element.GetBoxWidth();
  TMeasure gapMeasure;
  s->GetColumnGapMeasure(gapMeasure);
  // Base points at the local width, so gapMeasure must be converted while width is still in scope.
  gapMeasure.Base = &width;
  const float gap = paint::Finite(gapMeasure.ToPixels());
  const int32_t n = Element.GetUsedColumnCount();
  // A rectangle 320 wide with 3 columns and a gap of 20 gives 280 / 3, rounded to 93. Wide gaps
  // can make this negative, hence the clamps to 0 below.
  const double columnWidth = double(RoundEven((double(RectFWidth(q)) - double(n - 1) * gap) / n));
  // A rule goes between two columns; none once the columns leave the box
  // (too many of them, or gaps too wide, for its width).
  // Columns without width share their rule.
  double x = std::max(0.0, columnWidth), last = -1e300;
  for (int32_t i = 1; i < n; ++i) {
    // In that example, counted from q.Left, the rules fall at 93 + 10 - 0.5 = 102.5 and, one step
    // of 113 on, at 215.5.
    const double at = x + q.Left + double(RoundEven(gap / 2)) - 0.5;
    // Written as a negation so that a position that is not a number ends the loop too.
    if (!(at < q.Right)) break;
    // With neither column width nor gap the position stands still, and this test keeps a
    // translucent rule from being painted over itself.
    if (at > last) Canvas.DrawLine(pen, float(at), q.Top, float(at), q.Bottom);
    last = at;
    x += std::max(0.0, columnWidth) + double(RoundEven(gap));
  }
}

}  // namespace ht
