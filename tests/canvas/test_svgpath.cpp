#include <gtest/gtest.h>

#include <cmath>

#include "canvas/htcanvas_svgpath.h"
#include "canvas_test_util.h"

using namespace ht;
using ht::test::Describe;

namespace {

std::string Write(const THtCustomPath& p) { return WideToUtf8(p.GetSVGPathData()); }

void Parse(THtCustomPath& p, const char* data) { p.ParseSVGPath(Utf8ToWide(data)); }

// Two recorded paths hold the same figures: same kinds, points within Eps.
void ExpectSameGeometry(const THtCustomPath& a, const THtCustomPath& b, float eps, const std::string& what) {
  ASSERT_EQ(a.Count(), b.Count()) << what << "\n" << Describe(a) << "\n" << Describe(b);
  for (int i = 0; i < a.Count(); ++i) {
    const THtPathRec& x = a.GetSegment(i);
    const THtPathRec& y = b.GetSegment(i);
    ASSERT_EQ(x.Kind, y.Kind) << what << " segment " << i;
    EXPECT_NEAR(x.X, y.X, eps) << what << " segment " << i;
    EXPECT_NEAR(x.Y, y.Y, eps) << what << " segment " << i;
    ASSERT_EQ(x.Points.size(), y.Points.size()) << what << " segment " << i;
    for (size_t j = 0; j < x.Points.size(); ++j) {
      EXPECT_NEAR(x.Points[j].X, y.Points[j].X, eps) << what << " segment " << i << " point " << j;
      EXPECT_NEAR(x.Points[j].Y, y.Points[j].Y, eps) << what << " segment " << i << " point " << j;
    }
  }
}

}  // namespace

