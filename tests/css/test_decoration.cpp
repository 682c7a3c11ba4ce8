// Decoration readers of the computed style: borders, outlines and corner
// radii; backgrounds and gradients; shadows and transforms.
#include <gtest/gtest.h>

#include "computed_test_util.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_style.h"

namespace ht {
namespace {

using LS = TLineStyle;
using GD = TGradientDirection;

// Builds one element per declaration string and checks what the decoration readers make of it:
// borders, outlines, radii, backgrounds, gradients, shadows and transforms. Styled adds the
// element under a shared root, and Style hands out just its computed style. Tree owns the nodes,
// so references from earlier calls stay usable while later calls add more elements. Many cases are
// read with shorthands as written, and some also taken apart, since the readers have to cope with
// both. Where a result depends on layout, the test sets the node's sizes by hand before reading.
class CSSDecorationTest : public csstest::TPropertyTableTest {
 protected:
  // A new child of the root styled by Declarations; Expanded false keeps
  // shorthands as written, as a sheet that is not expanded would hand them
  // over.
  TComputedTestNode* Styled(std::u16string_view Declarations, bool Expanded = true) {
    // The root is made on the first call and serves all later elements of the test.
    if (!Tree.Root) Tree.Add(nullptr, u"body", u"display: block");
    // Added without declarations, because the Expanded choice is passed to Fill in the next step.
    TComputedTestNode* node = Tree.Add(Tree.Root.get(), u"div", u"");
    Tree.Fill(*node->Style, Declarations, Expanded);
    // Fill only brings in the values; the flags are derived from them and have to be updated
    // afterwards.
    node->Style->UpdateSummaryFlags();
    return node;
  }
  TBaseElementStyle& Style(std::u16string_view Declarations, bool Expanded = true) {
    return *Styled(Declarations, Expanded)->Style;
  }
  csstest::TStyledTree Tree;
};

float Px(TMeasure M) { return M.ToPixels(); }

TEST_F(CSSDecorationTest, BorderSides) {
  // Styles and Widths run top, right, bottom, left.
  struct Case {
    const char16_t* Css;
    bool Expanded;
    LS Styles[4];
    float Widths[4];
  };
  // A style without a width gives the medium 3 px, and a side without a visible style has width 0
  // whatever was declared: "border-width: 2px" alone gives four zeros, and so does hidden. With
  // three values the second serves right and left, so "solid dashed dotted" ends in dashed on the
  // left.
  const Case cases[] = {
      {u"border: solid", true, {LS::lsSolid, LS::lsSolid, LS::lsSolid, LS::lsSolid}, {3, 3, 3, 3}},
      {u"border: solid", false, {LS::lsSolid, LS::lsSolid, LS::lsSolid, LS::lsSolid}, {3, 3, 3, 3}},
      {u"border: none", false, {LS::lsNone, LS::lsNone, LS::lsNone, LS::lsNone}, {0, 0, 0, 0}},
      {u"border: thick solid", false, {LS::lsSolid, LS::lsSolid, LS::lsSolid, LS::lsSolid}, {5, 5, 5, 5}},
      {u"border: thin dotted", false, {LS::lsDotted, LS::lsDotted, LS::lsDotted, LS::lsDotted}, {1, 1, 1, 1}},
      {u"border-style: solid dashed dotted", false, {LS::lsSolid, LS::lsDashed, LS::lsDotted, LS::lsDashed},
       {3, 3, 3, 3}},
      {u"border-style: solid dashed dotted", true, {LS::lsSolid, LS::lsDashed, LS::lsDotted, LS::lsDashed},
       {3, 3, 3, 3}},
      {u"border-width: 2px", true, {LS::lsNone, LS::lsNone, LS::lsNone, LS::lsNone}, {0, 0, 0, 0}},
      {u"border-top: 2px solid red", false, {LS::lsSolid, LS::lsNone, LS::lsNone, LS::lsNone}, {2, 0, 0, 0}},
      {u"border-left: 4px double; border-top-style: hidden", true, {LS::lsHidden, LS::lsNone, LS::lsNone, LS::lsDouble},
       {0, 0, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Css) + (c.Expanded ? " (expanded)" : " (as written)"));
    TBaseElementStyle& s = Style(c.Css, c.Expanded);
    const LS styles[4] = {s.GetBorderTopStyle(), s.GetBorderRightStyle(), s.GetBorderBottomStyle(),
                          s.GetBorderLeftStyle()};
    const float widths[4] = {s.GetBorderTopWidth(), s.GetBorderRightWidth(), s.GetBorderBottomWidth(),
                             s.GetBorderLeftWidth()};
    // Every width is read twice, as a number and as a measure, and both readers must agree.
    TMeasure m[4];
    s.GetBorderTopWidthMeasure(m[0]);
    s.GetBorderRightWidthMeasure(m[1]);
    s.GetBorderBottomWidthMeasure(m[2]);
    s.GetBorderLeftWidthMeasure(m[3]);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(styles[i], c.Styles[i]) << "side " << i;
      EXPECT_FLOAT_EQ(widths[i], c.Widths[i]) << "side " << i;
      EXPECT_FLOAT_EQ(Px(m[i]), c.Widths[i]) << "side " << i;
    }
  }
}

TEST_F(CSSDecorationTest, BorderColoursAndUniformity) {
  TBaseElementStyle& top = Style(u"border-top: 2px solid red", false);
  // The ids of one side: its shorthand, its colour and its style, in the order GetBorderSideColor
  // takes them.
  constexpr uint8_t kTop[] = {cssprop::BorderTop, cssprop::BorderTopColor, cssprop::BorderTopStyle};
  constexpr uint8_t kRight[] = {cssprop::BorderRight, cssprop::BorderRightColor, cssprop::BorderRightStyle};
  EXPECT_EQ(top.GetBorderSideColor(kTop[0], kTop[1], kTop[2]), 0xFFFF0000u);
  EXPECT_EQ(top.GetBorderSideColor(kRight[0], kRight[1], kRight[2]), 0u);  // nothing given for the right side
  // "thick" is a name just like a colour, and ReadColor returns true even for names it does not
  // know. The reader has to go on to "red" instead of stopping at the width.
  EXPECT_EQ(Style(u"border-top: thick solid red", false).GetBorderSideColor(kTop[0], kTop[1], kTop[2]), 0xFFFF0000u);
  EXPECT_EQ(Style(u"outline: thick solid red", false).GetOutlineColor(), 0xFFFF0000u);
  TBaseElementStyle& both = Style(u"border-top: 2px solid red; border-color: blue", false);
  EXPECT_EQ(both.GetBorderSideColor(kTop[0], kTop[1], kTop[2]), 0xFF0000FFu);  // the later declaration has priority
  // A style-only side gets the element's default border colour.
  TBaseElementStyle& plain = Style(u"border-top-style: solid");
  EXPECT_EQ(plain.GetBorderSideColor(kTop[0], kTop[1], kTop[2]), 0xFF808080u);

  EXPECT_TRUE(Style(u"border: 1px solid red").HasUniformBorder());
  // One side that differs in width alone is enough to end uniformity.
  EXPECT_FALSE(Style(u"border: 1px solid red; border-left-width: 2px").HasUniformBorder());
  EXPECT_TRUE(Style(u"border: 1px solid").HasBorder());
  EXPECT_FALSE(Style(u"border: none").HasBorder());
  EXPECT_TRUE(Style(u"color: red").HasUniformBorder());  // no border at all
}

TEST_F(CSSDecorationTest, TableCellBorderFromLayout) {
  TComputedTestNode* cell = Styled(u"display: table-cell");
  // No border is declared; the solid top side follows from the node's own BorderTop. The right
  // side has no such width and stays none.
  cell->BorderTop = 1;
  EXPECT_EQ(cell->Style->GetBorderTopStyle(), LS::lsSolid);
  EXPECT_EQ(cell->Style->GetBorderRightStyle(), LS::lsNone);
}

TEST_F(CSSDecorationTest, OutlineAndColumnRule) {
  struct Case {
    const char16_t* Css;
    float Width;
  };
  // Unlike a border, an outline needs no style to have a width: "outline-width: 7px" alone gives
  // 7. The keywords thin, medium and thick stand for 1, 3 and 5 px.
  for (const Case& c : {Case{u"outline: thick", 5}, Case{u"outline: none", 0}, Case{u"outline: 2px solid red", 2},
                        Case{u"outline-width: 7px", 7}, Case{u"color: red", 0}, Case{u"outline-width: thick", 5},
                        Case{u"outline-width: medium", 3}, Case{u"outline-width: thin", 1}}) {
    SCOPED_TRACE(WideToUtf8(c.Css));
    EXPECT_FLOAT_EQ(Style(c.Css, false).GetOutlineWidth(), c.Width);
    // Taken apart into its longhands as the cascade does.
    EXPECT_FLOAT_EQ(Style(c.Css, true).GetOutlineWidth(), c.Width);
  }
  EXPECT_EQ(Style(u"outline: 2px solid red", false).GetOutlineColor(), 0xFFFF0000u);
  TColumnRule rule;
  Style(u"column-rule: 2px dashed #00ff00").GetColumnRule(rule);
  EXPECT_EQ(rule.Style, LS::lsDashed);
  EXPECT_FLOAT_EQ(Px(rule.Width), 2);
  EXPECT_EQ(rule.Colour, 0xFF00FF00u);
}

TEST_F(CSSDecorationTest, CornerRadii) {
  TMeasure h, v;
  // The length before the slash is the horizontal radius, the one after it the vertical.
  TBaseElementStyle& slash = Style(u"border-radius: 5px / 10px", false);
  slash.GetBorderBottomLeftRadius(h, v);
  EXPECT_FLOAT_EQ(Px(h), 5);
  EXPECT_FLOAT_EQ(Px(v), 10);
  // Three values go to top left, then to top right and bottom left together, then to bottom right:
  // 1, 2, 3 and again 2. Without a slash the vertical radius equals the horizontal one.
  TBaseElementStyle& three = Style(u"border-radius: 1px 2px 3px", false);
  three.GetBorderBottomRightRadius(h, v);
  EXPECT_FLOAT_EQ(Px(h), 3);
  EXPECT_FLOAT_EQ(Px(v), 3);
  three.GetBorderBottomLeftRadius(h, v);
  EXPECT_FLOAT_EQ(Px(h), 2);
  three.GetBorderTopRightRadius(h, v);
  EXPECT_FLOAT_EQ(Px(h), 2);
  EXPECT_EQ(three.GetMaxBorderRadius(), 3);
  EXPECT_FALSE(three.IsBorderRadiusEqual(1, 1));
  EXPECT_TRUE(Style(u"border-radius: 4px", false).IsBorderRadiusEqual(4, 4));
  // No declared radius counts as 0 on every corner.
  EXPECT_TRUE(Style(u"color: red").IsBorderRadiusEqual(0, 0));
  // A percentage refers to the element's own content box.
  TComputedTestNode* node = Styled(u"border-top-left-radius: 10%");
  // Each axis has its own base: 10% of the width 200 is 20, 10% of the height 50 is 5.
  node->ContentWidth = 200;
  node->ContentHeight = 50;
  node->Style->GetBorderTopLeftRadius(h, v);
  EXPECT_FLOAT_EQ(Px(h), 20);
  EXPECT_FLOAT_EQ(Px(v), 5);
}

// ---- Backgrounds ---------------------------------------------------------------

TElementBackground& Background(TBaseElementStyle& S) { return S.GetBackground(); }

TEST_F(CSSDecorationTest, BackgroundShorthand) {
  TComputedTestNode* node = Styled(u"background: url(a%20b.png) no-repeat right 10px", false);
  // "right" is kept as a flag and resolves against this width, which is why PositionX gives 200
  // pixels.
  node->ContentWidth = 200;
  TElementBackground& bg = Background(*node->Style);
  // The escape %20 is decoded to a space.
  EXPECT_EQ(bg.ImageURL, u"a b.png");
  EXPECT_TRUE(bg.PositionX.Flags.Contains(TMeasureFlag::mfRight));
  EXPECT_FLOAT_EQ(Px(bg.PositionX), 200);
  EXPECT_FLOAT_EQ(Px(bg.PositionY), 10);
  EXPECT_EQ(bg.Repeat, TBackgroundRepeat::brRepeat);  // left to the painter

  // Percentages stay percentages in the background and are not turned into pixels when it is read.
  TElementBackground& pct = Background(Style(u"background: url(x.png) 50% 25%", false));
  EXPECT_EQ(pct.PositionX.Unit, TMeasureUnit::muPercent);
  EXPECT_FLOAT_EQ(pct.PositionX.Value, 50);
  EXPECT_FLOAT_EQ(pct.PositionY.Value, 25);

  // data: URLs are kept as written; a malformed escape marks its place.
  EXPECT_EQ(Background(Style(u"background-image: url(data:x%20y)")).ImageURL, u"data:x%20y");
  EXPECT_EQ(Background(Style(u"background-image: url(a%zzb.png)")).ImageURL, u"a\uFFFDzb.png");

  // "none" clears the image and leaves the rest.
  TElementBackground& cleared = Background(Style(u"background: url(x.png) fixed", false));
  // The cursor points into the tokens of the value, which live on in the tree's node. They are
  // applied on top of a background that is already filled, so whatever "none" does not reset
  // remains visible.
  TCSSTokenSequence none(Style(u"background: none", false).FindValue(cssprop::Background)->Tokens);
  cleared.SetFromTokens(none);
  EXPECT_TRUE(cleared.ImageURL.empty());
  EXPECT_EQ(cleared.Attachment, TBackgroundAttachment::baFixed);

  // The prefixed function is not read as a gradient, so no stops appear.
  TElementBackground& vendor = Background(Style(u"background: -webkit-linear-gradient(top, red, blue)", false));
  EXPECT_TRUE(vendor.Gradient.Stops.empty());
}

// One gradient text with the direction, angle and stop positions expected from it.
struct GradientCase {
  const char16_t* Css;
  GD Direction;
  float Angle;
  std::vector<float> Positions;  // percent
};

TEST_F(CSSDecorationTest, LinearGradients) {
  // "to right" names the end of the gradient line, a bare "top" its start, so the latter runs to
  // the bottom at 180 degrees. An angle such as 45deg changes only Angle and leaves Direction at
  // gsBottom. Stops without a position are spread evenly: three give 0, 50 and 100, and a single
  // one gives 0.
  const GradientCase cases[] = {
      {u"linear-gradient(to right, red, blue)", GD::gsRight, 90, {0, 100}},
      {u"linear-gradient(top, red, blue)", GD::gsBottom, 180, {0, 100}},
      {u"linear-gradient(45deg, red 10%, blue)", GD::gsBottom, 45, {10, 100}},
      {u"linear-gradient(to top left, red, blue)", GD::gsTopLeft, -45, {0, 100}},
      {u"linear-gradient(left top, red, blue)", GD::gsBottomRight, 135, {0, 100}},
      {u"linear-gradient(red, lime, blue)", GD::gsBottom, 180, {0, 50, 100}},
      {u"linear-gradient(to bottom, red)", GD::gsBottom, 180, {0}},
  };
  for (const GradientCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Css));
    TGradient& g = Background(Style(WString(u"background-image: ") + c.Css)).Gradient;
    EXPECT_EQ(g.GradientKind, 0);
    EXPECT_EQ(g.Direction, c.Direction);
    EXPECT_FLOAT_EQ(g.Angle, c.Angle);
    // Must stop the test on a mismatch, because the loop below indexes Stops by the expected
    // count.
    ASSERT_EQ(g.Stops.size(), c.Positions.size());
    for (size_t i = 0; i < c.Positions.size(); ++i) {
      EXPECT_EQ(g.Stops[i].Position.Unit, TMeasureUnit::muPercent);
      EXPECT_FLOAT_EQ(g.Stops[i].Position.Value, c.Positions[i]);
    }
  }
  // The commas inside rgb() belong to the colour and must not start new stops.
  TGradient& g = Background(Style(u"background-image: linear-gradient(to right, red, rgb(0, 0, 255))")).Gradient;
  ASSERT_EQ(g.Stops.size(), 2u);
  EXPECT_EQ(g.Stops[0].Colour, 0xFFFF0000u);
  EXPECT_EQ(g.Stops[1].Colour, 0xFF0000FFu);
}

