// What the layout passes and positioning read of the view they lay the
// tree out for (TLayoutContext): the page areas of paged media, the
// viewport, the page being laid out or painted, the view's scroll and the
// drag offset. The document owns one and keeps it current; elements read
// it through THtDocumentBase::LayoutContext, and the paint context points
// to it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/htutils_geometry.h"

namespace ht {

struct TLayoutContext {
  // Paged media: the tree is laid out in pages of the sizes below.
  bool Paged = false;
  // The size percentages of the root resolve against: the page content
  // area in paged media, the viewport otherwise.
  float PageContentWidth = 0, PageContentHeight = 0;
  float PageContentLeft = 0;     // left offset of the page content
  float PageTopReserve = 0;      // height of the page header area
  float PageBottomReserve = 0;   // height of the page footer area
  float PageFootnoteHeight = 0;  // height taken by the page's footnotes
  // Paged layout: lines were placed since the last forced page break. A
  // forced break is taken only then (a page never holds empty boxes alone).
  bool PageHasContent = false;
  // Paged layout: the floats (sorted) that go to the next page, found by a
  // first layout; the line that holds one ends before it.
  const std::vector<const void*>* FloatsToNextPage = nullptr;
  // Paged layout: where the pages end across a multi-column box, in rows
  // from the top of its content (ascending), found by an earlier layout and
  // cut. Its columns fill each of those pages to its end; what is left
  // after the last end is balanced over the columns.
  struct TColumnPageEnds {
    const void* Owner = nullptr;
    std::vector<float> Ends;
  };
  const std::vector<TColumnPageEnds>* ColumnPageEnds = nullptr;  // sorted by Owner
  // The view in CSS pixels; viewport units and the root background use it.
  TRectF ViewportRect{};
  // The page being laid out or painted in paged media (0 for the first);
  // counter(page) shows it plus 1.
  int32_t CurrentPage = 0;
  // Scroll offset of the view, stored negated: fixed boxes take it back.
  float ScrollX = 0, ScrollY = 0;
  // How far the dragged element has moved.
  float DragOffsetX = 0, DragOffsetY = 0;
  // Kept layouts (htmldraw_layout_keep.cpp). A layout pass that follows a
  // change of the viewport alone (KeepLayouts) lets a box keep the inside
  // that an earlier pass of the same epoch laid out, when its own size and
  // content are what they were. The document starts a new epoch for every
  // pass after any other change. LayoutPass counts the document's passes.
  bool KeepLayouts = false;
  uint32_t LayoutEpoch = 1;
  uint32_t LayoutPass = 0;
  // Reads of the viewport's size (viewport units, the root's percentage
  // bases) while the passes run: a box whose inside read it does not keep
  // its layout. Counted only while CountViewportReads is set.
  bool CountViewportReads = false;
  uint32_t ViewportReads = 0;
};

// What an element outside a document reads: no pages, no view.
inline constexpr TLayoutContext kNoLayoutContext{};

}  // namespace ht
