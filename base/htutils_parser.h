// The text scanner every reader of the engine uses (HTML, CSS, colours, SVG
// path data, XPath, script), and the character classes of text layout.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>

#include "base/htutils_base.h"

namespace ht {

// A cursor over one UTF-16 text.
//
// The text is owned by the scanner and always followed by a U+0000 (the
// std::u16string terminator), but every loop stops at the end pointer: the
// text itself may contain U+0000. No read moves the cursor past the end, and
// every read that returns a string returns the empty string at the end unless
// said otherwise.
//
// A blank is any character <= U+0020. Character sets are 256-bit sets indexed
// by the character code; a character >= U+0100 is never in a set.
//
// Scanners are shared through IHtStringParser (a std::shared_ptr) and freed
// with the last reference; a scanner that is not shared can live on the stack.
class TStringParser {
 public:
  explicit TStringParser(WString Text = {});
  TStringParser(const TStringParser& other);
  TStringParser(TStringParser&& other) noexcept;
  TStringParser& operator=(const TStringParser& other);
  TStringParser& operator=(TStringParser&& other) noexcept;
  ~TStringParser() = default;

  // A shared scanner over Text.
  static std::shared_ptr<TStringParser> Create(WString Text = {});

  // Replaces the text; the cursor goes to its start.
  void SetText(WString Text);
  // Scans Text without a copy: the caller keeps it alive and unchanged
  // while this scanner reads it (Text() is then empty; TrimEnd does
  // nothing). Text must have U+0000 after its last character, as a WString
  // has. The cursor goes to its start.
  void SetView(WStringView Text);
  const WString& Text() const { return text_; }
  // The characters scanned (the text, or the viewed text).
  WStringView Scanned() const { return WStringView(begin_, size_t(end_ - begin_)); }

  // Numbers follow the strict rules (see ReadNumber): set by owners such as
  // the XML reader and the script scanner. False after creation.
  bool Strict() const { return strict_; }
  void SetStrict(bool value) { strict_ = value; }

  // --- cursor ---------------------------------------------------------------

  bool Eof() const { return cur_ >= end_; }
  // The character at the cursor; U+0000 at the end.
  WChar CurrentChar() const { return cur_ < end_ ? *cur_ : WChar(0); }
  // The character Offset places after the cursor; U+0000 at or past the end.
  WChar PeekChar(ptrdiff_t Offset = 1) const {
    return (Offset >= 0 && Offset < end_ - cur_) ? cur_[Offset] : WChar(0);
  }
  // Moves one character forward unless at the end; returns the character now
  // under the cursor.
  WChar NextChar() {
    if (cur_ < end_) ++cur_;
    return CurrentChar();
  }
  const WChar* CurrentPtr() const { return cur_; }
  // One past the last character; *EndPtr() is the U+0000 terminator.
  const WChar* EndPtr() const { return end_; }
  // pos1: 1-based index of the cursor in the text (1 for an empty text).
  int32_t Position() const { return int32_t(cur_ - begin_) + 1; }
  // Number of line feeds before the cursor.
  int32_t LineNumber() const;
  // 1-based distance from the cursor of the first C at or after it (the
  // cursor itself is 1); 0 when there is none. The cursor does not move.
  int32_t IndexOfChar(WChar C) const;

  // Moves past blanks.
  TStringParser& SkipBlanks();
  // Moves Count characters, clamped to the text (a negative Count moves back,
  // at most to the start).
  TStringParser& Advance(ptrdiff_t Count);
  // Moves to the next C at or after the cursor, or to the end.
  TStringParser& SkipTo(WChar C);

  // True when the text at the cursor starts with Keyword (given in lower
  // case), the text's letters A-Z compared as a-z. False at the end and for an
  // empty keyword. The cursor does not move.
  bool MatchText(WStringView Keyword) const;
  bool MatchText(std::string_view Keyword) const;

  // The text from the cursor to the end. RestView gives it without a copy.
  WString GetRest() const { return WString(cur_, end_); }
  WStringView RestView() const { return WStringView(cur_, size_t(end_ - cur_)); }
  // Removes trailing CR, LF and space characters from the text (its first
  // character always stays), keeping the cursor's position (clamped to the
  // new end). Does nothing when the cursor is at the end.
  void TrimEnd();

  // --- delimited reads ------------------------------------------------------

