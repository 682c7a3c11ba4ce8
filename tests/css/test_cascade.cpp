// The cascade: weight lists of small documents from the built-in sheets and
// document sheets, insertion and ordering rules, media, merging, inline
// style, at-rule results and the built-in sheets' text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cascade_test_util.h"
#include "css/htmlcss_filter.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_sheet.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ht {
namespace {

using csstest::ById;
using csstest::DescribeWeights;
using csstest::ParseDocument;
using PC = TCSSPseudoClass;

class CSSCascadeTest : public csstest::TCascadeTest {};

std::unique_ptr<TCSSStyleSheet> Sheet(std::u16string_view Css, int32_t Weight = -1) {
  auto sheet = std::make_unique<TCSSStyleSheet>();
  sheet->AddCSS(WString(Css), Weight);
  return sheet;
}

std::string Collect(TCSSStyleSheet& S, TStyledHTMLNode* Node, TCSSPseudoClasses PseudoElement = {}) {
  TCSSWeightList list;
  TCSSStyleMaps* maps = PseudoElement.Contains(PC::pcBefore)  ? S.BeforeMaps.get()
                        : PseudoElement.Contains(PC::pcAfter) ? S.AfterMaps.get()
                                                              : S.Maps.get();
  if (maps) S.CollectMatchingRules(Node, list, PseudoElement, *maps);
  return DescribeWeights(list);
}

// The value of the last entry for Property: the one the computed style uses.
std::string Winner(const TCSSWeightList& List, std::u16string_view Property) {
  for (int32_t i = List.Count(); i-- > 0;)
    if (List.GetValue(i)->Name == Property) {
      std::string value;
      for (const TCSSToken& t : List.GetValue(i)->Tokens) value += (value.empty() ? "" : " ") + WideToUtf8(t.Text);
      return value;
    }
  return "";
}

TEST_F(CSSCascadeTest, AuthorRulesKeysAndOrders) {
  auto doc = ParseDocument(u"<p id=p class=c>x</p>");
  auto author = Sheet(u"p{color:red} p{color:blue} #p{margin-top:1px !important} *{color:green} .c{color:red}");
  // Equal keys are decided by order; "*" (specificity 0) only by order.
  EXPECT_EQ(Collect(*author, ById(*doc, u"p")),
            "0/10004 color:green; 1/10001 color:red; 1/10002 color:blue; 10/10005 color:red; "
            "ff000100/10003 margin-top:1px");
}

// The ancestor filter keeps every rule whose ancestors are there: the keys
// a selector files for ids, classes and element names (in any case) are
// those the filter makes of the nodes, also past the few keys a selector
// keeps; a rule whose ancestor id is missing is rejected by both.
TEST_F(CSSCascadeTest, AncestorFilterKeepsRulesWhoseAncestorsArePresent) {
  auto doc = ParseDocument(
      u"<div id=Outer-Block class='a b'><section id=plain class=c><p id=t>x</p></section></div>");
  auto sheet = Sheet(
      u"#Outer-Block p{color:red} #plain p{margin-top:1px} DIV.a p{z-index:2} .b #plain > p{padding-top:1px}"
      u"div.a.b section.c p{padding-left:1px} #Outer-Block.a.b #plain.c p{margin-left:1px} #zz p{order:2}"
      u"SECTION > p#t{margin-right:2px} #outer-block p{padding-right:3px}");
  TStyledHTMLNode* p = ById(*doc, u"t");
  std::vector<const THtNode*> ancestors;
  for (const THtNode* n = p->Parent; n; n = n->Parent) ancestors.insert(ancestors.begin(), n);
  TCSSAncestorFilter filter;
  for (const THtNode* n : ancestors) filter.Push(n);
  ASSERT_TRUE(filter.Covers(p));
  TCSSWeightList filtered, plain;
  sheet->CollectMatchingRules(p, filtered, {}, *sheet->Maps, &filter);
  sheet->CollectMatchingRules(p, plain, {}, *sheet->Maps);
  const std::string found = DescribeWeights(plain);
  EXPECT_EQ(DescribeWeights(filtered), found);
  for (const char* matched : {"color:red", "margin-top:1px", "z-index:2", "padding-top:1px", "padding-left:1px",
                              "margin-left:1px", "margin-right:2px"})
    EXPECT_NE(found.find(matched), std::string::npos) << matched;
  for (const char* missed : {"order:2", "padding-right:3px"})
    EXPECT_EQ(found.find(missed), std::string::npos) << missed;
}

TEST_F(CSSCascadeTest, UserAgentLosesToAuthorAndNestsListStyles) {
  auto doc = ParseDocument(u"<ul id=u1><li><ul id=u2><li><ul id=u3></ul></li></ul></li></ul><ol id=o type=I></ol>");
  TCSSStyleSheet& ua = *GetDefaultStyleSheet();
  EXPECT_EQ(&ua, GetDefaultStyleSheet());
  TCSSWeightList list;
  const auto winner = [&](std::u16string_view id, std::u16string_view property) {
    list.Clear();
    ua.CollectMatchingRules(ById(*doc, id), list, {}, *ua.Maps);
    return Winner(list, property);
  };
  EXPECT_EQ(winner(u"u1", u"list-style-type"), "disk");
  EXPECT_EQ(winner(u"u2", u"list-style-type"), "circle");
  EXPECT_EQ(winner(u"u3", u"list-style-type"), "square");
  EXPECT_EQ(winner(u"o", u"list-style-type"), "upper-roman");
  // User-agent entries have key 0 and orders from 1; an author rule of any
  // specificity comes after them.
  list.Clear();
  ua.CollectMatchingRules(ById(*doc, u"u1"), list, {}, *ua.Maps);
  auto author = Sheet(u"ul{display:inline}");
  author->CollectMatchingRules(ById(*doc, u"u1"), list, {}, *author->Maps);
  EXPECT_EQ(list.GetKey(0), 0u);
  EXPECT_EQ(list.GetOrder(0), 23u);  // every selector has its order: ul is the 23rd
  EXPECT_EQ(Winner(list, u"display"), "inline");
}

TEST_F(CSSCascadeTest, TableDefaultsAfterUserAgentRules) {
  auto doc = ParseDocument(u"<table id=t><tr><td><p id=p>x</p></td></tr></table>");
  TCSSStyleSheet* table = TableDefaultsSheet();
  ASSERT_NE(table, nullptr);
  // Structural pseudo-classes are states that layout sets.
  TStyledHTMLNode* p = ById(*doc, u"p");
  EXPECT_EQ(Collect(*table, p), "");
  p->CreateStyle();
  p->Style->PseudoClassState = {PC::pcFirstChild, PC::pcLastChild};
  EXPECT_EQ(Collect(*table, ById(*doc, u"p")), "0/101 margin-top:0px; 0/103 margin-bottom:0px");
  TCSSWeightList list;
  GetDefaultStyleSheet()->CollectMatchingRules(ById(*doc, u"t"), list, {}, *GetDefaultStyleSheet()->Maps);
  table->CollectMatchingRules(ById(*doc, u"t"), list, {}, *table->Maps);
  EXPECT_EQ(Winner(list, u"font-size"), "16px");
  EXPECT_EQ(list.GetKey(list.Count() - 1), 0xFF000000u);  // padding:0 !important
}

TEST_F(CSSCascadeTest, SameDeclarationTwiceUnderOneKeyIsListedOnce) {
  auto doc = ParseDocument(u"<p id=p class='a b'></p>");
  auto author = Sheet(u".a, .b {color:red}");
  EXPECT_EQ(Collect(*author, ById(*doc, u"p")), "10/10001 color:red");
  TCSSWeightList list;
  author->CollectMatchingRules(ById(*doc, u"p"), list, {}, *author->Maps);
  author->CollectMatchingRules(ById(*doc, u"p"), list, {}, *author->Maps);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(CSSCascadeTest, LongRunsOfOneKeyKeepOrderAndDropDuplicates) {
  // Runs far longer than a short scan covers, added out of order and with
  // repeats, against a plain model: sorted by (key, order), a declaration
  // held under a key at no later order is not added again.
  std::vector<TCSSValue> decls(300);
  struct TEntry {
    uint32_t Key, Order;
    const TCSSValue* Decl;
  };
  std::vector<TEntry> model;
  TCSSWeightList list;
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t N) { return (seed = seed * 1103515245u + 12345u) / 65536u % N; };
  for (int i = 0; i < 5000; ++i) {
    const uint32_t key = next(3) * 10, order = next(400);
    TCSSValue* d = &decls[next(300)];
    if (i == 2500) {
      list.Delete(0);  // edits leave the duplicate test correct
      model.erase(model.begin());
    }
    list.AddValue(key, order, d);
    const bool held = std::any_of(model.begin(), model.end(),
                                  [&](const TEntry& e) { return e.Decl == d && e.Key == key && e.Order <= order; });
    if (held) continue;
    auto at = std::find_if(model.begin(), model.end(),
                           [&](const TEntry& e) { return e.Key > key || (e.Key == key && e.Order > order); });
    model.insert(at, {key, order, d});
  }
  ASSERT_EQ(list.Count(), int32_t(model.size()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.GetKey(i), model[size_t(i)].Key) << i;
    EXPECT_EQ(list.GetOrder(i), model[size_t(i)].Order) << i;
    EXPECT_EQ(list.GetValue(i), model[size_t(i)].Decl) << i;
  }
}

TEST_F(CSSCascadeTest, InlineStyleAgainstImportant) {
  auto doc = ParseDocument(u"<p id=p></p>");
  TStyledHTMLNode* p = ById(*doc, u"p");
  auto author = Sheet(u"p{color:red} p{margin-top:1px !important} *{padding-top:2px !important}");
  auto inline_ = Sheet(u"*{color:green; margin-top:3px; padding-top:4px}", int32_t(0xFF000000u));
  TCSSWeightList list;
  author->CollectMatchingRules(p, list, {}, *author->Maps);
  inline_->AddUniversalValues(list);
  // Inline beats the normal author rule; an important author rule of
  // specificity 1 beats inline; an important "*" rule ties with inline on
  // the key, and the order decides (here the author rule's is higher).
  EXPECT_EQ(Winner(list, u"color"), "green");
  EXPECT_EQ(Winner(list, u"margin-top"), "1px");
  EXPECT_EQ(Winner(list, u"padding-top"), "2px");
}

TEST_F(CSSCascadeTest, PseudoElementRules) {
  auto doc = ParseDocument(u"<p id=p></p><div id=d></div>");
  auto author = Sheet(u"p::before{color:red} p:after{color:blue} ::before{color:green} div{color:gray}");
  TStyledHTMLNode* p = ById(*doc, u"p");
  EXPECT_EQ(Collect(*author, p), "");
  EXPECT_EQ(Collect(*author, p, {PC::pcBefore}), "11/10001 color:red");
  EXPECT_EQ(Collect(*author, p, {PC::pcAfter}), "11/10002 color:blue");
  EXPECT_EQ(Collect(*author, ById(*doc, u"d"), {PC::pcBefore}), "");
  uint32_t flags = 0;
  author->MatchPseudoElements(p, flags);
  EXPECT_EQ(flags, 64u | 128u);
  flags = 0;
  author->MatchPseudoElements(ById(*doc, u"d"), flags);
  EXPECT_EQ(flags, 0u);
}

TEST_F(CSSCascadeTest, MediaMinWidthAtTwoViewportWidths) {
  auto doc = ParseDocument(u"<p id=p></p>");
  auto author = Sheet(u"p{color:red} @media screen and (min-width: 800px) { p {color:blue} }");
  EXPECT_TRUE(author->HasMediaRules);
  EXPECT_TRUE(author->HasWidthMedia);
  EXPECT_TRUE(author->EvaluateMedia(TCSSMedia::cmScreen, 799, 0));
  EXPECT_EQ(Collect(*author, ById(*doc, u"p")), "1/10001 color:red");
  EXPECT_TRUE(author->EvaluateMedia(TCSSMedia::cmScreen, 800, 0));
  EXPECT_FALSE(author->EvaluateMedia(TCSSMedia::cmScreen, 1200, 0));
  EXPECT_EQ(Collect(*author, ById(*doc, u"p")), "1/10001 color:red; 1/10002 color:blue");
  EXPECT_TRUE(author->EvaluateMedia(TCSSMedia::cmPrint, 1200, 0));
  EXPECT_EQ(Collect(*author, ById(*doc, u"p")), "1/10001 color:red");
}

// Each query is answered as a desktop screen answers it: light scheme, a
// mouse, orientation from the viewport, resolution from the DPI; unknown
// features never match.
TEST_F(CSSCascadeTest, MediaFeaturesOfADesktopScreen) {
  struct TCase {
    const char16_t* Query;
    bool At800x600, At600x800;
  } cases[] = {
      {u"(prefers-color-scheme: dark)", false, false},
      {u"(prefers-color-scheme: light)", true, true},
      {u"(hover: hover) and (pointer: fine)", true, true},
      {u"(hover: none)", false, false},
      {u"(any-pointer: coarse)", false, false},
      {u"(orientation: portrait)", false, true},
      {u"(orientation: landscape)", true, false},
      {u"(min-resolution: 2dppx)", false, false},
      {u"(min-resolution: 96dpi)", true, true},
      {u"(prefers-reduced-motion: reduce)", false, false},
      {u"(unknown-feature: 1)", false, false},
      {u"(unknown-feature)", false, false},
      {u"screen and (min-width: 700px)", true, false},
      {u"not all and (min-width: 700px)", false, true},
      {u"print, (max-width: 700px)", false, true},
      {u"only screen and (max-width: 40em)", false, true},
      {u"(700px <= width < 900px)", true, false},
      {u"(width > 600px)", true, false},
      {u"(min-aspect-ratio: 4/3)", true, false},
      {u"not (hover: none)", true, true},
      {u"(hover) and (color)", true, true},
      {u"((min-width: 700px) or (orientation: portrait))", true, true},
      {u"tv", false, false},
      {u"screen and (", false, false},
  };
  for (const TCase& c : cases) {
    // Written out and minified (the block's first rule right after "{")
    // the query answers alike.
    for (const WString& text : {u"@media " + WString(c.Query) + u" { p {color:blue} }",
                                u"p{color:red}@media " + WString(c.Query) + u"{p{color:blue}}"}) {
      auto sheet = Sheet(text);
      ASSERT_EQ(sheet->MediaSets.size(), 1u) << WideToUtf8(text);
      TCSSMediaEnv env;
      env.Width = 800;
      env.Height = 600;
      EXPECT_EQ(sheet->MediaSets[0]->Matches(env), c.At800x600) << WideToUtf8(text);
      env.Width = 600;
      env.Height = 800;
      EXPECT_EQ(sheet->MediaSets[0]->Matches(env), c.At600x800) << WideToUtf8(text);
    }
  }
  TCSSMediaEnv hidpi;
  hidpi.Width = 800;
  hidpi.DPI = 192;
  auto sheet = Sheet(u"@media (min-resolution: 2dppx) { p {color:blue} }");
  EXPECT_TRUE(sheet->MediaSets[0]->Matches(hidpi));
}

// A sheet of some size makes its declarations and compound selectors in
// memory of its own that it frees at once: what is deleted from it while
// it lives, what is added to it later, its copies in a merged sheet and a
// sheet read on another thread than the one that frees it must all stay
// sound (the sanitizer reports any pointer left into freed memory).
TEST_F(CSSCascadeTest, LargeSheetsOwnWhatTheyRead) {
  auto doc = ParseDocument(u"<div id=d class='x y'><p id=p class=c lang=en>x</p></div>");
  std::u16string css = u"*{color:gray} *{margin:0 1px} p{color:red;font:italic 12px/1.5 serif}"
                       u"div > p.c:not(.z):not(#q, [lang|=fr]){border:1px solid blue;--v:long-custom-value}"
                       u"#p{padding:1px 2px 3px 4px !important} .x .c[lang]{background:url(a.png) no-repeat}"
                       u"@keyframes k{from{top:0} to{top:10px}} @font-face{font-family:f; src:url(f.woff)}";
  // Rules no element matches, so that the text is long enough for the arena.
  for (int i = 0; i < 80; ++i) css += u".unused-" + Utf8ToWide(std::to_string(i)) + u" a{margin:1px 2px}";
  ASSERT_GT(css.size(), 2048u);
  const auto has = [](const std::string& Text, const char* Part) { return Text.find(Part) != std::string::npos; };
  std::unique_ptr<TCSSStyleSheet> merged;
  std::string before;
  {
    std::unique_ptr<TCSSStyleSheet> read;
    std::thread([&] { read = Sheet(css); }).join();
    before = Collect(*read, ById(*doc, u"p"));
    for (const char* part : {"color:gray", "margin-left:1px", "color:red", "font-style:italic", "border-top-style:solid",
                             "padding-left:4px", "background-repeat:no-repeat"})
      EXPECT_TRUE(has(before, part)) << part << " in " << before;
    // Editing the rules: a declaration deleted and one added after the
    // sheet was read, and a property removed from every rule.
    const auto section = [&](const char* Tag) {
      for (const auto& s : read->Sections)
        if (!s->Selectors.Items.empty() && s->Selectors.Items[0]->Tag == Tag && !s->Selectors.Items[0]->Next)
          return s.get();
      return static_cast<TCSSSection*>(nullptr);
    };
    TCSSSection* p = section("p");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Declarations[0]->Name, u"color");
    p->DeleteValue(0);
    p->AppendValue(*read->Sections.back()->Declarations[0]);  // margin:1px 2px
    p->ExpandShorthands();
    read->RemoveProperty("padding");
    merged = std::make_unique<TCSSStyleSheet>();
    merged->Merge(*read);
    EXPECT_EQ(Collect(*merged, ById(*doc, u"p")), Collect(*read, ById(*doc, u"p")));
    read.reset();
  }
  const std::string after = Collect(*merged, ById(*doc, u"p"));
  EXPECT_FALSE(has(after, "color:red")) << after;
  EXPECT_FALSE(has(after, "padding")) << after;
  EXPECT_TRUE(has(after, "margin-left:2px")) << after;
  EXPECT_TRUE(has(after, "border-top-style:solid")) << after;
  merged.reset();
  // A second large sheet reads into the memory the first gave back.
  auto again = Sheet(css);
  EXPECT_EQ(Collect(*again, ById(*doc, u"p")), before);
}

