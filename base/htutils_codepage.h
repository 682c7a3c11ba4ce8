// Code-page conversions and whole-file loading and saving.
//
// Code pages are the Windows code-page numbers that documents declare
// (1251, 20866 for KOI8-R, 65001 for UTF-8 ...). 0 means the system's default
// ("ANSI") code page, which on this platform is UTF-8. Conversions go through
// iconv; single-byte pages use exact 256-entry tables built from iconv once,
// so that every byte survives a round trip (iconv rejects the few bytes a
// page leaves undefined, such as 0x98 in 1251; those decode to the unit of
// the same number, U+0098).
#pragma once

#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

// Always 0: the system's code page. Also the key of the interface-text
// translation table.
int GetDefaultCodePage();

// UTF-8 bytes to UTF-16; ill-formed sequences become U+FFFD.
WString DecodeUTF8(std::string_view s);

// bytes in code page CP to UTF-16. Invalid sequences become U+FFFD; an
// unknown code page gives an empty text.
WString CodePageToWide(std::string_view bytes, int cp);
// UTF-16 to bytes in code page CP. A character the page cannot represent
// becomes '?'; an unknown code page gives an empty string.
std::string WideToCodePage(WStringView text, int cp);
// True when conversions to and from CP are available.
bool IsCodePageSupported(int cp);

// s decoded from fromCP and encoded into toCP; empty when either page is
// unknown or the text is empty. A negative code page raises ERangeError.
std::string ConvertCodePage(std::string_view s, int fromCP, int toCP);

// ---------------------------------------------------------------------------
// Files. Every file is closed again whatever happens; failures raise
// EInOutError ("Cannot open file ...", "Cannot create file ...").
// ---------------------------------------------------------------------------

// The whole file, bytes unchanged.
std::string LoadFileAsString(std::string_view fileName);

// The file as text, by its first two bytes: FF FE is UTF-16LE after the
// mark, FE FF UTF-16BE after the mark, a zero second byte UTF-16LE without
// mark, EF BB UTF-8 after the three-byte mark; anything else is bytes of the
// system's code page. An odd last byte of UTF-16 is ignored.
WString LoadTextFile(WStringView fileName);
WString LoadTextFile(std::string_view fileName);

// Creates (or truncates) the file: the mark FF FE, then text as UTF-16LE.
void SaveTextFileUTF16(WStringView text, std::string_view fileName);
// Creates (or truncates) the file with the bytes of s (no mark).
void SaveAnsiToFile(std::string_view s, std::string_view fileName);
void SaveUTF8ToFile(std::string_view s, std::string_view fileName);

}  // namespace ht