  // S receives the characters up to the next CR or LF (or the end); the cursor
  // moves past one line break, CR LF counting as one.
  void ReadLine(WString& S);
  // When SkipBlanksFirst, skips blanks. S receives the character at the cursor plus
  // every following one up to TAB, LF, CR, space, '(', ')' or ','.
  void ReadToken(WString& S, bool SkipBlanksFirst);
  // One argument of a functional notation such as "rgba(1, 2, 3)". Skips
  // blanks and then one ',' or '('; at ')' steps over it and answers false
  // (as at the end). Otherwise S receives the untrimmed text up to the next '(', ')'
  // or ',' (the cursor stays on it) and true.
  bool ReadArgument(WString& S);
  // S receives the text from the cursor over any run of Delimiter and then up to the
  // next Delimiter (leading delimiters stay in S). With Trim: blanks are
  // skipped first, trailing blanks dropped from S and the cursor moves past
  // the Delimiter found; without Trim the cursor stays on it.
  void ReadUntil(WChar Delimiter, WString& S, bool Trim);
  // Skips blanks; S receives the characters up to the first one in Set (the cursor
  // stays on it) or the end.
  void ReadUntilCharSet(const std::bitset<256>& Set, WString& S);
  // An operand of a path predicate: scans to a space, '!', '<', '=' or '>'
  // outside quotes and [brackets]; S is the scanned text trimmed. A quoted
  // operand loses its quotes and sets Quoted; otherwise a leading '@' is
  // removed and sets IsAttribute (which is left alone without one).
  void ReadOperand(WString& S, bool& Quoted, bool& IsAttribute);
  // The next unit of line breaking: a word with the spaces in front of it. A
  // hyphen or slash begins the following word, each CJK character is a word
  // of its own, and closing punctuation after a CJK character stays with it.
  void ReadWord(WString& S);

  // --- numbers --------------------------------------------------------------
  //
  // Every number reader first skips blanks (all but ReadBinary and
  // ReadIntOrFloat also one ',' and the blanks after it) and returns 0 at the
  // end. Strict errors raise EConvertError("Incorrect number") and leave the
  // cursor where the check failed.

  // Optionally signed decimal; accumulates while the value is below
  // 214748364, so the digit after 214748364 is not consumed.
  int32_t ReadInteger();
  // The character at the cursor minus '0' (a digit or not), optionally signed.
  int32_t ReadDigit();
  // Hexadecimal digits into 64 bits (wrapping), optionally signed.
  int64_t ReadHex();
  // Digits 0 and 1 into 64 bits, optionally signed.
  int64_t ReadBinary();
  // Decimal with up to 7 used fraction digits (more are consumed), no
  // exponent; the integer part ends with the digit that takes it past
  // 214748364.
  double ReadFloat();
  // The CSS, SVG and XML number: integer part, fraction (7 digits used) and
  // exponent (applied below 38, or always when strict). Strict: a digit must
  // start the number, no leading zero before another digit, a digit after '.'.
  double ReadNumber();
  // The script number: true with Int when the number has no fraction or
  // exponent and fits 64 bits, else false with Float. "1..5" reads 1 and
  // leaves the cursor on the first point. Float is a long double (x87 80-bit
  // extended on x86-64); up to 18 fraction digits are used (more are
  // consumed), so a script literal keeps its precision.
  bool ReadIntOrFloat(int64_t& Int, long double& Float);

 private:
  void Reset(size_t pos);
  void CopyFrom(const TStringParser& other);
  void MoveFrom(TStringParser& other);
  bool NumberPrefix(bool skipComma);
  bool SignPlusMinus();
  // Steps over the sign of a number that NumberPrefix found; true for minus.
  // Raises the number error in strict mode when no digit follows.
  bool NumberSign();
  [[noreturn]] static void NumberError();

  WString text_;
  // Start of the characters scanned: text_'s, or a viewed text's.
  const WChar* begin_ = nullptr;
  bool view_ = false;
  const WChar* cur_ = nullptr;
  const WChar* end_ = nullptr;
  bool strict_ = false;
};

// Callers hold shared scanners through this handle.
using IHtStringParser = std::shared_ptr<TStringParser>;

// Character classes for splitting text into runs: 0 letter, 1 punctuation or
// blank, 2 digit, 3 right-to-left letter (Hebrew, Arabic).
constexpr int GetCharClass(WChar C) {
  if (C < 0x7F) {
    if (IsAsciiDigit(C)) return 2;
    if (IsAsciiLetter(C)) return 0;
    return 1;
  }
  if ((C >= 0x0590 && C <= 0x05FF) || (C >= 0x0600 && C <= 0x06FF) || (C >= 0x0750 && C <= 0x077F) ||
      (C >= 0x08A0 && C <= 0x08FF) || (C >= 0xFB1D && C <= 0xFB4F) || (C >= 0xFB50 && C <= 0xFDFF) ||
      (C >= 0xFE70 && C <= 0xFEFF))
    return 3;
  return C > 0x2000 ? 1 : 0;
}

// The nine Arabic marks U+064B..U+0653.
constexpr bool IsArabicMark(WChar C) { return C >= 0x064B && C <= 0x0653; }

// True when S holds a character in U+4E00..U+9FFF or U+F900..U+FAFF.
bool HasCJKChars(WStringView S);

}  // namespace ht
