// Kept layouts: when a layout pass follows a change of the viewport alone
// (a window resized), a box whose inside depends only on its own content
// size keeps the lines and boxes an earlier pass gave it, as long as that
// size is what it was. A floated sidebar of fixed width is laid out once
// however often the window around it changes.
//
// The box must start its own formatting context (a float or an inline
// block: no float from outside reaches in), have a declared width in
// absolute units, and hold no absolutely positioned, fixed or running box
// (those are laid out in flows outside it). Its inside must not have read
// the viewport's size (viewport units, percentages of the root). The
// document decides per pass whether anything but the viewport changed
// (TLayoutContext::KeepLayouts); any other change starts a new epoch, and
// records of older epochs are not used.
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;

// The size-dependency flags (bits 32 to 47) that the passes write.
constexpr uint64_t kSizeFlagsMask = 0xFFFFull << 32;

bool IsAbsoluteLength(const TMeasure& M) { return !M.IsAuto() && M.Unit != TMeasureUnit::muPercent; }

// A length that resolves without the containing block: absent, auto (for
// heights) or an absolute length.
bool OwnLength(TBaseElementStyle* S, uint32_t Prop, void (TBaseElementStyle::*Get)(TMeasure&), bool AutoOk) {
  if (!S->Present.test(Prop)) return true;
  TMeasure m;
  (S->*Get)(m);
  if (m.IsAuto()) return AutoOk;
  return m.Unit != TMeasureUnit::muPercent && m.Unit != TMeasureUnit::muVW && m.Unit != TMeasureUnit::muVH;
}

}  // namespace

bool TElement::MayKeepLayout() {
  TBaseElementStyle* s = Style.get();
  if (!s || !Document || &ClassType() != &TElement::ClassInfo() || IsReplaced() || IsTextNode()) return false;
  const TDisplayStyle d = s->Display;
  const bool floats = s->GetFloat() != TFloat::fNone && s->GetFloat() != TFloat::fFootNote;
  if (!(floats && (d == dsBlock || d == dsListItem)) && d != dsInlineBlock) return false;
  if (s->Position != epStatic && s->Position != epRelative) return false;
  if (OverflowData || s->GetOverflowX() == TElementOverflow::eoScroll || s->GetOverflowX() == TElementOverflow::eoAuto ||
      s->GetOverflowY() == TElementOverflow::eoScroll || s->GetOverflowY() == TElementOverflow::eoAuto)
    return false;
  if (HasFlag(nfVerticalWriting) || IsFlexItem() || HasFlag(nfCellAsInlineBlock)) return false;
  if (GetResizeWidth() != 0 || GetResizeHeight() != 0) return false;
  TMeasure w;
  s->GetWidthMeasure(w);
  if (!s->Present.test(cssprop::Width) || !IsAbsoluteLength(w) || w.Unit == TMeasureUnit::muVW ||
      w.Unit == TMeasureUnit::muVH)
    return false;
  return OwnLength(s, cssprop::Height, &TBaseElementStyle::GetHeightMeasure, true) &&
         OwnLength(s, cssprop::MinWidth, &TBaseElementStyle::GetMinWidthMeasure, true) &&
         OwnLength(s, cssprop::MaxWidth, &TBaseElementStyle::GetMaxWidthMeasure, true) &&
         OwnLength(s, cssprop::MinHeight, &TBaseElementStyle::GetMinHeightMeasure, true) &&
         OwnLength(s, cssprop::MaxHeight, &TBaseElementStyle::GetMaxHeightMeasure, true);
}

bool TElement::LayoutKept() const {
  const TLayoutContext& ctx = GetLayoutContext();
  return LayoutMemo && ctx.KeepLayouts && LayoutMemo->KeptPass == ctx.LayoutPass;
}

bool TElement::KeepHorizontalLayout(float MaxWidth, float MinWidth, float VertExtras, float HorzExtras) {
  const TLayoutContext& ctx = GetLayoutContext();
  TLayoutMemo* m = LayoutMemo.get();
  if (!m || !ctx.KeepLayouts || ctx.Paged) return false;
  if (m->Epoch != ctx.LayoutEpoch || m->HorzEpoch != ctx.LayoutEpoch || m->HorzReads || m->VertReads) return false;
  if (!SubtreeSealed || !Flow || !MayKeepLayout()) return false;
  CalcBoxSize(MaxWidth, MinWidth, VertExtras, HorzExtras);
  if (ContentWidth != m->HorzWidth || (Flags & kSizeFlagsMask) != m->HorzFlags) return false;
  m->KeptPass = ctx.LayoutPass;
  return true;
}

