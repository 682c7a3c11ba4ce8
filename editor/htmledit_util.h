// Small helpers the editor's modules share.
#pragma once

#include <cstdint>
#include <memory>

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

namespace ht {

class TTextElement;

constexpr char16_t kNbsp = u'\u00A0';

// b, i, u, s, span, font.
bool IsFormatTag(TElement* E);
// A format tag or a.
bool IsFormatOrLink(TElement* E);
// td, th, tr, tbody, thead, tfoot, col, colgroup.
bool IsTablePartTag(TElement* E);
// An element whose display makes a block box: block, table, table row,
// row group, list item, flex (table cells count too).
bool IsBlockBox(TElement* E);
// Display inline or inline-block (or no style).
bool IsInlineBox(TElement* E);
// The nearest ancestor of E that is a block box or a table cell.
TElement* EditorBlockOf(TElement* E);
// A line break element.
bool IsBreakNode(TElement* E);
// Text of one no-break space (the empty-paragraph placeholder).
bool IsPlaceholderText(TElement* E);

}  // namespace ht

namespace ht {

class THtDocument;
class THtmlEditorCore;

// A new line break element (a "br" text element).
std::unique_ptr<TTextElement> MakeLineBreak(THtDocument& Doc);
// A block without visible content gets the placeholder text (inside its
// deepest last format element).
void FillEmptyBlock(THtmlEditorCore& Editor, THtDocument& Doc, TElement* Block);

}  // namespace ht
