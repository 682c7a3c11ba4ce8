// Style resolution fix-ups: structural pseudo-classes from the element's
// siblings, blockification, paint-layer z-indexes.
#include <gtest/gtest.h>

#include "base/htutils_strings.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"
#include "render/htmldraw_calcstyle.h"
#include "render/htmldraw_text.h"

namespace ht {
namespace {

using PC = TCSSPseudoClass;
using D = TDisplayStyle;
using P = TElementPosition;

TElement* Add(TElement* Parent, const char16_t* Tag) {
  auto* e = static_cast<TElement*>(Parent->AddChild(&TElement::ClassInfo()));
  e->SetTag(Tag);
  e->CreateStyle();
  return e;
}

// "f l o F O" for first-child, last-child, only-child, first-of-type and
// only-of-type; "-" for each that is off.
std::string Letters(const TCSSPseudoClasses& s) {
  std::string r;
  r += s.Contains(PC::pcFirstChild) ? 'f' : '-';
  r += s.Contains(PC::pcLastChild) ? 'l' : '-';
  r += s.Contains(PC::pcOnlyChild) ? 'o' : '-';
  r += s.Contains(PC::pcFirstOfType) ? 'F' : '-';
  r += s.Contains(PC::pcOnlyOfType) ? 'O' : '-';
  return r;
}

std::string Structural(TElement* E) {
  HtUpdateStructuralPseudoClasses(*E);
  return Letters(E->Style->PseudoClassState);
}

TEST(StyleFixups, StructuralPseudoClasses) {
  TElement root;
  TElement* lone = Add(Add(&root, u"div"), u"p");
  EXPECT_EQ(Structural(lone), "floFO");

  TElement* ul = Add(&root, u"ul");
  auto* text = static_cast<TTextElement*>(ul->AddChild(&TTextElement::ClassInfo()));
  text->Content = u"\n";  // text nodes are not siblings for these classes
  TElement* li1 = Add(ul, u"li");
  TElement* li2 = Add(ul, u"li");
  TElement* p = Add(ul, u"p");
  TElement* li3 = Add(ul, u"li");
  EXPECT_EQ(Structural(li1), "f--F-");
  EXPECT_EQ(Structural(li2), "-----");
  EXPECT_EQ(Structural(p), "---FO");
  EXPECT_EQ(Structural(li3), "-l---");

  // A tree change moves the classes: what no longer holds is cleared.
  ul->RemoveChild(li3);
  EXPECT_EQ(Structural(p), "-l-FO");
}

// The one walk over a sibling list gives every child what a walk per child
// gives it: short lists of few names, and a long one of many names (where
// a map takes over from the short list of names).
TEST(StyleFixups, StructuralPseudoClassesOfAllChildrenAtOnce) {
  const std::u16string names[] = {u"li", u"p", u"li", u"em", u"li"};
  for (int distinct : {3, 5, 80}) {
    TElement root;
    TElement* parent = Add(&root, u"ul");
    auto* text = static_cast<TTextElement*>(parent->AddChild(&TTextElement::ClassInfo()));
    text->Content = u" ";
    for (int i = 0; i < 2 * distinct; ++i) {
      const int k = i % distinct;
      const std::u16string tag =
          distinct <= 5 ? names[k] : std::u16string{u't', char16_t(u'a' + k / 26), char16_t(u'a' + k % 26)};
      Add(parent, tag.c_str());
    }
    Add(parent, u"only");
    parent->AddChild(&TTextElement::ClassInfo());
    std::vector<uint8_t> bits;
    HtChildStructuralPseudoClasses(*parent, bits);
    ASSERT_EQ(bits.size(), size_t(parent->GetCount()));
    for (int32_t i = 0; i < parent->GetCount(); ++i) {
      TElement* child = parent->GetChildElement(i);
      if (child->IsTextNode()) {
        EXPECT_EQ(bits[size_t(i)], 0) << i;
        continue;
      }
      const std::string walked = Structural(child);
      EXPECT_NE(bits[size_t(i)] & kStructuralKnown, 0) << i;
      child->Style->PseudoClassState = {};
      HtApplyStructuralPseudoClasses(*child->Style, bits[size_t(i)]);
      EXPECT_EQ(Letters(child->Style->PseudoClassState), walked) << distinct << " names, child " << i;
    }
  }
}

TEST(StyleFixups, Blockification) {
  struct Case {
    D Display;
    bool Floats;
    P Position;
    D Expected;
  } cases[] = {
      {D::dsInline, true, P::epStatic, D::dsBlock},  // a floating span
      {D::dsTable, true, P::epStatic, D::dsTable},
      {D::dsInlineBlock, true, P::epStatic, D::dsInlineBlock},
      {D::dsTableCell, false, P::epAbsolute, D::dsTableCell},
      {D::dsNone, false, P::epFixed, D::dsNone},
      {D::dsInlineTable, false, P::epFixed, D::dsBlock},
      {D::dsInlineFlex, false, P::epRunning, D::dsBlock},
      {D::dsInline, false, P::epRelative, D::dsInline},  // in flow: untouched
      {D::dsInline, false, P::epStatic, D::dsInline},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HtBlockifiedDisplay(c.Display, c.Floats, c.Position), c.Expected)
        << int(c.Display) << " " << c.Floats << " " << int(c.Position);
}

TEST(StyleFixups, LayerZIndex) {
  struct Case {
    bool Declared;
    int32_t Z;
    bool PositionedOrFloating;
    int32_t ContainingZ;
    bool ContainingOwnLayer;
    int32_t Expected;
  } cases[] = {
      {true, 5, true, 2, false, 17},  // 5 x 3 + 2
      {true, 5, true, 2, true, 15},   // the containing block's layer starts afresh
      {true, 2000000000, true, 0, true, 300000000},
      {true, -7, true, 0, true, -21},
      {true, INT32_MIN, true, 0, true, -300000000},
      {true, 0, true, 4, false, 5},  // z-index 0 counts as none
      {false, 0, true, 0, true, 1},
      {false, 0, false, 0, true, 0},
      {false, 0, false, 6, false, 6},
      {true, 100000000, true, INT32_MAX, false, INT32_MAX},  // saturates
  };
  for (const Case& c : cases)
    EXPECT_EQ(HtLayerZIndex(c.Declared, c.Z, c.PositionedOrFloating, c.ContainingZ, c.ContainingOwnLayer),
              c.Expected)
        << c.Z << " on " << c.ContainingZ;
}

class FixupStyleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }
  // A child of Parent styled by the declaration text Decl, fixed up.
  TElement* Styled(TElement* Parent, const char16_t* Tag, const WString& Decl) {
    TElement* e = Add(Parent, Tag);
    Sheets.push_back(std::make_unique<TCSSStyleSheet>());
    Sheets.back()->AddCSS(u"x{" + Decl + u"}", 0);
    TCSSWeightList list;
    uint32_t order = 0;
    if (!Sheets.back()->Sections.empty())
      for (auto& d : Sheets.back()->Sections[0]->Declarations) list.AddValue(0, order++, d.get());
    e->Style->AssignValues(list, false);
    e->UpdateContainingBlock();
    e->FixupStyle();
    return e;
  }
  std::vector<std::unique_ptr<TCSSStyleSheet>> Sheets;
  TElement Root;
};

