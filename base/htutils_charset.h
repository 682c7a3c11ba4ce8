// Charsets that documents declare, and the re-decoding of text that was read
// byte by byte before the charset was known.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

#define HT_HTML_ENCODING(X) X(heDefault) X(heUTF8) X(heUTF16) X(heANSI)
HT_DEFINE_ENUM(THtmlEncoding, uint8_t, HT_HTML_ENCODING)

// Windows code page numbers used for charsets.
constexpr uint32_t kCodePageUTF8 = 65001;
constexpr uint32_t kCodePageWindows1252 = 1252;

// The code page of a charset label ("windows-1251", "ISO-8859-15", "utf8",
// "shift_jis"...), compared without regard to ASCII case after trimming
// blanks and quotes. A content-type value ("text/html; charset=koi8-r") gives
// the code page of its charset parameter. 0 when the name is unknown.
uint32_t CharsetToCodePage(std::string_view name);
uint32_t CharsetToCodePage(WStringView name);

// True when the bytes begin with well-formed UTF-8 that holds at least one
// multi-byte sequence (two to four bytes): scanning stops at the first byte
// that cannot start or continue a sequence, and the answer is whether a
// multi-byte sequence was seen before it. Plain ASCII gives false.
bool IsValidUTF8(std::string_view bytes);
// The same for text whose units are bytes (each unit up to U+00FF, or a
// character of the Windows-1252 page); false when a unit is neither.
bool IsValidUTF8(WStringView text);

// Re-decodes text that was read with the default decoding (each unit one
// byte: U+0000-U+00FF or a Windows-1252 character): the bytes are recovered
// and decoded as UTF-8 (heUTF8) or from codePage (heANSI). Units that cannot
// have come from a byte, and bytes that do not form valid UTF-8, keep their
// character. Other encodings return the text unchanged.
WString RecodeText(WStringView text, THtmlEncoding encoding, uint32_t codePage);

// The byte a unit of byte-based text stands for: units up to U+00FF are the
// byte itself (text widened byte by byte), and the Windows-1252 characters
// stand for their byte. -1 for any other unit: the text holds real Unicode.
int ByteOfUnit(WChar c);
// UTF-16 bytes (little- or big-endian) to text; an odd last byte is ignored.
WString DecodeUTF16(std::string_view bytes, bool bigEndian);
// Well-formed UTF-8 throughout, with at least one multi-byte sequence.
bool IsWholeUTF8(std::string_view bytes);

}  // namespace ht
