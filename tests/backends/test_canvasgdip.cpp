// The GDI+ canvas on DIBs: the pass and its errors, saved states and clips,
// alpha blending and compositing, the colour matrix, linear and radial
// brushes, textures, lines and dashed outlines, text placed by GDI and drawn
// with GdipDrawDriverString in private fonts, animated picture delays, and
// presenting a back buffer with scaling.
#include <gtest/gtest.h>

#include <functional>

#include "backends/htcanvasgdip.h"

#include <commctrl.h>

#include "tests/backends/conformance_scene.h"

namespace ht {
namespace {

// Paints small scenes with THtCanvasGP onto bitmaps and probes single pixels of the result.
// GpPaint runs the usual pass over a whole bitmap: scene, BeginDraw, the test's drawing, EndDraw.
// Tests that need a zoom, a back buffer or a missing target set up the scene themselves. GpRgb
// drops the alpha byte, so expected colours have 24 bits while colours given to the canvas carry
// alpha on top. Exact checks sit on whole-pixel edges and flat areas, and GpNear judges blended
// colours. A few tests compare with the GDI canvas class.
uint32_t GpRgb(const THtBitmapGP& b, int x, int y) { return test::PixelAt(b, x, y) & 0xFFFFFF; }

// Dirty rectangles go in after Init and before BeginDraw. EndDraw is reached only when draw
// returns normally, so a callback that provokes an exception catches it itself.
void GpPaint(THtCanvasGP& canvas, THtBitmapGP& b, const std::function<void(THtCanvasGP&)>& draw,
           const std::vector<TRect>& dirty = {}) {
  THtCanvasScene scene;
  scene.Init({0, 0, b.GetWidth(), b.GetHeight()}, b.GetCanvas());
  for (const TRect& r : dirty) scene.AddDirtyRect(r);
  canvas.BeginDraw(scene);
  draw(canvas);
  canvas.EndDraw();
}

// Used as a temporary argument, the brush lives until the drawing call returns and is then freed.
std::unique_ptr<THtBrush> GpSolid(uint32_t color) { return THtBrush::NewSolid(HtCanvasGPClass().BrushClass(), color); }

bool GpNear(uint32_t a, uint32_t b, int tolerance) {
  // Compares blue, green and red in turn and ignores alpha. The tolerance is inclusive: 0x80007F
  // and 0x7F0080 differ by 1 in two channels and pass with 1.
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// These are for comparing with GpRgb. Given to a brush they would have alpha 0 and paint nothing.
constexpr uint32_t kGpWhite = 0xFFFFFF, kGpBlack = 0, kGpRed = 0xFF0000, kGpBlue = 0x0000FF;

TEST(CanvasGP, PassErrorsSnappingAndZoom) {
  THtCanvasGP canvas;
  THtCanvasScene none;
  // The scene has neither a target handle nor a back buffer, which BeginDraw refuses. The same
  // canvas paints below, so the refusal must leave it able to start a new pass.
  none.Init({0, 0, 10, 10}, 0);
  try {
    canvas.BeginDraw(none);
    FAIL() << "a scene without a target was accepted";
  } catch (const EHtException& e) {
    EXPECT_STREQ(e.what(), "No canvas handle provided");
  }
  THtBitmapGP b(40, 40, true);
  GpPaint(canvas, b, [](THtCanvasGP& c) {
    try {
      c.RestoreState();
      ADD_FAILURE() << "restore without a saved state";
    } catch (const EHtException& e) {
      EXPECT_STREQ(e.what(), "Restore from empty GDI+ state stack");
    }
    // A width above zero grows to at least one pixel, zero stays zero, and a coordinate halfway
    // between two pixels goes up: 2.5 gives 3, not the even 2.
    EXPECT_FLOAT_EQ(c.SnapWidthGP(0.3f), 1);
    EXPECT_FLOAT_EQ(c.SnapWidthGP(0), 0);
    EXPECT_FLOAT_EQ(c.SnapCoordGP(2.5f), 3);
    c.Clear(0xFFFFFFFF);
    // The corner at 0.4 snaps to 0, so the square covers pixels 0 to 9 fully and leaves 10 white,
    // with no grey edge.
    c.FillRect(*GpSolid(0xFF000000), 0.4f, 0.4f, 10, 10);
  });
  EXPECT_EQ(GpRgb(b, 0, 0), kGpBlack);
  EXPECT_EQ(GpRgb(b, 9, 9), kGpBlack);
  EXPECT_EQ(GpRgb(b, 10, 10), kGpWhite);
  // Zoom 2 scales after the bounds' translation.
  THtBitmapGP z(40, 40, true);
  THtCanvasScene scene;
  // The bounds start at 4 and the zoom is 2, so x lands at 4 + 2x: the rectangle from 1 to 6
  // covers device pixels 6 to 15.
  scene.Init({4, 4, 40, 40}, z.GetCanvas());
  scene.Zoom = 2;
  canvas.BeginDraw(scene);
  canvas.Clear(0xFFFFFFFF);
  canvas.FillRect(*GpSolid(0xFF0000FF), 1, 1, 5, 5);
  EXPECT_FLOAT_EQ(canvas.Matrix.M11, 2);
  EXPECT_FLOAT_EQ(canvas.Matrix.DX, 4);
  canvas.EndDraw();
  EXPECT_EQ(GpRgb(z, 5, 5), kGpWhite);
  EXPECT_EQ(GpRgb(z, 6, 6), kGpBlue);
  EXPECT_EQ(GpRgb(z, 15, 15), kGpBlue);
  EXPECT_EQ(GpRgb(z, 16, 16), kGpWhite);
}

TEST(CanvasGP, SavedStatesAndClips) {
  THtCanvasGP canvas;
  THtBitmapGP b(60, 60, true);
  GpPaint(canvas, b, [](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    c.SaveState();
    c.IntersectClipRect({10, 10, 30, 30});
    c.SaveState();
    c.IntersectClipRect({20, 20, 50, 50});
    c.FillRect(*GpSolid(0xFFFF0000), 0, 0, 60, 60);  // only 20..30 survives
    c.RestoreState();
    c.Translate(100, 0);  // undone by the restore below
    c.RestoreState();
    EXPECT_EQ(c.SavedStates(), 0);
    c.FillRect(*GpSolid(0xFF0000FF), 40, 0, 4, 4);  // clip and transform are gone again
    // An elliptic clip path; one outside the view leaves the clip alone.
    c.SaveState();
    std::unique_ptr<THtPath> outside = c.ClassType().PathClass().Create(0);
    // If this path emptied the clip instead, the circle's clip and the green fill after it would
    // leave nothing.
    outside->AddEllipse(500, 500, 10, 10);
    c.ClipPath(*outside);
    std::unique_ptr<THtPath> circle = c.ClassType().PathClass().Create(0);
    circle->AddEllipse(0, 30, 30, 30);
    c.ClipPath(*circle);
    c.FillRect(*GpSolid(0xFF00FF00), 0, 30, 30, 30);
    c.RestoreState();
    EXPECT_TRUE(c.PointInPath(*circle, 15, 45));
    // The point lies in the corner of the circle's bounding box but about 20 from the centre (15,
    // 45), beyond the radius of 15.
    EXPECT_FALSE(c.PointInPath(*circle, 1, 31));
    // SetClipRect replaces the clip.
    c.SaveState();
    c.IntersectClipRect({0, 0, 1, 1});
    // This rectangle shares no pixel with the clip set just before, so intersecting would leave
    // nothing; the black at (55, 55) shows that the clip was replaced.
    c.SetClipRect({50, 50, 60, 60});
    c.FillRect(*GpSolid(0xFF000000), 0, 0, 60, 60);
    c.RestoreState();
  });
  EXPECT_EQ(GpRgb(b, 15, 15), kGpWhite);
  EXPECT_EQ(GpRgb(b, 25, 25), kGpRed);
  EXPECT_EQ(GpRgb(b, 35, 35), kGpWhite);
  EXPECT_EQ(GpRgb(b, 41, 1), kGpBlue);
  EXPECT_EQ(GpRgb(b, 15, 45), 0x00FF00u);
  EXPECT_EQ(GpRgb(b, 1, 31), kGpWhite);  // outside the circle
  EXPECT_EQ(GpRgb(b, 55, 55), kGpBlack);
  EXPECT_EQ(GpRgb(b, 45, 45), kGpWhite);
}

TEST(CanvasGP, AlphaBlendingCompositingAndDirtyClears) {
  THtCanvasGP canvas;
  THtBitmapGP b(40, 20, true);
  GpPaint(canvas, b, [](THtCanvasGP& c) {
    c.Clear(0xFFFF0000);
    c.FillRect(*GpSolid(0x800000FF), 0, 0, 10, 10);  // half blue over red
    // With blending off the brush colour is stored as it is, alpha included, instead of being
    // mixed with the red.
    c.SetAlphaBlend(false);
    c.FillRect(*GpSolid(0x800000FF), 10, 0, 10, 10);  // replaces the red
    c.SetAlphaBlend(true);
    c.FillRect(*GpSolid(0x00000000), 20, 0, 10, 10);  // transparent: nothing
  });
  // Alpha 0x80 leaves 127 of the red and adds 128 of the blue; the tolerance of 2 covers the
  // rounding either way.
  EXPECT_TRUE(GpNear(GpRgb(b, 5, 5), 0x80007F, 2)) << std::hex << GpRgb(b, 5, 5);
  // Read with PixelAt, because GpRgb would drop the alpha byte this checks.
  EXPECT_EQ(test::PixelAt(b, 15, 5) >> 24, 0x80u) << std::hex << test::PixelAt(b, 15, 5);
  EXPECT_EQ(GpRgb(b, 15, 5) >> 16, 0u);  // no red left under the copy
  EXPECT_EQ(GpRgb(b, 25, 5), kGpRed);

  // Clear over a back buffer touches only the dirty rectangles.
  THtBitmapGP buffer(40, 20, true);
  buffer.FillRect({0, 0, 40, 20}, 0xFF000000);
  THtCanvasScene scene;
  // The target handle is 0 as in the refused scene of the first test, but the back buffer set next
  // gives the pass something to paint on.
  scene.Init({0, 0, 40, 20}, 0);
  scene.BackBuffer = static_cast<THtBitmap*>(&buffer);
  for (const TRect& r : {TRect{0, 0, 5, 5}, TRect{10, 10, 15, 15}, TRect{30, 0, 35, 20}}) scene.AddDirtyRect(r);
  canvas.BeginDraw(scene);
  canvas.Clear(0xFFFFFFFF);
  canvas.EndDraw();
  EXPECT_EQ(GpRgb(buffer, 2, 2), kGpWhite);
  EXPECT_EQ(GpRgb(buffer, 12, 12), kGpWhite);
  EXPECT_EQ(GpRgb(buffer, 32, 18), kGpWhite);
  // This point and the next lie inside the box around all three rectangles but in none of them, so
  // clearing that box as a whole would fail here.
  EXPECT_EQ(GpRgb(buffer, 7, 7), kGpBlack);
  EXPECT_EQ(GpRgb(buffer, 20, 5), kGpBlack);
}

// A 4 x 4 picture: red on the left half, green on the right.
std::vector<uint8_t> GpHalfPicture() {
  std::vector<uint32_t> px(16);
  for (int i = 0; i < 16; ++i) px[size_t(i)] = (i % 4) < 2 ? 0xFFFF0000 : 0xFF00FF00;
  return test::EncodeImage(GUID_ContainerFormatPng, 4, 4, std::move(px));
}

TEST(CanvasGP, PicturesWithOpacityAndAColourMatrix) {
  test::InitCom();
  THtCanvasGP canvas;
  // The picture is made by the image class of the canvas that draws it.
  std::unique_ptr<THtImage> picture = THtImage::CreateFromBytes(canvas.ClassType().ImageClass(), GpHalfPicture());
  ASSERT_TRUE(picture->GetLoaded());
  EXPECT_EQ(picture->Width, 4);
  THtBitmapGP b(40, 40, true);
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    c.DrawImage(*picture, {0, 0, 4, 4}, 1);
    c.DrawImage(*picture, {10, 0, 18, 8}, 0.5f);  // scaled, half transparent
    // A colour matrix that swaps red and blue.
    std::array<float, 25> swap{};
    // The 25 values are a 5 x 5 matrix stored row by row, ordered red, green, blue, alpha and
    // constant. Entries 2 and 10 exchange red and blue, and the ones on the diagonal keep the
    // rest. The swap is symmetric, so it reads the same by rows or by columns.
    swap[0 * 5 + 2] = 1;
    swap[1 * 5 + 1] = 1;
    swap[2 * 5 + 0] = 1;
    swap[3 * 5 + 3] = 1;
    swap[4 * 5 + 4] = 1;
    c.SetColorMatrix(swap);
    c.DrawImage(*picture, {20, 0, 24, 4}, 1);
  });
  EXPECT_EQ(GpRgb(b, 0, 0), kGpRed);
  EXPECT_EQ(GpRgb(b, 3, 3), 0x00FF00u);
  // Half of the red over white leaves red at 255 and brings green and blue down to about 127.
  // Column 11 is well inside the red half of the picture, which is drawn at twice its size.
  EXPECT_TRUE(GpNear(GpRgb(b, 11, 4), 0xFF7F7F, 3)) << std::hex << GpRgb(b, 11, 4);
  EXPECT_EQ(GpRgb(b, 20, 1), kGpBlue);
  EXPECT_EQ(GpRgb(b, 23, 1), 0x00FF00u);

