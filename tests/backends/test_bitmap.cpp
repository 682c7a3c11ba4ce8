// The off-screen 32-bit bitmap: DIB life cycle, premultiplied fills,
// resizing with kept pixels, copying and blending onto device contexts.
#include <gtest/gtest.h>

#include "backends/htcanvasgdip_bitmap.h"
#include "canvas/htcanvas_contract.h"

namespace ht {
namespace {

uint32_t At(const THtBitmapGP& b, int x, int y) { return b.Pixels().Row(y)[x]; }

TEST(BitmapGP, CreatesAndDropsTheDib) {
  THtBitmapGP b(10, 4, true);
  EXPECT_EQ(b.GetWidth(), 10);
  EXPECT_EQ(b.GetHeight(), 4);
  ASSERT_NE(b.DIB, nullptr);
  ASSERT_NE(b.DC, nullptr);
  EXPECT_EQ(b.GetCanvas(), reinterpret_cast<uintptr_t>(b.DC));
  EXPECT_EQ(GetGraphicsMode(b.DC), GM_ADVANCED);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(b.DIB, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biBitCount, 32);
  EXPECT_GT(ds.dsBmih.biHeight, 0);  // bottom-up rows

  b.SetSize(0, 10);
  EXPECT_EQ(b.DIB, nullptr);
  EXPECT_EQ(b.DC, nullptr);
  EXPECT_EQ(b.Bits, nullptr);
  EXPECT_TRUE(b.Pixels().Empty());
  b.FillRect({0, 0, 5, 5}, 0xFFFF0000);  // nothing to fill, no fault
  b.SetSize(10, 10);
  EXPECT_NE(b.DIB, nullptr);
  EXPECT_NE(b.DC, nullptr);
  EXPECT_EQ(At(b, 9, 9), 0u);  // a new DIB starts transparent black
}

TEST(BitmapGP, FillIsClippedAndPremultiplied) {
  THtBitmapGP b(8, 8, true);
  b.FillRect({-4, 6, 3, 20}, 0x80FF0000);
  EXPECT_EQ(At(b, 0, 6), 0x80800000u);
  EXPECT_EQ(At(b, 2, 7), 0x80800000u);
  EXPECT_EQ(At(b, 3, 7), 0u);
  EXPECT_EQ(At(b, 0, 5), 0u);
  // Image row 0 is the last row in memory.
  b.FillRect({0, 0, 1, 1}, 0xFF00FF00);
  const uint32_t* memory = static_cast<const uint32_t*>(b.Bits);
  EXPECT_EQ(memory[7 * 8], 0xFF00FF00u);
}

TEST(BitmapGP, GrowingKeepsTheOldPixelsTopLeft) {
  THtBitmapGP b(100, 100, true);
  b.FillRect({0, 0, 100, 100}, 0xFF112233);
  b.FillRect({99, 99, 100, 100}, 0xFF445566);
  b.SetSize(200, 150);
  EXPECT_EQ(b.GetWidth(), 200);
  EXPECT_EQ(b.GetHeight(), 150);
  EXPECT_EQ(At(b, 0, 0), 0xFF112233u);
  EXPECT_EQ(At(b, 99, 99), 0xFF445566u);
  EXPECT_EQ(At(b, 100, 50), 0u);
  EXPECT_EQ(At(b, 50, 100), 0u);
  b.SetSize(50, 20);  // shrinking keeps the top-left part
  EXPECT_EQ(At(b, 49, 19), 0xFF112233u);
}

TEST(BitmapGP, DrawToCopiesOrBlends) {
  THtBitmapGP src(4, 4, true);
  src.FillRect({0, 0, 4, 4}, 0x80FF0000);  // premultiplied 0x80800000
  THtBitmapGP dst(10, 10, true);
  dst.FillRect({0, 0, 10, 10}, 0xFFFFFFFF);

  // Copy: the pixels arrive unblended, alpha bytes included.
  src.DrawToRect(dst.DC, {1, 1, 5, 5}, false, 255);
  GdiFlush();
  EXPECT_EQ(At(dst, 1, 1), 0x80800000u);
  EXPECT_EQ(At(dst, 4, 4), 0x80800000u);
  EXPECT_EQ(At(dst, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(At(dst, 0, 0), 0xFFFFFFFFu);

  // Blend: source-over with per-pixel alpha onto white.
  src.DrawTo(reinterpret_cast<uintptr_t>(dst.DC), 6, 6);
  GdiFlush();
  const uint32_t p = At(dst, 7, 7);
  EXPECT_NEAR(int(p >> 16 & 0xFF), 255, 1);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 127, 1);
  EXPECT_NEAR(int(p & 0xFF), 127, 1);
  EXPECT_EQ(p >> 24, 0xFFu);

  // A constant alpha of 0 leaves the target as it is; scaling stretches.
  THtBitmapGP green(2, 2, true);
  green.FillRect({0, 0, 2, 2}, 0xFF00FF00);
  green.DrawToRect(dst.DC, {0, 6, 4, 10}, true, 0);
  GdiFlush();
  EXPECT_EQ(At(dst, 1, 7), 0xFFFFFFFFu);
  green.DrawToRect(dst.DC, {0, 6, 4, 10}, true, 255);
  GdiFlush();
  EXPECT_EQ(At(dst, 3, 9), 0xFF00FF00u);
}

TEST(BitmapGP, CopiesFromACanvasTarget) {
  THtBitmapGP src(6, 6, true);
  src.FillRect({2, 2, 6, 6}, 0xFF0000FF);
  THtCanvas canvas(THtCanvasClass::Base());
  canvas.Scene.Target = src.GetCanvas();
  THtBitmapGP b(3, 3, true);
  b.CopyFromCanvas(canvas, {2, 2, 5, 5});
  GdiFlush();
  EXPECT_EQ(At(b, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(At(b, 2, 2), 0xFF0000FFu);

  canvas.Scene.Target = 0;
  EXPECT_THROW(b.CopyFromCanvas(canvas, {0, 0, 1, 1}), EInvalidCast);
}

TEST(BitmapGP, IsCreatedThroughItsClass) {
  std::unique_ptr<THtBitmap> b = THtBitmapGP::ClassRef.Create(3, 2, true);
  EXPECT_EQ(b->GetWidth(), 3);
  EXPECT_EQ(b->GetHeight(), 2);
  EXPECT_EQ(&b->ClassType(), &THtBitmapGP::ClassRef);
}

}  // namespace
}  // namespace ht
