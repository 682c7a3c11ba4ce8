#include "css/htmlcss_tokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/htutils_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;
using enum TMeasureUnit;

using cssscan::FindStop;
using cssscan::IsDigit;
using cssscan::SkipBlanks;
using cssscan::SkipIdentChars;

// Whether [P, E) is "url" in any case.
inline bool IsUrlName(const WChar* P, const WChar* E) {
  return E - P == 3 && AsciiLower(P[0]) == u'u' && AsciiLower(P[1]) == u'r' && AsciiLower(P[2]) == u'l';
}

}  // namespace

void AppendCodePoint(WString& Text, uint32_t CodePoint) {
  if (CodePoint > 0x10FFFF) CodePoint &= 0xFFFF;
  if (CodePoint < 0x10000) {
    Text.push_back(WChar(CodePoint));  // includes lone surrogates, as one unit
    return;
  }
  CodePoint -= 0x10000;
  Text.push_back(WChar(0xD800 + (CodePoint >> 10)));
  Text.push_back(WChar(0xDC00 + (CodePoint & 0x3FF)));
}

TCSSTokenizer::TCSSTokenizer(WString Text) : TCSSTokenizer(std::make_shared<TCSSTextStore>(std::move(Text))) {}

TCSSTokenizer::TCSSTokenizer(TCSSTextStorePtr AStore) : Store(std::move(AStore)), Parser(Store->Source) {
  base_ = Parser.Text().data();
  beforeBase_ = uintptr_t(base_) - sizeof(WChar);
  cur_ = Parser.CurrentPtr();
  end_ = Parser.EndPtr();
  while (cur_ < end_ && *cur_ <= 0x20 && *cur_ != 0) ++cur_;
  Parser.Advance(cur_ - Parser.CurrentPtr());
}

// The common identifier, without escapes and not a function name, read
// here; the others by ReadIdent. The current character is an identifier
// character other than "\\".
inline void TCSSTokenizer::ReadWord() {
  const WChar* stop = SkipIdentChars(cur_ + 1, end_);
  if (stop < end_ && (*stop == u'\\' || *stop == u'(')) {
    // A function name without escapes is taken as it stands; "url(" and
    // escapes go to ReadIdent.
    if (*stop == u'(' && !IsUrlName(cur_, stop)) {
      out_->TokenType = ctFunction;
      SetView(cur_, stop);
      cur_ = stop;
      return;
    }
    ReadIdent();
    return;
  }
  out_->TokenType = ctIdent;
  SetView(cur_, stop);
  cur_ = stop;
}

bool TCSSTokenizer::NextTokenSlow(TCSSToken& Out) {
  // A U+0000 ends CSS text as its real end does.
  if (cur_ >= end_ || *cur_ == 0) {
    AtEnd = true;
    return false;
  }
  out_ = &Out;
  const WChar* start = cur_;
  out_->SystemColor = 0;
  out_->Number = 0;
  out_->Unit = muNone;
  bool result = true;
  const WChar c = *cur_;
  const WChar next = cur_ + 1 < end_ ? cur_[1] : WChar(0);
  switch (c) {
    case u'\t': case u'\n': case u'\r': case u' ':
      out_->TokenType = ctSpace;
      cur_ = SkipBlanks(cur_ + 1, end_);
      SetView(start, cur_);
      result = cur_ < end_ && *cur_ != 0;
      break;
    case u'"': case u'\'':
      ReadString();
      break;
    case u'#': {
      ++cur_;
      // A plain name (no escape, no "(" after it) is read here; the rest,
      // "#url(...)" and "#name(" included, by ReadIdent.
      const WChar* stop = SkipIdentChars(cur_, end_);
      if (stop < end_ && (*stop == u'\\' || *stop == u'(')) {
        ReadIdent();
      } else {
        SetView(cur_, stop);
        cur_ = stop;
      }
      out_->TokenType = ctHash;
      break;
    }
    case u'(': ReadSingle(ctOpenPar); break;
    case u')': ReadSingle(ctClosePar); break;
    case u',': ReadSingle(ctComma); break;
    case u':': ReadSingle(ctColon); break;
    case u';': ReadSingle(ctSemicolon); break;
    case u'[': ReadSingle(ctOpenBr); break;
    case u']': ReadSingle(ctCloseBr); break;
    case u'{': ReadSingle(ctBlockStart); break;
    case u'}': ReadSingle(ctBlockEnd); break;
    case u'-':
      if (!IsDigit(next) && next != u'.') {
        ReadWord();
        break;
      }
      ReadNumber(Out);
      return true;
    case u'.':
      if (!IsDigit(next)) {
        ReadSingle(ctDelimiter);
        break;
      }
      ReadNumber(Out);
      return true;
    case u'/':
      if (next == u'*')
        ReadComment();
      else
        ReadSingle(ctSlash);
      break;
    case u'@':
      ++cur_;
      ReadIdent();
      out_->TokenType = ctAtKeyword;
      if (out_->Text.data() == start + 1) {
        SetView(start, start + 1 + out_->Text.size());  // the "@" as written
      } else {
        scratch_.insert(scratch_.begin(), u'@');
        KeepScratch();
      }
      break;
    default:
      if (IsDigit(c)) {
        ReadNumber(Out);
        return true;
      }
      if (IsAsciiLetter(c) || c == u'_' || c > 0xFF)
        ReadWord();
      else if (c == u'\\')
        ReadIdent();
      else
        ReadSingle(ctDelimiter);
      break;
  }
  WriteFields(Out, start, cur_,
              uint64_t(out_->Code) | uint64_t(uint8_t(out_->TokenType)) << 32 | uint64_t(uint8_t(out_->Unit)) << 40 |
                  uint64_t(out_->SystemColor) << 48);
  return result;
}

