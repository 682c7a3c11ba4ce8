// Base behaviours of the canvas built only on other operations of the
// contract, so that a back-end implementing the abstract operations draws
// everything: shapes on a temporary path, form-control faces, the wavy
// underline, text with a shadow, vector images and tiling, clearing.
#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"

namespace ht {

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------

void THtCanvas::DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) {
  std::unique_ptr<THtPath> path = NewPath();
  path->AddLine(x1, y1, x2, y2);
  StrokePath(pen, *path);
}

void THtCanvas::DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) {
  std::unique_ptr<THtPath> path = NewPath();
  path->AddArc(x, y, w, h, startAngle, sweepAngle, 1.0f);
  StrokePath(pen, *path);
}

void THtCanvas::StrokeEllipse(THtPen& pen, float x, float y, float w, float h) {
  std::unique_ptr<THtPath> path = NewPath();
  path->AddArc(x, y, w, h, 0, 360, 1.0f);
  path->CloseFigure();
  StrokePath(pen, *path);
}

// The fill sweeps 359.9 degrees, the outline 360.
void THtCanvas::FillEllipse(THtBrush& brush, float x, float y, float w, float h) {
  std::unique_ptr<THtPath> path = NewPath();
  path->AddArc(x, y, w, h, 0, 359.9f, 1.0f);
  path->CloseFigure();
  FillPath(brush, *path);
}

void THtCanvas::StrokeRect(THtPen& pen, float x, float y, float w, float h) {
  std::unique_ptr<THtPath> path = NewPath();
  path->AddRect(x, y, w, h);
  StrokePath(pen, *path);
}

void THtCanvas::FillRect(THtBrush& brush, float x, float y, float w, float h) {
  std::unique_ptr<THtPath> path = NewPath();
  path->AddRect(x, y, w, h);
  FillPath(brush, *path);
}

void THtCanvas::FillRoundRect(THtBrush& brush, const TRectF& rect, float rx, float ry) {
  if (HtFloatMatches(rx, 0) && HtFloatMatches(ry, 0)) {
    FillRectF(brush, rect);
    return;
  }
  std::unique_ptr<THtPath> path = NewPath();
  path->AddRoundRectF(rect, rx, ry);
  FillPath(brush, *path);
}

// The outline is built from arcs and lines; each corner arc overlaps its
// neighbouring lines by the pen width in degrees on both sides, so the
// joins leave no gaps.
void THtCanvas::StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) {
  const float w = pen.GetWidth(), h = w / 2;
  const float dx = std::min(2 * rx, RectFWidth(rect)), dy = std::min(2 * ry, RectFHeight(rect));
  const float l = rect.Left + h, t = rect.Top + h, r = rect.Right - h, b = rect.Bottom - h;
  const float midX = (l + r) / 2;
  if (2 * rx >= r - l && 2 * ry >= b - t) {
    StrokeEllipse(pen, rect.Left, rect.Top, RectFWidth(rect), RectFHeight(rect));
    return;
  }
  const float sweep = 90 + 2 * w;
  DrawArc(pen, rect.Left, rect.Top, dx, dy, 180 - w, sweep);
  DrawLine(pen, std::min(l + rx, midX), t, std::max(r - rx, midX), t);
  DrawArc(pen, r - dx - h, rect.Top, dx, dy, 270 - w, sweep);
  DrawLine(pen, r, t + ry, r, b - ry);
  DrawArc(pen, r - dx - h, b - dy - h, dx, dy, 360 - w, sweep);
  DrawLine(pen, r - rx, b, l + rx, b);
  DrawArc(pen, rect.Left, b - dy - h, dx, dy, 90 - w, sweep);
  DrawLine(pen, l, t + ry, l, b - ry);
}

// ---------------------------------------------------------------------------
// Form-control faces
// ---------------------------------------------------------------------------

namespace {
uint32_t ControlPenColor(bool hover, bool disabled) {
  if (disabled) return 0xFFAAAAAA;
  return hover ? 0xFF000050 : 0xFF000000;
}
}  // namespace

