// Placing a floating element among the floats of its containing block.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"

namespace ht {

void TElement::PlaceFloat(const TFlowLineLinks* Flow) {
  if (!Style) return;
  const TFloat side = Style->GetFloat();
  TStyledHTMLNode* block = ContainingBlock;
  if ((side != TFloat::fLeft && side != TFloat::fRight) || !block || block == this) return;
  TBlockFloats& floats = *block->GetBlockFloats();
  const float width = GetBoxWidth(), height = GetBoxHeight();
  const bool clearLeft = Style->Clear & 1, clearRight = Style->Clear & 2;
  float left = 0, right = 0;
  auto find = [&] {
    return floats.FindFloatPosition(this, left, clearRight, clearLeft, right, height, BoxRect.Top, width);
  };
  float y = find();
  if (side == TFloat::fLeft) {
    // Not beside a narrower part of the side while a wider float above it
    // still reaches down here.
    const TBlockSideWidest widest = floats.Left->GetWidestBand();
    if (y < widest.Bottom && left < widest.Width) {
      OffsetBoxRect(0, std::max(0.0f, widest.Bottom - BoxRect.Top));
      y = find();
    }
  } else {
    const TBlockSideWidest widest = floats.Right->GetWidestBand();
    if (widest.Bottom < y + height && y < widest.Bottom && right < widest.Width) {
      OffsetBoxRect(0, std::max(0.0f, widest.Bottom - BoxRect.Top));
      y = find();
    }
    // The current line already reaches where the float would go.
    if (Flow && Flow->X > block->ContentWidth - right - width) y = std::max(y, Flow->LineBottom);
  }
  const float x = side == TFloat::fLeft ? left : block->ContentWidth - right - width;
  if (BoxRect.Left != x || BoxRect.Top != y) OffsetBoxRect(x - BoxRect.Left, y - BoxRect.Top);
  floats.AddFloat(this, GetLayoutContext().Paged);
}

}  // namespace ht