  // Undecodable data leaves the picture not loaded; drawing it does nothing.
  std::unique_ptr<THtImage> bad = THtImage::CreateFromString(canvas.ClassType().ImageClass(), "GIF89a this is not it");
  EXPECT_FALSE(bad->GetLoaded());
}

TEST(CanvasGP, TexturesCoverTheirAreaOrRepeat) {
  test::InitCom();
  THtCanvasGP canvas;
  std::unique_ptr<THtImage> picture = THtImage::CreateFromBytes(canvas.ClassType().ImageClass(), GpHalfPicture());
  ASSERT_TRUE(picture->GetLoaded());
  THtBitmapGP b(40, 40, true);
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    // No repeat: the whole picture, its last row and column included.
    c.TileImage(*picture, {0, 0, 20, 20}, 4, 4, {0, 0}, false, false, 1, 0);
    // Repeated across, from an origin of 2: the right half comes first.
    c.TileImage(*picture, {0, 10, 20, 14}, 4, 4, {2, 0}, true, false, 1, 0);
    // Half transparent texture.
    c.TileImage(*picture, {20, 20, 40, 40}, 4, 4, {0, 0}, true, true, 0.5f, 0);
  });
  EXPECT_EQ(GpRgb(b, 0, 0), kGpRed);
  EXPECT_EQ(GpRgb(b, 3, 3), 0x00FF00u);
  EXPECT_EQ(GpRgb(b, 3, 0), 0x00FF00u);
  EXPECT_EQ(GpRgb(b, 0, 3), kGpRed);
  EXPECT_EQ(GpRgb(b, 4, 0), kGpWhite);
  EXPECT_EQ(GpRgb(b, 0, 4), kGpWhite);
  // With an origin of 2, column x shows picture column (x + 2) mod 4: x = 0 gives 2, which is
  // green, x = 2 gives 0, which is red, and x = 17 gives 3, green again.
  EXPECT_EQ(GpRgb(b, 0, 11), 0x00FF00u);
  EXPECT_EQ(GpRgb(b, 2, 11), kGpRed);
  EXPECT_EQ(GpRgb(b, 17, 13), 0x00FF00u);
  EXPECT_EQ(GpRgb(b, 18, 13), kGpRed);
  EXPECT_EQ(GpRgb(b, 5, 15), kGpWhite);
  // Counted from the tile start at 20, x = 37 is picture column 1 (red) and x = 38 is column 2
  // (green), each mixed half and half with white.
  EXPECT_TRUE(GpNear(GpRgb(b, 37, 37), 0xFF7F7F, 3)) << std::hex << GpRgb(b, 37, 37);
  EXPECT_TRUE(GpNear(GpRgb(b, 38, 37), 0x7FFF7F, 3)) << std::hex << GpRgb(b, 38, 37);
}

