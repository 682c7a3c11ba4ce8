// LZW image data: decoding edge cases, the hostile-input bounds, and the
// encoder's code sizes, clears and sub-blocks.
#include <gtest/gtest.h>

#include <random>

#include "convert/htgif_ext.h"
#include "convert/htgif_lzw.h"
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

// A 1 x N (or W x H) frame with the global grey table of 4 entries.
Bytes OneFrame(int w, int h, int flags, std::initializer_list<std::pair<int, int>> codes, bool transparent = false,
               int transparentIndex = 0, int minCodeSize = 2) {
  Bytes b = Header(w, h);
  if (transparent) Append(b, {'!', 0xF9, 4, 1, 0, 0, transparentIndex, 0});
  Descriptor(b, 0, 0, w, h, flags);
  CodeData(b, minCodeSize, codes);
  Append(b, {';'});
  return b;
}

TEST(GifLzw, DecodesTheSmallestImagesAndKeepsTheFillValue) {
  THtGifImage image;
  // clear, pixel 3, end (min code size 2: clear 4, end 5, 3-bit codes)
  Load(image, OneFrame(1, 1, 0, {{4, 3}, {3, 3}, {5, 3}}));
  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_EQ(image.Frame(0).Pixels, Bytes{3});

  // Data that ends right after the clear code (8-bit codes, so no padding
  // bits follow): the pixel keeps 0, or the transparent index of a
  // transparent frame.
  Load(image, OneFrame(1, 1, 0, {{128, 8}}, false, 0, 7));
  EXPECT_EQ(image.Frame(0).Pixels, Bytes{0});
  Load(image, OneFrame(1, 1, 0, {{128, 8}}, true, 2, 7));
  EXPECT_EQ(image.Frame(0).Pixels, Bytes{2});

  // A truncated 2 x 2 frame: the decoded pixels stay, the rest is filled.
  Load(image, OneFrame(2, 2, 0, {{128, 8}, {1, 8}, {2, 8}}, true, 3, 7));
  EXPECT_EQ(image.Frame(0).Pixels, (Bytes{1, 2, 3, 3}));

  // Repeated clear codes at the start decode as one.
  Load(image, OneFrame(1, 1, 0, {{4, 3}, {4, 3}, {4, 3}, {2, 3}, {5, 3}}));
  EXPECT_EQ(image.Frame(0).Pixels, Bytes{2});
}

TEST(GifLzw, InterlacedRowsGoToTheirPasses) {
  THtGifImage image;
  // 1 x 5: rows arrive as 0, 4, 2, 1, 3; each row's pixel is its arrival order.
  // The third code fills entry 7, so the codes after it take 4 bits.
  Load(image, OneFrame(1, 5, 0x40, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {3, 4}, {5, 4}}));
  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_EQ(image.Frame(0).Pixels, (Bytes{0, 3, 2, 3, 1}));
}

TEST(GifLzw, MinimumCodeSizeBounds) {
  THtGifImage image;
  Bytes b = Header(1, 1);
  Append(b, {'!', 0xFE, 1, 'x', 0});  // keeps the frame in the list
  Descriptor(b, 0, 0, 1, 1);
  CodeData(b, 13, {{0, 8}});
  Append(b, {';'});
  Load(image, b);
  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_TRUE(image.Frame(0).IsEmpty());

  b = Header(1, 1);
  Descriptor(b, 0, 0, 1, 1);
  CodeData(b, 12, {{4096, 13}});
  try {
    Load(image, b);
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "LZW ClearCode too large");
  }
}

