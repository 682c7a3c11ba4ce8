// Selector matching and selector queries: compounds, attribute operators,
// pseudo-classes, combinators, document order, and bounded work on deep
// trees.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_test_util.h"

namespace ht {
namespace {

using csstest::ById;
using csstest::DescribeIds;
using csstest::ParseDocument;

class CSSMatchTest : public csstest::TCascadeTest {};

constexpr std::u16string_view kPage =
    u"<div id=d1 class='A  b'>"
    u"<p id=p1 lang=en>x</p><span id=s1 lang=en-GB></span><p id=p2 lang=english a=x b=y></p>"
    u"<ul id=u1><li id=l1></li><li id=l2></li><li id=l3></li><li id=l4></li></ul>"
    u"</div>"
    u"<x id=x1><y id=y1><y id=y2><z id=z1></z></y></y></x>"
    u"<div id=d2><span id=s2></span><p id=p3 c='x y\tz'></p><p id=p4 b=y></p></div>";

TEST_F(CSSMatchTest, QueryTable) {
  auto doc = ParseDocument(kPage);
  struct TCase {
    const char* Selector;
    const char* Ids;
  };
  const TCase cases[] = {
      {"p", "p1 p2 p3 p4"},
      {".A", "d1"},  // class names compare lower-cased on both sides
      {".a.b", "d1"},
      {".a.c", ""},
      {"#p2", "p2"},
      {"[lang|=en]", "p1 s1"},
      {"[lang^=en]", "p1 s1 p2"},
      {"[lang$=GB]", "s1"},
      {"[lang*=gli]", "p2"},
      {"[class~=b]", "d1"},
      {"p[a!=x]", "p1 p3 p4"},  // an absent attribute satisfies "!="
      {"p[a!=x][b=y]", "p4"},
      {"[a]", "p2"},
      {"[a=]", "p2"},  // also a presence test
      // White space around the name, the operator and the value is no part of them.
      {"[b ]", "p2 p4"},
      {"[ b ~= y ]", "p2 p4"},
      {"[ b ~= \"x y\" ]", ""},
      // "~=" reads words between any white space; a value holding white
      // space, or an empty value for "~=", "^=", "$=" or "*=", matches nothing.
      {"[c~=y]", "p3"},
      {"[c~=z]", "p3"},
      {"[c~=\"x y\"]", ""},
      {"[c~=\"\"]", ""},
      {"[c^=\"\"]", ""},
      {"[c$=\"\"]", ""},
      {"[c*=\"\"]", ""},
      {"[ b|=y ]", "p2 p4"},
      {"[ lang |= en ]", "p1 s1"},
      {"p[ b != y ]", "p1 p3"},
      {"li:nth-child(odd)", "l1 l3"},
      {"li:nth-child(even)", "l2 l4"},
      {"li:nth-child(3)", "l3"},
      {"p:nth-of-type(2)", "p2 p4"},
      // Counts of the An+B form, spaces and signs as CSS allows them.
      {"li:nth-child(2n+1)", "l1 l3"},
      {"li:nth-child(2n)", "l2 l4"},
      {"li:nth-child(3n)", "l3"},
      {"li:nth-child(-n+2)", "l1 l2"},
      {"li:nth-child(n+3)", "l3 l4"},
      {"li:nth-child( 2N - 1 )", "l1 l3"},
      {"li:nth-child(n)", "l1 l2 l3 l4"},
      {"li:nth-child(+3)", "l3"},
      {"li:nth-child(0n+1)", "l1"},
      {"li:nth-child(-2n+3)", "l1 l3"},
      {"li:nth-child(2n+)", ""},
      {"li:nth-child(n2)", ""},
      {"p:nth-of-type(-n+1)", "p1 p3"},
      {"p:nth-of-type(n+2)", "p2 p4"},
      {"p:foo", ""},  // unknown pseudo-classes never match
      {"p::before", ""},  // a pseudo-element's selector never matches its element
      {"p::after, #p2", "p2"},
      {"li::marker", ""},
      {"div + p", ""},
      {"span + p", "p2 p3"},
      {"span ~ p", "p2 p3 p4"},
      {"x > y > z", ""},
      {"x y > z", "z1"},
      {"div li", "l1 l2 l3 l4"},
      {"ul > li:not(:nth-child(2))", "l1 l3 l4"},
      {"p:not([lang])", "p3 p4"},
      {"div p, li:nth-child(4)", "p1 p2 l4 p3 p4"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(c.Selector)), c.Ids) << c.Selector;
}

// Element names, ids and attribute texts on both sides of the longest text
// a compound keeps inside itself (seven bytes of UTF-8): a name matches only
// elements of exactly that name, never one sharing its first seven bytes;
// element names fold ASCII capitals only, ids none.
TEST_F(CSSMatchTest, NamesAroundTheLengthACompoundKeepsInside) {
  auto doc = ParseDocument(
      u"<abcdef id=e6></abcdef>"
      u"<abcdefg id=e7><abcdefgh id=e8><abcdefghijklmnop id=e16></abcdefghijklmnop></abcdefgh></abcdefg>"
      u"<abcd\u0101 id=n6></abcd\u0101><abcde\u0101 id=n7></abcde\u0101><abcdef\u0101 id=n8></abcdef\u0101>"
      u"<p id=abcdef></p><p id=abcdefg></p><p id=abcdefgh></p><p id=Abcdefg></p><p id=abcdefghijklmnop></p>"
      u"<p id=\u0101bcdef></p>");
  struct TCase {
    const char* Selector;
    const char* Ids;
  };
  const TCase cases[] = {
      {"abcdef", "e6"},
      {"abcdefg", "e7"},
      {"ABCDEFG", "e7"},
      {"abcdefgh", "e8"},
      {"AbcdefgH", "e8"},
      {"abcdefghijklmnop", "e16"},
      {"ABCDEFGHIJKLMNOP", "e16"},
      {"abcdefghijklmno", ""},
      {"abcdefgx", ""},
      {"abcde", ""},
      {"abcd\u0101", "n6"},
      {"ABCDE\u0101", "n7"},  // seven bytes of UTF-8
      {"abcde\u0100", ""},    // no folding beyond ASCII
      {"abcdef\u0101", "n8"},
      {"abcdefg > abcdefgh > abcdefghijklmnop", "e16"},
      {"abcdefg abcdefghijklmnop", "e16"},
      {"abcdefgh > abcdefgh", ""},
      {"abcdefg *", "e8 e16"},
      {"* > abcdefgh", "e8"},
      {"abcdefg > :not(abcdef)", "e8"},
      {"abcdefg > :not(abcdefgh)", ""},
      {":not(abcdefgh) > abcdefghijklmnop", ""},
      {"abcdefgh:not(#e7):not(abcdefghijklmnop)", "e8"},
      {"#abcdef", "abcdef"},
      {"#abcdefg", "abcdefg"},
      {"#Abcdefg", "Abcdefg"},
      {"#ABCDEFG", ""},
      {"p#abcdefgh", "abcdefgh"},
      {"*#abcdefghijklmnop", "abcdefghijklmnop"},
      {"#\u0101bcdef", "\u0101bcdef"},
      {"abcdefg#e7", "e7"},
      {"abcdefgh#e7", ""},
      {"abcdef[id]", "e6"},
      {"[id=e7]", "e7"},
      {"p[id=abcdefgh]", "abcdefgh"},
      {"p[id^=abcdefg]", "abcdefg abcdefgh abcdefghijklmnop"},
      {"p:not([id^=abcdefg]):not([id=Abcdefg])", "abcdef \u0101bcdef"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(c.Selector)), c.Ids) << c.Selector;
}

TEST_F(CSSMatchTest, UniversalMatchesTextNodesAndPseudoStatesComeFromTheStyle) {
  auto doc = ParseDocument(u"<p id=a>t</p>");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("*")), "a #text");
  TStyledHTMLNode* p = ById(*doc, u"a");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("p:hover")), "");
  p->CreateStyle();
  p->Style->PseudoClassState.Include(TCSSPseudoClass::pcHover);
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("p:hover")), "a");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("p:first-child:hover")), "");
}

