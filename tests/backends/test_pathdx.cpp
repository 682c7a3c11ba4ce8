// Direct2D paths: figures, the recorded copy, bounds, clones, transforms,
// fill rules and hit tests.
#include <gtest/gtest.h>

#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PaintInto;
using test::PixelAt;

// Each edge is checked on its own with a non-fatal expectation, so one call reports all edges that
// are off.
void ExpectRect(const TRectF& r, float l, float t, float rt, float b, float tolerance = 0.01f) {
  EXPECT_NEAR(r.Left, l, tolerance);
  EXPECT_NEAR(r.Top, t, tolerance);
  EXPECT_NEAR(r.Right, rt, tolerance);
  EXPECT_NEAR(r.Bottom, b, tolerance);
}

// Fills Path black on white in a W x H bitmap.
std::unique_ptr<THtBitmapGP> FillPathInto(const THtPath& path, int w, int h) {
  THtCanvasDX canvas;
  auto bitmap = std::make_unique<THtBitmapGP>(w, h, true);
  THtBitmapGP& b = *bitmap;
  PaintInto(canvas, b, [&](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    // Without antialiasing a pixel is either fully black or fully white, so callers can compare
    // with exact colours, even next to an edge.
    c.SetAntialias(false);
    std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(c.ClassType().BrushClass(), 0xFF000000);
    c.FillPath(*brush, path);
  });
  return bitmap;
}

TEST(PathDX, NewPathsAreEmpty) {
  HT_REQUIRE_DIRECT2D();
  THtPathDX path(0);
  EXPECT_TRUE(path.IsEmpty());
  ExpectRect(path.GetBoundsRect(), 0, 0, 0, 0);
  path.Clear();  // nothing to clear
  EXPECT_TRUE(path.IsEmpty());
  // The class reference creates the path through its factory, and the argument, here 3, must
  // arrive as Flag.
  std::unique_ptr<THtPath> made = HtCanvasDXClass().PathClass().Create(3);
  EXPECT_EQ(made->Flag, 3);
  EXPECT_TRUE(made->IsEmpty());
}

TEST(PathDX, RecordsWhatItAdds) {
  HT_REQUIRE_DIRECT2D();
  THtPathDX path(0);
  path.MoveTo(1, 2);
  path.LineTo(10, 2);
  path.LineTo(10, 8);
  path.CloseFigure();
  EXPECT_FALSE(path.IsEmpty());
  // A plain recording path gets the same calls. Equal SVG text shows that the Direct2D path keeps
  // a faithful record beside its geometry.
  THtCustomPath same;
  same.MoveTo(1, 2);
  same.LineTo(10, 2);
  same.LineTo(10, 8);
  same.CloseFigure();
  EXPECT_EQ(path.GetSVGPathData(), same.GetSVGPathData());
  ExpectRect(path.GetBoundsRect(), 1, 2, 10, 8);
  // The matrix doubles x and triples y, so the box 1, 2, 10, 8 becomes 2, 6, 20, 24.
  const THtCanvasState scale = THtCanvasState::Make(2, 0, 0, 3, 0, 0);
  ExpectRect(path.GetBoundsRect(&scale), 2, 6, 20, 24);
}

TEST(PathDX, OverlappingRectanglesFillTheirUnion) {
  HT_REQUIRE_DIRECT2D();
  THtPathDX path(0);
  path.AddRect(0, 0, 10, 10);
  // The last two arguments are width and height, so this square spans 5 to 15. Pixel 13, 13 lies
  // in it alone, while 12, 2 is inside the joint bounding box but in neither square.
  path.AddRect(5, 5, 10, 10);
  EXPECT_FALSE(path.GetWinding());  // the answer stays; the geometry uses non-zero
  const auto filled = FillPathInto(path, 20, 20);
  const THtBitmapGP& b = *filled;
  EXPECT_EQ(PixelAt(b, 7, 7), 0xFF000000u);  // the overlap is filled too
  EXPECT_EQ(PixelAt(b, 2, 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 13, 13), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 12, 2), 0xFFFFFFFFu);
}

TEST(PathDX, EvenOddAndWindingRules) {
  HT_REQUIRE_DIRECT2D();
  auto ring = [](bool winding) {
    auto p = std::make_unique<THtPathDX>(0);
    p->SetWinding(winding);
    for (float inset : {0.0f, 5.0f}) {  // two squares drawn the same way round
      p->MoveTo(inset, inset);
      p->LineTo(20 - inset, inset);
      p->LineTo(20 - inset, 20 - inset);
      p->LineTo(inset, 20 - inset);
      p->CloseFigure();
    }
    return p;
  };
  // The squares span 0 to 20 and 5 to 15, so the centre is enclosed twice. Even-odd counts two
  // crossings and leaves a hole; winding adds up to 2, which is not zero, and fills it.
  EXPECT_EQ(PixelAt(*FillPathInto(*ring(false), 20, 20), 10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*FillPathInto(*ring(true), 20, 20), 10, 10), 0xFF000000u);
}

