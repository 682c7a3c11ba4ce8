// The scroll state of a scroll box (an element whose overflow is scroll or
// auto): the scroll position and a model of its two scroll bars. Layout
// fills the models in; a host backs them with real scroll-bar controls,
// while a headless host keeps only the models, with a fixed bar width so
// that layouts are the same on every machine.
#pragma once

#include <cstdint>

#include "base/htutils_geometry.h"

namespace ht {

class TElement;

// What a scroll bar shows: its range, the page and step sizes, the position
// (kept inside the range) and where and whether it is shown.
struct THtScrollBarModel {
  int32_t Max = 0;
  int32_t PageSize = 0;
  int32_t LargeStep = 1;
  int32_t SmallStep = 16;
  int32_t Position = 0;
  bool Visible = false;
  TRect Bounds{};
  // A new maximum keeps the position inside the range.
  void SetMax(int32_t Value);
  void SetPageSize(int32_t Value);
};

class TOverflowData {
 public:
  // The bar thickness a headless host reports.
  static constexpr int32_t kHeadlessBarWidth = 17;

  explicit TOverflowData(TElement* AElement, int32_t BarWidth = kHeadlessBarWidth)
      : VertBarWidth(BarWidth), Element(AElement) {}
  virtual ~TOverflowData() = default;

  int32_t ScrollX = 0;
  int32_t ScrollY = 0;
  int32_t VertBarWidth = kHeadlessBarWidth;  // also the horizontal bar's height
  THtScrollBarModel HorzBar, VertBar;
  TElement* Element = nullptr;  // the scroll box; not owned
  bool VertBarNeeded = false;
  bool HorzBarNeeded = false;

  // Shows the needed bars along the right and bottom edges of the element's
  // padding box and hides the others; a host moves its controls here.
  virtual void UpdateScrollBars();
  // Scrolls to Value, kept within 0 .. bar maximum - page size; a change
  // moves the bar and asks the document to repaint. A host moves its
  // controls too.
  virtual void SetScrollX(int32_t Value);
  virtual void SetScrollY(int32_t Value);
};

}  // namespace ht
