// Generated content of parsed documents: ::before and ::after boxes with
// strings, attr(), counters and page placeholders, ::marker text of list
// items, footnote calls, and counters that stay right when only part of
// the tree is restyled; the paint flags that follow the computed style.
#include <gtest/gtest.h>

#include "base/htutils_text.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_global.h"
#include "document_test_util.h"
#include "render/htmldraw_lineblock.h"
#include "render/htmldraw_text.h"

namespace ht {
namespace {

using doctest::ById;
using doctest::NewDocument;

class GeneratedContent : public doctest::StyledDocumentTest {
 protected:
  std::unique_ptr<THtDocument> Load(const char16_t* Sheet, const char16_t* Page) {
    auto doc = NewDocument();
    doc->AddStyleText(Sheet);
    doc->Parse(Page);
    return doc;
  }
};

// The text a pseudo-element shows: its generated text, which its one text
// child carries; "-" when there is no pseudo-element.
std::string Shown(TElement* Pseudo) {
  if (!Pseudo) return "-";
  if (Pseudo->GeneratedText().empty()) return "";
  EXPECT_EQ(Pseudo->GetCount(), 1);
  auto* text = dynamic_cast<TTextElement*>(Pseudo->GetChildElement(0));
  EXPECT_NE(text, nullptr);
  if (text) {
    EXPECT_EQ(text->Content, Pseudo->GeneratedText());
  }
  return WideToUtf8(Pseudo->GeneratedText());
}

TEST_F(GeneratedContent, BeforeAndAfterTexts) {
  auto doc = Load(
      u"ol{counter-reset:item 3} ol li{counter-increment:item}"
      u"#roman li::before{content:counter(item, upper-roman) \". \"}"
      u"#alpha li::after{content:\"(\" counter(item, lower-alpha) \")\"}"
      u"#plain li::before{content:counter(item, no-such-style)}"
      u"#num li::before{content:counter(list-item, lower-roman)}"
      u".t::before{content:\"[\" attr(title) \"]\"} .t::after{content:\"p\" counter(page) \"/\" counter(pagecount)}"
      u".n::before{content:\"a\" none \"b\"} .m::before{content:counter(missing) \"!\"}"
      u"#nest li::before{content:counters(item, \".\")}",
      u"<ol id=roman><li id=r1>x<li id=r2>y</ol>"
      u"<ol id=alpha><li id=a1>x<li id=a2>y</ol>"
      u"<ol id=plain><li id=p1>x</ol>"
      u"<ol id=num start=4><li>x<li id=n2>y</ol>"
      u"<p id=t1 class=t title=hello>x</p><p id=t2 class=t>y</p>"
      u"<p id=none class=n>z</p><p id=miss class=m>z</p>"
      u"<ol id=nest><li>a<li id=outer>b<ol><li>c<li>d<li id=inner>e</ol></ol>");
  struct Case {
    const char16_t* Id;
    std::string Before, After;
  } cases[] = {
      {u"r1", "IV. ", "-"},  // counter-reset 3, then the item's increment
      {u"r2", "V. ", "-"},
      {u"a1", "-", "(d)"},
      {u"a2", "-", "(e)"},
      {u"p1", "4", "-"},  // a style that is no list style: decimal
      {u"n2", "v", "-"},  // list-item: same-tag siblings before plus the list's start
      {u"t1", "[hello]", "p1/$$|$#"},
      {u"t2", "[]", "p1/$$|$#"},
      {u"none", "b", "-"},  // none empties what came before it
      {u"miss", "!", "-"},  // no such counter: nothing for it
      {u"outer", "5", "-"},
      {u"inner", "5.6", "-"},  // the inner list's counter continues from 3 as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Id));
    TElement* e = ById(*doc, c.Id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Shown(e->BeforeElement()), c.Before);
    EXPECT_EQ(Shown(e->AfterElement()), c.After);
  }
  // Page numbers follow the page being painted.
  TElement* t1 = ById(*doc, u"t1");
  doc->LayoutContext.CurrentPage = 4;
  t1->EvaluateContentTokens(*t1->AfterElement());
  EXPECT_EQ(t1->AfterElement()->GeneratedText(), u"p5/$$|$#");
  // Generated boxes belong to their element but are not its children, and
  // add nothing to its text.
  TElement* r1 = ById(*doc, u"r1");
  EXPECT_EQ(r1->BeforeElement()->GetPseudoOwner(), r1);
  EXPECT_EQ(r1->BeforeNode(), r1->BeforeElement());
  EXPECT_EQ(r1->GetCount(), 1);
  EXPECT_EQ(r1->GetText(), u"x");
}

TEST_F(GeneratedContent, PseudoElementsFollowClassChanges) {
  auto doc = Load(u".on::before{content:'+'; position:absolute; color:#ff0000} .on.blank::before{content:''}",
                  u"<div id=d><span id=s>x</span></div>");
  TElement* d = ById(*doc, u"d");
  TElement* s = ById(*doc, u"s");
  EXPECT_EQ(s->BeforeElement(), nullptr);
  s->AddClass(u"on");
  doc->NeedRelayout = false;
  doc->UpdateStyles();
  ASSERT_NE(s->BeforeElement(), nullptr);
  TElement& before = *s->BeforeElement();
  EXPECT_EQ(before.GeneratedText(), u"+");
  EXPECT_EQ(before.Style->Display, TDisplayStyle::dsBlock);  // out of flow: blockified
  EXPECT_EQ(before.Style->GetColor(), 0xFFFF0000u);
  EXPECT_TRUE(before.HasFlag(nfVisible));
  EXPECT_TRUE(doc->NeedRelayout);
  // An out-of-flow generated box is announced up the chain.
  EXPECT_TRUE(s->HasFlag(nfHasOutOfFlow));
  EXPECT_TRUE(d->HasFlag(nfHasOutOfFlow));

  // Once laid out, the box's first line block is marked out of flow by the
  // next restyle.
  before.LineBlocks.push_back(std::make_unique<THtLineBlock>());
  s->InvalidateStyle(true);
  doc->UpdateStyles();
  EXPECT_TRUE(before.LineBlocks.front()->Flags & lbOutOfFlow);

  // Content that becomes empty leaves an empty box.
  s->AddClass(u"blank");
  doc->UpdateStyles();
  ASSERT_NE(s->BeforeElement(), nullptr);
  EXPECT_EQ(Shown(s->BeforeElement()), "");
  EXPECT_EQ(s->BeforeElement()->GetCount(), 0);

  s->RemoveClass(u"on");
  doc->NeedRelayout = false;
  doc->UpdateStyles();
  EXPECT_EQ(s->BeforeElement(), nullptr);
  EXPECT_EQ(s->BeforeNode(), nullptr);
  EXPECT_TRUE(doc->NeedRelayout);
  EXPECT_FALSE(s->HasFlag(nfHasOutOfFlow));
}

TEST_F(GeneratedContent, ImageContentAndPlainBoxes) {
  auto doc = Load(u"#i::after{content:'data:image/png;base64,AAAA'} #e::before{content:''; display:block}",
                  u"<p id=i>x</p><p id=e>y</p>");
  TElement* after = ById(*doc, u"i")->AfterElement();
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->GetCount(), 1);
  TElement* image = after->GetChildElement(0);
  EXPECT_EQ(image->ClassType().ClassName(), "TImageElement");
  EXPECT_EQ(image->GetAttribute(u"src"), u"data:image/png;base64,AAAA");
  TElement* before = ById(*doc, u"e")->BeforeElement();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GetCount(), 0);
  EXPECT_EQ(before->Style->Display, TDisplayStyle::dsBlock);
  // A rule that matches the picture a pseudo-element shows gives it no
  // pseudo-element of its own (it would hold a picture in turn, without end).
  doc = Load(u".x *::after{content:'data:image/png;base64,AAAA'}", u"<div class=x><p id=i>x</p></div>");
  after = ById(*doc, u"i")->AfterElement();
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->GetCount(), 1);
  EXPECT_EQ(after->GetChildElement(0)->AfterElement(), nullptr);
}

