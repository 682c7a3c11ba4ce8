// The element's horizontal layout pass: it sizes boxes and appends their
// line blocks to the containing block's flow; and the reset before the
// vertical pass (htmldraw_layout_vertical.cpp).
#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_floats.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow_util.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;

// A length given as a fixed length (neither auto nor a percentage).
bool IsFixedLength(const TMeasure& M) { return !M.IsAuto() && M.Unit != TMeasureUnit::muPercent; }

float LineHeightPx(TBaseElementStyle* S) {
  if (!S) return 0;
  TMeasure m;
  S->GetLineHeightMeasure(m);
  if (m.IsAuto() || m.Flags.Contains(TMeasureFlag::mfInitial) || m.Flags.Contains(TMeasureFlag::mfInherit))
    return S->FontSize;
  return m.Unit == TMeasureUnit::muNone ? m.Value * S->FontSize : m.ToPixels();
}

// Horizontal margins given as percentages refer to the containing block's
// width, which is known once the block's own pass has sized it; the style
// reader leaves them to the layout. Auto counts as 0 here.
void LoadPercentMargins(TElement& E, TBaseElementStyle& S) {
  if (!(S.PercentFlags & 2) || !(S.SummaryFlags & 2) || E.HasFlag(nfVerticalWriting)) return;
  const TDisplayStyle d = S.Display;
  if (d == dsTableRow || d == dsTableRowGroup || d == dsTableCell) return;
  TMeasure m;
  S.GetMarginLeftMeasure(m);
  E.MarginLeft = m.IsAuto() ? 0 : m.ToPixels();
  S.GetMarginRightMeasure(m);
  E.MarginRight = m.IsAuto() ? 0 : m.ToPixels();
}

}  // namespace

TFlow* TElement::GetOuterFlow() {
  if (!ContainingBlock || ContainingBlock == this) return Document ? Document->GetRootFlow() : nullptr;
  auto* cb = dynamic_cast<TElement*>(ContainingBlock);
  return cb ? cb->GetFlow() : nullptr;
}

// ---- Horizontal pass ----------------------------------------------------------

void TElement::LayoutElement() {
  if (HasFlag(nfDying) || !Style) return;
  UpdateSizeDependencies(true);
  ContentExtentWidth = ContentExtentHeight = 0;
  ++LayoutPasses;
  const TDisplayStyle d = Style->Display;
  if (d == dsNone) return;
  if (d == dsInline)
    LayoutInline(GetOuterFlow());
  else
    LayoutBlock(GetOuterFlow());
  UpdateSubtreeSealed();
  SetFlag(nfSpellChecked, false);
}

void TElement::LayoutChildren() {
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (!c) continue;
    if (c->GetStyle() && c->GetStyle()->Display == dsNone) {
      c->Hide();
    } else {
      // Displays may have changed since the child was attached.
      c->UpdateContainingBlock();
      c->LayoutElement();
    }
  }
}

