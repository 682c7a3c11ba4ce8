// The Direct2D canvas: creation, availability and the drawing pass in
// device-context mode (clear, the shared brush, the device offset,
// begin/end), with pixel assertions on a DIB.
#include <gtest/gtest.h>

#include "backends/htdirect2d.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PaintInto;
using test::PixelAt;

// These questions go to the class object and need no drawing pass. Class identity is compared by
// address, so Create must hand out a canvas tied to this very object, not to an equal copy. The
// font check needs Liberation Sans installed on the machine that runs the suite.
TEST(CanvasDX, ClassAnswers) {
  HT_REQUIRE_DIRECT2D();
  const THtCanvasDXClass& cls = HtCanvasDXClass();
  // 0x3E has bits 1 to 5 set and bit 0 clear. The comparison is exact, so gaining or losing a
  // capability means changing this value too.
  EXPECT_EQ(cls.Capabilities(), 0x3E);
  EXPECT_EQ(&cls.PathClass(), &THtPathDX::ClassRef);
  EXPECT_EQ(&cls.BitmapClass(), &THtBitmapDX::ClassRef);
  std::unique_ptr<THtCanvas> canvas = cls.Create();
  EXPECT_EQ(&canvas->ClassType(), &cls);
  EXPECT_THROW(canvas->Print(nullptr, u"x"), EHtException);
  std::vector<WString> names;
  cls.GetFontNames(names);
  EXPECT_NE(std::find(names.begin(), names.end(), u"Liberation Sans"), names.end());
}

// The default class is shared by the whole process, so the old one is remembered first and put
// back afterwards; otherwise later tests would create their canvases from the class installed
// here.
TEST(CanvasDX, InitInstallsTheDefaultClass) {
  HT_REQUIRE_DIRECT2D();
  const THtCanvasClass* before = HtDefaultCanvasClass();
  ASSERT_TRUE(HtInitDirect2D());
  EXPECT_EQ(HtDefaultCanvasClass(), &HtCanvasDXClass());
  HtSetDefaultCanvasClass(before);
  // COM counts initialisations per thread, so this call gives back one of them and must run on the
  // same thread.
  CoUninitialize();
}

TEST(CanvasDX, ClearReplacesPixels) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(8, 8, true);
  b.FillRect({0, 0, 8, 8}, 0xFF00FF00);
  PaintInto(canvas, b, [](THtCanvasDX& c) { c.Clear(0x00FF0000); });  // no alpha: opaque
  EXPECT_EQ(PixelAt(b, 3, 3), 0xFFFF0000u);
  // Premultiplying turns red 0xFF at alpha 0x80 into 0x80, hence 0x80800000 below. Blending over
  // the opaque red of the first pass would have left the alpha at 0xFF.
  PaintInto(canvas, b, [](THtCanvasDX& c) { c.Clear(0x80FF0000); });  // replaced, not blended
  EXPECT_EQ(PixelAt(b, 3, 3), 0x80800000u);
}

TEST(CanvasDX, FillsAndStrokesWithTheSharedBrush) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(20, 20, true);
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(c.ClassType().BrushClass(), 0xFF0000FF);
    c.FillRect(*brush, 2, 2, 6, 6);
    // A transparent pen right after the pass began leaves nothing: the
    // shared brush takes the colour instead of staying white.
    THtPen& clear = c.GetPen(0x00000000, 4);
    // At width 4 around y = 15 this line would cover rows 13 to 16, so the white pixel read at (5,
    // 15) shows that it left no trace.
    c.DrawLine(clear, 0, 15, 20, 15);
    THtPen& pen = c.GetPen(0xFF000000, 2);
    // Width 2 centred on y = 11 covers rows 10 and 11 exactly. Row 12 must stay white, which would
    // fail if the line were shifted or widened by a pixel.
    c.DrawLine(pen, 10, 11, 20, 11);
  });
  EXPECT_EQ(PixelAt(b, 2, 2), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 7, 7), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 8, 8), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 5, 15), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 15, 10), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 15, 11), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 15, 12), 0xFFFFFFFFu);
}

