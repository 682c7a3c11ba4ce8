/*
 * Runs a table of small drawing calls through the SVG writer and compares the exact text each one
 * leaves behind. A case pairs a callable with the output expected from it, and the loop at the end
 * gives every callable a writer of its own. The comparison covers the whole text, so spacing,
 * attribute order and omitted attributes all count as behaviour. Changing any of these in the
 * writer means changing the strings here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "canvas/htcanvas_svgwriter.h"

using namespace ht;

TEST(SVGWriter, ElementsAndPathCommands) {
  // Colours are ARGB, while the output puts alpha last and drops it when it is FF: 0xFFFF0000
  // gives #ff0000 and 0x800000FF gives #0000ff80.
  constexpr uint32_t kRed = 0xFFFF0000, kHalfBlue = 0x800000FF;
  struct Case { std::function<void(THtSVGWriter&)> write; const char* text; };
  // Rounding depends on the call: 1.234 becomes 1.23 in paint widths and paths, 3.1234 becomes
  // 3.123 in a line, and 1.23456 becomes 1.2346 in text.
  const Case cases[] = {
      {[](THtSVGWriter& w) { w.AddPaint(0, 0, 0); }, ""},
      {[&](THtSVGWriter& w) { w.AddPaint(kRed, kHalfBlue, 1.234f); },
       R"( fill="#ff0000" stroke="#0000ff80" stroke-width="1.23")"},
      {[&](THtSVGWriter& w) { w.Line(kRed, 1, 2.5f, 3.1234f, -4, 0); },
       R"(<line x1="1" y1="2.5" x2="3.123" y2="-4" stroke="#ff0000"/>)"},
      {[&](THtSVGWriter& w) { w.Circle(kRed, 0, 5, 6, 0.5f, 2); },
       R"(<circle r=".5" cx="5" cy="6" fill="#ff0000" stroke-width="2"/>)"},
      {[&](THtSVGWriter& w) { w.Rect(kRed, 0, 1, 2, 3, 4, 0, "", 2, 3); },
       R"(<rect x="1" y="2" width="3" height="4" rx="2" ry="3" fill="#ff0000"/>)"},
      {[&](THtSVGWriter& w) { w.Rect(0, kRed, 1, 2, 3, 4, 1, "opacity:.5"); },
       R"(<rect x="1" y="2" width="3" height="4" stroke="#ff0000" stroke-width="1" style="opacity:.5"/>)"},
      {[](THtSVGWriter& w) { w.Text(u"middle", u"a<b & c", 12.5f, 3, "font-family:\"Sans\"", "rotate(90)", "id=\"t\""); },
       R"x(<text x="12.5 " y="3 " text-anchor="middle" style="font-family:&quot;Sans&quot;" transform="rotate(90)" id="t">a&lt;b &amp; c</text>)x"},
      {[](THtSVGWriter& w) { w.Text(u"", u"x", 1.23456f, 0); }, R"(<text x="1.2346 " y="0 ">x</text>)"},
      {[&](THtSVGWriter& w) { w.BeginPath(0, kRed, 2, "", true, "").PathMoveTo(0, 0).EndPath(); },
       R"(<path  fill="none" stroke="#ff0000" stroke-width="2" shape-rendering="crispEdges"  d="M0 0"/>)"},
      {[&](THtSVGWriter& w) { w.BeginPath(0, 0, 0, "s", false, "fill=\"url(#g)\""); },
       R"x(<path  style="s" fill="url(#g)" d=")x"},
      {[&](THtSVGWriter& w) { w.BeginPath(kRed, 0, 0, "", false, ""); }, R"(<path  fill="#ff0000"  d=")"},
      // Path commands: a repeated letter is left out, with a space after a digit.
      {[](THtSVGWriter& w) { w.PathMoveTo(1.234f, 5).PathLineTo(3, 4); }, "M1.23 5 3 4"},
      {[](THtSVGWriter& w) { w.PathLineRel(0, 0); }, "h0 "},
      {[](THtSVGWriter& w) { w.PathLineRel(1, 1).PathLineRel(1, 1); }, "l1 1 1 1 "},
      {[](THtSVGWriter& w) { w.PathLineRel(0, 2).PathLineRel(3, 0).PathVLineRel(-1).PathHLineRel(0.00004f); },
       "v2 h3 v-1 h0 "},
      {[](THtSVGWriter& w) { w.PathMoveRel(1.5f, -2).PathClose().PathClose(); }, "m1.5 -2 z"},
      {[](THtSVGWriter& w) { w.PathArc(true, false, 10, 5.5f, 30, 1, 2).PathArc(false, true, 1, 1, 0, 3, 4); },
       "A10 5.5 30 1 0 1 2 1 1 0 0 1 3 4 "},
      {[](THtSVGWriter& w) { w.PathLineTo(1, 2).Add("<g/>").PathLineTo(3, 4); }, "L1 2<g/>L3 4"},
      {[](THtSVGWriter& w) { w.PathCommand(u'c').AddNumber(1); w.PathCommand(u'c'); }, "c1 "},
  };
  for (const Case& c : cases) {
    // The writer must be new for each case, because it gathers text and remembers the last path
    // letter; a reused one could leave out a letter that the next case expects.
    THtSVGWriter w;
    c.write(w);
    EXPECT_EQ(WideToUtf8(w.AsText()), c.text);
  }
}
