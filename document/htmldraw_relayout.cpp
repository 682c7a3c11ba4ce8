// Relayout of one block after a change of its inline content: the editor
// types into a paragraph of a large document without a full layout. The
// block's own flow is built again (horizontal pass of its children) and
// its lines are placed again (its vertical pass) at the place the last full
// layout gave it; when its height comes out different, the blocks after it
// move by the difference and its ancestors grow with it, where that is
// what a whole layout would give (the caller lays the whole document out
// where it may not be). A table cell is laid out by its table (through the
// hook the tables library installs), and the table then moves what
// follows it as a block does.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "css/htmlcss_floats.h"
#include "css/htmlcss_sheet.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_relayout.h"
#include "render/htmldraw_calcstyle.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_layout_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

bool HasFloats(TStyledHTMLNode* N) {
  const TBlockFloats* f = N->FindBlockFloats();
  if (!f) return false;
  return (f->Left && f->Left->GetBottom() > 0) || (f->Right && f->Right->GetBottom() > 0);
}

// A text of blanks that collapse (spaces, tabs, line feeds).
bool IsBlank(TElement* T) {
  auto* t = dynamic_cast<TTextElement*>(T);
  TBaseElementStyle* s = t ? t->GetStyle() : nullptr;
  if (!t || t->IsLineBreak() || !s || (s->WhiteSpace != TWhiteSpace::wsNormal && s->WhiteSpace != TWhiteSpace::wsNowrap))
    return false;
  const WStringView c = t->Content;
  return std::all_of(c.begin(), c.end(), [](WChar ch) { return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r'; });
}

bool CanRelayoutAlone(TElement* Block);

// Every child of Block an inline-level box in normal flow that lays out
// within it, and no generated box beside them.
bool HoldsInlineContentAlone(TElement* Block) {
  if (Block->BeforeElement() || Block->AfterElement()) return false;
  for (int32_t i = 0, n = Block->GetCount(); i < n; ++i) {
    TElement* c = Block->GetChildElement(i);
    if (!c) continue;
    if (c->IsTextNode()) continue;
    TBaseElementStyle* cs = c->GetStyle();
    if (!cs || cs->Display != TDisplayStyle::dsInline || cs->Position != TElementPosition::epStatic ||
        cs->GetFloat() != TFloat::fNone)
      return false;
    if (c->GetCount() > 0 && !CanRelayoutAlone(c) && !(c->GetFlow() == nullptr)) return false;
  }
  return true;
}

// An ordinary block in normal flow whose children are all inline-level
// boxes that lay out within it.
bool CanRelayoutAlone(TElement* Block) {
  TBaseElementStyle* s = Block->GetStyle();
  if (!s || !Block->Style || !Block->GetFlow() || Block->LineBlocks.empty()) return false;
  using enum TDisplayStyle;
  if (s->Display != dsBlock && s->Display != dsListItem) return false;
  if (s->Position != TElementPosition::epStatic || s->GetFloat() != TFloat::fNone) return false;
  if (s->GetOverflowX() != TElementOverflow::eoVisible || Block->IsFlexItem() || Block->GetOverflowData()) return false;
  if (!HoldsInlineContentAlone(Block)) return false;
  for (TStyledHTMLNode* a = Block; a; a = a->StyledParent())
    if (HasFloats(a)) return false;
  return true;
}

// The tables' layout of one cell (HtSetCellRelayout).
TCellRelayout CellRelayout = nullptr;

// A table cell of inline content whose table may lay it out alone.
bool CanRelayoutCell(TElement* Cell) {
  TBaseElementStyle* s = Cell->GetStyle();
  if (!CellRelayout || !s || !Cell->Style || !Cell->GetFlow() || Cell->LineBlocks.empty()) return false;
  if (s->Display != TDisplayStyle::dsTableCell || s->Position != TElementPosition::epStatic ||
      s->GetFloat() != TFloat::fNone || s->GetOverflowX() != TElementOverflow::eoVisible ||
      s->GetOverflowY() != TElementOverflow::eoVisible || Cell->GetOverflowData() || Cell->HasFlag(nfVerticalWriting) ||
      Cell->HasFlag(nfHasOutOfFlow))
    return false;
  return HoldsInlineContentAlone(Cell);
}

// The ordinary block (or table cell) that holds Scope: Scope itself or
// the nearest ancestor through inline elements; null when another kind of
// box comes first.
TElement* HoldingBlock(TElement* Scope) {
  for (TElement* e = Scope; e; e = e->GetParentElement()) {
    if (e->IsTextNode()) continue;
    TBaseElementStyle* s = e->GetStyle();
    if (!s || !e->GetStyleCalculated()) continue;  // new: its parent tells
    using enum TDisplayStyle;
    if (s->Display == dsBlock || s->Display == dsListItem || s->Display == dsTableCell) return e;
    if (s->Display != dsInline) return nullptr;
  }
  return nullptr;
}

// Sibling selectors may let the block's own style reach its siblings.
bool SiblingRules(THtDocument& D) {
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(D.StyleSheet.get()),
                                  static_cast<const TCSSStyleSheet*>(GetDefaultStyleSheet())})
    if (s && (s->HasSiblingRules || s->HasAdjacentRules)) return true;
  return false;
}

// After a change of the children of Parent from First to End (excluded):
// a child whose place among its siblings reads otherwise now (the last
// child is another one, a tag is no longer the only one of its type) may
// match other rules. Those of the run are styled again with it; one
// outside may not be (false), since the run alone is restyled. One walk
// over the children.
//
// Outside the run the styles are asked only where the answer may differ:
// a child whose place reads as first, last, first or only of its type
// now, and those that may have read so before: the elements just before
// and after the run (first and last child), and for each tag of the run
// the first child of that tag after it (first of its type; the only one
// of it, when in the run's place there was none, is the first of its
// tag and reads so now). Every other child kept what it had.
//
// Without first-of-type or only-of-type rules in the sheets, no rule reads
// what the change did to the places by tag of the children outside the
// run: only the first and last child can be others, that is the elements
// just before and after the run, found from its ends without walking the
// other children. (Their stored of-type states, which no rule reads, are
// brought up to date by the next walk of Parent's children.)
bool OfTypeRules(THtDocument& D) {
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(D.StyleSheet.get()),
                                  static_cast<const TCSSStyleSheet*>(GetDefaultStyleSheet())})
    if (s && s->HasOfTypeRules) return true;
  return false;
}

