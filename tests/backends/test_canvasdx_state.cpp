// The Direct2D canvas: saved states, transforms, axis-aligned and path clips,
// and the antialias switch.
#include <gtest/gtest.h>

#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PaintInto;
using test::PixelAt;

// The brush is made through the canvas's own class, so it fits the back end that draws with it.
// The caller owns it and may recolour it between fills instead of creating another.
std::unique_ptr<THtBrush> Solid(const THtCanvas& c, uint32_t color) {
  return THtBrush::NewSolid(c.ClassType().BrushClass(), color);
}

TEST(CanvasDXState, RestoreHandsBackTheSavedMatrix) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(30, 30, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    c.SaveState();
    // The counter is read after SaveState, so the comparison covers the restore alone.
    const int32_t before = c.TransformCalls;
    c.RestoreState();
    EXPECT_EQ(c.TransformCalls, before);  // nothing changed: no native call

    std::unique_ptr<THtBrush> brush = Solid(c, 0xFF0000FF);
    c.SaveState();
    c.Translate(20, 0);
    c.Scale(2, 2);
    // Each frame counts the matrix changes made since it was saved: one for Translate and one for
    // Scale. A count of zero, as in the empty save and restore above, leaves nothing to undo.
    EXPECT_EQ(c.ClipFrames().back().MatrixChanges, 2);
    // The scale applies first and the translation last, so x = 2 maps to 2 * 2 + 20 = 24. In the
    // opposite order the square would start at x = 40, outside the 30 pixel bitmap.
    c.FillRect(*brush, 0, 0, 2, 2);  // (20, 0) - (24, 4)
    c.RestoreState();
    // The kind must return along with the numbers, since it is a field of its own in the matrix.
    EXPECT_TRUE(c.Matrix.Kind == THtMatrixKind::kIdentity);
    c.FillRect(*brush, 0, 10, 2, 2);  // untransformed again
  });
  EXPECT_EQ(PixelAt(b, 20, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 23, 3), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 24, 4), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 1, 11), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 2, 12), 0xFFFFFFFFu);
}

TEST(CanvasDXState, RotationReachesDirect2D) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(20, 20, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    c.Translate(10, 0);
    c.Rotate(90);  // x runs down, y runs left
    std::unique_ptr<THtBrush> brush = Solid(c, 0xFF000000);
    // A point (x, y) goes to (10 - y, x): the corner (2, 2) lands on (8, 2) and (8, 6) on (4, 8).
    // The 6 x 4 rectangle thus becomes 4 wide and 6 high, and the white pixels around it catch a
    // wrong direction of rotation.
    c.FillRect(*brush, 2, 2, 6, 4);  // device (4, 2) - (8, 8)
  });
  EXPECT_EQ(PixelAt(b, 4, 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 7, 7), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 8, 5), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 5, 8), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 3, 5), 0xFFFFFFFFu);
}

TEST(CanvasDXState, AxisAlignedClipsNestAndPop) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(40, 40, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    std::unique_ptr<THtBrush> brush = Solid(c, 0xFF00FF00);
    c.SaveState();
    c.IntersectClipRect({5, 5, 30, 30});
    c.SaveState();
    c.IntersectClipRect({20, 20, 60, 60});  // leaves (20, 20) - (30, 30)
    // The count belongs to the top frame only. The outer clip is held by the frame below, so
    // restoring the inner state pops one clip and leaves the outer one in force.
    EXPECT_EQ(c.ClipFrames().back().AxisClips, 1);
    brush->SetColor(0xFFFF0000);
    c.FillRect(*brush, 0, 0, 40, 40);
    c.RestoreState();
    brush->SetColor(0xFF0000FF);
    // The inner clip would hide this fill completely, so blue at (5, 5) proves that it was popped,
    // and white at (4, 4) that the outer one still holds.
    c.FillRect(*brush, 0, 0, 10, 10);  // only (5, 5) - (10, 10) shows
    c.RestoreState();
    brush->SetColor(0xFF000000);
    c.FillRect(*brush, 35, 0, 5, 5);  // no clip any more
  });
  EXPECT_EQ(PixelAt(b, 20, 20), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 29, 29), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 30, 30), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 19, 25), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 37, 2), 0xFF000000u);
  // Saves and restores were balanced, so no frame may outlive the pass.
  EXPECT_TRUE(canvas.ClipFrames().empty());
}

TEST(CanvasDXState, EmptyRectanglesClip) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(10, 10, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    std::unique_ptr<THtBrush> brush = Solid(c, 0xFF000000);
    c.SaveState();
    // An empty rectangle must not be taken for "no clip". If it were, the fill would blacken the
    // whole bitmap, including (2, 5) and (1, 1).
    c.IntersectClipRect({2, 2, 2, 9});  // zero width: nothing stays visible
    c.FillRect(*brush, 0, 0, 10, 10);
    c.RestoreState();
    c.SaveState();
    // This runs in a fresh state, because the empty clip above would otherwise still hide
    // everything. Right and bottom edges are exclusive, so (9, 9) stays white.
    c.SetClipRect({6, 6, 9, 9});  // pushed as given
    EXPECT_EQ(c.ClipFrames().back().AxisClips, 1);
    c.FillRect(*brush, 0, 0, 10, 10);
    c.RestoreState();
  });
  EXPECT_EQ(PixelAt(b, 2, 5), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 7, 7), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 9, 9), 0xFFFFFFFFu);
}