TEST_F(CSSMatchTest, QueryOrderAndLimits) {
  auto doc = ParseDocument(u"<div id=o><div id=i><p id=q></p></div></div><div id=n><p id=r></p></div>");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("div")), "o i n");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("p", true)), "q");
  // Combinators may match above the query root; only candidates are limited.
  EXPECT_EQ(DescribeIds(ById(*doc, u"i")->QuerySelectorAll("div p")), "q");
  EXPECT_EQ(DescribeIds(ById(*doc, u"i")->QuerySelectorAll("div")), "");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("")), "");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("}{")), "");
}

TEST_F(CSSMatchTest, ClassListFollowsTheAttribute) {
  auto doc = ParseDocument(u"<p id=a class=one></p>");
  TStyledHTMLNode* p = ById(*doc, u"a");
  EXPECT_FALSE(p->HasFlag(nfSeveralClasses));
  p->SetClassAttr(u"A  B");
  ASSERT_EQ(p->Classes.size(), 2u);
  EXPECT_EQ(p->Classes[1].Name, u"b");
  EXPECT_EQ(p->Classes[1].Hash, RSHash(u"b"));
  EXPECT_TRUE(p->HasFlag(nfSeveralClasses));
  EXPECT_TRUE(p->HasClass(u"a"));
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(".b.a")), "a");
  // A long list grows past its first room with every name kept in order,
  // names longer than a record holds inside included; an empty attribute
  // leaves none.
  p->SetClassAttr(u"c1 c2 a-class-name-of-some-length c4 c5 c6");
  std::vector<std::u16string> names;
  for (const TCSSClassRec& c : p->Classes) names.emplace_back(c.Name.View());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"c1", u"c2", u"a-class-name-of-some-length", u"c4", u"c5", u"c6"}));
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(".c6.a-class-name-of-some-length")), "a");
  p->SetClassAttr(u"");
  EXPECT_TRUE(p->Classes.empty());
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(".c1")), "");
}

