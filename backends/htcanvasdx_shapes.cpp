// THtCanvasDX: lines, arcs, ellipses, rectangles and rounded rectangles,
// with the snapping that keeps axis-aligned strokes on device pixels, and
// the native gradient brushes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "backends/htcanvasdx.h"
#include "backends/htdirect2d.h"
#include "backends/htimagedx.h"

namespace ht {

namespace {

// Draws and fills basic shapes on a Direct2D render target, turning canvas pens and brushes into
// native ones. The fill methods get their brush from NativeBrush, while the outlines recolour the
// shared brush_ just before they draw. The Snap helpers round in device pixels under the current
// Matrix and divide the scale out again, so results stay in user units. The drawing methods return
// at once when renderTarget_ is null.
bool ScaleKind(const THtCanvasState& m) {
  return m.Kind == THtMatrixKind::kScale || m.Kind == THtMatrixKind::kNegativeScale;
}

float RoundF(double v) { return float(RoundEven(v)); }

D2D1_RECT_F RectOf(float x, float y, float w, float h) { return D2DRectF(x, y, x + w, y + h); }

// The gradient line of a linear brush over Box for Angle (degrees, 0 from
// top to bottom, 90 from left to right): it starts at a corner and ends
// where the direction leaves the box.
void LinearEnds(const TRectF& box, float angle, D2D1_POINT_2F& start, D2D1_POINT_2F& end) {
  const float l = box.Left, t = box.Top, r = box.Right, b = box.Bottom;
  const float wd = r - l, ht = b - t;
  // A box of zero height gets a large fixed ratio in place of a division by zero.
  const double aspect = ht == 0 ? 100.0 : double(wd) / ht;
  // The corner construction below counts angles from bottom to top; the
  // brush counts them from top to bottom.
  double a = std::fmod(180.0 - double(angle), 360.0);
  // fmod keeps the sign of its first argument: angle 270 gives -90, which becomes 270 and selects
  // the third case below.
  if (a < 0) a += 360;
  constexpr double kRad = std::numbers::pi / 180.0;
  auto s = [&](double d) { return float(std::sin(d * kRad)); };
  auto c = [&](double d) { return float(std::cos(d * kRad)); };
  auto tn = [&](double d) { return std::tan(d * kRad); };
  // Each quarter turn starts at its own corner, and comparing the tangent with the box's aspect
  // picks the side the line ends on. The 89 degree limit keeps the tangent away from its pole at
  // 90.
  if (a <= 90) {
    start = {l, b};
    end = a <= 89 && tn(a) < aspect ? D2D1_POINT_2F{l + ht * s(a), t} : D2D1_POINT_2F{r, b - wd * c(a)};
  } else if (a <= 180) {
    start = {l, t};
    end = a <= 179 && tn(180 - a) > aspect ? D2D1_POINT_2F{r, t + wd * c(180 - a)}
                                           : D2D1_POINT_2F{l + ht * s(180 - a), b};
  } else if (a <= 270) {
    start = {r, t};
    end = a <= 269 && tn(a - 180) < aspect ? D2D1_POINT_2F{r - ht * s(a - 180), b}
                                           : D2D1_POINT_2F{l, t + wd * c(a - 180)};
  } else {
    start = {r, b};
    end = a <= 359 && tn(a - 270) < aspect ? D2D1_POINT_2F{l, b - wd * s(a - 270)}
                                           : D2D1_POINT_2F{r - ht * c(a - 270), t};
  }
}

D2D1_MATRIX_3X2_F BrushMatrix(const THtCanvasState& m) { return {{{m.M11, m.M12, m.M21, m.M22, m.DX, m.DY}}}; }

}  // namespace

// Rounds to whole device pixels, using M11 for either axis. With M11 = 1.5, 10.3 becomes 15.45,
// then 15, and returns as 10. Kinds other than identity, translation and scale pass through
// unchanged.
float THtCanvasDX::SnapSize(float x) const {
  const THtCanvasState& m = Matrix;
  if (m.Kind == THtMatrixKind::kIdentity || m.Kind == THtMatrixKind::kTranslation) return RoundF(x);
  if (ScaleKind(m) && m.M11 != 0) return RoundF(double(x) * m.M11) / m.M11;
  return x;
}

// Takes the stroke width in device pixels, of which just the parity counts: odd strokes centre on
// half pixels, even ones on pixel edges. With M11 = 2 and x = 10.4, width 1 gives 10.25 (device
// 20.5) and width 2 gives 10.5 (device 21). Identity and translation matrices leave x as it is.
float THtCanvasDX::SnapCoord(int32_t width, float x) const {
  const THtCanvasState& m = Matrix;
  if (!ScaleKind(m) || m.M11 == 0 || m.M11 >= 9) return x;
  if (width & 1) return RoundF(double(m.M11) * (double(x) - 0.5)) / m.M11 + 0.5f / m.M11;
  return RoundF(double(m.M11) * x) / m.M11;
}

float THtCanvasDX::SnapWidth(float w) const {
  const THtCanvasState& m = Matrix;
  if (w == 0) return 0;
  if (m.M11 <= 0) return w;
  // A visible pen never gets thinner than one device pixel: width 0.2 at scale 2 rounds to 0, is
  // raised to 1 and returns as 0.5.
  if (m.M12 == 0) return std::max(RoundF(double(m.M11) * w), 1.0f) / m.M11;
  return w;
}

// The returned pointer is borrowed from brush_ or nativeBrush_, so use it before another call
// recolours or replaces that brush. Null means no render target or an unhandled brush kind, and
// callers then skip the fill.
ID2D1Brush* THtCanvasDX::NativeBrush(THtBrush& brush) {
  if (!renderTarget_) return nullptr;
  if (brush.BrushKind == THtBrushKind::kSolid) {
    SetBrushColor(brush.GetColor());
    return brush_.Get();
  }
  if (brush.BrushKind == THtBrushKind::kImage) {
    // An image pattern: the picture's bitmap at its own size, scaled by the
    // pattern rectangle's width over the picture's on both axes, placed at
    // the rectangle's corner and repeated from there. Without a bitmap the
    // fill is transparent.
    THtImage* image = brush.PatternImage;
    ID2D1Bitmap* bitmap = nullptr;
    if (image && !image->IsVector && image->GetLoaded() && image->Width > 0 && image->Height > 0) {
      if (auto* img = dynamic_cast<THtImageDX*>(image); img && img->IsAnimated()) {
        // The frame has to be prepared before Bitmap is read on the next line.
        img->PrepareFrame(renderTarget_.Get(), bindingStamp_);
        bitmap = img->Bitmap.Get();
      } else {
        bitmap = PrepareImageBitmap(*image, image->Width, image->Height);
      }
    }
    const TRectF& r = brush.PatternRect;
    // The image is read only when a bitmap exists, which implies the non-null and positive-width
    // checks above. A 64 pixel wide picture in a pattern 32 wide gives 0.5; the pattern's height
    // plays no part.
    const float s = bitmap ? RectFWidth(r) / float(image->Width) : 0.0f;
    // Written as !(s > 0) so that NaN is caught along with zero and negative scales.
    if (!bitmap || !(s > 0) || !std::isfinite(s)) {
      SetBrushColor(0);
      return brush_.Get();
    }
    const D2D1_BITMAP_BRUSH_PROPERTIES tiles{D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                             D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
    const D2D1_BRUSH_PROPERTIES placed{1.0f, {{{s, 0, 0, s, r.Left, r.Top}}}};
    TComPtr<ID2D1BitmapBrush> pattern;
    HtOleCheck(renderTarget_->CreateBitmapBrush(bitmap, &tiles, &placed, pattern.Put()));
    // The member holds a reference, which keeps the brush alive after the local pointer goes out
    // of scope.
    nativeBrush_ = pattern;
    return nativeBrush_.Get();
  }
  if (brush.StopColors.empty()) {  // a gradient without stops is transparent
    // This changes the caller's brush; both lists are filled so that the count below comes to 1.
    brush.StopColors = {0};
    brush.StopPositions = {0};
  }
  std::vector<D2D1_GRADIENT_STOP> stops;
  // Colours and positions are paired by index, and surplus entries in the longer list are ignored.
  const size_t n = std::min(brush.StopColors.size(), brush.StopPositions.size());
  for (size_t i = 0; i < n; ++i) {
    const float pos = brush.StopPositions[i];
    stops.push_back({std::isfinite(pos) ? pos : 0.0f, D2DColor(brush.StopColors[i])});
  }
  TComPtr<ID2D1GradientStopCollection> collection;
  HtOleCheck(renderTarget_->CreateGradientStopCollection(stops.data(), UINT32(stops.size()), D2D1_GAMMA_2_2,
                                                         D2D1_EXTEND_MODE_MIRROR, collection.Put()));
  const D2D1_BRUSH_PROPERTIES props{1.0f, BrushMatrix(brush.Matrix)};
  if (brush.BrushKind == THtBrushKind::kLinear) {
    D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line{};
    LinearEnds(brush.GradientRect2, brush.Angle, line.startPoint, line.endPoint);
    TComPtr<ID2D1LinearGradientBrush> linear;
    HtOleCheck(renderTarget_->CreateLinearGradientBrush(&line, &props, collection.Get(), linear.Put()));
    nativeBrush_ = linear;
    return nativeBrush_.Get();
  }
  if (brush.BrushKind == THtBrushKind::kRadial) {
    const auto& p = brush.RadialParams;
    // One radius serves both axes; negative or non-finite values collapse to 0.
    const float radius = std::isfinite(p[6]) ? std::max(p[6], 0.0f) : 0.0f;
    // Direct2D wants the gradient origin as an offset from the centre: centre (50, 50) and origin
    // (60, 50) give (10, 0).
    const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES radial{{p[2], p[3]}, {p[4] - p[2], p[5] - p[3]}, radius, radius};
    TComPtr<ID2D1RadialGradientBrush> r;
    HtOleCheck(renderTarget_->CreateRadialGradientBrush(&radial, &props, collection.Get(), r.Put()));
    nativeBrush_ = r;
    return nativeBrush_.Get();
  }
  return nullptr;
}

void THtCanvasDX::FillPath(THtBrush& brush, const THtPath& path) {
  if (!renderTarget_) return;
  // The top byte is alpha, so a fully transparent fill ends before any geometry is prepared.
  if (brush.BrushKind == THtBrushKind::kSolid && (brush.GetColor() >> 24) == 0) return;
  // Declared out here because native may refer to a path held by temp, which must last until the
  // fill is done.
  std::unique_ptr<THtPathDX> temp;
  const THtPathDX& native = NativePath(path, temp);
  if (native.IsEmpty()) return;
  if (ID2D1Brush* b = NativeBrush(brush)) renderTarget_->FillGeometry(native.Geometry(), b, nullptr);
}

void THtCanvasDX::DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) {
  if (!renderTarget_) return;
  const float width = pen.GetWidth();
  // The parity is taken after scaling: a 1.5 wide pen at scale 2 covers 3 pixels and counts as
  // odd.
  const int32_t w = Matrix.M12 == 0 ? int32_t(RoundEven(double(width) * Matrix.M11)) : int32_t(RoundEven(width));
  // Only vertical and horizontal lines are snapped; moving the ends of a slanted line separately
  // would alter its slope. The shared coordinate is snapped once, so the line stays exactly
  // straight.
  if (x1 == x2) {
    y1 = SnapCoord(w, y1);
    y2 = SnapCoord(w, y2);
    x1 = x2 = SnapCoord(w, x1);
  } else if (y1 == y2) {
    x1 = SnapCoord(w, x1);
    x2 = SnapCoord(w, x2);
    y1 = y2 = SnapCoord(w, y1);
  }
  SetBrushColor(pen.GetColor());
  renderTarget_->DrawLine(D2DPoint(x1, y1), D2DPoint(x2, y2), brush_.Get(), SnapWidth(width), StrokeStyleFor(pen));
}

void THtCanvasDX::DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) {
  if (!renderTarget_) return;
  THtPathDX path(0);
  // Arcs use half-pixel positions whatever the pen width.
  const int32_t odd = 1;
  path.AddArc(SnapCoord(odd, x), SnapCoord(odd, y), SnapSize(w), SnapSize(h), startAngle, sweepAngle,
              SnapWidth(pen.GetWidth()));
  StrokePath(pen, path);
}

