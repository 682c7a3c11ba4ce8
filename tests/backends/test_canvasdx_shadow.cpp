// Box shadows of the Direct2D canvas: the small and the large route, the
// one-entry blur cache, the exclusion of the element box, culling against
// the update rectangle, BlurRect without a window; and the system faces of
// check boxes and radio buttons.
#include <gtest/gtest.h>

#include "backends/htdirect2d.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PaintInto;
using test::PixelAt;

constexpr uint32_t kPaper = 0xFFFFFFFF;

THtShadowParams Shadow(const TRectF& box, float blur, float offset) {
  THtShadowParams p;
  p.Rect = box;
  p.Kind = 1;
  p.OffsetX = p.OffsetY = offset;
  p.Blur = blur;
  p.Color = 0xFF000000;
  p.Alpha = 255;
  return p;
}

bool Shaded(uint32_t p) { return (p & 0xFF) < 0xF0; }

TEST(CanvasDXShadow, SmallAndLargeBoxesTakeTheirRoutes) {
  HT_REQUIRE_DIRECT2D();
  // 99 x 100 is drawn from one whole bitmap, 100 x 100 from the corner tile.
  for (const auto& [w, small] : {std::pair{99.0f, true}, std::pair{100.0f, false}}) {
    SCOPED_TRACE(w);
    THtCanvasDX canvas;
    THtBitmapGP b(200, 200, true);
    PaintInto(canvas, b, [&](THtCanvasDX& c) {
      c.Clear(kPaper);
      c.DrawShadow(nullptr, Shadow({40, 40, 40 + w, 140}, 4, 8));
      ASSERT_NE(c.BlurCache(), nullptr);
      EXPECT_EQ(c.BlurCache()->KeySmall, small);
      EXPECT_EQ(c.ShadowBuilds, 1);
    });
    // The shadow shows beyond the box at its offset, fading out, and solid
    // where the moved box lies outside the element.
    const int right = int(40 + w);
    EXPECT_LE(PixelAt(b, right + 2, 90) & 0xFF, 4u);
    EXPECT_TRUE(Shaded(PixelAt(b, right + 9, 90)));  // two pixels beyond the moved box
    EXPECT_EQ(PixelAt(b, right + 30, 90), kPaper);
    EXPECT_EQ(PixelAt(b, 30, 90), kPaper);  // nothing on the far side
    if (small || test::LayerMasksWork()) {
      EXPECT_EQ(PixelAt(b, 60, 90), kPaper);  // not under the box
    }
  }
}

TEST(CanvasDXShadow, APathCastsItsOwnShape) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(100, 100, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(kPaper);
    THtPathDX triangle(0);  // the upper-left half of (20, 20) - (60, 60)
    triangle.MoveTo(20, 20);
    triangle.LineTo(60, 20);
    triangle.LineTo(20, 60);
    triangle.CloseFigure();
    c.DrawShadow(&triangle, Shadow({20, 20, 60, 60}, 1, 10));
  });
  EXPECT_EQ(PixelAt(b, 25, 25), kPaper);             // under the path: cut out
  EXPECT_TRUE(Shaded(PixelAt(b, 35, 60)));           // the moved triangle beyond the path
  EXPECT_EQ(PixelAt(b, 62, 62), kPaper);             // beyond the moved triangle's diagonal
  EXPECT_EQ(PixelAt(b, 15, 15), kPaper);
}

TEST(CanvasDXShadow, InsetShadowsAndShapelessKindsDrawNothing) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(100, 100, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(kPaper);
    THtShadowParams inset = Shadow({20, 20, 60, 60}, 4, 4);
    inset.Inset = true;
    c.DrawShadow(nullptr, inset);
    THtShadowParams none = Shadow({20, 20, 60, 60}, 4, 4);
    none.Kind = 0;
    c.DrawShadow(nullptr, none);
    EXPECT_EQ(c.ShadowBuilds, 0);
  });
  for (int x = 0; x < 100; x += 3) EXPECT_EQ(PixelAt(b, x, x), kPaper) << x;
}

