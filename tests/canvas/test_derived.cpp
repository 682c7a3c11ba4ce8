// The base behaviours built on the abstract operations, seen as the exact
// call sequences they produce on a back-end that implements only those.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "tests/canvas/logging_canvas.h"

using namespace ht;
using namespace ht::test;
using ::testing::ElementsAre;

namespace {

// Fixture that starts each test on a 1000 x 1000 scene without dirty rectangles. A test that needs
// other bounds calls Begin again, which also resets the matrix.
class CanvasDerived : public ::testing::Test {
 protected:
  void SetUp() override { Begin({0, 0, 1000, 1000}); }
  void Begin(const TRect& bounds, std::initializer_list<TRect> dirty = {}) {
    scene.Init(bounds, 0);
    for (const TRect& r : dirty) scene.AddDirtyRect(r);
    canvas.BeginDraw(scene);
    // Cleared after BeginDraw, so the sequences compared in the tests hold nothing from the
    // set-up.
    canvas.Log.clear();
  }
  std::vector<std::string>& Log() { return canvas.Log; }

  THtCanvasScene scene;
  TLogCanvas canvas{LogCanvasClass()};
  THtPen pen{0xFF000000, 1};
  THtBrush brush;
};

TEST_F(CanvasDerived, Shapes) {
  brush.CreateSolid(0xFF00FF00);
  canvas.DrawLine(pen, 1, 2, 3, 4);
  canvas.StrokeEllipse(pen, 0, 0, 10, 20);
  canvas.FillEllipse(brush, 0, 0, 10, 20);
  canvas.StrokeRectF(pen, {1, 2, 11, 7});
  canvas.FillRoundRect(brush, {0, 0, 10, 10}, 0.00005f, 0);  // radii match 0: a plain rectangle
  canvas.FillRoundRect(brush, {0, 0, 10, 10}, 0, 2);
  // Asserted, not expected, because the lines below index the log.
  ASSERT_EQ(Log().size(), 6u);
  EXPECT_EQ(Log()[0], "stroke FF000000 w1 M1,2;L3,4;");
  EXPECT_EQ(Log()[1], "stroke FF000000 w1 A0,0 10,20 0,360;Z;");
  EXPECT_EQ(Log()[2], "fill FF00FF00 A0,0 10,20 0,359.9;Z;");
  EXPECT_EQ(Log()[3], "stroke FF000000 w1 M1,2;L11,2;L11,7;L1,7;Z;");
  EXPECT_EQ(Log()[4], "fill FF00FF00 M0,0;L10,0;L10,10;L0,10;Z;");
  EXPECT_NE(Log()[5].find('A'), std::string::npos);  // the rounded path has arcs
}

TEST_F(CanvasDerived, StrokeRoundRectDrawsOverlappingArcsAndLines) {
  pen.SetWidth(2);
  canvas.StrokeRoundRect(pen, {0, 0, 100, 50}, 10, 10);
  // The arcs start 2 degrees early and sweep 90 + 2 * 2 = 94, which hides the joints with the
  // lines; at width 1 this is 179 and 92. The lines run half a pen width inside the edge, from 10
  // + 1 = 11 to 100 - 11 = 89.
  EXPECT_THAT(Log(), ElementsAre("stroke FF000000 w2 A0,0 20,20 178,94;",   //
                                 "stroke FF000000 w2 M11,1;L89,1;",         //
                                 "stroke FF000000 w2 A78,0 20,20 268,94;",  //
                                 "stroke FF000000 w2 M99,11;L99,39;",       //
                                 "stroke FF000000 w2 A78,28 20,20 358,94;", //
                                 "stroke FF000000 w2 M89,49;L11,49;",       //
                                 "stroke FF000000 w2 A0,28 20,20 88,94;",   //
                                 "stroke FF000000 w2 M1,11;L1,39;"));
  Log().clear();
  pen.SetWidth(1);
  canvas.StrokeRoundRect(pen, {0, 0, 40, 20}, 20, 10);  // radii of half the size: one ellipse
  EXPECT_THAT(Log(), ElementsAre("stroke FF000000 w1 A0,0 40,20 0,360;Z;"));
  Log().clear();
  // Zero radii do not take a shortcut: the eight parts are still drawn, with arcs of no size.
  canvas.StrokeRoundRect(pen, {0, 0, 40, 20}, 0, 0);
  ASSERT_EQ(Log().size(), 8u);
  EXPECT_EQ(Log()[0], "stroke FF000000 w1 A0,0 0,0 179,92;");
}

TEST_F(CanvasDerived, WavyLinePoints) {
  // The points alternate one pixel below and above y = 10 in steps of 3. The second y, 99, leaves
  // no trace. With the end at 8 the last step is shortened to land on it.
  canvas.DrawWavyLine(pen, 0, 10, 10, 99);
  canvas.DrawWavyLine(pen, 0, 10, 8, 99);
  canvas.DrawWavyLine(pen, 0, 10, 0, 99);
  EXPECT_THAT(Log(), ElementsAre("stroke FF000000 w1 M0,11;L3,9;L6,11;L9,9;",
                                 "stroke FF000000 w1 M0,11;L3,9;L6,11;L8,9;",  //
                                 "stroke FF000000 w1 M0,11;"));
  Log().clear();
  // Floats near 1e8 are 8 apart, so adding 3 to x would give x again. The end, 1e8 + 7, rounds to
  // 1e8 + 8, and a length of 8 takes the four points 0, 3, 6 and 8.
  canvas.DrawWavyLine(pen, 1e8f, 0, 1e8f + 7, 0);  // far out, where float steps of 3 would stall
  EXPECT_THAT(Log(), ElementsAre("stroke FF000000 w1 M1e+08,1;L1e+08,-1;L1e+08,1;L1e+08,-1;"));
}

TEST_F(CanvasDerived, FormControlFaces) {
  // The box is drawn one pixel inside the 13 x 13 rectangle. The tick is two strokes that meet at
  // 16,28.
  canvas.DrawCheckBox({10, 20, 23, 33}, 96, true, false, false, false);
  EXPECT_THAT(Log(), ElementsAre("stroke FF000000 w1 M11,21;L22,21;L22,32;L11,32;Z;",  //
                                 "stroke FF000000 w2 M14,25;L16,28;",                  //
                                 "stroke FF000000 w2 M16,28;L21,23;"));
  Log().clear();
  canvas.DrawCheckBox({0, 0, 13, 13}, 96, false, false, true, false);
  canvas.DrawCheckBox({0, 0, 13, 13}, 96, false, false, true, true);  // disabled wins over hover
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].substr(0, 15), "stroke FF000050");
  EXPECT_EQ(Log()[1].substr(0, 15), "stroke FFAAAAAA");

  Log().clear();
  // The circle keeps its 13 pixels at 96 DPI instead of filling the 16 x 16 rectangle. The dot is
  // centred in it: 3 + 7 + 3 = 13.
  canvas.DrawRadioButton({0, 0, 16, 16}, 96, true, false, false, false);
  EXPECT_THAT(Log(), ElementsAre("stroke FF000000 w1 A0,0 13,13 0,360;Z;", "fill FF000000 A3,3 7,7 0,359.9;Z;"));

  Log().clear();
  canvas.DrawButtonFace({0, 0, 80, 24}, 96, false, true, false, false);
  ASSERT_EQ(Log().size(), 9u);  // the rounded fill, then the outline of four arcs and four lines
  EXPECT_EQ(Log()[1], "stroke FF505090 w1 A0,0 10,10 179,92;");
}