// The values of custom properties share the characters of the sheet's
// text with its rules: they stay readable when the rules and the sheet are
// gone, and a merged copy has texts of its own. The same for a text long
// enough to be read into the sheet's arena, whose rules refer to the text
// without counted references of their own (the sheet keeps it for them).
TEST_F(CSSCascadeTest, CustomPropertiesKeepTheirTexts) {
  using TVariables = THtObjectDictionary<TCSSVariable, HtMemberKey<&TCSSVariable::Name>>;
  const auto tokens = [](const TVariables& Vars, WStringView Name) {
    const int32_t slot = Vars.FindIndex(Vars.Hash(Name), Name);
    std::string out;
    if (slot < 0) return std::string("missing");
    for (const TCSSToken& t : Vars.Table()[slot].Value->Tokens) out += (out.empty() ? "" : " ") + WideToUtf8(t.Text);
    return out;
  };
  for (const size_t padding : {size_t(0), size_t(4096)}) {
    SCOPED_TRACE(padding);
    std::unique_ptr<TVariables> vars;
    auto merged = std::make_unique<TCSSStyleSheet>();
    {
      auto sheet = std::make_unique<TCSSStyleSheet>();
      std::string css = ":root{--a-rather-long-custom-name: a-long-identifier-value 12px \"quoted text here\";"
                        "--s: x; --a-rather-long-custom-name-2: calc(1px + 2em)} p{--s: later-and-longer}";
      for (size_t i = 0; css.size() < padding; ++i) css += " .c" + std::to_string(i) + " b{margin: 1px 2px}";
      sheet->AddCSSUtf8(css, -1);
      css.assign(css.size(), ' ');  // the sheet holds its own copy of the text
      merged->Merge(*sheet);
      vars = std::move(sheet->Variables);
    }
    ASSERT_TRUE(vars);
    EXPECT_EQ(tokens(*vars, u"a-rather-long-custom-name"), "a-long-identifier-value 12px quoted text here");
    EXPECT_EQ(tokens(*vars, u"a-rather-long-custom-name-2"), "calc ( 1px + 2em )");
    EXPECT_EQ(tokens(*vars, u"s"), "later-and-longer");
    vars.reset();
    ASSERT_TRUE(merged->Variables);
    EXPECT_EQ(tokens(*merged->Variables, u"s"), "later-and-longer");
    for (const TCSSToken& t : merged->Variables->Table()[merged->Variables->FindIndex(
                                  merged->Variables->Hash(u"a-rather-long-custom-name"), u"a-rather-long-custom-name")]
                                  .Value->Tokens)
      EXPECT_FALSE(t.Text.IsView());
  }
}

