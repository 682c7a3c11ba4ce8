// Paths fed numbers at the edges of what a float holds: huge arc radii,
// coordinates beyond 2^31 or beyond the float range, infinite and NaN
// arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "canvas/htcanvas_path.h"
#include "canvas/htcanvas_types.h"
#include "canvas_test_util.h"

using namespace ht;
using ht::test::Describe;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::unique_ptr<THtCustomPath> Parse(const char* data) {
  auto p = std::make_unique<THtCustomPath>();
  p->ParseSVGPath(Utf8ToWide(data));
  return p;
}

bool Finite(const TRectF& r) {
  return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom);
}

// Radii far beyond the chord are scaled down until the centre and angles fit
// the path's floats: the arc still ends where it was asked to, before and
// after Transform.
TEST(PathExtremes, HugeArcRadiiStillMeetTheEndPoint) {
  for (const char* data : {"M0 0 A1e30 1e30 0 0 1 0 1", "M0 0 A1e30 1e30 0 1 1 0 1", "M0 0 A1e30 2e30 0 0 0 0 1"}) {
    const auto path = Parse(data);
    THtCustomPath& p = *path;
    ASSERT_EQ(p.Count(), 2) << data;
    TPointF end = p.GetLastPoint();
    EXPECT_NEAR(end.X, 0, 2e-3) << data;
    EXPECT_NEAR(end.Y, 1, 2e-3) << data;
    const TRectF b = p.GetBoundsRect();
    EXPECT_TRUE(Finite(b) && b.Right - b.Left < 1e4 && b.Bottom - b.Top < 1e4) << data;
    p.Transform(THtCanvasState{});
    end = p.GetLastPoint();
    EXPECT_NEAR(end.X, 0, 2e-3) << data;
    EXPECT_NEAR(end.Y, 1, 2e-3) << data;
    EXPECT_GT(p.GetBoundsRect().Bottom, 0.99f) << data;
  }
  // Large but ordinary radii keep their size.
  const auto ordinary = Parse("M0 0 A1000 1000 0 0 1 10 0");
  THtCustomPath& p = *ordinary;
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.GetSegment(1).Points[1].X, 2000.0f);
}

TEST(PathExtremes, BoundsKeepCoordinatesBeyondTwoToThe31) {
  const auto path = Parse("M3000000000 5");
  THtCustomPath& p = *path;
  EXPECT_EQ(Describe(p), "M3e+09,5;");
  TRectF b = p.GetBoundsRect();
  EXPECT_EQ(b.Left, 3e9f);
  EXPECT_EQ(b.Right, 3e9f);
  p.Clear();
  p.MoveTo(-3e38f, 0);
  p.LineTo(3e38f, 1);
  b = p.GetBoundsRect();
  EXPECT_EQ(b.Left, -3e38f);
  EXPECT_EQ(b.Right, 3e38f);
  // Edges that no point reached are 0.
  p.Clear();
  p.StartFigure();
  b = p.GetBoundsRect();
  EXPECT_TRUE(b.Left == 0 && b.Top == 0 && b.Right == 0 && b.Bottom == 0);
}

// A number no float holds is malformed data: reading stops there and the
// path keeps what came before.
TEST(PathExtremes, NumbersBeyondTheFloatsEndTheData) {
  // Path data numbers have no exponent: 10^n is written out.
  auto ten = [](int n) { return "1" + std::string(size_t(n), '0'); };
  const std::string e38 = "3" + std::string(38, '0');
  struct Case {
    std::string data;
    const char* path;
  };
  const Case cases[] = {
      {"M1234567890123456789012345678901234567890 5 L1 1", ""},
      {"M0 0 L10 10 L" + ten(39) + " 0 L5 5", "M0,0;L10,10;"},
      {"M" + e38 + " 0 l" + e38 + " 0", "M3e+38,0;"},
      {"M0 0 H10 h" + ten(39), "M0,0;L10,0;"},
      {"M0 0 C1 1 2 2 3 0 C1 1 2 2 " + ten(40) + " 0", "M0,0;C1,1 2,2 3,0;"},
      // The reflected control point of S lies beyond the floats.
      {"M0 0 C0 0 " + e38 + " 0 -" + e38 + " 0 S1 1 2 2", "M0,0;C0,0 3e+38,0 -3e+38,0;"},
      {"M0 0 A" + ten(400) + " 5 0 0 1 10 0 L1 1", "M0,0;"},
      {"M0 0 A5 5 0 0 1 " + ten(39) + " 0", "M0,0;"},
  };
  for (const Case& c : cases) {
    const auto path = Parse(c.data.c_str());
    THtCustomPath& p = *path;
    EXPECT_EQ(Describe(p), c.path) << c.data;
    EXPECT_TRUE(Finite(p.GetBoundsRect())) << c.data;
  }
}

// Builder calls with an infinite or NaN argument are ignored as a whole.
TEST(PathExtremes, BuildersIgnoreNonFiniteArguments) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  const std::string before = Describe(p);
  p.AddArc(0, 0, 10, 10, 0, kInf, 1);
  p.AddArc(0, 0, 10, 10, kNaN, 90, 1);
  p.AddArc(0, 0, kInf, 10, 0, 90, 1);
  p.AddEllipse(kNaN, 0, 1, 1);
  p.AddRect(0, 0, kInf, 1);
  p.AddRoundRect(0, 0, 10, 10, kNaN, 2);
  p.AddLine(0, 0, kNaN, 1);
  p.MoveTo(kNaN, 1);
  p.LineTo(1, -kInf);
  const TPointF curve[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {kNaN, 5}, {6, 6}};
  p.AddBeziers(curve);
  p.AddQuadBeziers(curve);
  EXPECT_EQ(Describe(p), before);
  EXPECT_EQ(WideToUtf8(p.GetSVGPathData()), "M0 0");
  const TPointF last = p.GetLastPoint();
  EXPECT_TRUE(last.X == 0 && last.Y == 0);
  // A point past the last whole triple is not part of the call.
  const TPointF tail[] = {{1, 1}, {2, 2}, {3, 3}, {kNaN, kNaN}};
  p.AddBeziers(tail);
  EXPECT_EQ(p.Count(), 2);
}

}  // namespace
