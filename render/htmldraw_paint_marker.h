// List markers: the marker of a list item, drawn left of its content (right
// of it in right-to-left text) against the item's first line. It takes no
// space in layout.
#pragma once

#include "render/htmldraw.h"

namespace ht {

// What the marker needs of the item's first line.
struct THtMarkerLine {
  float Height = 0;      // of line 0 of the item's flow
  float LeftOffset = 0;  // of line 0
  // The first text of the item starts the line: its block's top in document
  // coordinates (the text's surface top plus the block's y), baseline and
  // the ascent of its font.
  bool HasText = false;
  float TextTop = 0, TextBaseline = 0, TextAscent = 0;
};

// Paints Item's marker; FirstLine is null when the item has no lines.
void HtPaintListMarker(TElement& Item, const TPaintContext& P, const THtMarkerLine* FirstLine);

// The marker text of a numbered list item: its number in Type followed by a
// full stop (preceded by it right-to-left). The number is the list's "start"
// (1 when absent or not an integer) plus the item's same-tag predecessors.
WString HtListMarkerText(TElement& Item, TListStyleType Type, bool RightToLeft);

}  // namespace ht