// A custom property declared again, in the same text or in a later one the
// sheet reads, keeps one variable, which holds the last value and the text
// that value's characters are in: the later value's tokens replace the
// earlier ones, of any number, and stay readable when that text's rules are
// the only ones left pointing into it.
TEST_F(CSSCascadeTest, CustomPropertiesDeclaredAgainKeepTheLastValue) {
  auto sheet = std::make_unique<TCSSStyleSheet>();
  std::string first = ":root{--a-long-custom-name: one two three; --b: 1px} p{--a-long-custom-name: four}";
  sheet->AddCSSUtf8(first, -1);
  first.assign(first.size(), ' ');
  ASSERT_TRUE(sheet->Variables);
  const auto find = [&](WStringView Name) -> const TCSSVariable* {
    const int32_t slot = sheet->Variables->FindIndex(sheet->Variables->Hash(Name), Name);
    return slot < 0 ? nullptr : sheet->Variables->Table()[slot].Value;
  };
  const auto text = [](const TCSSVariable* V) {
    std::string out;
    for (const TCSSToken& t : V->Tokens) out += (out.empty() ? "" : " ") + WideToUtf8(t.Text);
    return out;
  };
  const TCSSVariable* a = find(u"a-long-custom-name");
  ASSERT_TRUE(a);
  EXPECT_EQ(text(a), "four");
  EXPECT_EQ(sheet->Variables->Count(), 2);
  std::string second = "div{--a-long-custom-name: \\66 ive \"six seven\" calc(1px + 2px)} q{--b: red}";
  sheet->AddCSSUtf8(second, -1);
  second.assign(second.size(), ' ');
  EXPECT_EQ(find(u"a-long-custom-name"), a);
  EXPECT_EQ(text(a), "five six seven calc ( 1px + 2px )");
  EXPECT_EQ(a->TextStore, sheet->Sections.back()->TextStore);
  EXPECT_EQ(text(find(u"b")), "red");
  EXPECT_EQ(sheet->Variables->Count(), 2);
  // The second text's rules go; the variable still reads its characters.
  sheet->Sections.pop_back();
  sheet->Sections.pop_back();
  EXPECT_EQ(text(a), "five six seven calc ( 1px + 2px )");
}

