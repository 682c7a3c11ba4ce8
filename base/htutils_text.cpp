/*
 * Tests, cuts and converts 8-bit and UTF-16 strings, and turns numbers into text with '.' as the
 * decimal point. The string helpers are mostly independent; FetchToken and FetchTokenW share one
 * template, and so do the two enumeration lookups. Pattern formatting is a pipeline:
 * FormatFloatDot splits the pattern into sections, AnalyseSection counts the placeholders of one,
 * ToDecimalDigits and RoundDecimalDigits prepare the digits, and ApplySection walks the section
 * again to write them. The analysis and the writing must read a pattern by the same rules, or
 * digits land on the wrong placeholders.
 */
#include "base/htutils_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace ht {

// ---------------------------------------------------------------------------
// Tests and searches
// ---------------------------------------------------------------------------

bool BlankString(WStringView s) {
  // An empty string counts as blank, and so do control characters; U+00A0 does not.
  return std::all_of(s.begin(), s.end(), [](WChar c) { return c <= 0x20; });
}

// The result is a view into the storage of s and is valid only as long as that is. A string of
// nothing but blanks gives an empty view.
WStringView TrimControls(WStringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= 0x20) ++b;
  while (e > b && s[e - 1] <= 0x20) --e;
  return s.substr(b, e - b);
}

