// Line blocks: the record, its chain links, logical geometry and the walks
// in document order that the caret, hit testing and word selection use.
#include "render/htmldraw_lineblock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "base/htutils_pool.h"
#include "canvas/htcanvas_fonts.h"
#include "render/htmldraw.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"
#include "render/htmldraw_wordbreak.h"

namespace ht {

namespace {

TElement* ContainingBlockOf(const TElement* E) {
  return E ? dynamic_cast<TElement*>(E->ContainingBlock) : nullptr;
}

// The root is its own containing block.
bool IsRoot(const TElement* E) { return !E->ContainingBlock || E->ContainingBlock == E; }

TFlow* FlowOf(const TElement* E) { return E ? E->Flow.get() : nullptr; }

bool IsBlockLevelDisplay(TDisplayStyle D) {
  using enum TDisplayStyle;
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

// Positioned out of the flow (absolute, fixed, running) or floated.
bool IsOutOfFlowStyle(const TBaseElementStyle* S) {
  if (!S) return false;
  using enum TElementPosition;
  return S->Position == epAbsolute || S->Position == epFixed || S->Position == epRunning ||
         S->GetFloat() != TFloat::fNone;
}

// A non-text element that does not take part in its parent's flow.
bool IsOutOfFlowElement(TElement* E) { return E && !E->IsTextNode() && IsOutOfFlowStyle(E->GetStyle()); }

bool IsBlockLevelElement(TElement* E) {
  return !E->IsTextNode() && E->GetStyle() && IsBlockLevelDisplay(E->GetStyle()->Display);
}

bool IsTableCellElement(TElement* E) {
  return !E->IsTextNode() && E->GetStyle() && E->GetStyle()->Display == TDisplayStyle::dsTableCell;
}

WChar FirstChar(const THtLineBlock& B) {
  if (!(B.Flags & lbText) || B.Start <= 0 || !B.Element) return 0;
  const WStringView text = B.Element->Content;
  return size_t(B.Start) <= text.size() ? text[size_t(B.Start - 1)] : 0;
}

// Where a block stands, container by container: its line in its containing
// block's flow, then the line of that container's own block in the next
// container out, and so on while the containers are inline boxes (a
// block-level container or a table cell has lines of its own, none of which
// is the outer line: the cells of a row stand side by side, each with its
// own lines). Innermost first; bounded against a malformed chain.
struct TLinePlace {
  TElement* Container;
  int32_t Line;
};

void LinePlaces(const THtLineBlock& B, std::vector<TLinePlace>& Places) {
  Places.clear();
  TElement* cb = ContainingBlockOf(B.Element);
  int32_t line = B.LineIndex;
  for (int32_t depth = 0; cb && depth < 1024; ++depth) {
    Places.push_back({cb, line});
    if (IsRoot(cb) || IsBlockLevelElement(cb) || IsTableCellElement(cb) || cb->LineBlocks.empty()) break;
    line = cb->GetFirstLine();
    cb = ContainingBlockOf(cb);
  }
}

}  // namespace

// ---- Record and links ---------------------------------------------------------

namespace {
std::atomic<uint64_t> gLineChainChanges{0};
}  // namespace

uint64_t LineChainChanges() { return gLineChainChanges.load(std::memory_order_relaxed); }
void NoteLineChainChange() { gLineChainChanges.fetch_add(1, std::memory_order_relaxed); }

THtLineBlock::~THtLineBlock() { Detach(); }

void THtLineBlock::Detach() {
  if (Flow)
    Flow->Remove(this);
  else
    Unlink();
}

bool IsInFlowBlockBox(TElement* E) {
  if (!E || E->IsTextNode()) return false;
  TBaseElementStyle* s = E->GetStyle();
  return s && IsBlockLevelDisplay(s->Display) && !IsOutOfFlowStyle(s);
}

void THtLineBlock::InitFlags() {
  Flags = 0;
  if (!Element || Element->IsTextNode()) return;
  TBaseElementStyle* s = Element->GetStyle();
  const bool outOfFlow = IsOutOfFlowStyle(s);
  if (s && IsBlockLevelDisplay(s->Display))
    Flags = lbBlockLevel | (outOfFlow ? lbOutOfFlow : 0);
  else if (outOfFlow)
    Flags = lbOutOfFlow;
}

void THtLineBlock::Unlink() {
  NoteLineChainChange();
  if (Previous && Previous->Next == this) Previous->Next = Next;
  if (Next && Next->Previous == this) Next->Previous = Previous;
  Previous = Next = nullptr;
}

void THtLineBlock::SetNext(THtLineBlock* Block) {
  if (Block == this) HtRaise<EHtException>("Assertion failed: line block linked to itself (htmldraw)");
  THtLineBlock* old = Next;
  Next = Block;
  if (old && old != Block && old->Previous == this) old->Previous = nullptr;
  if (Block && Block->Previous != this) Block->SetPrevious(this);
}

void THtLineBlock::SetPrevious(THtLineBlock* Block) {
  if (Block == this) HtRaise<EHtException>("Assertion failed: line block linked to itself (htmldraw)");
  THtLineBlock* old = Previous;
  Previous = Block;
  if (old && old != Block && old->Next == this) old->Next = nullptr;
  if (Block && Block->Next != this) Block->SetNext(this);
}

// ---- The element's list ------------------------------------------------------

// The room of a list's blocks comes from the small-block pool when it is
// small enough (most lists hold one to three blocks): no word of the C
// library in front of it, and two blocks in 144 bytes rather than 160.
namespace {
void FreePack(THtLineBlock* Pack, size_t Cap) {
  if (Pack) THtPool::Free(Pack, Cap * sizeof(THtLineBlock));
}
}  // namespace

void THtLineBlocks::reserve(size_t N) {
  if (Spilled()) {
    spill_->Blocks.reserve(N);
    return;
  }
  if (N <= cap_ || size_ > 0) return;
  FreePack(data_, cap_);
  data_ = nullptr;
  cap_ = 0;
  if (N >= kSpilled) HtRaise<EHtException>("Too many line blocks");
  data_ = static_cast<THtLineBlock*>(THtPool::Allocate(N * sizeof(THtLineBlock)));
  cap_ = uint32_t(N);
}

void THtLineBlocks::Free(THtLineBlock* Block) {
  if (InPack(Block))
    Block->~THtLineBlock();
  else
    delete Block;
}

void THtLineBlocks::clear() {
  // Front to back, as the blocks were made; each leaves its chain.
  if (Spilled()) {
    std::unique_ptr<TSpill> spill(spill_);
    data_ = spill->Pack;
    cap_ = spill->PackCap;
    size_ = 0;
    for (THtLineBlock* b : spill->Blocks) Free(b);
  } else {
    for (uint32_t i = 0; i < size_; ++i) data_[i].~THtLineBlock();
  }
  FreePack(data_, cap_);
  data_ = nullptr;
  size_ = cap_ = 0;
}

void THtLineBlocks::pop_back() {
  if (Spilled()) {
    THtLineBlock* b = spill_->Blocks.back();
    spill_->Blocks.pop_back();
    Free(b);
  } else if (size_ > 0) {
    data_[--size_].~THtLineBlock();
  }
}

void THtLineBlocks::SortByStart() {
  auto less = [](const THtLineBlock* A, const THtLineBlock* B) { return A->Start < B->Start; };
  bool sorted = true;
  for (size_t i = 1; i < size() && sorted; ++i) sorted = !less(At(i), At(i - 1));
  if (sorted) return;
  Spill();
  std::stable_sort(spill_->Blocks.begin(), spill_->Blocks.end(), less);
}

void THtLineBlocks::Spill() {
  if (Spilled()) return;
  auto spill = std::make_unique<TSpill>();
  spill->Blocks.reserve(size_t(size_) + 1);
  for (uint32_t i = 0; i < size_; ++i) spill->Blocks.push_back(data_ + i);
  spill->Pack = data_;
  spill->PackCap = cap_;
  spill_ = spill.release();
  size_ = 0;
  cap_ = kSpilled;
}

void THtLineBlocks::push_back(std::unique_ptr<THtLineBlock> Block) {
  Spill();
  spill_->Blocks.push_back(Block.get());
  Block.release();
}

THtLineBlock* THtLineBlocks::InsertBlock(size_t Index, TElement* Element) {
  // The first block of a list nobody reserved room for gets room for one.
  if (!Spilled() && !data_ && Index == 0) reserve(1);
  if (!Spilled() && Index == size_ && size_ < cap_) {
    THtLineBlock* b = new (data_ + Index) THtLineBlock(Element);
    ++size_;
    return b;
  }
  Spill();
  auto owned = std::make_unique<THtLineBlock>(Element);
  spill_->Blocks.insert(spill_->Blocks.begin() + std::ptrdiff_t(Index), owned.get());
  return owned.release();
}

THtLineBlock* THtLineBlocks::AddBlock(TElement* Element) {
  THtLineBlock* b = InsertBlock(size(), Element);
  b->InitFlags();
  return b;
}

// ---- Geometry -----------------------------------------------------------------

bool THtLineBlock::IsVertical() const { return Element && Element->HasFlag(nfVerticalWriting); }

TRectF THtLineBlock::GetRect() const {
  TRectF r{};
  if (!Element) return r;
  r.Left = Element->GetRealLeft() + GetLeft();
  r.Top = Element->GetRealTop() + GetTop();
  r.Right = r.Left + GetWidth();
  r.Bottom = r.Top + GetHeight();
  return r;
}

// ---- Text and tests -------------------------------------------------------------

WString THtLineBlock::GetText() const {
  if (!Element || Len <= 0) return {};
  return WString(HtTextPart(Element->Content, Start, Len));
}

WString THtLineBlock::GetDisplayText() const { return WString(DisplayTextView()); }

WStringView THtLineBlock::DisplayTextView() const {
  if ((Flags & lbLineBreak) || !Element || Len <= 0) return {};
  if (auto* text = dynamic_cast<TTextElement*>(Element)) return HtTextPart(text->DisplayText, Start, Len);
  return HtTextPart(Element->Content, Start, Len);
}

float THtLineBlock::GetSpaceAfterWidth() const {
  if ((Flags & (lbSpaceAfter | lbSpaceHangs)) != lbSpaceAfter) return 0;
  // Only a text folds spaces into its blocks.
  if (!Element || !Element->IsTextNode()) return 0;
  return static_cast<const TTextElement*>(Element)->Runs.SpaceMeasure;
}

namespace {

// The text a block's indexes count in: a text's display text.
WStringView IndexedText(const THtLineBlock& B) {
  if (!B.Element) return {};
  if (B.Element->IsTextNode()) return static_cast<const TTextElement*>(B.Element)->DisplayText.view();
  return B.Element->Content;
}

}  // namespace

int32_t THtLineBlock::GetWordStart(int32_t Index) const {
  if (!(Flags & lbWords) || !Element || Index <= Start) return Start;
  const WStringView text = IndexedText(*this);
  int32_t i = std::min(Index, GetTextEnd());
  while (i > Start && size_t(i - 1) <= text.size() && text[size_t(i - 2)] != u' ') --i;
  return i;
}

int32_t THtLineBlock::GetWordEnd(int32_t Index) const {
  const int32_t end = GetTextEnd();
  if (!(Flags & lbWords) || !Element) return end;
  const WStringView text = IndexedText(*this);
  int32_t i = std::max(Index, Start);
  while (i < end && size_t(i) <= text.size() && text[size_t(i - 1)] != u' ') ++i;
  return std::min(i, end);
}

namespace {

bool IsLetterStart(WChar C) { return IsAsciiLetter(C) || (C > 0x80 && C != 0xA0); }

}  // namespace

int32_t THtLineBlock::FindWordStart(int32_t From, bool LettersOnly) const {
  if (!(Flags & lbWords)) return From <= Start && (!LettersOnly || StartsWithLetter()) ? Start : 0;
  const WStringView text = IndexedText(*this);
  const int32_t end = GetTextEnd();
  for (int32_t at = GetWordStart(std::max(From, Start)); at < end; at = GetWordEnd(at) + 1) {
    if (at < From) continue;
    if (!LettersOnly || (size_t(at) <= text.size() && IsLetterStart(text[size_t(at - 1)]))) return at;
  }
  return 0;
}

bool THtLineBlock::StartsWithLetter() const {
  return IsLetterStart(FirstChar(*this));
}

bool THtLineBlock::StartsWithDigit() const {
  const WChar c = FirstChar(*this);
  return c >= u'0' && c <= u'9';
}

bool THtLineBlock::IsCaretStop() const { return (Flags & lbText) || (Element && Element->IsCaretStop()); }

int32_t THtLineBlock::GetCaretLength() const {
  if (Element && Element->IsReplaced()) return 1;
  if (Flags & lbSkipped) return 0;
  return GetTextEndWithSpace() - Start;
}

bool THtLineBlock::InSameContainer(const THtLineBlock* Other) const {
  return Other && Element && Other->Element && Element->ContainingBlock == Other->Element->ContainingBlock;
}

bool THtLineBlock::OnSameLine(const THtLineBlock* Other) const {
  if (!Other || !Element || !Other->Element) return false;
  if (Element->ContainingBlock == Other->Element->ContainingBlock) return LineIndex == Other->LineIndex;
  // Blocks inside inline boxes stand on the line of the outermost such box:
  // compare the lines in the innermost container both share.
  std::vector<TLinePlace> mine, theirs;
  LinePlaces(*this, mine);
  LinePlaces(*Other, theirs);
  for (const TLinePlace& a : mine)
    for (const TLinePlace& b : theirs)
      if (a.Container == b.Container) return a.Line == b.Line;
  return false;
}

// ---- Navigation -----------------------------------------------------------------

THtLineBlock* THtLineBlock::NextBlock() const {
  if (TFlow* flow = FlowOf(Element); flow && flow->FirstBlock) return flow->FirstBlock;
  if (Next) return Next;
  for (TElement* cb = ContainingBlockOf(Element); cb && !IsRoot(cb); cb = ContainingBlockOf(cb))
    if (!cb->LineBlocks.empty() && cb->LineBlocks.back()->Next) return cb->LineBlocks.back()->Next;
  return nullptr;
}

THtLineBlock* THtLineBlock::LastNestedBlock() {
  TFlow* flow = FlowOf(Element);
  if (!flow || !flow->LastBlock) return this;
  THtLineBlock* b = flow->LastBlock;
  for (;;) {
    if (b->Next) {
      b = b->Next;
    } else if (TFlow* inner = FlowOf(b->Element); inner && inner->LastBlock && inner->LastBlock != b) {
      b = inner->LastBlock;
    } else {
      return b;
    }
  }
}

THtLineBlock* THtLineBlock::PreviousBlock() const {
  if (Previous) return FlowOf(Previous->Element) ? Previous->LastNestedBlock() : Previous;
  TElement* cb = ContainingBlockOf(Element);
  while (cb && !IsRoot(cb)) {
    THtLineBlock* first = cb->GetFirstBlock();
    if (first && first->Previous) break;
    cb = ContainingBlockOf(cb);
  }
  if (!cb) return nullptr;
  THtLineBlock* first = cb->GetFirstBlock();
  return first && first->Previous ? first->Previous->LastNestedBlock() : nullptr;
}

namespace {

// The nearest box at or above E that floats or is positioned out of the
// flow (a text reads its parent's style), or null.
TElement* OutOfFlowBoxOf(TElement* E) {
  for (TElement* e = E; e && e->GetParentElement(); e = e->GetParentElement())
    if (IsOutOfFlowElement(e)) return e;
  return nullptr;
}

// The tests a block passes to take the caret after a walk from Origin. The
// content of floats and of absolutely positioned boxes is passed over,
// except inside the box the walk started in.
bool AcceptsCaret(const THtLineBlock& C, const TElement* Origin) {
  if ((C.Flags & lbSkipped) || !C.IsCaretStop()) return false;
  if (C.Element != Origin)
    if (TElement* box = OutOfFlowBoxOf(C.Element); box && !(Origin && (Origin == box || Origin->IsDescendantOf(box))))
      return false;
  return !(C.Flags & lbText) || (C.Flags & lbLineBreak) || C.Len != 0;
}

}  // namespace

THtLineBlock* THtLineBlock::NextCaretBlock() const {
  for (THtLineBlock* c = NextBlock(); c; c = c->NextBlock())
    if (AcceptsCaret(*c, Element)) return c;
  return nullptr;
}

THtLineBlock* THtLineBlock::PreviousCaretBlock() const {
  for (THtLineBlock* c = PreviousBlock(); c; c = c->PreviousBlock())
    if (AcceptsCaret(*c, Element)) return c;
  return nullptr;
}

THtLineBlock* THtLineBlock::GetLineEnd(int32_t* Index) {
  THtLineBlock* result = this;
  THtLineBlock* current = this;
  while (!current->IsBreak()) {
    THtLineBlock* next = current->NextCaretBlock();
    if (!next || !next->OnSameLine(this)) break;
    current = next;
    if (!current->IsBreak()) result = current;
  }
  if (!result->IsText() && current->IsBreak()) result = current;
  if (Index) *Index = result->GetWordStart(result->GetEndIndex());
  return result;
}

THtLineBlock* THtLineBlock::GetLineStart() {
  THtLineBlock* result = this;
  for (THtLineBlock* p = PreviousCaretBlock(); p && !p->IsBreak() && p->OnSameLine(this); p = p->PreviousCaretBlock())
    result = p;
  return result;
}

WString THtLineBlock::GetLineText() {
  THtLineBlock* end = GetLineEnd();
  WString text;
  for (THtLineBlock* b = GetLineStart(); b; b = b->NextBlock()) {
    // A line break ends the line; it adds no character of its own.
    if (!(b->Flags & (lbSkipped | lbLineBreak))) text += b->GetText();
    if (b->HasSpaceAfter()) text += HtTextPart(b->Element->Content, b->GetTextEnd(), 1);
    if (b == end) break;
  }
  return text;
}

namespace {

// The start of the word of B under the element-local Local, found as it
// would be among blocks of a word each (each with the space after it): the
// first word whose right end lies at or after Local, else the last. Words
// are joined in left-to-right text only. B's Start for any other block.
int32_t WordStartAtX(THtLineBlock& B, float Local) {
  auto* text = dynamic_cast<TTextElement*>(B.Element);
  if (!(B.Flags & lbWords) || !text) return B.Start;
  std::vector<TTextElement::TBlockWord> words;
  text->GetBlockWords(B, words);
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (Local <= std::ceil(B.X + words[i + 1].Left)) return words[i].Start;
  return words.empty() ? B.Start : words.back().Start;
}

}  // namespace

THtLineBlock* THtLineBlock::FindBlockAtX(int32_t XPos, int32_t* Index) {
  if (Index) *Index = Start;
  if (!Element) return this;
  const float local = float(XPos) - RoundEven(Element->GetRealLeft());
  THtLineBlock* b = this;
  while (b->Previous) b = b->Previous;
  while (b && b->Element != Element) b = b->Next;
  if (!b) return this;
  TBaseElementStyle* s = Element->GetStyle();
  const bool rtl = s && s->Direction == TCSSDirection::cdRTL;
  if (rtl ? b->X < local : b->X > local) {
    if (Index) *Index = b->Start;  // its first word
    return b;
  }
  for (;; b = b->Next) {
    if (b->Element == Element && std::trunc(b->X) <= local && local <= std::ceil(b->X + b->Width)) {
      if (Index) *Index = WordStartAtX(*b, local);
      return b;
    }
    if (!b->Next) {
      // The chain's last block: its last word.
      if (Index) *Index = b->GetWordStart(b->GetEndIndex());
      return b;
    }
  }
}

bool THtLineBlock::GetWordRange(THtWordRange& Range, int32_t Index) {
  if (!IsWord()) return false;
  constexpr uint32_t edges = lbInlineStart | lbInlineEnd;
  // A folded space ends the word of its block, and so does a space inside
  // a block of several words: only its first word may have begun in the
  // blocks before it, only its last one go on in those after it.
  const int32_t from = GetWordStart(std::max(Index, Start)), to = GetWordEnd(from);
  Range = THtWordRange{this, this, 0, 0};
  if (from > Start) {
    Range.Start = from;
  } else {
    for (THtLineBlock* p = Previous;
         p && !p->HasSpaceAfter() && ((p->IsWord() && p->StartsWithLetter()) || (p->Flags & edges)); p = p->Previous) {
      Range.First = p;
      if (const int32_t s = p->GetWordStart(p->GetTextEnd()); s > p->Start) {
        Range.Start = s;
        break;
      }
    }
  }
  // Forward from the block itself: what lies between First and it has
  // qualified already, and the block belongs to its own word.
  if (to < GetTextEnd()) {
    Range.End = to;
  } else {
    for (THtLineBlock* n = Next;
         n && !Range.Last->HasSpaceAfter() &&
         ((n->IsWord() && (n->StartsWithLetter() || n->StartsWithDigit())) || (n->Flags & edges));
         n = n->Next) {
      Range.Last = n;
      if (const int32_t e = n->GetWordEnd(n->Start); e < n->GetTextEnd()) {
        Range.End = e;
        break;
      }
    }
  }
  return true;
}

WString GetWordRangeText(const THtWordRange& Range) {
  WString text;
  for (THtLineBlock* b = Range.First; b; b = b->Next) {
    const int32_t from = b == Range.First && Range.Start > 0 ? Range.Start : b->Start;
    const int32_t to = b == Range.Last && Range.End > 0 ? Range.End : b->GetTextEnd();
    if (b->Element && b->Len > 0 && to > from) text += HtTextPart(b->Element->Content, from, to - from);
    if (b == Range.Last) break;
  }
  return text;
}

// ---- Word selection -----------------------------------------------------------------

namespace {

bool IsBlank(WChar C) { return C == u'\t' || C == u' ' || C == 0xA0; }

}  // namespace

bool IsWordDelimiter(WChar C) {
  switch (C) {
    case u'\t': case u'\n': case u'\r': case u' ': case 0xA0: case 0x85:
    case u'+': case u'-': case u',': case u'.': case u':': case u';': case u'/': case u'\\':
    case u'=': case u'[': case u']': case u'(': case u')': case u'!': case u'~': case u'<':
    case u'>': case u'"': case u'|': case u'?': case u'*':
    // the ideographic comma and full stop, the Arabic comma and question mark
    case 0x3001: case 0x3002: case 0x060C: case 0x061F:
      return true;
    default:
      return false;
  }
}

void THtLineBlock::SelectWord(int32_t Index, bool Left, bool Right) {
  if (!Element) return;
  THtDocumentBase* doc = Element->Document;
  const WStringView text = Element->Content;
  // The 1-based character, or 0 outside the text.
  auto at = [&](int32_t I) -> WChar { return I >= 1 && size_t(I) <= text.size() ? text[size_t(I - 1)] : 0; };
  const int32_t last = GetEndIndex();
  // A folded space: blank, as a space block is; the word before it ends
  // there, the word after it starts after it.
  if (HasSpaceAfter() && Index == last + 1) {
    if (Left && Right) return;
    if (doc && Left) doc->SetSelectionStart(Element, Index + 1);
    if (doc && Right) doc->SetSelectionEnd(Element, Index);
    return;
  }
  if (Index > last || Len == 0) {
    if (!(Left && Right)) return;
    THtLineBlock* next = NextBlock();
    if (next && !next->IsBreak() && next->InSameContainer(this)) next->SelectWord(next->Start, true, true);
    return;
  }
  bool searchLeft = Left;
  if (Left && Right) {
    if (IsBlank(at(Index))) return;
    // The word starts at Index after a blank inside the block (a space
    // inside a block of several words, say).
    if (Index - 1 >= Start && IsBlank(at(Index - 1))) {
      if (doc) doc->SetSelectionStart(Element, Index);
      searchLeft = false;
    }
    if (Index == Start) {
      THtLineBlock* previous = PreviousBlock();
      if (!previous || previous->IsBreak() || !previous->InSameContainer(this)) {
        if (doc) doc->SetSelectionStart(Element, Start);
        searchLeft = false;
      }
    }
  }
  // Inside text written without spaces, the dictionary's word ends bound
  // the word as well (Offset: between characters Offset and Offset + 1).
  auto wordEnd = [&](int32_t Offset) { return HtIsDictionaryWordBoundary(text, Offset); };
  if (searchLeft) {
    int32_t i = Index;
    while (i >= Start && !IsWordDelimiter(at(i)) && !(i < Index && wordEnd(i))) --i;
    THtLineBlock* previous = i < Start && !wordEnd(Start - 1) ? PreviousBlock() : nullptr;
    if (previous && previous->OnSameLine(this) && !previous->IsBreak() && previous->IsText() &&
        !previous->HasSpaceAfter())
      previous->SelectWord(previous->GetEndIndex(), true, false);
    else if (doc)
      doc->SetSelectionStart(Element, i < Start ? Start : i + 1);
  }
  if (Right) {
    int32_t i = Index;
    while (i <= last && !IsWordDelimiter(at(i)) && !(i > Index && wordEnd(i - 1))) ++i;
    THtLineBlock* next = i > last && !HasSpaceAfter() && !wordEnd(last) ? NextBlock() : nullptr;
    if (next && next->OnSameLine(this) && !next->IsBreak() && next->IsText())
      next->SelectWord(next->Start, false, true);
    else if (doc)
      doc->SetSelectionEnd(Element, i > last ? last + 1 : i);
  }
}

}  // namespace ht
