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
  float Size = 0;          // the outer main size (margin box along the main axis)
  float Base = 0;          // the outer flex base size
  float Least = 0;         // the outer minimum and maximum main sizes
  float Most = kNoLimit;
  float Extra = 0;         // margins, borders and padding along the main axis
  bool Frozen = false;
  bool AutoStart = false;  // auto margins on the main axis
  bool AutoEnd = false;
  float Shift = 0;         // a baseline item's distance below its line's top
  float Hypothetical() const { return std::max(Least, std::min(Base, Most)); }
};

struct TFlexLine {
  std::vector<TFlexItem> Items;
  float Start = 0, Spacing = 0;
};

bool IsReverse(TCSSFlexDirection Dir) { return Dir == fdRowReverse || Dir == fdColumnReverse; }

bool IsFlexItemNode(TElement* C) {
  TBaseElementStyle* s = C->GetStyle();
  return !C->IsTextNode() && s && s->Display != dsNone && s->Position != epAbsolute &&
         s->Position != epFixed;
}

float MinMainSize(TElement* E, bool Column) {
  if (Column) return std::max(E->ContentHeight, E->GetMinHeight()) + E->GetVertMarginBorder() + E->GetVertPadding();
  const float extra = E->GetHorzMarginBorder() + E->GetHorzPadding();
  // A declared min-width stands in for the automatic minimum, and a box that
  // clips or scrolls its content has none: such an item shrinks below its
  // content (a wide line of code then overflows it).
  if (TBaseElementStyle* s = E->GetStyle(); s && !HasAutomaticMinWidth(*s)) return E->GetMinWidth() + extra;
  // The automatic minimum: the content's minimum width, never more than a
  // declared width (an item of declared width shrinks below it) or than
  // the maximum width.
  float least = E->GetMinContentWidth();
  if (TBaseElementStyle* s = E->GetStyle(); s && s->Present.test(cssprop::Width) && !E->IsReplaced()) {
    TMeasure w;
    s->GetWidthMeasure(w);
    if (!w.IsAuto() && w.Unit != TMeasureUnit::muPercent)
      least = std::min(w.ToPixels(), E->Flow ? E->Flow->MinContentWidth : 0.0f);
  }
  return std::max(E->GetMinWidth(), std::min(least, E->GetMaxWidth())) + extra;
}

bool IsAutoMargin(TBaseElementStyle* S, int Side) {
  TMeasure m;
  switch (Side) {
    case 0: S->GetMarginTopMeasure(m); break;
    case 1: S->GetMarginRightMeasure(m); break;
    case 2: S->GetMarginBottomMeasure(m); break;
    default: S->GetMarginLeftMeasure(m); break;
  }
  return m.IsAuto();
}

// The main sizes of the items of Line in the main size M: each grows or
// shrinks from its flex base size by its share of the free space, and an
// item that its minimum or maximum stops is frozen there while the rest
// share again what is left (the flexible lengths of CSS flexbox).
void ResolveFlexibleLengths(TFlexLine& Line, float M, bool KeepDeclared) {
  float hypothetical = 0;
  for (const TFlexItem& it : Line.Items) hypothetical += it.Hypothetical();
  const bool growing = hypothetical < M;
  auto factor = [growing](const TFlexItem& It) {
    TBaseElementStyle* s = It.E->GetStyle();
    return growing ? s->GetFlexGrow() : s->GetFlexShrink();
  };
  for (TFlexItem& it : Line.Items) {
    it.Frozen = false;
    // A container sized by its content keeps the declared widths of its
    // items.
    if (KeepDeclared && it.E->HasFlag(nfWidthDefinite)) {
      it.Size = it.Base;
      it.Frozen = true;
      continue;
    }
    const float hyp = it.Hypothetical();
    if (factor(it) <= 0 || (growing && it.Base > hyp) || (!growing && it.Base < hyp)) {
      it.Size = hyp;
      it.Frozen = true;
    }
  }
  auto freeSpace = [&] {
    float used = 0;
    for (const TFlexItem& it : Line.Items) used += it.Frozen ? it.Size : it.Base;
    return M - used;
  };
  const float initial = freeSpace();
  for (int guard = 0; guard < 64; ++guard) {
    float sum = 0, scaledSum = 0;
    bool open = false;
    for (const TFlexItem& it : Line.Items) {
      if (it.Frozen) continue;
      open = true;
      sum += factor(it);
      scaledSum += factor(it) * std::max(0.0f, it.Base - it.Extra);
    }
    if (!open) break;
    float free = freeSpace();
    if (sum < 1 && std::fabs(initial * sum) < std::fabs(free)) free = initial * sum;
    float violation = 0;
    std::vector<float> targets(Line.Items.size(), 0);
    for (size_t i = 0; i < Line.Items.size(); ++i) {
      TFlexItem& it = Line.Items[i];
      if (it.Frozen) continue;
      float target = it.Base;
      if (growing && sum > 0)
        target += free * factor(it) / sum;
      else if (!growing && scaledSum > 0)
        target -= std::fabs(free) * factor(it) * std::max(0.0f, it.Base - it.Extra) / scaledSum;
      targets[i] = target;
      it.Size = std::max(it.Least, std::min(target, it.Most));
      violation += it.Size - target;
    }
    // A total violation upwards freezes the items their minimum stopped,
    // downwards those their maximum stopped; none freezes all.
    for (size_t i = 0; i < Line.Items.size(); ++i) {
      TFlexItem& it = Line.Items[i];
      if (it.Frozen) continue;
      if (std::fabs(violation) < 1e-3f || (violation > 0 && it.Size > targets[i]) ||
          (violation < 0 && it.Size < targets[i]))
        it.Frozen = true;
    }
    if (std::fabs(violation) < 1e-3f) break;
  }
}

