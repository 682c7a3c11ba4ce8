// Small helpers the editor's modules share.
#pragma once

#include <cstdint>
#include <memory>

#include "base/htutils_base.h"
#include "render/htmldraw_tablequery.h"

namespace ht {

class TElement;

// The 31 units word moves stop at (tab, line feed, return, space, no-break
// space and the punctuation of word boundaries).
bool IsEditorWordDelimiter(char16_t C);
// The user-perceived characters of Text (extended grapheme clusters), at
// 0-based UTF-16 offsets: the boundary after Offset (at most the text's
// length), the boundary before it (at least 0), and whether Offset is one
// (the text's ends are).
int32_t NextClusterBoundary(WStringView Text, int32_t Offset);
int32_t PreviousClusterBoundary(WStringView Text, int32_t Offset);
bool IsClusterBoundary(WStringView Text, int32_t Offset);
// The units Backspace removes before Offset: a combining mark that ends a
// letter's cluster alone, else the whole cluster.
int32_t BackspaceLength(WStringView Text, int32_t Offset);
// The nearest table cell holding E (E itself when it is one), or null.
TElement* EditorCellOf(TElement* E);
// The cell of Table covering the grid place (Row, Col), or null.
TElement* EditorCellAt(TElement* Table, int32_t Row, int32_t Col);
// The language words of E are written in: the "lang" of E or of its
// nearest ancestor that has one; empty when none names one.
WString SpellLanguageOf(TElement* E);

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
// White space of the source that collapses (space, line end, tab).
bool IsCollapsibleWhiteSpace(char16_t C);
// The text an edit of T works on. Once T is laid out under white space
// that collapses, what T shows: the line ends, indentation and runs of
// spaces of the source read as the one space they show as, or as nothing
// where they show nothing (at a line's start or end), so that the editing
// setter, given the edited text, keeps them collapsible instead of turning
// them into no-break spaces. Otherwise (white space kept, or T changed
// since its last layout) T's content.
WString EditingText(TTextElement* T);
// Where T's text index Index falls in EditingText(T) (1-based; an index in
// or after white space that shows nothing stands after the last character
// shown before it), and the text index of the place Index of
// EditingText(T).
int32_t EditingIndex(TTextElement* T, int32_t Index);
int32_t EditingTextIndex(TTextElement* T, int32_t Index);
// Whether the space at Index of EditingText(T) shows white space of the
// source other than one space (a line end, a tab, a run).
bool ShowsSourceSpace(TTextElement* T, int32_t Index);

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