bool TCSSTokenizer::ReadHashOrString(TCSSToken& Out, const WChar* P, uint8_t Kind) {
  constexpr uint64_t kNone = uint64_t(uint8_t(muNone)) << 40;
  if (Kind == cssscan::kHash) {
    const WChar* stop = SkipIdentChars(P + 1, end_);
    if (*stop == u'\\' || *stop == u'(') return false;
    Out.Text.SetViewOverView(P + 1, size_t(stop - P - 1));
    WriteFields(Out, P, stop, uint64_t(uint8_t(ctHash)) << 32 | kNone);
    cur_ = stop;
    return true;
  }
  const WChar* stop = FindStop(P + 1, end_, *P, u'\r', u'\\');
  if (*stop != *P) return false;
  Out.Text.SetViewOverView(P + 1, size_t(stop - P - 1));
  WriteFields(Out, P, stop + 1, uint64_t(uint8_t(ctString)) << 32 | kNone);
  cur_ = stop + 1;
  return true;
}

bool TCSSTokenizer::ReadImportantWord(TCSSToken& Out, const WChar* P) {
  // Letters compared through their lower-case bit ("|0x20" makes a letter
  // of no other character, and stops at the U+0000 that ends the text).
  static constexpr char16_t kWord[] = u"important";
#if defined(__SSE2__)
  if (end_ - P >= 8) {
    // "importan" as eight lanes at once, then the "t" (at most the
    // terminator at end_).
    const __m128i v = _mm_or_si128(cssscan::Load8(P), cssscan::Splat(0x20));
    const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWord));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, word)) != 0xFFFF || (P[8] | 0x20) != u't') return false;
  } else
#endif
  {
    for (size_t i = 0; i < 9; ++i)
      if ((P[i] | 0x20) != kWord[i]) return false;
  }
  const WChar after = P[9];
  if (cssscan::IsPlainIdentChar(after) || after == u'\\' || after == u'(') return false;
  SetFastToken(Out, P, P + 9, ctIdent);
  return true;
}

void TCSSTokenizer::ReadSingle(TCSSTokenType Type) {
  out_->TokenType = Type;
  SetView(cur_, cur_ + 1);
  ++cur_;
}

uint32_t TCSSTokenizer::ReadEscape() {
  const WChar* start = cur_;
  while (cur_ < end_ && cur_ - start < 6 && IsAsciiHexDigit(*cur_)) ++cur_;
  if (cur_ == start) return *cur_++;  // the caller made sure a character is there
  const uint32_t cp = uint32_t(HexToInt(WStringView(start, size_t(cur_ - start))));
  if (cur_ < end_ && *cur_ == u' ') ++cur_;
  return cp;
}

bool TCSSTokenizer::ReadBackslash(WString& Text) {
  ++cur_;  // the backslash
  if (cur_ >= end_ || *cur_ == 0) return false;
  const WChar c = *cur_;
  if (c == u'\r') {  // line continuation
    ++cur_;
    if (cur_ < end_ && *cur_ == u'\n') ++cur_;
  } else if (c == u' ' || c == u'"' || c == u'\\') {
    Text.push_back(c);
    ++cur_;
  } else {
    AppendCodePoint(Text, ReadEscape());
  }
  return true;
}

