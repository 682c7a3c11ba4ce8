// Box sizing: content widths and heights from declared sizes, box-sizing,
// the containing block, floats beside a formatting-context root,
// shrink-to-fit and intrinsic sizes; margin collapsing with the parent,
// between siblings, through empty blocks and with negative margins.
#include "layout_test_util.h"

namespace ht {

HT_DEFINE_NODE_CLASS(layouttest::TSizedElement, TElement)

namespace {

using layouttest::TSizedElement;

class BoxSizeTest : public layouttest::LayoutTest {
 protected:
  // ResolveWidth as block layout calls it.
  bool Width(TElement* E) { return E->ResolveWidth(E->GetMaxWidth(), E->GetMinWidth(), HorzExtras(E)); }
};

TEST_F(BoxSizeTest, ResolveWidth) {
  struct TCase {
    const char16_t* Decl;
    bool Definite;  // the container's width is known
    float MinContent, MaxContent;
    float Expected;
    bool Explicit;
  } cases[] = {
      {u"display:block;box-sizing:border-box;width:100px;padding:10px;border:1px solid", true, 0, 0, 78, true},
      {u"display:block;width:100px;padding:10px", true, 0, 0, 100, true},
      {u"display:block;box-sizing:padding-box;width:100px;padding:10px;border:1px solid", true, 0, 0, 78, true},
      {u"display:block;margin:0 20px;padding:0 5px", true, 0, 0, 250, false},
      {u"display:block;min-width:200px;max-width:100px", true, 0, 0, 200, false},  // min-width wins
      {u"display:block;max-width:120px", true, 0, 0, 120, false},
      {u"display:block;width:50%", true, 0, 0, 150, true},
      {u"display:block;width:50%", false, 0, 0, 300, false},  // a percentage of an unknown width
      // Floats and inline blocks shrink to fit their content.
      {u"display:block;float:left;padding:0 5px", true, 50, 500, 290, false},
      {u"display:block;float:left", true, 400, 500, 400, false},
      {u"display:block;float:left", false, 20, 120, 120, false},
      {u"display:inline-block", false, 350, 500, 350, false},
      {u"display:block;position:absolute;left:10px;right:30px", true, 0, 0, 260, true},
      {u"display:block;position:absolute", true, 10, 80, 80, false},
      // A table made by a style (no table element) shrinks to fit as well.
      {u"display:table;margin:0 10px", true, 50, 120, 120, false},
      {u"display:table;margin:0 10px", true, 50, 500, 280, false},
      {u"display:table;width:100px;padding:0 5px", true, 50, 500, 100, true},
      // Page furniture spans the page's content width less its offsets.
      {u"display:block;position:running(footer);left:10px;right:20px", true, 0, 900, 270, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Decl) + (c.Definite ? " definite" : ""));
    TSizedElement* root = MakeRoot(300, 200);
    if (!c.Definite) root->Flags &= ~NodeFlagMask(nfWidthDefinite);
    TSizedElement* e = Add(root, c.Decl);
    e->MinContent = c.MinContent;
    e->MaxContent = c.MaxContent;
    EXPECT_EQ(Width(e), c.Explicit);
    EXPECT_EQ(e->ContentWidth, c.Expected);
  }
}

TEST_F(BoxSizeTest, FormattingContextRootBesideFloats) {
  TSizedElement* root = MakeRoot(300, 200);
  TSizedElement* left = Add(root, u"display:block;float:left");
  left->BoxRect = {0, 0, 100, 50};
  root->GetBlockFloats()->AddFloat(left, false);
  // The band covers 0..50: a box that starts its own formatting context
  // narrows beside it, a plain block does not, and one below it is free.
  struct TCase {
    const char16_t* Decl;
    float Top;
    float Expected;
  } cases[] = {
      {u"display:block;overflow:hidden", 0, 200},
      {u"display:block;overflow:hidden", 49.5f, 300},
      {u"display:block", 0, 300},
      {u"display:block;overflow:hidden", 60, 300},
  };
  for (const TCase& c : cases) {
    TSizedElement* e = Add(root, c.Decl);
    e->BoxRect = {0, c.Top, 0, c.Top};
    Width(e);
    EXPECT_EQ(e->ContentWidth, c.Expected) << WideToUtf8(c.Decl) << " at " << c.Top;
  }
}

TEST_F(BoxSizeTest, FlexItemsAndResizing) {
  TSizedElement* root = MakeRoot(300, 200);
  TSizedElement* row = Add(root, u"display:flex");
  row->ContentWidth = 300;
  TSizedElement* column = Add(root, u"display:flex;flex-direction:column");
  column->ContentWidth = 300;
  TSizedElement* inRow = Add(row, u"display:block;padding:0 10px");
  inRow->MaxContent = 90;
  TSizedElement* inColumn = Add(column, u"display:block;padding:0 10px");
  EXPECT_TRUE(inRow->IsFlexItem());
  EXPECT_FALSE(Add(row, u"display:block;position:absolute")->IsFlexItem());
  Width(inRow);
  EXPECT_EQ(inRow->ContentWidth, 90);  // no width yet: its content's
  Width(inColumn);
  EXPECT_EQ(inColumn->ContentWidth, 280);

  // While the user drags a size, it wins over everything else.
  TSizedElement* sized = Add(root, u"display:block;width:100px;height:20px");
  Doc.ActiveElement = sized;
  Doc.ResizeWidth = 140;
  Doc.ResizeHeight = 60;
  EXPECT_TRUE(Width(sized));
  EXPECT_TRUE(sized->ResolveHeight());
  EXPECT_EQ(sized->ContentWidth, 140);
  EXPECT_EQ(sized->ContentHeight, 60);
  Doc.ActiveElement = nullptr;
}

TEST_F(BoxSizeTest, ResolveHeight) {
  struct TCase {
    const char16_t* Decl;
    bool Definite;     // the container's height is known
    float Extent;      // content extent height
    float Expected;
    bool Explicit;
  } cases[] = {
      {u"display:block;height:50px", false, 0, 50, true},
      {u"display:block;box-sizing:border-box;height:50px;padding:5px;border:1px solid", false, 0, 38, true},
      {u"display:block;box-sizing:border-box;padding:5px", false, 70, 70, false},
      {u"display:block", false, 70, 70, false},
      {u"display:block;min-height:100px", false, 70, 100, false},
      {u"display:block;max-height:40px", false, 70, 40, false},
      {u"display:block;height:50%", false, 70, 70, false},
      {u"display:block;height:50%", true, 70, 100, true},
      {u"display:block;height:50%;position:fixed", false, 0, 100, true},
      {u"display:block;position:absolute;top:10px;bottom:20px", false, 0, 170, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Decl) + (c.Definite ? " definite" : ""));
    TSizedElement* root = MakeRoot(300, 200);
    if (!c.Definite) root->Flags &= ~NodeFlagMask(nfHeightDefinite);
    TSizedElement* e = Add(root, c.Decl);
    e->ContentExtentHeight = c.Extent;
    EXPECT_EQ(e->ResolveHeight(), c.Explicit);
    EXPECT_EQ(e->ContentHeight, c.Expected);
  }
}

