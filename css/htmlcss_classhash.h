// The hash of a class name as the sheets' maps file it (RSHash of the name
// with ASCII capitals lower-cased), eight characters at a time, and the
// common path of TCSSSelector::ShareClass, inline in the selector parser.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/htutils_ascii.h"
#include "css/htmlcss_selectors.h"

namespace ht {
namespace cssclasshash {

// RSHash in closed form. With a(j) = 63689 * 378551^j the hash of
// c(0) ... c(n-1) is the sum of c(i) * a(i+1) * ... * a(n-1). Every a(j) is
// odd, so the products Q(k) = a(0) * ... * a(k-1) can be divided by modulo
// 2^32: the hash is Q(n) * (the sum of c(i) / Q(i+1)). The terms of that
// sum do not depend on each other, which lets eight characters be taken at
// a time, where the hash's own definition needs one multiplication after
// the other.
inline constexpr size_t kTableChars = 64;

constexpr uint32_t OddInverse(uint32_t A) {
  uint32_t x = A;  // right in the lowest 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - A * x;
  return x;
}

struct TRSHashTables {
  uint32_t Prefix[kTableChars + 1];  // Q(k)
  uint32_t Inverse[kTableChars];     // 1 / Q(i + 1)
  // The same split into 16-bit halves for SSE2's 16-bit products.
  alignas(16) uint16_t InverseLow[kTableChars];
  alignas(16) uint16_t InverseHigh[kTableChars];
};

inline constexpr TRSHashTables kRSHash = [] {
  TRSHashTables t{};
  uint32_t q = 1, a = 63689;
  t.Prefix[0] = 1;
  for (size_t k = 1; k <= kTableChars; ++k) {
    q *= a;
    a *= 378551u;
    t.Prefix[k] = q;
    const uint32_t inverse = OddInverse(q);
    t.Inverse[k - 1] = inverse;
    t.InverseLow[k - 1] = uint16_t(inverse);
    t.InverseHigh[k - 1] = uint16_t(inverse >> 16);
  }
  return t;
}();

#if defined(__SSE2__)
// Lane masks for characters counted twice: from kKeepFrom + 8 - K, the
// first K lanes are cleared. A cleared character adds nothing to the hash
// and is no capital.
alignas(16) inline constexpr uint16_t kKeepFrom[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Adds the terms of the eight characters C, ASCII capitals lower-cased, at
// the positions whose inverse halves are Lo and Hi to Acc, and marks
// capitals among them in Caps.
inline void AddClassTerms(__m128i C, __m128i Lo, __m128i Hi, __m128i& Acc, __m128i& Caps) {
  const __m128i fromA = _mm_sub_epi16(C, _mm_set1_epi16(short(u'A')));
  const __m128i capital = _mm_cmpeq_epi16(_mm_subs_epu16(fromA, _mm_set1_epi16(25)), _mm_setzero_si128());
  Caps = _mm_or_si128(Caps, capital);
  C = _mm_add_epi16(C, _mm_and_si128(capital, _mm_set1_epi16(0x20)));
  // c * inverse modulo 2^32 lane by lane: the low half of the product
  // and, modulo 2^16, its high half.
  const __m128i low = _mm_mullo_epi16(C, Lo);
  const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(C, Lo), _mm_mullo_epi16(C, Hi));
  Acc = _mm_add_epi32(Acc, _mm_unpacklo_epi16(low, high));
  Acc = _mm_add_epi32(Acc, _mm_unpackhi_epi16(low, high));
}

inline __m128i Load8(const uint16_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
inline __m128i Load4(const void* P) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P)); }
#endif

