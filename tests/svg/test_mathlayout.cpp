// Layout of formulas with fonts of fixed proportions (ascent 0.8, line
// height 1.2 of the size, 0.5 of the size per character).
#include <gtest/gtest.h>

#include "canvas/htcanvas_fonts.h"
#include "svg/htmathml.h"
#include "tests/svg/math_test_util.h"

namespace ht {
namespace {

using test::FindMath;
using test::LayoutMath;

TEST(MathLayout, SuperscriptBaselineIsSevenTenthsOfTheBase) {
  // The base token is drawn at 0.72 of 35 px: ascent round(0.8 x 25.2) = 20.
  auto doc = LayoutMath("<math><msup><mi>x</mi><mn>2</mn></msup></math>", 35);
  TMathElement* sup = FindMath(*doc, u"msup");
  TMathElement* base = sup->MathChild(0);
  TMathElement* script = sup->MathChild(1);
  EXPECT_FLOAT_EQ(base->Baseline, 20);
  EXPECT_FLOAT_EQ(script->BoxRect.Top + script->Baseline - base->BoxRect.Top, 14);
  // The script starts in the base's right space and widens the element by
  // its content width.
  EXPECT_FLOAT_EQ(script->BoxRect.Left, base->TotalWidth() - base->RSpace);
  EXPECT_FLOAT_EQ(sup->Width, base->TotalWidth() + script->Width);
  // Fitting pushed both down so that nothing sticks out above.
  EXPECT_GE(script->BoxRect.Top, 0);
}

TEST(MathLayout, ScriptsScaleByPointSevenTwoPerLevelAndStayReadable) {
  auto doc = LayoutMath("<math><msup><msup><mi>a</mi><mi>b</mi></msup><mi>c</mi></msup></math>", 40);
  TMathElement* outer = FindMath(*doc, u"msup");
  TMathElement* inner = outer->MathChild(0);
  // Tokens are scaled by every script ancestor: a at 0.72^2 of 40.
  EXPECT_FLOAT_EQ(inner->MathChild(0)->Font->SizePx, 40 * 0.72f * 0.72f);
  // c: the script context size 40 x 0.72 = 28.8, rounded to 29, scaled 0.72.
  EXPECT_FLOAT_EQ(outer->MathChild(1)->Font->SizePx, 29 * 0.72f);
  // The subscript context size is rounded ties to even: 25 x 0.72 = 18.
  auto sub = LayoutMath("<math><msub><mi>a</mi><mi>i</mi></msub></math>", 25);
  EXPECT_FLOAT_EQ(FindMath(*sub, u"msub")->MathChild(1)->Font->SizePx, 18 * 0.72f);

  // Deep scripts keep the smallest script size.
  std::string deep = "<math>";
  for (int i = 0; i < 8; ++i) deep += "<msup><mi>x</mi>";
  deep += "<mi>y</mi>";
  for (int i = 0; i < 8; ++i) deep += "</msup>";
  deep += "</math>";
  auto d = LayoutMath(deep, 20);
  TMathElement* y = nullptr;
  for (THtNode* n = d.get(); n; n = n->GetNextNode())
    if (auto* e = TMathElement::From(n); e && e->GetText() == u"y") y = e;
  ASSERT_NE(y, nullptr);
  EXPECT_GE(y->Font->SizePx, kMathMinScriptFontSize);
  EXPECT_GT(y->Height, 0);
}

TEST(MathLayout, BevelledFractionIsHalfAFontSizeWiderThanItsParts) {
  auto doc = LayoutMath("<math><mfrac bevelled=\"true\"><mi>a</mi><mi>bb</mi></mfrac></math>", 20);
  TMathElement* frac = FindMath(*doc, u"mfrac");
  TMathElement *num = frac->MathChild(0), *den = frac->MathChild(1);
  EXPECT_FLOAT_EQ(num->TotalWidth(), 12);
  EXPECT_FLOAT_EQ(den->TotalWidth(), 22);
  EXPECT_FLOAT_EQ(frac->Width, 12 + 22 + 10);
  EXPECT_FLOAT_EQ(frac->Height, 10 + 24);
  EXPECT_FLOAT_EQ(den->BoxRect.Left, 22);
  EXPECT_FLOAT_EQ(den->BoxRect.Top, 10);
  EXPECT_FLOAT_EQ(frac->Axis, 17);
  EXPECT_EQ(frac->VAlign, 3);
  EXPECT_FLOAT_EQ(frac->Baseline, 0);
}

TEST(MathLayout, FractionStacksAroundTheAxis) {
  auto doc = LayoutMath("<math><mfrac><mi>a</mi><mi>bbb</mi></mfrac></math>", 20);
  TMathElement* frac = FindMath(*doc, u"mfrac");
  TMathElement *num = frac->MathChild(0), *den = frac->MathChild(1);
  EXPECT_FLOAT_EQ(frac->Width, 32);
  EXPECT_FLOAT_EQ(frac->Height, 24 + 24 + 4);
  EXPECT_FLOAT_EQ(frac->Axis, 2 + 24);
  EXPECT_FLOAT_EQ(num->BoxRect.Left, 10);
  EXPECT_FLOAT_EQ(den->BoxRect.Top, 28);
  // A row of axis-aligned children aligns on the axis too.
  EXPECT_EQ(doc->VAlign, 3);
  EXPECT_FLOAT_EQ(doc->Height, frac->Height);
}

TEST(MathLayout, WideRootIndexPushesTheBase) {
  // u = 2; the index font is round(0.71 x 15 pt) = 11 px.
  auto wide = LayoutMath("<math><mroot><mi>x</mi><mn>123</mn></mroot></math>", 20);
  TMathElement* root = FindMath(*wide, u"mroot");
  EXPECT_FLOAT_EQ(root->MathChild(1)->Font->SizePx, 11);
  EXPECT_FLOAT_EQ(root->MathChild(1)->TotalWidth(), 18.5f);
  EXPECT_FLOAT_EQ(root->MathChild(0)->BoxRect.Left, 14 + 10.5f);
  EXPECT_FLOAT_EQ(root->Width, 12 + 12 + 10.5f);
  auto narrow = LayoutMath("<math><mroot><mi>x</mi><mn>2</mn></mroot></math>", 20);
  root = FindMath(*narrow, u"mroot");
  EXPECT_FLOAT_EQ(root->MathChild(0)->BoxRect.Left, 14);
  EXPECT_FLOAT_EQ(root->Width, 24);
}

TEST(MathLayout, SquareRootLeavesRoomForTheSign) {
  auto doc = LayoutMath("<math><msqrt><mi>x</mi></msqrt></math>", 20);
  TMathElement* sqrt = FindMath(*doc, u"msqrt");
  EXPECT_FLOAT_EQ(sqrt->MathChild(0)->BoxRect.Left, 10);
  EXPECT_FLOAT_EQ(sqrt->MathChild(0)->BoxRect.Top, 2);
  EXPECT_FLOAT_EQ(sqrt->Width, 22);
  EXPECT_FLOAT_EQ(sqrt->Height, 26);
  EXPECT_FLOAT_EQ(sqrt->Baseline, 18);
}

TEST(MathLayout, EmptyRowsAndTokens) {
  auto doc = LayoutMath("<math></math>", 20);
  EXPECT_FLOAT_EQ(doc->Width, 20);
  EXPECT_FLOAT_EQ(doc->Height, 20);
  EXPECT_FLOAT_EQ(doc->Baseline, 16);
  EXPECT_FLOAT_EQ(doc->Axis, 10);
  auto space = LayoutMath("<math><mspace width=\"1em\"/></math>", 20);
  EXPECT_FLOAT_EQ(FindMath(*space, u"mspace")->Width, 0);
  EXPECT_FLOAT_EQ(FindMath(*space, u"mspace")->Height, 24);
  // mi is italic, mathvariant changes style and family, mathsize small 0.7.
  auto tokens = LayoutMath(
      "<math><mi>x</mi><mi mathvariant=\"normal\">y</mi><mn mathvariant=\"bold-italic\">1</mn>"
      "<mtext mathvariant=\"monospace\">t</mtext><mo mathsize=\"small\">+</mo><mi style=\"font-size:30px;font-weight:bold\">z</mi></math>",
      20);
  EXPECT_EQ(doc->GetCount(), 0);
  EXPECT_EQ(tokens->MathChild(0)->Font->Style, 2);
  EXPECT_EQ(tokens->MathChild(1)->Font->Style, 0);
  EXPECT_EQ(tokens->MathChild(2)->Font->Style, 3);
  EXPECT_EQ(tokens->MathChild(3)->Font->Name, u"Courier New");
  EXPECT_EQ(tokens->MathChild(0)->Font->Name, kMathFontFamily);
  EXPECT_FLOAT_EQ(tokens->MathChild(4)->Font->SizePx, 14);
  EXPECT_FLOAT_EQ(tokens->MathChild(5)->Font->SizePx, 30);
  EXPECT_EQ(tokens->MathChild(5)->Font->Style, 3);
  // A name of several letters stays upright; one letter, also beyond the
  // basic plane, is italic; mathvariant italic still slants a name.
  auto names = LayoutMath(
      "<math><mi>sin</mi><mi>lim</mi><mi>\xF0\x9D\x91\x8E</mi><mi mathvariant=\"bold-italic\">log</mi></math>", 20);
  EXPECT_EQ(names->MathChild(0)->Font->Style, 0);
  EXPECT_EQ(names->MathChild(1)->Font->Style, 0);
  EXPECT_EQ(names->MathChild(2)->Font->Style, 2);
  EXPECT_EQ(names->MathChild(3)->Font->Style, 3);
  // A relative font size in the style attribute leaves the size alone.
  auto relative = LayoutMath("<math><mi style=\"font-size:2em\">z</mi></math>", 20);
  EXPECT_FLOAT_EQ(relative->MathChild(0)->Font->SizePx, 20);
}

TEST(MathLayout, IncompleteScriptsMeasureWhatIsThere) {
  auto one = LayoutMath("<math><msup><mi>x</mi></msup></math>", 20);
  TMathElement* sup = FindMath(*one, u"msup");
  EXPECT_FLOAT_EQ(sup->Width, sup->MathChild(0)->TotalWidth());
  auto none = LayoutMath("<math><msup/><msubsup><mi>a</mi></msubsup><munderover/><mmultiscripts/></math>", 20);
  EXPECT_FLOAT_EQ(FindMath(*none, u"msup")->Width, 0);
  EXPECT_FLOAT_EQ(FindMath(*none, u"msup")->Height, 0);
}

TEST(MathLayout, UnderScriptOfATildeCountsAThirdOfItsHeight) {
  auto doc = LayoutMath("<math><munder><mi>x</mi><mo>~</mo></munder><munder><mi>x</mi><mo>y</mo></munder></math>", 20);
  TMathElement* tilde = doc->MathChild(0);
  TMathElement* plain = doc->MathChild(1);
  EXPECT_FLOAT_EQ(tilde->MathChild(1)->Height, float(RoundEven(1.2 * 14 * 1)) / 3);
  EXPECT_FLOAT_EQ(tilde->Height, 24 + tilde->MathChild(1)->Height);
  EXPECT_FLOAT_EQ(plain->Height, 24 + plain->MathChild(1)->Height);
  EXPECT_FLOAT_EQ(plain->MathChild(1)->BoxRect.Top, 24);
  // mover: the script on top, the base below it.
  auto over = LayoutMath("<math><mover><mi>x</mi><mo>^</mo></mover></math>", 20);
  TMathElement* o = FindMath(*over, u"mover");
  EXPECT_FLOAT_EQ(o->MathChild(0)->BoxRect.Top, o->MathChild(1)->Height);
  EXPECT_FLOAT_EQ(o->Baseline, o->MathChild(1)->Height + 16);
}

TEST(MathLayout, MultiscriptsIgnoreAnOddLastPrescript) {
  auto doc = LayoutMath(
      "<math><mmultiscripts><mi>R</mi><mi>a</mi><mi>b</mi><mprescripts/><mi>c</mi><mi>d</mi><mi>e</mi>"
      "</mmultiscripts></math>",
      20);
  TMathElement* m = FindMath(*doc, u"mmultiscripts");
  TMathElement* base = m->MathChild(0);
  TMathElement *c = m->MathChild(4), *d = m->MathChild(5), *e = m->MathChild(6);
  EXPECT_EQ(e->Font, nullptr);  // never laid out
  // The pre-scripts end where the base starts; the post-scripts follow it.
  EXPECT_FLOAT_EQ(c->BoxRect.Right, base->BoxRect.Left);
  EXPECT_FLOAT_EQ(d->BoxRect.Right, base->BoxRect.Left);
  EXPECT_FLOAT_EQ(m->MathChild(1)->BoxRect.Left, base->BoxRect.Right);
  EXPECT_FLOAT_EQ(m->Width, base->BoxRect.Right + std::max(m->MathChild(1)->TotalWidth(), m->MathChild(2)->TotalWidth()));
  EXPECT_LT(d->BoxRect.Top, c->BoxRect.Top);
}

TEST(MathLayout, TablesHaveTheColumnsOfTheLongestRow) {
  auto doc = LayoutMath(
      "<math><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>bbb</mi></mtd></mtr>"
      "<mtr><mtd><mi>ccc</mi></mtd></mtr></mtable></math>",
      20);
  auto* table = static_cast<TMathTableElement*>(FindMath(*doc, u"mtable"));
  ASSERT_EQ(table->ColumnWidths.size(), 2u);
  EXPECT_FLOAT_EQ(table->ColumnWidths[0], 32);
  EXPECT_FLOAT_EQ(table->ColumnWidths[1], 32);
  EXPECT_FLOAT_EQ(table->Width, 2 + 32 + 2 + 32 + 2);
  EXPECT_FLOAT_EQ(table->Height, 2 * (24 + 2));
  EXPECT_FLOAT_EQ(table->Axis, 26);
  TMathElement* a = table->MathChild(0)->MathChild(0);
  EXPECT_FLOAT_EQ(a->BoxRect.Left, 2 + 10);  // centred in its column
  EXPECT_FLOAT_EQ(table->MathChild(1)->BoxRect.Top, 26);
}

TEST(MathLayout, FencesTakeTheWidthOfTheirCharacters) {
  auto doc = LayoutMath("<math><mfenced open=\"[\" close=\"\"><mi>x</mi></mfenced></math>", 20);
  TMathElement* f = FindMath(*doc, u"mfenced");
  EXPECT_FLOAT_EQ(f->LSpace, 10);
  EXPECT_FLOAT_EQ(f->RSpace, 10);
  EXPECT_FLOAT_EQ(f->Width, 12);
}

TEST(MathLayout, PixelSnapping) {
  const struct {
    float In, Out;
  } cases[] = {{10, 10.5f}, {10.75f, 10.5f}, {11.75f, 12.5f}, {0.25f, 0.5f}, {3.2f, 3.5f}, {-0.25f, 0.5f}, {-1, -0.5f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(MathSnapToPixel(c.In), c.Out) << c.In;
}

}  // namespace
}  // namespace ht
