// Small text routines used all over the engine: prefix/suffix tests,
// searches, token cutting, replacing, culture-independent numbers and
// keyword-to-enumeration lookup.
//
// Two string kinds meet here: UTF-16 text (WString) and 8-bit strings
// (std::string holding UTF-8: file bytes, URLs, CSS keywords). Converting
// one into the other goes through the system's default code page, which is
// UTF-8 on this platform. Positions are 1-based, 0 meaning "not found".
//
// Code pages and files: base/htutils_codepage.h; URLs: base/htutils_url.h
// (both included below, so this header gives the whole set).
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/htutils_base.h"
#include "base/htutils_strings.h"

namespace ht {

// ---------------------------------------------------------------------------
// 256-bit character sets (a character >= U+0100 is never in a set).
// ---------------------------------------------------------------------------

class TAnsiCharSet {
 public:
  constexpr TAnsiCharSet() = default;
  // Every byte of chars is in the set.
  constexpr explicit TAnsiCharSet(std::string_view chars) {
    for (char c : chars) Include(static_cast<unsigned char>(c));
  }
  constexpr TAnsiCharSet& Include(unsigned c) {
    if (c < 256) bits_[c >> 6] |= uint64_t(1) << (c & 63);
    return *this;
  }
  // Includes lo..hi (both inclusive).
  constexpr TAnsiCharSet& IncludeRange(unsigned lo, unsigned hi) {
    for (unsigned c = lo; c <= hi && c < 256; ++c) Include(c);
    return *this;
  }
  constexpr bool Contains(unsigned c) const {
    return c < 256 && (bits_[c >> 6] >> (c & 63) & 1) != 0;
  }
  constexpr TAnsiCharSet operator|(const TAnsiCharSet& o) const {
    TAnsiCharSet r;
    for (int i = 0; i < 4; ++i) r.bits_[i] = bits_[i] | o.bits_[i];
    return r;
  }
  constexpr bool operator==(const TAnsiCharSet&) const = default;

