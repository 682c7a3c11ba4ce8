// The inline formatting state of one block container (TFlow): the chain of
// line blocks its inline content appends during the horizontal pass, the
// minimum and maximum content widths measured while the chain grows, and
// the line records that line breaking and placement fill in and that
// painting, the caret and hit testing read back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/htutils_geometry.h"
#include "base/htutils_base.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_types.h"
#include "render/htmldraw_lineblock.h"

namespace ht {

struct TCSSValue;
class TElement;
class THtLanguage;
class THtFont;

// Block tests the flow's passes share. An inline edge carries one side of
// an inline element; both flags at once mark an atomic box.
inline bool IsInlineEdge(const THtLineBlock* B) {
  const uint32_t edges = B->Flags & (lbInlineStart | lbInlineEnd);
  return edges && edges != (lbInlineStart | lbInlineEnd);
}
inline bool IsInFlowBlockLevel(const THtLineBlock* B) {
  return (B->Flags & (lbBlockLevel | lbOutOfFlow)) == lbBlockLevel;
}

// What the blocks of a line need of the line box, gathered block by block
// while a line is broken and settled when it is placed.
struct TLineMetrics {
  float Ascent = 0;            // above the baseline, of baseline-aligned content
  float Descent = 0;           // below the baseline, of the same
  float MarginAscent = 0;      // Ascent with the top margins of inline boxes
  float MarginDescent = 0;     // Descent with their bottom margins
  float ExtraAbove = 0;        // room above the line box
  float ExtraBelow = 0;        // room below the line box
  float MinAscentDescent = 0;  // the smallest ascent plus descent of the line box
  float MinHeight = 0;         // the smallest height of the line with its room
  // Smallest ascent plus descent of the line box.
  float GetLineAscentDescent() const {
    return MinAscentDescent > Ascent + Descent ? MinAscentDescent : Ascent + Descent;
  }
  // Height of the line including the room above and below it.
  float GetLineHeight() const;
};

// One line of a flow. A long paragraph keeps one per line, so the two
// small members share the word after the scalars (48 bytes).
struct THtLineInfo {
  float Top = 0;         // ExtraAbove already added by placement
  float Height = 0;      // ascent plus descent of the line box
  float Ascent = 0;      // from Top to the baseline
  float ExtraAbove = 0;  // room above the line box taken by tall or top-aligned boxes
  float ExtraBelow = 0;  // room below the line box
  int32_t ContentWidth = 0;  // trailing collapsible spaces excluded
  // Before placement the width of left floats beside the line; after it the
  // x shift given to the line.
  int32_t LeftOffset = 0;
  int32_t RightIndent = 0;  // width of right floats beside the line
  THAlign Align = THAlign::thInherit;
  bool HoldsBlock = false;  // made for an in-flow block-level box
  THtLineBlock* FirstBlock = nullptr;  // not owned
};
static_assert(sizeof(void*) != 8 || sizeof(THtLineInfo) == 48, "line record grew");

// Counts, over all documents and threads, every line that margin
// collapsing through empty blocks takes in: a run of empty blocks costs
// each of its lines once per line breaking of its flow.
uint64_t EmptyRunSteps();

class TFlow {
 public:
  // Lines starts one zeroed line long.
  explicit TFlow(TElement* AOwner);
  // The blocks still in the chain (of elements that outlive the owner's
  // content, moved or detached) are let go.
  ~TFlow();
  TFlow(const TFlow&) = delete;
  TFlow& operator=(const TFlow&) = delete;

  // Every block container with content has a flow, so the fields are
  // ordered to leave no holes, and what only flex containers keep lies in
  // a record of its own (Flex).
  std::vector<THtLineInfo> Lines;  // never empty
  float WordWidth = 0;   // the unbreakable run being appended
  float LineWidth = 0;   // the line being appended (maximum-content measure)
  float FloatWidth = 0;  // floats gathered on the current maximum-content line
  float X = 0;           // inline position while breaking and placing
  float Y = 0;           // top of the current line
  float ContentHeight = 0;
  TCSSValue* TabStops = nullptr;  // the owner's tab-stops, read when breaking starts
  bool DecimalTabPending = false;
  // Line breaking changed the chain the horizontal pass built: it cut a
  // block in two, stretched spaces to justify a line or gave neutral blocks
  // a direction. Breaking the chain again at another width may then not
  // give what a new chain gives. Cleared by Reset.
  bool ChainEdited = false;
  // The base direction of the flow's paragraphs, set when breaking starts:
  // the owner's direction, or for dir="auto" its first strong character.
  bool RightToLeft = false;

  int32_t LineIndex = 0;
  TElement* Owner = nullptr;  // not owned
  float MaxContentWidth = 0;
  float MinContentWidth = 0;
  int32_t TextIndent = 0;
  int32_t UsedWidth = 0;
  // The chain; every block belongs to its element's list.
  THtLineBlock* FirstBlock = nullptr;
  THtLineBlock* LastBlock = nullptr;
  THtLineBlock* FirstPlacedBlock = nullptr;
  THtLineBlock* ResumeBlock = nullptr;
  THtLineBlock* StartBlock = nullptr;
  TRectF Bounds{};
  // LastContentBlock's answer while LastBlock was ContentTail: appending
  // steps back over the out-of-flow blocks appended since, not over all of
  // them (runs of floats or positioned siblings). Whatever unlinks or frees
  // blocks of the chain calls ForgetContentBlock.
  THtLineBlock* ContentTail = nullptr;
  THtLineBlock* ContentAt = nullptr;
  void ForgetContentBlock() { ContentTail = ContentAt = nullptr; }

