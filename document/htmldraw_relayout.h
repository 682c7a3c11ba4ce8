// Layout after an edit confined to one block of a laid-out document.
#pragma once

namespace ht {

class THtDocument;
class TElement;

// An edit changed Scope and what it holds, nothing else (an editor knows
// this from the snapshot it took for undo). Restyles what the edit marked,
// then lays out the ordinary block in normal flow that holds Scope alone,
// and when its height changed places the rest of the document again
// without laying out its lines. False, with the document needing a whole
// layout, when the change may reach further: a block that does not lie in
// normal flow or holds more than inline content, floats, pages, a change of
// display, counters, or a block restyled itself under sibling rules.
bool HtRelayoutChangedBlock(THtDocument& Document, TElement* Scope);

}  // namespace ht
