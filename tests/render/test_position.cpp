// Positioning: document positions of nested, relative, dragged, absolute,
// fixed and running boxes; relative, absolute and fixed placement; the
// conversions to document and device pixels; point tests.
#include "layout_test_util.h"

namespace ht {
namespace {

using layouttest::TSizedElement;

class PositionTest : public layouttest::LayoutTest {
 protected:
  void SetUp() override {
    TSizedElement* root = MakeRoot(800, 600);
    Doc.LayoutContext.ViewportRect = {0, 0, 800, 600};
    // A positioned section at (10, 20) with 5 px margins and 3 px paddings:
    // its content starts 8 px further in; its padding box is 300 x 200.
    Section = Add(root, u"display:block;position:relative;margin:5px;padding:3px");
    Section->BoxRect = {10, 20, 320, 230};
    Section->UpdateContentSize();
  }
  // A child of the section with a line block, as layout leaves it.
  TSizedElement* Child(const WString& Decl, TRectF Box = {0, 0, 0, 0}) {
    TSizedElement* e = Add(Section, Decl);
    e->BoxRect = Box;
    e->LineBlocks.push_back(std::make_unique<THtLineBlock>());
    return e;
  }
  TSizedElement* Section = nullptr;
};

TEST_F(PositionTest, DocumentPositions) {
  Doc.LayoutContext.ScrollX = -40;  // scrolled 40 px right and 70 px down
  Doc.LayoutContext.ScrollY = -70;
  Doc.LayoutContext.DragOffsetX = 7;
  Doc.LayoutContext.DragOffsetY = 9;
  Doc.LayoutContext.PageTopReserve = 30;
  const uint64_t dragging = NodeFlagMask(nfDragArmed) | NodeFlagMask(nfDragging);
  struct TCase {
    const char16_t* Decl;
    bool Dragged;
    float Left, Top;
    float SurfaceLeft, SurfaceTop;
  } cases[] = {
      {u"display:block", false, 18, 28, 18, 28},
      {u"display:block;position:relative", false, 18, 28, 18, 28},
      {u"display:block;position:relative", true, 25, 37, 25, 37},  // painted shifted, laid out in place
      // Given offsets count from the section's padding box; a static
      // position (top here) is where the box would be in flow.
      {u"display:block;position:absolute;left:0", false, 15, 28, 15, 28},
      {u"display:block;position:absolute", true, 25, 37, 25, 37},
      {u"display:block;position:fixed", false, 40, 70, 40, 70},
      {u"display:block;position:running(heading)", false, 0, 40, 40, 40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Decl) + (c.Dragged ? " dragged" : ""));
    TSizedElement* e = Child(c.Decl);
    if (c.Dragged) e->Flags |= dragging;
    EXPECT_EQ(e->GetRealLeft(), c.Left);
    EXPECT_EQ(e->GetRealTop(), c.Top);
    EXPECT_EQ(e->GetSurfaceLeft(), c.SurfaceLeft);
    EXPECT_EQ(e->GetSurfaceTop(), c.SurfaceTop);
  }
}

TEST_F(PositionTest, Conversions) {
  TSizedElement* e = Child(u"display:block;margin:2px;padding:1px", {4, 6, 104, 56});
  e->UpdateBoxMetrics();
  e->MarginTop = 2;
  // Box at (4, 6) in the section's content, which starts at (18, 28).
  EXPECT_EQ(e->LocalToDocument({1, 2}), (TPoint{23, 36}));
  EXPECT_EQ(e->LocalToScreen({1, 2}), (TPoint{19, 30}));
  float x = 0, y = 0;
  e->ContentToParent(x, y);
  EXPECT_EQ(x, 7);  // box left + margin + padding
  EXPECT_EQ(y, 9);
  EXPECT_EQ(e->GetControlLeft(), 18 + 7);
  EXPECT_EQ(e->GetControlTop(), 28 + 9);
}

TEST_F(PositionTest, PlacedBoxes) {
  struct TCase {
    const char16_t* Decl;
    TRectF Before;  // the box where the vertical pass left it
    TRectF After;
  } cases[] = {
      // Right and bottom do not move a relative box.
      {u"display:block;position:relative;left:10px;top:5px;right:50px;bottom:50px", {0, 40, 100, 60},
       {10, 45, 110, 65}},
      {u"display:block;position:relative;left:10%", {0, 0, 100, 20}, {29.4f, 0, 129.4f, 20}},
      {u"display:block;position:absolute;left:10px;top:20px;width:100px;height:50px", {0, 0, 0, 0},
       {10, 20, 110, 70}},
      {u"display:block;position:absolute;right:30px;bottom:40px;width:100px;height:50px;margin:0 0 2px 0",
       {0, 0, 0, 0}, {170, 108, 270, 160}},
      // Without offsets it stays where it was laid out.
      {u"display:block;position:absolute;width:100px;height:50px", {33, 44, 33, 44}, {33, 44, 133, 94}},
      {u"display:block;position:fixed;right:0;bottom:10px;width:100px;height:50px", {0, 0, 0, 0},
       {700, 540, 800, 590}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Decl));
    TSizedElement* e = Child(c.Decl, c.Before);
    e->ContentWidth = c.Before.Right - c.Before.Left;
    e->ContentHeight = c.Before.Bottom - c.Before.Top;
    e->PositionElement(nullptr);
    EXPECT_NEAR(e->BoxRect.Left, c.After.Left, 1e-3);
    EXPECT_NEAR(e->BoxRect.Top, c.After.Top, 1e-3);
    EXPECT_NEAR(e->BoxRect.Right, c.After.Right, 1e-3);
    EXPECT_NEAR(e->BoxRect.Bottom, c.After.Bottom, 1e-3);
  }
}

