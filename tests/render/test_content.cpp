// Content text of generated boxes: the content declaration's tokens and the
// content text form, against attributes and counters in scope.
#include <gtest/gtest.h>

#include "base/htutils_text.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "render/htmldraw.h"

namespace ht {
namespace {

// Checks the text that generated content yields, once from a parsed content declaration and once
// from a plain string. The fixture builds one small tree with counters set by hand on different
// levels. Tokens parses a throwaway sheet and asks the owner for the text of its first
// declaration, while Text passes the string straight to the element. The expected strings
// therefore depend on which counters are in scope at each element.
class ContentText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }

  ContentText() {
    Root.SetTag(u"div");
    Root.SetCounter("item", 3);
    // The order of these two calls matters: CounterScope expects Root's sec at index 1 of its
    // counters.
    Root.SetCounter("sec", 1);
    List = Add(&Root, u"ol");
    List->SetCounter("item", 4);
    First = Add(List, u"li");
    First->SetCounter("sec", 7);
    Second = Add(List, u"li");
    Second->SetAttribute(u"title", u"T");
    Inner = Add(Second, u"span");
  }

  static TElement* Add(TElement* Parent, const char16_t* Tag) {
    auto* e = static_cast<TElement*>(Parent->AddChild(&TElement::ClassInfo()));
    e->SetTag(Tag);
    return e;
  }

  // The text of the declaration "content: Value" owned by Owner.
  std::string Tokens(TElement* Owner, const WString& Value) {
    TCSSStyleSheet sheet;
    sheet.AddCSS(u"x{content:" + Value + u"}", 0);
    // The "?" keeps a declaration that was not parsed apart from one whose text is empty, which
    // the unfinished "counter(" case expects.
    if (sheet.Sections.empty() || sheet.Sections[0]->Declarations.empty()) return "?";
    return WideToUtf8(Owner->ContentText(*sheet.Sections[0]->Declarations[0]));
  }

  static std::string Text(TElement* E, const WString& Text) {
    WString result;
    E->EvaluateContent(Text, result);
    return WideToUtf8(result);
  }

  TElement Root;
  TElement *List, *First, *Second, *Inner;
};

// In the token form none discards what came before it and an unknown counter adds nothing, so 'a'
// none 'b' counter(nothing) leaves "b". In TextForm the word none is ordinary text.
TEST_F(ContentText, DeclarationTokens) {
  struct Case {
    TElement* Owner;
    const char16_t* Value;
    std::string Expected;
  } cases[] = {
      {Second, u"counter(item, upper-roman) '. '", "IV. "},
      {Second, u"counter(item,lower-alpha)", "d"},
      {Second, u"counter(sec)", "7"},  // from the nearest previous sibling
      {Inner, u"counters(sec, '-')", "1-7"},
      {Inner, u"counters(item, '.') '|'", "3.4|"},
      {Inner, u"'<' counters(item)", "<34"},  // no separator
      {Second, u"counter(list-item, upper-alpha)", "B"},
      {Second, u"attr(title) attr(missing) '!'", "T!"},
      {Second, u"'a' none 'b' counter(nothing)", "b"},
      {Second, u"counter(page) '/' counter(pagecount)", "1/$$|$#"},
      {Second, u"counter(", ""},  // unfinished: nothing, no overrun
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.Owner, c.Value), c.Expected) << WideToUtf8(c.Value);
}

TEST_F(ContentText, TextForm) {
  List->SetAttribute(u"start", u"2");
  struct Case {
    TElement* Element;
    const char16_t* Text;
    std::string Expected;
  } cases[] = {
      {Inner, u"attr(title)", "T"},  // the parent's attribute
      {Inner, u"attr(nothing)", ""},
      {Second, u"counter(item, upper-roman) tail", "IV tail"},
      {Second, u"counter(item)", "4"},
      {Second, u"counter(nothing) rest", " rest"},
      {Inner, u"counters(item,.)!", "3.4!"},
      {Inner, u"page counter(page) of counter(pagecount)", "page 1 of $$|$#"},
      {Inner, u"none", "none"},
      {Inner, u"counter(item", "4"},  // no closing parenthesis
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.Element, c.Text), c.Expected) << WideToUtf8(c.Text);
}

TEST_F(ContentText, CounterScope) {
  // A counter of a later sibling or of a child is not in scope.
  EXPECT_EQ(First->FindCounter(u"sec"), &First->Counters()[0]);
  // List gets Root's sec of 1, although its own child First holds a nearer one with 7.
  EXPECT_EQ(List->FindCounter(u"sec"), &Root.Counters()[1]);
  TElement* third = Add(List, u"li");
  // The new item has no counter of its own, so the increment reaches List's and turns 4 into 5.
  third->IncrementCounter(u"item");
  EXPECT_EQ(List->Counters()[0].Value, 5);
  EXPECT_EQ(third->FindCounter(u"none"), nullptr);
}

}  // namespace
}  // namespace ht
