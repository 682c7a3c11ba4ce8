// Relayout of one block after a change of its inline content: the editor
// types into a paragraph of a large document without a full layout. The
// block's own flow is built again (horizontal pass of its children) and
// its lines are placed again (its vertical pass) at the place the last full
// layout gave it; when its height comes out different, the caller lays the
// whole document out, which places everything after it anew.
#include <cmath>
#include <mutex>

#include "css/htmlcss_floats.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_flow.h"

namespace ht {

namespace {

bool HasFloats(TStyledHTMLNode* N) {
  const TBlockFloats* f = N->BlockFloats.get();
  if (!f) return false;
  return (f->Left && f->Left->GetBottom() > 0) || (f->Right && f->Right->GetBottom() > 0);
}

// An ordinary block in normal flow whose children are all inline-level
// boxes that lay out within it.
bool CanRelayoutAlone(TElement* Block) {
  TBaseElementStyle* s = Block->GetStyle();
  if (!s || !Block->Style || !Block->GetFlow() || Block->LineBlocks.empty()) return false;
  using enum TDisplayStyle;
  if (s->Display != dsBlock && s->Display != dsListItem) return false;
  if (s->Position != TElementPosition::epStatic || s->GetFloat() != TFloat::fNone) return false;
  if (s->GetOverflowX() != TElementOverflow::eoVisible || Block->IsFlexItem() || Block->OverflowData) return false;
  if (Block->BeforeElement || Block->AfterElement) return false;
  for (int32_t i = 0, n = Block->GetCount(); i < n; ++i) {
    TElement* c = Block->GetChildElement(i);
    if (!c) continue;
    if (c->IsTextNode()) continue;
    TBaseElementStyle* cs = c->GetStyle();
    if (!cs || cs->Display != dsInline || cs->Position != TElementPosition::epStatic || cs->GetFloat() != TFloat::fNone)
      return false;
    if (c->GetCount() > 0 && !CanRelayoutAlone(c) && !(c->GetFlow() == nullptr)) return false;
  }
  for (TStyledHTMLNode* a = Block; a; a = a->StyledParent())
    if (HasFloats(a)) return false;
  return true;
}

}  // namespace

bool THtDocument::RelayoutBlock(TElement* Block) {
  if (!Block || Block->Document != this || LayoutRunning || NeedRestyle || TreeChanged || DisplayChanged ||
      LayoutContext.Paged || ForceRestyle)
    return false;
  if (!CanRelayoutAlone(Block)) return false;
  const TRectF before = Block->BoxRect;
  // Kept layouts of earlier passes may hold the block: they are not kept
  // past this change, nor are the records of their insides.
  ++LayoutChanges;
  for (TStyledHTMLNode* a = Block->StyledParent(); a; a = a->StyledParent())
    if (auto* e = dynamic_cast<TElement*>(a); e && e->LayoutMemo) e->LayoutMemo->InsideEpoch = 0;
  {
    THtFlagScope running(LayoutRunning);
    std::lock_guard lock(StyleLock);
    TFlow* f = Block->GetFlow();
    f->Reset();
    f->ForgetFlexResults();
    Block->LayoutChildren();
    Block->FinishLayout(Block->GetMaxWidth(), Block->GetMinWidth());
    for (int32_t i = 0, n = Block->GetCount(); i < n; ++i)
      if (TElement* c = Block->GetChildElement(i)) c->ResetLayout();
    Block->LayoutBlockVertical(true, true);
    if (f->MinContentWidth > Block->ContentWidth + 0.5f) return false;
  }
  if (std::fabs((Block->BoxRect.Bottom - Block->BoxRect.Top) - (before.Bottom - before.Top)) >= 0.5f ||
      std::fabs(Block->BoxRect.Top - before.Top) >= 0.5f)
    return false;
  NeedRelayout = false;
  NeedRepaint = true;
  // The paint caches stay: styles, the tree and every other box are as
  // they were, so the z-index ranges hold, and only the block's own
  // subtree needs its post-layout pass (the whole tree's would cost a
  // full walk on the next paint).
  Block->AfterLayout();
  return true;
}

}  // namespace ht
