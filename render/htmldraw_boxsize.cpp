// Box sizing: an element's content width and height from its declared
// sizes and box-sizing, from its containing block (beside floats), from its
// content (shrink-to-fit) or from the intrinsic size of replaced content;
// and the collapsing of vertical margins with the parent and the previous
// sibling, which the line breaker asks for.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_flow_util.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;

// A length that is given (present and not auto), in px; 0 otherwise.
float GivenPixels(TMeasure& M) { return M.IsAuto() ? 0 : M.ToPixels(); }

float RoundedPx(float V) { return float(RoundEven(double(V))); }

}  // namespace

bool TElement::IsDocumentBody() {
  if (!Document || !Style) return false;
  TBaseElementStyle* body = Document->GetBodyStyle();
  return body && body == Style.get();
}

bool TElement::IsFlexItem() {
  if (!Style || IsTextNode() || Style->Display == dsNone || IsAbsOrFixed(Style->Position)) return false;
  TStyledHTMLNode* block = ContainingBlock;
  return block && block != this && block->Style && block->Style->Display == dsFlex;
}

bool TElement::GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) {
  Width = Height = 0;
  KeepRatio = false;
  return false;
}

// ---- Widths -------------------------------------------------------------------

bool TElement::ResolveWidth(float MaxWidth, float MinWidth, float Extras) {
  TBaseElementStyle* s = Style.get();
  if (!s) return false;
  if (GetResizeWidth() != 0 && !IsReplaced()) {
    ContentWidth = float(GetResizeWidth());
    return true;
  }
  TMeasure w;
  s->GetWidthMeasure(w);
  const bool declared = s->Present.test(cssprop::Width) && !w.IsAuto();
  const TBoxSizing sizing = s->GetBoxSizing();
  // What lies outside the declared width.
  float extras = Extras;
  if (declared && sizing == TBoxSizing::bsBorderbox)
    extras = std::max(0.0f, MarginLeft + MarginRight);
  else if (declared && sizing == TBoxSizing::bsPaddingbox)
    extras = BorderLeft + BorderRight + PadStart() + PadEnd();

  TStyledHTMLNode* block = ContainingBlock ? ContainingBlock : this;
  const bool root = !StyledParent();
  const TElementPosition pos = s->Position;
  const bool floats = s->GetFloat() != TFloat::fNone;
  float available;
  // A fixed box, or an absolute one with no positioned ancestor, lies in
  // the viewport-sized initial containing block.
  const bool initial = IsAbsOrFixed(pos) && UsesInitialContainingBlock();
  if (pos == epRunning) {
    available = GetLayoutContext().PageContentWidth;
  } else if (initial) {
    available = GetRootWidthBase();
  } else if (IsAbsOrFixed(pos)) {
    TRectF border;
    block->GetBorderBoxRect(border);
    available = border.Right - border.Left;
  } else {
    available = block->ContentWidth;
  }
  // A box that starts its own formatting context stays clear of the
  // floats beside it.
  if (block != this && block->FindBlockFloats() && IsFormattingContextRoot() && !floats && !IsAbsOrFixed(pos)) {
    const float top = BoxRect.Top, bottom = std::max(BoxRect.Bottom, top + 1);
    available -= block->GetLeftFloatWidth(top, bottom) + block->GetRightFloatWidth(top, bottom);
  }

  const bool blockDefinite = initial || block->HasFlag(nfWidthDefinite);
  const TDisplayStyle d = s->Display;
  float width = 0;
  bool result = false;
  TMeasure left, right;
  s->GetLeftMeasure(left);
  s->GetRightMeasure(right);
  if (declared && (blockDefinite || w.Unit != TMeasureUnit::muPercent)) {
    width = w.ToPixels() - float(GetVertScrollBarWidth());
    if (d == dsTableCell && blockDefinite) width = std::min(width, available - extras);
    result = true;
  } else if (blockDefinite && IsAbsOrFixed(pos) && !left.IsAuto() && !right.IsAuto()) {
    width = available - left.ToPixels() - right.ToPixels() - float(GetVertScrollBarWidth());
    result = true;
  } else if (d == dsTable && blockDefinite && !IsAbsOrFixed(pos)) {
    width = available - extras - float(block->GetVertScrollBarWidth());
  } else if (IsFlexItem()) {
    const TCSSFlexDirection dir = block->Style->GetFlexDirection();
    if (declared)
      width = w.ToPixels();
    else if (dir == TCSSFlexDirection::fdColumn || dir == TCSSFlexDirection::fdColumnReverse)
      width = available - Extras;
    else
      width = ContentWidth != 0 ? ContentWidth : GetMaxContentWidth();
  } else if (d != dsInlineBlock && d != dsTableCell && d != dsInlineFlex && d != dsInlineTable &&
             !IsPlacedOutOfFlow(pos) && !floats && !s->AnonymousTable) {
    if (root)
      width = available;
    else if (HasFlag(nfVerticalWriting))
      width = 0;
    else
      width = available - extras;
  } else {
    // Shrink-to-fit.
    if (!blockDefinite) {
      if ((IsPlacedOutOfFlow(pos) || floats) && declared)
        width = w.ToPixels();
      else
        width = std::min(GetMaxContentWidth(), std::max(available - extras, GetMinContentWidth()));
      if (d == dsTableCell && declared) width = std::max(width, RoundedPx(w.ToPixels()));
    } else {
      width = std::max(GetMinContentWidth(), std::min(GetMaxContentWidth(), available - extras));
    }
    if (pos == epRunning && (d == dsBlock || d == dsListItem))
      width = available - extras - GivenPixels(left) - GivenPixels(right);
  }
  width = std::max(std::min(width, MaxWidth), MinWidth);
  if (!root) {
    const float borders = BorderLeft + BorderRight, paddings = PaddingLeft + PaddingRight;
    if (sizing == TBoxSizing::bsBorderbox && declared)
      width -= borders + paddings;
    else if (sizing == TBoxSizing::bsPaddingbox)
      width -= declared ? borders + paddings : paddings;
  }
  ContentWidth = width;
  return result;
}