  // The same set for interfaces that take a std::bitset.
  std::bitset<256> ToBitset() const {
    std::bitset<256> b;
    for (unsigned c = 0; c < 256; ++c) b[c] = Contains(c);
    return b;
  }

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};

constexpr bool AnsiCharInSet(char c, const TAnsiCharSet& set) {
  return set.Contains(static_cast<unsigned char>(c));
}
constexpr bool WideCharInSet(WChar c, const TAnsiCharSet& set) { return set.Contains(c); }
inline bool AnsiCharInSet(char c, const std::bitset<256>& set) { return set[static_cast<unsigned char>(c)]; }
inline bool WideCharInSet(WChar c, const std::bitset<256>& set) { return c < 256 && set[c]; }

// ---------------------------------------------------------------------------
// Tests and searches (case-sensitive).
// ---------------------------------------------------------------------------

// True when s is empty or every character is <= U+0020.
bool BlankString(WStringView s);
// s without the characters <= U+0020 at both ends.
WStringView TrimControls(WStringView s);
std::string_view TrimControls(std::string_view s);
// True when s is empty or every byte is <= 32.
bool BlankAnsiString(std::string_view s);
// True when p is null or holds (up to its terminating zero) only TAB, LF,
// CR, space and U+00A0.
bool IsBlankText(const WChar* p);

// False for an empty prefix and for a prefix longer than s.
bool StrStartsWith(WStringView s, WStringView prefix);
// True for an empty suffix; false for a suffix longer than s.
bool StrEndsWith(WStringView s, WStringView suffix);

// 1-based position of the first c at or after the 1-based Offset; 0 when
// not found, s is empty, Offset <= 0 or Offset > length of s.
int WideCharPosEx(WChar c, WStringView s, int offset1);
int AnsiCharPosEx(char c, std::string_view s, int offset1);

// 1-based position of byte b in the buffer, 0 when absent.
int IndexByte(const void* buffer, size_t length, uint8_t b);

// Exact membership.
bool IsAnsiStrInArray(std::string_view s, std::initializer_list<std::string_view> values);
bool IsAnsiStrInArray(std::string_view s, std::span<const std::string_view> values);
// Exact membership of a UTF-16 text among 8-bit values (each value is
// converted to UTF-16 first).
bool IsStrInArray(WStringView s, std::initializer_list<std::string_view> values);
bool IsStrInArray(WStringView s, std::span<const std::string_view> values);

// ---------------------------------------------------------------------------
// Cutting and changing.
// ---------------------------------------------------------------------------

// Cuts the first token off s at a byte of delimiters. With skipDelimiters
// leading delimiters are skipped and the delimiter after the token is removed
// from s; without, the token includes any leading delimiters and s keeps the
// delimiter that ended it ("a,b" gives "a" then ",b"). Nothing happens and
// the token is empty when s or delimiters is empty.
std::string FetchToken(std::string& s, std::string_view delimiters, bool skipDelimiters);
// The same over UTF-16 text; the token comes back as UTF-8. Only ASCII
// characters can match a delimiter.
std::string FetchTokenW(WString& s, std::string_view delimiters, bool skipDelimiters);

// s becomes value when s is empty, else s + separator + value.
void AppendDelimited(WString& s, std::string_view value, std::string_view separator);

// Every oldChar of s becomes newChar, in place.
void ReplaceChar(WString& s, WChar oldChar, WChar newChar);

// Frees the object of every item and clears its slot; the items stay. (The
// slots are cleared rather than left dangling, so a list that owns its
// objects does not free them a second time.)
void FreeStringsObjects(TFastStringList& list);

// All non-overlapping occurrences of oldPattern, from left to right, replaced
// by newPattern. s itself when oldPattern is empty, longer than s or absent.
WString ReplaceStr(WStringView s, WStringView oldPattern, WStringView newPattern);

// ---------------------------------------------------------------------------
// Keyword lookup in enumerations (see HT_DEFINE_ENUM).
// ---------------------------------------------------------------------------

// Removes every "-" from Value and looks Prefix + the result up among Names,
// ignoring ASCII case. On success Ordinal is the index of the name found.
bool TryStrToEnumPrefixed(std::string_view prefix, std::string_view value,
                          std::span<const std::string_view> names, int& ordinal);
bool TryStrToEnumPrefixed(std::string_view prefix, WStringView value,
                          std::span<const std::string_view> names, int& ordinal);

inline bool TryStrToEnum(std::string_view value, std::span<const std::string_view> names,
                         int& ordinal) {
  return TryStrToEnumPrefixed({}, value, names, ordinal);
}

// Typed forms: TryStrToEnumPrefixed("cba", "avoid-page", v) finds cbaAvoidPage.
template <class E, class Str>
bool TryStrToEnumPrefixed(std::string_view prefix, const Str& value, E& result) {
  int ordinal = 0;
  if (!TryStrToEnumPrefixed(prefix, value, HtEnumNames(E{}), ordinal)) return false;
  result = static_cast<E>(ordinal);
  return true;
}
template <class E, class Str>
bool TryStrToEnum(const Str& value, E& result) {
  return TryStrToEnumPrefixed(std::string_view(), value, result);
}

// ---------------------------------------------------------------------------
// Numbers, culture-independent.
// ---------------------------------------------------------------------------

// Hexadecimal text to a number: a leading "0x" and one trailing h/H are
// ignored; 0 for an empty text. Only hexadecimal digits are meaningful:
// other characters contribute nonsense but never fail. Arithmetic wraps.
int32_t HexToInt(WStringView s);

// Parses the whole of s as a number: leading spaces, an optional sign,
// digits with '.' or ',' as decimal separator (seven fraction digits used),
// an optional exponent "e"/"E" with an optional '-' (exponents of 17 or more
// give 0). Any other text, or a value beyond the double range, gives 0.
double iStrToFloat(std::string_view s);

// value with at most decimals (0..9) fraction digits: '.' separator, no
// exponent, no thousands separator, no zero before the point (".5"),
// trailing zeros and a bare point dropped. Not-a-number and infinities
// give "0".
std::string FloatToStrDot(int decimals, double value);

// Pattern formatting ("0.##", "#,##0.00", "0.00E+00", up to three sections
// separated by ';' for positive, negative and zero values, quoted literals)
// with '.' as decimal separator and ' ' as thousands separator. Values are
// taken to 15 significant digits and rounded half away from zero.
// A number as decimal digits: |v| = 0.d1d2d3... x 10^point, the digits
// without leading or trailing zeros (empty for zero), to 15 significant
// digits. The number formatters build their text from it.
struct TDecimalDigits {
  std::string digits;
  int point = 0;
};
TDecimalDigits ToDecimalDigits(double v);
// Keeps the first Count digits, rounding half away from zero (a carry adds
// a digit in front); a negative Count keeps none.
void RoundDecimalDigits(TDecimalDigits& d, int count);

std::string FormatFloatDot(std::string_view format, double value);

}  // namespace ht

#include "base/htutils_codepage.h"
#include "base/htutils_url.h"
