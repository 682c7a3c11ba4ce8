// Float bands recorded from floating boxes: the widths beside a line on
// both sides of a band edge, bands handed up to the containing blocks and
// inherited down, and the limits of the position search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "computed_test_util.h"
#include "css/htmlcss_floats.h"

namespace ht {
namespace {

class CSSFloatsTest : public csstest::TPropertyTableTest {
 protected:
  // A floating child of Parent with its margin box at the given place.
  TComputedTestNode* Float(TComputedTestNode* Parent, const char16_t* Side, TRectF Box) {
    TComputedTestNode* f = Tree.Add(Parent, u"div", WString(u"display:block;float:") + Side);
    f->BoxRect = Box;
    return f;
  }
  // A block of content width Width, the root of the tree.
  TComputedTestNode* Owner(float Width) {
    TComputedTestNode* owner = Tree.Add(nullptr, u"div", u"display:block");
    owner->ContentWidth = Width;
    return owner;
  }
  csstest::TStyledTree Tree;
};

TEST_F(CSSFloatsTest, WidthsOnBothSidesOfABandEdge) {
  TComputedTestNode* owner = Owner(500);
  TBlockFloats* floats = owner->GetBlockFloats();
  // A wide left float on top, a narrower one below it; a right float that
  // starts lower still.
  floats->AddFloat(Float(owner, u"left", {0, 0, 150, 40}), false);
  floats->AddFloat(Float(owner, u"left", {0, 40, 60, 100}), false);
  floats->AddFloat(Float(owner, u"right", {420, 70, 500, 90}), false);
  struct TCase {
    float Top, Bottom;
    float Left, Right;
  } cases[] = {
      {0, 20, 150, 0},    {30, 45, 150, 0},  // reaches 5 px into the lower band
      {39.5f, 60, 60, 0},                   // within 1 px of the edge: only the lower band
      {40, 60, 60, 0},    {60, 80, 60, 80},  {95, 120, 60, 0},
      {99.2f, 120, 0, 0}, {100, 140, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Top << ".." << c.Bottom);
    EXPECT_EQ(owner->GetLeftFloatWidth(c.Top, c.Bottom), c.Left);
    EXPECT_EQ(owner->GetRightFloatWidth(c.Top, c.Bottom), c.Right);
    float left = 0, right = 0;
    EXPECT_EQ(floats->GetAvailableWidth(left, right, c.Bottom - c.Top, c.Top),
              c.Top >= 100 ? 500 : 500 - c.Left - c.Right);
  }
}

TEST_F(CSSFloatsTest, WidthLookupAgreesWithEveryBand) {
  // Many bands of random heights (some of none), then queries at every
  // place: the answer is the widest band that overlaps, as a look at every
  // band gives.
  TBlockSide side;
  uint32_t seed = 11;
  const auto next = [&seed](uint32_t N) { return float((seed = seed * 1103515245u + 12345u) / 65536u % N); };
  for (int i = 0; i < 400; ++i) {
    const float top = next(3000), height = next(40);
    side.InsertBand(nullptr, 1 + next(200), top + height, top);
  }
  for (size_t i = 1; i < side.Bands.size(); ++i) ASSERT_LE(side.Bands[i - 1].Bottom, side.Bands[i].Top);
  for (float top = -5; top < 3100; top += 3.5f)
    for (float h : {0.0f, 0.5f, 1.0f, 7.0f, 60.0f}) {
      float want = 0;
      for (const TBlockSideRec& b : side.Bands)
        if ((b.Top >= top && b.Top < top + h - 1) || (top >= b.Top && top < b.Bottom - 1)) want = std::max(want, b.Width);
      ASSERT_EQ(side.GetWidthAt(top, top + h), want) << top << " " << h;
    }
}

// The fit search as a walk over every band from the top, and the widest
// band by a look at every band: what the side's quicker answers must match.
float FitByWalk(const TBlockSide& Side, const TStyledHTMLNode* Element, float& W, float ContainerWidth, float Height,
                float Y, float Width) {
  W = 0;
  if (Side.Bands.empty() || Y >= Side.GetBottom()) return Y;
  if (Width >= ContainerWidth) return std::max(Y, Side.GetBottom());
  for (const TBlockSideRec& b : Side.Bands) {
    if (Element && b.Element == Element) return Y;
    if (b.Bottom <= Y) continue;
    if (b.Top > Y + Height || (b.Top == Y + Height && Height > 0)) {
      W = 0;
      return Y;
    }
    if (b.Bottom <= Y + Height && b.Width <= ContainerWidth - Width) {
      W = b.Width;
      return Y;
    }
    W = Side.GetWidthAt(Y, Y + Height);
    if (W <= ContainerWidth - Width) return Y;
    Y = b.Bottom;
  }
  W = 0;
  return Y;
}

TBlockSideWidest WidestByWalk(const TBlockSide& Side) {
  TBlockSideWidest widest;
  for (const TBlockSideRec& b : Side.Bands)
    if (b.Width >= widest.Width) widest = {b.Width, b.Bottom};
  return widest;
}

TEST_F(CSSFloatsTest, FitSearchAgreesWithAWalkOverEveryBand) {
  // Floats of a few sizes placed one after another from the top (the
  // repeated searches that the side remembers), mixed with bands at random
  // places and searches by floats that already have a band.
  TComputedTestNode* owner = Owner(300);
  std::vector<TStyledHTMLNode*> floats;
  for (int i = 0; i < 6; ++i) floats.push_back(Float(owner, u"left", {0, 0, 10, 10}));
  uint32_t seed = 5;
  const auto next = [&seed](uint32_t N) { return float((seed = seed * 1103515245u + 12345u) / 65536u % N); };
  for (const bool placeFromTop : {true, false}) {
    SCOPED_TRACE(placeFromTop);
    TBlockSide side;
    for (int i = 0; i < 3000; ++i) {
      const float sizes[] = {10, 10, 10, 25, 0.5f, 60};
      const float h = sizes[size_t(next(6))], w = sizes[size_t(next(3))] * (1 + next(3));
      const float y = placeFromTop ? next(3) * 5 : next(2000);
      const float cw = next(8) == 0 ? 290 : 300;
      TStyledHTMLNode* element = next(4) == 0 ? floats[size_t(next(6))] : nullptr;
      float want = 0, got = 0;
      const float at = side.FindFit(element, got, cw, h, y, w);
      ASSERT_EQ(at, FitByWalk(side, element, want, cw, h, y, w)) << i;
      ASSERT_EQ(got, want) << i;
      const TBlockSideWidest widest = side.GetWidestBand(), wantWidest = WidestByWalk(side);
      ASSERT_EQ(widest.Width, wantWidest.Width) << i;
      ASSERT_EQ(widest.Bottom, wantWidest.Bottom) << i;
      if (next(10) == 0)
        side.InsertBand(element, 1 + next(300), y + 1 + next(50), y - next(20));  // anywhere, overlapping
      else
        side.InsertBand(element, got + w, at + h, at);
    }
  }
}

TEST_F(CSSFloatsTest, TwoLeftFloatsMakeOneBand) {
  TComputedTestNode* owner = Owner(400);
  TBlockFloats* floats = owner->GetBlockFloats();
  floats->AddFloat(Float(owner, u"left", {0, 0, 100, 50}), false);
  floats->AddFloat(Float(owner, u"left", {100, 0, 200, 50}), false);
  ASSERT_EQ(floats->Left->Bands.size(), 1u);
  EXPECT_EQ(floats->Left->Bands[0].Width, 200);
  EXPECT_TRUE(floats->Right->IsEmpty());
  // Empty boxes and boxes that do not float add nothing.
  floats->AddFloat(Float(owner, u"left", {0, 60, 0, 90}), false);
  floats->AddFloat(Tree.Add(owner, u"div", u"display:block"), false);
  EXPECT_EQ(floats->Left->Bands.size(), 1u);
}

TEST_F(CSSFloatsTest, RelativeFloatInPagedOutput) {
  TComputedTestNode* owner = Owner(400);
  TComputedTestNode* f = Tree.Add(owner, u"div", u"display:block;float:left;position:relative;left:10px;top:5px");
  f->BoxRect = {0, 0, 100, 50};
  TBlockFloats screen(owner), paged(owner);
  screen.AddFloat(f, false);
  paged.AddFloat(f, true);
  EXPECT_EQ(screen.Left->Bands[0].Width, 100);
  EXPECT_EQ(paged.Left->Bands[0].Width, 110);
  EXPECT_EQ(paged.Left->Bands[0].Top, 5);
}

TEST_F(CSSFloatsTest, BandsPassUpToContainingBlocks) {
  // root (content 600) > section (box at 20,30, margin 5, padding 10:
  // content 24..494 wide 470) > float. An overflow-hidden block keeps its
  // floats to itself.
  TComputedTestNode* root = Tree.Add(nullptr, u"div", u"display:block");
  root->ContentWidth = 600;
  TComputedTestNode* section = Tree.Add(root, u"div", u"display:block;margin:5px;padding:10px");
  section->UpdateBoxMetrics();
  section->MarginTop = 5;
  section->BoxRect = {4, 30, 514, 200};
  section->UpdateContentSize();
  ASSERT_EQ(section->ContentWidth, 480);
  TBlockFloats* inner = section->GetBlockFloats();
  inner->AddFloat(Float(section, u"left", {0, 0, 100, 40}), false);
  inner->AddFloat(Float(section, u"right", {400, 0, 480, 20}), false);
  TBlockFloats* outer = root->GetBlockFloats();
  ASSERT_EQ(outer->Left->Bands.size(), 1u);
  EXPECT_EQ(outer->Left->Bands[0].Top, 45);
  EXPECT_EQ(outer->Left->Bands[0].Bottom, 85);
  EXPECT_EQ(outer->Left->Bands[0].Width, 119);  // 100 + 4 + 5 + 10
  ASSERT_EQ(outer->Right->Bands.size(), 1u);
  EXPECT_EQ(outer->Right->Bands[0].Width, 80 + 600 - 499);

  // A nested block below the section sees the bands in its own coordinates.
  TComputedTestNode* nested = Tree.Add(section, u"div", u"display:block");
  nested->BoxRect = {0, 10, 480, 100};
  nested->ContentWidth = 480;
  TBlockFloats* seen = nested->GetBlockFloats();
  seen->InheritFrom();
  ASSERT_EQ(seen->Left->Bands.size(), 1u);
  EXPECT_EQ(seen->Left->Bands[0].Top, 0);
  EXPECT_EQ(seen->Left->Bands[0].Bottom, 30);
  EXPECT_EQ(seen->Left->Bands[0].Width, 100);
  EXPECT_EQ(seen->Right->Bands[0].Bottom, 10);
  EXPECT_EQ(seen->Right->Bands[0].Width, 80);

  TComputedTestNode* clipped = Tree.Add(root, u"div", u"display:block;overflow:hidden");
  clipped->BoxRect = {0, 300, 600, 400};
  clipped->ContentWidth = 600;
  clipped->GetBlockFloats()->AddFloat(Float(clipped, u"left", {0, 0, 50, 50}), false);
  EXPECT_EQ(outer->Left->Bands.size(), 1u);
  TBlockFloats* own = clipped->GetBlockFloats();
  own->InheritFrom();  // a formatting-context root inherits nothing either
  EXPECT_EQ(own->Left->Bands.size(), 1u);
  EXPECT_TRUE(own->Right->IsEmpty());
}

// The position search between floats on both sides as a walk of 1 px
// steps, asking both sides at each: what passing over the steps where the
// bands met cannot leave must match.
float PositionByStepping(const TBlockFloats& Floats, float& LeftWidth, float& RightWidth, float Height, float Y,
                         float Width) {
  for (int32_t step = 0;; ++step) {
    const float y = Y + float(step);
    LeftWidth = Floats.Left->GetWidthAt(y, y + Height);
    RightWidth = Floats.Right->GetWidthAt(y, y + Height);
    if (Floats.ContainerWidth >= Width + LeftWidth + RightWidth || step > 3000) return y;
  }
}

TEST_F(CSSFloatsTest, PositionSearchBetweenSidesAgreesWithStepping) {
  // Bands of random heights on both sides (fractional and under 1 px
  // among them), then searches from many places for boxes that fit at
  // once, after a while or never: near the top, far down the page where
  // 1 px steps no longer tell every position apart, and with empty bands
  // (which the search cannot pass over).
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t N) { return float((seed = seed * 1103515245u + 12345u) / 65536u % N); };
  for (int round = 0; round < 7; ++round) {
    SCOPED_TRACE(round);
    const bool farDown = round == 5, empties = round == 6;
    TComputedTestNode* owner = Owner(400);
    TBlockFloats* floats = owner->GetBlockFloats();
    const float base = farDown ? 3e7f : 0;
    for (int i = 0; i < 300; ++i) {
      const float top = base + next(4000) + (next(4) == 0 ? next(8) / 8 : 0);
      float height = next(5) == 0 ? (empties ? 0 : 1) + next(4) / 4 : 1 + next(round % 2 == 0 ? 30 : 300);
      if (farDown) height = 4 * height;  // positions there are 2 px apart
      TBlockSide& side = next(2) == 0 ? *floats->Left : *floats->Right;
      side.InsertBand(nullptr, 1 + next(250), top + height, top);
    }
    ASSERT_EQ(floats->Left->IsOrdered() && floats->Right->IsOrdered(), !empties);
    for (int i = 0; i < 1500; ++i) {
      const float y = base + next(4200) + (next(3) == 0 ? next(10) / 10 : 0);
      const float h = next(6) == 0 ? next(3) / 2 : 1 + next(60);
      const float w = 1 + next(380);
      if (y >= floats->Left->GetBottom() || y >= floats->Right->GetBottom()) continue;
      float left = -1, right = -1, wantLeft = -1, wantRight = -1;
      const float at = floats->FindFloatPosition(nullptr, left, false, false, right, h, y, w);
      ASSERT_EQ(at, PositionByStepping(*floats, wantLeft, wantRight, h, y, w)) << i << " " << y << " " << h << " " << w;
      ASSERT_EQ(left, wantLeft) << i;
      ASSERT_EQ(right, wantRight) << i;
    }
  }
}

// A line that fits nowhere near is searched for again from where each
// search gave up; FindFitBelow ends where that ends, in one call, and a
// band without end (a hostile float) leaves the box where it started.
TEST_F(CSSFloatsTest, FitBelowEndsWhereSearchingAgainEnds) {
  uint32_t seed = 11;
  const auto next = [&seed](uint32_t N) { return float((seed = seed * 1103515245u + 12345u) / 65536u % N); };
  TComputedTestNode* owner = Owner(400);
  TBlockFloats* floats = owner->GetBlockFloats();
  for (int i = 0; i < 60; ++i) {
    const float top = next(40000), height = 1 + next(12000);
    (next(2) == 0 ? *floats->Left : *floats->Right).InsertBand(nullptr, 1 + next(250), top + height, top);
  }
  for (int i = 0; i < 400; ++i) {
    const float y = next(45000), h = 1 + next(40), w = 1 + next(390);
    float left = 0, right = 0, wantLeft = 0, wantRight = 0;
    float from = y, want = y;
    for (;;) {
      want = floats->FindFloatPosition(nullptr, wantLeft, false, false, wantRight, h, from, w);
      if (!(want > from) || floats->ContainerWidth >= w + wantLeft + wantRight) break;
      from = want;
    }
    ASSERT_EQ(floats->FindFitBelow(nullptr, left, right, h, y, w), want) << i << " " << y << " " << h << " " << w;
    EXPECT_EQ(left, wantLeft) << i;
    EXPECT_EQ(right, wantRight) << i;
  }
  TBlockFloats* endless = Owner(400)->GetBlockFloats();
  endless->Left->InsertBand(nullptr, 50, 5000, 0);
  endless->Right->InsertBand(nullptr, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                             100);
  float left = 0, right = 0;
  EXPECT_EQ(endless->FindFitBelow(nullptr, left, right, 10, 20, 7), 20);
  EXPECT_EQ(endless->FindFitBelow(nullptr, left, right, 10, 20, NAN), 20);
}

TEST_F(CSSFloatsTest, PositionSearchLimits) {
  TComputedTestNode* owner = Owner(500);
  TBlockFloats* floats = owner->GetBlockFloats();
  floats->AddFloat(Float(owner, u"left", {0, 0, 100, 5000}), false);
  floats->AddFloat(Float(owner, u"right", {400, 0, 500, 5000}), false);
  float left = 0, right = 0;
  // Between the two sides nothing of width 350 ever fits: the step-wise
  // search gives up just past 3000 px below where it started.
  EXPECT_EQ(floats->FindFloatPosition(nullptr, left, false, false, right, 10, 20, 350), 3021);
  // 300 fits at once, beside both sides.
  EXPECT_EQ(floats->FindFloatPosition(nullptr, left, false, false, right, 10, 20, 300), 20);
  EXPECT_EQ(left, 100);
  EXPECT_EQ(right, 100);
  // Wider than the container: below every float.
  EXPECT_EQ(floats->FindFloatPosition(nullptr, left, false, false, right, 10, 20, 600), 5000);

  // Far down the page a float can no longer step by 1 px, and a position
  // that is not a number never compares: both searches still end.
  TBlockFloats* far = Owner(500)->GetBlockFloats();
  far->Left->InsertBand(nullptr, 100, 5e9f, 0);
  far->Right->InsertBand(nullptr, 100, 5e9f, 0);
  EXPECT_GE(far->FindFloatPosition(nullptr, left, false, false, right, 10, 3e9f, 350), 3e9f);
  EXPECT_TRUE(std::isnan(far->FindFloatPosition(nullptr, left, false, false, right, 10, NAN, 350)));
}

}  // namespace
}  // namespace ht
