// Line breaking: the flow's chain of blocks is cut into lines that fit the
// available width beside the floats, honouring break opportunities, the
// white-space modes, word-break (splitting words by characters or at
// hyphenation points), tabs, in-line floats, atomic inline boxes and
// block-level boxes that take a line of their own; each line is then
// placed. Columns are filled afterwards, and vertical writing is laid out
// horizontally and transposed at the end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_text.h"
#include "css/htmlcss_floats.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow_util.h"
#include "render/htmldraw_layout_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

using enum TWhiteSpace;
using enum TCSSWordBreak;
using enum TDisplayStyle;

bool Wraps(TWhiteSpace W) { return W == wsNormal || W == wsPreLine || W == wsPreWrap; }

bool SplitsWords(TCSSWordBreak W) { return W == wbBreakWord || W == wbBreakAll || W == wbHyphens; }

// The white-space mode deciding whether a line may break beside a block.
TWhiteSpace EffectiveWhiteSpace(const THtLineBlock* B) {
  TElement* e = B->Element;
  if (!e) return wsNormal;
  if (e->IsTextNode() && e->HasFlag(nfLineBreak)) return wsPreLine;
  if (B->IsText() || e->IsTextNode()) return WhiteSpaceOf(e);
  TBaseElementStyle* s = e->GetStyle();
  if (!s) return wsNowrap;
  const TDisplayStyle d = s->Display;
  return d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable ? s->WhiteSpace
                                                                                                  : wsNowrap;
}

// The word-break a block's words break by: text that may not wrap there
// (nowrap, pre) keeps its words whole whatever word-break says.
TCSSWordBreak SplittingOf(const THtLineBlock* B) {
  return Wraps(EffectiveWhiteSpace(B)) ? WordBreakOf(B->Element) : wbNormal;
}

bool IsAtomicInline(const THtLineBlock* B) {
  TElement* e = B->Element;
  if (B->IsText() || !e || e->IsTextNode() || !e->GetStyle()) return false;
  const TDisplayStyle d = e->GetStyle()->Display;
  return d == dsInlineBlock || d == dsTableCell || d == dsInlineFlex || d == dsInlineTable;
}

// The last block of an element whose column breaks after it: an inline
// element's end edge or a box. Its text and start edge carry the same style
// but end nothing.
bool InElement(const THtLineBlock* B, TElement* E) {
  return B && B->Element && (B->Element == E || B->Element->IsDescendantOf(E));
}

// Paged layout: the element inside Owner's flow that starts (Before) or
// ends at block B and forces a page break there; nullptr when none does.
TElement* ForcedPageBreakAt(THtLineBlock* B, TElement* Owner, bool Before) {
  if (!B || (B->Flags & (lbSkipped | lbOutOfFlow))) return nullptr;
  for (TElement* e = B->Element; e && e != Owner; e = e->GetParentElement()) {
    if (Before ? InElement(B->Previous, e) : InElement(B->Next, e)) break;
    // A text reads its parent's style: the break belongs to the parent.
    if (e->IsTextNode()) continue;
    if (TBaseElementStyle* s = e->GetStyle())
      if ((Before ? s->GetPageBreakBefore() : s->GetPageBreakAfter()) == TCSSPageBreak::pbAlways) return e;
  }
  return nullptr;
}

// Takes the forced break of E when the page holds content already: E is
// marked, and the pager breaks the page there.
bool TakeForcedBreak(TElement& E, bool Before, bool HasContent) {
  const TNodeFlag done = Before ? nfBreakBeforeDone : nfBreakAfterDone;
  if (E.HasFlag(done)) return true;
  if (!HasContent) return false;
  E.SetFlag(done, true);
  return true;
}

bool BreaksColumnAfter(const THtLineBlock* B) {
  TElement* e = B->Element;
  if (!e || B->IsText() || e->IsTextNode() || !e->GetStyle()) return false;
  if ((B->Flags & (lbInlineStart | lbInlineEnd)) == lbInlineStart) return false;
  const TCSSValue* v = e->GetStyle()->FindValue(cssprop::BreakAfter);
  return v && !v->Tokens.empty() && v->Tokens[0].Code == uint32_t(TCSSBreakAfter::cbaColumn);
}

// Text ending in a soft hyphen: a line broken after it shows a hyphen.
bool EndsWithSoftHyphen(const THtLineBlock* B) {
  if (!B->IsText() || !B->Element || B->Len <= 0) return false;
  const WStringView s = B->Element->Content;
  const size_t end = size_t(B->Start - 1 + B->Len);
  return end >= 1 && end <= s.size() && s[end - 1] == 0x00AD;
}

THtLineBlock* NextUnskipped(THtLineBlock* B) {
  while (B && (B->Flags & lbSkipped)) B = B->Next;
  return B;
}