// Path data -> recorded segments -> path data written back. Reading the
// written text again gives the same segments (within the written decimals).
TEST(SVGPathData, ParseAndWrite) {
  struct Case { const char* data; const char* segments; const char* written; bool readsBackSame = true; };
  const Case cases[] = {
      // Moves and lines, absolute and relative; after M and m the repetition is L and l.
      {"M10 10 L20 10 20 20 Z", "M10,10;L20,10;L20,20;Z;", "M10 10h10 v10 z"},
      {"m10 10 20 0", "M10,10;L30,10;", "M10 10h20 "},
      {"M1 2 3 4 5 7", "M1,2;L3,4;L5,7;", "M1 2l2 2 2 3 "},
      {"m1 2 3 4 m1 1 1 1", "M1,2;L4,6;M5,7;L6,8;", "M1 2l3 4 M5 7l1 1 "},
      {"M0,0L10-5", "M0,0;L10,-5;", "M0 0l10 -5 "},
      {"M.5.5", "M0.5,0.5;", "M.5 .5"},
      {"M1.234 5 L3 4", "M1.234,5;L3,4;", "M1.23 5l1.77 -1 "},
      {"M0 0 H5 7 V3 V-1", "M0,0;L7,0;L7,3;L7,-1;", "M0 0h7 v3 -4 "},
      {"M0 0 h5 2 v3 -4", "M0,0;L7,0;L7,3;L7,-1;", "M0 0h7 v3 -4 "},
      // A last line back to the move point is written as a close.
      {"M0 0 L 3 0 L 3 4 L 0 0", "M0,0;L3,0;L3,4;L0,0;", "M0 0h3 v4 z", false},
      // A line back to the move point in mid-path is written.
      {"M0 0 L3 0 L0 0 L0 4", "M0,0;L3,0;L0,0;L0,4;", "M0 0h3 -3 v4 "},
      // Cubic curves, implicit repetition and smooth reflection.
      {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M0,0;C0,10 10,10 10,0;C10,-10 20,-10 20,0;",
       "M0 0c0 10,10 10,10 0 0 -10,10 -10,10 0"},
      {"M0 0 c0 10 10 10 10 0 0 -10 10 -10 10 0", "M0,0;C0,10 10,10 10,0;C10,-10 20,-10 20,0;",
       "M0 0c0 10,10 10,10 0 0 -10,10 -10,10 0"},
      {"M0 0 s10 10 20 0 10 -10 20 0", "M0,0;C0,0 10,10 20,0;C30,-10 30,-10 40,0;",
       "M0 0c0 0,10 10,20 0 10 -10,10 -10,20 0"},
      {"M0 0 S 10 10 20 0", "M0,0;C0,0 10,10 20,0;", "M0 0c0 0,10 10,20 0"},
      {"M5 5 L 6 6 C 7 7 8 8", "M5,5;L6,6;", "M5 5l1 1 "},  // incomplete curve dropped
      // Quadratic curves become cubic ones; T reflects the last control point.
      {"M0 0 Q3 3 6 0", "M0,0;C2,2 4,2 6,0;", "M0 0c2 2,4 2,6 0"},
      {"M0 0 q3 3 6 0 3 -3 6 0", "M0,0;C2,2 4,2 6,0;C8,-2 10,-2 12,0;", "M0 0c2 2,4 2,6 0 2 -2,4 -2,6 0"},
      {"M0 0 Q3 3 6 0 T12 0", "M0,0;C2,2 4,2 6,0;C8,-2 10,-2 12,0;", "M0 0c2 2,4 2,6 0 2 -2,4 -2,6 0"},
      {"M0 0 Q3 3 6 0 t6 0 6 0", "M0,0;C2,2 4,2 6,0;C8,-2 10,-2 12,0;C14,2 16,2 18,0;",
       "M0 0c2 2,4 2,6 0 2 -2,4 -2,6 0 2 2,4 2,6 0"},
      {"M0 0 T6 6", "M0,0;C0,0 2,2 6,6;", "M0 0c0 0,2 2,6 6"},
      // Arcs: the centre form as a geometric arc; radii too small are scaled.
      {"M0 0 A10 10 0 0 1 20 0", "M0,0;A0,-10 20,20 180,180;", "M0 0 0 0A10 10 0 0 1 20 0 "},
      {"M0 0 A5 5 0 0 1 20 0", "M0,0;A0,-10 20,20 180,180;", "M0 0 0 0A10 10 0 0 1 20 0 "},
      {"M0 0 a10 10 0 0110 0", "M0,0;A-5,-1.33975 20,20 240,60;", "M0 0 0 0A10 10 0 0 1 10 0 "},
      {"M0 0 A10 10 0 1 0 10 0", "M0,0;A-5,-1.33975 20,20 240,-300;", "M0 0 0 0A10 10 0 1 0 10 0 "},
      {"M0 0 A 0 5 0 0 1 10 0", "M0,0;L10,0;", "M0 0h10 "},
      {"M5 5 A10 10 0 0 1 5 5", "M5,5;", "M5 5"},
      {"M0 0 A10 10 0 0 1 20 0 a10 10 0 0 1 -20 0", "M0,0;A0,-10 20,20 180,180;A0,-10 20,20 0,180;",
       "M0 0 0 0A10 10 0 0 1 20 0 L20 0A10 10 0 0 1 0 0 "},
      // Z: the current point returns to the figure's start; drawing after it
      // starts a new figure there.
      {"M0 0 L10 0 L10 10 Z l5 5", "M0,0;L10,0;L10,10;Z;M0,0;L5,5;", "M0 0h10 v10 zM0 0l5 5 "},
      {"M1 1 h2 z z m1 1 h1", "M1,1;L3,1;Z;M2,2;L3,2;", "M1 1h2 zM2 2h1 "},
      // Malformed data: a number after Z is skipped, a missing number reads as
      // 0, stray characters are skipped.
      {"M0 0 h10 v10 z 5 5 L3 3", "M0,0;L10,0;L10,10;Z;M0,0;L3,3;", "M0 0h10 v10 zM0 0l3 3 "},
      {"M10", "M10,0;", "M10 0"},
      {"M0 0 L5", "M0,0;L5,0;", "M0 0h5 "},
      {"M0 0 L", "M0,0;", "M0 0"},
      {"M1 1 L2 2 -", "M1,1;L2,2;L-0,0;", "M1 1l1 1 -2 -2 "},
      {"M0,0 +10 +L ,5 5", "M0,0;L10,0;L5,5;", "M0 0h10 l-5 5 "},
      {"", "", ""},
      {" \t\r\n", "", ""},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    Parse(p, c.data);
    EXPECT_EQ(Describe(p), c.segments) << c.data;
    std::string written = Write(p);
    EXPECT_EQ(written, c.written) << c.data;
    if (!c.readsBackSame) continue;
    THtCustomPath again;
    Parse(again, written.c_str());
    ExpectSameGeometry(p, again, 0.01f, c.data);
  }
}