// An item is laid out more than once (measured, then placed, perhaps
// stretched): the floats of its flow find their places anew each time.
void RearmFloats(TElement* E) {
  TFlow* f = E->GetFlow();
  if (!f || !E->HasFlag(nfHasFloats)) return;
  for (THtLineBlock* b = f->FirstBlock; b; b = b->Next) {
    if ((b->Flags & lbOutOfFlow) && b->Element && b->Element->GetStyle() &&
        b->Element->GetStyle()->GetFloat() != TFloat::fNone)
      b->Flags &= ~lbPlaced;
    if (b == f->LastBlock) break;
  }
}

// How an item is aligned on the cross axis: its align-self, else the
// container's align-items; auto margins on the cross axis take the room
// beside the item before any alignment does, and only an item of
// automatic cross size is stretched. A column has no baselines to share:
// its baseline items stand at the start.
TCSSAlignItems CrossAlignment(TElement* E, TElement* Owner, bool Column) {
  TBaseElementStyle* s = E->GetStyle();
  TCSSAlignItems a = s->Present.test(cssprop::AlignSelf) ? s->GetAlignSelf() : Owner->GetStyle()->GetAlignItems();
  if (s->Present.test(cssprop::AlignSelf) && a == aiInherit) a = Owner->GetStyle()->GetAlignItems();
  const bool autoBefore = IsAutoMargin(s, Column ? 3 : 0), autoAfter = IsAutoMargin(s, Column ? 1 : 2);
  if (autoBefore || autoAfter) return autoBefore && autoAfter ? aiCenter : autoBefore ? aiFlexEnd : aiFlexStart;
  if (a == aiNormal || a == aiStretch) {
    TMeasure m;
    if (Column)
      s->GetWidthMeasure(m);
    else
      s->GetHeightMeasure(m);
    if (!m.IsAuto()) return aiFlexStart;
  }
  if (Column && a == aiBaseLine) return aiFlexStart;
  return a;
}

// The first baseline of E below the top of its margin box: that of the
// first line holding text or an inline box, looked for into block-level
// children and into the first item of a flex container; negative when
// there is none.
float FirstBaseline(TElement* E, int32_t Depth = 0) {
  TFlow* f = E->GetFlow();
  if (!f || E->IsReplaced() || Depth > 64 || f->GetLineCount() == 0) return -1;
  const float inset = E->MarginTop + E->BorderTop + E->PaddingTop;
  const auto inside = [&](TElement* C) {
    const float b = C ? FirstBaseline(C, Depth + 1) : -1;
    return b < 0 ? -1 : inset + C->BoxRect.Top + b;
  };
  if (E->GetStyle() && E->GetStyle()->Display == dsFlex) {
    const THtLineBlock* first = f->Lines[0].FirstBlock;
    return inside(first ? first->Element : nullptr);
  }
  for (THtLineBlock* b = f->FirstBlock; b; b = b->Next) {
    if (IsInFlowBlockLevel(b)) {
      if (const float found = inside(b->Element); found >= 0) return found;
    } else if (!(b->Flags & (lbOutOfFlow | lbSkipped)) && b->LineIndex >= 0 && b->LineIndex < f->GetLineCount() &&
               (((b->Flags & (lbText | lbCollapsible)) == lbText) ||
                (b->Element && b->Element != E && !b->Element->IsTextNode() && b->Element->GetStyle() &&
                 (b->Element->IsReplaced() || IsInlineBlockFamily(b->Element->GetStyle()->Display))))) {
      const THtLineInfo& line = f->Lines[size_t(b->LineIndex)];
      return inset + line.Top + line.Ascent;
    }
    if (b == f->LastBlock) break;
  }
  return -1;
}