TEST_F(FixupStyleTest, LayersAndZIndexes) {
  Root.CreateStyle();
  Root.FixupStyle();
  EXPECT_TRUE(Root.HasFlag(nfOwnLayer));
  // Floats without a z-index paint one level up and keep no layer: the
  // inner one ends at 2, and a z-index of 5 inside it lands on 5 x 3 + 2.
  TElement* outer = Styled(&Root, u"div", u"display:block; float:left");
  TElement* inner = Styled(outer, u"div", u"display:block; float:left");
  EXPECT_FALSE(inner->HasFlag(nfOwnLayer));
  EXPECT_EQ(inner->Style->ZIndex, 2);
  TElement* top = Styled(inner, u"span", u"position:relative; z-index:5");
  EXPECT_EQ(top->Style->ZIndex, 17);
  EXPECT_TRUE(top->HasFlag(nfOwnLayer));
  EXPECT_EQ(Root.ZLevels(), (std::vector<int32_t>{0, 1, 2, 17}));
  TElement* capped = Styled(&Root, u"div", u"position:absolute; z-index:200000000");
  EXPECT_EQ(capped->Style->ZIndex, 300000000);
  EXPECT_EQ(capped->Style->Display, D::dsBlock);  // inline and out of flow: blockified
}

TEST_F(FixupStyleTest, FootnotesOpacityAndWriting) {
  Root.CreateStyle();
  Root.FixupStyle();
  TElement* note = Styled(&Root, u"span", u"float:footnote");
  EXPECT_EQ(note->Style->Position, P::epRunning);
  EXPECT_TRUE(note->HasClass(u"footnote"));
  TElement* faded = Styled(&Root, u"div", u"display:block; opacity:0.5");
  TElement* more = Styled(faded, u"div", u"display:block; opacity:0.5; writing-mode:vertical-rl");
  EXPECT_FLOAT_EQ(more->Style->EffectiveOpacity, 0.25f);
  EXPECT_TRUE(more->HasFlag(nfVerticalWriting));
  EXPECT_FALSE(faded->HasFlag(nfVerticalWriting));
}