// The margins at the end of F's content that meet its owner's bottom edge:
// the last box's, and the box's above it through an empty last box.
// Plain: the lines stand in one column of horizontal text.
void CollapseEndMargins(TFlow& F, bool Plain) {
  std::vector<THtLineInfo>& Lines = F.Lines;
  TElement* Owner = F.Owner;
  THtLineInfo& lastLine = Lines.back();
  TElement* e = lastLine.FirstBlock->Element;
  TFlowLineLinks links;
  Owner->GetFlowLineLinks(links);
  const float marginBefore = Owner->MarginBottom, boxBottomBefore = Owner->BoxRect.Bottom;
  const float amount = float(e->CollapseBottomMargin(links));
  if (amount == 0) {
    // No margin goes through, but the content still ends at the last box's
    // margin edge, not at the lowest box: a negative margin may have pulled
    // that edge above its line's top (which holds no less than nothing) or
    // above the boxes before it.
    if (!Plain) return;
    const float height = e->GetBoxHeight();
    F.ContentHeight = std::min(F.ContentHeight, lastLine.Top + (height < 0 ? height : lastLine.Height + lastLine.ExtraBelow));
    return;
  }
  // The content ends at the box's border edge (the line holds no more than
  // a box of negative height leaves).
  float end = lastLine.Top + e->GetBoxHeight() - amount;
  // An empty box lets the bottom margin of the box above it through too.
  if (amount > 0 && Lines.size() >= 2 && e->ContentHeight == 0 && e->MarginTop >= 0 && e->CanCollapseMargin(0) &&
      e->CanCollapseMargin(2)) {
    THtLineInfo& above = Lines[Lines.size() - 2];
    TElement* p = above.HoldsBlock && above.FirstBlock ? above.FirstBlock->Element : nullptr;
    if (p && p->MarginBottom > 0) {
      const float through = float(p->CollapseBottomMargin(links));
      if (through > 0) end = std::min(end, above.Top + p->GetBoxHeight() - through);
    }
  }
  const float shrink = lastLine.Top + lastLine.Height - end;
  lastLine.Height = std::max(0.0f, end - lastLine.Top);
  F.ContentHeight -= shrink;
  // A minimum height that makes the box taller than its content keeps the
  // margins from going through its bottom: they are dropped.
  if (shrink > 0 && Owner->GetMinHeight() > F.ContentHeight) {
    Owner->MarginBottom = marginBefore;
    Owner->BoxRect.Bottom = boxBottomBefore;
  }
}

}  // namespace

// The working state of one breaking run.
struct TFlow::TBreaker {
  TFlow& F;
  TElement* Owner;
  TBaseElementStyle* OwnerStyle;
  TWhiteSpace WhiteSpace = wsNormal;
  TCSSWritingMode WritingMode = TCSSWritingMode::wmHorizontalTB;
  const THtLanguage* Language = nullptr;
  int32_t Columns = 1, Gap = 0;
  int32_t Available = 0;
  float LeftFloat = 0, RightFloat = 0;
  TLineMetrics Metrics;
  TElement* LastCounted = nullptr;
  bool HasContent = false, NestedFlow = false;
  float FloatTop = -1e30f;
  bool Result = false;
  // Where the walk over a text's runs stands: the record that starts at
  // RunStart of RunText. Blocks of several words are cut in text order, so
  // the walk mostly moves on.
  TTextElement* RunText = nullptr;
  int32_t RunRecord = 0, RunStart = 1;
  // Texts that got blocks out of text order.
  std::vector<TTextElement*> Unordered;

  explicit TBreaker(TFlow& AFlow) : F(AFlow), Owner(AFlow.Owner), OwnerStyle(AFlow.Owner->GetStyle()) {}

  void AvailableWidth(bool WithFloats) {
    float lost = 0;
    LeftFloat = RightFloat = 0;
    if (TBlockFloats* floats = WithFloats ? Owner->FindBlockFloats() : nullptr) {
      const float free = floats->GetAvailableWidth(LeftFloat, RightFloat, Metrics.GetLineHeight(), F.Y);
      lost = RoundEven(Owner->ContentWidth - free);
    }
    const bool vertical = WritingMode != TCSSWritingMode::wmHorizontalTB;
    int64_t b = RoundCoord(vertical ? Owner->ContentHeight : Owner->ContentWidth);
    if (Columns >= 2) b = std::max<int64_t>(0, (b - int64_t(Columns - 1) * Gap) / Columns);
    Available = int32_t(std::clamp<int64_t>(b - RoundCoord(lost), 0, INT32_MAX));
  }

  void StartLine() {
    F.GetCurrentLine() = THtLineInfo{};
    HasContent = NestedFlow = false;
    Metrics = TLineMetrics{};
    LastCounted = nullptr;
    AvailableWidth(true);
  }

  // Counts a block once per run of blocks of its element.
  void Count(THtLineBlock* B) {
    if (LastCounted == B->Element) return;
    if (F.CountBlockMetrics(F.GetCurrentLine(), B, Metrics)) LastCounted = B->Element;
  }

  // A float placed on a line widens what its formatting context needs.
  void UpdateContextExtents(TElement* E) {
    auto* root = dynamic_cast<TElement*>(E->GetFormattingContextRoot());
    if (!root || !root->GetFlow()) return;
    TFlow& flow = *root->GetFlow();
    const float need = std::ceil(E->GetMinContentWidth() + E->GetHorzPadding() + E->GetHorzMarginBorder());
    flow.MinContentWidth = std::max(flow.MinContentWidth, need);
  }

