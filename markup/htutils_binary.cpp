#include "markup/htutils_binary.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <mutex>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ht {

// ---------------------------------------------------------------------------
// 32-bit words
// ---------------------------------------------------------------------------

uint32_t FillDWords(uint32_t value, uint32_t* dest, ptrdiff_t count) {
  if (dest && count > 0) std::fill_n(dest, count, value);
  return value;
}

bool AnyDWordDiffers(const uint32_t* p, uint32_t value, ptrdiff_t count) {
  if (!p || count < 1) return false;
  // Blocks of 16 words folded with OR, so the compiler vectorises the test.
  while (count >= 16) {
    uint32_t diff = 0;
    for (int i = 0; i < 16; ++i) diff |= p[i] ^ value;
    if (diff) return true;
    p += 16;
    count -= 16;
  }
  for (ptrdiff_t i = 0; i < count; ++i)
    if (p[i] != value) return true;
  return false;
}

bool CPUSupportsSSE42() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("sse4.2");
#else
  return false;
#endif
}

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

// ---------------------------------------------------------------------------
// TPointerStream
// ---------------------------------------------------------------------------

int64_t TPointerStream::Write(const void* buffer, int64_t count) {
  if (count < 1 || position_ < 0) return 0;
  if (position_ > size_ || count > size_ - position_) HtRaise<EStreamError>("Memory Stream Error");
  std::memcpy(static_cast<uint8_t*>(memory_) + position_, buffer, size_t(count));
  position_ += count;
  return count;
}

// ---------------------------------------------------------------------------
// Base64
// ---------------------------------------------------------------------------

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: encoding looks up two
// characters at a time.
struct PairTable {
  char c[4096][2];
};

constexpr PairTable MakePairTable() {
  PairTable t{};
  for (int i = 0; i < 4096; ++i) {
    t.c[i][0] = kAlphabet[i >> 6];
    t.c[i][1] = kAlphabet[i & 63];
  }
  return t;
}

constexpr PairTable kPairs = MakePairTable();

// Decode table: 0..63 for the alphabet, kPad for '=', kSkip for the rest.
constexpr uint8_t kPad = 64;
constexpr uint8_t kSkip = 255;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kSkip;
  for (int i = 0; i < 64; ++i) t[uint8_t(kAlphabet[i])] = uint8_t(i);
  t['='] = kPad;
  return t;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

constexpr size_t EncodedLength(size_t n) { return (n + 2) / 3 * 4; }

// Encodes N bytes into Out, which has room for EncodedLength(N) characters;
// the last group is padded. Returns the end of the output.
char* EncodeBlock(const uint8_t* in, size_t n, char* out) {
  // Six input bytes at a time from one 8-byte load (so at least eight must remain).
  while (n >= 8) {
    uint64_t v;
    std::memcpy(&v, in, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(out, kPairs.c[(v >> 52) & 0xFFF], 2);
    std::memcpy(out + 2, kPairs.c[(v >> 40) & 0xFFF], 2);
    std::memcpy(out + 4, kPairs.c[(v >> 28) & 0xFFF], 2);
    std::memcpy(out + 6, kPairs.c[(v >> 16) & 0xFFF], 2);
    in += 6;
    n -= 6;
    out += 8;
  }
  while (n >= 3) {
    uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
    std::memcpy(out, kPairs.c[v >> 12], 2);
    std::memcpy(out + 2, kPairs.c[v & 0xFFF], 2);
    in += 3;
    n -= 3;
    out += 4;
  }
  if (n == 2) {
    out[0] = kAlphabet[in[0] >> 2];
    out[1] = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
    out[2] = kAlphabet[(in[1] & 15) << 2];
    out[3] = '=';
    out += 4;
  } else if (n == 1) {
    out[0] = kAlphabet[in[0] >> 2];
    out[1] = kAlphabet[(in[0] & 3) << 4];
    out[2] = '=';
    out[3] = '=';
    out += 4;
  }
  return out;
}

std::string EncodeToString(const void* p, size_t n) {
  std::string out;
  if (!p || n == 0) return out;
  out.resize(EncodedLength(n));
  EncodeBlock(static_cast<const uint8_t*>(p), n, out.data());
  return out;
}

// Tolerant decoder that can be fed text in chunks: characters outside the
// alphabet are dropped, the rest grouped by four across chunk boundaries.
class Base64Decoder {
 public:
  // Decodes In[0..n) into Out, which has room for MaxOutput(n) bytes.
  // Returns the end of the output.
  uint8_t* Feed(const char* in, size_t n, uint8_t* out) {
    const auto* p = reinterpret_cast<const uint8_t*>(in);
    const uint8_t* end = p + n;
    while (p < end) {
      if (pending_ == 0) {
        // Fast path: whole groups of alphabet characters.
        while (end - p >= 4) {
          uint32_t a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]], d = kDecode[p[3]];
          if ((a | b | c | d) >= 64) break;
          uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
          out[0] = uint8_t(v >> 16);
          out[1] = uint8_t(v >> 8);
          out[2] = uint8_t(v);
          out += 3;
          p += 4;
        }
        if (p == end) break;
      }
      uint8_t v = kDecode[*p++];
      if (v == kSkip) continue;
      group_[pending_++] = v;
      if (pending_ == 4) {
        out = DecodeGroup(out);
        pending_ = 0;
      }
    }
    return out;
  }

  // Decodes a trailing incomplete group (room for 2 bytes needed).
  uint8_t* Finish(uint8_t* out) {
    if (pending_ >= 2) {
      for (int i = pending_; i < 4; ++i) group_[i] = kPad;
      out = DecodeGroup(out);
    }
    pending_ = 0;
    return out;
  }

  static size_t MaxOutput(size_t n) { return n / 4 * 3 + 3; }

 private:
  uint8_t* DecodeGroup(uint8_t* out) {
    uint32_t c0 = group_[0] & 63, c1 = group_[1] & 63, c2 = group_[2] & 63, c3 = group_[3] & 63;
    *out++ = uint8_t((c0 << 2) | (c1 >> 4));
    if (group_[2] != kPad) *out++ = uint8_t((c1 << 4) | (c2 >> 2));
    if (group_[3] != kPad) *out++ = uint8_t((c2 << 6) | c3);
    return out;
  }

  uint8_t group_[4] = {};
  int pending_ = 0;
};