bool StyledChild(TElement* C) {
  return C && !C->IsTextNode() && C->NodeType != THtmlTokenKind::tkComment &&
         C->NodeType != THtmlTokenKind::tkDeclaration;
}

bool ReadEndPlacesAgain(THtDocument& D, TElement* Parent, int32_t First, int32_t End) {
  const int32_t n = Parent->GetCount();
  First = std::clamp(First, 0, n);
  End = std::clamp(End, First, n);
  const auto isElement = [&](int32_t i) {
    ++D.PlaceReads;
    TElement* c = Parent->GetChildElement(i);
    return c && !c->IsTextNode();
  };
  int32_t before = -1, after = n;
  for (int32_t i = First - 1; i >= 0 && before < 0; --i)
    if (isElement(i)) before = i;
  for (int32_t i = End; i < n && after == n; ++i)
    if (isElement(i)) after = i;
  int32_t firstInRun = -1, lastInRun = -1;
  for (int32_t i = First; i < End; ++i)
    if (isElement(i)) {
      if (firstInRun < 0) firstInRun = i;
      lastInRun = i;
    }
  // The run's first element is the first child when none comes before it,
  // the one after the run when the run holds none (and the same for the
  // last). The element before the run keeps its first-child state, the one
  // after it its last-child state.
  const auto differs = [](TElement* c, std::optional<bool> First, std::optional<bool> Last) {
    const TCSSPseudoClasses& s = c->Style->PseudoClassState;
    const bool f = First.value_or(s.Contains(TCSSPseudoClass::pcFirstChild));
    const bool l = Last.value_or(s.Contains(TCSSPseudoClass::pcLastChild));
    return s.Contains(TCSSPseudoClass::pcFirstChild) != f || s.Contains(TCSSPseudoClass::pcLastChild) != l ||
           s.Contains(TCSSPseudoClass::pcOnlyChild) != (f && l);
  };
  const auto styled = [&](int32_t i) {
    TElement* c = i >= 0 && i < n ? Parent->GetChildElement(i) : nullptr;
    return StyledChild(c) && c->Style && c->GetStyleCalculated() ? c : nullptr;
  };
  if (TElement* c = styled(before); c && differs(c, std::nullopt, after == n && lastInRun < 0)) return false;
  if (TElement* c = styled(after); c && differs(c, before < 0 && firstInRun < 0, std::nullopt)) return false;
  for (int32_t i = First; i < End; ++i)
    if (TElement* c = styled(i); c && differs(c, before < 0 && i == firstInRun, after == n && i == lastInRun))
      c->SetStyleCalculated(false);
  return true;
}

bool ReadPlacesAgain(THtDocument& D, TElement* Parent, int32_t First, int32_t End) {
  if (!OfTypeRules(D)) return ReadEndPlacesAgain(D, Parent, First, End);
  std::vector<uint8_t> bits;
  HtChildStructuralPseudoClasses(*Parent, bits);
  const int32_t n = int32_t(bits.size());
  D.PlaceReads += n;
  constexpr uint8_t kReadsAsEnd =
      kStructuralFirstChild | kStructuralLastChild | kStructuralFirstOfType | kStructuralOnlyOfType;
  int32_t before = -1, after = n;
  for (int32_t i = std::min(First, n) - 1; i >= 0 && before < 0; --i)
    if (bits[size_t(i)] & kStructuralKnown) before = i;
  for (int32_t i = std::max(End, 0); i < n && after == n; ++i)
    if (bits[size_t(i)] & kStructuralKnown) after = i;
  // The run's tags, each until its first child after the run is found.
  std::vector<THtNode*> runTags;
  for (int32_t i = std::max(First, 0); i < std::min(End, n); ++i) {
    if (!(bits[size_t(i)] & kStructuralKnown)) continue;
    THtNode* c = Parent->GetChildElement(i);
    const bool known = std::any_of(runTags.begin(), runTags.end(), [c](THtNode* t) {
      return t->TagHash == c->TagHash && t->Tag == c->Tag;
    });
    if (!known) runTags.push_back(c);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!(bits[size_t(i)] & kStructuralKnown)) continue;
    bool ask = (i >= First && i < End) || (bits[size_t(i)] & kReadsAsEnd) || i == before || i == after;
    if (i >= End && !runTags.empty()) {
      THtNode* c = Parent->GetChildElement(i);
      const auto tag = std::find_if(runTags.begin(), runTags.end(), [c](THtNode* t) {
        return t->TagHash == c->TagHash && t->Tag == c->Tag;
      });
      if (tag != runTags.end()) {
        ask = true;
        runTags.erase(tag);
      }
    }
    if (!ask) continue;
    TElement* c = Parent->GetChildElement(i);
    // (comments take no style)
    TBaseElementStyle* s = c && !c->IsTextNode() && c->NodeType != THtmlTokenKind::tkComment &&
                                   c->NodeType != THtmlTokenKind::tkDeclaration
                               ? c->Style.get()
                               : nullptr;
    if (!s || !(bits[size_t(i)] & kStructuralKnown) || !c->GetStyleCalculated() ||
        !HtStructuralPseudoClassesDiffer(*s, bits[size_t(i)]))
      continue;
    if (i < First || i >= End) return false;
    c->SetStyleCalculated(false);
  }
  return true;
}

// Gives the elements of Block's subtree keys in document order between
// the element before it and the one after (nodes read from markup come
// without keys); false when there is no room, and the document numbers
// all its nodes again.
bool KeyBlock(TElement* Block) {
  std::vector<TElement*> range;
  THtNode* last = Block->GetLastLeaf();
  for (THtNode* n = Block; n; n = n->GetNextNode()) {
    if (auto* e = TElement::From(n)) range.push_back(e);
    if (n == last) break;
  }
  TElement* prev = Block->PreviousElement();
  TElement* next = TElement::From(last->GetNextNode());
  const int64_t low = prev ? prev->OrderKey : 0;
  bool ordered = range.front()->OrderKey > low;
  for (size_t i = 1; ordered && i < range.size(); ++i) ordered = range[i]->OrderKey > range[i - 1]->OrderKey;
  if (ordered && (!next || range.back()->OrderKey < next->OrderKey)) return true;
  const int64_t high = next ? next->OrderKey : low + int64_t(range.size() + 1) * 1024;
  if (high - low <= int64_t(range.size()) + 1) return false;
  const int64_t step = (high - low) / int64_t(range.size() + 1);
  for (size_t i = 0; i < range.size(); ++i) range[i]->OrderKey = low + step * int64_t(i + 1);
  return true;
}

