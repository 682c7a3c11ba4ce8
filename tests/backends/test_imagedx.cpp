// Pictures of the Direct2D back-end: decoding through the imaging component
// (PNG, JPEG, BMP, GIF frames with their delays and play counts), drawing
// with opacity and tiling, and the composition of animated frames.
#include <gtest/gtest.h>

#include "backends/htdirect2d.h"
#include "backends/htimagedx.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PaintInto;
using test::PixelAt;

constexpr uint32_t kImageWhite = 0xFFFFFFFF;

std::unique_ptr<THtImageDX> Load(std::span<const uint8_t> bytes) {
  auto image = std::make_unique<THtImageDX>();
  image->LoadFromBytes(bytes, false);
  return image;
}

std::unique_ptr<THtImageDX> LoadGif(const char* name) {
  test::InitCom();
  return Load(test::ReadFileBytes(std::string(HT_DX_DATA_DIR "/") + name));
}

// 4 x 4: the left half red, the right half blue.
std::vector<uint8_t> HalvesPng() {
  std::vector<uint32_t> px(16);
  for (int i = 0; i < 16; ++i) px[size_t(i)] = i % 4 < 2 ? 0xFFFF0000 : 0xFF0000FF;
  return test::EncodeImage(GUID_ContainerFormatPng, 4, 4, px);
}

TEST(ImageDX, DecodesThePictureFormatsAndKeepsOthersAsTheyAre) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  const std::vector<uint32_t> px(6 * 5, 0xFF336699);
  struct Case {
    const char* name;
    GUID container;
    THtImageType type;
  } const cases[] = {{"png", GUID_ContainerFormatPng, THtImageType::itPNG},
                     {"jpeg", GUID_ContainerFormatJpeg, THtImageType::itJPEG},
                     {"bmp", GUID_ContainerFormatBmp, THtImageType::itBMP}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<uint8_t> bytes = test::EncodeImage(k.container, 6, 5, px);
    std::unique_ptr<THtImageDX> image = Load(bytes);
    EXPECT_TRUE(image->GetLoaded());
    EXPECT_EQ(image->ImageType, k.type);
    EXPECT_EQ(image->Width, 6);
    EXPECT_EQ(image->Height, 5);
    EXPECT_FALSE(image->IsAnimated());
    EXPECT_EQ(image->SaveToBytes(), bytes);
  }
  // SVG is kept for a vector back-end to read; bytes no decoder knows stay undecoded.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
  std::unique_ptr<THtImageDX> vector = Load({reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
  EXPECT_FALSE(vector->GetLoaded());
  EXPECT_EQ(vector->ImageType, THtImageType::itSVG);
  EXPECT_EQ(vector->SaveToBytes().size(), svg.size());
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_FALSE(Load(junk)->GetLoaded());
}

// An image brush repeats the picture from its pattern rectangle's corner,
// scaled by the rectangle's width over the picture's; a brush without a
// picture fills nothing.
TEST(ImageDX, ImagePatternBrushesRepeatThePicture) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  std::unique_ptr<THtImageDX> image = Load(HalvesPng());
  ASSERT_TRUE(image->GetLoaded());
  THtCanvasDX canvas;
  const THtBrushClass& brushes = canvas.ClassType().BrushClass();
  const auto own = THtBrush::NewImage(brushes, image.get(), {2, 0, 6, 4});      // its own size, from x = 2
  const auto doubled = THtBrush::NewImage(brushes, image.get(), {0, 10, 8, 18});  // twice its size
  const auto empty = THtBrush::NewImage(brushes, nullptr, {0, 0, 4, 4});
  THtBitmapGP b(40, 30, true);
  PaintInto(canvas, b, [&](THtCanvasDX& c) {
    c.Clear(kImageWhite);
    c.FillRect(*own, 0, 0, 32, 4);
    c.FillRect(*doubled, 0, 10, 32, 8);
    c.FillRect(*empty, 0, 20, 32, 4);
  });
  struct TProbe {
    int X, Y;
    uint32_t Color;
  } const probes[] = {{0, 1, 0xFF0000FFu},  {2, 1, 0xFFFF0000u},  {4, 1, 0xFF0000FFu}, {30, 1, 0xFFFF0000u},
                      {1, 12, 0xFFFF0000u}, {5, 12, 0xFF0000FFu}, {9, 12, 0xFFFF0000u}, {13, 12, 0xFF0000FFu},
                      {10, 22, kImageWhite}};
  for (const TProbe& p : probes) EXPECT_EQ(PixelAt(b, p.X, p.Y), p.Color) << "at " << p.X << ", " << p.Y;
}

