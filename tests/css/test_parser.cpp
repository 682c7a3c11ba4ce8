// The CSS parser: rules and selector lists, compounds and combinators,
// at-rules, declarations and their preparation, recovery and limits.
#include <gtest/gtest.h>

#include "base/htutils_colors.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_prepare.h"
#include "css/htmlcss_props.h"
#include "css_test_util.h"
#include "parser_test_util.h"

namespace ht {
namespace {

using csstest::DescribeDeclarations;
using csstest::DescribePrepared;
using csstest::DescribeSelectors;
using csstest::DescribeSheet;
using csstest::ParseSheet;

class CSSParserTest : public csstest::TPropertyTableTest {};

struct TSheetCase {
  const char16_t* Css;
  const char* Expected;  // DescribeSheet
};

TEST_F(CSSParserTest, RulesAndSelectors) {
  const TSheetCase cases[] = {
      {u"a > b.c:hover, d { color: red }", "a > b.c:Hover, d{color:red}"},
      {u"A B{x-y:1}", "a b{x-y:1}"},
      {u"a + b ~ c d{top:1px}", "a + b ~ c d{top:1px}"},
      {u"*{margin:0}* > p{margin:0}", "*{margin:0} * > p{margin:0}"},
      {u"#Id.One.two{top:0}", "#Id.one.two{top:0}"},
      {u"a::before, a:before, p:first-child:foo{top:0}", "a:Before, a:Before, p:FirstChild:Unknown{top:0}"},
      {u"li:nth-child(odd):hover, li:nth-child(even), li:nth-child(3){top:0}",
       "li:Hover:NthChild(2n+1), li:NthChild(2n+0), li:NthChild(0n+3){top:0}"},
      {u"a:not(.x), a:not(#i:hover), a:not([href]):not(p, .y){top:0}",
       "a:not(.x), a:not(#i:Hover), a:not([href]):not(p):not(.y){top:0}"},
      {u"a:not(b > c){top:0}", "a:Unknown:not(b){top:0}"},
      {u"a[href][ title = \"x y\" ], [lang|=en]{top:0}", "a[href| title = x y ], [lang|=en]{top:0}"},
      // A comment between names starts a compound; a bad selector gives
      // the rest of its block up.
      {u"a/**/b{top:0} c;d{top:1px} e{top:2px}", "a b{top:0} e{top:2px}"},
      {u"a{top:0", "a{top:0}"},
      {u"", ""},
      {u"   ", ""},
  };
  for (const TSheetCase& c : cases) EXPECT_EQ(DescribeSheet(ParseSheet(c.Css)), c.Expected) << WideToUtf8(c.Css);
}

TEST_F(CSSParserTest, SelectorObjects) {
  auto sheet = ParseSheet(u"a > b.c:hover, d { color: red }");
  ASSERT_EQ(sheet.Sections.size(), 1u);
  const TCSSSection& s = *sheet.Sections[0];
  ASSERT_EQ(s.Selectors.Items.size(), 2u);
  const TCSSSelector& b = *s.Selectors.Items[0];
  EXPECT_EQ(b.Tag, "b");
  EXPECT_EQ(b.Combinator, 1);
  ASSERT_TRUE(b.Next);
  EXPECT_EQ(b.Next->Tag, "a");
  EXPECT_EQ(b.Section, &s);
  EXPECT_EQ(b.TextStart, 1);
  EXPECT_EQ(b.TextEnd, 13);
  EXPECT_EQ(s.Selectors.TextEnd, 16);
  EXPECT_EQ(s.TextStart, 1);
  EXPECT_EQ(s.TextEnd, 31);
  EXPECT_EQ(s.MediaSet, DefaultMediaSet());
}

TEST_F(CSSParserTest, Declarations) {
  const TSheetCase cases[] = {
      {u"p{color:red;color:blue}", "p{color:blue}"},
      {u"p{color:red;COLOR:blue}", "p{color:red;COLOR:blue}"},
      // An unreadable value leaves the earlier declaration in place.
      {u"p{color:red;color:hsl(0 100% 50%)}", "p{color:red}"},
      {u"p{color:nonsense;display:nonsense}", "p{display:nonsense}"},
      {u"p{font-weight:heavy;width:1px}", "p{width:1px}"},
      {u"p{margin:0 !important}", "p{margin:0!}"},
      {u"p{margin:0 ! important}", "p{margin:0   important}"},
      {u"p{margin:0 !IMPORTANT;top:1px!}", "p{margin:0!;top:1px}"},
      // "!important" right after a value, in any case; a word that only
      // starts with it, or a function of that name, is a token of the value.
      {u"p{margin:0!ImPoRtAnT;top:1px!important}", "p{margin:0!;top:1px!}"},
      {u"p{margin:0!importantx;top:1px!important-a}", "p{margin:0 importantx;top:1px important-a}"},
      {u"p{margin:0!important(1);top:1px!important\\41}", "p{margin:0 important ( 1 );top:1px importantA}"},
      {u"p{margin:0!important 1!important}", "p{margin:0 1!}"},
      {u"p{margin:0!importan;top:0!}", "p{margin:0 importan;top:0}"},
      // The word read where the text ends, whole or cut short.
      {u"p{margin:0!IMPORTANT", "p{margin:0!}"},
      {u"p{margin:0!importan", "p{margin:0 importan}"},
      {u"p{margin:0!impor", "p{margin:0 impor}"},
      {u"p{color red; top:1px; :x; *zoom:1; left:}", "p{top:1px}"},
      // A block inside a value drops the declaration up to ";"; the "}"
      // after c then ends the rule.
      {u"p{a:{b;c}top:1px}", "p{}"},
      {u"p{--main-color: #06c; -webkit-x: 1}", "p{--main-color:06c;-webkit-x:1}"},
  };
  for (const TSheetCase& c : cases) EXPECT_EQ(DescribeSheet(ParseSheet(c.Css)), c.Expected) << WideToUtf8(c.Css);
}

// A declaration's colon is passed over without a token of its own; where
// the text ends just after it, it is still the token the rule ends with.
TEST_F(CSSParserTest, RuleEndsAtTheLastTokenAfterAColon) {
  const struct {
    const char16_t* Css;
    int32_t TextEnd;
  } cases[] = {{u"p{a:", 4},           {u"p{a :", 5},          {u"p{a: ", 5},         {u"p{a:b", 5},
               {u"p{a:b;", 6},         {u"p{a:}", 5},
               // The word of "!important" is the last token read.
               {u"p{a:b!important", 15}, {u"p{a:b !important  ", 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Css));
    auto sheet = ParseSheet(c.Css);
    ASSERT_EQ(sheet.Sections.size(), 1u);
    EXPECT_EQ(sheet.Sections[0]->TextEnd, c.TextEnd);
  }
}

// Blocks of many declarations find an earlier declaration of the same
// name through an index: the last of each name must stay, in the order the
// plain search keeps (a repeated name moves to the end), in blocks small
// and large, with names that differ only in case or length, and in a block
// read into a section that already has declarations.
TEST_F(CSSParserTest, LargeBlocksKeepTheLastDeclarationOfEachName) {
  // The reference: each declaration removes an earlier one of exactly the
  // same name and goes to the end.
  const auto expect = [](const std::vector<std::pair<std::string, int>>& Decls) {
    std::vector<std::pair<std::string, int>> kept;
    for (const auto& d : Decls) {
      std::erase_if(kept, [&](const auto& k) { return k.first == d.first; });
      kept.push_back(d);
    }
    std::string out;
    for (const auto& [name, value] : kept) out += (out.empty() ? "" : ";") + name + ":" + std::to_string(value);
    return out;
  };
  for (const int names : {3, 15, 16, 17, 40, 300}) {
    for (const int repeats : {1, 2, 5}) {
      std::vector<std::pair<std::string, int>> decls;
      uint32_t seed = uint32_t(names * 31 + repeats);
      for (int i = 0; i < names * repeats; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int k = int((seed >> 8) % uint32_t(names));
        // Names that share a prefix and names in capitals are other names.
        std::string name = (k % 3 == 0 ? "N" : "n") + std::to_string(k) + std::string(size_t(k % 4), 'x');
        decls.emplace_back(name, i);
      }
      std::u16string css = u"p{";
      for (const auto& [name, value] : decls) css += Utf8ToWide(name + ":" + std::to_string(value) + ";");
      css += u"}";
      EXPECT_EQ(DescribeSheet(ParseSheet(css)), "p{" + expect(decls) + "}") << names << " names, " << repeats;

      // The same declarations in two blocks read into one section.
      const size_t half = decls.size() / 2;
      std::u16string first, second;
      for (size_t i = 0; i < decls.size(); ++i)
        (i < half ? first : second) += Utf8ToWide(decls[i].first + ":" + std::to_string(decls[i].second) + ";");
      auto section = std::make_unique<TCSSSection>();
      for (const std::u16string* text : {&first, &second}) {
        TCSSParser parser(*text);
        parser.Section = std::move(section);
        parser.ParseDeclarationBlock();
        section = std::move(parser.Section);
      }
      std::string described = DescribeDeclarations(section->Declarations);
      EXPECT_EQ(described, expect(decls)) << names << " names, " << repeats << ", two blocks";
    }
  }
}

// A value's tokens are those the tokenizer reads one by one, white space
// and comments left out, whichever way the parser reads them (most in a
// run of their own, the others one at a time): kinds, texts, numbers and
// positions, around every token that ends a run.
// A value of very many tokens (a gradient of 100,000 stops) keeps the one
// array its tokens were read into: the parser is left without an array of
// that size for the rest of the text, and no second copy is made.
TEST_F(CSSParserTest, LongValueTakesTheParsersTokenArray) {
  std::u16string text = u"body{background:linear-gradient(";
  for (int i = 0; i < 100000; ++i) text += (i ? u"," : u"") + Utf8ToWide("red " + std::to_string(i % 100) + "%");
  text += u")} p{color:red;margin:1px 2px}";
  TCSSParser parser{WString(text)};
  ASSERT_TRUE(parser.ParseRule());
  ASSERT_EQ(parser.Section->Declarations.size(), 1u);
  const TCSSTokens& tokens = parser.Section->Declarations[0]->Tokens;
  // The function name and its "(", a colour and a stop for each, the
  // commas between them and ")".
  ASSERT_EQ(tokens.size(), size_t(3 + 3 * 100000 - 1));
  EXPECT_EQ(WideToUtf8(tokens[2].Text), "red");
  EXPECT_EQ(WideToUtf8(tokens[3].Text), "0%");
  EXPECT_EQ(WideToUtf8(tokens[tokens.size() - 2].Text), "99%");
  EXPECT_EQ(WideToUtf8(tokens.back().Text), ")");
  EXPECT_LT(parser.RuleTokens.capacity(), 4096u);
  // The rules after it read as before.
  ASSERT_TRUE(parser.ParseRule());
  ASSERT_EQ(parser.Section->Declarations.size(), 2u);
  EXPECT_EQ(parser.Section->Declarations[1]->Tokens.size(), 2u);
}

TEST_F(CSSParserTest, ValueTokensAsTheTokenizerReadsThem) {
  const std::u16string deep = std::u16string(256, u'(') + u"x" + std::u16string(256, u')');
  const std::u16string values[] = {
      u"a b  c", u"1px 2em 3% -.5 .5 0 7 12abc 5q 1e3", u"#fff #123456 red#abc", u"'s' \"t\" u", u"calc(1px + (2px))",
      u"a/**/b /* c */ d", u"url(x.png) y url( 'a b' )", u"a\\62 c d", u"\u00e9 b \u4e2d", u"-x --y - .", u"a,b:c",
      u"[a] =b", u"x\t\n y\r\n", u"f(a)(b)", u"a<b>c", u"abcdefghijKLMNOP qrstuvwxyz0123 abcdefgh_ijk",
      u"abcdefgh\u00e9x abcdefgh\u4e2dx very-long-keyword-of-dashes-and-letters", deep,
  };
  for (const std::u16string& value : values) {
    for (const char16_t* end : {u";", u"}", u""}) {
      const std::u16string text = u"x:" + value + end;
      TCSSParser parser(text);
      parser.Section = std::make_unique<TCSSSection>();
      parser.ParseDeclarationBlock();
      TCSSTokens expected;
      bool colon = false;
      for (const TCSSToken& t : csstest::Tokenize(text)) {
        if (t.TokenType == TCSSTokenType::ctSemicolon || t.TokenType == TCSSTokenType::ctBlockEnd) break;
        if (colon && t.TokenType != TCSSTokenType::ctSpace && t.TokenType != TCSSTokenType::ctComment)
          expected.push_back(t);
        colon = colon || t.TokenType == TCSSTokenType::ctColon;
      }
      ASSERT_EQ(parser.Section->Declarations.size(), 1u) << WideToUtf8(text);
      const TCSSTokens& tokens = parser.Section->Declarations[0]->Tokens;
      EXPECT_EQ(csstest::Describe(tokens), csstest::Describe(expected)) << WideToUtf8(text);
      ASSERT_EQ(tokens.size(), expected.size()) << WideToUtf8(text);
      for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].StartPos, expected[i].StartPos) << WideToUtf8(text) << " token " << i;
        EXPECT_EQ(tokens[i].EndPos, expected[i].EndPos) << WideToUtf8(text) << " token " << i;
      }
    }
  }
  // One "(" more than the nesting limit drops the declaration.
  TCSSParser parser(u"x:(" + deep + u")");
  parser.Section = std::make_unique<TCSSSection>();
  parser.ParseDeclarationBlock();
  EXPECT_TRUE(parser.Section->Declarations.empty());
}