  // Spaces at a line's end hang past it: they take no width. Returns the
  // new last block of the line.
  THtLineBlock* HangTrailingSpaces(THtLineBlock* L) {
    if (WhiteSpace == wsPre || WhiteSpace == wsPreWrap) {
      if (L->IsBreak()) L->Width = -std::fabs(L->Width);
      return L;
    }
    if (IsCollapsibleSpace(L) && !L->IsBreak()) L->Width = -std::fabs(L->Width);
    // A folded space hangs by leaving the block's width to its word.
    if (L->HasSpaceAfter() && !(L->Flags & lbSpaceHangs)) {
      L->Width -= L->GetSpaceAfterWidth();
      L->Flags |= lbSpaceHangs;
    }
    while (L != F.LastBlock && L->Next) {
      THtLineBlock* n = L->Next;
      if (!(n->Flags & lbSkipped) && !(IsCollapsibleSpace(n) && !n->IsBreak())) break;
      if (!(n->Flags & lbSkipped)) n->Width = -std::fabs(n->Width);
      n->LineIndex = F.LineIndex;
      L = n;
    }
    return L;
  }

  // The record of T's runs that starts at Start, or -1.
  int32_t RecordAt(TTextElement* T, int32_t Start) {
    if (T != RunText || Start < RunStart) {
      RunText = T;
      RunRecord = 0;
      RunStart = 1;
    }
    const int32_t n = T->Runs.RecordCount();
    while (RunRecord < n && RunStart < Start) {
      const TTextRunInfo& r = T->Runs.Record(RunRecord);
      RunStart += r.Len + ((r.RunFlags & TTextRuns::kSpaceAfter) ? 1 : 0);
      ++RunRecord;
    }
    return RunRecord < n && RunStart == Start ? RunRecord : -1;
  }

  // Cuts C, a block of several words (lbWords) that does not fit beside X,
  // at a folded space: after the last word that fits, or after its first
  // word when none does and the line has no earlier place to break
  // (BreakBefore false). C keeps the words before the cut, which fit as
  // blocks of a word each would; a new block with the rest follows it in
  // the chain.
  void CutWords(THtLineBlock* C, float X, bool BreakBefore) {
    TElement* e = C->Element;
    if (!e || !e->IsTextNode()) return;
    auto* t = static_cast<TTextElement*>(e);
    int32_t r = RecordAt(t, C->Start);
    if (r < 0) return;
    const int32_t end = C->Start + C->Len, records = t->Runs.RecordCount();
    const float space = t->Runs.SpaceMeasure;
    int32_t at = C->Start, words = 0;
    float head = 0;  // the width of the words that fit, the folded spaces after them included
    for (; r < records; ++r) {
      const TTextRunInfo& w = t->Runs.Record(r);
      if (at + w.Len >= end) break;  // the last word
      // (the test the breaker makes of a block of one word that fits)
      const float with = head + (w.Measure[0] + space);
      if ((with - space) + X - 0.5f > float(Available) && (words > 0 || BreakBefore)) break;
      head = with;
      at += w.Len + 1;
      ++words;
      if (with - space + X - 0.5f > float(Available)) break;  // a first word wider than the line
    }
    if (words == 0 || at >= end) return;
    CutJoined(t, C, at, head);
  }

  // Cuts C, a block of several words of T, before the word at At: C keeps
  // the words before it, Head wide with their folded spaces, and a new
  // block with the rest follows it in the chain.
  void CutJoined(TTextElement* T, THtLineBlock* C, int32_t At, float Head) {
    THtLineBlock* nb = T->AddTailBlock(C, At, Head, true);
    if (Unordered.empty() || Unordered.back() != T) Unordered.push_back(T);
    if (F.LastBlock == C) F.LastBlock = nb;
    F.ForgetContentBlock();
    C->Len = At - 1 - C->Start;
    C->Width = Head;
    C->Flags = (C->Flags & ~(lbNoBreakAfter | lbSpaceHangs)) | lbBreakAfter | lbSpaceAfter;
  }

  // A line that must end before Stop, whose latest break between blocks
  // is after BreakAt (null: none on the line, which starts at LineStart),
  // may end later, inside a block of several words placed whole after
  // BreakAt: after all its words but the last, where nothing between the
  // block's end and Stop allowed a break ("(see section NAME)," whose
  // last word fits but not the "),"). Answers that block, cut there, or
  // null when there is none.
  THtLineBlock* BreakInsideJoined(THtLineBlock* BreakAt, THtLineBlock* Stop, THtLineBlock* LineStart) {
    if (!Stop || Stop == LineStart) return nullptr;
    for (THtLineBlock* b = Stop->Previous; b && b != BreakAt; b = b == LineStart ? nullptr : b->Previous) {
      if (b->Flags & (lbSkipped | lbOutOfFlow)) continue;
      if (!(b->Flags & lbWords) || !Wraps(EffectiveWhiteSpace(b)) || !b->Element || !b->Element->IsTextNode())
        continue;
      auto* t = static_cast<TTextElement*>(b->Element);
      int32_t r = RecordAt(t, b->Start);
      if (r < 0) return nullptr;
      const int32_t end = b->Start + b->Len, records = t->Runs.RecordCount();
      const float space = t->Runs.SpaceMeasure;
      int32_t at = b->Start, words = 0;
      float head = 0;
      for (; r < records; ++r) {
        const TTextRunInfo& w = t->Runs.Record(r);
        if (at + w.Len >= end) break;  // the last word
        head += w.Measure[0] + space;
        at += w.Len + 1;
        ++words;
      }
      if (words == 0 || at >= end) return nullptr;
      CutJoined(t, b, at, head);
      return b;
    }
    return nullptr;
  }

