// HTML/XML tokenizer.
#pragma once

#include <cstdint>
#include <span>

#include "base/htutils_base.h"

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
// Tokenizer
// ---------------------------------------------------------------------------

// A source text that its owner keeps, unchanged, for as long as a reader
// reads it: the tokenizer and the parser read such a text in place instead
// of holding a copy of their own (a document's text is then held once while
// its tree is built, not twice).
struct THtBorrowedText {
  WStringView Text;
};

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

// A whole tag read in one pass by THTMLTokenizer::ReadSimpleTag: its name
// and its attributes in source order, as the token stream would give them.
// The views are valid until the next read of the tokenizer.
struct THTMLSimpleTag {
  static constexpr int kMaxAttributes = 16;
  struct TAttribute {
    WStringView Name;
    WStringView Value;  // the value, decoded; empty for a bare name
    bool Bare;          // no "=": the name stands alone
  };
  WStringView Name;
  bool EndTag = false;
  bool SelfClosed = false;  // closed by "/>"
  int Count = 0;
  TAttribute Attributes[kMaxAttributes];
};

// Splits UTF-16 HTML or XML source into tokens and decodes character
// references in text and quoted values. It keeps no stack: it only knows
// whether it stands inside a tag and which tag name it read last, which is
// enough to read the raw content of script and style elements.
class THTMLTokenizer {
 public:
  // Leading characters up to U+0020 are skipped. strict selects XML rules:
  // no raw script or style text, and an invalid tag start raises.
  THTMLTokenizer(WString text, bool strict);
  // The same over a text that the caller keeps (see THtBorrowedText).
  THTMLTokenizer(THtBorrowedText text, bool strict);

  // Reads one token. False at the end of the text (Eof is then set) and when
  // the token is a blank run that reached the end. valueExpected: a quoted
  // value may follow (after "="); otherwise quote characters inside a tag are
  // stepped over.
  bool Next(bool valueExpected);

  const THTMLToken& Token() const { return token_; }
  bool Eof() const { return eof_; }
  bool InTag() const { return inTag_; }
  bool Strict() const { return strict_; }
  // The last tag name read; emptied by every "/" token.
  WStringView LastTagName() const { return lastTagName_; }

  // Right after a tkTagOpen token: reads the tag through its ">" when it
  // has the common form: "<" ["/"] name; for a start tag then attributes,
  // bare or with a value (quoted, or outside XML rules unquoted up to a
  // blank or ">"; blanks allowed around "="), and ">" or "/>"; for an end
  // tag only blanks before ">". The tokenizer then stands where the tokens
  // would have left it: Token is the ">" (or the raw content of a script or
  // style element that follows it). Any other form, a tag that reaches the
  // end of the text, or more than kMaxAttributes attributes return false
  // with nothing read, for the tokens to read the tag.
  bool ReadSimpleTag(THTMLSimpleTag& tag);

  // Scanner operations for the parser.
  // Replaces the source by text, read from its start (charset switches);
  // the tokenizer owns it from then on.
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
  WStringView Source() const { return source_; }
  WStringView Rest() const { return WStringView(cur_, size_t(end_ - cur_)); }

 private:
  const WChar* begin() const { return source_.data(); }
  int32_t ByteOffset() const { return int32_t(2 * (cur_ - begin())); }
  void Reset();
  void ReadText(const WChar* start);
  void ReadQuoted();
  // Reads a quoted value from start (after the quote) to the closing quote
  // or the end of the text: returns where it stopped. A value without
  // character references is left in the source (decoded false); otherwise
  // it is decoded and appended to out.
  const WChar* ScanQuoted(const WChar* start, WChar quote, WString& out, bool& decoded) const;
  // Ends a tag at the ">" at gt, with StartPos already set: the cursor
  // goes past it and, after a script or style start tag, reads its raw
  // content.
  void CloseTag(const WChar* gt);
  // Notes the start tag name just read (for raw content).
  void SetLastTagName(WStringView name);
  void ReadTagName();
  void ReadAttrName();
  void ReadMarkup();  // at "<"
  void ReadRawContent(bool script);
  void Finish(THtmlTokenKind kind, const WChar* start, const WChar* stop);
  void FinishBuffered(THtmlTokenKind kind);
  [[noreturn]] void RaiseInvalidTag(const WChar* lt) const;

  WString text_;         // the source, when the tokenizer owns it
  WStringView source_;   // the source: text_, or a borrowed text
  const WChar* cur_ = nullptr;
  const WChar* end_ = nullptr;
  // Characters above which a decoding buffer is given back once its token
  // is read, not kept for the next one.
  static constexpr size_t kLongBuffer = 32 * 1024;
  WString buf_;  // decoded token text
  WString valueBuf_;  // decoded attribute values of ReadSimpleTag
  WStringView lastTagName_;
  THTMLToken token_;
  uint8_t rawKind_ = 0;  // 1: last tag was script, 2: style
  bool inTag_ = false;
  bool eof_ = false;
  bool strict_;
};

}  // namespace ht