TEST_F(CSSCascadeTest, CustomPropertiesFontsImportsAndKeyframes) {
  auto author = Sheet(
      u"@import url(base.css); :root{--main-color: red; color: var(--main-color)}"
      u"@font-face{font-family: '\u00C9cole Sans'; src: url(e.woff)} @font-face{font-family: x}"
      u"@keyframes spin { from {opacity:0} 50% {opacity:.5} to {opacity:1} 150% {opacity:2} }");
  ASSERT_TRUE(author->Variables);
  const int32_t slot = author->Variables->FindIndex(author->Variables->Hash(u"main-color"), u"main-color");
  ASSERT_GE(slot, 0);
  EXPECT_EQ(author->Variables->Table()[slot].Value->Tokens.at(0).Text, u"red");
  ASSERT_TRUE(author->Fonts);
  EXPECT_EQ(author->Fonts->Count(), 1);
  EXPECT_TRUE(author->Fonts->ContainsKey(u"\u00E9cole sans"));
  EXPECT_EQ(author->Sections.size(), 3u);  // the rule and both @font-face rules, the one without src too
  EXPECT_EQ(author->Imports, std::vector<std::string>{"base.css"});
  std::vector<int32_t> steps;
  author->GetKeyFrameSteps("spin", steps);
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 50, 100}));
  TCSSWeightList list;
  author->AddKeyFrameValues("spin", 1, list);
  EXPECT_EQ(DescribeWeights(list), "ff000000/0 opacity:.5");
}

// Several faces of one family, its name written in any case, keep one face
// under the lower-case name, with the last face's source and no format; a
// sheet read in several texts, or merged into another, adds to the faces it
// has. Family names longer than a short buffer are looked up as well.
TEST_F(CSSCascadeTest, FontFacesOfOneFamilyKeepTheLastSource) {
  const std::u16string longName(70, u'W');
  const std::u16string longLower(70, u'w');
  const struct {
    std::vector<std::u16string> Texts;
    std::vector<std::pair<std::u16string, std::u16string>> Faces;  // lower-case family, source
  } cases[] = {
      {{u"@font-face{font-family: 'Fira Sans'; src: url(a.woff)} @font-face{font-family: 'FIRA sans';"
        u" src: url(b.woff); font-weight: bold} @font-face{font-family: Other; src: url(c.woff)}"},
       {{u"fira sans", u"b.woff"}, {u"other", u"c.woff"}}},
      {{u"@font-face{font-family: x; src: url(one.woff)}", u"@font-face{font-family: X; src: url(two.woff)}"},
       {{u"x", u"two.woff"}}},
      {{u"@font-face{font-family: '" + longName + u"'; src: url(l1.woff)} @font-face{font-family: '" + longLower +
        u"'; src: url(l2.woff)}"},
       {{longLower, u"l2.woff"}}},
  };
  for (const auto& c : cases) {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    for (const std::u16string& text : c.Texts) sheet->AddCSS(WString(text), -1);
    auto merged = std::make_unique<TCSSStyleSheet>();
    merged->Merge(*sheet);
    for (const TCSSStyleSheet* s : {sheet.get(), merged.get()}) {
      ASSERT_TRUE(s->Fonts);
      EXPECT_EQ(s->Fonts->Count(), int32_t(c.Faces.size()));
      for (const auto& [family, source] : c.Faces) {
        const int32_t slot = s->Fonts->FindIndex(s->Fonts->Hash(family), family);
        ASSERT_GE(slot, 0) << WideToUtf8(family);
        const TCSSCustomFont& face = *s->Fonts->Table()[slot].Value;
        EXPECT_EQ(face.Family, family);
        EXPECT_EQ(face.Source, source);
        EXPECT_TRUE(face.Format.empty());
      }
    }
  }
}

// Rules filed under element names and ids on both sides of the longest
// text a compound keeps inside itself (seven bytes), as parsed and as
// merged into another sheet once the first is gone: each node collects the
// rules of its own name and id only, and the ancestor filter keeps them;
// keyframe steps read from short and long percentages.
TEST_F(CSSCascadeTest, NamesAroundTheLengthACompoundKeepsInside) {
  auto doc = ParseDocument(
      u"<abcdefg id=g><abcdefgh id=Abcdefgh><abcdef id=f></abcdef></abcdefgh></abcdefg><abcdefghi id=abcdefgh>"
      u"</abcdefghi>");
  auto parsed = Sheet(
      u"abcdef{width:6px} ABCDEFG{width:7px} abcdefgh{width:8px} abcdefghi{width:9px} abcdefgX{width:10px}"
      u"abcdefg abcdef{z-index:7} abcdefgh > abcdef{z-index:8} abcdefgx abcdef{z-index:9} abcdef abcdef{z-index:6}"
      u"#Abcdefgh{margin-top:8px} #abcdefgh{margin-top:9px} #Abcdefgh > #f{margin-left:1px}"
      u"@keyframes k { 0% {opacity:0} 33.333% {opacity:.3} 66.6667% {opacity:.6} 100.0000% {opacity:1} }");
  auto merged = std::make_unique<TCSSStyleSheet>();
  merged->Merge(*parsed);
  const struct {
    const char16_t* Id;
    std::vector<const char*> Matched, Missed;
  } cases[] = {
      {u"g", {"width:7px"}, {"width:6px", "width:8px", "width:10px", "z-index", "margin"}},
      {u"Abcdefgh", {"width:8px", "margin-top:8px"}, {"width:7px", "width:9px", "z-index", "margin-top:9px"}},
      {u"f", {"width:6px", "z-index:7", "z-index:8", "margin-left:1px"}, {"width:7px", "z-index:9", "z-index:6"}},
      {u"abcdefgh", {"width:9px", "margin-top:9px"}, {"width:8px", "margin-top:8px"}},
  };
  for (TCSSStyleSheet* sheet : {parsed.get(), merged.get()}) {
    if (sheet == merged.get()) parsed.reset();  // the copy keeps its own texts
    for (const auto& c : cases) {
      TStyledHTMLNode* node = ById(*doc, c.Id);
      ASSERT_TRUE(node);
      TCSSAncestorFilter filter;
      std::vector<const THtNode*> ancestors;
      for (const THtNode* n = node->Parent; n; n = n->Parent) ancestors.insert(ancestors.begin(), n);
      for (const THtNode* n : ancestors) filter.Push(n);
      TCSSWeightList filtered;
      sheet->CollectMatchingRules(node, filtered, {}, *sheet->Maps, &filter);
      const std::string found = Collect(*sheet, node);
      EXPECT_EQ(DescribeWeights(filtered), found);
      for (const char* matched : c.Matched) EXPECT_NE(found.find(matched), std::string::npos) << matched << " " << found;
      for (const char* missed : c.Missed) EXPECT_EQ(found.find(missed), std::string::npos) << missed << " " << found;
    }
    std::vector<int32_t> steps;
    sheet->GetKeyFrameSteps("k", steps);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 33, 67, 100}));
  }
}