void TElement::RecordHorizontalLayout(uint64_t SizeFlags, uint32_t Reads) {
  const TLayoutContext& ctx = GetLayoutContext();
  if (ctx.Paged || !MayKeepLayout()) {
    LayoutMemo.reset();
    return;
  }
  if (!LayoutMemo) LayoutMemo = std::make_unique<TLayoutMemo>();
  TLayoutMemo& m = *LayoutMemo;
  m.HorzEpoch = ctx.LayoutEpoch;
  m.Epoch = 0;  // the lines are placed anew
  m.KeptPass = 0;
  m.HorzReads = Reads;
  m.HorzWidth = ContentWidth;
  m.HorzFlags = SizeFlags & kSizeFlagsMask;
}

void TElement::RecordVerticalLayout(float Width, float Height, uint64_t SizeFlags, uint32_t Reads, bool Result) {
  TLayoutMemo* m = LayoutMemo.get();
  const TLayoutContext& ctx = GetLayoutContext();
  if (!m || ctx.Paged || m->HorzEpoch != ctx.LayoutEpoch || LineBlocks.empty()) return;
  m->Epoch = ctx.LayoutEpoch;
  m->VertReads = Reads;
  m->VertWidth = Width;
  m->VertHeight = Height;
  m->VertFlags = SizeFlags & kSizeFlagsMask;
  m->Width = ContentWidth;
  m->Height = ContentHeight;
  m->ExtentWidth = ContentExtentWidth;
  m->ExtentHeight = ContentExtentHeight;
  m->BoxWidth = BoxRect.Right - BoxRect.Left;
  m->BoxHeight = BoxRect.Bottom - BoxRect.Top;
  const THtLineBlock* b = LineBlocks.GetItem(0);
  m->BlockWidth = b->Width;
  m->BlockHeight = b->Height;
  m->BlockBaseline = b->Baseline;
  m->Result = Result;
}

bool TElement::RestoreVerticalLayout(bool& Result) {
  TLayoutMemo& m = *LayoutMemo;
  const bool same = !LineBlocks.empty() && ContentWidth == m.VertWidth &&
                    (Flags & kSizeFlagsMask) == m.VertFlags &&
                    (!HasFlag(nfHeightDefinite) || ContentHeight == m.VertHeight);
  if (!same) {
    // The lines are placed again from the kept chain of the flow (as a
    // vertical pass alone does).
    m.KeptPass = 0;
    ResetLayout();
    return false;
  }
  ContentWidth = m.Width;
  ContentHeight = m.Height;
  ContentExtentWidth = m.ExtentWidth;
  ContentExtentHeight = m.ExtentHeight;
  BoxRect.Right = BoxRect.Left + m.BoxWidth;
  BoxRect.Bottom = BoxRect.Top + m.BoxHeight;
  UpdateContentSize();
  THtLineBlock* b = LineBlocks.GetItem(0);
  b->Width = m.BlockWidth;
  b->Height = m.BlockHeight;
  b->Baseline = m.BlockBaseline;
  Result = m.Result;
  return true;
}

void TElement::UpdateSubtreeSealed() {
  const auto sealed = [](TElement* c) {
    if (!c || c->IsTextNode()) return true;
    TBaseElementStyle* s = c->GetStyle();
    if (!s || s->Display == dsNone) return true;
    if (IsPlacedOutOfFlow(s->Position) || s->GetFloat() == TFloat::fFootNote) return false;
    return c->SubtreeSealed;
  };
  bool result = sealed(dynamic_cast<TElement*>(BeforeNode)) && sealed(dynamic_cast<TElement*>(AfterNode));
  for (int32_t i = 0, n = GetCount(); result && i < n; ++i) {
    result = sealed(GetChildElement(i));
  }
  SubtreeSealed = result;
}

}  // namespace ht