// RSHash of [P, P + N) with ASCII capitals lower-cased, N at most
// kTableChars; Capitals tells whether a character is an ASCII capital.
[[gnu::always_inline]] inline uint32_t ClassHash(const WChar* P, size_t N, bool& Capitals) {
  uint32_t sum = 0;
  size_t i = 0;
  bool capitals = false;
#if defined(__SSE2__)
  if (N >= 4) {
    __m128i acc = _mm_setzero_si128(), caps = _mm_setzero_si128();
    const uint16_t* lowTable = kRSHash.InverseLow;
    const uint16_t* highTable = kRSHash.InverseHigh;
    if (N >= 8) {
      for (; i + 8 <= N; i += 8)
        AddClassTerms(Load8(reinterpret_cast<const uint16_t*>(P) + i), Load8(lowTable + i), Load8(highTable + i),
                      acc, caps);
      if (i < N) {
        // The last eight characters, without those counted already.
        const size_t from = N - 8;
        const __m128i c =
            _mm_and_si128(Load8(reinterpret_cast<const uint16_t*>(P) + from), Load8(kKeepFrom + 8 - (i - from)));
        AddClassTerms(c, Load8(lowTable + from), Load8(highTable + from), acc, caps);
      }
    } else {
      // The first four characters and the last four, without those of the
      // last four that the first four hold.
      const size_t from = N - 4;
      const __m128i keep = _mm_unpacklo_epi64(_mm_set1_epi32(-1), Load4(kKeepFrom + 8 - (4 - from)));
      const __m128i c = _mm_and_si128(_mm_unpacklo_epi64(Load4(P), Load4(P + from)), keep);
      AddClassTerms(c, _mm_unpacklo_epi64(Load4(lowTable), Load4(lowTable + from)),
                    _mm_unpacklo_epi64(Load4(highTable), Load4(highTable + from)), acc, caps);
    }
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    Capitals = _mm_movemask_epi8(caps) != 0;
    return kRSHash.Prefix[N] * uint32_t(_mm_cvtsi128_si32(acc));
  }
#endif
  for (; i < N; ++i) {
    uint32_t c = P[i];
    const bool capital = c - u'A' < 26u;
    c += capital ? 0x20 : 0;
    sum += c * kRSHash.Inverse[i];
    capitals |= capital;
  }
  Capitals = capitals;
  return kRSHash.Prefix[N] * sum;
}

static_assert(OddInverse(63689u) * 63689u == 1u);

}  // namespace cssclasshash

namespace cssclasshash {

// ShareClass's way for a name with capitals whose hash (of the name
// lower-cased) is known: the lower-cased name is kept by Store, beside the
// source text, and the record is a view of it.
[[gnu::noinline]] inline void ShareLoweredClass(TCSSSelector& S, WStringView Name, uint32_t Hash,
                                                TCSSTextStore& Store) {
  const size_t n = Name.size();
  WChar* lower = Store.Room(n);
  for (size_t i = 0; i < n; ++i) lower[i] = AsciiLower(Name[i]);
  TCSSClassRec& rec = S.Classes.emplace_back(&S);
  rec.Hash = Hash;
  rec.Name.SetViewOverView(lower, n);  // a new record's name has nothing to give back
}

}  // namespace cssclasshash

// TCSSSelector::ShareClass, inline: a name of plain characters without
// capitals (nearly every class name) stays a view, with its hash, and one
// with capitals becomes a view of its lower-cased copy in Store (a
// framework written in camel case names its classes so); any other goes
// the general way (then false: the name may have a text of its own).
[[gnu::always_inline]] inline bool ShareClassInline(TCSSSelector& S, WStringView Name, TCSSTextStore* Store) {
  const size_t n = Name.size();
  if (n - 1 < cssclasshash::kTableChars && Name.front() > 0x20 && Name.back() > 0x20) [[likely]] {
    bool capitals = false;
    const uint32_t h = cssclasshash::ClassHash(Name.data(), n, capitals);
    if (!capitals) [[likely]] {
      TCSSClassRec& rec = S.Classes.emplace_back(&S);
      rec.Hash = h;
      rec.Name.SetViewOverView(Name.data(), n);  // a new record's name has nothing to give back
      return true;
    }
    if (Store) {
      cssclasshash::ShareLoweredClass(S, Name, h, *Store);
      return true;
    }
  }
  S.ShareClass(Name, Store);
  return false;
}

}  // namespace ht
