#include "base/htutils_crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ht {

// ---------------------------------------------------------------------------
// CRC-32. Long buffers are folded with carry-less multiplication where the
// processor has it; the rest goes through slicing by 8: table k maps a byte
// to its CRC after k further zero bytes, so eight input bytes are folded with
// eight lookups.
// ---------------------------------------------------------------------------

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n)
    for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

inline uint32_t LoadLE32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

uint32_t Crc32Slicing(const uint8_t* p, size_t size, uint32_t crc) {
  while (size >= 8) {
    uint32_t a = LoadLE32(p) ^ crc;
    uint32_t b = LoadLE32(p + 4);
    crc = kCrc[7][a & 0xFF] ^ kCrc[6][(a >> 8) & 0xFF] ^ kCrc[5][(a >> 16) & 0xFF] ^
          kCrc[4][a >> 24] ^ kCrc[3][b & 0xFF] ^ kCrc[2][(b >> 8) & 0xFF] ^
          kCrc[1][(b >> 16) & 0xFF] ^ kCrc[0][b >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = (crc >> 8) ^ kCrc[0][(crc ^ *p++) & 0xFF];
  return crc;
}

#if defined(__x86_64__)

// Folding constants, derived here rather than copied: x^n mod P for the
// normal polynomial $104C11DB7, bit-reflected and shifted left by one so that
// products line up with the reflected data; Barrett's quotient x^64 div P and
// P itself, both reflected over 33 bits.
constexpr uint64_t XPowModP(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  return r;
}

constexpr uint64_t Reflect(uint64_t v, int bits) {
  uint64_t r = 0;
  for (int i = 0; i < bits; ++i)
    if (v & (uint64_t(1) << i)) r |= uint64_t(1) << (bits - 1 - i);
  return r;
}

constexpr uint64_t FoldConstant(int n) { return Reflect(XPowModP(n), 32) << 1; }

constexpr uint64_t BarrettQuotient() {
  // Polynomial division of x^64 by P.
  uint64_t q = 0, rem = 0;
  for (int bit = 64; bit >= 0; --bit) {
    rem = (rem << 1) | (bit == 64 ? 1 : 0);
    if (rem & 0x100000000ull) {
      rem ^= 0x104C11DB7ull;
      q |= uint64_t(1) << bit;
    }
  }
  return q;
}

constexpr uint64_t kFold512Lo = FoldConstant(4 * 128 + 32), kFold512Hi = FoldConstant(4 * 128 - 32);
constexpr uint64_t kFold128Lo = FoldConstant(128 + 32), kFold128Hi = FoldConstant(128 - 32);
constexpr uint64_t kFold64 = FoldConstant(64);
constexpr uint64_t kBarrettMu = Reflect(BarrettQuotient(), 33);
constexpr uint64_t kPolyReflected = Reflect(0x104C11DB7ull, 33);

static_assert(kPolyReflected == 0x1DB710641ull && kBarrettMu == 0x1F7011641ull && kFold64 == 0x163CD6124ull);

// One fold of State over 128 bits + the distance of K into Next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i state, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(state, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(state, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// CRC of the first Size & ~15 bytes (Size >= 64); the caller does the rest.
__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32Clmul(const uint8_t* p, size_t size,
                                                             uint32_t crc) {
  auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  // Four independent lanes, each folded 512 bits forward per round.
  __m128i a = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
  __m128i b = load(p + 16), c = load(p + 32), d = load(p + 48);
  p += 64;
  size -= 64;
  const __m128i k512 = _mm_set_epi64x(int64_t(kFold512Hi), int64_t(kFold512Lo));
  while (size >= 64) {
    a = Fold(a, k512, load(p));
    b = Fold(b, k512, load(p + 16));
    c = Fold(c, k512, load(p + 32));
    d = Fold(d, k512, load(p + 48));
    p += 64;
    size -= 64;
  }
  // Merge the lanes, then take the remaining whole 16-byte blocks.
  const __m128i k128 = _mm_set_epi64x(int64_t(kFold128Hi), int64_t(kFold128Lo));
  a = Fold(a, k128, b);
  a = Fold(a, k128, c);
  a = Fold(a, k128, d);
  while (size >= 16) {
    a = Fold(a, k128, load(p));
    p += 16;
    size -= 16;
  }
  // 128 -> 64 bits.
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  a = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, k128, 0x10));
  // 64 -> 32 bits (in the upper half of the low quadword).
  __m128i top = _mm_srli_si128(a, 4);
  a = _mm_clmulepi64_si128(_mm_and_si128(a, mask32), _mm_cvtsi64_si128(int64_t(kFold64)), 0x00);
  a = _mm_xor_si128(a, top);
  // Barrett reduction.
  const __m128i barrett = _mm_set_epi64x(int64_t(kBarrettMu), int64_t(kPolyReflected));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(a, mask32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
  return uint32_t(_mm_extract_epi32(_mm_xor_si128(a, t), 1));
}

bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

uint32_t CalcCrc32(const void* data, size_t size, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p) return crc;
#if defined(__x86_64__)
  if (size >= 64 && HasClmul()) {
    crc = Crc32Clmul(p, size, crc);
    p += size & ~size_t(15);
    size &= 15;
  }
#endif
  return Crc32Slicing(p, size, crc);
}

uint32_t CalcStrCrc32(const char* s) {
  if (!s) return 0xFFFFFFFFu;
  return CalcCrc32(s, std::strlen(s));
}
}  // namespace ht