void TElement::LayoutBlock(TFlow* Outer) {
  TBaseElementStyle* s = Style.get();
  LoadPercentMargins(*this, *s);
  const float widthSeen = ContentWidth;
  const float horz = GetHorzPadding() + GetHorzMarginBorder() + float(GetVertScrollBarWidth());
  const float vert = GetVertPadding() + GetVertMarginBorder();
  const float maxW = GetMaxWidth(), minW = GetMinWidth();
  // A box that keeps its inside (htmldraw_layout_keep.cpp) keeps its flow,
  // floats and children as the last pass left them.
  const bool kept = GetLayoutMemo() && KeepHorizontalLayout(maxW, minW, vert, horz);
  if (!kept) {
    if (TBlockFloats* floats = FindBlockFloats()) floats->Reset();
    if (Flow)
      Flow->Reset();
    else if (GetCount() > 0 || BeforeNode() || AfterNode())
      EnsureFlow().Reset();
    if (Flow) Flow->ForgetFlexResults();
    if (IsFlexItem()) ContentWidth = 0;
    CalcBoxSize(maxW, minW, vert, horz);
    // A text-indent in % refers to the width just computed.
    if (Flow && ContentWidth != widthSeen) Flow->Reset();
  }
  const uint64_t sizeFlags = Flags;  // as a kept layout compares them

  // Width dependencies follow the containing block.
  const TDisplayStyle d = s->Display;
  const TElementPosition pos = s->Position;
  const bool floats = s->GetFloat() != TFloat::fNone;
  if (TStyledHTMLNode* cb = ContainingBlock; cb && cb != this && cb->HasFlag(nfWidthFromContent)) {
    if (HasFlag(nfWidthDefinite) && d != dsTableCell) SetFlag(nfWidthFromContent, true);
    const bool flexBlock = cb->Style && cb->Style->Display == dsFlex;
    if ((d == dsBlock || d == dsListItem) && !flexBlock && !IsPlacedOutOfFlow(pos) && !floats && !s->AnonymousTable) {
      SetFlag(nfWidthFromContent, true);
      SetFlag(nfWidthDefinite, true);
    }
  }

  if (!kept) {
    const uint32_t reads = GetLayoutContext().ViewportReads;
    if (auto* before = dynamic_cast<TElement*>(BeforeNode())) before->LayoutElement();
    if (GetCount() > 0) LayoutChildren();
    if (auto* after = dynamic_cast<TElement*>(AfterNode())) after->LayoutElement();
    FinishLayout(maxW, minW);
    if (GetLayoutMemo() || (Flow && (floats || d == dsInlineBlock || d == dsTableCell)))
      RecordHorizontalLayout(sizeFlags, GetLayoutContext().ViewportReads - reads);
  }
  if ((d == dsInlineBlock || d == dsInlineFlex) && !HasFlag(nfWidthDefinite))
    ContentWidth = GetMaxContentWidth();
  BoxRect.Right = BoxRect.Left + ContentWidth + horz;

  THtLineBlock* b = LineBlocks.empty() ? LineBlocks.AddBlock(this) : LineBlocks.GetItem(0);
  if (LineBlocks.size() > 0 && b == LineBlocks.GetItem(0)) {
    b->Flags &= ~lbPlaced;
    b->Flags &= ~lbSkipped;
  }
  b->Width = GetBoxWidth();
  b->VAlign = Flow ? Flow->OwnerVerticalAlign() : s->GetVerticalAlign();
  if (floats) b->Width = std::max(b->Width, GetMinContentWidth());
  if (HasFlag(nfHeightFromContent)) {
    b->Height = GetVertPadding() + ContentHeight +
                (IsInlineBlockFamily(d) ? BorderTop + BorderBottom : GetVertMarginBorder());
  }
  if (IsInlineBlockFamily(d)) {
    b->Start = 1;
    b->Len = 1;
    const TVAlign va = b->VAlign;
    if (va == TVAlign::vaBaseLine || va == TVAlign::vaMiddle || va == TVAlign::vaSub)
      b->Flags |= lbBreakBefore | lbBreakAfter;
    if (IsReplaced() || d == dsInlineTable || GetCount() == 0) {
      b->Baseline = std::max(0.0f, b->Height - BorderTop - MarginTop);
      if (va == TVAlign::vaMiddle) b->Baseline *= 0.5f;
    } else {
      b->Baseline = std::max(0.0f, b->Height - PaddingBottom - MarginBottom - BorderBottom - MarginTop);
    }
  } else {
    b->Baseline = b->Height;
  }
  if (Outer) Outer->AppendBlock(b);

  if (floats) {
    if (auto* root = dynamic_cast<TElement*>(GetFormattingContextRoot()); root && root->GetFlow()) {
      TFlow* f = root->GetFlow();
      const float extras = GetHorzPadding() + GetHorzMarginBorder();
      f->MinContentWidth = std::max(f->MinContentWidth, extras + GetMinContentWidth());
      if (HasFlag(nfWidthFromContent)) f->MinContentWidth = std::max(f->MinContentWidth, extras + ContentWidth);
    }
  }
}