template <class Container>
Container DecodeTo(std::string_view s) {
  Container out;
  if (s.empty()) return out;
  out.resize(Base64Decoder::MaxOutput(s.size()));
  Base64Decoder d;
  auto* base = reinterpret_cast<uint8_t*>(out.data());
  uint8_t* e = d.Feed(s.data(), s.size(), base);
  e = d.Finish(e);
  out.resize(size_t(e - base));
  return out;
}

// Streams are worked in small blocks (510 input bytes, a whole number of
// 3-byte groups, when encoding; 76 characters, one MIME line, when decoding)
// so that large pictures need no second copy of their text.
constexpr size_t kEncodeBlock = 510;
constexpr size_t kDecodeBlock = 76;

// Reads until Count bytes arrived or the source ends.
size_t ReadFull(TStream& source, uint8_t* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    int64_t n = source.Read(buffer + got, int64_t(count - got));
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

}  // namespace

std::string BytesToBase64(std::span<const uint8_t> bytes) { return EncodeToString(bytes.data(), bytes.size()); }
std::string Base64EncodeBytes(std::span<const uint8_t> bytes) { return EncodeToString(bytes.data(), bytes.size()); }
std::string Base64EncodeBuffer(const void* p, size_t size) { return EncodeToString(p, size); }
std::string Base64EncodeString(std::string_view s) { return EncodeToString(s.data(), s.size()); }
std::string Base64Encode(std::string_view s) { return EncodeToString(s.data(), s.size()); }

std::string Base64DecodeString(std::string_view s) { return DecodeTo<std::string>(s); }
std::string Base64Decode(std::string_view s) { return DecodeTo<std::string>(s); }
THtBytes Base64DecodeBytes(std::string_view s) { return DecodeTo<THtBytes>(s); }

void Base64EncodeStream(TStream& source, TStream& dest) {
  std::vector<uint8_t> in(kEncodeBlock);
  std::vector<char> out(EncodedLength(kEncodeBlock));
  for (;;) {
    // Whole blocks, even from sources that deliver less per read, keep
    // padding at the very end.
    size_t n = ReadFull(source, in.data(), in.size());
    if (n == 0) break;
    char* e = EncodeBlock(in.data(), n, out.data());
    dest.WriteBuffer(out.data(), e - out.data());
    if (n < in.size()) break;
  }
}

void Base64DecodeStream(TStream& source, TStream& dest) {
  std::vector<char> in(kDecodeBlock);
  std::vector<uint8_t> out(Base64Decoder::MaxOutput(kDecodeBlock));
  Base64Decoder d;
  for (;;) {
    int64_t n = source.Read(in.data(), int64_t(in.size()));
    if (n <= 0) break;
    uint8_t* e = d.Feed(in.data(), size_t(n), out.data());
    dest.WriteBuffer(out.data(), e - out.data());
  }
  uint8_t* e = d.Finish(out.data());
  dest.WriteBuffer(out.data(), e - out.data());
}

// ---------------------------------------------------------------------------
// Compression service
// ---------------------------------------------------------------------------

