// The flow of a block container: the horizontal pass appends the inline
// content as a chain of line blocks and measures the minimum and maximum
// content widths on the way; the line records serve the later passes.
#include "render/htmldraw_flow.h"

#include <algorithm>
#include <cmath>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

bool Floats(TElement* E) { return E && !E->IsTextNode() && E->GetStyle() && E->GetStyle()->GetFloat() != TFloat::fNone; }

bool IsAtomicInline(TDisplayStyle D) {
  using enum TDisplayStyle;
  return D == dsInlineBlock || D == dsTable || D == dsTableCell || D == dsInlineFlex || D == dsInlineTable;
}

// The declared width in px, when the style declares one.
bool DeclaredWidth(TBaseElementStyle* S, float& Width) {
  if (!S || !S->Present.test(cssprop::Width)) return false;
  TMeasure m;
  S->GetWidthMeasure(m);
  if (m.IsAuto()) return false;
  Width = m.ToPixels();
  return true;
}

}  // namespace

TFlow::TFlow(TElement* AOwner) : Lines(1), Owner(AOwner) {}

TFlow::~TFlow() {
  NoteLineChainChange();
  for (THtLineBlock* b = FirstBlock; b;) {
    THtLineBlock* next = b->Next;
    b->Next = b->Previous = nullptr;
    b->Flow = nullptr;
    b = next;
  }
}

TFlow& TElement::EnsureFlow() {
  if (!Flow) Flow = std::make_unique<TFlow>(this);
  return *Flow;
}

bool TElement::GetFlowLineLinks(TFlowLineLinks& Links) {
  if (!Flow) return false;
  const TFlow& flow = *Flow;
  const int32_t count = flow.GetLineCount();
  const int32_t index = std::clamp(flow.LineIndex, 0, count - 1);
  // The element a line was made for, when it holds a block-level box.
  auto holder = [&](int32_t I) -> TElement* {
    if (I < 0 || I >= count) return nullptr;
    const THtLineInfo& line = flow.Lines[size_t(I)];
    return line.HoldsBlock && line.FirstBlock ? line.FirstBlock->Element : nullptr;
  };
  Links.LineIndex = index;
  Links.LineCount = count;
  Links.X = flow.X;
  Links.LineBottom = flow.Y + flow.Lines[size_t(index)].Height;
  Links.PreviousBlock = holder(index - 1);
  Links.NextBlock = holder(index + 1);
  Links.LastBlock = holder(count - 1);
  return true;
}

THtLineInfo& TFlow::GetLine(int32_t Index) {
  if (Index < 0 || Index >= GetLineCount()) HtRaise<EHtException>("flow line index out of range");
  return Lines[size_t(Index)];
}

void TFlow::Reset() {
  TBaseElementStyle* s = Owner ? Owner->GetStyle() : nullptr;
  TextIndent = 0;
  if (s) {
    TMeasure indent;
    s->GetMeasure(cssprop::TextIndent, indent, &Owner->ContentWidth, true, true);
    // Bounded so that line offsets and widths built from it stay in range.
    constexpr int32_t kMaxIndent = 1 << 24;
    if (!indent.IsAuto()) TextIndent = std::clamp(indent.ToPixelsRounded(), -kMaxIndent, kMaxIndent);
    // Room for a marker drawn inside the first line.
    if (s->Display == TDisplayStyle::dsListItem &&
        s->GetListStylePosition() == TCSSListStylePosition::lspInside &&
        s->GetListStyleType() != TListStyleType::lstNone)
      TextIndent += 20;
    // Tabs measured in this pass find their stops in it; breaking reads it again.
    TabStops = s->FindValueInherited(cssprop::TabStops, true);
  }
  MinContentWidth = MaxContentWidth = WordWidth = LineWidth = float(TextIndent);
  FloatWidth = 0;
  // The old chain's links go with it: a block not appended again must not
  // keep pointing at blocks that may be relinked elsewhere or freed.
  NoteLineChainChange();
  for (THtLineBlock* b = FirstBlock; b;) {
    THtLineBlock* next = b->Next;
    b->Next = b->Previous = nullptr;
    b->Flow = nullptr;
    b = next;
  }
  FirstBlock = LastBlock = nullptr;
  ForgetContentBlock();
  ChainEdited = false;
  UsedWidth = TextIndent;
  Bounds = {};
}