// A sheet long enough to read its rules into an arena of its own matches
// as the same rules in a short sheet do. Compounds that own nothing outside
// the arena are left to it when the sheet goes: long names and ids, the
// conditions of attribute groups, lists of several classes and of
// negations, all of which the arena keeps; a class name too long to stay
// a view of the text has a text of its own, and its chain is freed as any
// other. Copies merged into another sheet keep texts and lists of their
// own and outlive the arena.
TEST_F(CSSCascadeTest, ArenaSheetMatchesAsAShortOneAndItsCopiesOutliveIt) {
  auto doc = ParseDocument(
      u"<abcdefghij id=outer class='a b'><p id=longidentifier class='Cap c' title=hello>"
      u"<span id=s class=a>x</span><span id=t>y</span></p></abcdefghij>");
  const std::u16string rules =
      u"abcdefghij p{width:1px} p{width:2px} #longidentifier span{width:3px} .a.b p{width:4px} p.CAP{width:5px}"
      u"[title=hello] span{width:6px} p:not(.c) span{width:7px} span:not(#s){width:8px} #s{height:1px}"
      u"abcdefghij > p > span.a{height:2px} p[title^=hel][id]{height:3px} .b > #longidentifier{height:4px}"
      u"abcdefghijk, p, abcdefghij{z-index:1}"
      u"p.a.b.c span, span:not([id=t]):not(.b):not(#x)[class~=a]{height:5px}"
      u"." + std::u16string(70, u'k') + u" span, span ." + std::u16string(70, u'k') + u", p{height:6px}";
  auto shortSheet = Sheet(rules);
  auto arenaSheet = Sheet(rules + u"/*" + std::u16string(1100, u' ') + u"*/");
  ASSERT_EQ(arenaSheet->Sections.size(), shortSheet->Sections.size());
  // The rule with the long id is left to the arena, its id text with it;
  // the short sheet's compounds come from the pool and own their texts.
  const TCSSSelector* longId = arenaSheet->Sections[2]->Selectors.Items.at(0)->Next.get();
  ASSERT_TRUE(longId);
  EXPECT_EQ(longId->Id.View(), "longidentifier");
  EXPECT_FALSE(longId->Id.OwnsMemory());
  EXPECT_TRUE(shortSheet->Sections[2]->Selectors.Items.at(0)->Next->Id.OwnsMemory());
  const struct {
    size_t Rule;
    uint32_t LeftToArena;
  } left[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {10, 1}, {11, 1}, {12, 7}, {13, 3}, {14, 4}};
  for (const auto& l : left) {
    EXPECT_EQ(arenaSheet->Sections[l.Rule]->Selectors.LeftToArena, l.LeftToArena) << l.Rule;
    EXPECT_EQ(shortSheet->Sections[l.Rule]->Selectors.LeftToArena, 0u) << l.Rule;
  }
  std::vector<std::string> expected;
  for (const char16_t* id : {u"outer", u"longidentifier", u"s", u"t"})
    expected.push_back(Collect(*shortSheet, ById(*doc, id)));
  EXPECT_NE(expected[2].find("width:3px"), std::string::npos) << expected[2];
  EXPECT_NE(expected[2].find("height:5px"), std::string::npos) << expected[2];
  EXPECT_EQ(expected[3].find("height:5px"), std::string::npos) << expected[3];
  auto merged = std::make_unique<TCSSStyleSheet>();
  merged->Merge(*arenaSheet);
  for (TCSSStyleSheet* sheet : {arenaSheet.get(), merged.get()}) {
    if (sheet == merged.get()) arenaSheet.reset();
    size_t i = 0;
    for (const char16_t* id : {u"outer", u"longidentifier", u"s", u"t"})
      EXPECT_EQ(Collect(*sheet, ById(*doc, id)), expected[i++]) << WideToUtf8(id);
  }
}

// Declarations of a sheet long enough to read its rules into an arena of
// its own cascade as those of a short sheet. Universal rules merged into an
// earlier one change that rule's declarations (a value of one token becomes
// one of four). Copies of the declarations (merged sheets, a rule's
// appended values) keep what they need: multi-token values and calc()
// lengths read the same after the arena sheet is gone.
TEST_F(CSSCascadeTest, ArenaSheetDeclarationsAndTheirCopiesOutliveIt) {
  auto doc = ParseDocument(u"<p id=p class=c>x</p>");
  const std::u16string rules =
      u"p{width:1px;font-family:averylongfamilyname;margin:0 auto;Color:red;height:calc(10px + 2em)}"
      u"*{padding:0} *{padding:1px 2px 3px 4px;border-width:thin} .c{--averylongcustomname:somelongvalue}";
  auto shortSheet = Sheet(rules);
  auto arenaSheet = Sheet(rules + u"/*" + std::u16string(1100, u' ') + u"*/");
  ASSERT_EQ(arenaSheet->Sections.size(), shortSheet->Sections.size());
  ASSERT_GE(arenaSheet->Sections.size(), 2u);
  const TCSSSection& first = *arenaSheet->Sections[0];
  ASSERT_EQ(first.Declarations.size(), 5u);
  size_t paddings = 0;
  for (const auto& section : arenaSheet->Sections)
    for (const auto& d : section->Declarations)
      if (d->Name.View() == u"padding") {
        EXPECT_EQ(d->Tokens.size(), 4u);
        ++paddings;
      }
  EXPECT_EQ(paddings, 1u);
  const std::string expected = Collect(*shortSheet, ById(*doc, u"p"));
  EXPECT_NE(expected.find("padding-left:4px"), std::string::npos) << expected;
  EXPECT_NE(expected.find("height:calc"), std::string::npos) << expected;
  EXPECT_EQ(Collect(*arenaSheet, ById(*doc, u"p")), expected);

  auto merged = std::make_unique<TCSSStyleSheet>();
  merged->Merge(*arenaSheet);
  TCSSSection copies;
  for (const auto& d : first.Declarations) copies.AppendValue(*d);
  arenaSheet.reset();
  EXPECT_EQ(Collect(*merged, ById(*doc, u"p")), expected);
  ASSERT_EQ(copies.Declarations.size(), 5u);
  EXPECT_EQ(copies.Declarations[1]->Tokens.at(0).Text.View(), u"averylongfamilyname");
  const TCSSTokens& margin = copies.Declarations[2]->Tokens;
  ASSERT_EQ(margin.size(), 2u);
  EXPECT_EQ(margin[1].Text.View(), u"auto");
  const TCSSValue& height = *copies.Declarations[4];
  ASSERT_TRUE(height.Measure.Calc.Expr());
  // 10px + 2em, the em of no style counting 0.
  EXPECT_FLOAT_EQ(TMeasure(height.Measure).ToPixels(), 10.0f);
  WString text;
  height.GetAsText(text);
  EXPECT_NE(text.find(u"calc"), WString::npos);
}

// A sheet read into an arena frees what its rules own without reading
// what owns nothing: declarations whose token texts are all views (as the
// parser copies them) are marked so, and the lookup maps delete only the
// lists that outgrew their place in the arena, unless lists made outside
// it join them. Whatever gives a rule texts of its own afterwards, or
// files rules outside the arena, leaves what it made to be freed (the
// sanitizers report a leak or the check of the mark fails otherwise), and
// the sheet cascades as before.
TEST_F(CSSCascadeTest, ArenaSheetFreesWhatItsRulesCameToOwn) {
  auto doc = ParseDocument(u"<p id=p class='c d'>x</p>");
  const std::u16string rules =
      u"p{margin:0 auto;font-family:averylongfamilyname, serif} .c{padding:1px 2px} .c.d{border:thin solid red}"
      u"p.c{color:red} .c{--averylongcustomname:some long value} *{margin:1px 2px 3px} *{margin:4px 5px}"
      u"/*" + std::u16string(1100, u' ') + u"*/";
  const auto check = [](const TCSSStyleSheet& S, bool ExpectMarks) {
    for (const auto& section : S.Sections)
      for (const auto& d : section->Declarations) {
        const bool owns = std::any_of(d->Tokens.begin(), d->Tokens.end(),
                                      [](const TCSSToken& t) { return t.Text.OwnsMemory(); });
        const bool views =
            std::all_of(d->Tokens.begin(), d->Tokens.end(), [](const TCSSToken& t) { return t.Text.IsView(); });
        // A mark on a declaration whose tokens own their texts would leave
        // those texts behind.
        EXPECT_FALSE(d->ViewTokens && owns) << WideToUtf8(d->Name.View());
        if (ExpectMarks) {
          EXPECT_EQ(bool(d->ViewTokens), views) << WideToUtf8(d->Name.View());
        }
      }
  };
  const std::string expected = Collect(*Sheet(rules), ById(*doc, u"p"));
  EXPECT_NE(expected.find("margin"), std::string::npos) << expected;
  const struct {
    const char* Name;
    void (*Change)(TCSSStyleSheet& S);
    bool ListsOutsideArena;
    bool SameCascade;
  } cases[] = {
      {"as read", [](TCSSStyleSheet&) {}, false, true},
      {"texts adopted from another store",
       [](TCSSStyleSheet& S) {
         auto store = std::make_shared<TCSSTextStore>(WString(u"x"));
         for (const auto& section : S.Sections) section->AdoptTextStore(store);
       },
       false, true},
      {"another sheet merged in",
       [](TCSSStyleSheet& S) {
         auto other = Sheet(u".e{color:blue} q{width:1px}");
         S.Merge(*other);
       },
       true, true},
      // Merged into the universal rule read before, whose declaration gets
      // tokens of its own.
      {"a universal rule added", [](TCSSStyleSheet& S) { S.AddUniversalRule(u"margin:9px 8px", 0); }, false, false},
  };
  for (const auto& c : cases) {
    auto sheet = Sheet(rules);
    check(*sheet, true);
    const TCSSSection& copied = *sheet->Sections[0];
    TCSSSection copies;
    for (const auto& d : copied.Declarations) copies.AppendValue(*d);
    for (const auto& d : copies.Declarations) EXPECT_FALSE(d->ViewTokens) << c.Name;
    // The class map's list of ".c" outgrew its place in the arena.
    ASSERT_TRUE(sheet->Maps->ClassMap) << c.Name;
    EXPECT_FALSE(sheet->Maps->ClassMap->ListsOutsideArena) << c.Name;
    EXPECT_EQ(sheet->Maps->ClassMap->GrownInArena.size(), 1u) << c.Name;
    c.Change(*sheet);
    check(*sheet, false);
    const bool outside = sheet->Maps->ClassMap->ListsOutsideArena || sheet->Maps->TagMap->ListsOutsideArena;
    EXPECT_EQ(outside, c.ListsOutsideArena) << c.Name;
    const std::string collected = Collect(*sheet, ById(*doc, u"p"));
    EXPECT_EQ(collected == expected, c.SameCascade) << c.Name << ": " << collected;
  }
}

