// The line block under a document point, searched through the tree the way
// the paint pass places boxes: positioned, fixed and dragged boxes where
// they are painted, transformed ones through their inverse transform, and
// clipped content only inside its clipping box.
#pragma once

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"

namespace ht {

class TElement;
class THtLineBlock;
struct TLayoutContext;

// The topmost line block at (X, Y) in the subtree of Root (the document),
// optionally the nearest one whose element has the tag Tag ("*" any tag)
// and the class ClassName; empty filters take any block. A text block
// never passes a tag or class filter: the search climbs to the first line
// block of its element's parent instead, and so on up. An element being
// dragged is never found. Null when nothing passes.
THtLineBlock* FindLineBlockAt(TElement& Root, const TLayoutContext& Layout, WStringView Tag, WStringView ClassName,
                              float X, float Y);

// The caret place nearest to a document point that lies on no line, among
// every caret-stop block of Root's subtree (laid out and visible). Below
// every line (and picture) it is the end of the last block in document
// order (AfterAll). Beside a line (Y within it) or above all of them
// (BeforeAll, the first line) it is the block under X or the nearest one
// beside it; in a gap between lines the end of the line above the point
// or the start of the line below it, whichever is nearer.
struct TNearestCaretBlock {
  THtLineBlock* Block = nullptr;
  // -1: the block's start, 1: its end, 0: the place under the point's X.
  int32_t Side = 0;
  bool BeforeAll = false;
  bool AfterAll = false;
};
TNearestCaretBlock FindNearestCaretBlock(TElement& Root, float X, float Y);

// A document point in the coordinates E is laid out in: back through the
// transforms of E's ancestors, as the last paint applied them.
TPointF UntransformedPoint(TElement& E, TPointF P);

}  // namespace ht
