// The style sheet's text entries: a UTF-16 text kept by the caller, one the
// sheet takes over, and UTF-8 bytes all build the same sheet.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cascade_test_util.h"
#include "css/htmlcss_sheet.h"

namespace ht {
namespace {

using csstest::ById;
using csstest::DescribeWeights;
using csstest::ParseDocument;

class CSSSheetEntryTest : public csstest::TCascadeTest {};

// What a sheet holds, as text: its rules' weights for Node, the fonts,
// imports, variables and media flags.
std::string Describe(TCSSStyleSheet& Sheet, TStyledHTMLNode* Node) {
  std::string out = std::to_string(Sheet.Sections.size()) + " sections;";
  Sheet.EvaluateMedia(TCSSMedia::cmScreen, 800, 0);
  TCSSWeightList list;
  if (Sheet.Maps) Sheet.CollectMatchingRules(Node, list, {}, *Sheet.Maps);
  out += DescribeWeights(list);
  for (const std::string& i : Sheet.Imports) out += "; import " + i;
  if (Sheet.Fonts) out += "; fonts " + std::to_string(Sheet.Fonts->Count());
  if (Sheet.Variables) out += "; variables " + std::to_string(Sheet.Variables->Count());
  out += Sheet.HasMediaRules ? "; media" : "";
  out += Sheet.HasWidthMedia ? " width" : "";
  return out;
}

TEST_F(CSSSheetEntryTest, Utf16CopyUtf16TakenAndUtf8BuildTheSameSheet) {
  auto doc = ParseDocument(u"<p id=p>x</p>");
  const WString css =
      u"@import url(\u00E9.css); :root{--c: red}\n"
      u"#p { color: var(--c); margin: 1px 2px; content: '\u2603\U0001F600' }\n"
      u"@media (min-width: 600px) { p { padding: 3px } }\n"
      u"@font-face { font-family: \u00C9cole; src: url(e.woff) } p { broken";
  for (const WString& text : {css, WString(u"  \n\t "), WString()}) {
    TCSSStyleSheet kept, taken, bytes;
    kept.AddCSS(text, -1);
    taken.AddCSS(WString(text), -1);
    bytes.AddCSSUtf8(WideToUtf8(text), -1);
    const std::string expected = Describe(kept, ById(*doc, u"p"));
    EXPECT_EQ(Describe(taken, ById(*doc, u"p")), expected);
    EXPECT_EQ(Describe(bytes, ById(*doc, u"p")), expected);
    if (!text.empty() && text[0] == u'@') {
      EXPECT_NE(expected.find("content:\u2603\U0001F600"), std::string::npos) << expected;
      EXPECT_NE(expected.find("padding-top:3px"), std::string::npos) << expected;
      EXPECT_NE(expected.find("import \u00E9.css; fonts 1; variables 1; media width"), std::string::npos) << expected;
    } else {
      EXPECT_EQ(expected, "0 sections;") << expected;
    }
  }
}

// Every kind of key a rule is filed under (id, class, element name,
// attribute) is found again by a lookup that hashes the key afresh: ASCII
// and other names, short ones and names longer than any inline buffer.
TEST_F(CSSSheetEntryTest, RulesAreFiledUnderKeysALookupFinds) {
  const WString longName(70, u'k');
  struct TCase {
    WString Selector;
    TCSSStyleMap* (*Map)(TCSSStyleMaps&);
    WString Key;
  };
  const auto ids = [](TCSSStyleMaps& M) { return M.IdMap.get(); };
  const auto classes = [](TCSSStyleMaps& M) { return M.ClassMap.get(); };
  const auto tags = [](TCSSStyleMaps& M) { return M.TagMap.get(); };
  const auto attributes = [](TCSSStyleMaps& M) { return M.AttributeMap.get(); };
  const TCase cases[] = {
      {u"#top", ids, u"top"},
      {u"#caf\u0109", ids, u"caf\u0109"},
      {u"#" + longName, ids, longName},
      {u"p#\u2603x", ids, u"\u2603x"},
      {u".a", classes, u"a"},
      {u".navbar-expand-lg .x", classes, u"x"},
      {u"div.navbar-expand-lg", classes, u"navbar-expand-lg"},
      {u".\u4E2D\u6587", classes, u"\u4E2D\u6587"},
      {u"." + longName, classes, longName},
      {u"h1", tags, u"h1"},
      {u"*", tags, u"*"},
      {u"[data-x]", attributes, u""},  // whatever name the attribute map gives it
      {u"[data-\u0101=v]", attributes, u""},
  };
  for (const TCase& c : cases) {
    TCSSStyleSheet sheet;
    sheet.AddCSSUtf8(WideToUtf8(c.Selector + u" { color: red } " + c.Selector + u":hover { color: blue }"), -1);
    TCSSStyleMap* map = c.Map(*sheet.Maps);
    ASSERT_NE(map, nullptr) << WideToUtf8(c.Selector);
    ASSERT_EQ(map->Lists.size(), 1u) << WideToUtf8(c.Selector);
    const TCSSSelectors* list = map->ListFor(c.Key.empty() ? WString(map->Lists[0]->Name) : c.Key, false);
    EXPECT_EQ(list, map->Lists[0]) << WideToUtf8(c.Selector);
    EXPECT_EQ(map->Lists[0]->Items.size(), 2u) << WideToUtf8(c.Selector);
  }
}

// A rule keyed by its attributes is indexed under the name its first
// required condition tests, ASCII-lower-cased; a rule whose conditions are
// all "!=" is kept apart.
TEST_F(CSSSheetEntryTest, AttributeRulesAreIndexedByTheLowerCasedName) {
  const struct {
    const char16_t* Selector;
    const char16_t* Indexed;  // null: kept with the unindexed lists
  } cases[] = {
      {u"[Data-X=1]", u"data-x"},
      {u"[DATA-LONGER-NAME]", u"data-longer-name"},
      {u"[DATA-\u0100X]", u"data-\u0100x"},
      {u"[Lang!=en][Title]", u"title"},
      {u"[Lang!=en]", nullptr},
  };
  for (const auto& c : cases) {
    TCSSStyleSheet sheet;
    sheet.AddCSSUtf8(WideToUtf8(WString(c.Selector) + u" { color: red }"), -1);
    const TCSSStyleMap* map = sheet.Maps->AttributeMap.get();
    ASSERT_NE(map, nullptr) << WideToUtf8(c.Selector);
    ASSERT_EQ(map->Lists.size(), 1u) << WideToUtf8(c.Selector);
    if (!c.Indexed) {
      EXPECT_TRUE(map->ByAttribute.empty()) << WideToUtf8(c.Selector);
      EXPECT_EQ(map->Unindexed.size(), 1u) << WideToUtf8(c.Selector);
      continue;
    }
    ASSERT_EQ(map->ByAttribute.size(), 1u) << WideToUtf8(c.Selector);
    EXPECT_EQ(map->ByAttribute.begin()->first, c.Indexed) << WideToUtf8(c.Selector);
  }
}

}  // namespace
}  // namespace ht