  int32_t GetLineCount() const { return int32_t(Lines.size()); }
  // Raises EHtException "flow line index out of range" for a bad index.
  THtLineInfo& GetLine(int32_t Index);
  THtLineInfo& GetCurrentLine() { return Lines[size_t(LineIndex)]; }

  // Starts a horizontal pass: indent and content widths, an empty chain.
  void Reset();
  // Takes Block, a block of this chain, out of it for good (it is being
  // freed, reused or linked elsewhere): the ends, the breaking marks and the
  // line that starts with it move on to its neighbours. Constant time.
  void Remove(THtLineBlock* Block);
  // Puts Block (of this chain or another, or of none) into the chain right
  // after After, a block of this chain.
  void LinkAfter(THtLineBlock* Block, THtLineBlock* After);
  // What the content widths need of a block of several words (lbWords):
  // the first word's width, the widest of the others, the last one's and
  // the width of a space between two of them.
  struct TBlockWords {
    float First = 0, Widest = 0, Last = 0, Space = 0;
  };
  // Links Block at the end of the chain and measures it; false when the
  // block was dropped (marked skipped) instead. Words describes a block of
  // several words.
  bool AppendBlock(THtLineBlock* Block, const TBlockWords* Words = nullptr);
  // Ends the horizontal pass: trailing collapsed spaces go, the content
  // widths are settled.
  void Finish();
  void NewLine();
  void IncludeRect(const TRectF& R);
  // The owner's child nearest to X on the line, or null.
  TElement* FindChildAtX(int32_t Line, float XPos);
  void MoveLine(int32_t Line, float DY, float DX);
  // Where content after the tab block Tab starts when the tab stands at
  // XPos; Last bounds the blocks a right or centre stop aligns (null: to
  // the chain's end). Sets DecimalTabPending at a decimal stop.
  float NextTabStop(THtLineBlock* Tab, THtLineBlock* Last, float XPos);

  // ---- Flex layout ----
  // Arranges the owner's flex items in flex lines (the flow's line
  // records); always true.
  bool LayoutFlex();
  // What one flex arrangement gave, kept per input within one vertical
  // pass: a nested container asked again with the same box is not laid
  // out again, so flex in flex stays linear in the depth.
  struct TFlexResult {
    float Width = 0, Height = 0;
    uint64_t Flags = 0;
    std::vector<THtLineInfo> Lines;
    int32_t LineIndex = 0, UsedWidth = 0;
    float Y = 0, ContentHeight = 0;
  };
  struct TFlexMemo {
    std::vector<TFlexResult> Results;
    // Index into Results of the arrangement the items now hold; -1 when
    // none does, or when it was made while measuring and may hold items
    // that were only measured.
    int32_t Placed = -1;
    uint32_t Layouts = 0;  // full arrangements since the last reset
  };
  // Made by the first flex arrangement; null for any other flow.
  std::unique_ptr<TFlexMemo> Flex;
  // Full arrangements since the last reset.
  uint32_t FlexLayouts() const { return Flex ? Flex->Layouts : 0; }
  // Forgets the arrangements: the items or their styles may have changed.
  void ForgetFlexResults() { Flex.reset(); }

  // ---- Line breaking and placement ----
  // Cuts the chain from StartBlock into lines and places them; true when an
  // element laid out on the way asks its caller to lay out again.
  bool BreakLines();
  // Fixes the current line from First to Last: direction, alignment, each
  // block's position, the line's height and baseline.
  bool PlaceLine(THtLineBlock* First, THtLineBlock* Last, bool LastLine, float StartX,
                 int32_t Available, TLineMetrics& Metrics);
  // Adds a block to the line metrics; false when the block does not count.
  bool CountBlockMetrics(THtLineInfo& Line, THtLineBlock* Block, TLineMetrics& Metrics);
  // Resolves the embedding levels of the blocks from StartBlock on with the
  // Unicode bidirectional algorithm over their paragraphs' text at the base
  // direction RightToLeft gives: each block gets its level (BidiLevel) and
  // the direction it is drawn in (RunKind: right-to-left for an odd level,
  // letters else).
  void ResolveBidi();
  // Orders the blocks of a line placed from First to Last by their levels
  // (after breaking, line by line): white space at the line's end takes the
  // paragraph's level, and each block's x moves to its place in visual
  // order from StartX, on the line's start side. False when the line holds
  // nothing of another level and stays as placed.
  bool ReorderLine(THtLineBlock* First, THtLineBlock* Last, float StartX);
  // Whether Owner's paragraphs run right to left: its direction, or, for
  // dir="auto" on Owner, the direction of the first strong character of
  // the blocks of Chain (none: left to right); inside an element whose
  // dir="auto" reaches Owner (no dir between), the direction of that
  // element's first strong character.
  static bool BaseRightToLeft(TElement* Owner, const THtLineBlock* Chain);
  // Whether Owner takes its direction from text (dir="auto" on it or on
  // the element whose direction it takes).
  static bool HasAutoDirection(const TElement* Owner);
  // The control that makes a bdo's direction override the own directions
  // of Text's characters (U+202E right to left, U+202D left to right) when
  // Text stands in one, else 0: the layout orders its words by it, and the
  // canvas draws the letters of each word by it ("Ab" in a right-to-left
  // bdo draws "bA"). An element with a direction of its own (or bdi)
  // isolates its text from the bdo around it; a box that is not inline
  // ends the search.
  static WChar DirectionOverride(const TElement& Text);

