#include "base/htutils_base64.h"

#include <array>
#include <cstring>

namespace ht {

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
}  // namespace ht