// The height a body in flow reaches in quirks mode: the viewport's, less
// its own and the root's edges.
float BodyFill(TElement& Body) {
  TBaseElementStyle* s = Body.GetStyle();
  if (!s || s->Position != TElementPosition::epStatic || s->GetFloat() != TFloat::fNone) return 0;
  const TRectF& v = Body.GetViewportRect();
  float fill = v.Bottom - v.Top - Body.GetVertPadding() - Body.GetVertMarginBorder();
  if (TStyledHTMLNode* root = Body.StyledParent()) fill -= root->GetVertPadding() + root->GetVertMarginBorder();
  return fill;
}

// The bottom the vertical pass gives a box of Height of content.
float SizedBottom(TElement* E, float Height) {
  return E->BoxRect.Top + Height + E->GetVertPadding() + E->GetVertMarginBorder();
}

// A block box whose height is its content's (or Fill, when larger): moving the lines of its flow
// grows it by as much.
bool GrowsWithContent(TElement* E, float Fill) {
  TBaseElementStyle* s = E->GetStyle();
  TFlow* f = E->GetFlow();
  if (!s || !f || E->LineBlocks.empty() || E->GetOverflowData() || E->HasFlag(nfVerticalWriting) ||
      E->HasFlag(nfHeightDefinite) || E->IsFlexItem() || HasFloats(E))
    return false;
  using enum TDisplayStyle;
  if (s->Display != dsBlock && s->Display != dsListItem) return false;
  if (s->Position != TElementPosition::epStatic || s->GetFloat() != TFloat::fNone) return false;
  if (s->GetOverflowX() != TElementOverflow::eoVisible || s->GetOverflowY() != TElementOverflow::eoVisible)
    return false;
  if (s->Present.test(cssprop::MaxHeight) || s->Present.test(cssprop::Height)) return false;
  // A minimum height (a list item's) below its content's leaves the box
  // its content's height.
  if (s->Present.test(cssprop::MinHeight) && !(E->ContentExtentHeight >= E->GetMinHeight())) return false;
  if (E->ContentExtentHeight != f->ContentHeight) return false;
  // Its height is its content's: as the vertical pass left it, or as the
  // vertical pass gives its bottom from its top (its content height, read
  // back from the box far down the page, may then differ from the
  // extent's in the last bit).
  if (E->ContentHeight != std::max(E->ContentExtentHeight, Fill) &&
      (Fill > E->ContentExtentHeight || E->BoxRect.Bottom != SizedBottom(E, E->ContentExtentHeight)))
    return false;
  // The flow's bounds are the box's own (no content reaches below it).
  return f->Bounds.Bottom == E->GetBoxHeight() && E->LineBlocks.GetItem(0)->Height == E->GetBoxHeight();
}

// Moves the lines after Child's in the flow of Parent, Child's containing
// block, by Dy; false, with nothing moved, when a line there holds a box
// whose place does not follow from its line alone.
bool ShiftLinesAfter(TElement* Parent, TElement* Child, float OldHeight, float Dy) {
  TFlow* f = Parent->GetFlow();
  THtLineBlock* g = Child->LineBlocks.GetItem(0);
  const int32_t at = g->LineIndex, n = f->GetLineCount();
  if (at < 0 || at >= n) return false;
  THtLineInfo& line = f->Lines[size_t(at)];
  // The line is as tall as the box, or less by a margin the box took over
  // from its first child after the line was placed (not stretched to a
  // line height of the parent's, which would not grow with it).
  if (!line.HoldsBlock || line.ExtraAbove != 0 || line.Height > OldHeight) return false;
  const THtLineInfo& last = f->Lines.back();
  if (f->ContentHeight != last.Top + last.Height + last.ExtraBelow) return false;
  // Positioned and floating boxes take places of their own (from their
  // containing block, or beside the lines): they are not moved here.
  for (int32_t i = at + 1; i < n; ++i)
    for (THtLineBlock* b = f->Lines[size_t(i)].FirstBlock; b && b->LineIndex == i; b = b->Next)
      if (TElement* e = b->Element; e && !e->IsTextNode() && (e->HasFlag(nfHasOutOfFlow) || e->IsOutOfFlow()))
        return false;
  line.Height += Dy;
  for (int32_t i = at + 1; i < n; ++i) {
    f->Lines[size_t(i)].Top += Dy;
    f->MoveLine(i, Dy, 0);
    for (THtLineBlock* b = f->Lines[size_t(i)].FirstBlock; b && b->LineIndex == i; b = b->Next)
      if (TElement* e = b->Element; e && e->GetOverflowData() && (b->Flags & lbBlockLevel))
        e->GetOverflowData()->UpdateScrollBars();
  }
  if (at + 1 < n) f->Y += Dy;
  f->ContentHeight += Dy;
  return true;
}

// A block's place in the flow of Parent: the line that holds its box
// alone, or -1.
int32_t BlockLine(TFlow* F, TElement* E) {
  if (E->LineBlocks.empty()) return -1;
  THtLineBlock* b = E->LineBlocks.GetItem(0);
  if (b->Flow != F || b->LineIndex < 0 || b->LineIndex >= F->GetLineCount()) return -1;
  const THtLineInfo& l = F->Lines[size_t(b->LineIndex)];
  return l.HoldsBlock && l.FirstBlock == b && (!b->Next || b->Next->LineIndex != b->LineIndex) ? b->LineIndex : -1;
}

// An ordinary block of normal flow that a line of its parent places at
// the parent's left edge, its margins collapsing only with its neighbours'.
bool PlainBlock(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  if (!s || !E->Style || E->HasFlag(nfHasOutOfFlow) || E->HasFlag(nfHasCounters) || E->HasFlag(nfChildHasCounters) ||
      E->HasFlag(nfHasScrollBox) || E->HasFlag(nfVerticalWriting))
    return false;
  using enum TDisplayStyle;
  if (s->Display != dsBlock && s->Display != dsListItem) return false;
  if (s->Position != TElementPosition::epStatic || s->GetFloat() != TFloat::fNone || s->Clear) return false;
  if (s->GetOverflowX() != TElementOverflow::eoVisible || s->GetOverflowY() != TElementOverflow::eoVisible)
    return false;
  if (E->IsFlexItem() || E->IsFormattingContextRoot()) return false;
  TMeasure ml, mr;
  s->GetMarginLeftMeasure(ml);
  s->GetMarginRightMeasure(mr);
  return !ml.IsAuto() && !mr.IsAuto() && s->Direction != TCSSDirection::cdRTL;
}

