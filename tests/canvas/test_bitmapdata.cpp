// Pixel buffers: strides, re-laid and cropped rows, and bitmap streams read
// against Pillow's decoding of the same files (tests/data/bmp, made by
// scripts/gen_bmp_testdata.py), plus hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "canvas/htcanvas_pixels.h"

namespace ht {
namespace {

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/bmp/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Load(THtBitmapData& b, std::vector<uint8_t> dib, int32_t targetBits, bool flip) {
  TPointerStream s(dib.data(), int64_t(dib.size()));
  return b.LoadFromBitmapStream(s, nullptr, targetBits, flip);
}

TEST(BitmapData, StridesAndRows) {
  EXPECT_EQ(THtBitmapData::StrideFor(1, 24), 4);
  EXPECT_EQ(THtBitmapData::StrideFor(3, 24), 12);
  EXPECT_EQ(THtBitmapData::StrideFor(5, 1), 4);
  EXPECT_EQ(THtBitmapData::StrideFor(33, 1), 8);
  EXPECT_THROW(THtBitmapData::StrideFor(4, 0), ERangeError);
  EXPECT_THROW(THtBitmapData::StrideFor(4, 49), ERangeError);

  // Rows of 30 bytes for 10 pixels of 24 bits are re-laid to a stride of 32.
  THtBytes rows(60);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i);
  THtBitmapData b;
  b.SetPixels(rows, 10, 2, 24);
  EXPECT_EQ(b.Stride, 32);
  ASSERT_EQ(b.Data.size(), 64u);
  EXPECT_EQ(b.ScanLine(1)[0], 30);
  EXPECT_EQ(b.ScanLine(1)[29], 59);
  EXPECT_THROW(b.SetPixels(THtBytes(10), 10, 0, 24), ERangeError);

  b.FlipVertical();
  EXPECT_EQ(b.ScanLine(0)[0], 30);
}

TEST(BitmapData, CropKeepsTheRectangle) {
  THtBitmapData b(6, 4, 24);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) b.ScanLine(y)[x * 3] = uint8_t(y * 10 + x);
  b.Crop({2, 1, 5, 3});
  EXPECT_EQ(b.Width, 3);
  EXPECT_EQ(b.Height, 2);
  EXPECT_EQ(b.Stride, 12);
  EXPECT_EQ(b.ScanLine(0)[0], 12);
  EXPECT_EQ(b.ScanLine(1)[6], 24);
  // Outside the buffer: clipped, down to nothing.
  b.Crop({2, 1, 100, 100});
  EXPECT_EQ(b.Width, 1);
  EXPECT_EQ(b.Height, 1);
  b.Crop({50, 50, 60, 60});
  EXPECT_EQ(b.Width, 0);
  EXPECT_TRUE(b.Data.empty());
}

// Every test file, read with Flip (rows top to bottom) into 24-bit blue,
// green, red pixels, matches Pillow's red, green, blue bytes.
TEST(BitmapData, DecodesLikePillow) {
  for (const char* name : {"info1", "info4", "info8", "info24", "info32", "info24_topdown", "core1", "core4", "core8",
                           "core24"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = ReadFile(std::string(name) + ".bmp");
    const std::vector<uint8_t> expected = ReadFile(std::string(name) + ".rgb");
    ASSERT_GT(file.size(), 14u);
    THtBitmapData b;
    const bool topDown = std::strstr(name, "topdown") != nullptr;
    ASSERT_TRUE(Load(b, {file.begin() + 14, file.end()}, 24, !topDown));
    ASSERT_EQ(size_t(b.Width) * size_t(b.Height) * 3, expected.size());
    const int32_t bytes = b.BitsPerPixel / 8;
    ASSERT_GE(bytes, 3);
    for (int32_t y = 0; y < b.Height; ++y)
      for (int32_t x = 0; x < b.Width; ++x) {
        const uint8_t* p = b.ScanLine(y) + x * bytes;
        const uint8_t* e = expected.data() + (size_t(y) * b.Width + x) * 3;
        ASSERT_EQ((std::array{p[2], p[1], p[0]}), (std::array{e[0], e[1], e[2]})) << x << "," << y;
        if (bytes == 4) {
          ASSERT_EQ(p[3], 255);
        }
      }
  }
}

TEST(BitmapData, PaletteIndexesWithoutExpansion) {
  const std::vector<uint8_t> file = ReadFile("core8.bmp");
  THtBitmapData b;
  ASSERT_TRUE(Load(b, {file.begin() + 14, file.end()}, 8, false));
  EXPECT_EQ(b.Width, 4);
  EXPECT_EQ(b.Height, 2);
  EXPECT_EQ(b.BitsPerPixel, 8);
  EXPECT_EQ(b.Stride, 4);
}

// Hostile headers fail cleanly and leave the buffer empty.
TEST(BitmapData, HostileHeadersFail) {
  const std::vector<uint8_t> info8 = ReadFile("info8.bmp");
  const std::vector<uint8_t> info24 = ReadFile("info24.bmp");
  auto dib = [](const std::vector<uint8_t>& f) { return std::vector<uint8_t>(f.begin() + 14, f.end()); };
  auto put32 = [](std::vector<uint8_t>& d, size_t at, uint32_t v) { std::memcpy(&d[at], &v, 4); };
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  {
    auto d = dib(info24);
    put32(d, 4, 100000);  // width beyond the bound
    cases.push_back({"huge width", d});
  }
  {
    auto d = dib(info24);
    put32(d, 4, 30000), put32(d, 8, 30000), put32(d, 20, 0);  // 2.7 GB of pixels
    cases.push_back({"huge pixel size", d});
  }
  {
    auto d = dib(info24);
    put32(d, 8, 0x80000000u);  // height INT32_MIN
    cases.push_back({"minimal height", d});
  }
  {
    auto d = dib(info8);
    put32(d, 32, 10);  // ten palette entries, pixels index up to 199
    cases.push_back({"palette index outside the palette", d});
  }
  {
    auto d = dib(info8);
    put32(d, 32, 300);  // more entries than 8 bits address
    cases.push_back({"oversized palette", d});
  }
  {
    auto d = dib(info24);
    d.resize(d.size() - 5);
    cases.push_back({"truncated pixels with image size", d});
    put32(d, 20, 0);
    cases.push_back({"truncated pixels", d});
  }
  cases.push_back({"truncated header", dib(info24)});
  cases.back().data.resize(20);
  cases.push_back({"truncated palette", dib(info8)});
  cases.back().data.resize(100);
  {
    auto d = dib(info24);
    d[14] = 7;  // bit count 7
    cases.push_back({"bit count", d});
  }
  {
    auto d = dib(info24);
    put32(d, 0, 30);  // neither core nor information header
    cases.push_back({"header size", d});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    THtBitmapData b;
    EXPECT_FALSE(Load(b, c.data, 24, true));
    EXPECT_EQ(b.Width, 0);
    EXPECT_TRUE(b.Data.empty());
  }
}

}  // namespace
}  // namespace ht
