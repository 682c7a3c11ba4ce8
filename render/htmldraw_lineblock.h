// Line blocks: the pieces of elements on lines. A line block is a run of a
// text's characters, an edge of an inline element, the box of a replaced,
// inline-block or block-level element, a line break or a tab. Each element
// owns its blocks; the blocks of one inline flow are also chained in
// document order, and the caret, hit testing and the editor walk that chain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"
#include "canvas/htcanvas_text.h"
#include "css/htmlcss_types.h"

namespace ht {

class TElement;
class TFlow;

// Flags of a line block. The low bits are the text run's.
constexpr uint32_t lbWhiteSpace = 0x00001;
constexpr uint32_t lbCollapsible = 0x00002;
constexpr uint32_t lbBreakBefore = 0x00008;
constexpr uint32_t lbBreakAfter = 0x00010;
constexpr uint32_t lbLineBreak = 0x00020;
constexpr uint32_t lbNoBreakAfter = 0x00040;
constexpr uint32_t lbNoBreakBefore = 0x00080;
constexpr uint32_t lbSkipped = 0x00100;
constexpr uint32_t lbPlaced = 0x00200;
constexpr uint32_t lbBlockLevel = 0x00400;
constexpr uint32_t lbOutOfFlow = 0x00800;
constexpr uint32_t lbInlineStart = 0x01000;
constexpr uint32_t lbInlineEnd = 0x02000;
constexpr uint32_t lbCollapsedSpace = 0x04000;
constexpr uint32_t lbText = 0x08000;
constexpr uint32_t lbMisspelled = 0x10000;
constexpr uint32_t lbHyphen = 0x20000;
constexpr uint32_t lbTab = 0x40000;
// A single space between two words folded into the block of the word
// before it: it follows the block's Len characters and does not count in
// Len. Width holds it (as wide as every such space of its text) unless it
// hangs at the end of a line (lbSpaceHangs).
constexpr uint32_t lbSpaceAfter = 0x80000;
constexpr uint32_t lbSpaceHangs = 0x100000;
// A block of several words of one text, each single space between two of
// them folded into it and counted in Len (a space after the last word is
// lbSpaceAfter as above); line breaking cuts it at those spaces, so that a
// line holds one such block per text. Readers find its words from its text
// (GetWordStart, GetWordEnd) and measure them one by one as blocks of a
// word each would be (TTextElement::GetBlockWords). Made where texts join
// words (JoinsWords in htmldraw_text.h). Under pre, where no line breaks
// at a space, such blocks are pieces of bounded width that nothing cuts.
constexpr uint32_t lbWords = 0x200000;
// A text block that justification widened: the room it gained follows its
// characters (the gap after an ideograph). Line breaking measures it anew.
constexpr uint32_t lbStretched = 0x400000;
// A word block: masked with this, the flags are lbText alone.
constexpr uint32_t lbWordMask = lbText | lbLineBreak | lbSkipped | lbCollapsible | lbWhiteSpace;

struct THtWordRange;

// Whether E's block in its parent's flow is a block-level box in that flow
// (not floated or positioned out of it): what its line block marks
// lbBlockLevel without lbOutOfFlow.
bool IsInFlowBlockBox(TElement* E);

// Counts, over all documents and threads, every change of a flow's chain of
// blocks (a block linked, unlinked or moved, a chain dropped or built
// afresh): a list of some blocks of a chain, made while the count stays
// the same, still holds blocks that are in that chain, in its order.
uint64_t LineChainChanges();
void NoteLineChainChange();

// One piece of an element on one line. Start (1-based) and Len (characters)
// come from the text run; Len is 0 for blocks without text. X, Y, Width and
// Height are physical; the Get/Set accessors are logical and swap the axes
// in vertical writing. A paragraph keeps one block per run of words on a
// line (lbWords; where words cannot join, one per word with a single space
// after it folded into the word's, lbSpaceAfter) and one per other white
// space, so the record is packed: scalars first, then the four pointers
// (72 bytes).
class THtLineBlock {
 public:
  int32_t Start = 0;      // pos1: 1-based index of the first UTF-16 unit
  int32_t Len = 0;        // UTF-16 units
  int32_t LineIndex = 0;  // line of the flow that holds the block
  float Width = 0;        // negative for a collapsed trailing space
  uint32_t Flags = 0;
  float X = 0, Y = 0;     // relative to the containing block's content origin
  float Height = 0;
  float Baseline = 0;
  TRunKind RunKind = TRunKind::rkLetters;  // of the text run; neutral for other blocks
  TVAlign VAlign = TVAlign::vaBaseLine;
  // The embedding level the bidirectional algorithm gives the block in its
  // paragraph (even: left to right); 0 in a paragraph without right-to-left
  // text. Line placement orders a line's blocks by it.
  uint8_t BidiLevel = 0;
  THtLineBlock* Next = nullptr;      // not owned
  THtLineBlock* Previous = nullptr;  // not owned
  TElement* Element = nullptr;       // not owned
  // The flow whose chain holds the block, null while it is in none; set by
  // linking and cleared by every way out of the chain, so that a block
  // freed or relinked elsewhere repairs the flow it leaves (not owned).
  TFlow* Flow = nullptr;

