#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "canvas/htcanvas_path.h"
#include "canvas_test_util.h"

using namespace ht;
using ht::test::Describe;

namespace {

// A back-end path that logs the primitive calls the base class makes and
// records them in a mirror, as native back-ends do.
class TLogPath : public THtPath {
 public:
  TLogPath() : THtPath(0) { SetMirror(std::make_unique<THtCustomPath>()); }
  void MoveTo(float x, float y) override { Log("M", {x, y}); Mirror->MoveTo(x, y); }
  void LineTo(float x, float y) override { Log("L", {x, y}); Mirror->LineTo(x, y); }
  void AddArc(float x, float y, float w, float h, float s, float sw, float r) override {
    Log("A", {x, y, w, h, s, sw, r});
    Mirror->AddArc(x, y, w, h, s, sw, r);
  }
  void AddBeziers(std::span<const TPointF> pts) override {
    std::vector<float> v;
    for (auto p : pts) { v.push_back(p.X); v.push_back(p.Y); }
    Log("B", v);
    Mirror->AddBeziers(pts);
  }
  std::string log;

 private:
  void Log(const char* op, std::initializer_list<float> v) { Log(op, std::vector<float>(v)); }
  void Log(const char* op, const std::vector<float>& v) {
    std::ostringstream s;
    s << op;
    for (size_t i = 0; i < v.size(); ++i) s << (i ? "," : "") << v[i];
    log += s.str() + ";";
  }
};

void ExpectPoint(TPointF p, float x, float y, float eps = 1e-4f) {
  EXPECT_NEAR(p.X, x, eps);
  EXPECT_NEAR(p.Y, y, eps);
}

}  // namespace

TEST(PathBase, AbstractOperationsRaise) {
  THtPath p(7);
  EXPECT_EQ(p.Flag, 7);
  EXPECT_FALSE(p.GetWinding());
  p.SetWinding(true);
  EXPECT_TRUE(p.GetWinding());
  TRectF r;
  THtCanvasState m;
  EXPECT_THROW(p.Clear(), EAbstractError);
  EXPECT_THROW(p.Clone(), EAbstractError);
  EXPECT_THROW(p.MoveTo(0, 0), EAbstractError);
  EXPECT_THROW(p.LineTo(0, 0), EAbstractError);
  EXPECT_THROW(p.AddArc(0, 0, 1, 1, 0, 90, 1), EAbstractError);
  EXPECT_THROW(p.AddPath(p), EAbstractError);
  EXPECT_THROW(p.GetBounds(r, nullptr), EAbstractError);
  EXPECT_THROW(p.Transform(m), EAbstractError);
  EXPECT_NO_THROW(p.AddBeziers({}));
  EXPECT_FALSE(p.IsEmpty());
  EXPECT_TRUE(p.GetSVGPathData().empty());
}

TEST(PathBase, DerivedShapes) {
  struct Case { std::function<void(THtPath&)> build; const char* log; };
  const Case cases[] = {
      {[](THtPath& p) { p.AddRect(1, 2, 10, 20); }, "M1,2;L11,2;L11,22;L1,22;L1,2;"},
      {[](THtPath& p) { p.AddEllipse(0, 0, 10, 20); }, "A0,0,10,20,0,359.9,1;"},
      {[](THtPath& p) { p.AddLine(1, 2, 3, 4); }, "M1,2;L3,4;"},
      // Corner boxes limited to the rectangle; the top edge runs from 8 back to 2.
      {[](THtPath& p) { p.AddRoundRect(0, 0, 10, 10, 8, 8); },
       "M8,0;L2,0;A0,0,10,10,270,90,1;L10,2;A0,0,10,10,360,90,1;L8,10;A0,0,10,10,90,90,1;L0,8;"
       "A0,0,10,10,180,90,1;"},
      {[](THtPath& p) { p.AddRoundRect(0, 0, 10, 10, 0, 0); },
       "M0,0;L10,0;A10,0,0,0,270,90,1;L10,10;A10,10,0,0,360,90,1;L0,10;A0,10,0,0,90,90,1;L0,0;"
       "A0,0,0,0,180,90,1;"},
      // Quadratic curves become cubic ones: two points start at the current end point.
      {[](THtPath& p) { p.MoveTo(0, 0); const TPointF q[] = {{3, 3}, {6, 0}}; p.AddQuadBeziers(q); },
       "M0,0;B2,2,4,2,6,0;"},
      {[](THtPath& p) { const TPointF q[] = {{0, 0}, {3, 3}, {6, 0}, {9, 9}}; p.AddQuadBeziers(q); },
       "L0,0;B2,2,4,2,6,0;"},
      {[](THtPath& p) { const TPointF q[] = {{0, 0}, {3, 3}, {6, 0}, {9, 3}, {12, 0}}; p.AddQuadBeziers(q); },
       "L0,0;B2,2,4,2,6,0,8,2,10,2,12,0;"},
      {[](THtPath& p) { const TPointF q[] = {{1, 1}}; p.AddQuadBeziers(q); }, ""},
  };
  for (const Case& c : cases) {
    TLogPath p;
    c.build(p);
    EXPECT_EQ(p.log, c.log);
  }
}

