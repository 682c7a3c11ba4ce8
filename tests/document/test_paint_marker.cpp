// List markers on the recording canvas: shapes and numbers, placed against
// the item's padding edge and its first line. The logging back-end measures
// 7 px per character; its fonts have no ascent.
#include "paint_test_util.h"

#include "render/htmldraw_paint_marker.h"

namespace ht {
namespace {

using painttest::PaintTest;
using Lines = std::vector<std::string>;

class MarkerPaint : public PaintTest {
 protected:
  // The item with Id as a 200 x 30 box at (10, 20) in its list.
  TElement* Item(const char16_t* Id) {
    TElement* e = Place(Id, 10, 20, 200, 30);
    if (e) e->ContainingBlock = dynamic_cast<TStyledHTMLNode*>(e->Parent);
    return e;
  }
};

TEST_F(MarkerPaint, ShapesWithoutLines) {
  struct Case {
    const char16_t* Style;
    Lines Expected;
  } cases[] = {
      // Outside: the disc's left edge 10 px left of the padding edge, its top
      // 2.5 px above the middle row of the content box.
      {u"", {"fillellipse 0,32.5 5x5 FF000000"}},
      {u"list-style-type:circle;color:#f00", {"strokeellipse 0,32.5 5x5 FFFF0000"}},
      {u"list-style-type:square", {"fillrect 0,32.5 5x5 FF000000"}},
      {u"list-style-type:none", {}},
      // Inside: the same offsets from the padding edge, which stays in place.
      {u"list-style-position:inside;padding-left:20px", {"fillellipse 0,32.5 5x5 FF000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Load(u"<ul><li id=a style='" + std::u16string(c.Style) + u"'>x</li></ul>");
    Item(u"a")->PaintListMarker(Ctx());
    EXPECT_EQ(Records(), c.Expected);
  }
}

TEST_F(MarkerPaint, EmptyItemsPaintTheirMarker) {
  // The content pass of an item without content (no flow, or a flow
  // without blocks) still paints the marker.
  Load(u"<ul><li id=a></li></ul><ol><li id=b></li></ol>");
  TElement* a = Item(u"a");
  a->PaintContent(nullptr, Ctx());
  EXPECT_EQ(Records(), Lines{"fillellipse 0,32.5 5x5 FF000000"});
  a->EnsureFlow();
  a->PaintContent(nullptr, Ctx());
  EXPECT_EQ(Records(), Lines{"fillellipse 0,32.5 5x5 FF000000"});
  Item(u"b")->PaintContent(nullptr, Ctx());
  const Lines number = Records();
  ASSERT_EQ(number.size(), 1u);
  EXPECT_NE(number[0].find("\"1.\""), std::string::npos) << number[0];
}

TEST_F(MarkerPaint, NumbersCountSameTagSiblings) {
  Load(u"<ol start=5><li id=a>x</li><li id=b>y</li></ol>"
       u"<ol style='list-style-type:lower-roman'><li>1</li><li>2</li><li>3</li><li id=d>4</li></ol>"
       u"<ol start=x2 dir=rtl style='direction:rtl'><li id=r>1</li></ol>");
  struct Case {
    const char16_t* Id;
    TListStyleType Type;
    bool RightToLeft;
    const char16_t* Text;
  } cases[] = {
      {u"a", TListStyleType::lstDecimal, false, u"5."},
      {u"b", TListStyleType::lstDecimal, false, u"6."},
      {u"d", TListStyleType::lstLowerRoman, false, u"iv."},
      {u"d", TListStyleType::lstLowerRoman, true, u".iv"},
      {u"r", TListStyleType::lstDecimal, false, u"1."},  // a start that is no integer counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Id));
    EXPECT_EQ(HtListMarkerText(*Item(c.Id), c.Type, c.RightToLeft), c.Text);
  }
}

TEST_F(MarkerPaint, TextMarkers) {
  Load(u"<ol start=5 style='font-size:16px'><li id=a>x</li></ol>");
  TElement* a = Item(u"a");
  a->PaintListMarker(Ctx());
  // The text ends at the padding edge + round(16 / 2) - 10 = 8 (2 characters
  // of 7 px); without lines it sits 0.8 line heights down (no ascent here).
  EXPECT_EQ(Records(), Lines{"text \"5.\" at -6,20 FF000000"});
  // ::marker content replaces the number.
  a->SetGeneratedText(u"*");
  a->PaintListMarker(Ctx());
  EXPECT_EQ(Records(), Lines{"text \"*\" at 1,20 FF000000"});
  // ... and the shape of an unnumbered list.
  Load(u"<ul style='font-size:16px'><li id=b>x</li></ul>");
  TElement* b = Item(u"b");
  b->SetGeneratedText(u"*");
  b->PaintListMarker(Ctx());
  EXPECT_EQ(Records(), Lines{"text \"*\" at 1,20 FF000000"});
}

TEST_F(MarkerPaint, FirstLinePlacement) {
  Load(u"<ul style='font-size:6px'><li id=a>x</li></ul><ul style='font-size:16px'><li id=b>y</li></ul>");
  THtMarkerLine line;
  line.Height = 20;
  line.LeftOffset = 4;
  // A font below 8 px: the shape's top is (20 - 5) / 2 + 1 - 2.5 below the
  // content top; its left edge at the padding edge (10) + LeftOffset - half
  // the gap - half the font: 10 + 4 - 5 - 3.
  HtPaintListMarker(*Item(u"a"), Ctx(), &line);
  EXPECT_EQ(Records(), Lines{"fillellipse 6,26 5x5 FF000000"});
  // A first line that starts with text: the disc's centre at 0.7 of the
  // text's baseline below the block's top.
  line.HasText = true;
  line.TextTop = 40;
  line.TextBaseline = 10;
  HtPaintListMarker(*Item(u"b"), Ctx(), &line);
  EXPECT_EQ(Records(), Lines{"fillellipse 1,44.5 5x5 FF000000"});
}

TEST_F(MarkerPaint, FirstLineOfTheFlow) {
  Load(u"<ul style='font-size:16px'><li id=a>x</li></ul>");
  TElement* a = Item(u"a");
  TFlow& flow = a->EnsureFlow();
  a->PaintListMarker(Ctx());
  EXPECT_EQ(Records(), Lines{"fillellipse 0,32.5 5x5 FF000000"}) << "an empty first line counts as no lines";
  // A line that holds a block (not text): the disc at the line's offsets;
  // trunc(max(20, 16) - 16) = 4 below the content top, no ascent here.
  THtLineBlock block;
  flow.Lines.front().FirstBlock = &block;
  flow.Lines.front().Height = 20;
  flow.Lines.front().LeftOffset = 4;
  a->PaintListMarker(Ctx());
  EXPECT_EQ(Records(), Lines{"fillellipse 1,21.5 5x5 FF000000"});
}

}  // namespace
}  // namespace ht