void THtCanvas::DrawCheckBox(const TRectF& rect, int32_t, bool checked, bool, bool hover, bool disabled) {
  std::unique_ptr<THtPen> pen = ClassType().PenClass().Create(ControlPenColor(hover, disabled), 1);
  StrokeRect(*pen, rect.Left + 1, rect.Top + 1, RectFWidth(rect) - 2, RectFHeight(rect) - 2);
  if (!checked) return;
  pen->SetWidth(2);
  DrawLine(*pen, rect.Left + 4, rect.Bottom - 8, rect.Left + 6, rect.Bottom - 5);
  DrawLine(*pen, rect.Left + 6, rect.Bottom - 5, rect.Left + 11, rect.Top + 3);
}

void THtCanvas::DrawRadioButton(const TRectF& rect, int32_t, bool checked, bool, bool hover, bool disabled) {
  std::unique_ptr<THtPen> pen = ClassType().PenClass().Create(ControlPenColor(hover, disabled), 1);
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(ClassType().BrushClass(), 0xFF000000);
  StrokeEllipse(*pen, rect.Left, rect.Top, RectFWidth(rect) - 3, RectFHeight(rect) - 3);
  if (checked) FillEllipse(*brush, rect.Left + 3, rect.Top + 3, RectFWidth(rect) - 9, RectFHeight(rect) - 9);
}

void THtCanvas::DrawButtonFace(const TRectF& rect, int32_t, bool, bool active, bool hover, bool) {
  std::unique_ptr<THtPen> pen = ClassType().PenClass().Create(active ? 0xFF505090 : 0xFF909090, 1);
  std::unique_ptr<THtBrush> brush = THtBrush::NewLinear(ClassType().BrushClass(), rect, 1.0f, rect);
  const uint32_t top = (active || hover) ? 0xFFE3F9FF : 0xFFEEEEEE;
  const uint32_t bottom = active ? 0xFFA5D0E5 : hover ? 0xFFBADFF0 : 0xFFDDDDDD;
  static constexpr float kPositions[] = {0, 0.5f, 0.5f, 1.0f};
  const uint32_t colors[] = {top, top, bottom, bottom};
  brush->SetGradientStops(kPositions, colors);
  FillRoundRect(*brush, rect, 5, 5);
  StrokeRoundRect(*pen, rect, 5, 5);
}

// ---------------------------------------------------------------------------
// Wavy underline, text with a shadow
// ---------------------------------------------------------------------------

namespace {
// A wave longer than this many steps (about 1.5 million units) is cut there,
// so a hostile line length cannot build an unbounded path.
constexpr int64_t kMaxWavySteps = int64_t(1) << 19;
// A wave longer than this is built over the update area only.
constexpr double kClippedWave = 4096;
}  // namespace

void THtCanvas::DrawWavyLine(THtPen& pen, float x1, float y1, float x2, float) {
  // Of a long wave only the stretch over the update area is built (by whole
  // waves, so the phase stays), when the matrix keeps the axes.
  const TRect& area = Scene.UpdateRect;
  using enum THtMatrixKind;
  if (double(x2) - x1 > kClippedWave && area.Right > area.Left && (Matrix.Kind == kIdentity || Matrix.Kind == kTranslation || Matrix.Kind == kScale) &&
      Matrix.M11 > 0) {
    const double left = (double(area.Left) - Matrix.DX) / Matrix.M11 - 6;
    const double right = (double(area.Right) - Matrix.DX) / Matrix.M11 + 6;
    if (left > x1) x1 = float(double(x1) + 6 * std::floor((left - double(x1)) / 6));
    if (right < x2) x2 = float(right);
    if (!(x1 < x2)) return;
  }
  std::unique_ptr<THtPath> path = NewPath();
  path->MoveTo(x1, y1 + 1);
  // Double steps: a float position beyond 2^26 would no longer advance by 3.
  double x = x1;
  for (int64_t steps = 0; x < x2 && steps < kMaxWavySteps; steps += 2) {
    x += 3;
    path->LineTo(float(std::min(x, double(x2))), y1 - 1);
    x += 3;
    if (x < x2) path->LineTo(float(x), y1 + 1);
  }
  StrokePath(pen, *path);
}

