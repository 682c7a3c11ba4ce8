// HTML/XML tokenizer, character references and the escapers of the writers.
#pragma once

#include <cstdint>
#include <span>

#include "markup/htutils_base.h"

namespace ht {

// Kind of a token. The same numbers serve as the parser's event kind and as
// a node's NodeType.
#define HT_HTML_TOKEN_KIND(X) \
  X(tkNone)          /* no token yet */                                      \
  X(tkName)          /* tag or attribute name, also an unquoted value */     \
  X(tkBlank)         /* a run of blanks inside a tag */                      \
  X(tkText)          /* text between tags, or a quoted attribute value */   \
  X(tkTagOpen)       /* the "<" that opens a tag */                          \
  X(tkTagClose)      /* ">" */                                               \
  X(tkSlash)         /* "/" inside a tag */                                  \
  X(tkEquals)        /* "=" */                                               \
  X(tkScript)        /* raw content of a script element */                   \
  X(tkStyle)         /* raw content of a style element */                    \
  X(tkComment)       /* a comment */                                         \
  X(tkProcessing)    /* a processing instruction */                          \
  X(tkCData)         /* a CDATA section */                                   \
  X(tkDeclaration)   /* a declaration such as a DOCTYPE */
HT_DEFINE_ENUM(THtmlTokenKind, uint8_t, HT_HTML_TOKEN_KIND)

// ---------------------------------------------------------------------------
// Named character references
// ---------------------------------------------------------------------------

// One named reference: the name without its final ";" and its value. A few
// references stand for two code points; CodePoint2 is 0 for the others.
struct THtmlEntity {
  WStringView Name;
  uint32_t CodePoint;
  uint32_t CodePoint2;
};

// The 2,125 references of the HTML standard, ordered by lower-cased name
// (the upper-case form first among names that differ only in case).
std::span<const THtmlEntity> HtmlEntityTable();

// Name to reference, case-sensitive.
struct THtEntityDictionary {
  // The record of the name held in Length characters at Buffer, or null.
  static const THtmlEntity* Find(const WChar* buffer, size_t length);
  // Its first code point, 0 when the name is not in the table.
  static uint32_t Lookup(const WChar* buffer, size_t length);
};

// Character to the name the writers use for it: the first name in table order
// among the single-character references outside the plain script ranges
// (U+0000-U+024F, U+0370-U+04FF, U+0530-U+074F, U+2000-U+209F).
struct THtEntityReverseDictionary {
  static const THtmlEntity* Lookup(WChar unit);
};

// A code point as UTF-16: one unit up to U+FFFF, a surrogate pair above.
// Zero, surrogates and values above U+10FFFF give U+FFFD. Returns the number
// of units (1 or 2); Low is 0 for one unit.
int CodePointToUTF16(uint32_t codePoint, WChar& high, WChar& low);

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

struct THTMLToken {
  THtmlTokenKind Kind = THtmlTokenKind::tkNone;
  // The token's text: decoded for text and quoted values, the body for
  // comments and the like, the character itself for "<", ">", "/" and "=".
  // Points into the source or into the tokenizer's buffer, so it is valid
  // until the next call of Next or a change of the source.
  WStringView Text;
  // 0-based offsets, in bytes (two per UTF-16 unit), of the token's first
  // character and of the character after it, in the current source text.
  int32_t StartPos = 0;
  int32_t EndPos = 0;
};

// Splits UTF-16 HTML or XML source into tokens and decodes character
// references in text and quoted values. It keeps no stack: it only knows
// whether it stands inside a tag and which tag name it read last, which is
// enough to read the raw content of script and style elements.
class THTMLTokenizer {
 public:
  // Leading characters up to U+0020 are skipped. Strict selects XML rules:
  // no raw script or style text, and an invalid tag start raises.
  THTMLTokenizer(WString text, bool strict);

  // Reads one token. False at the end of the text (Eof is then set) and when
  // the token is a blank run that reached the end. ValueExpected: a quoted
  // value may follow (after "="); otherwise quote characters inside a tag are
  // stepped over.
  bool Next(bool valueExpected);

  const THTMLToken& Token() const { return token_; }
  bool Eof() const { return eof_; }
  bool InTag() const { return inTag_; }
  bool Strict() const { return strict_; }
  // The last tag name read; emptied by every "/" token.
  WStringView LastTagName() const { return lastTagName_; }

  // Scanner operations for the parser.
  // Replaces the source by Text, read from its start (charset switches).
  void SetText(WString text);
  // Steps the cursor back by one character (never before the start).
  void StepBack();
  // Reads the raw content of a script (or style) element from the cursor
  // into Token, as after the ">" of its start tag; the end tag is left.
  void ReadRawText(bool script);
  // 0-based cursor offset in UTF-16 units.
  size_t Offset() const { return size_t(cur_ - begin()); }
  // 1-based index of the cursor in the text (1 for an empty text).
  int Position() const { return int(Offset()) + 1; }
  // Number of line feeds before the cursor.
  int LineNumber() const;
  const WString& Source() const { return text_; }
  WStringView Rest() const { return WStringView(cur_, size_t(end_ - cur_)); }

 private:
  const WChar* begin() const { return text_.data(); }
  int32_t ByteOffset() const { return int32_t(2 * (cur_ - begin())); }
  void Reset();
  void ReadText(const WChar* start);
  void ReadQuoted();
  void ReadTagName();
  void ReadAttrName();
  void ReadMarkup();  // at "<"
  void ReadRawContent(bool script);
  void Finish(THtmlTokenKind kind, const WChar* start, const WChar* stop);
  void FinishBuffered(THtmlTokenKind kind);
  [[noreturn]] void RaiseInvalidTag(const WChar* lt) const;

  WString text_;
  const WChar* cur_ = nullptr;
  const WChar* end_ = nullptr;
  WString buf_;  // decoded token text
  WStringView lastTagName_;
  THTMLToken token_;
  uint8_t rawKind_ = 0;  // 1: last tag was script, 2: style
  bool inTag_ = false;
  bool eof_ = false;
  bool strict_;
};

// Decodes the character reference at Amp ("&" and what follows, up to Stop)
// and appends its value to Out. Returns the number of characters consumed
// from Amp (the "&" included), or 0 when the reference stays literal.
// InValue applies the rules of attribute values: a name read without ";"
// stays literal before a letter, digit or "=".
size_t DecodeCharacterReference(const WChar* amp, const WChar* stop, bool inValue, WString& out);

// Text with every character reference decoded, by the rules above.
WString DecodeCharacterReferences(WStringView text, bool inValue);

// Escapes Text for element content: "&", "<", ">", U+00A0, U+0000-U+0008,
// characters outside the plain script ranges that have a named reference, and
// supplementary characters. Returns Text unchanged when nothing needs escaping.
WString HTMLEncode(WStringView text);

// Escapes Text for a double-quoted HTML attribute value. Extra is -1 (measure
// first) or what EncodedExtraLength(Text) already returned.
WString HTMLEncodeAttr(WStringView text, int extra = -1);

// The same for an XML attribute value (U+00A0 is written as "&#160;").
WString XMLEncodeAttr(WStringView text, int extra = -1);

// Number of characters HTMLEncodeAttr/XMLEncodeAttr add; 0 means the value is
// written unchanged.
int EncodedExtraLength(WStringView text);

}  // namespace ht