TEST_F(CSSDecorationTest, RadialGradientsAndCopies) {
  TGradient& at = Background(Style(u"background-image: radial-gradient(circle at 30% 40%, white, black)")).Gradient;
  // Radial gradients have kind 1, the linear ones above 0.
  EXPECT_EQ(at.GradientKind, 1);
  EXPECT_FLOAT_EQ(at.CenterX.Value, 30);
  EXPECT_FLOAT_EQ(at.CenterY.Value, 40);
  ASSERT_EQ(at.Stops.size(), 2u);
  EXPECT_EQ(at.Stops[1].Colour, 0xFF000000u);
  // A shape without "at" leaves the centre at 50% on both axes.
  TGradient& plain = Background(Style(u"background-image: radial-gradient(circle, white, black)")).Gradient;
  EXPECT_FLOAT_EQ(plain.CenterX.Value, 50);
  EXPECT_FLOAT_EQ(plain.CenterY.Value, 50);
  EXPECT_EQ(plain.Stops.size(), 2u);
  // Without shape or centre the list starts with the first stop.
  for (const char16_t* css : {u"radial-gradient(red, blue)", u"radial-gradient(#f00, blue)"}) {
    TGradient& bare = Background(Style(WString(u"background-image: ") + css)).Gradient;
    ASSERT_EQ(bare.Stops.size(), 2u) << WideToUtf8(css);
    EXPECT_EQ(bare.Stops[0].Colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(bare.CenterX.Value, 50);
  }

  TElementBackground& source = Background(Style(u"background: url(x.png) 10px 20px radial-gradient(circle, red, blue)", false));
  // Set by hand to act as a source that was already loaded. Assign takes over what was declared
  // but not this, so the copy starts out as not loaded.
  source.LoadedURL = u"x.png";
  TElementBackground copy;
  copy.Assign(source);
  EXPECT_EQ(copy.ImageURL, u"x.png");
  EXPECT_TRUE(copy.LoadedURL.empty());
  EXPECT_EQ(copy.Gradient.Stops.size(), 2u);
  EXPECT_FLOAT_EQ(Px(copy.PositionY), 20);
}

// ---- Shadows and transforms ------------------------------------------------------

TEST_F(CSSDecorationTest, Shadows) {
  // The same object is filled again and again, so the reader must clear what the previous call
  // left: after several full shadows, "2px red" still has to end up empty.
  TShadow s;
  Style(u"box-shadow: 2px 3px 4px red").GetBoxShadow(s);
  EXPECT_FLOAT_EQ(Px(s.OffsetX), 2);
  EXPECT_FLOAT_EQ(Px(s.OffsetY), 3);
  EXPECT_FLOAT_EQ(Px(s.Blur), 4);
  EXPECT_EQ(s.Colour, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(s.Strength, 1);
  EXPECT_FALSE(s.IsEmpty());

  // The fourth length is the spread; it must not keep the reader from finding the colour behind
  // it.
  Style(u"box-shadow: inset 1px 1px 1px 2px black").GetBoxShadow(s);
  EXPECT_TRUE(s.Inset);
  EXPECT_EQ(s.Colour, 0xFF000000u);

  // Without a blur the shadow has sharp edges; the colour and "inset" may
  // come after the lengths.
  TBaseElementStyle& two = Style(u"box-shadow: 2px 2px red");
  two.GetBoxShadow(s);
  EXPECT_FALSE(s.IsEmpty());
  // A blur of 0 does not make a shadow empty, as the offsets are there.
  EXPECT_FLOAT_EQ(Px(s.Blur), 0);
  EXPECT_EQ(s.Colour, 0xFFFF0000u);
  EXPECT_FALSE(two.IsBoxShadowNone());
  Style(u"box-shadow: 1px 1px 3px 2px blue inset").GetBoxShadow(s);
  EXPECT_TRUE(s.Inset);
  EXPECT_FLOAT_EQ(Px(s.Blur), 3);
  EXPECT_EQ(s.Colour, 0xFF0000FFu);
  Style(u"box-shadow: 2px red").GetBoxShadow(s);
  EXPECT_TRUE(s.IsEmpty());  // one offset is not a shadow
  EXPECT_TRUE(Style(u"color: red").IsBoxShadowNone());

  // The colour may stand before or after the lengths, and both spellings must give the same
  // shadow.
  TShadow a, b;
  Style(u"text-shadow: red 1px 1px 2px").GetTextShadow(a);
  Style(u"text-shadow: 1px 1px 2px red").GetTextShadow(b);
  for (TShadow* t : {&a, &b}) {
    EXPECT_EQ(t->Colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(Px(t->Blur), 2);
    EXPECT_FLOAT_EQ(t->Strength, 1);
  }
  // Text shadows come from the nearest element that declares one.
  csstest::TStyledTree tree;
  TComputedTestNode* root = tree.Add(nullptr, u"div", u"text-shadow: 1px 1px 2px blue");
  TComputedTestNode* child = tree.Add(root, u"span", u"color: red");
  // Still red from the loop above, so blue proves that the parent's value was read.
  child->Style->GetTextShadow(a);
  EXPECT_EQ(a.Colour, 0xFF0000FFu);
  EXPECT_FALSE(child->Style->IsTextShadowNone());
}

TEST_F(CSSDecorationTest, Transforms) {
  TTransform t;
  Style(u"transform: translate(10px)").GetTransform(t, false);
  ASSERT_EQ(t.Items.size(), 1u);
  EXPECT_EQ(t.Items[0].Kind, TTransformType::ttTranslate);
  // translate() with one argument gets a second one of 0, so both axes can be read without a check
  // on the count.
  ASSERT_EQ(t.Items[0].Args.size(), 2u);
  EXPECT_FLOAT_EQ(Px(t.Items[0].Args[0]), 10);
  EXPECT_FLOAT_EQ(Px(t.Items[0].Args[1]), 0);
  EXPECT_TRUE(t.OriginX.Flags.Contains(TMeasureFlag::mfCenter));

  Style(u"transform: scale(2)").GetTransform(t, false);
  ASSERT_EQ(t.Items.size(), 1u);
  // The single factor of scale(2) counts for both axes.
  EXPECT_FLOAT_EQ(t.GetScaleX(false)->Value, 2);
  EXPECT_FLOAT_EQ(t.GetScaleY(false)->Value, 2);

  TComputedTestNode* node = Styled(u"transform: rotate(45deg) translateX(50%); transform-origin: top left");
  // The box is 120 wide including margins of 10 on each side, so the border box is 120 - 10 - 10 =
  // 100 and 50% of it is 50.
  node->BoxRect = {0, 0, 120, 40};
  node->MarginLeft = node->MarginRight = 10;
  node->Style->GetTransform(t, false);
  ASSERT_EQ(t.Items.size(), 2u);
  EXPECT_FLOAT_EQ(t.GetRotate(false)->Value, 45);
  TMeasure* x = t.GetTranslateX(false);
  ASSERT_NE(x, nullptr);
  EXPECT_FLOAT_EQ(x->ToPixels(), 50);  // half of the 100 px border box
  // translateX() has no vertical part, so the reader gives null here, and callers must check
  // before using the result.
  EXPECT_EQ(t.GetTranslateY(false), nullptr);
  // Each keyword finds its own axis, although "top" is written before "left".
  EXPECT_TRUE(t.OriginY.Flags.Contains(TMeasureFlag::mfTop));
  EXPECT_TRUE(t.OriginX.Flags.Contains(TMeasureFlag::mfLeft));

  // A running component transition makes its own item.
  TBaseElementStyle& plain = Style(u"color: red");
  // Made by hand on an element without any transform declaration, so the item read below can come
  // only from the transition.
  auto& tr = plain.Transitions.emplace_back(std::make_unique<TCSSTransition>());
  tr->Name = u"transform.x";
  tr->Number = 30;
  tr->Running = true;
  EXPECT_TRUE(plain.HasTransform());
  // With true running transitions take part: 30 on "transform.x" becomes a translateX of 30 px.
  // With false just the declarations count, and the list is emptied again.
  plain.GetTransform(t, true);
  ASSERT_EQ(t.Items.size(), 1u);
  EXPECT_EQ(t.Items[0].Kind, TTransformType::ttTranslateX);
  EXPECT_FLOAT_EQ(Px(t.Items[0].Args[0]), 30);
  plain.GetTransform(t, false);
  EXPECT_TRUE(t.Items.empty());
}

}  // namespace
}  // namespace ht