  // Breaks the word C at the last hyphenation point that fits; the last
  // block of the line, or null when the line is to end before C.
  THtLineBlock* Hyphenate(TTextElement* T, THtLineBlock* C, THtLineBlock* LineStart) {
    std::vector<int32_t> positions;
    const WString word = C->GetText();
    Language->Hyphenate(word, positions);
    if (positions.empty()) return C == LineStart ? C : nullptr;
    const float room = float(Available) - (T->Font ? T->Font->SpaceWidth : 0);
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
      const int32_t p = *it;
      if (p <= 1 || p > C->Len) continue;
      if (T->MeasureText(T->DisplayText, C->Start, p - 1) + F.X <= room) {
        T->SplitBlock(C, p - 1);
        C->Flags |= lbHyphen;
        return C;
      }
    }
    return C == LineStart ? C : nullptr;
  }
};

void TFlow::ReserveLines(bool Wraps, float Available, int32_t Columns, TCSSWritingMode Mode, size_t Blocks) {
  // Every line but the last holds more than the width less the widest
  // piece that cannot break, so the longest unbroken line, spread over
  // lines of that much, bounds the count; it holds only where pieces are
  // narrow beside the width (not for long words, nowrap or a pre line,
  // whose maximum-content width says little about their lines). Floats
  // and forced breaks may make more lines: the list then grows as before.
  const double room = double(Available) - double(MinContentWidth);
  if (!Wraps || Columns >= 2 || Mode != TCSSWritingMode::wmHorizontalTB || !(Available > 0) ||
      !(room * 2 >= double(Available)) || !(MaxContentWidth > Available))
    return;
  const double bound = double(MaxContentWidth) / room + 2;
  // Only a hint: an extreme width (or the unknown count of a joined block)
  // reserves no more than a very long paragraph needs; the list grows on.
  constexpr double kMaxReserve = double(1 << 20);
  if (!(bound >= 0)) return;
  const size_t estimate = size_t(std::min({bound, double(Blocks), kMaxReserve}));
  if (Lines.capacity() < estimate) Lines.reserve(estimate);
}