// Deeply nested elements against long descendant chains: the answers are
// the plain ones, and the work stays linear (the benchmark measures it).
TEST_F(CSSMatchTest, DeepNestingWithLongChains) {
  constexpr int kDepth = 2000;
  std::u16string html;
  for (int i = 0; i < kDepth; ++i) html += u"<div>";
  html += u"<p id=deep></p>";
  for (int i = 0; i < kDepth; ++i) html += u"</div>";
  auto doc = ParseDocument(html);
  std::string chain, failing = "span";
  for (int i = 0; i < 30; ++i) {
    chain += "div ";
    failing += " div";
  }
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(chain + "p")), "deep");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(failing + " p")), "");
  EXPECT_EQ(DescribeIds(doc->QuerySelectorAll("span " + chain + "> p")), "");
}

// Query results on a real-looking page against an independent
// implementation (python3-lxml with python3-cssselect, generated by
// scripts/gen_query_testdata.py).
TEST_F(CSSMatchTest, QueriesAgreeWithIndependentImplementation) {
  // Where the engine answers differently on purpose: class names compare
  // lower-cased on both sides; structural pseudo-classes such as :first-child are states
  // that layout sets, so they match nothing in a tree that was not laid out.
  const std::map<std::string, std::string> differences = {
      {".PAGE", "body"},
      {"li:first-child", ""},
  };
  const std::string dir = std::string(HT_TEST_DATA_DIR) + "/css-query/";
  std::ifstream page(dir + "page.html", std::ios::binary), expected(dir + "expected.tsv");
  ASSERT_TRUE(page && expected) << "query test data missing";
  std::stringstream html;
  html << page.rdbuf();
  auto doc = ParseDocument(Utf8ToWide(html.str()));
  std::string line;
  int checked = 0;
  while (std::getline(expected, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string selector = line.substr(0, tab);
    const auto diff = differences.find(selector);
    const std::string want = diff == differences.end() ? line.substr(tab + 1) : diff->second;
    EXPECT_EQ(DescribeIds(doc->QuerySelectorAll(selector)), want) << selector;
    ++checked;
  }
  EXPECT_GE(checked, 40);
}

}  // namespace
}  // namespace ht