void THtCanvasDX::FillEllipse(THtBrush& brush, float x, float y, float w, float h) {
  if (!renderTarget_) return;
  const D2D1_ELLIPSE e{{x + w / 2, y + h / 2}, w / 2, h / 2};
  if (ID2D1Brush* b = NativeBrush(brush)) renderTarget_->FillEllipse(&e, b);
}

void THtCanvasDX::StrokeEllipse(THtPen& pen, float x, float y, float w, float h) {
  if (!renderTarget_) return;
  const D2D1_ELLIPSE e{{x + w / 2, y + h / 2}, w / 2, h / 2};
  SetBrushColor(pen.GetColor());
  // The pen is centred on the ellipse's edge, so half its width falls outside the box, and neither
  // position nor width is snapped.
  WithAntialias(true, [&] { renderTarget_->DrawEllipse(&e, brush_.Get(), pen.GetWidth(), StrokeStyleFor(pen)); });
}

void THtCanvasDX::FillRect(THtBrush& brush, float x, float y, float w, float h) {
  if (!renderTarget_) return;
  if (brush.BrushKind == THtBrushKind::kSolid && (brush.GetColor() >> 24) == 0) return;
  const D2D1_RECT_F r = RectOf(x, y, w, h);
  if (ID2D1Brush* b = NativeBrush(brush)) renderTarget_->FillRectangle(&r, b);
}

