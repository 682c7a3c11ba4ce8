// Restyling a parsed document: the cascade of the document sheet and inline
// styles into each element's computed style, and the restyle after a change
// that touches only the changed element and its subtree.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "css/htmlcss_style.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "document_test_util.h"
#include "canvas/htcanvas_fonts.h"
#include "render/htmldraw_elemstyle.h"

namespace ht {
namespace {

using doctest::ById;
using doctest::NewDocument;

using DocumentRestyle = doctest::StyledDocumentTest;

constexpr const char16_t* kSheet = u".note{color:#0000ff;font-size:20px} .hide{display:none} #s{color:#00ff00}";
constexpr const char16_t* kPage =
    u"<html><body style='color:#ff0000'>"
    u"<div id=d class=note><span id=s>one</span><em id=e>two</em></div>"
    u"<p id=p class=note style='color:#123456;display:inline'>three</p>"
    u"<div id=q><b id=b>four</b></div>"
    u"</body></html>";

TEST_F(DocumentRestyle, ComputedValues) {
  auto doc = NewDocument();
  doc->AddStyleText(kSheet);
  doc->Parse(kPage);
  struct Case {
    const char16_t* Id;
    TDisplayStyle Display;
    uint32_t Colour;
    float FontSize;
  } cases[] = {
      {u"d", TDisplayStyle::dsBlock, 0xFF0000FF, 20},    // class rule over the inherited colour
      {u"s", TDisplayStyle::dsInline, 0xFF00FF00, 20},   // id rule; font size inherited
      {u"e", TDisplayStyle::dsInline, 0xFF0000FF, 20},   // colour inherited from the class rule
      {u"p", TDisplayStyle::dsInline, 0xFF123456, 20},   // inline style over the class rule
      {u"b", TDisplayStyle::dsInline, 0xFFFF0000, 16},   // body's inline colour, two levels down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Id));
    TElement* e = ById(*doc, c.Id);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Style, nullptr);
    EXPECT_TRUE(e->GetStyleCalculated());
    EXPECT_EQ(e->Style->Display, c.Display);
    EXPECT_EQ(e->Style->GetColor(), c.Colour);
    EXPECT_FLOAT_EQ(e->Style->FontSize, c.FontSize);
  }
}

TEST_F(DocumentRestyle, OneClassChangeRestylesItsSubtreeOnly) {
  auto doc = NewDocument();
  doc->AddStyleText(kSheet);
  doc->Parse(kPage);
  TElement* q = ById(*doc, u"q");
  TElement* b = ById(*doc, u"b");
  ASSERT_NE(q, nullptr);
  // Nothing changed: no style is computed again.
  doc->StyledElements = 0;
  doc->UpdateStyles();
  EXPECT_EQ(doc->StyledElements, 0);

  q->AddClass(u"hide");
  EXPECT_TRUE(doc->NeedRestyle);
  doc->StyledElements = 0;
  doc->NeedRelayout = false;
  doc->UpdateStyles();
  // q and its child b; none of the other elements.
  EXPECT_EQ(doc->StyledElements, 2);
  EXPECT_EQ(q->Style->Display, TDisplayStyle::dsNone);
  EXPECT_FALSE(b->HasFlag(nfVisible));
  EXPECT_TRUE(doc->NeedRelayout);
  EXPECT_FALSE(doc->NeedRestyle);

  // A new style attribute rebuilds the element's inline declarations.
  TElement* p = ById(*doc, u"p");
  p->SetStyleAttr(u"color:#654321");
  doc->UpdateStyles();
  EXPECT_EQ(p->Style->GetColor(), 0xFF654321u);
  EXPECT_EQ(p->Style->Display, TDisplayStyle::dsBlock);

  // A class on the root may change every element: all are styled again.
  doc->AddStyleText(u".dark #s{color:#ffffff}");
  doc->AddClass(u"dark");
  doc->StyledElements = 0;
  doc->UpdateStyles();
  EXPECT_EQ(ById(*doc, u"s")->Style->GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(doc->StyledElements, 8);  // the document and its seven elements
}

TEST_F(DocumentRestyle, MediaQueriesFollowTheViewport) {
  auto doc = NewDocument();
  doc->AddStyleText(u"@media (max-width: 500px) { #b { color: #0000ff } } @media print { #s { color: #00ff00 } }");
  doc->ViewportWidth = 400;
  doc->Parse(kPage);
  TElement* b = ById(*doc, u"b");
  TElement* s = ById(*doc, u"s");
  EXPECT_EQ(b->Style->GetColor(), 0xFF0000FFu);
  // A wider viewport turns the rule off; every element is styled again.
  doc->ViewportWidth = 800;
  doc->StyledElements = 0;
  doc->UpdateStyles();
  EXPECT_EQ(b->Style->GetColor(), 0xFFFF0000u);  // the body's colour again
  EXPECT_GT(doc->StyledElements, 6);
  EXPECT_FALSE(doc->Restyling);
  // Printing media.
  doc->MediaType = TCSSMedia::cmPrint;
  doc->Refresh();
  EXPECT_EQ(s->Style->GetColor(), 0xFF00FF00u);
}

// var() references cost a bounded number of tokens per element and per
// restyle pass, however many elements repeat a chain of doublings; elements
// with equal custom property declarations over the same inherited ones
// share one resolved set.
TEST_F(DocumentRestyle, SubstitutedTokensAreBoundedAndShared) {
  WString chain;
  for (int i = 1; i <= 40; ++i) {
    const WString n = Utf8ToWide(std::to_string(i)), m = Utf8ToWide(std::to_string(i - 1));
    chain += u"--v" + n + u":var(--v" + m + u") var(--v" + m + u");";
  }
  struct Case {
    bool SameValue;  // every element redefines --v0 alike
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SameValue ? "equal values" : "distinct values");
    WString body;
    for (int i = 0; i < 150; ++i)
      body += u"<p style='--v0:a" + (c.SameValue ? WString() : Utf8ToWide(std::to_string(i))) + u"'>x</p>";
    auto doc = NewDocument();
    doc->Parse(u"<html><head><style>*{--v0:a;" + chain + u"} p{content:var(--v11)}</style></head><body>" + body +
               u"</body></html>");
    // Tokens held in the custom properties of all elements, each set once.
    std::set<const TCustomProperties*> sets;
    size_t held = 0;
    std::function<void(TElement*)> walk = [&](TElement* E) {
      if (auto* style = dynamic_cast<TElementStyle*>(E->GetStyle()); style && style->CustomProperties &&
                                                                    sets.insert(style->CustomProperties.get()).second)
        for (const auto& item : style->CustomProperties->Items) held += item.second->size();
      for (int32_t i = 0; i < E->GetCount(); ++i)
        if (TElement* child = E->GetChildElement(i)) walk(child);
    };
    walk(doc.get());
    EXPECT_LE(held, TVariableBudget::kMaxPassTokens + TVariableBudget::kMaxElementTokens);
    if (c.SameValue) {
      EXPECT_LE(sets.size(), 8u);  // not one per paragraph
    }
    EXPECT_LE(doc->VariableBudget.Spent, TVariableBudget::kMaxPassTokens);
  }
}

// A declaration that refers to a custom property is substituted once per
// set of custom properties in a pass, not once per element: the elements
// that inherit the same properties read one substituted declaration and may
// keep one style object, while those under another value of the property
// read their own. A style left by one element (its inline style changed)
// keeps what it copied alive.
TEST_F(DocumentRestyle, DeclarationsSubstitutedFromTheSamePropertiesAreShared) {
  WString body;
  for (int i = 0; i < 100; ++i) body += u"<p>x</p>";
  auto doc = NewDocument();
  doc->Parse(u"<html><head><style>:root{--fg:#123456;--pad:3px} .other{--fg:#654321}"
             u" p{color:var(--fg);padding:var(--pad) 1px}</style></head><body><div id=a>" +
             body + u"</div><div id=b class=other>" + body + u"</div></body></html>");
  struct Case {
    const char16_t* Id;
    uint32_t Colour;
  } cases[] = {{u"a", 0xFF123456}, {u"b", 0xFF654321}};
  std::set<const TCSSValue*> colours;
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Id));
    TElement* div = ById(*doc, c.Id);
    ASSERT_NE(div, nullptr);
    std::set<const TCSSValue*> declarations;
    std::set<const TBaseElementStyle*> styles;
    for (int32_t i = 0; i < div->GetCount(); ++i) {
      TElement* p = div->GetChildElement(i);
      if (!p || p->IsTextNode()) continue;
      ASSERT_NE(p->GetStyle(), nullptr);
      EXPECT_EQ(p->GetStyle()->GetColor(), c.Colour);
      declarations.insert(p->GetStyle()->FindValue(cssprop::Color));
      styles.insert(p->GetStyle());
    }
    EXPECT_EQ(declarations.size(), 1u);  // one substituted declaration for the hundred paragraphs
    EXPECT_LE(styles.size(), 3u);        // and one style object, bar the first and the last
    colours.insert(declarations.begin(), declarations.end());
  }
  EXPECT_EQ(colours.size(), 2u);  // each value of the property its own

  // One paragraph leaves the shared style; the others keep theirs, and the
  // copy stays valid once the restyle before it is dropped.
  TElement* first = ById(*doc, u"a")->GetChildElement(0);
  first->SetStyleAttr(u"font-size:30px");
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  doc->UpdateStyles();
  EXPECT_EQ(first->GetStyle()->GetColor(), 0xFF123456u);
  EXPECT_FLOAT_EQ(first->GetStyle()->FontSize, 30);
  EXPECT_EQ(ById(*doc, u"a")->GetChildElement(1)->GetStyle()->GetColor(), 0xFF123456u);
}

TEST_F(DocumentRestyle, FontOfTheComputedStyle) {
  auto doc = std::make_unique<THtDocument>(&THtCanvasClass::Base(), true);
  doc->Zoom = 1.5f;
  doc->Parse(u"<p style='font-size:20px;font-weight:bold'>x</p><i>y</i>");
  auto* p = static_cast<TElementStyle*>(doctest::Find(*doc, u"p")->Style.get());
  THtFont* font = p->GetFont();
  ASSERT_NE(font, nullptr);
  EXPECT_FLOAT_EQ(font->SizePx, 20);  // CSS pixels: the canvas applies the document's zoom
  EXPECT_EQ(font->Name, u"Times New Roman");  // the document's default family
  EXPECT_EQ(font->Style, THtFont::fsBold);
  // The same request is the same shared font.
  EXPECT_EQ(p->GetFont(), font);
  auto* i = static_cast<TElementStyle*>(doctest::Find(*doc, u"i")->Style.get());
  EXPECT_EQ(i->GetFont()->Style, THtFont::fsItalic);
  EXPECT_FLOAT_EQ(i->GetFont()->SizePx, 16);  // the default, whatever the zoom
}

}  // namespace
}  // namespace ht