TEST_F(CSSParserTest, PreparedValues) {
  auto sheet = ParseSheet(
      u"p{color:#f00;display:nonsense;float:right;width:calc(100% - 10px);line-height:1.5;"
      u"border-radius:150%;font-size:medium;top:inherit;text-decoration:underline;background:red;--x:1}");
  ASSERT_EQ(sheet.Sections.size(), 1u);
  TCSSSection& s = *sheet.Sections[0];
  auto find = [&](const char* name) -> TCSSValue& {
    TCSSValue* v = s.FindValue(name);
    EXPECT_TRUE(v) << name;
    return *v;
  };
  EXPECT_EQ(find("color").Tokens[0].Code, 0xFFFF0000u);
  EXPECT_EQ(find("COLOR").Prop->Id, cssprop::Color);
  EXPECT_EQ(find("display").Tokens[0].Code, CSSValueUnknown);
  EXPECT_EQ(find("display").ApplyHook, &ApplyDisplay);
  EXPECT_EQ(find("float").Tokens[0].Code, uint32_t(TFloat::fRight));
  EXPECT_EQ(find("float").ApplyHook, nullptr);
  TCSSValue& width = find("width");
  ASSERT_EQ(s.CalcObjects().size(), 1u);
  EXPECT_EQ(width.Measure.Calc, s.CalcObjects()[0].get());
  EXPECT_TRUE(width.Extra.Measure2().Flags.Contains(TMeasureFlag::mfInitial));
  EXPECT_EQ(find("line-height").Measure.Unit, TMeasureUnit::muNone);
  EXPECT_FLOAT_EQ(find("line-height").Measure.Value, 1.5f);
  EXPECT_EQ(find("border-radius").Measure.Unit, TMeasureUnit::muPercent);
  EXPECT_FLOAT_EQ(find("font-size").Measure.Value, 18);
  EXPECT_EQ(find("font-size").Measure.Unit, TMeasureUnit::muPX);
  EXPECT_TRUE(find("top").IsInherit);
  EXPECT_EQ(find("top").Tokens[0].Code, CSSValueInherit);
  EXPECT_EQ(find("text-decoration").Tokens[0].Code, 4u);
  EXPECT_EQ(find("text-decoration").ApplyHook, &DefaultApplyHook);
  EXPECT_EQ(find("background").ApplyHook, &ApplyBackground);
  EXPECT_TRUE(find("--x").IsCustom);
  EXPECT_EQ(find("--x").Prop->Id, cssprop::Unknown);
}