void TFlow::NewLine() {
  const THtLineInfo& current = Lines[size_t(LineIndex)];
  Y += current.Height + current.ExtraBelow;
  ContentHeight = std::max(ContentHeight, Y);
  const THAlign align = current.Align;
  ++LineIndex;
  if (size_t(LineIndex) >= Lines.size()) Lines.resize(size_t(LineIndex) + 1);
  THtLineInfo& line = Lines[size_t(LineIndex)];
  line.Top = Y;
  line.Align = align;
  line.Height = 0;
  if (TBaseElementStyle* s = Owner ? Owner->GetStyle() : nullptr) {
    TMeasure lineHeight;
    s->GetLineHeightMeasure(lineHeight);
    if (!lineHeight.Flags.Contains(TMeasureFlag::mfInitial)) line.Height = float(lineHeight.ToPixelsRounded());
  }
  X = 0;
}

THtLineBlock* TFlow::LastContentBlock() const {
  THtLineBlock* q = LastBlock;
  while (q && ((q->Flags & lbOutOfFlow) || IsInlineEdge(q))) {
    // Everything from here back to ContentAt was stepped over before.
    if (q == ContentTail) return ContentAt;
    q = q->Previous;
  }
  return q;
}

void TFlow::Link(THtLineBlock* Block) {
  NoteLineChainChange();
  // A block still in a chain (of an earlier pass, or of the flow its
  // element was laid out in before a move) leaves it first.
  if (Block->Flow) Block->Flow->Remove(Block);
  Block->Flow = this;
  if (LastBlock) {
    LastBlock->SetNext(Block);
  } else {
    Block->Previous = nullptr;
    FirstBlock = Block;
  }
  Block->SetNext(nullptr);
  LastBlock = Block;
}

void TFlow::Drop(THtLineBlock* Block) {
  ForgetContentBlock();
  if (FirstBlock == Block) FirstBlock = Block->Next;
  if (LastBlock == Block) LastBlock = Block->Previous;
  Block->Unlink();
  Block->Flow = nullptr;
}

void TFlow::Remove(THtLineBlock* Block) {
  THtLineBlock* next = Block->Next;
  if (StartBlock == Block) StartBlock = next;
  if (ResumeBlock == Block) ResumeBlock = next;
  if (FirstPlacedBlock == Block) FirstPlacedBlock = next;
  if (Block->LineIndex >= 0 && size_t(Block->LineIndex) < Lines.size()) {
    THtLineInfo& line = Lines[size_t(Block->LineIndex)];
    if (line.FirstBlock == Block) line.FirstBlock = next && next->LineIndex == Block->LineIndex ? next : nullptr;
  }
  Drop(Block);
}

void TFlow::LinkAfter(THtLineBlock* Block, THtLineBlock* After) {
  if (Block == After) return;
  NoteLineChainChange();
  if (Block->Flow) Block->Flow->Remove(Block);
  THtLineBlock* next = After->Next;
  Block->Flow = this;
  After->SetNext(Block);
  Block->SetNext(next);
  if (LastBlock == After) LastBlock = Block;
  ForgetContentBlock();
}