 private:
  // The flex arrangement itself, without the per-pass memory.
  bool ArrangeFlex();
  struct TBreaker;
  friend struct TBreaker;
  struct TPlaceState;
  void Justify(THtLineBlock* First, THtLineBlock* Last, float StartX, int32_t Available);
  // Justification of a line that holds ideographs: Room shared out equally
  // between its white space characters and the boundaries beside its
  // ideographs (First .. End, trailing white space left out); false, with
  // nothing changed, when the line has no such boundary.
  bool JustifyIdeographs(THtLineBlock* First, THtLineBlock* End, float Room);
  // Makes room for the lines that breaking Blocks blocks at Available is
  // bound to make, so that a long paragraph's list is not doubled into
  // twice its size at its last growth.
  void ReserveLines(bool Wraps, float Available, int32_t Columns, TCSSWritingMode Mode, size_t Blocks);
  void FinalizeLineMetrics(THtLineInfo& Line, TPlaceState& State, TLineMetrics& Metrics);
  // The owner's own font (the strut of its lines), looked up once and
  // kept with the owner's style object (TStyleReads) while the layout
  // epoch, its font-family declaration (the object and what it says), font
  // size and style bits stay what they were: every line of every pass asks
  // for it, and finding it builds the family's name and asks the canvas
  // for installed fonts.
  const THtFont* StrutFont();

 public:
  // What the owner's style gives its box, read once per layout epoch: the
  // box metrics UpdateBoxMetrics loads (margins, paddings, borders) and the
  // vertical alignment. A pass after a change of the viewport alone
  // (TLayoutContext::KeepLayouts) finds the style as the pass before left
  // it, and takes what that pass read, unless reading it read the
  // viewport's size.
  void ReloadBoxMetrics();
  TVAlign OwnerVerticalAlign();

 private:
  // What the flows of the boxes that use one style object read from it,
  // kept with the object (TBaseElementStyle::LayoutReads): the values a
  // box loads depend on the object alone (a shared object has no
  // percentages, and vertical writing is read afresh).
  struct TStyleReads : TBaseElementStyle::TLayoutReads {
    struct TStrutFont {
      const THtFont* Font = nullptr;
      const TCSSValue* Family = nullptr;
      // The declaration's token types and texts, hashed (64 bits: no two
      // declarations a page holds meet in it).
      uint64_t FamilyTokens = 0;
      uint32_t Epoch = 0;
      float Size = 0;
      uint8_t Bits = 0;
    };
    TStrutFont Strut;
    uint32_t MetricsEpoch = 0, AlignEpoch = 0;  // 0: nothing kept
    float MarginLeft = 0, MarginRight = 0;
    float PaddingTop = 0, PaddingRight = 0, PaddingBottom = 0, PaddingLeft = 0;
    float BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
    TVAlign VAlign{};
  };
  // The record of Style, made on first use.
  static TStyleReads& ReadsOf(TBaseElementStyle& Style);
  bool PlaceBlockBoxLine(THtLineInfo& Line, THtLineBlock* Box, int32_t Available);
  // Moves a point of the owner's content into the content coordinates of
  // the containing block of an absolutely positioned E.
  void ToContainingBlock(TElement* E, float& PX, float& PY);
  void PositionLineBlocks(THtLineInfo& Line, TPlaceState& State, float Shift, TLineMetrics& Metrics);
  void DistributeColumns(int32_t Columns, int32_t Gap);
  // Paged layout: the columns of each page are filled in turn up to the
  // page ends given (rows from the top of the content); the lines left
  // after the last end are balanced over the columns below it.
  void FillColumnsToPageEnds(int32_t Columns, int32_t Gap, const std::vector<float>& Ends);
  void ApplyWritingMode(TCSSWritingMode Mode);

  // The last block that counts for collapsing: out-of-flow blocks and
  // inline edges are stepped over.
  THtLineBlock* LastContentBlock() const;
  void Link(THtLineBlock* Block);
  void Drop(THtLineBlock* Block);
};
// One per block container with content: 168 bytes on 64-bit targets, so
// that with the C library's word it fills a 176-byte block (344 while the
// flex memory lay in every flow and the fields left holes, 280 while every
// flow kept what it read from its owner's style).
static_assert(sizeof(void*) != 8 || sizeof(TFlow) <= 168, "flow record grew");

}  // namespace ht