THtBytes IHtZipImplementation::CompressRaw(std::span<const uint8_t>, bool) { return {}; }
THtBytes IHtZipImplementation::DecompressRaw(std::span<const uint8_t>) { return {}; }

namespace {

// Deflates Data into a raw deflate stream.
THtBytes DeflateRaw(std::span<const uint8_t> data, bool fast) {
  z_stream zs{};
  if (deflateInit2(&zs, fast ? 1 : 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    HtRaise<EHtZipException>("Compression failed");
  THtBytes out(deflateBound(&zs, uLong(data.size())));
  zs.next_out = out.data();
  const uint8_t* in = data.data();
  size_t left = data.size();
  int rc;
  do {
    // zlib counts in 32-bit units: feed huge inputs in slices.
    if (zs.avail_in == 0 && left > 0) {
      uInt n = uInt(std::min<size_t>(left, UINT_MAX));
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = n;
      in += n;
      left -= n;
    }
    size_t used = size_t(zs.next_out - out.data());
    zs.avail_out = uInt(std::min<size_t>(out.size() - used, UINT_MAX));
    rc = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
  } while (rc == Z_OK || (rc == Z_BUF_ERROR && zs.avail_out > 0));
  size_t produced = size_t(zs.next_out - out.data());
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) HtRaise<EHtZipException>("Compression failed");
  out.resize(produced);
  return out;
}

// Inflates a zlib (15) or raw (-15) stream, growing the output up to MaxOutput.
// Bytes after the end of the compressed stream are ignored.
THtBytes Inflate(std::span<const uint8_t> data, int windowBits, size_t maxOutput) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) HtRaise<EHtZipException>("Decompression failed");
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&zs};

  // Expect a few times the input and grow by doubling; never beyond the cap.
  size_t cap = std::min(maxOutput, std::max<size_t>(data.size() * 4, 4096));
  THtBytes out(cap);
  size_t produced = 0;
  const uint8_t* in = data.data();
  size_t left = data.size();
  for (;;) {
    if (zs.avail_in == 0 && left > 0) {
      uInt n = uInt(std::min<size_t>(left, UINT_MAX));
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = n;
      in += n;
      left -= n;
    }
    if (produced == out.size()) {
      if (out.size() >= maxOutput)
        HtRaise<EHtZipException>("Decompressed data exceeds the limit of {} bytes", maxOutput);
      out.resize(std::min(maxOutput, std::max<size_t>(out.size() * 2, 4096)));
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = uInt(std::min<size_t>(out.size() - produced, UINT_MAX));
    uInt before = zs.avail_out;
    int rc = inflate(&zs, Z_NO_FLUSH);
    produced += before - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR) HtRaise<EHtZipException>("Corrupt compressed data");
    if (rc == Z_MEM_ERROR) HtRaise<EOutOfMemory>("Out of memory");
    if (rc == Z_BUF_ERROR || rc == Z_OK) {
      // No progress possible: out of input before the end of the stream.
      if (zs.avail_in == 0 && left == 0 && zs.avail_out > 0)
        HtRaise<EHtZipException>("Truncated compressed data");
      continue;
    }
    HtRaise<EHtZipException>("Decompression failed");
  }
  out.resize(produced);
  out.shrink_to_fit();
  return out;
}

}  // namespace

THtBytes TDefZipImplementation::Compress(std::span<const uint8_t> data, bool fast) {
  THtBytes out(compressBound(uLong(data.size())));
  uLongf length = uLongf(out.size());
  int rc = compress2(out.data(), &length, data.data(), uLong(data.size()), fast ? 1 : 9);
  if (rc == Z_MEM_ERROR) HtRaise<EOutOfMemory>("Out of memory");
  if (rc != Z_OK) HtRaise<EHtZipException>("Compression failed");
  out.resize(length);
  return out;
}

THtBytes TDefZipImplementation::Decompress(std::span<const uint8_t> data) {
  return Inflate(data, 15, maxOutput_);
}

THtBytes TDefZipImplementation::CompressRaw(std::span<const uint8_t> data, bool fast) {
  return DeflateRaw(data, fast);
}

THtBytes TDefZipImplementation::DecompressRaw(std::span<const uint8_t> data) {
  return Inflate(data, -15, maxOutput_);
}

namespace {

struct ZipRegistry {
  std::mutex lock;
  std::shared_ptr<IHtZipImplementation> impl;
};

ZipRegistry& Registry() {
  static ZipRegistry registry;
  return registry;
}

}  // namespace

void THtZIP::RegisterImplementation(std::shared_ptr<IHtZipImplementation> impl) {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.impl = std::move(impl);
}

std::shared_ptr<IHtZipImplementation> THtZIP::Implementation() {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.impl) r.impl = std::make_shared<TDefZipImplementation>();
  return r.impl;
}

}  // namespace ht
