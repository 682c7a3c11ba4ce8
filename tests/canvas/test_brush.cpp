/*
 * Checks how brushes and pens normalise their input and how copies are made. Angles, gradient
 * stops and dash patterns are adjusted when they are set, so the tests read back the stored
 * fields. Two derived classes count the calls that reach their overrides; cloning one must give an
 * object of the same derived class, built through its class reference and filled through those
 * virtual setters. Each counter belongs to one object, so a clone's count shows what was done to
 * the clone and not to its source.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/htcanvas_brush.h"

using namespace ht;

namespace {

// A back-end brush and pen that count what reaches their "native" side, to
// show that clones are made of the same class and go through the setters.
class TTestBrush : public THtBrush {
 public:
  static const THtBrushClass ClassRef;
  const THtBrushClass& ClassType() const override { return ClassRef; }
  void CreateLinear(const TRectF& r1, int32_t a, int32_t b, float angle, const TRectF& r2) override {
    THtBrush::CreateLinear(r1, a, b, angle, r2);
    ++nativeUpdates;
  }
  int nativeUpdates = 0;
};
// The class reference names its parent and a factory for the derived type, which is how code that
// knows just THtBrush can create a TTestBrush. constinit makes it ready before dynamic
// initialisation runs.
constinit const THtBrushClass TTestBrush::ClassRef{"TTestBrush", &THtBrush::ClassRef,
                                                   &HtFactory<THtBrush, TTestBrush>};

class TTestPen : public THtPen {
 public:
  using THtPen::THtPen;
  static const THtPenClass ClassRef;
  const THtPenClass& ClassType() const override { return ClassRef; }
  void SetLineJoin(THtLineJoin v) override {
    THtPen::SetLineJoin(v);
    ++nativeUpdates;
  }
  int nativeUpdates = 0;
};
// The factory passes a uint32_t colour and a float width, so TTestPen needs the inherited
// constructors.
constinit const THtPenClass TTestPen::ClassRef{"TTestPen", &THtPen::ClassRef,
                                               &HtFactory<THtPen, TTestPen, uint32_t, float>};

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

}  // namespace

TEST(Brush, LinearAngleNormalisation) {
  struct Case { float in, out; };
  // Negative angles gain full turns until they reach 0 or more: -450 + 720 = 270. Angles of 360
  // and above are kept, so 450 stays 450.
  const Case cases[] = {{-450, 270}, {450, 450}, {-360, 0}, {-0.5f, 359.5f}, {90, 90}};
  for (const Case& c : cases) {
    auto b = THtBrush::NewLinear(THtBrush::ClassRef, {0, 0, 10, 10}, c.in, {1, 1, 5, 5});
    EXPECT_FLOAT_EQ(b->Angle, c.out) << c.in;
    // EXPECT_FLOAT_EQ takes -0 and 0 as equal, so the sign of the -360 case has to be checked by
    // itself.
    EXPECT_FALSE(std::signbit(b->Angle));
    EXPECT_EQ(b->BrushKind, THtBrush::kLinear);
  }
  // Unusable angles end instead of looping.
  auto b = THtBrush::NewLinear(THtBrush::ClassRef, {}, -INFINITY, {});
  EXPECT_TRUE(std::isnan(b->Angle));
  // Adding 360 to -1e30f leaves the float unchanged, so stepping up by turns would never finish.
  b = THtBrush::NewLinear(THtBrush::ClassRef, {}, -1e30f, {});
  EXPECT_TRUE(b->Angle >= 0 && b->Angle < 360);
}

TEST(Brush, GradientStopsEndAtOne) {
  struct Case { std::vector<float> pos; std::vector<uint32_t> col; std::vector<float> wantPos; std::vector<uint32_t> wantCol; };
  // A last stop short of 1 is repeated at 1 with its colour, but 0.99995 is close enough to 1 to
  // count as the end.
  const Case cases[] = {
      {{0, 0.5f}, {kRed, kBlue}, {0, 0.5f, 1}, {kRed, kBlue, kBlue}},
      {{0, 0.99995f}, {kRed, kBlue}, {0, 0.99995f}, {kRed, kBlue}},
      {{0.3f}, {kRed}, {0.3f, 1}, {kRed, kRed}},  // one stop
      {{1}, {kRed}, {1}, {kRed}},
      {{}, {}, {}, {}},
      // Unequal lists: the shorter one counts.
      {{0, 0.5f, 0.7f}, {kRed, kBlue}, {0, 0.5f, 1}, {kRed, kBlue, kBlue}},
  };
  for (const Case& c : cases) {
    THtBrush b;
    b.SetGradientStops(c.pos, c.col);
    EXPECT_EQ(b.StopPositions, c.wantPos);
    EXPECT_EQ(b.StopColors, c.wantCol);
  }
}

TEST(Brush, CloneKeepsClassAndSettings) {
  auto m = THtCanvasState::Make(2, 0, 0, 3, 1, 1);
  auto radial = THtBrush::NewRadial(TTestBrush::ClassRef, m, 1, 2, 3, 4, 5, 6, 7);
  const float pos[] = {0, 0.4f};
  const uint32_t col[] = {kRed, kBlue};
  radial->SetGradientStops(pos, col);
  auto c = radial->Clone();
  EXPECT_EQ(&c->ClassType(), &TTestBrush::ClassRef);
  EXPECT_EQ(c->BrushKind, THtBrush::kRadial);
  EXPECT_EQ(c->RadialParams, (std::array<float, 7>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(c->Matrix.M22, 3);
  EXPECT_EQ(c->Matrix.Kind, THtMatrixKind::kScale);
  // The stops end at 1 already when they are copied, so the clone has three of them and not a
  // fourth.
  EXPECT_EQ(c->StopPositions, (std::vector<float>{0, 0.4f, 1}));
  EXPECT_EQ(c->StopColors, (std::vector<uint32_t>{kRed, kBlue, kBlue}));

  auto linear = THtBrush::NewLinear(TTestBrush::ClassRef, {0, 0, 10, 20}, 30, {0, 0, 5, 5});
  auto lc = linear->Clone();
  // The cast relies on Clone having made a TTestBrush. Its counter starts at 0, so 1 means a
  // single CreateLinear on the clone.
  EXPECT_EQ(static_cast<TTestBrush&>(*lc).nativeUpdates, 1);
  EXPECT_EQ(lc->Angle, 30);
  EXPECT_EQ(lc->GradientRect1, (TRectF{0, 0, 10, 20}));
  EXPECT_EQ(lc->GradientRect2, (TRectF{0, 0, 5, 5}));

  auto solid = THtBrush::NewSolid(THtBrush::ClassRef, kRed);
  EXPECT_EQ(solid->Clone()->GetColor(), kRed);
}

TEST(Pen, DashArrayRelativeToWidth) {
  // The width must be known before the pattern is set, because SetDashArray divides by it: {4, 2}
  // at width 2 is stored as {2, 1}.
  TTestPen pen(kRed, 2);
  const float dashes[] = {4, 2};
  pen.SetDashArray(dashes);
  pen.SetLineJoin(THtPen::kJoinRound);
  pen.SetLineCap(THtPen::kCapSquare);
  pen.SetDashStyle(THtPen::kDashCustom);
  pen.SetDashOffset(1.5f);
  pen.Reserved = 7;
  EXPECT_EQ(pen.DashArray, (std::vector<float>{2, 1}));

  auto clone = pen.Clone();
  EXPECT_EQ(&clone->ClassType(), &TTestPen::ClassRef);
  EXPECT_EQ(static_cast<TTestPen&>(*clone).nativeUpdates, 1);  // through the setter
  // Starts with another width and pattern to show that both are replaced. The stored pattern has
  // to be copied as it is; dividing again by width 2 would give {1, 0.5}.
  THtPen assigned(0, 10);
  const float old[] = {1};
  assigned.SetDashArray(old);
  assigned.Assign(pen);
  for (const THtPen* p : {static_cast<const THtPen*>(clone.get()), static_cast<const THtPen*>(&assigned)}) {
    EXPECT_EQ(p->DashArray, (std::vector<float>{2, 1}));
    EXPECT_EQ(p->GetWidth(), 2);
    EXPECT_EQ(p->GetLineJoin(), THtPen::kJoinRound);
    EXPECT_EQ(p->GetLineCap(), THtPen::kCapSquare);
    EXPECT_EQ(p->GetDashStyle(), THtPen::kDashCustom);
    EXPECT_EQ(p->GetDashOffset(), 1.5f);
    EXPECT_EQ(p->Reserved, 7);
    EXPECT_FALSE(p->GetInset());
  }
  // Assigning a pen without a pattern leaves none.
  assigned.Assign(THtPen(kBlue, 1));
  EXPECT_TRUE(assigned.DashArray.empty());

  // Width 0 (or below) does not divide: the pattern is kept as given.
  THtPen thin(kRed, 0);
  thin.SetDashArray(dashes);
  EXPECT_EQ(thin.DashArray, (std::vector<float>{4, 2}));
  thin.SetDashArray({});
  EXPECT_TRUE(thin.DashArray.empty());
}