// The gradient of a button face, by state.
TEST(CanvasDerivedBrush, ButtonFaceGradient) {
  // Records the brush instead of the path. Outlines are discarded, so the log has one line for
  // each button face.
  class TBrushLog : public TLogCanvas {
   public:
    using TLogCanvas::TLogCanvas;
    void FillPath(THtBrush& b, const THtPath&) override {
      std::string s = fmt::format("kind{} angle{}", static_cast<int>(b.BrushKind), b.Angle);
      for (size_t i = 0; i < b.StopColors.size(); ++i) s += fmt::format(" {}:{}", b.StopPositions[i], Hex(b.StopColors[i]));
      Log.push_back(s);
    }
    void StrokePath(THtPen&, const THtPath&) override {}
  } c(LogCanvasClass());
  // Two stops at 0.5 make a hard edge between the upper and the lower half. Compared with the next
  // call, the second flag changes just the lower colour.
  c.DrawButtonFace({0, 0, 80, 24}, 96, false, true, true, false);
  c.DrawButtonFace({0, 0, 80, 24}, 96, false, false, true, false);
  c.DrawButtonFace({0, 0, 80, 24}, 96, true, false, false, true);
  EXPECT_THAT(c.Log, ElementsAre("kind1 angle1 0:FFE3F9FF 0.5:FFE3F9FF 0.5:FFA5D0E5 1:FFA5D0E5",
                                 "kind1 angle1 0:FFE3F9FF 0.5:FFE3F9FF 0.5:FFBADFF0 1:FFBADFF0",
                                 "kind1 angle1 0:FFEEEEEE 0.5:FFEEEEEE 0.5:FFDDDDDD 1:FFDDDDDD"));
}

