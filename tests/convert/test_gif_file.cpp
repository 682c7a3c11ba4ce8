// File structure: signature, screen and image descriptors, colour tables,
// block order, the version rule when saving, and geometry.
#include <gtest/gtest.h>

#include "convert/htgif_ext.h"
#include "gif_test_util.h"

namespace ht {
namespace {

using namespace giftest;

void ExpectError(const Bytes& b, const char* message) {
  THtGifImage image;
  try {
    Load(image, b);
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

// A 1 x 1 frame of pixel 1 at (left, top) with the given size fields.
void SmallFrame(Bytes& b, int left = 0, int top = 0, int w = 1, int h = 1) {
  Descriptor(b, left, top, w, h);
  CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
}

TEST(GifFile, SignatureAndBlockTolerance) {
  THtGifImage image;
  // Lower-case signature, an unknown version, zero bytes between blocks and
  // no trailer.
  Bytes b = Header(1, 1, 1, "gif12z");
  Append(b, {0, 0});
  SmallFrame(b);
  Append(b, {0});
  SmallFrame(b);
  Load(image, b);
  EXPECT_EQ(image.FrameCount(), 2);

  // An unknown block introducer ends the frame list without error.
  b = Header(1, 1);
  SmallFrame(b);
  Append(b, {'X'});
  SmallFrame(b);
  Load(image, b);
  EXPECT_EQ(image.FrameCount(), 1);

  // A graphic control extension right before the trailer stays as a frame
  // without pixels.
  b = Header(1, 1);
  SmallFrame(b);
  Append(b, {'!', 0xF9, 4, 0, 5, 0, 0, 0, ';'});
  Load(image, b);
  ASSERT_EQ(image.FrameCount(), 2);
  EXPECT_TRUE(image.Frame(1).IsEmpty());
  EXPECT_EQ(image.Frame(1).Delay(), 5);
}

TEST(GifFile, Errors) {
  Bytes b = Header(1, 1);
  b[0] = 'X';
  ExpectError(b, "Bad GIF signature");
  ExpectError(Bytes{'G', 'I', 'F'}, "Premature end of data");
  b = Header(1, 1);
  b.resize(15);  // inside the global table
  ExpectError(b, "Premature end of data");
  b = Header(1, 1);
  Append(b, {'!', 0xFF, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
  ExpectError(b, "Unsupported Application Extension block size");
  b = Header(1, 1);
  Append(b, {'!', 0xFF, 11});
  Append(b, "NETSCAPE2.0");
  Append(b, {1, 1, 0});
  ExpectError(b, "Invalid GIF data");  // loop sub-block too short
  b = Header(1, 1);
  SmallFrame(b, 65535, 0, 2, 1);
  ExpectError(b, "Invalid image size");
}

TEST(GifFile, GeometryGrowsTheScreen) {
  THtGifImage image;
  // A zero width takes the logical screen's size.
  Bytes b = Header(3, 2);
  Descriptor(b, 0, 0, 0, 2);
  CodeData(b, 2, {{4, 3}, {1, 3}, {5, 3}});
  Load(image, b);
  EXPECT_EQ(image.Frame(0).Width(), 3);
  EXPECT_EQ(image.Frame(0).Pixels.size(), 6u);

  // A 20 x 10 frame at left 100 widens a 50 x 50 screen to 120.
  b = Header(50, 50);
  SmallFrame(b, 100, 0, 20, 10);
  Load(image, b);
  EXPECT_EQ(image.ScreenWidth(), 120);
  EXPECT_EQ(image.ScreenHeight(), 50);

  image.SetScreenWidth(10);  // never below the frames
  EXPECT_EQ(image.ScreenWidth(), 120);
  EXPECT_THROW(image.Frame(0).SetBounds(65000, 0, 600, 1), EHtGIFException);
}

TEST(GifFile, SavingFollowsTheVersionRule) {
  THtGifImage image;
  try {
    Save(image);
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "Cannot save empty GIF");
  }
  // A global table of 5 entries: written as 8 (3 black), size field 2.
  for (uint32_t c : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFFFFu, 0x808080u}) image.Header.ColorTable.Add(c);
  THtGIFFrame& f = image.NewFrame();
  f.SetBounds(0, 0, 2, 2);
  f.Pixels = {0, 1, 2, 4};
  Bytes out = Save(image);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF87a");
  EXPECT_EQ(out[10], 0x80 | 0x20 | 0x02);
  EXPECT_EQ(out[13 + 5 * 3], 0);
  EXPECT_EQ(out[13 + 8 * 3], ',');

  f.AddExtension<TGIFCommentExtension>().Lines = {"hi"};
  out = Save(image);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF89a");

  THtGifImage back;
  Load(back, out);
  ASSERT_EQ(back.FrameCount(), 1);
  EXPECT_EQ(back.Frame(0).Pixels, (Bytes{0, 1, 2, 4}));
  EXPECT_EQ(back.Header.ColorTable.Count(), 8);

  // An image without a global table writes 0x77 with bit 7 clear.
  THtGifImage local;
  THtGIFFrame& lf = local.NewFrame();
  lf.ColorTable.SetColors({{1, 2, 3}, {4, 5, 6}});
  lf.SetBounds(0, 0, 1, 1);
  out = Save(local);
  EXPECT_EQ(out[10], 0x77);
  EXPECT_EQ(out[13 + 9], 0x80);  // local table of 2 entries, size field 0
}

TEST(GifFile, ColorTablesAndOptimize) {
  THtGifImage image;
  TGIFColorTable& t = image.Header.ColorTable;
  for (int i = 0; i < 256; ++i) t.Add(uint32_t(i));
  EXPECT_EQ(t.BitsPerPixel(), 8);
  try {
    t.Add(0x123456);
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "Too many colors");
  }
  EXPECT_EQ(t.AddUnique(5), 5);
  EXPECT_EQ(t.IndexOf(0x123456), -1);
  EXPECT_THROW(t.SetColor(256, 0), EHtGIFException);

  // Sorting by use: the entries used most come first, unused ones go.
  THtGifImage img;
  THtGIFFrame& f = img.NewFrame();
  f.ColorTable.SetColors({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
  f.SetBounds(0, 0, 5, 1);
  f.Pixels = {2, 2, 2, 0, 2};
  f.AddExtension<TGIFGraphicControlExtension>().SetTransparent(true);
  f.GraphicControlExtension()->Data[4] = 2;
  f.ColorTable.Optimize();
  EXPECT_EQ(f.ColorTable.Colors, (TGIFPalette{{30, 0, 0}, {10, 0, 0}}));
  EXPECT_EQ(f.Pixels, (Bytes{0, 0, 0, 1, 0}));
  EXPECT_EQ(f.TransparentIndex(), 0);
  EXPECT_TRUE(f.ColorTable.Sorted);
  EXPECT_EQ(f.GetVersion(), 2);
}

TEST(GifFile, AssignCopiesFramesWithTheirTables) {
  THtGifImage src;
  src.Header.ColorTable.SetColors({{1, 1, 1}, {2, 2, 2}});
  THtGIFFrame& f = src.NewFrame();
  f.SetBounds(3, 4, 2, 1);
  f.Pixels = {1, 0};
  f.AddExtension<TGIFGraphicControlExtension>().SetDelay(40);
  THtGifImage copy;
  copy.Assign(&src);
  ASSERT_EQ(copy.FrameCount(), 1);
  THtGIFFrame& c = copy.Frame(0);
  EXPECT_EQ(c.Pixels, (Bytes{1, 0}));
  EXPECT_EQ(c.Left(), 3);
  EXPECT_EQ(c.Delay(), 40);
  EXPECT_EQ(c.ColorTable.Count(), 2);  // the global table became a local copy
  EXPECT_EQ(copy.ScreenWidth(), 5);
  copy.Assign(static_cast<const THtGifImage*>(nullptr));
  EXPECT_EQ(copy.FrameCount(), 0);
  // Adding an image's frames to itself copies each once.
  src.AddFrame(src);
  EXPECT_EQ(src.FrameCount(), 2);
}

}  // namespace
}  // namespace ht