void THtCanvas::DrawTextWithShadow(WStringView text, const TRectF& rect, const THtTextStyle& style, THtFont& font,
                                   float dx, float dy, float, uint32_t shadowColor) {
  THtTextStyle shadow = style;
  shadow.Color = shadowColor;
  TRectF moved = rect;
  RectFOffset(moved, dx, dy);
  DrawText(text, moved, font, shadow, 1, -1);
  DrawText(text, rect, font, style, 1, -1);
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

THtCanvasStateGuard::THtCanvasStateGuard(THtCanvas& canvas) : canvas_(canvas) { canvas_.SaveState(); }
THtCanvasStateGuard::~THtCanvasStateGuard() { canvas_.RestoreState(); }

namespace {

// At most this many tiles are drawn by one TileImage call: tiles far smaller
// than a pixel over a large visible area would otherwise still be countless.
constexpr int64_t kMaxTiles = int64_t(1) << 20;
}  // namespace

void THtCanvas::DrawImage(THtImage& image, const TRectF& rect, float opacity) {
  if (!image.IsVector) return;
  THtCanvasStateGuard guard(*this);
  IntersectClipRect(rect);
  if (rect.Left != 0 || rect.Top != 0) Translate(rect.Left, rect.Top);
  if (image.Width != 0 && image.Width != RoundEven(RectFWidth(rect))) {
    const float s = RectFWidth(rect) / float(image.Width);
    Scale(s, s);
  }
  if (THtVectorDrawing* source = image.GetSource()) source->Play(*this, opacity);
}

void THtCanvas::TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin,
                          bool repeatX, bool repeatY, float opacity, int32_t) {
  if (!(stepX > 0) || !(stepY > 0) || !std::isfinite(stepX) || !std::isfinite(stepY)) return;
  const double countX = repeatX ? std::ceil(double(RectFWidth(rect)) / stepX) : 1;
  const double countY = repeatY ? std::ceil(double(RectFHeight(rect)) / stepY) : 1;
  auto originOffset = [](double o, double step) {
    double r = o - double(Trunc(o / step)) * step;
    return r < 0 ? r + step : r;
  };
  const double x0 = double(rect.Left) - originOffset(origin.X, stepX);
  const double y0 = double(rect.Top) - originOffset(origin.Y, stepY);

  // Only the columns and rows that meet the region being repainted, mapped
  // back into user space (all of them under a matrix that cannot be inverted).
  auto index = [](double v) { return v > 0 ? (v < 4e18 ? int64_t(v) : int64_t(4e18)) : int64_t(0); };
  int64_t i0 = 0, i1 = index(countX), j0 = 0, j1 = index(countY);
  THtCanvasState inverse = Matrix;
  if (inverse.Invert()) {
    const TRectF visible = inverse.TransformRect(RectToRectF(Scene.UpdateRect));
    auto range = [&](double first, double step, float lo, float hi, int64_t& from, int64_t& to) {
      from = index(std::floor((double(lo) - first) / step) - 1);
      to = std::min(to, index(std::ceil((double(hi) - first) / step) + 1));
    };
    range(x0, stepX, visible.Left, visible.Right, i0, i1);
    range(y0, stepY, visible.Top, visible.Bottom, j0, j1);
  }
  int64_t drawn = 0;
  for (int64_t j = j0; j < j1; ++j) {
    const float y = float(double(j) * stepY + y0);
    for (int64_t i = i0; i < i1; ++i) {
      if (++drawn > kMaxTiles) return;
      const float x = float(double(i) * stepX + x0);
      DrawImage(image, {x, y, x + stepX, y + stepY}, opacity);
    }
  }
}