bool TFlow::AppendBlock(THtLineBlock* B, const TBlockWords* Words) {
  THtLineBlock* q = LastContentBlock();
  // A collapsed space at the start, after a break, a block-level box or
  // another space stands for nothing.
  if ((B->Flags & lbCollapsedSpace) &&
      (!q || (q->Flags & (lbCollapsedSpace | lbBlockLevel | lbLineBreak)))) {
    B->SetWidth(0);
    const bool noBreaks = !(B->Flags & (lbBreakBefore | lbBreakAfter));
    if (noBreaks || !q || (q->Flags & lbBreakAfter)) {
      B->Flags |= lbSkipped;
      return false;
    }
  }
  // Spaces before a block-level box end no line: they go.
  if (IsInFlowBlockLevel(B)) {
    while (q && (q->Flags & lbCollapsedSpace)) {
      THtLineBlock* before = q->Previous;
      WordWidth -= q->GetWidth();
      LineWidth -= q->GetWidth();
      q->Flags |= lbSkipped;
      Drop(q);
      while (before && ((before->Flags & lbOutOfFlow) || (before->Flags & (lbInlineStart | lbInlineEnd)) == lbInlineStart))
        before = before->Previous;
      q = before;
    }
  }
  Link(B);
  ContentAt = LastContentBlock();
  ContentTail = B;
  if (B->Flags & lbLineBreak) {
    MinContentWidth = std::max(MinContentWidth, WordWidth);
    MaxContentWidth = std::max(MaxContentWidth, LineWidth);
    WordWidth = LineWidth = FloatWidth = 0;
  }
  TElement* e = B->Element;
  const bool isText = (B->Flags & lbText) || !e || e->IsTextNode();
  const float extra =
      isText ? 0 : e->GetHorzPadding() + float(e->GetVertScrollBarWidth()) + e->GetHorzMarginBorder();
  TBaseElementStyle* ownerStyle = Owner ? Owner->GetStyle() : nullptr;

  if (IsInFlowBlockLevel(B)) {
    const bool flex = ownerStyle && ownerStyle->Display == TDisplayStyle::dsFlex;
    const TCSSFlexDirection dir = flex ? ownerStyle->GetFlexDirection() : TCSSFlexDirection::fdRow;
    const bool column = dir == TCSSFlexDirection::fdColumn || dir == TCSSFlexDirection::fdColumnReverse;
    // An item in a row that may shrink below its content asks no more room
    // than its min-width, nor more than its max-width: the content
    // overflows it instead.
    TBaseElementStyle* es = e->GetStyle();
    float least = e->GetMinContentWidth();
    if (flex && !column && es)
      least = HasAutomaticMinWidth(*es) ? std::max(e->GetMinWidth(), std::min(least, e->GetMaxWidth()))
                                        : e->GetMinWidth();
    WordWidth = std::max(WordWidth, least + extra);
    MinContentWidth = std::max(MinContentWidth, WordWidth);
    if (flex) {
      const float w = e->GetMaxContentWidth() + extra;
      if (column)
        LineWidth = std::max(LineWidth, w);
      else
        LineWidth += w;
      return true;
    }
    WordWidth = 0;
    LineWidth = std::max(LineWidth, e->HasFlag(nfWidthFromContent) ? e->GetBoxWidth() : e->GetMaxContentWidth() + extra);
    LineWidth = std::max(LineWidth, FloatWidth);
    MaxContentWidth = std::max(MaxContentWidth, LineWidth);
    LineWidth = FloatWidth = 0;
    return true;
  }
  const bool floats = (B->Flags & lbOutOfFlow) && Floats(e);
  if ((B->Flags & lbOutOfFlow) && !floats) return true;

  // A tab that jumps to a stop has its advance in the jump.
  bool jumped = false;
  if (B->Flags & lbTab) {
    const float before = LineWidth;
    LineWidth = std::max(WordWidth, NextTabStop(B, nullptr, LineWidth));
    jumped = LineWidth > before;
  }
  float w, m;
  // A folded space is a piece of its own after the word: the line may
  // break after it, not before it.
  const float space = B->GetSpaceAfterWidth();
  TBaseElementStyle* es = e ? e->GetStyle() : nullptr;
  if (isText || !es || !IsAtomicInline(es->Display)) {
    w = B->GetWidth();
    // A block of several words: the first one joins what comes before it.
    m = Words ? Words->First : w - space;
    // A word broken only where it would overflow (overflow-wrap: break-word)
    // keeps its whole width as the minimum.
    if (es && ((es->WordBreak == TCSSWordBreak::wbBreakWord && es->WordWrap != TCSSWordWrap::wwBreakWord) ||
               es->WordBreak == TCSSWordBreak::wbBreakAll) &&
        (es->WhiteSpace == TWhiteSpace::wsNormal || es->WhiteSpace == TWhiteSpace::wsPreLine ||
         es->WhiteSpace == TWhiteSpace::wsPreWrap))
      m = 0;
  } else {
    const float minW = e->GetMinContentWidth(), maxW = e->GetMaxContentWidth();
    w = std::max(minW, maxW) + extra;
    m = minW + extra;
  }
  if (jumped) w = m = 0;
  if (floats) {
    FloatWidth += std::max(w, e->GetMaxContentWidth() + extra);
    LineWidth += w;
    return true;
  }
  LineWidth += w;
  const TWhiteSpace ws = ownerStyle ? ownerStyle->WhiteSpace : TWhiteSpace::wsNormal;
  if (ws == TWhiteSpace::wsNowrap || ws == TWhiteSpace::wsPre) {
    WordWidth += Words ? w : m + space;
    return true;
  }
  const bool breaks = ((B->Flags & lbBreakBefore) && !(q && (q->Flags & lbNoBreakAfter))) ||
                      (q && (q->Flags & lbBreakAfter) && !(B->Flags & lbNoBreakBefore));
  // Text under pre (in an owner that wraps) breaks no line at the spaces
  // folded into its blocks: a block is one piece, spaces and all.
  const bool whole = isText && es && es->WhiteSpace == TWhiteSpace::wsPre;
  if (whole) m = w;
  if (breaks) {
    MinContentWidth = std::max(MinContentWidth, WordWidth);
    WordWidth = m;
  } else {
    WordWidth += m;
  }
  if (whole) return true;
  if (Words) {
    // The line may break at each space between the words: the others stand
    // alone, and the last one joins what comes after it.
    MinContentWidth = std::max({MinContentWidth, WordWidth, Words->Space, Words->Widest});
    WordWidth = space > 0 ? space : Words->Last;
  } else if (space > 0) {
    MinContentWidth = std::max(MinContentWidth, WordWidth);
    WordWidth = space;
  }
  return true;
}

