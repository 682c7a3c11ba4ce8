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
//
// After the passes, the document's scroll extent reaches every box and the
// post-layout step visits every element. A box that may keep its layout
// records what its inside adds to the extent, relative to the origin of
// its content, and which elements inside have a post-layout step of their
// own (controls); while its inside is not laid out again, the extent walk
// takes the record, and the post-layout step visits those elements alone.
// The record is used (and made) the same way whether the inside was kept
// or laid out anew, so a pass that keeps it gives what a fresh layout
// gives.
#include <algorithm>
#include <limits>
#include <vector>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_layout_util.h"
#include "render/htmldraw_mouse.h"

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

// Whether the horizontal pass over E's inside reads nothing of E's width:
// its children are text and plain inline boxes holding the same (none
// replaced, floating or positioned, none with a margin or padding in
// percent, which the width resolves), and no generated boxes. Nesting
// deeper than a few levels is not looked into.
bool InsideReadsNoWidth(TElement& E, int32_t Depth) {
  if (E.BeforeNode() || E.AfterNode() || Depth > 8) return false;
  for (int32_t i = 0, n = E.GetCount(); i < n; ++i) {
    TElement* c = E.GetChildElement(i);
    if (!c || c->IsTextNode()) continue;
    TBaseElementStyle* s = c->GetStyle();
    if (!s) return false;
    if (s->Display == dsNone) continue;
    if (&c->ClassType() != &TElement::ClassInfo() || s->Display != dsInline || c->IsReplaced() ||
        s->Position != epStatic || s->GetFloat() != TFloat::fNone || (s->PercentFlags & 6) ||
        !InsideReadsNoWidth(*c, Depth + 1))
      return false;
  }
  return true;
}

}  // namespace

bool TElement::MayKeepLayout() {
  TBaseElementStyle* s = Style.get();
  if (!s || !Document || IsReplaced() || IsTextNode()) return false;
  const TDisplayStyle d = s->Display;
  // A table cell's width comes from its columns, which a pass at another
  // viewport width may leave as they were.
  const bool cell = d == dsTableCell && KeepsLayoutAsCell();
  if (&ClassType() != &TElement::ClassInfo() && !cell) return false;
  const bool floats = s->GetFloat() != TFloat::fNone && s->GetFloat() != TFloat::fFootNote;
  if (!cell && !(floats && (d == dsBlock || d == dsListItem)) && d != dsInlineBlock) return false;
  if (s->Position != epStatic && s->Position != epRelative) return false;
  if (GetOverflowData() || s->GetOverflowX() == TElementOverflow::eoScroll ||
      s->GetOverflowX() == TElementOverflow::eoAuto || s->GetOverflowY() == TElementOverflow::eoScroll ||
      s->GetOverflowY() == TElementOverflow::eoAuto)
    return false;
  if (HasFlag(nfVerticalWriting) || IsFlexItem() || HasFlag(nfCellAsInlineBlock)) return false;
  if (GetResizeWidth() != 0 || GetResizeHeight() != 0) return false;
  if (cell) {
    // Paddings in percent are read again by every vertical pass.
    if (s->PercentFlags & 6) return false;
  } else {
    TMeasure w;
    s->GetWidthMeasure(w);
    if (!s->Present.test(cssprop::Width) || !IsAbsoluteLength(w) || w.Unit == TMeasureUnit::muVW ||
        w.Unit == TMeasureUnit::muVH)
      return false;
  }
  return OwnLength(s, cssprop::Height, &TBaseElementStyle::GetHeightMeasure, true) &&
         OwnLength(s, cssprop::MinWidth, &TBaseElementStyle::GetMinWidthMeasure, true) &&
         OwnLength(s, cssprop::MaxWidth, &TBaseElementStyle::GetMaxWidthMeasure, true) &&
         OwnLength(s, cssprop::MinHeight, &TBaseElementStyle::GetMinHeightMeasure, true) &&
         OwnLength(s, cssprop::MaxHeight, &TBaseElementStyle::GetMaxHeightMeasure, true);
}

