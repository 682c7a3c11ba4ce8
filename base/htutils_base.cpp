#include "base/htutils_base.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

namespace {

// Decodes one sequence that starts with a byte of 0x80 or above at P into W;
// returns the byte after it. Ill-formed and truncated sequences become one
// U+FFFD for the bytes read. The general case, out of the decoding loop.
[[gnu::noinline]] const unsigned char* DecodeUtf8General(const unsigned char* p, const unsigned char* end,
                                                          WChar*& w) {
  const unsigned c = *p;
  int extra;
  uint32_t cp;
  uint32_t min;
  if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; min = 0x10000; }
  else { *w++ = 0xFFFD; return p + 1; }
  const unsigned char* q = p + 1;
  int i = 0;
  for (; i < extra && q < end && (*q & 0xC0) == 0x80; ++i, ++q) cp = (cp << 6) | (*q & 0x3F);
  if (i < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // A truncated or ill-formed sequence: one replacement for the bytes read.
    *w++ = 0xFFFD;
    return (q == p + 1) ? p + 1 : q;
  }
  if (cp >= 0x10000) {
    cp -= 0x10000;
    *w++ = WChar(0xD800 + (cp >> 10));
    *w++ = WChar(0xDC00 + (cp & 0x3FF));
  } else {
    *w++ = WChar(cp);
  }
  return q;
}

// As DecodeUtf8General, with the usual two- and three-byte sequences
// checked whole in the loop itself.
inline const unsigned char* DecodeUtf8Sequence(const unsigned char* p, const unsigned char* end, WChar*& w) {
  const unsigned c = *p;
  if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
    *w++ = WChar(((c & 0x1F) << 6) | (p[1] & 0x3F));
    return p + 2;
  }
  if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
    const uint32_t cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
      *w++ = WChar(cp);
      return p + 3;
    }
  }
  return DecodeUtf8General(p, end, w);
}

}  // namespace

WString Utf8ToWide(std::string_view s) {
  // A UTF-8 text never has more UTF-16 units than bytes: the result is
  // reserved once. Units are decoded into a small buffer that stays in the
  // cache and appended from there, so the result is written once, not
  // zeroed first by a resize.
  WString out;
  out.reserve(s.size());
  constexpr size_t kChunk = 2048;
  WChar buf[kChunk + 16];  // a block store may run 16 units past kChunk
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    WChar* w = buf;
    while (p < end && w < buf + kChunk) {
#if defined(__SSE2__)
      // Thirty-two bytes at a time while they are all ASCII: the common
      // case of long runs of markup and text costs one test per round.
      while (end - p >= 32 && w <= buf + kChunk - 32) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        if (_mm_movemask_epi8(_mm_or_si128(v0, v1)) != 0) break;
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v0, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v0, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 16), _mm_unpacklo_epi8(v1, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 24), _mm_unpackhi_epi8(v1, zero));
        w += 32;
        p += 32;
      }
      // The rounds below need a byte to read and room before the chunk's
      // end.
      if (p == end || w >= buf + kChunk) break;
      // Sixteen bytes at a time: all of them are widened and stored, and the
      // ASCII ones before the first other byte are kept.
      if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, zero));
        const unsigned mask = unsigned(_mm_movemask_epi8(v));
        if (mask == 0) {
          w += 16;
          p += 16;
          continue;
        }
        const unsigned ascii = unsigned(__builtin_ctz(mask));
        w += ascii;
        p += ascii;
        // A run of multi-byte sequences (a word in another script) is
        // decoded before the next block is tried.
        do {
          p = DecodeUtf8Sequence(p, end, w);
        } while (p < end && *p >= 0x80 && w < buf + kChunk);
        continue;
      }
#endif
      if (*p < 0x80) {
        *w++ = WChar(*p++);
        continue;
      }
      p = DecodeUtf8Sequence(p, end, w);
    }
    out.append(buf, size_t(w - buf));
  }
  // Text beyond ASCII has fewer units than bytes (a third of them for most
  // East Asian text): a long result gives back the room it did not use
  // rather than carry it for as long as it lives.
  if (out.capacity() > 16 * 1024 && out.capacity() - out.size() > out.size() / 4) out.shrink_to_fit();
  return out;
}

std::string WideToUtf8(WStringView s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // lone surrogate
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// An integral double as an integer of type I: saturated beyond its range,
// 0 for NaN (a plain conversion would be undefined there).
template <class I>
I SaturatingCast(double v) {
  // Both limits are powers of two, so the bounds are exact doubles.
  constexpr double kUpper = -double(std::numeric_limits<I>::min());  // 2^(bits-1)
  if (v >= kUpper) return std::numeric_limits<I>::max();
  if (v < -kUpper) return std::numeric_limits<I>::min();
  if (v != v) return 0;
  return static_cast<I>(v);
}

}  // namespace

int64_t RoundEven(double x) {
  // nearbyint honours the current rounding mode, which the engine never
  // changes from round-to-nearest-even.
  return SaturatingCast<int64_t>(std::nearbyint(x));
}

int32_t RoundHalfAwayFromZero(double x) {
  return SaturatingCast<int32_t>(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

int64_t Trunc(double x) { return SaturatingCast<int64_t>(std::trunc(x)); }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t num = int64_t(a) * int64_t(b);
  int64_t q = num / c;
  int64_t r = num % c;
  // Round half away from zero: compare twice the remainder with the divisor.
  int64_t twice = r < 0 ? -2 * r : 2 * r;
  int64_t absc = c < 0 ? -int64_t(c) : int64_t(c);
  if (twice >= absc) q += ((num < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(q);
}

}  // namespace ht
