// Pixel buffers in the device-independent-bitmap layout: rows padded to a
// multiple of 4 bytes, pixel bytes as the bitmap format stores them (blue,
// green, red for 24 bits). The document crops images through it; a bitmap
// stream is read into it with its header checked, so a hostile file gives a
// failure instead of a huge allocation or a read past its end.
#pragma once

#include <cstdint>

#include "base/htutils_binary.h"
#include "base/htutils_geometry.h"
#include "base/htutils_stream.h"

namespace ht {

class THtBitmapData {
 public:
  // Bounds of what LoadFromBitmapStream accepts.
  static constexpr int32_t kMaxSide = 32768;
  static constexpr int64_t kMaxPixelBytes = int64_t(512) << 20;

  THtBitmapData() = default;
  // Width x Height pixels of BitsPerPixel, all bytes zero. Raises ERangeError
  // for BitsPerPixel outside 1..48, a negative size, or more pixel bytes than
  // kMaxPixelBytes.
  THtBitmapData(int32_t width, int32_t height, int32_t bitsPerPixel);
  THtBitmapData(const THtBitmapData&) = default;
  THtBitmapData(THtBitmapData&&) = default;
  THtBitmapData& operator=(const THtBitmapData&) = default;
  THtBitmapData& operator=(THtBitmapData&&) = default;
  virtual ~THtBitmapData() = default;

  // ceil(Width x BitsPerPixel / 8) rounded up to a multiple of 4, in 64 bits.
  // Raises ERangeError for BitsPerPixel outside 1..48 or a negative width.
  static int64_t StrideFor(int64_t width, int32_t bitsPerPixel);

  // Row (0-based); no range check.
  uint8_t* ScanLine(int32_t row) { return Data.data() + int64_t(row) * Stride; }
  const uint8_t* ScanLine(int32_t row) const { return Data.data() + int64_t(row) * Stride; }
  // BitsPerPixel div 8 (0 below 8 bits).
  int32_t BytesPerPixel() const { return BitsPerPixel / 8; }

  // Adopts rows of length(Bytes) div Height bytes, re-laid to this buffer's
  // stride when they differ (each row keeps min(Stride, source stride) bytes).
  // Raises ERangeError for Height or BitsPerPixel below 1 or fewer bytes than
  // one row per line.
  void SetPixels(THtBytes bytes, int32_t width, int32_t height, int32_t bitsPerPixel);
  // Row i becomes row Height - 1 - i.
  void FlipVertical();
  // Keeps the pixels of Rect, clipped to the buffer (an empty intersection
  // leaves a 0 x 0 buffer). Whole-byte formats only: raises ERangeError below
  // 8 bits per pixel.
  void Crop(const TRect& rect);

  // Reads a bitmap (an information header, its palette and its pixel rows;
  // no file header) from the stream's position. PixelBytes, when not null,
  // are used when the header gives no image size. Palette images become
  // TargetBits 24 (blue, green, red) or 8 (the blue byte of the entry);
  // Flip turns bottom-up rows into top-down. Returns false, leaving the
  // buffer empty, for a header that is not one, unsupported bit counts,
  // sizes beyond the bounds, palette indexes outside the palette, or data
  // that ends early.
  bool LoadFromBitmapStream(TStream& stream, const THtBytes* pixelBytes, int32_t targetBits, bool flip);

  int32_t Width = 0;
  int32_t Height = 0;
  THtBytes Data;  // Height rows of Stride bytes
  int32_t BitsPerPixel = 0;
  int32_t Stride = 0;
};

}  // namespace ht