TEST(CanvasGP, LinearAndRadialBrushes) {
  THtCanvasGP canvas;
  THtBitmapGP b(120, 60, true);
  // At 90 degrees the gradient runs from left to right, so the first stop is at x = 0 and the last
  // at x = 100.
  std::unique_ptr<THtBrush> linear = THtBrush::NewLinear(HtCanvasGPClass().BrushClass(), {0, 0, 100, 20}, 90, {0, 0, 100, 20});
  const float positions[] = {0, 1};
  const uint32_t colors[] = {0xFFFF0000, 0xFF0000FF};
  linear->SetGradientStops(positions, colors);
  std::unique_ptr<THtBrush> radial =
      THtBrush::NewRadial(HtCanvasGPClass().BrushClass(), THtCanvasState(), 0, 0, 30, 40, 30, 40, 20);
  const uint32_t radialColors[] = {0xFFFFFFFF, 0xFF008000};
  radial->SetGradientStops(positions, radialColors);
  // This brush is given no gradient stops, and filling with it must leave the black background as
  // it is.
  std::unique_ptr<THtBrush> empty =
      THtBrush::NewRadial(HtCanvasGPClass().BrushClass(), THtCanvasState(), 0, 0, 90, 40, 90, 40, 20);
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    c.Clear(0xFF000000);
    c.FillRect(*linear, 0, 0, 100, 20);
    c.FillEllipse(*radial, 10, 20, 40, 40);
    c.FillRect(*empty, 70, 20, 40, 40);  // no stops: nothing
    c.FillEllipse(*empty, 70, 20, 40, 40);
  });
  EXPECT_TRUE(GpNear(GpRgb(b, 1, 10), kGpRed, 16)) << std::hex << GpRgb(b, 1, 10);
  EXPECT_TRUE(GpNear(GpRgb(b, 98, 10), kGpBlue, 16)) << std::hex << GpRgb(b, 98, 10);
  EXPECT_TRUE(GpNear(GpRgb(b, 50, 10), 0x80007F, 16)) << std::hex << GpRgb(b, 50, 10);
  EXPECT_TRUE(GpNear(GpRgb(b, 30, 40), kGpWhite, 24)) << std::hex << GpRgb(b, 30, 40);
  // The point is 18 of the 20 radius units from the centre, nine tenths of the way to the green
  // stop, hence the wide tolerance.
  EXPECT_TRUE(GpNear(GpRgb(b, 30, 22), 0x008000, 40)) << std::hex << GpRgb(b, 30, 22);
  EXPECT_EQ(GpRgb(b, 90, 40), kGpBlack);
  EXPECT_EQ(GpRgb(b, 11, 21), kGpBlack);  // outside the ellipse
}