// ---- Heights ------------------------------------------------------------------

bool TElement::ResolveHeight() {
  TBaseElementStyle* s = Style.get();
  if (!s || !StyledParent()) return true;
  if (GetResizeHeight() != 0 && !IsReplaced()) {
    ContentHeight = float(GetResizeHeight());
    return true;
  }
  TStyledHTMLNode* block = ContainingBlock ? ContainingBlock : this;
  TMeasure h, top, bottom;
  s->GetHeightMeasure(h);
  s->GetTopMeasure(top);
  s->GetBottomMeasure(bottom);
  const bool declared = s->Present.test(cssprop::Height) && !h.IsAuto();
  const bool initial = IsAbsOrFixed(s->Position) && UsesInitialContainingBlock();
  float height = 0;
  bool result = true;
  if (declared && (h.Unit != TMeasureUnit::muPercent || block->HasFlag(nfHeightDefinite) || initial)) {
    height = h.ToPixels();
  } else if (IsAbsOrFixed(s->Position) && !top.IsAuto() && !bottom.IsAuto()) {
    height = (initial ? GetRootHeightBase() : block->GetVertPadding() + block->ContentHeight) - top.ToPixels() -
             bottom.ToPixels();
  } else if (IsDocumentBody()) {
    // The body fills its parent whatever its own limits say.
    ContentHeight = StyledParent()->ContentHeight - GetVertPadding() - GetVertMarginBorder();
    return true;
  } else {
    height = ContentExtentHeight;
    result = false;
  }
  height = std::max(std::min(height, GetMaxHeight()), GetMinHeight());
  // Box-sizing applies to a height that was given; the content extent is
  // the content's own height already, and taking paddings and borders off
  // it would leave the box too small (or negative before its content is
  // laid out).
  if (result) {
    const TBoxSizing sizing = s->GetBoxSizing();
    if (sizing == TBoxSizing::bsBorderbox) {
      if (s->SummaryFlags & 1) height -= BorderTop + BorderBottom;
      if (s->SummaryFlags & 4) height -= PaddingTop + PaddingBottom;
    } else if (sizing == TBoxSizing::bsPaddingbox) {
      height -= PaddingTop + PaddingBottom;
    }
  }
  ContentHeight = height;
  return result;
}

// ---- Both, with intrinsic sizes ---------------------------------------------

