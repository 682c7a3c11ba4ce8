/*
 * Implements the matrix arithmetic, repaint bookkeeping and shared service pointers that drawing
 * code relies on. A matrix carries a Kind that its mapping functions branch on, so a change to the
 * numbers is normally followed by a reclassification. A scene collects dirty rectangles in a list
 * shared with its copies; scrolling first widens the listed rectangles, then adds the strips it
 * uncovers. The text style defaults and the two hooks are process-wide, and one mutex guards the
 * hooks.
 */
#include "canvas/htcanvas_types.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace ht {

// ---------------------------------------------------------------------------
// THtCanvasState
// ---------------------------------------------------------------------------

void THtCanvasState::Init(float m11, float m12, float m21, float m22, float dx, float dy) {
  M11 = m11;
  M12 = m12;
  M21 = m21;
  M22 = m22;
  DX = dx;
  DY = dy;
  UpdateKind();
}

void THtCanvasState::Reset() { *this = THtCanvasState(); }

// Code that writes the matrix fields directly must call this before mapping anything, because
// TransformPoint and TransformRect skip the terms that Kind says are absent. The tests run from
// most to least general: a matrix with shear is kGeneral whatever its signs, and a factor of
// 1.00005 still counts as 1.
void THtCanvasState::UpdateKind() {
  // The shear terms use a tighter tolerance than the canvas's float matching:
  // a rotation of a few thousandths of a degree must not be taken for a scale.
  if (std::fabs(M12) > 1e-6f || std::fabs(M21) > 1e-6f)
    Kind = kGeneral;
  else if (M11 < -1e-7f || M22 < -1e-7f)
    Kind = kNegativeScale;
  else if (!HtFloatMatches(M11, 1) || !HtFloatMatches(M22, 1))
    Kind = kScale;
  else
    Kind = (HtFloatMatches(DX, 0) && HtFloatMatches(DY, 0)) ? kIdentity : kTranslation;
}

void THtCanvasState::Translate(float x, float y) {
  DX += x;
  DY += y;
  if (Kind == kIdentity && !(HtFloatMatches(x, 0) && HtFloatMatches(y, 0))) Kind = kTranslation;
}

// Scales the output axes, so the offset is scaled too: with DX = 10, Scale(2, 1) gives DX = 20.
void THtCanvasState::Scale(float sx, float sy) {
  M11 *= sx;
  M21 *= sx;
  DX *= sx;
  M12 *= sy;
  M22 *= sy;
  DY *= sy;
  UpdateKind();
}

// Half and full turns do not end up as kGeneral: at 180 degrees the sine rounds to about 1e-16,
// below the shear tolerance, and the factors of -1 give kNegativeScale.
void THtCanvasState::InitRotation(float degrees) {
  double a = double(degrees) * std::numbers::pi / 180.0;
  double c = std::cos(a), s = std::sin(a);
  M11 = float(c);
  M12 = float(s);
  M21 = float(-s);
  M22 = float(c);
  DX = 0;
  DY = 0;
  UpdateKind();
}

void THtCanvasState::Rotate(float degrees) {
  THtCanvasState r;
  r.InitRotation(degrees);
  // this followed by r: the rotation maps the whole current matrix.
  THtCanvasState m = *this;
  // Multiply applies its argument first, so the call is made on the rotation. A matrix that only
  // moves by (10, 0), rotated by 90 degrees, then moves by (0, 10).
  r.Multiply(m);
  *this = r;
}

// The argument must not be this same object: DX is stored before the DY line reads o.DX.
void THtCanvasState::Multiply(const THtCanvasState& o) {
  if (o.Kind == kIdentity) return;
  // Intermediates in double; only the stored results are rounded to float.
  double a = M11, b = M12, c = M21, d = M22, e = DX, f = DY;
  const THtMatrixKind oldKind = Kind;
  DX = float(a * o.DX + e + c * o.DY);
  DY = float(b * o.DX + f + d * o.DY);
  // A translation leaves the four linear terms alone, so only an identity changes its Kind.
  if (o.Kind == kTranslation) {
    if (Kind == kIdentity) Kind = kTranslation;
    return;
  }
  if (o.Kind == kScale || o.Kind == kNegativeScale) {
    M12 = float(b * o.M11);
    M21 = float(c * o.M22);
    M11 = float(a * o.M11);
    M22 = float(d * o.M22);
    // An identity or translation had factors of about 1, so the signs of the products are enough
    // to choose the new Kind.
    if (oldKind < kScale)
      Kind = (M11 < -1e-8f || M22 < -1e-8f) ? kNegativeScale : kScale;
    else
      UpdateKind();
    return;
  }
  M11 = float(a * o.M11 + c * o.M12);
  M12 = float(b * o.M11 + d * o.M12);
  M21 = float(a * o.M21 + c * o.M22);
  M22 = float(b * o.M21 + d * o.M22);
  UpdateKind();
}