void TFlow::Finish() {
  for (THtLineBlock* b = LastBlock; b && b != FirstBlock; b = b->Previous) {
    if ((b->Flags & lbOutOfFlow) || IsInlineEdge(b)) continue;
    if (!(b->Flags & lbCollapsedSpace)) break;
    WordWidth -= b->GetWidth();
    LineWidth -= b->GetWidth();
    b->Flags |= lbSkipped;
    b->SetWidth(0);
  }
  MinContentWidth = std::max(MinContentWidth, WordWidth);
  LineWidth = std::max(LineWidth, FloatWidth);
  MaxContentWidth = std::max(MaxContentWidth, LineWidth);
  TBaseElementStyle* s = Owner ? Owner->GetStyle() : nullptr;
  float width;
  if (Floats(Owner) && DeclaredWidth(s, width)) MaxContentWidth = std::min(MaxContentWidth, width);
  if (Owner && Owner->IsReplaced() && DeclaredWidth(s, width)) {
    MaxContentWidth = std::min(MaxContentWidth, width);
    MinContentWidth = std::min(MinContentWidth, width);
  }
}

void TFlow::IncludeRect(const TRectF& R) {
  Bounds.Left = std::min(Bounds.Left, std::trunc(R.Left));
  Bounds.Top = std::min(Bounds.Top, std::trunc(R.Top));
  Bounds.Right = std::max(Bounds.Right, std::ceil(R.Right));
  Bounds.Bottom = std::max(Bounds.Bottom, R.Bottom);
}

namespace {

// Whether a record made in layout epoch Epoch stands in this pass.
bool KeepsStyleReads(const TLayoutContext& Ctx, uint32_t Epoch) {
  return Epoch != 0 && Ctx.KeepLayouts && !Ctx.Paged && Epoch == Ctx.LayoutEpoch;
}

}  // namespace

TFlow::TStyleReads& TFlow::ReadsOf(TBaseElementStyle& Style) {
  if (!Style.LayoutReads) Style.LayoutReads = std::make_unique<TStyleReads>();
  return static_cast<TStyleReads&>(*Style.LayoutReads);
}

void TFlow::ReloadBoxMetrics() {
  TElement& e = *Owner;
  TBaseElementStyle* s = e.GetStyle();
  if (!s || e.HasFlag(nfVerticalWriting)) {
    e.UpdateBoxMetrics();
    return;
  }
  const TLayoutContext& ctx = e.GetLayoutContext();
  TStyleReads& r = ReadsOf(*s);
  // The horizontal margins come from the style where UpdateBoxMetrics
  // takes them from it.
  const TDisplayStyle d = s->Display;
  const bool margins = (s->SummaryFlags & 2) && !(s->PercentFlags & 2) && d != TDisplayStyle::dsTableRow &&
                       d != TDisplayStyle::dsTableRowGroup && d != TDisplayStyle::dsTableCell;
  if (KeepsStyleReads(ctx, r.MetricsEpoch)) {
    if (margins) {
      e.MarginLeft = r.MarginLeft;
      e.MarginRight = r.MarginRight;
    }
    e.PaddingTop = r.PaddingTop, e.PaddingRight = r.PaddingRight;
    e.PaddingBottom = r.PaddingBottom, e.PaddingLeft = r.PaddingLeft;
    e.BorderTop = r.BorderTop, e.BorderRight = r.BorderRight;
    e.BorderBottom = r.BorderBottom, e.BorderLeft = r.BorderLeft;
    return;
  }
  const uint32_t reads = ctx.ViewportReads;
  e.UpdateBoxMetrics();
  r.MetricsEpoch = ctx.CountViewportReads && ctx.ViewportReads == reads ? ctx.LayoutEpoch : 0;
  r.MarginLeft = e.MarginLeft, r.MarginRight = e.MarginRight;
  r.PaddingTop = e.PaddingTop, r.PaddingRight = e.PaddingRight;
  r.PaddingBottom = e.PaddingBottom, r.PaddingLeft = e.PaddingLeft;
  r.BorderTop = e.BorderTop, r.BorderRight = e.BorderRight;
  r.BorderBottom = e.BorderBottom, r.BorderLeft = e.BorderLeft;
}

