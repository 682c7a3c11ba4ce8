// Box metrics of the styled node: the fields copied from the style, the
// rectangles and sums, minimum and maximum sizes, shrink-to-fit, margin
// collapsing and the size-dependency bits.
#include <gtest/gtest.h>

#include "computed_test_util.h"
#include "css/htmlcss_style.h"

namespace ht {
namespace {

// Gives each test its own tree, since the test framework creates a new fixture object per test.
// Nodes come from Add with their box metrics computed; no layout runs, so tests set content sizes,
// box rectangles and flags by hand.
class CSSBoxMetricsTest : public csstest::TPropertyTableTest {
 protected:
  // The root is created on first use, and later calls return the same node.
  TComputedTestNode* Root() {
    if (!Tree.Root) {
      TComputedTestNode* root = Tree.Add(nullptr, u"html", u"display: block; width: 800px");
      // Stands in for the width layout would store.
      root->ContentWidth = 800;
      root->UpdateSizeDependencies(true);
    }
    return Tree.Root.get();
  }
  TComputedTestNode* Add(TComputedTestNode* Parent, std::u16string_view Css) {
    // A null Parent means the root. Passing null on to the tree would instead replace its root.
    TComputedTestNode* node = Tree.Add(Parent ? Parent : Root(), u"div", Css);
    node->Style->UpdateSummaryFlags();
    node->UpdateBoxMetrics();
    return node;
  }
  csstest::TStyledTree Tree;
};

TEST_F(CSSBoxMetricsTest, FieldsRectanglesAndSums) {
  // The eight margin and padding values all differ, so a mix-up of sides shows in the results.
  TComputedTestNode* n = Add(nullptr, u"display: block; margin: 1px 2px 3px 4px; padding: 5px 6px 7px 8px;"
                                      u"border: 2px solid");
  EXPECT_FLOAT_EQ(n->MarginLeft, 4);
  EXPECT_FLOAT_EQ(n->MarginRight, 2);
  EXPECT_FLOAT_EQ(n->MarginTop, 0);  // vertical margins are left to layout
  EXPECT_FLOAT_EQ(n->PaddingTop, 5);
  EXPECT_FLOAT_EQ(n->PaddingLeft, 8);
  EXPECT_FLOAT_EQ(n->BorderBottom, 2);
  // The vertical margins are filled in as layout would, because the rectangles and sums below
  // include them.
  n->MarginTop = 1;
  n->MarginBottom = 3;
  n->BoxRect = {10, 20, 110, 70};
  TRectF r;
  n->GetBorderBoxRect(r);
  // The margins come off the box: 10+4, 20+1, 110-2 and 70-3.
  EXPECT_EQ(r, (TRectF{14, 21, 108, 67}));
  n->GetPaddingBoxRect(r);
  // The 2px border comes off each side of the border box.
  EXPECT_EQ(r, (TRectF{16, 23, 106, 65}));
  n->GetContentRect(r);
  // The paddings come off next: 16+8, 23+5, 106-6 and 65-7.
  EXPECT_EQ(r, (TRectF{24, 28, 100, 58}));
  // Margin 4, border 2 and padding 8 on the left.
  EXPECT_FLOAT_EQ(n->GetContentOffsetLeft(), 14);
  EXPECT_FLOAT_EQ(n->GetHorzPadding(), 14);
  EXPECT_FLOAT_EQ(n->GetVertPadding(), 12);
  // Margins 4+2 and borders 2+2; the vertical sum below is 1+3 and 2+2.
  EXPECT_FLOAT_EQ(n->GetHorzMarginBorder(), 10);
  EXPECT_FLOAT_EQ(n->GetVertMarginBorder(), 8);
  n->UpdateContentSize();
  // The subtracted numbers are margins, paddings and borders, which leaves 76 by 30.
  EXPECT_FLOAT_EQ(n->ContentWidth, 100 - 6 - 14 - 4);
  EXPECT_FLOAT_EQ(n->ContentHeight, 50 - 4 - 12 - 4);
  n->OffsetBoxRect(5, -5);
  EXPECT_EQ(n->BoxRect, (TRectF{15, 15, 115, 65}));

  // A table cell's content ignores margins; nfNoBoxMetrics empties every sum.
  TComputedTestNode* cell = Add(nullptr, u"display: table-cell; margin: 5px; padding: 1px");
  cell->BoxRect = {0, 0, 50, 20};
  cell->UpdateContentSize();
  // Only the two 1px paddings are subtracted; counting the margins as well would give 38.
  EXPECT_FLOAT_EQ(cell->ContentWidth, 48);
  // The fields keep their values, so the zero sum comes from the flag alone.
  n->Flags |= NodeFlagMask(nfNoBoxMetrics);
  EXPECT_FLOAT_EQ(n->GetHorzPadding() + n->GetVertPadding() + n->GetHorzMarginBorder() + n->GetVertMarginBorder(), 0);
}

TEST_F(CSSBoxMetricsTest, PercentagePaddingsWaitForTheContainingBlock) {
  TComputedTestNode* outer = Add(nullptr, u"display: block");
  TComputedTestNode* n = Add(outer, u"display: block; padding: 10%; margin-left: 5%");
  // The outer block has no content width yet, so the percentages resolve to 0 when Add computes
  // the metrics.
  EXPECT_FLOAT_EQ(n->PaddingLeft, 0);
  EXPECT_FLOAT_EQ(n->MarginLeft, 0);
  outer->ContentWidth = 200;
  // With the width now 200, 10% gives 20; the change of ContentWidth alone does not refresh the
  // child's fields.
  n->UpdatePaddingAndBorder();
  EXPECT_FLOAT_EQ(n->PaddingLeft, 20);
  EXPECT_FLOAT_EQ(n->PaddingTop, 20);  // vertical percentages refer to the width too
  EXPECT_FLOAT_EQ(n->MarginLeft, 0);   // margins are the layout's
}

TEST_F(CSSBoxMetricsTest, RightToLeftAndVerticalWriting) {
  TComputedTestNode* rtl = Add(nullptr, u"display: block; direction: rtl; padding: 0 10px 0 2px");
  // In right-to-left text the two offsets trade sides: the left one reports the 10px right padding
  // and the right one the 2px left padding.
  EXPECT_FLOAT_EQ(rtl->GetContentOffsetLeft(), 10);
  EXPECT_FLOAT_EQ(rtl->GetContentOffsetRight(), 2);

  TComputedTestNode* v = Add(nullptr, u"display: block; padding: 1px 2px 3px 4px; border: 5px solid;"
                                      u"border-left-width: 6px; margin: 0 7px 0 8px");
  // Add has already computed the metrics for horizontal writing, so they have to be computed again
  // once the flag is set.
  v->Flags |= NodeFlagMask(nfVerticalWriting);
  v->UpdateBoxMetrics();
  // The sides move as left to top, top to left, right to bottom and bottom to right, which turns
  // the paddings 1, 2, 3, 4 into 4, 1, 2, 3.
  EXPECT_FLOAT_EQ(v->PaddingTop, 4);
  EXPECT_FLOAT_EQ(v->PaddingLeft, 1);
  EXPECT_FLOAT_EQ(v->PaddingBottom, 2);
  EXPECT_FLOAT_EQ(v->PaddingRight, 3);
  EXPECT_FLOAT_EQ(v->BorderTop, 6);
  // Unlike in horizontal writing, the top and bottom margins are filled here, because they come
  // from the left and right ones of the style.
  EXPECT_FLOAT_EQ(v->MarginTop, 8);
  EXPECT_FLOAT_EQ(v->MarginBottom, 7);
}

TEST_F(CSSBoxMetricsTest, MinimumAndMaximumSizes) {
  TComputedTestNode* n = Add(nullptr, u"display: block; min-width: 10.5px; max-width: 20px; min-height: 3px");
  // The fractional minimum of 10.5 comes back as a whole pixel count.
  EXPECT_FLOAT_EQ(n->GetMinWidth(), 11);
  EXPECT_FLOAT_EQ(n->GetMaxWidth(), 20);
  EXPECT_FLOAT_EQ(n->GetMinHeight(), 3);
  // This value, 2 to the power of 30, is what a node without a maximum returns.
  EXPECT_FLOAT_EQ(n->GetMaxHeight(), 1073741824.0f);
  // A percentage maximum counts only inside a block of known width.
  TComputedTestNode* inner = Add(n, u"display: block; max-width: 50%");
  n->ContentWidth = 100;
  // A content width of 100 is not enough by itself: until nfWidthDefinite is set on the parent the
  // percentage counts as no maximum, and afterwards it gives 50.
  EXPECT_FLOAT_EQ(inner->GetMaxWidth(), 1073741824.0f);
  n->Flags |= NodeFlagMask(nfWidthDefinite);
  EXPECT_FLOAT_EQ(inner->GetMaxWidth(), 50);
}

TEST_F(CSSBoxMetricsTest, ShrinkToFitAndAutoHeight) {
  struct Case {
    const char16_t* Parent;
    const char16_t* Child;
    bool Shrink, HeightAuto;
  };
  // The last two rows depend on the parent. Half of an inline-block's width or unset height is not
  // definite, so the child shrinks and its height is auto, while half of a fixed 100px height is
  // definite.
  const Case cases[] = {
      {u"display: block", u"display: block", false, true},
      {u"display: block", u"display: inline-block", true, true},
      {u"display: block", u"display: block; float: left", true, true},
      {u"display: block", u"display: block; width: 10px; height: 5px", false, false},
      {u"display: inline-block", u"display: block; width: 50%; height: 50%", true, true},
      {u"display: block; height: 100px", u"display: block; height: 50%", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Child));
    // The inner Add puts the parent below the root, the outer one puts the child below that
    // parent.
    TComputedTestNode* child = Add(Add(nullptr, c.Parent), c.Child);
    EXPECT_EQ(child->IsShrinkToFit(), c.Shrink);
    EXPECT_EQ(child->IsHeightAuto(), c.HeightAuto);
  }
  EXPECT_FALSE(Root()->IsShrinkToFit());  // no parent
}

TEST_F(CSSBoxMetricsTest, MarginCollapsing) {
  struct Case {
    const char16_t* Css;
    // Sides are numbered as in CSS shorthands: 0 is top, 1 right and 2 bottom. Other holds the
    // result for side 1.
    bool Top, Bottom, Other, TopSpecified;
  };
  // A border, a padding or an auto margin stops collapsing only on its own side, while table, flex
  // and absolute positioning stop it on all tested sides. The first row sets no margin and still
  // counts as specified.
  const Case cases[] = {
      {u"display: block", true, true, true, true},
      {u"display: block; border-top: 1px solid", false, true, true, true},
      {u"display: block; padding-bottom: 2px", true, false, true, true},
      {u"display: block; margin-top: auto", false, true, true, false},
      {u"display: table", false, false, false, false},
      {u"display: flex", false, false, false, true},
      {u"display: block; position: absolute", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Css));
    TComputedTestNode* n = Add(nullptr, c.Css);
    EXPECT_EQ(n->CanCollapseMargin(0), c.Top);
    EXPECT_EQ(n->CanCollapseMargin(2), c.Bottom);
    EXPECT_EQ(n->CanCollapseMargin(1), c.Other);
    EXPECT_EQ(n->IsMarginSpecified(0), c.TopSpecified);
  }
}

