// The vertical half of block layout: the flow of a block is arranged in
// lines, the block takes its height from them, the overflow decides the
// scroll box's bars, and the post-layout pass shows them.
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
using enum TElementOverflow;

// The height of the line an empty list item keeps for its marker, as
// browsers give it: its line-height, normal being its font's; 0 without a
// marker.
float EmptyListItemLine(TElement& E, TBaseElementStyle& S) {
  if (S.GetListStyleType() == TListStyleType::lstNone && E.GeneratedText().empty()) return 0;
  TMeasure m;
  S.GetLineHeightMeasure(m);
  if (!m.Flags.Contains(TMeasureFlag::mfInitial) && !m.IsAuto())
    return m.Unit == TMeasureUnit::muNone ? m.Value * S.FontSize : m.ToPixels();
  const THtFont* font = ElementFont(&E);
  return font ? font->LineHeight : S.FontSize;
}

bool IsBlockFamily(TDisplayStyle d) {
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup ||
         d == dsListItem || d == dsFlex;
}
bool IsScrolling(TElementOverflow O) { return O == eoScroll || O == eoAuto; }

}  // namespace

// ---- Scroll bars ------------------------------------------------------------------

void THtScrollBarModel::SetMax(int32_t Value) {
  Max = std::max(0, Value);
  Position = std::clamp(Position, 0, std::max(0, Max - PageSize));
}

void THtScrollBarModel::SetPageSize(int32_t Value) {
  PageSize = std::max(0, Value);
  Position = std::clamp(Position, 0, std::max(0, Max - PageSize));
}

void TOverflowData::UpdateScrollBars() {
  if (!Element) return;
  TRectF pad;
  Element->GetPaddingBoxRect(pad);
  const int32_t w = VertBarWidth;
  VertBar.Visible = VertBarNeeded;
  HorzBar.Visible = HorzBarNeeded;
  VertBar.Bounds = {Px(pad.Right) - w, Px(pad.Top), Px(pad.Right), Px(pad.Bottom) - (HorzBarNeeded ? w : 0)};
  HorzBar.Bounds = {Px(pad.Left), Px(pad.Bottom) - w, Px(pad.Right) - (VertBarNeeded ? w : 0), Px(pad.Bottom)};
  ScrollX = HorzBar.Position;
  ScrollY = VertBar.Position;
}

int32_t TElement::GetVertScrollBarWidth() {
  return GetOverflowData() && GetOverflowData()->VertBarNeeded ? GetOverflowData()->VertBarWidth : 0;
}

int32_t TElement::GetHorzScrollBarHeight() {
  return GetOverflowData() && GetOverflowData()->HorzBarNeeded ? GetOverflowData()->VertBarWidth : 0;
}

// ---- Content widths ---------------------------------------------------------------

float TElement::GetMaxContentWidth() {
  if (Flow && !HasFlag(nfVerticalWriting)) return Flow->MaxContentWidth;
  return ContentExtentWidth;
}

float TElement::GetMinContentWidth() {
  const bool flow = Flow && !HasFlag(nfVerticalWriting);
  TBaseElementStyle* s = Style.get();
  if (s && s->Display == dsTableCell) return flow ? Flow->MinContentWidth : 0;
  if (s && s->Present.test(cssprop::Width)) {
    TMeasure w;
    s->GetWidthMeasure(w);
    if (!w.IsAuto() && w.Unit != TMeasureUnit::muPercent)
      return flow ? std::max(w.ToPixels(), Flow->MinContentWidth) : w.ToPixels();
  }
  if (flow) return Flow->MinContentWidth;
  if (IsReplaced() && HasFlag(nfWidthFromContent)) return ContentExtentWidth;
  return HasFlag(nfWidthFromContent) ? ContentWidth : 0;
}

// ---- Vertical pass ----------------------------------------------------------------

namespace {

// In quirks mode a body in flow without a height of its own reaches the
// bottom of the viewport, less its own and the root's edges; taller content
// keeps its height. Pages keep the content height.
void StretchBodyToViewport(TElement& Body) {
  TBaseElementStyle* s = Body.GetStyle();
  if (Body.GetLayoutContext().Paged || !s || IsPlacedOutOfFlow(s->Position) || s->GetFloat() != TFloat::fNone) return;
  const TRectF& v = Body.GetViewportRect();
  float fill = v.Bottom - v.Top - Body.GetVertPadding() - Body.GetVertMarginBorder();
  if (TStyledHTMLNode* root = Body.StyledParent()) fill -= root->GetVertPadding() + root->GetVertMarginBorder();
  Body.ContentHeight = std::max(Body.ContentHeight, std::min(fill, Body.GetMaxHeight()));
}

}  // namespace

