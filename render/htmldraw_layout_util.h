// Small tests and conversions the layout passes share (private to the render
// library).
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"

namespace ht {

// Whether a flex item in a row keeps its content's minimum width as its
// own (min-width auto on a box that shows its overflow); a declared
// min-width, or a box that clips or scrolls, lets it shrink below that.
inline bool HasAutomaticMinWidth(TBaseElementStyle& S) {
  if (S.GetOverflowX() != TElementOverflow::eoVisible) return false;
  if (!S.Present.test(cssprop::MinWidth)) return true;
  TMeasure m;
  S.GetMinWidthMeasure(m);
  return m.IsAuto();
}

inline bool IsAbsOrFixed(TElementPosition P) { return P == TElementPosition::epAbsolute || P == TElementPosition::epFixed; }

// Positions that take a box out of the normal flow (running boxes go to the
// page margins).
inline bool IsPlacedOutOfFlow(TElementPosition P) { return IsAbsOrFixed(P) || P == TElementPosition::epRunning; }

// How far a relatively positioned box moves: by left, else back by right;
// by top, else back by bottom.
inline float RelativeOffsetX(TBaseElementStyle& S) {
  TMeasure m;
  S.GetLeftMeasure(m);
  if (!m.IsAuto()) return m.ToPixels();
  S.GetRightMeasure(m);
  return m.IsAuto() ? 0.0f : -m.ToPixels();
}
inline float RelativeOffsetY(TBaseElementStyle& S) {
  TMeasure m;
  S.GetTopMeasure(m);
  if (!m.IsAuto()) return m.ToPixels();
  S.GetBottomMeasure(m);
  return m.IsAuto() ? 0.0f : -m.ToPixels();
}

inline bool IsInlineBlockFamily(TDisplayStyle d) {
  return d == TDisplayStyle::dsInlineBlock || d == TDisplayStyle::dsInlineFlex || d == TDisplayStyle::dsInlineTable;
}

// A layout length in whole pixels, ties to even, held in the integer range:
// huge CSS lengths stick to its ends instead of wrapping around.
inline int32_t Px(float V) { return RoundCoord(V); }
// The same for a double (screen points, scaled offsets).
inline int32_t RoundCoordDouble(double V) {
  return int32_t(std::clamp<int64_t>(RoundEven(V), INT32_MIN, INT32_MAX));
}
// Whole-pixel lengths added (a float width clamped to the range, an indent,
// a column's offset) and held in the range.
inline int32_t AddCoords(int64_t A, int64_t B) { return int32_t(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX)); }
// What is left of Available beside Left and Right, in floating point.
inline float RoomBeside(int64_t Available, int64_t Left, int64_t Right) { return float(Available - Left - Right); }

}  // namespace ht
