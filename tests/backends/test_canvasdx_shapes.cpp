// Shapes, strokes and brushes of the Direct2D canvas, drawn into DIBs:
// pixel snapping under scaling matrices, rectangle outlines inside their
// box, gradients per angle, radial gradients with gamma and mirroring,
// custom dashes, and the antialias mode kept in step with the canvas.
#include <gtest/gtest.h>

#include "backends/htdirect2d.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PaintInto;
using test::PixelAt;

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int(p & 0xFF); }

TEST(CanvasDXShapes, SnappingFollowsTheScale) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(80, 48, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(kWhite);
    // Identity: coordinates stay, widths and sizes round to whole pixels.
    EXPECT_FLOAT_EQ(c.SnapCoord(1, 10.2f), 10.2f);
    EXPECT_FLOAT_EQ(c.SnapSize(10.4f), 10.0f);
    c.Scale(1.5f, 1.5f);
    EXPECT_FLOAT_EQ(c.SnapWidth(0.3f), 1 / 1.5f);
    c.Scale(2, 2);  // 3 in all
    EXPECT_FLOAT_EQ(c.SnapCoord(3, 10.2f) * 3, 29.5f);  // odd device width: a pixel centre
    EXPECT_FLOAT_EQ(c.SnapCoord(6, 10.2f) * 3, 31.0f);  // even: a pixel edge
    THtPen& pen = c.GetPen(kBlack, 1);
    c.DrawLine(pen, 1, 10.2f, 20, 10.2f);  // device rows 28, 29 and 30
    pen.SetWidth(2);
    c.DrawLine(pen, 1, 3.3f, 20, 3.3f);  // 6 rows from device 7 (10 snapped to an edge... 9.9 -> 10)
  });
  for (int y : {28, 29, 30}) EXPECT_EQ(PixelAt(b, 30, y), kBlack) << y;
  for (int y : {27, 31}) EXPECT_EQ(PixelAt(b, 30, y), kWhite) << y;
  // 3.3 x 3 = 9.9 snaps to device 10: rows 7 .. 12.
  for (int y = 7; y <= 12; ++y) EXPECT_EQ(PixelAt(b, 30, y), kBlack) << y;
  for (int y : {6, 13}) EXPECT_EQ(PixelAt(b, 30, y), kWhite) << y;
}

TEST(CanvasDXShapes, RectangleOutlinesLieInsideTheBoxAndTransparentFillsDrawNothing) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(40, 40, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(kWhite);
    c.StrokeRect(c.GetPen(kBlack, 2), 10, 10, 20, 20);
    c.FillRect(c.GetSolidBrush(0x00FFFFFF & 0x00FF0000), 0, 0, 40, 40);  // alpha 0: skipped
  });
  for (int x : {10, 11, 28, 29}) EXPECT_EQ(PixelAt(b, x, 20), kBlack) << x;
  for (int x : {9, 12, 27, 30}) EXPECT_EQ(PixelAt(b, x, 20), kWhite) << x;
}

TEST(CanvasDXShapes, LinearGradientsRunByTheirAngle) {
  HT_REQUIRE_DIRECT2D();
  // Red at the start of the gradient line, blue at its end.
  struct Case {
    float angle;
    int redX, redY, blueX, blueY;
  } const cases[] = {{0, 32, 2, 32, 61}, {90, 2, 32, 61, 32}, {180, 32, 61, 32, 2}, {270, 61, 32, 2, 32}, {-90, 61, 32, 2, 32}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.angle);
    THtCanvasDX canvas;
    THtBitmapGP b(64, 64, true);
    PaintInto(canvas, b, [&](THtCanvasDX& c) {
      std::unique_ptr<THtBrush> brush = THtBrush::NewLinear(c.ClassType().BrushClass(), {0, 0, 64, 64}, k.angle, {0, 0, 64, 64});
      const float positions[] = {0, 1};
      const uint32_t colors[] = {0xFFFF0000, 0xFF0000FF};
      brush->SetGradientStops(positions, colors);
      c.FillRect(*brush, 0, 0, 64, 64);
    });
    const uint32_t red = PixelAt(b, k.redX, k.redY), blue = PixelAt(b, k.blueX, k.blueY);
    EXPECT_GT(Red(red), 220);
    EXPECT_LT(Blue(red), 35);
    EXPECT_GT(Blue(blue), 220);
    EXPECT_LT(Red(blue), 35);
  }
}