TEST(CanvasGP, LinesKeepTheCallersPenAndLongDashedOutlinesStayDashed) {
  THtCanvasGP canvas;
  THtBitmapGP b(1300, 40, true);
  std::unique_ptr<THtPen> pen = HtCanvasGPClass().PenClass().Create(0xFF000000, 0.3f);
  std::unique_ptr<THtPen> dashed = HtCanvasGPClass().PenClass().Create(0xFF0000FF, 2);
  dashed->SetDashStyle(THtPen::kDashDash);
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    c.DrawLine(*pen, 0, 5, 100, 5);
    c.StrokeRect(*dashed, 0, 10, 1200, 20);
  });
  // The thin line is drawn one pixel wide, yet the caller's pen still reports 0.3 and its own cap
  // and inset. Changes needed for drawing must not stay on a pen that callers share between calls.
  EXPECT_FLOAT_EQ(pen->GetWidth(), 0.3f);
  EXPECT_EQ(pen->GetLineCap(), THtPen::kCapFlat);
  EXPECT_FALSE(pen->GetInset());
  EXPECT_FALSE(dashed->GetInset());
  // The horizontal hairline is one crisp device pixel.
  EXPECT_EQ(GpRgb(b, 50, 5), kGpBlack);
  EXPECT_EQ(GpRgb(b, 50, 4), kGpWhite);
  EXPECT_EQ(GpRgb(b, 50, 6), kGpWhite);
  // Both ends of the long top edge have gaps.
  int blue = 0, gaps = 0;
  for (int x = 0; x < 1200; ++x) (GpRgb(b, x, 10) == kGpBlue ? blue : gaps)++;
  EXPECT_GT(blue, 400);
  EXPECT_GT(gaps, 200);
  int farGaps = 0;
  // Gaps near the start alone could satisfy the counts above, so the far end of the edge is
  // counted separately.
  for (int x = 1100; x < 1190; ++x) farGaps += GpRgb(b, x, 10) != kGpBlue;
  EXPECT_GT(farGaps, 10);
}