bool TFlow::BreakLines() {
  if (!Owner) return false;
  TBreaker k(*this);
  TEmptyBlockRun emptyRun(*this);
  TBaseElementStyle* os = k.OwnerStyle;
  X = float(TextIndent);
  Y = 0;
  TabStops = os ? os->FindValueInherited(cssprop::TabStops, true) : nullptr;
  LineIndex = 0;
  THtLineBlock* cur = NextUnskipped(StartBlock);
  FirstPlacedBlock = cur;
  ResumeBlock = nullptr;
  ContentHeight = 0;
  if (os) {
    k.WhiteSpace = os->WhiteSpace;
    k.WritingMode = os->GetWritingMode();
    k.Columns = Owner->GetUsedColumnCount();
    if (k.Columns >= 2) {
      TMeasure gap;
      os->GetColumnGapMeasure(gap);
      k.Gap = std::max(0, os->Present.test(cssprop::ColumnGap) && !gap.IsAuto() ? RoundCoord(gap.ToPixels())
                                                                                : RoundCoord(os->FontSize));
    }
  }
  Bounds = {400000, 400000, -400000, -400000};
  Bounds.Left = std::min(Bounds.Left, X);
  k.StartLine();
  if (os && os->WordBreak == wbHyphens) {
    std::string lang;
    Owner->GetLanguage(lang);
    k.Language = &THtLanguage::GetLanguage(Utf8ToWide(lang.empty() ? std::string("en") : lang));
  }
  // Widths an earlier run stretched (justification) or hung are undone.
  const bool justify = os && os->GetTextAlignment() == THAlign::thJustify;
  size_t blocks = 0, boxes = 0;
  bool joined = false;
  // The look of the text whose blocks come now: read once per text.
  const TTextElement* looked = nullptr;
  TTextLook look;
  // Levels count only in a paragraph with right-to-left text, a
  // right-to-left direction or an inline of a direction of its own.
  bool bidi = false;
  for (THtLineBlock* b = StartBlock; b; b = b->Next) {
    ++blocks;
    b->BidiLevel = 0;
    if (b->RunKind == TRunKind::rkRightToLeft ||
        ((b->Flags & lbInlineStart) && !(b->Flags & lbInlineEnd) && b->Element &&
         (b->Element->HasAttribute(u"dir") || b->Element->Tag == u"bdi")))
      bidi = true;
    if (b->Flags & lbWords) joined = true;
    if (IsInFlowBlockLevel(b) && !(b->Flags & lbSkipped)) ++boxes;
    if (b->Width < 0) b->Width = -b->Width;
    if (b->Flags & lbSpaceHangs) {
      b->Flags &= ~lbSpaceHangs;
      b->Width += b->GetSpaceAfterWidth();
    }
    if ((b->Flags & lbHyphen) && EndsWithSoftHyphen(b)) b->Flags &= ~lbHyphen;
    if (b->Flags & lbStretched) {
      // Text that justification widened beside an ideograph.
      b->Flags &= ~lbStretched;
      if (auto* t = dynamic_cast<TTextElement*>(b->Element)) {
        if (t != looked) look = t->Look(), looked = t;
        b->Width = t->MeasureText(t->DisplayText.view(), b->Start, b->Len, look) + b->GetSpaceAfterWidth();
      }
      continue;
    }
    if (!justify || !(b->Flags & lbWhiteSpace) || !(b->Flags & lbText)) continue;
    auto* t = dynamic_cast<TTextElement*>(b->Element);
    if (!t || !t->Font || t->Font->SizePx == 0) continue;
    if (t != looked) look = t->Look(), looked = t;
    const float space = look.LetterSpacing + t->Font->SpaceWidth + look.WordSpacing;
    if (b->Flags & lbTab)
      b->Width = float(b->Len) * TTextElement::kTabWidth;
    else if (b->Flags & lbCollapsedSpace)
      b->Width = space;
    else if (!b->IsBreak())
      b->Width = float(b->Len) * space;
  }

  RightToLeft = BaseRightToLeft(Owner, FirstBlock ? FirstBlock : StartBlock);
  if (bidi || RightToLeft) ResolveBidi();

  const bool wraps = Wraps(k.WhiteSpace);
  // A block of several words may make several lines: the blocks bound
  // nothing then.
  ReserveLines(wraps, float(k.Available), k.Columns, k.WritingMode, joined ? SIZE_MAX : blocks);
  // Every block-level box in flow holds a line of its own: a body of many
  // thousand paragraphs gets its list at its size, not doubled into up to
  // twice that by its last growth.
  if (boxes > 1 && Lines.capacity() < size_t(LineIndex) + boxes + 1) Lines.reserve(size_t(LineIndex) + boxes + 1);
  const bool tabsOn = TabStops || (os && os->Present.test(cssprop::TabInterval));
  THtLineBlock* lineStart = cur;
  THtLineBlock* breakCand = nullptr;
  THtLineBlock* splitCand = nullptr;
  THtLineBlock* prev = nullptr;
  float prevTabEnd = -1;
  // Paged layout: forced page breaks at elements on lines end the line
  // there; the page that follows starts without content.
  TLayoutContext* paged = Owner->Document && Owner->Document->LayoutContext.Paged ? &Owner->Document->LayoutContext : nullptr;
  while (cur) {
    enum { kOwn, kNoFit, kAfter } how = kOwn;
    bool pageBreakAfterLine = false;
    TElement* breaksAfter = nullptr;
    // The first block that does not go on the line, when one did not fit.
    THtLineBlock* stop = nullptr;
    THtLineBlock* c = cur;
    THtLineBlock* last = nullptr;
    for (;; c = c->Next) {
      if (!c) {
        last = LastBlock;
        how = kOwn;
        break;
      }
      if (c->Flags & lbSkipped) continue;
      TElement* e = c->Element;
      if (paged)
        if (TElement* f = ForcedPageBreakAt(c, Owner, true)) {
          const bool lineOpen = c != lineStart && k.HasContent;
          if (TakeForcedBreak(*f, true, paged->PageHasContent || lineOpen)) {
            if (lineOpen) {
              how = kOwn;
              last = c->Previous;
              pageBreakAfterLine = true;
              break;
            }
            paged->PageHasContent = false;
          }
        }
      if (IsInFlowBlockLevel(c)) {
        how = kOwn;
        if (c != lineStart && k.HasContent) {
          last = c->Previous;
        } else {
          GetCurrentLine().FirstBlock = c;
          GetCurrentLine().HoldsBlock = true;
          k.NestedFlow = e && e->GetFlow();
          last = c;
        }
        break;
      }
      if (c->Flags & lbOutOfFlow) {
        TBaseElementStyle* s = e ? e->GetStyle() : nullptr;
        if (!s || s->GetFloat() == TFloat::fNone) {
          if (s && s->Position == TElementPosition::epAbsolute) {
            c->X = 0;
            c->Y = Y + GetCurrentLine().Height;
            ToContainingBlock(e, c->X, c->Y);
          } else {
            c->X = X;
            c->Y = Y;
          }
        } else if (!(c->Flags & lbPlaced)) {
          if (paged && paged->FloatsToNextPage && c != lineStart && k.HasContent &&
              std::binary_search(paged->FloatsToNextPage->begin(), paged->FloatsToNextPage->end(),
                                 static_cast<const void*>(e))) {
            // A float that goes to the next page ends the line before it.
            how = kOwn;
            last = c->Previous;
            pageBreakAfterLine = true;
            break;
          }
          c->X = X;
          c->Y = std::max(k.FloatTop, Y);
          e->OffsetBoxRect(c->X - e->BoxRect.Left, c->Y - e->BoxRect.Top);
          e->LayoutVertical();
          c->Flags |= lbPlaced;
          if (float(k.Available) - X < c->Width) c->Y = std::max(Y + k.Metrics.GetLineHeight(), c->Y);
          TFlowLineLinks links;
          Owner->GetFlowLineLinks(links);
          e->PositionElement(&links);
          const float relTop = s->Position == TElementPosition::epRelative ? RelativeOffsetY(*s) : 0.0f;
          k.FloatTop = std::max(k.FloatTop, c->Y - relTop);
          k.UpdateContextExtents(e);
          k.AvailableWidth(true);
          if (X > float(k.Available) && wraps && (breakCand || splitCand)) {
            how = kAfter;
            stop = c;
            cur = c;
            break;
          }
        }
        continue;
      }
      if (c->IsBreak()) {
        if (!k.HasContent && k.LastCounted != e) k.Count(c);
        last = c;
        how = kOwn;
        break;
      }
      if (prev) {
        const bool possible = ((prev->Flags & lbBreakAfter) && EffectiveWhiteSpace(prev) != wsNowrap) ||
                              ((c->Flags & lbBreakBefore) && EffectiveWhiteSpace(c) != wsNowrap) ||
                              // Two boxes side by side may wrap between them.
                              (IsAtomicInline(prev) && IsAtomicInline(c) && EffectiveWhiteSpace(prev) != wsNowrap &&
                               EffectiveWhiteSpace(c) != wsNowrap);
        if (possible && !(prev->Flags & lbNoBreakAfter) && !(c->Flags & lbNoBreakBefore)) breakCand = prev;
      }
      const TCSSWordBreak wb = SplittingOf(c);
      if ((wb == wbBreakAll || wb == wbHyphens) && c->IsText() && (wb == wbBreakAll || c->Len >= 4)) {
        splitCand = c;
        breakCand = nullptr;
      }
      if (IsAtomicInline(c) && !(c->Flags & lbPlaced)) {
        c->X = X;
        c->Y = Y;
        e->OffsetBoxRect(X - e->BoxRect.Left, Y - e->BoxRect.Top);
        e->LayoutVertical();
        c->Flags |= lbPlaced;
        if (e->GetFlow()) k.NestedFlow = true;
        if (c->Width + X - 0.5f > float(k.Available) && wraps && (breakCand || splitCand)) {
          how = kNoFit;
          stop = c;
          cur = c;
          break;
        }
      }
      if ((c->Flags & lbWords) && wraps && EffectiveWhiteSpace(c) != wsPre &&
          c->GetTextWidth() + X - 0.5f > float(k.Available))
        k.CutWords(c, X, breakCand || splitCand);
      if ((c->Flags & lbTab) && tabsOn) {
        if (prevTabEnd >= 0 && std::fabs(X - prevTabEnd) <= 1e-4f * std::max(1.0f, std::fabs(X))) X += 2;
        if (LineIndex > 0)
          X = NextTabStop(c, LastBlock, X) - c->Width;
        else
          X = NextTabStop(c, LastBlock, X - float(TextIndent)) + float(TextIndent) - c->Width;
        prevTabEnd = c->Width + X;
      } else if (c->GetTextWidth() + X - 0.5f > float(k.Available) && wraps &&
                 (breakCand || splitCand || wb == wbBreakWord)) {
        // (a folded space after a word that fits may hang past the line)
        how = kNoFit;
        stop = c;
        if (!SplitsWords(wb) || breakCand) {
          if (c != lineStart) {
            cur = c->Previous;
            X -= cur->Width;
          } else {
            cur = c;
          }
        } else {
          k.Count(c);
          cur = c;
        }
        break;
      }
      X += c->Width;
      if (!IsInlineEdge(c)) k.HasContent = true;
      if (k.LastCounted != e) {
        const TLineMetrics saved = k.Metrics;
        const float before = k.Metrics.GetLineHeight();
        k.Count(c);
        if (std::fabs(k.Metrics.GetLineHeight() - before) > 1) {
          if (Owner->FindBlockFloats()) k.AvailableWidth(true);
          if (X - c->GetSpaceAfterWidth() - 0.5f > float(k.Available) && wraps && breakCand) {
            X -= c->Width;
            k.Metrics = saved;
            k.AvailableWidth(true);
            how = kNoFit;
            stop = c;
            cur = c;
            break;
          }
        }
      }
      prev = c;
      if (paged && (paged->PageHasContent || k.HasContent))
        if (TElement* f = ForcedPageBreakAt(c, Owner, false)) {
          // The line ends with the element that breaks the page after it.
          breaksAfter = f;
          how = kOwn;
          last = c;
          break;
        }
      if (k.Columns >= 2 && BreaksColumnAfter(c)) {
        // A forced column break ends the line right after the block.
        how = kOwn;
        last = c;
        break;
      }
    }
    if (how != kOwn) {
      // A line that does not fit beside floats may fit lower down (a folded
      // space at its end would hang).
      TBlockFloats* floats = Owner->FindBlockFloats();
      if (how == kNoFit && (k.LeftFloat > 0 || k.RightFloat > 0) && floats) {
        float lw = 0, rw = 0;
        // A search that gives up is taken up again from where it stopped
        // (the search for this line would be, on its next pass).
        const float y = floats->FindFitBelow(Owner, lw, rw, k.Metrics.GetLineHeight(), Y, cur->GetTextWidth() + X);
        if (y > Y) {
          Y = y;
          k.AvailableWidth(true);
          prev = cur == lineStart ? nullptr : cur->Previous;
          continue;
        }
      }
      const TCSSWordBreak wb = SplittingOf(cur);
      if (!SplitsWords(wb)) {
        last = breakCand && (cur != LastBlock || IsAtomicInline(cur)) ? breakCand : cur;
        if (last == breakCand)
          if (THtLineBlock* inside = k.BreakInsideJoined(breakCand, stop, lineStart)) last = inside;
      } else if (breakCand) {
        last = breakCand;
        if (THtLineBlock* inside = k.BreakInsideJoined(breakCand, stop, lineStart)) last = inside;
      } else {
        if (!splitCand && cur->IsText()) splitCand = cur;
        if (!splitCand) {
          last = cur;
        } else {
          while (cur != splitCand && cur != lineStart) {
            cur = cur->Previous;
            if (!(cur->Flags & (lbSkipped | lbOutOfFlow))) X -= cur->Width;
          }
          auto* t = dynamic_cast<TTextElement*>(splitCand->Element);
          if (splitCand->Len <= 1 || !t) {
            last = splitCand == lineStart ? splitCand : splitCand->Previous;
          } else if (WordBreakOf(t) == wbHyphens && k.Language) {
            last = k.Hyphenate(t, splitCand, lineStart);
            if (!last) last = splitCand->Previous;
          } else {
            THtLineBlock* second = t->SplitBlockToFit(splitCand, float(k.Available) - X);
            last = second != splitCand || splitCand == lineStart ? splitCand : splitCand->Previous;
          }
          // A split of the chain's last block made a new last block.
          while (LastBlock && LastBlock->Next) LastBlock = LastBlock->Next;
          ForgetContentBlock();
        }
      }
    }
    if (!last) last = lineStart;
    if (last != LastBlock && EndsWithSoftHyphen(last)) last->Flags |= lbHyphen;
    last = k.HangTrailingSpaces(last);
    bool advanced = false;
    while (last != LastBlock && last->Next && (last->Next->Flags & lbInlineEnd) && !(last->Next->Flags & lbInlineStart)) {
      last = last->Next;
      advanced = true;
    }
    if (advanced) last = k.HangTrailingSpaces(last);

    k.AvailableWidth(false);
    const bool lastLine = last == LastBlock || how == kOwn;
    if (PlaceLine(lineStart, last, lastLine, 0, k.Available, k.Metrics)) k.Result = true;
    if (paged) {
      const bool content = k.HasContent && !GetCurrentLine().HoldsBlock;
      if (TElement* f = breaksAfter ? breaksAfter : ForcedPageBreakAt(last, Owner, false))
        if (TakeForcedBreak(*f, false, paged->PageHasContent || content)) pageBreakAfterLine = true;
      if (pageBreakAfterLine)
        paged->PageHasContent = false;
      else if (content)
        paged->PageHasContent = true;
    }
    ResumeBlock = last->Next;
    if (last == LastBlock || !last->Next) break;
    cur = lineStart = last->Next;
    X = 0;
    breakCand = splitCand = prev = nullptr;
    prevTabEnd = -1;
    NewLine();
    k.StartLine();
  }
  Lines.resize(size_t(LineIndex) + 1);
  for (TTextElement* t : k.Unordered) t->LineBlocks.SortByStart();
  if (k.Columns >= 2) {
    const std::vector<float>* ends = nullptr;
    if (paged && paged->ColumnPageEnds) {
      const auto& all = *paged->ColumnPageEnds;
      const void* key = Owner;
      auto it = std::lower_bound(all.begin(), all.end(), key,
                                 [](const TLayoutContext::TColumnPageEnds& A, const void* K) { return A.Owner < K; });
      if (it != all.end() && it->Owner == key && !it->Ends.empty()) ends = &it->Ends;
    }
    if (ends)
      FillColumnsToPageEnds(k.Columns, k.Gap, *ends);
    else
      DistributeColumns(k.Columns, k.Gap);
  }
  if (k.WritingMode != TCSSWritingMode::wmHorizontalTB) ApplyWritingMode(k.WritingMode);
  // The bottom margin of a last block-level box collapses through an owner
  // whose height comes from nowhere else.
  THtLineInfo& lastLine = Lines.back();
  if (lastLine.HoldsBlock && lastLine.FirstBlock && lastLine.FirstBlock->Element &&
      !Owner->HasFlag(nfHeightFromContent) && !Owner->HasFlag(nfHeightDefinite))
    CollapseEndMargins(*this, k.Columns < 2 && k.WritingMode == TCSSWritingMode::wmHorizontalTB);
  return k.Result;
}

