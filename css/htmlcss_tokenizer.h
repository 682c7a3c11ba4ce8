// The CSS tokenizer: the only reader of CSS characters. It never fails and
// never reports an error; every character before the end of the text (or
// before a U+0000 inside it, which ends the text for CSS) belongs to some
// token.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_parser.h"
#include "base/htutils_pool.h"
#include "base/htutils_smallvec.h"
#include "css/htmlcss_tokenscan.h"
#include "css/htmlcss_tokentext.h"
#include "css/htmlcss_types.h"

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

  // A copy of Other, whose text is a view (into a text store the caller
  // keeps alive): a view of the same characters. (The parser's value
  // tokens are such copies of the tokens it read.)
  enum TShareView { kShareView };
  TCSSToken(const TCSSToken& Other, TShareView) noexcept {
    CopyFields(Other);
    Text.ShareView(Other.Text);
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
// The tokenizer writes the block as two little-endian 64-bit words.
static_assert(offsetof(TCSSToken, EndPos) == offsetof(TCSSToken, StartPos) + 4 &&
              offsetof(TCSSToken, Code) == offsetof(TCSSToken, StartPos) + 8 &&
              offsetof(TCSSToken, TokenType) == offsetof(TCSSToken, StartPos) + 12 &&
              offsetof(TCSSToken, Unit) == offsetof(TCSSToken, StartPos) + 13 &&
              offsetof(TCSSToken, SystemColor) == offsetof(TCSSToken, StartPos) + 14 &&
              TCSSToken::kFieldBytes == 16 && std::endian::native == std::endian::little);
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
  bool NextToken() { return NextTokenInline(); }
  // The same, inline in the caller.
  [[gnu::always_inline]] bool NextTokenInline() {
    // Token's text is the tokenizer's view unless a caller gave it a text
    // of its own, which the inline path does not expect to free.
    if (Token.Text.OwnsMemory()) [[unlikely]] Token.Text.clear();
    bool more = true;
    return ReadFast(Token, more) ? more : NextTokenSlow(Token);
  }
  // Reads the next token as NextToken does, but into Out, so that a token
  // the reader keeps is written once, in its place; false only at the end
  // of the text (AtEnd; Out is then unchanged). Inline in the parser's
  // loops. PastSpace is for a reader to which white space before another
  // token means nothing: such white space becomes no token of its own
  // (white space that reaches the end is still read, as the last token).
  // Out's text must have no memory of its own to free (a token this
  // tokenizer wrote, or a new one): the inline path writes over it.
  [[gnu::always_inline]] bool ReadInto(TCSSToken& Out, bool PastSpace = false) {
    if (PastSpace) {
      const WChar* p = cur_;
      if (*p < 0x80 && cssscan::kStart[*p] == cssscan::kBlank) {
        const WChar* stop = cssscan::SkipBlanksToNul(p + 1);
        if (*stop != 0) cur_ = stop;
      }
    }
    bool more = true;
    if (ReadFast(Out, more)) return true;
    NextTokenSlow(Out);
    return !AtEnd;
  }

  // Reads the tokens of a declaration value that its reader only keeps,
  // as ReadInto(Out, PastSpace = true) would read them one by one, into
  // [Out, End): identifiers, function names, numbers, strings, hashes
  // (each given to ReadHash once written) and the characters that are a
  // token of their own, "(" and ")" counted in Depth. Stops before any
  // other token ("{", "!", a comment, an at-keyword, an escape, a "(" that
  // would take Depth over MaxDepth, white space that reaches the end...),
  // with nothing of it read, or when the room is full; the place after
  // the last token written. A ";" or "}" ends the run too, read into Token
  // (Ended becomes true then). The reader's own loop takes one token at a
  // time from where the run stopped: most values are read here whole, in
  // a loop that keeps the scan position in a register.
  template <class HashReader>
  [[gnu::always_inline]] TCSSToken* ReadPlainValue(TCSSToken* Out, TCSSToken* End, int32_t& Depth, int32_t MaxDepth,
                                                   bool& Ended, HashReader&& ReadHash) {
    using namespace cssscan;
    constexpr uint32_t kEnds = 1u << uint8_t(TCSSTokenType::ctSemicolon) | 1u << uint8_t(TCSSTokenType::ctBlockEnd);
    constexpr uint32_t kStops = kEnds | 1u << uint8_t(TCSSTokenType::ctBlockStart);
    const WChar* p = cur_;
    while (Out != End) {
      WChar c = *p;
      if (c >= 0x80) break;
      uint8_t k = kStart[c];
      if (k == kBlank) {
        const WChar* stop = SkipBlanksToNul(p + 1);
        if (*stop == 0) break;  // white space to the end: a token of its own
        p = stop;
        c = *p;
        if (c >= 0x80) break;
        k = kStart[c];
      }
      if (k >= kSingle) {
        const TCSSTokenType type = TCSSTokenType(k - kSingle);
        if ((kStops >> uint8_t(type)) & 1) {
          if ((kEnds >> uint8_t(type)) & 1) {
            SetSingleToken(Token, p, type);
            Ended = true;
            return Out;
          }
          break;
        }
        if (type == TCSSTokenType::ctOpenPar) {
          if (Depth >= MaxDepth) break;
          ++Depth;
        } else if (type == TCSSTokenType::ctClosePar) {
          --Depth;
        } else if (c == u'!') {
          break;
        }
        SetSingleToken(*Out, p, type);
        ++p;
        ++Out;
        continue;
      }
      // A "-" starts a word unless a number follows it.
      if (k == kWord || (k == kMinus && !IsDigit(p[1]) && p[1] != u'.')) {
        const WChar* stop = SkipIdentChars(p + 1, end_);
        if (!ReadWordAt(*Out, p, stop)) break;
        p = stop;
        ++Out;
        continue;
      }
      if (k == kSlow) break;
      cur_ = p;
      // The rest as ReadFast reads them, each kind by its own reader (the
      // kinds above are not met again).
      if (k >= kHash) {  // "#" or a quote
        if (!ReadHashOrString(*Out, p, k)) break;
        if (k == kHash) ReadHash(*Out);
      } else if (k == kDot && !IsDigit(p[1])) {
        SetSingleToken(*Out, p, TCSSTokenType::ctDelimiter);
      } else if (k == kDigit && IsLoneDigit(p)) {
        SetDigitToken(*Out, p);
      } else {  // a number from a digit, "-" or "."
        ReadNumber(*Out);
      }
      p = cur_;
      ++Out;
    }
    cur_ = p;
    return Out;
  }

  // Reads "!important" (the word in any case, no identifier character,
  // escape or "(" after it) at the scan position as a declaration's reader
  // reads it, a "!" and then the word without white space before it: the
  // word's token is written into Out, as ReadInto would leave it after
  // those two reads into Out. False, with nothing read, for anything else.
  [[gnu::always_inline]] bool ReadImportant(TCSSToken& Out) {
    const WChar* p = cur_;
    if (*p != u'!') return false;
    return ReadImportantWord(Out, p + 1);
  }

  // Passes over a ":" at the scan position without writing it into a
  // token (LastType becomes ctColon); its place, or null, with nothing
  // passed, when the next character is another. A reader to which the
  // colon is a mark only (a declaration's) passes it so, and has it
  // written by WriteColon when it is to be the token read last after all.
  [[gnu::always_inline]] const WChar* PassColon() {
    const WChar* p = cur_;
    if (*p != u':') return nullptr;
    cur_ = p + 1;
    lastType_ = TCSSTokenType::ctColon;
    return p;
  }
  // Whether the scan stands at P.
  bool AtPosition(const WChar* P) const { return cur_ == P; }
  // Where the next token starts (before any white space), the start of
  // the text and its end.
  const WChar* ScanPosition() const { return cur_; }
  const WChar* TextStart() const { return base_; }
  const WChar* TextEnd() const { return end_; }
  // Goes on at P, a place after the scan position where a token starts, as
  // though the tokens before it had been read.
  void SkipTo(const WChar* P) {
    cur_ = P;
    lastType_ = TCSSTokenType::ctBlockEnd;
  }
  // Writes the colon PassColon passed at P into Token.
  void WriteColon(const WChar* P) { SetSingleToken(Token, P, TCSSTokenType::ctColon); cur_ = P + 1; }

  // Reads the plain tokens that come next straight into records from Out
  // up to End, without passing through Token: ASCII words, white space
  // followed by more text, "." and the other characters that are tokens
  // of their own, each exactly as ReadInto reads it. A record holds the
  // text as a pointer and a size, then the token's fields from StartPos
  // on, laid out as in a token. Stops before a token of a type whose bit
  // is set in Stops and before any token the fast path does not read
  // (numbers, hashes, strings, escapes, comments, text beyond ASCII),
  // which ReadInto then reads. Returns the record after the last written;
  // Token and the type read last are left as they were (see TakeRecord).
  template <class Record>
  [[gnu::always_inline]] Record* ReadPlainRun(Record* Out, Record* End, uint32_t Stops) {
    using namespace cssscan;
    const WChar* p = cur_;
    while (Out != End) {
      const WChar c = *p;
      if (c >= 0x80) break;
      const uint8_t k = kStart[c];
      if (k >= kSingle) {
        const uint8_t type = uint8_t(k - kSingle);
        if ((Stops >> type) & 1) break;
        RecordToken(*Out, p, p + 1, TokenRest(TCSSTokenType(type)));
        ++p;
        ++Out;
        continue;
      }
      const WChar* stop;
      TCSSTokenType type = TCSSTokenType::ctIdent;
      if (k == kWord) {
        stop = SkipIdentChars(p + 1, end_);
      } else if (k == kBlank) {
        stop = SkipBlanksToNul(p + 1);
        if (*stop == 0) break;  // white space to the end: ReadInto's
        if ((Stops >> uint8_t(TCSSTokenType::ctSpace)) & 1) break;
        RecordToken(*Out, p, stop, TokenRest(TCSSTokenType::ctSpace));
        p = stop;
        ++Out;
        continue;
      } else if (k == kDot) {
        if (IsDigit(p[1]) || ((Stops >> uint8_t(TCSSTokenType::ctDelimiter)) & 1)) break;
        RecordToken(*Out, p, p + 1, TokenRest(TCSSTokenType::ctDelimiter));
        ++p;
        ++Out;
        continue;
      } else if (k == kMinus) {
        if (IsDigit(p[1]) || p[1] == u'.') break;
        stop = SkipIdentChars(p + 1, end_);
      } else {
        break;
      }
      // A word, as ReadWordAt reads it.
      if (*stop == u'\\') break;
      if (*stop == u'(') {
        if (stop - p == 3 && (p[0] | 0x20) == u'u' && (p[1] | 0x20) == u'r' && (p[2] | 0x20) == u'l') break;
        type = TCSSTokenType::ctFunction;
      }
      if ((Stops >> uint8_t(type)) & 1) break;
      RecordToken(*Out, p, stop, TokenRest(type));
      p = stop;
      ++Out;
    }
    cur_ = p;
    return Out;
  }
  // Reads the token at the scan position into Out, as ReadInto does, when
  // it is a character that is a token of its own ("{", "," and the like);
  // false, with nothing read, for any other. Where a run of ReadPlainRun
  // stops, nearly always before such a character.
  [[gnu::always_inline]] bool ReadSingleInto(TCSSToken& Out) {
    const WChar* p = cur_;
    if (*p >= 0x80 || cssscan::kStart[*p] < cssscan::kSingle) return false;
    SetSingleToken(Out, p, TCSSTokenType(cssscan::kStart[*p] - cssscan::kSingle));
    return true;
  }
  // Leaves Token and the type read last as ReadInto leaves them after
  // reading the token of Last, a record ReadPlainRun wrote (for a run that
  // ended the text, where ReadInto writes nothing).
  template <class Record>
  void TakeRecord(const Record& Last) {
    Token.Text.SetView(Last.Text, Last.Size);
    std::memcpy(&Token.StartPos, &Last.StartPos, TCSSToken::kFieldBytes);
    lastType_ = Last.TokenType;
  }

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
  // The type of the token read last (wherever it was written). The
  // parser's loops branch on it: written on its own, as a value the
  // tokenizer knows early, it is read back without waiting for the token's
  // positions, which are written with the type as one block.
  TCSSTokenType LastType() const { return lastType_; }

 private:
  // Reads any token into Out; NextToken's result.
  bool NextTokenSlow(TCSSToken& Out);
  // ReadImportant after the "!" at P - 1.
  bool ReadImportantWord(TCSSToken& Out, const WChar* P);
  // Reads the token at the scan position when it is one of the kinds most
  // sheets are made of (single characters, white space, plain identifiers,
  // numbers); More becomes false for white space that reaches the end.
  // False, with nothing read, for every other token and near anything
  // unusual.
  [[gnu::always_inline]] bool ReadFast(TCSSToken& Out, bool& More) {
    using namespace cssscan;
    // The text ends in U+0000 (the scanner's terminator, see end_), which
    // like a U+0000 inside it is left to the general path; so the character
    // at p and the one after it can be read without a test for the end.
    const WChar* p = cur_;
    if (*p < 0x80) [[likely]] {
      const uint8_t k = kStart[*p];
      if (k >= kSingle) {
        SetSingleToken(Out, p, TCSSTokenType(k - kSingle));
        return true;
      }
      if (k == kWord) {
        // An identifier, or a function name when "(" follows it, unless an
        // escape follows or the name is "url".
        const WChar* stop = SkipIdentChars(p + 1, end_);
        return ReadWordAt(Out, p, stop);
      }
      if (k == kBlank) {
        const WChar* stop = SkipBlanksToNul(p + 1);
        SetFastToken(Out, p, stop, TCSSTokenType::ctSpace);
        More = *stop != 0;
        return true;
      }
      if (k == kDigit) {
        if (IsLoneDigit(p)) {
          SetDigitToken(Out, p);
          return true;
        }
        ReadNumber(Out);
        return true;
      }
      // "#" or a quote (kSingle and above were taken above).
      if (k >= kHash) return ReadHashOrString(Out, p, k);
      if (k != kSlow) {  // "-" or "."
        const WChar next = p[1];
        if (k == kDot) {
          if (IsDigit(next)) {
            ReadNumber(Out);
          } else {
            SetSingleToken(Out, p, TCSSTokenType::ctDelimiter);
          }
          return true;
        }
        if (IsDigit(next) || next == u'.') {
          ReadNumber(Out);
          return true;
        }
        return ReadWordAt(Out, p, SkipIdentChars(p + 1, end_));
      }
    }
    return false;
  }
  // Whether the digit at P is a number token of its own ("0", a third of a
  // sheet's numbers): before a blank or a character that is a token of
  // its own (not "%", and no "%" after it, which the number reader would
  // take for a percentage).
  [[gnu::always_inline]] static bool IsLoneDigit(const WChar* P) {
    using namespace cssscan;
    const WChar next = P[1];
    return next < 0x80 && (kStart[next] == kBlank || (kStart[next] >= kSingle && next != u'%')) && P[2] != u'%';
  }
  // The identifier [P, Stop), or the function name when "(" follows it,
  // read into Out; false, with nothing read, before an escape and for
  // "url(" (which the general path reads).
  [[gnu::always_inline]] bool ReadWordAt(TCSSToken& Out, const WChar* P, const WChar* Stop) {
    TCSSTokenType type = TCSSTokenType::ctIdent;
    if (*Stop == u'\\') return false;
    if (*Stop == u'(') {
      if (Stop - P == 3 && (P[0] | 0x20) == u'u' && (P[1] | 0x20) == u'r' && (P[2] | 0x20) == u'l') return false;
      type = TCSSTokenType::ctFunction;
    }
    SetFastToken(Out, P, Stop, type);
    return true;
  }
  // Out becomes the token [P, Stop) of type Type, without a number, unit or
  // system colour; the scan goes on at Stop.
  [[gnu::always_inline]] void SetFastToken(TCSSToken& Out, const WChar* P, const WChar* Stop, TCSSTokenType Type) {
    Out.Text.SetViewOverView(P, size_t(Stop - P));
    WriteFields(Out, P, Stop, TokenRest(Type));
    cur_ = Stop;
  }
  // The same for the one character at P, whose two positions are equal.
  [[gnu::always_inline]] void SetSingleToken(TCSSToken& Out, const WChar* P, TCSSTokenType Type) {
    Out.Text.SetViewOverView(P, 1);
    const uint64_t positions = uint64_t(uint32_t((uintptr_t(P) - beforeBase_) >> 1)) * 0x100000001u;
    StoreFields(Out, positions, TokenRest(Type));
    cur_ = P + 1;
  }
  // The same for the number token of the one digit at P.
  [[gnu::always_inline]] void SetDigitToken(TCSSToken& Out, const WChar* P) {
    Out.Text.SetViewOverView(P, 1);
    const uint64_t positions = uint64_t(uint32_t((uintptr_t(P) - beforeBase_) >> 1)) * 0x100000001u;
    const float number = float(*P - u'0');
    uint32_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    StoreFields(Out, positions,
                bits | uint64_t(uint8_t(TCSSTokenType::ctNumber)) << 32 | uint64_t(uint8_t(TMeasureUnit::muNone)) << 40);
    cur_ = P + 1;
  }
  // The positions of [P, Stop) as they lie in a token: pos1 of P's
  // character, and the 0-based offset of Stop shifted by 31 rather than
  // halved and shifted by 32 (a byte distance is even).
  [[gnu::always_inline]] uint64_t PackPositions(const WChar* P, const WChar* Stop) const {
    return uint64_t(uint32_t((uintptr_t(P) - beforeBase_) >> 1)) | (uintptr_t(Stop) - uintptr_t(base_)) << 31;
  }
  // The fields after the positions of a token of Type that is no number.
  static constexpr uint64_t TokenRest(TCSSTokenType Type) {
    return uint64_t(uint8_t(Type)) << 32 | uint64_t(uint8_t(TMeasureUnit::muNone)) << 40;
  }
  // A record of ReadPlainRun: the token's text from P to Stop and its
  // fields, written as WriteFields writes them into a token.
  template <class Record>
  [[gnu::always_inline]] void RecordToken(Record& Out, const WChar* P, const WChar* Stop, uint64_t Rest) {
    Out.Text = P;
    Out.Size = uint32_t(Stop - P);
    const uint64_t positions = PackPositions(P, Stop);
    // Two plain stores: the record is written, not read back as a token.
    char* fields = reinterpret_cast<char*>(&Out.StartPos);
    std::memcpy(fields, &positions, sizeof positions);
    std::memcpy(fields + sizeof positions, &Rest, sizeof Rest);
  }
  // Writes the fields after the text as one block (see
  // TCSSToken::CopyFields): the positions of [P, Stop), then Rest, which
  // holds the number (or code), type, unit and flag as they lie in memory.
  [[gnu::always_inline]] void WriteFields(TCSSToken& Out, const WChar* P, const WChar* Stop, uint64_t Rest) {
    StoreFields(Out, PackPositions(P, Stop), Rest);
  }
  [[gnu::always_inline]] void StoreFields(TCSSToken& Out, uint64_t Positions, uint64_t Rest) {
    lastType_ = TCSSTokenType(uint8_t(Rest >> 32));
#if defined(__SSE2__)
    // One 16-byte write for certain: two 8-byte writes would not forward
    // to a copy's 16-byte read either.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&Out.StartPos), _mm_set_epi64x(int64_t(Rest), int64_t(Positions)));
#else
    const uint64_t block[2] = {Positions, Rest};
    std::memcpy(&Out.StartPos, block, sizeof block);
#endif
  }
  // The hash token of "#" and a name without escapes (not a function's:
  // "#name("), or the string at P when it has no escapes and is closed on
  // its line; false, with nothing read, for every other (the general path
  // reads it). Out of line: both are rarer than the kinds read inline.
  [[gnu::noinline]] bool ReadHashOrString(TCSSToken& Out, const WChar* P, uint8_t Kind);
  void ReadIdent();
  void ReadWord();
  void ReadURL();
  void ReadString();
  // A number, percentage or dimension (or the identifier a number with an
  // unknown unit makes), written into Out whole.
  void ReadNumber(TCSSToken& Out);
  void ReadNumberGeneral(TCSSToken& Out);
  template <bool General>
  void ReadNumberAt(TCSSToken& Out);
  void ReadComment();
  void ReadSingle(TCSSTokenType Type);
  void ReadDelimiter(TCSSTokenType Type);
  uint32_t ReadEscape();
  // Handles the character after a backslash; false when it ends the text.
  bool ReadBackslash(WString& Text);
  // The token's text becomes a lasting copy of scratch_.
  void KeepScratch() {
    const WStringView kept = Store->Keep(scratch_);
    out_->Text.SetView(kept.data(), kept.size());
  }
  void SetView(const WChar* P, const WChar* E) { out_->Text.SetView(P, size_t(E - P)); }

  WString scratch_;  // texts with escapes are built here
  TCSSToken* out_ = nullptr;  // the token the general path is reading
  const WChar* cur_ = nullptr;  // kept in step with Parser
  const WChar* end_ = nullptr;  // *end_ is U+0000
  const WChar* base_ = nullptr;
  uintptr_t beforeBase_ = 0;  // the address one character before base_
  TCSSTokenType lastType_ = TCSSTokenType::ctUnknown;
};

// Appends a code point: above U+10FFFF only its low 16 bits, a surrogate
// code point as that one unit, a supplementary one as a surrogate pair.
void AppendCodePoint(WString& Text, uint32_t CodePoint);

}  // namespace ht