TEST_F(GeneratedContent, MarkerContentOfListItems) {
  auto doc = Load(u"ul{counter-reset:n} li{counter-increment:n} li::marker{content:'#' counter(n) ' '; color:#00ff00}"
                  u" li{color:#0000ff}",
                  u"<ul><li id=a>one<li id=b>two</ul><p id=p>three</p>");
  EXPECT_EQ(ById(*doc, u"a")->GeneratedText(), u"#1 ");
  EXPECT_EQ(ById(*doc, u"b")->GeneratedText(), u"#2 ");
  // The marker's other values stay with the marker, and its text stays out
  // of the item's own text.
  EXPECT_EQ(ById(*doc, u"b")->Style->GetColor(), 0xFF0000FFu);
  EXPECT_EQ(ById(*doc, u"b")->GetText(), u"two");
  EXPECT_EQ(ById(*doc, u"p")->GeneratedText(), u"");
}

TEST_F(GeneratedContent, FootnoteCalls) {
  auto doc = Load(u"", u"<p id=p>Text<span id=f1 style='float:footnote'>First note</span> and"
                       u"<span id=f2 style='float:footnote'>Second</span>.</p>");
  TElement* p = ById(*doc, u"p");
  struct Case {
    const char16_t* Id;
    std::string Call;
    const char16_t* Title;
  } cases[] = {{u"f1", "1", u"First note"}, {u"f2", "2", u"Second"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Id));
    TElement* f = ById(*doc, c.Id);
    EXPECT_TRUE(f->HasClass(u"footnote"));
    EXPECT_EQ(f->Style->Position, TElementPosition::epRunning);
    ASSERT_NE(f->AfterElement(), nullptr);
    EXPECT_EQ(Shown(f->AfterElement()), c.Call);
    EXPECT_EQ(f->AfterElement()->GetAttribute(u"title"), c.Title);
    EXPECT_EQ(f->AfterElement()->ContainingBlock, p);
    // The numbering ::before stays hidden.
    ASSERT_NE(f->BeforeElement(), nullptr);
    EXPECT_EQ(f->BeforeElement()->Style->Display, TDisplayStyle::dsNone);
    EXPECT_FALSE(f->BeforeElement()->HasFlag(nfVisible));
  }
}