bool TElement::LayoutKept() const {
  const TLayoutContext& ctx = GetLayoutContext();
  return GetLayoutMemo() && ctx.KeepLayouts && GetLayoutMemo()->KeptPass == ctx.LayoutPass;
}

bool TElement::KeepHorizontalLayout(float MaxWidth, float MinWidth, float VertExtras, float HorzExtras) {
  const TLayoutContext& ctx = GetLayoutContext();
  TLayoutMemo* m = GetLayoutMemo();
  if (!m || !ctx.KeepLayouts || ctx.Paged) return false;
  if (m->Epoch != ctx.LayoutEpoch || m->HorzEpoch != ctx.LayoutEpoch || m->HorzReads || m->VertReads) return false;
  if (!SubtreeSealed || !Flow || !MayKeepLayout()) return false;
  // A cell keeps only an inside that holds text and inline boxes alone
  // (its chain is the same at any width) and that line breaking left as
  // the horizontal pass built it.
  const bool cell = Style->Display == dsTableCell;
  if (cell && (!m->WidthFree || Flow->ChainEdited)) return false;
  CalcBoxSize(MaxWidth, MinWidth, VertExtras, HorzExtras);
  if ((!cell && ContentWidth != m->HorzWidth) || (Flags & kSizeFlagsMask) != m->HorzFlags) return false;
  m->KeptPass = ctx.LayoutPass;
  return true;
}

void TElement::RecordHorizontalLayout(uint64_t SizeFlags, uint32_t Reads) {
  const TLayoutContext& ctx = GetLayoutContext();
  if (ctx.Paged || !MayKeepLayout()) {
    DropLayoutMemo();
    return;
  }
  TLayoutMemo& m = EnsureLayoutMemo();
  m.HorzEpoch = ctx.LayoutEpoch;
  m.Epoch = 0;  // the lines are placed anew
  m.KeptPass = 0;
  m.InsideEpoch = 0;
  m.HorzReads = Reads;
  m.HorzWidth = ContentWidth;
  m.HorzFlags = SizeFlags & kSizeFlagsMask;
  m.WidthFree = false;
  if (Style->Display == dsTableCell && InsideReadsNoWidth(*this, 0)) {
    // Nor may the first line's indent be a share of the width or of the
    // viewport.
    const uint32_t reads = ctx.ViewportReads;
    TMeasure indent;
    Style->GetMeasure(cssprop::TextIndent, indent, &ContentWidth, true, true);
    if (!indent.IsAuto()) (void)indent.ToPixels();
    m.WidthFree = ctx.ViewportReads == reads &&
                  (indent.IsAuto() || (indent.Unit != TMeasureUnit::muPercent && indent.Unit != TMeasureUnit::muVW &&
                                       indent.Unit != TMeasureUnit::muVH));
  }
}

void TElement::RecordVerticalLayout(float Width, float Height, uint64_t SizeFlags, uint32_t Reads, bool Result) {
  TLayoutMemo* m = GetLayoutMemo();
  const TLayoutContext& ctx = GetLayoutContext();
  if (m) m->InsideEpoch = 0;  // the inside was placed anew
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
  m->FlowBounds = Flow ? Flow->Bounds : TRectF{};
  m->Result = Result;
}

