// What every paint operation of an element receives (TPaintContext): the
// canvas and the settings of the paint pass, which the pass's starter (the
// document) fills in once, and the z level being painted with the offsets
// that turn the element's coordinates into canvas coordinates, which the
// recursive pass changes on its way down the tree. A callee that changes
// the position works on a copy.
#pragma once

#include <cstdint>
#include <functional>

#include "render/htmldraw_layout_context.h"

namespace ht {

class TElement;
class THtCanvas;
class THtPagedWalk;
class THtCanvasClass;
class THtFontCollection;

struct TPaintContext {
  // ---- The pass ----
  // What painters draw on; nothing is painted without one.
  THtCanvas* Canvas = nullptr;
  // The back-end the document measures text with (its text capabilities
  // decide whether runs of text are drawn at once).
  const THtCanvasClass* CanvasClass = nullptr;
  // The document's fonts (list markers).
  THtFontCollection* Fonts = nullptr;
  // Page areas, paged mode, the view's scroll and the drag offset; never
  // null.
  const TLayoutContext* Layout = &kNoLayoutContext;
  // Called with every element at the start of its paint; may be null.
  const std::function<void(TElement*)>* OnPaintElement = nullptr;
  // The pass number per-pass caches of the elements compare against; 0
  // keeps nothing.
  uint32_t Pass = 0;
  // The opacity of the whole document (the root's effective opacity).
  float Opacity = 1;
  bool ShowImages = true;       // background images are painted
  bool ShowPageBreaks = false;  // the editor's marks of forced page breaks
  // Paged output paints one page slice of a long document at a time: with
  // this set, flows walk only the lines the canvas's update area shows and
  // the blocks that may paint away from their line (htmldraw_paged_paint.h).
  THtPagedWalk* PagedWalk = nullptr;

  // ---- The position ----
  // The z level being painted: an element paints its own box only in the
  // walk whose level equals its z-index.
  int32_t Layer = 0;
  // Added to an element's coordinates (relative to the content origin of its
  // containing block) to obtain canvas coordinates.
  float OffsetX = 0, OffsetY = 0;
  // The origin that absolutely positioned descendants take.
  float OriginX = 0, OriginY = 0;
};

}  // namespace ht