bool TElement::LayoutVertical() {
  SetFlag(nfLinePlaced, false);
  TBaseElementStyle* s = Style.get();
  if (!s || s->Display == dsInline || s->Display == dsNone) return true;
  UpdateSizeDependencies(false);
  const float horz = GetHorzPadding() + GetHorzMarginBorder();
  const float vert = GetVertPadding() + GetVertMarginBorder();
  const float maxW = GetMaxWidth(), minW = GetMinWidth();
  VertContentOffset = 0;
  if (GetLayoutContext().Paged && Flow && Flow->StartBlock)
    for (THtLineBlock* b = Flow->StartBlock; b; b = b->Next) b->Flags &= ~lbPlaced;

  const TElementPosition pos = s->Position;
  // The float look-up is a style search: made only when the width is open.
  if (!HasFlag(nfWidthDefinite) && (IsAbsOrFixed(pos) || s->GetFloat() != TFloat::fNone) &&
      s->Present.test(cssprop::Width)) {
    TMeasure w, left, right;
    s->GetWidthMeasure(w);
    s->GetLeftMeasure(left);
    s->GetRightMeasure(right);
    if (!w.IsAuto() && (left.IsAuto() || right.IsAuto())) {
      float width = (UsesInitialContainingBlock() ? GetRootWidthBase()
                     : ContainingBlock           ? ContainingBlock->ContentWidth
                                                 : ContentWidth) -
                    horz;
      if (IsAbsOrFixed(pos))
        width -= (left.IsAuto() ? 0 : left.ToPixels()) + (right.IsAuto() ? 0 : right.ToPixels());
      width = std::max(std::min(std::min(width, GetMaxContentWidth()), maxW), minW);
      ContentWidth = width;
      SetFlag(nfWidthFromContent, true);
      SetFlag(nfWidthDefinite, true);
    }
  }

  const TDisplayStyle d = s->Display;
  if (d == dsTableCell) {
    TMeasure h;
    s->GetHeightMeasure(h);
    if (!h.IsAuto()) ContentHeight = std::max(ContentHeight, h.ToPixels());
  } else if (d != dsTable && d != dsTableRow && d != dsTableRowGroup && d != dsInlineTable &&
             pos != epRunning) {
    if (!LineBlocks.empty()) {
      const THtLineBlock* b = LineBlocks.GetItem(0);
      OffsetBoxRect(b->X - BoxRect.Left, b->Y - BoxRect.Top);
    }
    CalcBoxSize(maxW, minW, vert, horz + float(GetVertScrollBarWidth()));
  }
  if (!GetLayoutMemo()) return LayoutBlockVertical(true, true);
  // A box that may keep its inside (htmldraw_layout_keep.cpp).
  bool result = true;
  if (LayoutKept() && RestoreVerticalLayout(result)) return result;
  const float width = ContentWidth, height = ContentHeight;
  const uint64_t flags = Flags;
  const uint32_t reads = GetLayoutContext().ViewportReads;
  result = LayoutBlockVertical(true, true);
  RecordVerticalLayout(width, height, flags, GetLayoutContext().ViewportReads - reads, result);
  return result;
}

