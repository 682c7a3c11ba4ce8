// The styled node's own services: counters and their text, flags, the
// renames of nested documents, and the float bands of a formatting context.
#include <gtest/gtest.h>

#include "computed_test_util.h"
#include "css/htmlcss_floats.h"

namespace ht {
namespace {

class CSSStyledNodeTest : public csstest::TPropertyTableTest {};

TEST_F(CSSStyledNodeTest, FormatCounter) {
  using L = TListStyleType;
  struct TCase {
    L Style;
    int32_t Value;
    const char* Text;
  } cases[] = {
      {L::lstUpperRoman, 1994, "MCMXCIV"}, {L::lstLowerRoman, 4, "iv"},    {L::lstUpperRoman, 0, ""},
      {L::lstUpperRoman, 4000, "MMMM"},    {L::lstLowerAlpha, 2, "b"},     {L::lstUpperLatin, 26, "Z"},
      {L::lstLowerAlpha, 27, "aa"},        {L::lstLowerLatin, 28, "ab"},   {L::lstUpperAlpha, 702, "ZZ"},
      {L::lstLowerAlpha, 0, "0"},          {L::lstDecimal, -12, "-12"},    {L::lstDisk, 7, "7"},
      {L::lstUpperRoman, 2000000000, "2000000000"},
  };
  TComputedTestNode node;
  for (const TCase& c : cases) {
    std::string text;
    node.FormatCounter(c.Style, c.Value, text);
    EXPECT_EQ(text, c.Text) << c.Value;
  }
}

TEST_F(CSSStyledNodeTest, CountersAndFlags) {
  csstest::TStyledTree tree;
  auto* root = tree.Add(nullptr, u"ol", u"display:block;counter-reset:item");
  auto* first = tree.Add(root, u"li", u"counter-reset:sub 2");
  auto* second = tree.Add(root, u"li", u"counter-increment:item");
  // Both find the counter on a preceding sibling (of the parent, for span).
  tree.Add(second, u"span", u"counter-increment:sub");
  auto* third = tree.Add(root, u"li", u"counter-increment:sub");
  EXPECT_EQ(root->Counters()[0].Value, 1);
  EXPECT_EQ(first->Counters()[0].Value, 4);
  EXPECT_TRUE(first->HasFlag(nfHasCounters));
  EXPECT_FALSE(third->HasFlag(nfHasCounters));

  root->SetFlag(nfVisible, true, TFlagSpread::Down);
  EXPECT_TRUE(third->IsVisible());
  third->SetFlag(nfVisible, false, TFlagSpread::Up);
  EXPECT_FALSE(root->IsVisible());
  EXPECT_TRUE(first->IsVisible());
}

TEST_F(CSSStyledNodeTest, NestedDocumentsAreRenamed) {
  TComputedTestNode root;
  root.ParseHTML(u"<html><body><div><body>x</body><html><p>y</p></html><c:red>z</c:red></div></body></html>");
  std::u16string tags;
  for (THtNode* n = root.GetNextNode(); n; n = n->GetNextNode())
    if (!n->Tag.empty()) tags += n->Tag + u" ";
  EXPECT_EQ(tags, u"html body div xbody xhtml p span ");
}

TEST_F(CSSStyledNodeTest, FloatBands) {
  TBlockSide side;
  EXPECT_EQ(side.GetWidthAt(0, 100), 0);
  side.InsertBand(nullptr, 100, 50, 0);
  side.InsertBand(nullptr, 200, 50, 0);  // a second float beside the first
  ASSERT_EQ(side.Bands.size(), 1u);
  EXPECT_EQ(side.GetWidthAt(10, 20), 200);
  // Ranges that only touch within one pixel do not overlap.
  EXPECT_EQ(side.GetWidthAt(49.5f, 60), 0);
  EXPECT_EQ(side.GetWidthAt(45, 60), 200);
  // A taller, narrower band below (a float pulled back by a negative
  // margin) keeps the upper part as it was, and the wider width where the
  // two overlap.
  side.InsertBand(nullptr, 80, 120, 30);
  ASSERT_EQ(side.Bands.size(), 3u);
  EXPECT_EQ(side.Bands[0].Bottom, 30);
  EXPECT_EQ(side.Bands[1].Top, 30);
  EXPECT_EQ(side.Bands[1].Width, 200);
  EXPECT_EQ(side.Bands[2].Top, 50);
  EXPECT_EQ(side.Bands[2].Width, 80);
  EXPECT_EQ(side.GetBottom(), 120);
  EXPECT_EQ(side.GetWidestBand().Width, 200);
  float w = 0;
  // A box of width 150 in a 300 px container fits only below the wide band.
  EXPECT_EQ(side.FindFit(nullptr, w, 300, 10, 0, 150), 50);
  EXPECT_EQ(w, 80);
  TBlockSide moved;
  moved.CopyTranslated(side, 40, 50);  // the upper band ends above the new top
  ASSERT_EQ(moved.Bands.size(), 2u);
  EXPECT_EQ(moved.Bands[0].Top, 0);
  EXPECT_EQ(moved.Bands[0].Bottom, 10);
  EXPECT_EQ(moved.Bands[0].Width, 150);
  EXPECT_EQ(moved.Bands[1].Bottom, 80);
  EXPECT_EQ(moved.Bands[1].Width, 30);

  TComputedTestNode owner;
  owner.ContentWidth = 500;
  TBlockFloats* floats = owner.GetBlockFloats();
  EXPECT_EQ(floats, owner.GetBlockFloats());
  floats->Left->InsertBand(nullptr, 100, 40, 0);
  floats->Right->InsertBand(nullptr, 150, 20, 0);
  float left = 0, right = 0;
  EXPECT_EQ(floats->GetAvailableWidth(left, right, 10, 5), 250);
  EXPECT_EQ(floats->GetAvailableWidth(left, right, 10, 30), 400);
  EXPECT_EQ(floats->GetAvailableWidth(left, right, 10, 60), 500);

  // Placement: beside the left float, below it when cleared or too wide,
  // and stepping down until a box fits between both sides.
  struct TCase {
    bool ClearRight, ClearLeft;
    float Height, Width;
    float Y, Left, Right;
  } cases[] = {
      {false, false, 40, 100, 0, 100, 150}, {false, true, 10, 100, 40, 0, 0},
      {false, false, 10, 600, 40, 0, 0},
      // A band ending less than 1 px below the line top no longer counts.
      {false, false, 10, 300, 19, 100, 0},
      {true, true, 10, 100, 40, 0, 0},
  };
  for (const TCase& c : cases) {
    const float y = floats->FindFloatPosition(nullptr, left, c.ClearRight, c.ClearLeft, right, c.Height, 0, c.Width);
    EXPECT_EQ(y, c.Y) << c.Width << " " << c.ClearLeft;
    EXPECT_EQ(left, c.Left) << c.Width;
    EXPECT_EQ(right, c.Right) << c.Width;
  }
}

}  // namespace
}  // namespace ht