TEST(SVGPathData, UnknownCommands) {
  struct Case { const char* data; const char* message; const char* kept; };
  const Case cases[] = {
      {"M0 0 X5", "Unknown path command X", "M0,0;"},
      {"10 20", "Unknown path command ", ""},
      // The curve before the bad letter is complete and kept; an incomplete one is lost.
      {"M0 0 L1 1 C1 2 3 4 5 6 e", "Unknown path command e", "M0,0;L1,1;C1,2 3,4 5,6;"},
      {"M0 0 C1 2 3 4 e", "Unknown path command e", "M0,0;"},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    try {
      Parse(p, c.data);
      ADD_FAILURE() << c.data;
    } catch (const EHtException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(Describe(p), c.kept);
  }
}

TEST(SVGPathData, ArcFlagsAndRotations) {
  // Every flag combination at several rotations: the drawn figure starts at
  // the current point, ends at the arc's end point, and has the sweep the
  // flags ask for.
  for (float rotation : {0.0f, 30.0f, -45.0f, 90.0f, 200.0f}) {
    for (int large = 0; large < 2; ++large) {
      for (int sweep = 0; sweep < 2; ++sweep) {
        std::string d = fmt::format("M10 20 A30 15 {} {} {} 40 35", rotation, large, sweep);
        THtCustomPath p;
        Parse(p, d.c_str());
        ASSERT_GE(p.Count(), 2) << d;
        TPointF end = p.GetLastPoint();
        EXPECT_NEAR(end.X, 40, 1e-3) << d;
        EXPECT_NEAR(end.Y, 35, 1e-3) << d;
        const THtPathRec& s = p.GetSegment(1);
        if (rotation == 0) {
          ASSERT_EQ(s.Kind, THtPathRec::kArc) << d;
          float sw = s.Points[2].Y;
          EXPECT_EQ(sw > 0, sweep == 1) << d;
          EXPECT_EQ(std::fabs(sw) > 180, large == 1) << d;
        } else {
          // Cubic curves, one per quarter turn or part of one.
          for (int i = 1; i < p.Count(); ++i) EXPECT_EQ(p.GetSegment(i).Kind, THtPathRec::kCubic) << d;
          THtSVGArcCenter a;
          ASSERT_TRUE(SVGArcToCenter(10, 20, 40, 35, 30, 15, rotation, large, sweep, a));
          EXPECT_EQ(a.DeltaTheta > 0, sweep == 1) << d;
          EXPECT_TRUE(std::fabs(a.DeltaTheta) > M_PI - 1e-6 || large == 0) << d;
          EXPECT_EQ(p.Count() - 1, int(std::ceil(std::fabs(a.DeltaTheta) / (M_PI / 2) - 1e-9))) << d;
        }
        // Written and read again: the same end point.
        THtCustomPath again;
        again.ParseSVGPath(p.GetSVGPathData());
        EXPECT_NEAR(again.GetLastPoint().X, 40, 1e-2) << d;
        EXPECT_NEAR(again.GetLastPoint().Y, 35, 1e-2) << d;
      }
    }
  }
}

// Centre parameterisation against an independent implementation. The
// expected values were computed once with the Python "svgelements" package
// (1.7.2, Debian python3-svgelements): for each arc, Path(d) gives an Arc
// segment whose center, rx, ry, get_start_t() and sweep are printed in
// degrees (see the comment at the end of this test for the script).
TEST(SVGPathData, ArcCentreMatchesIndependentImplementation) {
  struct Case { double x1, y1, rx, ry, rot; int large, sweep; double x2, y2; double cx, cy, erx, ery, theta, delta; };
  const Case cases[] = {
#include "arc_reference.inc"
  };
  for (const Case& c : cases) {
    THtSVGArcCenter a;
    ASSERT_TRUE(SVGArcToCenter(c.x1, c.y1, c.x2, c.y2, c.rx, c.ry, c.rot, c.large, c.sweep, a));
    std::string what = fmt::format("{} {} A{} {} {} {} {} {} {}", c.x1, c.y1, c.rx, c.ry, c.rot, c.large, c.sweep,
                                   c.x2, c.y2);
    EXPECT_NEAR(a.CX, c.cx, 1e-3) << what;
    EXPECT_NEAR(a.CY, c.cy, 1e-3) << what;
    EXPECT_NEAR(a.RX, c.erx, 1e-3) << what;
    EXPECT_NEAR(a.RY, c.ery, 1e-3) << what;
    double theta = a.Theta1 * 180 / M_PI;
    double dt = std::remainder(theta - c.theta, 360.0);
    EXPECT_NEAR(dt, 0, 1e-3) << what;
    EXPECT_NEAR(a.DeltaTheta * 180 / M_PI, c.delta, 1e-3) << what;
  }
}

TEST(SVGPathData, WriterOutputOfSegmentKinds) {
  struct Case { std::function<void(THtCustomPath&)> build; const char* written; };
  const Case cases[] = {
      {[](THtCustomPath&) {}, ""},
      {[](THtCustomPath& p) { p.AddRect(1, 2, 3, 4); }, "M1 2h3 v4 h-3 z"},
      {[](THtCustomPath& p) { p.MoveTo(1, 1); p.LineTo(4, 5); p.LineTo(1, 1); }, "M1 1l3 4 z"},
      // A line back to the move point before a close is left to the close.
      {[](THtCustomPath& p) { p.MoveTo(10, 10); p.LineTo(20, 10); p.LineTo(20, 20); p.LineTo(10, 10); p.CloseFigure(); },
       "M10 10h10 v10 z"},
      // Ellipses are written as two half arcs, so nothing is lost.
      {[](THtCustomPath& p) { p.AddEllipse(0, 0, 20, 10); }, "M20 5A10 5 0 0 1 0 5 10 5 0 0 1 20 5 z"},
      {[](THtCustomPath& p) { p.AddArc(0, 0, 20, 20, 0, 90, 1); }, "M20 10A10 10 0 0 1 10 20 "},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.AddArc(0, 0, 20, 20, 90, -360, 1); },
       "M0 0 10 20A10 10 0 0 0 10 0 10 10 0 0 0 10 20 "},
      // Beyond a turn the rest of the sweep follows the half turns.
      {[](THtCustomPath& p) { p.AddArc(0, 0, 20, 20, 0, 450, 1); },
       "M20 10A10 10 0 0 1 0 10 10 10 0 0 1 20 10 10 10 0 0 1 10 20 "},
      // Beyond two turns: one or two turns, as the parity of the turns asks
      // (4.25 turns: two, then the quarter).
      {[](THtCustomPath& p) { p.AddArc(0, 0, 20, 20, 0, -1530, 1); },
       "M20 10A10 10 0 0 0 0 10 10 10 0 0 0 20 10 10 10 0 0 0 0 10 10 10 0 0 0 20 10 10 10 0 0 0 10 0 "},
      {[](THtCustomPath& p) {
         p.MoveTo(0, 0);
         auto& q = p.AddSegment();
         q.Kind = THtPathRec::kQuadratic;
         q.Points = {{1, 2}, {3, 4}, {5, 6}};
       }, "M0 0Q1 2 3 4 "},
      {[](THtCustomPath& p) {
         auto& q = p.AddSegment();
         q.Kind = THtPathRec::kPolyline;
         q.Points = {{1, 2}, {3, 2}, {3, 5}};
       }, "L1 2h2 v3 "},
      {[](THtCustomPath& p) {
         p.MoveTo(0, 0);
         const TPointF b[] = {{1, 1}, {2, 2}, {3, 0}};
         p.AddBeziers(b);
         p.CloseFigure();
         p.AddBeziers(b);
       }, "M0 0c1 1,2 2,3 0zC1 1,2 2,3 0 "},
      // An arc after a close starts a figure of its own: no line joins it to
      // the closed figure's start.
      {[](THtCustomPath& p) {
         p.AddArc(0, 0, 20, 20, 0, 90, 1);
         p.LineTo(10, 10);
         p.CloseFigure();
         p.AddArc(0, 0, 20, 20, 90, 90, 1);
       }, "M20 10A10 10 0 0 1 10 20 L10 10zM10 20A10 10 0 0 1 0 10 "},
      // Relative numbers count from the written (rounded) points: no drift.
      {[](THtCustomPath& p) { p.MoveTo(0.004f, 0); p.LineTo(1, 0); p.LineTo(1, 1); }, "M0 0h1 v1 "},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    c.build(p);
    EXPECT_EQ(Write(p), c.written);
  }
}

