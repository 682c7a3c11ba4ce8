// Placing floats among the floats of their containing block.
#include "layout_test_util.h"

namespace ht {
namespace {

using layouttest::TSizedElement;

class FloatPlaceTest : public layouttest::LayoutTest {
 protected:
  void SetUp() override { Block = MakeRoot(400, 600); }
  // A float of Width x Height whose static position is at Top, placed.
  TSizedElement* Place(const WString& Decl, float Width, float Height, float Top = 0,
                       const TFlowLineLinks* Flow = nullptr) {
    TSizedElement* f = Add(Block, u"display:block;" + Decl);
    f->BoxRect = {0, Top, Width, Top + Height};
    f->PlaceFloat(Flow);
    return f;
  }
  TSizedElement* Block = nullptr;
};

TEST_F(FloatPlaceTest, Placements) {
  struct TStep {
    const char16_t* Decl;
    float Width, Height;
    float X, Y;
  };
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
  } cases[] = {
      {"two left floats side by side", {{u"float:left", 100, 50, 0, 0}, {u"float:left", 100, 50, 100, 0}}},
      {"right floats from the right edge", {{u"float:right", 100, 50, 300, 0}, {u"float:right", 50, 20, 250, 0}}},
      {"clear left goes below the left floats",
       {{u"float:left", 100, 50, 0, 0}, {u"float:right", 100, 80, 300, 0}, {u"float:left;clear:left", 60, 10, 0, 50}}},
      {"clear both goes below every float",
       {{u"float:left", 100, 50, 0, 0}, {u"float:right", 100, 80, 300, 0}, {u"float:right;clear:both", 60, 10, 340, 80}}},
      {"too wide for the container: below the side it searches",
       {{u"float:left", 100, 50, 0, 0}, {u"float:left", 100, 120, 100, 0}, {u"float:left", 450, 10, 0, 120}}},
      {"no room beside: below the band",
       {{u"float:left", 300, 50, 0, 0}, {u"float:left", 200, 30, 0, 50}}},
      // Stepping down until both sides leave room; the right band counts
      // as gone within 1 px of its bottom.
      {"between both sides once they leave room",
       {{u"float:left", 150, 50, 0, 0}, {u"float:right", 150, 30, 250, 0}, {u"float:left", 200, 10, 150, 29}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Block->GetBlockFloats()->Reset();
    int step = 0;
    for (const TStep& s : c.Steps) {
      TSizedElement* f = Place(s.Decl, s.Width, s.Height);
      EXPECT_EQ(f->BoxRect.Left, s.X) << "float " << step;
      EXPECT_EQ(f->BoxRect.Top, s.Y) << "float " << step;
      EXPECT_EQ(f->GetBoxWidth(), s.Width);
      ++step;
    }
  }
}

TEST_F(FloatPlaceTest, BandsAfterPlacement) {
  Place(u"float:left", 100, 50);
  Place(u"float:left", 100, 50);
  float left = 0, right = 0;
  TBlockFloats* floats = Block->GetBlockFloats();
  EXPECT_EQ(floats->GetAvailableWidth(left, right, 20, 10), 200);
  EXPECT_EQ(left, 200);
  EXPECT_EQ(Block->GetLeftFloatWidth(0, 50), 200);
  EXPECT_EQ(Block->GetLeftFloatWidth(50, 60), 0);
}

TEST_F(FloatPlaceTest, RightFloatBelowAFullLine) {
  // The line already reaches x = 320: a right float of 100 would start at
  // 300, so it goes below the line; a line that stops at 250 leaves it.
  TFlowLineLinks line;
  line.X = 320;
  line.LineBottom = 18;
  TSizedElement* below = Place(u"float:right", 100, 20, 0, &line);
  EXPECT_EQ(below->BoxRect.Top, 18);
  EXPECT_EQ(below->BoxRect.Left, 300);
  Block->GetBlockFloats()->Reset();
  line.X = 250;
  TSizedElement* beside = Place(u"float:right", 100, 20, 0, &line);
  EXPECT_EQ(beside->BoxRect.Top, 0);
  // Left floats do not look at the line.
  line.X = 390;
  EXPECT_EQ(Place(u"float:left", 50, 20, 0, &line)->BoxRect.Top, 0);
}

}  // namespace
}  // namespace ht
