// Integer and floating rectangles and points, and range tests.
// Right and Bottom are exclusive edges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/htutils_base.h"

namespace ht {

struct TPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TPointF {
  float X = 0, Y = 0;
  bool operator==(const TPointF&) const = default;
};

// The platform's integer rectangle.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

struct TRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRectF&) const = default;
};

constexpr TRect MakeRect(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
constexpr TRectF MakeRectF(float l, float t, float r, float b) { return {l, t, r, b}; }
constexpr TPointF MakePointF(float x, float y) { return {x, y}; }

constexpr int32_t RectWidth(const TRect& r) { return r.Right - r.Left; }
constexpr int32_t RectHeight(const TRect& r) { return r.Bottom - r.Top; }
constexpr float RectFWidth(const TRectF& r) { return r.Right - r.Left; }
constexpr float RectFHeight(const TRectF& r) { return r.Bottom - r.Top; }

inline void RectOffset(TRect& r, int32_t dx, int32_t dy) {
  r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy;
}
inline void RectFOffset(TRectF& r, float dx, float dy) {
  r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy;
}
// Moves the top-left corner to (x, y), keeping width and height.
inline void RectFMoveTo(TRectF& r, float x, float y) {
  RectFOffset(r, x - r.Left, y - r.Top);
}

// No emptiness check: disjoint inputs give an inverted result.
inline void RectIntersection(const TRect& a, const TRect& b, TRect& out) {
  out = {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
}
inline void RectFIntersection(const TRectF& a, const TRectF& b, TRectF& out) {
  out = {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
}

// Strict: rectangles that only touch do not intersect.
constexpr bool RectsIntersect(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
// Mixed comparisons go through double, which holds both a float and a 32-bit
// integer exactly: converting the integer to float would round it beyond
// 2^24 and could turn a strict comparison into an equality.
constexpr bool RectFIntersectsRect(const TRectF& a, const TRect& b) {
  return double(a.Left) < double(b.Right) && double(b.Left) < double(a.Right) &&
         double(a.Top) < double(b.Bottom) && double(b.Top) < double(a.Bottom);
}
// Edges may touch.
constexpr bool RectInsideRect(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
         inner.Bottom <= outer.Bottom;
}
constexpr bool RectFContainsPoint(const TRectF& r, const TPoint& p) {
  return double(r.Left) <= double(p.X) && double(p.X) < double(r.Right) && double(r.Top) <= double(p.Y) &&
         double(p.Y) < double(r.Bottom);
}
constexpr bool RectFContainsPointF(const TRectF& r, const TPointF& p) {
  return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}
constexpr bool RectEquals(const TRect& a, const TRect& b) { return a == b; }

// A float coordinate rounded ties-to-even into the integer range: values
// beyond it (huge CSS lengths) stick to its ends instead of wrapping around.
inline int32_t RoundCoord(float v) {
  return int32_t(std::clamp<int64_t>(RoundEven(v), INT32_MIN, INT32_MAX));
}

// A float coordinate rounded up into the integer range, with the same
// sticking at its ends as RoundCoord; NaN gives 0.
inline int32_t CeilCoord(float v) {
  if (v != v) return 0;
  return int32_t(std::clamp(std::ceil(double(v)), double(INT32_MIN), double(INT32_MAX)));
}

// Each edge rounded to the nearest integer, ties to even.
inline TRect RectFToRect(const TRectF& r) {
  return {RoundCoord(r.Left), RoundCoord(r.Top), RoundCoord(r.Right), RoundCoord(r.Bottom)};
}
constexpr TRectF RectToRectF(const TRect& r) {
  return {float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)};
}
inline TPoint PointFToPoint(const TPointF& p) { return {RoundCoord(p.X), RoundCoord(p.Y)}; }
constexpr TPointF PointToPointF(const TPoint& p) { return {float(p.X), float(p.Y)}; }

constexpr bool IntInRange(int32_t value, int32_t min, int32_t max) { return min <= value && value <= max; }
// False when any argument is not a number (every comparison with NaN fails).
constexpr bool FloatInRange(float value, float min, float max) { return min <= value && value <= max; }

}  // namespace ht
