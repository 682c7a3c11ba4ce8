// The conformance scene: the test scene of the Qt canvas painted through the
// Direct2D canvas, compared with the Qt canvas's golden picture. This covers
// the scene's rectangles, round rectangles, ellipses, the path of curves and
// arcs, the nested clips and (by the extent of their ink) the text lines;
// the picture of this run is written beside the
// test program (dx_scene.png) to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/htdirect2d.h"
#include "tests/backends/dx_test_util.h"

#include "tests/backends/conformance_scene.h"

namespace ht {
namespace {

using namespace test;

TEST(Conformance, SceneMatchesTheQtPicture) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  int gw = 0, gh = 0;
  std::vector<uint32_t> golden;
  try {
    golden = LoadPng(WinePath(HT_GOLDEN_DIR "/qtcanvas_scene.png"), gw, gh);
  } catch (const EOleSysError& e) {
    GTEST_SKIP() << "the Qt picture cannot be read here: " << e.what();
  }
  ASSERT_EQ(gw, kWidth);
  ASSERT_EQ(gh, kHeight);

  THtCanvasDX canvas;
  std::unique_ptr<THtImage> picture = THtImage::CreateFromBytes(canvas.ClassType().ImageClass(), ScenePng());
  ASSERT_TRUE(picture->GetLoaded());
  THtBitmapGP b(kWidth, kHeight, true);
  test::PaintInto(canvas, b, [&](THtCanvasDX& c) { PaintSceneShapes(c, *picture); });
  SavePng(b, WinePath(HT_OUTPUT_DIR "/dx_scene.png"));

  // Edges are antialiased differently by the two renderers (and not at all
  // by Wine's Direct2D): a pixel counts as different only when no pixel of
  // the Qt picture within one pixel of it comes within 40 on every channel.
  // At most 1 % of a region may differ.
  auto alikeColour = [](uint32_t a, uint32_t g) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((g >> shift) & 0xFF)) > 40) return false;
    return true;
  };
  // Shaded: clearly darker than the white paper and the box's own colour.
  auto shaded = [](uint32_t p) { return (p >> 16 & 0xFF) < 0xE8; };
  auto alikeShading = [&](uint32_t a, uint32_t g) { return shaded(a) == shaded(g); };
  const Region regions[] = {{"row 1 shapes and path", {0, 0, 400, 90}},
                            {"linear gradient", {400, 0, 520, 90}},
                            {"radial gradient", {0, 92, 120, 190}},
                            {"picture over stripes", {335, 92, 435, 180}},
                            {"dashed arc", {435, 92, 520, 180}, TCompare::kColour, true},
                            {"small shadow", {0, 200, 150, 310}},
                            {"large shadow", {150, 200, 402, 440}, TCompare::kShading},
                            {"nested clips", {402, 200, 520, 340}}};
  for (const Region& region : regions) {
    SCOPED_TRACE(region.name);
    if (region.dashed && !test::DashesWork()) {
      std::printf("conformance, %s: not compared, Wine's Direct2D strokes dashed lines solid\n", region.name);
      continue;
    }
    const auto alike = [&](uint32_t a, uint32_t g) {
      return region.compare == TCompare::kColour ? alikeColour(a, g) : alikeShading(a, g);
    };
    int64_t different = 0, total = 0;
    for (int y = region.r.Top; y < region.r.Bottom; ++y) {
      for (int x = region.r.Left; x < region.r.Right; ++x) {
        const uint32_t a = PixelAt(b, x, y);
        bool matched = false;
        for (int dy = -1; dy <= 1 && !matched; ++dy)
          for (int dx = -1; dx <= 1 && !matched; ++dx) {
            const int gx = std::clamp(x + dx, 0, kWidth - 1), gy = std::clamp(y + dy, 0, kHeight - 1);
            matched = alike(a, golden[size_t(gy) * kWidth + gx]);
          }
        different += !matched;
        ++total;
      }
    }
    std::printf("conformance, %s: %lld of %lld pixels differ\n", region.name, (long long)different, (long long)total);
    EXPECT_LE(different * 100, total) << different << " of " << total << " pixels differ";
  }
}


// The scene's text lines, compared with the Qt picture by the box of their
// ink: glyphs are rasterised differently, but position, height and length
// must agree (length within a pixel per 100 and two pixels of edge).
TEST(Conformance, SceneTextMatchesTheQtPictureByExtent) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  int gw = 0, gh = 0;
  std::vector<uint32_t> golden;
  try {
    golden = LoadPng(WinePath(HT_GOLDEN_DIR "/qtcanvas_scene.png"), gw, gh);
  } catch (const EOleSysError& e) {
    GTEST_SKIP() << "the Qt picture cannot be read here: " << e.what();
  }
  ASSERT_EQ(gw, kWidth);
  THtCanvasDX canvas;
  std::unique_ptr<THtFontCollection> fonts = canvas.ClassType().CreateFontCollection();
  THtBitmapGP b(kWidth, kHeight, true);
  test::PaintInto(canvas, b, [&](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    THtTextStyle style;
    style.Init();
    style.Color = 0xFF000000;
    c.DrawText(u"Quillmark sans 18px", {125, 100, 330, 124}, fonts->GetFont(u"Liberation Sans", 0, 18), style);
    style.Color = 0xFF8B0000;
    c.DrawText(u"Serif italic, 22px", {125, 128, 330, 156}, fonts->GetFont(u"Liberation Serif", THtFont::fsItalic, 22),
               style);
    style.Color = 0x80000080;
    c.DrawText(u"Bold, half transparent", {125, 162, 330, 182}, fonts->GetFont(u"Liberation Sans", THtFont::fsBold, 14),
               style);
  });
  // The box of the pixels clearly darker than the paper.
  auto ink = [](auto pixel, TRect r) {
    TRect box{r.Right, r.Bottom, r.Left - 1, r.Top - 1};
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if ((pixel(x, y) >> 8 & 0xFF) < 0xB0)
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x), std::max(box.Bottom, y)};
    return box;
  };
  const TRect lines[] = {{122, 98, 335, 126}, {122, 126, 335, 160}, {122, 160, 335, 186}};
  for (const TRect& line : lines) {
    const TRect mine = ink([&](int x, int y) { return PixelAt(b, x, y); }, line);
    const TRect qt = ink([&](int x, int y) { return golden[size_t(y) * kWidth + x]; }, line);
    std::printf("conformance, text at y %d: ink %d..%d x %d..%d (Qt %d..%d x %d..%d)\n", line.Top, mine.Left,
                mine.Right, mine.Top, mine.Bottom, qt.Left, qt.Right, qt.Top, qt.Bottom);
    EXPECT_NEAR(mine.Left, qt.Left, 2);
    EXPECT_NEAR(mine.Right, qt.Right, 2 + (qt.Right - qt.Left) / 100.0);
    EXPECT_NEAR(mine.Top, qt.Top, 2);
    EXPECT_NEAR(mine.Bottom, qt.Bottom, 2);
  }
}

}  // namespace
}  // namespace ht