TEST(PathGeometry, EllipseAngles) {
  EXPECT_NEAR(HtEllipseAngle(kPi / 4, 2, 1), std::atan(0.5), 1e-12);
  // Equal radii: the angle, normalised.
  for (double a : {0.0, 1.0, kPi / 2, kPi, 3 * kPi / 2, -kPi / 2, 7.0})
    EXPECT_NEAR(HtEllipseAngle(a, 5, 5), std::fmod(a + 4 * kPi, 2 * kPi), 1e-9) << a;
  // EllipseParamAngle undoes it, on the axes too (where the tangent is infinite).
  for (double a : {0.0, 0.3, kPi / 2, 2.0, kPi, 4.0, 3 * kPi / 2, 5.5}) {
    double g = HtEllipseAngle(a, 4, 1);
    EXPECT_NEAR(EllipseParamAngle(g, 4, 1), a, 1e-9) << a;
    // The geometric angle is the direction of the point on the ellipse.
    TPointF p = EllipsePoint({0, 0}, a * 180 / kPi, 4, 1);
    if (std::hypot(p.X, p.Y) > 1e-3) {
      EXPECT_NEAR(std::cos(g) * p.Y - std::sin(g) * p.X, 0, 1e-5) << a;
      EXPECT_GE(std::cos(g) * p.X + std::sin(g) * p.Y, 0) << a;
    }
  }
  // Huge angles are normalised without counting off one turn at a time; an
  // infinite one gives NaN instead of hanging.
  for (double a : {1e30, -1e30, 3.6e9}) {
    double g = HtEllipseAngle(a, 5, 5);
    EXPECT_TRUE(g >= 0 && g <= 2 * kPi) << a;
    EXPECT_NEAR(g, EllipseParamAngle(a, 4, 4), 1e-12) << a;
  }
  EXPECT_TRUE(std::isnan(HtEllipseAngle(INFINITY, 5, 5)));
  EXPECT_TRUE(std::isnan(EllipseParamAngle(-INFINITY, 2, 2)));
  // A flat ellipse has no ratio: the angle stays.
  EXPECT_EQ(EllipseParamAngle(1.0, 0, 0), 1.0);
  ExpectPoint(EllipsePoint({1, 2}, 90, 3, 4), 1, 6);
}