TEST(CanvasGP, DriverStringTextInPrivateFonts) {
  const std::vector<uint8_t> bytes =
      test::ReadFileBytes("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  if (bytes.empty()) GTEST_SKIP() << "Liberation Serif is not installed";
  std::unique_ptr<THtFontCollection> owned = HtCanvasGPClass().CreateFontCollection();
  auto& fonts = static_cast<THtGPFontCollection&>(*owned);
  TMemoryStream stream;
  stream.Write(bytes.data(), int64_t(bytes.size()));
  fonts.AddFontStream(u"Liberation Serif", stream);
  fonts.AddFontStream(u"LIBERATION SERIF", stream);  // once only
  // Family names match regardless of case: the second stream adds no entry, and the lower-case
  // name below finds the same bytes.
  EXPECT_EQ(fonts.CustomFonts.size(), 1u);
  EXPECT_EQ(fonts.GetFontData(u"liberation serif").size(), bytes.size());
  THtFont& font = fonts.GetFont(u"Liberation Serif", 0, 100);
  auto& gpFont = static_cast<THtFontGP&>(font);
  EXPECT_TRUE(gpFont.Private);
  EXPECT_FALSE(gpFont.FixedPitch);
  // The average width is a third of the size, 33.33 at size 100.
  EXPECT_NEAR(font.AverageCharWidth, 100.0f / 3, 0.01);
  EXPECT_EQ(font.FamilyName, u"Liberation Serif");
  EXPECT_GT(font.Ascent, 70);
  EXPECT_LT(font.Ascent, 100);
  const float wI = HtCanvasGPClass().TextWidth(u"I", font, HtDefaultTextStyle(), 1);
  EXPECT_GT(wI, 20);
  EXPECT_LT(wI, 45);

  THtCanvasGP canvas;
  THtBitmapGP b(300, 120, true);
  THtTextStyle style;
  style.Init();
  style.Color = 0xFF000000;
  THtTextStyle spaced = style;
  spaced.LetterSpacing = 30;
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    c.DrawText(u"I", {10, 0, 100, 120}, font, style);
    c.DrawText(u"II", {100, 0, 300, 120}, font, spaced);
  });
  // The stem of the I is inked in the middle of its advance, at mid height.
  int inked = 0;
  // Scans one row across the advance of the I. Grey edge pixels are not counted, so the upper
  // limit also proves that white remains on its sides.
  for (int x = 10; x < 10 + int(wI); ++x) inked += GpRgb(b, x, 50) == kGpBlack;
  EXPECT_GT(inked, 5);
  EXPECT_LT(inked, int(wI));
  EXPECT_EQ(GpRgb(b, 5, 50), kGpWhite);
  // Letter spacing moves the second glyph 30 px further than its advance.
  auto firstInk = [&](int from) {
    for (int x = from; x < 300; ++x)
      if (GpRgb(b, x, 50) == kGpBlack) return x;
    return -1;
  };
  // The second search starts 5 pixels past the advance of the first I, clear of its stem and still
  // short of the second glyph, which begins at 100 + wI + 30.
  const int first = firstInk(100), second = firstInk(100 + int(wI) + 5);
  ASSERT_GT(first, 0);
  EXPECT_NEAR(second - first, wI + 30, 2);
}

TEST(CanvasGP, FontsOfTheSharedCollection) {
  THtFontCollection& fonts = *HtCanvasGPClass().FontCollection();
  THtFont& font = fonts.GetFont(u"Arial", 0, 16);
  EXPECT_FALSE(static_cast<THtFontGP&>(font).Private);
  EXPECT_GT(font.SpaceWidth, 2);
  // Underline thickness follows the size.
  THtFont& unknown = fonts.GetFont(u"No Such Family At All", 0, 16);
  // A family that does not exist still yields a font with some family name.
  EXPECT_FALSE(unknown.FamilyName.empty());
  auto& gp = static_cast<THtFontGP&>(font);
  Gdiplus::GpFont* before = gp.Native();
  gp.SetStyle(THtFont::fsUnderline);
  // The native pointer is compared, so rebuilding the font for an underline would show up here.
  EXPECT_EQ(gp.Native(), before);  // underline alone keeps the font
  // The font belongs to the shared collection, so its style is put back for the next user.
  gp.SetStyle(0);
}