// An item a column does not stretch takes its fit-content width: its
// content's widest, but no wider than the room across the container and
// no narrower than the content's narrowest. Its block children are sized
// again for that width. Tables size themselves.
void FitCrossSize(TElement* E, float Room) {
  TBaseElementStyle* s = E->GetStyle();
  if (E->IsReplaced() || s->Display == dsTable || s->Display == dsInlineTable) return;
  TMeasure w;
  s->GetWidthMeasure(w);
  if (!w.IsAuto()) return;
  const float extra = E->GetHorzPadding() + E->GetHorzMarginBorder();
  float fit = std::min(E->GetMaxContentWidth(), std::max(E->GetMinContentWidth(), Room - extra));
  fit = std::max(std::min(fit, E->GetMaxWidth()), E->GetMinWidth());
  if (E->ContentWidth == fit && E->GetBoxWidth() == fit + extra) return;
  E->ContentWidth = fit;
  E->BoxRect.Right = E->BoxRect.Left + fit + extra;
  for (int32_t i = 0, n = E->GetCount(); i < n; ++i) {
    TElement* c = E->GetChildElement(i);
    if (!c || c->IsTextNode() || !c->GetStyle()) continue;
    const TDisplayStyle d = c->GetStyle()->Display;
    if (d == dsBlock || d == dsTable || d == dsListItem || d == dsFlex || c->IsReplaced()) c->RecalcWidth();
  }
}

