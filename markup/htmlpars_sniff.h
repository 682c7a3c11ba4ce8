// Finding the charset of a document's bytes before they are decoded: the
// encoding an XML declaration names, whether the bytes declare a charset at
// all, and a guess among the legacy charsets for bytes that declare none.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

// The code page that the encoding of an XML declaration names. Body is the
// text of the processing instruction without "<?" and "?>" ("xml
// version="1.0" encoding="iso-8859-2""); 0 when it is no XML declaration,
// names no encoding, or names one that CharsetToCodePage does not know.
uint32_t XmlDeclarationCodePage(WStringView Body);
uint32_t XmlDeclarationCodePage(std::string_view Body);
// Where the value of an XML declaration's encoding lies in Body (as above):
// Body[Start, End) between its quotes. False when Body is no XML
// declaration or names no encoding.
bool FindXmlEncoding(std::string_view Body, size_t& Start, size_t& End);

// Whether the bytes of a document name a charset this system reads: in an
// XML declaration at their start, or in a "meta" element (its charset
// attribute, or the charset parameter of its content). A meta tag's text
// ends at its ">", or at the next "<" when a tag is left open.
bool DeclaresCharset(std::string_view Bytes);
// Counts, over all calls and threads, the bytes DeclaresCharset read of
// meta tags' texts: at most about once each byte of the input.
uint64_t CharsetSniffSteps();

// The legacy code page that bytes declaring nothing are most likely written
// in (1251, 20866 for KOI8-R, 932 for Shift_JIS ...), guessed by ICU's
// charset detector over the text outside the tags. 0 when the guess is
// Windows-1252, is unsure, or reads the bytes as Windows-1252 would: the
// caller keeps the default then. Plain ASCII gives 0.
uint32_t GuessLegacyCodePage(std::string_view Bytes);

}  // namespace ht