bool TElement::LayoutBlockVertical(bool SetUpFloats, bool TakeHeights) {
  if (LineBlocks.empty()) return true;
  TBaseElementStyle* s = Style.get();
  if (!s) return true;
  TFlow* f = Flow.get();
  const TDisplayStyle d = s->Display;
  const TElementPosition pos = s->Position;
  if (f)
    for (THtLineBlock* b = f->FirstBlock; b && b != f->LastBlock; b = b->Next) {
      if (b->Width < 0 && (b->Flags & lbWhiteSpace)) b->Width = -b->Width;
      if (b->Flags & lbSpaceHangs) {
        b->Flags &= ~lbSpaceHangs;
        b->Width += b->GetSpaceAfterWidth();
      }
    }
  THtLineBlock* first = LineBlocks.GetItem(0);
  first->Width = GetBoxWidth();

  // Style look-ups last: most boxes are decided by their display.
  const auto autoWidth = [s] {
    TMeasure w;
    s->GetWidthMeasure(w);
    return w.IsAuto();
  };
  if (f && (d == dsInlineBlock || d == dsFlex || d == dsInlineFlex) && !IsAbsOrFixed(pos) &&
      pos != epRunning && f->MinContentWidth > ContentWidth && s->GetFloat() == TFloat::fNone &&
      s->GetOverflowX() == eoVisible && autoWidth()) {
    ContentWidth = f->MinContentWidth;
    BoxRect.Right = BoxRect.Left + ContentWidth + GetHorzPadding() + GetHorzMarginBorder();
  }
  if (IsBlockFamily(d) && !IsFormattingContextRoot()) OffsetBoxRect(first->X - BoxRect.Left, first->Y - BoxRect.Top);

  bool result = true;
  float extentWidth = -1;  // the content extent width before the flow's was taken
  // The content extent grows to the flow's lines (sideways only where the
  // box does not clip), from the width Width it had before.
  const auto takeFlowExtent = [&](float Width) {
    ContentExtentHeight = std::max(f->ContentHeight, ContentExtentHeight);
    // A box that starts a formatting context of its own (a flex item, an
    // inline-block, a box that clips or scrolls, a float, a positioned box)
    // holds its floats: its content reaches below the lowest. The body
    // leaves them to the page.
    if (HasFlag(nfHasFloats) && StyledParent() && IsFormattingContextRoot() && !IsDocumentBody())
      if (const TBlockFloats* floats = FindBlockFloats())
        ContentExtentHeight = std::max({ContentExtentHeight, floats->Left->GetBottom(), floats->Right->GetBottom()});
    if (s->GetOverflowX() != eoHidden) ContentExtentWidth = std::max(float(f->UsedWidth), Width);
  };
  const bool tableLike = d == dsTableRow || d == dsTableRowGroup || d == dsTable;
  if (f && !tableLike) {
    ContentExtentHeight = 0;
    UpdateContentSize();
    if (SetUpFloats) {
      if (TBlockFloats* floats = FindBlockFloats()) floats->Reset();
      if (!IsFormattingContextRoot() && ContainingBlock && ContainingBlock != this &&
          ContainingBlock->FindBlockFloats() && (FindBlockFloats() || TBlockFloats::WouldInherit(this)))
        GetBlockFloats()->InheritFrom();
    }
    if (IsReplaced()) {
      f->FirstPlacedBlock = f->FirstBlock;
      f->ResumeBlock = f->LastBlock;
    } else {
      result = LayoutInlineContent();
      f->ReloadBoxMetrics();
    }
    if (TakeHeights) {
      extentWidth = ContentExtentWidth;
      takeFlowExtent(extentWidth);
      if (!HasFlag(nfHeightDefinite)) {
        ContentHeight = ContentExtentHeight;
      } else if (d == dsTableCell) {
        TMeasure h;
        s->GetHeightMeasure(h);
        ContentHeight = std::max(ContentExtentHeight, (h.IsAuto() ? 0 : h.ToPixels()) - GetVertPadding());
      }
      ContentHeight = std::max(GetMinHeight(), std::min(ContentHeight, GetMaxHeight()));
      if (!HasFlag(nfHeightDefinite) && IsDocumentBody() && GetQuirksMode()) StretchBodyToViewport(*this);
    }
  }

  // An empty list item keeps a line for its marker.
  if (d == dsListItem && TakeHeights && !HasFlag(nfHeightDefinite) && ContentHeight == 0 && (!f || !f->FirstBlock))
    ContentHeight = std::max(GetMinHeight(), std::min(EmptyListItemLine(*this, *s), GetMaxHeight()));
  BoxRect.Bottom = BoxRect.Top + ContentHeight + GetVertPadding() + GetVertMarginBorder();
  if (HasFlag(nfVerticalWriting)) BoxRect.Right = BoxRect.Left + ContentWidth + GetHorzPadding() + GetHorzMarginBorder();
  UpdateContentSize();

  if (IsInlineBlockFamily(d)) {
    first->Height = GetVertPadding() + ContentHeight + BorderTop + BorderBottom;
    if (IsReplaced()) {
      first->Baseline = first->VAlign == TVAlign::vaMiddle ? first->Height * 0.5f : first->Height;
    } else {
      float baseline = -1;
      if (f && f->GetLineCount() > 0) {
        for (THtLineBlock* b = f->LastBlock; b; b = b->Previous) {
          if ((b->Flags & (lbText | lbOutOfFlow | lbCollapsible)) == lbText &&
              b->LineIndex >= 0 && b->LineIndex < f->GetLineCount()) {
            const THtLineInfo& line = f->Lines[size_t(b->LineIndex)];
            baseline = std::min(first->Height, line.Top + line.Ascent + PaddingTop + BorderTop);
            break;
          }
          if (b == f->FirstBlock) break;
        }
      }
      // Without a text line the element's own em box stands for its font.
      if (baseline < 0) baseline = std::min(first->Height, s->FontSize + PaddingTop + BorderTop);
      first->Baseline = baseline;
    }
  } else {
    first->Height = GetBoxHeight();
    if (d != dsTableRowGroup) first->Width = GetBoxWidth();
    if (first->Flags & lbBlockLevel) first->Baseline = first->Height;
  }
  if (d == dsTableCell || HasFlag(nfCellAsInlineBlock)) AlignContentVertically();

  const int32_t barBefore = GetVertScrollBarWidth();
  UpdateOverflow();
  if (GetVertScrollBarWidth() != barBefore && f) {
    UpdateContentSize();
    f->LineIndex = 0;
    f->Lines.assign(1, THtLineInfo{});
    f->Y = f->ContentHeight = 0;
    f->UsedWidth = f->TextIndent;
    f->ForgetFlexResults();
    // Block children narrow to the content box beside the bar before the
    // lines measure them.
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
      TElement* c = GetChildElement(i);
      if (c && !c->IsTextNode() && c->GetStyle() && IsBlockFamily(c->GetStyle()->Display) &&
          c->GetStyle()->GetFloat() == TFloat::fNone && !IsAbsOrFixed(c->GetStyle()->Position))
        c->RecalcWidth();
    }
    if (!LayoutInlineContent()) result = false;
    // The content now lies beside the bar: its extent decides the bars
    // again (it no longer overflows sideways only because the bar came).
    if (extentWidth >= 0) {
      takeFlowExtent(extentWidth);
      GetOverflowData()->HorzBarNeeded = false;
      UpdateContentSize();
      UpdateOverflow();
      UpdateContentSize();
    }
  }

  if (f) {
    const TRectF b = f->Bounds;
    f->Bounds.Left = GetContentOffsetLeft() + std::min(b.Left, 0.0f);
    f->Bounds.Top = GetContentOffsetTop() + std::min(b.Top, 0.0f);
    f->Bounds.Right = std::max(b.Right + MarginRight + PadEnd() + BorderRight + float(GetVertScrollBarWidth()),
                               GetBoxWidth());
    f->Bounds.Bottom = std::max(b.Bottom + MarginBottom + PaddingBottom + BorderBottom +
                                    float(GetHorzScrollBarHeight()),
                                GetBoxHeight());
  }
  return result;
}