TEST_F(GeneratedContent, UserAgentRulesAreReadWhereTheyAre) {
  // A new document holds no copy of the user-agent rules: it reads the
  // shared sheet, which no document's rules change.
  const size_t shared = GetDefaultStyleSheet()->Sections.size();
  EXPECT_TRUE(NewDocument()->StyleSheet->Sections.empty());
  EXPECT_FALSE(NewDocument()->StyleSheet->HoldsDefaults);
  auto doc = Load(u"summary.mine:before{content:'>'} .footnote:after{color:red}",
                  u"<details><summary id=s>s</summary>d</details><details><summary id=m class=mine>t</summary></details>"
                  u"<p>a<span id=n1>one</span> b<span id=n2>two</span></p><ul><li id=li>x</ul>");
  auto plain = Load(u"", u"<details><summary id=s>s</summary>d</details>");
  EXPECT_EQ(GetDefaultStyleSheet()->Sections.size(), shared);

  // Generated content of the user-agent rules shows once; the page's rule
  // wins where it applies, and another document's rules stay its own.
  EXPECT_EQ(Shown(ById(*doc, u"s")->BeforeElement()), "\u25B8");
  EXPECT_EQ(Shown(ById(*doc, u"m")->BeforeElement()), ">");
  EXPECT_EQ(Shown(ById(*plain, u"s")->BeforeElement()), "\u25B8");
  EXPECT_EQ(Shown(ById(*doc, u"li")->BeforeElement()), "-");

  // A class given later through the attribute hook: the pseudo-element
  // flags come from the user-agent sheet too, and its counter-increment
  // counts once per note, beside the page's rule for the same element.
  for (const char16_t* id : {u"n1", u"n2"}) ById(*doc, id)->SetAttribute(u"class", u"footnote");
  doc->UpdateStyles();
  for (const auto& [id, call] : {std::pair{u"n1", "1"}, std::pair{u"n2", "2"}}) {
    SCOPED_TRACE(WideToUtf8(id));
    TElement* note = ById(*doc, id);
    EXPECT_NE(note->PseudoFlags & (1u << uint32_t(TCSSPseudoClass::pcBefore)), 0u);
    EXPECT_NE(note->PseudoFlags & (1u << uint32_t(TCSSPseudoClass::pcAfter)), 0u);
    ASSERT_NE(note->AfterElement(), nullptr);
    EXPECT_EQ(Shown(note->AfterElement()), call);
    EXPECT_EQ(note->AfterElement()->Style->GetColor(), 0xFFFF0000u);
  }
}