// A declaration whose name starts with "-" (a custom property, a vendor's
// prefix) is prepared without the table's look-up; it must come out as the
// general way for names the table lacks prepares it: capitals, a name
// registered beside the table (with and without the default hook), an
// inherited value, a lone "-".
TEST_F(CSSParserTest, NamesStartingWithADashPrepareAsOtherNames) {
  RegisterCSSProperty(u"-x-kept", cssprop::Position, TCSSPropKind::pkKeyword, false, TCSSPercentBase::pbOwnWidth, 0, false);
  RegisterCSSProperty(u"-x-length", 200, TCSSPropKind::pkLength, false, TCSSPercentBase::pbOwnWidth, 0, false);
  const char16_t* const declarations[] = {
      u"-webkit-box-flex:1",   u"-WebKit-Box-Flex:1",  u"--main-color:#06c",   u"--Main:red",      u"-:1",
      u"-moz-x:inherit",       u"--y:inherit 2",      u"-x-kept:absolute",    u"-x-length:3px",   u"-X-Length:4em",
      u"-ms-filter:'a b'",     u"--z:",                u"-o-t:url(a.png)",     u"--w:#abc !important",
  };
  for (const char16_t* declaration : declarations) {
    SCOPED_TRACE(WideToUtf8(declaration));
    TCSSParser parser(declaration);
    parser.Section = std::make_unique<TCSSSection>();
    parser.ParseDeclarationBlock();
    TCSSSection& section = *parser.Section;
    if (section.Declarations.empty()) continue;  // dropped, as "--z:" is
    const TCSSValue& read = *section.Declarations[0];
    TCSSValue general;
    general.SetWrittenName(read.WrittenName());
    general.Tokens = read.Tokens;
    for (TCSSToken& t : general.Tokens) t.Code = t.TokenType == TCSSTokenType::ctHash ? 0 : t.Code;
    general.Important = read.Important;
    ASSERT_TRUE(cssdecl::PrepareOtherName(general, &section, nullptr));
    EXPECT_EQ(DescribePrepared(read), DescribePrepared(general));
  }
  RegisterCSSProperties();  // back to the engine's own table
}

