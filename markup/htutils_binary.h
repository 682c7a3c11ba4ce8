// Byte-level services: 32-bit word fill and compare for pixel buffers, a
// processor feature test, the CRC-32 string hash, a stream over a caller's
// memory, Base64, and the pluggable compression service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markup/htutils_base.h"
#include "markup/htutils_stream.h"

namespace ht {

// Picture and file contents, zip entry data.
using THtBytes = std::vector<uint8_t>;
using TCardinalArray = std::vector<uint32_t>;

// ---------------------------------------------------------------------------
// 32-bit words
// ---------------------------------------------------------------------------

// Stores Value into Count consecutive words at Dest (nothing for Count < 1);
// returns Value.
uint32_t FillDWords(uint32_t value, uint32_t* dest, ptrdiff_t count);

// True when one of the Count words at P differs from Value; false for a null
// P or Count < 1. Lets blurs skip uniform rows.
bool AnyDWordDiffers(const uint32_t* p, uint32_t value, ptrdiff_t count);

// True when the processor has SSE4.2 (identification leaf 1, ECX bit 20);
// always false off x86.
bool CPUSupportsSSE42();

// ---------------------------------------------------------------------------
// CRC-32 (reflected polynomial $EDB88320, register starts at $FFFFFFFF,
// no final inversion: the result is the bitwise NOT of the common CRC-32).
// ---------------------------------------------------------------------------

// CRC of the bytes before the terminating NUL; $FFFFFFFF for null or "".
// Used as a string hash by CSS and document code.
uint32_t CalcStrCrc32(const char* s);

// CRC of Size bytes at Data, continuing from the register Crc, so that
// CalcCrc32(b, nb, CalcCrc32(a, na)) is the CRC of a followed by b.
uint32_t CalcCrc32(const void* data, size_t size, uint32_t crc = 0xFFFFFFFFu);

// ---------------------------------------------------------------------------
// A stream over a caller's memory block, which it never owns, frees or
// resizes. Writes stay inside the block.
// ---------------------------------------------------------------------------

class TPointerStream : public TCustomMemoryStream {
 public:
  TPointerStream(void* memory, int64_t size) { SetPointer(memory, size); }
  // 0 for Count < 1 or a negative position. Raises EStreamError
  // "Memory Stream Error" (leaving the block unchanged) when the bytes would
  // pass the end of the block; otherwise copies them and advances.
  int64_t Write(const void* buffer, int64_t count) override;
};

// ---------------------------------------------------------------------------
// Base64 (RFC 4648 standard alphabet, '=' padding, no line breaks).
//
// Decoding is tolerant and never fails: every character outside the
// alphabet and '=' is ignored; the remaining characters are taken in groups
// of four c0 c1 c2 c3 giving the first byte always, the second unless c2 is
// '=', the third unless c3 is '=' ('=' counts as 0 where it feeds a byte).
// A trailing group of two or three characters decodes as if padded; a
// single trailing character gives nothing.
// ---------------------------------------------------------------------------

std::string BytesToBase64(std::span<const uint8_t> bytes);
std::string Base64EncodeBytes(std::span<const uint8_t> bytes);
std::string Base64EncodeBuffer(const void* p, size_t size);
std::string Base64EncodeString(std::string_view s);
std::string Base64Encode(std::string_view s);

std::string Base64DecodeString(std::string_view s);
std::string Base64Decode(std::string_view s);
THtBytes Base64DecodeBytes(std::string_view s);

// Encodes Source from its position to its end into Dest, block by block
// (every block but the last a whole number of 3-byte groups, so padding can
// only end the text).
void Base64EncodeStream(TStream& source, TStream& dest);
// Decodes the Base64 text of Source from its position to its end into Dest.
void Base64DecodeStream(TStream& source, TStream& dest);

// ---------------------------------------------------------------------------
// Compression service
// ---------------------------------------------------------------------------

// Corrupt, truncated or oversized compressed data, or a compressor failure.
HT_DECLARE_EXCEPTION(EHtZipException, EHtException)

class IHtZipImplementation {
 public:
  virtual ~IHtZipImplementation() = default;
  // A zlib stream (RFC 1950) of Data; Fast trades ratio for speed.
  virtual THtBytes Compress(std::span<const uint8_t> data, bool fast) = 0;
  // The bytes of a zlib stream; raises EHtZipException for bad data.
  virtual THtBytes Decompress(std::span<const uint8_t> data) = 0;
  // Raw deflate (RFC 1951, as inside zip archives); empty unless overridden.
  virtual THtBytes CompressRaw(std::span<const uint8_t> data, bool fast);
  virtual THtBytes DecompressRaw(std::span<const uint8_t> data);
};

// The default service over zlib: level 1 when Fast, else level 9.
// Decompression output is bounded by MaxOutput (256 MiB by default): data
// that expands beyond it raises EHtZipException instead of exhausting memory.
class TDefZipImplementation : public IHtZipImplementation {
 public:
  static constexpr size_t DefaultMaxOutput = size_t(256) << 20;

  explicit TDefZipImplementation(size_t maxOutput = DefaultMaxOutput) : maxOutput_(maxOutput) {}

  THtBytes Compress(std::span<const uint8_t> data, bool fast) override;
  THtBytes Decompress(std::span<const uint8_t> data) override;
  THtBytes CompressRaw(std::span<const uint8_t> data, bool fast) override;
  THtBytes DecompressRaw(std::span<const uint8_t> data) override;

  size_t MaxOutput() const { return maxOutput_; }

 private:
  size_t maxOutput_;
};

// The process-wide compression service.
class THtZIP {
 public:
  // Replaces the registered implementation; null restores the default one.
  static void RegisterImplementation(std::shared_ptr<IHtZipImplementation> impl);
  // The registered implementation (a TDefZipImplementation until another is
  // registered); never null.
  static std::shared_ptr<IHtZipImplementation> Implementation();
};

}  // namespace ht
