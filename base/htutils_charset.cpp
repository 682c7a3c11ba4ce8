#include "base/htutils_charset.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/htutils_codepage.h"

namespace ht {

namespace {

// ---------------------------------------------------------------------------
// Bytes and code pages
// ---------------------------------------------------------------------------

// Windows-1252 0x80-0x9F. The five unassigned bytes keep their C1 control
// character, so that every byte decodes to one unit and back.
constexpr WChar k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// The byte a unit of byte-based text stands for: units up to U+00FF are the
// byte itself (text widened byte by byte), and the Windows-1252 characters
// stand for their byte. -1 for any other unit: the text holds real Unicode.
int ByteOfUnit(WChar c) {
  if (c < 0x100) return c;
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == c) return 0x80 + i;
  return -1;
}

WString DecodeUTF16(std::string_view bytes, bool bigEndian) {
  WString out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t a = uint8_t(bytes[2 * i]), b = uint8_t(bytes[2 * i + 1]);
    out[i] = bigEndian ? WChar((a << 8) | b) : WChar((b << 8) | a);
  }
  return out;
}

// Well-formed UTF-8 throughout, with at least one multi-byte sequence.
bool IsWholeUTF8(std::string_view bytes) {
  bool seen = false;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    else return false;
    if (end - p <= n) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (int i = 2; i <= n; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += n + 1;
    seen = true;
  }
  return seen;
}

namespace {

// UTF-8 decoding of bytes recovered from text: a byte that is not part of a
// well-formed sequence keeps the character it was read from.
void DecodeUTF8Keeping(std::string_view bytes, WStringView original, WString& out) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    uint8_t c = b[i];
    int extra = -1;
    uint32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (c < 0x80) { extra = 0; cp = c; }
    else if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    bool ok = extra >= 0 && i + size_t(extra) < n;
    if (ok && extra > 0) {
      ok = b[i + 1] >= lo && b[i + 1] <= hi;
      for (int k = 1; ok && k <= extra; ++k) {
        if (k > 1 && (b[i + size_t(k)] & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (b[i + size_t(k)] & 0x3F);
      }
    }
    if (!ok) {
      out += original[i];
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += WChar(0xD800 + (cp >> 10));
      out += WChar(0xDC00 + (cp & 0x3FF));
    } else {
      out += WChar(cp);
    }
    i += size_t(extra) + 1;
  }
}

struct TCharsetLabel {
  std::string_view name;
  uint32_t codePage;
};

// Charset labels and their usual aliases, lower-case.
constexpr TCharsetLabel kCharsetLabels[] = {
    {"utf-8", 65001}, {"utf8", 65001}, {"unicode-1-1-utf-8", 65001}, {"x-unicode20utf8", 65001},
    {"windows-1252", 1252}, {"cp1252", 1252}, {"x-cp1252", 1252}, {"iso-8859-1", 1252},
    {"iso8859-1", 1252}, {"iso_8859-1", 1252}, {"iso88591", 1252}, {"latin1", 1252}, {"l1", 1252},
    {"iso-ir-100", 1252}, {"csisolatin1", 1252}, {"ibm819", 1252}, {"cp819", 1252},
    {"us-ascii", 1252}, {"ascii", 1252}, {"ansi_x3.4-1968", 1252},
    {"iso-8859-2", 28592}, {"iso8859-2", 28592}, {"iso_8859-2", 28592}, {"latin2", 28592}, {"l2", 28592},
    {"iso-8859-3", 28593}, {"iso8859-3", 28593}, {"latin3", 28593},
    {"iso-8859-4", 28594}, {"iso8859-4", 28594}, {"latin4", 28594},
    {"iso-8859-5", 28595}, {"iso8859-5", 28595}, {"iso_8859-5", 28595}, {"cyrillic", 28595},
    {"iso-8859-6", 28596}, {"iso8859-6", 28596}, {"arabic", 28596},
    {"iso-8859-7", 28597}, {"iso8859-7", 28597}, {"greek", 28597},
    {"iso-8859-8", 1255}, {"iso8859-8", 1255}, {"iso-8859-8-i", 1255}, {"hebrew", 1255},
    {"iso-8859-9", 1254}, {"iso8859-9", 1254}, {"latin5", 1254},
    {"iso-8859-10", 28600}, {"latin6", 28600},
    {"iso-8859-11", 874}, {"tis-620", 874}, {"windows-874", 874}, {"cp874", 874},
    {"iso-8859-13", 28603}, {"iso-8859-14", 28604},
    {"iso-8859-15", 28605}, {"iso8859-15", 28605}, {"iso_8859-15", 28605}, {"latin9", 28605},
    {"latin-9", 28605}, {"l9", 28605}, {"iso-8859-16", 28606},
    {"koi8-r", 20866}, {"koi8", 20866}, {"koi", 20866}, {"cskoi8r", 20866},
    {"koi8-u", 21866}, {"koi8-ru", 21866},
    {"gb2312", 936}, {"gbk", 936}, {"cp936", 936}, {"x-gbk", 936}, {"gb_2312-80", 936},
    {"gb_2312", 936}, {"csgb2312", 936}, {"chinese", 936}, {"windows-936", 936},
    {"gb18030", 54936},
    {"big5", 950}, {"big5-hkscs", 950}, {"cn-big5", 950}, {"x-x-big5", 950}, {"csbig5", 950},
    {"cp950", 950},
    {"shift_jis", 932}, {"shift-jis", 932}, {"sjis", 932}, {"ms_kanji", 932}, {"x-sjis", 932},
    {"windows-31j", 932}, {"csshiftjis", 932}, {"cp932", 932}, {"ms932", 932},
    {"euc-jp", 20932}, {"x-euc-jp", 20932}, {"iso-2022-jp", 50220}, {"csiso2022jp", 50220},
    {"euc-kr", 949}, {"ks_c_5601-1987", 949}, {"ks_c_5601-1989", 949}, {"ksc5601", 949},
    {"korean", 949}, {"windows-949", 949}, {"cp949", 949},
    {"ibm866", 866}, {"cp866", 866}, {"csibm866", 866},
    {"macintosh", 10000}, {"mac", 10000}, {"x-mac-roman", 10000},
};

}  // namespace

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------

