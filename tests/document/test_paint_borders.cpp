// Borders and outlines on the recording canvas: the calls a box's border
// makes for uniform, per-side, rounded and inline borders, column rules,
// page-break marks and outlines.
#include "paint_test_util.h"

namespace ht {
namespace {

using painttest::PaintTest;
using Lines = std::vector<std::string>;

// The logging back-end's pens centre their strokes (no inset pens): strokes
// of whole borders and outlines follow the rectangle shrunk by half the pen
// width, so that they stay inside it.
class BorderPaint : public PaintTest {};

TEST_F(BorderPaint, BoxBorders) {
  struct Case {
    const char16_t* Style;
    float W, H;
    Lines Expected;
  } cases[] = {
      // A uniform 1-pixel border is one rectangle stroke.
      {u"border:1px solid #ff0000", 100, 50, {"strokerect 10.5,20.5 99x49 FFFF0000 w1"}},
      // Widths 3, 1, 3, 1: trapezoids at top and bottom, hairlines at the sides.
      {u"border-style:solid;border-color:#00f;border-width:3px 1px", 100, 50,
       {"fillpath FF0000FF M10,19.5;L110,19.5;L109,23;L11,23;L10,20;", "line 109.5,21.5 109.5,68.5 FF0000FF w1",
        "fillpath FF0000FF M10,70.5;L11,67;L109,67;L110,70.5;L10,70.5;", "line 10.5,21.5 10.5,68.5 FF0000FF w1"}},
      // Pixel widths of differing sides: 0.4 gives 1, 0.75 gives 0 (not
      // painted), 2.9 gives 2.
      {u"border-style:solid;border-color:#00f;border-width:0.4px 0.75px 2.9px 2.9px", 100, 50,
       {"line 11,20.5 110,20.5 FF0000FF w0.4", "fillpath FF0000FF M10,70.5;L12,68;L110,68;L110,70.5;L10,70.5;",
        "fillpath FF0000FF M10,19.5;L12,21;L12,68;L10,70.5;L10,19.5;"}},
      // Double (and groove, ridge, inset, outset) paint as solid lines.
      {u"border:4px double #00ff00", 100, 50, {"strokerect 12,22 96x46 FF00FF00 w4"}},
      // A uniform dotted border is one dotted stroke; differing dotted sides
      // of 2 px and more are solid trapezoids, thinner ones dotted hairlines.
      {u"border:2px dotted #000", 100, 50, {"strokerect 11,21 98x48 FF000000 w2 dash2"}},
      {u"border:2px dotted #000;border-left:1px dotted #f00", 100, 50,
       {"fillpath FF000000 M10,19.5;L110,19.5;L108,22;L11,22;L10,20;",
        "fillpath FF000000 M110,20;L110,70;L108,68;L108,22;L110,20;",
        "fillpath FF000000 M10,70.5;L11,68;L108,68;L110,70.5;L10,70.5;", "line 10.5,21 10.5,69 FFFF0000 w1 dash2"}},
      // A square with a radius of at least half its side is a circle; an
      // oblong box gets radii of half its shorter side.
      {u"border:2px solid #000;border-radius:30px", 40, 40, {"strokeellipse 11,21 38x38 FF000000"}},
      {u"border:2px solid #000;border-radius:50px", 100, 40, {"strokeround 11,21 98x38 r19,19 FF000000 w2"}},
      // Rounded corners that differ: each side stroked inside its sector.
      {u"border:4px solid #000;border-top-left-radius:10px", 100, 50,
       {"save", "clip M10,20;L112,20;L87,45;L35,45;L10,20;", "clip 10,20 100x50", "strokepath FF000000 w4 A12,22 18,18 180,90;L108,22;",
        "restore", "fillpath FF000000 M110,20;L110,70;L106,66;L106,24;L110,20;",
        "fillpath FF000000 M10,70.5;L14,66;L106,66;L110,70.5;L10,70.5;", "save",
        "clip M9,71;L9,19;L18,27;L18,63;L9,71;", "clip 10,20 100x50", "strokepath FF000000 w4 M12,70;L12,31;A12,22 18,18 180,90;",
        "restore"}},
      // Nothing for a transparent uniform border or for opacity 0.
      {u"border:3px solid transparent", 100, 50, {}},
      {u"border:3px solid #000;opacity:0", 100, 50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Load(u"<div id=b style='" + std::u16string(c.Style) + u"'></div>");
    TElement* e = Place(u"b", 10, 20, c.W, c.H);
    e->PaintBorders(Ctx());
    const Lines got = Records();
    EXPECT_EQ(got, c.Expected);
  }
}

TEST_F(BorderPaint, InlineBoxOverThreeLines) {
  Load(u"<span id=s style='border:2px solid #000'>a</span>");
  TElement* e = Place(u"s", 10, 20, 100, 20);
  for (int32_t line = 4; line <= 6; ++line) {
    e->LineBlocks.push_back(std::make_unique<THtLineBlock>());
    e->LineBlocks.back()->LineIndex = line;
  }
  e->PaintBorders(Ctx());
  // Line 1 has no right border, line 2 neither side, line 3 no left border.
  EXPECT_EQ(Records(), (Lines{"fillpath FF000000 M10,19.5;L110,19.5;L110,22;L12,22;L10,20;",
                              "fillpath FF000000 M10,40.5;L12,38;L110,38;L110,40.5;L10,40.5;",
                              "fillpath FF000000 M10,19.5;L12,22;L12,38;L10,40.5;L10,19.5;",
                              "line 10,21 110,21 FF000000 w2", "line 10,39 110,39 FF000000 w2",
                              "fillpath FF000000 M10,19.5;L110,19.5;L108,22;L10,22;L10,20;",
                              "fillpath FF000000 M110,20;L110,40;L108,38;L108,22;L110,20;",
                              "fillpath FF000000 M10,40.5;L10,38;L108,38;L110,40.5;L10,40.5;"}));
}

TEST_F(BorderPaint, ColumnRulesAndPageBreakMarks) {
  Load(u"<div id=c style='column-count:3;column-rule:1px solid #f00;font-size:10px'></div>"
       u"<p id=p style='page-break-before:always'></p>");
  Place(u"c", 0, 0, 320, 100)->PaintBorders(Ctx());
  // Three columns of 100 px with 1-em gaps: a rule in the middle of each gap.
  EXPECT_EQ(Records(), (Lines{"line 104.5,0 104.5,100 FFFF0000 w1", "line 214.5,0 214.5,100 FFFF0000 w1"}));
  TElement* p = Place(u"p", 0, 200, 320, 20);
  p->PaintBorders(Ctx());
  EXPECT_EQ(Records(), Lines{}) << "no marks without the editor's switch";
  Doc->ShowPageBreaks = true;
  p->PaintBorders(Ctx());
  EXPECT_EQ(Records(), Lines{"line 0.5,199 10000,200 FF909090 w1 dash1"});
  Doc->LayoutContext.Paged = true;
  p->PaintBorders(Ctx());
  EXPECT_EQ(Records(), Lines{}) << "no marks in paged mode";
}

TEST_F(BorderPaint, Outlines) {
  struct Case {
    const char16_t* Style;
    Lines Expected;
  } cases[] = {
      // The offset grows the border box on every side.
      {u"outline:solid #f00 2px;outline-offset:4px", {"strokerect 7,17 106x56 FFFF0000 w2"}},
      // Stroked whatever the line style: none without a width strokes with
      // width 0, in the current colour as every outline without a colour.
      {u"outline:none", {"strokerect 10,20 100x50 FF000000 w0"}},
      // The top-left radius rounds all four corners.
      {u"outline:dashed #00f 3px;border-radius:6px 0 0 0", {"strokeround 11.5,21.5 97x47 r6,6 FF0000FF w3 dash1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Load(u"<div id=b style='" + std::u16string(c.Style) + u"'></div>");
    Place(u"b", 10, 20, 100, 50)->PaintOutline(Ctx());
    EXPECT_EQ(Records(), c.Expected);
  }
}

}  // namespace
}  // namespace ht
