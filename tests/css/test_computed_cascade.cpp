// Computed styles of the elements of small documents, styled through the
// cascade: the user-agent sheet and an author sheet, top down.
#include <gtest/gtest.h>

#include "cascade_test_util.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"

namespace ht {
namespace {

using csstest::ById;

// Styles small parsed documents with the user-agent sheet and the Author sheet and checks the
// computed values, then edits inline styles, classes and cached values on single nodes. Style
// computes one element from its parent's finished style, so StyleAll visits parents before
// children. Rules have to be in Author before StyleAll runs; a later change shows up only after
// the element is styled again. gtest builds a new fixture for each test, so Author starts empty
// every time.
class CSSComputedCascadeTest : public csstest::TCascadeTest {
 protected:
  // Rebuilds the style from nothing: reset, inherit, apply the matching rules, then settle the
  // font size and the containing block. Calling it again on a styled node is fine, but the
  // children keep what they inherited before.
  void Style(TStyledHTMLNode* Node) {
    if (!Node->Style) Node->CreateStyle();
    TBaseElementStyle& style = *Node->Style;
    style.Reset();
    TStyledHTMLNode* parent = Node->StyledParent();
    if (parent && parent->Style) style.InheritFrom(*parent->Style);
    // Without a styled parent there is nothing to inherit, so the size starts at 16 px.
    if (!parent || !parent->Style) style.FontSize = 16;
    TCSSWeightList list;
    // Matches of both sheets go into one list, so AssignValues sees user-agent and author rules
    // together.
    for (TCSSStyleSheet* sheet : {GetDefaultStyleSheet(), &Author})
      sheet->CollectMatchingRules(Node, list, {}, *sheet->Maps);
    style.AssignValues(list, false);
    // The declared size becomes pixels only after the rules are applied, and children styled later
    // inherit that number.
    TMeasure size;
    style.GetFontSizeMeasure(size);
    style.FontSize = size.ToPixels();
    // Comes last because the search depends on Display, which AssignValues has just set; the
    // ancestors have theirs from the top-down walk.
    Node->UpdateContainingBlock();
  }

  // The walk begins at the node after Root, so Root itself gets no style. Nodes with an empty Tag
  // are passed over.
  void StyleAll(THtNode& Root) {
    for (THtNode* n = Root.GetNextNode(); n; n = n->GetNextNode())
      if (auto* styled = dynamic_cast<TStyledHTMLNode*>(n); styled && !n->Tag.empty()) Style(styled);
  }