// Without a positioned ancestor an absolute box's offsets count from the
// page's top-left and the viewport, wherever the static block it was laid
// out in stands; its box keeps that block's padding box as its frame.
TEST_F(PositionTest, AbsoluteBoxWithoutPositionedAncestorTakesThePage) {
  TSizedElement* plain = Add(Root.get(), u"display:block;margin:4px 6px;padding:2px");
  plain->BoxRect = {20, 30, 314, 90};
  plain->UpdateContentSize();
  struct TCase {
    const char16_t* Decl;
    TRectF Document;  // the border box in document coordinates
  } cases[] = {
      {u"display:block;position:absolute;left:10px;top:20px;width:100px;height:50px", {10, 20, 110, 70}},
      {u"display:block;position:absolute;right:30px;bottom:40px;width:100px;height:50px", {670, 510, 770, 560}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Decl));
    TSizedElement* e = Add(plain, c.Decl);
    e->LineBlocks.push_back(std::make_unique<THtLineBlock>());
    e->ContentWidth = 100;
    e->ContentHeight = 50;
    e->PositionElement(nullptr);
    EXPECT_NEAR(e->GetRealLeft() + e->BoxRect.Left, c.Document.Left, 1e-3);
    EXPECT_NEAR(e->GetRealTop() + e->BoxRect.Top, c.Document.Top, 1e-3);
    EXPECT_NEAR(e->GetBoxWidth(), c.Document.Right - c.Document.Left, 1e-3);
    EXPECT_NEAR(e->GetBoxHeight(), c.Document.Bottom - c.Document.Top, 1e-3);
  }
}

TEST_F(PositionTest, PositionedPassAndPointTests) {
  TSizedElement* abs = Child(u"display:block;position:absolute;left:350px;top:60px;width:40px;height:30px");
  TSizedElement* plain = Child(u"display:block", {0, 0, 294, 20});
  Section->Flags |= NodeFlagMask(nfHasOutOfFlow);
  Section->LayoutPositioned();
  EXPECT_EQ(abs->BoxRect.Left, 350);
  EXPECT_EQ(abs->BoxRect.Bottom, 90);
  EXPECT_EQ(plain->BoxRect.Bottom, 20);  // in flow: left alone

  const uint64_t shown = NodeFlagMask(nfVisible) | NodeFlagMask(nfPainted);
  for (TElement* e : {static_cast<TElement*>(Section), static_cast<TElement*>(abs), static_cast<TElement*>(plain)})
    e->Flags |= shown;
  // The absolute box's origin is the section's padding box at (15, 25):
  // it covers 365..405 x 85..115, outside the section's own border box.
  EXPECT_TRUE(abs->ContainsPoint(true, false, 370, 90));
  EXPECT_FALSE(abs->ContainsPoint(true, false, 360, 90));
  EXPECT_TRUE(Section->ContainsPoint(false, false, 370, 90));  // through its child
  EXPECT_FALSE(Section->ContainsPoint(true, false, 370, 90));
  EXPECT_TRUE(Section->ContainsPoint(true, false, 16, 26));
  abs->Flags |= NodeFlagMask(nfDragging);
  EXPECT_FALSE(abs->ContainsPoint(true, false, 370, 90));
  abs->Flags &= ~NodeFlagMask(nfDragging);

  // A section that clips its overflow does not find the child outside it.
  Style(Section, u"display:block;margin:5px;padding:3px;overflow:hidden");
  EXPECT_FALSE(Section->ContainsPoint(false, false, 370, 90));
  EXPECT_TRUE(Section->ContainsPoint(false, false, 16, 26));
}