TEST_F(CSSParserTest, AtRules) {
  auto sheet = ParseSheet(
      u"@charset \"utf-8\";@import url(a.css) screen;@import 'b.css';"
      u"@font-face{font-family:X;src:url(x.woff)}@page{margin:1cm}"
      u"@keyframes spin{from{top:0}50%{top:5px}to{top:10px}}"
      u"@supports (display:grid){a{top:0}@media print{b{top:0}}}"
      u"@namespace svg url(x);c{top:1px}");
  EXPECT_EQ(DescribeSheet(sheet),
            "@font-face{font-family:X;src:x.woff} @page{margin:1cm} from{top:0} 50%{top:5px} to{top:10px} "
            "c{top:1px}");
  ASSERT_EQ(sheet.Sections.size(), 6u);
  EXPECT_TRUE(sheet.Sections[0]->IsFontFace);
  EXPECT_FALSE(sheet.Sections[1]->IsFontFace);
  EXPECT_EQ(sheet.KeyframesNames, (std::vector<std::string>{"", "", "spin", "spin", "spin", ""}));
  const auto& imports = sheet.Parser->Imports;
  ASSERT_EQ(imports.size(), 2u);
  EXPECT_EQ(imports[0].Token.TokenType, TCSSTokenType::ctURI);
  EXPECT_EQ(imports[0].Token.Text, u"a.css");
  ASSERT_EQ(imports[0].Tokens.size(), 1u);
  EXPECT_EQ(imports[0].Tokens[0].Text, u"screen");
  EXPECT_EQ(imports[1].Token.TokenType, TCSSTokenType::ctString);
}

