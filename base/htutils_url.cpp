#include "base/htutils_url.h"

namespace ht {

namespace {

// The scheme of an absolute URL ("https" of "https://x/"), empty when there
// is none. One letter before ':' is a drive ("C:\...").
std::string_view SchemeOf(std::string_view url) {
  if (url.empty() || !IsAsciiLetter(url[0])) return {};
  for (size_t i = 1; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') return i >= 2 ? url.substr(0, i) : std::string_view();
    if (!(IsAsciiAlnum(c) || c == '+' || c == '-' || c == '.')) return {};
  }
  return {};
}

// The base without its query and fragment: a '/' in "?x=/y" is no path.
std::string_view WithoutQuery(std::string_view base) {
  size_t q = base.find_first_of("?#");
  return q == std::string_view::npos ? base : base.substr(0, q);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::string CombineURL(std::string_view baseURL, std::string_view url) {
  std::string result;
  if (url.starts_with("//")) {
    std::string_view rest = url.substr(2);
    // "//http://x" is a full URL behind a stray "//".
    if (rest.starts_with("http://") || rest.starts_with("https://")) return std::string(rest);
    // A scheme-relative reference keeps the base's scheme: a secure page
    // must not load its resources over plain http.
    std::string_view scheme = SchemeOf(baseURL);
    result = scheme.empty() ? std::string("http") : std::string(scheme);
    result += ':';
    result += url;
    return result;
  }
  std::string_view base = WithoutQuery(baseURL);
  // Where the host part of "scheme://host/path" starts (0 without one).
  size_t start = 0;
  std::string_view scheme = SchemeOf(base);
  if (!scheme.empty() && base.substr(scheme.size() + 1).starts_with("//")) start = scheme.size() + 3;
  if (url.starts_with("/")) {
    // A path on the base's host: keep "scheme://host".
    size_t slash = base.find('/', start);
    result = base.substr(0, slash);
  } else {
    size_t slash = base.rfind('/');
    if (start > 0 && (slash == std::string_view::npos || slash < start)) {
      // "http://host" has no path: the reference lies in the host's root,
      // not in place of the host.
      result = base;
      result += '/';
    } else {
      result = slash == std::string_view::npos ? base : base.substr(0, slash + 1);
    }
  }
  result += url;
  return result;
}

std::string HtPercentDecode(std::string_view s) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    if (s[i] == '%' && i + 2 < s.size() && (hi = hex(s[i + 1])) >= 0 && (lo = hex(s[i + 2])) >= 0) {
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

namespace {

WString DecodeUrl(std::string_view s, bool PlusIsSpace) {
  size_t n = s.find('\0');
  if (n == std::string_view::npos) n = s.size();
  std::string bytes;
  bytes.reserve(n);
  size_t i = 0;
  while (i < n) {
    char c = s[i];
    if (c == '+' && PlusIsSpace) {
      bytes += ' ';
      ++i;
    } else if (c != '%') {
      bytes += c;
      ++i;
    } else if (i + 1 < n && s[i + 1] == '%') {
      bytes += '%';
      i += 2;
    } else {
      int h1 = i + 1 < n ? HexValue(s[i + 1]) : -1;
      int h2 = i + 2 < n ? HexValue(s[i + 2]) : -1;
      if (h1 >= 0 && h2 >= 0) {
        bytes += char(h1 * 16 + h2);
        i += 3;
      } else {
        // A malformed escape: 0xFF is never valid UTF-8, so it comes out as
        // U+FFFD and marks the spot.
        bytes += char(0xFF);
        i += (h1 >= 0 && i + 2 < n) ? 3 : 2;
      }
    }
  }
  return Utf8ToWide(bytes);
}

}  // namespace

WString HtDecodeUrl(std::string_view s) { return DecodeUrl(s, true); }

WString HtDecodeUrlAddress(std::string_view s) { return DecodeUrl(s, false); }

WString HtEncodeUrl(WStringView s) {
  WString r;
  r.reserve(s.size() * 3);
  auto putByte = [&](unsigned b) {
    r += u'%';
    r += WChar(kHexDigits[(b >> 4) & 15]);
    r += WChar(kHexDigits[b & 15]);
  };
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (IsAsciiAlnum(s[i])) {
      r += WChar(c);
      continue;
    }
    switch (c) {
      case u'!': case u'(': case u')': case u'*': case u'-': case u'.': case u'\\': case u'_': case u'~':
        r += WChar(c);
        continue;
      case u' ':
        r += u'+';
        continue;
      default: break;
    }
    if (c < 0x80) {
      putByte(c);
    } else if (c < 0x800) {
      putByte(0xC0 | (c >> 6));
      putByte(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate pair is one code point and one four-byte sequence; a
      // lone surrogate has no UTF-8 form and becomes U+FFFD.
      if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
        ++i;
        putByte(0xF0 | (cp >> 18));
        putByte(0x80 | ((cp >> 12) & 0x3F));
        putByte(0x80 | ((cp >> 6) & 0x3F));
        putByte(0x80 | (cp & 0x3F));
      } else {
        putByte(0xEF);
        putByte(0xBF);
        putByte(0xBD);
      }
    } else {
      putByte(0xE0 | (c >> 12));
      putByte(0x80 | ((c >> 6) & 0x3F));
      putByte(0x80 | (c & 0x3F));
    }
  }
  return r;
}

}  // namespace ht