  THtLineBlock() = default;
  explicit THtLineBlock(TElement* AElement) : Element(AElement) {}
  THtLineBlock(const THtLineBlock&) = delete;
  THtLineBlock& operator=(const THtLineBlock&) = delete;
  // Leaves the chain of its flow, whatever became of its element.
  ~THtLineBlock();

  // ---- Record and links ---------------------------------------------------
  void InitFlags();
  // Joins the neighbours; the flow's own pointers are not looked at.
  void Unlink();
  // Leaves the chain: the flow that holds the block forgets it (its ends,
  // its line records and its breaking marks move on), then the neighbours
  // are joined.
  void Detach();
  // Symmetric: the neighbour's back link follows. A block linked to itself
  // is refused (EHtException "Line block linked to itself").
  void SetNext(THtLineBlock* Block);
  void SetPrevious(THtLineBlock* Block);

  // ---- Geometry (logical axes) -------------------------------------------
  bool IsVertical() const;
  float GetLeft() const { return IsVertical() ? Y : X; }
  void SetLeft(float Value) { (IsVertical() ? Y : X) = Value; }
  float GetWidth() const { return IsVertical() ? Height : Width; }
  void SetWidth(float Value) { (IsVertical() ? Height : Width) = Value; }
  float GetTop() const { return IsVertical() ? X : Y; }
  float GetHeight() const { return IsVertical() ? Width : Height; }
  void SetHeight(float Value) { (IsVertical() ? Width : Height) = Value; }
  float GetDescent() const { return Height - Baseline; }
  // Document rectangle of the block.
  TRectF GetRect() const;

  // ---- Text and tests -----------------------------------------------------
  WString GetText() const;
  WString GetDisplayText() const;
  // The same read in place, valid while its element's text stays as it is.
  WStringView DisplayTextView() const;
  int32_t GetEndIndex() const { return Start + Len - 1; }
  // The 1-based index just past the block's characters, a folded space
  // left out, and with it.
  int32_t GetTextEnd() const { return Start + Len; }
  int32_t GetTextEndWithSpace() const { return Start + Len + (HasSpaceAfter() ? 1 : 0); }
  bool HasSpaceAfter() const { return Flags & lbSpaceAfter; }
  // The room the folded space takes on its line, part of Width: 0 without
  // one or when it hangs at the line's end.
  float GetSpaceAfterWidth() const;
  // Width without the folded space: the word's.
  float GetTextWidth() const { return HasSpaceAfter() ? Width - GetSpaceAfterWidth() : Width; }
  // The word of the block around the 1-based Index: where it starts and
  // the index just past it. Only a block of several words (lbWords) holds
  // more than one word, a space inside it between each two; any other block
  // is its own word (Start and GetTextEnd()).
  int32_t GetWordStart(int32_t Index) const;
  int32_t GetWordEnd(int32_t Index) const;
  // The start of the block's first word that starts at or after the
  // 1-based From, with a letter when LettersOnly; 0 when none does.
  int32_t FindWordStart(int32_t From, bool LettersOnly) const;
  bool IsText() const { return Flags & lbText; }
  bool IsBreak() const { return Flags & lbLineBreak; }
  bool IsWord() const { return (Flags & lbWordMask) == lbText; }
  bool StartsWithLetter() const;
  bool StartsWithDigit() const;
  bool IsCaretStop() const;
  int32_t GetCaretLength() const;
  bool InSameContainer(const THtLineBlock* Other) const;
  bool OnSameLine(const THtLineBlock* Other) const;