// Relative numbers count from what the reader gets back, also where the
// 32-bit numbers the writer takes cannot hold four decimals (far jumps): the
// points near the origin, stored finely, show no drift.
TEST(SVGPathData, RelativeNumbersDoNotDrift) {
  THtCustomPath p;
  p.MoveTo(0.123f, 0);
  for (int i = 1; i <= 2000; ++i) p.LineTo(i % 2 ? 60000.3f + 0.0137f * float(i % 97) : 0.0123f * float(i % 89), float(i));
  THtCustomPath again;
  again.ParseSVGPath(p.GetSVGPathData());
  ASSERT_EQ(again.Count(), p.Count());
  float worst = 0;  // the move itself is written with 2 decimals: 0.003 off
  for (int i = 0; i < p.Count(); i += 2) worst = std::max(worst, std::fabs(again.GetSegment(i).X - p.GetSegment(i).X));
  EXPECT_LT(worst, 0.006f);
}

TEST(SVGPathData, TransformedArcWritesAndReadsBack) {
  THtCustomPath p;
  p.AddRoundRect(0, 0, 40, 20, 5, 5);
  THtCanvasState m;
  m.InitRotation(30);
  p.Transform(m);
  THtCustomPath again;
  again.ParseSVGPath(p.GetSVGPathData());
  TRectF a = p.GetBoundsRect(), b = again.GetBoundsRect();
  EXPECT_NEAR(a.Left, b.Left, 0.01);
  EXPECT_NEAR(a.Top, b.Top, 0.01);
  EXPECT_NEAR(a.Right, b.Right, 0.01);
  EXPECT_NEAR(a.Bottom, b.Bottom, 0.01);
  ExpectSameGeometry(p, again, 0.01f, "round rect");
}

TEST(SVGPathData, BackEndPathWithoutArcs) {
  // A path class with its own (logging) primitives receives rotated arcs as
  // curves from the current point and quadratic curves through its mirror.
  struct TNative : THtPath {
    TNative() : THtPath(0) { SetMirror(std::make_unique<THtCustomPath>()); }
    void MoveTo(float x, float y) override { Mirror->MoveTo(x, y); }
    void LineTo(float x, float y) override { Mirror->LineTo(x, y); }
    void AddBeziers(std::span<const TPointF> p) override { Mirror->AddBeziers(p); }
    void AddArc(float x, float y, float w, float h, float s, float sw, float r) override {
      Mirror->AddArc(x, y, w, h, s, sw, r);
    }
    void CloseFigure() override { Mirror->CloseFigure(); }
  } native;
  native.ParseSVGPath(u"M0 0 A10 5 45 0 1 10 10 Q15 15 20 10 Z");
  EXPECT_EQ(native.GetMirror()->GetSegment(1).Kind, THtPathRec::kCubic);
  THtCustomPath direct;
  direct.ParseSVGPath(u"M0 0 A10 5 45 0 1 10 10 Q15 15 20 10 Z");
  EXPECT_EQ(Describe(*native.GetMirror()), Describe(direct));
}