void TFlow::DistributeColumns(int32_t Columns, int32_t Gap) {
  const int32_t count = GetLineCount();
  float h = RoundEven(ContentHeight / float(Columns));
  const int64_t width =
      (int64_t(RoundCoord(Owner->ContentWidth)) - int64_t(Columns - 1) * Gap) / int64_t(Columns);
  ContentHeight = 0;
  float columnTop = 0, columnX = 0;
  int32_t switches = 0;
  const int32_t firstLine = std::clamp(FirstBlock ? FirstBlock->LineIndex : 0, 0, count - 1);
  // A line holding a block that breaks the column after it sends the next
  // line to the next column.
  auto forcesBreak = [&](int32_t I) {
    for (THtLineBlock* b = Lines[size_t(I)].FirstBlock; b && b->LineIndex == I; b = b->Next)
      if (BreaksColumnAfter(b)) return true;
    return false;
  };
  bool forced = forcesBreak(firstLine);
  for (int32_t i = firstLine + 1; i < count; ++i) {
    THtLineInfo& line = Lines[size_t(i)];
    if ((forced || line.Top - columnTop >= h) && switches < Columns - 1) {
      const THtLineInfo& before = Lines[size_t(i - 1)];
      if (switches == 0) h = RoundEven(before.Top + before.Height + before.ExtraBelow);
      columnTop = RoundEven(line.Top);
      columnX += float(width + Gap);
      ++switches;
    }
    if (switches > 0) {
      MoveLine(i, -columnTop, columnX);
      line.Top -= columnTop;
      line.LeftOffset = RoundCoordDouble(double(line.LeftOffset) + double(columnX));
      if (i + 1 < count) {
        const float bottom = line.Top + columnTop + line.Height + line.ExtraBelow;
        columnTop += Lines[size_t(i + 1)].Top - bottom;
      }
    }
    forced = forcesBreak(i);
    const float bottom = line.Top + line.Height + line.ExtraBelow;
    ContentHeight = std::max(ContentHeight, bottom);
    Bounds.Bottom = ContentHeight;
  }
  const THtLineInfo& first = Lines[size_t(firstLine)];
  ContentHeight = std::max(ContentHeight, first.Top + first.Height + first.ExtraBelow);
}

