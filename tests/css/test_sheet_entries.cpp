// The style sheet's text entries: a UTF-16 text kept by the caller, one the
// sheet takes over, and UTF-8 bytes all build the same sheet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/htutils_pool.h"
#include "cascade_test_util.h"
#include "css/htmlcss_filter.h"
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

// Class names written with capitals are filed lower-cased, in text the
// sheet's rules keep after the parse: more names than one block of that
// text holds, and names that come from escapes, are each found under their
// lower-case name and hash.
TEST_F(CSSSheetEntryTest, CapitalisedClassNamesAreFiledLowerCased) {
  std::string css;
  for (int i = 0; i < 600; ++i) css += ".Widget-Button" + std::to_string(i) + "{color:red}\n";
  css += ".\\41 Bc{color:red} .mixedCASE-\\e9X{color:red} .already-lower{color:red}";
  TCSSStyleSheet sheet;
  sheet.AddCSSUtf8(css, -1);
  const TCSSStyleMap* map = sheet.Maps->ClassMap.get();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->Lists.size(), 603u);
  std::vector<WString> keys = {u"abc", u"mixedcase-\u00e9x", u"already-lower"};
  for (int i = 0; i < 600; i += 37) keys.push_back(u"widget-button" + Utf8ToWide(std::to_string(i)));
  for (const WString& key : keys) {
    const TCSSSelectors* list = const_cast<TCSSStyleMap*>(map)->ListFor(key, false);
    ASSERT_NE(list, nullptr) << WideToUtf8(key);
    ASSERT_EQ(list->Items.size(), 1u) << WideToUtf8(key);
    const TCSSClassRec& rec = list->Items[0]->Classes[0];
    EXPECT_EQ(rec.Name, key);
    EXPECT_EQ(rec.Hash, RSHash(key)) << WideToUtf8(key);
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

// Every selector filed in Maps (pseudo lists included), in list order.
std::vector<const TCSSSelectors*> FiledLists(const TCSSStyleMaps& Maps) {
  std::vector<const TCSSSelectors*> lists;
  for (const TCSSStyleMap* map : {Maps.IdMap.get(), Maps.TagMap.get(), Maps.ClassMap.get(), Maps.AttributeMap.get(),
                                  Maps.PseudoMap.get()}) {
    if (!map) continue;
    for (const TCSSSelectors* list : map->Lists) lists.push_back(list);
    for (const auto& entry : map->PseudoEntries) lists.push_back(entry.Selectors.get());
  }
  return lists;
}

// Filing reads a selector's whole chain in one walk: the weight it gives
// is the chain's specificity, the ancestor keys it keeps are those of the
// chain, side by side with their selectors however long the list grows,
// and the sheet's sibling flags see combinators and nth counts anywhere in
// the chain or its negations.
TEST_F(CSSSheetEntryTest, FilingReadsSpecificityKeysAndSiblingRelationsOfTheWholeChain) {
  const struct {
    const char* Selector;
    bool Siblings, Adjacent;
  } cases[] = {
      {"p", false, false},
      {"#main .nav > li.item a[href]:hover", false, false},
      {"div#x.y.z p.q + span", false, true},
      {"h1 ~ p", true, false},
      {"ul li:nth-child(2n) a", true, false},
      {"td:nth-of-type(odd)", true, false},
      {"a:not(:nth-of-type(2))", true, false},
      {"p:not(.x:nth-child(odd)) span", true, false},
      {"x:not(:nth-child(3)) + y ~ z .w", true, true},
      {"section > article .a .b .c .d #e #f div span", false, false},
      {"[data-x] .k:before", false, false},
      {":hover > em::after", false, false},
      {"*", false, false},
      {"li:first-child", false, false},
      {"li:first-of-type b", false, false},
      {"p:only-of-type + em", false, true},
      {"ul li:not(:first-of-type)", false, false},
  };
  for (const auto& c : cases) {
    for (const int32_t weight : {-1, 7}) {
      TCSSStyleSheet sheet;
      // The same selector under one key with other chains, so that the
      // list grows past the few it keeps inside.
      std::string text;
      for (const char* prefix : {"", "ol ", "#q ", ".r ", "nav > ", "b + "})
        text += std::string(prefix) + c.Selector + " { color: red }\n";
      sheet.AddCSSUtf8(text, weight);
      EXPECT_EQ(sheet.HasSiblingRules, c.Siblings) << c.Selector;
      EXPECT_TRUE(sheet.HasAdjacentRules) << c.Selector;  // "b + " has one
      TCSSStyleSheet alone;
      alone.AddCSSUtf8(std::string(c.Selector) + " { color: red }", weight);
      EXPECT_EQ(alone.HasSiblingRules, c.Siblings) << c.Selector;
      EXPECT_EQ(alone.HasAdjacentRules, c.Adjacent) << c.Selector;
      // Rules on a place among the children of one tag.
      const std::string selector = c.Selector;
      EXPECT_EQ(alone.HasOfTypeRules, selector.find("-of-type") != std::string::npos &&
                                          selector.find("nth-of-type") == std::string::npos)
          << c.Selector;
      size_t filed = 0;
      for (const TCSSStyleMaps* maps : {sheet.Maps.get(), sheet.BeforeMaps.get(), sheet.AfterMaps.get()}) {
        if (!maps) continue;
        for (const TCSSSelectors* list : FiledLists(*maps)) {
          ASSERT_EQ(list->AncestorKeys.size(), list->Items.size()) << c.Selector;
          for (size_t i = 0; i < list->Items.size(); ++i) {
            const TCSSSelector& s = *list->Items[i];
            EXPECT_EQ(s.Weight, weight == -1 ? s.GetSpecificity() : weight) << c.Selector;
            EXPECT_EQ(list->AncestorKeys[i].Keys, HtSelectorAncestorKeys(s).Keys) << c.Selector << " #" << i;
            ++filed;
          }
        }
      }
      EXPECT_EQ(filed, 6u) << c.Selector;
    }
  }
}

// A large text files its selectors through a cache of the lists found
// last, keyed by the names' bytes: names that share their first or last
// eight bytes, differ in length only or in case, ids and element names of
// the same spelling, and universal rules all land in the same lists, in
// the same order, as when every rule is read from a short text of its own.
TEST_F(CSSSheetEntryTest, ALargeTextFilesEveryKeyAsShortTextsDo) {
  std::vector<std::string> names;
  for (const char* stem : {"a", "ab", "abc", "abcd", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnop",
                           "abcdefghijklmnopq", "xbcdefgh", "bcdefghi", "abcdefgi", "caf\\e9", "li", "nav"})
    names.push_back(stem);
  std::vector<std::string> rules;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& n : names) {
      rules.push_back("#" + n + " { color: red }");
      rules.push_back("." + n + " { color: red }");
      rules.push_back("." + n + "." + n + "x, " + n + " > b { color: red }");
      rules.push_back(n + " { margin: 1px }");
      rules.push_back("div " + n + ":hover { color: blue }");
    }
    rules.push_back(".ABCD, * { padding: 0 }");
    rules.push_back("*[title] { padding: 1px }");
    rules.push_back("::before, [lang] { content: 'x' }");
  }
  std::string text;
  for (const std::string& r : rules) text += r + "\n";
  ASSERT_GT(text.size(), 4096u);
  TCSSStyleSheet large, small;
  large.AddCSSUtf8(text, -1);
  for (const std::string& r : rules) small.AddCSSUtf8(r, -1);
  // The orders of a list's selectors, by the list's map and name.
  const auto describe = [](const TCSSStyleSheet& Sheet) {
    std::vector<std::string> out;
    for (const TCSSStyleMaps* maps : {Sheet.Maps.get(), Sheet.BeforeMaps.get()}) {
      if (!maps) continue;
      int kind = 0;
      for (const TCSSStyleMap* map : {maps->IdMap.get(), maps->TagMap.get(), maps->ClassMap.get(),
                                      maps->AttributeMap.get(), maps->PseudoMap.get()}) {
        ++kind;
        if (!map) continue;
        std::vector<const TCSSSelectors*> lists(map->Lists.begin(), map->Lists.end());
        for (const auto& entry : map->PseudoEntries) lists.push_back(entry.Selectors.get());
        for (const TCSSSelectors* list : lists) {
          std::string line = std::to_string(kind) + " " + WideToUtf8(list->Name) + ":";
          for (const TCSSSelector* s : list->Items) line += " " + std::to_string(s->Order);
          // A lookup that hashes the name afresh finds the same list.
          if (map != maps->PseudoMap.get() && !list->Name.empty()) {
            EXPECT_EQ(const_cast<TCSSStyleMap*>(map)->ListFor(list->Name, false), list) << line;
          }
          out.push_back(line);
        }
        out.push_back(std::to_string(kind) + " count " + std::to_string(map->SelectorCount));
      }
    }
    return out;
  };
  EXPECT_EQ(describe(large), describe(small));
  // The lists go on growing with merged rules and a second text: each list
  // is given back once, whichever way and whenever it grew.
  const auto count = [](const TCSSStyleSheet& Sheet) {
    int32_t n = 0;
    for (const TCSSStyleMap* map : {Sheet.Maps->IdMap.get(), Sheet.Maps->TagMap.get(), Sheet.Maps->ClassMap.get()})
      n += map ? map->SelectorCount : 0;
    return n;
  };
  const int32_t before = count(large);
  large.Merge(small);
  large.AddCSSUtf8(text, -1);
  large.Merge(small);
  EXPECT_EQ(count(large), 4 * before);
}