TEST_F(CSSCascadeTest, MergeCopiesAndLeavesTheOtherSheetAlone) {
  auto doc = ParseDocument(u"<p id=p></p>");
  auto author = Sheet(u"p{color:red} @media print { p {color:blue} } @keyframes k { to {opacity:1} }");
  auto first = std::make_unique<TCSSStyleSheet>();
  auto second = std::make_unique<TCSSStyleSheet>();
  first->Merge(*GetDefaultStyleSheet());
  first->Merge(*author);
  second->AddCSS(u"div{color:gray}", -1);
  second->Merge(*author);
  // The merged sheets number the rules from their own counters; the
  // original keeps its orders.
  EXPECT_EQ(Collect(*author, ById(*doc, u"p")), "1/10001 color:red; 1/10002 color:blue");
  EXPECT_EQ(Collect(*second, ById(*doc, u"p")), "1/10002 color:red; 1/10003 color:blue");
  first->EvaluateMedia(TCSSMedia::cmScreen, 800, 0);
  author.reset();  // the merged sheets own copies
  // User-agent orders survive the merge; the author rule follows all 185
  // user-agent selectors; the print rule is excluded in the copy.
  EXPECT_EQ(Collect(*first, ById(*doc, u"p")),
            "0/22 display:block; 0/63 margin-top:1em; 0/63 margin-bottom:1em; 1/10186 color:red");
  std::vector<int32_t> steps;
  second->GetKeyFrameSteps("k", steps);
  EXPECT_EQ(steps, std::vector<int32_t>{100});
}

// The rules of one text share its base address, which they keep when the
// sheet's changes and in merged copies after the sheet is gone; rules
// without calc() or shorthands have no record for them.
TEST_F(CSSCascadeTest, RulesShareTheirTextsBaseAddressAndOwnMembersOnlyWhenMade) {
  auto sheet = std::make_unique<TCSSStyleSheet>();
  sheet->BaseURL = "http://a.example/css/";
  sheet->AddCSS(u"p{background:url(x.png)} div{margin:0} b{width:calc(1px + 2em)}", -1);
  sheet->BaseURL = "http://b.example/";
  sheet->AddCSS(u"span{color:red}", -1);
  sheet->AddUniversalRule(u"top:0", 1);
  ASSERT_EQ(sheet->Sections.size(), 5u);
  const auto& rules = sheet->Sections;
  EXPECT_EQ(rules[0]->BaseURL.str(), "http://a.example/css/");
  EXPECT_EQ(&rules[1]->BaseURL.str(), &rules[0]->BaseURL.str());
  EXPECT_EQ(&rules[2]->BaseURL.str(), &rules[0]->BaseURL.str());
  EXPECT_EQ(rules[3]->BaseURL.str(), "http://b.example/");
  EXPECT_EQ(rules[4]->BaseURL.str(), "http://b.example/");
  EXPECT_EQ(rules[1]->ExpandedDeclarations.size(), 4u);
  ASSERT_NE(rules[1]->FindExpandedOwned(), nullptr);
  EXPECT_EQ(rules[1]->FindExpandedOwned()->size(), 4u);
  EXPECT_TRUE(rules[1]->CalcObjects().empty());
  EXPECT_EQ(rules[2]->CalcObjects().size(), 1u);
  EXPECT_EQ(rules[3]->FindExpandedOwned(), nullptr);
  EXPECT_TRUE(rules[3]->CalcObjects().empty());
  auto copy = std::make_unique<TCSSStyleSheet>();
  copy->Merge(*sheet);
  sheet.reset();
  ASSERT_EQ(copy->Sections.size(), 5u);
  EXPECT_EQ(copy->Sections[0]->BaseURL.str(), "http://a.example/css/");
  EXPECT_EQ(copy->Sections[3]->BaseURL.str(), "http://b.example/");
  // The copy makes its members when it is first read, as the original did.
  EXPECT_EQ(copy->Sections[1]->FindExpandedOwned(), nullptr);
  EXPECT_EQ(copy->Sections[1]->ExpandedDeclarations.size(), 4u);
  ASSERT_NE(copy->Sections[1]->FindExpandedOwned(), nullptr);
  EXPECT_EQ(copy->Sections[1]->FindExpandedOwned()->size(), 4u);
  EXPECT_EQ(copy->Sections[2]->CalcObjects().size(), 1u);
  EXPECT_TRUE(TCSSSharedString().str().empty());
}

// The members of a rule's shorthands are made when the rule first matches:
// a rule that matches nothing never makes them. Matched, they take part
// as members made at once do, !important and all, also from a sheet that
// was edited before.
TEST_F(CSSCascadeTest, ShorthandMembersAreMadeWhenTheirRuleMatches) {
  auto doc = ParseDocument(u"<p id=p class=c>x</p>");
  auto sheet = Sheet(u"div{margin:0} p{margin:1px 2px !important;color:red} .c{padding:3px;border-width:thin 0}");
  ASSERT_EQ(sheet->Sections.size(), 3u);
  for (const auto& rule : sheet->Sections) EXPECT_EQ(rule->FindExpandedOwned(), nullptr);
  sheet->RemoveProperty("color");
  const std::string collected = Collect(*sheet, ById(*doc, u"p"));
  EXPECT_EQ(collected,
            "10/10003 padding-top:3px; 10/10003 padding-right:3px; 10/10003 padding-bottom:3px; "
            "10/10003 padding-left:3px; 10/10003 border-top-width:thin; 10/10003 border-right-width:0; "
            "10/10003 border-bottom-width:thin; 10/10003 border-left-width:0; ff000001/10002 margin-top:1px; "
            "ff000001/10002 margin-right:2px; ff000001/10002 margin-bottom:1px; ff000001/10002 margin-left:2px");
  // The same as from rules expanded at once.
  auto expanded = Sheet(u"div{margin:0} p{margin:1px 2px !important;color:red} .c{padding:3px;border-width:thin 0}");
  for (const auto& rule : expanded->Sections) rule->ExpandShorthands();
  expanded->RemoveProperty("color");
  EXPECT_EQ(Collect(*expanded, ById(*doc, u"p")), collected);
  EXPECT_EQ(sheet->Sections[0]->FindExpandedOwned(), nullptr);
  ASSERT_NE(sheet->Sections[2]->FindExpandedOwned(), nullptr);
  EXPECT_EQ(sheet->Sections[2]->FindExpandedOwned()->size(), 8u);
}