TEST_F(BoxSizeTest, BodyFillsItsParent) {
  TSizedElement* root = MakeRoot(300, 200);
  TSizedElement* body = Add(root, u"display:block;margin:8px;padding:2px;max-height:50px;min-height:500px", u"body");
  Doc.Body = body;
  EXPECT_TRUE(body->ResolveHeight());
  EXPECT_EQ(body->ContentHeight, 200 - 16 - 4);
  Doc.Body = nullptr;
}

TEST_F(BoxSizeTest, IntrinsicSizes) {
  struct TCase {
    const char16_t* Decl;
    float Width, Height;
    bool WidthFromContent;
  } cases[] = {
      {u"display:inline-block", 200, 100, true},
      {u"display:inline-block;width:100px", 100, 50, false},
      {u"display:inline-block;width:100px;max-width:80px", 80, 40, false},
      {u"display:inline-block;max-width:80px", 80, 40, true},
      {u"display:inline-block;height:50px", 100, 50, true},
      {u"display:inline-block;max-height:20px", 40, 20, true},
      {u"display:inline-block;width:100px;height:70px", 100, 70, false},
      {u"display:inline-block;min-width:300px", 300, 100, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Decl));
    TSizedElement* root = MakeRoot(600, 400);
    TSizedElement* img = Add(root, WString(c.Decl) + u";margin:1px;padding:2px", u"img");
    img->IntrinsicWidth = 200;
    img->IntrinsicHeight = 100;
    img->BoxRect = {10, 20, 10, 20};
    img->CalcBoxSize(img->GetMaxWidth(), img->GetMinWidth(), 6, 6);
    EXPECT_EQ(img->ContentWidth, c.Width);
    EXPECT_EQ(img->ContentHeight, c.Height);
    EXPECT_EQ(img->HasFlag(nfWidthFromContent), c.WidthFromContent);
    EXPECT_TRUE(img->HasFlag(nfWidthDefinite) && img->HasFlag(nfHeightDefinite));
    EXPECT_EQ(img->BoxRect.Right, 10 + c.Width + 6);
    EXPECT_EQ(img->BoxRect.Bottom, 20 + c.Height + 6);
  }
}

class MarginCollapseTest : public BoxSizeTest {
 protected:
  void SetUp() override {
    // An outer block that cannot collapse (it has a border) holds the
    // parent whose margins the children meet.
    TSizedElement* root = MakeRoot(300, 400);
    Outer = Add(root, u"display:block;border-top:1px solid");
    Parent = Add(Outer, u"display:block;margin-top:5px;margin-bottom:10px");
    Parent->BoxRect = {0, 0, 300, 100};
    Parent->UpdateContentSize();
  }
  TFlowLineLinks Line(int32_t Index, int32_t Count, TElement* Previous = nullptr) {
    TFlowLineLinks l;
    l.LineIndex = Index;
    l.LineCount = Count;
    l.PreviousBlock = Previous;
    return l;
  }
  TSizedElement* Outer = nullptr;
  TSizedElement* Parent = nullptr;
};

