// Selector objects: pseudo-classes, attribute conditions, the matcher each
// compound compiles to, and specificity cross-checked against an
// independent implementation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "css/htmlcss_parser.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "parser_test_util.h"

namespace ht {
namespace {

using csstest::ParseSheet;

class CSSSelectorTest : public csstest::TPropertyTableTest {};

// The subject compound of the only selector of "Selector{top:0}".
struct TOneSelector {
  csstest::TParsedSheet Sheet;
  const TCSSSelector* Subject = nullptr;
};

TOneSelector Parse(const std::string& Selector) {
  TOneSelector one;
  one.Sheet = ParseSheet(Utf8ToWide(Selector) + u"{top:0}");
  if (one.Sheet.Sections.size() == 1 && one.Sheet.Sections[0]->Selectors.Items.size() == 1)
    one.Subject = one.Sheet.Sections[0]->Selectors.Items[0];
  return one;
}

TEST_F(CSSSelectorTest, SpecificityAgreesWithIndependentImplementation) {
  // Where the engine counts differently on purpose: an attribute group
  // counts once per compound however many brackets it has, a negation
  // counts nothing, and a pseudo-element counts like a pseudo-class.
  const std::map<std::string, int32_t> differences = {
      {"a[href][title]", 17},
      {"a:not(.x)", 1},
      {"a:not(#i)", 1},
      {"p::before", 17},
      {"a:hover::after", 33},
  };
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/css-selector-weights/cssselect.tsv");
  ASSERT_TRUE(in) << "specificity table missing";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string selector = line.substr(0, tab);
    const int32_t reference = std::stoi(line.substr(tab + 1));
    const TOneSelector one = Parse(selector);
    ASSERT_TRUE(one.Subject) << selector;
    const auto diff = differences.find(selector);
    if (diff == differences.end()) {
      EXPECT_EQ(one.Subject->GetSpecificity(), reference) << selector;
    } else {
      EXPECT_NE(diff->second, reference) << selector << " is no longer a difference";
      EXPECT_EQ(one.Subject->GetSpecificity(), diff->second) << selector;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(CSSSelectorTest, PseudoClasses) {
  TCSSSelector s;
  s.AddPseudoClass("first-child", nullptr);
  s.AddPseudoClass("FOCUS-WITHIN", nullptr);
  TCSSToken three;
  three.TokenType = TCSSTokenType::ctNumber;
  three.Number = 2.5f;
  s.AddPseudoClass("nth-child", &three);
  TCSSToken odd;
  odd.TokenType = TCSSTokenType::ctIdent;
  odd.Text = u"odd";
  s.AddPseudoClass("nth-child", &odd);  // repeated: the argument is ignored
  s.AddPseudoClass("foo", nullptr);
  s.AddPseudoClass("bar", nullptr);  // a second unknown name is the same pcUnknown
  s.AddPseudoClass("none", nullptr);
  EXPECT_EQ(s.FirstPseudoClass, TCSSPseudoClass::pcFirstChild);
  EXPECT_EQ(s.PseudoClassCount, 4);
  EXPECT_EQ(s.NthB, 2);  // halves round to even
  EXPECT_EQ(s.NthA, 0);
  EXPECT_EQ(s.PseudoClasses, (TCSSPseudoClasses{TCSSPseudoClass::pcFirstChild, TCSSPseudoClass::pcFocusWithin,
                                                TCSSPseudoClass::pcNthChild, TCSSPseudoClass::pcUnknown}));
}

TEST_F(CSSSelectorTest, AttributeConditions) {
  const TOneSelector one = Parse("[a][b=][ c = \"x y\" ][d^=1][e$=2][f*=3][g~=4][h|=en][i!=5][=j]");
  ASSERT_TRUE(one.Subject);
  const TCSSConditions& c = one.Subject->Conditions;
  ASSERT_EQ(c.size(), 10u);
  const struct {
    const char* Name;
    const char16_t* Value;
    uint8_t Op;
  } expected[] = {{"a", u"", 0}, {"b", u"", 0}, {"c", u"x y", 0}, {"d", u"1", 1}, {"e", u"2", 2},
                  {"f", u"3", 3}, {"g", u"4", 4}, {"h", u"en", 5}, {"i", u"5", 6}, {"", u"j", 0}};
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i].Name, expected[i].Name) << i;
    EXPECT_EQ(c[i].Value, expected[i].Value) << i;
    EXPECT_EQ(c[i].Op, expected[i].Op) << i;
  }
}

// Several groups in one compound, with names, separators and "=" at every
// place in the words the reader takes eight bytes at a time, and a group
// too long for the reader's own buffer.
TEST_F(CSSSelectorTest, AttributeConditionsOfLongAndManyGroups) {
  const std::string longValue(300, 'v');
  const struct {
    const char* Name;
    std::u16string Value;
    uint8_t Op;
  } expected[] = {{"data-first-attribute", u"one-two-three", 0},
                  {"x", u"", 0},
                  {"y", u"z=w", 0},
                  {"long-name-without-value", u"", 0},
                  {"data-q", u"a b c d e f g h", 3},
                  {"z", Utf8ToWide(longValue), 1},
                  {"last", u"=", 6}};
  const TOneSelector one = Parse("p[data-first-attribute=one-two-three][x][y=z=w][long-name-without-value]"
                                 "[data-q*=\"a b c d e f g h\"][z^=" + longValue + "][last != \"=\"]");
  ASSERT_TRUE(one.Subject);
  const TCSSConditions& c = one.Subject->Conditions;
  ASSERT_EQ(c.size(), std::size(expected));
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i].Name, expected[i].Name) << i;
    EXPECT_EQ(c[i].Value, expected[i].Value) << i;
    EXPECT_EQ(c[i].Op, expected[i].Op) << i;
  }
}

