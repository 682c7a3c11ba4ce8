// Flex layout: the children of a flex container become items of flex lines
// along the main axis, grow or shrink into the free space, are spread by
// justify-content and aligned on the cross axis. The flex lines are the
// flow's line records, so everything that walks lines finds the items.
#include <algorithm>
#include <cmath>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;
using enum TCSSFlexDirection;
using enum TCSSJustifyContent;
using enum TCSSAlignItems;

constexpr float kNoLimit = float(1 << 30);

struct TFlexItem {
  TElement* E = nullptr;
  float Size = 0;
  bool PercentBasis = false;
};

struct TFlexLine {
  std::vector<TFlexItem> Items;
  float Grow = 0, Shrink = 0, Sum = 0;
  float Start = 0, Spacing = 0;
  float GrowUnit = 0, ShrinkUnit = 0, Remaining = 0;
};

bool IsReverse(TCSSFlexDirection Dir) { return Dir == fdRowReverse || Dir == fdColumnReverse; }

bool IsFlexItemNode(TElement* C) {
  TBaseElementStyle* s = C->GetStyle();
  return !C->IsTextNode() && s && s->Display != dsNone && s->Position != epAbsolute &&
         s->Position != epFixed;
}

float MinMainSize(TElement* E, bool Column) {
  if (Column) return std::max(E->ContentHeight, E->GetMinHeight()) + E->GetVertMarginBorder() + E->GetVertPadding();
  // The automatic minimum: the content's minimum width, never more than a
  // declared width (an item of declared width shrinks below it).
  float least = E->GetMinContentWidth();
  if (TBaseElementStyle* s = E->GetStyle(); s && s->Present.test(cssprop::Width) && !E->IsReplaced()) {
    TMeasure w;
    s->GetWidthMeasure(w);
    if (!w.IsAuto() && w.Unit != TMeasureUnit::muPercent)
      least = std::min(w.ToPixels(), E->Flow ? E->Flow->MinContentWidth : 0.0f);
  }
  return std::max(E->GetMinWidth(), least) + E->GetHorzMarginBorder() + E->GetHorzPadding();
}

// One round of growing or shrinking the items of Line that belong to the
// pass, repeated while the overflow left over shrinks.
void DistributeFlexSpace(TFlexLine& Line, TElement* Owner, bool Column, bool PercentOnly) {
  // A container sized by its content keeps the declared widths of its
  // items; one of declared width grows and shrinks them as any other.
  TMeasure ownerWidth;
  Owner->GetStyle()->GetWidthMeasure(ownerWidth);
  const bool keepDeclared = Owner->HasFlag(nfWidthFromContent) && ownerWidth.IsAuto();
  for (int guard = 0; guard < 64; ++guard) {
    const float previous = Line.Remaining;
    for (TFlexItem& it : Line.Items) {
      if (PercentOnly && !it.PercentBasis) continue;
      if (it.E->HasFlag(nfWidthDefinite) && keepDeclared) continue;
      TBaseElementStyle* s = it.E->GetStyle();
      const float old = it.Size;
      const float g = s->GetFlexGrow(), sh = s->GetFlexShrink();
      if (Line.GrowUnit != 0 && g != 0) it.Size += Line.GrowUnit * g;
      if (Line.ShrinkUnit != 0 && sh != 0) {
        it.Size -= sh * Line.ShrinkUnit;
        const float least = MinMainSize(it.E, Column);
        if (it.Size <= least) {
          it.Size = least;
          Line.Shrink -= sh;
        }
      }
      Line.Remaining -= old - it.Size;
    }
    if (Line.Remaining >= previous) break;
    Line.GrowUnit = 0;
    if (Line.Shrink > 0) Line.ShrinkUnit = std::max(0.0f, Line.Remaining / Line.Shrink);
    if (!(Line.Remaining > 0)) break;
  }
}

