#include "markup/htmlpars_entities.h"

#include <algorithm>
#include <string_view>

#include "base/htdictionary.h"

namespace ht {

namespace {

#include "markup/htmlpars_entities.inc"

// Characters that the escapers replace, with the number of characters each
// replacement adds.
struct TEscapeTables {
  uint8_t textEscape[256] = {};
  uint8_t attrEscape[256] = {};
};

constexpr TEscapeTables MakeEscapeTables() {
  TEscapeTables t;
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

constexpr TEscapeTables kEscapeChars = MakeEscapeTables();

constexpr int HexValue(WChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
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

// Open addressing over the names: a slot holds a table index + 1, 0 when
// free. Twice the slots the more than 2,000 names need, so that probes stay
// short.
constexpr size_t kNameSlots = 8192;
static_assert(kNameSlots >= 2 * size_t(kHtmlEntityCount));

// FNV-1a over the name's characters.
inline uint32_t NameHash(const WChar* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Both dictionaries, built on first use from the constant table.
struct TEntityDictionaries {
  uint16_t byName[kNameSlots] = {};
  THtIdPointerDictionary<const THtmlEntity> byUnit{kHtmlEntityCount};

  TEntityDictionaries() {
    for (const THtmlEntity& e : kHtmlEntities) {
      const size_t index = size_t(&e - kHtmlEntities);
      size_t slot = NameHash(e.Name.data(), e.Name.size()) & (kNameSlots - 1);
      while (byName[slot] != 0) slot = (slot + 1) & (kNameSlots - 1);
      byName[slot] = uint16_t(index + 1);
      // The first name in table order is the one written. References of two
      // code points and characters beyond one unit are never written by name.
      if (e.CodePoint2 != 0 || e.CodePoint > 0xFFFF || InPlainRange(e.CodePoint)) continue;
      if (byUnit.FindIndex(int32_t(e.CodePoint)) < 0) byUnit.SetValue(int32_t(e.CodePoint), &e);
    }
  }

  const THtmlEntity* Find(const WChar* p, size_t n) const {
    for (size_t slot = NameHash(p, n) & (kNameSlots - 1); byName[slot] != 0; slot = (slot + 1) & (kNameSlots - 1)) {
      const THtmlEntity& e = kHtmlEntities[byName[slot] - 1];
      if (e.Name.size() == n && std::equal(p, p + n, e.Name.data())) return &e;
    }
    return nullptr;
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
  return EntityDictionaries().Find(buffer, length);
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
    WChar fast = 0;
    if (len == 2 && p[1] == u't')
      fast = p[0] == u'l' ? u'<' : p[0] == u'g' ? u'>' : WChar(0);
    else if (len == 3 && p[0] == u'a' && p[1] == u'm' && p[2] == u'p')
      fast = u'&';
    else if (len == 4 && p[0] == u'q' && p[1] == u'u' && p[2] == u'o' && p[3] == u't')
      fast = u'"';
    else if (len == 4 && p[0] == u'n' && p[1] == u'b' && p[2] == u's' && p[3] == u'p')
      fast = 0xA0;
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
  const WChar* amp = std::find(p, end, u'&');
  if (amp == end) return WString(text);
  WString out(p, amp);
  while (amp < end) {
    size_t n = DecodeCharacterReference(amp, end, inValue, out);
    if (n == 0) {
      out += u'&';
      n = 1;
    }
    p = amp + n;
    amp = std::find(p, end, u'&');
    out.append(p, amp);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Escaping
// ---------------------------------------------------------------------------

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";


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
  if (c < 256) return kEscapeChars.textEscape[c];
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
    if (c >= 256 || kEscapeChars.attrEscape[c] == 0) {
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
    if (c < 256) extra += kEscapeChars.attrEscape[c];
  return extra;
}

}  // namespace ht
