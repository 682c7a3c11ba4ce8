// Small text helpers of the CSS parser and its records: token texts are
// UTF-16, the keywords they are compared with ASCII.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "base/htutils_base.h"

namespace ht {

// Text equals Keyword exactly.
inline bool CSSTextIs(WStringView Text, std::string_view Keyword) {
  if (Text.size() != Keyword.size()) return false;
  for (size_t i = 0; i < Text.size(); ++i)
    if (Text[i] != WChar(static_cast<unsigned char>(Keyword[i]))) return false;
  return true;
}

// Text equals Keyword (lower-case ASCII) without regard to ASCII case.
inline bool CSSTextIsIgnoreCase(WStringView Text, std::string_view Keyword) {
  return AsciiLowerEquals(Text, Keyword);
}

// The text as UTF-8 with ASCII letters lower-cased.
inline std::string CSSLowerUtf8(WStringView Text) {
  std::string s = WideToUtf8(Text);
  AsciiLowerInPlace(s);
  return s;
}

// Text without the characters up to U+0020 at both ends.
template <class Char>
std::basic_string_view<Char> CSSTrim(std::basic_string_view<Char> Text) {
  size_t b = 0, e = Text.size();
  while (b < e && static_cast<std::make_unsigned_t<Char>>(Text[b]) <= 0x20) ++b;
  while (e > b && static_cast<std::make_unsigned_t<Char>>(Text[e - 1]) <= 0x20) --e;
  return Text.substr(b, e - b);
}
inline WStringView CSSTrim(const WString& Text) { return CSSTrim(WStringView(Text)); }
inline std::string_view CSSTrim(const std::string& Text) { return CSSTrim(std::string_view(Text)); }

}  // namespace ht