TVAlign TFlow::OwnerVerticalAlign() {
  TBaseElementStyle* s = Owner->GetStyle();
  TStyleReads& r = ReadsOf(*s);
  const TLayoutContext& ctx = Owner->GetLayoutContext();
  if (KeepsStyleReads(ctx, r.AlignEpoch)) return r.VAlign;
  r.VAlign = s->GetVerticalAlign();
  r.AlignEpoch = ctx.LayoutEpoch;
  return r.VAlign;
}

TElement* TFlow::FindChildAtX(int32_t Line, float XPos) {
  if (!Owner) return nullptr;
  TElement* best = nullptr;
  float bestDistance = 10000;
  for (int32_t i = 0, n = Owner->GetCount(); i < n; ++i) {
    TElement* c = Owner->GetChildElement(i);
    if (!c || !c->IsVisible()) continue;
    if (TBaseElementStyle* s = c->IsTextNode() ? nullptr : c->GetStyle()) {
      using enum TElementPosition;
      if (s->Position == epAbsolute || s->Position == epFixed || s->Position == epRunning) continue;
    }
    const int32_t first = c->GetFirstLine();
    if (Line < first || Line > c->GetLastLine()) continue;
    TRectF r{};
    c->GetLineRect(Line - first, r);
    const float distance = XPos < r.Left ? r.Left - XPos : XPos > r.Right ? XPos - r.Right : 0;
    if (distance < bestDistance) {
      best = c;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

void TFlow::MoveLine(int32_t Line, float DY, float DX) {
  if (Line < 0 || Line >= GetLineCount()) return;
  for (THtLineBlock* b = Lines[size_t(Line)].FirstBlock; b && b->LineIndex == Line; b = b->Next) {
    b->X += DX;
    b->Y += DY;
    if (!(b->Flags & lbText) && !IsInlineEdge(b) && b->Element) b->Element->OffsetBoxRect(DX, DY);
  }
}

float TFlow::NextTabStop(THtLineBlock* Tab, THtLineBlock* Last, float XPos) {
  float stop = 0;
  bool found = false;
  WString keyword;
  if (TabStops) {
    TCSSTokenSequence cursor(TabStops->Tokens);
    for (; cursor.Current; cursor.Advance(1)) {
      const TCSSToken& t = *cursor.Current;
      if (t.TokenType == TCSSTokenType::ctIdent) {
        keyword = t.Text;
        if (t.Text == u"decimal") DecimalTabPending = true;
        continue;
      }
      TMeasure m;
      m.Init(Owner ? Owner->GetStyle() : nullptr);
      m.SetFromTokens(cursor);
      stop = m.ToPixels();
      if (RoundEven(stop) > XPos) {
        found = true;
        break;
      }
    }
  }
  if (!found && Owner && Owner->GetStyle()) {
    TMeasure interval;
    Owner->GetStyle()->GetTabIntervalMeasure(interval);
    const float step = interval.IsAuto() ? 0 : interval.ToPixels();
    if (step >= 2) stop = (std::trunc((XPos - 1) / step) + 1) * step;
  }
  const bool right = AsciiEqualsIgnoreCase<WChar>(keyword, u"right");
  const bool center = AsciiEqualsIgnoreCase<WChar>(keyword, u"center");
  if (!right && !center) return std::max(XPos, stop);
  float w = 0;
  for (THtLineBlock* b = Tab ? Tab->Next : nullptr; b && !(b->Flags & lbTab); b = b->Next) {
    if (!(b->Flags & (lbOutOfFlow | lbSkipped))) w += b->GetWidth();
    if (b == Last) break;
  }
  if (center) w /= 2;
  return std::max(XPos, RoundEven(stop) - w);
}

}  // namespace ht
