// The element side of the computed style: var() against the document's
// custom properties, the font family list, the opacity of brushes.
#include <gtest/gtest.h>

#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "tests/render/stub_document.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {
namespace {

class TStyleDocument : public TStubDocument {
 public:
  TCSSStyleSheet Sheet;
  TCSSStyleSheet* GetStyleSheet() override { return &Sheet; }
};

class ElementStyleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }
  void SetUp() override {
    Doc.Sheet.AddCSS(u":root{--a: 10px; --b: var(--a); --c: var(--d); --d: var(--c); --self: var(--self)}", 0);
    P = static_cast<TElement*>(Doc.Root.AddChild(&TElement::ClassInfo()));
    P->SetTag(u"p");
    P->CreateStyle();
  }
  // The tokens of the only declaration in "x{Decl}", kept alive in Rules.
  TCSSTokens& Tokens(const WString& Decl) {
    Rules.push_back(std::make_unique<TCSSStyleSheet>());
    Rules.back()->AddCSS(u"x{" + Decl + u"}", 0);
    return Rules.back()->Sections.at(0)->Declarations.at(0)->Tokens;
  }
  // The text of the tokens the cursor covers after resolution; "<invalid>"
  // when it stands on nothing.
  std::u16string Resolve(const WString& Decl) {
    TCSSTokenSequence cursor(Tokens(Decl));
    P->GetStyle()->ResolveVariable(cursor);
    if (!cursor.Current) return u"<invalid>";
    std::u16string text;
    for (int32_t i = cursor.Index; i < int32_t(cursor.Tokens->size()); ++i) {
      if (!text.empty()) text += u' ';
      text += (*cursor.Tokens)[i].Text;
    }
    return text;
  }
  // Replaces P's declarations by Decl.
  void Declare(const WString& Decl) {
    Rules.push_back(std::make_unique<TCSSStyleSheet>());
    Rules.back()->AddCSS(u"x{" + Decl + u"}", 0);
    TCSSSection& section = *Rules.back()->Sections.at(0);
    TCSSWeightList list;
    uint32_t order = 0;
    for (auto& d : section.Declarations) list.AddValue(0, order++, d.get());
    P->GetStyle()->Reset();
    P->GetStyle()->AssignValues(list, false);
  }
  TStyleDocument Doc;
  TElement* P = nullptr;
  std::vector<std::unique_ptr<TCSSStyleSheet>> Rules;
};

TEST_F(ElementStyleTest, ElementsCreateElementStyles) {
  ASSERT_NE(P->GetStyle(), nullptr);
  EXPECT_EQ(&P->GetStyle()->ClassType(), &TElementStyle::ClassInfo());
  EXPECT_EQ(&P->GetStyleClass(), &TElementStyle::ClassInfo());
}

TEST_F(ElementStyleTest, VariableSubstitution) {
  struct Case {
    const char16_t* Decl;
    std::u16string Expected;
  } cases[] = {
      {u"width: var(--a)", u"10px"},
      {u"width: var(--b)", u"10px"},  // through a second definition
      {u"width: var(--missing, 12px)", u"12px"},
      {u"width: var(--missing)", u"var ( --missing )"},  // stays unresolved
      {u"width: var(--missing, calc(1px + 2px))", u"calc ( 1px + 2px )"},
      {u"width: var(--c)", u"<invalid>"},       // a cycle of two
      {u"width: var(--self)", u"<invalid>"},    // refers to itself
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.Decl), c.Expected) << std::string(c.Decl, c.Decl + std::char_traits<char16_t>::length(c.Decl));
}

TEST_F(ElementStyleTest, ColoursReadThroughVariables) {
  Doc.Sheet.AddCSS(u":root{--main: #102030; --loop: var(--loop)}", 0);
  uint32_t colour = 0;
  Declare(u"color: var(--main)");
  ASSERT_TRUE(P->GetStyle()->GetColorValue(cssprop::Color, colour, false, false));
  EXPECT_EQ(colour & 0xFFFFFF, 0x102030u);
  // A cycle makes the declaration invalid: the initial colour, no crash.
  Declare(u"color: var(--loop)");
  ASSERT_TRUE(P->GetStyle()->GetColorValue(cssprop::Color, colour, false, false));
  EXPECT_EQ(colour, P->GetDefaultTextColor());
}

TEST_F(ElementStyleTest, VariablesWithoutDocumentStayUnresolved) {
  TElement lone;
  lone.CreateStyle();
  TCSSTokenSequence cursor(Tokens(u"width: var(--a)"));
  lone.GetStyle()->ResolveVariable(cursor);
  ASSERT_NE(cursor.Current, nullptr);
  EXPECT_EQ(cursor.Current->Text, u"var");
}

TEST_F(ElementStyleTest, FontFamilyList) {
  std::string family;
  P->GetStyle()->GetFontFamily(family);
  EXPECT_EQ(family, Doc.DefaultFontFamily);  // nothing declared
  // No family below is installed (tests run without a font back-end): the
  // last entry of the list is the answer, multi-word names joined by blanks.
  Declare(u"font-family: NoSuchFontA, No Such Font B");
  P->GetStyle()->GetFontFamily(family);
  EXPECT_EQ(family, "No Such Font B");
  Declare(u"font-family: inherit");
  P->GetStyle()->GetFontFamily(family);
  EXPECT_EQ(family, Doc.DefaultFontFamily);
}

TEST(StyleElementText, TypesAndMarkers) {
  struct Case {
    const char16_t* Type;
    const char16_t* Text;
    bool Used;
    const char16_t* CSS;
  } cases[] = {
      {u"", u" p{color:red} ", true, u"p{color:red}"},
      {u"TEXT/CSS", u"p{}", true, u"p{}"},
      {u"text/less", u"p{}", false, u""},
      {u"text/css", u"\n<!-- p{} -->\n", true, u" p{} "},
      {u"", u"<![CDATA[p{}]]>", true, u"p{}"},
      {u"", u"<!--", true, u""},  // markers that would overlap
      {u"", u"<!--x", true, u""},
  };
  for (const Case& c : cases) {
    WString css = u"stale";
    EXPECT_EQ(HtStyleElementCSS(c.Type, c.Text, css), c.Used);
    EXPECT_EQ(css, c.CSS) << std::u16string_view(c.Text).size();
    // The same as a part of the text, which the document reads in place.
    WStringView part = u"stale";
    EXPECT_EQ(HtStyleElementCSS(c.Type, c.Text, part), c.Used);
    EXPECT_EQ(part, WStringView(c.CSS));
    if (!part.empty()) {
      const WStringView text = c.Text;
      EXPECT_TRUE(part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
    }
  }
}

TEST(ElementStyleOpacity, AlphaScaled) {
  struct Case {
    uint32_t Colour;
    float Opacity;
    uint32_t Expected;
  } cases[] = {
      {0xFF112233, 1.0f, 0xFF112233},
      {0xFF112233, 0.5f, 0x80112233},
      {0x80112233, 0.5f, 0x40112233},
      {0xFF112233, 0.0f, 0x00112233},
      {0xFF112233, 2.0f, 0xFF112233},   // clamped
      {0xFF112233, -1.0f, 0x00112233},  // clamped
  };
  for (const Case& c : cases) EXPECT_EQ(TElementStyle::ApplyOpacity(c.Colour, c.Opacity), c.Expected) << c.Opacity;
}

}  // namespace
}  // namespace ht
