// ASCII character tests and case changes, as the engine reads names,
// keywords and numbers whatever the process locale: only A-Z and a-z are
// letters and only they change case; every other unit, beyond ASCII too,
// stays as it is and is neither a letter nor a digit. Each test and change
// comes for 8-bit (char) and UTF-16 (char16_t) units; they are plain
// compares, inline, for the scanners' inner loops.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ht {

// ---------------------------------------------------------------------------
// Character tests.
// ---------------------------------------------------------------------------

constexpr bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
// A-Z or a-z.
constexpr bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// 0-9.
constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// 0-9, A-Z or a-z.
constexpr bool IsAsciiAlnum(char16_t c) { return IsAsciiDigit(c) || IsAsciiLetter(c); }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || IsAsciiLetter(c); }
// 0-9, a-f or A-F.
constexpr bool IsAsciiHexDigit(char16_t c) {
  return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
constexpr bool IsAsciiHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// ---------------------------------------------------------------------------
// Case changes.
// ---------------------------------------------------------------------------

constexpr char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
constexpr char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// A-Z lowered in place, or in a copy.
template <class CharT>
constexpr void AsciiLowerInPlace(std::basic_string<CharT>& s) {
  for (CharT& c : s) c = AsciiLower(c);
}
inline std::u16string AsciiLowerCopy(std::u16string_view s) {
  std::u16string r(s);
  AsciiLowerInPlace(r);
  return r;
}
inline std::string AsciiLowerCopy(std::string_view s) {
  std::string r(s);
  AsciiLowerInPlace(r);
  return r;
}

// ---------------------------------------------------------------------------
// Comparisons without regard to ASCII case. Where a UTF-16 text meets an
// 8-bit one, each byte stands for the code point of its value (U+0000 to
// U+00FF).
// ---------------------------------------------------------------------------

// Equal when both are lowered in ASCII.
template <class CharT>
constexpr bool AsciiEqualsIgnoreCase(std::basic_string_view<CharT> a, std::basic_string_view<CharT> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
constexpr bool AsciiEqualsIgnoreCase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(char16_t(static_cast<unsigned char>(b[i])))) return false;
  return true;
}

// Text lowered in ASCII equals Lower as it stands (a keyword kept in lower
// case: one with a capital never matches).
constexpr bool AsciiLowerEquals(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (AsciiLower(text[i]) != lower[i]) return false;
  return true;
}
constexpr bool AsciiLowerEquals(std::u16string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (AsciiLower(text[i]) != char16_t(static_cast<unsigned char>(lower[i]))) return false;
  return true;
}

}  // namespace ht