// Pseudo-class names as sheets write them, in capitals, without dashes,
// and names of no pseudo-class (vendor names, near misses, names longer
// than any).
TEST_F(CSSSelectorTest, PseudoClassNames) {
  using P = TCSSPseudoClass;
  const struct {
    const char* Name;
    P Pseudo;
  } cases[] = {
      {"link", P::pcLink}, {"hover", P::pcHover}, {"active", P::pcActive}, {"focus", P::pcFocus},
      {"checked", P::pcChecked}, {"before", P::pcBefore}, {"after", P::pcAfter},
      {"nth-child(2)", P::pcNthChild}, {"first-child", P::pcFirstChild}, {"last-child", P::pcLastChild},
      {"only-child", P::pcOnlyChild}, {"nth-of-type(2)", P::pcNthOfType}, {"focus-within", P::pcFocusWithin},
      {"first-of-type", P::pcFirstOfType}, {"valid", P::pcValid}, {"empty", P::pcEmpty},
      {"invalid", P::pcInvalid}, {"root", P::pcRoot}, {"only-of-type", P::pcOnlyOfType},
      {"marker", P::pcMarker}, {":before", P::pcBefore}, {":marker", P::pcMarker},
      {"HOVER", P::pcHover}, {"First-Of-Type", P::pcFirstOfType}, {"FOCUS-WITHIN", P::pcFocusWithin},
      {"firstchild", P::pcFirstChild}, {"onlyoftype", P::pcOnlyOfType}, {"ROOT", P::pcRoot},
      {"disabled", P::pcUnknown}, {"-webkit-any-link", P::pcUnknown}, {"-moz-focusring", P::pcUnknown},
      {":-webkit-scrollbar-thumb", P::pcUnknown}, {"hovers", P::pcUnknown}, {"hove", P::pcUnknown},
      {"lin", P::pcUnknown}, {"fi", P::pcUnknown}, {"first-of-types", P::pcUnknown},
      {"first-child-of-the-list", P::pcUnknown}, {"lunk", P::pcUnknown}, {"roop", P::pcUnknown},
      {"h1", P::pcUnknown}, {"n\u0131nth-child", P::pcUnknown},
  };
  for (const auto& c : cases) {
    const TOneSelector one = Parse(std::string("a:") + c.Name);
    ASSERT_TRUE(one.Subject) << c.Name;
    EXPECT_EQ(one.Subject->FirstPseudoClass, c.Pseudo) << c.Name;
    EXPECT_EQ(one.Subject->PseudoClassCount, 1) << c.Name;
  }
}