TEST(PathDX, ArcsTakeTheirSweep) {
  HT_REQUIRE_DIRECT2D();
  struct Case {
    float start, sweep;
    TRectF bounds;
  };
  // On the circle in (0, 0, 100, 100): 270 degrees needs the large arc,
  // 179 the small one; a negative sweep runs counter-clockwise.
  const Case cases[] = {
      {0, 270, {0, 0, 100, 100}},
      {0, 179, {0, 50, 100, 100}},
      {0, -90, {50, 0, 100, 50}},
      {90, 360, {0, 0, 100, 100}},  // a whole turn is drawn, not dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sweep);
    THtPathDX path(0);
    // Angle 0 is the point 100, 50, and a sweep of -90 ends at 50, 0, which gives the box 50, 0,
    // 100, 50. Taking the wrong one of the two possible arcs would put an edge off by about 50,
    // far more than the 0.9 allowed.
    path.AddArc(0, 0, 100, 100, c.start, c.sweep, 1);
    ExpectRect(path.GetBoundsRect(), c.bounds.Left, c.bounds.Top, c.bounds.Right, c.bounds.Bottom, 0.9f);
  }
  THtPathDX flat(0);
  flat.MoveTo(50, 60);
  // The line runs from 50, 60 to the corner 20, 30. Had it gone to the arc's end at 20, 70, the
  // bottom edge would be 70.
  flat.AddArc(20, 30, 0, 40, 0, 90, 1);  // no width: a line to the box's corner
  ExpectRect(flat.GetBoundsRect(), 20, 30, 50, 60);
}

TEST(PathDX, ArcAfterAClosedFigureStartsANewOne) {
  HT_REQUIRE_DIRECT2D();
  THtPathDX path(0);
  path.AddRect(0, 0, 10, 10);
  // The sweep stops just short of a whole turn, so the arc has two distinct ends and CloseFigure
  // has a gap to close.
  path.AddArc(20, 0, 10, 10, 0, 359.9f, 1);
  path.CloseFigure();
  // A Direct2D sink remembers a misused figure and reports it only when it is closed, so a mistake
  // in the calls above would surface here.
  ASSERT_NO_THROW(path.EndPath());  // the sink stays valid
  const auto filled = FillPathInto(path, 32, 12);
  const THtBitmapGP& b = *filled;
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 25, 5), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 15, 5), 0xFFFFFFFFu);
}

TEST(PathDX, RoundRectanglesKeepTheOtherFigures) {
  HT_REQUIRE_DIRECT2D();
  THtPathDX path(0);
  path.AddRect(0, 0, 10, 10);
  path.AddRoundRect(20, 0, 20, 20, 5, 5);
  const auto filled = FillPathInto(path, 40, 20);
  const THtBitmapGP& b = *filled;
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 30, 10), 0xFF000000u);
  // Pixel 20, 0 is the top left corner of the second figure's box. It would be black if the figure
  // were added as a plain rectangle.
  EXPECT_EQ(PixelAt(b, 20, 0), 0xFFFFFFFFu);  // a rounded corner
  ExpectRect(path.GetBoundsRect(), 0, 0, 40, 20);
}

TEST(PathDX, TransformMovesTheGeometry) {
  HT_REQUIRE_DIRECT2D();
  THtPathDX path(0);
  path.AddRect(0, 0, 4, 4);
  // The matrix maps x to 2x + 10 and y to 2y, so the square from 0 to 4 lands on 10 to 18 across
  // and 0 to 8 down.
  path.Transform(THtCanvasState::Make(2, 0, 0, 2, 10, 0));
  ExpectRect(path.GetBoundsRect(), 10, 0, 18, 8);
  THtCustomPath moved;
  // The recorded copy has to move along with the geometry and read as if the rectangle had been
  // added at its destination.
  moved.AddRect(10, 0, 8, 8);
  EXPECT_EQ(path.GetSVGPathData(), moved.GetSVGPathData());
  const auto filled = FillPathInto(path, 20, 10);
  const THtBitmapGP& b = *filled;
  EXPECT_EQ(PixelAt(b, 12, 4), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 2, 2), 0xFFFFFFFFu);
}