// This is the inverse without the division by the determinant, so it also works on a singular
// matrix. For scale (2, 4) and DX = 10 it gives M11 = 4 and DX = -40; divided by the determinant 8
// these are the inverse's 0.5 and -5.
void THtCanvasState::Adjugate() {
  double a = M11, b = M12, c = M21, d = M22, e = DX, f = DY;
  M11 = float(d);
  M12 = float(-b);
  M21 = float(-c);
  M22 = float(a);
  DX = float(c * f - d * e);
  DY = float(b * e - a * f);
}

bool THtCanvasState::Invert() {
  double a = M11, b = M12, c = M21, d = M22, e = DX, f = DY;
  double det = a * d - b * c;
  // The limit applies to the product of the factors, so strong shrinking fails as well: a uniform
  // scale of 0.005 has determinant 0.000025.
  if (!(std::fabs(det) >= 1e-4)) {  // also catches a NaN determinant
    Reset();
    return false;
  }
  M11 = float(d / det);
  M12 = float(-b / det);
  M21 = float(-c / det);
  M22 = float(a / det);
  DX = float((c * f - d * e) / det);
  DY = float((b * e - a * f) / det);
  UpdateKind();
  return true;
}

void THtCanvasState::TransformPoint(const TPointF& p, TPointF& q) const {
  switch (Kind) {
    case kIdentity:
      q = p;
      break;
    case kTranslation:
      q = {p.X + DX, p.Y + DY};
      break;
    case kScale:
    case kNegativeScale:
      q = {p.X * M11 + DX, p.Y * M22 + DY};
      break;
    default:
      q = {float(double(p.X) * M11 + double(p.Y) * M21 + DX),
           float(double(p.X) * M12 + double(p.Y) * M22 + DY)};
  }
}

void THtCanvasState::TransformRect(const TRectF& r, TRectF& q) const {
  switch (Kind) {
    case kIdentity:
      q = r;
      return;
    case kTranslation:
      q = {r.Left + DX, r.Top + DY, r.Right + DX, r.Bottom + DY};
      return;
    case kScale:
      q = {r.Left * M11 + DX, r.Top * M22 + DY, r.Right * M11 + DX, r.Bottom * M22 + DY};
      return;
    default:
      break;
  }
  // A negative factor swaps edges, so the mapped corners are sorted with min and max; the kScale
  // case keeps their order and needs no sorting.
  TPointF a = TransformPoint(TPointF{r.Left, r.Top});
  TPointF b = TransformPoint(TPointF{r.Right, r.Bottom});
  q = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
  if (HtFloatMatches(M12, 0) && HtFloatMatches(M21, 0)) return;
  // Rotation needs all four corners: a unit square turned by 45 degrees maps these first two to x
  // = 0, and only the other two give the box its width. They are read from r after q was written,
  // so r and q must be different objects here.
  for (TPointF c : {TPointF{r.Left, r.Bottom}, TPointF{r.Right, r.Top}}) {
    TPointF m = TransformPoint(c);
    q.Left = std::min(q.Left, m.X);
    q.Top = std::min(q.Top, m.Y);
    q.Right = std::max(q.Right, m.X);
    q.Bottom = std::max(q.Bottom, m.Y);
  }
}

// ---------------------------------------------------------------------------
// THtCanvasScene
// ---------------------------------------------------------------------------

void THtCanvasScene::Init(const TRect& bounds, uintptr_t target) {
  Target = target;
  Reserved = 0;
  Bounds = bounds;
  // Starts as the full bounds, so AddDirtyRect can only extend it.
  UpdateRect = bounds;
  OffsetX = OffsetY = 0;
  ScrollX = ScrollY = 0;
  Zoom = 1;
  BackBuffer = nullptr;
  // A fresh list: copies handed out earlier keep theirs.
  DirtyRects = std::make_shared<std::vector<TRect>>();
  TargetOption = 0;
}

void THtCanvasScene::AddDirtyRect(const TRect& r) {
  if (r.Top >= r.Bottom || r.Left >= r.Right) return;
  if (!RectsIntersect(r, Bounds)) return;
  TRect c;
  // The clipped copy only decides whether r matters; the list and UpdateRect take r unclipped.
  RectIntersection(r, Bounds, c);
  if (c.Right <= c.Left || c.Bottom <= c.Top) return;
  std::vector<TRect>& list = Dirty();
  for (const TRect& d : list)
    if (RectInsideRect(r, d)) return;
  list.push_back(r);
  UpdateRect.Left = std::min(UpdateRect.Left, r.Left);
  UpdateRect.Top = std::min(UpdateRect.Top, r.Top);
  UpdateRect.Right = std::max(UpdateRect.Right, r.Right);
  UpdateRect.Bottom = std::max(UpdateRect.Bottom, r.Bottom);
}

