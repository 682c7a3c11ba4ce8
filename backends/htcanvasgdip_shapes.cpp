// THtCanvasGP: brushes, pens and paths of the GDI+ back-end, and lines,
// arcs, ellipses, rectangles and paths with solid, linear and radial fills.
#include "backends/htcanvasgdip.h"

#include <algorithm>
#include <cmath>

#include "backends/htcanvasgdip_util.h"

namespace ht {

using namespace gp;

// ---------------------------------------------------------------------------
// Brushes
// ---------------------------------------------------------------------------

const THtBrushClass THtBrushGP::ClassRef{"THtBrushGP", &THtBrush::ClassRef, &HtFactory<THtBrush, THtBrushGP>};

// The brush owns its native GDI+ object, so destruction goes through Replace, which deletes the
// object and leaves brush_ null.
THtBrushGP::~THtBrushGP() { Replace(nullptr); }

// Takes ownership of the new native brush and deletes the one before it. Passing null just
// releases the old one, after which fills with this brush draw nothing, because they test Native()
// first.
void THtBrushGP::Replace(Gdiplus::GpBrush* brush) {
  if (brush_) GdipDeleteBrush(brush_);
  brush_ = brush;
}

// The base class records the colour even when GDI+ is not running, so the brush still describes
// itself correctly. If creation fails, b stays null and so does brush_.
void THtBrushGP::CreateSolid(uint32_t color) {
  if (HtGdiplusReady()) {
    Gdiplus::GpSolidFill* b = nullptr;
    GdipCreateSolidFill(color, &b);
    Replace(b);
  }
  THtBrush::CreateSolid(color);
}

void THtBrushGP::CreateLinear(const TRectF& rect1, int32_t reserved1, int32_t reserved2, float angle,
                              const TRectF& rect2) {
  // The base call comes first because the native brush below is built from the stored Angle field,
  // not from the parameter.
  THtBrush::CreateLinear(rect1, reserved1, reserved2, angle, rect2);
  if (!HtGdiplusReady()) return;
  // GDI+ refuses a gradient rectangle without width or height, so both sides are at least 1: Left
  // 10 and Right 10 give a width of 1.
  const Gdiplus::RectF r(rect2.Left, rect2.Top, std::max(rect2.Right - rect2.Left, 1.0f),
                         std::max(rect2.Bottom - rect2.Top, 1.0f));
  Gdiplus::GpLineGradient* b = nullptr;
  // GDI+ measures the angle clockwise from the x axis, a quarter turn away from Angle: 90 becomes
  // 0 (left to right) and 180 becomes 90 (top to bottom). Black and white are placeholders until
  // SetGradientStops puts in the real colours.
  GdipCreateLineBrushFromRectWithAngle(&r, 0xFF000000, 0xFFFFFFFF, Angle - 90, FALSE, Gdiplus::WrapModeTile, &b);
  Replace(b);
}

void THtBrushGP::SetColor(uint32_t value) {
  THtBrush::SetColor(value);
  // The cast to a solid fill holds just for kSolid. For other kinds the colour is stored in the
  // base class and the native brush is left alone.
  if (BrushKind == kSolid && brush_) GdipSetSolidFillColor(reinterpret_cast<Gdiplus::GpSolidFill*>(brush_), value);
}

void THtBrushGP::SetGradientStops(std::span<const float> positions, std::span<const uint32_t> colors) {
  THtBrush::SetGradientStops(positions, colors);
  // Needs a native line brush, so CreateLinear must have run before the stops are set; otherwise
  // they are merely stored in the base class.
  if (BrushKind != kLinear || !brush_ || StopColors.empty()) return;
  // A blend needs a stop at each end.
  std::vector<Gdiplus::ARGB> c(StopColors.begin(), StopColors.end());
  std::vector<float> p(StopPositions.begin(), StopPositions.end());
  // A first stop after 0 is repeated at 0, so the colour is flat up to it: stops at 0.25 and 1
  // become 0, 0.25 and 1, the first two sharing a colour. Both lists grow together to stay the
  // same length.
  if (p.front() > 0) {
    p.insert(p.begin(), 0.0f);
    c.insert(c.begin(), c.front());
  }
  auto* line = reinterpret_cast<Gdiplus::GpLineGradient*>(brush_);
  GdipSetLineColors(line, c.front(), c.back());
  GdipSetLinePresetBlend(line, c.data(), p.data(), INT(p.size()));
}

// ---------------------------------------------------------------------------
// Pens
// ---------------------------------------------------------------------------

const THtPenClass THtPenGP::ClassRef{"THtPenGP", &THtPen::ClassRef,
                                     &HtFactory<THtPen, THtPenGP, uint32_t, float>};

// Without GDI+ the pen keeps its base-class values and has no native object, which is why the
// setters below test pen_ before touching it.
THtPenGP::THtPenGP(uint32_t color, float width) : THtPen(color, width) {
  if (!HtGdiplusReady()) return;
  GdipCreatePen1(color, width, Gdiplus::UnitWorld, &pen_);
  // A sharp corner may reach 5 pen widths before GDI+ cuts its miter, instead of the library's
  // default of 10.
  if (pen_) GdipSetPenMiterLimit(pen_, 5.0f);
}

THtPenGP::~THtPenGP() {
  if (pen_) GdipDeletePen(pen_);
}

// The alignment is kept in the native pen alone, so it is read back from there. A pen without a
// native object reports centred.
bool THtPenGP::GetInset() const {
  Gdiplus::PenAlignment mode = Gdiplus::PenAlignmentCenter;
  if (pen_) GdipGetPenMode(pen_, &mode);
  return mode == Gdiplus::PenAlignmentInset;
}

void THtPenGP::SetInset(bool value) {
  if (pen_) GdipSetPenMode(pen_, value ? Gdiplus::PenAlignmentInset : Gdiplus::PenAlignmentCenter);
}

void THtPenGP::SetColor(uint32_t value) {
  THtPen::SetColor(value);
  if (pen_) GdipSetPenColor(pen_, value);
}

void THtPenGP::SetWidth(float value) {
  THtPen::SetWidth(value);
  if (pen_) GdipSetPenWidth(pen_, value);
}

void THtPenGP::SetDashStyle(THtDashStyle value) {
  THtPen::SetDashStyle(value);
  if (!pen_) return;
  // The dash lengths (in pen widths) of the other back-ends: dash 4 and gap
  // 2, dot 1 and gap 2, and their mixes; a custom style has its own list.
  static constexpr float kDashes[] = {4, 2}, kDots[] = {1, 2}, kDashDots[] = {4, 2, 1, 2},
                         kDashDotDots[] = {4, 2, 1, 2, 1, 2};
  // The span stays empty for a solid line, and for a custom style whose list is empty. Both then
  // end as a solid line, since GDI+ does not accept an empty dash array. Lengths are multiples of
  // the pen width: at width 3, {4, 2} draws 12 and skips 6.
  std::span<const float> dashes;
  switch (value) {
    case kDashDash: dashes = kDashes; break;
    case kDashDot: dashes = kDots; break;
    case kDashDashDot: dashes = kDashDots; break;
    case kDashDashDotDot: dashes = kDashDotDots; break;
    case kDashCustom: dashes = DashArray; break;
    default: break;
  }
  if (dashes.empty()) GdipSetPenDashStyle(pen_, Gdiplus::DashStyleSolid);
  else GdipSetPenDashArray(pen_, dashes.data(), INT(dashes.size()));
}

void THtPenGP::SetDashArray(std::span<const float> dashes) {
  THtPen::SetDashArray(dashes);
  // The list reaches the native pen at once if the custom style is already active. Otherwise it
  // waits in DashArray until SetDashStyle(kDashCustom) picks it up.
  if (pen_ && DashStyle == kDashCustom && !DashArray.empty())
    GdipSetPenDashArray(pen_, DashArray.data(), INT(DashArray.size()));
}

void THtPenGP::SetDashOffset(float value) {
  THtPen::SetDashOffset(value);
  if (pen_) GdipSetPenDashOffset(pen_, value);
}

void THtPenGP::SetLineCap(THtLineCap value) {
  THtPen::SetLineCap(value);
  const auto cap = value == kCapSquare  ? Gdiplus::LineCapSquare
                   : value == kCapRound ? Gdiplus::LineCapRound
                   : value == kCapTriangle ? Gdiplus::LineCapTriangle
                                          : Gdiplus::LineCapFlat;
  // The cap applies to both ends of the line, while the ends of the dashes inside it stay flat so
  // that they keep their lengths.
  if (pen_) GdipSetPenLineCap197819(pen_, cap, cap, Gdiplus::DashCapFlat);
}

void THtPenGP::SetLineJoin(THtLineJoin value) {
  THtPen::SetLineJoin(value);
  // Values without a case of their own become a plain miter, which is subject to the limit set in
  // the constructor.
  const auto join = value == kJoinBevel  ? Gdiplus::LineJoinBevel
                    : value == kJoinRound ? Gdiplus::LineJoinRound
                    : value == kJoinMiterClipped ? Gdiplus::LineJoinMiterClipped
                                                 : Gdiplus::LineJoinMiter;
  if (pen_) GdipSetPenLineJoin(pen_, join);
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

const THtPathClass THtPathGP::ClassRef{"THtPathGP", &THtPathGDI::ClassRef, &HtFactory<THtPath, THtPathGP, uint8_t>};

std::unique_ptr<THtPath> THtPathGP::Clone() const {
  auto copy = std::make_unique<THtPathGP>(Flag);
  copy->Assign(*this);
  copy->SetWinding(GetWinding());
  return copy;
}

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------

namespace {

// A native pen for Pen: its own, or a copy of a pen of another back-end
// (recorded pages played here). Owned by Keep when it is a copy.
Gdiplus::GpPen* NativePen(THtPen& pen, TPen& keep) {
  // A pen of this back-end is lent, not handed over: keep stays empty and the result is valid as
  // long as the pen is. It can be null, so callers test it.
  if (auto* p = dynamic_cast<THtPenGP*>(&pen)) return p->Native();
  THtPenGP copy(pen.GetColor(), pen.GetWidth());
  copy.SetLineCap(pen.GetLineCap());
  copy.SetLineJoin(pen.GetLineJoin());
  // The dash list must be in place before SetDashStyle, which reads DashArray for a custom style;
  // in the other order the copy would be drawn solid.
  copy.DashArray = pen.DashArray;
  copy.SetDashStyle(pen.GetDashStyle());
  copy.SetDashOffset(pen.GetDashOffset());
  // The local copy deletes its native pen on return, so a clone is made that outlives it and is
  // owned by keep.
  Gdiplus::GpPen* clone = nullptr;
  if (copy.Native()) GdipClonePen(copy.Native(), &clone);
  keep.reset(clone);
  return clone;
}

// A native brush of Brush for solid and linear fills (radial ones are made
// by each fill); a copy for brushes of another back-end.
Gdiplus::GpBrush* NativeBrush(THtBrush& brush, TBrush& keep) {
  // The native brush is lent and keep stays empty. A radial brush does not stop here but falls
  // through to the solid colour at the end.
  if (auto* b = dynamic_cast<THtBrushGP*>(&brush); b && b->BrushKind != THtBrush::kRadial) return b->Native();
  if (brush.BrushKind == THtBrush::kLinear) {
    THtBrushGP copy;
    copy.CreateLinear(brush.GradientRect1, 0, 0, brush.Angle, brush.GradientRect2);
    // The stops go in after CreateLinear because SetGradientStops needs the native gradient to
    // exist.
    copy.SetGradientStops(brush.StopPositions, brush.StopColors);
    Gdiplus::GpBrush* clone = nullptr;
    if (copy.Native()) GdipCloneBrush(copy.Native(), &clone);
    keep.reset(clone);
    return clone;
  }
  keep = SolidBrush(brush.GetColor());
  return keep.get();
}

// The top byte is alpha: 0x00FF0000 is fully transparent and skipped, 0x01000000 still counts as
// visible.
bool Visible(uint32_t color) { return (color >> 24) != 0; }

// The path-gradient blend of a radial brush: GDI+ counts positions from the
// ellipse's edge (0) to its centre (1), so the stops are reversed.
void SetRadialBlend(Gdiplus::GpPathGradient* b, const THtBrush& brush) {
  // There must be at least one stop, which FillPath checks before calling, and a position for each
  // colour.
  const size_t n = brush.StopColors.size();
  // Two extra entries pin the blend to exactly 0 and 1, as GDI+ demands. Stops at 0.2 and 0.8 give
  // positions 0, 0.2, 0.8, 1 with the colours last, last, first, first.
  std::vector<Gdiplus::ARGB> c(n + 2);
  std::vector<float> p(n + 2);
  size_t k = 0;
  c[k] = brush.StopColors.back();
  p[k++] = 0;
  for (size_t i = n; i-- > 0;) {
    c[k] = brush.StopColors[i];
    p[k++] = std::clamp(1 - brush.StopPositions[i], 0.0f, 1.0f);
  }
  c[k] = brush.StopColors.front();
  p[k++] = 1;
  GdipSetPathGradientCenterColor(b, brush.StopColors.front());
  // One surround colour serves the whole boundary. The count is passed by pointer because GDI+
  // writes back how many it used.
  INT one = 1;
  Gdiplus::ARGB edge = brush.StopColors.back();
  GdipSetPathGradientSurroundColorsWithCount(b, &edge, &one);
  GdipSetPathGradientPresetBlend(b, c.data(), p.data(), INT(k));
}

}  // namespace

void THtCanvasGP::StrokePath(THtPen& pen, const THtPath& path) {
  if (!graphics_ || !Visible(pen.GetColor())) return;
  // keep is declared before the native pen is fetched so that a copied pen lives until the drawing
  // call has finished.
  TPen keep;
  TPath p = MakePath(path);
  if (Gdiplus::GpPen* native = NativePen(pen, keep); native && p) GdipDrawPath(graphics_, native, p.get());
}

void THtCanvasGP::FillPath(THtBrush& brush, const THtPath& path) {
  if (!graphics_) return;
  TPath p = MakePath(path);
  if (!p) return;
  if (brush.BrushKind == THtBrush::kRadial) {
    if (brush.StopColors.empty()) return;
    // Outside the gradient's ellipse the fill has the last stop's colour.
    TBrush outside = SolidBrush(brush.StopColors.back());
    // The whole path is painted first because a path gradient paints nothing beyond its own
    // boundary; the gradient then goes on top.
    GdipFillPath(graphics_, outside.get(), p.get());
    const auto& v = brush.RadialParams;  // p1, p2, centre x, y, focus x, y, radius
    TPath ellipse;
    Gdiplus::GpPath* e = nullptr;
    GdipCreatePath(Gdiplus::FillModeAlternate, &e);
    ellipse.reset(e);
    // The ellipse is a circle given by its box: centre (50, 40) and radius 30 give a box at (20,
    // 10) of 60 by 60.
    GdipAddPathEllipse(e, v[2] - v[6], v[3] - v[6], 2 * v[6], 2 * v[6]);
    Gdiplus::PointF centre(v[4], v[5]);
    // The brush's matrix is applied to the circle and to the focus alike, so the focus keeps its
    // place inside the transformed shape.
    if (brush.Matrix.Kind != THtCanvasState::kIdentity) {
      const TMatrix m = MakeMatrix(brush.Matrix);
      GdipTransformPath(e, m.get());
      GdipTransformMatrixPoints(m.get(), &centre, 1);
    }
    Gdiplus::GpPathGradient* g = nullptr;
    // A radius that is zero, negative or not a number leaves just the solid colour painted above,
    // as does a failure to create the gradient.
    if (!(v[6] > 0) || GdipCreatePathGradientFromPath(e, &g) != Gdiplus::Ok) return;
    TBrush gradient(g);
    GdipSetPathGradientCenterPoint(g, &centre);
    SetRadialBlend(g, brush);
    GdipFillPath(graphics_, g, p.get());
    return;
  }
  TBrush keep;
  if (Gdiplus::GpBrush* native = NativeBrush(brush, keep)) GdipFillPath(graphics_, native, p.get());
}

void THtCanvasGP::DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) {
  if (!graphics_ || !Visible(pen.GetColor())) return;
  // A copy of the pen carries the snapped width and caps: the caller's pen
  // stays as it was.
  TPen keep;
  Gdiplus::GpPen* native = NativePen(pen, keep);
  if (!native) return;
  Gdiplus::GpPen* line = nullptr;
  if (GdipClonePen(native, &line) != Gdiplus::Ok) return;
  TPen owned(line);
  GdipSetPenLineCap197819(line, Gdiplus::LineCapSquare, Gdiplus::LineCapFlat, Gdiplus::DashCapFlat);
  GdipSetPenWidth(line, SnapWidthGP(pen.GetWidth()));
  // Exactly horizontal or vertical lines are drawn without antialiasing so that their edges stay
  // sharp. The comparison is exact: any slope at all gets the current smoothing mode.
  const bool straight = x1 == x2 || y1 == y2;
  Gdiplus::SmoothingMode mode = Gdiplus::SmoothingModeAntiAlias;
  if (straight) {
    GdipGetSmoothingMode(graphics_, &mode);
    GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeNone);
  }
  GdipDrawLine(graphics_, line, x1, y1, x2, y2);
  // The mode belongs to the shared graphics object, so it is put back for the drawing that
  // follows.
  if (straight) GdipSetSmoothingMode(graphics_, mode);
}