// Element names are lower-cased in ASCII only, ids and attribute names kept
// as written, attribute values widened as they are: ASCII texts and others,
// short ones and ones longer than a string keeps inside itself.
TEST_F(CSSSelectorTest, NamesAndValuesInAndBeyondAscii) {
  const struct {
    const char* Selector;
    const char* Tag;
    const char* Id;
    const char* Name;  // of the only attribute condition; null for none
    const char16_t* Value;
    uint8_t Op;
  } cases[] = {
      {"DIV", "div", "", nullptr, u"", 0},
      {"SectionHeadingElement", "sectionheadingelement", "", nullptr, u"", 0},
      {"\u0100BC", "\u0100bc", "", nullptr, u"", 0},
      {"#MixedCase-Identifier", "", "MixedCase-Identifier", nullptr, u"", 0},
      {"#caf\u0109", "", "caf\u0109", nullptr, u"", 0},
      {"[Data-Long-Attribute-Name=\"A long attribute value\"]", "", "", "Data-Long-Attribute-Name",
       u"A long attribute value", 0},
      {"[lang|=\"en-GB-oxendict\"]", "", "", "lang", u"en-GB-oxendict", 5},
      {"[title~=\"d\u00E9j\u00E0 vu\"]", "", "", "title", u"d\u00E9j\u00E0 vu", 4},
      {"[\u0101bung^=x]", "", "", "\u0101bung", u"x", 1},
      {"[a=\"\u2603 and a longer tail\"]", "", "", "a", u"\u2603 and a longer tail", 0},
  };
  for (const auto& c : cases) {
    const TOneSelector one = Parse(c.Selector);
    ASSERT_TRUE(one.Subject) << c.Selector;
    EXPECT_EQ(one.Subject->Tag, c.Tag) << c.Selector;
    EXPECT_EQ(one.Subject->Id, c.Id) << c.Selector;
    if (!c.Name) {
      EXPECT_TRUE(one.Subject->Conditions.empty()) << c.Selector;
      continue;
    }
    ASSERT_EQ(one.Subject->Conditions.size(), 1u) << c.Selector;
    EXPECT_EQ(one.Subject->Conditions[0].Name, c.Name) << c.Selector;
    EXPECT_EQ(one.Subject->Conditions[0].Value, c.Value) << c.Selector;
    EXPECT_EQ(one.Subject->Conditions[0].Op, c.Op) << c.Selector;
  }
}

// A merged copy of a compound has its own id, attribute text and
// conditions, equal to the original's, which stay readable once the sheet
// it was copied from is gone; compounds without any copy none.
TEST_F(CSSSelectorTest, CopiesKeepIdsAttributeTextsAndConditions) {
  auto from = std::make_unique<TCSSStyleSheet>();
  from->AddCSSUtf8("#caf\u0109-long-identifier[a=\"1\"][ b ~= \"x y\" ][c] p{top:0} div{left:0}", -1);
  ASSERT_EQ(from->Sections.size(), 2u);
  const TCSSSelector* original = from->Sections[0]->Selectors.Items.at(0)->Next.get();
  ASSERT_TRUE(original);
  const std::string id = original->Id.str(), attributes = original->AttributeText.str();
  EXPECT_EQ(id, "caf\u0109-long-identifier");
  EXPECT_EQ(std::count(attributes.begin(), attributes.end(), '\x01'), 2);  // three groups
  ASSERT_EQ(original->Conditions.size(), 3u);
  const TCSSConditions conditions = original->Conditions;  // a copy of the list itself
  ASSERT_EQ(conditions.size(), 3u);
  EXPECT_EQ(conditions[0].Name, "a");
  EXPECT_EQ(conditions[1].Value, u"x y");
  EXPECT_EQ(conditions[1].Op, 4);
  EXPECT_EQ(conditions[2].Name, "c");
  TCSSStyleSheet merged;
  merged.Merge(*from);
  from.reset();
  ASSERT_EQ(merged.Sections.size(), 2u);
  const TCSSSelector* copy = merged.Sections[0]->Selectors.Items.at(0)->Next.get();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Id, id);
  EXPECT_EQ(copy->AttributeText, attributes);
  ASSERT_EQ(copy->Conditions.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->Conditions[i].Name, conditions[i].Name) << i;
    EXPECT_EQ(copy->Conditions[i].Value, conditions[i].Value) << i;
    EXPECT_EQ(copy->Conditions[i].Op, conditions[i].Op) << i;
  }
  const TCSSSelector* plain = merged.Sections[1]->Selectors.Items.at(0);
  EXPECT_TRUE(plain->Id.empty() && plain->AttributeText.empty() && plain->Conditions.empty());
  EXPECT_EQ(plain->Id.size(), 0u);
  EXPECT_EQ(plain->Id.View(), "");
}

