// URL helpers used when documents refer to images, style sheets and links.
#pragma once

#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

// Resolves URL against baseURL. Absolute URLs ("http://...") are not
// recognised: callers test for them first.
//  - "//host/x" takes the base's scheme ("https://host/x" under an https
//    base), "http:" when the base has none;
//  - "/x" replaces the path of the base (keeps scheme and host);
//  - anything else replaces the last path segment of the base ("http://host"
//    counts as the host's root, "http://host/").
// The query and fragment of the base take no part in finding its path.
std::string CombineURL(std::string_view baseURL, std::string_view url);

// Percent-decoding up to the first NUL: '+' is a space, "%%" a '%', "%XX"
// the byte XX; the bytes are then read as UTF-8. A malformed escape (a '%'
// not followed by '%' or two hexadecimal digits) consumes the '%' and the
// character after it (and a third when only the first is hexadecimal) and
// gives U+FFFD.
WString HtDecodeUrl(std::string_view s);

// The same decoding for an address that names a file or a resource (an
// image's src, a url() of CSS, a sheet's href): a '+' there is a '+', not
// a space ("c%2B%2B%20logo+red.png" names "c++ logo+red.png"). An address
// is decoded once, where it is read from the document.
WString HtDecodeUrlAddress(std::string_view s);

// The bytes of s with each "%XX" escape decoded; every other byte (a "+"
// too, and a '%' without two hexadecimal digits) kept as it is.
std::string HtPercentDecode(std::string_view s);

// Percent-encoding: A-Z a-z 0-9 and ! ( ) * - . \ _ ~ stay, a space becomes
// '+', everything else the lower-case %xx of its UTF-8 bytes. A surrogate
// pair is encoded as its code point; a lone surrogate as U+FFFD.
WString HtEncodeUrl(WStringView s);

}  // namespace ht