TEST(PathGeometry, ArcToBeziers) {
  TPointFArray pts{{9, 9}};
  ArcToBeziers(pts, 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(pts.size(), 1u);
  ArcToBeziers(pts, 0, 0, 1, 1, 0, NAN);
  EXPECT_EQ(pts.size(), 1u);

  struct Case { double start, sweep; size_t count; };
  const Case cases[] = {{0, 2 * kPi, 13}, {0, -kPi / 2, 4}, {1, kPi / 2 + 0.01, 7}, {0.5, 6.4 * kPi, 16},
                       // beyond two turns: one or two turns (the parity of the
                       // whole turns, for even-odd fills) plus the rest
                       {0, 8 * kPi, 25}, {0, -1e6 * kPi, 25}};
  for (const Case& c : cases) {
    const float cx = 10, cy = 20, rx = 30, ry = 15;
    ArcToBeziers(pts, cx, cy, rx, ry, c.start, c.sweep);
    ASSERT_EQ(pts.size(), c.count) << c.sweep;
    ExpectPoint(pts[0], cx + rx * std::cos(c.start), cy + ry * std::sin(c.start), 1e-4f);
    double e = c.start + c.sweep;
    ExpectPoint(pts.back(), cx + rx * std::cos(e), cy + ry * std::sin(e), 1e-3f);
    // Every curve stays within a small fraction of the radius of the ellipse.
    for (size_t i = 0; i + 3 < pts.size(); i += 3) {
      TPointF p0 = pts[i], p1 = pts[i + 1], p2 = pts[i + 2], p3 = pts[i + 3];
      for (double t : {0.25, 0.5, 0.75}) {
        double u = 1 - t;
        double x = u * u * u * p0.X + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X + t * t * t * p3.X;
        double y = u * u * u * p0.Y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y;
        double r = std::hypot((x - cx) / rx, (y - cy) / ry);
        EXPECT_NEAR(r, 1, 3e-4);
      }
    }
  }
  // A negative sweep runs towards smaller angles.
  ArcToBeziers(pts, 0, 0, 1, 1, 0, -kPi / 2);
  ExpectPoint(pts[3], 0, -1);
  EXPECT_LT(pts[1].Y, 0);
}

TEST(RecordedPath, MoveAndLineMerging) {
  struct Case { std::function<void(THtCustomPath&)> build; const char* segs; };
  const Case cases[] = {
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.MoveTo(0, 0); p.MoveTo(5, 5); }, "M5,5;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(0, 10); p.LineTo(0, 20); }, "M0,0;L0,20;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(30, 0); p.LineTo(30, 5); }, "M0,0;L30,0;L30,5;"},
      // A run that turns back keeps both lines (the retraced part is stroked).
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(0, 10); p.LineTo(0, 5); }, "M0,0;L0,10;L0,5;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(10, 0.0000005f); }, "M0,0;L10,0;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(0, 0); }, "M0,0;"},
      // After a close, LineTo starts the next figure.
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(5, 5); p.CloseFigure(); p.LineTo(7, 7); }, "M0,0;L5,5;Z;M7,7;"},
      // A move to where the path already is adds nothing; elsewhere it starts a figure.
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(5, 5); p.MoveTo(5.0001f, 5); p.LineTo(6, 6); }, "M0,0;L5,5;L6,6;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(5, 5); p.MoveTo(1, 1); }, "M0,0;L5,5;M1,1;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(5, 5); p.CloseFigure(); p.MoveTo(5, 5); }, "M0,0;L5,5;Z;M5,5;"},
      // Also past start-figure marks, and to the closed figure's last point:
      // the next figure starts there, not at the closed figure's start.
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(5, 5); p.CloseFigure(); p.StartFigure(); p.MoveTo(5, 5); p.LineTo(9, 5); },
       "M0,0;L5,5;Z;s;M5,5;L9,5;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(5, 5); p.CloseFigure(); p.LineTo(5, 5); p.LineTo(9, 5); }, "M0,0;L5,5;Z;M5,5;L9,5;"},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(5, 5); p.CloseFigure(); p.StartFigure(); p.LineTo(7, 7); }, "M0,0;L5,5;Z;s;M7,7;"},
      // Béziers: complete triples only; a curve that never leaves its start is dropped.
      {[](THtCustomPath& p) { p.MoveTo(0, 0); const TPointF b[] = {{1, 1}, {2, 1}, {3, 0}, {4, 4}, {5, 5}}; p.AddBeziers(b); },
       "M0,0;C1,1 2,1 3,0;"},
      {[](THtCustomPath& p) { p.MoveTo(1, 1); const TPointF b[] = {{1, 1}, {1, 1}, {1, 1}}; p.AddBeziers(b); }, "M1,1;"},
      // A closed loop is a visible curve.
      {[](THtCustomPath& p) { p.MoveTo(1, 1); const TPointF b[] = {{0, 5}, {5, 5}, {1, 1}}; p.AddBeziers(b); },
       "M1,1;C0,5 5,5 1,1;"},
      {[](THtCustomPath& p) { p.AddRect(1, 2, 3, 4); }, "M1,2;L4,2;L4,6;L1,6;Z;"},
      {[](THtCustomPath& p) { p.AddEllipse(1, 2, 3, 4); p.StartFigure(); p.AddArc(0, 0, 2, 2, 0, 90, 1); },
       "E1,2 3,4;s;A0,0 2,2 0,90;"},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    c.build(p);
    EXPECT_EQ(Describe(p), c.segs);
  }
}

