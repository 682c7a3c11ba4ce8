// Text content of elements: the rendered text and its length, the mapping
// between 1-based text indexes and visible offsets (displayed characters
// counted over the element's line blocks), words and paragraphs around a
// position, and the words of a flow. Free functions over an element, so
// that the element class keeps only its own state; the text element's
// selected text and its content setter for the editor are in
// htmldraw_text.h.
#pragma once

#include <cstdint>

#include "base/htutils_base.h"
#include "render/htmldraw_lineblock.h"

namespace ht {

class TElement;

// The characters that end a word for word selection and whole-word search.
bool IsWordDelimiter(WChar C);

// Sum of the lengths of the element's own blocks that are not skipped.
int32_t GetRenderedLength(TElement& E);
// The source text covered by the element's blocks that are not skipped, in
// order.
WString GetRenderedText(TElement& E);
// Visible offset (1-based) of the text index Index: 0 without blocks; past
// all blocks the visible total + 1.
int32_t TextIndexToVisibleOffset(TElement& E, int32_t Index);
// Text index of the visible offset Offset; past all blocks the last visible
// index + 1. Never between the halves of a surrogate pair.
int32_t VisibleOffsetToTextIndex(TElement& E, int32_t Offset);

// Sets the document selection to the word around the text index Index.
void SelectWordAt(TElement& E, int32_t Index);
// Sets the document selection to the paragraph (td, th, p, li, h1-h6, pre,
// dd, dt, blockquote) around E; false when E is in none.
bool SelectParagraph(TElement& E);
// The word around the text index Index; empty when there is none.
WString GetWordAt(TElement& E, int32_t Index);
// The first word of E's flow (any characters), and the word after R.
bool FindFirstWord(TElement& E, THtWordRange& R);
bool FindNextWord(TElement& E, THtWordRange& R, bool LettersOnly);
// The next word of a block chain after R (from First when R is empty):
// blocks that are text (not white space, breaks or skipped), joined over
// inline edges; with LettersOnly a word starts with a letter.
bool FindWordInChain(THtLineBlock* First, THtWordRange& R, bool LettersOnly);
// Marks E as spell-checked and, while the document checks spelling, flags
// the text blocks of every word of E's flow (a word starting with a
// letter) that the document's checker refuses as misspelled, and clears
// the flag of the others.
void CheckSpelling(TElement& E);

}  // namespace ht
