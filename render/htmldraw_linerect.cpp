// Where an inline box lies on each of its lines: the blocks of the box on
// the line give its left and right, the line's baseline its top, and the
// box's padding and borders are added around its content height.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_lineblock.h"

namespace ht {

void TElement::GetLineRect(int32_t LineOffset, TRectF& Rect) {
  TBaseElementStyle* s = GetStyle();
  TElement* block = TElement::From(ContainingBlock);
  TFlow* flow = block ? block->GetFlow() : nullptr;
  if (!s || s->Display != TDisplayStyle::dsInline || LineBlocks.size() < 2 || !flow) {
    GetBorderBoxRect(Rect);
    return;
  }
  const THtLineBlock* first = LineBlocks.front().get();
  const THtLineBlock* last = LineBlocks.back().get();
  const int32_t firstLine = GetFirstLine(), target = firstLine + LineOffset;
  if (firstLine < 0 || size_t(firstLine) >= flow->Lines.size()) {
    Rect = {first->X, first->Y, first->X + first->Width, first->Y + first->Height};
    return;
  }
  float top, bottom;
  if (LineOffset == 0) {
    top = first->Y;
    bottom = first->Y + first->Height;
  } else {
    if (target < 0 || size_t(target) >= flow->Lines.size()) {
      Rect = {};
      return;
    }
    const THtLineInfo& line = flow->Lines[size_t(target)];
    const THtLineInfo& start = flow->Lines[size_t(firstLine)];
    // The same distance from the baseline as on the first line.
    top = line.Top + line.Ascent - (start.Top + std::max(first->Baseline, start.Ascent) - first->Y);
    bottom = top + ContentHeight;
  }
  // The box's blocks on the line, its text included, from its first block
  // to its last.
  float left = 0, right = 0;
  const THtLineBlock* found = nullptr;
  for (const THtLineBlock* b = first; b; b = b->Next) {
    if (b->LineIndex == target && !(b->Flags & lbOutOfFlow)) {
      const float l = b->X, r = b->X + std::max(0.0f, b->Width);
      left = found ? std::min(left, l) : l;
      right = found ? std::max(right, r) : r;
      found = b;
    }
    if (b == last) break;
  }
  if (!found) {
    Rect = {};
    return;
  }
  if ((found->Flags & lbWhiteSpace) && found->Width > 0 && target != GetLastLine()) right -= found->Width;
  if (target == firstLine) left += MarginLeft;
  if (target == GetLastLine()) right -= MarginRight;
  // Padding and borders lie around the content height on every line.
  Rect = {left, top - PaddingTop - BorderTop, right, bottom + PaddingBottom + BorderBottom};
}

}  // namespace ht