TEST(RecordedPath, IsRectangle) {
  struct Case { std::function<void(THtCustomPath&)> build; bool rect; };
  const Case cases[] = {
      {[](THtCustomPath& p) { p.AddRect(0, 0, 10, 5); }, true},
      {[](THtCustomPath& p) { p.StartFigure(); p.AddRect(0, 0, 10, 5); p.StartFigure(); }, true},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(10, 5); p.LineTo(0, 5); }, true},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(10, 5); p.LineTo(0, 5); p.LineTo(0, 0); p.CloseFigure(); }, true},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(5, 5); p.LineTo(0, 0); }, false},  // triangle
      // Axis-aligned lines that do not make a rectangle: a staircase, an
      // open three-sided shape, two figures, a curved side.
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(10, 5); p.LineTo(20, 5); }, false},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.LineTo(10, 5); p.LineTo(0, 5); p.LineTo(0, 1); }, false},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); p.MoveTo(20, 20); p.LineTo(20, 30); p.LineTo(30, 30); }, false},
      {[](THtCustomPath& p) { p.MoveTo(0, 0); p.LineTo(10, 0); const TPointF b[] = {{15, 0}, {15, 5}, {10, 5}}; p.AddBeziers(b); p.LineTo(0, 5); p.LineTo(0, 0); }, false},
      {[](THtCustomPath& p) { p.AddRect(0, 0, 10, 5); p.AddRect(20, 0, 10, 5); }, false},
      {[](THtCustomPath& p) { p.AddEllipse(0, 0, 10, 5); }, false},
      {[](THtCustomPath&) {}, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    THtCustomPath p;
    c.build(p);
    EXPECT_EQ(p.IsRectangle(), c.rect) << "case " << i << ": " << Describe(p);
    ++i;
  }
}

TEST(RecordedPath, BoundsAndLastPoint) {
  THtCustomPath p;
  EXPECT_EQ(p.GetBoundsRect(), (TRectF{0, 0, 0, 0}));
  EXPECT_EQ(p.GetLastPoint(), (TPointF{0, 0}));
  p.AddArc(10, 10, 20, 40, 0, 90, 1);
  EXPECT_EQ(p.GetBoundsRect(), (TRectF{10, 10, 30, 50}));
  auto m = THtCanvasState::Make(2, 0, 0, 2, 1, 1);
  EXPECT_EQ(p.GetBoundsRect(&m), (TRectF{21, 21, 61, 101}));

  struct Case { std::function<void(THtCustomPath&)> build; TPointF last; };
  const Case cases[] = {
      {[](THtCustomPath& q) { q.AddArc(0, 0, 20, 20, 0, 90, 1); }, {10, 20}},
      {[](THtCustomPath& q) { q.AddArc(0, 0, 40, 20, 0, -90, 1); }, {20, 0}},
      {[](THtCustomPath& q) { q.AddArc(0, 0, 40, 20, 180, 45, 1); }, {20 - 20 / std::sqrt(5.0f), 10 - 20 / std::sqrt(5.0f)}},
      {[](THtCustomPath& q) { q.AddEllipse(0, 0, 20, 10); }, {20, 5}},
      {[](THtCustomPath& q) { q.AddArc(0, 0, 20, 20, 3.6e9f, 90, 1); }, {10, 20}},  // 10^7 turns
      {[](THtCustomPath& q) { q.MoveTo(3, 4); q.CloseFigure(); q.StartFigure(); }, {3, 4}},
      {[](THtCustomPath& q) {
         auto& s = q.AddSegment();
         s.Kind = THtPathRec::kQuadratic;
         s.Points = {{1, 1}, {2, 3}};
       }, {2, 3}},
  };
  for (const Case& c : cases) {
    THtCustomPath q;
    c.build(q);
    ExpectPoint(q.GetLastPoint(), c.last.X, c.last.Y);
  }
}