// Cross-axis alignment of an item within its line.
void AlignItem(TElement* E, TElement* Owner, THtLineInfo& Line, bool Column, float CrossStart, float CrossSize,
               float LineTop, bool Again) {
  TBaseElementStyle* s = E->GetStyle();
  TCSSAlignItems a = s->Present.test(cssprop::AlignSelf) ? s->GetAlignSelf() : Owner->GetStyle()->GetAlignItems();
  if (s->Present.test(cssprop::AlignSelf) && a == aiInherit) a = Owner->GetStyle()->GetAlignItems();
  if (!Column) {
    const float h = E->GetBoxHeight();
    switch (a) {
      case aiFlexStart: E->OffsetBoxRect(0, LineTop - E->BoxRect.Top); break;
      case aiFlexEnd: E->OffsetBoxRect(0, LineTop + Line.Height - E->BoxRect.Bottom); break;
      case aiCenter: E->OffsetBoxRect(0, LineTop + (Line.Height - h) * 0.5f - E->BoxRect.Top); break;
      case aiNormal:
      case aiStretch:
        if (Again) E->OffsetBoxRect(0, LineTop - E->BoxRect.Top);
        E->BoxRect.Bottom = E->BoxRect.Top + Line.Height;
        Line.Align = THAlign::thCenter;
        E->ContentHeight = Line.Height - E->GetVertPadding() - E->GetVertMarginBorder();
        // The vertical pass puts the box where its first block is.
        if (THtLineBlock* b = E->GetFirstBlock()) b->Y = E->BoxRect.Top;
        E->LayoutBlockVertical(false, false);
        break;
      default: break;
    }
  } else {
    const float w = E->GetBoxWidth();
    switch (a) {
      case aiFlexStart: E->OffsetBoxRect(CrossStart - E->BoxRect.Left, 0); break;
      case aiFlexEnd: E->OffsetBoxRect(CrossStart + CrossSize - E->BoxRect.Right, 0); break;
      case aiCenter: E->OffsetBoxRect(CrossStart + (CrossSize - w) * 0.5f - E->BoxRect.Left, 0); break;
      case aiNormal:
      case aiStretch:
        if (!E->HasFlag(nfWidthFromContent) && !E->HasFlag(nfWidthDefinite)) {
          E->BoxRect.Right = E->BoxRect.Left + CrossSize;
          E->ContentWidth = CrossSize - E->GetHorzPadding() - E->GetHorzMarginBorder();
        }
        Line.Align = THAlign::thCenter;
        break;
      default: break;
    }
  }
  E->UpdateContentSize();
  if (THtLineBlock* b = E->GetFirstBlock()) {
    if (!Column) {
      b->Y = E->BoxRect.Top;
      b->Height = E->GetBoxHeight();
    } else {
      b->X = E->BoxRect.Left;
      b->Width = E->GetBoxWidth();
    }
  }
}

}  // namespace

void TElement::RecalcWidth() {
  TBaseElementStyle* s = Style.get();
  if (!s) return;
  CalcBoxSize(GetMaxWidth(), GetMinWidth(), GetVertPadding() + GetVertMarginBorder(),
              GetHorzPadding() + GetHorzMarginBorder());
  if ((s->Display == dsInlineBlock || s->Display == dsInlineFlex) && !HasFlag(nfWidthDefinite))
    ContentWidth = GetMaxContentWidth();
  BoxRect.Right = BoxRect.Left + ContentWidth + GetHorzPadding() + GetHorzMarginBorder();
  if (s->Display == dsInline) return;
  // The items of a flex container already arranged for this width keep
  // their arrangement (the vertical pass will not arrange them again);
  // for any other width they are sized again and arranged afresh.
  if (s->Display == dsFlex && Flow && Flow->FlexPlaced >= 0) {
    if (Flow->FlexResults[size_t(Flow->FlexPlaced)].Width == ContentWidth) return;
    Flow->FlexPlaced = -1;
  }
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (!c || c->IsTextNode() || !c->GetStyle()) continue;
    const TDisplayStyle d = c->GetStyle()->Display;
    if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem ||
        d == dsFlex || c->IsReplaced())
      c->RecalcWidth();
  }
}

namespace {

// Above zero while flex items are only measured for their main size: what
// such a layout leaves in the items is laid out again when they are placed.
thread_local int32_t FlexMeasuring = 0;

struct TMeasuringScope {
  TMeasuringScope() { ++FlexMeasuring; }
  ~TMeasuringScope() { --FlexMeasuring; }
  TMeasuringScope(const TMeasuringScope&) = delete;
  TMeasuringScope& operator=(const TMeasuringScope&) = delete;
};

constexpr uint64_t kFlexInputFlags = NodeFlagMask(nfWidthFromContent) | NodeFlagMask(nfWidthDefinite) |
                                     NodeFlagMask(nfHeightDefinite);

}  // namespace

