// Shorthand expansion and declaration text: what each shorthand gives its
// members, and sections written back as text and read again.
#include <gtest/gtest.h>

#include "css/htmlcss_parser.h"
#include "css/htmlcss_props.h"
#include "parser_test_util.h"

namespace ht {
namespace {

using csstest::DescribeDeclarations;
using csstest::DescribePrepared;
using csstest::ParseSheet;

class CSSShorthandTest : public csstest::TPropertyTableTest {};

struct TExpandCase {
  const char16_t* Declarations;
  const char* Expanded;  // DescribeDeclarations
};

std::string Expand(const WString& Declarations) {
  auto sheet = ParseSheet(u"p{" + Declarations + u"}");
  return sheet.Sections.size() == 1 ? DescribeDeclarations(sheet.Sections[0]->ExpandedDeclarations) : "?";
}

TEST_F(CSSShorthandTest, Expansion) {
  const TExpandCase cases[] = {
      // The box rule.
      {u"margin:1px", "margin-top:1px;margin-right:1px;margin-bottom:1px;margin-left:1px"},
      {u"margin:1px 2px", "margin-top:1px;margin-right:2px;margin-bottom:1px;margin-left:2px"},
      {u"padding:1px 2px 3px", "padding-top:1px;padding-right:2px;padding-bottom:3px;padding-left:2px"},
      {u"margin:1px 2px 3px 4px 5px", "margin-top:1px;margin-right:2px;margin-bottom:3px;margin-left:4px"},
      // The box rule on each side of "/", and values of several tokens.
      {u"border-radius:10px / 5px",
       "border-top-left-radius:10px / 5px;border-top-right-radius:10px / 5px;border-bottom-right-radius:10px / 5px;"
       "border-bottom-left-radius:10px / 5px"},
      {u"border-radius:1px 2px / 3px",
       "border-top-left-radius:1px / 3px;border-top-right-radius:2px / 3px;border-bottom-right-radius:1px / 3px;"
       "border-bottom-left-radius:2px / 3px"},
      {u"margin:calc(1px + 2px) 0",
       "margin-top:calc ( 1px + 2px );margin-right:0;margin-bottom:calc ( 1px + 2px );margin-left:0"},
      {u"outline:thick", "outline-width:thick"},
      {u"background:url(x.png) 50% 25%", "background-image:x.png;background-position-x:50%;background-position-y:25%"},
      {u"border-color:red #00f",
       "border-top-color:red;border-right-color:00f;border-bottom-color:red;border-left-color:00f"},
      // A member keyword that names no value stays (Prepare accepts it).
      {u"border-style:dotted nonsense",
       "border-top-style:dotted;border-right-style:nonsense;border-bottom-style:dotted;"
       "border-left-style:nonsense"},
      {u"margin:0 !important", "margin-top:0!;margin-right:0!;margin-bottom:0!;margin-left:0!"},
      // The pair rule.
      {u"overflow:hidden", "overflow-x:hidden;overflow-y:hidden"},
      {u"overflow:hidden auto", "overflow-x:hidden;overflow-y:auto"},
      {u"background-position:10px", "background-position-x:10px;background-position-y:10px"},
      // Member distribution: tokens must come in member order.
      {u"outline:solid red 2px", "outline-style:solid;outline-color:red;outline-width:2px"},
      // Any order: each token goes to the first member it fits.
      {u"outline:2px solid red", "outline-width:2px;outline-style:solid;outline-color:red"},
      {u"outline:red 3px", "outline-color:red;outline-width:3px"},
      // flex: its keywords, and a number alone shares from a zero basis.
      {u"flex:1 1 auto", "flex-grow:1;flex-shrink:1;flex-basis:auto"},
      {u"flex:2", "flex-grow:2;flex-basis:0"},
      {u"flex:3 1 0", "flex-grow:3;flex-shrink:1;flex-basis:0"},
      {u"flex:1 30%", "flex-grow:1;flex-basis:30%"},
      {u"flex:none", "flex-grow:0;flex-shrink:0;flex-basis:auto"},
      {u"flex:auto", "flex-grow:1;flex-shrink:1;flex-basis:auto"},
      {u"list-style:square inside", "list-style-type:square"},
      // overflow-wrap is word-wrap by its other name.
      {u"overflow-wrap:break-word", "word-wrap:break-word"},
      {u"overflow-wrap:anywhere", "word-wrap:anywhere"},
      // font
      {u"font:italic bold 12px/1.5 Arial",
       "font-style:italic;font-weight:bold;font-size:12px;line-height:1.5;font-family:Arial"},
      {u"font:12px Arial, sans-serif",
       "font-size:12px;font-family:Arial;font-family:sans-serif;font-style:normal;font-weight:normal"},
      {u"font:normal normal 10px \"Times New Roman\"",
       "font-style:normal;font-weight:normal;font-size:10px;font-family:Times New Roman"},
      // border
      {u"border:1px solid red",
       "border-width:1px;border-top-style:solid;border-right-style:solid;border-bottom-style:solid;"
       "border-left-style:solid;border-color:red"},
      {u"border:thick", "border-width:thick"},
      {u"border:rgb(0, 0, 255) 2px", "border-color:rgb;border-width:2px"},
      // background
      {u"background:url(a.png) no-repeat left top",
       "background-image:a.png;background-repeat:no-repeat;background-position-x:left;"
       "background-position-y:top"},
      {u"background:red", "background-color:red;background-image:none"},
      {u"background:#fff center 10px fixed",
       "background-color:fff;background-position-x:center;background-position-y:10px;"
       "background-attachment:fixed;background-image:none"},
      {u"background:linear-gradient(to bottom, red, blue)",
       "background-image:linear-gradient ( to bottom , red , blue )"},
      {u"background:rgba(0,0,0,.5) url(a.png)",
       "background-color:rgba ( 0 , 0 , 0 , .5 );background-image:a.png"},
      // text-decoration
      {u"text-decoration:underline", "text-decoration-line:underline"},
      {u"text-decoration:red underline", "text-decoration-line:underline"},
      {u"text-decoration:underline line-through wavy #f00",
       "text-decoration-line:underline;text-decoration-line:line-through;text-decoration-style:wavy;"
       "text-decoration-color:f00"},
      // Longhands are copied; unknown keywords, unknown and custom
      // properties take no part.
      {u"display:nonsense;display2:block;-webkit-x:1;--y:2;width:1px;opacity:.5", "width:1px;opacity:.5"},
  };
  for (const TExpandCase& c : cases) EXPECT_EQ(Expand(c.Declarations), c.Expanded) << WideToUtf8(c.Declarations);
}

TEST_F(CSSShorthandTest, ExpandedValuesArePrepared) {
  auto sheet = ParseSheet(u"p{margin:1px 5%;border:1px solid rgb(255,0,0);font:bold 2em/120% x}");
  const auto& e = sheet.Sections[0]->ExpandedDeclarations;
  ASSERT_EQ(e.size(), 4u + 6u + 5u);
  EXPECT_EQ(e[1]->Measure.Unit, TMeasureUnit::muPercent);
  EXPECT_EQ(e[5]->Prop->Id, cssprop::BorderTopStyle);
  EXPECT_EQ(e[9]->Tokens[0].Code, 0xFFFF0000u);
  EXPECT_EQ(e[10]->Tokens[0].Code, uint32_t(TCSSFontWeight::fwBold));
  EXPECT_EQ(e[11]->Measure.Unit, TMeasureUnit::muEM);
  EXPECT_EQ(e[12]->Measure.Unit, TMeasureUnit::muPercent);
  EXPECT_EQ(e[14]->Tokens[0].Code, uint32_t(TCSSFontStyle::cfsNormal));
  for (const auto& d : e) EXPECT_EQ(d->Section, sheet.Sections[0].get());
}

struct TTextCase {
  const char16_t* Declarations;
  const char16_t* Text;
};

// Members of the box and pair shorthands that share a value token take
// the facts of the first one prepared from it: each must be what
// preparing it on its own gives.
TEST_F(CSSShorthandTest, MembersSharingATokenArePreparedAsOnTheirOwn) {
  const char16_t* shorthands[] = {u"margin", u"padding", u"border-width", u"border-radius", u"border-color",
                                  u"border-style", u"overflow", u"background-position"};
  const char16_t* values[] = {u"1px", u"0", u"-2.5em 50%", u"auto", u"inherit", u"red", u"#0f0 blue",
                              u"transparent", u"dotted", u"nonsense", u"medium thin", u"center", u"hidden",
                              u"calc(1px + 2px)", u"/", u"1px 2px 3px", u"rgb(1, 2, 3)", u"none solid"};
  size_t checked = 0;
  for (const char16_t* shorthand : shorthands)
    for (const char16_t* value : values) {
      const WString css = u"p{" + WString(shorthand) + u":" + value + u"}";
      SCOPED_TRACE(WideToUtf8(css));
      auto sheet = ParseSheet(css);
      ASSERT_EQ(sheet.Sections.size(), 1u);
      TCSSSection& s = *sheet.Sections[0];
      if (s.Declarations.empty()) continue;
      const TCSSValue& source = *s.Declarations[0];
      TCSSSection scratch;
      for (const TCSSValue* member : s.ExpandedDeclarations) {
        if (member == &source) continue;
        // Whole values (calc(), "h / v") are prepared on their own.
        if (member->Tokens.size() != 1) continue;
        const TCSSToken* from = nullptr;
        for (const TCSSToken& t : source.Tokens)
          if (t.StartPos == member->Tokens[0].StartPos) from = &t;
        ASSERT_NE(from, nullptr);
        TCSSValue alone;
        alone.SetWrittenName(member->WrittenName());
        alone.Tokens.push_back(*from);
        ASSERT_TRUE(alone.Prepare(&scratch, member->Prop));
        EXPECT_EQ(DescribePrepared(*member), DescribePrepared(alone));
        ++checked;
      }
    }
  EXPECT_GT(checked, 300u);
}

TEST_F(CSSShorthandTest, DeclarationTextRoundTrips) {
  const TTextCase cases[] = {
      {u"color:#f00", u"color: #f00;"},
      {u"font-family:\"Times New Roman\", serif", u"font-family:'Times New Roman, serif';"},
      {u"background-image:url(a b.png)", u"background-image:url('a b.png');"},
      {u"margin:0 auto !important", u"margin:0 auto!important;"},
      {u"width:calc(100% - 10px)", u"width:calc( 100% - 10px);"},
      {u"color:rgba(0, 0, 0, .5);Top:1PX", u"color:rgba( 0, 0, 0, .5);Top:1PX;"},
      {u"margin:0 ! important", u"margin:'0  important';"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Declarations));
    auto sheet = ParseSheet(u"p{" + WString(c.Declarations) + u"}");
    ASSERT_EQ(sheet.Sections.size(), 1u);
    const WString text = sheet.Sections[0]->GetAsText();
    EXPECT_EQ(WideToUtf8(text), WideToUtf8(c.Text));
    // Read again, the text gives the same declarations (the quoted ones
    // become one string token).
    auto again = ParseSheet(u"p{" + text + u"}");
    ASSERT_EQ(again.Sections.size(), 1u);
    EXPECT_EQ(again.Sections[0]->GetAsText(), text);
  }
  TCSSValue empty;
  empty.SetWrittenName(u"x");
  WString text;
  empty.GetAsText(text);
  EXPECT_EQ(text, u"x:;");
}

TEST_F(CSSShorthandTest, SectionEditing) {
  auto sheet = ParseSheet(u"p{margin:1px;Color:red;width:calc(1px + 1%)}");
  TCSSSection& s = *sheet.Sections[0];
  EXPECT_EQ(s.FindValue("COLOR"), s.Declarations[1].get());
  EXPECT_EQ(s.FindValue("top"), nullptr);
  TCSSTokens tokens;
  s.GetPropertyTokens("margin", tokens);
  ASSERT_EQ(tokens.size(), 1u);
  s.GetPropertyTokens("top", tokens);
  EXPECT_TRUE(tokens.empty());
  EXPECT_EQ(s.ExpandedDeclarations.size(), 6u);
  s.DeleteValue(0);
  EXPECT_EQ(DescribeDeclarations(s.ExpandedDeclarations), "Color:red;width:calc ( 1px + 1% )");
  s.DeleteValue(5);  // out of range: nothing happens
  EXPECT_EQ(s.Declarations.size(), 2u);

  // A copy in another section keeps its calc() expression when the first
  // section is gone.
  TCSSSection other;
  s.AppendValue(*s.Declarations[0]);
  other.AppendValue(*s.Declarations[1]);
  EXPECT_EQ(s.Declarations.size(), 3u);
  EXPECT_EQ(s.Declarations[2]->Section, &s);
  EXPECT_EQ(s.ExpandedDeclarations.size(), 2u);  // not rebuilt
  sheet.Sections.clear();
  ASSERT_EQ(other.CalcObjects().size(), 1u);
  EXPECT_EQ(other.Declarations[0]->Measure.Calc, other.CalcObjects()[0].get());
  EXPECT_EQ(other.Declarations[0]->Section, &other);
}

// A declaration keeps its name as written apart from the lower-cased one
// only when the two differ, in the record it shares with the second
// measure: each survives copies, an edit of the other and the end of the
// parse's texts.
TEST_F(CSSShorthandTest, NameAsWrittenBesideTheSecondMeasure) {
  auto sheet = ParseSheet(u"p{WIDTH:/ 2%;width:/ 4px;Height:5px}");
  TCSSSection& s = *sheet.Sections[0];
  ASSERT_EQ(s.Declarations.size(), 3u);
  struct TCase {
    const char16_t* Name;
    const char16_t* Written;
    const char16_t* Kept;  // apart from Name
    bool Measure2;
    float Value2;
  };
  const TCase cases[] = {
      {u"width", u"WIDTH", u"WIDTH", true, 2},
      {u"width", u"width", u"", true, 4},
      {u"height", u"Height", u"Height", false, 0},
  };
  auto check = [&](const TCSSValueList& List) {
    for (size_t i = 0; i < 3; ++i) {
      const TCSSValue& d = *List[i];
      EXPECT_EQ(d.Name.View(), WStringView(cases[i].Name)) << i;
      EXPECT_EQ(d.WrittenName(), WStringView(cases[i].Written)) << i;
      EXPECT_EQ(d.Extra.Written(), WStringView(cases[i].Kept)) << i;
      EXPECT_EQ(d.Extra.FindMeasure2() != nullptr, cases[i].Measure2) << i;
      if (cases[i].Measure2) {
        EXPECT_FLOAT_EQ(d.Extra.Measure2().Value, cases[i].Value2) << i;
      }
    }
  };
  check(s.Declarations);
  const WString text = s.GetAsText();
  TCSSSection other;
  for (const auto& d : s.Declarations) other.AppendValue(*d);
  sheet.Sections.clear();
  check(other.Declarations);
  EXPECT_EQ(other.GetAsText(), text);

  // Dropping the second measure keeps the name as written, and naming the
  // declaration again drops the copy of the old name.
  TCSSValue& first = *other.Declarations[0];
  first.Extra.ResetMeasure2();
  EXPECT_EQ(first.WrittenName(), u"WIDTH");
  EXPECT_TRUE(first.Extra.Measure2().Flags.Contains(TMeasureFlag::mfInitial));
  first.SetWrittenName(u"Max-Width");
  ASSERT_TRUE(first.Prepare(&other));
  EXPECT_EQ(first.Name.View(), u"max-width");
  EXPECT_EQ(first.WrittenName(), u"Max-Width");
  first.SetWrittenName(u"top");
  ASSERT_TRUE(first.Prepare(&other));
  EXPECT_EQ(first.WrittenName(), u"top");
  EXPECT_TRUE(first.Extra.Written().empty());
  EXPECT_FLOAT_EQ(first.Extra.Measure2().Value, 2);  // read again
}

// A rule read by the parser expands its shorthands when it is first read.
// Whichever reader or edit comes first, the rule must then read as one
// expanded at once: the expanded list (members, !important, var() kept
// whole), the tokens the expansion completes (a colour function of border,
// "inherit" of text-decoration), and edits, which leave the expanded list
// as it was before them (AppendValue) or rebuild it (DeleteValue).
TEST_F(CSSShorthandTest, ExpansionOnFirstReadReadsAsExpansionAtOnce) {
  const char16_t* rules[] = {
      u"p{margin:1px 2px !important;color:red}",
      u"p{border:1px solid rgb(255,0,0);text-decoration:inherit}",
      u"p{padding:var(--a) 2px;margin-left:3px;background:none}",
      u"p{font:bold 2em/120% x;border-radius:1px / 2px}",
  };
  // What a reader gives of a section; every reader first expands.
  using TReader = std::string (*)(TCSSSection&);
  const std::pair<const char*, TReader> readers[] = {
      {"expanded", [](TCSSSection& s) { return DescribeDeclarations(s.ExpandedDeclarations); }},
      {"text", [](TCSSSection& s) { return WideToUtf8(s.GetAsText()); }},
      {"find", [](TCSSSection& s) { return s.FindValue("border") ? DescribePrepared(*s.FindValue("border")) : "-"; }},
      {"tokens",
       [](TCSSSection& s) {
         TCSSTokens tokens;
         s.GetPropertyTokens("text-decoration", tokens);
         std::string codes;
         for (const TCSSToken& t : tokens) codes += std::to_string(t.Code) + " ";
         return codes;
       }},
      {"delete",
       [](TCSSSection& s) {
         s.DeleteValue(1);
         return DescribeDeclarations(s.ExpandedDeclarations);
       }},
      {"append",
       [](TCSSSection& s) {
         s.AppendValue(*s.Declarations[0]);
         return DescribeDeclarations(s.ExpandedDeclarations) + " / " + DescribeDeclarations(s.Declarations);
       }},
  };
  for (const char16_t* rule : rules)
    for (const auto& [name, read] : readers) {
      SCOPED_TRACE(WideToUtf8(rule) + " " + name);
      auto later = ParseSheet(rule);
      auto now = ParseSheet(rule);
      ASSERT_EQ(later.Sections.size(), 1u);
      ASSERT_EQ(now.Sections.size(), 1u);
      // Nothing is made for the shorthands before the rule is read.
      EXPECT_EQ(later.Sections[0]->FindExpandedOwned(), nullptr);
      now.Sections[0]->ExpandShorthands();
      const std::string expected = read(*now.Sections[0]);
      EXPECT_EQ(read(*later.Sections[0]), expected);
      EXPECT_EQ(DescribeDeclarations(later.Sections[0]->ExpandedDeclarations),
                DescribeDeclarations(now.Sections[0]->ExpandedDeclarations));
      for (const TCSSValue* d : later.Sections[0]->ExpandedDeclarations) {
        EXPECT_EQ(d->Section, later.Sections[0].get());
        for (const TCSSValue* e : now.Sections[0]->ExpandedDeclarations)
          if (e->Name == d->Name) {
            EXPECT_EQ(DescribePrepared(*d), DescribePrepared(*e));
          }
      }
    }
}

TEST_F(CSSShorthandTest, SecondMeasureIsCopiedWithItsDeclaration) {
  // The second measure is read when the value starts with "/".
  auto sheet = ParseSheet(u"p{border-radius:/ 50%;width:2px}");
  TCSSSection& s = *sheet.Sections[0];
  const TCSSValue& radius = *s.Declarations[0];
  EXPECT_EQ(radius.Extra.Measure2().Unit, TMeasureUnit::muPercent);
  EXPECT_FLOAT_EQ(radius.Extra.Measure2().Value, 50);
  EXPECT_TRUE(s.Declarations[1]->Extra.Measure2().Flags.Contains(TMeasureFlag::mfInitial));
  TCSSSection other;
  other.AppendValue(radius);
  other.AppendValue(*s.Declarations[1]);
  sheet.Sections.clear();
  EXPECT_EQ(other.Declarations[0]->Extra.Measure2().Unit, TMeasureUnit::muPercent);
  EXPECT_FLOAT_EQ(other.Declarations[0]->Extra.Measure2().Value, 50);
  EXPECT_EQ(other.Declarations[1]->Extra.FindMeasure2(), nullptr);
}

}  // namespace
}  // namespace ht