struct TMediaCase {
  const char16_t* Css;
  TCSSMediaTypes Types;
  int32_t MinWidth, MaxWidth, MinDeviceWidth, MaxDeviceWidth;
};

TEST_F(CSSParserTest, MediaQueries) {
  using enum TCSSMedia;
  const TCSSMediaTypes allButPrint = {cmAural, cmBraille, cmHandheld, cmProjection, cmScreen, cmTV};
  const TMediaCase cases[] = {
      {u"@media screen and (max-width: 600px){a{top:0}}", {cmScreen}, 0, 600, 0, 0},
      {u"@media (min-width: 40em){a{top:0}}", {cmAll}, 40, 0, 0, 0},
      {u"@media print, screen{a{top:0}}", {cmPrint, cmScreen}, 0, 0, 0, 0},
      {u"@media not print{a{top:0}}", allButPrint, 0, 0, 0, 0},
      {u"@media not all{a{top:0}}", {cmUnknown}, 0, 0, 0, 0},
      {u"@media only screen and (min-device-width:320.5px) and (max-device-width: 1024px){a{top:0}}",
       {cmScreen}, 0, 0, 320, 1024},
      {u"@media speech{a{top:0}}", {cmUnknown}, 0, 0, 0, 0},
      {u"@media (orientation: landscape) and (min-width){a{top:0}}", {cmAll}, 0, 0, 0, 0},
      // Every type's name in any case; longer, shorter and non-ASCII
      // lookalikes name none.
      {u"@media PROJECTION, Handheld, tv, Braille, aURAL, ALL{a{top:0}}",
       {cmProjection, cmHandheld, cmTV, cmBraille, cmAural, cmAll}, 0, 0, 0, 0},
      {u"@media projections, screenscreenscreen, t, pr1nt, scr\u00e9en{a{top:0}}", {cmUnknown}, 0, 0, 0, 0},
      // A type named by a token that is no name, alone; texts of several
      // tokens, or too long, name none.
      {u"@media 'print'{a{top:0}}", {cmPrint}, 0, 0, 0, 0},
      {u"@media 'pr' 'int'{a{top:0}}", {cmUnknown}, 0, 0, 0, 0},
      {u"@media 'screen' 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx', 'tv'{a{top:0}}",
       {cmTV}, 0, 0, 0, 0},
      {u"@media 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' tv 'print'{a{top:0}}", {cmTV}, 0, 0,
       0, 0},
  };
  for (const TMediaCase& c : cases) {
    auto sheet = ParseSheet(WString(c.Css) + u" b{top:1px}");
    SCOPED_TRACE(WideToUtf8(c.Css));
    ASSERT_EQ(sheet.Sections.size(), 2u);
    const TCSSMediaSet* set = sheet.Sections[0]->MediaSet;
    ASSERT_EQ(sheet.Parser->MediaSets.size(), 1u);
    EXPECT_EQ(set, sheet.Parser->MediaSets[0].get());
    EXPECT_EQ(set->MediaTypes.Mask(), c.Types.Mask());
    EXPECT_EQ(set->MinWidth, c.MinWidth);
    EXPECT_EQ(set->MaxWidth, c.MaxWidth);
    EXPECT_EQ(set->MinDeviceWidth, c.MinDeviceWidth);
    EXPECT_EQ(set->MaxDeviceWidth, c.MaxDeviceWidth);
    EXPECT_FALSE(set->Tokens.empty());
    // The rule after the block is outside it again.
    EXPECT_EQ(sheet.Sections[1]->MediaSet, DefaultMediaSet());
  }
  // A query without a block gives no rule a media set.
  auto sheet = ParseSheet(u"@media print; a{top:0}");
  ASSERT_EQ(sheet.Sections.size(), 1u);
  EXPECT_EQ(sheet.Sections[0]->MediaSet, DefaultMediaSet());
}

