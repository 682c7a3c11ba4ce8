/*
 * Builds and reshapes pixel buffers with padded rows, and decodes bitmap streams into them.
 * StrideFor supplies the row length by which the constructor, SetPixels, Crop and the loader lay
 * rows out. The loader validates header fields and sizes, gathers the raw rows, passes them
 * through SetPixels, then either flips them or expands palette indexes into a second buffer.
 * Width, Height, BitsPerPixel, Stride and Data describe one layout together, so a change to one
 * must keep the others in step.
 */
#include "canvas/htcanvas_pixels.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ht {

// Rounds bits up to whole bytes, then bytes up to a multiple of 4: 3 pixels of 24 bits take 9
// bytes and give 12; 9 pixels of 1 bit take 2 bytes and give 4.
int64_t THtBitmapData::StrideFor(int64_t width, int32_t bitsPerPixel) {
  if (bitsPerPixel < 1 || bitsPerPixel > 48 || width < 0)
    HtRaise<ERangeError>("Invalid bitmap row: width {}, {} bits per pixel", width, bitsPerPixel);
  const int64_t bytes = (width * bitsPerPixel + 7) / 8;
  return (bytes + 3) / 4 * 4;
}

THtBitmapData::THtBitmapData(int32_t width, int32_t height, int32_t bitsPerPixel) {
  const int64_t stride = StrideFor(width, bitsPerPixel);
  if (height < 0 || stride * height > kMaxPixelBytes)
    HtRaise<ERangeError>("Invalid bitmap size {} x {}", width, height);
  Width = width;
  Height = height;
  BitsPerPixel = bitsPerPixel;
  Stride = int32_t(stride);
  Data.assign(size_t(stride * height), 0);
}

void THtBitmapData::SetPixels(THtBytes bytes, int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (height < 1 || bitsPerPixel < 1) HtRaise<ERangeError>("Invalid bitmap pixels");
  // The source row length is inferred from the size, so tightly packed rows are accepted too: 18
  // bytes over 2 rows give 9, and each row is then copied into a 12-byte stride if it holds 3
  // pixels of 24 bits.
  const int64_t sourceStride = int64_t(bytes.size()) / height;
  const int64_t stride = StrideFor(width, bitsPerPixel);
  if (sourceStride < 1 || stride * height > kMaxPixelBytes) HtRaise<ERangeError>("Invalid bitmap pixels");
  Width = width;
  Height = height;
  Stride = int32_t(stride);
  BitsPerPixel = bitsPerPixel;
  if (sourceStride == stride) {
    Data = std::move(bytes);
  } else {
    Data.assign(size_t(stride * height), 0);
    const size_t n = size_t(std::min(stride, sourceStride));
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(Data.data() + int64_t(y) * stride, bytes.data() + int64_t(y) * sourceStride, n);
  }
  // Cuts off the remainder the division ignored: 25 bytes for 2 rows of 12 end up as 24.
  Data.resize(size_t(stride * height));
}

// Swaps rows from both ends inward; with an odd height the middle row stays in place.
void THtBitmapData::FlipVertical() {
  for (int32_t i = 0, j = Height - 1; i < j; ++i, --j) std::swap_ranges(ScanLine(i), ScanLine(i) + Stride, ScanLine(j));
}

void THtBitmapData::Crop(const TRect& rect) {
  if (BitsPerPixel < 8) HtRaise<ERangeError>("Cannot crop a bitmap of {} bits per pixel", BitsPerPixel);
  const int32_t l = std::clamp(rect.Left, 0, Width), t = std::clamp(rect.Top, 0, Height);
  // The lower bounds l and t keep the size from going negative: with Width 10, Left 12 and Right
  // 20 both edges become 10 and w is 0.
  const int32_t r = std::clamp(rect.Right, l, Width), b = std::clamp(rect.Bottom, t, Height);
  const int32_t w = r - l, h = b - t;
  const int64_t stride = StrideFor(w, BitsPerPixel);
  THtBytes data(size_t(stride * h), 0);
  const size_t rowBytes = size_t(int64_t(w) * BitsPerPixel / 8);
  for (int32_t y = t; y < b && rowBytes > 0; ++y)
    std::memcpy(data.data() + int64_t(y - t) * stride, ScanLine(y) + int64_t(BytesPerPixel()) * l, rowBytes);
  // The fields change only after the copy, because ScanLine reads the old Stride and Data.
  Width = w;
  Height = h;
  Stride = int32_t(stride);
  Data = std::move(data);
}

namespace {

// Assembles little-endian values byte by byte, so neither host byte order nor alignment matters.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Reads exactly Count bytes or fails.
bool ReadExact(TStream& stream, void* buffer, int64_t count) { return stream.Read(buffer, count) == count; }

}  // namespace

