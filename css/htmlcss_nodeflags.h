// The bits of TStyledHTMLNode::Flags, named once for every layer that reads
// or writes them: the CSS engine, the element code and the document. Each
// bit has exactly one name; HasFlag, SetFlag and NodeFlagMask take the name.
#pragma once

#include <cstdint>

namespace ht {

// X(name, bit). Bits 49 to 55 and 57 to 63 are free.
#define HT_NODE_FLAGS(X)                                                                       \
  /* The mouse is pressed on a draggable element; style fix-up turns a static */               \
  /* position into relative while it is set. */                                                \
  X(nfDragArmed, 0)                                                                            \
  /* The element is being dragged: its paint origin and position add the drag offset. */       \
  X(nfDragging, 1)                                                                             \
  /* On a formatting-context root: the context holds floats. */                                \
  X(nfHasFloats, 2)                                                                            \
  /* On the document: some image of it is animated. */                                         \
  X(nfAnimated, 3)                                                                             \
  /* The width or height is being changed interactively. */                                    \
  X(nfResizingWidth, 4)                                                                        \
  X(nfResizingHeight, 5)                                                                       \
  /* A forced page break before or after the element has been applied. */                      \
  X(nfBreakBeforeDone, 6)                                                                      \
  X(nfBreakAfterDone, 7)                                                                       \
  /* Some descendant needs its style calculated (or is styled on every pass): */               \
  /* the restyle pass enters the subtree; it passes over subtrees without it. */               \
  X(nfDescendantRestyle, 8)                                                                    \
  /* The element has been painted at least once. */                                            \
  X(nfPainted, 9)                                                                              \
  /* Page-layout mark. SetFlag spreads it down once: a node that has it */                     \
  /* already passes it on to no one. */                                                        \
  X(nfPageLayout, 10)                                                                          \
  /* InlineSheet is current and is kept (style resolution built it, or */                      \
  /* AddInlineStyle edited it); while clear, style resolution rebuilds the */                  \
  /* inline sheet and the pseudo-element flags. Changes of the style or */                     \
  /* presentational attributes clear it. */                                                    \
  X(nfInlineSheetReady, 11)                                                                    \
  /* The element shows an editing frame. */                                                    \
  X(nfEditFrame, 12)                                                                           \
  /* A check box or radio button is checked. */                                                \
  X(nfChecked, 13)                                                                             \
  /* The class attribute holds a space, so Classes may have several entries. */                \
  X(nfSeveralClasses, 14)                                                                      \
  /* A text element that is a line break. */                                                   \
  X(nfLineBreak, 15)                                                                           \
  /* Set on every node of the tree when the document starts a layout. */                       \
  X(nfLayoutMark, 16)                                                                          \
  /* Style resolution clears nfStyleCalculated in the whole subtree first. */                  \
  X(nfRestyleSubtree, 17)                                                                      \
  /* The style has a background colour; it has a visible border. */                            \
  X(nfHasBackground, 18)                                                                       \
  X(nfHasBorders, 19)                                                                          \
  /* Rendered: displayed, not hidden, with a visible parent. */                                \
  X(nfVisible, 20)                                                                             \
  /* The computed style is current; InvalidateStyle clears it. */                              \
  X(nfStyleCalculated, 21)                                                                     \
  /* The node holds counters. */                                                               \
  X(nfHasCounters, 22)                                                                         \
  /* The subtree holds positioned or floating elements. */                                     \
  X(nfHasOutOfFlow, 23)                                                                        \
  /* The padding and margin sums of the box metrics are 0. */                                  \
  X(nfNoBoxMetrics, 24)                                                                        \
  /* The element's words have been spell-checked. */                                           \
  X(nfSpellChecked, 25)                                                                        \
  /* The element is being destroyed. */                                                        \
  X(nfDying, 26)                                                                               \
  /* The element starts its own paint layer. */                                                \
  X(nfOwnLayer, 27)                                                                            \
  /* A table cell outside a table became inline-block; its content is still */                 \
  /* aligned vertically. */                                                                    \
  X(nfCellAsInlineBlock, 28)                                                                   \
  /* Writing mode is vertical: box metrics and line blocks are stored rotated. */              \
  X(nfVerticalWriting, 29)                                                                     \
  /* The box has been moved to the top of its line in this vertical pass. */                   \
  X(nfLinePlaced, 30)                                                                          \
  /* The subtree holds a scroll box. */                                                        \
  X(nfHasScrollBox, 31)                                                                        \
  /* Size dependencies (UpdateSizeDependencies), one pair per size: the lower */               \
  /* bit when the size is an absolute length, the upper bit when it is known */                \
  /* before the children are laid out. Block layout also writes the width and */               \
  /* height pairs, and reads their lower bit as "the used size follows the */                  \
  /* content". "Edges" are the margins and paddings of one axis. */                            \
  /* UpdateSizeDependencies writes the whole upper half of Flags (bits 32 */                   \
  /* to 63), nfContainingBlockMark and nfChildHasCounters included. */                         \
  X(nfWidthFromContent, 32)                                                                    \
  X(nfWidthDefinite, 33)                                                                       \
  X(nfHorzEdgesAbsolute, 34)                                                                   \
  X(nfHorzEdgesDefinite, 35)                                                                   \
  X(nfMinWidthAbsolute, 36)                                                                    \
  X(nfMinWidthDefinite, 37)                                                                    \
  X(nfMaxWidthAbsolute, 38)                                                                    \
  X(nfMaxWidthDefinite, 39)                                                                    \
  X(nfHeightFromContent, 40)                                                                   \
  X(nfHeightDefinite, 41)                                                                      \
  X(nfVertEdgesAbsolute, 42)                                                                   \
  X(nfVertEdgesDefinite, 43)                                                                   \
  X(nfMinHeightAbsolute, 44)                                                                   \
  X(nfMinHeightDefinite, 45)                                                                   \
  X(nfMaxHeightAbsolute, 46)                                                                   \
  X(nfMaxHeightDefinite, 47)                                                                   \
  /* Set by MarkContainingBlocks on a node and its containing blocks. */                       \
  X(nfContainingBlockMark, 48)                                                                 \
  /* Some child holds counters (set when one gets a counter): counter lookups */               \
  /* pass over the siblings of a level without it. */                                          \
  X(nfChildHasCounters, 56)

#define HT_NODE_FLAG_VALUE_(Name, Bit) Name = Bit,
enum class TNodeFlag : uint8_t { HT_NODE_FLAGS(HT_NODE_FLAG_VALUE_) };
#undef HT_NODE_FLAG_VALUE_
using enum TNodeFlag;

// The bit of Flags that F names.
constexpr uint64_t NodeFlagMask(TNodeFlag F) { return uint64_t(1) << uint8_t(F); }

namespace nodeflags_detail {
#define HT_NODE_FLAG_BIT_(Name, Bit) Bit,
inline constexpr int kBits[] = {HT_NODE_FLAGS(HT_NODE_FLAG_BIT_)};
#undef HT_NODE_FLAG_BIT_

constexpr bool AllBitsFit() {
  for (int b : kBits)
    if (b < 0 || b >= 64) return false;
  return true;
}

constexpr bool NoBitNamedTwice() {
  uint64_t seen = 0;
  for (int b : kBits) {
    if (b < 0 || b >= 64) continue;  // AllBitsFit reports it
    if (seen & (uint64_t(1) << b)) return false;
    seen |= uint64_t(1) << b;
  }
  return true;
}
}  // namespace nodeflags_detail

static_assert(nodeflags_detail::AllBitsFit(), "every node flag is a bit of the 64-bit Flags");
static_assert(nodeflags_detail::NoBitNamedTwice(), "two node flags share a bit");

// Where SetFlag carries a bit besides the node itself: up the parent chain,
// down to every descendant, or both.
enum class TFlagSpread : uint8_t { None, Up, Down, UpAndDown };

}  // namespace ht