// The parser tells which selectors of a rule read into an arena own
// nothing outside it, so that filing and freeing the rule need not walk
// them: names, ids, classes (a class name with capitals too, lower-cased
// beside the text) and pseudo-classes; not attribute groups, negations or
// a class name too long to be kept beside the text.
TEST_F(CSSParserTest, PlainSelectorsAreToldAsTheyAreRead) {
  const WString longName(70, u'Q');
  const struct {
    WString Css;
    uint32_t Plain;
  } cases[] = {
      {u".a p, .fooBar > P, #Id.Cls:hover, .x.YY.z ~ b {top:0}", 0b1111},
      {u"a[href], .x:not(.y), .b, .c::before {top:0}", 0b1100},
      {u"." + longName + u", .Ok {top:0}", 0b10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Css));
    TCSSArena arena;
    TCSSArenaScope scope(&arena);
    TCSSParser parser(c.Css);
    ASSERT_TRUE(parser.ParseRule());
    EXPECT_EQ(parser.PlainSelectors(), c.Plain);
  }
  // Class names are filed lower-cased either way.
  TCSSArena arena;
  TCSSArenaScope scope(&arena);
  TCSSParser parser(u".fooBar.Q, ." + longName + u" {top:0}");
  ASSERT_TRUE(parser.ParseRule());
  const auto& items = parser.Section->Selectors.Items;
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[0]->Classes.size(), 2u);
  EXPECT_EQ(WideToUtf8(WString(items[0]->Classes[0].Name.View())), "foobar");
  EXPECT_EQ(WideToUtf8(WString(items[0]->Classes[1].Name.View())), "q");
  ASSERT_EQ(items[1]->Classes.size(), 1u);
  EXPECT_EQ(WString(items[1]->Classes[0].Name.View()), WString(70, u'q'));
}

TEST_F(CSSParserTest, NestedMediaBlocksKeepOneSetForTheirRules) {
  // Blocks nested 20,000 deep keep the set of the innermost only (the one
  // that takes a rule), not one per level; a block with a rule of its own
  // keeps its set.
  constexpr int kDepth = 20000;
  WString css;
  for (int i = 0; i < kDepth; ++i) css += u"@media screen{";
  css += u"a{top:0}";
  for (int i = 0; i < kDepth; ++i) css += u"}";
  css += u"@media print{b{top:0}@media screen{c{top:0}}}";
  auto sheet = ParseSheet(css);
  ASSERT_EQ(sheet.Parser->MediaSets.size(), 3u);
  ASSERT_GE(sheet.Sections.size(), 3u);
  EXPECT_EQ(sheet.Sections[0]->MediaSet, sheet.Parser->MediaSets[0].get());
  EXPECT_EQ(sheet.Sections[0]->MediaSet->MediaTypes.Mask(), TCSSMediaTypes{TCSSMedia::cmScreen}.Mask());
  EXPECT_EQ(sheet.Sections[1]->MediaSet->MediaTypes.Mask(), TCSSMediaTypes{TCSSMedia::cmPrint}.Mask());
  EXPECT_EQ(sheet.Sections[2]->MediaSet->MediaTypes.Mask(), TCSSMediaTypes{TCSSMedia::cmScreen}.Mask());
}

