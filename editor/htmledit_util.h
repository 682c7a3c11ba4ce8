// Small helpers the editor's modules share.
#pragma once

#include <cstdint>

#include "render/htmldraw_tablequery.h"

namespace ht {

class TElement;

// The 31 units word moves stop at (tab, line feed, return, space, no-break
// space and the punctuation of word boundaries).
bool IsEditorWordDelimiter(char16_t C);
// A unit the caret never stands after inside a text: the first half of a
// surrogate pair, or an Arabic combining mark.
bool JoinsNextUnit(char16_t C);
// The nearest table cell holding E (E itself when it is one), or null.
TElement* EditorCellOf(TElement* E);
// The cell of Table covering the grid place (Row, Col), or null.
TElement* EditorCellAt(TElement* Table, int32_t Row, int32_t Col);

}  // namespace ht