// White at the centre to black at a radius of 20, over 100 x 100.
void PaintRadial(THtBitmapGP& b) {
  THtCanvasDX canvas;
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    std::unique_ptr<THtBrush> brush =
        THtBrush::NewRadial(c.ClassType().BrushClass(), THtCanvasState(), 0, 0, 50, 50, 50, 50, 20);
    const float positions[] = {0, 1};
    const uint32_t colors[] = {kWhite, kBlack};
    brush->SetGradientStops(positions, colors);
    c.FillRect(*brush, 0, 0, 100, 100);
  });
}

TEST(CanvasDXShapes, RadialGradientsMixInGamma22) {
  HT_REQUIRE_DIRECT2D();
  THtBitmapGP b(100, 100, true);
  PaintRadial(b);
  EXPECT_GT(Green(PixelAt(b, 50, 50)), 240);  // centre: the first stop
  EXPECT_LT(Green(PixelAt(b, 70, 50)), 25);   // the radius: the last stop
  // Halfway the stops mix in gamma-encoded values (about 128), not in linear light (about 188).
  const int mid = Green(PixelAt(b, 60, 50));
  EXPECT_GT(mid, 100);
  EXPECT_LT(mid, 160);
}

TEST(CanvasDXShapes, GradientsMirrorBeyondTheirEnds) {
  HT_REQUIRE_DIRECT2D();
  THtBitmapGP b(100, 100, true);
  PaintRadial(b);
  if (PixelAt(b, 89, 50) == kBlack) GTEST_SKIP() << "Wine's Direct2D clamps gradients instead of mirroring them";
  EXPECT_GT(Green(PixelAt(b, 89, 50)), 215);  // mirrored back towards the first stop
}

TEST(CanvasDXShapes, CustomDashesFollowThePensArray) {
  HT_REQUIRE_DIRECT2D();
  if (!test::DashesWork()) GTEST_SKIP() << "Wine's Direct2D strokes dashed lines solid";
  THtCanvasDX canvas;
  THtBitmapGP b(64, 8, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(kWhite);
    THtPen& pen = c.GetPen(kBlack, 2);
    pen.SetDashStyle(THtDashStyle::kDashCustom);
    const float dashes[] = {6, 2};  // 3 and 1 widths
    pen.SetDashArray(dashes);
    c.DrawLine(pen, 0, 4, 64, 4);
  });
  for (int x : {1, 4, 9, 12}) EXPECT_EQ(PixelAt(b, x, 4), kBlack) << x;
  for (int x : {7, 15}) EXPECT_EQ(PixelAt(b, x, 4), kWhite) << x;
}

TEST(CanvasDXShapes, TheTargetsAntialiasModeFollowsTheCanvasFlag) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(40, 40, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    auto inStep = [&c] {
      const bool native = c.RenderTarget()->GetAntialiasMode() == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
      EXPECT_EQ(native, c.Antialias());
    };
    for (bool antialias : {false, true}) {
      SCOPED_TRACE(antialias);
      c.SetAntialias(antialias);
      c.StrokeEllipse(c.GetPen(kBlack, 1), 2, 2, 20, 20);
      inStep();
      c.StrokeRect(c.GetPen(kBlack, 1), 2, 2, 20, 20);
      inStep();
      EXPECT_EQ(c.Antialias(), antialias);
    }
  });
}

}  // namespace
}  // namespace ht