// Cross-axis alignment of an item within its line; a baseline item stands
// BaselineShift below the line's top.
void AlignItem(TElement* E, TElement* Owner, THtLineInfo& Line, bool Column, float CrossStart, float CrossSize,
               float LineTop, bool Again, float BaselineShift) {
  const TCSSAlignItems a = CrossAlignment(E, Owner, Column);
  if (!Column) {
    const float h = E->GetBoxHeight();
    switch (a) {
      case aiFlexStart: E->OffsetBoxRect(0, LineTop - E->BoxRect.Top); break;
      case aiFlexEnd: E->OffsetBoxRect(0, LineTop + Line.Height - E->BoxRect.Bottom); break;
      case aiCenter: E->OffsetBoxRect(0, LineTop + (Line.Height - h) * 0.5f - E->BoxRect.Top); break;
      case aiBaseLine: E->OffsetBoxRect(0, LineTop + BaselineShift - E->BoxRect.Top); break;
      case aiNormal:
      case aiStretch:
        if (Again) E->OffsetBoxRect(0, LineTop - E->BoxRect.Top);
        E->BoxRect.Bottom = E->BoxRect.Top + Line.Height;
        Line.Align = THAlign::thCenter;
        E->ContentHeight = Line.Height - E->GetVertPadding() - E->GetVertMarginBorder();
        // The vertical pass puts the box where its first block is.
        if (THtLineBlock* b = E->GetFirstBlock()) b->Y = E->BoxRect.Top;
        RearmFloats(E);
        E->LayoutBlockVertical(true, false);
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
  if (s->Display == dsFlex && Flow && Flow->Flex && Flow->Flex->Placed >= 0) {
    if (Flow->Flex->Results[size_t(Flow->Flex->Placed)].Width == ContentWidth) return;
    Flow->Flex->Placed = -1;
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
  if (!Flex) Flex = std::make_unique<TFlexMemo>();
  TFlexMemo& memo = *Flex;
  int32_t found = -1;
  for (size_t i = 0; i < memo.Results.size(); ++i) {
    const TFlexResult& r = memo.Results[i];
    if (r.Width == width && r.Height == height && r.Flags == flags) {
      found = int32_t(i);
      break;
    }
  }
  // Measuring needs only the flow's own results; placing needs the items
  // as that arrangement left them.
  if (found >= 0 && (FlexMeasuring > 0 || found == memo.Placed)) {
    const TFlexResult& r = memo.Results[size_t(found)];
    Lines = r.Lines;
    LineIndex = r.LineIndex;
    UsedWidth = r.UsedWidth;
    Y = r.Y;
    ContentHeight = r.ContentHeight;
    return true;
  }
  ++memo.Layouts;
  const bool result = ArrangeFlex();
  // Should the arrangement have made the flow forget its memory, it is
  // begun anew with this arrangement.
  if (!Flex) {
    Flex = std::make_unique<TFlexMemo>();
    Flex->Layouts = 1;
    found = -1;
  }
  TFlexMemo& kept = *Flex;
  if (found < 0) {
    found = int32_t(kept.Results.size());
    kept.Results.push_back({width, height, flags, {}, 0, 0, 0, 0});
  }
  TFlexResult& r = kept.Results[size_t(found)];
  r.Lines = Lines;
  r.LineIndex = LineIndex;
  r.UsedWidth = UsedWidth;
  r.Y = Y;
  r.ContentHeight = ContentHeight;
  kept.Placed = FlexMeasuring > 0 ? -1 : found;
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

  // The items in their order (the order property, then document order);
  // children that are no items are laid out where they are.
  std::vector<std::pair<float, TElement*>> items;
  for (int32_t i = 0, n = owner->GetCount(); i < n; ++i) {
    TElement* c = owner->GetChildElement(i);
    if (!c || !c->GetStyle()) continue;
    if (!IsFlexItemNode(c)) {
      if (!c->IsTextNode() && c->GetStyle()->Display != dsNone) c->LayoutVertical();
      continue;
    }
    float order = 0;
    if (!c->GetStyle()->GetNumber(cssprop::Order, order, false, false)) order = 0;
    items.emplace_back(order, c);
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  // A container sized by its content keeps the declared widths of its items.
  TMeasure ownerWidth;
  os->GetWidthMeasure(ownerWidth);
  const bool keepDeclared = !column && owner->HasFlag(nfWidthFromContent) && ownerWidth.IsAuto();

  float crossOffset = 0, P = 0;
  int32_t counted = 0;
  std::vector<TFlexItem> all;
  std::vector<float> crossSizes;
  const size_t n = items.size();
  size_t next = 0;
  while (next < n) {
    TFlexLine line;
    THtLineInfo& info = Lines[size_t(LineIndex)];
    info.Align = THAlign::thLeft;
    info.Top = Y;
    float sum = 0;
    for (; next < n; ++next) {
      TElement* c = items[next].second;
      TBaseElementStyle* s = c->GetStyle();
      c->ContentWidth = 0;
      if (column) {
        const TCSSAlignItems a = CrossAlignment(c, owner, true);
        if (a != aiNormal && a != aiStretch) FitCrossSize(c, owner->ContentWidth);
      }
      {
        const TMeasuringScope measuring;
        RearmFloats(c);
        c->LayoutBlockVertical(true, true);
      }
      c->SetFlag(nfWidthFromContent, false);
      TFlexItem it;
      it.E = c;
      // Auto margins on the main axis start from nothing and take free
      // space once the items are sized.
      it.AutoStart = IsAutoMargin(s, column ? 0 : 3);
      it.AutoEnd = IsAutoMargin(s, column ? 2 : 1);
      if (column) {
        if (it.AutoStart) c->MarginTop = 0;
        if (it.AutoEnd) c->MarginBottom = 0;
      } else {
        if (it.AutoStart) c->MarginLeft = 0;
        if (it.AutoEnd) c->MarginRight = 0;
      }
      if (it.AutoStart || it.AutoEnd) c->UpdateContentSize();
      it.Extra = column ? c->GetVertPadding() + c->GetVertMarginBorder()
                        : c->GetHorzPadding() + c->GetHorzMarginBorder();
      TMeasure basis;
      s->GetFlexBasisMeasure(basis);
      if (!basis.IsAuto()) {
        it.Base = std::max(0.0f, basis.ToPixels()) + it.Extra;
      } else if (column) {
        // A declared height, else the height of the content.
        TMeasure h;
        s->GetHeightMeasure(h);
        const float content = !h.IsAuto() && h.Unit != TMeasureUnit::muPercent ? h.ToPixels() : c->ContentHeight;
        it.Base = std::max(content, c->GetMinHeight()) + it.Extra;
      } else {
        // An item of auto width starts from its maximum content width.
        TMeasure w;
        s->GetWidthMeasure(w);
        const float content = w.IsAuto()
                                  ? std::max(std::min(c->GetMaxContentWidth(), c->GetMaxWidth()), c->GetMinWidth())
                                  : c->ContentWidth;
        it.Base = content + it.Extra;
      }
      it.Least = MinMainSize(c, column);
      const float most = column ? c->GetMaxHeight() : c->GetMaxWidth();
      it.Most = most >= kNoLimit ? kNoLimit : std::max(it.Least, most + it.Extra);
      const float outer = keepDeclared && c->HasFlag(nfWidthDefinite) ? it.Base : it.Hypothetical();
      if (sum + outer > M + 0.1f && wraps && !line.Items.empty()) break;
      sum += outer;
      line.Items.push_back(it);
    }
    if (line.Items.empty()) return true;
    if (column && !owner->HasFlag(nfHeightDefinite)) M = std::max(sum, owner->ContentHeight);
    ResolveFlexibleLengths(line, M, keepDeclared);
    float used = 0;
    int autos = 0;
    for (const TFlexItem& it : line.Items) {
      used += it.Size;
      autos += int(it.AutoStart) + int(it.AutoEnd);
    }
    float free = M - used;
    if (autos > 0 && free > 0) {
      const float share = free / float(autos);
      for (TFlexItem& it : line.Items) {
        TElement* e = it.E;
        float& before = column ? e->MarginTop : e->MarginLeft;
        float& after = column ? e->MarginBottom : e->MarginRight;
        if (it.AutoStart) before += share;
        if (it.AutoEnd) after += share;
        it.Size += share * float(int(it.AutoStart) + int(it.AutoEnd));
        if (it.AutoStart || it.AutoEnd) e->UpdateContentSize();
      }
      free = 0;
    }
    const float count = float(line.Items.size());
    switch (justify) {
      case jcFlexEnd: line.Start = free; break;
      case jcCenter: line.Start = std::max(0.0f, free * 0.5f); break;
      case jcSpaceBetween: line.Spacing = std::max(0.0f, free / std::max(1.0f, count - 1)); break;
      case jcSpaceAround: line.Spacing = line.Start = std::max(0.0f, free / (count + 1)); break;
      default: line.Start = IsReverse(dir) ? free : 0; break;
    }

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
        RearmFloats(e);
        e->LayoutBlockVertical(true, false);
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
        RearmFloats(e);
        e->LayoutBlockVertical(true, true);
        info.Height = std::max(info.Height, e->GetBoxHeight());
      }
      P += it->Size + line.Spacing;
    }
    // Baseline items share the largest distance from a margin box's top
    // to its first baseline (a box without one has it at its border box's
    // bottom); the line holds them all.
    if (!column) {
      float above = 0, below = 0;
      std::vector<std::pair<TFlexItem*, float>> based;
      for (TFlexItem& it : line.Items) {
        if (CrossAlignment(it.E, owner, false) != aiBaseLine) continue;
        const float h = it.E->GetBoxHeight();
        float b = FirstBaseline(it.E);
        if (b < 0) b = h - it.E->MarginBottom;
        based.emplace_back(&it, b);
        above = std::max(above, b);
        below = std::max(below, h - b);
      }
      for (auto& [it, b] : based) it->Shift = above - b;
      if (!based.empty()) info.Height = std::max(info.Height, above + below);
    }
    // A single line is as wide as the container across.
    if (column && !wraps) crossSize = std::max(crossSize, owner->ContentWidth);
    crossSizes.push_back(crossSize);
    bool stretched = false;
    for (TFlexItem& it : line.Items) {
      AlignItem(it.E, owner, info, column, crossOffset, crossSize, Y, false, it.Shift);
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
      AlignItem(it.E, owner, Lines[size_t(li)], false, 0, 0, Lines[size_t(li)].Top, true, it.Shift);
    }
    Y = top;
  }
  // Wrapped columns share the room left across the container (the lines
  // stretch): each line moves by the shares of the lines before it.
  if (column && wraps && crossSizes.size() > 0 && owner->ContentWidth > crossOffset) {
    const float share = (owner->ContentWidth - crossOffset) / float(crossSizes.size());
    for (TFlexItem& it : all) {
      THtLineBlock* fb = it.E->GetFirstBlock();
      const int32_t li = fb ? std::clamp(fb->LineIndex, 0, int32_t(crossSizes.size()) - 1) : 0;
      const float dx = share * float(li);
      it.E->OffsetBoxRect(dx, 0);
      if (fb) fb->X += dx;
    }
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