  // ---- Navigation (null where no block qualifies) ------------------------
  // Document order: the blocks of an element come before those of its
  // content.
  THtLineBlock* NextBlock() const;
  THtLineBlock* PreviousBlock() const;
  THtLineBlock* LastNestedBlock();
  THtLineBlock* NextCaretBlock() const;
  THtLineBlock* PreviousCaretBlock() const;
  // A block of several words (lbWords) stands for the blocks its words
  // would have one by one: where an answer names one of them, Index (when
  // given) receives the 1-based start of that word in the block (the
  // block's Start for any other block), and GetWordRange takes it. So the
  // answers read the same whether words are joined or not.
  // The line's first block: it starts with the line's first word.
  THtLineBlock* GetLineStart();
  // The line's last caret block; Index: the start of the line's last word.
  THtLineBlock* GetLineEnd(int32_t* Index = nullptr);
  // The text of the whole line, its last caret block included.
  WString GetLineText();
  // X in whole document pixels; Index: the start of the word under X (the
  // space after a word counts to it).
  THtLineBlock* FindBlockAtX(int32_t X, int32_t* Index = nullptr);
  // The word around the 1-based Index of the block (0: its start) as a run
  // of blocks; false when the block is no word.
  bool GetWordRange(THtWordRange& Range, int32_t Index = 0);
  // Sets the document selection to the word around the 1-based text index
  // Index of the element; Left and Right say whether to look for the word's
  // start and its end. Words may run on over blocks of the same line.
  void SelectWord(int32_t Index, bool Left, bool Right);
};

static_assert(sizeof(void*) != 8 || sizeof(THtLineBlock) == 72, "line block record grew");

// A word as a run of adjacent blocks of one chain. A block of several
// words (lbWords) at either end holds more than the word: Start is where
// the word starts in First and End the index just past it in Last (0: the
// block's own start and end).
struct THtWordRange {
  THtLineBlock* First = nullptr;
  THtLineBlock* Last = nullptr;
  int32_t Start = 0;
  int32_t End = 0;
  int32_t GetStart() const { return Start > 0 ? Start : First->Start; }
  int32_t GetEnd() const { return End > 0 ? End : Last->GetTextEnd(); }
};

WString GetWordRangeText(const THtWordRange& Range);

// A block the line layout left out (collapsed away or not shown).
inline bool IsSkipped(const THtLineBlock& B) { return B.Flags & lbSkipped; }

// The blocks of one element, owned, in order. A paragraph holds about one
// block per word, so the blocks normally lie side by side in
// one allocation with no list of pointers: a block never moves, and the
// list can grow in place up to the room reserved for it. A block put in
// the middle, one added past that room or one adopted from outside turns
// the list into a list of pointers (the blocks already made stay where
// they are, the new ones are allocated one by one) until it is cleared.
class THtLineBlocks {
 public:
  // What an item reads as: the block, pointer-like.
  class TRef {
   public:
    explicit TRef(THtLineBlock* B) : b_(B) {}
    THtLineBlock* get() const { return b_; }
    THtLineBlock* operator->() const { return b_; }
    THtLineBlock& operator*() const { return *b_; }
    explicit operator bool() const { return b_ != nullptr; }

