// The computed style per element of a small document: dedicated fields,
// readers with their defaults and inheritance, summary flags, the reader
// traps of shorthands, change detection and the transition shorthands.
#include <gtest/gtest.h>

#include "computed_test_util.h"
#include "css/htmlcss_style.h"

namespace ht {
namespace {

class CSSComputedTest : public csstest::TPropertyTableTest {
 protected:
  csstest::TStyledTree Tree;
};

float Pixels(TMeasure M) { return M.ToPixels(); }

TEST_F(CSSComputedTest, SmallDocumentPerElement) {
  auto* html = Tree.Add(nullptr, u"html", u"display:block;font-family:Segoe UI, sans-serif;color:#102030");
  auto* body = Tree.Add(html, u"body", u"display:block;margin:8px;font:bold 12px/1.5 Arial;direction:rtl");
  auto* div = Tree.Add(body, u"div", u"display:block;position:relative;padding:1px 2px 3px;text-align:start;"
                                     u"font-size:2em;color:inherit;background-color:transparent");
  auto* span = Tree.Add(div, u"span", u"line-height:1;color:red;text-align:end;direction:ltr;"
                                      u"border:1px solid;background-color:red");
  div->ContentWidth = 300;

  EXPECT_EQ(html->Style->Display, TDisplayStyle::dsBlock);
  EXPECT_EQ(span->Style->Display, TDisplayStyle::dsInline);  // initial value
  EXPECT_EQ(div->Style->Position, TElementPosition::epRelative);
  EXPECT_EQ(body->Style->Position, TElementPosition::epStatic);

  // Font sizes: the root's own, a font shorthand, em of the parent, inherited.
  EXPECT_FLOAT_EQ(html->Style->FontSize, 16);
  EXPECT_FLOAT_EQ(body->Style->FontSize, 12);
  EXPECT_FLOAT_EQ(div->Style->FontSize, 24);
  EXPECT_FLOAT_EQ(span->Style->FontSize, 24);

  // Line heights: the factor of the font shorthand reaches descendants; a
  // small factor on an inline element is raised to normal.
  TMeasure m;
  div->Style->GetLineHeightMeasure(m);
  EXPECT_EQ(m.Unit, TMeasureUnit::muNone);
  EXPECT_FLOAT_EQ(m.Value, 1.5f);
  EXPECT_FLOAT_EQ(Pixels(m), 36);
  span->Style->GetLineHeightMeasure(m);
  EXPECT_FLOAT_EQ(m.Value, 1.2f);
  html->Style->GetLineHeightMeasure(m);
  EXPECT_FLOAT_EQ(m.Value, 1.2f);  // nothing declared: normal

  // First family: the font shorthand of body wins over the root's list.
  std::string family;
  html->Style->GetFontFamily(family);
  EXPECT_EQ(family, "Segoe UI");
  span->Style->GetFontFamily(family);
  EXPECT_EQ(family, "Arial");
  EXPECT_EQ(div->Style->FontBits & 1, 1);  // bold inherited through InheritFrom

  // Colours: declared, inherited through an inherit chain, default.
  EXPECT_EQ(html->Style->GetColor(), 0xFF102030u);
  EXPECT_EQ(div->Style->GetColor(), 0xFF102030u);
  EXPECT_EQ(span->Style->GetColor(), 0xFFFF0000u);
  EXPECT_EQ(span->Style->GetTextDecorationColor(), 0xFFFF0000u);

  // Margins from the expanded shorthand; paddings by the box rule.
  EXPECT_FLOAT_EQ(body->Style->GetMarginLeft(), 8);
  EXPECT_FLOAT_EQ(body->Style->GetMarginBottom(), 8);
  EXPECT_FLOAT_EQ(div->Style->GetMarginTop(), 0);
  EXPECT_FLOAT_EQ(div->Style->GetPaddingTop(), 1);
  EXPECT_FLOAT_EQ(div->Style->GetPaddingRight(), 2);
  EXPECT_FLOAT_EQ(div->Style->GetPaddingBottom(), 3);
  EXPECT_FLOAT_EQ(div->Style->GetPaddingLeft(), 2);

  // text-align start/end resolved by the element's own direction.
  EXPECT_EQ(div->Style->Direction, TCSSDirection::cdRTL);  // inherited
  EXPECT_EQ(div->Style->GetTextAlignment(), THAlign::thRight);
  EXPECT_EQ(span->Style->GetTextAlignment(), THAlign::thRight);
  EXPECT_EQ(html->Style->GetTextAlignment(), THAlign::thLeft);

  // Summary flags.
  EXPECT_EQ(body->Style->SummaryFlags, 2);
  EXPECT_EQ(div->Style->SummaryFlags, 4);
  EXPECT_EQ(span->Style->SummaryFlags, 1 | 8);
  EXPECT_TRUE(span->Style->HasBackgroundColor());
  EXPECT_FALSE(div->Style->HasBackgroundColor());

  // Containing blocks: the nearest non-inline ancestor.
  EXPECT_EQ(span->ContainingBlock, div);
  EXPECT_EQ(div->ContainingBlock, body);
}

TEST_F(CSSComputedTest, DefaultsAndInheritedKeywords) {
  auto* root = Tree.Add(nullptr, u"html", u"list-style-type:lower-roman;cursor:pointer;flex-grow:2");
  auto* child = Tree.Add(root, u"ul", u"overflow:hidden;overflow-x:scroll;page:even;column-count:3");
  EXPECT_EQ(child->Style->GetListStyleType(), TListStyleType::lstLowerRoman);
  EXPECT_EQ(child->Style->GetCursor(), TCSSCursor::ecPointer);
  EXPECT_EQ(child->Style->GetTextTransform(), TCSSTextTransform::cttNone);
  EXPECT_EQ(child->Style->GetAlignSelf(), TCSSAlignItems::aiInherit);
  EXPECT_FLOAT_EQ(root->Style->GetFlexGrow(), 2);
  EXPECT_FLOAT_EQ(child->Style->GetFlexGrow(), 0);  // not inherited
  EXPECT_FLOAT_EQ(child->Style->GetFlexShrink(), 1);
  EXPECT_FLOAT_EQ(child->Style->GetOpacity(), 1);
  EXPECT_EQ(child->Style->GetColumnCount(), 3);
  EXPECT_EQ(child->Style->GetPageSelector(), -9993);
  EXPECT_EQ(child->Style->GetOverflowY(), TElementOverflow::eoHidden);
  TMeasure gap;
  child->Style->GetColumnGapMeasure(gap);
  EXPECT_EQ(gap.Unit, TMeasureUnit::muEM);
  EXPECT_FLOAT_EQ(gap.Value, 1);
  EXPECT_TRUE(child->IsFormattingContextRoot());
}

TEST_F(CSSComputedTest, ShorthandsAsWrittenAndTheReaderTraps) {
  auto* node = Tree.Add(nullptr, u"div", u"");
  node->ContentWidth = 100;
  Tree.Fill(*node->Style, u"padding:5px;width:auto;margin-left:auto;overflow:hidden;overflow-x:scroll", false);
  TMeasure m;
  node->Style->GetPaddingLeftMeasure(m);
  EXPECT_FLOAT_EQ(Pixels(m), 5);
  node->Style->GetPaddingBottomMeasure(m);
  EXPECT_FLOAT_EQ(Pixels(m), 5);
  // The pixel readers only look at longhands.
  EXPECT_FLOAT_EQ(node->Style->GetPaddingLeft(), 0);
  // An auto length is no value, but an auto margin is.
  EXPECT_FALSE(node->Style->Present.test(cssprop::Width));
  EXPECT_TRUE(node->Style->Present.test(cssprop::MarginLeft));
  node->Style->GetWidthMeasure(m);
  EXPECT_TRUE(m.IsAuto());
  // The first of overflow and overflow-x in priority order decides; the
  // later declaration of the rule has the higher priority.
  EXPECT_EQ(node->Style->GetOverflowX(), TElementOverflow::eoScroll);
  Tree.Fill(*node->Style, u"overflow-x:scroll;overflow:hidden", false);
  EXPECT_EQ(node->Style->GetOverflowX(), TElementOverflow::eoHidden);
  // Two declarations of one property: the later one is kept.
  Tree.Fill(*node->Style, u"width:10px;width:20%", false);
  ASSERT_EQ(node->Style->Values.size(), 1u);
  node->Style->GetWidthMeasure(m);
  EXPECT_EQ(m.Unit, TMeasureUnit::muPercent);
}

TEST_F(CSSComputedTest, ApplyValueFields) {
  auto* node = Tree.Add(nullptr, u"div",
                        u"z-index:2e9;zoom:150%;font-weight:200;font-style:italic;text-decoration:underline;"
                        u"clear:both;white-space:pre;visibility:hidden;word-break:break-all;counter-reset:c 4");
  const TBaseElementStyle& s = *node->Style;
  EXPECT_EQ(s.ZIndex, 100000000);
  EXPECT_FLOAT_EQ(s.Zoom, 1.5f);
  EXPECT_EQ(s.FontBits, 2 | 4 | 32);
  EXPECT_EQ(s.Clear, 3);
  EXPECT_EQ(s.WhiteSpace, TWhiteSpace::wsPre);
  EXPECT_EQ(s.Visibility, TCSSVisibility::cvHidden);
  EXPECT_EQ(s.WordBreak, TCSSWordBreak::wbBreakAll);
  ASSERT_EQ(node->Counters().size(), 1u);
  EXPECT_EQ(node->Counters()[0].Value, 4);
  Tree.Restyle(node, u"zoom:2;font-weight:bold;text-decoration:none");
  EXPECT_FLOAT_EQ(s.Zoom, 2);
  EXPECT_EQ(s.FontBits, 1);
}

TEST_F(CSSComputedTest, DetectChanges) {
  auto* root = Tree.Add(nullptr, u"div", u"");
  auto* node = Tree.Add(root, u"p", u"width:10px;color:red;margin-top:1px");
  struct TCase {
    const char16_t* Next;
    bool Result, NeedsLayout, Changed;
  } cases[] = {
      {u"width:10px;color:red;margin-top:1px", false, false, false},
      {u"width:20px;color:red;margin-top:1px", true, true, true},
      {u"width:10px;color:blue;margin-top:1px", true, false, true},
      {u"width:10px;color:red", true, true, true},  // a property went away
  };
  for (const TCase& c : cases) {
    Tree.Restyle(node, u"width:10px;color:red;margin-top:1px");
    Tree.Restyle(node, c.Next);
    bool needsLayout = false, changed = false;
    EXPECT_EQ(node->Style->DetectChanges(needsLayout, changed), c.Result);
    EXPECT_EQ(needsLayout, c.NeedsLayout);
    EXPECT_EQ(changed, c.Changed);
  }
  // No declarations left, cache entries needing no layout: changed only.
  Tree.Restyle(node, u"color:red");
  Tree.Restyle(node, u"");
  bool needsLayout = false, changed = false;
  EXPECT_FALSE(node->Style->DetectChanges(needsLayout, changed));
  EXPECT_TRUE(changed);
  EXPECT_FALSE(needsLayout);
}

TEST_F(CSSComputedTest, TransitionsAndAnimation) {
  auto* node = Tree.Add(nullptr, u"div",
                        u"transition:width 1s, height 500ms ease-in 2s, width 3s, background 4s, opacity 200s");
  const auto& list = node->Style->Transitions;
  ASSERT_EQ(list.size(), 5u);
  const TCSSTransition* width = node->Style->FindTransition(u"width");
  ASSERT_TRUE(width && width->PropRec);
  EXPECT_EQ(width->Duration, 1000);
  EXPECT_EQ(width->Delay, -1);
  EXPECT_EQ(width->Timing, TCSSTiming::tmEase);
  const TCSSTransition* height = node->Style->FindTransition(u"height");
  ASSERT_TRUE(height);
  EXPECT_EQ(height->Duration, 500);
  EXPECT_EQ(height->Timing, TCSSTiming::tmEaseIn);
  EXPECT_EQ(height->Delay, 2000);
  ASSERT_TRUE(node->Style->FindTransition(u"background-color"));
  const TCSSTransition* image = node->Style->FindTransition(u"background-image");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->PropRec, nullptr);
  EXPECT_EQ(node->Style->FindTransition(u"opacity")->Duration, 100000);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1]->Name, list[i]->Name);

  // A running transition replaces the declared value for the readers.
  auto* animated = Tree.Add(nullptr, u"div", u"transition:opacity 1s;opacity:0.5;transition-duration:2s");
  TCSSTransition* opacity = animated->Style->FindTransition(u"opacity");
  ASSERT_TRUE(opacity);
  EXPECT_EQ(opacity->Duration, 2000);
  EXPECT_FLOAT_EQ(animated->Style->GetOpacity(), 0.5f);
  opacity->Running = true;
  opacity->Number = 0.25f;
  EXPECT_FLOAT_EQ(animated->Style->GetOpacity(), 0.25f);

  auto* spin = Tree.Add(nullptr, u"div", u"animation:spin 2s linear infinite");
  ASSERT_TRUE(spin->Style->Animation);
  EXPECT_EQ(spin->Style->Animation->Name, u"spin");
  EXPECT_EQ(spin->Style->Animation->Duration, 2000);
  EXPECT_EQ(spin->Style->Animation->Timing, TCSSTiming::tmLinear);
  EXPECT_EQ(spin->Style->Animation->Iterations, -1);
  EXPECT_TRUE(spin->Style->Animation->Running);
  auto* delayed = Tree.Add(nullptr, u"div", u"animation:spin 2s 500ms");
  EXPECT_EQ(delayed->Style->Animation->Timing, TCSSTiming::tmEase);
  EXPECT_EQ(delayed->Style->Animation->Delay, 500);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST_F(CSSComputedTest, FontEdgeCases) {
  auto* root = Tree.Add(nullptr, u"div", u"font-size:inherit;font-family:Georgia;line-height:150%");
  auto* mid = Tree.Add(root, u"div", u"display:block;font-family:inherit;font-size:20px");
  auto* span = Tree.Add(mid, u"span", u"line-height:1");
  EXPECT_FLOAT_EQ(root->Style->FontSize, 16);  // its own measure: no parent to ask
  std::string family;
  mid->Style->GetFontFamily(family);
  EXPECT_EQ(family, "Arial");  // inherit on the nearest declaration: the default
  // A percentage declared on an ancestor resolves against the reader's size.
  TMeasure m;
  mid->Style->GetLineHeightMeasure(m);
  EXPECT_FLOAT_EQ(m.ToPixels(), 30);
  span->Style->GetLineHeightMeasure(m);
  EXPECT_FLOAT_EQ(m.Value, 1.2f);
  span->Quirks = true;
  span->Style->GetLineHeightMeasure(m);
  EXPECT_FLOAT_EQ(m.Value, 1);
}

TEST_F(CSSComputedTest, PseudoClassStateInvalidates) {
  auto* root = Tree.Add(nullptr, u"div", u"");
  auto* child = Tree.Add(root, u"a", u"");
  root->Flags |= NodeFlagMask(nfStyleCalculated);
  child->Flags |= NodeFlagMask(nfStyleCalculated);
  EXPECT_FALSE(child->Style->SetPseudoClassState(TCSSPseudoClass::pcHover, false));
  EXPECT_TRUE(root->HasFlag(nfStyleCalculated));
  EXPECT_TRUE(child->Style->SetPseudoClassState(TCSSPseudoClass::pcHover, true));
  EXPECT_FALSE(root->HasFlag(nfStyleCalculated));
  EXPECT_FALSE(child->HasFlag(nfStyleCalculated));
}

}  // namespace
}  // namespace ht