void TElement::CalcBoxSize(float MaxWidth, float MinWidth, float VertExtras, float HorzExtras) {
  const bool explicitWidth = ResolveWidth(MaxWidth, MinWidth, HorzExtras);
  const bool explicitHeight = ResolveHeight();
  float w = 0, h = 0;
  bool keepRatio = false;
  if (Style && GetIntrinsicSize(w, h, keepRatio)) {
    Flags |= NodeFlagMask(nfWidthDefinite) | NodeFlagMask(nfHeightDefinite);
    // Intrinsic sizes are CSS pixels at zoom 1.
    const float scale = Style->Zoom;
    TMeasure wm, hm;
    Style->GetWidthMeasure(wm);
    Style->GetHeightMeasure(hm);
    float cw = ContentWidth, ch = ContentHeight;
    if (!explicitWidth) {
      cw = w * scale;
      if (!(Style->Present.test(cssprop::Width) && !wm.IsAuto())) Flags |= NodeFlagMask(nfWidthFromContent);
    }
    if (!explicitHeight) {
      ch = h * scale;
      if (!Style->Present.test(cssprop::Height) || hm.IsAuto()) Flags |= NodeFlagMask(nfHeightFromContent);
    }
    if (keepRatio) {
      if (explicitWidth && !explicitHeight && w != 0)
        ch = h / w * cw;
      else if (!explicitWidth && explicitHeight && h != 0)
        cw = w / h * ch;
    }
    if (cw > MaxWidth) {
      cw = MaxWidth;
      if (keepRatio && !explicitHeight && w != 0) ch = MaxWidth * h / w;
    }
    const float maxHeight = GetMaxHeight();
    if (ch > maxHeight) {
      ch = maxHeight;
      if (keepRatio && !explicitWidth && h != 0) cw = w / h * maxHeight;
    }
    ContentWidth = ContentExtentWidth = std::max(cw, MinWidth);
    ContentHeight = ContentExtentHeight = std::max(ch, GetMinHeight());
  }
  BoxRect.Right = BoxRect.Left + ContentWidth + HorzExtras;
  BoxRect.Bottom = BoxRect.Top + ContentHeight + VertExtras;
}

// ---- Margin collapsing --------------------------------------------------------

