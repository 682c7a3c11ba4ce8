// Extension blocks: the loop count, application extensions, text in
// sub-blocks, transparency and labels GIF does not define.
#include <gtest/gtest.h>

#include "convert/htgif_ext.h"
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

Bytes WithExtension(const Bytes& ext) {
  Bytes b = Header(1, 1);
  b.insert(b.end(), ext.begin(), ext.end());
  Descriptor(b, 0, 0, 1, 1);
  CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
  Append(b, {';'});
  return b;
}

Bytes LoopBlock(const char* id, int loops) {
  Bytes e{'!', 0xFF, 11};
  Append(e, id);
  Append(e, {3, 1, loops & 255, loops >> 8, 0});
  return e;
}

TEST(GifExtensions, LoopCount) {
  THtGifImage image;
  struct Case {
    const char* id;
    int loops;
    int expected;
  };
  for (const Case& c : {Case{"NETSCAPE2.0", 0, 0}, Case{"NETSCAPE2.0", 3, 4}, Case{"ANIMEXTS1.0", 3, 4},
                        Case{"OTHERAPP1.0", 3, 1}}) {
    Load(image, WithExtension(LoopBlock(c.id, c.loops)));
    EXPECT_EQ(image.GetLoopCount(), c.expected) << c.id << " " << c.loops;
  }
  Load(image, WithExtension({}));
  EXPECT_EQ(image.GetLoopCount(), 1);

  // Written back: 3, 1, loops; the buffer size only when set.
  THtGIFFrame& f = image.Frame(0);
  auto& loop = f.AddExtension<TGIFAppExtNSLoop>();
  loop.Loops = 2;
  TMemoryStream s;
  loop.SaveToStream(s);
  Bytes expected{'!', 0xFF, 11};
  Append(expected, "NETSCAPE2.0");
  Append(expected, {3, 1, 2, 0, 0});
  EXPECT_EQ(s.Bytes(), expected);
}

TEST(GifExtensions, ApplicationBlockSizes) {
  THtGifImage image;
  // Block size 10: an unknown application extension, written back with
  // size 11 and a zero eleventh identifier byte.
  Bytes e{'!', 0xFF, 10};
  Append(e, "ABCDEFGHIJ");
  Append(e, {2, 7, 8, 0});
  Load(image, WithExtension(e));
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(image.Frame(0).Extensions.at(0).get());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->Blocks, std::vector<std::string>{"\x07\x08"});
  TMemoryStream s;
  app->SaveToStream(s);
  Bytes expected{'!', 0xFF, 11};
  Append(expected, "ABCDEFGHIJ");
  Append(expected, {0, 2, 7, 8, 0});
  EXPECT_EQ(s.Bytes(), expected);

  // Longer than 11: the identifier, the rest of the block skipped.
  e = {'!', 0xFF, 13};
  Append(e, "NETSCAPE2.0");
  Append(e, {9, 9, 3, 1, 5, 0, 0});
  Load(image, WithExtension(e));
  EXPECT_EQ(image.GetLoopCount(), 6);
}

TEST(GifExtensions, TextInSubBlocks) {
  THtGifImage image;
  THtGIFFrame& f = image.NewFrame();
  auto& c = f.AddExtension<TGIFCommentExtension>();
  c.Lines = {"ab", "c"};
  TMemoryStream s;
  c.SaveToStream(s);
  EXPECT_EQ(s.Bytes(), (Bytes{'!', 0xFE, 7, 'a', 'b', '\r', '\n', 'c', '\r', '\n', 0}));

  c.Lines = {std::string(298, 'x')};  // 300 bytes with CR LF
  TMemoryStream s2;
  c.SaveToStream(s2);
  const Bytes& d = s2.Bytes();
  ASSERT_EQ(d.size(), 2u + 1 + 255 + 1 + 45 + 1);
  EXPECT_EQ(d[2], 255);
  EXPECT_EQ(d[2 + 256], 45);
  EXPECT_EQ(d.back(), 0);

  // Reading splits at CR LF, CR and LF.
  Load(image, WithExtension(Bytes{'!', 0xFE, 8, 'a', '\r', 'b', '\n', 'c', '\r', '\n', 'd', 0}));
  auto* back = dynamic_cast<TGIFCommentExtension*>(image.Frame(0).Extensions.at(0).get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Lines, (std::vector<std::string>{"a", "b", "c", "d"}));

  // A plain-text extension keeps its 13 header bytes.
  Bytes t{'!', 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 7, 8, 2, 'h', 'i', 0};
  Load(image, WithExtension(t));
  auto* text = dynamic_cast<TGIFTextExtension*>(image.Frame(0).Extensions.at(0).get());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Lines, std::vector<std::string>{"hi"});
  EXPECT_EQ(text->Header[11], 7);
}

TEST(GifExtensions, TransparencyAndGraphicControl) {
  THtGifImage image;
  THtGIFFrame& f = image.NewFrame();
  TGIFPalette pal(16);
  f.ColorTable.SetColors(pal);
  auto& gce = f.AddExtension<TGIFGraphicControlExtension>();
  gce.SetTransparent(true);
  gce.SetTransparentColorIndex(16);  // the table's Count: a black 17th entry
  EXPECT_EQ(f.ColorTable.Count(), 17);
  EXPECT_EQ(gce.GetTransparentColorIndex(), 16);
  gce.SetTransparentColorIndex(18);  // beyond: 0
  EXPECT_EQ(gce.GetTransparentColorIndex(), 0);
  EXPECT_TRUE(f.IsTransparent());
  gce.SetTransparent(false);
  EXPECT_FALSE(f.IsTransparent());

  // Two graphic control extensions: both kept, the first is the frame's.
  Bytes two{'!', 0xF9, 4, 0, 11, 0, 0, 0, '!', 0xF9, 4, 0, 22, 0, 0, 0};
  Load(image, WithExtension(two));
  EXPECT_EQ(image.Frame(0).Extensions.size(), 2u);
  EXPECT_EQ(image.Frame(0).Delay(), 11);
  image.Frame(0).DeleteExtension(image.Frame(0).Extensions[0].get());
  EXPECT_EQ(image.Frame(0).GraphicControlExtension(), nullptr);
}

// A label GIF does not define fails the whole load, however its data looks.
TEST(GifExtensions, UnknownLabelsFailTheLoad) {
  THtGifImage image;
  Bytes e{'!', 0x42, 3, 1, 2, 3, 255};
  e.resize(e.size() + 255, ',');  // data bytes that look like blocks
  Append(e, {0, '!', 0xF9, 4, 0, 9, 0, 0, 0});
  const Bytes b = WithExtension(e);
  try {
    image.LoadFromBytes(b.data(), b.size());
    FAIL() << "loaded";
  } catch (const EHtGIFException& ex) {
    EXPECT_STREQ(ex.what(), "Unknown extension type");
  }
  EXPECT_EQ(image.FrameCount(), 0);
}

}  // namespace
}  // namespace ht