// A merged copy of a sheet (a document's copy of a cached style text)
// makes the members of its shorthands when its rule first matches, as the
// rule it copies would; merging reads the original's declarations as
// written and makes nothing in it, so an original shared by documents is
// only read.
TEST_F(CSSCascadeTest, MergedRulesMakeTheirMembersWhenTheyMatch) {
  auto doc = ParseDocument(u"<p id=p class=c>x</p>");
  const std::u16string_view css =
      u"div{margin:0} p{margin:1px 2px !important;border:1px solid rgb(255,0,0)} .c{padding:3px}"
      u"@keyframes k{from{margin:1px} to{margin:2px}}";
  auto original = Sheet(css);
  auto merged = std::make_unique<TCSSStyleSheet>();
  merged->Merge(*original);
  ASSERT_EQ(merged->Sections.size(), 3u);
  for (const auto& rule : merged->Sections) EXPECT_EQ(rule->FindExpandedOwned(), nullptr);
  const std::string collected = Collect(*merged, ById(*doc, u"p"));
  EXPECT_EQ(merged->Sections[0]->FindExpandedOwned(), nullptr);  // div matched nothing
  ASSERT_NE(merged->Sections[1]->FindExpandedOwned(), nullptr);
  ASSERT_NE(merged->Sections[2]->FindExpandedOwned(), nullptr);
  for (const auto& rule : original->Sections) EXPECT_EQ(rule->FindExpandedOwned(), nullptr);
  // The same as from the original, and from rules expanded at once.
  EXPECT_EQ(Collect(*original, ById(*doc, u"p")), collected);
  auto expanded = Sheet(css);
  for (const auto& rule : expanded->Sections) rule->ExpandShorthands();
  EXPECT_EQ(Collect(*expanded, ById(*doc, u"p")), collected);
  // Keyframe steps read their declarations completed as well.
  TCSSWeightList steps, expectedSteps;
  merged->AddKeyFrameValues("k", 1, steps);
  expanded->AddKeyFrameValues("k", 1, expectedSteps);
  EXPECT_EQ(DescribeWeights(steps), DescribeWeights(expectedSteps));
  EXPECT_FALSE(DescribeWeights(steps).empty());
}

TEST_F(CSSCascadeTest, ExtensionsMergeWhenTheirNamesAreUsed) {
  auto extension = std::make_unique<TCSSExtension>();
  extension->Names = {"chart"};
  extension->Sheet = Sheet(u"chart{display:block}");
  CSSExtensions().push_back(std::move(extension));
  TCSSStyleSheet used, unused;
  TCSSExtension::MergeUsed({"p", "chart"}, used);
  TCSSExtension::MergeUsed({"p"}, unused);
  CSSExtensions().clear();
  EXPECT_EQ(used.Sections.size(), 1u);
  EXPECT_TRUE(unused.Sections.empty());
}

TEST_F(CSSCascadeTest, UniversalBlocksOfOneWeightFoldIntoOneRule) {
  TCSSStyleSheet sheet;
  sheet.AddCSS(u"*{color:red; margin-top:1px}", int32_t(0xFF000000u));
  sheet.AddCSS(u"*{color:blue; padding-top:2px}", int32_t(0xFF000000u));
  EXPECT_EQ(sheet.Maps->TagMap->ListFor(u"*", false)->Items.size(), 1u);
  EXPECT_EQ(WideToUtf8(sheet.GetDeclarationsText()), "color:blue;margin-top:1px;padding-top:2px;");
  sheet.RemoveProperty("COLOR");
  EXPECT_EQ(WideToUtf8(sheet.GetDeclarationsText()), "margin-top:1px;padding-top:2px;");
  TCSSTokens tokens;
  sheet.GetPropertyTokens("padding-top", tokens);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].Text, u"2px");
  sheet.AddUniversalRule(u"text-indent: 3px", -1);
  EXPECT_NE(WideToUtf8(sheet.GetDeclarationsText()).find("text-indent"), std::string::npos);
}

// The built-in sheets exactly as written, rule by rule.
TEST_F(CSSCascadeTest, BuiltInSheetTexts) {
  static const std::pair<const char*, const char*> kUserAgent[] = {
#include "default_sheet_rows.inc"
  };
  static const std::pair<const char*, const char*> kTable[] = {
#include "table_sheet_rows.inc"
  };
  const auto check = [](std::string_view text, const auto& rows) {
    std::istringstream in{std::string(text)};
    std::string line;
    size_t i = 0;
    for (; std::getline(in, line); ++i) {
      ASSERT_LT(i, std::size(rows));
      EXPECT_EQ(line, std::string(rows[i].first) + "{" + rows[i].second + "}");
    }
    EXPECT_EQ(i, std::size(rows));
  };
  check(UserAgentCSSText(), kUserAgent);
  check(TableDefaultsCSSText(), kTable);
  EXPECT_EQ(GetDefaultStyleSheet()->Sections.size(), std::size(kUserAgent));
  EXPECT_EQ(TableDefaultsSheet()->Sections.size(), std::size(kTable));
  // Documents read the user-agent sheet for rules only: keyframes, custom
  // properties, fonts, media and imports are looked up in a document's own
  // sheet, so the user-agent sheet must have none.
  const TCSSStyleSheet& ua = *GetDefaultStyleSheet();
  EXPECT_FALSE(ua.KeyFrames && ua.KeyFrames->Count() > 0);
  EXPECT_FALSE(ua.Variables && ua.Variables->Count() > 0);
  EXPECT_FALSE(ua.Fonts && ua.Fonts->Count() > 0);
  EXPECT_TRUE(ua.MediaSets.empty());
  EXPECT_FALSE(ua.HasMediaRules);
  EXPECT_TRUE(ua.Imports.empty());
}

// A very large sheet keeps its rules of one class or one id as text until
// an element names them: a few bytes a rule, where the records of a read
// rule take above 600. The rules an element names are read then, with the
// orders and weights they have when read at once.
TEST_F(CSSCascadeTest, LargeSheetRulesWaitAsTextUntilNamed) {
  const std::u16string head =
      u".a{color:red}p .a{color:blue}#top{margin-top:2px}.a{color:green}@media print{.b{color:red}}.b{color:blue}"
      u".c{background:url(x}y)}";
  std::u16string filler;
  constexpr int kFillerRules = 80000;
  for (int i = 0; i < kFillerRules / 2; ++i) {
    const std::string k = std::to_string(i);
    filler += Utf8ToWide(".c" + k + "{color:red}#i" + k + "{margin-left:" + k + "px}");
  }
  ASSERT_GE(head.size() + filler.size(), size_t(1) << 20);
  auto small = Sheet(head);
  WString text = head + filler;
  const size_t textBytes = text.capacity() * sizeof(WChar);
#if defined(__SANITIZE_ADDRESS__)
  const size_t before = __sanitizer_get_current_allocated_bytes();
#endif
  auto large = std::make_unique<TCSSStyleSheet>();
  large->AddCSS(std::move(text), -1);
#if defined(__SANITIZE_ADDRESS__)
  const size_t bytes = __sanitizer_get_current_allocated_bytes() - before;
  EXPECT_LT(bytes, textBytes + 64 * size_t(kFillerRules)) << bytes - textBytes << " bytes beside the text";
#else
  (void)textBytes;
#endif
  // Every filler rule waits; of the head, those of one class or id
  // outside @media and without an address do (".a", "#top", ".a").
  EXPECT_EQ(large->PendingRuleCount(), size_t(kFillerRules + 3));

  auto doc = ParseDocument(u"<p><span id=top class='a b'>x</span><b id=i12345 class=c777>y</b><i id=q>z</i></p>");
  EXPECT_EQ(Collect(*large, ById(*doc, u"top")), Collect(*small, ById(*doc, u"top")));
  EXPECT_EQ(Collect(*large, ById(*doc, u"top")),
            "10/10001 color:red; 10/10004 color:green; 10/10005 color:red; 10/10006 color:blue; 11/10002 color:blue; "
            "100/10003 margin-top:2px");
  // Read once: the rules taken are filed in the lookup maps.
  EXPECT_EQ(large->PendingRuleCount(), size_t(kFillerRules));
  EXPECT_EQ(Collect(*large, ById(*doc, u"top")), Collect(*small, ById(*doc, u"top")));
  const std::string filled = Collect(*large, ById(*doc, u"i12345"));
  EXPECT_EQ(filled, "10/" + std::to_string(10008 + 2 * 777) + " color:red; 100/" + std::to_string(10008 + 2 * 12345 + 1) +
                        " margin-left:12345px");
  EXPECT_EQ(Collect(*large, ById(*doc, u"q")), "");
  EXPECT_EQ(large->PendingRuleCount(), size_t(kFillerRules - 2));
  // A sheet merged, or asked for all its rules, reads every rule first.
  TCSSStyleSheet merged;
  merged.Merge(*large);
  EXPECT_EQ(large->PendingRuleCount(), 0u);
  TCSSStyleSheet mergedSmall;
  mergedSmall.Merge(*small);
  EXPECT_EQ(Collect(merged, ById(*doc, u"top")), Collect(mergedSmall, ById(*doc, u"top")));
  const std::string all = Collect(merged, ById(*doc, u"i12345"));
  EXPECT_NE(all.find(" color:red; "), std::string::npos) << all;
  EXPECT_NE(all.find(" margin-left:12345px"), std::string::npos) << all;
}