TEST_F(PositionTest, VerticalAlignmentOfContent) {
  struct TCase {
    const char16_t* Decl;
    float Offset;
  } cases[] = {
      {u"display:block", 30},  // baseline centres, like middle
      {u"display:block;vertical-align:middle", 30},
      {u"display:block;vertical-align:bottom", 60},
      {u"display:block;vertical-align:top", 0},
  };
  for (const TCase& c : cases) {
    TSizedElement* cell = Child(c.Decl, {0, 0, 100, 100});
    cell->ContentExtentHeight = 40;
    cell->AlignContentVertically();
    EXPECT_EQ(cell->ContentHeight, 100);
    EXPECT_EQ(cell->VertContentOffset, c.Offset) << WideToUtf8(c.Decl);
  }
}

TEST_F(PositionTest, PaintCulling) {
  std::unique_ptr<THtCanvas> canvas = THtCanvasClass::Base().Create();
  canvas->Scene.UpdateRect = {0, 0, 200, 200};
  Doc.Canvas = canvas.get();
  struct TCase {
    const char16_t* Decl;
    float Dx;
    bool Visible;
  } cases[] = {
      {u"display:block", 0, false},
      {u"display:block", -150, true},  // scrolled into the update rectangle
      {u"display:block;box-shadow:-10px 0 100px #000", 0, true},  // its shadow reaches in
      {u"display:block;box-shadow:-10px 0 20px #000", 0, false},
      {u"display:inline", 0, true},
  };
  for (const TCase& c : cases) {
    TSizedElement* e = Child(c.Decl, {300, 0, 350, 50});
    TPaintContext p;
    p.Canvas = Doc.Canvas;
    p.OffsetX = c.Dx;
    EXPECT_EQ(e->IntersectsPaintRect(p), c.Visible) << WideToUtf8(c.Decl) << " " << c.Dx;
  }
  Doc.Canvas = nullptr;
}

TEST_F(PositionTest, HitThroughTransformedBoxes) {
  // A child at document (18..118, 28..48) of the section, whose border box
  // (15..315, 25..225) turns about its centre (165, 125). Points outside
  // the section's own box find the child only where it is painted.
  TSizedElement* child = Child(u"display:block", {0, 0, 100, 20});
  const uint64_t shown = NodeFlagMask(nfVisible) | NodeFlagMask(nfPainted);
  struct TCase {
    const char16_t* Transform;
    TPointF Point;
    bool Hit;
  } cases[] = {
      {u"none", {250, 0}, false},        {u"rotate(90deg)", {250, 0}, true},
      {u"rotate(90deg)", {230, 0}, false}, {u"scale(2)", {0, -50}, true},
      {u"scale(2)", {0, -20}, false},    {u"scale(2)", {80, 20}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Transform) + " at " + std::to_string(c.Point.X) + "," + std::to_string(c.Point.Y));
    Style(Section, u"display:block;margin:5px;padding:3px;transform:" + WString(c.Transform));
    Section->Flags |= shown;
    child->Flags |= shown;
    Section->CalcTransform(Section->GetRealLeft(), Section->GetRealTop());
    EXPECT_EQ(Section->ContainsPoint(false, false, c.Point.X, c.Point.Y), c.Hit);
  }
}

}  // namespace
}  // namespace ht