void THtCanvasGP::DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) {
  // Both angles are passed on unchanged and follow GDI+: degrees, clockwise from the x axis, with
  // a negative sweep running the other way.
  if (!graphics_ || !Visible(pen.GetColor())) return;
  TPen keep;
  // The arc's stroke is centred on the ellipse of the box, as the other
  // back-ends draw it.
  if (Gdiplus::GpPen* native = NativePen(pen, keep)) GdipDrawArc(graphics_, native, x, y, w, h, startAngle, sweepAngle);
}

void THtCanvasGP::StrokeEllipse(THtPen& pen, float x, float y, float w, float h) {
  if (!graphics_ || !Visible(pen.GetColor())) return;
  TPen keep;
  if (Gdiplus::GpPen* native = NativePen(pen, keep)) GdipDrawEllipse(graphics_, native, x, y, w, h);
}

void THtCanvasGP::FillEllipse(THtBrush& brush, float x, float y, float w, float h) {
  if (!graphics_) return;
  if (brush.BrushKind == THtBrush::kRadial) {
    // A radial gradient is built in FillPath, so the ellipse is turned into a path and sent there.
    THtPathGP path;
    path.AddEllipse(x, y, w, h);
    FillPath(brush, path);
    return;
  }
  TBrush keep;
  if (Gdiplus::GpBrush* native = NativeBrush(brush, keep)) GdipFillEllipse(graphics_, native, x, y, w, h);
}