namespace {
// Where a background image sits along one axis. A repeating image keeps its
// box and moves the tiling origin; one that does not repeat along the axis
// moves the box itself.
struct TAxisPlacement {
  float Start, End, Size;  // the rect's edges and the image's extent along the axis
  float Origin = 0;
};

void PlaceOnAxis(TAxisPlacement& a, TMeasure position, bool repeats, TMeasureFlag nearFlag, TMeasureFlag farFlag) {
  float shift;
  if (position.Flags.Contains(TMeasureFlag::mfCenter)) shift = (a.End - a.Start - a.Size) / 2;
  else if (position.Flags.Contains(farFlag)) shift = a.End - a.Start - a.Size;
  else if (!position.IsAuto() && !position.Flags.Contains(nearFlag)) shift = float(position.ToPixelsRounded());
  else return;
  if (repeats) a.Origin = -shift;
  else a.Start += shift;
}
}  // namespace

void THtCanvas::FillImage(const TRectF& rect, THtImage& image, float offsetX, float offsetY,
                          const TElementBackground& background, float opacity, int32_t reserved) {
  if (image.Width < 1 || image.Height < 1) return;
  const float aspect = float(image.Width) / float(image.Height);
  const float rectW = RectFWidth(rect), rectH = RectFHeight(rect);
  const int repeat = int(background.Repeat);  // 0 repeat, 1 repeat-x, 2 repeat-y, 3 no-repeat
  const bool repeatsX = repeat <= 1, repeatsY = repeat <= 1;
  const TBackgroundSize sizeKind = background.SizeKind;
  const bool fit = sizeKind == TBackgroundSize::bsCover || sizeKind == TBackgroundSize::bsContain;

  float w = float(image.Width), h = float(image.Height);
  if (fit) {
    // Contain fits the whole image in; cover fills the rect on both axes.
    const bool wider = rectH * aspect > rectW;
    if (wider == (sizeKind == TBackgroundSize::bsContain)) {
      w = rectW;
      h = w / aspect;
    } else {
      h = rectH;
      w = aspect * h;
    }
  } else {
    if (!background.SizeWidth.IsAuto()) w = float(TMeasure(background.SizeWidth).ToPixelsRounded());
    if (!background.SizeHeight.IsAuto()) h = float(TMeasure(background.SizeHeight).ToPixelsRounded());
  }
  // An empty (or negative, or non-finite) image size paints nothing.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;

  TAxisPlacement x{rect.Left, rect.Right, w}, y{rect.Top, rect.Bottom, h};
  PlaceOnAxis(x, background.PositionX, repeatsX, TMeasureFlag::mfLeft, TMeasureFlag::mfRight);
  PlaceOnAxis(y, background.PositionY, repeatsY, TMeasureFlag::mfTop, TMeasureFlag::mfBottom);
  if (repeat == 1) {
    // A horizontal strip: its row moves down to the position, so the
    // vertical tiling origin has done its work.
    y.Start -= y.Origin;
    y.Origin = 0;
  }
  if (fit) {
    DrawImage(image, {x.Start, y.Start, x.Start + w, y.Start + h}, opacity);
    return;
  }
  if (repeat == 3) {
    DrawImage(image, {x.Start + offsetX, y.Start - offsetY, x.Start + w + offsetX, y.Start + h - offsetY}, opacity);
    return;
  }
  TileImage(image, {x.Start, y.Start, rect.Right, rect.Bottom}, w, h, {x.Origin + offsetX, y.Origin + offsetY},
            repeat < 2, repeat == 0 || repeat == 2, opacity, reserved);
}

// ---------------------------------------------------------------------------
// Clearing
// ---------------------------------------------------------------------------

void THtCanvas::Clear(uint32_t color) {
  THtCanvasState m = Matrix;
  m.Invert();
  THtBrush& brush = GetSolidBrush(color);
  const std::vector<TRect>& dirty = Scene.GetDirtyRects();
  if (dirty.empty()) {
    FillRectF(brush, m.TransformRect(RectToRectF(Scene.UpdateRect)));
    return;
  }
  // Copied: a back-end's FillRect may change the scene.
  const std::vector<TRect> rects = dirty;
  for (const TRect& r : rects) FillRectF(brush, m.TransformRect(RectToRectF(r)));
}

}  // namespace ht
