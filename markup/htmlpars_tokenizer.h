// HTML/XML tokenizer, character references and the escapers of the writers.
#pragma once

#include <cstdint>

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
