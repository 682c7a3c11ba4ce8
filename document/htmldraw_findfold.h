// Text folded for searching as a person reads it: letters of either case
// (with the full foldings: "ß" is "ss", a final sigma is a sigma) and
// canonically equivalent spellings (a precomposed letter and the letter
// followed by its combining mark) compare equal. A folded text keeps, for
// each of its units, where in the source its character starts, so that a
// match maps back to the document's own characters.
#pragma once

#include <cstdint>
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

}  // namespace ht