TEST(ImageDX, DrawsWithOpacityAndTiles) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  std::unique_ptr<THtImageDX> image = Load(HalvesPng());
  ASSERT_TRUE(image->GetLoaded());
  THtCanvasDX canvas;
  THtBitmapGP b(64, 40, true);
  PaintInto(canvas, b, [&](THtCanvasDX& c) {
    c.Clear(kImageWhite);
    c.DrawImage(*image, {0, 0, 4, 4}, 0.5f);                                   // intrinsic size, half opacity
    c.TileImage(*image, {0, 10, 32, 14}, 4, 4, {0, 0}, true, true, 1, 0);    // repeated
    c.TileImage(*image, {0, 20, 32, 24}, 4, 4, {0, 0}, false, true, 1, 0);   // one step across
    c.TileImage(*image, {0, 30, 32, 38}, 8, 8, {0, 0}, true, true, 1, 0);    // stretched to the step
  });
  EXPECT_NEAR(int(PixelAt(b, 1, 1) >> 8 & 0xFF), 128, 2);  // red at half opacity over white
  EXPECT_EQ(PixelAt(b, 1, 1) >> 16 & 0xFF, 0xFFu);
  EXPECT_EQ(PixelAt(b, 1, 12), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 3, 12), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 29, 12), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 3, 22), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 6, 22), kImageWhite);  // nothing beyond the first step
  EXPECT_EQ(PixelAt(b, 2, 34), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 6, 34), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 10, 34), 0xFFFF0000u);
  // Drawn larger, the picture is scaled once to the device size and kept.
  PaintInto(canvas, b, [&](THtCanvasDX& c) {
    c.DrawImage(*image, {0, 0, 6, 6}, 1);
    ASSERT_TRUE(image->Bitmap);
    EXPECT_EQ(image->Bitmap->GetPixelSize().width, 6u);
    ID2D1Bitmap* scaled = image->Bitmap.Get();
    c.DrawImage(*image, {10, 0, 16, 6}, 1);
    EXPECT_EQ(image->Bitmap.Get(), scaled);
  });
}

TEST(ImageDX, GifFramesCarryTheirDelaysAndPlayCounts) {
  HT_REQUIRE_DIRECT2D();
  std::unique_ptr<THtImageDX> image = LoadGif("loop2.gif");
  ASSERT_TRUE(image->GetLoaded());
  EXPECT_TRUE(image->IsAnimated());
  ASSERT_EQ(image->FrameCount, 3);
  EXPECT_EQ(image->Frames[0].Delay, 100);
  EXPECT_EQ(image->Frames[1].Delay, 200);
  EXPECT_EQ(image->Frames[2].Delay, 300);
  EXPECT_EQ(image->FrameDelay, 100);
  EXPECT_EQ(image->LoopCount, 3);  // a looping block of 2: three plays

  // Each frame shows for its own delay.
  EXPECT_FALSE(image->AdvanceFrame(60));
  EXPECT_TRUE(image->AdvanceFrame(40));
  EXPECT_EQ(image->CurrentFrame, 1);
  EXPECT_FALSE(image->AdvanceFrame(150));
  EXPECT_TRUE(image->AdvanceFrame(50));
  EXPECT_EQ(image->CurrentFrame, 2);

  // Ticks of 300 ms step every frame: count the frames shown until it stops.
  auto plays = [](THtImageDX& img) {
    int steps = 0;
    while (img.AdvanceFrame(300) && steps < 100) ++steps;
    return steps;
  };
  std::unique_ptr<THtImageDX> fresh = LoadGif("loop2.gif");
  EXPECT_EQ(plays(*fresh), 3 * 3 - 1);  // frames 1, 2, then two more plays of three
  EXPECT_EQ(fresh->CurrentFrame, 3);   // stays past the end: the last frame shows
  std::unique_ptr<THtImageDX> once = LoadGif("noloop.gif");
  EXPECT_EQ(once->LoopCount, 1);
  EXPECT_EQ(plays(*once), 1);
  std::unique_ptr<THtImageDX> endless = LoadGif("loop0.gif");
  EXPECT_EQ(endless->LoopCount, 0);
  EXPECT_EQ(plays(*endless), 100);
  // Other multi-frame pictures (a two-page TIFF) play endlessly.
  const std::vector<uint32_t> px(16, 0xFF808080);
  std::unique_ptr<THtImageDX> pages = Load(test::EncodeImage(GUID_ContainerFormatTiff, 4, 4, px, 2));
  ASSERT_TRUE(pages->GetLoaded());
  EXPECT_EQ(pages->FrameCount, 2);
  EXPECT_EQ(pages->LoopCount, 0);
  EXPECT_EQ(plays(*pages), 100);
}

