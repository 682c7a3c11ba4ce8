/*
 * Fills in the settings of brushes and pens and copies them, doing no drawing itself. A brush
 * starts out empty and one initialiser then gives it its kind together with the fields that kind
 * uses; gradient stops are a separate step, and no initialiser clears them. Copying goes through
 * the class reference, so a copy has the same back-end class as its source. Dash lengths are held
 * relative to the pen's width, which decides how they are stored and copied.
 */
#include "canvas/htcanvas_brush.h"

#include <cmath>

namespace ht {

// constinit guarantees constant initialisation, so static initialisers in other translation units
// can already use this reference.
constinit const THtBrushClass THtBrush::ClassRef{"THtBrush", nullptr, &HtFactory<THtBrush, THtBrush>};
constinit const THtPenClass THtPen::ClassRef{"THtPen", nullptr,
                                             &HtFactory<THtPen, THtPen, uint32_t, float>};

// ---------------------------------------------------------------------------
// THtBrush
// ---------------------------------------------------------------------------

void THtBrush::CreateSolid(uint32_t color) {
  Color = color;
  BrushKind = kSolid;
  Matrix.Reset();
}

void THtBrush::CreateLinear(const TRectF& rect1, int32_t, int32_t, float angle, const TRectF& rect2) {
  BrushKind = kLinear;
  // Raised by whole turns until it is not negative; fmod instead of a loop so
  // that huge or infinite angles cannot hang (they become NaN, like any
  // other unusable angle).
  if (angle < 0) {
    angle = std::fmod(angle, 360.0f);
    if (angle < 0) angle += 360.0f;
    angle += 0.0f;  // no negative zero
  }
  Angle = angle;
  GradientRect1 = rect1;
  GradientRect2 = rect2;
  Matrix.Reset();
}

void THtBrush::CreateRadial(const THtCanvasState& m, float p1, float p2, float centerX, float centerY,
                            float focusX, float focusY, float radius) {
  BrushKind = kRadial;
  RadialParams = {p1, p2, centerX, centerY, focusX, focusY, radius};
  Matrix = m;
}

void THtBrush::CreateImage(THtImage* image, const TRectF& rect) {
  BrushKind = kImage;
  // Only the pointer is stored, so clones of this brush refer to the same image.
  PatternImage = image;
  PatternRect = rect;
  Matrix.Reset();
}

void THtBrush::SetGradientStops(std::span<const float> positions, std::span<const uint32_t> colors) {
  // The lists are parallel: a longer one is cut to the shorter one's length.
  size_t n = std::min(positions.size(), colors.size());
  StopPositions.assign(positions.begin(), positions.begin() + n);
  StopColors.assign(colors.begin(), colors.begin() + n);
  // Positions 0 and 0.5 with colours A and B become 0, 0.5, 1 with A, B, B, which keeps both lists
  // equally long. With n at 0 both lists end up empty, and back() must not be called on them.
  if (n > 0 && !HtFloatMatches(StopPositions.back(), 1.0f)) {
    StopPositions.push_back(1.0f);
    StopColors.push_back(StopColors.back());
  }
}

// Runs the initialiser of the brush's kind on the new object, so that a back-end override can
// build its native state, and then copies the fields directly. The stored stops already end at
// 1.0, so passing them through SetGradientStops again adds no further stop.
std::unique_ptr<THtBrush> THtBrush::Clone() const {
  std::unique_ptr<THtBrush> b = ClassType().Create();
  switch (BrushKind) {
    case kLinear:
      b->CreateLinear(GradientRect1, 0, 0, Angle, GradientRect2);
      break;
    case kRadial:
      b->CreateRadial(Matrix, RadialParams[0], RadialParams[1], RadialParams[2], RadialParams[3],
                      RadialParams[4], RadialParams[5], RadialParams[6]);
      break;
    case kImage:
      b->CreateImage(PatternImage, PatternRect);
      break;
    default:
      b->CreateSolid(GetColor());
  }
  b->BrushKind = BrushKind;
  b->RadialParams = RadialParams;
  b->Matrix = Matrix;
  b->Angle = Angle;
  b->GradientRect1 = GradientRect1;
  if (!StopColors.empty()) b->SetGradientStops(StopPositions, StopColors);
  return b;
}

std::unique_ptr<THtBrush> THtBrush::NewSolid(const THtBrushClass& cls, uint32_t color) {
  auto b = cls.Create();
  // The initialiser runs after construction because a virtual call inside the base constructor
  // would not reach a back-end's override. The other New functions keep the same order.
  b->CreateSolid(color);
  return b;
}

std::unique_ptr<THtBrush> THtBrush::NewLinear(const THtBrushClass& cls, const TRectF& rect1, float angle,
                                              const TRectF& rect2) {
  auto b = cls.Create();
  b->CreateLinear(rect1, 0, 0, angle, rect2);
  return b;
}

std::unique_ptr<THtBrush> THtBrush::NewRadial(const THtBrushClass& cls, const THtCanvasState& m, float p1,
                                              float p2, float centerX, float centerY, float focusX,
                                              float focusY, float radius) {
  auto b = cls.Create();
  b->CreateRadial(m, p1, p2, centerX, centerY, focusX, focusY, radius);
  return b;
}

std::unique_ptr<THtBrush> THtBrush::NewImage(const THtBrushClass& cls, THtImage* image, const TRectF& rect) {
  auto b = cls.Create();
  b->CreateImage(image, rect);
  return b;
}

// ---------------------------------------------------------------------------
// THtPen
// ---------------------------------------------------------------------------

void THtPen::SetDashArray(std::span<const float> dashes) {
  // Set the width before the dashes: lengths 6 and 2 on a pen of width 2 are stored as 3 and 1,
  // and stand for 12 and 4 once the width becomes 4.
  float w = GetWidth();
  if (!(w > 0) || !std::isfinite(w)) w = 1;  // the relative pattern is undefined otherwise
  DashArray.resize(dashes.size());
  for (size_t i = 0; i < dashes.size(); ++i) DashArray[i] = dashes[i] / w;
}

std::unique_ptr<THtPen> THtPen::Clone() const {
  std::unique_ptr<THtPen> p = ClassType().Create(GetColor(), GetWidth());
  p->SetLineJoin(GetLineJoin());
  p->SetLineCap(GetLineCap());
  p->SetDashStyle(GetDashStyle());
  p->SetDashOffset(GetDashOffset());
  p->Reserved = Reserved;
  // Copied directly, since SetDashArray would divide the already relative lengths by the width a
  // second time.
  p->DashArray = DashArray;
  return p;
}

void THtPen::Assign(const THtPen& source) {
  if (&source == this) return;
  SetColor(source.GetColor());
  SetWidth(source.GetWidth());
  SetLineJoin(source.GetLineJoin());
  SetLineCap(source.GetLineCap());
  SetDashStyle(source.GetDashStyle());
  SetDashOffset(source.GetDashOffset());
  Reserved = source.Reserved;
  // Already relative to the width: copied as stored. A source without a
  // pattern clears this pen's, so that the copy dashes exactly like it.
  DashArray = source.DashArray;
}

}  // namespace ht
