// Word boundaries inside text of scripts written without spaces between
// words (Chinese, Japanese, Thai, Lao, Khmer, Burmese): a dictionary
// tells where their words end, since no delimiter does. Word selection and
// the word moves of the caret stop there as well as at delimiters.
#pragma once

#include <cstdint>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

// Whether C belongs to such a script (a high surrogate of the ideograph
// planes counts).
bool HtIsDictionaryScript(WChar C);
// Whether the 0-based Offset of Text (between Text[Offset - 1] and
// Text[Offset]) is a word boundary inside such text: a character of such a
// script stands on one side and the dictionary ends a word there.
bool HtIsDictionaryWordBoundary(WStringView Text, int32_t Offset);

// The line break finder of the run scanner (THtLineBreakFinder): the
// places inside Word where ICU's line iterator lets a line break, from
// its dictionaries for Thai, Lao, Khmer and Burmese and its rules for the
// rest (between Hangul syllables). The document unit installs it.
void HtFindLineBreaks(WStringView Word, std::vector<int32_t>& Breaks);

}  // namespace ht