TEST(CanvasDX, UpdateRectOffsetsTheDevice) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(10, 10, true);
  const TRect update{10, 20, 20, 30};  // the bitmap holds this area of the page
  PaintInto(
      canvas, b,
      [](THtCanvasDX& c) {
        EXPECT_TRUE(c.OffsetInUse());
        // The offset is subtracted after scaling: the translation (5, 5) becomes (-5, -15) while
        // the factor 2 stays. Subtracting it before scaling would give 5 - 20 = -15 for _31.
        const D2D1_MATRIX_3X2_F m = c.DeviceTransform(THtCanvasState::Make(2, 0, 0, 2, 5, 5));
        EXPECT_FLOAT_EQ(m._11, 2);
        EXPECT_FLOAT_EQ(m._31, 5 - 10);
        EXPECT_FLOAT_EQ(m._32, 5 - 20);
        c.Clear(0xFFFFFFFF);
        std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(c.ClassType().BrushClass(), 0xFFFF0000);
        // Page coordinates: the square (12, 22) - (15, 25) less the update origin (10, 20) lands
        // on (2, 2) - (5, 5) of the bitmap.
        c.FillRect(*brush, 12, 22, 3, 3);
      },
      &update);
  EXPECT_EQ(PixelAt(b, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFFFFFFFFu);

  // Without an offset the matrix reaches Direct2D unchanged.
  PaintInto(canvas, b, [](THtCanvasDX& c) {
    // The same canvas drew with an offset a moment ago, so this also shows that a pass does not
    // inherit the offset of the one before. The unequal 5 and 6 would reveal swapped axes.
    EXPECT_FALSE(c.OffsetInUse());
    const D2D1_MATRIX_3X2_F m = c.DeviceTransform(THtCanvasState::Make(1, 0, 0, 1, 5, 6));
    EXPECT_FLOAT_EQ(m._31, 5);
    EXPECT_FLOAT_EQ(m._32, 6);
  });
}

TEST(CanvasDX, BeginDrawClipsToOneDirtyRectangle) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(20, 20, true);
  THtCanvasScene scene;
  scene.Init({0, 0, 20, 20}, b.GetCanvas());
  scene.AddDirtyRect({2, 2, 6, 6});
  canvas.BeginDraw(scene);
  canvas.Clear(0xFFFFFFFF);  // a clear honours the axis-aligned clip
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(canvas.ClassType().BrushClass(), 0xFF000000);
  canvas.FillRect(*brush, 0, 0, 20, 20);
  canvas.EndDraw();
  EXPECT_EQ(canvas.LayersPushed, 0);  // one rectangle: an axis-aligned clip
  EXPECT_EQ(PixelAt(b, 2, 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFF000000u);
  // Only the last check needs the skip. Pixel (6, 6) lies just outside the clip, so neither the
  // clear nor the fill may touch it and it keeps the 0 of a new DIB, provided the target preserves
  // what the DC held.
  if (!test::DCTargetKeepsContent()) GTEST_SKIP() << "Wine gap: the DC render target drops the DC's pixels";
  EXPECT_EQ(PixelAt(b, 6, 6), 0u);
}

