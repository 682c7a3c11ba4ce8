// GIFs written by us: the committed files are what the writer makes now,
// and giflib (gif2rgb), ImageMagick and gifsicle read them as intended
// (their readings were recorded by scripts/gen_gif_testdata.sh).
// With HT_GIF_WRITE_DIR set, the tests write the files there instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "convert/htgif_bitmap.h"
#include "convert/htgif_ext.h"
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

std::string DataPath(const std::string& name) {
  return std::string(HT_CONVERT_DATA_DIR) + "/gif/" + name;
}

Bytes ReadWrittenFile(const std::string& name) {
  std::ifstream in(DataPath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 61 x 37, a local table of 16 colours, no extensions: GIF87a.
void MakeStill(THtGifImage& image) {
  THtGIFFrame& f = image.NewFrame();
  TGIFPalette pal;
  for (int i = 0; i < 16; ++i) pal.push_back({uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t(i * i)});
  f.ColorTable.SetColors(pal);
  f.SetBounds(0, 0, 61, 37);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x) f.Pixels[size_t(y * 61 + x)] = uint8_t((x * y + x / 3) % 16);
}

// 16 x 12 with a global table of 4 colours; three frames with delays 10,
// 20 and 30, the second one 8 x 6 at (4, 3), transparent index 0 and
// disposed to the background; played 3 times (loops 2).
void MakeAnim(THtGifImage& image) {
  image.Header.ColorTable.SetColors({{255, 255, 255}, {255, 0, 0}, {0, 128, 0}, {0, 0, 255}});
  for (int i = 0; i < 3; ++i) {
    THtGIFFrame& f = image.NewFrame();
    auto& gce = f.AddExtension<TGIFGraphicControlExtension>();
    gce.SetDelay(10 * (i + 1));
    if (i == 0) f.AddExtension<TGIFAppExtNSLoop>().Loops = 2;
    const int w = i == 1 ? 8 : 16, h = i == 1 ? 6 : 12;
    f.SetBounds(i == 1 ? 4 : 0, i == 1 ? 3 : 0, w, h);
    for (int p = 0; p < w * h; ++p) f.Pixels[size_t(p)] = uint8_t((p / (i + 2) + i) % 4);
    if (i == 1) {
      gce.SetDisposal(2);
      gce.SetTransparent(true);
      gce.SetTransparentColorIndex(0);
    }
  }
}

// A 48 x 32 true-colour gradient of about 1500 colours reduced to 16 with
// Floyd-Steinberg dithering. The committed file doubles as the golden
// result of the reduction.
void MakeReduced(THtGifImage& image) {
  std::vector<TGIFRGB> px;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) px.push_back({uint8_t(x * 5), uint8_t(y * 8), uint8_t((x + y) * 3)});
  TGifBitmap bmp;
  bmp.SetSize(48, 32);
  for (size_t i = 0; i < px.size(); ++i) {
    bmp.Data[i * 3] = px[i].B;
    bmp.Data[i * 3 + 1] = px[i].G;
    bmp.Data[i * 3 + 2] = px[i].R;
  }
  image.ReductionBits = 4;
  image.AddFrame(bmp);
}

struct Written {
  const char* Name;
  void (*Make)(THtGifImage&);
};
constexpr Written kWritten[] = {{"written_still", &MakeStill}, {"written_anim", &MakeAnim},
                                {"written_reduced", &MakeReduced}};

TEST(GifWritten, FilesAreWhatTheWriterMakes) {
  const char* dir = std::getenv("HT_GIF_WRITE_DIR");
  for (const Written& w : kWritten) {
    THtGifImage image;
    w.Make(image);
    if (dir) {
      image.SaveToFile(std::string(dir) + "/" + w.Name + ".gif");
      continue;
    }
    EXPECT_EQ(Save(image), ReadWrittenFile(std::string(w.Name) + ".gif")) << w.Name;
  }
}