void TCSSTokenizer::ReadIdent() {
  out_->Number = 0;
  const WChar* run = cur_;
  bool escaped = false;
  WString& text = scratch_;
  for (;;) {
    cur_ = SkipIdentChars(cur_, end_);
    if (cur_ >= end_ || *cur_ != u'\\') break;
    // An escape: keep the plain run before it, then the escaped character.
    if (!escaped) text.clear();
    escaped = true;
    text.append(run, cur_);
    if (!ReadBackslash(text)) {
      run = cur_;
      break;
    }
    run = cur_;
  }
  if (escaped) {
    text.append(run, cur_);
    KeepScratch();
  } else {
    SetView(run, cur_);
  }
  const WStringView name = out_->Text;
  out_->TokenType = name.empty() ? ctSpace : ctIdent;
  if (cur_ < end_ && *cur_ == u'(') {
    if (IsUrlName(name.data(), name.data() + name.size())) {
      out_->TokenType = ctURI;
      ReadURL();
    } else {
      out_->TokenType = ctFunction;
    }
  }
}

void TCSSTokenizer::ReadURL() {
  cur_ = SkipBlanks(cur_ + 1, end_);  // after "("
  if (cur_ < end_ && (*cur_ == u'"' || *cur_ == u'\'')) {
    // A quoted address is taken raw, without escapes.
    const WChar quote = *cur_++;
    const WChar* start = cur_;
    cur_ = FindStop(cur_, end_, quote, quote, quote);
    SetView(start, cur_);
    if (cur_ < end_ && *cur_ == quote) ++cur_;
    cur_ = FindStop(cur_, end_, u')', u')', u')');
    if (cur_ < end_ && *cur_ == u')') ++cur_;
    return;
  }
  const WChar* start = cur_;
  cur_ = FindStop(cur_, end_, u')', u')', u')');
  const WChar* stop = cur_;
  while (stop > start && stop[-1] <= 0x20) --stop;
  SetView(start, stop);  // empty for url()
  if (cur_ < end_ && *cur_ == u')') ++cur_;
}

void TCSSTokenizer::ReadString() {
  out_->TokenType = ctString;
  const WChar quote = *cur_++;
  const WChar* run = cur_;
  cur_ = FindStop(cur_, end_, quote, u'\r', u'\\');
  if (cur_ >= end_ || *cur_ != u'\\') {
    // No escape: the text as written.
    SetView(run, cur_);
    if (cur_ < end_ && *cur_ != 0) ++cur_;  // the closing quote, or the CR that ended the string
    return;
  }
  WString& text = scratch_;
  text.clear();
  for (;;) {
    text.append(run, cur_);
    if (cur_ >= end_ || *cur_ == 0) break;  // unterminated: ends with the text
    if (*cur_ != u'\\') {
      ++cur_;  // the closing quote, or the CR that ended the string
      break;
    }
    if (!ReadBackslash(text)) break;
    run = cur_;
    cur_ = FindStop(cur_, end_, quote, u'\r', u'\\');
  }
  KeepScratch();
}

// The common numbers, those without an exponent and with at most nine
// integer digits, are read here in one pass; every other number by the
// scanner. Both give the same value for a number both can read. The text
// ends in U+0000, which no test below takes for part of a number, so the
// scan needs no test for the end.
constexpr ptrdiff_t kFastIntDigits = 9;

namespace {

// The value the scanner read from [Start, End), saturated at the largest
// float: the scanner leaves the mantissa alone for an exponent of 38 or
// more, so "1e39" would read as 1. NaN reads as 0.
[[gnu::noinline]] double SaturatedNumber(const WChar* Start, const WChar* End, double Value) {
  constexpr double kMax = double(std::numeric_limits<float>::max());
  for (const WChar* e = Start; e < End; ++e) {
    if ((*e | 0x20) != u'e') continue;
    const WChar* d = e + 1;
    const bool negative = d < End && *d == u'-';
    if (d < End && (*d == u'-' || *d == u'+')) ++d;
    int32_t exponent = 0;
    for (; d < End && IsDigit(*d); ++d) exponent = std::min(exponent * 10 + int32_t(*d - u'0'), 100000);
    bool zero = true;  // a mantissa of 0 stays 0 at any exponent
    for (const WChar* m = Start; m < e; ++m)
      if (*m >= u'1' && *m <= u'9') zero = false;
    if (!negative && exponent >= 38 && !zero) Value = *Start == u'-' ? -kMax : kMax;
    break;
  }
  if (Value != Value) return 0;
  return std::clamp(Value, -kMax, kMax);
}

}  // namespace
constexpr int kFractionDigits = 7;  // as the scanner: more are read and ignored