TEST_F(GeneratedContent, CountersStayRightAfterPartialRestyles) {
  auto doc = Load(u"ol{counter-reset:item} li{counter-increment:item} li::before{content:counter(item) '.'}"
                  u" .hot{color:#ff0000} .reset{counter-reset:item 10}",
                  u"<ol><li id=a>a<li id=b>b<li id=c>c</ol><ol><li id=d>d</ol>");
  const auto numbers = [&] {
    std::string r;
    for (const char16_t* id : {u"a", u"b", u"c", u"d"}) r += Shown(ById(*doc, id)->BeforeElement());
    return r;
  };
  EXPECT_EQ(numbers(), "1.2.3.1.");
  // Restyling one item alone would count it twice.
  ById(*doc, u"b")->AddClass(u"hot");
  doc->UpdateStyles();
  EXPECT_EQ(numbers(), "1.2.3.1.");
  TElement* list = ById(*doc, u"a")->GetParentElement();
  list->AddClass(u"reset");
  doc->UpdateStyles();
  EXPECT_EQ(numbers(), "11.12.13.1.");
  list->RemoveClass(u"reset");
  doc->UpdateStyles();
  EXPECT_EQ(numbers(), "1.2.3.1.");
  EXPECT_EQ(list->Counters().size(), 1u);

  // Without counters a class change still restyles only what changed.
  auto plain = Load(u".hot{color:#ff0000} p::before{content:'>'}", u"<p id=a>a</p><p id=b>b</p><p id=c>c</p>");
  ById(*plain, u"c")->AddClass(u"hot");
  plain->StyledElements = 0;
  plain->UpdateStyles();
  EXPECT_EQ(plain->StyledElements, 1);  // c alone
  EXPECT_EQ(Shown(ById(*plain, u"c")->BeforeElement()), ">");
}

TEST_F(GeneratedContent, RunningElementsInPagedMedia) {
  auto doc = Load(u".head{position:running(heading)} .foot{position:running(footer)}",
                  u"<div id=h class=head>Title</div><p>x<span style='float:footnote'>note</span></p>"
                  u"<div id=f class=foot>Page</div>");
  EXPECT_TRUE(doc->RunningElements.empty());  // only paged media collects them
  doc->LayoutContext.Paged = true;
  doc->SetFlag(nfStyleCalculated, false, TFlagSpread::Down);
  doc->UpdateStyles();
  // In document order; a footnote is no page furniture.
  TElement* h = ById(*doc, u"h");
  TElement* f = ById(*doc, u"f");
  EXPECT_EQ(doc->RunningElements, (std::vector<TElement*>{h, f}));
  // A partial restyle keeps them; one that is no longer running leaves.
  h->RemoveClass(u"head");
  doc->UpdateStyles();
  EXPECT_EQ(doc->RunningElements, (std::vector<TElement*>{f}));
}

TEST_F(GeneratedContent, PaintFlagsFollowTheStyle) {
  auto doc = Load(u"", u"<div id=bg style='background-color:#ff0000'>a</div><div id=bd style='border:1px solid'>b</div>"
                       u"<div id=br style='page-break-before:always'>c</div><div id=none>d</div>"
                       u"<div id=fx style='position:fixed'>e</div>");
  struct Case {
    const char16_t* Id;
    bool Background, Borders;
  } cases[] = {{u"bg", true, false}, {u"bd", false, true}, {u"br", false, true}, {u"none", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Id));
    EXPECT_EQ(ById(*doc, c.Id)->HasFlag(nfHasBackground), c.Background);
    EXPECT_EQ(ById(*doc, c.Id)->HasFlag(nfHasBorders), c.Borders);
  }
  EXPECT_TRUE(doc->HasFixedElements);
}

TEST_F(GeneratedContent, BodyInsideForeignObject) {
  auto doc = Load(u"", u"<html><body id=main><svg><foreignObject><body id=inner>x</body></foreignObject></svg></body></html>");
  TElement* inner = ById(*doc, u"inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Tag, u"xbody");
  EXPECT_EQ(ById(*doc, u"main")->Tag, u"body");
}

}  // namespace
}  // namespace ht