// The top margin a block's line gives over to the margins it collapses
// with (none when it is negative).
int32_t TopMarginAmount(TElement* E) { return E->MarginTop >= 0 ? RoundCoordDouble(E->MarginTop) : -1; }

// The top margin E's layout starts from (before its first child's is
// collapsed into it); NaN where that is not the style's alone.
float DeclaredTopMargin(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  if (!s || E->HasFlag(nfVerticalWriting)) return std::numeric_limits<float>::quiet_NaN();
  using enum TDisplayStyle;
  if (s->Display != dsBlock && s->Display != dsListItem) return std::numeric_limits<float>::quiet_NaN();
  if (!s->Present.test(cssprop::Margin) && !s->Present.test(cssprop::MarginTop) &&
      !s->Present.test(cssprop::MarginRight) && !s->Present.test(cssprop::MarginBottom) &&
      !s->Present.test(cssprop::MarginLeft))
    return 0;
  TMeasure m;
  s->GetMarginTopMeasure(m);
  if (m.IsAuto()) return 0;
  if (m.Unit == TMeasureUnit::muPercent || m.Calc) return std::numeric_limits<float>::quiet_NaN();
  return m.ToPixels();
}

// The first block of Parent's flow takes Parent's top margin over, as a
// whole layout does: from the margin Parent's layout starts from, with
// Parent's neighbours where its own line stands. Answers how far the block
// moves up, or -1 where that cannot be told here (Parent opens its own
// parent: collapsing would reach further up) or Parent's margin would come
// out other than it is.
int32_t CollapseFirstMargin(TElement* Parent, TElement* First, const TFlowLineLinks& Links) {
  if (First->MarginTop < 0) return 0;
  auto* outer = dynamic_cast<TElement*>(Parent->ContainingBlock);
  TFlow* of = outer && outer != Parent ? outer->GetFlow() : nullptr;
  const int32_t at = of ? BlockLine(of, Parent) : -1;
  const float declared = DeclaredTopMargin(Parent);
  if (at <= 0 || Parent->GetParentElement() != outer || std::isnan(declared)) return -1;
  const float margin = Parent->MarginTop;
  const int32_t lineIndex = of->LineIndex;
  Parent->MarginTop = declared;
  of->LineIndex = at;
  const int32_t moved = First->CollapseTopMargin(Links, RoundCoordDouble(First->MarginTop));
  of->LineIndex = lineIndex;
  if (Parent->MarginTop == margin) return moved;
  Parent->MarginTop = margin;
  Parent->UpdateContentSize();
  return -1;
}

// The element a line of F holds, when it holds a block-level box.
TElement* LineHolder(TFlow* F, int32_t I) {
  if (I < 0 || I >= F->GetLineCount()) return nullptr;
  const THtLineInfo& l = F->Lines[size_t(I)];
  return l.HoldsBlock && l.FirstBlock ? l.FirstBlock->Element : nullptr;
}

TFlowLineLinks LinksAt(TFlow* F, int32_t I) {
  TFlowLineLinks links;
  links.LineIndex = I;
  links.LineCount = F->GetLineCount();
  links.PreviousBlock = LineHolder(F, I - 1);
  links.NextBlock = LineHolder(F, I + 1);
  links.LastBlock = LineHolder(F, links.LineCount - 1);
  return links;
}

// The rows of the document Block paints in, top and bottom in document
// coordinates: its box and its flow's extent, with a few pixels of room
// for what paints just outside them (outlines, the caret).
std::pair<float, float> PaintedRows(TElement* Block) {
  const float y = Block->GetRealTop() + Block->BoxRect.Top;
  float top = y, bottom = Block->GetRealTop() + Block->BoxRect.Bottom;
  if (const TFlow* f = Block->GetFlow(); f && f->Bounds.Right > f->Bounds.Left) {
    top = std::min(top, y + f->Bounds.Top);
    bottom = std::max(bottom, y + f->Bounds.Bottom);
  }
  constexpr float kRoom = 4;
  return {top - kRoom, bottom + kRoom};
}

constexpr float kBelowAll = std::numeric_limits<float>::infinity();

// Block was laid out again and its extent not taken: what the last walk
// recorded of its subtree and of its ancestors' no longer holds.
void ForgetExtentReach(TElement* Block) {
  Block->SetExtentReach(std::numeric_limits<float>::infinity());
  for (TElement* a = Block->GetParentElement(); a; a = a->GetParentElement())
    a->SetExtentReach(std::numeric_limits<float>::quiet_NaN());
}

// Puts Block (of F's chain or of none) at the start of F's chain.
void LinkFirst(TFlow* F, THtLineBlock* Block) {
  if (Block->Flow) Block->Flow->Remove(Block);
  THtLineBlock* first = F->FirstBlock;
  Block->Flow = F;
  Block->Previous = nullptr;
  Block->SetNext(first);
  F->FirstBlock = Block;
  if (!F->LastBlock) F->LastBlock = Block;
  F->ForgetContentBlock();
}

