// Character classes and searches shared by the tokenizer's readers.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/htutils_base.h"

namespace ht::tokscan {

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
  return t;
}

inline constexpr TCharTables kChars = MakeCharTables();

inline uint8_t ClassOf(WChar c, bool inTag) {
  return c < 256 ? (inTag ? kChars.inside[c] : kChars.outside[c]) : uint8_t(ccOther);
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
  // Sixteen characters a round: the two halves' matches packed to one mask.
  while (end - p >= 16) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i m0 = _mm_or_si128(_mm_cmpeq_epi16(v0, va), _mm_cmpeq_epi16(v0, vb));
    const __m128i m1 = _mm_or_si128(_mm_cmpeq_epi16(v1, va), _mm_cmpeq_epi16(v1, vb));
    const int mask = _mm_movemask_epi8(_mm_packs_epi16(m0, m1));
    if (mask) return p + __builtin_ctz(unsigned(mask));
    p += 16;
  }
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

// Where a tag name whose first character was read ends: at a character
// that cannot continue it, or at a "/" before ">".
inline const WChar* TagNameEnd(const WChar* p, const WChar* end) {
#if defined(__SSE2__)
  // Eight characters a round: every character from "A" up continues a
  // name, so the candidates are those up to "@"; each is then decided as
  // below (a digit or a sign that continues a name, or a "/" not before
  // ">", does not end it).
  const __m128i last = _mm_set1_epi16(u'@');
  while (end - p >= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, last), _mm_setzero_si128())));
    while (mask) {
      const unsigned bit = unsigned(__builtin_ctz(mask));
      const WChar* q = p + (bit >> 1);
      if (!kChars.tagName[*q] && (*q != u'/' || (q + 1 < end && q[1] == u'>'))) return q;
      mask &= ~(3u << bit);  // both bytes of the character
    }
    p += 8;
  }
#endif
  for (; p < end; ++p) {
    const WChar c = *p;
    if (c >= 256 || kChars.tagName[c]) continue;
    if (c == u'/' && (p + 1 >= end || p[1] != u'>')) continue;
    break;
  }
  return p;
}

// Where an attribute name (also an end tag's name) whose first character
// was read ends: at a blank, quote, "<", ">", "=", U+0000, or a "/" before
// ">".
inline const WChar* AttrNameEnd(const WChar* p, const WChar* end) {
#if defined(__SSE2__)
  // Eight characters a round: the candidates are the characters up to
  // U+0020 and the six signs that may end a name; each is then decided as
  // below (a control character other than a blank or U+0000, or a "/" not
  // before ">", continues the name).
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i dquote = _mm_set1_epi16(u'"'), squote = _mm_set1_epi16(u'\''), less = _mm_set1_epi16(u'<'),
                greater = _mm_set1_epi16(u'>'), equals = _mm_set1_epi16(u'='), slash = _mm_set1_epi16(u'/');
  while (end - p >= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_cmpeq_epi16(_mm_subs_epu16(v, space), _mm_setzero_si128());
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, dquote), _mm_cmpeq_epi16(v, squote)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, less), _mm_cmpeq_epi16(v, greater)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, equals), _mm_cmpeq_epi16(v, slash)));
    unsigned mask = unsigned(_mm_movemask_epi8(m));
    while (mask) {
      const unsigned bit = unsigned(__builtin_ctz(mask));
      const WChar* q = p + (bit >> 1);
      if (*q == u'/') {
        if (q + 1 < end && q[1] == u'>') return q;
      } else if (kChars.attrStop[*q]) {
        return q;
      }
      mask &= ~(3u << bit);  // both bytes of the character
    }
    p += 8;
  }
#endif
  for (; p < end; ++p) {
    const WChar c = *p;
    if (c >= 256 || !kChars.attrStop[c]) {
      if (c == u'/' && p + 1 < end && p[1] == u'>') break;
      continue;
    }
    break;
  }
  return p;
}

inline const WChar* SkipBlanks(const WChar* p, const WChar* end) {
  while (p < end && *p <= 0x20) ++p;
  return p;
}

inline bool IsBlankClass(WChar c) { return c < 256 && kChars.inside[c] == ccBlank; }

}  // namespace ht::tokscan
