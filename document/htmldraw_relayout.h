// Layout after an edit confined to one block, or to a run of sibling
// blocks, of a laid-out document.
#pragma once

#include <cstdint>

namespace ht {

class THtDocument;
class TElement;

// An edit changed Scope and what it holds, nothing else (an editor knows
// this from the snapshot it took for undo). Restyles what the edit marked,
// then lays out the ordinary block in normal flow that holds Scope alone
// (or the table cell of inline content, through its table: the cell, its
// row and the rows after it), and when its height changed places the rest
// of the document again without laying out its lines. False, with the document needing a whole
// layout, when the change may reach further: a block that does not lie in
// normal flow or holds more than inline content, floats, pages, a change of
// display, counters, or a block restyled itself under sibling rules.
bool HtRelayoutChangedBlock(THtDocument& Document, TElement* Scope);

// An edit replaced the children of Parent from First to its child count
// less Tail with ordinary blocks, or with none (Enter splitting a
// paragraph, a pasted paragraph, undo and redo of them) and changed
// nothing else. Restyles and
// lays out those blocks alone where the old ones stood, and moves what
// follows them by the difference. False, with the document needing a
// whole layout, where that may not be what a layout gives (the same
// limits as above, a run at the start of its parent, inline content beside
// the blocks).
bool HtRelayoutChangedChildren(THtDocument& Document, TElement* Parent, int32_t First, int32_t Tail);

// How a table cell is laid out again after an edit of its content, which
// the tables library installs at start-up: the cell alone, its row and the
// rows after it, and the table's height. Answers the cell's table, or null
// where the table is to be laid out whole (its boxes may then be half
// placed: the document is laid out whole).
using TCellRelayout = TElement* (*)(TElement* Cell);
void HtSetCellRelayout(TCellRelayout Relayout);

}  // namespace ht