// A cell of inline content laid out again by its table (its row, and the
// rows after it when the row's height changed); what follows the table
// moves by the change of its height.
bool RelayoutCell(THtDocument& D, TElement* Cell, float* Shift) {
  TElement* row = Cell->GetParentElement();
  const std::pair<float, float> rowsBefore = PaintedRows(Cell);
  // The table's box as it was: found without the hook (it may fail midway).
  TElement* table = row;
  while (table && (!table->GetStyle() || table->GetStyle()->Display != TDisplayStyle::dsTable))
    table = table->GetParentElement();
  if (!row || !table || table->LineBlocks.empty()) return false;
  const TRectF before = table->BoxRect;
  const float rowHeight = row->GetBoxHeight();
  ++D.LayoutChanges;
  for (TStyledHTMLNode* a = Cell->StyledParent(); a; a = a->StyledParent())
    if (auto* e = dynamic_cast<TElement*>(a); e && e->GetLayoutMemo()) e->GetLayoutMemo()->InsideEpoch = 0;
  {
    THtFlagScope running(D.LayoutRunning);
    std::lock_guard lock(D.StyleLock);
    if (CellRelayout(Cell) != table) return false;
  }
  if (table->BoxRect.Top != before.Top) return false;
  const float dy = (table->BoxRect.Bottom - table->BoxRect.Top) - (before.Bottom - before.Top);
  TElement* const changed[] = {row};
  if (dy != 0 && !D.ShiftBlocksAfter(table, dy, false, changed)) return false;
  if (dy == 0) ForgetExtentReach(row);
  if (Shift) *Shift = dy;
  // The row's other cells keep their boxes where its height stays.
  const std::pair<float, float> rowsAfter = PaintedRows(row->GetBoxHeight() == rowHeight ? Cell : row);
  D.LocalLayoutBand.Add(std::min(rowsBefore.first, rowsAfter.first),
                        row->GetBoxHeight() != rowHeight || dy != 0 ? kBelowAll
                                                                    : std::max(rowsBefore.second, rowsAfter.second));
  D.NeedRelayout = false;
  D.NeedRepaint = true;
  row->AfterLayout();
  return true;
}

}  // namespace

void HtSetCellRelayout(TCellRelayout Relayout) { CellRelayout = Relayout; }

bool THtDocument::ShiftBlocksAfter(TElement* Block, float Dy, bool LinesMoved, std::span<TElement* const> Changed) {
  TElement* root = DocumentElement();
  if (!RootPass.Valid || !root || !Flow || LayoutContext.Paged) return false;
  const float oldW = ContentExtentWidth, oldH = ContentExtentHeight, rootWidth = root->ContentExtentWidth;
  const bool moves = Dy != 0;
  // The root element's extent is taken again below from its flow, and the
  // document's box from the vertical pass, before either grows further.
  root->ContentExtentWidth = RootPass.RootExtentWidth;
  root->ContentExtentHeight = RootPass.RootExtentHeight;
  BoxRect = RootPass.BoxRect;
  ContentExtentWidth = RootPass.ContentExtentWidth;
  ContentExtentHeight = RootPass.ContentExtentHeight;
  UpdateContentSize();
  TElement* child = Block;
  float oldHeight = Block->GetBoxHeight() - Dy;
  while (Dy != 0) {
    auto* parent = dynamic_cast<TElement*>(child->ContainingBlock);
    if (!parent || parent == child) break;
    // In quirks mode the body reaches at least the bottom of the viewport.
    const float fill = parent->IsDocumentBody() && GetQuirksMode() ? BodyFill(*parent) : 0;
    if (child->GetParentElement() != parent || !GrowsWithContent(parent, fill)) return false;
    // (and stays its content's: above its minimum height)
    if (parent->GetStyle()->Present.test(cssprop::MinHeight) &&
        !(parent->ContentExtentHeight + Dy >= parent->GetMinHeight()))
      return false;
    const float parentHeight = parent->GetBoxHeight();
    if (LinesMoved) {
      parent->GetFlow()->Y += Dy;
      parent->GetFlow()->ContentHeight += Dy;
      LinesMoved = false;
    } else if (!ShiftLinesAfter(parent, child, oldHeight, Dy)) {
      return false;
    }
    parent->ContentExtentHeight += Dy;
    if (parent->ContentExtentHeight >= fill)
      parent->BoxRect.Bottom = SizedBottom(parent, parent->ContentExtentHeight);
    else
      parent->BoxRect.Bottom += fill - parent->ContentHeight;
    parent->UpdateContentSize();
    parent->LineBlocks.GetItem(0)->Height = parent->GetBoxHeight();
    parent->GetFlow()->Bounds.Bottom = parent->GetBoxHeight();
    oldHeight = parentHeight;
    Dy = parent->GetBoxHeight() - parentHeight;
    child = parent;
  }
  if (Dy != 0 && child != this) return false;
  RootPass.BoxRect = BoxRect;
  RootPass.ContentExtentWidth = ContentExtentWidth;
  RootPass.ContentExtentHeight = ContentExtentHeight;
  RootPass.RootExtentWidth = root->ContentExtentWidth;
  RootPass.RootExtentHeight = root->ContentExtentHeight;
  // The root's extent is taken down again: the edited blocks are walked,
  // and of the rest only what may reach that far (the records of the last
  // walk tell); across, nothing moved.
  std::vector<TElement*> changed(Changed.begin(), Changed.end());
  changed.push_back(Block);
  LocalExtentVisits += ExtendScrollExtentsAround(changed);
  root->ContentExtentWidth = rootWidth;
  const bool cached = CacheValid;
  FinishRootBox(oldW, oldH);
  CacheValid = cached;
  // Platform controls among the boxes that moved are placed again before
  // the next paint.
  if (moves && PlacesControls) ControlsMoved = true;
  return true;
}

bool HtRelayoutChangedBlock(THtDocument& D, TElement* Scope) {
  if (!Scope || Scope->Document != &D || D.LayoutRunning || D.DisplayChanged || D.LayoutContext.Paged ||
      D.ForceRestyle || D.Busy)
    return false;
  TElement* block = HoldingBlock(Scope);
  if (!block || block == D.Body || block == D.DocumentElement() || !block->GetParentElement() ||
      block->LineBlocks.empty() || block->HasFlag(nfHasCounters) || block->HasFlag(nfChildHasCounters))
    return false;
  // The edit changed the block's inside: what it marked is restyled, and
  // only that (the restyle passes over clean subtrees). A block restyled
  // itself may change how sibling selectors match its neighbours.
  if ((!block->GetStyleCalculated() || block->HasFlag(nfRestyleSubtree)) && SiblingRules(D)) return false;
  // A cell takes its style with its table's (the cell defaults): one
  // restyled itself is styled again with the table.
  if (block->GetStyle()->Display == TDisplayStyle::dsTableCell && !block->GetStyleCalculated()) return false;
  // The nodes that went in take their order keys here, not by a walk
  // through the whole document.
  if (!KeyBlock(block)) return false;
  D.TreeChanged = false;
  // The block's subtree alone: its ancestors and the rest of the document
  // are styled at the zoom and resolution of the last pass, and no walk
  // from the root is needed to reach it.
  if (D.RestyleZoomSeen != D.Zoom || D.RestyleDPISeen != D.DPI) return false;
  const int64_t styled = D.StyledElements;
  {
    std::lock_guard lock(D.StyleLock);
    THtFlagScope restyling(D.Restyling);
    const TVariableBudget::TPass variables(D.VariableBudget);
    THtFlagScope skipping(D.SkipCleanSubtrees);
    block->CalculateStyle(D.StyleSheet.get());
  }
  D.NeedRestyle = false;
  if (D.DisplayChanged || D.CountersChanged) return false;
  if (!D.RelayoutBlock(block)) return false;
  D.KeepPaintCachesAround(block, styled);
  return true;
}

