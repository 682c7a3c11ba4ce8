// Character scans of the CSS tokenizer, shared by its inline fast path and
// the rest of it. Where SSE2 is there (always on x86-64) they look at eight
// characters at a time: identifiers, strings, comments and addresses are
// mostly longer than a few characters, and a loop per character costs a
// mispredicted exit per token. They never read before P or from E on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/htutils_base.h"
#include "css/htmlcss_types.h"

namespace ht::cssscan {

// Identifier characters: "-", digits, letters, "\", "_" and everything above
// U+00FF (U+0080..U+00FF are not).
constexpr std::array<bool, 256> MakeIdentTable() {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  t['-'] = t['_'] = true;
  return t;
}
// Identifier characters other than the backslash, which starts an escape.
inline constexpr std::array<bool, 256> kIdentPlain = MakeIdentTable();

inline bool IsPlainIdentChar(WChar c) { return c > 0xFF || kIdentPlain[c]; }
inline bool IsDigit(WChar c) { return c >= u'0' && c <= u'9'; }

#if defined(__SSE2__)
inline __m128i Load8(const WChar* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
inline __m128i Splat(WChar C) { return _mm_set1_epi16(short(C)); }
// Lanes whose unit lies in [Lo, Lo + N).
inline __m128i InRange(__m128i V, WChar Lo, WChar N) {
  return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(V, Splat(Lo)), Splat(WChar(N - 1))), _mm_setzero_si128());
}
// The index of the first set lane of a comparison (two mask bits per lane);
// Bits is not 0.
inline size_t FirstLane(unsigned Bits) { return size_t(__builtin_ctz(Bits)) >> 1; }
#endif

// The first character at or after P that is no plain identifier character.
[[gnu::always_inline]] inline const WChar* SkipIdentChars(const WChar* P, const WChar* E) {
#if defined(__SSE2__)
  // Most identifiers (property names, keywords) are lower-case letters and
  // "-", tested first with fewer operations; the first other character
  // ends the identifier unless it is an identifier character of another
  // kind, from which the full test goes on.
  for (; E - P >= 8; P += 8) {
    const __m128i v = Load8(P);
    const __m128i plain = _mm_or_si128(InRange(v, u'a', 26), _mm_cmpeq_epi16(v, Splat(u'-')));
    const unsigned other = unsigned(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
    if (other) {
      P += FirstLane(other);
      if (!IsPlainIdentChar(*P)) return P;
      break;
    }
  }
  for (; E - P >= 8; P += 8) {
    const __m128i v = Load8(P);
    // Units up to U+00FF that are no identifier character stop the scan.
    const __m128i low = _mm_cmpeq_epi16(_mm_srli_epi16(v, 8), _mm_setzero_si128());
    const __m128i letter = InRange(_mm_or_si128(v, Splat(0x20)), u'a', 26);
    const __m128i other = _mm_or_si128(_mm_cmpeq_epi16(v, Splat(u'-')), _mm_cmpeq_epi16(v, Splat(u'_')));
    const __m128i ok = _mm_or_si128(_mm_or_si128(letter, InRange(v, u'0', 10)), other);
    const unsigned stop = unsigned(_mm_movemask_epi8(_mm_andnot_si128(ok, low)));
    if (stop) return P + FirstLane(stop);
  }
#endif
  while (P < E && IsPlainIdentChar(*P)) ++P;
  return P;
}

// The first of A, B, C and U+0000 at or after P; E when there is none.
inline const WChar* FindStop(const WChar* P, const WChar* E, WChar A, WChar B, WChar C) {
#if defined(__SSE2__)
  for (; E - P >= 8; P += 8) {
    const __m128i v = Load8(P);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, Splat(A)), _mm_cmpeq_epi16(v, Splat(B))),
                                     _mm_or_si128(_mm_cmpeq_epi16(v, Splat(C)), _mm_cmpeq_epi16(v, _mm_setzero_si128())));
    const unsigned bits = unsigned(_mm_movemask_epi8(hit));
    if (bits) return P + FirstLane(bits);
  }
#endif
  while (P < E && *P != A && *P != B && *P != C && *P != 0) ++P;
  return P;
}

// How a token starting with an ASCII character is read: kSlow by the
// general path, kBlank, kWord (a letter or "_"), kDigit, kMinus and kDot
// after a look at the next character, kHash ("#") and kQuote (either quote)
// when no escape follows, kSingle + the token type for the characters that
// are a token of their own.
enum : uint8_t { kSlow, kBlank, kWord, kDigit, kMinus, kDot, kHash, kQuote, kSingle = 0x40 };
constexpr std::array<uint8_t, 128> MakeStartTable() {
  std::array<uint8_t, 128> t{};
  // Every other character below U+0080 is a delimiter of its own (control
  // characters other than the blanks included).
  for (int c = 1; c < 128; ++c) t[c] = kSingle + uint8_t(TCSSTokenType::ctDelimiter);
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  for (int c : {'/', '@', '\\'}) t[c] = kSlow;
  t['#'] = kHash;
  t['"'] = t['\''] = kQuote;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kWord;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kWord;
  t['_'] = kWord;
  t['-'] = kMinus;
  t['.'] = kDot;
  for (int c : {'\t', '\n', '\r', ' '}) t[c] = kBlank;
  t['('] = kSingle + uint8_t(TCSSTokenType::ctOpenPar);
  t[')'] = kSingle + uint8_t(TCSSTokenType::ctClosePar);
  t[','] = kSingle + uint8_t(TCSSTokenType::ctComma);
  t[':'] = kSingle + uint8_t(TCSSTokenType::ctColon);
  t[';'] = kSingle + uint8_t(TCSSTokenType::ctSemicolon);
  t['['] = kSingle + uint8_t(TCSSTokenType::ctOpenBr);
  t[']'] = kSingle + uint8_t(TCSSTokenType::ctCloseBr);
  t['{'] = kSingle + uint8_t(TCSSTokenType::ctBlockStart);
  t['}'] = kSingle + uint8_t(TCSSTokenType::ctBlockEnd);
  return t;
}
inline constexpr std::array<uint8_t, 128> kStart = MakeStartTable();

// The first character at or after P that is no white space (U+0001..U+0020).
inline const WChar* SkipBlanks(const WChar* P, const WChar* E) {
  while (P < E && *P <= 0x20 && *P != 0) ++P;
  return P;
}
// The same in a text that ends in U+0000 (as a scanner's text does), which
// stops the scan without a test for the end.
inline const WChar* SkipBlanksToNul(const WChar* P) {
  while (WChar(*P - 1) < 0x20) ++P;
  return P;
}

}  // namespace ht::cssscan