// A GIF of three 1 x 1 frames (red, green, blue) with delays 0, 0 and 5
// hundredths of a second.
std::vector<uint8_t> GpThreeFrameGif() {
  std::vector<uint8_t> d = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0,
                            0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
  const uint8_t delays[] = {0, 0, 5};
  // The frames differ only in their delay and colour index, so the pixel drawn tells which frame
  // is current.
  for (uint8_t i = 0; i < 3; ++i) {
    const uint8_t frame[] = {0x21, 0xF9, 4, 0, delays[i], 0, 0, 0,   // graphic control: delay
                             0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,        // image descriptor
                             2, 2, uint8_t(0x44 | i << 3), 1, 0};    // clear, index i, end
    d.insert(d.end(), std::begin(frame), std::end(frame));
  }
  d.push_back(0x3B);
  return d;
}

TEST(CanvasGP, AnimatedPicturesUseTheirFrameDelays) {
  std::unique_ptr<THtImage> image = THtImage::CreateFromBytes(HtCanvasGPClass().ImageClass(), GpThreeFrameGif());
  ASSERT_TRUE(image->GetLoaded());
  auto& gif = static_cast<THtImageGP&>(*image);
  ASSERT_EQ(gif.FrameCount, 3);
  // A delay of 0 is replaced by 33 ms, and 5 hundredths become 50 ms; together that makes 33 + 33
  // + 50 = 116.
  EXPECT_EQ(gif.Delays, (std::vector<int32_t>{33, 33, 50}));
  EXPECT_EQ(gif.TotalDuration, 116);
  THtCanvasGP canvas;
  THtBitmapGP b(4, 4, true);
  // Every call paints a new pass, so it shows the frame that is current at that moment.
  auto shown = [&] {
    GpPaint(canvas, b, [&](THtCanvasGP& c) { c.DrawImage(*image, {0, 0, 1, 1}, 1); });
    return GpRgb(b, 0, 0);
  };
  EXPECT_EQ(shown(), kGpRed);
  // Elapsed time adds up until it reaches the frame's delay: 20 is short of 33, and 40 is enough.
  // The count then restarts at zero. If the surplus were carried over, 7 and then 14 ms, the
  // second step of 40 below would reach 54 and leave the last frame too early.
  EXPECT_FALSE(image->AdvanceFrame(20));
  EXPECT_TRUE(image->AdvanceFrame(20));
  EXPECT_EQ(gif.CurrentFrame, 1);
  EXPECT_EQ(shown(), 0x00FF00u);
  EXPECT_TRUE(image->AdvanceFrame(40));
  EXPECT_FALSE(image->AdvanceFrame(40));  // the last frame shows for 50 ms
  EXPECT_EQ(shown(), kGpBlue);
  // 40 + 10 reaches the 50 ms exactly, which is enough, and after the last frame the first one
  // follows.
  EXPECT_TRUE(image->AdvanceFrame(10));
  EXPECT_EQ(gif.CurrentFrame, 0);
}