// A sheet of some size makes its rules in its arena, and their lists of
// declarations and selectors grow there too: a rule of many declarations
// or selectors takes no block of the pool, which freeing the sheet would
// give back one by one. Counted as the pool's live blocks after sheets of
// 40 and of 80 such rules (each in an arena): equal, whatever the lists'
// sizes. The rules read the same as ever: every declaration and selector
// in place, a name written again keeping the later value only.
TEST_F(CSSSheetEntryTest, ARulesListsOfDeclarationsAndSelectorsTakeNoPoolBlocks) {
  struct TCase {
    int Selectors;
    int Declarations;
  };
  const TCase cases[] = {{1, 1}, {2, 2}, {3, 5}, {5, 9}, {9, 17}, {2, 40}};
  // Longhands first, then custom properties.
  const char* const longhands[] = {"margin-left", "margin-right", "margin-top", "margin-bottom", "padding-left",
                                   "padding-right", "padding-top", "padding-bottom", "width", "height"};
  const auto name = [&](int D) {
    return D < 10 ? std::string(longhands[D]) : "--v" + std::to_string(D);
  };
  for (const TCase& c : cases) {
    // Rules of c.Declarations declarations over c.Selectors selectors; the
    // first name is written again last.
    const auto sheetText = [&](int Rules) {
      std::string text;
      for (int r = 0; r < Rules; ++r) {
        for (int k = 0; k < c.Selectors; ++k) text += (k ? ", .c" : ".c") + std::to_string(k) + " p";
        text += " {";
        for (int d = 0; d < c.Declarations; ++d) text += name(d) + ": " + std::to_string(d) + "px;";
        text += name(0) + ": 77px}\n";
      }
      return text;
    };
    const auto liveBlocks = [&](int Rules) -> int64_t {
      const int64_t before = THtPool::LiveBlocks();
      TCSSStyleSheet sheet;
      const std::string text = sheetText(Rules);
      EXPECT_GE(text.size(), 1024u);
      sheet.AddCSSUtf8(text, -1);
      EXPECT_EQ(sheet.Sections.size(), size_t(Rules));
      for (const auto& section : sheet.Sections) {
        EXPECT_EQ(section->Selectors.Items.size(), size_t(c.Selectors));
        // The first name was written again: its later value took the last
        // place.
        const int count = c.Declarations;
        EXPECT_EQ(section->Declarations.size(), size_t(count));
        if (section->Declarations.size() != size_t(count)) break;
        for (int d = 0; d < count; ++d) {
          const TCSSValue& v = *section->Declarations[size_t(d)];
          const int expected = d + 1 < count ? d + 1 : 0;
          EXPECT_EQ(WideToUtf8(WString(v.WrittenName())), name(expected));
          EXPECT_EQ(v.Tokens.size(), 1u);
          if (v.Tokens.empty()) continue;
          EXPECT_EQ(v.Tokens[0].Number, d + 1 < count ? float(d + 1) : 77.0f);
        }
      }
      return THtPool::LiveBlocks() - before;
    };
    EXPECT_EQ(liveBlocks(80), liveBlocks(40)) << c.Selectors << " selectors, " << c.Declarations << " declarations";
  }
}

}  // namespace
}  // namespace ht