   private:
    THtLineBlock* b_;
  };
  class TIterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = TRef;
    TIterator() = default;
    TIterator(const THtLineBlocks* L, size_t I) : list_(L), index_(I) {}
    TRef operator*() const { return TRef(list_->At(index_)); }
    TIterator& operator++() {
      ++index_;
      return *this;
    }
    TIterator operator++(int) {
      TIterator old = *this;
      ++index_;
      return old;
    }
    bool operator==(const TIterator& O) const { return index_ == O.index_; }

   private:
    const THtLineBlocks* list_ = nullptr;
    size_t index_ = 0;
  };

  THtLineBlocks() = default;
  THtLineBlocks(const THtLineBlocks&) = delete;
  THtLineBlocks& operator=(const THtLineBlocks&) = delete;
  ~THtLineBlocks() { clear(); }

  size_t size() const { return Spilled() ? spill_->Blocks.size() : size_; }
  bool empty() const { return size() == 0; }
  // Room for blocks without leaving the single allocation.
  size_t capacity() const { return Spilled() ? spill_->Blocks.capacity() : cap_; }
  // Makes room for N blocks in place; only a list with no blocks yet (or
  // already a list of pointers) can still take it.
  void reserve(size_t N);
  TRef operator[](size_t Index) const { return TRef(At(Index)); }
  TRef front() const { return TRef(At(0)); }
  TRef back() const { return TRef(At(size() - 1)); }
  TIterator begin() const { return TIterator(this, 0); }
  TIterator end() const { return TIterator(this, size()); }
  // Frees every block (each leaves its chain) and the room.
  void clear();
  // Frees the last block.
  void pop_back();
  // Takes over a block made elsewhere.
  void push_back(std::unique_ptr<THtLineBlock> Block);

  // A new block of Element with its flags initialised.
  THtLineBlock* AddBlock(TElement* Element);
  // A new block of Element at Index (0 to size()), its flags zero.
  THtLineBlock* InsertBlock(size_t Index, TElement* Element);
  // No range check.
  THtLineBlock* GetItem(int32_t Index) const { return At(size_t(Index)); }
  // Whether the blocks lie in one allocation with no list of pointers.
  bool IsPacked() const { return !Spilled(); }
  // Puts the blocks back in text order (by Start) after blocks were added
  // at the end out of it; a list already in order stays as it is.
  void SortByStart();

 private:
  // A list of pointers, and the allocation its first blocks still lie in.
  struct TSpill {
    std::vector<THtLineBlock*> Blocks;
    THtLineBlock* Pack = nullptr;
    uint32_t PackCap = 0;
  };
  static constexpr uint32_t kSpilled = UINT32_MAX;
  bool Spilled() const { return cap_ == kSpilled; }
  THtLineBlock* At(size_t Index) const { return Spilled() ? spill_->Blocks[Index] : data_ + Index; }
  bool InPack(const THtLineBlock* B) const {
    const THtLineBlock* pack = Spilled() ? spill_->Pack : data_;
    return pack && B >= pack && B < pack + (Spilled() ? spill_->PackCap : cap_);
  }
  // Frees Block, in the allocation or on its own.
  void Free(THtLineBlock* Block);
  // Turns the list into a list of pointers.
  void Spill();

  // Every element has a list, so it takes 16 bytes: while not spilled,
  // data_ has room for cap_ blocks and they are data_[0, size_); spilled
  // (cap_ is kSpilled), spill_ holds the list (owned).
  union {
    THtLineBlock* data_ = nullptr;
    TSpill* spill_;
  };
  uint32_t size_ = 0, cap_ = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(THtLineBlocks) == 16, "line block list grew");

}  // namespace ht