bool TElement::RestoreVerticalLayout(bool& Result) {
  TLayoutMemo& m = *GetLayoutMemo();
  const bool same = !LineBlocks.empty() && ContentWidth == m.VertWidth &&
                    (Flags & kSizeFlagsMask) == m.VertFlags &&
                    (!HasFlag(nfHeightDefinite) || ContentHeight == m.VertHeight);
  if (!same) {
    // The lines are placed again from the kept chain of the flow (as a
    // vertical pass alone does).
    m.KeptPass = 0;
    m.InsideEpoch = 0;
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
  if (Flow) Flow->Bounds = m.FlowBounds;
  Result = m.Result;
  return true;
}

namespace {

constexpr float kNoEdge = std::numeric_limits<float>::lowest();

bool Clips(TElementOverflow O) { return O != TElementOverflow::eoVisible; }

// The walk that makes the record of an inside: ExtendScrollExtent for each
// descendant, with positions taken relative to the origin of the box's
// content instead of the document's, as GetRealLeft/Top find them for
// boxes placed by boxes alone. The extent record is given up (Plain false)
// at the first descendant that reaches the extent without lying where
// boxes alone put it; the walk goes on for the elements with a step after
// layout (Steps), which it needs all of.
struct TInsideWalk {
  // A box on the way down: where it lies (its GetRealLeft/Top, relative)
  // and whether a containing block between it and the recorded box (both
  // included) clips the boxes it contains, per axis. Known is false for a
  // box whose place does not follow from the boxes on the way (its
  // containing block is not one of them or is not known itself, or it
  // lies inside an element placed otherwise): what such a box holds may
  // not reach the extent from the record.
  struct TStep {
    TStyledHTMLNode* Node;
    float X, Y;
    bool ClipX, ClipY, Known;
  };
  TElement& Box;
  std::vector<TStep> Path;
  std::vector<TElement*>& Steps;
  float Right = kNoEdge, Bottom = kNoEdge;
  bool Plain = true;
  // Elements with a step of their own on the way down (whose steps cover
  // their insides), and elements placed otherwise (whose insides lie
  // where they put them).
  int32_t InStep = 0, InForeign = 0;

  TInsideWalk(TElement& B, std::vector<TElement*>& S) : Box(B), Steps(S) {
    TBaseElementStyle* s = B.GetStyle();
    Path.push_back({&B, 0, 0, Clips(s->GetOverflowX()), Clips(s->GetOverflowY()), true});
  }

  void Walk(TElement& E) {
    for (int32_t i = 0, n = E.GetCount(); i < n && (Plain || InStep == 0); ++i) {
      TElement* c = E.GetChildElement(i);
      if (!c || c->IsTextNode() || !c->GetStyle() || c->GetStyle()->Display == dsNone) continue;
      Visit(*c);
    }
  }

  void Visit(TElement& C) {
    TBaseElementStyle* s = C.GetStyle();
    // The step after layout: AfterLayout of a plain box does nothing but
    // pass on to its children.
    const bool placed = C.PlacedByBoxes();
    const bool step = !placed || C.GetOverflowData();
    if (step && InStep == 0) Steps.push_back(&C);
    if (Plain) VisitExtent(C, *s);
    if (!Plain && (step || InStep > 0)) return;
    InStep += step;
    InForeign += !placed;
    Walk(C);
    InStep -= step;
    InForeign -= !placed;
    if (Plain) Path.pop_back();
  }

  // Reaches the extent for C and puts it on the way down (Plain stays) or
  // gives the record up.
  void VisitExtent(TElement& C, TBaseElementStyle& S) {
    const TElementPosition pos = S.Position;
    if ((pos != epStatic && pos != epRelative) || C.GetOverflowData() || S.HasTransform()) {
      Plain = false;
      return;
    }
    // The containing block is on the way down (the nearest first).
    size_t at = Path.size();
    while (at > 0 && Path[at - 1].Node != C.ContainingBlock) --at;
    TStep step{&C, 0, 0, Clips(S.GetOverflowX()), Clips(S.GetOverflowY()), false};
    if (at > 0 && InForeign == 0 && Path[at - 1].Known) {
      const TStep& cb = Path[at - 1];
      TStyledHTMLNode& b = *cb.Node;
      // As GetRealLeft/Top: the containing block's content origin (no
      // scroll box inside); floats sit beside a block's vertical
      // alignment, except in table cells. The recorded box's own origin
      // is added afterwards.
      const bool floats = S.GetFloat() != TFloat::fNone;
      const bool shifted = !floats || (b.Style && b.Style->Display == dsTableCell);
      float x = 0, y = shifted ? b.VertContentOffset : 0;
      if (&b != &Box) {
        x = cb.X + b.BoxRect.Left + b.GetContentOffsetLeft();
        y = cb.Y + b.BoxRect.Top + b.GetContentOffsetTop() + (shifted ? b.VertContentOffset : 0);
      }
      TRectF r;
      if (C.IsVisible() && !(cb.ClipX && cb.ClipY) && C.GetScrollExtentBox(r)) {
        if (!cb.ClipX) Right = std::max(Right, r.Right + x);
        if (!cb.ClipY) Bottom = std::max(Bottom, r.Bottom + y);
      }
      step = {&C, x, y, cb.ClipX || step.ClipX, cb.ClipY || step.ClipY, true};
    } else {
      // Where it lies is not known here: it may not reach the extent.
      TRectF r;
      if (C.IsVisible() && C.GetScrollExtentBox(r)) {
        Plain = false;
        return;
      }
    }
    Path.push_back(step);
  }
};

}  // namespace

bool TElement::ExtendScrollExtentInside(float X, float Y, bool Fixed, bool ClipX, bool ClipY) {
  TLayoutMemo* m = GetLayoutMemo();
  if (!m || !Document || !Style || Document->Mouse.DragElement) return false;
  const TLayoutContext& ctx = GetLayoutContext();
  if (m->InsideEpoch != ctx.LayoutEpoch) {
    m->InsideSteps.clear();
    m->InsideEpoch = ctx.LayoutEpoch;
    // An inside of text alone (a table cell's, mostly) reaches nothing.
    const auto boxless = [this] {
      for (int32_t i = 0, n = GetCount(); i < n; ++i) {
        TElement* c = GetChildElement(i);
        if (c && !c->IsTextNode() && c->GetStyle() && c->GetStyle()->Display != dsNone) return false;
      }
      return true;
    };
    if (boxless()) {
      m->InsidePlain = true;
      m->InsideRight = m->InsideBottom = kNoEdge;
    } else {
      TInsideWalk walk(*this, m->InsideSteps);
      walk.Walk(*this);
      m->InsidePlain = walk.Plain;
      m->InsideRight = walk.Right;
      m->InsideBottom = walk.Bottom;
    }
  }
  if (!m->InsidePlain) return false;
  TElement* root = Document->DocumentElement();
  if (!root || root == this) return false;
  if (Fixed) return true;
  // The origin of the content, as GetRealLeft/Top give it to the children
  // (the box is no scroll box).
  const float x = X + BoxRect.Left + GetContentOffsetLeft();
  const float y = Y + BoxRect.Top + GetContentOffsetTop();
  if (!ClipX && m->InsideRight != kNoEdge)
    root->ContentExtentWidth = std::max(root->ContentExtentWidth, m->InsideRight + x - root->GetContentOffsetLeft());
  if (!ClipY && m->InsideBottom != kNoEdge)
    root->ContentExtentHeight =
        std::max(root->ContentExtentHeight, m->InsideBottom + y - root->GetContentOffsetTop());
  return true;
}

bool TElement::InsideIdle() const {
  const TLayoutMemo* m = GetLayoutMemo();
  return m && m->InsidePlain && m->InsideEpoch == GetLayoutContext().LayoutEpoch && !GetOverflowData();
}

bool TElement::AfterLayoutInside() {
  TLayoutMemo* m = GetLayoutMemo();
  if (!m || m->InsideEpoch != GetLayoutContext().LayoutEpoch || GetOverflowData()) return false;
  for (TElement* e : m->InsideSteps) e->AfterLayout();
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
  bool result = sealed(dynamic_cast<TElement*>(BeforeNode())) && sealed(dynamic_cast<TElement*>(AfterNode()));
  for (int32_t i = 0, n = GetCount(); result && i < n; ++i) {
    result = sealed(GetChildElement(i));
  }
  SubtreeSealed = result;
}

}  // namespace ht
