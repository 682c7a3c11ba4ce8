// Hostile values through the whole pipeline: parsed, styled, laid out at
// 800 px and painted on the recording canvas. Each case once hung, overflowed
// or painted a wrong picture; the drawing records show what is painted now.
#include <algorithm>

#include "paint_test_util.h"

namespace ht {
namespace {

using painttest::PaintTest;
using Lines = std::vector<std::string>;

class HostilePaint : public PaintTest {
 protected:
  // Lays out and paints the whole document over an 800 x 600 view.
  Lines PaintAll(const std::u16string& Body, const std::u16string& Sheet = u"body{margin:0}") {
    Load(Body, Sheet);
    Doc->Paint(1, {0, 0, 800, 600}, 0, 0, 0, {0, 0, 800, 600});
    return Records();
  }
  static size_t Count(const Lines& L, const char* Prefix) {
    return size_t(std::count_if(L.begin(), L.end(), [&](const std::string& s) { return s.starts_with(Prefix); }));
  }
};

TEST_F(HostilePaint, ColumnCountIsBounded) {
  struct Case {
    const char16_t* Style;
    size_t MaxRules;
  } cases[] = {
      // A billion declared columns: never more rules than the bounded count,
      // and none beyond the box.
      {u"column-count:1000000000;column-rule:1px solid #f00", 999},
      {u"column-count:1e9;column-gap:0;column-rule:1px solid #f00", 999},
      // Gaps wider than the box leave one column that fits: no rule.
      {u"column-count:50;column-gap:1e30px;column-rule:1px solid #f00", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    const Lines got = PaintAll(u"<div id=c style='height:50px;" + std::u16string(c.Style) + u"'>a b c</div>");
    EXPECT_LE(Count(got, "line "), c.MaxRules);
    TElement* e = doctest::ById(*Doc, u"c");
    ASSERT_NE(e, nullptr);
    EXPECT_LE(e->GetUsedColumnCount(), TStyledHTMLNode::kMaxUsedColumns);
  }
  // A sane count still paints its rules in the gaps.
  const Lines got = PaintAll(u"<div style='height:50px;column-count:4;column-gap:0;column-rule:1px solid #f00'>a</div>");
  EXPECT_EQ(Count(got, "line "), 3u);
}


TEST_F(HostilePaint, LineArithmeticSaturates) {
  // Indents beyond the integer range once overflowed the line's width sums.
  for (const char16_t* body : {u"<p style='text-indent:1e30px'>a b c d</p>", u"<p style='text-indent:-1e30px'>a b</p>",
                               u"<ul><li style='list-style-position:inside;text-indent:1e30px'>a b</li></ul>",
                               u"<div style='column-count:3;column-gap:1e30px'>a b c d e f</div>",
                               // Margins, paddings and borders beyond any width leave a content
                               // width far below zero to divide into columns.
                               u"<p style='column-count:1e9;margin:1e38px;padding:1e30%;border:1e30px solid red'>a b</p>",
                               // The page extent from margins beyond the integer range.
                               u"<div style='margin:1e31px'>a</div>"}) {
    SCOPED_TRACE(WideToUtf8(body));
    PaintAll(body);
    TElement* p = doctest::Find(*Doc, u"body");
    ASSERT_NE(p, nullptr);
    EXPECT_LT(p->GetBoxWidth(), 1e8f);
  }
}

TEST_F(HostilePaint, ExtremeDecorations) {
  struct Case {
    const char16_t* Style;
    Lines Expected;
  } cases[] = {
      // Borders wider than any pen are filled, not stroked, and cut to the
      // view (800 x 600 and a margin): a uniform one is one ring (here
      // without its hole, which lies beyond the view), other sides their
      // own shapes.
      {u"border:40000px solid #f00", {"fillpath FFFF0000 M0,0;L804,0;L804,604;L0,604;Z;"}},
      {u"border-top:40000px solid #f00", {"fillpath FFFF0000 M0,-0.5;L100,-0.5;L100,604;L0,604;L0,-0.5;"}},
      {u"border:40000px solid #f00;border-radius:10px", {"fillpath FFFF0000 M0,0;L804,0;L804,604;L0,604;Z;"}},
      // A box shadow without a blur has sharp edges.
      {u"box-shadow:10px 10px red", {"shadow 0,0 100x100 r0 k1 off10,10 blur0 FFFF0000 bg00000000 a255"}},
      // The outline shorthand in any order, and outlines wider than a pen.
      {u"outline:2px solid red", {"strokerect 1,1 98x98 FFFF0000 w2"}},
      {u"outline:40000px solid red",
       {"fillrect 0,0 100x50 FFFF0000", "fillrect 0,50 100x50 FFFF0000", "fillrect 0,50 50x0 FFFF0000",
        "fillrect 50,50 50x0 FFFF0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Lines got = PaintAll(u"<div style='width:100px;height:100px;" + std::u16string(c.Style) + u"'></div>");
    std::erase_if(got, [](const std::string& r) { return r.starts_with("fillrect 0,0 800x600"); });
    EXPECT_EQ(got, c.Expected);
  }
}

}  // namespace
}  // namespace ht