namespace {

// A table made by a style keeps its content's margins inside: they meet
// its anonymous cell's edges, not the table's. So does a flex item, which
// starts a formatting context of its own.
bool SealsMargins(const TStyledHTMLNode* N) {
  if (!N->Style) return false;
  if (N->Style->AnonymousTable) return true;
  const TStyledHTMLNode* block = N->ContainingBlock;
  return block && block != N && block->Style && block->Style->Display == dsFlex && !IsAbsOrFixed(N->Style->Position);
}

// Elements whose margins never collapse with their neighbours here.
bool KeepsMargins(TElement& E) {
  if (E.IsTextNode() || !E.Style || E.IsDocumentBody()) return true;
  if (IsPlacedOutOfFlow(E.Style->Position) || E.Style->GetFloat() != TFloat::fNone) return true;
  switch (E.Style->Display) {
    case dsBlock: case dsTable: case dsTableRow: case dsTableRowGroup: case dsListItem:
    case dsFlex: return false;
    default: return true;
  }
}

// A margin grown by collapsing is no longer what the style gave: the box
// marks its margins as present, so the next layout reloads them.
void MarginsChanged(TStyledHTMLNode& N) {
  if (N.Style) N.Style->SummaryFlags |= 2;
  N.UpdateContentSize();
}

// An empty block whose top and bottom margins meet: nothing between them
// (no content, border, padding or height) keeps them apart.
bool CollapsesThrough(TElement& E) {
  return !KeepsMargins(E) && E.ContentHeight == 0 && E.CanCollapseMargin(0) && E.CanCollapseMargin(2) &&
         E.GetBoxHeight() - E.MarginTop - E.MarginBottom <= 0.01f;
}

// The empty blocks just above the current line of a flow: the line of the
// block with content above them (-1 when the lines above are not all block
// boxes of the flow's owner down to one with content), whether there is at
// least one, and the largest positive and most negative of their margins.
struct TRunAbove {
  int32_t BaseLine = -1;
  bool Crossed = false;
  float Most = 0, Least = 0;
};

std::atomic<uint64_t> gEmptyRunSteps{0};
thread_local TEmptyBlockRun* tInnermostRun = nullptr;

void NoteEmptyRunStep() { gEmptyRunSteps.fetch_add(1, std::memory_order_relaxed); }

// The run above the current line read back line by line: for a flow that
// is not breaking its lines (a box laid out again on its own).
TRunAbove WalkBackOverEmpty(TElement& Owner, const TFlow& Flow) {
  TRunAbove r;
  const auto& lines = Flow.Lines;
  for (int32_t i = std::min<int32_t>(Flow.LineIndex, int32_t(lines.size())) - 1; i >= 0; --i) {
    NoteEmptyRunStep();
    const THtLineInfo& line = lines[size_t(i)];
    TElement* p = line.HoldsBlock && line.FirstBlock ? line.FirstBlock->Element : nullptr;
    if (!p || p->ContainingBlock != &Owner) return TRunAbove{};
    if (!CollapsesThrough(*p)) {
      r.BaseLine = i;
      return r;
    }
    r.Most = std::max({r.Most, p->MarginTop, p->MarginBottom});
    r.Least = std::min({r.Least, p->MarginTop, p->MarginBottom});
    r.Crossed = true;
  }
  return TRunAbove{};
}

// The margins adjoining across empty blocks: Amount, the margins of the
// empty blocks on the lines just above the current one of Owner's flow and
// the bottom margin of the first block above them with content collapse
// into one (the largest positive plus the most negative). Answers how far
// the current line moves up so that its box's top border lands that far
// below the border of that block; false when the lines above are not all
// block boxes down to one with content.
bool OverlapThroughEmpty(TElement& Owner, int32_t Amount, int32_t& Overlap) {
  TFlow* flow = Owner.GetFlow();
  if (!flow) return false;
  TRunAbove run;
  if (TEmptyBlockRun* kept = TEmptyBlockRun::Of(*flow)) {
    kept->TakeIn(Owner);
    run = {kept->BaseLine, kept->Crossed, kept->Most, kept->Least};
  } else {
    run = WalkBackOverEmpty(Owner, *flow);
  }
  if (run.BaseLine < 0 || !run.Crossed) return false;
  const THtLineInfo& line = flow->Lines[size_t(run.BaseLine)];
  TElement* p = line.FirstBlock->Element;
  if (p->MarginBottom < 0 || !p->CanCollapseMargin(2)) return false;
  const float most = std::max({0.0f, float(Amount), run.Most, p->MarginBottom});
  const float least = std::min({0.0f, float(Amount), run.Least});
  const float border = line.Top + line.Height - p->MarginBottom;
  const float distance = flow->Y - border;
  Overlap = RoundCoordDouble(distance + float(Amount) - (most + least));
  return true;
}

}  // namespace

uint64_t EmptyRunSteps() { return gEmptyRunSteps.load(std::memory_order_relaxed); }

TEmptyBlockRun::TEmptyBlockRun(TFlow& AFlow) : Flow(AFlow), Outer(tInnermostRun) { tInnermostRun = this; }

TEmptyBlockRun::~TEmptyBlockRun() { tInnermostRun = Outer; }

TEmptyBlockRun* TEmptyBlockRun::Of(const TFlow& F) {
  for (TEmptyBlockRun* r = tInnermostRun; r; r = r->Outer)
    if (&r->Flow == &F) return r;
  return nullptr;
}

void TEmptyBlockRun::TakeIn(TElement& Owner) {
  const auto& lines = Flow.Lines;
  const int32_t current = std::min<int32_t>(Flow.LineIndex, int32_t(lines.size()));
  auto restart = [&](int32_t Base) {
    BaseLine = Base;
    Crossed = false;
    Most = Least = 0;
  };
  // Lines taken in are never taken back: should the flow ever stand
  // before them again, everything is read anew.
  if (current < Taken) {
    restart(-1);
    Taken = 0;
  }
  for (; Taken < current; ++Taken) {
    NoteEmptyRunStep();
    const THtLineInfo& line = lines[size_t(Taken)];
    TElement* p = line.HoldsBlock && line.FirstBlock ? line.FirstBlock->Element : nullptr;
    if (!p || p->ContainingBlock != &Owner) {
      restart(-1);
    } else if (CollapsesThrough(*p)) {
      Most = std::max({Most, p->MarginTop, p->MarginBottom});
      Least = std::min({Least, p->MarginTop, p->MarginBottom});
      Crossed = true;
    } else {
      restart(Taken);
    }
  }
}