void THtCanvasGP::StrokeRect(THtPen& pen, float x, float y, float w, float h) {
  if (!graphics_ || !Visible(pen.GetColor())) return;
  TPen keep;
  Gdiplus::GpPen* native = NativePen(pen, keep);
  if (!native) return;
  // A copy draws the outline inside the rectangle at a width of whole device pixels.
  Gdiplus::GpPen* outline = nullptr;
  if (GdipClonePen(native, &outline) != Gdiplus::Ok) return;
  TPen owned(outline);
  // Inset alignment keeps the stroke within the rectangle; a centred pen would put half of its
  // width outside.
  GdipSetPenMode(outline, Gdiplus::PenAlignmentInset);
  GdipSetPenWidth(outline, SnapWidthGP(pen.GetWidth()));
  GdipSetPenLineCap197819(outline, Gdiplus::LineCapSquareAnchor, Gdiplus::LineCapFlat, Gdiplus::DashCapFlat);
  // The size is the difference of two snapped edges rather than a snapped width. Rectangles from
  // 10 to 15 and from 15 to 20 then share the same snapped edge at 15, with no gap or overlap.
  GdipDrawRectangle(graphics_, outline, SnapCoordGP(x), SnapCoordGP(y), SnapCoordGP(x + w) - SnapCoordGP(x),
                    SnapCoordGP(y + h) - SnapCoordGP(y));
}

void THtCanvasGP::FillRect(THtBrush& brush, float x, float y, float w, float h) {
  // Written as a negated test so that a width or height that is not a number is rejected along
  // with zero and negative ones.
  if (!graphics_ || !(w > 0) || !(h > 0)) return;
  const float l = SnapCoordGP(x), t = SnapCoordGP(y), r = SnapCoordGP(x + w), b = SnapCoordGP(y + h);
  // The path is built from the snapped edges, so a radial fill covers the same pixels as the other
  // kinds.
  if (brush.BrushKind == THtBrush::kRadial) {
    THtPathGP path;
    path.AddRect(l, t, r - l, b - t);
    FillPath(brush, path);
    return;
  }
  TBrush keep;
  if (Gdiplus::GpBrush* native = NativeBrush(brush, keep)) GdipFillRectangle(graphics_, native, l, t, r - l, b - t);
}

}  // namespace ht
