// Element style inputs: presentational attributes turned into declarations,
// and the editable inline style list.
#include <gtest/gtest.h>

#include "cascade_test_util.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_styleset.h"
#include "css/htmlcss_style.h"

namespace ht {
namespace {

using csstest::ById;

// Checks two sources of element style. The first suite feeds attributes such as align or bgcolor
// to a node and compares the declaration text it builds, then sends that text through a sheet and
// rule matching to reach computed values. The second suite drives TCSSStyleSet directly: a list of
// name and value pairs, kept sorted by name, that can be filled pair by pair or from parsed text
// and written back as text or as a style attribute.
class CSSPresentationalTest : public csstest::TCascadeTest {};

TEST_F(CSSPresentationalTest, AttributesBecomeDeclarations) {
  struct Case {
    const char16_t* Tag;
    std::vector<std::pair<const char16_t*, const char16_t*>> Attributes;
    const char* Expected;
  };
  // An empty Expected means the attribute is ignored for that tag or value: align=center gives
  // xcenter on a div but nothing on a table.
  const Case cases[] = {
      {u"div", {{u"align", u"center"}}, "text-align:xcenter;"},
      {u"div", {{u"align", u"right"}}, "text-align:right;"},
      {u"table", {{u"align", u"center"}}, ""},
      {u"td", {{u"bgcolor", u""}}, ""},
      {u"td", {{u"bgcolor", u"red"}, {u"bgcolor", u"blue"}}, "background-color:blue;"},
      {u"td", {{u"background", u"a b.png"}}, "background-image:url(\"a b.png\");"},
      {u"p", {{u"leftmargin", u"10"}}, ""},
      {u"body", {{u"leftmargin", u"10"}, {u"text", u"green"}}, "margin-left:10px;color:green;"},
      {u"body", {{u"marginheight", u"4"}}, "margin-top:4px;margin-bottom:4px;"},
      {u"img", {{u"width", u"10"}, {u"height", u"50%"}}, "width:10;height:50%;"},
      {u"p", {{u"size", u"5"}}, ""},
      {u"font", {{u"size", u"3"}, {u"face", u"Arial"}}, "font-size:16px;font-family:'Arial';"},
      {u"div", {{u"wrap", u"hard"}}, ""},
      {u"div", {{u"wrap", u"soft"}, {u"dir", u"RTL"}}, "white-space:pre-wrap;direction:rtl;"},
      {u"td", {{u"valign", u"TOP"}, {u"nowrap", u""}}, "vertical-align:top;white-space:nowrap;"},
      {u"td", {{u"valign", u"sideways"}}, ""},
      {u"div", {{u"Color", u"red"}}, ""},
  };
  for (const Case& c : cases) {
    // Reads the first attribute, so a case needs at least one.
    SCOPED_TRACE(WideToUtf8(c.Tag) + " " + WideToUtf8(c.Attributes[0].first));
    auto doc = csstest::ParseDocument(u"<div id=x></div>");
    TStyledHTMLNode* node = ById(*doc, u"x");
    // The same parsed div is retagged for each case. Attributes go straight to AttributeChanged in
    // order, so the repeated bgcolor arrives twice and only blue remains.
    node->SetTag(c.Tag);
    for (const auto& [name, value] : c.Attributes) node->AttributeChanged(WideToUtf8(name), value);
    EXPECT_EQ(node->PresentationalStyle(), c.Expected);
  }
}

TEST_F(CSSPresentationalTest, MergingAndTheCascade) {
  auto doc = csstest::ParseDocument(u"<table><tr><td id=c>x</td></tr></table>");
  TStyledHTMLNode* cell = ById(*doc, u"c");
  cell->SetAttribute(u"bgcolor", u"red");
  cell->SetAttribute(u"width", u"20px");
  // The added text is kept as written, after the attribute declarations. It names width itself, so
  // the attribute's 20px is absent from the result.
  cell->AddStyle(u"width: 30px; color: blue");
  EXPECT_EQ(cell->PresentationalStyle(), "background-color:red;width: 30px; color: blue;");

  // The declarations style the element like any other rule.
  TCSSStyleSheet sheet;
  sheet.AddCSS(u"*{" + Utf8ToWide(cell->PresentationalStyle()) + u"}", -1);
  // The style has to exist before AssignValues writes the matched rules into it.
  cell->CreateStyle();
  TCSSWeightList list;
  sheet.CollectMatchingRules(cell, list, {}, *sheet.Maps);
  cell->Style->AssignValues(list, false);
  // Colours are ARGB with alpha in the top byte, so opaque red is 0xFFFF0000.
  EXPECT_EQ(cell->Style->GetBackgroundColor(), 0xFFFF0000u);
  EXPECT_EQ(cell->Style->GetColor(), 0xFF0000FFu);
  TMeasure width;
  cell->Style->GetWidthMeasure(width);
  EXPECT_FLOAT_EQ(width.Value, 30);
}

// ---- Inline style list -------------------------------------------------------------

class CSSStyleSetTest : public csstest::TCascadeTest {};

TEST_F(CSSStyleSetTest, SortedPairsAndText) {
  TCSSStyleSet set;
  set.SetValue("color", u"red");
  set.SetValue("background", u"blue");
  set.SetValue("Color", u"green");  // names compare case-sensitively
  ASSERT_EQ(set.Count(), 3);
  // Upper case sorts before lower case, so "Color" stands ahead of "background".
  EXPECT_EQ(set.Items[0].Name, "Color");
  EXPECT_EQ(set.GetAsText(), u"Color:green;background:blue;color:red;");

  set.SetValue("width", u"");  // absent: nothing added
  EXPECT_EQ(set.Count(), 3);
  set.SetValue("Color", u"");  // present: kept, but not written
  EXPECT_EQ(set.Count(), 3);
  EXPECT_EQ(set.GetAsText(), u"background:blue;color:red;");

  // Index 7 is past the end of three items and changes nothing; index 0 then removes "Color".
  set.Delete(7);
  set.Delete(0);
  EXPECT_EQ(set.Count(), 2);
  int32_t index = -1;
  EXPECT_FALSE(set.Find("border", index));
  EXPECT_EQ(index, 1);  // the insertion point

  set.AddDeclaration("margin:0 auto;");
  EXPECT_EQ(set.GetValue("margin"), u"0 auto");
  // Text without a colon is stored as a value under the empty name.
  set.AddDeclaration("novalue");
  EXPECT_EQ(set.GetValue(""), u"novalue");

  TCSSStyleSet other;
  other.SetValue("color", u"red");
  other.SetValue("background", u"green");
  // Name and value must both match: color is red in both lists and goes, background differs and
  // stays.
  set.RemoveEqual(other);
  EXPECT_EQ(set.GetValue("color"), u"");
  EXPECT_EQ(set.GetValue("background"), u"blue");
}

TEST_F(CSSStyleSetTest, ParsedTextAndPixels) {
  TCSSStyleSet set;
  // "nonsense" is no colour, so parsing drops that declaration.
  set.SetAsText(u"color: nonsense; width: 10px");
  EXPECT_EQ(set.GetAsText(), u"width:10px;");
  EXPECT_EQ(set.GetStyleAttribute(), u" style=\"width:10px;\"");
  set.SetAsText(u"color: #f00 !important; width: 1px; width: 2px");
  EXPECT_EQ(set.GetValue("color"), u" #f00!important");
  EXPECT_EQ(set.GetValue("width"), u"2px");
  TCSSStyleSet empty;
  EXPECT_EQ(empty.GetStyleAttribute(), u"");

  struct Case {
    const char16_t* Value;
    float Pixels;
  };
  // An inch is 96 pixels and a point 1/72 inch, so 12pt is 12 / 72 * 96 = 16. Percentages and em
  // give 0, as do junk and empty values.
  for (const Case& c : {Case{u"1in", 96}, Case{u"12pt", 16}, Case{u"50%", 0}, Case{u"2em", 0}, Case{u"junk", 0},
                        Case{u"", 0}}) {
    TCSSStyleSet s;
    s.SetValue("left", c.Value);
    EXPECT_FLOAT_EQ(s.GetPixelValue("left"), c.Pixels) << WideToUtf8(c.Value);
  }
}

}  // namespace
}  // namespace ht
