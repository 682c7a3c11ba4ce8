// Helpers shared by the paragraph formatting and list commands: inline
// style declarations of a block, tag tests of lists and items, and the
// nearest element holding a set of nodes.
#pragma once

#include <string>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

class TElement;

// Sets Property in E's inline style to Value (replacing an earlier value
// of it, keeping the other declarations as written) and rewrites the style
// attribute. Declaration, when not empty, is the text written instead of
// "Property: Value".
void ParaSetStyleProperty(TElement* E, WStringView Property, WStringView Value, WStringView Declaration = {});
// Removes Property from E's inline style; an emptied style attribute goes.
void ParaRemoveStyleProperty(TElement* E, WStringView Property);
// The value of Property in E's inline style as written ("" when absent).
WString ParaStyleProperty(TElement* E, WStringView Property);
// Removes the attribute Name of E (nothing when absent).
void RemoveElementAttribute(TElement* E, WStringView Name);

// Removes and frees Child of Parent. The line blocks of the subtree go
// first, while it still hangs in the tree, so that the flows they were laid
// out in forget them (a freed detached element cannot find its flow).
void RemoveLaidOutChild(TElement* Parent, THtNode* Child);
// Frees the line blocks of E's subtree (innermost first) while it hangs in
// the tree: elements moved to another parent afterwards cannot leave a
// block in the flow they no longer belong to. The next layout makes them
// again.
void ForgetSubtreeLayout(TElement* E);

// ul or ol.
bool IsListElement(TElement* E);
// td or th.
bool IsCellElement(TElement* E);
// An element child of E that is a block box or a block-level tag (a block
// may not sit in a paragraph).
bool HasBlockChild(TElement* E);
// A text node of blanks only (tabs, line ends, spaces).
bool IsBlankTextNode(TElement* E);
// The nearest sibling element before (after) E, blank texts passed over.
TElement* PreviousSiblingSkippingBlanks(TElement* E);
TElement* NextSiblingSkippingBlanks(TElement* E);
// The nearest element holding every node of Nodes (a node holds itself).
TElement* CommonAncestorOf(const std::vector<TElement*>& Nodes);

}  // namespace ht