void TFlow::FillColumnsToPageEnds(int32_t Columns, int32_t Gap, const std::vector<float>& Ends) {
  const int32_t count = GetLineCount();
  if (count <= 0) return;
  const int64_t width =
      (int64_t(RoundCoord(Owner->ContentWidth)) - int64_t(Columns - 1) * Gap) / int64_t(Columns);
  const float step = float(width + Gap);
  auto forcesBreak = [&](int32_t I) {
    for (THtLineBlock* b = Lines[size_t(I)].FirstBlock; b && b->LineIndex == I; b = b->Next)
      if (BreaksColumnAfter(b)) return true;
    return false;
  };
  auto place = [&](int32_t I, float Top, float X) {
    THtLineInfo& line = Lines[size_t(I)];
    MoveLine(I, Top - line.Top, X);
    line.Top = Top;
    line.LeftOffset = RoundCoordDouble(double(line.LeftOffset) + double(X));
    ContentHeight = std::max(ContentHeight, Top + line.Height + line.ExtraBelow);
  };
  const int32_t firstLine = std::clamp(FirstBlock ? FirstBlock->LineIndex : 0, 0, count - 1);
  ContentHeight = 0;
  // Pages with an end: each column is filled down to the page end, then the
  // next; a line that fits in no column left goes to the next page's first
  // column. Lines keep the gaps between them within a column.
  size_t page = 0;
  float pageTop = 0;
  int32_t column = 0;
  bool empty = true, forced = false;
  float next = 0, lastBottom = 0;
  int32_t i = firstLine;
  for (; i < count && page < Ends.size(); ++i) {
    const THtLineInfo& line = Lines[size_t(i)];
    const float height = line.Height + line.ExtraBelow;
    const float gap = i == firstLine ? 0 : std::max(0.0f, line.Top - lastBottom);
    lastBottom = line.Top + height;
    const bool breakHere = forced;
    forced = forcesBreak(i);
    if (breakHere && !empty) {
      if (column + 1 < Columns) {
        ++column;
      } else {
        pageTop = Ends[page++];
        column = 0;
      }
      empty = true;
    }
    float top = 0;
    while (page < Ends.size()) {
      top = empty ? (page == 0 && column == 0 ? line.Top : pageTop) : next + gap;
      if (top + height <= Ends[page] + 0.5f) break;
      if (!empty && column + 1 < Columns) {
        ++column;
      } else {
        pageTop = Ends[page++];
        column = 0;
      }
      empty = true;
    }
    if (page >= Ends.size()) break;
    place(i, top, step * float(column));
    next = top + height;
    empty = false;
  }
  if (i >= count) return;
  // The lines left are balanced over the columns below the last page end.
  const float from = Lines[size_t(i)].Top;
  const THtLineInfo& lastLine = Lines[size_t(count - 1)];
  const float h = RoundEven((lastLine.Top + lastLine.Height + lastLine.ExtraBelow - from) / float(Columns));
  float columnTop = from;
  column = 0;
  forced = false;
  for (int32_t k = i; k < count; ++k) {
    const THtLineInfo& line = Lines[size_t(k)];
    if (k > i && (forced || line.Top - columnTop >= h) && column + 1 < Columns) {
      columnTop = line.Top;
      ++column;
    }
    forced = forcesBreak(k);
    place(k, pageTop + (line.Top - columnTop), step * float(column));
  }
  Bounds.Bottom = ContentHeight;
}