void THtCanvasDX::StrokeRect(THtPen& pen, float x, float y, float w, float h) {
  if (!renderTarget_) return;
  SetBrushColor(pen.GetColor());
  // Half the pen is taken off each side: a box from 0 to 10 with a pen of 2 has its edges at 1 and
  // 9, so the stroke covers 0 to 10.
  const float width = pen.GetWidth(), half = width / 2;
  const int32_t odd = Matrix.Kind == THtMatrixKind::kGeneral ? int32_t(RoundEven(width))
                                                             : int32_t(RoundEven(double(width) * Matrix.M11));
  // The outline lies inside the box.
  const D2D1_RECT_F r = D2DRectF(SnapCoord(odd, x + half), SnapCoord(odd, y + half), SnapCoord(odd, x + w - half),
                                 SnapCoord(odd, y + h - half));
  ID2D1StrokeStyle* style = StrokeStyleFor(pen);
  // Antialiasing is off here, so the edges of the outline are not blended into neighbouring
  // pixels.
  WithAntialias(false, [&] { renderTarget_->DrawRectangle(&r, brush_.Get(), SnapWidth(width), style); });
}

void THtCanvasDX::FillRoundRect(THtBrush& brush, const TRectF& rect, float rx, float ry) {
  if (!renderTarget_) return;
  const D2D1_ROUNDED_RECT r = D2DRoundedRect(D2DRectF(rect.Left, rect.Top, rect.Right, rect.Bottom), rx, ry);
  if (ID2D1Brush* b = NativeBrush(brush)) renderTarget_->FillRoundedRectangle(&r, b);
}

void THtCanvasDX::StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) {
  if (!renderTarget_) return;
  SetBrushColor(pen.GetColor());
  // The inset uses the snapped width, so it matches the stroke drawn. Under identity, a left edge
  // of 10.3 with a pen of 1 becomes 10.5, and the stroke fills the pixel from 10 to 11.
  const float width = SnapWidth(pen.GetWidth()), h = width / 2;
  const D2D1_ROUNDED_RECT r = D2DRoundedRect(
      D2DRectF(SnapSize(rect.Left) + h, SnapSize(rect.Top) + h, SnapSize(rect.Right) - h, SnapSize(rect.Bottom) - h),
      rx, ry);
  renderTarget_->DrawRoundedRectangle(&r, brush_.Get(), width, StrokeStyleFor(pen));
}

}  // namespace ht
