// GIF image data: the data sub-block layer (blocks of at most 255 bytes, each
// after its length byte, ended by a zero-length block), the LZW decoder
// (least-significant-bit-first codes of at most 12 bits, clear and end
// codes, de-interlacing) and the LZW encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "base/htutils_stream.h"

namespace ht {

// The data of a run of sub-blocks as spans of contiguous bytes, in order.
// Spans point into the memory of a memory stream, else into Owned.
struct TGifDataSpans {
  std::vector<std::pair<const uint8_t*, uint32_t>> Spans;
  std::vector<uint8_t> Owned;
  size_t Size = 0;
};

// Reads the sub-blocks at the stream position up to and including the
// zero-length block. A block cut short by the end of the stream keeps the
// bytes that are there.
void ReadGifSubBlocks(TStream& stream, TGifDataSpans& out);

// Writes bytes as sub-blocks of 255 bytes; the destructor (or Flush) writes
// the last partial block. The zero-length terminator is the caller's.
class TGIFWriter {
 public:
  explicit TGIFWriter(TStream& stream) : stream_(stream) {}
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;
  ~TGIFWriter();
  void Write(const uint8_t* data, size_t count);
  void WriteByte(uint8_t b) {
    block_[fill_++] = b;
    if (fill_ == 256) EmitBlock();
  }
  void Flush();

 private:
  void EmitBlock();
  TStream& stream_;
  uint8_t block_[256];
  size_t fill_ = 1;
};

// Decodes LZW data (the sub-blocks' bytes, joined) of MinCodeSize into
// Width x Height pixels. Out receives the pixels in stream order, at most
// Width x Height of them and never more than the data yields; the result is
// how many. The end code, the end of the data or a code that cannot be
// valid ends the pixels without error. A MinCodeSize of 12 raises "LZW
// ClearCode too large"; the caller checks 1..12 before.
int64_t GifLzwDecode(const TGifDataSpans& data, int32_t minCodeSize, int64_t pixelCount, std::vector<uint8_t>& out);
int64_t GifLzwDecode(const uint8_t* data, size_t size, int32_t minCodeSize, int64_t pixelCount,
                     std::vector<uint8_t>& out);

// Places rows decoded in the four interlace passes (rows 0, 8, 16 ...;
// 4, 12 ...; 2, 6 ...; 1, 3 ...) into display order.
void GifDeinterlace(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height);

// The LZW encoder: Compress writes the minimum code size byte, the data
// sub-blocks and the zero-length terminator. Pixel values must lie below
// ColorCount ("Color not in color table").
class TLZWEncoder {
 public:
  void Compress(TStream& stream, int32_t bitsPerPixel, int32_t width, int32_t height, const uint8_t* data,
                int32_t colorCount);

 private:
  void Output(int32_t code);
  void Clear();
  void ClearDictionary();

  TGIFWriter* writer_ = nullptr;
  uint64_t bucket_ = 0;
  int32_t bucketBits_ = 0;
  bool clearFlag_ = false;
  int32_t codeSize_ = 0, initCodeSize_ = 0, limit_ = 0;
  int32_t clearCode_ = 0, endCode_ = 0, nextCode_ = 0;
  // Open-addressing dictionary of 8192 slots: (key + 1) << 12 | code, where
  // key = prefix code x 256 + pixel; 0 is an empty slot.
  std::vector<uint32_t> dict_;
};

}  // namespace ht