// Decodes into locals and assigns the result last, so the early false returns leave the buffer as
// reset here.
bool THtBitmapData::LoadFromBitmapStream(TStream& stream, const THtBytes* pixelBytes, int32_t targetBits, bool flip) {
  *this = THtBitmapData();
  const int64_t start = stream.GetPosition();
  uint8_t h[40] = {};
  if (!ReadExact(stream, h, 4)) return false;
  const uint32_t headerSize = U32(h);
  const bool core = headerSize == 12;
  if (!core && (headerSize < 40 || headerSize > 4096)) return false;
  if (!ReadExact(stream, h + 4, core ? 8 : 36)) return false;

  int64_t width, height;
  uint32_t bitCount, imageSize = 0, colorsUsed = 0;
  if (core) {
    width = U16(h + 4);
    height = U16(h + 6);
    bitCount = U16(h + 10);
  } else {
    width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    bitCount = U16(h + 14);
    imageSize = U32(h + 20);
    colorsUsed = U32(h + 32);
  }
  // Negating in 64 bits keeps the smallest 32-bit value from overflowing. The sign is dropped, so
  // row order depends on flip alone.
  width = width < 0 ? -width : width;
  height = height < 0 ? -height : height;
  static constexpr uint32_t kBitCounts[] = {1, 4, 8, 16, 24, 32, 48};
  if (std::find(std::begin(kBitCounts), std::end(kBitCounts), bitCount) == std::end(kBitCounts)) return false;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  const int64_t stride = StrideFor(width, int32_t(bitCount));
  // The side limits alone are not enough: 32768 x 32768 at 8 bits needs 1 GiB, twice
  // kMaxPixelBytes.
  if (stride * height > kMaxPixelBytes) return false;

  // The palette, as blue, green, red triples.
  std::vector<uint8_t> palette;
  if (bitCount <= 8) {
    // Seeks from the header's start, since a header longer than 40 bytes has been read only in
    // part.
    stream.SetPosition(start + headerSize);
    const uint32_t maxEntries = 1u << bitCount;
    // Zero means a full table, such as 16 entries for 4 bits.
    const uint32_t entries = colorsUsed != 0 ? colorsUsed : maxEntries;
    if (entries > maxEntries) return false;
    const int entrySize = core ? 3 : 4;
    std::vector<uint8_t> raw(size_t(entries) * entrySize);
    if (!ReadExact(stream, raw.data(), int64_t(raw.size()))) return false;
    palette.resize(size_t(entries) * 3);
    for (uint32_t i = 0; i < entries; ++i) std::memcpy(&palette[i * 3], &raw[i * entrySize], 3);
  } else {
    stream.SetPosition(start + headerSize);
  }

  const int64_t needed = stride * height;
  THtBytes bytes;
  if (imageSize != 0) {
    // Checked against the stream before anything is allocated.
    if (imageSize < needed || imageSize > kMaxPixelBytes) return false;
    if (stream.GetSize() - stream.GetPosition() < int64_t(imageSize)) return false;
    bytes.resize(imageSize);
    if (!ReadExact(stream, bytes.data(), imageSize)) return false;
  } else if (pixelBytes) {
    // The caller's rows may be unpadded; the row check below requires only the bytes their pixels
    // occupy.
    bytes = *pixelBytes;
  } else {
    if (stream.GetSize() - stream.GetPosition() < needed) return false;
    bytes.resize(size_t(needed));
    if (!ReadExact(stream, bytes.data(), needed)) return false;
  }
  // Rows must hold their pixels.
  if (int64_t(bytes.size()) / height < (width * bitCount + 7) / 8) return false;

  // Overwrites the fourth byte of each pixel, making it opaque whatever the stream held.
  if (bitCount == 32) {
    const int64_t sourceStride = int64_t(bytes.size()) / height;
    for (int64_t y = 0; y < height; ++y)
      for (int64_t x = 0; x < width; ++x) bytes[size_t(y * sourceStride + x * 4 + 3)] = 255;
  }
  THtBitmapData source;
  source.SetPixels(std::move(bytes), int32_t(width), int32_t(height), int32_t(bitCount));
  // Only formats above 8 bits get here, and they keep their own depth: targetBits applies to
  // palette images alone.
  if (palette.empty()) {
    if (flip) source.FlipVertical();
    *this = std::move(source);
    return true;
  }

  const int32_t outBytes = targetBits == 24 ? 3 : 1;
  THtBitmapData out(int32_t(width), int32_t(height), targetBits == 24 ? 24 : 8);
  const uint32_t entries = uint32_t(palette.size() / 3);
  for (int32_t y = 0; y < out.Height; ++y) {
    const uint8_t* src = source.ScanLine(flip ? out.Height - 1 - y : y);
    uint8_t* dst = out.ScanLine(y);
    for (int32_t x = 0; x < out.Width; ++x) {
      uint32_t index;
      // The leftmost pixel sits in the highest bits: at 4 bits, byte 0x2F gives index 2, then 15.
      if (bitCount == 8) index = src[x];
      else if (bitCount == 4) index = (src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
      else index = (src[x / 8] >> (7 - x % 8)) & 1;
      // A palette may be shorter than its bit depth allows: with 10 entries, index 12 would read
      // past the table.
      if (index >= entries) return false;
      std::memcpy(dst + x * outBytes, &palette[index * 3], size_t(outBytes));
    }
  }
  *this = std::move(out);
  return true;
}

}  // namespace ht
