// 32-bit pixel helpers: premultiplied fills, colour words, alpha setting and
// the bitmap shadow.
#include <gtest/gtest.h>

#include <vector>

#include "canvas/htcanvas_bitmap32.h"

namespace ht {
namespace {

struct TPixels {
  std::vector<uint32_t> P;
  THtPixels32 View;
  TPixels(int32_t w, int32_t h, uint32_t fill = 0) : P(size_t(w) * h, fill) {
    View = {reinterpret_cast<uint8_t*>(P.data()), w, h, ptrdiff_t(w) * 4};
  }
  uint32_t At(int32_t x, int32_t y) const { return P[size_t(y) * View.Width + x]; }
};

TEST(Bitmap32, ColoursAndFills) {
  EXPECT_EQ(ColorToARGB(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(MakeARGB(1, 2, 3, 4), 0x01020304u);
  EXPECT_EQ(PremultiplyARGB(0x80FF0000), 0x80800000u);

  TPixels px(4, 3);
  FillPixelRect(px.View, 0x80FF0000, {1, 1, 10, 10});  // clipped to the buffer
  EXPECT_EQ(px.At(0, 0), 0u);
  EXPECT_EQ(px.At(1, 1), 0x80800000u);
  EXPECT_EQ(px.At(3, 2), 0x80800000u);

  px.P[0] = 0x00FFFFFF;
  SetBitmapAlphaExceptColor(px.View, 0x40, 0xFFFFFF);
  EXPECT_EQ(px.At(0, 0), 0x00FFFFFFu);  // the key keeps its alpha
  EXPECT_EQ(px.At(1, 1), 0x40800000u);
  SetBitmapAlpha(px.View, 0xFF);
  EXPECT_EQ(px.At(0, 0), 0xFFFFFFFFu);
}

TEST(Bitmap32, BlurOfUniformPixelsChangesNothing) {
  TPixels px(30, 20, 0x80402010);
  TGaussKernel k;
  InitGaussKernel(k, 3, 255, 1);
  BlurBitmapRect(px.View, k, {0, 0, 29, 19}, {-1, -1, -1, -1});
  for (uint32_t v : px.P) ASSERT_EQ(v, 0x80402010u);
}

TEST(Bitmap32, ShadowGeometry) {
  const TBitmapShadowGeometry g = BitmapShadowGeometry(2, 0);
  EXPECT_EQ(g.E, 4);
  EXPECT_EQ(g.Rh, 2);
  EXPECT_EQ(g.S, 4);
  EXPECT_EQ(g.N, 16);
  // Hostile values are bounded.
  const TBitmapShadowGeometry big = BitmapShadowGeometry(1e9f, 1 << 30);
  EXPECT_EQ(big.E, 2 * kMaxBitmapShadowRadius);
  EXPECT_EQ(big.N, 16 * kMaxBitmapShadowRadius);
}

TEST(Bitmap32, ShadowBlursTheEdgesOnly) {
  // A 20 x 20 shape in the middle of a 40 x 40 buffer.
  TPixels px(40, 40);
  FillPixelRect(px.View, 0xFF000000, {10, 10, 30, 30});
  const std::vector<uint32_t> shape = px.P;
  DrawBitmapShadow(px.View, {10, 10, 30, 30}, 0xFF000000, 0.05f, 0, false);
  EXPECT_EQ(px.P, shape);  // below 0.1: nothing

  DrawBitmapShadow(px.View, {10, 10, 30, 30}, 0xFF000000, 2, 0, false);
  // Inside the inner rectangle (E = 4) the shape stays; far outside nothing appears.
  for (int32_t y = 15; y < 25; ++y)
    for (int32_t x = 15; x < 25; ++x) ASSERT_EQ(px.At(x, y), 0xFF000000u) << x << "," << y;
  for (int32_t i = 0; i < 40; ++i) {
    ASSERT_EQ(px.At(i, 0), 0u);
    ASSERT_EQ(px.At(0, i), 0u);
  }
  // Across the left edge, on the middle row, alpha rises from 0 to full.
  uint32_t previous = 0;
  bool partial = false;
  for (int32_t x = 0; x < 16; ++x) {
    const uint32_t a = px.At(x, 20) >> 24;
    EXPECT_GE(a, previous) << x;
    partial |= a > 0 && a < 255;
    previous = a;
  }
  EXPECT_TRUE(partial);
  EXPECT_THROW(DrawBitmapShadow(THtPixels32{}, {0, 0, 1, 1}, 0xFF000000, 2, 0, false), EHtException);
}

}  // namespace
}  // namespace ht