  TCSSStyleSheet Author;
};

TEST_F(CSSComputedCascadeTest, SmallDocument) {
  Author.AddCSS(u".note{color:#00f;text-align:end;padding:2px 4px} ul{font-family:Courier New, monospace}"
                u"#h{position:absolute}",
                -1);
  auto doc = csstest::ParseDocument(
      u"<html><body><h1 id=h>Title</h1><p id=p class=note>Some <b id=b>bold</b> text</p>"
      u"<ul id=u><li id=l>x</li></ul></body></html>");
  StyleAll(*doc);
  TBaseElementStyle& h = *ById(*doc, u"h")->Style;
  TBaseElementStyle& p = *ById(*doc, u"p")->Style;
  TStyledHTMLNode* b = ById(*doc, u"b");
  TBaseElementStyle& u = *ById(*doc, u"u")->Style;
  TBaseElementStyle& l = *ById(*doc, u"l")->Style;

  EXPECT_EQ(h.Display, TDisplayStyle::dsBlock);
  EXPECT_EQ(h.Position, TElementPosition::epAbsolute);
  EXPECT_FLOAT_EQ(h.FontSize, 32);
  EXPECT_EQ(h.FontBits & 1, 1);
  // The margin scales with the heading's own 32 px and not with the inherited 16 px: 0.67 * 32 =
  // 21.44.
  EXPECT_NEAR(h.GetMarginTop(), 0.67f * 32, 1e-3);
  EXPECT_TRUE(ById(*doc, u"h")->IsOutOfFlow());

  EXPECT_EQ(p.GetColor(), 0xFF0000FFu);
  EXPECT_EQ(p.GetTextAlignment(), THAlign::thRight);
  EXPECT_FLOAT_EQ(p.GetMarginTop(), 16);
  EXPECT_FLOAT_EQ(p.GetPaddingLeft(), 4);
  EXPECT_FLOAT_EQ(p.GetPaddingTop(), 2);
  // The margins of the user-agent sheet give 2, the paddings of .note give 4.
  EXPECT_EQ(p.SummaryFlags, 2 | 4);

  EXPECT_EQ(b->Style->Display, TDisplayStyle::dsInline);
  EXPECT_EQ(b->Style->FontBits & 1, 1);
  EXPECT_EQ(b->Style->GetColor(), 0xFF0000FFu);  // inherited
  EXPECT_EQ(b->Style->GetTextAlignment(), THAlign::thRight);
  EXPECT_EQ(b->ContainingBlock, ById(*doc, u"p"));
  EXPECT_FLOAT_EQ(b->Style->FontSize, 16);

  EXPECT_FLOAT_EQ(u.GetPaddingLeft(), 40);
  EXPECT_EQ(l.Display, TDisplayStyle::dsListItem);
  EXPECT_EQ(l.GetListStyleType(), TListStyleType::lstDisk);
  std::string family;
  l.GetFontFamily(family);
  EXPECT_EQ(family, "Courier New");
  TMeasure lineHeight;
  l.GetLineHeightMeasure(lineHeight);
  EXPECT_EQ(lineHeight.Unit, TMeasureUnit::muNone);
  EXPECT_FLOAT_EQ(lineHeight.Value, 1.2f);

  // A class change: the colour alone would be a repaint, the lost paddings
  // need a layout.
  TStyledHTMLNode* pNode = ById(*doc, u"p");
  // The old values must be saved before Style resets them, since DetectChanges compares against
  // this cache.
  p.SaveValueCache();
  pNode->SetClassAttr(u"");
  Style(pNode);
  bool needsLayout = false, changed = false;
  EXPECT_TRUE(p.DetectChanges(needsLayout, changed));
  EXPECT_TRUE(needsLayout);
  EXPECT_EQ(p.GetColor(), 0xFF000000u);
  EXPECT_EQ(p.GetTextAlignment(), THAlign::thLeft);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST_F(CSSComputedCascadeTest, InlineStyleEdits) {
  auto doc = csstest::ParseDocument(u"<div id=a style=\"color:blue\"><p id=c style=\"width:1px\"></p></div>"
                                    u"<div id=b></div>");
  TStyledHTMLNode* a = ById(*doc, u"a");
  a->CreateStyle();
  a->AddInlineStyle("color:red", false, 0);
  ASSERT_NE(a->GetInlineSheet(), nullptr);
  // The "*" blocks of one weight are folded into the first rule.
  ASSERT_FALSE(a->GetInlineSheet()->Sections.empty());
  TCSSValue* color = a->GetInlineSheet()->Sections[0]->FindValue("color");
  ASSERT_TRUE(color);
  EXPECT_EQ(color->Tokens[0].Text, u"red");
  EXPECT_TRUE(a->HasFlag(nfInlineSheetReady));
  EXPECT_EQ(a->GetStyleAttr(), u"color:blue");  // not written back

  // With true the attribute changes too, while the call with false above left it as written.
  // Nothing remains after the removal, so it becomes empty.
  a->RemoveInlineStyle("color", true);
  EXPECT_FALSE(a->GetInlineSheet()->Sections[0]->FindValue("color"));
  EXPECT_EQ(a->GetStyleAttr(), u"");

  // Two nodes sharing a cached sheet: the edited one takes a copy.
  TStyledHTMLNode* b = ById(*doc, u"b");
  auto shared = std::make_unique<TCSSStyleSheet>();
  shared->AddCSS(u"*{margin:1px}", int32_t(0xFF000000u));
  // Two nodes use the sheet at a count of 1, and it falls to 0 once c has its own: the count is of
  // users beyond the first.
  shared->ShareCount = 1;
  TStyledHTMLNode* c = ById(*doc, u"c");
  b->SetInlineSheet(shared.get());
  c->SetInlineSheet(shared.get());
  c->AddInlineStyle("height:2px", false, 0);
  EXPECT_NE(c->GetInlineSheet(), shared.get());
  EXPECT_EQ(shared->ShareCount, 0);
  EXPECT_TRUE(shared->Sections[0]->FindValue("margin"));
  EXPECT_FALSE(shared->Sections[0]->FindValue("height"));
  EXPECT_TRUE(c->GetInlineSheet()->Sections[0]->FindValue("width"));  // rebuilt from the attribute
  // shared is declared after doc and is destroyed first, so b must let go of it before the test
  // ends.
  b->SetInlineSheet(nullptr);  // the cache (here the test) owns the shared sheet

  // Called on a, which has no width itself; the value disappears from its child c.
  a->RemoveInlineStyleDeep("width", false);
  EXPECT_FALSE(c->GetInlineSheet()->Sections[0]->FindValue("width"));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST_F(CSSComputedCascadeTest, ClassEditsAndListText) {
  auto doc = csstest::ParseDocument(
      u"<div id=d class=\"a  B\"></div><ol id=o start=3><li id=l1>x</li><li id=l2>y</li></ol>"
      u"<ul id=u><li id=l3>z</li></ul>");
  TStyledHTMLNode* d = ById(*doc, u"d");
  // Adding a class that is already there leaves the attribute untouched, double space included.
  d->AddClass(u"a");
  EXPECT_EQ(d->GetClassAttr(), u"a  B");
  d->AddClass(u"c");
  EXPECT_TRUE(d->HasClass(u"c"));
  // The lower-case name removes "B", so class names are matched without regard to case here.
  d->RemoveClass(u"b");
  EXPECT_EQ(d->GetClassAttr(), u"a c");
  d->RemoveClass(u"none");
  EXPECT_EQ(d->GetClassAttr(), u"a c");

  Author.AddCSS(u"#o{list-style-type:lower-roman} #u{list-style-type:none}", -1);
  StyleAll(*doc);
  EXPECT_EQ(ById(*doc, u"l2")->GetPlainText(), u"\r\niv. y\r\n");  // start 3, one item before
  // Without a marker the item's text equals that of the base class, called here by its qualified
  // name.
  EXPECT_EQ(ById(*doc, u"l3")->GetPlainText(), ById(*doc, u"l3")->THtmlNode::GetPlainText());
  ById(*doc, u"o")->Style->Display = TDisplayStyle::dsNone;
  EXPECT_EQ(ById(*doc, u"o")->GetPlainText(), u"");

  // A value set into the cache by name is what later lookups find.
  TBaseElementStyle& style = *ById(*doc, u"o")->Style;
  style.SaveValueCache();
  // Written by name and read back by property id, so both ways must lead to the same entry.
  style.SetCachedValue(u"list-style-type", 1);
  uint32_t number = 0;
  ASSERT_TRUE(style.FindCachedValue(cssprop::ListStyleType, number, false));
  EXPECT_EQ(number, 1u);
}

}  // namespace
}  // namespace ht