TEST(CanvasDXState, PathClipsChooseRectanglesOrLayers) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(40, 40, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    // Four axis-aligned lines: an axis-aligned clip, never a layer.
    THtPathDX box(0);
    box.MoveTo(10, 10);
    box.LineTo(20, 10);
    box.LineTo(20, 20);
    box.LineTo(10, 20);
    // Closing the figure supplies the fourth side, from (10, 20) back to (10, 10); without it the
    // path would have only three drawn lines.
    box.CloseFigure();
    c.SaveState();
    c.ClipPath(box);
    EXPECT_EQ(c.ClipFrames().back().AxisClips, 1);
    std::unique_ptr<THtBrush> brush = Solid(c, 0xFF000000);
    c.FillRect(*brush, 0, 0, 40, 40);
    c.RestoreState();
    EXPECT_EQ(c.LayersPushed, 0);

    // An ellipse wholly outside the update area: its bounds, axis-aligned.
    THtPathDX outside(0);
    // The bounds (100, 100) - (120, 120) miss the 40 x 40 target altogether. Nothing inside them
    // can show, so the exact outline does not matter and the cheaper clip is enough.
    outside.AddEllipse(100, 100, 20, 20);
    c.SaveState();
    c.ClipPath(outside);
    EXPECT_EQ(c.ClipFrames().back().AxisClips, 1);
    c.RestoreState();
    EXPECT_EQ(c.LayersPushed, 0);

    // A visible ellipse: a layer masked by the geometry.
    THtPathDX ellipse(0);
    ellipse.AddEllipse(20, 20, 20, 20);
    c.SaveState();
    c.ClipPath(ellipse);
    EXPECT_EQ(c.ClipFrames().back().Layers, 1);
    brush->SetColor(0xFFFF0000);
    c.FillRect(*brush, 20, 20, 20, 20);
    c.RestoreState();
    // The counter is a running total for the canvas: popping the layer does not lower it, and the
    // two clips before added nothing to it.
    EXPECT_EQ(c.LayersPushed, 1);
  });
  EXPECT_EQ(PixelAt(b, 10, 10), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 19, 19), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 20, 15), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 30, 30), 0xFFFF0000u);  // the ellipse's centre
  // The skip stands last so that the checks above run everywhere; only the corner depends on the
  // mask. The centre of pixel (21, 21) is 8.5 away from (30, 30) on both axes, about 12 in all,
  // beyond the radius of 10.
  if (!test::LayerMasksWork()) GTEST_SKIP() << "Wine gap: layers ignore their geometric mask";
  EXPECT_EQ(PixelAt(b, 21, 21), 0xFFFFFFFFu);  // a corner of its bounds, outside the ellipse
}

TEST(CanvasDXState, AntialiasSwitchCallsOncePerChange) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(4, 4, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    const int32_t calls = c.AntialiasCalls;
    c.SetAntialias(false);
    c.SetAntialias(false);
    // Two calls, one change: the repeated value is filtered out before it reaches Direct2D. This
    // relies on the pass starting with antialiasing on, or the first call would not count either.
    EXPECT_EQ(c.AntialiasCalls, calls + 1);
    EXPECT_EQ(c.RenderTarget()->GetAntialiasMode(), D2D1_ANTIALIAS_MODE_ALIASED);
    c.SetAntialias(true);
    EXPECT_EQ(c.RenderTarget()->GetAntialiasMode(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  });
}

TEST(CanvasDXState, ResetDrawClipKeepsTheMatrix) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(20, 20, true);
  THtCanvasScene scene;
  scene.Init({0, 0, 20, 20}, b.GetCanvas());
  scene.AddDirtyRect({0, 0, 5, 5});
  canvas.BeginDraw(scene);
  // The translation is made after BeginDraw has pushed the clip. Dropping the clip by returning to
  // the matrix of that moment would lose it, which the DX check and the black square at (10, 10)
  // would both show.
  canvas.Translate(10, 10);
  canvas.ResetDrawClip();
  EXPECT_FALSE(canvas.DrawClipPushed());
  EXPECT_FLOAT_EQ(canvas.Matrix.DX, 10);
  // Pixel (15, 15) lies outside the dirty rectangle (0, 0) - (5, 5), so it turns white only if the
  // clip was really removed from the target and not merely marked as gone.
  canvas.Clear(0xFFFFFFFF);  // the dirty clip is gone: the whole target
  std::unique_ptr<THtBrush> brush = Solid(canvas, 0xFF000000);
  canvas.FillRect(*brush, 0, 0, 2, 2);  // (10, 10) - (12, 12)
  canvas.EndDraw();
  EXPECT_EQ(PixelAt(b, 15, 15), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 11, 11), 0xFF000000u);
}

}  // namespace
}  // namespace ht
