// GIFs made by ImageMagick, gifsicle and giflib's gifbuild (see
// scripts/gen_gif_testdata.sh) decode to the pixels ImageMagick decodes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "convert/htgif_anim.h"
#include "convert/htgif_ext.h"

namespace ht {
namespace {

std::vector<uint8_t> ReadData(const std::string& name) {
  std::ifstream in(std::string(HT_CONVERT_DATA_DIR) + "/gif/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares composed frames with raw RGBA (frames one after the other);
// transparent pixels compare by their alpha only.
void ExpectFramesEqual(THtGifAnimation& anim, const std::vector<uint8_t>& rgba, const std::string& name) {
  const size_t frameBytes = size_t(anim.Width()) * size_t(anim.Height()) * 4;
  ASSERT_EQ(rgba.size(), frameBytes * size_t(anim.FrameCount())) << name;
  for (int32_t f = 0; f < anim.FrameCount(); ++f) {
    const std::vector<uint32_t>& px = anim.ComposeFrame(f);
    int mismatches = 0;
    for (size_t i = 0; i < px.size() && mismatches < 5; ++i) {
      const uint8_t* e = rgba.data() + size_t(f) * frameBytes + i * 4;
      const uint32_t expected = e[3] == 0 ? 0 : uint32_t(e[3]) << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
      const uint32_t actual = (px[i] >> 24) == 0 ? 0 : px[i];
      if (actual != expected) {
        ++mismatches;
        ADD_FAILURE() << name << " frame " << f << " pixel " << i % size_t(anim.Width()) << ","
                      << i / size_t(anim.Width()) << ": " << std::hex << actual << " != " << expected;
      }
    }
  }
}

THtGifAnimation& LoadAnim(THtGifAnimation& anim, const std::string& name) {
  auto bytes = ReadData(name + ".gif");
  anim.Load(bytes.data(), bytes.size());
  return anim;
}

TEST(GifFixtures, StillPicturesMatchImageMagick) {
  for (const char* name : {"interlaced", "plain", "transparent", "giflib_ext"}) {
    THtGifAnimation anim;
    LoadAnim(anim, name);
    EXPECT_EQ(anim.FrameCount(), 1) << name;
    EXPECT_EQ(anim.LoopCount(), 1) << name;
    ExpectFramesEqual(anim, ReadData(std::string(name) + ".rgba"), name);
  }
  THtGifAnimation anim;
  LoadAnim(anim, "interlaced");
  EXPECT_TRUE(anim.Info(0).Interlaced);
  LoadAnim(anim, "transparent");
  EXPECT_GE(anim.Info(0).TransparentIndex, 0);
  EXPECT_TRUE(anim.Image().IsTransparent());
}

TEST(GifFixtures, FourBytePrefixIsSkipped) {
  THtGifAnimation anim;
  LoadAnim(anim, "prefix4");
  ExpectFramesEqual(anim, ReadData("transparent.rgba"), "prefix4");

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

TEST(GifFixtures, AnimationsComposeAndLoop) {
  THtGifAnimation anim;
  LoadAnim(anim, "anim_loop0");
  EXPECT_EQ(anim.LoopCount(), 0);
  ASSERT_EQ(anim.FrameCount(), 4);
  using enum TGifDisposal;
  const TGifDisposal disposals[4] = {gdDefault, gdPrevious, gdBackground, gdKeep};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(anim.Info(i).DelayCs, 10);
    EXPECT_EQ(anim.Info(i).Disposal, disposals[i]) << i;
  }
  EXPECT_EQ(anim.Info(2).Left, 15);
  EXPECT_EQ(anim.Info(2).Top, 10);
  ExpectFramesEqual(anim, ReadData("anim_loop0.rgba"), "anim_loop0");
  // Going back gives the frame again.
  const std::vector<uint32_t> last = anim.ComposeFrame(3);
  anim.ComposeFrame(1);
  EXPECT_EQ(anim.ComposeFrame(3), last);

  LoadAnim(anim, "anim_loop3");
  EXPECT_EQ(anim.LoopCount(), 4);  // the first play and 3 repetitions
  EXPECT_EQ(anim.Info(1).DelayCs, 25);
  ExpectFramesEqual(anim, ReadData("anim_loop3.rgba"), "anim_loop3");
}

TEST(GifFixtures, DamagedLaterFramesKeepTheFramesBefore) {
  // Cut the animation at every length: a cut inside a later frame keeps the
  // frames before it and tells why; nothing crashes.
  const auto bytes = ReadData("anim_loop0.gif");
  int kept = 0;
  for (size_t n = bytes.size() - 1; n > 13; --n) {
    THtGifAnimation anim;
    try {
      anim.Load(bytes.data(), n);
    } catch (const EHtGIFException&) {
      continue;
    }
    ASSERT_GE(anim.FrameCount(), 1);
    EXPECT_EQ(anim.ComposeFrame(anim.FrameCount() - 1).size(), size_t(32 * 24));
    if (!anim.LoadError.empty()) ++kept;
  }
  EXPECT_GT(kept, 0);
}

TEST(GifFixtures, HugeScreenOfATinyFileIsRefused) {
  // 30000 x 4000 screen, one 1 x 1 frame.
  std::vector<uint8_t> b{'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0xA0, 0x0F, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                         ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  THtGifAnimation anim;
  try {
    anim.Load(b.data(), b.size());
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "GIF image too large to decode");
  }
  b[8] = 0x01;  // 30000 x 1 is fine
  b[9] = 0x00;
  anim.Load(b.data(), b.size());
  EXPECT_EQ(anim.Width(), 30000);
  EXPECT_EQ(anim.ComposeFrame(0)[0], 0xFFFFFFFFu);
}

TEST(GifFixtures, ComposedFramesGoToCanvasPixels) {
  THtGifAnimation anim;
  LoadAnim(anim, "transparent");
  std::vector<uint32_t> buffer(size_t(anim.Width()) * size_t(anim.Height()), 0x12345678);
  THtPixels32 view{reinterpret_cast<uint8_t*>(buffer.data()), anim.Width(), anim.Height(),
                   ptrdiff_t(anim.Width()) * 4};
  anim.ComposeFrameTo(0, view);
  const std::vector<uint32_t>& argb = anim.ComposeFrame(0);
  for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], PremultiplyARGB(argb[i])) << i;
  EXPECT_EQ(buffer.back(), 0u);  // a transparent corner
  EXPECT_EQ(buffer[0], 0xFF0000FFu);  // the blue square
}

TEST(GifFixtures, TruncatedDataKeepsTheFillValue) {
  // ImageMagick refuses the cut file; its pixels are those of the whole
  // file up to where the data ends, then the fill value (index 0).
  THtGifAnimation whole, cut;
  LoadAnim(whole, "plain");
  LoadAnim(cut, "truncated");
  ASSERT_EQ(cut.FrameCount(), 1);
  const std::vector<uint32_t> a = whole.ComposeFrame(0);
  const std::vector<uint32_t>& b = cut.ComposeFrame(0);
  ASSERT_EQ(a.size(), b.size());
  size_t n = 0;
  while (n < a.size() && a[n] == b[n]) ++n;
  EXPECT_GT(n, a.size() / 3);
  EXPECT_LT(n, a.size());
  const TGIFRGB c0 = cut.Image().Header.ColorTable.Colors[0];
  const uint32_t fill = 0xFF000000u | uint32_t(c0.R) << 16 | uint32_t(c0.G) << 8 | c0.B;
  for (size_t i = n; i < b.size(); ++i) ASSERT_EQ(b[i], fill) << i;
}

TEST(GifFixtures, GiflibExtensionsAreReadAndUnknownLabelsSkipped) {
  THtGifImage image;
  auto bytes = ReadData("giflib_ext.gif");
  image.LoadFromBytes(bytes.data(), bytes.size());
  ASSERT_EQ(image.FrameCount(), 1);
  THtGIFFrame& f = image.Frame(0);
  // The comment and the graphic control stay; label 0xF8 is skipped.
  ASSERT_EQ(f.Extensions.size(), 2u);
  auto* comment = dynamic_cast<TGIFCommentExtension*>(f.Extensions[0].get());
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->Lines, std::vector<std::string>{"first line"});
  EXPECT_EQ(f.Delay(), 7);
  EXPECT_EQ(f.TransparentIndex(), 3);
  EXPECT_EQ(f.Pixels, (std::vector<uint8_t>{0, 0, 1, 1, 2, 2, 3, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                            3, 3, 2, 2, 1, 1, 0, 0, 3, 2, 1, 0, 3, 2, 1, 0}));
}

}  // namespace
}  // namespace ht