int32_t TElement::CollapseBottomMargin(const TFlowLineLinks& Flow) {
  if (KeepsMargins(*this)) return 0;
  // Only the last line meets the containing block's bottom edge.
  if (Flow.LineIndex != Flow.LineCount - 1) return 0;
  TStyledHTMLNode* block = ContainingBlock;
  if (!block || block == this || SealsMargins(block) || !block->CanCollapseMargin(2)) return 0;
  // The whole margin leaves the block's content; the block's own margin
  // only grows by what it does not already cover.
  if (MarginBottom == 0) return 0;
  float merged = std::max(block->MarginBottom, MarginBottom);
  if (MarginBottom < 0) {
    // A negative margin takes off the block's own positive one (as the
    // style gives it, so that asking twice changes nothing), or the more
    // negative of the two stays.
    TMeasure m;
    block->Style->GetMarginBottomMeasure(m);
    const float own = m.IsAuto() ? 0 : m.ToPixels();
    merged = own > 0 ? own + MarginBottom : std::min(own, MarginBottom);
  }
  if (merged != block->MarginBottom) {
    block->BoxRect.Bottom += merged - block->MarginBottom;
    block->MarginBottom = merged;
    MarginsChanged(*block);
  }
  return RoundCoordDouble(MarginBottom);
}

int32_t TElement::CollapseTopMargin(const TFlowLineLinks& Flow, int32_t Amount) {
  if (KeepsMargins(*this)) return 0;
  if (Flow.LineIndex > 0) {
    TElement* previous = Flow.PreviousBlock;
    // Siblings' margins meet whatever padding or border lies inside the
    // upper box: only an in-flow block of a collapsing display takes part.
    if (!previous || !previous->CanCollapseMargin(1)) return 0;
    if (auto* owner = dynamic_cast<TElement*>(ContainingBlock); owner && CollapsesThrough(*previous)) {
      int32_t overlap = 0;
      if (OverlapThroughEmpty(*owner, Amount, overlap)) return overlap;
    }
    // Without a top margin only the empty boxes above move a box, and a box
    // above that a negative margin pulled up past its line's top: its line
    // holds no less than nothing, and what it could not hold comes back here.
    if (Amount == 0) return std::max<int32_t>(0, RoundCoordDouble(-previous->GetBoxHeight()));
    if (previous->ContentHeight == 0 && previous->CanCollapseMargin(2))
      return RoundCoordDouble(std::min(float(Amount), previous->MarginBottom + previous->MarginTop));
    int32_t theirs = RoundCoordDouble(previous->MarginBottom);
    TFlowLineLinks inner;
    if (theirs == 0 && !previous->HasFlag(nfHeightFromContent) && !previous->HasFlag(nfHeightDefinite) &&
        !SealsMargins(previous) && previous->CanCollapseMargin(2) && previous->GetFlowLineLinks(inner) &&
        inner.LastBlock && inner.LastBlock->CanCollapseMargin(2))
      theirs = RoundCoordDouble(inner.LastBlock->MarginBottom);
    if (theirs < 0 && Amount > 0) {
      // The two add up. The previous line holds the negative margin as far
      // as its height stays at least 0; what lies beyond comes back here.
      return std::max<int32_t>(0, RoundCoordDouble(-previous->GetBoxHeight()));
    }
    if (theirs < Amount) return theirs;
    if (Amount >= 0) return Amount;
    return std::min(std::abs(theirs), std::abs(Amount));
  }
  if (Amount == 0) return 0;
  // The first line: with the containing block's top margin.
  auto* block = dynamic_cast<TElement*>(ContainingBlock);
  if (!block || block == this || !StyledParent() || SealsMargins(block) || !block->CanCollapseMargin(0)) return 0;
  if (block->MarginTop >= float(Amount)) return Amount;
  int32_t covered = 0;
  auto* outer = dynamic_cast<TElement*>(block->ContainingBlock);
  if (outer && outer != block) {
    TFlowLineLinks outerLinks;
    outer->GetFlowLineLinks(outerLinks);
    covered = block->CollapseTopMargin(outerLinks, Amount);
  }
  if (covered >= Amount) return covered;
  // What the block collapsed with above (a previous sibling's bottom
  // margin) overlaps the block's own top margin: the two do not add up, so
  // the margin only grows by what neither of them already gives.
  const float grow = float(Amount) - std::max(float(covered), RoundedPx(block->MarginTop));
  if (grow > 0) {
    block->MarginTop += grow;
    MarginsChanged(*block);
  }
  return Amount;
}

}  // namespace ht
