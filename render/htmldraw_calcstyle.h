// Fix-ups of style resolution that depend only on an element's place in the
// tree and a few computed values: the structural pseudo-classes, the
// blockification of floated and out-of-flow boxes, and the paint-layer
// z-index.
#pragma once

#include <cstdint>
#include <vector>

#include "css/htmlcss_types.h"

namespace ht {

class TElement;
class TBaseElementStyle;

// Bits of the structural pseudo-classes an element's place among its
// siblings gives it (only-child is first and last together); Known marks
// bits that were computed.
constexpr uint8_t kStructuralFirstChild = 1;
constexpr uint8_t kStructuralLastChild = 2;
constexpr uint8_t kStructuralFirstOfType = 4;
constexpr uint8_t kStructuralOnlyOfType = 8;
constexpr uint8_t kStructuralKnown = 0x80;

// The same bits set without restyling the parent: true when one changed.
bool HtSetStructuralPseudoClasses(TBaseElementStyle& Style, uint8_t Bits);
// True when Style's structural pseudo-classes are not those of Bits.
bool HtStructuralPseudoClassesDiffer(const TBaseElementStyle& Style, uint8_t Bits);

// Sets first-child, last-child, only-child, first-of-type and only-of-type
// on Element's style from its element siblings (text nodes do not count);
// each is cleared when it no longer holds.
void HtUpdateStructuralPseudoClasses(TElement& Element);
// The bits of those Element's place gives it now, with kStructuralKnown; 0
// when it is not among its parent's children.
uint8_t HtStructuralBitsOf(TElement& Element);

// The same for every child of Parent in one walk over the children (a
// sibling walk per child costs the square of their number): Bits[i] holds
// child i's bits with kStructuralKnown, 0 for a text node or other node.
void HtChildStructuralPseudoClasses(TElement& Parent, std::vector<uint8_t>& Bits);
// Sets or clears the five pseudo-classes on Style from Bits.
void HtApplyStructuralPseudoClasses(TBaseElementStyle& Style, uint8_t Bits);

// The display of a box that floats or is absolutely, fixed or running
// positioned: block, unless it is inline-block, none, table or table-cell.
TDisplayStyle HtBlockifiedDisplay(TDisplayStyle Display, bool Floats, TElementPosition Position);

// The layer z-index of an element: a declared non-zero z-index is clamped
// to +-100000000 and tripled; without one a positioned or floating element
// gets 1, any other 0. The containing block's z-index is added unless the
// containing block paints a layer of its own. Saturates instead of
// overflowing.
int32_t HtLayerZIndex(bool Declared, int32_t ZIndex, bool PositionedOrFloating, int32_t ContainingZ,
                      bool ContainingOwnLayer);

}  // namespace ht