void TElement::LayoutInline(TFlow* Outer) {
  TBaseElementStyle* s = Style.get();
  if (IsReplaced()) {
    float iw = 0, ih = 0;
    bool keep = false;
    float ratio = 1;
    const float scale = (Document ? Document->GetZoom() : 1.0f) * GetPixelScale();
    if (GetIntrinsicSize(iw, ih, keep)) {
      ContentWidth = std::max(std::min(iw * scale, GetMaxWidth()), GetMinWidth());
      ContentHeight = std::max(std::min(ih * scale, GetMaxHeight()), GetMinHeight());
      ratio = ih <= 0.01f ? 1 : iw / ih;
    } else {
      ContentWidth = ContentHeight = 0;
    }
    TMeasure w, h;
    s->GetWidthMeasure(w);
    s->GetHeightMeasure(h);
    const bool hasW = !w.IsAuto(), hasH = !h.IsAuto();
    const bool border = s->GetBoxSizing() == TBoxSizing::bsBorderbox;
    const float wPx = hasW ? w.ToPixels() - (border ? GetHorzPadding() : 0) : 0;
    const float hPx = hasH ? h.ToPixels() - (border ? GetVertPadding() : 0) : 0;
    if (hasW && hasH) {
      if (HasFlag(nfWidthDefinite)) ContentWidth = std::max(std::min(wPx, GetMaxWidth()), GetMinWidth());
      if (HasFlag(nfHeightDefinite)) ContentHeight = std::max(std::min(hPx, GetMaxHeight()), GetMinHeight());
    } else if (hasW) {
      if (HasFlag(nfWidthDefinite)) ContentWidth = float(Px(wPx));
      if (keep && ratio > 0) ContentHeight = std::max(std::min(ContentWidth / ratio, GetMaxHeight()), GetMinHeight());
    } else if (hasH) {
      if (HasFlag(nfHeightDefinite)) ContentHeight = float(Px(hPx));
      if (keep) ContentWidth = ContentHeight * ratio;
    }
    ContentExtentWidth = ContentWidth;
    ContentExtentHeight = ContentHeight;
    THtLineBlock* b = LineBlocks.empty() ? LineBlocks.AddBlock(this) : LineBlocks.GetItem(0);
    b->Flags &= ~(lbPlaced | lbSkipped);
    // Links left from a layout in another flow (the element was moved) go.
    b->Next = b->Previous = nullptr;
    b->Start = 1;
    b->Len = 1;
    b->RunKind = TRunKind::rkSeparator;  // neutral
    b->Width = GetHorzPadding() + ContentWidth + GetHorzMarginBorder();
    b->Height = GetVertPadding() + ContentHeight + GetVertMarginBorder();
    b->Baseline = b->Height;
    b->VAlign = s->GetVerticalAlign();
    if (Outer) Outer->AppendBlock(b);
    return;
  }
  // The start edge: left margin, border and padding; the end edge comes
  // after the content, in the same room.
  if (LineBlocks.empty()) LineBlocks.reserve(2);
  THtLineBlock* start = LineBlocks.empty() ? LineBlocks.AddBlock(this) : LineBlocks.GetItem(0);
  start->Flags = lbInlineStart | lbNoBreakAfter;
  // Links left from a layout in another flow (the element was moved to
  // another block, whose old chain nobody reset) go, as a text's do.
  start->Next = start->Previous = nullptr;
  start->RunKind = TRunKind::rkSeparator;  // neutral
  start->VAlign = s->GetVerticalAlign();
  if (GetCount() == 0) {
    start->Width = start->Height = start->Baseline = 0;
  } else {
    // The content area is as high as the font's ascent and descent, with
    // the baseline at its ascent; padding and borders lie outside it.
    THtFont* font = ElementFont(this);
    ContentHeight = font ? font->Ascent + font->Descent : s->FontSize;
    start->Width = BorderLeft + MarginLeft + PadStart();
    start->Height = ContentHeight;
    start->Baseline = font ? font->Ascent : s->FontSize * 0.8f;
  }
  if (Outer) Outer->AppendBlock(start);
  if (auto* before = dynamic_cast<TElement*>(BeforeNode())) before->LayoutElement();
  LayoutChildren();
  THtLineBlock* end = LineBlocks.size() > 1 ? LineBlocks.GetItem(1) : LineBlocks.AddBlock(this);
  end->Flags = lbInlineEnd;
  end->Next = end->Previous = nullptr;
  end->RunKind = TRunKind::rkSeparator;  // neutral
  end->Width = BorderRight + MarginRight + PadEnd();
  end->Height = start->Height;
  end->Baseline = start->Baseline;
  end->VAlign = start->VAlign;
  if (Outer) Outer->AppendBlock(end);
  if (auto* after = dynamic_cast<TElement*>(AfterNode())) after->LayoutElement();
}