TEST_F(CanvasDerived, TextWithShadow) {
  auto fonts = LogCanvasClass().CreateFontCollection();
  THtTextStyle style;
  style.Init();
  style.Color = 0xFF000000;
  canvas.DrawTextWithShadow(u"Hi", {10, 20, 50, 40}, style, fonts->GetFont(u"Arial", 0, 16), 2, 3, 4, 0x80FF0000);
  // The shadow comes first so that the text covers it, moved by the offset: 10 + 2 = 12 and 20 + 3
  // = 23.
  EXPECT_THAT(Log(), ElementsAre("text Hi at 12,23 80FF0000", "text Hi at 10,20 FF000000"));
  Log().clear();
  const float advances[] = {1, 2};
  // Start 2 and length 3 count from 1, which picks "ell" out of "Hello".
  canvas.DrawTextEx(u"Hello", {1, 2, 3, 4}, fonts->GetFont(u"Arial", 0, 16), style, advances, nullptr, nullptr, 2, 3);
  EXPECT_THAT(Log(), ElementsAre("text ell at 1,2 FF000000"));
}

TEST_F(CanvasDerived, VectorImagesAndTiles) {
  THtImage image;
  image.IsVector = true;
  image.Width = 100;
  // The drawing writes to the canvas's own log, so its play lines appear in order with the
  // canvas's calls.
  image.SetSource(std::make_unique<TLogDrawing>(Log()));
  canvas.DrawImage(image, {10, 20, 210, 120}, 0.5f);  // twice the image's width: both axes scaled by 2
  EXPECT_THAT(Log(), ElementsAre("play 10,20 x2 o0.5"));
  // The matrix changes made to place the image are undone, with no saved state left behind.
  EXPECT_EQ(canvas.StateDepth(), 0);
  THtImage bitmap;  // not a vector image: the base draws nothing
  canvas.DrawImage(bitmap, {0, 0, 10, 10}, 1);
  EXPECT_EQ(Log().size(), 1u);

  Log().clear();
  image.Width = 20;
  // The offset is folded into one tile and taken off the left edge: -5 becomes 15, and 100 - 15 =
  // 85.
  canvas.TileImage(image, {100, 50, 140, 90}, 20, 20, {-5, 0}, true, true, 1, 0);
  EXPECT_THAT(Log(), ElementsAre("play 85,50 x1 o1", "play 105,50 x1 o1", "play 85,70 x1 o1", "play 105,70 x1 o1"));
  Log().clear();
  // 30 folds to 10 and gives 100 - 10 = 90; 45 folds to 5 and gives 50 - 5 = 45. Without vertical
  // repeat there is a single row.
  canvas.TileImage(image, {100, 50, 140, 90}, 20, 20, {30, 45}, true, false, 1, 0);
  EXPECT_THAT(Log(), ElementsAre("play 90,45 x1 o1", "play 110,45 x1 o1"));
  Log().clear();
  // A tile size of zero or less could never advance across the rectangle, so nothing is drawn.
  canvas.TileImage(image, {100, 50, 140, 90}, 0, 20, {0, 0}, true, true, 1, 0);
  canvas.TileImage(image, {100, 50, 140, 90}, 20, -1, {0, 0}, true, true, 1, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(CanvasDerived, TilingIsBoundedByTheRepaintedRegion) {
  Begin({0, 0, 100, 100});
  THtImage image;
  image.IsVector = true;
  image.Width = 1;
  image.SetSource(std::make_unique<TLogDrawing>(Log()));
  // Unclipped, this would be 1e18 tiles. The limits below demand that the 100 x 100 bounds are
  // covered and allow up to three extra tiles per axis.
  canvas.TileImage(image, {0, 0, 1e9f, 1e9f}, 1, 1, {0, 0}, true, true, 1, 0);
  EXPECT_GE(Log().size(), 100u * 100u);
  EXPECT_LE(Log().size(), 103u * 103u);
  EXPECT_EQ(Log().front(), "play 0,0 x1 o1");

  Log().clear();
  // At scale 10 the 100 device pixels show 10 user units, so about 10 x 10 tiles are enough.
  canvas.Scale(10, 10);  // the visible part of user space shrinks with the scale
  canvas.TileImage(image, {0, 0, 1e9f, 1e9f}, 1, 1, {0, 0}, true, true, 1, 0);
  EXPECT_GE(Log().size(), 10u * 10u);
  EXPECT_LE(Log().size(), 13u * 13u);

  Log().clear();
  canvas.Scale(0.0005f, 0.0005f);  // cannot be inverted: every tile is drawn
  // The two scales multiply to 0.005 per axis, a determinant of 0.000025. With no clipping in this
  // case the rectangle is kept small: 4000 / 1000 = 4 tiles.
  canvas.TileImage(image, {0, 0, 4000, 10}, 1000, 10, {0, 0}, true, false, 1, 0);
  EXPECT_EQ(Log().size(), 4u);
}

TEST_F(CanvasDerived, ClearFillsTheDirtyDeviceAreaUnderAnyMatrix) {
  Begin({0, 0, 200, 100}, {{10, 10, 50, 30}, {60, 60, 70, 80}});
  canvas.Scale(2, 2);
  // Dirty rectangles are in device pixels, so they are taken back through the matrix before
  // filling: 10,10 to 50,30 becomes 5,5 to 25,15 at scale 2. They are filled one by one, not as
  // their union.
  canvas.Clear(0xFFFFFFFF);
  EXPECT_THAT(Log(), ElementsAre("fill FFFFFFFF M5,5;L25,5;L25,15;L5,15;Z;", "fill FFFFFFFF M30,30;L35,30;L35,40;L30,40;Z;"));
  Log().clear();
  Begin({0, 0, 200, 100});
  canvas.Translate(-10, 0);
  canvas.Clear(0xFF000000);  // no dirty rectangles: the update rectangle
  // Device x from 0 to 200 is 10 to 210 in user space once the origin has moved by -10.
  EXPECT_THAT(Log(), ElementsAre("fill FF000000 M10,0;L210,0;L210,100;L10,100;Z;"));
}

TEST_F(CanvasDerived, VisibilityFollowsDirtyRectangles) {
  Begin({0, 0, 200, 100}, {{10, 10, 50, 30}});
  EXPECT_TRUE(canvas.IsRectVisible({40, 20, 45, 25}));
  EXPECT_FALSE(canvas.IsRectVisible({100, 50, 120, 60}));  // inside the update rectangle, no dirty one
  canvas.Translate(100, 0);
  // The rectangle is tested in device space, where it now starts at 140 and misses the dirty area
  // that ends at 50.
  EXPECT_FALSE(canvas.IsRectVisible({40, 20, 45, 25}));
  // The tie goes to 2, where std::round would give 3.
  EXPECT_EQ(canvas.ZoomRound(2.5f), 2);
}

}  // namespace
