// calc() lengths of rules: one compact expression per distinct calc() of a
// rule, shared by the lengths that hold it (shorthand members, expansions
// made again, copies in other rules), and alive for as long as any of
// them, whatever becomes of the declaration that made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/htutils_base.h"
#include "css/htmlcss_measure.h"
#include "parser_test_util.h"
#include "tests/heap_peak.h"

namespace ht {
namespace {

using csstest::ParseSheet;

class CSSCalcExprTest : public csstest::TPropertyTableTest {};

// A rule's long calc() keeps its tokens once, in its declaration: the
// expression the length points at costs a fraction of them, and the four
// members of a margin show the margin's tokens instead of copying them.
// Members that show the tokens of a long value in a box shorthand go
// after it without reading them: deleting the shorthand, or a declaration
// beside it, and expanding the rule again must not touch freed tokens
// (AddressSanitizer tells).
TEST_F(CSSCalcExprTest, MembersShowingAShorthandsTokensOutliveItsDeletion) {
  std::u16string value = u"calc(1px";
  for (int i = 0; i < 40; ++i) value += u" + 1px";
  value += u")";
  for (int deleted : {0, 1}) {
    SCOPED_TRACE(deleted);
    auto sheet = ParseSheet(u"p{margin:" + value + u";color:red}");
    ASSERT_EQ(sheet.Sections.size(), 1u);
    TCSSSection& s = *sheet.Sections[0];
    ASSERT_EQ(s.ExpandedDeclarations.size(), 5u);
    s.DeleteValue(deleted);
    EXPECT_EQ(s.Declarations.size(), 1u);
    EXPECT_EQ(s.ExpandedDeclarations.size(), deleted == 0 ? 1u : 4u);
  }
}

TEST_F(CSSCalcExprTest, LongExpressionIsNotCopiedAsTokens) {
  if (!test::THeapPeak::kCounted || !test::THeapPeak::Available()) GTEST_SKIP() << "no heap counts in this build";
  const int terms = 20000;
  const struct {
    const char16_t* Property;
    size_t Lengths;  // the declarations that take the length
  } cases[] = {{u"width", 1}, {u"margin", 4}, {u"padding", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Property));
    std::u16string text = u"p{" + std::u16string(c.Property) + u":calc(1px";
    for (int i = 1; i < terms; ++i) text += u" + 1px";
    text += u")}";
    test::THeapPeak::Start();
    auto sheet = ParseSheet(text);
    // Members are made on first use.
    const size_t expanded = sheet.Sections.empty() ? 0 : sheet.Sections[0]->ExpandedDeclarations.size();
    test::THeapPeak::Stop();
    ASSERT_EQ(sheet.Sections.size(), 1u);
    const TCSSSection& s = *sheet.Sections[0];
    ASSERT_EQ(s.Declarations.size(), 1u);
    ASSERT_EQ(expanded, c.Lengths);
    const TCSSTokens& tokens = s.Declarations[0]->Tokens;
    ASSERT_EQ(tokens.size(), size_t(2 * terms + 2));
    ASSERT_EQ(s.CalcObjects().size(), 1u);
    for (const TCSSValue* d : s.ExpandedDeclarations) {
      EXPECT_EQ(d->Measure.Calc, s.CalcObjects()[0].get());
      EXPECT_FLOAT_EQ(TMeasure(d->Measure).ToPixels(), float(terms));
      EXPECT_EQ(d->Tokens.size(), tokens.size());
    }
    // The declaration's tokens, the text (as UTF-16) and its store, and at
    // most 12 bytes a token for everything else; a second copy of the
    // tokens is 40 bytes a token.
    const int64_t bound = int64_t(tokens.capacity() * sizeof(TCSSToken)) + int64_t(text.size()) * 2 * 2 +
                          12 * int64_t(tokens.size()) + 64 * 1024;
    EXPECT_LT(test::THeapPeak::Live(), bound);
  }
  // A member still reads as CSS text.
  auto sheet = ParseSheet(u"p{margin:calc(1px" + [] {
    std::u16string more;
    for (int i = 0; i < 40; ++i) more += u" + 1px";
    return more;
  }() + u")}");
  WString member;
  sheet.Sections[0]->ExpandedDeclarations[3]->GetAsText(member);
  EXPECT_TRUE(member.starts_with(u"margin-left:calc( 1px + 1px")) << WideToUtf8(member);
  EXPECT_TRUE(member.ends_with(u" + 1px);")) << WideToUtf8(member);
  EXPECT_EQ(std::count(member.begin(), member.end(), u'+'), 40);
}

// The four members of a margin share the margin's expression, equal
// expressions of a rule are one, and expanding the rule again (as deleting
// a declaration does) makes no new one.
TEST_F(CSSCalcExprTest, MembersAndExpansionsShareOneExpression) {
  auto sheet = ParseSheet(u"p{margin:calc(2px + 3 * 4px);color:red;padding:calc(1px + 1px) calc(2px + 3 * 4px)}");
  TCSSSection& s = *sheet.Sections[0];
  auto expressions = [&] {
    std::string calcs;
    for (const TCSSValue* d : s.ExpandedDeclarations) {
      if (!d->Measure.Calc) continue;
      const TCSSCalcExpr* e = d->Measure.Calc.Expr();
      int index = -1;
      for (size_t i = 0; i < s.CalcObjects().size(); ++i)
        if (s.CalcObjects()[i].get() == e) index = int(i);
      calcs += WideToUtf8(d->Name.View()) + "=" + std::to_string(index) + " ";
    }
    return calcs;
  };
  const std::string expected =
      "margin-top=0 margin-right=0 margin-bottom=0 margin-left=0 "
      "padding-top=2 padding-right=0 padding-bottom=2 padding-left=0 ";
  EXPECT_EQ(expressions(), expected);
  EXPECT_EQ(s.CalcObjects().size(), 3u);  // margin, padding as a whole, padding-top
  for (int i = 0; i < 3; ++i) s.ExpandShorthands();
  s.DeleteValue(1);  // color
  EXPECT_EQ(expressions(), expected);
  EXPECT_EQ(s.CalcObjects().size(), 3u);  // margin, padding as a whole, padding-top
  EXPECT_FLOAT_EQ(TMeasure(s.ExpandedDeclarations[0]->Measure).ToPixels(), 14.0f);
}

// A length computed from a declaration stays valid after the declaration
// is deleted, and a copy in another rule after the first rule is gone
// (the address sanitizer reports any read of freed memory).
TEST_F(CSSCalcExprTest, ExpressionOutlivesItsDeclaration) {
  auto sheet = ParseSheet(u"p{width:calc(10px + 2 * 3px);height:calc(1px + 1px)}");
  std::unique_ptr<TCSSSection> s = std::move(sheet.Sections[0]);
  TMeasure computed = s->Declarations[0]->Measure;  // as a computed style keeps it
  TMeasure second = s->Declarations[1]->Measure;
  ASSERT_TRUE(computed.Calc.Expr());
  ASSERT_TRUE(second.Calc.Expr());
  TCSSSection other;
  other.AppendValue(*s->Declarations[0]);
  TMeasure copied = other.Declarations[0]->Measure;
  EXPECT_EQ(copied.Calc, computed.Calc);  // shared, not copied
  s->DeleteValue(0);
  s->DeleteValue(0);
  EXPECT_TRUE(s->Declarations.empty());
  EXPECT_FLOAT_EQ(computed.ToPixels(), 16.0f);
  EXPECT_FLOAT_EQ(second.ToPixels(), 2.0f);
  // A declaration of the same name read into the rule afterwards.
  TCSSParser parser(u"width: calc(1px + 2px)");
  parser.Section = std::move(s);
  parser.ParseDeclarationBlock();
  s = std::move(parser.Section);
  ASSERT_EQ(s->Declarations.size(), 1u);
  EXPECT_FLOAT_EQ(TMeasure(s->Declarations[0]->Measure).ToPixels(), 3.0f);
  EXPECT_FLOAT_EQ(computed.ToPixels(), 16.0f);
  s.reset();
  sheet = {};
  EXPECT_FLOAT_EQ(copied.ToPixels(), 16.0f);
  EXPECT_FLOAT_EQ(TMeasure(other.Declarations[0]->Measure).ToPixels(), 16.0f);
}

}  // namespace
}  // namespace ht