void TFlow::ApplyWritingMode(TCSSWritingMode Mode) {
  const bool rl = Mode == TCSSWritingMode::wmVerticalRL;
  const float lastTop = Lines.back().Top;
  for (THtLineInfo& line : Lines) {
    const int32_t index = int32_t(&line - Lines.data());
    for (THtLineBlock* b = line.FirstBlock; b && b->LineIndex == index; b = b->Next) {
      const float x = b->X, y = b->Y;
      b->X = rl ? lastTop - y : y;
      b->Y = x;
      TElement* e = b->Element;
      if (!b->IsText() && !IsInlineEdge(b) && e && !e->IsTextNode() && !e->HasFlag(nfLinePlaced)) {
        const float w = e->GetBoxWidth(), h = e->GetBoxHeight();
        const float left = rl ? lastTop - e->BoxRect.Top : e->BoxRect.Top, top = e->BoxRect.Left;
        e->BoxRect = {left, top, left + w, top + h};
        e->SetFlag(nfLinePlaced, true);
      }
    }
  }
  Owner->ContentHeight = float(UsedWidth);
  Owner->ContentWidth = ContentHeight;
  const float oldHeight = ContentHeight;
  ContentHeight = float(UsedWidth);
  UsedWidth = RoundCoord(oldHeight);
  MinContentWidth = MaxContentWidth = float(UsedWidth);
}

}  // namespace ht
