// GIFs made by ImageMagick, gifsicle and giflib's gifbuild (see
// scripts/gen_gif_testdata.sh) decode to the pixels ImageMagick decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "convert/htgif_ext.h"
#include "gif_test_util.h"

namespace ht {
namespace {

std::vector<uint8_t> ReadData(const std::string& name) {
  std::ifstream in(std::string(HT_CONVERT_DATA_DIR) + "/gif/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares a one-frame picture with raw RGBA; transparent pixels compare
// by their alpha only.
void ExpectStillEqual(THtGifImage& image, std::vector<uint8_t> rgba, const std::string& name) {
  ASSERT_EQ(image.FrameCount(), 1) << name;
  const std::vector<uint8_t> ours = giftest::FrameOnScreen(image, 0);
  ASSERT_EQ(rgba.size(), ours.size()) << name;
  for (size_t p = 0; p < rgba.size(); p += 4)
    if (rgba[p + 3] == 0) rgba[p] = rgba[p + 1] = rgba[p + 2] = 0;
  int mismatches = 0;
  for (size_t p = 0; p < rgba.size() && mismatches < 5; p += 4)
    if (!std::equal(&rgba[p], &rgba[p] + 4, &ours[p])) {
      ++mismatches;
      ADD_FAILURE() << name << " pixel " << p / 4 % size_t(image.ScreenWidth()) << ","
                    << p / 4 / size_t(image.ScreenWidth());
    }
}

THtGifImage& LoadImage(THtGifImage& image, const std::string& name) {
  auto bytes = ReadData(name + ".gif");
  image.LoadFromBytes(bytes.data(), bytes.size());
  return image;
}

TEST(GifFixtures, StillPicturesMatchImageMagick) {
  for (const char* name : {"interlaced", "plain", "transparent"}) {
    THtGifImage image;
    LoadImage(image, name);
    EXPECT_EQ(image.GetLoopCount(), 1) << name;
    ExpectStillEqual(image, ReadData(std::string(name) + ".rgba"), name);
  }
  THtGifImage image;
  LoadImage(image, "interlaced");
  EXPECT_TRUE(image.Frame(0).IsInterlaced());
  LoadImage(image, "transparent");
  EXPECT_GE(image.Frame(0).TransparentIndex(), 0);
  EXPECT_TRUE(image.IsTransparent());
}

TEST(GifFixtures, FourBytePrefixIsSkipped) {
  THtGifImage prefixed;
  LoadImage(prefixed, "prefix4");
  ExpectStillEqual(prefixed, ReadData("transparent.rgba"), "prefix4");

  // Five bytes in front are one too many.
  auto bytes = ReadData("transparent.gif");
  bytes.insert(bytes.begin(), 5, 'x');
  THtGifImage image;
  try {
    image.LoadFromBytes(bytes.data(), bytes.size());
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "Bad GIF signature");
  }
}

TEST(GifFixtures, AnimationsCarryTheirTimingDisposalAndLoop) {
  THtGifImage image;
  LoadImage(image, "anim_loop0");
  EXPECT_EQ(image.GetLoopCount(), 0);
  ASSERT_EQ(image.FrameCount(), 4);
  const int32_t disposals[4] = {0, 3, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(image.Frame(i).Delay(), 10);
    EXPECT_EQ(image.Frame(i).Disposal(), disposals[i]) << i;
  }
  EXPECT_EQ(image.Frame(2).Left(), 15);
  EXPECT_EQ(image.Frame(2).Top(), 10);
  // The first frame alone is ImageMagick's first frame.
  const std::vector<uint8_t> rgba = ReadData("anim_loop0.rgba");
  const std::vector<uint8_t> first = giftest::FrameOnScreen(image, 0);
  ASSERT_GE(rgba.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), rgba.begin()));

  LoadImage(image, "anim_loop3");
  EXPECT_EQ(image.GetLoopCount(), 4);  // the first play and 3 repetitions
  EXPECT_EQ(image.Frame(1).Delay(), 25);
}

TEST(GifFixtures, DamagedLaterFramesKeepTheFramesBefore) {
  // Cut the animation at every length: a cut inside a later frame raises
  // and keeps the frames before it; nothing crashes.
  const auto bytes = ReadData("anim_loop0.gif");
  int kept = 0;
  for (size_t n = bytes.size() - 1; n > 13; --n) {
    THtGifImage image;
    try {
      image.LoadFromBytes(bytes.data(), n);
    } catch (const EHtGIFException&) {
      kept += image.FrameCount() > 0;
    }
  }
  EXPECT_GT(kept, 0);
}

TEST(GifFixtures, TruncatedDataKeepsTheFillValue) {
  // ImageMagick refuses the cut file; its pixels are those of the whole
  // file up to where the data ends, then the fill value (index 0).
  THtGifImage whole, cut;
  LoadImage(whole, "plain");
  try {
    LoadImage(cut, "truncated");
  } catch (const EHtGIFException&) {
    // the frame read so far stays
  }
  ASSERT_EQ(cut.FrameCount(), 1);
  const std::vector<uint8_t>& a = whole.Frame(0).Pixels;
  const std::vector<uint8_t>& b = cut.Frame(0).Pixels;
  ASSERT_EQ(a.size(), b.size());
  size_t n = 0;
  while (n < a.size() && a[n] == b[n]) ++n;
  EXPECT_GT(n, a.size() / 3);
  EXPECT_LT(n, a.size());
  for (size_t i = n; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

// giflib's file carries a comment, a graphic control and a block of label
// 0xF8, which no GIF defines: that label fails the whole load; without the
// block the file reads.
TEST(GifFixtures, GiflibExtensionsAreReadAndUnknownLabelsFailTheLoad) {
  THtGifImage image;
  auto bytes = ReadData("giflib_ext.gif");
  try {
    image.LoadFromBytes(bytes.data(), bytes.size());
    FAIL() << "loaded";
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "Unknown extension type");
  }
  const uint8_t unknown[] = {0x21, 0xF8};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(unknown), std::end(unknown));
  ASSERT_NE(at, bytes.end());
  auto end = at + 2;
  while (end < bytes.end() && *end != 0) end += *end + 1;
  bytes.erase(at, end + 1);
  image.LoadFromBytes(bytes.data(), bytes.size());
  ASSERT_EQ(image.FrameCount(), 1);
  THtGIFFrame& f = image.Frame(0);
  ASSERT_EQ(f.Extensions.size(), 2u);
  auto* comment = dynamic_cast<TGIFCommentExtension*>(f.Extensions[0].get());
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->Lines, std::vector<std::string>{"first line"});
  EXPECT_EQ(f.Delay(), 7);
  EXPECT_EQ(f.TransparentIndex(), 3);
  EXPECT_EQ(f.Pixels, (std::vector<uint8_t>{0, 0, 1, 1, 2, 2, 3, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                            3, 3, 2, 2, 1, 1, 0, 0, 3, 2, 1, 0, 3, 2, 1, 0}));
  ExpectStillEqual(image, ReadData("giflib_ext.rgba"), "giflib_ext");
}

}  // namespace
}  // namespace ht