bool THtDocument::RelayoutBlock(TElement* Block, float* Shift) {
  if (Shift) *Shift = 0;
  if (!Block || Block->Document != this || LayoutRunning || NeedRestyle || TreeChanged || DisplayChanged ||
      LayoutContext.Paged || ForceRestyle)
    return false;
  if (!CanRelayoutAlone(Block)) return CanRelayoutCell(Block) && RelayoutCell(*this, Block, Shift);
  const TRectF before = Block->BoxRect;
  const std::pair<float, float> rowsBefore = PaintedRows(Block);
  // Kept layouts of earlier passes may hold the block: they are not kept
  // past this change, nor are the records of their insides.
  ++LayoutChanges;
  for (TStyledHTMLNode* a = Block->StyledParent(); a; a = a->StyledParent())
    if (auto* e = dynamic_cast<TElement*>(a); e && e->GetLayoutMemo()) e->GetLayoutMemo()->InsideEpoch = 0;
  {
    THtFlagScope running(LayoutRunning);
    std::lock_guard lock(StyleLock);
    TFlow* f = Block->GetFlow();
    f->Reset();
    f->ForgetFlexResults();
    // The extent is taken again from the new lines.
    Block->ContentExtentWidth = Block->ContentExtentHeight = 0;
    Block->LayoutChildren();
    Block->FinishLayout(Block->GetMaxWidth(), Block->GetMinWidth());
    // The flow starts its lines again from its first block, as in a whole
    // layout (the block that started them may be gone); the block keeps
    // its place in its parent's lines.
    const uint32_t placed = Block->LineBlocks.GetItem(0)->Flags & lbPlaced;
    Block->ResetLayout();
    Block->LineBlocks.GetItem(0)->Flags |= placed;
    Block->LayoutBlockVertical(true, true);
    if (f->MinContentWidth > Block->ContentWidth + 0.5f) return false;
  }
  // Any change of height moves what follows (a bold word may make a line
  // a fraction of a pixel taller).
  if (Block->BoxRect.Top != before.Top) return false;
  const float dy = (Block->BoxRect.Bottom - Block->BoxRect.Top) - (before.Bottom - before.Top);
  if (dy != 0 && !ShiftBlocksAfter(Block, dy)) return false;
  if (dy == 0) ForgetExtentReach(Block);
  if (Shift) *Shift = dy;
  const std::pair<float, float> rowsAfter = PaintedRows(Block);
  LocalLayoutBand.Add(std::min(rowsBefore.first, rowsAfter.first),
                      dy != 0 ? kBelowAll : std::max(rowsBefore.second, rowsAfter.second));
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

namespace ht {

namespace {

// Parents climbed through to a block that has siblings: beyond this the
// document is laid out whole.
constexpr int32_t kRunClimbs = 32;

bool RelayoutRun(THtDocument& D, TElement* Parent, int32_t First, int32_t Tail, int32_t Climbs);

}  // namespace

bool HtRelayoutChangedChildren(THtDocument& D, TElement* Parent, int32_t First, int32_t Tail) {
  return RelayoutRun(D, Parent, First, Tail, 0);
}

namespace {

bool RelayoutRun(THtDocument& D, TElement* Parent, int32_t First, int32_t Tail, int32_t Climbs) {
  if (!Parent || Parent->Document != &D || D.LayoutRunning || D.DisplayChanged || D.LayoutContext.Paged ||
      D.ForceRestyle || D.Busy || D.RestyleZoomSeen != D.Zoom || D.RestyleDPISeen != D.DPI)
    return false;
  TFlow* f = Parent->GetFlow();
  const int32_t n = Parent->GetCount(), end = n - Tail;
  if (!f || First < 0 || end < First || end > n || !Parent->GetStyleCalculated() || !Parent->GetStyle() ||
      Parent->HasFlag(nfHasCounters) || Parent->HasFlag(nfChildHasCounters) || Parent->HasFlag(nfVerticalWriting))
    return false;
  // New blocks may change how sibling selectors match their neighbours.
  if (SiblingRules(D)) return false;
  // Lines of Parent start at its left edge (no alignment moves a block).
  if (Parent->GetStyle()->Display == TDisplayStyle::dsTableCell || !Parent->GetAttribute(u"align").empty() ||
      Parent->Tag == u"center")
    return false;
  // The blocks before and after the run; blanks between blocks lay out
  // nothing.
  const auto laysOut = [f](TElement* C) {
    for (const auto& b : C->LineBlocks)
      if (b->Flow == f) return true;
    return false;
  };
  TElement* prev = nullptr;
  for (int32_t i = First - 1; i >= 0 && !prev; --i) {
    TElement* c = Parent->GetChildElement(i);
    if (c && c->IsTextNode() && laysOut(c)) return false;
    if (c && !c->IsTextNode()) prev = c;
  }
  TElement* next = nullptr;
  for (int32_t i = end; i < n && !next; ++i) {
    TElement* c = Parent->GetChildElement(i);
    if (c && c->IsTextNode() && laysOut(c)) return false;
    if (c && !c->IsTextNode()) next = c;
  }
  // List items after the run take new numbers where items come or go.
  // Their markers read the number when painted (what moves is repainted);
  // text generated from it (a ::marker, ::before or ::after content) was
  // made when they were styled, and only a whole pass makes it again.
  if (next && next->GetStyle() && next->GetStyle()->Display == TDisplayStyle::dsListItem)
    for (int32_t i = end; i < n; ++i) {
      TElement* c = Parent->GetChildElement(i);
      if (!c || c->IsTextNode()) continue;
      if (!c->GeneratedText().empty() || (c->BeforeElement() && !c->BeforeElement()->GeneratedText().empty()) ||
          (c->AfterElement() && !c->AfterElement()->GeneratedText().empty()))
        return false;
    }
  // A run of all of Parent's blocks (a paragraph split alone in its div):
  // Parent is laid out again as one block among its own siblings, which
  // places its lines as a whole layout does, margins collapsing through
  // its edges included.
  TElement* const up = Parent->GetParentElement();
  const bool mayClimb = up && Parent != D.Body && Parent != D.DocumentElement() && up != &D &&
                        Climbs < kRunClimbs && Parent->GetIndex() >= 0;
  const auto climb = [&] {
    if (!mayClimb) return false;
    const int32_t at = Parent->GetIndex();
    return RelayoutRun(D, up, at, up->GetCount() - 1 - at, Climbs + 1);
  };
  if (!prev && !next && First < end) return climb();
  // A run at the start of Parent (a heading that opens a section, the
  // first item of a list) starts its lines: its first block's top margin
  // collapses with Parent's as the old first block's did (checked below).
  if (!prev && (First == end || !next)) return false;
  const int32_t lp = prev ? BlockLine(f, prev) : -1, count = f->GetLineCount();
  const int32_t ln = next ? BlockLine(f, next) : count;
  if ((prev && lp < 0) || ln < 0 || ln <= lp || (!prev && ln == 0)) return false;
  THtLineBlock* pb = prev ? prev->LineBlocks.GetItem(0) : nullptr;
  if (pb && (pb->X != 0 || f->Lines[size_t(lp)].LeftOffset != 0 ||
             f->Lines[size_t(lp)].Height > prev->GetBoxHeight() || prev->ContentHeight <= 0))
    return false;
  // (the old first line, to compare the new one with)
  const float firstTop = prev ? 0 : f->Lines[0].Top;
  for (int32_t i = lp + 1; i < ln; ++i)
    if (!f->Lines[size_t(i)].HoldsBlock) return false;
  {
    const THtLineInfo& last = f->Lines.back();
    if (f->ContentHeight != last.Top + last.Height + last.ExtraBelow) return false;
  }
  // What follows moves with its lines only.
  for (int32_t i = ln; i < count; ++i)
    for (THtLineBlock* b = f->Lines[size_t(i)].FirstBlock; b && b->LineIndex == i; b = b->Next)
      if (TElement* e = b->Element; e && !e->IsTextNode() && (e->HasFlag(nfHasOutOfFlow) || e->IsOutOfFlow()))
        return false;
  const float oldBottom = ln > lp + 1 ? f->Lines[size_t(ln - 1)].Top + f->Lines[size_t(ln - 1)].Height +
                                            f->Lines[size_t(ln - 1)].ExtraBelow
                                      : 0;
  if (!next && ln == lp + 1) return false;
  // A run that ends Parent: a bottom margin of its last block went through
  // Parent's bottom edge when Parent's lines were placed (the last line
  // gave it up, Parent's own margin took it), and the new last block's may.
  const bool endCollapses = !next && Parent->CanCollapseMargin(2) && !Parent->HasFlag(nfHeightFromContent) &&
                            !Parent->HasFlag(nfHeightDefinite);
  // (unknown where the edit took the old last block out of the tree)
  TElement* const oldEnd = endCollapses ? LineHolder(f, ln - 1) : nullptr;
  const bool oldEndThrough = endCollapses && (!oldEnd || oldEnd->MarginBottom != 0);

  // What the run painted lay below the block before it; when nothing
  // after it moves, above the block after it.
  const float runTop = prev ? PaintedRows(prev).second - 8 : PaintedRows(Parent).first;
  // The run: its blocks restyled (what the edit marked), keyed in order,
  // with the blanks between them (markup read back brings them).
  const int64_t styled = D.StyledElements;
  std::vector<TElement*> run, blocks;
  for (int32_t i = First; i < end; ++i) {
    TElement* c = Parent->GetChildElement(i);
    if (!c || (c->IsTextNode() && !IsBlank(c))) return false;
    run.push_back(c);
    if (!c->IsTextNode()) blocks.push_back(c);
  }
  if (!prev && blocks.empty()) return false;
  // Blanks lie between blocks (at a run's ends, between it and the blocks
  // around it).
  for (size_t i = 0; i < run.size(); ++i)
    if (run[i]->IsTextNode() && ((i == 0 && !prev) || (i + 1 == run.size() && !next))) return false;
  // A run at the start of Parent: its first block takes Parent's top
  // margin over as the old first block did (which grew Parent's margin by
  // what the margins above did not already give, once). A whole layout
  // places it and sizes Parent's margin alike when its margin is the old
  // one's; collapsing it again here would grow Parent's margin a second
  // time. The old first block is one of the run (its style is still the
  // one it was laid out with), a block with inline content (nothing grew
  // its own margin).
  int32_t oldFirstMargin = 0;
  bool oldFirstKnown = false;
  if (!prev) {
    for (TElement* c : blocks) {
      THtLineBlock* b = c->LineBlocks.empty() ? nullptr : c->LineBlocks.GetItem(0);
      if (!b || b != f->Lines[0].FirstBlock || b->Flow != f || b->LineIndex != 0 || !PlainBlock(c)) continue;
      const TFlow* cf = c->GetFlow();
      // Its margin took over its own first block's, which the block laid
      // out again takes over anew: Parent is laid out again instead where
      // it can be (else the margin is collapsed below).
      if (cf && cf->GetLineCount() > 0 && cf->Lines[0].HoldsBlock) {
        if (mayClimb) return climb();
        break;
      }
      oldFirstMargin = TopMarginAmount(c);
      oldFirstKnown = true;
      break;
    }
  }
  if (!ReadPlacesAgain(D, Parent, First, end)) return false;
  {
    std::lock_guard lock(D.StyleLock);
    THtFlagScope restyling(D.Restyling);
    const TVariableBudget::TPass variables(D.VariableBudget);
    THtFlagScope skipping(D.SkipCleanSubtrees);
    Parent->CalculateRunStyles(run, prev, D.StyleSheet.get());
  }
  // New blocks come to their display here: their layout below is made
  // anew anyway.
  D.NeedRestyle = D.DisplayChanged = false;
  if (D.CountersChanged || !Parent->GetStyleCalculated()) return false;
  for (TElement* c : run)
    if ((!c->IsTextNode() && !PlainBlock(c)) || c->ContainingBlock != Parent || !KeyBlock(c)) return false;
  D.TreeChanged = false;

  ++D.LayoutChanges;
  for (TStyledHTMLNode* a = Parent; a; a = a->StyledParent())
    if (auto* e = dynamic_cast<TElement*>(a); e && e->GetLayoutMemo()) e->GetLayoutMemo()->InsideEpoch = 0;
  float dy = 0;
  bool throughEnd = false;
  {
    THtFlagScope running(D.LayoutRunning);
    std::lock_guard lock(D.StyleLock);
    // The horizontal pass of each block; its box goes into Parent's chain
    // where the old ones were.
    THtLineBlock* after = pb;
    for (TElement* c : run) {
      c->LayoutElement();
      // Blanks after a block: the flow takes their space in at its end
      // (the block before has no break after it) and drops it when the
      // next block comes.
      if (c->IsTextNode()) {
        if (c->LineBlocks.size() > 1) return false;
        if (THtLineBlock* b = c->LineBlocks.empty() ? nullptr : c->LineBlocks.GetItem(0); b && b->Flow) {
          if (b->Flow != f || b != f->LastBlock || !(b->Flags & lbCollapsedSpace) || b->GetWidth() != 0) return false;
          f->Remove(b);
          b->Flags |= lbSkipped;
        }
        continue;
      }
      if (c->LineBlocks.empty()) return false;
      THtLineBlock* b = c->LineBlocks.GetItem(0);
      if (b->Flow != f || !IsInFlowBlockLevel(b)) return false;
      if (after)
        f->LinkAfter(b, after);
      else
        LinkFirst(f, b);
      after = b;
    }
    if (after->Next != (next ? next->LineBlocks.GetItem(0) : nullptr)) return false;
    // One line for each block in place of the old ones; the lines after
    // take their new numbers.
    const int32_t k = int32_t(blocks.size()), delta = k - (ln - lp - 1);
    for (int32_t i = ln; i < count; ++i)
      for (THtLineBlock* b = f->Lines[size_t(i)].FirstBlock; b && b->LineIndex == i;) {
        THtLineBlock* nb = b->Next;
        b->LineIndex = i + delta;
        b = nb;
      }
    f->Lines.erase(f->Lines.begin() + (lp + 1), f->Lines.begin() + ln);
    f->Lines.insert(f->Lines.begin() + (lp + 1), size_t(k), THtLineInfo{});
    // The vertical pass of each, placed as a line of Parent places it.
    float y = 0;
    const float flowX = f->X, flowY = f->Y;
    if (prev) {
      const THtLineInfo& pl = f->Lines[size_t(lp)];
      y = pl.Top + pl.Height + pl.ExtraBelow;
    }
    for (int32_t j = 0; j < k; ++j) {
      TElement* c = blocks[size_t(j)];
      const int32_t li = lp + 1 + j;
      THtLineBlock* b = c->LineBlocks.GetItem(0);
      b->LineIndex = li;
      THtLineInfo& line = f->Lines[size_t(li)];
      line.HoldsBlock = true;
      line.FirstBlock = b;
      line.Align = THAlign::thLeft;
      const TFlowLineLinks links = LinksAt(f, li);
      c->ResetLayout();
      if (li > 0) {
        if (c->MarginTop >= 0) y -= float(c->CollapseTopMargin(links, RoundCoordDouble(c->MarginTop)));
      } else if (oldFirstKnown && TopMarginAmount(c) == oldFirstMargin) {
        y = firstTop;
      } else if (Parent->CanCollapseMargin(0)) {
        const int32_t moved = CollapseFirstMargin(Parent, c, links);
        if (moved < 0) return false;
        y -= float(moved);
      }
      if (li == 0 && y != firstTop) return false;
      line.Top = y;
      b->X = 0;
      b->Y = y;
      c->OffsetBoxRect(b->X - c->BoxRect.Left, y - c->BoxRect.Top);
      // The flow stands at the block's line, as Parent's vertical pass
      // leaves it for the block's own: blocks inside that collapse their
      // margins through it ask Parent's flow for its neighbours. (A paint
      // since the last layout left the flow's place at its paint origin.)
      f->LineIndex = li;
      f->X = 0;
      f->Y = y;
      c->LayoutVertical();
      if (c->ContentHeight <= 0) return false;  // its margins may collapse through it
      f->UsedWidth = std::max(f->UsedWidth, CeilCoord(c->ContentWidth + c->GetHorzPadding() + c->GetHorzMarginBorder()));
      b->Width = c->GetBoxWidth();
      b->Height = c->GetBoxHeight();
      line.Height = b->Height;
      line.ContentWidth = CeilCoord(b->Width);
      c->PositionElement(&links);
      b->Flags |= lbPlaced;
      y = line.Top + line.Height;
    }
    // (where the pass over all of Parent's lines leaves it)
    f->LineIndex = f->GetLineCount() - 1;
    f->X = flowX;
    f->Y = flowY;
    // The block after the run collapses its top margin with the last new
    // one; the lines from it on move by the difference.
    if (next) {
      const int32_t at = lp + 1 + k;
      float top = y;
      if (next->MarginTop >= 0) top -= float(next->CollapseTopMargin(LinksAt(f, at), RoundCoordDouble(next->MarginTop)));
      dy = top - f->Lines[size_t(at)].Top;
      if (dy != 0)
        for (int32_t i = at, m = f->GetLineCount(); i < m; ++i) {
          f->Lines[size_t(i)].Top += dy;
          f->MoveLine(i, dy, 0);
        }
    } else {
      dy = y - oldBottom;
      // Collapsing it through Parent's bottom is what Parent's own pass
      // does: Parent is laid out again as a block among its siblings.
      throughEnd = oldEndThrough || (endCollapses && k > 0 && blocks.back()->MarginBottom != 0);
    }
    if (!throughEnd)
      for (TElement* c : blocks) c->AfterLayout();
  }
  if (throughEnd) return climb();
  // An edit that only takes blocks out leaves an empty run: what follows
  // moves up to the block before the gap.
  TElement* last = blocks.empty() ? prev : blocks.back();
  if (!D.ShiftBlocksAfter(last, dy, true, blocks)) return false;
  float top = runTop, bottom = kBelowAll;
  for (TElement* c : blocks) top = std::min(top, PaintedRows(c).first);
  if (dy == 0) bottom = std::max(PaintedRows(last).second, next ? PaintedRows(next).first + 8 : 0.0f);
  D.LocalLayoutBand.Add(top, bottom);
  for (TElement* c : blocks) D.KeepPaintCachesAround(c, styled);
  D.NeedRelayout = false;
  D.NeedRepaint = true;
  return true;
}

}  // namespace

}  // namespace ht