TEST(RecordedPath, CloneAssignAddPath) {
  THtCustomPath p(3);
  p.AddRect(0, 0, 1, 1);
  auto c = p.Clone();
  EXPECT_EQ(c->Flag, 0);
  EXPECT_EQ(&c->ClassType(), &THtCustomPath::ClassRef);
  p.Clear();
  EXPECT_TRUE(p.IsEmpty());
  auto& clone = static_cast<THtCustomPath&>(*c);
  EXPECT_EQ(clone.Count(), 5);
  EXPECT_EQ(clone.GetMirror(), &clone);

  clone.AddPath(clone);
  EXPECT_EQ(clone.Count(), 10);
  p.AddPath(clone);
  clone.GetSegment(0).X = 99;
  EXPECT_EQ(p.GetSegment(0).X, 0);  // copies, not shared
  THtPath base(0);
  EXPECT_THROW(p.AddPath(base), EInvalidCast);
  EXPECT_EQ(p.Count(), 10);
  EXPECT_TRUE(p.HasCurves() == false);
  p.AddEllipse(0, 0, 1, 1);
  EXPECT_TRUE(p.HasCurves());
}

TEST(RecordedPath, TransformTurnsArcsIntoTriples) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddArc(0, 0, 20, 20, 0, 180, 1);  // starts at (20, 10): joined by a line
  THtCanvasState rot;
  rot.InitRotation(90);
  p.Transform(rot);
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(p.GetSegment(1).Kind, THtPathRec::kLine);
  ExpectPoint({p.GetSegment(1).X, p.GetSegment(1).Y}, -10, 20);
  const THtPathRec& c = p.GetSegment(2);
  ASSERT_EQ(c.Kind, THtPathRec::kCubic);
  ASSERT_EQ(c.Points.size(), 6u);  // two triples, the start being the line's end
  ExpectPoint(c.Points[2], -20, 10);
  ExpectPoint(c.Points[5], -10, 0);
  ExpectPoint(p.GetLastPoint(), -10, 0);

  // An arc that starts the path starts a figure; one at the current point
  // adds no join.
  THtCustomPath q;
  q.AddArc(0, 0, 10, 10, 0, 90, 1);
  q.AddArc(0, 0, 10, 10, 90, 90, 1);
  q.Transform(THtCanvasState::Make(1, 0, 0, 1, 5, 5));
  EXPECT_EQ(Describe(q).substr(0, 6), "M15,10");
  ASSERT_EQ(q.Count(), 3);
  EXPECT_EQ(q.GetSegment(2).Kind, THtPathRec::kCubic);

  // Ellipses follow a translation as they are and become curves under a scale.
  THtCustomPath e;
  e.AddEllipse(0, 0, 10, 20);
  e.Transform(THtCanvasState::Make(1, 0, 0, 1, 3, 4));
  EXPECT_EQ(Describe(e), "E3,4 10,20;");
  e.Transform(THtCanvasState::Make(2, 0, 0, 1, 0, 0));
  ASSERT_EQ(e.Count(), 3);
  EXPECT_EQ(e.GetSegment(1).Points.size(), 12u);
  EXPECT_EQ(e.GetSegment(2).Kind, THtPathRec::kCloseFigure);
  EXPECT_EQ(e.GetBoundsRect(), (TRectF{6, 4, 26, 24}));
}
