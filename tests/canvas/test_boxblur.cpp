// Box blur: the impulse response, radius limits and clipping, and identical
// bytes from the plain and the vectorised pass.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/htutils_binary.h"
#include "canvas/htcanvas_boxblur.h"

namespace ht {
namespace {

// Rows are packed without padding, so the stride handed to the blur is W * 4. In a 5 wide buffer
// At(2, 2, 1) is byte (2 * 5 + 2) * 4 + 1 = 49.
struct TBuffer {
  int32_t W, H;
  std::vector<uint8_t> Bytes;
  TBuffer(int32_t w, int32_t h) : W(w), H(h), Bytes(size_t(w) * h * 4, 0) {}
  uint8_t& At(int32_t x, int32_t y, int c = 0) { return Bytes[(size_t(y) * W + x) * 4 + c]; }
};

TEST(BoxBlur, ImpulseOnePass) {
  TBuffer b(5, 5);
  b.At(2, 2, 1) = 255;
  BoxBlurPassPlain(b.Bytes.data(), 5, 5, 20, {0, 0, 5, 5}, 1);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      // Radius 1 averages a 3 x 3 window, so the impulse reaches the pixels one step around (2,
      // 2), and 255 / 9 = 28.3 is stored as 28.
      const bool inBlock = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(b.At(x, y, 1), inBlock ? 28 : 0) << x << "," << y;
      EXPECT_EQ(b.At(x, y, 0), 0);
    }
}

TEST(BoxBlur, RadiusLimitsAndClipping) {
  std::mt19937 rnd(7);
  TBuffer noise(10, 100);
  for (uint8_t& v : noise.Bytes) v = uint8_t(rnd());

  // 3 pixels wide: unchanged for any radius.
  TBuffer b = noise;
  BoxBlur(b.Bytes.data(), 10, 100, 40, {2, 0, 5, 100}, 20);
  EXPECT_EQ(b.Bytes, noise.Bytes);
  // Wholly outside: unchanged.
  BoxBlur(b.Bytes.data(), 10, 100, 40, {20, 0, 30, 50}, 2);
  EXPECT_EQ(b.Bytes, noise.Bytes);
  // 10 x 100: a radius of 50 is reduced to 4.
  TBuffer r4 = noise;
  // The two calls above left b equal to noise, so b and r4 start from the same bytes and can
  // differ here through the radius alone.
  BoxBlur(b.Bytes.data(), 10, 100, 40, {0, 0, 10, 100}, 50);
  BoxBlur(r4.Bytes.data(), 10, 100, 40, {0, 0, 10, 100}, 4);
  EXPECT_EQ(b.Bytes, r4.Bytes);
  // Partly outside: the same as the clipped rectangle.
  TBuffer clipped = noise, partly = noise;
  BoxBlur(clipped.Bytes.data(), 10, 100, 40, {0, 0, 10, 30}, 3);
  // Clipped to the 10 x 100 buffer this rectangle becomes {0, 0, 10, 30}, the one used for the
  // other copy.
  BoxBlur(partly.Bytes.data(), 10, 100, 40, {-5, -20, 40, 30}, 3);
  EXPECT_EQ(clipped.Bytes, partly.Bytes);
  // A uniform rectangle stays as it is.
  TBuffer flat(20, 20);
  std::fill(flat.Bytes.begin(), flat.Bytes.end(), uint8_t(77));
  // If pixels beyond the edge counted as zero, the border would come out darker than 77.
  BoxBlur(flat.Bytes.data(), 20, 20, 80, {0, 0, 20, 20}, 5);
  EXPECT_TRUE(std::all_of(flat.Bytes.begin(), flat.Bytes.end(), [](uint8_t v) { return v == 77; }));
}

TEST(BoxBlur, VectorPassGivesThePlainBytes) {
  // Without SSE4.2 the vector pass may not run, so the ASSERT_TRUE on its result below must not be
  // reached.
  if (!CPUSupportsSSE42()) GTEST_SKIP() << "no SSE4.2";
  std::mt19937 rnd(11);
  struct Case {
    int32_t w, h, radius;
    TRect rect;
  };
  // The windows of 2r + 1 pixels come close to the short side: radius 19 spans 39 of 40 rows and
  // radius 8 all 17 columns. Two rectangles start inside the buffer or reach past its edges.
  const Case cases[] = {{37, 23, 1, {0, 0, 37, 23}}, {64, 64, 7, {3, 5, 60, 50}},  {50, 90, 20, {0, 0, 50, 90}},
                        {17, 300, 8, {-3, 10, 20, 280}}, {300, 40, 19, {0, 0, 300, 40}}};
  for (const Case& c : cases) {
    TBuffer plain(c.w, c.h);
    for (uint8_t& v : plain.Bytes) v = uint8_t(rnd());
    // Copied after the noise is filled in, so that both passes blur the same input.
    TBuffer vector = plain;
    BoxBlurPassPlain(plain.Bytes.data(), c.w, c.h, c.w * 4, c.rect, c.radius);
    ASSERT_TRUE(BoxBlurPassVector(vector.Bytes.data(), c.w, c.h, c.w * 4, c.rect, c.radius));
    EXPECT_EQ(plain.Bytes, vector.Bytes) << c.w << "x" << c.h << " r" << c.radius;
  }
}

TEST(ShadowParams, MakeShadowParamsKeepsTheBackground) {
  THtShadowParams p;
  p.BackgroundColor = 0xFF112233;
  p.OpaqueBackground = true;
  // RectFBounds takes left, top, width and height, hence the {1, 2, 4, 6} below. The background
  // fields have no argument of their own and must come through from p.
  const THtShadowParams q = MakeShadowParams(p, RectFBounds(1, 2, 3, 4), 1, 0x80FF0000, 5, 6, 7, 8, 200, 1);
  EXPECT_EQ(q.Rect, (TRectF{1, 2, 4, 6}));
  EXPECT_EQ(q.Kind, 1);
  EXPECT_EQ(q.Color, 0x80FF0000u);
  EXPECT_EQ(q.Radius, 5);
  EXPECT_EQ(q.OffsetX, 6);
  EXPECT_EQ(q.OffsetY, 7);
  EXPECT_EQ(q.Blur, 8);
  EXPECT_EQ(q.Alpha, 200);
  EXPECT_TRUE(q.Inset);
  EXPECT_EQ(q.BackgroundColor, 0xFF112233u);
  EXPECT_TRUE(q.OpaqueBackground);
}

}  // namespace
}  // namespace ht