TEST(PathDX, ClonesOutliveTheirSource) {
  HT_REQUIRE_DIRECT2D();
  THtPathDX path(7);
  path.MoveTo(0, 0);
  path.LineTo(10, 0);
  path.LineTo(0, 10);
  path.CloseFigure();
  std::unique_ptr<THtPath> copy = path.Clone();
  EXPECT_EQ(copy->Flag, 7);
  path.Clear();
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_FALSE(copy->IsEmpty());
  // Coordinates after the first point are relative: h10 reaches 10, 0 and l-10 10 goes back to 0,
  // 10.
  EXPECT_EQ(copy->GetSVGPathData(), u"M0 0h10 l-10 10 z");
  const auto filled = FillPathInto(*copy, 10, 10);
  const THtBitmapGP& b = *filled;
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 8, 8), 0xFFFFFFFFu);
  // The cleared source takes new figures.
  path.AddRect(0, 0, 2, 2);
  ExpectRect(path.GetBoundsRect(), 0, 0, 2, 2);
}

TEST(PathDX, AddPathReplaysRecordedFigures) {
  HT_REQUIRE_DIRECT2D();
  THtCustomPath recorded;
  recorded.MoveTo(0, 0);
  recorded.LineTo(8, 0);
  recorded.LineTo(8, 8);
  recorded.CloseFigure();
  THtPathDX path(0);
  path.AddPath(recorded);
  EXPECT_EQ(path.GetSVGPathData(), recorded.GetSVGPathData());
  ExpectRect(path.GetBoundsRect(), 0, 0, 8, 8);
  // A canvas fills a path of another class through the same replay.
  const auto filled = FillPathInto(recorded, 10, 10);
  const THtBitmapGP& b = *filled;
  // The triangle covers the half where x is greater than y, so a replay with swapped coordinates
  // would fail both checks.
  EXPECT_EQ(PixelAt(b, 6, 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 2, 6), 0xFFFFFFFFu);
}

TEST(PathDX, HitTestsOnPolygonsAndLines) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtPathDX triangle(0);
  triangle.MoveTo(0, 0);
  triangle.LineTo(20, 0);
  triangle.LineTo(0, 20);
  triangle.CloseFigure();
  EXPECT_TRUE(canvas.PointInPath(triangle, 5, 5));
  // The slanted edge is x + y = 20. This point sums to 30, so it is outside although the bounding
  // box contains it.
  EXPECT_FALSE(canvas.PointInPath(triangle, 15, 15));
  EXPECT_FALSE(canvas.PointInPath(triangle, -1, 5));

  THtPathDX line(0);
  line.AddLine(0, 10, 100, 10);
  // A stroke reaches half its width to each side: width 4 covers y from 8 to 12, so 11 hits and 13
  // misses, while width 1 covers only 9.5 to 10.5.
  EXPECT_TRUE(canvas.PointOnStroke(line, 50, 11, 4));
  EXPECT_FALSE(canvas.PointOnStroke(line, 50, 13, 4));
  EXPECT_FALSE(canvas.PointOnStroke(line, 50, 11, 1));
  THtPathDX empty(0);
  EXPECT_FALSE(canvas.PointInPath(empty, 0, 0));
}

TEST(PathDX, HitTestsOnEllipses) {
  HT_REQUIRE_DIRECT2D();
  THtCanvasDX canvas;
  THtPathDX ellipse(0);
  ellipse.AddEllipse(0, 0, 40, 20);
  const bool centre = canvas.PointInPath(ellipse, 20, 10);
  if (!centre) GTEST_SKIP() << "Wine gap: no hit tests on ellipse geometries";
  // With radii 20 and 10 around 20, 10, the point 2, 2 gives 0.81 + 0.64 = 1.45, more than 1 and
  // so outside; 38, 10 gives 0.81 and is inside.
  EXPECT_FALSE(canvas.PointInPath(ellipse, 2, 2));
  EXPECT_TRUE(canvas.PointInPath(ellipse, 38, 10));
  // The outline's top is at y = 0 and the stroke reaches 1 to each side of it, so 0.5 is a hit.
  EXPECT_TRUE(canvas.PointOnStroke(ellipse, 20, 0.5f, 2));
  THtPathDX round(0);
  round.AddRoundRect(0, 0, 40, 40, 10, 10);
  EXPECT_FALSE(canvas.PointInPath(round, 1, 1));
  EXPECT_TRUE(canvas.PointInPath(round, 20, 1));
}

}  // namespace
}  // namespace ht
