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
// A word block: masked with this, the flags are lbText alone.
constexpr uint32_t lbWordMask = lbText | lbLineBreak | lbSkipped | lbCollapsible | lbWhiteSpace;

struct THtWordRange;

// One piece of an element on one line. Start (1-based) and Len (characters)
// come from the text run; Len is 0 for blocks without text. X, Y, Width and
// Height are physical; the Get/Set accessors are logical and swap the axes
// in vertical writing. A paragraph keeps one block per word and one per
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
  int32_t GetEndIndex() const { return Start + Len - 1; }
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
  THtLineBlock* GetLineStart();
  THtLineBlock* GetLineEnd();
  // The text of the whole line, its last caret block included.
  WString GetLineText();
  // X in whole document pixels.
  THtLineBlock* FindBlockAtX(int32_t X);
  bool GetWordRange(THtWordRange& Range);
  // Sets the document selection to the word around the 1-based text index
  // Index of the element; Left and Right say whether to look for the word's
  // start and its end. Words may run on over blocks of the same line.
  void SelectWord(int32_t Index, bool Left, bool Right);
};

static_assert(sizeof(void*) != 8 || sizeof(THtLineBlock) == 72, "line block record grew");

// A word as a run of adjacent blocks of one chain.
struct THtWordRange {
  THtLineBlock* First = nullptr;
  THtLineBlock* Last = nullptr;
};

WString GetWordRangeText(const THtWordRange& Range);

// A block the line layout left out (collapsed away or not shown).
inline bool IsSkipped(const THtLineBlock& B) { return B.Flags & lbSkipped; }

// The blocks of one element, owned, in creation order.
class THtLineBlocks : public std::vector<std::unique_ptr<THtLineBlock>> {
 public:
  // A new block of Element with its flags initialised.
  THtLineBlock* AddBlock(TElement* Element);
  // No range check.
  THtLineBlock* GetItem(int32_t Index) const { return (*this)[size_t(Index)].get(); }
};

}  // namespace ht