TEST_F(CSSSelectorTest, CompiledMatchers) {
  using M = TCSSSelectorMatcher;
  const struct {
    const char* Selector;
    M Subject;
    M Left;  // of the compound to the left, when there is one
  } cases[] = {
      {"*", M::Any, M::General},
      {"*::before", M::Any, M::General},
      {"*.a", M::General, M::General},
      {"p", M::Tag, M::General},
      {"p::after", M::Tag, M::General},
      {"#x", M::Id, M::General},
      {".a.b", M::Classes, M::General},
      {"p.a", M::TagAndClasses, M::General},
      {"[a]:hover", M::AttributesAndPseudo, M::General},
      {"[a]", M::Attributes, M::General},
      {".a:hover", M::ClassesAndPseudo, M::General},
      {"p#x", M::General, M::General},
      {"p:hover", M::General, M::General},
      {"div > p", M::Tag, M::Tag},
      {"* .a", M::Classes, M::Any},
  };
  for (const auto& c : cases) {
    const TOneSelector one = Parse(c.Selector);
    ASSERT_TRUE(one.Subject) << c.Selector;
    EXPECT_EQ(one.Subject->Matcher, c.Subject) << c.Selector;
    if (one.Subject->Next) {
      EXPECT_EQ(one.Subject->Next->Matcher, c.Left) << c.Selector;
    }
  }
  // Negated compounds are never compiled.
  const TOneSelector neg = Parse("a:not(.x)");
  ASSERT_EQ(neg.Subject->NotSelectors.size(), 1u);
  EXPECT_EQ(neg.Subject->NotSelectors[0]->Matcher, M::General);
  // Class names are lower-cased and hashed.
  const TOneSelector cls = Parse(".Ab");
  ASSERT_EQ(cls.Subject->Classes.size(), 1u);
  EXPECT_EQ(cls.Subject->Classes[0].Name, u"ab");
  EXPECT_EQ(cls.Subject->Classes[0].Hash, RSHash(u"ab"));
  // The parser hashes names of every length, odd and even, and with a
  // capital anywhere, as the dictionaries' hash does.
  for (const char* name : {"a", "ab", "abc", "col-md-4", "btn-outline", "x_y-z\\31 q", "aB", "Abc", "btn-Outline", "abcdefgZ"}) {
    const TOneSelector one = Parse(std::string(".") + name);
    ASSERT_TRUE(one.Subject) << name;
    ASSERT_EQ(one.Subject->Classes.size(), 1u) << name;
    const TCSSClassRec& rec = one.Subject->Classes[0];
    WString lower(rec.Name.View());
    for (WChar& c : lower) c = AsciiLower(c);
    EXPECT_EQ(rec.Name, lower) << name;
    EXPECT_EQ(rec.Hash, RSHash(lower)) << name;
  }
}

// Class names are hashed eight characters at a time where they are long
// enough: every length up to past the hash tables' end, characters from
// the whole 16-bit range, and a capital in each place of a long name.
TEST_F(CSSSelectorTest, ClassHashOfEveryLength) {
  const std::u16string units = u"a-b\u0101c\u4e2dd\uffe0e_f0123456789";
  for (size_t length = 1; length <= 70; ++length) {
    WString name;
    for (size_t i = 0; i < length; ++i) name += units[(i * 7 + length) % units.size()];
    name[0] = u'x';
    for (const size_t capital : {size_t(0), length / 2, length - 1, length}) {
      WString written = name;
      if (capital < length) written[capital] = u'Q';
      const csstest::TParsedSheet sheet = ParseSheet(u"." + written + u"{top:0}");
      ASSERT_EQ(sheet.Sections.size(), 1u) << length;
      const TCSSSelector* subject = sheet.Sections[0]->Selectors.Items[0];
      ASSERT_EQ(subject->Classes.size(), 1u) << length << " " << capital;
      WString lower = written;
      for (WChar& c : lower) c = AsciiLower(c);
      EXPECT_EQ(subject->Classes[0].Name, lower) << length << " " << capital;
      EXPECT_EQ(subject->Classes[0].Hash, RSHash(lower)) << length << " " << capital;
    }
  }
}

}  // namespace
}  // namespace ht
