// TRTFTokenizer: cuts RTF text into groups, control words and symbols,
// semicolons and runs of text.
//
// The tokenizer reads the RTF bytes as they are: text between the markup is
// UTF-8 (RTF itself is 7-bit; stray 8-bit bytes are read as UTF-8), \'hh
// escapes are bytes in the current code page, and \binN data is taken byte
// for byte. Beyond tokens it does two things that concern the raw text: it
// drops everything between \htmlrtf and \htmlrtf0, and it decodes \'hh
// escapes (consecutive escapes together, so that a double-byte character
// given as two escapes stays whole).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

enum class TRTFTokenKind : uint8_t {
  rkGroupStart,     // "{"
  rkGroupEnd,       // "}"
  rkText,           // a run of plain text, line breaks removed, escapes resolved
  rkHexText,        // a run of text that contained at least one \'hh escape
  rkControlWord,    // "\" and ASCII letters: Text is the letters
  rkControlSymbol,  // "\" and one other character: Text is that character
  rkSemicolon,      // ";"
};

class TRTFTokenizer {
 public:
  // Leading characters up to U+0020 are skipped.
  explicit TRTFTokenizer(std::string_view Text);

  // Reads the next token into Kind, Text, Word, Param, TokenStart and
  // TokenEnd; false at the end of the text (Eof is then set).
  bool NextToken();
  // Skips the UCSkip fallback characters after \uN (a \'hh escape counts as
  // one character). Stops early at a brace or a control word.
  void SkipUnicodeFallback();
  // The next Count bytes of the text as they are (\binN data); fewer when the
  // text ends first.
  std::string ReadBinary(int64_t Count);

  int32_t Depth = 0;     // +1 at every "{", -1 at every "}"
  int32_t CodePage = 0;  // code page of \'hh bytes; 0 and unknown pages read as 1252
  int32_t UCSkip = 1;    // fallback characters after \uN (\ucN, rest of the document)
  bool Eof = false;

  TRTFTokenKind Kind = TRTFTokenKind::rkText;
  WString Text;
  std::string Word;  // control words and symbols: the ASCII text
  int32_t Param = -1;  // control-word parameter; -1 when the word has none
  int32_t TokenStart = 0, TokenEnd = 0;  // pos1: first and last byte of the token

  // Byte position of the cursor (0-based) and the whole text.
  size_t Position() const { return size_t(cur_ - begin_); }
  std::string_view Source() const { return {begin_, size_t(end_ - begin_)}; }

 private:
  bool ReadOne();
  void ReadControl();
  void ReadTextRun();
  void AppendBytes(const char* from, const char* to);
  void AppendHexEscapes();

  const char* begin_;
  const char* cur_;
  const char* end_;
  std::string bytes_;  // scratch for \'hh escapes
  int32_t cachedPage_ = -1, effectivePage_ = 1252;
};

// The code page that \'hh bytes of page CodePage are decoded with: CodePage
// itself when iconv knows it (a few aliases mapped), otherwise 1252.
int32_t RtfEffectiveCodePage(int32_t CodePage);

}  // namespace ht