namespace {

// The label a charset name gives: a content-type value's "charset="
// parameter (in any ASCII case) up to its end, or else the whole name;
// blanks and quotes around it trimmed. Read in place, in either width.
template <class Char>
std::basic_string_view<Char> CharsetLabel(std::basic_string_view<Char> name) {
  constexpr std::string_view kKey = "charset=";
  for (size_t i = 0; i + kKey.size() <= name.size(); ++i) {
    if (!AsciiEqualsIgnoreCase(name.substr(i, kKey.size()), kKey)) continue;
    name.remove_prefix(i + kKey.size());
    size_t stop = 0;
    while (stop < name.size() && std::string_view("; \t\r\n").find(char(name[stop])) == std::string_view::npos) ++stop;
    name = name.substr(0, stop);
    break;
  }
  auto isTrim = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 0x20 || c == '"' || c == '\''; };
  while (!name.empty() && isTrim(name.back())) name.remove_suffix(1);
  while (!name.empty() && isTrim(name.front())) name.remove_prefix(1);
  return name;
}

// The code page of a label in lower case; 0 when unknown.
uint32_t LabelCodePage(std::string_view label) {
  for (const auto& l : kCharsetLabels)
    if (l.name == label) return l.codePage;
  // "windows-" and "cp" followed by a number: that Windows code page.
  for (std::string_view prefix : {"windows-", "cp", "x-cp"}) {
    if (label.substr(0, prefix.size()) != prefix || label.size() == prefix.size()) continue;
    std::string_view digits = label.substr(prefix.size());
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return 0;
    uint32_t cp = 0;
    for (char c : digits) cp = cp * 10 + uint32_t(c - '0');
    return cp;
  }
  return 0;
}

}  // namespace

uint32_t CharsetToCodePage(std::string_view name) { return LabelCodePage(AsciiLowerCopy(CharsetLabel(name))); }

uint32_t CharsetToCodePage(WStringView name) {
  // Only the label is copied, narrowed and lowered (a page declares its
  // charset once, often in a long content-type value).
  for (WChar c : name)
    if (c >= 0x80) return 0;
  const WStringView label = CharsetLabel(name);
  std::string s(label.size(), '\0');
  for (size_t i = 0; i < label.size(); ++i) s[i] = char(AsciiLower(label[i]));
  return LabelCodePage(s);
}

bool IsValidUTF8(std::string_view bytes) {
  bool seen = false;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  auto cont = [&](const uint8_t* q, uint8_t lo, uint8_t hi) { return q < end && *q >= lo && *q <= hi; };
  while (p < end) {
    uint8_t c = *p;
    if (c < 0x80) {
      ++p;
    } else if (c == 0xC0 || c == 0xC1) {
      return false;
    } else if (c <= 0xDF && c >= 0xC2) {
      if (!cont(p + 1, 0x80, 0xBF)) return false;
      p += 2;
      seen = true;
    } else if (c >= 0xE0 && c <= 0xEF) {
      uint8_t lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      if (!cont(p + 1, lo, hi) || !cont(p + 2, 0x80, 0xBF)) return seen;
      p += 3;
      seen = true;
    } else if (c >= 0xF0 && c <= 0xF4) {
      uint8_t lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      if (!cont(p + 1, lo, hi) || !cont(p + 2, 0x80, 0xBF) || !cont(p + 3, 0x80, 0xBF)) return seen;
      p += 4;
      seen = true;
    } else {
      return seen;
    }
  }
  return seen;
}

bool IsValidUTF8(WStringView text) {
  std::string bytes(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    int b = ByteOfUnit(text[i]);
    if (b < 0) return false;
    bytes[i] = char(b);
  }
  return IsValidUTF8(std::string_view(bytes));
}

WString RecodeText(WStringView text, THtmlEncoding encoding, uint32_t codePage) {
  if (text.empty()) return WString();
  if (encoding != THtmlEncoding::heUTF8 &&
      (encoding != THtmlEncoding::heANSI || !IsCodePageSupported(int(codePage))))
    return WString(text);
  WString out;
  out.reserve(text.size());
  std::string bytes;
  size_t i = 0;
  while (i < text.size()) {
    // A run of units that came from bytes, decoded together.
    size_t j = i;
    bytes.clear();
    for (int b; j < text.size() && (b = ByteOfUnit(text[j])) >= 0; ++j) bytes += char(b);
    if (j > i) {
      if (encoding == THtmlEncoding::heUTF8)
        DecodeUTF8Keeping(bytes, text.substr(i, j - i), out);
      else
        out += CodePageToWide(bytes, int(codePage));
    }
    // Units that cannot come from a byte (decoded references, real Unicode)
    // stay as they are.
    for (; j < text.size() && ByteOfUnit(text[j]) < 0; ++j) out += text[j];
    i = j;
  }
  return out;
}

}  // namespace ht