void TElement::FinishLayout(float MaxWidth, float MinWidth) {
  TBaseElementStyle* s = Style.get();
  if (!s) return;
  const TDisplayStyle d = s->Display;
  if (d == dsTable || d == dsTableRow || d == dsInlineTable) return;
  TFlow* f = Flow.get();
  if (f) f->Finish();
  TMeasure w;
  s->GetWidthMeasure(w);
  if (HasFlag(nfWidthFromContent) && d != dsTableCell && !IsFlexItem()) {
    if (IsFixedLength(w)) {
      if (f) {
        f->MaxContentWidth = std::max(f->MaxContentWidth, GetMinContentWidth());
        f->MinContentWidth = std::max(f->MinContentWidth, ContentWidth);
      } else {
        ContentExtentWidth = float(Px(w.ToPixels()));
      }
    }
  } else if (f) {
    const float own = GetMinContentWidth();
    f->MinContentWidth = std::max({MinWidth, f->MinContentWidth, own});
    f->MaxContentWidth = std::max(f->MaxContentWidth, own);
  }
  TMeasure mw;
  s->GetMaxWidthMeasure(mw);
  if (f && IsFixedLength(mw)) f->MaxContentWidth = std::min(f->MaxContentWidth, MaxWidth);
}

// ---- Reset ------------------------------------------------------------------------

void TElement::ResetLayout() {
  TBaseElementStyle* s = Style.get();
  SetFlag(nfBreakBeforeDone, false);
  SetFlag(nfBreakAfterDone, false);
  // ---- Nodes without a style object of their own ----
  // Text: no margins, no flow, no children; its first block is placed anew.
  if (!s) {
    MarginTop = MarginRight = MarginBottom = MarginLeft = 0;
    if (!LineBlocks.empty()) LineBlocks.GetItem(0)->Flags &= ~lbPlaced;
    return;
  }
  const TDisplayStyle d = s->Display;
  // Declared margins of any box: floats, positioned and inline-level boxes
  // keep theirs too (they only do not collapse).
  const bool margins = s->Present.test(cssprop::Margin) || s->Present.test(cssprop::MarginTop) ||
                       s->Present.test(cssprop::MarginRight) || s->Present.test(cssprop::MarginBottom) ||
                       s->Present.test(cssprop::MarginLeft);
  if (margins && d != dsTableRow && d != dsTableRowGroup && d != dsTableCell) {
    // Horizontal margins come back from the style with the box metrics;
    // collapsing may have changed the vertical ones.
    const float top = MarginTop, bottom = MarginBottom;
    UpdateBoxMetrics();
    if (d == dsInline) {
      MarginTop = top;
      MarginBottom = bottom;
    } else {
      TMeasure m;
      s->GetMarginTopMeasure(m);
      const float t = m.IsAuto() ? 0 : m.ToPixels();
      s->GetMarginBottomMeasure(m);
      const float b = m.IsAuto() ? 0 : m.ToPixels();
      if (HasFlag(nfVerticalWriting)) {
        MarginLeft = t;
        MarginRight = b;
      } else {
        MarginTop = t;
        MarginBottom = b;
      }
    }
  } else {
    MarginTop = MarginRight = MarginBottom = MarginLeft = 0;
  }
  if (!LineBlocks.empty()) LineBlocks.GetItem(0)->Flags &= ~lbPlaced;
  // A kept inside keeps its lines.
  if (LayoutKept()) return;
  if (TFlow* f = Flow.get()) {
    f->ForgetFlexResults();
    f->ForgetContentBlock();
    // Out of the chain for good: their owners may outlive their neighbours.
    while (f->LastBlock && (f->LastBlock->Flags & lbSkipped)) f->Remove(f->LastBlock);
    f->StartBlock = f->FirstBlock;
    f->LineIndex = 0;
    f->Lines.assign(1, THtLineInfo{});
    const float lh = LineHeightPx(s);
    f->Lines[0].Height = lh;
    f->X = float(f->TextIndent);
    const float bottom = std::max(lh, 1.0f);
    f->Lines[0].LeftOffset = Px(GetLeftFloatWidth(0, bottom) + float(f->TextIndent));
    f->Lines[0].RightIndent = Px(GetRightFloatWidth(0, bottom));
    f->ContentHeight = 0;
    f->Y = VertContentOffset;
  }
  if (auto* before = dynamic_cast<TElement*>(BeforeNode())) before->ResetLayout();
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (c && c->GetStyle() && c->GetStyle()->Display != dsNone) c->ResetLayout();
  }
  if (auto* after = dynamic_cast<TElement*>(AfterNode())) after->ResetLayout();
}

}  // namespace ht