TEST(CanvasGP, PresentScalesTheBackBuffer) {
  THtCanvasGP canvas;
  THtBitmapGP target(40, 40, true);
  target.FillRect({0, 0, 40, 40}, 0xFF000000);
  THtBitmapGP buffer(40, 40, true);
  THtCanvasScene scene;
  scene.Init({0, 0, 40, 40}, target.GetCanvas());
  scene.BackBuffer = static_cast<THtBitmap*>(&buffer);
  canvas.BeginDraw(scene);
  canvas.Clear(0xFFFFFFFF);
  canvas.FillRect(*GpSolid(0xFFFF0000), 0, 0, 20, 20);  // the top-left quarter
  canvas.EndDraw();
  // The whole picture into the top-left 20 x 20: the red quarter becomes 10 x 10.
  EXPECT_TRUE(canvas.Present(TRectF{0, 0, 20, 20}));
  // The buffer itself is scaled too: (15, 4) lay in the red quarter before Present and is white
  // afterwards. Code that goes on using the buffer finds the reduced picture in it.
  EXPECT_EQ(GpRgb(buffer, 4, 4), kGpRed);
  EXPECT_EQ(GpRgb(buffer, 15, 4), kGpWhite);
  EXPECT_EQ(GpRgb(buffer, 4, 15), kGpWhite);
  EXPECT_EQ(GpRgb(target, 4, 4), kGpRed);
  EXPECT_EQ(GpRgb(target, 15, 4), kGpWhite);
  // Without a back buffer there is nothing to present.
  THtCanvasGP direct;
  THtCanvasScene plain;
  plain.Init({0, 0, 40, 40}, target.GetCanvas());
  direct.BeginDraw(plain);
  direct.EndDraw();
  EXPECT_FALSE(direct.Present());
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The GDI canvas's pictures animate with the same frames and delays.
TEST(CanvasGP, GdiCanvasPicturesAnimateToo) {
  test::InitCom();
  std::unique_ptr<THtImage> image = THtImage::CreateFromBytes(HtCanvasGDIClass().ImageClass(), GpThreeFrameGif());
  ASSERT_TRUE(image->GetLoaded());
  auto& gif = static_cast<THtImageGDI&>(*image);
  ASSERT_EQ(gif.FrameCount, 3);
  // The frame is read straight from the picture's bitmap without a pass, so advancing or selecting
  // a frame has to refresh that bitmap.
  EXPECT_EQ(GpRgb(*gif.Bitmap, 0, 0), kGpRed);
  EXPECT_FALSE(image->AdvanceFrame(20));
  EXPECT_TRUE(image->AdvanceFrame(20));
  EXPECT_EQ(GpRgb(*gif.Bitmap, 0, 0), 0x00FF00u);
  image->SelectFrame(2);
  EXPECT_EQ(GpRgb(*gif.Bitmap, 0, 0), kGpBlue);
  // A still picture has no frames to advance.
  std::unique_ptr<THtImage> still = THtImage::CreateFromBytes(HtCanvasGDIClass().ImageClass(), GpHalfPicture());
  EXPECT_EQ(still->FrameCount, 1);
  EXPECT_FALSE(still->AdvanceFrame(1000));
}

TEST(CanvasGP, ImageListIconsBecomeIconFiles) {
  test::InitCom();
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
  ASSERT_NE(list, nullptr);
  THtBitmapGP picture(8, 8, true);
  picture.FillRect({0, 0, 8, 8}, 0xFFFF0000);
  // The bitmap's FillRect stores the colour with its alpha; blending it would leave the corner
  // red.
  picture.FillRect({0, 0, 4, 4}, 0x00000000);  // a transparent corner
  ASSERT_GE(ImageList_Add(list, picture.DIB, nullptr), 0);
  const std::vector<uint8_t> bytes = HtCanvasGPClass().ImageListIconToBytes(list, 0);
  // Both canvas classes must produce the same bytes for the same icon.
  EXPECT_EQ(HtCanvasGDIClass().ImageListIconToBytes(list, 0), bytes);
  // The list holds one icon, so index 1 is just past the end; this and a negative index give an
  // empty result rather than an exception.
  EXPECT_TRUE(HtCanvasGPClass().ImageListIconToBytes(list, 1).empty());
  EXPECT_TRUE(HtCanvasGPClass().ImageListIconToBytes(list, -1).empty());
  // The list can go now because the icon was copied out into bytes.
  ImageList_Destroy(list);
  // An icon file with one picture begins with a 6-byte header and a 16-byte entry, so picture data
  // starts after 22 bytes.
  ASSERT_GT(bytes.size(), 22u);
  EXPECT_EQ(bytes[2], 1);  // an icon file
  std::unique_ptr<THtImage> icon = THtImage::CreateFromBytes(HtCanvasGPClass().ImageClass(), bytes);
  ASSERT_TRUE(icon->GetLoaded());
  EXPECT_EQ(icon->Width, 8);
  THtCanvasGP canvas;
  THtBitmapGP b(8, 8, true);
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    // The blue ground tells a transparent corner from one that was filled with black or white.
    c.Clear(0xFF0000FF);
    c.DrawImage(*icon, {0, 0, 8, 8}, 1);
  });
  EXPECT_EQ(GpRgb(b, 6, 6), kGpRed);
  EXPECT_EQ(GpRgb(b, 1, 1), kGpBlue);  // the corner stays transparent
}

TEST(CanvasGP, BitmapsUnderScaleAndRotationAndBlurs) {
  THtCanvasGP canvas;
  THtBitmapGP source(4, 4, true);
  source.FillRect({0, 0, 4, 4}, 0xFF00FF00);
  THtBitmapGP b(60, 60, true);
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    c.SaveState();
    c.Scale(2, 2);
    c.DrawBitmap(source, {1, 1, 5, 5}, {0, 0, 4, 4}, 1);  // device 2..10, exactly
    c.RestoreState();
    c.SaveState();
    // The translation comes first, so the square turns about its own corner at (40, 20) and its
    // diagonal of about 14 pixels points straight down.
    c.Translate(40, 20);
    c.Rotate(45);
    c.DrawBitmap(source, {0, 0, 10, 10}, {0, 0, 4, 4}, 1);
    c.RestoreState();
    // A blurred edge between black and white.
    c.FillRect(*GpSolid(0xFF000000), 0, 40, 30, 20);
    // The rectangle reaches 10 pixels to each side of the edge at x = 30. The point (30, 50) must
    // become grey, while (10, 50) outside it stays pure black.
    c.BlurRect({20, 40, 40, 60}, nullptr, 3);
  });
  EXPECT_EQ(GpRgb(b, 1, 5), kGpWhite);
  EXPECT_EQ(GpRgb(b, 2, 5), 0x00FF00u);
  EXPECT_EQ(GpRgb(b, 9, 9), 0x00FF00u);
  EXPECT_EQ(GpRgb(b, 10, 9), kGpWhite);
  EXPECT_EQ(GpRgb(b, 40, 27), 0x00FF00u);  // on the rotated square's axis
  EXPECT_EQ(GpRgb(b, 47, 21), kGpWhite);   // beside its corner
  const uint32_t edge = GpRgb(b, 30, 50);
  EXPECT_GT(edge & 0xFF, 0x20u);
  EXPECT_LT(edge & 0xFF, 0xE0u);
  EXPECT_EQ(GpRgb(b, 10, 50), kGpBlack);
}