bool TFlow::LayoutFlex() {
  TElement* owner = Owner;
  if (!owner || !owner->GetStyle()) return ArrangeFlex();
  // The arrangement depends on the owner's content box and size flags; the
  // items and styles do not change within one vertical pass.
  const float width = owner->ContentWidth, height = owner->ContentHeight;
  const uint64_t flags = owner->Flags & kFlexInputFlags;
  int32_t found = -1;
  for (size_t i = 0; i < FlexResults.size(); ++i) {
    const TFlexResult& r = FlexResults[i];
    if (r.Width == width && r.Height == height && r.Flags == flags) {
      found = int32_t(i);
      break;
    }
  }
  // Measuring needs only the flow's own results; placing needs the items
  // as that arrangement left them.
  if (found >= 0 && (FlexMeasuring > 0 || found == FlexPlaced)) {
    const TFlexResult& r = FlexResults[size_t(found)];
    Lines = r.Lines;
    LineIndex = r.LineIndex;
    UsedWidth = r.UsedWidth;
    Y = r.Y;
    ContentHeight = r.ContentHeight;
    return true;
  }
  ++FlexLayouts;
  const bool result = ArrangeFlex();
  if (found < 0) {
    found = int32_t(FlexResults.size());
    FlexResults.push_back({width, height, flags, {}, 0, 0, 0, 0});
  }
  TFlexResult& r = FlexResults[size_t(found)];
  r.Lines = Lines;
  r.LineIndex = LineIndex;
  r.UsedWidth = UsedWidth;
  r.Y = Y;
  r.ContentHeight = ContentHeight;
  FlexPlaced = FlexMeasuring > 0 ? -1 : found;
  return result;
}