TEST_F(CSSParserTest, HostileSheetsAreBounded) {
  const int32_t limit = TCSSParser::kMaxCompounds;
  WString deep;
  for (int32_t i = 0; i < limit; ++i) deep += u"a ";
  // At the limit the selector is kept; one compound more drops the rule.
  auto kept = ParseSheet(deep + u"{top:0} b{top:1px}");
  ASSERT_EQ(kept.Sections.size(), 2u);
  EXPECT_EQ(kept.Sections[0]->Selectors.Items.size(), 1u);
  auto dropped = ParseSheet(deep + u"a{top:0} b{top:1px}");
  EXPECT_EQ(DescribeSheet(dropped), "{} b{top:1px}");

  WString list;
  for (int32_t i = 0; i <= TCSSParser::kMaxSelectors; ++i) list += u"a,";
  EXPECT_EQ(DescribeSheet(ParseSheet(list + u"b{top:0}")), "{}");

  WString nested = u"p{width:";
  for (int32_t i = 0; i <= TCSSParser::kMaxNesting; ++i) nested += u"calc(";
  EXPECT_EQ(DescribeSheet(ParseSheet(nested + u"1px;top:0}")), "p{top:0}");

  // Many declarations of few names in one block: the latest of each stays,
  // in the order of the latest.
  WString many = u"p{";
  for (int i = 0; i < 5000; ++i) many += u"top:" + Utf8ToWide(std::to_string(i)) + u"px;left:1px;";
  auto sheet = ParseSheet(many + u"z-index:1}");
  ASSERT_EQ(sheet.Sections.size(), 1u);
  EXPECT_EQ(DescribeDeclarations(sheet.Sections[0]->Declarations), "top:4999px;left:1px;z-index:1");
}

TEST_F(CSSParserTest, BareDeclarationBlock) {
  TCSSParser parser(u"color:red; width: 10px }");
  parser.Section = std::make_unique<TCSSSection>();
  parser.ParseDeclarationBlock();
  EXPECT_EQ(DescribeDeclarations(parser.Section->Declarations), "color:red;width:10px");
  TCSSParser all(u"{color:red; width: 10px");
  all.Section = std::make_unique<TCSSSection>();
  all.ParseDeclarationBlock();
  // A "{" is no declaration: it is skipped up to the ";".
  EXPECT_EQ(DescribeDeclarations(all.Section->Declarations), "width:10px");
  TCSSTokens tokens;
  TCSSParser rest(u"a b");
  EXPECT_FALSE(rest.ReadTokens(tokens));
  EXPECT_EQ(tokens.size(), 3u);
}

// Token texts point into the text the parser read: the sections keep it,
// and tokens copied out of a section have texts of their own.
TEST_F(CSSParserTest, TokenTextsOutliveTheParser) {
  std::unique_ptr<TCSSSection> section;
  TCSSTokens copied;
  {
    TCSSParser parser(u"a { font: italic 12px/1.5 \\41 rial, 'Times New Roman'; BACKGROUND-COLOR: transparent }");
    ASSERT_TRUE(parser.ParseRule());
    section = std::move(parser.Section);
    copied = section->Declarations[0]->Tokens;
  }
  std::unique_ptr<TCSSSection> kept = std::move(section);  // the section now alone keeps the text
  EXPECT_EQ(DescribeDeclarations(kept->Declarations), "font:italic 12px / 1.5 Arial , Times New Roman;"
                                                       "BACKGROUND-COLOR:transparent");
  EXPECT_EQ(kept->Declarations[1]->Name, u"background-color");
  kept.reset();
  ASSERT_EQ(copied.size(), 7u);
  EXPECT_EQ(copied[4].Text, u"Arial");
  EXPECT_EQ(copied[6].Text, u"Times New Roman");
  EXPECT_FALSE(copied[6].Text.IsView());

  // One section filled by two parsers: the declarations of the first keep
  // their texts when it is gone.
  // Their calc() expressions need no texts: an operand is read when the
  // expression is, the rest are brackets and operators.
  auto both = std::make_unique<TCSSSection>();
  auto calcTexts = [&] {
    std::string texts;
    for (const auto& calc : both->CalcObjects()) {
      for (const TCSSCalcExpr::TItem& t : calc->Items())
        texts += std::string(1, t.Op ? t.Op : 'n') + " ";
      texts += "| ";
    }
    return texts;
  };
  {
    TCSSParser first(u"text-align: center; margin: 1px 2px; width: calc(100% - var(--side-margin-width))");
    first.Section = std::move(both);
    first.ParseDeclarationBlock();
    both = std::move(first.Section);
    EXPECT_EQ(calcTexts(), "n - n ( n ) ) | ");
  }
  {
    TCSSParser second(u"padding-bottom: 3px; min-height: calc(2em + 1px)");
    second.Section = std::move(both);
    second.ParseDeclarationBlock();
    both = std::move(second.Section);
  }
  EXPECT_EQ(calcTexts(), "n - n ( n ) ) | n + n ) | ");
  EXPECT_EQ(DescribeDeclarations(both->Declarations),
            "text-align:center;margin:1px 2px;width:calc ( 100% - var ( --side-margin-width ) );"
            "padding-bottom:3px;min-height:calc ( 2em + 1px )");
  both->ExpandShorthands();
  EXPECT_EQ(both->ExpandedDeclarations.size(), 8u);
}

