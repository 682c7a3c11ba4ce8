// Gives an element the box layout would: a border box at (X, Y) of W x H
// with the border widths and paddings of its style, no margins.
#pragma once

#include "render/htmldraw.h"

namespace ht::painttest {

inline void PlaceBox(TElement& E, float X, float Y, float W, float H) {
  TBaseElementStyle& s = *E.Style;
  E.MarginTop = E.MarginRight = E.MarginBottom = E.MarginLeft = 0;
  E.BoxRect = {X, Y, X + W, Y + H};
  E.BorderTop = s.GetBorderTopWidth();
  E.BorderRight = s.GetBorderRightWidth();
  E.BorderBottom = s.GetBorderBottomWidth();
  E.BorderLeft = s.GetBorderLeftWidth();
  E.PaddingTop = s.GetPaddingTop();
  E.PaddingRight = s.GetPaddingRight();
  E.PaddingBottom = s.GetPaddingBottom();
  E.PaddingLeft = s.GetPaddingLeft();
  E.ContentWidth = W - E.BorderLeft - E.BorderRight - E.PaddingLeft - E.PaddingRight;
  E.ContentHeight = H - E.BorderTop - E.BorderBottom - E.PaddingTop - E.PaddingBottom;
}

}  // namespace ht::painttest
