#include "markup/htmlpars_tokenizer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "markup/htdictionary.h"

namespace ht {

namespace {

#include "markup/htmlpars_entities.inc"

// ---------------------------------------------------------------------------
// Character classes: one table for inside a tag, one for outside. Characters
// above U+00FF are class 0 in both.
// ---------------------------------------------------------------------------

enum : uint8_t { ccOther = 0, ccName, ccBlank, ccQuote, ccLess, ccGreater, ccSlash, ccEquals };

struct TCharTables {
  uint8_t inside[256] = {};
  uint8_t outside[256] = {};
  bool tagName[256] = {};   // continues a tag name ("/" is decided by what follows)
  bool attrStop[256] = {};  // ends an attribute name ("/" likewise)
  uint8_t textEscape[256] = {};
  uint8_t attrEscape[256] = {};
};

constexpr TCharTables MakeCharTables() {
  TCharTables t;
  for (int c = '0'; c <= '9'; ++c) t.inside[c] = ccName;
  for (int c = 'A'; c <= 'Z'; ++c) t.inside[c] = ccName;
  for (int c = 'a'; c <= 'z'; ++c) t.inside[c] = ccName;
  for (char c : {'#', '%', '-', '.', ':', '@', '_'}) t.inside[int(c)] = ccName;
  for (char c : {'\t', '\n', '\r', ' '}) t.inside[int(c)] = ccBlank;
  t.inside[int('"')] = ccQuote;
  t.inside[int('\'')] = ccQuote;
  t.inside[int('<')] = ccLess;
  t.inside[int('>')] = ccGreater;
  t.inside[int('/')] = ccSlash;
  t.inside[int('=')] = ccEquals;
  t.outside[int('<')] = ccLess;

  for (int c = 0; c < 256; ++c) t.tagName[c] = c >= 'A' || t.inside[c] == ccName;
  for (char c : {'\0', '\t', '\n', '\r', ' ', '"', '\'', '<', '>', '='}) t.attrStop[int(uint8_t(c))] = true;

  for (int c = 0; c <= 8; ++c) t.textEscape[c] = 3;  // "&#7;"
  t.textEscape[int('&')] = 4;
  t.textEscape[int('<')] = 3;
  t.textEscape[int('>')] = 3;
  t.textEscape[0xA0] = 5;

  for (int c = 0; c <= 9; ++c) t.attrEscape[c] = 3;  // "&#9;"
  t.attrEscape[int('\n')] = 4;                      // "&#xA;"
  t.attrEscape[int('"')] = 5;
  t.attrEscape[int('&')] = 4;
  t.attrEscape[int('<')] = 3;
  t.attrEscape[int('>')] = 3;
  t.attrEscape[0xA0] = 5;
  return t;
}

constexpr TCharTables kChars = MakeCharTables();

inline uint8_t ClassOf(WChar c, bool inTag) {
  return c < 256 ? (inTag ? kChars.inside[c] : kChars.outside[c]) : uint8_t(ccOther);
}

constexpr bool IsAsciiAlnum(WChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool IsAsciiLetter(WChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

constexpr int HexValue(WChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// ---------------------------------------------------------------------------
// Searches. Every search stops at End; text may hold U+0000.
// ---------------------------------------------------------------------------

inline const WChar* FindChar(const WChar* p, const WChar* end, WChar a) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(short(a));
  while (end - p >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, va));
    if (mask) return p + (__builtin_ctz(unsigned(mask)) >> 1);
    p += 8;
  }
#endif
  while (p < end && *p != a) ++p;
  return p;
}

inline const WChar* FindEither(const WChar* p, const WChar* end, WChar a, WChar b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(short(a));
  const __m128i vb = _mm_set1_epi16(short(b));
  while (end - p >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb));
    int mask = _mm_movemask_epi8(m);
    if (mask) return p + (__builtin_ctz(unsigned(mask)) >> 1);
    p += 8;
  }
#endif
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

// Case-insensitive match of a lower-case ASCII keyword at P.
inline bool MatchLower(const WChar* p, const WChar* end, std::u16string_view keyword) {
  if (size_t(end - p) < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (AsciiLower(p[i]) != keyword[i]) return false;
  return true;
}

inline bool StartsWith(WStringView s, WStringView prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The end tag of a raw-text element: "</script" or "</style" in any case,
// followed by ">", "/", a blank or the end of the text.
const WChar* FindRawEnd(const WChar* p, const WChar* end, std::u16string_view closer) {
  for (;;) {
    p = FindChar(p, end, u'<');
    if (p == end) return end;
    if (MatchLower(p, end, closer)) {
      const WChar* q = p + closer.size();
      if (q == end || *q == u'>' || *q == u'/' || *q <= 0x20) return p;
    }
    ++p;
  }
}

void AppendCodePoint(WString& out, uint32_t cp) {
  WChar high, low;
  if (CodePointToUTF16(cp, high, low) == 2) {
    out += high;
    out += low;
  } else {
    out += high;
  }
}

// ---------------------------------------------------------------------------
// Entity dictionaries
// ---------------------------------------------------------------------------

bool InPlainRange(uint32_t c) {
  return c <= 0x24F || (c >= 0x370 && c <= 0x4FF) || (c >= 0x530 && c <= 0x74F) ||
         (c >= 0x2000 && c <= 0x209F);
}

// Both dictionaries, built on first use from the constant table.
struct TEntityDictionaries {
  THtPointerDictionary<const THtmlEntity, HtMemberKey<&THtmlEntity::Name>> byName{kHtmlEntityCount, &RSHash};
  THtIdPointerDictionary<const THtmlEntity> byUnit{kHtmlEntityCount};

  TEntityDictionaries() {
    for (const THtmlEntity& e : kHtmlEntities) {
      byName.Add(e.Name, &e);
      // The first name in table order is the one written. References of two
      // code points and characters beyond one unit are never written by name.
      if (e.CodePoint2 != 0 || e.CodePoint > 0xFFFF || InPlainRange(e.CodePoint)) continue;
      if (byUnit.FindIndex(int32_t(e.CodePoint)) < 0) byUnit.SetValue(int32_t(e.CodePoint), &e);
    }
  }
};

const TEntityDictionaries& EntityDictionaries() {
  static const TEntityDictionaries dictionaries;
  return dictionaries;
}

}  // namespace

std::span<const THtmlEntity> HtmlEntityTable() { return kHtmlEntities; }

const THtmlEntity* THtEntityDictionary::Find(const WChar* buffer, size_t length) {
  if (length == 0 || length > size_t(kHtmlEntityMaxName)) return nullptr;
  const THtmlEntity* e = nullptr;
  EntityDictionaries().byName.TryGetValueBuf(buffer, length, e);
  return e;
}

uint32_t THtEntityDictionary::Lookup(const WChar* buffer, size_t length) {
  const THtmlEntity* e = Find(buffer, length);
  return e ? e->CodePoint : 0;
}

const THtmlEntity* THtEntityReverseDictionary::Lookup(WChar unit) {
  const auto& d = EntityDictionaries().byUnit;
  int32_t slot = d.FindIndex(int32_t(unit));
  return slot >= 0 ? d.Table()[slot].Value : nullptr;
}

int CodePointToUTF16(uint32_t cp, WChar& high, WChar& low) {
  low = 0;
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    high = 0xFFFD;
    return 1;
  }
  if (cp <= 0xFFFF) {
    high = WChar(cp);
    return 1;
  }
  cp -= 0x10000;
  high = WChar(0xD800 + (cp >> 10));
  low = WChar(0xDC00 + (cp & 0x3FF));
  return 2;
}

// ---------------------------------------------------------------------------
// Character references
// ---------------------------------------------------------------------------

size_t DecodeCharacterReference(const WChar* amp, const WChar* stop, bool inValue, WString& out) {
  const WChar* p = amp + 1;
  if (p >= stop) return 0;

  if (*p == u'#') {
    // Only a lower-case "x" introduces a hexadecimal number. Values saturate
    // just above U+10FFFF so that long digit runs cannot overflow.
    const WChar* q = p + 1;
    bool hex = q < stop && *q == u'x';
    if (hex) ++q;
    const WChar* digits = q;
    uint32_t v = 0;
    if (hex) {
      for (int d; q < stop && (d = HexValue(*q)) >= 0; ++q) v = std::min<uint32_t>(v * 16 + uint32_t(d), 0x110000);
    } else {
      for (; q < stop && *q >= u'0' && *q <= u'9'; ++q) v = std::min<uint32_t>(v * 10 + uint32_t(*q - u'0'), 0x110000);
    }
    if (q == digits) return 0;  // "&#;" and "&#x;" stay as written
    if (q < stop && *q == u';') ++q;
    AppendCodePoint(out, v);
    return size_t(q - amp);
  }

  // A name: letters and digits, at most one longer than the longest name so
  // that an over-long run is recognised as such.
  const WChar* q = p;
  while (q < stop && q - p <= kHtmlEntityMaxName && IsAsciiAlnum(*q)) ++q;
  size_t len = size_t(q - p);
  if (len == 0) return 0;

  if (q < stop && *q == u';' && len <= size_t(kHtmlEntityMaxName)) {
    // The frequent ones without a dictionary look-up.
    WStringView name(p, len);
    WChar fast = 0;
    if (name == u"lt") fast = u'<';
    else if (name == u"gt") fast = u'>';
    else if (name == u"amp") fast = u'&';
    else if (name == u"quot") fast = u'"';
    else if (name == u"nbsp") fast = 0xA0;
    if (fast) {
      out += fast;
      return len + 2;
    }
    if (const THtmlEntity* e = THtEntityDictionary::Find(p, len)) {
      AppendCodePoint(out, e->CodePoint);
      if (e->CodePoint2) AppendCodePoint(out, e->CodePoint2);
      return len + 2;
    }
  }

  // Without ";" (or when the longer name is unknown) only "amp", "quot" and
  // "nbsp" are recognised, and only their own letters are consumed. In an
  // attribute value a letter, digit or "=" after them keeps the reference
  // literal, so URLs such as "?a=1&amplitude=2" survive.
  static constexpr struct { std::u16string_view name; WChar value; } kBare[] = {
      {u"amp", u'&'}, {u"quot", u'"'}, {u"nbsp", 0xA0}};
  for (const auto& b : kBare) {
    if (len < b.name.size() || WStringView(p, b.name.size()) != b.name) continue;
    if (inValue) {
      const WChar* after = p + b.name.size();
      if (after < stop && (IsAsciiAlnum(*after) || *after == u'=')) return 0;
    }
    out += b.value;
    return b.name.size() + 1;
  }
  return 0;
}

WString DecodeCharacterReferences(WStringView text, bool inValue) {
  const WChar* p = text.data();
  const WChar* end = p + text.size();
  const WChar* amp = FindChar(p, end, u'&');
  if (amp == end) return WString(text);
  WString out(p, amp);
  while (amp < end) {
    size_t n = DecodeCharacterReference(amp, end, inValue, out);
    if (n == 0) {
      out += u'&';
      n = 1;
    }
    p = amp + n;
    amp = FindChar(p, end, u'&');
    out.append(p, amp);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

THTMLTokenizer::THTMLTokenizer(WString text, bool strict) : text_(std::move(text)), strict_(strict) {
  Reset();
  while (cur_ < end_ && *cur_ <= 0x20) ++cur_;
}

void THTMLTokenizer::Reset() {
  cur_ = text_.data();
  end_ = cur_ + text_.size();
  lastTagName_ = {};
  rawKind_ = 0;
  token_.Text = {};
  eof_ = false;
}

void THTMLTokenizer::SetText(WString text) {
  text_ = std::move(text);
  Reset();
}

void THTMLTokenizer::StepBack() {
  if (cur_ > begin()) --cur_;
}

void THTMLTokenizer::ReadRawText(bool script) {
  token_.StartPos = ByteOffset();
  rawKind_ = 0;
  ReadRawContent(script);
  token_.EndPos = ByteOffset();
}

int THTMLTokenizer::LineNumber() const {
  return int(std::count(static_cast<const WChar*>(begin()), cur_, u'\n'));
}

void THTMLTokenizer::Finish(THtmlTokenKind kind, const WChar* start, const WChar* stop) {
  token_.Kind = kind;
  token_.Text = WStringView(start, size_t(stop - start));
}

void THTMLTokenizer::FinishBuffered(THtmlTokenKind kind) {
  token_.Kind = kind;
  token_.Text = buf_;
}

void THTMLTokenizer::ReadText(const WChar* start) {
  const WChar* p = FindEither(cur_, end_, u'<', u'&');
  if (p == end_ || *p == u'<') {
    cur_ = p;
    Finish(THtmlTokenKind::tkText, start, p);
    return;
  }
  buf_.assign(start, p);
  for (;;) {
    size_t n = DecodeCharacterReference(p, end_, false, buf_);
    if (n == 0) {
      buf_ += u'&';
      n = 1;
    }
    p += n;
    const WChar* q = FindEither(p, end_, u'<', u'&');
    buf_.append(p, q);
    p = q;
    if (p == end_ || *p == u'<') break;
  }
  cur_ = p;
  FinishBuffered(THtmlTokenKind::tkText);
}

void THTMLTokenizer::ReadQuoted() {
  const WChar quote = *cur_;
  const WChar* start = cur_ + 1;
  const WChar* p = FindEither(start, end_, quote, u'&');
  if (p == end_ || *p == quote) {
    Finish(THtmlTokenKind::tkText, start, p);
    cur_ = p == end_ ? p : p + 1;
    return;
  }
  buf_.assign(start, p);
  for (;;) {
    size_t n = DecodeCharacterReference(p, end_, true, buf_);
    if (n == 0) {
      buf_ += u'&';
      n = 1;
    }
    p += n;
    const WChar* q = FindEither(p, end_, quote, u'&');
    buf_.append(p, q);
    p = q;
    if (p == end_ || *p == quote) break;
  }
  cur_ = p == end_ ? p : p + 1;
  FinishBuffered(THtmlTokenKind::tkText);
}

void THTMLTokenizer::ReadTagName() {
  const WChar* start = cur_++;
  for (; cur_ < end_; ++cur_) {
    WChar c = *cur_;
    if (c >= 256 || kChars.tagName[c]) continue;
    if (c == u'/' && (cur_ + 1 >= end_ || cur_[1] != u'>')) continue;
    break;
  }
  Finish(THtmlTokenKind::tkName, start, cur_);
  lastTagName_ = token_.Text;
  rawKind_ = 0;
  if (!strict_) {
    if (lastTagName_.size() == 6 && MatchLower(start, cur_, u"script")) rawKind_ = 1;
    else if (lastTagName_.size() == 5 && MatchLower(start, cur_, u"style")) rawKind_ = 2;
  }
}

void THTMLTokenizer::ReadAttrName() {
  const WChar* start = cur_++;
  for (; cur_ < end_; ++cur_) {
    WChar c = *cur_;
    if (c >= 256 || !kChars.attrStop[c]) {
      if (c == u'/' && cur_ + 1 < end_ && cur_[1] == u'>') break;
      continue;
    }
    break;
  }
  Finish(THtmlTokenKind::tkName, start, cur_);
}

void THTMLTokenizer::RaiseInvalidTag(const WChar* lt) const {
  std::string ch = lt + 1 < end_ ? WideToUtf8(WStringView(lt + 1, 1)) : std::string();
  int line = int(std::count(static_cast<const WChar*>(begin()), lt, u'\n'));
  HtRaise<EHtmlParserException>("Invalid tag name {}. Line {} position {}", ch, line,
                                int(lt - begin()) + 1);
}

void THTMLTokenizer::ReadMarkup() {
  const WChar* lt = cur_;
  const WChar* n = lt + 1;
  WChar c1 = n < end_ ? *n : WChar(0);

  if (c1 == u'!') {
    WChar c2 = n + 1 < end_ ? n[1] : WChar(0);
    if (c2 == u'-') {
      // Comment: ends at a ">" preceded by "--"; those may be the dashes of
      // the opening "<!--", so "<!-->" is empty.
      const WChar* body = std::min(lt + 4, end_);
      const WChar* g = body;
      while ((g = FindChar(g, end_, u'>')) < end_) {
        if (g[-1] == u'-' && g[-2] == u'-') break;
        ++g;
      }
      if (g == end_) {
        Finish(THtmlTokenKind::tkComment, body, end_);
        cur_ = end_;
      } else {
        Finish(THtmlTokenKind::tkComment, body, std::max(body, g - 2));
        cur_ = g + 1;
      }
      return;
    }
    if (end_ - lt >= 6 && WStringView(lt, 6) == u"<![CDA") {
      const WChar* body = std::min(lt + 9, end_);
      const WChar* g = body;
      for (;;) {
        g = FindChar(g, end_, u']');
        if (end_ - g < 3) {
          g = end_;
          break;
        }
        if (g[1] == u']' && g[2] == u'>') break;
        ++g;
      }
      Finish(THtmlTokenKind::tkCData, body, g);
      cur_ = g == end_ ? end_ : g + 3;
      return;
    }
    // Declaration; an empty one ("<!>") is an empty comment.
    const WChar* body = std::min(lt + 2, end_);
    const WChar* g = FindChar(body, end_, u'>');
    Finish(g == body ? THtmlTokenKind::tkComment : THtmlTokenKind::tkDeclaration, body, g);
    cur_ = g == end_ ? end_ : g + 1;
    return;
  }

  if (c1 == u'?') {
    const WChar* body = lt + 2;
    const WChar* g = FindChar(body, end_, u'>');
    if (g == end_) {
      Finish(THtmlTokenKind::tkProcessing, body, end_);
      cur_ = end_;
    } else {
      Finish(THtmlTokenKind::tkProcessing, body, (g > body && g[-1] == u'?') ? g - 1 : g);
      cur_ = g + 1;
    }
    return;
  }

  if (n < end_ && (c1 >= 0x80 || IsAsciiLetter(c1) || c1 == u'-' || c1 == u'.' || c1 == u'/' ||
                   c1 == u':' || c1 == u'_')) {
    cur_ = n;
    inTag_ = true;
    Finish(THtmlTokenKind::tkTagOpen, lt, n);
    return;
  }

  if (strict_) RaiseInvalidTag(lt);
  // A "<" that starts nothing is text.
  cur_ = n;
  ReadText(lt);
}

void THTMLTokenizer::ReadRawContent(bool script) {
  const WChar* start = cur_;
  const WChar* stop = FindRawEnd(start, end_, script ? u"</script" : u"</style");
  cur_ = stop;  // the end tag is left for the parser
  if (script) {
    while (start < stop && *start <= 0x20) ++start;
    while (stop > start && stop[-1] <= 0x20) --stop;
    WStringView s(start, size_t(stop - start));
    if (StartsWith(s, u"<!--")) {
      start += 4;
      s.remove_prefix(4);
      if (s.size() >= 3 && s.substr(s.size() - 3) == u"-->") stop -= 3;
    }
    Finish(THtmlTokenKind::tkScript, start, stop);
    return;
  }
  // Style: every "<!--" is removed, and after it the first "-->" not removed
  // yet. One pass: each "<!--" seen leaves one "-->" to drop, so that the
  // n-th opener pairs with the n-th closer that follows it.
  WStringView s(start, size_t(stop - start));
  size_t open = s.find(u"<!--");
  if (open == WStringView::npos) {
    Finish(THtmlTokenKind::tkStyle, start, stop);
    return;
  }
  buf_.assign(s.substr(0, open));
  size_t pending = 0;
  size_t copied = open;  // start of the run not yet copied
  for (size_t i = open; i < s.size();) {
    if (s[i] == u'<' && s.compare(i, 4, u"<!--") == 0) {
      buf_.append(s.substr(copied, i - copied));
      ++pending;
      i += 4;
      copied = i;
    } else if (pending != 0 && s[i] == u'-' && s.compare(i, 3, u"-->") == 0) {
      buf_.append(s.substr(copied, i - copied));
      --pending;
      i += 3;
      copied = i;
    } else {
      ++i;
    }
  }
  buf_.append(s.substr(copied));
  FinishBuffered(THtmlTokenKind::tkStyle);
}

bool THTMLTokenizer::Next(bool valueExpected) {
  if (cur_ >= end_) {
    eof_ = true;
    return false;
  }
  token_.StartPos = ByteOffset();
  if (!valueExpected && inTag_) {
    while (cur_ < end_ && (*cur_ == u'"' || *cur_ == u'\'')) ++cur_;
    if (cur_ >= end_) {
      eof_ = true;
      return false;
    }
  }
  bool result = true;
  const WChar* start = cur_;
  switch (ClassOf(*cur_, inTag_)) {
    case ccOther:
      if (inTag_)
        ReadAttrName();
      else
        ReadText(cur_);
      break;
    case ccName:
      if (token_.Kind == THtmlTokenKind::tkTagOpen)
        ReadTagName();
      else
        ReadAttrName();
      break;
    case ccBlank:
      while (cur_ < end_ && *cur_ <= 0x20) ++cur_;
      Finish(THtmlTokenKind::tkBlank, start, cur_);
      result = cur_ < end_;
      break;
    case ccQuote:
      ReadQuoted();
      break;
    case ccLess:
      ReadMarkup();
      break;
    case ccGreater:
      ++cur_;
      inTag_ = false;
      Finish(THtmlTokenKind::tkTagClose, start, cur_);
      if (rawKind_ != 0) {
        bool script = rawKind_ == 1;
        rawKind_ = 0;
        ReadRawContent(script);
      }
      break;
    case ccSlash:
      ++cur_;
      lastTagName_ = {};
      rawKind_ = 0;
      Finish(THtmlTokenKind::tkSlash, start, cur_);
      break;
    case ccEquals:
      ++cur_;
      Finish(THtmlTokenKind::tkEquals, start, cur_);
      break;
  }
  token_.EndPos = ByteOffset();
  return result;
}

// ---------------------------------------------------------------------------
// Escaping
// ---------------------------------------------------------------------------

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

inline bool IsHighSurrogate(WChar c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(WChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// "&#x" + six upper-case hexadecimal digits + ";".
void AppendHexRef(WString& out, uint32_t cp) {
  out += u"&#x";
  for (int shift = 20; shift >= 0; shift -= 4) out += WChar(kHexUpper[(cp >> shift) & 0xF]);
  out += u';';
}

// Characters the text escape adds for Text[I] (which may take the next unit
// with it: Units is set to the units consumed).
int TextExtra(WStringView text, size_t i, size_t& units) {
  WChar c = text[i];
  units = 1;
  if (c < 256) return kChars.textEscape[c];
  if (IsHighSurrogate(c)) {
    if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) units = 2;
    return 10 - int(units);  // "&#x01F600;", or "&#x00FFFD;" for a lone one
  }
  if (IsLowSurrogate(c)) return 9;  // lone: "&#x00FFFD;"
  if (InPlainRange(c)) return 0;
  if (const THtmlEntity* e = THtEntityReverseDictionary::Lookup(c)) return int(e->Name.size()) + 1;
  return 0;
}

WString EncodeAttr(WStringView text, int extra, bool xml) {
  if (extra < 0) extra = EncodedExtraLength(text);
  if (extra == 0) return WString(text);
  WString out;
  out.reserve(text.size() + size_t(extra));
  for (WChar c : text) {
    if (c >= 256 || kChars.attrEscape[c] == 0) {
      out += c;
      continue;
    }
    switch (c) {
      case u'\n': out += u"&#xA;"; break;
      case u'"': out += u"&quot;"; break;
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case 0xA0: out += xml ? u"&#160;" : u"&nbsp;"; break;
      default:  // U+0000-U+0009
        out += u"&#";
        out += WChar(u'0' + c);
        out += u';';
        break;
    }
  }
  return out;
}

}  // namespace

WString HTMLEncode(WStringView text) {
  size_t extra = 0;
  for (size_t i = 0, units; i < text.size(); i += units) extra += size_t(TextExtra(text, i, units));
  if (extra == 0) return WString(text);
  WString out;
  out.reserve(text.size() + extra);
  for (size_t i = 0; i < text.size(); ++i) {
    WChar c = text[i];
    if (c < 256) {
      switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case 0xA0: out += u"&nbsp;"; break;
        default:
          if (c <= 8) {
            out += u"&#";
            out += WChar(u'0' + c);
            out += u';';
          } else {
            out += c;
          }
      }
      continue;
    }
    if (IsHighSurrogate(c)) {
      if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        AppendHexRef(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00));
        ++i;
      } else {
        AppendHexRef(out, 0xFFFD);
      }
      continue;
    }
    if (IsLowSurrogate(c)) {
      AppendHexRef(out, 0xFFFD);
      continue;
    }
    const THtmlEntity* e = InPlainRange(c) ? nullptr : THtEntityReverseDictionary::Lookup(c);
    if (e) {
      out += u'&';
      out += e->Name;
      out += u';';
    } else {
      out += c;
    }
  }
  return out;
}

WString HTMLEncodeAttr(WStringView text, int extra) { return EncodeAttr(text, extra, false); }

WString XMLEncodeAttr(WStringView text, int extra) { return EncodeAttr(text, extra, true); }

int EncodedExtraLength(WStringView text) {
  int extra = 0;
  for (WChar c : text)
    if (c < 256) extra += kChars.attrEscape[c];
  return extra;
}

}  // namespace ht