bool TFlow::ArrangeFlex() {
  TElement* owner = Owner;
  Lines.assign(1, THtLineInfo{});
  LineIndex = 0;
  // A container arranged again in the same pass starts from no lines: a
  // height left from the last arrangement would stop its lines growing.
  Y = ContentHeight = 0;
  if (!owner || !owner->GetStyle()) return true;
  TBaseElementStyle* os = owner->GetStyle();
  const TCSSFlexDirection dir = os->GetFlexDirection();
  const bool column = dir == fdColumn || dir == fdColumnReverse;
  const bool wraps = os->GetFlexWrap() != TCSSFlexWrap::fwNowrap;
  const TCSSJustifyContent justify = os->GetJustifyContent();
  float M;
  if (column)
    M = owner->HasFlag(nfHeightDefinite) ? owner->ContentHeight : owner->GetMaxHeight();
  else
    M = owner->IsFlexItem() ? std::max(owner->ContentWidth, owner->GetMinContentWidth()) : owner->ContentWidth;
  if (column && M <= 0 && !owner->HasFlag(nfHeightDefinite)) M = kNoLimit;

  float crossOffset = 0, P = 0;
  int32_t counted = 0;
  std::vector<TFlexItem> all;
  const int32_t n = owner->GetCount();
  int32_t next = 0;
  while (next < n) {
    TFlexLine line;
    THtLineInfo& info = Lines[size_t(LineIndex)];
    info.Align = THAlign::thLeft;
    info.Top = Y;
    for (; next < n; ++next) {
      TElement* c = owner->GetChildElement(next);
      if (!c || !c->GetStyle()) continue;
      if (!IsFlexItemNode(c)) {
        if (!c->IsTextNode() && c->GetStyle()->Display != dsNone) c->LayoutVertical();
        continue;
      }
      TBaseElementStyle* s = c->GetStyle();
      c->ContentWidth = 0;
      {
        const TMeasuringScope measuring;
        c->LayoutBlockVertical(false, true);
      }
      c->SetFlag(nfWidthFromContent, false);
      TMeasure basis;
      s->GetFlexBasisMeasure(basis);
      const float b = basis.IsAuto() ? 0 : basis.ToPixels();
      TFlexItem it{c, 0, false};
      if (b != 0) {
        it.Size = std::max(b, c->GetMinContentWidth()) + c->GetHorzMarginBorder();
        it.PercentBasis = basis.Unit == TMeasureUnit::muPercent;
      } else if (column) {
        it.Size = c->GetBoxHeight();
      } else {
        // An item of auto width starts from its maximum content width.
        TMeasure w;
        s->GetWidthMeasure(w);
        const float content = w.IsAuto()
                                  ? std::max(std::min(c->GetMaxContentWidth(), c->GetMaxWidth()), c->GetMinWidth())
                                  : c->ContentWidth;
        it.Size = content + c->GetHorzPadding() + c->GetHorzMarginBorder();
      }
      if (line.Sum + it.Size > M + 0.1f && wraps && !line.Items.empty()) break;
      line.Grow += s->GetFlexGrow();
      line.Shrink += s->GetFlexShrink();
      line.Sum += it.Size;
      line.Items.push_back(it);
    }
    if (line.Items.empty()) return true;
    if (column && !owner->HasFlag(nfHeightDefinite)) M = std::max(line.Sum, owner->ContentHeight);
    const float free = M - line.Sum;
    const float count = float(line.Items.size());
    switch (justify) {
      case jcFlexEnd: line.Start = free; break;
      case jcCenter: line.Start = std::max(0.0f, free * 0.5f); break;
      case jcSpaceBetween: line.Spacing = std::max(0.0f, free / std::max(1.0f, count - 1)); break;
      case jcSpaceAround: line.Spacing = line.Start = std::max(0.0f, free / (count + 1)); break;
      default: line.Start = IsReverse(dir) ? free : 0; break;
    }
    if (line.Grow > 0 && M > line.Sum) {
      line.GrowUnit = free / line.Grow;
      line.Start = line.Spacing = 0;
    }
    if (line.Shrink > 0 && line.Sum > M) {
      line.ShrinkUnit = (line.Sum - M) / line.Shrink;
      line.Start = line.Spacing = 0;
    }
    line.Remaining = line.Sum - M;
    DistributeFlexSpace(line, owner, column, true);
    if (std::fabs(line.Remaining) > 1e-4f * std::max(1.0f, std::fabs(M))) DistributeFlexSpace(line, owner, column, false);

    std::vector<TFlexItem*> order;
    for (TFlexItem& it : line.Items) order.push_back(&it);
    if (IsReverse(dir)) std::reverse(order.begin(), order.end());
    info.FirstBlock = order.front()->E->GetFirstBlock();
    P = line.Start;
    float crossSize = 0;
    for (TFlexItem* it : order) {
      TElement* e = it->E;
      THtLineBlock* fb = e->GetFirstBlock();
      if (fb) fb->LineIndex = LineIndex;
      if (column) {
        const float w = e->GetBoxWidth();
        e->BoxRect = {crossOffset, P, crossOffset + w, P + it->Size};
        if (fb) {
          fb->X = e->BoxRect.Left;
          fb->Y = P;
          fb->Height = e->GetBoxHeight();
        }
        e->ContentHeight = it->Size - e->GetVertPadding() - e->GetVertMarginBorder();
        e->UpdateContentSize();
        e->LayoutBlockVertical(false, false);
        info.Height = std::max(info.Height, e->GetBoxHeight());
        crossSize = std::max(crossSize, e->GetBoxWidth());
      } else {
        const float h = e->GetBoxHeight();
        e->BoxRect = {P, Y, P + it->Size, Y + h};
        if (fb) {
          fb->X = P;
          fb->Y = Y;
        }
        e->ContentWidth = it->Size - e->GetHorzPadding() - e->GetHorzMarginBorder();
        e->SetFlag(nfWidthDefinite, true);
        e->UpdateContentSize();
        e->RecalcWidth();
        e->BoxRect.Right = P + it->Size;
        e->ContentWidth = it->Size - e->GetHorzPadding() - e->GetHorzMarginBorder();
        e->LayoutBlockVertical(false, true);
        info.Height = std::max(info.Height, e->GetBoxHeight());
      }
      P += it->Size + line.Spacing;
    }
    bool stretched = false;
    for (TFlexItem& it : line.Items) {
      AlignItem(it.E, owner, info, column, crossOffset, crossSize, Y, false);
      stretched = stretched || info.Align == THAlign::thCenter;
    }
    if (!column || stretched) ++counted;
    for (TFlexItem& it : line.Items) all.push_back(it);
    NewLine();
    if (column) crossOffset += crossSize;
  }
  if (Lines.size() > 1) {
    Lines.pop_back();
    --LineIndex;
  }
  if (!column && owner->HasFlag(nfWidthDefinite) && owner->HasFlag(nfHeightDefinite) &&
      owner->ContentHeight > ContentHeight && counted > 0) {
    const float extra = (owner->ContentHeight - ContentHeight) / float(counted);
    float top = 0;
    for (THtLineInfo& l : Lines) {
      l.Top = top;
      l.Height += extra;
      top += l.Height;
    }
    for (TFlexItem& it : all) {
      THtLineBlock* fb = it.E->GetFirstBlock();
      const int32_t li = fb ? std::clamp(fb->LineIndex, 0, GetLineCount() - 1) : 0;
      AlignItem(it.E, owner, Lines[size_t(li)], false, 0, 0, Lines[size_t(li)].Top, true);
    }
    Y = top;
  }
  if (!column) {
    UsedWidth = RoundCoordDouble(M);
    ContentHeight = Y;
  } else {
    ContentHeight = P;
    TMeasure w;
    os->GetWidthMeasure(w);
    UsedWidth = w.IsAuto() ? 0 : RoundCoordDouble(double(w.ToPixels()));
  }
  return true;
}

}  // namespace ht