TEST(CanvasDXShadow, TheCacheKeepsOneTileForNearlyEqualBlurs) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(400, 300, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.DrawShadow(nullptr, Shadow({20, 20, 170, 170}, 4.0f, 4));
    c.DrawShadow(nullptr, Shadow({200, 20, 380, 270}, 4.4f, 4));  // same tile
    EXPECT_EQ(c.ShadowBuilds, 1);
    THtShadowParams other = Shadow({200, 20, 380, 270}, 4.4f, 4);
    other.Color = 0xFF0000FF;
    c.DrawShadow(nullptr, other);
    EXPECT_EQ(c.ShadowBuilds, 2);
    // Small shadows match on their size and offsets too.
    c.DrawShadow(nullptr, Shadow({20, 200, 60, 240}, 3, 4));
    c.DrawShadow(nullptr, Shadow({100, 200, 140, 240}, 3, 4));
    EXPECT_EQ(c.ShadowBuilds, 3);
    c.DrawShadow(nullptr, Shadow({100, 200, 140, 240}, 3, 6));
    EXPECT_EQ(c.ShadowBuilds, 4);
  });
}

TEST(CanvasDXShadow, AnOpaqueBackgroundKeepsTheInteriorAndPushesNoLayer) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(200, 200, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(kPaper);
    THtShadowParams p = Shadow({40, 40, 160, 160}, 4, 6);
    p.OpaqueBackground = true;
    p.BackgroundColor = 0xFFEEEEEE;
    const int32_t layers = c.LayersPushed;
    c.DrawShadow(nullptr, p);
    EXPECT_EQ(c.LayersPushed, layers);
    p.OpaqueBackground = false;
    c.DrawShadow(nullptr, p);
    EXPECT_EQ(c.LayersPushed, layers + 1);
  });
  EXPECT_TRUE(Shaded(PixelAt(b, 60, 60)));  // the first shadow runs on under the box
}

TEST(CanvasDXShadow, ShadowsFarOutsideTheUpdateRectangleAreSkipped) {
  HT_REQUIRE_DIRECT2D();
  // Blur 5 reaches 10 pixels: a shadow box 20 pixels beyond the update
  // rectangle cannot show, one 19 pixels beyond still can.
  for (const auto& [gap, drawn] : {std::pair{20, false}, std::pair{19, true}}) {
    SCOPED_TRACE(gap);
    THtCanvasDX canvas;
    THtBitmapGP b(200, 100, true);
    const TRect update{0, 0, 100, 100};
    PaintInto(
        canvas, b,
        [&, gap = gap, drawn = drawn](THtCanvasDX& c) {
          const float left = float(100 + gap);
          c.DrawShadow(nullptr, Shadow({left, 10, left + 40, 50}, 5, 0));
          EXPECT_EQ(c.ShadowBuilds, drawn ? 1 : 0);
        },
        &update);
  }
}

TEST(CanvasDXShadow, BlurRectWithoutAWindowLeavesThePixels) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(40, 40, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(kPaper);
    c.FillRect(c.GetSolidBrush(0xFF000000), 10, 10, 20, 20);
    c.BlurRect({0, 0, 40, 40}, nullptr, 4);
  });
  EXPECT_EQ(PixelAt(b, 10, 10), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 9, 10), kPaper);
}

TEST(CanvasDXFaces, CheckBoxesAndRadioButtonsShowTheirState) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(80, 40, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(0xFF00FF00);
    c.DrawCheckBox({2, 2, 15, 15}, 96, false, false, false, false);
    c.DrawCheckBox({22, 2, 35, 15}, 96, true, false, false, false);
    c.DrawRadioButton({42, 2, 55, 15}, 96, false, false, false, false);
    c.DrawRadioButton({62, 2, 75, 15}, 96, true, false, false, false);
  });
  auto count = [&](int left, auto pred) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = left; x < left + 20; ++x) n += pred(PixelAt(b, x, y));
    return n;
  };
  auto dark = [](uint32_t p) { return (p >> 16 & 0xFF) < 64 && (p >> 8 & 0xFF) < 64; };
  auto face = [](uint32_t p) { return p != 0xFF00FF00u; };
  // Faces are opaque where drawn (black included) and see-through elsewhere.
  EXPECT_GT(count(0, face), 100);
  EXPECT_GT(count(20, dark), count(0, dark));  // the check mark
  EXPECT_GT(count(60, dark), count(40, dark));  // the dot
  EXPECT_EQ(PixelAt(b, 42, 2), 0xFF00FF00u);    // the radio's corner shows the background
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(PixelAt(b, x, y) >> 24, 0xFFu) << x << "," << y;
}

}  // namespace
}  // namespace ht
