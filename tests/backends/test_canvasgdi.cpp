// The GDI canvas on DIBs: the pass, saved levels and clips, snapping,
// translucent bands, gradient bands, back-buffer scrolling, text at a
// 1,000-pixel em with private memory fonts, paths and pens, images under
// transforms, printing of recorded pages onto a page sink, and the
// conformance scene against the Qt picture.
#include <gtest/gtest.h>

#include <functional>

#include "backends/htcanvasgdi.h"
#include "tests/backends/conformance_scene.h"

namespace ht {
namespace {

// GDI leaves the alpha bytes of what it draws at 0: pixels compare opaque.
uint32_t Px(const THtBitmapGP& b, int x, int y) { return test::PixelAt(b, x, y) | 0xFF000000u; }

void PaintGDI(THtCanvasGDI& canvas, THtBitmapGP& b, const std::function<void(THtCanvasGDI&)>& draw,
           const std::vector<TRect>& dirty = {}) {
  THtCanvasScene scene;
  scene.Init({0, 0, b.GetWidth(), b.GetHeight()}, b.GetCanvas());
  for (const TRect& r : dirty) scene.AddDirtyRect(r);
  canvas.BeginDraw(scene);
  draw(canvas);
  canvas.EndDraw();
}

std::unique_ptr<THtBrush> GdiSolid(uint32_t color) { return THtBrush::NewSolid(HtCanvasGDIClass().BrushClass(), color); }

constexpr uint32_t kGdiWhite = 0xFFFFFFFF, kGdiBlack = 0xFF000000, kGdiRed = 0xFFFF0000;

TEST(CanvasGDI, OpaqueRectanglesSnapToPixelsAndClipsNest) {
  THtCanvasGDI canvas;
  THtBitmapGP b(40, 40, true);
  PaintGDI(canvas, b, [](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.FillRect(*GdiSolid(kGdiBlack), 0.4f, 0.4f, 10, 10);
    c.FillRect(*GdiSolid(kGdiRed), 20, 20, 0, 5);   // empty: nothing
    c.FillRect(*GdiSolid(kGdiRed), 20, 20, 5, -1);  // empty: nothing
    c.FillRect(*GdiSolid(0x00FF0000), 20, 20, 5, 5);  // alpha 0: nothing
    c.SaveState();
    c.IntersectClipRect({25, 25, 30, 30});
    c.Translate(5, 0);  // the clip stays where it was made
    c.FillRect(*GdiSolid(kGdiRed), 0, 0, 40, 40);
    c.RestoreState();
    c.FillRect(*GdiSolid(0xFF0000FF), 32, 32, 2, 2);  // clip and transform are gone again
    c.SaveState();
    c.SetClipRect({36, 0, 40, 4});  // replaces the clip, in device pixels
    c.Translate(10, 10);
    c.FillRect(*GdiSolid(kGdiRed), -10, -10, 40, 40);
    c.RestoreState();
  });
  EXPECT_EQ(Px(b, 37, 1), kGdiRed);
  EXPECT_EQ(Px(b, 37, 5), kGdiWhite);
  EXPECT_EQ(Px(b, 34, 1), kGdiWhite);
  EXPECT_EQ(Px(b, 0, 0), kGdiBlack);
  EXPECT_EQ(Px(b, 9, 9), kGdiBlack);
  EXPECT_EQ(Px(b, 10, 10), kGdiWhite);
  EXPECT_EQ(Px(b, 22, 22), kGdiWhite);
  EXPECT_EQ(Px(b, 27, 27) | 0xFF000000u, kGdiRed);
  EXPECT_EQ(Px(b, 24, 27), kGdiWhite);
  EXPECT_EQ(Px(b, 33, 33), 0xFF0000FFu);
  EXPECT_EQ(canvas.SavedLevels(), 0);
}

TEST(CanvasGDI, StateErrorsSnappingAndDirtyRegions) {
  THtCanvasGDI canvas;
  THtBitmapGP b(40, 20, true);
  PaintGDI(canvas, b, [](THtCanvasGDI& c) {
    EXPECT_THROW(c.RestoreState(), EHtException);
    c.Scale(2, 2);
    EXPECT_EQ(c.SnapToDevicePixel(10.3f), 10);
    c.SetMatrix(THtCanvasState(), true);  // identity combined: nothing changes
    EXPECT_FLOAT_EQ(c.Matrix.M11, 2);
    c.Rotate(30);
    EXPECT_EQ(c.SnapToDevicePixel(10.5f), 11);
    EXPECT_FALSE(c.Print(nullptr, u"x"));
  });
  // Two dirty rectangles: only they are painted.
  b.FillRect({0, 0, 40, 20}, kGdiWhite);
  PaintGDI(
      canvas, b, [](THtCanvasGDI& c) { c.FillRect(*GdiSolid(kGdiBlack), 0, 0, 40, 20); }, {{0, 0, 5, 5}, {30, 10, 35, 15}});
  EXPECT_EQ(Px(b, 2, 2), kGdiBlack);
  EXPECT_EQ(Px(b, 32, 12), kGdiBlack);
  EXPECT_EQ(Px(b, 20, 10), kGdiWhite);
}

TEST(CanvasGDI, TranslucentFillsAndOutlinesBlendBands) {
  THtCanvasGDI canvas;
  THtBitmapGP b(40, 40, true);
  PaintGDI(canvas, b, [](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.UseGDIPlus = false;
    c.FillRect(*GdiSolid(0x80000000), 2, 2, 10, 10);
    c.FillRect(*GdiSolid(0x80000000), 20, 2, 0.4f, 10);  // too narrow: nothing
    std::unique_ptr<THtPen> pen = c.ClassType().PenClass().Create(0x80000000, 2);
    c.StrokeRect(*pen, 20, 20, 10, 10);
    pen->SetWidth(0.4f);  // rounds to no band
    c.StrokeRect(*pen, 2, 20, 10, 10);
  });
  auto grey = [](uint32_t p) { return int(p & 0xFF); };
  EXPECT_NEAR(grey(Px(b, 5, 5)), 127, 2);
  EXPECT_EQ(Px(b, 20, 5), kGdiWhite);
  EXPECT_NEAR(grey(Px(b, 20, 20)), 127, 2);  // a corner is blended once
  EXPECT_NEAR(grey(Px(b, 25, 21)), 127, 2);
  EXPECT_NEAR(grey(Px(b, 29, 25)), 127, 2);
  EXPECT_EQ(Px(b, 25, 25), kGdiWhite);
  EXPECT_EQ(Px(b, 2, 20), kGdiWhite);
}

// Without GDI+ (a printer canvas) linear gradients are GradientFill bands,
// running the way the GDI+ route draws them.
TEST(CanvasGDI, GradientBandsWithoutGdiplus) {
  struct Case {
    float angle;
    int x0, y0, x1, y1;  // the first stop's side, then the last stop's
  };
  const Case cases[] = {{90, 1, 10, 38, 10}, {180, 20, 1, 20, 38}, {270, 38, 10, 1, 10}, {0, 20, 38, 20, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.angle);
    THtCanvasGDI canvas;
    THtBitmapGP b(40, 40, true);
    PaintGDI(canvas, b, [&](THtCanvasGDI& c) {
      c.Clear(kGdiWhite);
      c.UseGDIPlus = false;
      std::unique_ptr<THtBrush> g = THtBrush::NewLinear(c.ClassType().BrushClass(), {0, 0, 40, 40}, k.angle, {0, 0, 40, 40});
      const float pos[] = {0, 1};
      const uint32_t colors[] = {kGdiRed, 0xFF0000FF};
      g->SetGradientStops(pos, colors);
      c.FillRect(*g, 0, 0, 40, 40);
    });
    EXPECT_GT(Px(b, k.x0, k.y0) >> 16 & 0xFF, 200u);
    EXPECT_GT(Px(b, k.x1, k.y1) & 0xFF, 200u);
  }
}

TEST(CanvasGDI, ClipPathsAndRegions) {
  THtCanvasGDI canvas;
  THtBitmapGP b(20, 20, true);
  PaintGDI(canvas, b, [](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    THtPathGDI triangle(0);
    triangle.MoveTo(0, 0);
    triangle.LineTo(20, 0);
    triangle.LineTo(0, 20);
    triangle.CloseFigure();
    EXPECT_TRUE(c.PointInPath(triangle, 3, 3));
    EXPECT_FALSE(c.PointInPath(triangle, 17, 17));
    c.SaveState();
    c.ClipPath(triangle);
    c.FillRect(*GdiSolid(kGdiBlack), 0, 0, 20, 20);
    c.RestoreState();
    // A path of two rectangles clips to both (every figure is replayed).
    THtPathGDI two(0);
    two.AddRect(14, 14, 2, 2);
    two.AddRect(17, 17, 2, 2);
    c.SaveState();
    c.ClipPath(two);
    c.FillRect(*GdiSolid(kGdiRed), 0, 0, 20, 20);
    c.RestoreState();
  });
  EXPECT_EQ(Px(b, 3, 3), kGdiBlack);
  EXPECT_EQ(Px(b, 12, 12), kGdiWhite);
  EXPECT_EQ(Px(b, 15, 15) | 0xFF000000u, kGdiRed);
  EXPECT_EQ(Px(b, 18, 18) | 0xFF000000u, kGdiRed);
  EXPECT_EQ(Px(b, 16, 16), kGdiWhite);
}

TEST(CanvasGDI, BackBufferScrollsAndDirtiesTheStrip) {
  THtCanvasGDI canvas;
  THtBitmapGP target(1, 1, true);
  THtBitmapGP buffer(20, 40, true);
  buffer.FillRect({0, 0, 20, 40}, kGdiWhite);
  buffer.FillRect({0, 20, 20, 21}, kGdiBlack);  // a line at y = 20
  THtCanvasScene scene;
  scene.Init({0, 0, 20, 40}, target.GetCanvas());
  scene.BackBuffer = static_cast<THtBitmap*>(&buffer);
  scene.ScrollY = 12;
  canvas.BeginDraw(scene);
  canvas.FillRect(*GdiSolid(kGdiRed), 0, 0, 20, 40);  // only the uncovered strip
  canvas.EndDraw();
  EXPECT_EQ(Px(buffer, 5, 8), kGdiBlack);
  EXPECT_EQ(Px(buffer, 5, 20), kGdiWhite);
  EXPECT_EQ(Px(buffer, 5, 27) | 0xFF000000u, kGdiWhite);
  EXPECT_EQ(Px(buffer, 5, 30) | 0xFF000000u, kGdiRed);
}

TEST(CanvasGDI, TextAtAThousandPixelEm) {
  THtFontCollection& fonts = *HtCanvasGDIClass().FontCollection();
  THtFont& font = fonts.GetFont(u"Arial", 0, 40);
  const THtCanvasGDIClass& cls = HtCanvasGDIClass();
  EXPECT_GT(font.Ascent, 30);
  EXPECT_LT(font.Ascent, 45);
  EXPECT_FLOAT_EQ(cls.TextWidth(u"abc", font, HtDefaultTextStyle(), 1, 2, -1),
                  cls.TextWidth(u"bc", font, HtDefaultTextStyle(), 1));
  // Widths beyond 65,535 units of the 1,000-pixel font keep their extent.
  const WString longText(400, u'W');
  const float one = cls.TextWidth(u"W", font, HtDefaultTextStyle(), 1);
  EXPECT_NEAR(cls.TextWidth(longText, font, HtDefaultTextStyle(), 1), one * 400, one);

  THtCanvasGDI canvas;
  THtBitmapGP b(200, 60, true);
  THtTextStyle style;
  style.Init();
  style.Color = kGdiBlack;
  PaintGDI(canvas, b, [&](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.DrawText(u"H\u00A0H", {10, 5, 190, 55}, font, style);
    THtTextStyle none = style;
    none.Color = 0x00000000;
    c.DrawText(u"HHHH", {100, 5, 190, 55}, font, none);  // alpha 0: nothing
    c.DrawText(u"HHHH", {100, 5, 190, 55}, font, style, 1, 0);  // no characters
  });
  int dark = 0, darkRight = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if ((Px(b, x, y) & 0xFF) < 100) (x < 95 ? dark : darkRight)++;
  EXPECT_GT(dark, 100);
  EXPECT_EQ(darkRight, 0);
  // The stem of the first H at the left of the box.
  EXPECT_LT(Px(b, 14, 30) & 0xFF, 100u);
}

TEST(CanvasGDI, PrivateMemoryFontsComeAndGoWithTheirCollection) {
  const std::vector<uint8_t> bytes = test::ReadFileBytes("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  if (bytes.empty()) GTEST_SKIP() << "no Liberation Serif file on this machine";
  std::unique_ptr<THtFontCollection> owned = HtCanvasGDIClass().CreateFontCollection();
  auto& fonts = static_cast<THtFontCollectionGDI&>(*owned);
  TMemoryStream stream;
  stream.Write(bytes.data(), int64_t(bytes.size()));
  fonts.AddFontStream(u"Liberation Serif", stream);
  EXPECT_EQ(fonts.MemoryFontCount(), 1);
  EXPECT_EQ(fonts.GetFontData(u"liberation serif").size(), bytes.size());
  TMemoryStream junk;
  junk.Write("not a font at all", 17);
  EXPECT_THROW(fonts.AddFontStream(u"Junk", junk), EHtException);
  THtFont& font = fonts.GetFont(u"Liberation Serif", 0, 1000);
  THtCanvasGDI canvas;
  THtBitmapGP b(700, 1000, true);
  THtTextStyle style;
  style.Init();
  style.Color = kGdiBlack;
  PaintGDI(canvas, b, [&](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.DrawText(u"I", {0, 0, 700, 1000}, font, style);
  });
  int dark = 0;
  for (int x = 0; x < 700; ++x) dark += (Px(b, x, 500) & 0xFF) < 100;
  EXPECT_GT(dark, 60);  // the stem of a 1,000-pixel "I" (about 90 pixels wide)
  EXPECT_LT(dark, 200);
}

TEST(CanvasGDI, PathsAndPens) {
  THtCanvasGDI canvas;
  THtBitmapGP b(64, 40, true);
  PaintGDI(canvas, b, [](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.UseGDIPlus = false;
    std::unique_ptr<THtPen> pen = c.ClassType().PenClass().Create(kGdiBlack, 4);
    pen->SetDashStyle(THtDashStyle::kDashDash);
    c.DrawLine(*pen, 0, 5, 64, 5);
    pen->SetDashStyle(THtDashStyle::kDashSolid);
    THtPathGDI path(0);
    path.MoveTo(4, 20);
    path.LineTo(60, 20);
    path.LineTo(60, 36);
    c.StrokePath(*pen, path);
    THtPathGDI tri(0);
    tri.MoveTo(4, 24);
    tri.LineTo(30, 24);
    tri.LineTo(4, 38);
    tri.CloseFigure();
    c.FillPath(*GdiSolid(kGdiRed), tri);
  });
  int gaps = 0;
  for (int x = 0; x < 64; ++x) gaps += Px(b, x, 5) == kGdiWhite;
  EXPECT_GT(gaps, 8);
  EXPECT_LT(gaps, 56);
  EXPECT_EQ(Px(b, 30, 20), kGdiBlack);
  EXPECT_EQ(Px(b, 60, 30), kGdiBlack);
  EXPECT_EQ(Px(b, 8, 28) | 0xFF000000u, kGdiRed);
  EXPECT_EQ(Px(b, 28, 36), kGdiWhite);
}

// Anti-aliased shapes drawn through GDI+ keep the pass's translation and
// scale (scrolling and zoom).
TEST(CanvasGDI, GdiplusShapesFollowTheWorldTransform) {
  THtCanvasGDI canvas;
  THtBitmapGP b(60, 40, true);
  PaintGDI(canvas, b, [](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.Translate(20, 4);
    c.Scale(2, 2);
    c.FillEllipse(*GdiSolid(0x80FF0000), 0, 0, 10, 10);  // device (20, 4)-(40, 24)
    std::unique_ptr<THtPen> pen = c.ClassType().PenClass().Create(kGdiBlack, 1);
    c.DrawLine(*pen, 0, 14, 10, 17);  // slanted: through GDI+ too
  });
  EXPECT_NEAR(int(Px(b, 30, 14) & 0xFF), 127, 3);
  EXPECT_EQ(Px(b, 30, 14) >> 16 & 0xFF, 0xFFu);
  EXPECT_EQ(Px(b, 10, 14), kGdiWhite);
  EXPECT_EQ(Px(b, 42, 14), kGdiWhite);
  int dark = 0;
  for (int y = 28; y < 40; ++y)
    for (int x = 18; x < 42; ++x) dark += (Px(b, x, y) & 0xFF) < 128;
  EXPECT_GT(dark, 10);
}

TEST(CanvasGDI, ImagesUnderTransforms) {
  test::InitCom();
  std::vector<uint32_t> px(4 * 4, 0xFFFF0000u);
  px[0] = 0x00000000;                           // one transparent corner
  const std::unique_ptr<THtImage> image =
      THtImage::CreateFromBytes(HtCanvasGDIClass().ImageClass(), test::EncodeImage(GUID_ContainerFormatPng, 4, 4, px));
  ASSERT_TRUE(image->GetLoaded());
  EXPECT_EQ(image->Width, 4);
  THtCanvasGDI canvas;
  THtBitmapGP b(40, 40, true);
  PaintGDI(canvas, b, [&](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.Translate(10, 10);
    c.Scale(2, 2);
    c.DrawImage(*image, {0, 0, 4, 4}, 1);  // device (10, 10)-(18, 18)
  });
  EXPECT_EQ(Px(b, 9, 12), kGdiWhite);
  EXPECT_EQ(Px(b, 11, 11), kGdiWhite);  // the transparent corner keeps the paper
  EXPECT_EQ(Px(b, 15, 15) | 0xFF000000u, kGdiRed);
  EXPECT_EQ(Px(b, 18, 15), kGdiWhite);
  const std::unique_ptr<THtImage> broken =
      THtImage::CreateFromBytes(HtCanvasGDIClass().ImageClass(), std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_FALSE(broken->GetLoaded());
}

// Tiles keep the picture's pixel size on the device (the steps are not
// used), start at the origin's device position, and stop after one picture
// along an axis that does not repeat.
TEST(CanvasGDI, TiledPicturesFillWithOnePatternBrush) {
  test::InitCom();
  std::vector<uint32_t> px(4 * 4);
  for (int i = 0; i < 16; ++i) px[size_t(i)] = i % 4 < 2 ? kGdiRed : 0xFF0000FFu;  // left half red, right half blue
  const std::unique_ptr<THtImage> image =
      THtImage::CreateFromBytes(HtCanvasGDIClass().ImageClass(), test::EncodeImage(GUID_ContainerFormatPng, 4, 4, px));
  ASSERT_TRUE(image->GetLoaded());
  THtCanvasGDI canvas;
  THtBitmapGP b(40, 30, true);
  PaintGDI(canvas, b, [&](THtCanvasGDI& c) {
    c.Clear(kGdiWhite);
    c.TileImage(*image, {0, 0, 40, 4}, 8, 8, {2, 0}, true, true, 1, 0);    // copies from x = -2, 4 wide
    c.TileImage(*image, {0, 10, 40, 14}, 4, 4, {0, 0}, false, true, 1, 0);  // one picture across
    c.Translate(10, 20);
    c.TileImage(*image, {0, 0, 8, 4}, 4, 4, {0, 0}, true, true, 1, 0);     // device (10, 20)-(18, 24)
  });
  struct TProbe {
    int X, Y;
    uint32_t Color;
  } const probes[] = {{0, 1, 0xFF0000FFu}, {2, 1, kGdiRed},    {4, 1, 0xFF0000FFu}, {38, 1, kGdiRed},
                      {1, 11, kGdiRed},    {3, 11, 0xFF0000FFu}, {6, 11, kGdiWhite},
                      {11, 21, kGdiRed},   {13, 21, 0xFF0000FFu}, {15, 21, kGdiRed},  {19, 21, kGdiWhite}};
  for (const TProbe& p : probes) EXPECT_EQ(Px(b, p.X, p.Y), p.Color) << "at " << p.X << ", " << p.Y;
}

}  // namespace
}  // namespace ht
