/*
 * Cuts RTF bytes into tokens on demand: each NextToken call moves one shared cursor forward and
 * overwrites the public token fields. ReadOne chooses a reader by the first character, so groups,
 * controls and text runs all continue from where the last one stopped. The source is viewed, not
 * copied, and must outlive the tokenizer. SkipUnicodeFallback and ReadBinary move the same cursor,
 * so they have to be called right after the token they belong to. CodePage and UCSkip are only
 * read here; the caller sets them before the text they govern.
 */
#include "convert/htrtf_tokenizer.h"

#include <algorithm>

#include "base/htutils_codepage.h"

namespace ht {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits as usual; other characters go through the same arithmetic, so
// letters beyond 'f' give out-of-range nibbles (masked to the byte).
int Nibble(char c) {
  // Unsigned, so that bytes from 0x80 up take the first branch instead of comparing as negative.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a') return u - 'a' + 10;
  if (u >= 'A') return u - 'A' + 10;
  return u - '0';
}

// Characters that a backslash escapes inside a run of text.
bool IsRunEscape(char c) {
  switch (c) {
    case '\'': case '*': case '-': case ':': case '\\': case '_':
    case '{': case '|': case '}': case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t RtfEffectiveCodePage(int32_t CodePage) {
  switch (CodePage) {
    case 20936: return 936;  // GB2312 is a subset of GBK
    case 10001: return 932;  // Mac Japanese: Shift JIS with Mac additions
    default: break;
  }
  // Aliases are mapped before this test, and 65001 is kept out of it because AppendHexEscapes
  // decodes that page with DecodeUTF8.
  if (CodePage > 0 && CodePage != 65001 && IsCodePageSupported(CodePage)) return CodePage;
  if (CodePage == 65001) return 65001;
  return 1252;
}

TRTFTokenizer::TRTFTokenizer(std::string_view Text)
    : begin_(Text.data()), cur_(Text.data()), end_(Text.data() + Text.size()) {
  while (cur_ < end_ && static_cast<unsigned char>(*cur_) <= 0x20) ++cur_;
}

bool TRTFTokenizer::NextToken() {
  // Local is enough: a hidden stretch is consumed within one call. A bare \htmlrtf has Param -1
  // and so hides too; the closing \htmlrtf0 is itself returned. Braces in the hidden part still
  // change Depth.
  bool suppress = false;
  while (ReadOne()) {
    if (Kind == TRTFTokenKind::rkControlWord && Word == "htmlrtf") suppress = Param != 0;
    if (!suppress) return true;
  }
  return false;
}

bool TRTFTokenizer::ReadOne() {
  while (cur_ < end_ && (*cur_ == '\r' || *cur_ == '\n')) ++cur_;
  // A NUL byte ends the text as well. The cursor stays on it, so further calls also return false.
  if (cur_ >= end_ || *cur_ == '\0') {
    Eof = true;
    return false;
  }
  TokenStart = int32_t(cur_ - begin_) + 1;
  Param = -1;
  switch (*cur_) {
    case ';':
      Kind = TRTFTokenKind::rkSemicolon;
      Text = u";";
      Word.clear();
      ++cur_;
      break;
    case '{':
      Kind = TRTFTokenKind::rkGroupStart;
      Text = u"{";
      Word.clear();
      ++cur_;
      ++Depth;
      break;
    case '}':
      Kind = TRTFTokenKind::rkGroupEnd;
      Text = u"}";
      Word.clear();
      ++cur_;
      --Depth;
      break;
    case '\\': {
      const char n = cur_ + 1 < end_ ? cur_[1] : '\0';
      // Only these four start a run. A pair such as \~ is a control symbol here but plain text
      // once ReadTextRun is under way.
      if (n == '\\' || n == '{' || n == '}' || n == '\'')
        ReadTextRun();
      else
        ReadControl();
      break;
    }
    default:
      ReadTextRun();
      break;
  }
  TokenEnd = int32_t(cur_ - begin_);
  return true;
}

void TRTFTokenizer::ReadControl() {
  ++cur_;  // the backslash
  const char* start = cur_;
  while (cur_ < end_ && IsLetter(*cur_)) ++cur_;
  Text.clear();
  if (cur_ == start) {
    Kind = TRTFTokenKind::rkControlSymbol;
    Word.clear();
    if (cur_ < end_) {
      Word.push_back(*cur_);
      ++cur_;
      if (cur_ < end_ && *cur_ == ' ') ++cur_;
    }
  } else {
    Kind = TRTFTokenKind::rkControlWord;
    Word.assign(start, size_t(cur_ - start));
    // One space after a control word is its delimiter and is swallowed; a second space is text.
    if (cur_ < end_ && *cur_ == ' ') {
      ++cur_;
    } else if (cur_ < end_ && (*cur_ == '-' || IsDigit(*cur_))) {
      const bool negative = *cur_ == '-';
      if (negative) ++cur_;
      int64_t v = 0;
      // The number stops growing past 214748364, so it cannot overflow.
      while (cur_ < end_ && IsDigit(*cur_)) {
        if (v <= 214748364) v = v * 10 + (*cur_ - '0');
        ++cur_;
      }
      // 214748364 followed by 9 gives 2147483649, which fits v but not Param.
      if (v > INT32_MAX) v = INT32_MAX;
      Param = int32_t(negative ? -v : v);
      if (cur_ < end_ && *cur_ == ' ') ++cur_;
    }
  }
  for (char c : Word) Text.push_back(WChar(static_cast<unsigned char>(c)));
}

void TRTFTokenizer::AppendBytes(const char* from, const char* to) {
  const char* p = from;
  while (p < to && static_cast<unsigned char>(*p) < 0x80) ++p;
  if (p == to) {
    Text.reserve(Text.size() + size_t(to - from));
    for (const char* q = from; q < to; ++q) Text.push_back(WChar(*q));
  } else {
    Text += DecodeUTF8(std::string_view(from, size_t(to - from)));
  }
}

void TRTFTokenizer::AppendHexEscapes() {
  bytes_.clear();
  // Line breaks between escapes do not separate them.
  while (true) {
    // The look-ahead moves cur_ only past a complete match, so line breaks after the last escape
    // are left to ReadTextRun.
    const char* p = cur_;
    while (p < end_ && (*p == '\r' || *p == '\n')) ++p;
    if (!(p + 1 < end_ && p[0] == '\\' && p[1] == '\'')) break;
    p += 2;
    int v = 0;
    for (int i = 0; i < 2 && p < end_; ++i, ++p) v = v * 16 + Nibble(*p);
    bytes_.push_back(char(v & 0xFF));
    cur_ = p;
  }
  // Looks the page up again only when it changed; the initial pair of -1 and 1252 is already a
  // correct answer.
  if (CodePage != cachedPage_) {
    cachedPage_ = CodePage;
    effectivePage_ = RtfEffectiveCodePage(CodePage);
  }
  Text += effectivePage_ == 65001 ? DecodeUTF8(bytes_) : CodePageToWide(bytes_, effectivePage_);
  // Nothing later in the run resets this, so one escape marks the whole run.
  Kind = TRTFTokenKind::rkHexText;
}

void TRTFTokenizer::ReadTextRun() {
  Kind = TRTFTokenKind::rkText;
  Text.clear();
  Word.clear();
  // Start of the raw bytes not yet appended; they are flushed before every line break or escape. A
  // semicolon does not end a run, so "Arial;" stays one token.
  const char* seg = cur_;
  while (cur_ < end_) {
    const char c = *cur_;
    if (c == '\0' || c == '{' || c == '}') break;
    if (c == '\r' || c == '\n') {
      AppendBytes(seg, cur_);
      if (c == '\r' && cur_ + 1 < end_ && cur_[1] == '\n') ++cur_;
      ++cur_;
      seg = cur_;
      continue;
    }
    if (c == '\\') {
      const char n = cur_ + 1 < end_ ? cur_[1] : '\0';
      if (!IsRunEscape(n)) break;
      AppendBytes(seg, cur_);
      if (n == '\'') {
        AppendHexEscapes();
      } else {
        Text.push_back(n == '~' ? WChar(0xA0) : WChar(n));
        cur_ += 2;
      }
      seg = cur_;
      continue;
    }
    ++cur_;
  }
  AppendBytes(seg, cur_);
}

void TRTFTokenizer::SkipUnicodeFallback() {
  for (int32_t n = UCSkip; n > 0 && cur_ < end_;) {
    const char c = *cur_;
    if (c == '\r' || c == '\n') {
      ++cur_;
      continue;
    }
    // The brace is left for ReadOne, which keeps Depth right.
    if (c == '{' || c == '}' || c == '\0') return;
    if (c == '\\') {
      const char next = cur_ + 1 < end_ ? cur_[1] : '\0';
      if (next == '\'') {
        cur_ += 2;
        for (int i = 0; i < 2 && cur_ < end_; ++i) ++cur_;
      } else if (next == '\\' || next == '{' || next == '}') {
        cur_ += 2;
      } else {
        return;  // a control word or symbol is not a fallback character
      }
    } else {
      // One character: a whole UTF-8 sequence.
      ++cur_;
      while (cur_ < end_ && (static_cast<unsigned char>(*cur_) & 0xC0) == 0x80) ++cur_;
    }
    --n;
  }
}

std::string TRTFTokenizer::ReadBinary(int64_t Count) {
  if (Count <= 0) return {};
  const size_t n = size_t(std::min<int64_t>(Count, end_ - cur_));
  std::string out(cur_, n);
  cur_ += n;
  return out;
}

}  // namespace ht
