/*
 * Reads words, delimited pieces and numbers from a text through one cursor, cur_, that stays
 * between begin_ and end_. The characters belong either to the parser's own text_ or, when view_
 * is set, to a buffer held elsewhere, and Reset and SetView keep the three pointers in step with
 * that choice. Reads start at the cursor and leave it behind what they consumed, so successive
 * calls walk through the text. The number readers share a pattern: NumberPrefix skips blanks, a
 * sign step follows, then the digits are gathered. With strict_ set, several of them raise
 * EConvertError for malformed input that otherwise yields a lenient value.
 */
#include "base/htutils_parser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ht {

namespace {

// Every control character counts as blank, not just space, tab and line breaks.
constexpr bool IsBlank(WChar c) { return c <= 0x20; }

// Characters that form a line-breaking unit of their own.
constexpr bool IsCJK(WChar c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Closing punctuation that never begins a line after a CJK character.
constexpr bool IsClosingPunct(WChar c) {
  switch (c) {
    case u'!': case u')': case u',': case u'.': case u':': case u';': case u'?': case u']': case u'}':
      return true;
    default:
      return false;
  }
}

// ReadWord stops in front of such a character, which then opens the next word instead of closing
// the current one.
constexpr bool EndsWord(WChar c) { return c == u' ' || c == u'-' || c == u'/' || IsCJK(c); }

// The integer part stops growing (ReadInteger) or switches to floating
// point (ReadFloat, ReadNumber) at this bound: one tenth of the 32-bit range.
constexpr int64_t kIntBound = 214748364;
constexpr int kFractionDigits = 7;
// Fraction digits a script number uses (an int64 holds 18).
constexpr int kScriptFractionDigits = 18;

// 10^e for the exponent of a number; exact up to the precision of F for
// small e, and division for negative exponents so that 15e-1 is exactly 1.5.
template <class F>
F ScaleByPow10(F value, int32_t e) {
  // Zero must return early: with a huge exponent p becomes infinite, and 0 times infinity would be
  // NaN.
  if (value == 0 || e == 0) return value;
  const int32_t n = e < 0 ? -e : e;
  F p;
  // 10^22 is the largest power of ten a double holds exactly, so up to there repeated
  // multiplication adds no rounding error.
  if (n <= 22) {
    p = 1;
    for (int32_t i = 0; i < n; ++i) p *= 10;
  } else {
    p = std::pow(F(10), F(n));
  }
  return e < 0 ? value / p : value * p;
}

// Reads up to 7 fraction digits after the point (more are consumed and
// ignored) and folds them into the integer part with one rounding.
template <class F>
F ReadFraction(const WChar*& p, const WChar* end, F intPart, int maxDigits = kFractionDigits) {
  int64_t frac = 0;
  int64_t div = 1;
  int used = 0;
  // With intPart 12 and the digits "34", frac is 34 and div is 100, which gives (1200 + 34) / 100
  // = 12.34. Digits past maxDigits are still stepped over so that the cursor ends behind the whole
  // number. At 18 digits div is 10^18, which still fits an int64.
  for (; p < end && IsAsciiDigit(*p); ++p) {
    if (used < maxDigits) {
      frac = frac * 10 + (*p - u'0');
      div *= 10;
      ++used;
    }
  }
  // A point without digits after it ("1.") leaves the integer part as the value; the caller has
  // already consumed the point.
  if (used == 0) return intPart;
  // Scaling up first rounds once; a huge integer part (hundreds of digits)
  // would overflow that way, and its fraction is below its precision anyway.
  const F scaled = intPart * F(div);
  if (!std::isfinite(scaled)) return intPart + F(frac) / F(div);
  return (scaled + F(frac)) / F(div);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

TStringParser::TStringParser(WString Text) : text_(std::move(Text)) { Reset(0); }

TStringParser::TStringParser(const TStringParser& other) : strict_(other.strict_) { CopyFrom(other); }

TStringParser::TStringParser(TStringParser&& other) noexcept : strict_(other.strict_) { MoveFrom(other); }

TStringParser& TStringParser::operator=(const TStringParser& other) {
  if (this != &other) {
    strict_ = other.strict_;
    CopyFrom(other);
  }
  return *this;
}

TStringParser& TStringParser::operator=(TStringParser&& other) noexcept {
  // Without this test a self-move would end with MoveFrom emptying the object.
  if (this != &other) {
    strict_ = other.strict_;
    MoveFrom(other);
  }
  return *this;
}

void TStringParser::CopyFrom(const TStringParser& other) {
  // The position travels as an index because other's pointers refer to its own buffer; Reset turns
  // it back into a pointer into this parser's text. A copied view shares the viewed characters, a
  // copied text does not.
  const size_t pos = size_t(other.cur_ - other.begin_);
  if (other.view_) {
    text_.clear();
    SetView(other.Scanned());
  } else {
    text_ = other.text_;
    view_ = false;
  }
  Reset(pos);
}

void TStringParser::MoveFrom(TStringParser& other) {
  // Must be taken before the move, while other's pointers still match its text; the characters may
  // sit at another address afterwards.
  const size_t pos = size_t(other.cur_ - other.begin_);
  if (other.view_) {
    text_.clear();
    SetView(other.Scanned());
  } else {
    text_ = std::move(other.text_);
    view_ = false;
  }
  Reset(pos);
  // The source becomes an empty parser over its own text, so its pointers no longer refer to
  // characters that now belong to this one.
  other.text_.clear();
  other.view_ = false;
  other.Reset(0);
}

std::shared_ptr<TStringParser> TStringParser::Create(WString Text) {
  return std::make_shared<TStringParser>(std::move(Text));
}

void TStringParser::SetText(WString Text) {
  text_ = std::move(Text);
  view_ = false;
  Reset(0);
}

void TStringParser::SetView(WStringView Text) {
  // Only pointers are kept, so the viewed buffer must outlive its use here and must not be
  // reallocated meanwhile.
  text_.clear();
  view_ = true;
  begin_ = Text.data();
  end_ = begin_ + Text.size();
  cur_ = begin_;
}

// Points the cursor at index pos (clamped) of the current text buffer.
void TStringParser::Reset(size_t pos) {
  // Changing text_ can move its buffer, so the bounds are taken afresh on each call. A view keeps
  // the bounds SetView gave it.
  if (!view_) {
    begin_ = text_.data();
    end_ = begin_ + text_.size();
  }
  cur_ = begin_ + std::min(pos, size_t(end_ - begin_));
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

int32_t TStringParser::LineNumber() const {
  // Counts from 0 and rescans from the start of the text on each call, so the cost grows with the
  // cursor's position. A lone '\r' is not counted.
  return int32_t(std::count(begin_, cur_, u'\n'));
}

int32_t TStringParser::IndexOfChar(WChar C) const {
  // The result is 1-based from the cursor, leaving 0 for "not found": at "ab;" a search for ';'
  // gives 3.
  const WChar* p = std::find(cur_, end_, C);
  return p < end_ ? int32_t(p - cur_) + 1 : 0;
}

TStringParser& TStringParser::SkipBlanks() {
  while (cur_ < end_ && IsBlank(*cur_)) ++cur_;
  return *this;
}

TStringParser& TStringParser::Advance(ptrdiff_t Count) {
  const WChar* begin = begin_;
  // The step is compared with the room left before it is added, so no pointer outside the text is
  // ever formed; too large a step stops at the end or the beginning.
  if (Count >= 0)
    cur_ = Count < end_ - cur_ ? cur_ + Count : end_;
  else
    cur_ = -Count < cur_ - begin ? cur_ + Count : begin;
  return *this;
}

TStringParser& TStringParser::SkipTo(WChar C) {
  // Stops on C itself, not behind it, or at the end when C does not occur.
  cur_ = std::find(cur_, end_, C);
  return *this;
}

bool TStringParser::MatchText(WStringView Keyword) const {
  // The length test comes first so that the compared view cannot reach past end_. An empty keyword
  // never matches, and the cursor stays put on a match too.
  if (Keyword.empty() || size_t(end_ - cur_) < Keyword.size()) return false;
  return AsciiLowerEquals(WStringView(cur_, Keyword.size()), Keyword);
}

bool TStringParser::MatchText(std::string_view Keyword) const {
  if (Keyword.empty() || size_t(end_ - cur_) < Keyword.size()) return false;
  return AsciiLowerEquals(WStringView(cur_, Keyword.size()), Keyword);
}

void TStringParser::TrimEnd() {
  // A view is left alone since its characters are not the parser's to cut, and so is a text
  // already read to its end.
  if (cur_ >= end_ || view_) return;
  const size_t pos = size_t(cur_ - text_.data());
  size_t n = text_.size();
  // Stops at one character, so a text made up of line breaks and spaces does not become empty.
  // Tabs are not trimmed.
  while (n > 1) {
    const WChar c = text_[n - 1];
    if (c != u'\r' && c != u'\n' && c != u' ') break;
    --n;
  }
  text_.resize(n);
  // Refreshes the bounds after the resize and pulls the cursor back to the new end if it stood in
  // the part cut off.
  Reset(pos);
}

// ---------------------------------------------------------------------------
// Delimited reads
// ---------------------------------------------------------------------------

void TStringParser::ReadLine(WString& S) {
  const WChar* p = cur_;
  while (p < end_ && *p != u'\r' && *p != u'\n') ++p;
  S.assign(cur_, p);
  // "\r\n" counts as one break: "a\r\n\r\nb" reads as "a", an empty line and "b". The break is
  // consumed but does not go into S.
  if (p < end_) {
    if (*p == u'\r' && p + 1 < end_ && p[1] == u'\n') ++p;
    ++p;
  }
  cur_ = p;
}

void TStringParser::ReadToken(WString& S, bool SkipBlanksFirst) {
  if (SkipBlanksFirst) SkipBlanks();
  if (cur_ >= end_) {
    S.clear();
    return;
  }
  // The first character is taken whatever it is, so each call before the end makes progress. The
  // delimiter that ends a token therefore opens the next one: "f(10,20" reads as "f", "(10" and
  // ",20".
  const WChar* p = cur_ + 1;
  for (; p < end_; ++p) {
    const WChar c = *p;
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'(' || c == u')' || c == u',') break;
  }
  S.assign(cur_, p);
  cur_ = p;
}

bool TStringParser::ReadArgument(WString& S) {
  S.clear();
  SkipBlanks();
  if (cur_ >= end_) return false;
  // Steps over the separator on which the previous call stopped. "(10,20)" gives "10", then "20",
  // and the third call consumes ')' and returns false. Blanks behind a separator stay in S.
  if (*cur_ == u',' || *cur_ == u'(') ++cur_;
  if (cur_ < end_ && *cur_ == u')') {
    ++cur_;
    return false;
  }
  const WChar* p = cur_;
  while (p < end_ && *p != u'(' && *p != u')' && *p != u',') ++p;
  S.assign(cur_, p);
  cur_ = p;
  return true;
}

void TStringParser::ReadUntil(WChar Delimiter, WString& S, bool Trim) {
  if (Trim) SkipBlanks();
  if (cur_ >= end_) {
    S.clear();
    return;
  }
  // Delimiters at the cursor do not end the piece but become part of S. Without Trim the cursor
  // stops on the closing delimiter, so "a;b" reads as "a" and ";b"; with Trim that delimiter is
  // consumed and the pieces are "a" and "b".
  const WChar* p = cur_;
  while (p < end_ && *p == Delimiter) ++p;
  while (p < end_ && *p != Delimiter) ++p;
  if (Trim) {
    const WChar* last = p;
    while (last > cur_ && IsBlank(last[-1])) --last;
    S.assign(cur_, last);
    cur_ = p < end_ ? p + 1 : p;
  } else {
    S.assign(cur_, p);
    cur_ = p;
  }
}

void TStringParser::ReadUntilCharSet(const std::bitset<256>& Set, WString& S) {
  SkipBlanks();
  // The range test must precede the lookup, as the set has only 256 entries; characters beyond
  // them never end the read. The cursor stops on the character found.
  const WChar* p = cur_;
  while (p < end_ && !(*p < 256 && Set[*p])) ++p;
  S.assign(cur_, p);
  cur_ = p;
}

void TStringParser::ReadOperand(WString& S, bool& Quoted, bool& IsAttribute) {
  const WChar* p = cur_;
  bool inQuotes = false;
  int depth = 0;
  for (; p < end_; ++p) {
    // Blanks and comparison characters end the operand only outside quotes and brackets: a[@b=1]=2
    // stops at the second '='. A space right at the cursor ends it at once with an empty S, so
    // callers skip blanks first.
    const WChar c = *p;
    if (c == u'"' || c == u'\'') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      if (c == u'[') {
        ++depth;
      } else if (c == u']') {
        --depth;
      } else if (depth == 0 && (c == u' ' || c == u'!' || c == u'<' || c == u'=' || c == u'>')) {
        break;
      }
    }
  }
  const WChar* first = cur_;
  const WChar* last = p;
  cur_ = p;
  while (first < last && IsBlank(*first)) ++first;
  while (last > first && IsBlank(last[-1])) --last;
  if (first < last && (*first == u'"' || *first == u'\'')) {
    Quoted = true;
    // Both ends go: the closing quote, or whatever stands last in an
    // unterminated operand.
    if (last - first >= 2)
      S.assign(first + 1, last - 1);
    else
      S.clear();
    return;
  }
  Quoted = false;
  // For @href='x' S becomes "href" and the cursor is left on '='. IsAttribute is only ever set to
  // true here, so the caller must clear it beforehand.
  if (first < last && *first == u'@') {
    IsAttribute = true;
    ++first;
  }
  S.assign(first, last);
}

void TStringParser::ReadWord(WString& S) {
  const WChar* p = cur_;
  if (p >= end_) {
    S.clear();
    return;
  }
  // Takes the character on which the previous call stopped, without which the read would not
  // advance. Nothing is dropped, so the words joined together give the text again: "foo bar-baz"
  // reads as "foo", " bar" and "-baz".
  if (*p == u'-' || *p == u'/' || IsCJK(*p)) ++p;
  while (p < end_ && *p == u' ') ++p;
  while (p < end_ && !EndsWord(*p)) ++p;
  // A word that stops before a CJK character takes it along when closing punctuation follows,
  // since a break between the words would otherwise let that mark be parted from its character.
  if (p + 1 < end_ && IsCJK(*p) && IsClosingPunct(p[1])) {
    ++p;
    while (p < end_ && !EndsWord(*p)) ++p;
  }
  S.assign(cur_, p);
  cur_ = p;
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

void TStringParser::NumberError() { HtRaise<EConvertError>("Incorrect number"); }

// Blanks, and optionally one ',' with the blanks after it. False at the end.
bool TStringParser::NumberPrefix(bool skipComma) {
  SkipBlanks();
  if (skipComma && cur_ < end_ && *cur_ == u',') {
    ++cur_;
    SkipBlanks();
  }
  return cur_ < end_;
}

// Steps over a '+' and then over a '-' ("+-1" is negative); true for minus.
bool TStringParser::SignPlusMinus() {
  if (cur_ < end_ && *cur_ == u'+') ++cur_;
  if (cur_ < end_ && *cur_ == u'-') {
    ++cur_;
    return true;
  }
  return false;
}

bool TStringParser::NumberSign() {
  bool negative = false;
  // Reads *cur_ unchecked: callers must have had true from NumberPrefix. One sign at most is
  // taken, unlike in SignPlusMinus.
  if (*cur_ == u'+' || *cur_ == u'-') {
    negative = *cur_ == u'-';
    ++cur_;
  }
  if (strict_ && !(cur_ < end_ && IsAsciiDigit(*cur_))) NumberError();
  return negative;
}

int32_t TStringParser::ReadInteger() {
  if (!NumberPrefix(true)) return 0;
  const bool negative = NumberSign();
  int32_t value = 0;
  // The bound is tested before each step, so the largest result is 214748363 * 10 + 9 =
  // 2147483639, which fits an int32 and can be negated.
  while (cur_ < end_ && IsAsciiDigit(*cur_) && value < kIntBound) {
    value = value * 10 + (*cur_ - u'0');
    ++cur_;
  }
  return negative ? -value : value;
}

int32_t TStringParser::ReadDigit() {
  if (!NumberPrefix(true)) return 0;
  const bool negative = NumberSign();
  // A sign at the very end leaves nothing to consume: the cursor stays.
  if (cur_ >= end_) return 0;
  // Takes exactly one character per call, so "10" is read as 1 and then 0.
  const int32_t value = int32_t(*cur_) - u'0';
  ++cur_;
  return negative ? -value : value;
}

int64_t TStringParser::ReadHex() {
  if (!NumberPrefix(true)) return 0;
  const bool negative = SignPlusMinus();
  uint64_t value = 0;
  for (; cur_ < end_; ++cur_) {
    const WChar c = *cur_;
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else break;
    // Beyond 16 digits the upper ones are shifted out. Negation is done unsigned as well, where
    // wrapping is well defined: "-FF" gives -255.
    value = (value << 4) | d;
  }
  return int64_t(negative ? 0 - value : value);
}

int64_t TStringParser::ReadBinary() {
  if (!NumberPrefix(false)) return 0;
  const bool negative = SignPlusMinus();
  uint64_t value = 0;
  for (; cur_ < end_ && (*cur_ == u'0' || *cur_ == u'1'); ++cur_) value = (value << 1) | unsigned(*cur_ - u'0');
  return int64_t(negative ? 0 - value : value);
}

double TStringParser::ReadFloat() {
  if (!NumberPrefix(true)) return 0;
  const bool negative = SignPlusMinus();
  int64_t intPart = 0;
  while (cur_ < end_ && IsAsciiDigit(*cur_)) {
    intPart = intPart * 10 + (*cur_ - u'0');
    ++cur_;
    if (intPart > kIntBound) break;
  }
  double value = double(intPart);
  // No exponent is read here: "1e3" gives 1 and leaves the cursor on 'e'. ReadNumber handles
  // exponents.
  if (cur_ < end_ && *cur_ == u'.') {
    ++cur_;
    value = ReadFraction(cur_, end_, value);
  }
  return negative ? -value : value;
}

double TStringParser::ReadNumber() {
  if (!NumberPrefix(true)) {
    if (strict_) NumberError();
    return 0;
  }
  const bool negative = SignPlusMinus();
  if (strict_) {
    if (!(cur_ < end_ && IsAsciiDigit(*cur_))) NumberError();
    // Strict numbers have no leading zeros: "0.5" passes, "05" raises.
    if (*cur_ == u'0' && cur_ + 1 < end_ && IsAsciiDigit(cur_[1])) NumberError();
  }
  int64_t intPart = 0;
  while (cur_ < end_ && IsAsciiDigit(*cur_) && intPart <= kIntBound) {
    intPart = intPart * 10 + (*cur_ - u'0');
    ++cur_;
  }
  double value = double(intPart);
  // Digits past the bound continue in floating point, so a long integer part loses precision
  // rather than overflowing.
  for (; cur_ < end_ && IsAsciiDigit(*cur_); ++cur_) value = value * 10 + (*cur_ - u'0');
  if (cur_ < end_ && *cur_ == u'.') {
    ++cur_;
    if (strict_ && !(cur_ < end_ && IsAsciiDigit(*cur_))) NumberError();
    value = ReadFraction(cur_, end_, value);
  }
  // An 'e' counts as an exponent only before a sign or digit, so "2em" gives 2 and leaves "em"
  // unread. This also ensures that ReadInteger finds no blank or comma to skip.
  if (cur_ + 1 < end_ && (*cur_ == u'e' || *cur_ == u'E') &&
      (cur_[1] == u'+' || cur_[1] == u'-' || IsAsciiDigit(cur_[1]))) {
    ++cur_;
    const int32_t e = ReadInteger();
    // Outside strict mode an exponent of 38 or more is consumed but not applied; negative ones
    // always are.
    if (e < 38 || strict_) value = ScaleByPow10(value, e);
  }
  return negative ? -value : value;
}

bool TStringParser::ReadIntOrFloat(int64_t& Int, long double& Float) {
  Int = 0;
  Float = 0;
  if (!NumberPrefix(false)) {
    if (strict_) NumberError();
    return true;
  }
  const bool negative = SignPlusMinus();
  if (strict_) {
    if (!(cur_ < end_ && IsAsciiDigit(*cur_))) NumberError();
    if (*cur_ == u'0' && cur_ + 1 < end_ && IsAsciiDigit(cur_[1])) NumberError();
  }
  constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
  uint64_t iv = 0;
  bool isInt = true;
  long double fv = 0;
  for (; cur_ < end_ && IsAsciiDigit(*cur_); ++cur_) {
    const unsigned d = unsigned(*cur_ - u'0');
    if (isInt) {
      // Checked before multiplying, so iv never exceeds the int64 maximum: 9223372036854775807
      // still passes, while a final 8 lowers the limit by one and moves the value to fv.
      if (iv <= (kMax - d) / 10) {
        iv = iv * 10 + d;
        continue;
      }
      isInt = false;
      fv = static_cast<long double>(iv);
    }
    fv = fv * 10 + d;
  }
  // "1..5" is a range: the number ends before the dots.
  if (cur_ < end_ && *cur_ == u'.' && !(cur_ + 1 < end_ && cur_[1] == u'.')) {
    ++cur_;
    if (strict_ && !(cur_ < end_ && IsAsciiDigit(*cur_))) NumberError();
    if (isInt) {
      isInt = false;
      fv = static_cast<long double>(iv);
    }
    // A script literal keeps every digit its 80-bit value can hold.
    fv = ReadFraction(cur_, end_, fv, kScriptFractionDigits);
  }
  if (cur_ + 1 < end_ && (*cur_ == u'e' || *cur_ == u'E') &&
      (cur_[1] == u'+' || cur_[1] == u'-' || IsAsciiDigit(cur_[1]))) {
    ++cur_;
    const int32_t e = ReadInteger();
    // An exponent makes the result floating even when its value is whole: "1e2" returns false with
    // Float 100.
    if (isInt) {
      isInt = false;
      fv = static_cast<long double>(iv);
    }
    if (e < 300) fv = ScaleByPow10(fv, e);
  }
  if (isInt) {
    // iv is at most the int64 maximum here, so neither the cast nor the negation can overflow.
    // Float gets the same value, whereas a floating result leaves Int at 0.
    Int = negative ? -int64_t(iv) : int64_t(iv);
    Float = static_cast<long double>(Int);
    return true;
  }
  Float = negative ? -fv : fv;
  return false;
}

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

bool HasCJKChars(WStringView S) {
  // Narrower than IsCJK: characters in 0x3000..0x30FF do not count, so a text of kana alone
  // returns false although ReadWord breaks at each of them.
  for (WChar c : S)
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return true;
  return false;
}

}  // namespace ht