// The common path (General false) calls nothing: a number for the scanner
// goes to the general path, which starts again at the same place. So the
// common path saves no registers.
template <bool General>
[[gnu::always_inline]] inline void TCSSTokenizer::ReadNumberAt(TCSSToken& Out) {
  const WChar* start = cur_;
  const WChar* p = start;
  const bool negative = *p == u'-';
  p += negative;
  const WChar* digits = p;
  uint32_t intPart = 0;  // wraps only for a number the scanner reads instead
  for (unsigned d; (d = unsigned(*p) - u'0') < 10; ++p) intPart = intPart * 10 + d;
  const bool longInt = p - digits > kFastIntDigits;
  double value = double(intPart);
  if (*p == u'.') {
    ++p;
    uint32_t frac = 0, div = 1;
    int used = 0;
    for (unsigned d; (d = unsigned(*p) - u'0') < 10; ++p)
      if (used < kFractionDigits) {
        frac = frac * 10 + d;
        div *= 10;
        ++used;
      }
    if (used) value = (value * double(div) + double(frac)) / double(div);
  }
  if (longInt ||
      ((*p | 0x20) == u'e' && (p[1] == u'+' || p[1] == u'-' || IsDigit(p[1])))) [[unlikely]] {
    if constexpr (!General) return ReadNumberGeneral(Out);
    Parser.Advance(start - Parser.CurrentPtr());
    value = Parser.ReadNumber();
    p = Parser.CurrentPtr();
    value = SaturatedNumber(start, p, value);
  } else if (negative) {
    value = -value;
  }
  float number = float(value);
  TCSSTokenType type = ctNumber;
  TMeasureUnit unit = muNone;
  const WChar c = *p;
  if (c == u'%') {
    type = ctPercentage;
    unit = muPercent;
    ++p;
  } else if (c != 0) {
    const WChar d = p[1];  // at most the terminator
    if (d == u'%') {
      type = ctPercentage;
      unit = muPercent;
      p += 2;
    } else if (IsAsciiLetter(c)) {
      // Letters compared through their lower-case bit: "|0x20" makes a
      // letter of no other character.
      const WChar l1 = c | 0x20, l2 = d | 0x20;
      const WChar third = d != 0 ? p[2] : WChar(0);
      const bool thirdFree = !IsAsciiLetter(third) && !IsDigit(third);
      bool found = true;
      int known = 2;  // the letters found to be the unit's
      TMeasureUnit dimension = muNone;
      switch (l1) {
        case u'c': found = l2 == u'm' && thirdFree; dimension = muCM; break;
        case u'd': found = l2 == u'e' && third == u'g'; dimension = muDeg; known = 3; break;
        case u'e':
          if (l2 == u'm' && thirdFree) dimension = muEM;
          else if (l2 == u'x') dimension = muEX;
          else found = false;
          break;
        case u'i': found = l2 == u'n' && thirdFree; dimension = muIN; break;
        case u'm':
          if (l2 == u'm') dimension = muMM;
          else if (l2 == u's') dimension = muMS;
          else found = false;
          break;
        case u'p':
          if (l2 == u'c') dimension = muPC;
          else if (l2 == u't') dimension = muPt;
          else if (l2 == u'x') dimension = muPX;
          else found = false;
          break;
        case u'r': found = l2 == u'e' && third == u'm'; dimension = muREM; known = 3; break;
        case u's': dimension = muS; known = 1; break;
        case u'v': dimension = l2 == u'w' ? muVW : muVH; known = 1; break;
        default: found = false; break;
      }
      if (found) {
        type = ctDimension;
        unit = dimension;
        p += known;
        while (IsAsciiLetter(*p)) ++p;
      } else {
        // No unit: the number and the hexadecimal digits after it are one
        // identifier ("12abc"), or the number alone when none follow ("5q").
        type = ctIdent;
        number = 0;
        while (IsAsciiHexDigit(*p)) ++p;
      }
    }
  }
  cur_ = p;
  // Out's text has no memory of its own (see ReadInto).
  Out.Text.SetViewOverView(start, size_t(p - start));
  uint32_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  WriteFields(Out, start, p, uint64_t(bits) | uint64_t(uint8_t(type)) << 32 | uint64_t(uint8_t(unit)) << 40);
}

void TCSSTokenizer::ReadNumber(TCSSToken& Out) { ReadNumberAt<false>(Out); }

[[gnu::noinline]] void TCSSTokenizer::ReadNumberGeneral(TCSSToken& Out) { ReadNumberAt<true>(Out); }

void TCSSTokenizer::ReadComment() {
  out_->TokenType = ctComment;
  cur_ += 2;  // "/*"
  const WChar* start = cur_;
  for (;;) {
    cur_ = FindStop(cur_, end_, u'*', u'*', u'*');
    if (cur_ >= end_ || *cur_ == 0) break;
    if (cur_ + 1 < end_ && cur_[1] == u'/') {
      SetView(start, cur_);
      cur_ += 2;
      return;
    }
    ++cur_;
  }
  // Unterminated: the comment runs to the end (or a U+0000) and loses its
  // last character.
  SetView(start, cur_ > start ? cur_ - 1 : cur_);
}

}  // namespace ht