bool TElement::LayoutInlineContent() {
  TFlow* f = Flow.get();
  if (!f) return true;
  if (Style && Style->Display == dsFlex && !GetLayoutContext().Paged) return f->LayoutFlex();
  return f->BreakLines();
}

// ---- Overflow -----------------------------------------------------------------------

void TElement::UpdateOverflow() {
  TBaseElementStyle* s = Style.get();
  if (!s) return;
  const TElementOverflow ox = s->GetOverflowX(), oy = s->GetOverflowY();
  if ((IsScrolling(ox) || IsScrolling(oy)) && !GetOverflowData() && Document) {
    SetOverflowData(Document->CreateScrollBox(this));
    SetFlag(nfHasScrollBox, true, TFlagSpread::Up);
  }
  TOverflowData* o = GetOverflowData();
  if (!o) return;
  o->VertBarNeeded = o->HorzBarNeeded = false;
  THtScrollBarModel& v = o->VertBar;
  THtScrollBarModel& h = o->HorzBar;
  if (IsScrolling(oy)) {
    v.SetPageSize(0);
    v.LargeStep = std::max(1, Px(ContentHeight));
    if (ContentExtentHeight > ContentHeight) {
      v.SetMax(Px(std::max(ContentExtentHeight, ContentHeight)));
      v.SetPageSize(Px(ContentHeight));
      o->VertBarNeeded = true;
    } else {
      v.SetMax(Px(GetBoxHeight()));
      v.SetPageSize(Px(GetBoxHeight()));
      o->VertBarNeeded = oy == eoScroll;
    }
  }
  float avail = GetBoxWidth() - GetHorzMarginBorder();
  if (o->VertBarNeeded && v.Max > v.PageSize) avail -= float(o->VertBarWidth);
  if (ox == eoScroll || (ox == eoAuto && avail < ContentExtentWidth - 1)) {
    h.SetPageSize(0);
    h.LargeStep = std::max(0, Px(ContentExtentWidth));
    h.SetMax(Px(ContentExtentWidth));
    h.SetPageSize(std::max(1, Px(std::min(GetBoxWidth(), ContentExtentWidth))));
    o->HorzBarNeeded = true;
  } else {
    h.SetMax(h.PageSize);
  }
  if (o->VertBarNeeded && o->HorzBarNeeded) {
    const float rest = ContentHeight - float(o->VertBarWidth);
    v.SetPageSize(0);
    v.LargeStep = std::max(1, Px(rest));
    v.SetPageSize(Px(rest));
  }
}

void TElement::AfterLayout() {
  if (GetOverflowData()) GetOverflowData()->UpdateScrollBars();
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    // A box whose inside is recorded visits only the recorded elements
    // that have a step of their own (htmldraw_layout_keep.cpp).
    if (c && c->GetStyle() && c->GetStyle()->Display != dsNone && !(c->GetLayoutMemo() && c->AfterLayoutInside()))
      c->AfterLayout();
  }
}

}  // namespace ht