// The play count comes from the GIF codec, which reads the whole file: it
// finds the looping sub-block wherever it lies in the looping block, and
// what it refuses ends loading with its message, though the platform's
// decoder reads the file.
TEST(ImageDX, GifPlayCountsComeFromTheCodec) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  // A 1 x 1 GIF whose looping block holds the sub-blocks Loop.
  auto gif = [](std::vector<uint8_t> loop) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                              0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    b.insert(b.end(), loop.begin(), loop.end());
    const uint8_t frame[] = {0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'};
    b.insert(b.end(), std::begin(frame), std::end(frame));
    return b;
  };
  const struct {
    std::vector<uint8_t> Bytes;
    int32_t Plays;       // the loop count when it loads
    const char* Error;   // else the codec's message
  } cases[] = {
      {gif({3, 1, 2, 0}), 3, nullptr},
      // A buffering sub-block before the looping one.
      {gif({5, 2, 0, 16, 0, 0, 3, 1, 2, 0}), 3, nullptr},
      {gif({3, 1, 0, 0}), 0, nullptr},
      // A looping sub-block too short to hold a count.
      {gif({2, 1, 2}), 0, "Invalid GIF data"},
      // An extension of label 0x99 before the trailer.
      {test::ReadFileBytes(HT_DX_DATA_DIR "/badext.gif"), 0, "Unknown extension type"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.Bytes.empty());
    THtImageDX image;
    try {
      image.LoadFromBytes(c.Bytes, false);
      EXPECT_EQ(c.Error, nullptr) << "loaded";
      EXPECT_TRUE(image.GetLoaded());
      EXPECT_EQ(image.LoopCount, c.Plays);
    } catch (const EHtException& e) {
      ASSERT_NE(c.Error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.Error);
      EXPECT_FALSE(image.GetLoaded());
    }
  }
}

TEST(ImageDX, AnimatedFramesComposeWithTheirDisposal) {
  HT_REQUIRE_DIRECT2D();
  std::unique_ptr<THtImageDX> image = LoadGif("dispose.gif");
  ASSERT_TRUE(image->GetLoaded());
  ASSERT_EQ(image->FrameCount, 3);
  EXPECT_EQ(image->Frames[1].Disposal, 2);
  EXPECT_EQ(image->Frames[2].Left, 6);
  EXPECT_EQ(image->Frames[2].Bottom, 8);
  THtCanvasDX canvas;
  THtBitmapGP b(8, 8, true);
  auto show = [&](int frame) {
    image->SelectFrame(frame);
    PaintInto(canvas, b, [&](THtCanvasDX& c) {
      c.Clear(kImageWhite);
      c.DrawImage(*image, {0, 0, 8, 8}, 1);
    });
  };
  show(0);
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFFFF0000u);
  show(1);  // lime over the left half of the red
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(b, 6, 1), 0xFFFF0000u);
  show(2);  // the lime area went back to the (transparent) background
  EXPECT_EQ(PixelAt(b, 1, 1), kImageWhite);
  EXPECT_EQ(PixelAt(b, 6, 1), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 7, 7), 0xFF0000FFu);
  const int composed = image->Compositions;
  show(2);  // the same frame again: nothing composed
  EXPECT_EQ(image->Compositions, composed);
  show(0);  // a new loop starts from a transparent picture
  EXPECT_EQ(PixelAt(b, 7, 7), 0xFFFF0000u);
}

}  // namespace
}  // namespace ht