// The casts to uint8_t matter where char is signed: bytes from 0x80 up would be negative there and
// be trimmed as blanks.
std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && uint8_t(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && uint8_t(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

bool BlankAnsiString(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Narrower than BlankString on control characters, since only tab, line feed and carriage return
// are blank, but it accepts U+00A0. The text must end with a zero character; a null pointer is
// blank.
bool IsBlankText(const WChar* p) {
  if (!p) return true;
  for (; *p; ++p)
    if (*p != 9 && *p != 10 && *p != 13 && *p != 32 && *p != 0xA0) return false;
  return true;
}

bool StrStartsWith(WStringView s, WStringView prefix) {
  // An empty prefix never matches, whereas StrEndsWith accepts an empty suffix.
  return !prefix.empty() && s.starts_with(prefix);
}

bool StrEndsWith(WStringView s, WStringView suffix) { return s.ends_with(suffix); }

// Positions are 1-based on both sides, and 0 means not found or an offset outside the string.
// Searching "banana" for 'a' from 3 starts at index 2, hits index 3 and returns 4.
int WideCharPosEx(WChar c, WStringView s, int offset1) {
  if (s.empty() || offset1 <= 0 || size_t(offset1) > s.size()) return 0;
  size_t i = s.find(c, size_t(offset1 - 1));
  return i == WStringView::npos ? 0 : int(i + 1);
}

int IndexByte(const void* buffer, size_t length, uint8_t b) {
  if (!buffer || length == 0) return 0;
  const void* hit = std::memchr(buffer, b, length);
  return hit ? int(static_cast<const char*>(hit) - static_cast<const char*>(buffer) + 1) : 0;
}

int AnsiCharPosEx(char c, std::string_view s, int offset1) {
  if (s.empty() || offset1 <= 0 || size_t(offset1) > s.size()) return 0;
  int pos = IndexByte(s.data() + offset1 - 1, s.size() - size_t(offset1 - 1), uint8_t(c));
  // IndexByte counts from the start of the searched slice, so the skipped characters are added
  // back: 'a' in "banana" from 3 is second in "nana", which gives 2 + 3 - 1 = 4.
  return pos ? pos + offset1 - 1 : 0;
}

bool IsAnsiStrInArray(std::string_view s, std::span<const std::string_view> values) {
  return std::find(values.begin(), values.end(), s) != values.end();
}

bool IsAnsiStrInArray(std::string_view s, std::initializer_list<std::string_view> values) {
  return IsAnsiStrInArray(s, std::span<const std::string_view>(values.begin(), values.size()));
}

bool IsStrInArray(WStringView s, std::span<const std::string_view> values) {
  for (std::string_view v : values) {
    // Values are mostly ASCII keywords: compare those without converting.
    bool ascii = std::all_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      // The lengths are compared first because std::equal reads as many characters of s as v has.
      if (v.size() == s.size() && std::equal(v.begin(), v.end(), s.begin(),
                                             [](char a, WChar b) { return WChar(a) == b; }))
        return true;
    } else if (Utf8ToWide(v) == s) {
      return true;
    }
  }
  return false;
}

bool IsStrInArray(WStringView s, std::initializer_list<std::string_view> values) {
  return IsStrInArray(s, std::span<const std::string_view>(values.begin(), values.size()));
}

// ---------------------------------------------------------------------------
// Cutting and changing
// ---------------------------------------------------------------------------

namespace {

// FetchToken over any string kind; IsDelim tests one character.
template <class Str, class IsDelim>
Str FetchTokenImpl(Str& s, IsDelim isDelim, bool skipDelimiters) {
  // For ",,ab,cd" with ',' as delimiter, skipping returns "ab" and leaves "cd"; without skipping
  // the token is ",,ab" and ",cd" stays.
  size_t n = s.size();
  size_t i = 0;
  while (i < n && isDelim(s[i])) ++i;
  if (i == n) {  // only delimiters
    Str token = skipDelimiters ? Str() : std::move(s);
    // A moved-from string has no defined content, so s is emptied explicitly in both cases.
    s.clear();
    return token;
  }
  size_t j = i + 1;
  while (j < n && !isDelim(s[j])) ++j;
  Str token;
  if (skipDelimiters) {
    token = s.substr(i, j - i);
    // Just one delimiter behind the token is removed with it; further ones are passed over by the
    // next call. At the end of the text there is none to remove.
    s.erase(0, std::min(j + 1, n));
  } else {
    token = s.substr(0, j);
    s.erase(0, j);
  }
  return token;
}

}  // namespace

std::string FetchToken(std::string& s, std::string_view delimiters, bool skipDelimiters) {
  // Without delimiters s stays as it is, so a loop that runs until s is empty must not pass an
  // empty set.
  if (s.empty() || delimiters.empty()) return {};
  TAnsiCharSet set(delimiters);
  return FetchTokenImpl(s, [&](char c) { return AnsiCharInSet(c, set); }, skipDelimiters);
}

// Cuts the UTF-16 text in place but returns the token as UTF-8.
std::string FetchTokenW(WString& s, std::string_view delimiters, bool skipDelimiters) {
  if (s.empty() || delimiters.empty()) return {};
  // Only ASCII delimiters can match: a character converted to UTF-8 is one
  // byte only below U+0080.
  TAnsiCharSet set;
  for (char c : delimiters)
    if (static_cast<unsigned char>(c) < 0x80) set.Include(static_cast<unsigned char>(c));
  return WideToUtf8(FetchTokenImpl(s, [&](WChar c) { return WideCharInSet(c, set); }, skipDelimiters));
}

void AppendDelimited(WString& s, std::string_view value, std::string_view separator) {
  // The separator depends on s, not on the number of calls: after an empty first value the next
  // one is still added without a separator.
  if (s.empty()) {
    s = Utf8ToWide(value);
  } else {
    s += Utf8ToWide(separator);
    s += Utf8ToWide(value);
  }
}

void ReplaceChar(WString& s, WChar oldChar, WChar newChar) {
  std::replace(s.begin(), s.end(), oldChar, newChar);
}

void FreeStringsObjects(TFastStringList& list) {
  // Each object is freed exactly once: by PutObject when the list owns it, by the temporary
  // unique_ptr otherwise. The strings stay in the list.
  const bool owned = list.OwnsObjects();
  for (int32_t i = 0; i < list.Count(); ++i) {
    THtObject* obj = list.Objects(i);
    if (!obj) continue;
    list.PutObject(i, nullptr);  // frees an owned object
    if (!owned) std::unique_ptr<THtObject> callers(obj);  // frees the caller's object
  }
}

// Matches are taken from left to right in the original text, and inserted text is not searched
// again: replacing "aa" by "b" in "aaa" gives "ba".
WString ReplaceStr(WStringView s, WStringView oldPattern, WStringView newPattern) {
  if (oldPattern.empty() || oldPattern.size() > s.size()) return WString(s);
  size_t pos = s.find(oldPattern);
  if (pos == WStringView::npos) return WString(s);
  if (oldPattern.size() == 1 && newPattern.size() == 1) {
    WString r(s);
    ReplaceChar(r, oldPattern[0], newPattern[0]);
    return r;
  }
  WString r;
  // Room for one replacement; the string grows by itself when more matches make it longer.
  r.reserve(newPattern.size() > oldPattern.size() ? s.size() + newPattern.size() - oldPattern.size() : s.size());
  size_t from = 0;
  while (pos != WStringView::npos) {
    r.append(s, from, pos - from);
    r.append(newPattern);
    from = pos + oldPattern.size();
    pos = s.find(oldPattern, from);
  }
  r.append(s, from, WStringView::npos);
  return r;
}

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------

namespace {

template <class CharT>
bool TryStrToEnumImpl(std::string_view prefix, std::basic_string_view<CharT> value,
                      std::span<const std::string_view> names, int& ordinal) {
  // The position in names is the ordinal, and the first match wins. On a miss ordinal keeps its
  // former value.
  for (size_t k = 0; k < names.size(); ++k) {
    if (HtKeywordMatchesName(value, names[k], prefix)) {
      ordinal = int(k);
      return true;
    }
  }
  return false;
}

}  // namespace

bool TryStrToEnumPrefixed(std::string_view prefix, std::string_view value,
                          std::span<const std::string_view> names, int& ordinal) {
  return TryStrToEnumImpl(prefix, value, names, ordinal);
}

bool TryStrToEnumPrefixed(std::string_view prefix, WStringView value,
                          std::span<const std::string_view> names, int& ordinal) {
  return TryStrToEnumImpl(prefix, value, names, ordinal);
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

int32_t HexToInt(WStringView s) {
  if (s.empty()) return 0;
  // At most one prefix and one suffix are removed, so "0x1Fh" is read as "1F".
  if (s.size() >= 2 && s[0] == u'0' && s[1] == u'x') s.remove_prefix(2);
  if (!s.empty() && (s.back() == u'h' || s.back() == u'H')) s.remove_suffix(1);
  // Wrap-around arithmetic in unsigned 32 bits, as 32-bit integer
  // code does; powers of 16 beyond the eighth digit vanish.
  uint32_t result = 0;
  // Digits are read from the right with a growing weight: "1F" gives 15 * 1 + 1 * 16 = 31, and
  // "FFFFFFFF" wraps to -1.
  uint32_t weight = 1;
  for (size_t k = s.size(); k-- > 0;) {
    WChar c = AsciiLower(s[k]);
    int32_t v;
    if (c >= u'0' && c <= u'9') v = c - u'0';
    else if (c >= u'a' && c <= u'z') v = c - u'a' + 10;
    else v = -1;
    result += uint32_t(v) * weight;
    weight *= 16;
  }
  return static_cast<int32_t>(result);
}

// Reads optional spaces, a sign, digits with '.' or ',' as the decimal mark, and an exponent. The
// text has to be used up to its end, or the result is 0.
double iStrToFloat(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  if (i == n) return 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  } else if (!((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == ',')) {
    return 0;
  }
  auto isDigit = [&](size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  double value = 0;
  for (; isDigit(i); ++i) value = value * 10 + (s[i] - '0');
  if (i < n && (s[i] == '.' || s[i] == ',')) {
    ++i;
    int64_t fraction = 0;
    int64_t divisor = 1;
    for (int used = 0; isDigit(i); ++i) {
      // Only seven fraction digits count. Later ones are still consumed, so that the test for the
      // end of the text holds. "1,25" gives fraction 25 and divisor 100.
      if (used < 7) {
        fraction = fraction * 10 + (s[i] - '0');
        divisor *= 10;
        ++used;
      }
    }
    // One division keeps the fraction exact to the last bit where it can.
    value += double(fraction) / double(divisor);
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negExp = false;
    // Only a minus sign is taken here; a plus stays unread, and the end test then turns the whole
    // text into 0.
    if (i < n && s[i] == '-') {
      negExp = true;
      ++i;
    }
    int64_t exponent = 0;
    // The limit of seven digits keeps the exponent from overflowing, however many follow.
    for (int used = 0; isDigit(i); ++i)
      if (used++ < 7) exponent = exponent * 10 + (s[i] - '0');
    // From 17 up the result is 0, whichever sign the exponent has.
    if (exponent >= 17) {
      value = 0;
    } else {
      double p = 1;
      for (int64_t k = 0; k < exponent; ++k) p *= 10;
      value = negExp ? value / p : value * p;
    }
  }
  if (i != n) return 0;
  if (!std::isfinite(value)) return 0;  // hundreds of digits: not a usable number
  return negative ? -value : value;
}

namespace {

// Decimal digits of a non-negative integral double (no sign, no exponent).
std::string IntegralDigits(double v) {
  // Below this bound the value fits an unsigned 64-bit integer, and being integral it loses
  // nothing in the cast.
  if (v < 9.0e18) return std::to_string(static_cast<uint64_t>(v));
  return fmt::format("{:.0f}", v);
}

}  // namespace

std::string FloatToStrDot(int decimals, double value) {
  if (!std::isfinite(value)) return "0";
  decimals = std::clamp(decimals, 0, 9);
  double scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  bool negative = value < 0;
  double a = std::fabs(value);
  double r = std::nearbyint(a);  // ties to even, symmetric in the sign
  std::string digits;
  // A value that rounds to a whole number at this scale skips the fraction: 2.996 with 2 decimals
  // is 0.4 scaled units from 3 and is written as "3".
  if (std::fabs(a - r) * scale < 0.5) {
    digits = IntegralDigits(r);
  } else {
    digits = IntegralDigits(std::nearbyint(a * scale));
    if (decimals > 0) {
      // Padding makes room for the point: 0.05 with 2 decimals scales to "5", becomes "05" and
      // then ".05". No zero is written before the point.
      if (digits.size() < size_t(decimals)) digits.insert(0, size_t(decimals) - digits.size(), '0');
      digits.insert(digits.size() - size_t(decimals), 1, '.');
      while (digits.back() == '0') digits.pop_back();
      // Only the point is left when the fraction was all zeros.
      if (digits.back() == '.') digits.pop_back();
    }
  }
  // A value that rounds to nothing at this scale is written as "0", never as
  // an empty text or "-0".
  if (digits.empty() || digits.find_first_not_of('0') == std::string::npos) return "0";
  // The sign is added after the test for zero, so a negative value that rounds away has none.
  if (negative) digits.insert(0, 1, '-');
  return digits;
}

// ---------------------------------------------------------------------------
// Decimal digits of a number
// ---------------------------------------------------------------------------

TDecimalDigits ToDecimalDigits(double v) {
  TDecimalDigits d;
  v = std::fabs(v);
  if (v == 0) return d;
  std::string e = fmt::format("{:.14e}", v);  // d.dddddddddddddde+XX
  const size_t ePos = e.find('e');
  // Joins the digit before the point with those after it, leaving out the point itself.
  d.digits = e.substr(0, 1) + e.substr(2, ePos - 2);
  d.point = std::stoi(e.substr(ePos + 1)) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps count digits and rounds halves up, judging by the first dropped digit. "995" with point 1,
// cut to 2 digits, carries through both nines to "1" with point 2, so 9.95 becomes 10.
void RoundDecimalDigits(TDecimalDigits& d, int count) {
  // A negative count means that even the first digit lies beyond the place next to the last kept
  // one, so the value rounds to zero; 0.0004 at two places has point -3 and count -1.
  if (count < 0) {
    d.digits.clear();
    d.point = 0;
    return;
  }
  if (size_t(count) >= d.digits.size()) return;
  const bool up = d.digits[size_t(count)] >= '5';
  d.digits.resize(size_t(count));
  if (up) {
    // With count 0 no digit is left to raise and k starts at -1, so a new leading 1 is inserted:
    // 0.006 at two places becomes 0.01.
    int k = count - 1;
    while (k >= 0 && d.digits[size_t(k)] == '9') d.digits[size_t(k--)] = '0';
    if (k < 0) {
      d.digits.insert(0, 1, '1');
      ++d.point;
    } else {
      ++d.digits[size_t(k)];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

// ---------------------------------------------------------------------------
// FormatFloatDot
// ---------------------------------------------------------------------------

namespace {

// Holds what one scan of a pattern section finds. "#,##0.00" has four integer placeholders, one
// integer zero, two fraction placeholders, both of them zeros, and thousands set. The text is a
// view into the caller's pattern, which must outlive it.
struct TFormatSection {
  std::string_view text;
  int intPlaceholders = 0;   // '0' and '#' before the point (or the exponent)
  int intZeros = 0;          // placeholders from the first '0' to the point
  int fracPlaceholders = 0;  // '0' and '#' after the point
  int fracZeros = 0;         // fraction placeholders up to the last '0'
  bool thousands = false;
  bool scientific = false;
  // Minimum number of exponent digits, taken from the zeros behind the sign and limited to 4.
  int expDigits = 0;
};

// Cuts the pattern at semicolons outside quotes into at most three sections; later semicolons stay
// in the third. The result has at least one entry, so its first may be read unchecked.
std::vector<std::string_view> SplitSections(std::string_view format) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && sections.size() < 2) {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

TFormatSection AnalyseSection(std::string_view text) {
  TFormatSection s;
  s.text = text;
  bool afterPoint = false;
  bool sawIntZero = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"': case '\'': quote = c; break;
      case '0': case '#':
        if (afterPoint) {
          ++s.fracPlaceholders;
          // Takes the count so far, so a '#' before a later '0' is padded as well: ".0#0" asks for
          // three digits.
          if (c == '0') s.fracZeros = s.fracPlaceholders;
        } else {
          ++s.intPlaceholders;
          if (c == '0') sawIntZero = true;
          if (sawIntZero) ++s.intZeros;
        }
        break;
      case '.': afterPoint = true; break;
      case ',': if (!afterPoint) s.thousands = true; break;
      case 'E': case 'e':
        // Without a sign behind it the letter is plain text, here and in ApplySection.
        if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
          s.scientific = true;
          size_t k = i + 2;
          while (k < text.size() && text[k] == '0') ++k;
          s.expDigits = std::min<int>(int(k - i - 2), 4);
          i = text.size();  // the exponent ends the placeholders
        }
        break;
      default: break;
    }
  }
  return s;
}

// Writes the section with the digits of D (already rounded for it).
std::string ApplySection(const TFormatSection& s, const TDecimalDigits& d, int exponent, bool negative) {
  // Integer digits: those of D before its point, padded to the section's
  // minimum; fraction digits: those after, cut to the placeholders.
  std::string intDigits;
  std::string fracDigits;
  // Places before the point that have no digit of their own are zeros: "12" with point 4 gives
  // "1200".
  for (int k = 0; k < d.point && k < 400; ++k) intDigits += size_t(k) < d.digits.size() ? d.digits[size_t(k)] : '0';
  for (int k = std::max(d.point, 0); size_t(k) < d.digits.size(); ++k) fracDigits += d.digits[size_t(k)];
  // A negative point stands for zeros behind the decimal point: "5" with point -1 gives "05".
  if (d.point < 0 && !d.digits.empty()) fracDigits.insert(0, size_t(-d.point), '0');
  if (fracDigits.size() > size_t(s.fracPlaceholders)) fracDigits.resize(size_t(s.fracPlaceholders));
  while (fracDigits.size() < size_t(s.fracZeros)) fracDigits += '0';
  while (intDigits.size() < size_t(s.intZeros)) intDigits.insert(0, 1, '0');

  std::string out;
  if (negative) out += '-';
  const int nInt = static_cast<int>(intDigits.size());
  int intPh = 0;  // integer placeholders written so far
  int fracPh = 0;
  bool afterPoint = false;
  // Groups are set apart by a space, written after the digits at positions 3, 6 and so on: 1234567
  // becomes "1 234 567".
  auto putIntDigit = [&](int pos) {  // pos counted from the units digit
    out += intDigits[size_t(nInt - 1 - pos)];
    if (s.thousands && pos > 0 && pos % 3 == 0) out += ' ';
  };
  std::string_view t = s.text;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '"' || c == '\'') {
      // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
      // section.
      size_t close = t.find(c, i + 1);
      if (close == std::string_view::npos) close = t.size();
      out.append(t.substr(i + 1, close - i - 1));
      i = close;
      continue;
    }
    if (c == '0' || c == '#') {
      if (!afterPoint) {
        int pos = s.intPlaceholders - 1 - intPh;  // digit position this placeholder stands for
        // The first placeholder also takes the digits that have none. For 1234 and "#0" it stands
        // for position 1: "12" is written first, then "3", and the second placeholder adds "4".
        if (intPh == 0)
          for (int p = nInt - 1; p > pos; --p) putIntDigit(p);  // digits beyond the placeholders
        // Placeholders after the exponent were not counted by the analysis
        // (pos < 0): they stand for no digit and write nothing.
        if (pos >= 0 && pos < nInt) putIntDigit(pos);
        ++intPh;
      } else {
        if (size_t(fracPh) < fracDigits.size()) out += fracDigits[size_t(fracPh)];
        ++fracPh;
      }
      continue;
    }
    if (c == '.') {
      if (!afterPoint) {
        // A section without integer placeholders still shows the integer part, so ".00" writes
        // 12.5 as "12.50".
        if (s.intPlaceholders == 0)
          for (int p = nInt - 1; p >= 0; --p) putIntDigit(p);
        afterPoint = true;
        // The point appears only with fraction digits: "0.##" writes 3 as "3".
        if (!fracDigits.empty()) out += '.';
      }
      continue;
    }
    if (c == ',') continue;
    if ((c == 'E' || c == 'e') && s.scientific && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-')) {
      out += c;
      // A pattern with "E+" shows the sign of either kind, one with "E-" only the minus.
      if (exponent < 0) out += '-';
      else if (t[i + 1] == '+') out += '+';
      std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
      if (e.size() < size_t(s.expDigits)) e.insert(0, size_t(s.expDigits) - e.size(), '0');
      out += e;
      // Steps over the sign and the zeros of the pattern, which the padded exponent has replaced.
      i += 1;
      while (i + 1 < t.size() && t[i + 1] == '0') ++i;
      continue;
    }
    out += c;
  }
  return out;
}

std::string FormatGeneral(double value) {
  std::string r = fmt::format("{:.15g}", value);
  size_t e = r.find('e');
  if (e != std::string::npos) {  // 1e+20 -> 1E20, 1e-07 -> 1E-7
    std::string mant = r.substr(0, e);
    // Reading the exponent as an integer drops its plus sign and leading zeros.
    int x = std::stoi(r.substr(e + 1));
    r = mant + "E" + std::to_string(x);
  }
  return r;
}

}  // namespace

std::string FormatFloatDot(std::string_view format, double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  if (format.empty()) return FormatGeneral(value);
  std::vector<std::string_view> sections = SplitSections(format);
  bool negative = value < 0;
  std::string_view chosen = sections[0];
  bool writeSign = negative;
  // A section for negative values brings its own marking, so no minus is added: "0.0;(0.0)" writes
  // -2.5 as "(2.5)". An empty one falls back to the first section with a minus.
  if (negative && sections.size() >= 2 && !sections[1].empty()) {
    chosen = sections[1];
    writeSign = false;
  }
  auto render = [&](std::string_view text, double v, bool sign, bool& isZero) {
    TFormatSection s = AnalyseSection(text);
    TDecimalDigits d = ToDecimalDigits(v);
    int exponent = 0;
    if (s.scientific) {
      int intDigits = std::max(s.intPlaceholders, 1);
      if (!d.digits.empty()) {
        // Moves the point behind the integer placeholders and puts the difference into the
        // exponent. For 1234.5 and "0.00E+00" point 4 becomes 1 and the exponent 3, which gives
        // "1.23E+03".
        exponent = d.point - intDigits;
        d.point = intDigits;
        RoundDecimalDigits(d, intDigits + s.fracPlaceholders);
        // For 9.999 and "0.00E+0" rounding gives "1" with point 2; raising the exponent and
        // resetting the point yields "1.00E+1".
        if (d.point > intDigits) {  // rounding carried into a new digit
          ++exponent;
          d.point = intDigits;
        }
      }
    } else {
      // The digits before the point plus the fraction placeholders are kept; for small values the
      // sum can be negative, which means zero.
      RoundDecimalDigits(d, d.point + s.fracPlaceholders);
    }
    // Zero is judged after rounding, so -0.001 in "0.00" is written without a minus.
    isZero = d.digits.empty();
    if (isZero) exponent = 0;
    return ApplySection(s, d, exponent, sign && !isZero);
  };
  bool isZero = false;
  std::string out = render(chosen, value, writeSign, isZero);
  // Values that only round to zero take the third section too: 0.001 with "0.00;-0.00;nil" gives
  // "nil".
  if (isZero && sections.size() >= 3 && !sections[2].empty()) out = render(sections[2], 0.0, false, isZero);
  return out;
}

}  // namespace ht