TEST(CanvasGP, OutlinedTextAndDecorations) {
  THtFont& font = HtCanvasGPClass().FontCollection()->GetFont(u"Arial", 0, 40);
  THtCanvasGP canvas;
  THtBitmapGP b(200, 60, true);
  THtTextStyle style;
  style.Init();
  style.Color = 0xFF000000;
  std::unique_ptr<THtPen> red = HtCanvasGPClass().PenClass().Create(0xFFFF0000, 1);
  std::unique_ptr<THtBrush> black = GpSolid(0xFF000000);
  GpPaint(canvas, b, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    // The brush is passed along with the pen, but the pen decides: the white centre checked below
    // shows that no filling took place.
    c.DrawTextEx(u"O", {0, 0, 100, 60}, font, style, {}, black.get(), red.get(), 1, -1);  // outline only
    c.DrawTextEx(u"O", {100, 0, 200, 60}, font, style, {}, black.get(), nullptr, 1, -1);  // filled
  });
  int redInk = 0, blackInk = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      // The two letters stand 100 pixels apart, so one loop counts the outline and the filled
      // letter together.
      redInk += GpRgb(b, x, y) == kGpRed;
      blackInk += GpRgb(b, x + 100, y) == kGpBlack;
    }
  EXPECT_GT(redInk, 20);
  EXPECT_GT(blackInk, 100);
  // The outlined O is hollow: its centre stays white.
  EXPECT_EQ(GpRgb(b, 14, int(font.Ascent) - 14), kGpWhite);

  auto& gp = static_cast<THtFontGP&>(HtCanvasGPClass().FontCollection()->GetFont(u"Arial", THtFont::fsUnderline, 40));
  THtBitmapGP u(200, 60, true);
  GpPaint(canvas, u, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    c.DrawText(u"__", {0, 0, 100, 60}, gp, style);
  });
  // The underline's first row is rounded from the ascent plus the offset. At x = 90 there is no
  // text, since two glyphs no wider than the 40-pixel em end by x = 80.
  const int y = int(RoundEven(double(gp.Ascent + gp.UnderlineOffset)));
  EXPECT_EQ(GpRgb(u, 90, y), kGpBlack);  // the underline spans the whole rectangle
  EXPECT_EQ(GpRgb(u, 90, y + 4), kGpWhite);  // 3 px thick at 40 px

  // Style opacity fades the text colour: blue at half strength over white.
  THtTextStyle faded = style;
  faded.Color = 0xFF0000FF;
  // Half opacity halves the alpha of the text colour: over white, red and green drop to about 0x7F
  // and blue stays at 0xFF.
  faded.Opacity = 0.5f;
  THtFont& big = HtCanvasGPClass().FontCollection()->GetFont(u"Arial", 0, 100);
  THtBitmapGP f(100, 100, true);
  GpPaint(canvas, f, [&](THtCanvasGP& c) {
    c.Clear(0xFFFFFFFF);
    c.DrawText(u"\u2588", {0, 0, 100, 100}, big, faded);  // a full block
  });
  EXPECT_TRUE(GpNear(GpRgb(f, 30, 50), 0x7F7FFF, 3)) << std::hex << GpRgb(f, 30, 50);
}

TEST(CanvasGP, DefaultCanvasClassWhenNoneIsSet) {
  // The default class is shared by the whole process, so it is saved here and put back at the end
  // for the tests that follow.
  const THtCanvasClass* before = HtDefaultCanvasClass();
  HtSetDefaultCanvasClass(nullptr);
  // The result tells whether the GDI+ class was installed: true with no default set, false when
  // one is already there.
  EXPECT_TRUE(HtInitGDIPlus());
  EXPECT_EQ(HtDefaultCanvasClass(), &HtCanvasGPClass());
  HtSetDefaultCanvasClass(&HtCanvasGDIClass());
  EXPECT_FALSE(HtInitGDIPlus());  // another class is kept
  EXPECT_EQ(HtDefaultCanvasClass(), &HtCanvasGDIClass());
  HtSetDefaultCanvasClass(before);
}

}  // namespace
}  // namespace ht
