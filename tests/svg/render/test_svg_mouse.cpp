// The mouse over inline SVG: the document's hit test finds the shape under
// the point in user space (through the viewBox, transform attributes and
// CSS transforms; filled shapes inside their outline, stroked ones on the
// stroke), text on its glyphs, the HTML element inside a foreign object,
// and the root where no shape is; hover styles follow. A resize of the root writes its size back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "svg/htsvg.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

class SVGMouse : public testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtSVGUnit()}); }
  void Page(const std::string& Svg) {
    Doc = test::LoadPage("<html><head><style>body{margin:0} svg{display:block}</style></head><body>" + Svg +
                         "</body></html>");
    test::PaintPage(*Doc, 400, 300);
  }
  std::string HitAt(int X, int Y) {
    Doc->MouseMove(X, Y, 0);
    TElement* t = Doc->Mouse.Event.Target;
    return t ? WideToUtf8(t->GetId()) : "";
  }
  std::unique_ptr<THtDocument> Doc;
};

TEST_F(SVGMouse, ShapesUnderThePointAreTargets) {
  // The viewBox halves user space: user (x, y) lies at page (2x, 2y).
  Page("<svg id=root width=400 height=300 viewBox='0 0 200 150'>"
       "<style>#c:hover{fill:#ff0000}</style>"
       "<circle id=c cx=30 cy=30 r=20 fill=#0000ff />"
       "<rect id=ring x=80 y=10 width=40 height=40 fill=none stroke=black stroke-width=4 />"
       "<g transform='translate(0 60)'><rect id=moved x=10 y=10 width=20 height=20 /></g>"
       "<rect id=css x=0 y=0 width=20 height=20 style='transform:translate(150px,10px)' />"
       "<foreignObject id=fo x=10 y=100 width=180 height=40>"
       "<p id=para style='margin:0;font:10px sans-serif'>Some text</p></foreignObject>"
       "</svg>");
  EXPECT_EQ(HitAt(60, 60), "c");       // the centre of the circle
  EXPECT_EQ(HitAt(15, 15), "root");    // inside its box, outside the circle
  EXPECT_EQ(HitAt(162, 62), "ring");   // on the stroke
  EXPECT_EQ(HitAt(200, 60), "root");   // inside the unfilled ring
  EXPECT_EQ(HitAt(40, 160), "moved");  // user (20, 80): the group's translation
  EXPECT_EQ(HitAt(20, 20), "root");    // where the moved rectangle would be without it
  EXPECT_EQ(HitAt(320, 40), "css");    // user (160, 20): the CSS translation
  EXPECT_EQ(HitAt(30, 206), "para");   // the paragraph's line in the foreign object
  EXPECT_EQ(HitAt(300, 270), "fo");    // the object's box below its content

  // Hover reaches the shape and repaints it with the hover style.
  HitAt(60, 60);
  EXPECT_TRUE(Doc->GetElementById(nullptr, u"c")->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcHover));
  const QImage hovered = test::PaintPage(*Doc, 400, 300);
  EXPECT_EQ(hovered.pixel(60, 60), 0xFFFF0000u);
}

TEST_F(SVGMouse, TextIsATargetOnItsGlyphs) {
  // Liberation Sans: ascent about 0.9 em, descent about 0.2 em; "centred"
  // at 10 about 33 wide. The viewBox halves user space.
  Page("<svg id=root width=400 height=300 viewBox='0 0 200 150' font-family='Liberation Sans'>"
       "<text id=t x=10 y=40 font-size=20>Hel<tspan id=span fill=red>lo</tspan></text>"
       "<text id=mid x=150 y=80 font-size=10 text-anchor=middle>centred</text>"
       "<g transform='translate(0 100)'><text id=moved x=10 y=20 font-size=10>moved</text></g>"
       "<text id=hidden x=100 y=20 font-size=10 visibility=hidden>hidden</text>"
       "</svg>");
  EXPECT_EQ(HitAt(30, 70), "t");        // user (15, 35): on "H"
  EXPECT_EQ(HitAt(90, 70), "t");        // user (45, 35): on the span's letters
  EXPECT_EQ(HitAt(30, 100), "root");    // below the descent
  EXPECT_EQ(HitAt(300, 156), "mid");    // the anchored text's middle
  EXPECT_EQ(HitAt(272, 156), "mid");    // left of x, on its first letters
  EXPECT_EQ(HitAt(340, 156), "root");   // beyond its end (about 36 user units wide)
  EXPECT_EQ(HitAt(30, 236), "moved");   // user (15, 118): the group's translation
  EXPECT_EQ(HitAt(30, 36), "root");     // where it would lie without it
  EXPECT_EQ(HitAt(210, 36), "root");    // hidden text is no target
}

TEST_F(SVGMouse, ClicksAndPointQueriesReachTheShape) {
  Page("<svg id=root width=200 height=100><circle id=c cx=50 cy=50 r=30 fill=blue />"
       "<rect id=r x=120 y=20 width=40 height=40 fill=green /></svg>");
  std::vector<std::string> events;
  Doc->OnElementEvent = [&](const THtElementEvent& E) {
    if (E.Name != "mousemove") events.push_back(E.Name + ":" + (E.Element ? WideToUtf8(E.Element->GetId()) : ""));
  };
  Doc->MouseButton(50, 50, true, HtShift::ssLeft);
  Doc->MouseButton(50, 50, false, HtShift::ssLeft);
  EXPECT_NE(std::find(events.begin(), events.end(), "click:c"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "click:r"), events.end());
  // The elements under a point list the shape above the root.
  const std::vector<TElement*> under = Doc->GetElementsAtPoint(140, 40);
  ASSERT_FALSE(under.empty());
  EXPECT_EQ(WideToUtf8(under.front()->GetId()), "r");
}

TEST_F(SVGMouse, ResizeWritesTheSizeAttributes) {
  Page("<svg id=root width=100 height=50 viewBox='0 0 10 5'><rect width=10 height=5 /></svg>");
  auto* root = dynamic_cast<TSVGElement*>(Doc->GetElementById(nullptr, u"root"));
  ASSERT_NE(root, nullptr);
  Doc->ActiveElement = root;
  Doc->ResizeWidth = 160;
  Doc->ResizeHeight = 80;
  root->CommitResize();
  EXPECT_EQ(WideToUtf8(WString(WStringView(root->GetAttribute(u"width")))), "160");
  EXPECT_EQ(WideToUtf8(WString(WStringView(root->GetAttribute(u"height")))), "80");
  EXPECT_NE(WideToUtf8(WString(WStringView(root->GetStyleAttr()))).find("width:160px"), std::string::npos);
}

}  // namespace
}  // namespace ht
