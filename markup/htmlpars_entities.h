// HTML named character references, the decoding of character references and
// the escapers of the writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/htutils_base.h"

namespace ht {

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
  // The record of the name held in length characters at buffer, or null.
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
// of units (1 or 2); low is 0 for one unit.
int CodePointToUTF16(uint32_t codePoint, WChar& high, WChar& low);

// ---------------------------------------------------------------------------
// Decoding and escaping
// ---------------------------------------------------------------------------

// Decodes the character reference at amp ("&" and what follows, up to stop)
// and appends its value to out. Returns the number of characters consumed
// from amp (the "&" included), or 0 when the reference stays literal.
// inValue applies the rules of attribute values: a name read without ";"
// stays literal before a letter, digit or "=".
size_t DecodeCharacterReference(const WChar* amp, const WChar* stop, bool inValue, WString& out);

// text with every character reference decoded, by the rules above.
WString DecodeCharacterReferences(WStringView text, bool inValue);

// Escapes text for element content: "&", "<", ">", U+00A0, U+0000-U+0008,
// characters outside the plain script ranges that have a named reference, and
// supplementary characters. Returns text unchanged when nothing needs escaping.
WString HTMLEncode(WStringView text);

// Escapes text for a double-quoted HTML attribute value. extra is -1 (measure
// first) or what EncodedExtraLength(text) already returned.
WString HTMLEncodeAttr(WStringView text, int extra = -1);

// The same for an XML attribute value (U+00A0 is written as "&#160;").
WString XMLEncodeAttr(WStringView text, int extra = -1);

// Number of characters HTMLEncodeAttr/XMLEncodeAttr add; 0 means the value is
// written unchanged.
int EncodedExtraLength(WStringView text);

}  // namespace ht
