// The HTML math element in real documents: its formula, its size in the
// page, font size changes, rewritten content and formulas that cannot be
// read.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "svg/htmathml.h"
#include "svg/htmathml_element.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// Checks how a math element in an HTML page builds, sizes and reports its formula. The units are
// initialised once for the whole suite. Page then loads and lays out a document, so by the time
// FirstMath returns an element its MathDocument, Error and content size can be read. Tests that
// change a style afterwards have to update styles and lay out again themselves.
class MathElement : public testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtMathMLUnit()}); }

  static THtMathElement* FirstMath(THtDocument& Doc) {
    // Walks in document order, so an outer math element is found before one nested in it.
    for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode())
      if (auto* m = dynamic_cast<THtMathElement*>(n)) return m;
    return nullptr;
  }
  // A page laid out at 400 x 300.
  static std::unique_ptr<THtDocument> Page(const std::string& Body) {
    // The 20px font is what the tests' expected values of 20 come from.
    auto doc = test::LoadPage("<html><body style='margin:0;font:20px Arial'>" + Body + "</body></html>");
    doc->DoLayout({0, 0, 400, 300});
    return doc;
  }
};

TEST_F(MathElement, ReadsItsChildrenAndTakesTheFormulasRoundedSize) {
  auto doc = Page("<p><math><mfrac><mi>a</mi><mn>2</mn></mfrac></math></p>");
  THtMathElement* m = FirstMath(*doc);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->MathDocument, nullptr);
  EXPECT_TRUE(m->Error.empty());
  EXPECT_EQ(m->MathDocument->FontSize, 20);
  // Compares the addresses of the class descriptors, so a subclass of the fraction element would
  // not pass.
  EXPECT_EQ(&m->MathDocument->GetChild(0)->ClassType(), &TMathFracElement::ClassInfo());
  float w = 0, h = 0;
  // Starts as true so that the check for false proves the call wrote it.
  bool keep = true;
  EXPECT_TRUE(m->GetIntrinsicSize(w, h, keep));
  EXPECT_FALSE(keep);
  // The formula's own size may be fractional; the element reports whole pixels.
  EXPECT_EQ(w, float(RoundEven(m->MathDocument->TotalWidth())));
  EXPECT_EQ(h, float(RoundEven(m->MathDocument->Height)));
  // No CSS width or height is set, so layout takes over the intrinsic size unchanged.
  EXPECT_EQ(m->ContentWidth, w);
  EXPECT_EQ(m->ContentHeight, h);
  // The MathML children stay in the HTML tree and are written out.
  EXPECT_NE(m->GetOuterHTML().find(u"<mfrac>"), WString::npos);
}

TEST_F(MathElement, FontSizeChangesTheFormulaAtTheNextLayout) {
  auto doc = Page("<math id=m><mi>x</mi></math>");
  THtMathElement* m = FirstMath(*doc);
  ASSERT_NE(m, nullptr);
  // Copied as a number, because the next layout changes the formula's height.
  const float before = m->MathDocument->Height;
  m->SetStyleAttr(u"font-size:40px");
  // Styles come first: the layout reads the font size that this call computes from the new
  // attribute.
  doc->UpdateStyles();
  doc->DoLayout({0, 0, 400, 300});
  EXPECT_EQ(m->MathDocument->FontSize, 40);
  // Going from 20 to 40 should about double the height; the factor 1.5 leaves room for rounding.
  EXPECT_GT(m->MathDocument->Height, before * 1.5f);
}

TEST_F(MathElement, DisplayBlockFormulasStandOnTheirOwn) {
  auto doc = Page("<p>a <math><mi>x</mi></math> <math display=block><mi>y</mi></math> b</p>");
  THtMathElement* inlineMath = FirstMath(*doc);
  ASSERT_NE(inlineMath, nullptr);
  EXPECT_EQ(inlineMath->GetStyle()->Display, TDisplayStyle::dsInlineBlock);
  THtMathElement* block = nullptr;
  // The space between the two formulas is a text node, which the cast turns into null, so the walk
  // goes on to the next sibling.
  for (THtNode* n = inlineMath->NextSibling; n && !block; n = n->NextSibling) block = dynamic_cast<THtMathElement*>(n);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetStyle()->Display, TDisplayStyle::dsBlock);
}

TEST_F(MathElement, EmptyMathIsAFontSizeSquare) {
  auto doc = Page("<math></math>");
  THtMathElement* m = FirstMath(*doc);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->MathDocument, nullptr);
  // An empty formula still has a document, which tells it apart from an unreadable one.
  EXPECT_EQ(m->MathDocument->GetCount(), 0);
  EXPECT_EQ(m->ContentWidth, 20);
  EXPECT_EQ(m->ContentHeight, 20);
}

TEST_F(MathElement, SetInnerHtmlRebuildsTheFormula) {
  auto doc = Page("<math><mi>x</mi></math>");
  THtMathElement* m = FirstMath(*doc);
  ASSERT_NE(m, nullptr);
  m->SetInnerHTML(u"<msqrt><mn>2</mn></msqrt>");
  // No layout follows the change, so the new formula has to be in place as soon as SetInnerHTML
  // returns.
  ASSERT_NE(m->MathDocument, nullptr);
  EXPECT_EQ(&m->MathDocument->GetChild(0)->ClassType(), &TMathSqrtElement::ClassInfo());
}

TEST_F(MathElement, UnreadableFormulaIsAnErrorBoxForThatElementOnly) {
  std::string deep;
  // Goes 20 levels past the nesting limit. The mrow tags are left open, and the closing math tag
  // has to end them all for the second formula to become a sibling.
  for (int i = 0; i < kMaxMathNesting + 20; ++i) deep += "<mrow>";
  deep += "<mi>x</mi>";
  auto doc = Page("<p>before <math>" + deep + "</math> <math><mi>y</mi></math> after</p>");
  THtMathElement* bad = FirstMath(*doc);
  ASSERT_NE(bad, nullptr);
  // A failed formula shows as a null document together with an error text; its box is still one
  // font size wide.
  EXPECT_EQ(bad->MathDocument, nullptr);
  EXPECT_FALSE(bad->Error.empty());
  EXPECT_EQ(bad->ContentWidth, 20);
  THtMathElement* good = nullptr;
  for (THtNode* n = bad->NextSibling; n && !good; n = n->NextSibling) good = dynamic_cast<THtMathElement*>(n);
  ASSERT_NE(good, nullptr);
  EXPECT_NE(good->MathDocument, nullptr);
  // Painting the page draws the box and does not raise.
  const QImage picture = test::PaintPage(*doc, 400, 300);
  EXPECT_FALSE(picture.isNull());
}

TEST_F(MathElement, NestedMathIsPartOfTheOuterFormula) {
  auto doc = Page("<math><mi>a</mi><math><mi>b</mi></math></math>");
  THtMathElement* outer = FirstMath(*doc);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(outer->MathDocument, nullptr);
  // The inner math counts as one child beside the mi.
  EXPECT_EQ(outer->MathDocument->GetCount(), 2);
  // Index 1 works because no white space, and so no text node, stands between the tags.
  auto* inner = dynamic_cast<THtMathElement*>(outer->GetChild(1));
  ASSERT_NE(inner, nullptr);
  // Null without an error: the inner element leaves its content to the outer formula, which is not
  // a failure.
  EXPECT_EQ(inner->MathDocument, nullptr);
  EXPECT_TRUE(inner->Error.empty());
}

}  // namespace
}  // namespace ht
