// Lengths: reading from tokens and text, writing, conversion to pixels and
// calc().
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "css/htmlcss_measure.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_style.h"
#include "css_test_util.h"

namespace ht {
namespace {

using csstest::ValueTokens;

// A styled node with a plain computed style and a viewport of its own.
class TTestNode : public TStyledHTMLNode {
 public:
  const TBaseElementStyleClass& GetStyleClass() override { return TBaseElementStyle::ClassInfo(); }
  const TRectF& GetViewportRect() override { return Viewport; }
  float GetPixelScale() override { return Scale; }
  TRectF Viewport{0, 0, 800, 600};
  float Scale = 1;
};

std::unique_ptr<TTestNode> MakeNode(const char16_t* tag, float fontSize, TTestNode* parent = nullptr) {
  auto node = std::make_unique<TTestNode>();
  node->SetTag(tag);
  node->Parent = parent;
  node->CreateStyle();
  node->Style->FontSize = fontSize;
  return node;
}

// A measure read from the first value token of Text; Tokens keeps the
// tokens a calc() measure refers to.
struct TRead {
  TCSSTokens Tokens;
  TMeasure M;
  TRead(std::u16string_view Text, TBaseElementStyle* Style = nullptr, const float* Base = nullptr)
      : Tokens(ValueTokens(Text)) {
    M.Init(Style);
    M.Base = Base;
    M.SetFromTokens(TCSSTokenSequence(Tokens));
  }
};

TEST(CSSMeasureTest, AbsoluteUnitsAndZoom) {
  for (const char16_t* text : {u"1in", u"72pt", u"2.54cm", u"6pc", u"25.4mm", u"96px", u"96"}) {
    TRead r(text);
    EXPECT_FLOAT_EQ(r.M.ToPixels(), 96.0f) << WideToUtf8(text);
    EXPECT_EQ(r.M.ToPixelsRounded(), 96) << WideToUtf8(text);
  }
  EXPECT_FLOAT_EQ(TRead(u"2ex").M.ToPixels(), 22.0f);

  auto node = MakeNode(u"div", 16);
  node->Style->Zoom = 2;
  const float base = 100;
  EXPECT_FLOAT_EQ(TRead(u"10px", node->Style.get()).M.ToPixels(), 20.0f);
  EXPECT_FLOAT_EQ(TRead(u"50%", node->Style.get(), &base).M.ToPixels(), 50.0f);  // no zoom
  EXPECT_FLOAT_EQ(TRead(u"50%").M.ToPixels(), 0.0f);  // no base
  // Times, angles and bare numbers scale by the base when there is one.
  EXPECT_FLOAT_EQ(TRead(u"3s", nullptr, &base).M.ToPixels(), 300.0f);
  EXPECT_FLOAT_EQ(TRead(u"45deg").M.ToPixels(), 45.0f);
  EXPECT_EQ(TRead(u"2.5s").M.ToPixelsRounded(), 3);  // half away from zero
}

TEST(CSSMeasureTest, FontRelativeAndViewportUnits) {
  auto html = MakeNode(u"html", 20);
  auto body = MakeNode(u"body", 15, html.get());
  TBaseElementStyle* style = body->Style.get();

  TRead em(u"1.5em", style);
  EXPECT_FLOAT_EQ(em.M.ToPixels(), 22.5f);
  EXPECT_EQ(em.M.ToPixelsRounded(), 22);  // halves to even at zoom 1
  style->Zoom = 2;
  EXPECT_EQ(TRead(u"0.75em", style).M.ToPixelsRounded(), 23);  // 22.5 half away from zero
  style->Zoom = 1;

  // rem: the root's font size, rounded (on the root itself too).
  EXPECT_FLOAT_EQ(TRead(u"2rem", html->Style.get()).M.ToPixels(), 40.0f);
  EXPECT_FLOAT_EQ(TRead(u"2rem", style).M.ToPixels(), 40.0f);
  TCSSPropRec rec;
  rec.Id = cssprop::FontSize;
  TCSSValue fontSize;
  fontSize.Prop = &rec;
  fontSize.Measure.SetPixels(15.5f);
  html->Style->Values.push_back(&fontSize);
  html->Style->Present.set(cssprop::FontSize);
  html->Style->FontSize = 15.5f;  // as the restyle computes it
  EXPECT_FLOAT_EQ(TRead(u"2rem", style).M.ToPixels(), 32.0f);

  EXPECT_FLOAT_EQ(TRead(u"10vw", style).M.ToPixels(), 80.0f);
  EXPECT_FLOAT_EQ(TRead(u"50vh", style).M.ToPixels(), 300.0f);
  body->Scale = 2;
  EXPECT_FLOAT_EQ(TRead(u"10vw", style).M.ToPixels(), 40.0f);

  // Without an owning style these units have nothing to refer to.
  for (const char16_t* text : {u"1em", u"1rem", u"1vw", u"1vh"}) EXPECT_EQ(TRead(text).M.ToPixels(), 0.0f);
}

TEST(CSSMeasureTest, KeywordsFromTokens) {
  struct TCase {
    const char16_t* Text;
    float Value;
    TMeasureUnit Unit;
    TMeasureFlags Flags;
  } cases[] = {
      {u"auto", 0, TMeasureUnit::muNone, {}},
      {u"AUTO", 0, TMeasureUnit::muNone, {}},
      {u"inherit", 0, TMeasureUnit::muNone, {TMeasureFlag::mfNotAuto, TMeasureFlag::mfInherit}},
      {u"initial", 0, TMeasureUnit::muNone, {TMeasureFlag::mfInitial}},
      {u"normal", 0, TMeasureUnit::muNone, {TMeasureFlag::mfNotAuto, TMeasureFlag::mfInitial}},
      {u"none", 0, TMeasureUnit::muNone, {}},
      {u"None", 0, TMeasureUnit::muNone, {TMeasureFlag::mfNotAuto}},  // "none" is exact
      {u"left", 0, TMeasureUnit::muPercent, {TMeasureFlag::mfNotAuto, TMeasureFlag::mfLeft}},
      {u"center", 50, TMeasureUnit::muPercent,
       {TMeasureFlag::mfNotAuto, TMeasureFlag::mfCenter}},
      {u"Bottom", 100, TMeasureUnit::muPercent,
       {TMeasureFlag::mfNotAuto, TMeasureFlag::mfBottom}},
      {u"larger", 120, TMeasureUnit::muPercent, {TMeasureFlag::mfNotAuto}},
      {u"thick", 3, TMeasureUnit::muPX, {TMeasureFlag::mfNotAuto}},
      {u"x-small", 10, TMeasureUnit::muPX, {TMeasureFlag::mfNotAuto}},
      {u"xx-large", 26, TMeasureUnit::muPX, {TMeasureFlag::mfNotAuto}},
      {u"dotted", 0, TMeasureUnit::muNone, {TMeasureFlag::mfNotAuto}},
      {u"var(--x)", 0, TMeasureUnit::muNone, {}},
  };
  for (const TCase& c : cases) {
    TRead r(c.Text);
    EXPECT_EQ(r.M.Value, c.Value) << WideToUtf8(c.Text);
    EXPECT_EQ(r.M.Unit, c.Unit) << WideToUtf8(c.Text);
    EXPECT_EQ(r.M.Flags.Mask(), c.Flags.Mask()) << WideToUtf8(c.Text);
  }
  // A fresh measure that reads 0 did not change its value: no zero mark,
  // and it converts to 0 all the same.
  TRead zero(u"0");
  EXPECT_FALSE(zero.M.Flags.Contains(TMeasureFlag::mfZero));
  EXPECT_EQ(zero.M.ToPixels(), 0.0f);
  TRead five(u"5px");
  TCSSTokens zeroTokens = ValueTokens(u"0");
  five.M.SetFromTokens(TCSSTokenSequence(zeroTokens));
  EXPECT_TRUE(five.M.Flags.Contains(TMeasureFlag::mfZero));
}

TEST(CSSMeasureTest, TextInAndOut) {
  struct TCase {
    const char* Text;
    float Value;
    TMeasureUnit Unit;
    bool Auto;
  } cases[] = {
      {"12px", 12, TMeasureUnit::muPX, false},   {"1.5e2", 150, TMeasureUnit::muNone, false},
      {"5ms", 5, TMeasureUnit::muNone, false},   {"50%", 50, TMeasureUnit::muPercent, false},
      {"2em", 2, TMeasureUnit::muEM, false},     {"3ex", 3, TMeasureUnit::muEX, false},
      {"1in", 1, TMeasureUnit::muIN, false},     {"7mm", 7, TMeasureUnit::muMM, false},
      {"4pt", 4, TMeasureUnit::muPt, false},     {"2pc", 2, TMeasureUnit::muPC, false},
      {"2cm", 2, TMeasureUnit::muCM, false},     {"1rem", 1, TMeasureUnit::muREM, false},
      {"3s", 3, TMeasureUnit::muS, false},       {"5vw", 5, TMeasureUnit::muVW, false},
      {"5vh", 5, TMeasureUnit::muVH, false},     {"-2.5", -2.5f, TMeasureUnit::muNone, false},
      {"2e-1", 0.2f, TMeasureUnit::muNone, false}, {"2PX", 2, TMeasureUnit::muNone, false},
      {"auto", 0, TMeasureUnit::muPX, true},
      {"1e99999", FLT_MAX, TMeasureUnit::muNone, false},  // saturates
  };
  for (const TCase& c : cases) {
    TMeasure m;
    m.Init(nullptr);
    m.Unit = TMeasureUnit::muPX;
    m.SetAsText(c.Text);
    EXPECT_FLOAT_EQ(m.Value, c.Value) << c.Text;
    EXPECT_EQ(m.Unit, c.Unit) << c.Text;
    EXPECT_EQ(m.IsAuto(), c.Auto) << c.Text;
  }
  // Text without a number restores the state from before.
  TMeasure m;
  m.Init(nullptr);
  m.SetAsText("AUTO");
  EXPECT_TRUE(m.IsAuto());
  m.SetPixels(7);
  m.SetAsText("wide");
  EXPECT_FALSE(m.IsAuto());
  EXPECT_EQ(m.Value, 7.0f);
  m.SetAsText("inherit");
  EXPECT_TRUE(m.Flags.Contains(TMeasureFlag::mfInherit));

  m.SetPixels(1.33333f);
  EXPECT_EQ(m.GetAsText(), "1.333px");
  m.SetPixels(0);
  EXPECT_EQ(m.GetAsText(), "0");
  m.SetValue(1.5f);
  m.Unit = TMeasureUnit::muNone;
  EXPECT_EQ(m.GetAsText(), "1.5");
  m.Unit = TMeasureUnit::muREM;
  EXPECT_EQ(m.GetAsText(), "1.5rem");
  m.SetAuto(true);
  EXPECT_EQ(m.GetAsText(), "auto");
}

TEST(CSSMeasureTest, Calc) {
  auto node = MakeNode(u"div", 10);
  const float base = 200;
  struct TCase {
    const char16_t* Text;
    float Pixels;
  } cases[] = {
      {u"calc(100% - 10px)", 190},
      {u"calc(2 * 3px + 1px)", 7},
      {u"calc((1px + 2px) * 3)", 9},
      {u"calc(10px * - 2)", -20},   // a minus written apart after an operator is unary
      {u"calc(10px -5px)", -5},     // "-5px" is one number: two operands, no operator
      {u"calc(10px / 0)", 10},      // division by zero keeps the left operand
      {u"calc(1em + 10%)", 30},
      {u"calc(2 * calc(1px + 2px))", 6},
      {u"calc(1in - 2 * 8px)", 80},
      {u"calc()", 0},
      {u"calc(", 0},
      {u"calc(1px + )", 1},
      {u"calc(((((", 0},
      {u"calc(var(--x) + 2px)", 2},
      {u"calc(3px + foo)", 3},
  };
  for (const TCase& c : cases) {
    TRead r(c.Text, node->Style.get(), &base);
    ASSERT_NE(r.M.Calc, nullptr) << WideToUtf8(c.Text);
    EXPECT_FLOAT_EQ(r.M.ToPixels(), c.Pixels) << WideToUtf8(c.Text);
    // Evaluated again on every conversion, and left a px value with its calc.
    EXPECT_FLOAT_EQ(r.M.ToPixels(), c.Pixels) << WideToUtf8(c.Text);
    EXPECT_EQ(r.M.Unit, TMeasureUnit::muPX);
    EXPECT_EQ(r.M.Calc, &r.Tokens);
    // The compact form a rule keeps evaluates the same, also at a zoom.
    const auto expr = std::make_shared<const TCSSCalcExpr>(r.Tokens);
    for (float zoom : {1.0f, 1.5f}) {
      node->Style->Zoom = zoom;
      TRead tokens(c.Text, node->Style.get(), &base);
      TMeasure compact;
      compact.Init(node->Style.get());
      compact.Base = &base;
      compact.Flags = {TMeasureFlag::mfNotAuto};
      compact.Calc = expr.get();
      EXPECT_EQ(compact.ToPixels(), tokens.M.ToPixels()) << WideToUtf8(c.Text) << " zoom " << zoom;
      EXPECT_EQ(compact.Calc, expr.get());
    }
    node->Style->Zoom = 1;
  }
}

}  // namespace
}  // namespace ht