TEST_F(MarginCollapseTest, BetweenSiblings) {
  struct TCase {
    float PreviousTop, PreviousBottom, PreviousHeight;
    int32_t Own;
    int32_t Expected;
  } cases[] = {
      {0, 20, 30, 10, 10},   // the larger margin stays: the own one overlaps whole
      {0, 10, 30, 20, 10},
      {0, -10, 30, 20, 0},   // a negative margin above adds to the own one: the line holds it
      {0, -20, 10, 30, 10},  // ... as far as the line's height stays at least 0
      {0, 10, 30, -5, 5},     // a negative own margin: the smaller absolute value
      {0, -4, 30, -6, 4},
      {15, 10, 0, 30, 25},  // through an empty block: both its margins
      {15, 10, 0, 20, 20},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.PreviousTop << "/" << c.PreviousBottom << " h " << c.PreviousHeight
                                    << " own " << c.Own);
    TSizedElement* previous = Add(Parent, u"display:block");
    previous->MarginTop = c.PreviousTop;
    previous->MarginBottom = c.PreviousBottom;
    previous->ContentHeight = c.PreviousHeight;
    previous->BoxRect = {0, 0, 300, c.PreviousTop + c.PreviousHeight + c.PreviousBottom};
    TSizedElement* e = Add(Parent, u"display:block");
    EXPECT_EQ(e->CollapseTopMargin(Line(1, 2, previous), c.Own), c.Expected);
  }
  // After a line of inline content, or beside a float, nothing collapses.
  TSizedElement* e = Add(Parent, u"display:block");
  EXPECT_EQ(e->CollapseTopMargin(Line(1, 2), 10), 0);
  TSizedElement* floating = Add(Parent, u"display:block;float:left");
  EXPECT_EQ(floating->CollapseTopMargin(Line(0, 2), 10), 0);
}

TEST_F(MarginCollapseTest, ThroughTheLastBlockOfAPreviousSibling) {
  TSizedElement* previous = Add(Parent, u"display:block");
  previous->ContentHeight = 40;
  TSizedElement* last = Add(previous, u"display:block");
  last->MarginBottom = 12;
  previous->HasLinks = true;
  previous->Links.LastBlock = last;
  TSizedElement* e = Add(Parent, u"display:block");
  EXPECT_EQ(e->CollapseTopMargin(Line(1, 2, previous), 30), 12);
  // A previous block whose height is its own keeps its child's margin inside.
  previous->Flags |= NodeFlagMask(nfHeightDefinite);
  EXPECT_EQ(e->CollapseTopMargin(Line(1, 2, previous), 30), 0);
}

TEST_F(MarginCollapseTest, WithTheParent) {
  TSizedElement* first = Add(Parent, u"display:block");
  // The parent's 5 px do not cover 20: its margin grows to 20.
  EXPECT_EQ(first->CollapseTopMargin(Line(0, 3), 20), 20);
  EXPECT_EQ(Parent->MarginTop, 20);
  EXPECT_TRUE(Parent->Style->SummaryFlags & 2);
  // Now 20 covers a smaller child margin.
  EXPECT_EQ(first->CollapseTopMargin(Line(0, 3), 8), 8);
  EXPECT_EQ(Parent->MarginTop, 20);

  // The bottom margin of the last child moves out into the parent's.
  TSizedElement* last = Add(Parent, u"display:block;margin-bottom:25px");
  EXPECT_EQ(last->CollapseBottomMargin(Line(1, 3)), 0);  // not the last line
  // All 25 px leave the parent's content; its margin grows from 10 to 25.
  EXPECT_EQ(last->CollapseBottomMargin(Line(2, 3)), 25);
  EXPECT_EQ(Parent->MarginBottom, 25);
  EXPECT_EQ(Parent->BoxRect.Bottom, 115);
  // Asked again, the margin still lies outside and nothing grows twice.
  EXPECT_EQ(last->CollapseBottomMargin(Line(2, 3)), 25);
  EXPECT_EQ(Parent->BoxRect.Bottom, 115);

  // A parent with a top border or padding keeps the child's margin inside.
  TSizedElement* boxed = Add(Outer, u"display:block;padding-top:4px");
  boxed->PaddingTop = 4;
  TSizedElement* inner = Add(boxed, u"display:block");
  EXPECT_EQ(inner->CollapseTopMargin(Line(0, 1), 20), 0);
}

TEST_F(MarginCollapseTest, UpThroughNestedParents) {
  // grand (margin 30) > Parent-like middle (margin 0) > child: the child's
  // 20 px are covered by the grand parent's margin two levels up.
  TSizedElement* grand = Add(Outer, u"display:block;margin-top:30px");
  TSizedElement* middle = Add(grand, u"display:block;margin-top:0");
  TSizedElement* child = Add(middle, u"display:block");
  grand->HasLinks = true;  // middle sits on the first line of grand's flow
  EXPECT_EQ(child->CollapseTopMargin(Line(0, 1), 20), 20);
  EXPECT_EQ(middle->MarginTop, 0);  // nothing had to grow
}

}  // namespace
}  // namespace ht
