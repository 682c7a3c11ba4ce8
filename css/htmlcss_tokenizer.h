// The CSS tokenizer: the only reader of CSS characters. It never fails and
// never reports an error; every character before the end of the text (or
// before a U+0000 inside it, which ends the text for CSS) belongs to some
// token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "css/htmlcss_tokentext.h"
#include "css/htmlcss_types.h"
#include "markup/htutils_base.h"
#include "markup/htutils_parser.h"
#include "markup/htutils_pool.h"
#include "markup/htutils_smallvec.h"

namespace ht {

struct TCSSToken {
  // Identifier, string (without quotes), hash (without "#"), number text
  // with its suffix, url() address, comment body, function name... The
  // tokenizer's texts are views into its text store.
  TCSSText Text;
  // pos1: positions of the token's first and last character in the text.
  int32_t StartPos = 0;
  int32_t EndPos = 0;
  // The number of a number, percentage or dimension token; after parsing
  // the same 32 bits hold a keyword ordinal, a colour, CSSValueInherit or
  // CSSValueUnknown as Code. (The overlay is deliberate: g++ and clang define
  // reading the other member of a union.)
  union {
    float Number = 0;
    uint32_t Code;
  };
  // The one-byte members come last, side by side, which keeps the token at
  // 40 bytes: a style sheet holds its tokens by the hundred thousand.
  TCSSTokenType TokenType = TCSSTokenType::ctUnknown;
  // The unit of a dimension, muPercent for a percentage, muNone otherwise.
  TMeasureUnit Unit = TMeasureUnit::muNone;
  // 1 when Code holds a system colour (set by the colour reader), else 0.
  uint8_t SystemColor = 0;

  TCSSToken() = default;
  // A token made as ShareFrom makes it, without default values first.
  enum TShare { kShare };
  TCSSToken(const TCSSToken& Other, TShare) {
    CopyFields(Other);
    Text.Share(Other.Text);
  }

  // Becomes a copy of Other whose text is a view of Other's when that is a
  // view (into a text store the caller keeps alive), else a copy.
  void ShareFrom(const TCSSToken& Other) {
    CopyFields(Other);
    Text.Share(Other.Text);
  }

  // The members from StartPos on (positions, number, type, unit, system
  // colour flag) as one block. They are copied and, by the tokenizer,
  // written whole: a read of several of them at once that the processor
  // cannot forward from smaller writes made just before stalls it, and
  // the parser copies every token it gathers right after it was read.
  static constexpr size_t kFieldBytes = 16;
  void CopyFields(const TCSSToken& Other) { std::memcpy(&StartPos, &Other.StartPos, kFieldBytes); }
};

static_assert(sizeof(TCSSToken) <= 40);
static_assert(offsetof(TCSSToken, StartPos) + TCSSToken::kFieldBytes == sizeof(TCSSToken) &&
              offsetof(TCSSToken, SystemColor) < sizeof(TCSSToken));

// Token lists are small and made by the thousand per style sheet, and most
// declarations have one value token: it stays inside the list, longer
// arrays come from the small-block pool.
using TCSSTokens = THtSmallVector<TCSSToken, 1>;

class TCSSTokenizer {
 public:
  // Skips leading characters up to U+0020.
  explicit TCSSTokenizer(WString Text);
  // Takes the text of a store (its scanner stands at the start).
  explicit TCSSTokenizer(TCSSTextStorePtr AStore);
  TCSSTokenizer(const TCSSTokenizer&) = delete;
  TCSSTokenizer& operator=(const TCSSTokenizer&) = delete;

  // Reads the next token into Token. False at the end of the text (AtEnd is
  // then set and Token unchanged), and also for a white-space token that
  // reaches the end (Token is filled then).
  bool NextToken();

  // The text and what the token texts point into; sections read from the
  // tokens keep it alive.
  TCSSTextStorePtr Store;
  // The scanner over the text (the store's). The tokenizer scans the text
  // directly and moves Parser's cursor only where it reads through it
  // (numbers), so token positions come from StartPos and EndPos, not from
  // Parser.
  TStringParser& Parser;
  TCSSToken Token;
  bool AtEnd = false;

 private:
  void ReadIdent();
  void ReadWord();
  void ReadURL();
  void ReadString();
  void ReadNumber();
  void ReadComment();
  void ReadSingle(TCSSTokenType Type);
  void ReadDelimiter(TCSSTokenType Type);
  uint32_t ReadEscape();
  // Handles the character after a backslash; false when it ends the text.
  bool ReadBackslash(WString& Text);
  // Token.Text becomes a lasting copy of scratch_.
  void KeepScratch() {
    const WStringView kept = Store->Keep(scratch_);
    Token.Text.SetView(kept.data(), kept.size());
  }
  void SetView(const WChar* P, const WChar* E) { Token.Text.SetView(P, size_t(E - P)); }

  WString scratch_;  // texts with escapes are built here
  const WChar* cur_ = nullptr;  // kept in step with Parser
  const WChar* end_ = nullptr;
  const WChar* base_ = nullptr;
};

// Appends a code point: above U+10FFFF only its low 16 bits, a surrogate
// code point as that one unit, a supplementary one as a surrogate pair.
void AppendCodePoint(WString& Text, uint32_t CodePoint);

}  // namespace ht