// Declarations of the table's names (lower case) and of shorthand members
// are prepared from their records; any other spelling the long way. Both
// must give the same: every property with values of every kind, written
// in lower case and in capitals.
TEST_F(CSSParserTest, PreparationDoesNotDependOnHowTheNameIsWritten) {
  const char16_t* values[] = {u"red", u"#0f0", u"#12", u"nonsense", u"inherit", u"auto", u"medium", u"thin",
                              u"center", u"12px", u"50%", u"1.5", u"calc(1px + 2em)", u"bold", u"inline-block",
                              u"underline", u"none", u"4px / 50%", u"rgb(1, 2, 3)", u"url(a.png)"};
  auto prepared = [&](const WString& css) {
    auto sheet = ParseSheet(css);
    std::string all;
    for (const auto& s : sheet.Sections)
      for (const TCSSValue* d : s->ExpandedDeclarations) all += DescribePrepared(*d) + "; ";
    return all;
  };
  size_t checked = 0;
  for (int32_t slot = 0; slot < CSSProperties()->Capacity(); ++slot) {
    const TCSSPropRec* rec = CSSProperties()->Table()[slot].Value;
    if (!rec) continue;
    WString upper = rec->Name;
    for (WChar& c : upper) c = c >= u'a' && c <= u'z' ? WChar(c - 32) : c;
    for (const char16_t* value : values) {
      const WString lowerCss = u"p{" + rec->Name + u":" + value + u"}";
      const WString upperCss = u"p{" + upper + u":" + value + u"}";
      SCOPED_TRACE(WideToUtf8(lowerCss));
      EXPECT_EQ(prepared(lowerCss), prepared(upperCss));
      ++checked;
    }
  }
  EXPECT_GT(checked, 2000u);
}

// Hash tokens get the colour the colour parser reads from "#" and their
// text, in every value.
TEST_F(CSSParserTest, HashTokensReadAsTheColourParserReadsThem) {
  const char16_t* texts[] = {u"f", u"ff", u"fff", u"fFf8", u"abcde", u"A0b1c2", u"a0b1c2d", u"a0b1c2d3",
                             u"a0b1c2d3e", u"0123456789abcdef0123456789abcdef01", u"ffg", u"12345x", u"\u00e9ab",
                             u"-ab", u"a_b", u"abc\u0130ef", u"g00000", u"00000g", u"a\u00e9b"};
  // A table name, a custom property, a name in capitals and a hash after
  // a "!" that is no "!important": the parser reads the colours as it
  // reads the tokens, whichever way the declaration is prepared after.
  const char16_t* forms[][2] = {{u"box-shadow:1px #", u" #"}, {u"--shadow:1px #", u" #"},
                                {u"BOX-SHADOW:1px #", u" !#"}};
  for (const char16_t* text : texts)
    for (const auto& form : forms) {
      const WString css = u"p{" + WString(form[0]) + text + form[1] + text + u"}";
      SCOPED_TRACE(WideToUtf8(css));
      auto sheet = ParseSheet(css);
      ASSERT_EQ(sheet.Sections.size(), 1u);
      ASSERT_EQ(sheet.Sections[0]->Declarations.size(), 1u);
      const TCSSValue& d = *sheet.Sections[0]->Declarations[0];
      size_t hashes = 0;
      for (const TCSSToken& t : d.Tokens) {
        if (t.TokenType != TCSSTokenType::ctHash) continue;
        const uint32_t expected = StrToHTMLColor("#" + WideToUtf8(t.Text));
        EXPECT_EQ(t.Code, expected == HtColorInvalid ? 0u : expected);
        ++hashes;
      }
      EXPECT_GE(hashes, 2u);
    }
}

}  // namespace
}  // namespace ht
