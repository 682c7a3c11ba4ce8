// The formula tree: the registry, documents read from MathML text and from
// MathML written in HTML, token texts.
#include <gtest/gtest.h>

#include "markup/htmlpars_nodelist.h"
#include "svg/htmathml.h"
#include "tests/svg/math_test_util.h"

namespace ht {
namespace {

// Looks each tag up in the registry and compares the address of the class found. Several tags may
// share a class, as mtd does with mrow and munderover with msubsup. Tags without a class of their
// own, the empty one included, give the base TMathElement.
TEST(MathRegistry, TagsGiveTheirClassesCaseInsensitively) {
  const struct {
    const char16_t* Tag;
    // Held by reference, since the check compares addresses and a copy would have a different one.
    const THtNodeClass& Class;
  } cases[] = {
      {u"mi", TMathTextElement::ClassInfo()},         {u"MO", TMathTextElement::ClassInfo()},
      {u"mspace", TMathTextElement::ClassInfo()},     {u"mrow", TMathMrowElement::ClassInfo()},
      {u"mtd", TMathMrowElement::ClassInfo()},        {u"menclose", TMathMEncloseElement::ClassInfo()},
      {u"msup", TMathSupElement::ClassInfo()},        {u"msub", TMathSubElement::ClassInfo()},
      {u"msubsup", TMathSubSupElement::ClassInfo()},  {u"munderover", TMathSubSupElement::ClassInfo()},
      {u"mover", TMathOverElement::ClassInfo()},      {u"munder", TMathUnderElement::ClassInfo()},
      {u"mmultiscripts", TMathMultiScriptsElement::ClassInfo()},
      {u"MFRAC", TMathFracElement::ClassInfo()},      {u"msqrt", TMathSqrtElement::ClassInfo()},
      {u"mroot", TMathRootElement::ClassInfo()},      {u"mtable", TMathTableElement::ClassInfo()},
      {u"mfenced", TMathFencedElement::ClassInfo()},  {u"ph", TMathPlaceholderElement::ClassInfo()},
      {u"mtr", TMathElement::ClassInfo()},            {u"math", TMathElement::ClassInfo()},
      {u"none", TMathElement::ClassInfo()},           {u"", TMathElement::ClassInfo()},
  };
  for (const auto& c : cases) EXPECT_EQ(MathElementClasses().GetClass(c.Tag), &c.Class) << WideToUtf8(c.Tag);
}

TEST(MathDocument, ReadsTheOuterElementAsItself) {
  // The text's outer element becomes the document object itself, so its tag and attributes are
  // read from doc, and its children are the token and the table.
  auto doc = TMathDocument::CreateXML(u"<math display=\"block\"><mi>x</mi><mtable><mtr><mtd/></mtr></mtable></math>");
  EXPECT_EQ(doc->Tag, u"math");
  EXPECT_EQ(doc->GetAttribute(u"display"), u"block");
  ASSERT_EQ(doc->GetCount(), 2);
  // The row is a plain element while the cell inside it is a row class, so the registry's choice
  // also holds further down the tree.
  EXPECT_EQ(&doc->GetChild(1)->GetChild(0)->ClassType(), &TMathElement::ClassInfo());
  EXPECT_EQ(&doc->GetChild(1)->GetChild(0)->GetChild(0)->ClassType(), &TMathMrowElement::ClassInfo());
  // No layout has run here: the font size and the left spaces below are what reading alone leaves.
  EXPECT_EQ(doc->FontSize, 26);
  EXPECT_EQ(static_cast<TMathElement*>(doc->GetChild(0))->LSpace, 1.0f);
  EXPECT_EQ(doc->LSpace, 0.0f);

  auto empty = TMathDocument::CreateXML(u"<math></math>");
  EXPECT_EQ(empty->Tag, u"math");
  EXPECT_EQ(empty->GetCount(), 0);
}

TEST(MathDocument, BadXmlAndDeepNestingRaise) {
  EXPECT_THROW(TMathDocument::CreateXML(u"<math><mi>x</mo></math>"), EHtXML);
  WString deep = u"<math>";
  // Counting from the constant keeps the text past the limit if the limit changes. Both kinds of
  // bad input raise the same exception type.
  for (int i = 0; i < kMaxMathNesting + 5; ++i) deep += u"<mrow>";
  EXPECT_THROW(TMathDocument::CreateXML(deep), EHtXML);
}

TEST(MathDocument, TokenTextKeepsLeadingBlanksAndDropsTrailingOnes) {
  auto doc = TMathDocument::CreateXML(u"<math><mi> a\r\nb </mi></math>");
  // Carriage return and line feed each become a blank and are not merged, which gives two between
  // a and b.
  EXPECT_EQ(static_cast<TMathElement*>(doc->GetChild(0))->GetText(), u" a  b");
}

TEST(MathSource, HtmlFormulasBecomeWellFormed) {
  // Entities without ";", HTML-only names, unclosed tags and unquoted values.
  const WString xml = MathMLFromHTML(
      u"<p><math display=block><mi>x</mi> <mo>&#177</mo><mtext>a&nbsp;b &lt; c</mtext><mi>y</math></p>");
  // Reading the result back is itself a check, as CreateXML throws on text that is not well
  // formed.
  auto doc = TMathDocument::CreateXML(xml);
  // The four are mi, mo, mtext and mi; the blank between the first two makes no child. ASSERT
  // keeps the indexing below within range.
  ASSERT_EQ(doc->GetCount(), 4) << WideToUtf8(xml);
  EXPECT_EQ(doc->GetAttribute(u"display"), u"block");
  EXPECT_EQ(static_cast<TMathElement*>(doc->GetChild(1))->GetText(), u"\u00B1");
  // The escaped less-than sign has to stay escaped in the converted text, or it would open a tag
  // when read back.
  EXPECT_EQ(static_cast<TMathElement*>(doc->GetChild(2))->GetText(), u"a\u00A0b < c");
  EXPECT_EQ(static_cast<TMathElement*>(doc->GetChild(3))->GetText(), u"y");
  // Self-closed MathML elements stay empty.
  auto multi = TMathDocument::CreateFromHTML(u"<math><mmultiscripts><mi>R</mi><none/><mprescripts/><mi>j</mi><mi>k</mi></mmultiscripts></math>");
  // If none were taken as an open tag, everything after it would land inside it and the count
  // would be 2.
  EXPECT_EQ(multi->GetChild(0)->GetCount(), 5);
}

}  // namespace
}  // namespace ht