namespace {
// Saturating edge arithmetic: growth amounts come from back-ends and may be large.
int32_t ClampEdge(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
void AddOffset(int32_t* target, int64_t delta) {
  if (target) *target = ClampEdge(int64_t(*target) + delta);
}
}  // namespace

// Changes the list in place, so scenes sharing it see the new edges. UpdateRect stays as it was.
void THtCanvasScene::OffsetDirtyRects(int32_t growLeft, int32_t growTop, int32_t growRight,
                                      int32_t growBottom) {
  for (TRect& d : Dirty()) {
    d.Left = std::max(ClampEdge(int64_t(d.Left) - growLeft), Bounds.Left);
    d.Top = std::max(ClampEdge(int64_t(d.Top) - growTop), Bounds.Top);
    d.Right = std::min(ClampEdge(int64_t(d.Right) + growRight), Bounds.Right);
    d.Bottom = std::min(ClampEdge(int64_t(d.Bottom) + growBottom), Bounds.Bottom);
  }
}

// Each offset moves forward or stays: dx = 3 adds 12 bytes to the destination, dx = -3 adds 12 to
// the source. For dy = 2, a stride of 400 adds 800 to the destination, and a stride of -400 adds
// 800 to the source. Listed rectangles grow in the direction of the move, to cover both their old
// and new places.
void THtCanvasScene::ScrollBy(int32_t dx, int32_t dy, int32_t width, int32_t height, int32_t stride,
                              int32_t* sourceOffset, int32_t* destOffset) {
  const int64_t sdx = dx, sdy = dy, sstride = stride;
  if (dx > 0) {
    AddOffset(destOffset, 4 * sdx);
    OffsetDirtyRects(0, 0, dx, 0);
  } else if (dx < 0) {
    AddOffset(sourceOffset, 4 * -sdx);
    // Negated in 64 bits, because the negation of INT32_MIN does not fit in 32; it is clamped to
    // INT32_MAX.
    OffsetDirtyRects(ClampEdge(-sdx), 0, 0, 0);
  }
  if (dy > 0) {
    if (destOffset) {
      if (stride > 0)
        AddOffset(destOffset, sdy * sstride);
      else
        AddOffset(sourceOffset, -sstride * sdy);
    }
    OffsetDirtyRects(0, 0, 0, dy);
  } else if (dy < 0) {
    if (sourceOffset) {
      if (stride > 0)
        AddOffset(sourceOffset, -sstride * sdy);
      else
        AddOffset(destOffset, sdy * sstride);
    }
    OffsetDirtyRects(0, ClampEdge(-sdy), 0, 0);
  }
  // The strips are added after the growing above, which would otherwise widen them too. With width
  // 100 and dx = -5 the strip runs from 95 to 100.
  if (dx > 0) AddDirtyRect({0, 0, dx, height});
  if (dx < 0) AddDirtyRect({ClampEdge(int64_t(width) + dx), 0, width, height});
  if (dy > 0) AddDirtyRect({0, 0, width, dy});
  if (dy < 0) AddDirtyRect({0, ClampEdge(int64_t(height) + dy), width, height});
}

// ---------------------------------------------------------------------------
// THtTextStyle and the hooks
// ---------------------------------------------------------------------------

void THtTextStyle::Init() {
  *this = THtTextStyle();
  // Must follow the assignment, which puts back the member default of 0.
  Opacity = 1;
}

const THtTextStyle& HtDefaultTextStyle() {
  // Initialised: text drawn with the default style is opaque.
  static const THtTextStyle style = [] {
    THtTextStyle s;
    s.Init();
    return s;
  }();
  return style;
}

namespace {
struct Hooks {
  std::mutex lock;
  std::shared_ptr<IHtImageConverter> imageConverter;
  std::shared_ptr<IHtDocumentFormatQualifier> formatQualifier;
};
Hooks& GetHooks() {
  static Hooks hooks;
  return hooks;
}
}  // namespace

// Returns a shared reference taken under the lock, so a caller can go on using the converter after
// another thread replaces it.
std::shared_ptr<IHtImageConverter> THtDocumentConverter::GetImageConverter() {
  Hooks& h = GetHooks();
  std::lock_guard guard(h.lock);
  return h.imageConverter;
}

void THtDocumentConverter::SetImageConverter(std::shared_ptr<IHtImageConverter> converter) {
  Hooks& h = GetHooks();
  std::lock_guard guard(h.lock);
  // The old converter may be destroyed here while the lock is held, so its destructor must not
  // call the hook functions: the mutex is not recursive.
  h.imageConverter = std::move(converter);
}

std::shared_ptr<IHtDocumentFormatQualifier> HtGetDocumentFormatQualifier() {
  Hooks& h = GetHooks();
  std::lock_guard guard(h.lock);
  return h.formatQualifier;
}

void HtSetDocumentFormatQualifier(std::shared_ptr<IHtDocumentFormatQualifier> qualifier) {
  Hooks& h = GetHooks();
  std::lock_guard guard(h.lock);
  h.formatQualifier = std::move(qualifier);
}

// Drops only the references held here; an object lives on while a caller still holds it.
void HtFinalizeCanvasHooks() {
  Hooks& h = GetHooks();
  std::lock_guard guard(h.lock);
  h.imageConverter.reset();
  h.formatQualifier.reset();
}

}  // namespace ht