TEST_F(FixupStyleTest, DisplayFixups) {
  Root.CreateStyle();
  Root.FixupStyle();
  // The table classes are not registered here: a plain element stands for
  // a table element, which keeps its table display.
  TElement* table = Styled(&Root, u"table", u"display:table");
  table->Style->Display = D::dsTable;
  TElement* flex = Styled(&Root, u"div", u"display:flex");
  struct Case {
    TElement* Parent;
    const char16_t* Decl;
    D Expected;
  } cases[] = {
      {&Root, u"display:table-row-group", D::dsBlock},
      {table, u"display:table-row-group", D::dsTableRowGroup},
      {table, u"display:table-cell", D::dsInlineBlock},  // not a table cell element
      {flex, u"display:inline", D::dsInlineBlock},
      {&Root, u"display:inline", D::dsInline},
  };
  for (const Case& c : cases) {
    TElement* e = Styled(c.Parent, u"x", c.Decl);
    EXPECT_EQ(e->Style->Display, c.Expected) << std::u16string_view(c.Decl).size();
    EXPECT_EQ(e->HasFlag(nfCellAsInlineBlock), c.Expected == D::dsInlineBlock && c.Parent == table);
  }
  // Table displays on elements that are not tables stand for anonymous
  // table boxes: a shrinking block that starts its own formatting context;
  // a row inside such a table is one of its lines.
  TElement* made = Styled(&Root, u"div", u"display:table");
  const struct {
    TElement* Parent;
    const char16_t* Decl;
    D Expected;
    bool Anonymous;
  } made_cases[] = {
      {&Root, u"display:table", D::dsBlock, true},
      {&Root, u"display:table-row", D::dsBlock, true},
      {&Root, u"display:inline-table", D::dsInlineBlock, false},
      {made, u"display:table-row", D::dsBlock, false},
      {table, u"display:table-row", D::dsTableRow, false},
      {&Root, u"display:block", D::dsBlock, false},
  };
  for (const auto& c : made_cases) {
    TElement* e = Styled(c.Parent, u"x", c.Decl);
    EXPECT_EQ(e->Style->Display, c.Expected) << WideToUtf8(c.Decl);
    EXPECT_EQ(e->Style->AnonymousTable, c.Anonymous) << WideToUtf8(c.Decl);
    EXPECT_EQ(e->IsFormattingContextRoot(), c.Anonymous || c.Expected == D::dsInlineBlock || c.Expected == D::dsTableRow)
        << WideToUtf8(c.Decl);
  }
}

}  // namespace
}  // namespace ht
