// The media set of the rules inside one @media block: the media types and
// width bounds its query names, and whether the last evaluation excluded
// its rules.
#pragma once

#include <cstdint>

#include "base/htutils_lists.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_types.h"

namespace ht {

// The media set of the rules inside one @media block.
class TCSSMediaSet : public THtObject {
 public:
  TCSSMediaTypes MediaTypes;
  int32_t MinWidth = 0, MaxWidth = 0;  // px; a maximum of 0 means none
  int32_t MinDeviceWidth = 0, MaxDeviceWidth = 0;
  bool HasWidthConditions = false;
  bool Excluded = false;  // the last evaluation excluded the rules
  TCSSTokens Tokens;      // the query as read
  // What the texts of Tokens may be views into (the parser's are): kept
  // alive with the set.
  TCSSTextStorePtr TextStore;

  bool Matches(TCSSMedia Media, int32_t Width, int32_t DeviceWidth) const;
  // Reads the next token; false at the end of the text. Tokens other than
  // "{" and ";" are recorded in Tokens.
  bool AddNextToken(TCSSTokenizer& Tokenizer);
};

}  // namespace ht