// Names written with capitals wait as well (an author may write every class
// and id of a large sheet so): a class under its name in lower case, as
// classes are matched, an id as written.
TEST_F(CSSCascadeTest, LargeSheetRulesWithCapitalsWaitAsText) {
  const std::u16string head = u".Note{color:red}.nOTE{color:blue}#Top{margin-top:2px}#top{margin-top:3px}";
  std::u16string filler;
  constexpr int kFillerRules = 80000;
  for (int i = 0; i < kFillerRules / 2; ++i) {
    const std::string k = std::to_string(i);
    filler += Utf8ToWide(".Class" + k + "{color:red}#Id" + k + "{margin-left:" + k + "px}");
  }
  ASSERT_GE(head.size() + filler.size(), size_t(1) << 20);
  auto small = Sheet(head);
  WString text = head + filler;
  const size_t textBytes = text.capacity() * sizeof(WChar);
#if defined(__SANITIZE_ADDRESS__)
  const size_t before = __sanitizer_get_current_allocated_bytes();
#endif
  auto large = std::make_unique<TCSSStyleSheet>();
  large->AddCSS(std::move(text), -1);
#if defined(__SANITIZE_ADDRESS__)
  const size_t bytes = __sanitizer_get_current_allocated_bytes() - before;
  EXPECT_LT(bytes, textBytes + 64 * size_t(kFillerRules)) << bytes - textBytes << " bytes beside the text";
#else
  (void)textBytes;
#endif
  EXPECT_EQ(large->PendingRuleCount(), size_t(kFillerRules + 4));

  auto doc = ParseDocument(u"<p id=Top class=note>x</p><p id=top class=NOTE>y</p><p id=Id777 class=cLASS777>z</p>"
                           u"<p id=id777>w</p>");
  for (const char16_t* id : {u"Top", u"top"})
    EXPECT_EQ(Collect(*large, ById(*doc, id)), Collect(*small, ById(*doc, id))) << WideToUtf8(id);
  EXPECT_EQ(Collect(*large, ById(*doc, u"Top")), "10/10001 color:red; 10/10002 color:blue; 100/10003 margin-top:2px");
  EXPECT_EQ(Collect(*large, ById(*doc, u"Id777")), "10/" + std::to_string(10005 + 2 * 777) + " color:red; 100/" +
                                                       std::to_string(10005 + 2 * 777 + 1) + " margin-left:777px");
  EXPECT_EQ(Collect(*large, ById(*doc, u"id777")), "");
  EXPECT_EQ(large->PendingRuleCount(), size_t(kFillerRules - 2));
}

// Adding the declarations of the rules found in one step leaves the list
// AddValue makes of them one by one: the same items in the same places,
// whatever the sequence of the rules, when a rule comes twice (a rule of
// several selectors, the same rule through two sheets) or items are there
// already, with important declarations and with weights that reach the
// important bit.
TEST_F(CSSCascadeTest, RulesAddedAtOnceAsOneByOne) {
  auto sheet = Sheet(
      u"a{color:red;margin:1px 2px}b{color:blue !important;padding:3px}c{top:0}d{left:1px !important;right:2px}"
      u"e{border:1px solid red;color:green}f{width:1px}g{height:2px !important}");
  std::vector<const TCSSSection*> sections;
  for (const auto& s : sheet->Sections) sections.push_back(s.get());
  ASSERT_EQ(sections.size(), 7u);
  const auto describe = [](const TCSSWeightList& List) {
    std::string out;
    for (int32_t i = 0; i < List.Count(); ++i)
      out += std::to_string(List.GetKey(i)) + "/" + std::to_string(List.GetOrder(i)) + "/" +
             std::to_string(reinterpret_cast<uintptr_t>(List.GetValue(i))) + " ";
    return out;
  };
  uint64_t state = 12345;
  const auto next = [&state](uint32_t Below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33) % Below;
  };
  constexpr uint32_t kWeights[] = {0, 1, 10, 11, 100, 0x00FFFFFFu, 0x01000005u, 0xFF000000u, 5};
  for (int round = 0; round < 400; ++round) {
    TCSSWeightList one, many;
    // Items there before: added one by one to both lists.
    for (uint32_t k = next(4); k > 0; --k) {
      const TCSSSection* s = sections[next(7)];
      const uint32_t weight = kWeights[next(std::size(kWeights))], order = next(6);
      for (TCSSValue* d : s->ExpandedDeclarations)
        for (TCSSWeightList* list : {&one, &many})
          list->AddValue((d->Important ? 0xFF000000u : 0u) | weight, order, d);
    }
    std::vector<TCSSMatchedRule> rules;
    for (uint32_t k = 1 + next(12); k > 0; --k)
      rules.push_back({sections[next(round % 2 ? 7 : 3)], kWeights[next(round % 3 ? 5 : std::size(kWeights))],
                       next(round % 4 ? 8 : 2)});
    for (const TCSSMatchedRule& r : rules)
      for (TCSSValue* d : r.Section->ExpandedDeclarations)
        one.AddValue((d->Important ? 0xFF000000u : 0u) | r.Weight, r.Order, d);
    many.AddRules(rules.data(), rules.size());
    ASSERT_EQ(describe(many), describe(one)) << "round " << round;
  }
}

TEST_F(CSSCascadeTest, FontSizeAttributeAndAlignmentLetters) {
  const std::pair<const char*, int32_t> sizes[] = {{"3", 16}, {"7", 48}, {"+1", 18}, {"+4", 48}, {"+5", 8},
                                                   {"-1", 10}, {"0", 10}, {"9", 9},   {"12pt", 12}, {"x", 10},
                                                   {"", 10}, {"xpt", 10}};
  for (const auto& [text, px] : sizes) EXPECT_EQ(HTMLFontSizeToPixels(text), px) << text;
  EXPECT_EQ(AlignFromLetter("Center"), THAlign::thCenter);
  EXPECT_EQ(AlignFromLetter("JUSTIFY"), THAlign::thJustify);
  EXPECT_EQ(AlignFromLetter("middle"), THAlign::thLeft);
  EXPECT_EQ(AlignFromLetter(""), THAlign::thLeft);
}

TEST_F(CSSCascadeTest, FloatOfTheStyleOwnDeclaration) {
  auto doc = ParseDocument(u"<table id=t align=right></table><p id=p></p>");
  TCSSStyleSheet& ua = *GetDefaultStyleSheet();
  for (const auto& [id, expected] : {std::pair{u"t", TFloat::fRight}, std::pair{u"p", TFloat::fNone}}) {
    TStyledHTMLNode* node = ById(*doc, id);
    node->CreateStyle();
    TCSSWeightList list;
    ua.CollectMatchingRules(node, list, {}, *ua.Maps);
    // The winners, highest priority first, as the computed style keeps them.
    for (int32_t i = list.Count(); i-- > 0;) node->Style->Values.push_back(list.GetValue(i));
    EXPECT_EQ(node->Style->GetFloat(), expected) << WideToUtf8(id);
  }
}

}  // namespace
}  // namespace ht
