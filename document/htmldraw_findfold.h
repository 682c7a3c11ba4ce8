// Text folded for searching as a person reads it: letters of either case
// (with the full foldings: "ß" is "ss", a final sigma is a sigma) and
// canonically equivalent spellings (a precomposed letter and the letter
// followed by its combining mark) compare equal. A folded text keeps, for
// each of its units, where in the source its character starts, so that a
// match maps back to the document's own characters.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

// The folding of a search text.
WString HtSearchFold(WStringView Source);

class THtFoldedText {
 public:
  void Assign(WStringView Source);
  const WString& Text() const { return Folded; }
  // The source range [Start, End) of a match of Length units at folded
  // Index; false where the match begins or ends inside the folding of one
  // character, or would part a letter from a combining mark after it.
  bool SourceRange(size_t Index, size_t Length, int32_t& Start, int32_t& End) const;

 private:
  WString Folded;
  std::vector<int32_t> Origin;
  int32_t SourceLength = 0;
};

// Every occurrence of a pattern in a text, in order, found in one pass over
// each (Knuth, Morris and Pratt): a text of repeats ("aaaa...") or a long
// pattern costs no more than the text and the pattern.
class THtTextSearch {
 public:
  explicit THtTextSearch(WStringView APattern);
  // Calls Found with the position of each occurrence of the pattern in
  // Text that starts at From or later (overlapping ones too), from the
  // first, until Found answers true; that occurrence's position, else
  // npos.
  size_t Find(WStringView Text, size_t From, const std::function<bool(size_t)>& Found) const;

 private:
  WString Pattern;
  // For each prefix of the pattern, the length of its longest proper
  // prefix that is also its suffix.
  std::vector<uint32_t> Border;
};

// Counts, over all searches and threads, the characters THtTextSearch
// and THtFoldedText read (texts searched and folded, patterns prepared).
uint64_t HtTextSearchSteps();

}  // namespace ht
