// The media set of the rules inside one @media block: the media types and
// width bounds its query names, and whether the last evaluation excluded
// its rules. A query is evaluated from its tokens as a desktop screen
// answers it (htmlcss_media.cpp).
#pragma once

#include <cstdint>

#include "base/htutils_lists.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_types.h"

namespace ht {

// What a media query is asked about: the medium, the viewport in CSS px,
// the device (0 for the viewport's size) and the resolution in dots per
// CSS inch.
struct TCSSMediaEnv {
  TCSSMedia Media = TCSSMedia::cmScreen;
  int32_t Width = 0, Height = 0;
  int32_t DeviceWidth = 0, DeviceHeight = 0;
  int32_t DPI = 96;
};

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
  // Whether the query list matches Env: one of its comma-separated queries
  // does. Features are answered as by a desktop screen with a mouse in the
  // light scheme (orientation from the viewport, resolution from the DPI);
  // a feature or value the evaluator does not know makes its query fail.
  // A set without recorded tokens uses its types and width bounds.
  bool Matches(const TCSSMediaEnv& Env) const;
  // Reads the next token; false at the end of the text. Tokens other than
  // "{" and ";" are recorded in Tokens.
  bool AddNextToken(TCSSTokenizer& Tokenizer);
};

}  // namespace ht
