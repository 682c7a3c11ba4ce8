// Bitmaps and colour reduction: the octree palette, the cached nearest
// colour, the ditherers' walk, and frames made from bitmaps and back.
#include <gtest/gtest.h>

#include "convert/htgif_bitmap.h"
#include "convert/htgif_ext.h"
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

// A 24-bit bitmap from (r, g, b) values in rows.
TGifBitmap Rgb(int w, int h, const std::vector<TGIFRGB>& px) {
  TGifBitmap b;
  b.SetSize(w, h);
  for (size_t i = 0; i < px.size(); ++i) {
    b.Data[i * 3] = px[i].B;
    b.Data[i * 3 + 1] = px[i].G;
    b.Data[i * 3 + 2] = px[i].R;
  }
  return b;
}

TEST(GifBitmap, OctreePalette) {
  // Four colours: four leaves, depth first (blue, green, red, white by the
  // top bits of red, green and blue).
  TGifBitmap four = Rgb(2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}});
  auto reduced = ReduceColors(four, 1, 0, {}, 8);
  EXPECT_EQ(reduced->Palette, (TGIFPalette{{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}}));
  EXPECT_EQ(reduced->Data, (Bytes{2, 1, 0, 3}));
  EXPECT_EQ(reduced->PixelFormat, 3);

  // 300 distinct colours fit in 256 entries.
  std::vector<TGIFRGB> many;
  for (int i = 0; i < 300; ++i) many.push_back({uint8_t(i * 7), uint8_t(i * 13 / 3), uint8_t(255 - i / 2)});
  reduced = ReduceColors(Rgb(300, 1, many), 1, 1, {}, 8);
  EXPECT_LE(reduced->Palette.size(), 256u);
  EXPECT_GT(reduced->Palette.size(), 100u);
}

TEST(GifBitmap, NearestColourIsCachedByKey) {
  // (6, 0, 0) shares black's 5-6-5 key: it gets black's index although
  // entry 1 matches it exactly.
  TFastColorLookup lookup({{0, 0, 0}, {6, 0, 0}, {200, 200, 200}});
  uint8_t px[3];
  EXPECT_EQ(lookup.LookupColor(6, 0, 0, px), 0);
  EXPECT_EQ(lookup.LookupColor(190, 210, 199, px), 2);
  EXPECT_EQ(px[0], 200);  // the chosen colour replaces the pixel
}

TEST(GifBitmap, DitherersWalkSerpentine) {
  TFastColorLookup lookup({{0, 0, 0}, {255, 255, 255}});
  TFloydSteinbergDitherer fs(3, lookup);
  fs.Start();
  uint8_t px[3] = {128, 128, 128};
  for (int i = 0; i < 3; ++i) {
    uint8_t p[3] = {px[0], px[1], px[2]};
    fs.Dither(p);
  }
  fs.NextLine();
  EXPECT_EQ(fs.Direction, -1);
  EXPECT_EQ(fs.Column, 2);
  EXPECT_EQ(TFloydSteinbergDitherer::LimitError(-20), -18);
  EXPECT_EQ(TFloydSteinbergDitherer::LimitError(100), 32);

  // Mid grey between black and white dithers to a mix of both; the plain
  // walk gives one colour.
  for (bool diffuse : {true, false}) {
    TFloydSteinbergDitherer fsd(8, lookup);
    TDitherEngine plain(8, lookup);
    TDitherEngine& d = diffuse ? static_cast<TDitherEngine&>(fsd) : plain;
    d.Start();
    int ones = 0;
    for (int y = 0; y < 8; ++y) {
      while (d.Column >= 0 && d.Column < 8) {
        uint8_t p[3] = {128, 128, 128};
        ones += d.Dither(p);
      }
      d.NextLine();
    }
    if (diffuse) {
      EXPECT_GT(ones, 20);
      EXPECT_LT(ones, 44);
    } else {
      EXPECT_EQ(ones, 64);
    }
  }
}

TEST(GifBitmap, FramesFromBitmapsAndBack) {
  THtGifImage image;
  // 8-bit with 16 entries: a pixel value 200 becomes 0.
  TGifBitmap indexed;
  indexed.PixelFormat = 3;
  indexed.SetSize(2, 1);
  indexed.Palette.assign(16, TGIFRGB{9, 9, 9});
  indexed.Data = {200, 5};
  indexed.Transparent = true;
  indexed.TransparentIndex = 5;
  THtGIFFrame* f = image.AddFrame(indexed);
  EXPECT_EQ(f->Pixels, (Bytes{0, 5}));
  EXPECT_TRUE(f->IsTransparent());
  EXPECT_EQ(f->TransparentIndex(), 0);  // the first entry of that colour

  // 1-bit rows, most significant bit first.
  TGifBitmap mono;
  mono.PixelFormat = 1;
  mono.SetSize(10, 1);
  mono.Palette = {{0, 0, 0}, {255, 255, 255}};
  mono.Data[0] = 0xA0;
  mono.Data[1] = 0x40;
  f = image.AddFrame(mono);
  EXPECT_EQ(f->Pixels, (Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));

  // 24-bit without reduction: the colours are collected exactly.
  image.ColorReduction = 0;
  f = image.AddFrame(Rgb(3, 1, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}));
  EXPECT_EQ(f->ColorTable.Colors, (TGIFPalette{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(f->Pixels, (Bytes{0, 1, 0}));
  std::vector<TGIFRGB> many;
  for (int i = 0; i < 257; ++i) many.push_back({uint8_t(i), uint8_t(i / 256), 0});
  try {
    image.AddFrame(Rgb(257, 1, many));
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "Too many colors");
  }
  EXPECT_EQ(image.FrameCount(), 3);  // the failed frame is gone

  // A frame's bitmap clamps indexes beyond the palette to its last entry.
  THtGIFFrame& g = image.NewFrame();
  g.ColorTable.SetColors({{0, 0, 0}, {1, 1, 1}});
  g.SetBounds(0, 0, 3, 1);
  g.Pixels = {0, 1, 7};
  TGifBitmap out;
  g.AssignTo(out);
  EXPECT_EQ(out.Data, (Bytes{0, 1, 1}));
  EXPECT_EQ(out.PixelFormat, 3);
}

}  // namespace
}  // namespace ht
