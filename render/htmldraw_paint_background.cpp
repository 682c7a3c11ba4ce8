// Backgrounds and box paths: the background colour (or a clear of the whole
// visible canvas for the root), background images with their placement,
// linear and radial gradients, and the rounded box paths that backgrounds,
// shadows, borders, clips and the backdrop blur share.
#include <algorithm>
#include <cmath>
#include <vector>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_decoration_util.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_propids.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_paint_util.h"
#include "render/htmldraw_layout_util.h"

namespace ht {


namespace {

// Tests only whether the image or the shorthand is declared, so that PaintBackground can leave
// before it asks for the background record.
bool DeclaresBackgroundImage(const TBaseElementStyle& S) {
  return S.Present.test(cssprop::BackgroundImage) || S.Present.test(cssprop::Background);
}

// All four corners have the radii (round(MaxH), round(MaxV)).
bool UniformRadii(TBaseElementStyle& S, float MaxH, float MaxV) {
  return S.IsBorderRadiusEqual(RoundCoordDouble(MaxH), RoundCoordDouble(MaxV));
}

// A gradient stop position as a fraction of Extent.
float StopFraction(TMeasure& Position, const float& Extent, TBaseElementStyle* Owner, bool Vertical) {
  // Works on a copy: the base and style set below must not stay behind in the stored stop, since
  // Extent is a local of the caller.
  TMeasure m = Position;
  m.Base = &Extent;
  if (Vertical) {
    m.Style = Owner;
    // A full 100% is returned as exactly 1, because rounding to whole pixels would miss the end:
    // with an extent of 10.4 the stop would land on 10, or about 0.96.
    if (m.Unit == TMeasureUnit::muPercent && m.Value == 100 && !m.Calc) return 1.0f;
    return Extent != 0 ? float(m.ToPixelsRounded()) / Extent : 0.0f;
  }
  // An extent of half a pixel or less gives 0 instead of a division by almost nothing.
  return std::fabs(Extent) > 0.5f ? float(m.ToPixelsRounded()) / Extent : 0.0f;
}

// Fills Path with the gradient of Background laid over G (origin and size);
// Bounds is the area the brush is told about.
void PaintGradient(THtCanvas& Canvas, TElementBackground& Background, TBaseElementStyle& Style, const TRectF& G,
                   const TRectF& Bounds, float Opacity, const THtPath& Path) {
  TGradient& gradient = Background.Gradient;
  const float w = RectFWidth(G), h = RectFHeight(G);
  std::vector<float> positions;
  std::vector<uint32_t> colours;
  positions.reserve(gradient.Stops.size());
  colours.reserve(gradient.Stops.size());
  const bool radial = gradient.GradientKind != 0;
  // Only a linear gradient towards the bottom measures its stops against the height; the others,
  // radial ones included, use the width.
  const bool vertical = !radial && gradient.Direction == TGradientDirection::gsBottom;
  for (TGradientStop& stop : gradient.Stops) {
    colours.push_back(TElementStyle::ApplyOpacity(stop.Colour, Opacity));
    // Pushed in step with the colour above: the brush takes two parallel lists, so both need one
    // entry per stop.
    positions.push_back(paint::Finite(StopFraction(stop.Position, vertical ? h : w, &Style, vertical)));
  }
  std::unique_ptr<THtBrush> brush;
  const THtBrushClass& cls = Canvas.ClassType().BrushClass();
  if (radial) {
    TMeasure cx = gradient.CenterX, cy = gradient.CenterY;
    cx.Base = &w;
    cy.Base = &h;
    const float x = float(cx.ToPixelsRounded()), y = float(cy.ToPixelsRounded());
    // The distances to the farther side in each direction, so the radius reaches the farthest
    // corner. In a 200 by 100 box with its centre at (50, 50) they are 150 and 50, and the radius
    // is about 158.
    const float dx = std::max(x, w - x), dy = std::max(y, h - y);
    const float radius = std::sqrt(dx * dx + dy * dy);
    brush = THtBrush::NewRadial(cls, THtCanvasState(), 0, 0, G.Left + x, G.Top + y, G.Left + x, G.Top + y, radius);
    brush->SetGradientStops(positions, colours);
    brush->GradientRect1 = Bounds;
  } else {
    // CSS angles point where the gradient goes (0 to the top, 180 to the
    // bottom); the brush's run from top to bottom at 0 and from left to
    // right at 90, so the vertical sense is turned over.
    brush = THtBrush::NewLinear(cls, G, 180 - gradient.Angle, G);
    brush->SetGradientStops(positions, colours);
  }
  Canvas.FillPath(*brush, Path);
}

}  // namespace

// True for a box that is its own containing block, for the body and for the document element.
// PaintBackground spreads the colour of such a box over the whole visible canvas.
bool TElement::IsRootBox() {
  return ContainingBlock == this || IsDocumentBody() || (Document && this == Document->DocumentElement());
}

// Builds the outline of R with the element's rounded corners. Without a canvas the path comes from
// the registered path class. The caller owns the result, which is empty when the element has no
// style or R has no positive width and height.
std::unique_ptr<THtPath> TElement::CreateBoxPath(THtCanvas* Canvas, const TRectF& R, uint8_t PathFlag) {
  std::unique_ptr<THtPath> p =
      Canvas ? paint::NewPath(*Canvas, PathFlag) : THtCustomPath::ClassRef.Create(PathFlag);
  p->SetWinding(true);
  const float w = RectFWidth(R), h = RectFHeight(R);
  TBaseElementStyle* s = GetStyle();
  // Written as a negated comparison so that a size that is not a number also ends here.
  if (!(w > 0) || !(h > 0) || !s) return p;
  if (!paint::HasCornerRadius(*s)) {
    p->AddRectF(R);
    return p;
  }
  // No radius may exceed half the shorter side, or the arcs at both ends of that side would
  // overlap: a 100 by 40 box allows 20.
  const float half = 0.5f * std::min(w, h);
  float maxH = 0, maxV = 0;
  s->GetMaxBorderRadii(maxH, maxV);
  if (UniformRadii(*s, maxH, maxV)) {
    p->AddRoundRect(R.Left, R.Top, w, h, std::min(paint::Finite(maxH), half), std::min(paint::Finite(maxV), half));
    return p;
  }
  // Corners that differ are drawn one by one as quarter circles of their horizontal radius. The
  // radii are indexed top-left, top-right, bottom-right, bottom-left.
  const paint::TCornerRadii radii = paint::CornerRadiiOf(*s);
  const float tl = std::min(radii.H[0], half), tr = std::min(radii.H[1], half), br = std::min(radii.H[2], half),
              bl = std::min(radii.H[3], half);
  const float l = R.Left, t = R.Top, rt = R.Right, b = R.Bottom;
  p->StartFigure();
  // The outline runs clockwise from the top edge. Each arc starts where the line before it ends,
  // and a zero radius leaves out the arc, so the two lines meet in the corner itself.
  p->AddLine(l + tl, t, rt - tr, t);
  if (tr > 0) p->AddArc(rt - 2 * tr, t, 2 * tr, 2 * tr, 270, 90, 1);
  p->LineTo(rt, b - br);
  if (br > 0) p->AddArc(rt - 2 * br, b - 2 * br, 2 * br, 2 * br, 0, 90, 1);
  p->LineTo(l + bl, b);
  if (bl > 0) p->AddArc(l, b - 2 * bl, 2 * bl, 2 * bl, 90, 90, 1);
  p->LineTo(l, t + tl);
  if (tl > 0) p->AddArc(l, t, 2 * tl, 2 * tl, 180, 90, 1);
  p->CloseFigure();
  return p;
}

// Unlike CreateBoxPath this keeps separate horizontal and vertical radii, so corners that differ
// become quarter ellipses.
std::unique_ptr<THtPath> TElement::CreateClipPath(THtCanvas* Canvas, const TRectF& R) {
  std::unique_ptr<THtPath> p = Canvas ? paint::NewPath(*Canvas, 0) : THtCustomPath::ClassRef.Create(0);
  p->SetWinding(true);
  TBaseElementStyle* s = GetStyle();
  if (!s || !paint::HasCornerRadius(*s)) {
    p->AddRectF(R);
    return p;
  }
  const float w = RectFWidth(R), h = RectFHeight(R);
  const float rt = R.Right - 1, b = R.Bottom - 1, l = R.Left, t = R.Top;
  paint::TCornerRadii r = paint::CornerRadiiOf(*s);
  for (int i = 0; i < 4; ++i) {
    // Limited by the whole side, not half of it, so a single large corner keeps its size: 80 stays
    // 80 in a box 100 wide, where CreateBoxPath would cut it to 50 or less.
    r.H[i] = std::min(r.H[i], w);
    r.V[i] = std::min(r.V[i], h);
  }
  if (s->IsBorderRadiusEqual(RoundCoordDouble(r.H[0]), RoundCoordDouble(r.V[0]))) {
    p->AddRoundRectF(R, std::min(r.H[0], 0.5f * w), std::min(r.V[0], 0.5f * h));
    return p;
  }
  p->AddLine(l + r.H[0], t, rt - r.H[1], t);
  if (r.H[1] > 0) p->AddArc(rt - 2 * r.H[1], t, 2 * r.H[1], 2 * r.V[1], 270, 90, 1);
  p->LineTo(rt, b - r.V[2]);
  if (r.H[2] > 0) p->AddArc(rt - 2 * r.H[2], b - 2 * r.V[2], 2 * r.H[2], 2 * r.V[2], 360, 90, 1);
  p->LineTo(l + r.H[3], b);
  if (r.H[3] > 0) p->AddArc(l, b - 2 * r.V[3], 2 * r.H[3], 2 * r.V[3], 90, 90, 1);
  p->LineTo(l, t + r.V[0]);
  if (r.H[0] > 0) p->AddArc(l, t, 2 * r.H[0], 2 * r.V[0], 180, 90, 1);
  return p;
}

// Paints in layers, the colour first, then the image, then the gradient on top. Nothing is
// painted, image and gradient included, unless HasBackgroundColor holds.
void TElement::PaintBackground(const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = GetStyle();
  if (!canvas || !s || !s->HasBackgroundColor()) return;
  if (!IntersectsPaintRect(P) || paint::IsTransparentOpacity(s->GetOpacity())) return;
  const float opacity = s->EffectiveOpacity;
  TRectF a;
  if (s->Display == TDisplayStyle::dsInline && !LineBlocks.empty()) {
    GetLineRect(0, a);
  } else {
    GetBorderBoxRect(a);
  }
  RectFOffset(a, P.OffsetX, P.OffsetY);
  const bool root = IsRootBox();
  if (root) {
    // Inverts a copy, leaving the canvas's own state alone, to express the visible area in the
    // coordinates being painted in. With the canvas moved up by 300, a scene of 800 by 600 becomes
    // the rectangle from (0, 300) to (800, 900).
    THtCanvasState inverse = *canvas->GetState();
    inverse.Invert();
    a = inverse.TransformRect(RectToRectF(canvas->Scene.Bounds));
  }
  const uint32_t colour = s->GetBackgroundColor();
  std::unique_ptr<THtPath> path;
  // An invisible colour skips only the fill; an image or gradient is still painted below.
  if (!paint::IsInvisibleColour(colour)) {
    const uint32_t brushColour = TElementStyle::ApplyOpacity(colour, opacity);
    THtBrush& brush = canvas->GetSolidBrush(brushColour);
    const bool radius = paint::HasCornerRadius(*s);
    if (!IsTextNode() && paint::PaintsPerLine(s->Display)) {
      const bool border = s->HasBorder();
      for (int32_t line = GetFirstLine(), last = GetLastLine(); line <= last; ++line) {
        GetLineRect(line - GetFirstLine(), a);
        RectFOffset(a, P.OffsetX, P.OffsetY);
        // Ends the fill under the middle of the border, so that it does not show outside it: a
        // border of 4 moves the edge in by 2.
        if (border)
          a = {a.Left + BorderLeft / 2, a.Top + BorderTop / 2, a.Right - BorderRight / 2, a.Bottom - BorderBottom / 2};
        if (!radius) {
          // Square edges are filled without smoothing to keep them sharp. The switch belongs to
          // the canvas, so it goes back on for whatever is painted next.
          canvas->SetAntialias(false);
          canvas->FillRectF(canvas->GetSolidBrush(brushColour), a);
          canvas->SetAntialias(true);
        } else {
          canvas->FillPath(canvas->GetSolidBrush(brushColour), *CreateBoxPath(canvas, a, 0));
        }
      }
      canvas->SetAntialias(true);
    } else if (root && (brushColour >> 24) == 0xFF) {
      // Clearing replaces what is there, which equals a fill only for an opaque colour; a
      // translucent root goes through the blending fills below.
      canvas->Clear(brushColour);
    } else if (!radius) {
      canvas->SetAntialias(false);
      canvas->FillRectF(brush, a);
      canvas->SetAntialias(true);
    } else {
      float maxH = 0, maxV = 0;
      s->GetMaxBorderRadii(maxH, maxV);
      canvas->SetAntialias(true);
      if (UniformRadii(*s, maxH, maxV)) {
        const float half = 0.5f * std::min(RectFWidth(a), RectFHeight(a));
        canvas->FillRoundRect(brush, a, std::min(paint::Finite(maxH), half), std::min(paint::Finite(maxV), half));
      } else {
        // Kept in path so that the gradient can use the same outline again.
        path = CreateBoxPath(canvas, a, 0);
        canvas->FillPath(brush, *path);
      }
    }
  }
  if (!DeclaresBackgroundImage(*s)) return;
  TElementBackground& bg = s->GetBackground();
  if (!bg.ImageURL.empty()) PaintBackgroundImage(P, a, *s, opacity, false);
  float w = RectFWidth(a), h = RectFHeight(a);
  // A declared size changes the area from its top-left corner and an automatic one keeps the box's
  // side: 100 by auto on a 300 by 200 box leaves 100 by 200.
  if (!bg.SizeWidth.IsAuto()) {
    w = float(bg.SizeWidth.ToPixelsRounded());
    a.Right = a.Left + w;
  }
  if (!bg.SizeHeight.IsAuto()) {
    h = float(bg.SizeHeight.ToPixelsRounded());
    a.Bottom = a.Top + h;
  }
  if (bg.Gradient.Stops.empty() || !(h > 0)) return;
  if (!path) path = CreateBoxPath(canvas, a, 0);
  PaintGradient(*canvas, bg, *s, {a.Left, a.Top, a.Left + w, a.Top + h}, a, opacity, *path);
}

}  // namespace ht