TEST(GifLzw, HostileSizesAreBounded) {
  // A declared billion pixels with three bytes of data: the output is sized
  // by what the data can yield.
  std::vector<uint8_t> out;
  const uint8_t data[3] = {0x04, 0x00, 0x00};
  GifLzwDecode(data, 3, 2, int64_t(1) << 30, out);
  EXPECT_LT(out.capacity(), 64u * 1024);

  // Frames beyond the limits fail with a clear message before any pixels
  // are allocated; the frames before stay.
  for (int w : {40000, 20000}) {
    THtGifImage image;
    Bytes b = Header(2, 2);
    Descriptor(b, 0, 0, 2, 2);
    CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
    Descriptor(b, 0, 0, w, 20000);
    CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
    try {
      Load(image, b);
      FAIL() << w;
    } catch (const EHtGIFException& e) {
      EXPECT_STREQ(e.what(), "GIF image too large to decode");
    }
    EXPECT_EQ(image.FrameCount(), 1);
  }

  // The total of decoded pixels and the number of frames are bounded too.
  Bytes b = Header(4, 4);
  for (int i = 0; i < 10; ++i) {
    Descriptor(b, 0, 0, 4, 4);
    CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
  }
  THtGifImage image;
  image.Limits.MaxFrames = 3;
  Load(image, b);
  EXPECT_EQ(image.FrameCount(), 3);
  image.Limits = TGifLimits{};
  image.Limits.MaxTotalPixels = 100;
  EXPECT_THROW(Load(image, b), EHtGIFException);
  EXPECT_EQ(image.FrameCount(), 6);

  // Pixels the data does not reach are bounded: a 30-byte file cannot make
  // 10000 x 10000 pixels, while a frame cut short within the bound loads.
  b = Header(10000, 10000);
  Descriptor(b, 0, 0, 10000, 10000);
  CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
  image.Limits = TGifLimits{};
  try {
    Load(image, b);
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "GIF image too large to decode");
  }
  b = Header(1000, 1000);
  Descriptor(b, 0, 0, 1000, 1000);
  CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
  Load(image, b);
  EXPECT_EQ(image.Frame(0).Pixels.size(), 1000000u);
  EXPECT_EQ(image.FillPixels, 999999);
}

// An image of one frame with a local table of Colors grey entries.
THtGifImage& MakeImage(THtGifImage& image, int w, int h, int colors, const Bytes& pixels) {
  THtGIFFrame& f = image.NewFrame();
  TGIFPalette pal(static_cast<size_t>(colors));
  for (int i = 0; i < colors; ++i) pal[size_t(i)] = TGIFRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
  f.ColorTable.SetColors(pal);
  f.SetBounds(0, 0, w, h);
  f.Pixels = pixels;
  return image;
}

TEST(GifLzwEncoder, CodeSizesClearsAndRoundTrips) {
  // Two colours are written with minimum code size 2; 256 colours with 8.
  for (auto [colors, expected] : {std::pair{2, 2}, {256, 8}, {16, 4}}) {
    THtGifImage image;
    MakeImage(image, 2, 1, colors, {0, 1});
    Bytes out = Save(image);
    const size_t table = size_t(3) << std::max(1, expected == 2 ? 1 : expected);
    EXPECT_EQ(out[13 + 10 + table], expected) << colors;
  }

  // Noise of 256 colours runs through far more than 4000 strings: clears are
  // inserted, and the pixels come back unchanged.
  std::mt19937 rng(7);
  Bytes noise(300 * 200);
  for (auto& p : noise) p = uint8_t(rng());
  THtGifImage image;
  MakeImage(image, 300, 200, 256, noise);
  Bytes out = Save(image);
  THtGifImage back;
  Load(back, out);
  ASSERT_EQ(back.FrameCount(), 1);
  EXPECT_EQ(back.Frame(0).Pixels, noise);

  // A flat image (long strings) and an interlaced one also come back.
  THtGifImage flat;
  Bytes zeros(1000 * 37, 1);
  zeros[500] = 0;
  MakeImage(flat, 1000, 37, 2, zeros);
  flat.Frame(0).Descriptor[9] |= 0x40;
  Load(back, Save(flat));
  EXPECT_TRUE(back.Frame(0).IsInterlaced());
  EXPECT_EQ(back.Frame(0).Pixels, zeros);
}

TEST(GifLzwEncoder, SubBlocksAndColourCheck) {
  // Data of exactly 255 bytes: one full block, then a single zero byte.
  TMemoryStream s;
  {
    TGIFWriter w(s);
    Bytes data(255, 7);
    w.Write(data.data(), data.size());
  }
  EXPECT_EQ(s.Bytes().size(), 256u);
  EXPECT_EQ(s.Bytes()[0], 255);

  TMemoryStream s2;
  TLZWEncoder enc;
  const uint8_t px[4] = {0, 1, 2, 3};
  enc.Compress(s2, 2, 4, 1, px, 4);
  const Bytes& d = s2.Bytes();
  ASSERT_GE(d.size(), 3u);
  EXPECT_EQ(d[0], 2);
  EXPECT_EQ(d.back(), 0);
  EXPECT_EQ(size_t(d[1]) + 3, d.size());  // one sub-block and the terminator

  try {
    TMemoryStream s3;
    enc.Compress(s3, 2, 4, 1, px, 3);
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
}

}  // namespace
}  // namespace ht