TEST(CanvasDX, BeginDrawClipsToTheDirtyRectangles) {
  HT_REQUIRE_DIRECT2D();
  if (!test::LayerMasksWork()) GTEST_SKIP() << "Wine gap: layers ignore their geometric mask";
  if (!test::DCTargetKeepsContent()) GTEST_SKIP() << "Wine gap: the DC render target drops the DC's pixels";
  THtCanvasDX canvas;
  THtBitmapGP b(20, 20, true);
  // White is painted into the DIB before the pass, not cleared inside it, so the untouched pixels
  // below depend on the target keeping the DC's content.
  b.FillRect({0, 0, 20, 20}, 0xFFFFFFFF);
  THtCanvasScene scene;
  scene.Init({0, 0, 20, 20}, b.GetCanvas());
  scene.AddDirtyRect({2, 2, 6, 6});
  scene.AddDirtyRect({10, 10, 14, 14});
  canvas.BeginDraw(scene);
  // Two separate rectangles cannot be expressed as one axis-aligned clip. The clip takes up one
  // saved state, which EndDraw has to release again.
  EXPECT_TRUE(canvas.DrawClipPushed());
  EXPECT_EQ(canvas.StateDepth(), 1);
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(canvas.ClassType().BrushClass(), 0xFF000000);
  canvas.FillRect(*brush, 0, 0, 20, 20);
  canvas.EndDraw();
  EXPECT_FALSE(canvas.DrawClipPushed());
  EXPECT_EQ(PixelAt(b, 3, 3), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 12, 12), 0xFF000000u);
  // This pixel lies in the gap between the rectangles but within their common bounds (2, 2) - (14,
  // 14). A clip reduced to those bounds would paint it black.
  EXPECT_EQ(PixelAt(b, 8, 8), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 15, 3), 0xFFFFFFFFu);
}

TEST(CanvasDX, BoundsAndZoomPlaceThePass) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtBitmapGP b(20, 20, true);
  THtCanvasScene scene;
  scene.Init({0, 0, 20, 20}, b.GetCanvas());
  // The zoom belongs to the scene, so it is set before BeginDraw reads it. It scales positions and
  // sizes alike: the edge at 1 moves to 2 and the edge at 1 + 2 = 3 moves to 6, which makes 5 the
  // last green pixel.
  scene.Zoom = 2;
  canvas.BeginDraw(scene);
  canvas.Clear(0xFFFFFFFF);
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(canvas.ClassType().BrushClass(), 0xFF00FF00);
  canvas.FillRect(*brush, 1, 1, 2, 2);  // (2, 2) - (6, 6) on the device
  canvas.EndDraw();
  EXPECT_EQ(PixelAt(b, 2, 2), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(b, 6, 6), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFFFFFFFFu);
}

TEST(CanvasDX, PassesRepeatOnOneCanvas) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  // The second bitmap is larger on purpose. Pixel (5, 5) does not exist in a 4 x 4 target, so it
  // gets its colour only if the canvas binds again to the new size.
  THtBitmapGP first(4, 4, true), second(6, 6, true);
  PaintInto(canvas, first, [](THtCanvasDX& c) { c.Clear(0xFF123456); });
  const uint64_t stamp = canvas.BindingStamp();
  EXPECT_NE(stamp, 0u);
  PaintInto(canvas, second, [](THtCanvasDX& c) { c.Clear(0xFF654321); });
  // The stamp may stay or grow from one pass to the next but must not fall, so the test does not
  // demand a new value for each binding.
  EXPECT_GE(canvas.BindingStamp(), stamp);
  EXPECT_EQ(PixelAt(first, 3, 3), 0xFF123456u);
  EXPECT_EQ(PixelAt(second, 5, 5), 0xFF654321u);
  // Every state saved during a pass must be gone by its end, or the next pass would start with
  // leftover clips.
  EXPECT_TRUE(canvas.ClipFrames().empty());
}

TEST(CanvasDX, ScaleFactorIsM11) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  canvas.Matrix.Reset();
  // The m11 of a quarter turn is cos 90, which floating point may leave slightly off zero, hence
  // the tolerance. Callers that divide by the scale factor have to expect such a value.
  canvas.Matrix.Rotate(90);
  EXPECT_NEAR(canvas.GetScaleFactor(), 0, 1e-6);
  canvas.Matrix.Reset();
  canvas.Matrix.Scale(3, 2);
  // Only the horizontal factor counts; the vertical 2 has no influence. No pass is open here, so
  // the answer comes from the Matrix field without a bound target.
  EXPECT_FLOAT_EQ(canvas.GetScaleFactor(), 3);
}

}  // namespace
}  // namespace ht
