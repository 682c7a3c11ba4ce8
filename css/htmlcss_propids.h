// The property ids as named constants, made from the property list
// (css/htmlcss_proplist.h): cssprop::Display, cssprop::WordSpacing, one for
// every property of the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "css/htmlcss_proplist.h"

namespace ht::cssprop {

#define HT_CSS_PROP_ID(CssName, Name, Id, ...) inline constexpr uint8_t Name = Id;
HT_CSS_PROPERTIES(HT_CSS_PROP_ID)
#undef HT_CSS_PROP_ID

// One past the largest id of the table.
inline constexpr size_t kIdEnd = [] {
  size_t end = 0;
#define HT_CSS_PROP_END(CssName, Name, Id, ...) end = size_t(Id) >= end ? size_t(Id) + 1 : end;
  HT_CSS_PROPERTIES(HT_CSS_PROP_END)
#undef HT_CSS_PROP_END
  return end;
}();

}  // namespace ht::cssprop
