// Small text helpers of the CSS parser and its records: token texts are
// UTF-16, the keywords they are compared with ASCII.
#pragma once

#include <cstdint>
#include <cstring>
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

// A hash of a name for the parser's and the sheet's own tables: four
// characters per step, so that the long names of custom properties
// ("--main-background-color") cost a few multiplications, not one waiting
// on the one before per character.
inline uint32_t CSSNameHash(const WChar* P, size_t N) {
  uint64_t h = uint64_t(N) * 0x9E3779B97F4A7C15ull;
  for (; N >= 4; N -= 4, P += 4) {
    uint64_t w;
    std::memcpy(&w, P, sizeof w);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  for (; N > 0; --N, ++P) h = (h ^ *P) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 32;
  return uint32_t(h);
}

}  // namespace ht
