// Helpers for 32-bit pixel buffers (alpha in bits 24-31, red 16-23, green
// 8-15, blue 0-7): colour packing, premultiplied fills, alpha setting, the
// Gaussian blur of a rectangle and the soft shadow of a shape drawn into a
// buffer. Back-ends hand in a view of their bitmap's pixels, addressed by
// image row and column whatever the bitmap's memory order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/htutils_blur.h"
#include "base/htutils_geometry.h"

namespace ht {

// A view of Height rows of Width 32-bit pixels; row r starts Stride bytes
// after row r - 1 (negative for bottom-up memory). Not owned.
struct THtPixels32 {
  uint8_t* Bits = nullptr;  // row 0
  int32_t Width = 0, Height = 0;
  ptrdiff_t Stride = 0;

  bool Empty() const { return !Bits || Width <= 0 || Height <= 0; }
  uint32_t* Row(int32_t r) const { return reinterpret_cast<uint32_t*>(Bits + ptrdiff_t(r) * Stride); }
};

// Upper bounds of the shadow arguments taken from documents: a larger blur or
// corner radius is drawn as this one.
constexpr float kMaxBitmapShadowBlur = 250.0f;
constexpr int32_t kMaxBitmapShadowRadius = 1000;

constexpr uint32_t MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
// A platform colour word ($00BBGGRR) as an opaque ARGB value.
constexpr uint32_t RGBToARGB(uint32_t color) {
  return MakeARGB(255, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
// As RGBToARGB; a negative (system) colour is resolved first.
uint32_t ColorToARGB(int32_t color);
// Blue, green and red multiplied by alpha / 255 (rounded); alpha unchanged.
uint32_t PremultiplyARGB(uint32_t color);

// Every pixel of rect (clipped to the buffer) becomes color premultiplied.
void FillPixelRect(const THtPixels32& px, uint32_t color, const TRect& rect);
void SetBitmapAlpha(const THtPixels32& px, uint8_t alpha);
// Pixels whose low 24 bits equal Key keep their alpha.
void SetBitmapAlphaExceptColor(const THtPixels32& px, uint8_t alpha, uint32_t key);

// Gaussian blur of Rect (inclusive bounds, clipped) leaving Skip (inclusive;
// Right < 0 for none) as it is: rows, then columns. Uniform lines are left alone.
void BlurBitmapRect(const THtPixels32& px, const TGaussKernel& kernel, const TRect& rect, const TRect& skip);

// Profile[Start + k] goes to column FirstCol + k of every row FirstRow..LastRow
// (inclusive, clipped to the buffer and to the profile).
void CopyProfileToRows(const THtPixels32& px, int32_t firstRow, int32_t lastRow, std::span<const uint32_t> profile,
                       int32_t firstCol, int32_t lastCol, int32_t start);
// Row FirstRow + k gets Profile[Start + k] in its columns FirstCol..LastCol.
void FillRowsFromProfile(const THtPixels32& px, int32_t firstCol, int32_t lastCol, int32_t firstRow,
                         int32_t lastRow, int32_t start, std::span<const uint32_t> profile);
// Row start + j becomes a copy of row rect.Bottom - 1 - j, over the columns of rect.
void MirrorBitmapRows(const THtPixels32& px, const TRect& rect, int32_t start);
// Column start + j becomes a copy of column rect.Right - 1 - j, over the rows of rect.
void MirrorBitmapColumns(const THtPixels32& px, const TRect& rect, int32_t start);

// The sizes DrawBitmapShadow works with: the reach E beyond the shape, the
// profile's half width Rh, its step S and its length N.
struct TBitmapShadowGeometry {
  int32_t E = 0, Rh = 0, S = 0, N = 0;
};
TBitmapShadowGeometry BitmapShadowGeometry(float blur, int32_t radius);

// Turns the edges of the shape Rect already painted in the buffer into a
// blurred shadow of Color; Radius is the corner radius, Mirror copies the
// top-left corner to the others instead of blurring each. Nothing for a blur
// below 0.1; an empty buffer raises EHtException "Blur only works for 32-bit
// bitmaps". Blur and Radius are limited to the bounds above.
void DrawBitmapShadow(const THtPixels32& px, const TRect& rect, uint32_t color, float blur, int32_t radius,
                      bool mirror);

}  // namespace ht
