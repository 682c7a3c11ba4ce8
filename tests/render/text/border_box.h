// An element's border box in document coordinates as a browser's bounding
// client rectangle gives it: a block's box, or for an inline box the union
// of its rectangles on each of its lines and of the block boxes it holds
// (the pieces a browser splits it into around them).
#pragma once

#include <algorithm>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"

namespace ht::test {

inline TRectF DocumentBorderBox(TElement* E) {
  const float x = E->GetRealLeft(), y = E->GetRealTop();
  TRectF r{};
  if (E->GetStyle() && E->GetStyle()->Display == TDisplayStyle::dsInline && !E->IsTextNode() &&
      E->LineBlocks.size() >= 2) {
    bool any = false;
    const int32_t lines = std::max(0, E->GetLastLine() - E->GetFirstLine()) + 1;
    for (int32_t i = 0; i < lines; ++i) {
      TRectF line;
      E->GetLineRect(i, line);
      if (line.Right <= line.Left && line.Bottom <= line.Top) continue;
      r = any ? TRectF{std::min(r.Left, line.Left), std::min(r.Top, line.Top), std::max(r.Right, line.Right),
                       std::max(r.Bottom, line.Bottom)}
              : line;
      any = true;
    }
    for (int32_t i = 0, n = E->GetCount(); i < n; ++i) {
      TElement* c = E->GetChildElement(i);
      TBaseElementStyle* s = c && !c->IsTextNode() ? c->GetStyle() : nullptr;
      if (!s || s->Display != TDisplayStyle::dsBlock || c->ContainingBlock != E->ContainingBlock) continue;
      TRectF b;
      c->GetBorderBoxRect(b);
      const float dx = c->GetRealLeft() - x, dy = c->GetRealTop() - y;
      b = {b.Left + dx, b.Top + dy, b.Right + dx, b.Bottom + dy};
      r = any ? TRectF{std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right),
                       std::max(r.Bottom, b.Bottom)}
              : b;
      any = true;
    }
    if (any) return {r.Left + x, r.Top + y, r.Right + x, r.Bottom + y};
  }
  E->GetBorderBoxRect(r);
  return {r.Left + x, r.Top + y, r.Right + x, r.Bottom + y};
}

}  // namespace ht::test
