#include "markup/htmlpars_parser.h"

#include <algorithm>

#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_node.h"
#include "markup/htutils_codepage.h"

namespace ht {

namespace {

using K = THtmlTokenKind;

// ---------------------------------------------------------------------------
// Bytes and code pages
// ---------------------------------------------------------------------------

// Windows-1252 0x80-0x9F. The five unassigned bytes keep their C1 control
// character, so that every byte decodes to one unit and back.
constexpr WChar k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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

bool EqualsIgnoreCase(WStringView a, std::u16string_view lowerB) {
  if (a.size() != lowerB.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != lowerB[i]) return false;
  return true;
}

void LowerInPlace(WString& s) {
  for (WChar& c : s) c = AsciiLower(c);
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

uint32_t CharsetToCodePage(std::string_view name) {
  std::string s;
  s.reserve(name.size());
  for (char c : name) s += AsciiLower(c);
  // A content-type value names the charset as a parameter.
  size_t at = s.find("charset=");
  if (at != std::string::npos) {
    s.erase(0, at + 8);
    size_t stop = s.find_first_of("; \t\r\n");
    if (stop != std::string::npos) s.erase(stop);
  }
  auto isTrim = [](char c) { return uint8_t(c) <= 0x20 || c == '"' || c == '\''; };
  while (!s.empty() && isTrim(s.back())) s.pop_back();
  size_t first = 0;
  while (first < s.size() && isTrim(s[first])) ++first;
  std::string_view label = std::string_view(s).substr(first);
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

uint32_t CharsetToCodePage(WStringView name) {
  std::string s;
  s.reserve(name.size());
  for (WChar c : name) {
    if (c >= 0x80) return 0;
    s += char(c);
  }
  return CharsetToCodePage(std::string_view(s));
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

// ---------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------

namespace {

WString WithoutByteOrderMark(WString text, bool& utf8Mark) {
  utf8Mark = false;
  if (text.size() > 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
    utf8Mark = true;
    text.erase(0, 3);
  } else if (text.size() > 1 && text[0] == 0xFEFF) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace

THtmlParser::THtmlParser(WString text, bool strict) : strict_(strict) {
  bool utf8Mark;
  tokenizer_ = std::make_unique<THTMLTokenizer>(WithoutByteOrderMark(std::move(text), utf8Mark), strict);
  if (utf8Mark) SetEncoding(THtmlEncoding::heUTF8);
}

THtmlParser::~THtmlParser() = default;

std::unique_ptr<THtmlParser> THtmlParser::FromBytes(std::string bytes, bool strict) {
  std::string_view b = bytes;
  size_t base = 0;
  THtmlEncoding encoding = THtmlEncoding::heDefault;
  WString text;
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") {
    base = 3;
    encoding = THtmlEncoding::heUTF8;
    text = Utf8ToWide(b.substr(3));
  } else if (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF")) {
    base = 2;
    encoding = THtmlEncoding::heUTF16;
    text = DecodeUTF16(b.substr(2), b[0] == '\xFE');
  } else if (IsWholeUTF8(b)) {
    encoding = THtmlEncoding::heUTF8;
    text = Utf8ToWide(b);
  } else {
    text = CodePageToWide(b, int(kCodePageWindows1252));
  }
  size_t byteCount = b.size() - base;
  bool oneUnitPerByte = text.size() == byteCount && encoding != THtmlEncoding::heUTF16;
  auto parser = std::make_unique<THtmlParser>(WString(), strict);
  parser->tokenizer_ = std::make_unique<THTMLTokenizer>(std::move(text), strict);
  parser->Encoding = encoding;
  parser->hasBytes_ = true;
  parser->oneUnitPerByte_ = oneUnitPerByte;
  parser->bytes_ = std::move(bytes);
  parser->bytesBase_ = base;
  return parser;
}

bool THtmlParser::UnreadBytes(std::string& bytes) const {
  const THTMLTokenizer& tok = *tokenizer_;
  if (hasBytes_) {
    if (!oneUnitPerByte_) return false;
    bytes.assign(bytes_, std::min(bytes_.size(), bytesBase_ + tok.Offset()));
    return true;
  }
  WStringView rest = tok.Rest();
  bytes.assign(rest.size(), '\0');
  for (size_t i = 0; i < rest.size(); ++i) {
    int b = ByteOfUnit(rest[i]);
    if (b < 0) return false;
    bytes[i] = char(b);
  }
  return true;
}

void THtmlParser::ReplaceRest(std::string&& bytes, WString decoded) {
  size_t byteCount = bytes.size();
  if (hasBytes_) {
    bytesBase_ += tokenizer_->Offset();
  } else {
    bytes_ = std::move(bytes);
    bytesBase_ = 0;
    hasBytes_ = true;
  }
  oneUnitPerByte_ = decoded.size() == byteCount;
  tokenizer_->SetText(std::move(decoded));
}

void THtmlParser::SetEncoding(THtmlEncoding encoding, uint32_t) {
  if (encoding != THtmlEncoding::heUTF8 || Encoding == THtmlEncoding::heUTF8) return;
  // A source declared as UTF-16 is Unicode already; its text is not bytes.
  if (Encoding == THtmlEncoding::heUTF16) return;
  std::string bytes;
  if (UnreadBytes(bytes) && IsValidUTF8(std::string_view(bytes))) {
    WString decoded = Utf8ToWide(bytes);
    ReplaceRest(std::move(bytes), std::move(decoded));
    if (RootNode) RecodeNodeTree(RootNode, THtmlEncoding::heUTF8, 0);
  }
  Encoding = THtmlEncoding::heUTF8;
}

void THtmlParser::DetectCharset() {
  if (!Attributes || Attributes->Count() == 0 || charsetFound_) return;
  WString candidate;
  if (EqualsIgnoreCase(Attributes->GetValue(u"http-equiv"), u"content-type"))
    candidate = Attributes->GetValue(u"content");
  if (candidate.empty()) candidate = Attributes->GetValue(u"charset");
  if (candidate.empty()) return;
  LowerInPlace(candidate);
  uint32_t cp = CharsetToCodePage(WStringView(candidate));
  // A declaration without a charset this system can read does not count: a
  // later one may still name it.
  if (cp == 0 || !IsCodePageSupported(int(cp))) return;
  charsetFound_ = true;
  if (cp == kCodePageUTF8) {
    SetEncoding(THtmlEncoding::heUTF8);
    return;
  }
  if (Encoding != THtmlEncoding::heDefault) return;
  std::string bytes;
  bool fromBytes = UnreadBytes(bytes);
  if (fromBytes) {
    WString decoded = CodePageToWide(bytes, int(cp));
    if (!decoded.empty()) ReplaceRest(std::move(bytes), std::move(decoded));
  }
  Encoding = THtmlEncoding::heANSI;
  CodePage = cp;
  // Text already read came from the same bytes; a source of real Unicode
  // text is left alone.
  if (fromBytes && RootNode) RecodeNodeTree(RootNode, THtmlEncoding::heANSI, cp);
}

void THtmlParser::RaiseValueExpected() {
  const THTMLTokenizer& tok = *tokenizer_;
  HtRaise<EHtmlParserException>("Attribute {} value expected but {} found. Line {} position {}",
                                WideToUtf8(AttrName), WideToUtf8(tok.Token().Text), tok.LineNumber(),
                                tok.Position());
}

void THtmlParser::QueueAttribute(bool bare) {
  if (pendingCount_ == pending_.size()) pending_.emplace_back();
  TPendingAttribute& a = pending_[pendingCount_++];
  a.name.assign(AttrName);
  a.value.assign(AttrValue);
  a.bare = bare;
}

void THtmlParser::FlushAttributes() {
  if (pendingCount_ == 0) return;
  if (!Attributes || Attributes->IsCaseSensitive() != CaseSensitive)
    Attributes = std::make_unique<THtAttributes>(CaseSensitive);
  Attributes->Reserve(Attributes->Count() + int(pendingCount_));
  // Entered in the list's own order, each attribute lands at the end of the
  // list and nothing shifts: a tag with very many attributes costs n log n,
  // not n squared. The sort is stable, so the occurrences of one name are
  // still seen in source order.
  pendingOrder_.resize(pendingCount_);
  for (uint32_t i = 0; i < pendingOrder_.size(); ++i) pendingOrder_[i] = i;
  const THtAttributes& list = *Attributes;
  auto less = [&](uint32_t x, uint32_t y) { return list.Compare(pending_[x].name, pending_[y].name) < 0; };
  if (pendingOrder_.size() <= 16) {
    // The usual few attributes: an insertion sort, stable and without the
    // buffer that stable_sort allocates.
    for (size_t i = 1; i < pendingOrder_.size(); ++i) {
      uint32_t v = pendingOrder_[i];
      size_t j = i;
      for (; j > 0 && less(v, pendingOrder_[j - 1]); --j) pendingOrder_[j] = pendingOrder_[j - 1];
      pendingOrder_[j] = v;
    }
  } else {
    std::stable_sort(pendingOrder_.begin(), pendingOrder_.end(), less);
  }
  for (uint32_t i : pendingOrder_) {
    const TPendingAttribute& a = pending_[i];
    int index;
    if (a.bare)
      Attributes->SetValue(a.name, a.value);  // a later bare attribute replaces an earlier one
    else if (!Attributes->Find(a.name, index))
      Attributes->Add(a.name, a.value);  // the first valued occurrence wins
  }
  pendingCount_ = 0;
}

// Attributes and the end of a tag, after its name (TagName). False when the
// text ends inside the tag.
bool THtmlParser::ReadTag() {
  THTMLTokenizer& tok = *tokenizer_;
  auto kind = [&] { return tok.Token().Kind; };
  auto skip = [&](bool valueExpected, bool processingToo) {
    while (kind() == K::tkBlank || kind() == K::tkComment || (processingToo && kind() == K::tkProcessing))
      if (!tok.Next(valueExpected)) return false;
    return true;
  };

  bool ok = tok.Next(false);
  while (ok) {
    switch (kind()) {
      case K::tkName: {
        if (EndTag) {
          ok = tok.Next(false);
          break;
        }
        AttrName.assign(tok.Token().Text);
        if (!CaseSensitive && AttrName.find(u'{') == WString::npos) LowerInPlace(AttrName);
        if (!tok.Next(false) || !skip(false, true)) return false;
        if (kind() != K::tkEquals) {
          // A bare attribute: its value is its name; a later one replaces an
          // earlier one. The current token is handled next round.
          AttrValue = AttrName;
          QueueAttribute(true);
          break;
        }
        if (!tok.Next(true) || !skip(true, false)) return false;
        if (strict_ && kind() != K::tkText) RaiseValueExpected();
        AttrValue.clear();
        if (kind() == K::tkSlash) {
          AttrValue = u"/";
          if (!tok.Next(true)) return false;
        } else if (!skip(true, true)) {
          return false;
        }
        if (kind() == K::tkText) {
          AttrValue += tok.Token().Text;
          QueueAttribute(false);
          ok = tok.Next(false);
        } else if (kind() == K::tkName) {
          // An unquoted value runs to a blank or the end of the tag.
          AttrValue += tok.Token().Text;
          while ((ok = tok.Next(false))) {
            K k = kind();
            if (k == K::tkBlank || k == K::tkTagClose || k == K::tkScript || k == K::tkStyle) break;
            if (k == K::tkSlash) AttrValue += u'/';
            else if (k == K::tkEquals) AttrValue += u'=';
            else if (k == K::tkTagOpen) AttrValue += u'<';
            else AttrValue += tok.Token().Text;
          }
          if (AttrValue.find(u'&') != WString::npos) AttrValue = DecodeCharacterReferences(AttrValue, true);
          QueueAttribute(false);
        } else if (AttrValue == u"/") {
          QueueAttribute(false);  // "<a href=/>": the value is the slash
        }
        break;
      }
      case K::tkTagOpen:
        tok.StepBack();  // this "<" starts the next event
        return true;
      case K::tkTagClose:
        return true;
      case K::tkSlash:
        SelfClosed = true;
        ok = tok.Next(false);
        break;
      case K::tkScript:
      case K::tkStyle:
        if (!SelfClosed) {
          // The tokenizer delivers the raw content in place of the ">".
          EventKind = kind();
          Text.assign(tok.Token().Text);
          return true;
        }
        ok = tok.Next(false);
        break;
      default:
        ok = tok.Next(false);
        break;
    }
  }
  return false;
}

namespace {

// The token that names a raw-text element's end tag: the name in any case;
// as a name token also followed by what the tokenizer accepts after the
// name ("/" or a character up to U+0020), which the attribute-name reader
// keeps in the token ("</style/x>", "</style\f>").
bool IsRawEndName(const THTMLToken& t, std::u16string_view name) {
  WStringView text = t.Text;
  if (text.size() < name.size() || !EqualsIgnoreCase(text.substr(0, name.size()), name)) return false;
  if (text.size() == name.size()) return true;
  return t.Kind == K::tkName && (text[name.size()] == u'/' || text[name.size()] <= 0x20);
}

}  // namespace

// After a script or style start tag: gathers any text up to the element's
// end tag and consumes that end tag.
void THtmlParser::ReadRawElementEnd(std::u16string_view name, THtmlTokenKind kind) {
  THTMLTokenizer& tok = *tokenizer_;
  SelfClosed = true;
  if (EventKind == K::tkName) {
    EventKind = kind;
    Text.clear();
    // The tag ended with ">" but the tokenizer read no raw content: a "/"
    // in an unquoted value ("<script src=/a.js>") looked to it like the
    // "/" of an empty element. The element is open, so its content is raw.
    if (tok.Token().Kind == K::tkTagClose) {
      tok.ReadRawText(kind == K::tkScript);
      Text.assign(tok.Token().Text);
    }
  }
  while (tok.Next(true)) {
    const THTMLToken& t = tok.Token();
    if (t.Kind == K::tkText || t.Kind == K::tkStyle || t.Kind == K::tkCData) Text += t.Text;
    if (IsRawEndName(t, name)) break;
  }
  while (tok.Token().Kind != K::tkTagClose && tok.Next(true)) {
  }
}

bool THtmlParser::Next() {
  THTMLTokenizer& tok = *tokenizer_;
  if (Pushback) {
    Pushback = false;
    return lastComplete_;
  }
  lastComplete_ = false;
  bool more = tok.Next(true);
  if (Attributes) Attributes->Clear();
  pendingCount_ = 0;
  TagName.clear();
  SelfClosed = false;
  EndTag = false;

  while (more) {
    K k = tok.Token().Kind;
    if (k == K::tkText || (k >= K::tkScript && k <= K::tkDeclaration)) {
      EventKind = k;
      Text.assign(tok.Token().Text);
      SelfClosed = true;
      break;
    }
    if (k != K::tkTagOpen) {
      more = tok.Next(true);
      continue;
    }
    // A "</" that found no name ("</>", "</ >") must not make the next tag
    // an end tag.
    EndTag = false;
    if (!tok.Next(false)) return false;
    if (tok.Token().Kind == K::tkSlash) {
      EndTag = true;
      if (!tok.Next(false)) return false;
    }
    if (tok.Token().Kind != K::tkName) continue;  // handle this token again
    TagName.assign(tok.Token().Text);
    if (!CaseSensitive) LowerInPlace(TagName);
    EventKind = K::tkName;
    if (!ReadTag()) return false;
    FlushAttributes();
    if (!EndTag && !strict_) {
      if (!SelfClosed && EqualsIgnoreCase(TagName, u"style"))
        ReadRawElementEnd(u"style", K::tkStyle);
      else if (!SelfClosed && EqualsIgnoreCase(TagName, u"script"))
        ReadRawElementEnd(u"script", K::tkScript);
      else if (!NoCharset && EqualsIgnoreCase(TagName, u"meta"))
        DetectCharset();
    }
    break;
  }
  if (!more) return false;
  SourcePos = tok.Token().StartPos;
  lastComplete_ = true;
  return true;
}

void RecodeNodeTree(THtNode* node, THtmlEncoding encoding, uint32_t codePage) {
  // An explicit stack: trees may be deep.
  std::vector<THtNode*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (!n->Content.empty()) n->Content = RecodeText(n->Content, encoding, codePage);
    if (THtAttributes* a = n->Attributes.get())
      for (int i = 0; i < a->Count(); ++i) a->SetValueByIndex(i, RecodeText(a->GetValueByIndex(i), encoding, codePage));
    for (int32_t i = n->GetCount() - 1; i >= 0; --i) stack.push_back(n->GetChild(i));
  }
}

}  // namespace ht
