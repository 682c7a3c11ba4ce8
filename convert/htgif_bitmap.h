// The GIF module's pixel container TGifBitmap, and the colour reduction used
// when a frame is made from a true-colour bitmap: an octree quantiser, a
// nearest-colour lookup cached by 5-6-5 keys and serpentine ditherers
// (plain and Floyd-Steinberg).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "convert/htgif.h"

namespace ht {

// Rows top to bottom without padding; a row holds |Width| x BytesPerPixel
// bytes. PixelFormat: 1 = 1 bit indexed (most significant bit first), 3 = 8
// bits indexed, 5 = 16 bits, 6 = 24 bits (blue, green, red; the default);
// every other value takes 4 bytes a pixel, and 2 is read as 24-bit pixels.
class TGifBitmap {
 public:
  // Width x Height x bytes per pixel beyond this raise "Invalid image dimensions".
  static constexpr int64_t kMaxBytes = int64_t(512) << 20;

  TGifBitmap() = default;
  TGifBitmap(const TGifBitmap&) = default;
  TGifBitmap& operator=(const TGifBitmap&) = default;
  virtual ~TGifBitmap() = default;

  static int32_t BytesPerPixelOf(uint8_t format);
  int32_t RowBytes() const;
  uint8_t* GetScanLine(int32_t row) { return Data.data() + size_t(row) * size_t(RowBytes()); }
  const uint8_t* GetScanLine(int32_t row) const { return Data.data() + size_t(row) * size_t(RowBytes()); }
  int32_t GetWidth() const { return Width; }
  int32_t GetHeight() const { return Height; }
  // Store the value and resize Data, keeping the bytes (no conversion).
  void SetWidth(int32_t w);
  void SetHeight(int32_t h);
  void SetPixelFormat(uint8_t format);
  void SetSize(int32_t w, int32_t h);
  void SetPalette(const TGIFPalette& palette) { Palette = palette; }
  bool GetTransparent() const { return Transparent; }
  void SetTransparent(bool flag) { Transparent = flag; }
  // The palette entry at TransparentIndex when transparent and it exists,
  // else TransparentColor (0x00BBGGRR).
  uint32_t GetTransparentColor() const;
  // No pixels (a zero width or height).
  bool IsEmpty() const { return Width == 0 || Height == 0; }
  // Data, size, palette and format (not the transparency).
  void Assign(const TGifBitmap& source);

  TGIFPalette Palette;
  std::vector<uint8_t> Data;
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t PixelFormat = 6;
  bool Transparent = false;
  int32_t TransparentIndex = -1;
  uint32_t TransparentColor = 0;

 private:
  void Resize();
};

// Nearest palette colour, answered once per 5-6-5 key.
class TFastColorLookup {
 public:
  explicit TFastColorLookup(const TGIFPalette& palette);
  // The nearest entry's index; its colour is written to Pixel (blue, green, red).
  int32_t LookupColor(uint8_t r, uint8_t g, uint8_t b, uint8_t* pixel);

 private:
  TGIFPalette palette_;
  std::vector<uint16_t> cache_;
};

// Serpentine walk without error diffusion.
class TDitherEngine {
 public:
  TDitherEngine(int32_t width, TFastColorLookup& lookup) : Width(width), lookup_(lookup) {}
  virtual ~TDitherEngine() = default;
  virtual void Start();
  // The index for the pixel at Pixel (blue, green, red; replaced by the
  // chosen colour); Column advances by Direction.
  virtual int32_t Dither(uint8_t* pixel);
  virtual void NextLine();

  int32_t Direction = 1;
  int32_t Column = 0;
  int32_t Width;

 protected:
  TFastColorLookup& lookup_;
};

// Floyd-Steinberg error diffusion (7, 3, 5, 1 sixteenths) along the
// serpentine walk, with the error limited as large errors otherwise smear.
class TFloydSteinbergDitherer final : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int32_t width, TFastColorLookup& lookup);
  void Start() override;
  int32_t Dither(uint8_t* pixel) override;
  void NextLine() override;
  static int32_t LimitError(int32_t e);

 private:
  // Entry i holds the error (x16) for column i - 1 of the row to come.
  std::array<std::vector<int32_t>, 3> rows_;
  std::array<int32_t, 3> current_{}, carried0_{}, carried1_{};
};

// Octree colour quantiser of ColorBits levels keeping at most MaxColors leaves.
class TColorQuantizer {
 public:
  TColorQuantizer(int32_t maxColors, int32_t colorBits);
  ~TColorQuantizer();
  // Adds every pixel of a 24-bit bitmap.
  void ProcessImage(const TGifBitmap& bitmap);
  void AddColor(uint8_t r, uint8_t g, uint8_t b);
  // One entry per leaf, depth first with children in index order.
  TGIFPalette GetColorTable() const;
  int32_t LeafCount() const { return leafCount_; }

 private:
  struct Node;
  Node* NewNode(int32_t level);
  void Reduce();
  std::unique_ptr<Node> root_;
  std::array<Node*, 8> reducible_{};
  int32_t leafCount_ = 0;
  int32_t maxColors_, colorBits_;
};

// A new 8-bit bitmap of Bitmap's pixels. Mode 0: a copy marked 24-bit;
// mode 1: the octree palette of 2^Bits colours; other modes give an empty
// bitmap. Dither 1 diffuses the error (Floyd-Steinberg).
std::unique_ptr<TGifBitmap> ReduceColors(const TGifBitmap& bitmap, int32_t mode, int32_t dither,
                                         const TGIFPalette& palette, int32_t bits);

}  // namespace ht