TEST(GifWritten, OtherReadersSeeTheSamePixels) {
  if (std::getenv("HT_GIF_WRITE_DIR")) GTEST_SKIP();
  const int frames[] = {1, 3, 1};
  for (size_t i = 0; i < 3; ++i) {
    const std::string name = kWritten[i].Name;
    THtGifImage image;
    Load(image, ReadWrittenFile(name + ".gif"));
    ASSERT_EQ(image.FrameCount(), frames[i]) << name;
    const size_t n = size_t(image.ScreenWidth()) * size_t(image.ScreenHeight());
    // ImageMagick: coalesced RGBA, whose first frame is ours alone;
    // transparent pixels compare by alpha.
    Bytes im = ReadWrittenFile(name + ".im.rgba");
    ASSERT_EQ(im.size(), n * 4 * size_t(frames[i])) << name;
    for (size_t p = 0; p < im.size(); p += 4)
      if (im[p + 3] == 0) im[p] = im[p + 1] = im[p + 2] = 0;
    const Bytes first = FrameOnScreen(image, 0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), im.begin())) << name;
    // giflib's gif2rgb: every frame drawn over the one before, as RGB; the
    // last frame of the animation covers the screen, so where it is not
    // transparent, this is our last frame.
    Bytes gl = ReadWrittenFile(name + ".giflib.rgb");
    ASSERT_EQ(gl.size(), n * 3) << name;
    const Bytes last = FrameOnScreen(image, frames[i] - 1);
    for (size_t p = 0; p < n; ++p) {
      if (last[p * 4 + 3] == 0) continue;
      ASSERT_EQ(gl[p * 3], last[p * 4]) << name << " " << p;
      ASSERT_EQ(gl[p * 3 + 1], last[p * 4 + 1]) << name << " " << p;
      ASSERT_EQ(gl[p * 3 + 2], last[p * 4 + 2]) << name << " " << p;
    }
  }
}

TEST(GifWritten, GifsicleReadsVersionLoopAndDelays) {
  if (std::getenv("HT_GIF_WRITE_DIR")) GTEST_SKIP();
  auto info = [](const std::string& name) {
    Bytes b = ReadWrittenFile(name + ".gifsicle.txt");
    return std::string(b.begin(), b.end());
  };
  const std::string still = info("written_still"), anim = info("written_anim");
  EXPECT_NE(still.find("1 image"), std::string::npos) << still;
  EXPECT_NE(anim.find("3 images"), std::string::npos) << anim;
  EXPECT_NE(anim.find("loop count 2"), std::string::npos) << anim;
  for (const char* d : {"delay 0.10s", "delay 0.20s", "delay 0.30s", "disposal background", "transparent 0"})
    EXPECT_NE(anim.find(d), std::string::npos) << d;
  // The version rule: no extensions give 87a, extensions 89a.
  EXPECT_EQ(ReadWrittenFile("written_still.gif")[4], '7');
  EXPECT_EQ(ReadWrittenFile("written_anim.gif")[4], '9');
  THtGifImage image;
  Load(image, ReadWrittenFile("written_anim.gif"));
  EXPECT_EQ(image.GetLoopCount(), 3);
}

TEST(GifWritten, FloydSteinbergMatchesTheGolden) {
  if (std::getenv("HT_GIF_WRITE_DIR")) GTEST_SKIP();
  THtGifImage made, golden;
  MakeReduced(made);
  Load(golden, ReadWrittenFile("written_reduced.gif"));
  ASSERT_EQ(golden.FrameCount(), 1);
  // The file pads the table to 16 entries with black.
  const TGIFPalette& pal = made.Frame(0).ColorTable.Colors;
  ASSERT_LE(pal.size(), 16u);
  EXPECT_GE(pal.size(), 12u);
  EXPECT_EQ(pal, TGIFPalette(golden.Frame(0).ColorTable.Colors.begin(),
                             golden.Frame(0).ColorTable.Colors.begin() + ptrdiff_t(pal.size())));
  EXPECT_EQ(made.Frame(0).Pixels, golden.Frame(0).Pixels);
}

}  // namespace
}  // namespace ht