TEST_F(CSSBoxMetricsTest, UsedColumnCount) {
  struct Case {
    const char16_t* Css;
    int32_t Columns;
  };
  // Three columns of 90 with two gaps of 10 take 290 of the 300 pixels, and a fourth would not
  // fit. A column wider than the block still gives one, a zero width with a zero gap gives one
  // too, and the tiny width, which would fit three million times, ends at 1000.
  for (const Case& c : {Case{u"column-count: 3", 3}, Case{u"column-width: auto", 1},
                        Case{u"column-width: 90px; column-gap: 10px", 3}, Case{u"column-width: 500px", 1},
                        Case{u"column-width: 0; column-gap: 0", 1}, Case{u"column-width: 0.0001px; column-gap: 0", 1000}}) {
    SCOPED_TRACE(WideToUtf8(c.Css));
    TComputedTestNode* n = Add(nullptr, WString(u"display: block;") + c.Css);
    n->ContentWidth = 300;
    EXPECT_EQ(n->GetUsedColumnCount(), c.Columns);
  }
}

TEST_F(CSSBoxMetricsTest, SizeDependencies) {
  // The pair whose lower bit is A, as A + 2 * B.
  auto pair = [](const TStyledHTMLNode* N, TNodeFlag A) { return uint32_t(N->Flags >> uint8_t(A)) & 3; };
  // The value 2 means that only the upper bit of a pair is set, and 3 that both are.
  constexpr uint32_t kNone = 0, kB = 2, kBoth = 3;
  TComputedTestNode* root = Root();
  // Root() has already updated this node, and its width is an absolute 800px.
  EXPECT_EQ(pair(root, nfWidthFromContent), kBoth);
  TComputedTestNode* block = Add(nullptr, u"display: block");
  TComputedTestNode* floated = Add(nullptr, u"display: block; float: left");
  TComputedTestNode* fixed = Add(nullptr, u"display: block; width: 100px; height: 20px; min-width: 5%");
  TComputedTestNode* percent = Add(block, u"display: block; width: 50%; height: 50%");
  TComputedTestNode* inlineNode = Add(block, u"margin-left: 10%");
  // Parents come before their children in this list, because a child's bits depend on those of its
  // parent: block has to be done before percent and inlineNode.
  for (TComputedTestNode* n : {block, floated, fixed, percent, inlineNode}) n->UpdateSizeDependencies(true);
  // A block child of a block of known width gets nfWidthDefinite (and
  // nfWidthFromContent, as the root's width is absolute); a float child
  // does not.
  EXPECT_EQ(pair(block, nfWidthFromContent), kBoth);
  EXPECT_EQ(pair(floated, nfWidthFromContent), kNone);
  // Absolute sizes set both bits; the percentage minimum only B.
  EXPECT_EQ(pair(fixed, nfWidthFromContent), kBoth);
  EXPECT_EQ(pair(fixed, nfHorzEdgesAbsolute), kBoth);
  EXPECT_EQ(pair(fixed, nfMinWidthAbsolute), kB);
  // No max-width is declared, so neither bit is set.
  EXPECT_EQ(pair(fixed, nfMaxWidthAbsolute), kNone);
  EXPECT_EQ(pair(fixed, nfHeightFromContent), kBoth);
  // Percentages of a block of known width, but of unknown height.
  EXPECT_EQ(pair(percent, nfWidthFromContent), kBoth);
  EXPECT_EQ(pair(percent, nfHeightFromContent), kNone);
  // Inline: width known; a percentage margin only B of its pair.
  EXPECT_EQ(pair(inlineNode, nfWidthFromContent), kBoth);
  EXPECT_EQ(pair(inlineNode, nfHorzEdgesAbsolute), kB);

  // Marking stops after the first block whose width is known.
  percent->MarkContainingBlocks();
  // The width of percent is itself known, so it is marked and the walk ends there, before reaching
  // block.
  EXPECT_TRUE(percent->HasFlag(nfContainingBlockMark));
  EXPECT_FALSE(block->HasFlag(nfContainingBlockMark));
  TComputedTestNode* inFloat = Add(floated, u"display: block");
  // Add computes box metrics but not these bits, and the marking walk depends on them.
  inFloat->UpdateSizeDependencies(true);
  inFloat->MarkContainingBlocks();
  // The float's width is not known, so the walk passes through it and goes on to the root, whose
  // width is.
  EXPECT_TRUE(floated->HasFlag(nfContainingBlockMark));
  EXPECT_TRUE(root->HasFlag(nfContainingBlockMark));
}

}  // namespace
}  // namespace ht
