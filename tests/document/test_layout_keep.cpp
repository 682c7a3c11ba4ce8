// Layout passes after a change of the viewport alone keep the layout of
// boxes that do not depend on it (a floated sidebar of fixed width). The
// result must be the one a fresh layout at the same width gives: every box,
// line block and line of the tree is compared after each step of a width
// sequence, over pages with floats, tables, percentages, inline blocks,
// positioned boxes, viewport units and media queries, down to the
// document's scroll extent and the scroll bars of scroll boxes (the inside
// of a kept box reaches the extent from a record of it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "document/htmldraw_global.h"
#include "document_test_util.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_overflow.h"

namespace ht {
namespace {

class LayoutKeep : public doctest::StyledDocumentTest {};

// Parses the markup and resolves its styles but does no layout, so a caller has to run LayoutSize
// before reading any geometry. Kept and fresh documents both start here, so the layouts run
// afterwards are what sets them apart. The caller owns the result, and element pointers taken from
// it are good only while it lives.
std::unique_ptr<THtDocument> Page(const std::u16string& Html) {
  auto doc = doctest::NewDocument();
  doc->Parse(Html);
  doc->UpdateStyles();
  return doc;
}

// One line per element: its boxes, sizes, line blocks and lines.
std::vector<std::string> Geometry(THtDocument& Doc) {
  std::vector<std::string> out;
  // The document's own extents take entry 0, so in a failure message "element 3" is the third
  // element of the walk and "element 0" is this extent line.
  out.push_back(fmt::format("extent {} {} content {} {}", Doc.ExtentWidth, Doc.ExtentHeight, Doc.ContentExtentWidth,
                            Doc.ContentExtentHeight));
  // The walk starts at the element after the document, so the document's own box is not listed; it
  // is represented by the extents above.
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) {
    const TRectF& r = e->BoxRect;
    // For floating values, fmt's plain {} prints the shortest text that reads back as the same
    // number. Two sizes that differ in the last bit therefore give different strings, and
    // comparing strings is an exact comparison with no tolerance.
    std::string line = fmt::format("{}#{} box {} {} {} {} content {} {} extent {} {}", WideToUtf8(e->Tag),
                                   WideToUtf8(e->GetId()), r.Left, r.Top, r.Right, r.Bottom, e->ContentWidth,
                                   e->ContentHeight, e->ContentExtentWidth, e->ContentExtentHeight);
    for (size_t i = 0; i < e->LineBlocks.size(); ++i) {
      const THtLineBlock* b = e->LineBlocks.GetItem(int32_t(i));
      line += fmt::format(" [{} {} {} {} {}]", b->X, b->Y, b->Width, b->Height, b->LineIndex);
    }
    // The bars are appended only where overflow data exists, so the text also differs when one
    // tree has that data for an element and the other does not. The same holds for the flow part
    // below.
    if (TOverflowData* o = e->GetOverflowData()) {
      for (const THtScrollBarModel* b : {&o->HorzBar, &o->VertBar})
        line += fmt::format(" bar {} {} {} {} {} {} {}", b->Visible, b->Max, b->PageSize, b->Bounds.Left,
                            b->Bounds.Top, b->Bounds.Right, b->Bounds.Bottom);
    }
    if (TFlow* f = e->GetFlow()) {
      // ContentHeight is printed next to the lines because a flow can agree on each line's top and
      // height and still differ in its total height.
      line += fmt::format(" lines {} height {}", f->GetLineCount(), f->ContentHeight);
      for (int32_t i = 0; i < f->GetLineCount(); ++i) {
        const THtLineInfo& l = f->Lines[size_t(i)];
        line += fmt::format(" ({} {})", l.Top, l.Height);
      }
    }
    out.push_back(std::move(line));
  }
  return out;
}

// The ASSERT macros return from this helper alone, not from the calling test, which goes on with
// its next width or page. One run can thus report several failing steps, with at most one
// differing entry for each call.
void ExpectSameGeometry(THtDocument& Kept, THtDocument& Fresh) {
  const std::vector<std::string> a = Geometry(Kept), b = Geometry(Fresh);
  // The sizes must agree before the loop, since it indexes b with the positions of a.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "element " << i;
}

// The float takes 180 + 2 * 4 + 2 * 1 = 190 px, which fits in the 200 px margin of the main
// column. The percentages inside it resolve against the fixed 180 px, so the 50% block is 90 px at
// any viewport width and does not tie the sidebar to the viewport. The keep test below also relies
// on the id and on a paragraph being the first child.
const char16_t* const kSidebar =
    u"<style>body{margin:8px} .side{float:left;width:180px;padding:4px;border:1px solid}"
    u" .main{margin-left:200px} .ib{display:inline-block;width:60px}</style>"
    u"<div class=side id=side><p>Links and a long list of words that wrap inside the sidebar</p>"
    u"<div style='float:right;width:50px'>nested float</div><span class=ib>box</span> tail text"
    u"<table border=1><tr><td>a cell</td><td style='width:50%'>half of it</td></tr></table>"
    u"<div style='width:50%;height:20px'>half</div></div>"
    u"<div class=main><h1>Title</h1><p>Body text that is long enough to wrap at every width of the"
    u" sequence, with <span class=ib>inline</span> blocks and <b>bold words</b> in it.</p>"
    u"<p style='width:60%'>A paragraph of sixty percent width with more words to wrap around.</p></div>";

struct TCase {
  const char* Name;
  const char16_t* Html;
};

// The pages mix boxes that can be kept with boxes that only look as if they could. A width in px
// is not enough: with max-width:50%, a 200 px float is held to 150 px or less at viewport width
// 300. The 200 px floats of the media query page drop to 100 px at widths up to 600, and vw or vh
// inside a fixed float still follows the viewport. A new page needs only an entry here.
const TCase kPages[] = {
    {"sidebar", kSidebar},
    {"right sidebar beside percentages",
     u"<div style='float:right;width:15em;height:300px'><p style='height:50%'>fixed height, half for this</p>"
     u"<p>words words words words words words</p></div>"
     u"<div style='width:80%'><div style='float:left;width:30%'>a float of thirty percent</div>"
     u"<p>text beside the floats, <span style='display:inline-block;width:120px'>a fixed inline block with"
     u" words</span> and more text after it to wrap.</p></div>"},
    {"positioned boxes",
     u"<div style='position:relative'><div style='float:left;width:150px' id=f>"
     u"<div style='position:absolute;left:10px;top:5px;width:50%'>absolute in the float</div>"
     u"<p style='position:relative;left:5px'>relative text in the float that wraps</p></div>"
     u"<div style='float:left;width:150px;position:relative'><p>a float that is relative</p></div>"
     u"<p>text beside the floats with enough words to wrap at the narrow widths of the sequence</p>"
     u"<div style='position:absolute;right:0;top:0;width:20%'>absolute, a fifth wide</div>"
     u"<div style='position:fixed;left:0;bottom:0;width:100px'>fixed</div></div>"},
    {"viewport units and media queries",
     u"<style>.s{float:left;width:200px} @media (max-width:600px){.s{width:100px} .m{font-size:20px}}</style>"
     u"<div class=s><p style='width:20vw'>viewport wide</p><p>plain words in the float</p></div>"
     u"<div class=s><p style='height:10vh'>viewport high</p></div>"
     u"<div class=s><p>only words in this float, kept at every width above the query</p></div>"
     u"<p class=m>main text of the page, with words enough to wrap at narrow widths</p>"},
    {"tables and inline blocks",
     u"<table style='width:100%'><tr><td><div style='float:left;width:100px'>float in a cell with words</div>"
     u"cell text</td><td style='width:200px'><span style='display:inline-block;width:150px'>"
     u"<span style='display:inline-block;width:50%'>half</span> inline block in a fixed cell</span></td></tr>"
     u"</table><div style='display:inline-block;width:300px'><table border=1><tr><td>x</td><td>y y y y y</td>"
     u"</tr></table></div> <div style='display:inline-block;width:40%'>forty percent</div>"},
    {"nested floats and clearance",
     u"<div style='float:left;width:300px'><div style='float:left;width:100px'>inner left</div>"
     u"<div style='float:right;width:100px'>inner right</div><p style='clear:both'>cleared text"
     u" below the inner floats</p></div><div style='float:right;width:200px'>right</div>"
     u"<p>main text between the floats that wraps and wraps and wraps again at every width</p>"
     u"<p style='clear:both'>after both floats</p>"},
    {"a sidebar reaching past the page",
     u"<div style='float:left;width:150px' id=side><ul><li>one<li>two<li>three</ul>"
     u"<div style='width:600px;height:10px'>wider than the sidebar</div>"
     u"<p style='position:relative;left:40px;top:700px'>shifted far down</p>"
     u"<div style='overflow:hidden;height:30px'><div style='width:2000px;height:2000px'>clipped</div></div>"
     u"<span style='display:inline-block;width:50px'><span style='display:inline-block;width:900px'>wide"
     u"</span></span></div><p>main text beside the sidebar, long enough to wrap at the narrow widths</p>"},
    {"a right sidebar that moves with the width",
     u"<div style='float:right;width:220px;padding:3px;margin:1.5px'><p style='white-space:nowrap'>a line that"
     u" does not wrap and runs out of the sidebar on the right</p><p style='position:relative;left:-30.25px;"
     u"top:40.5px'>relative</p><div style='float:left;width:33.3%;height:450.7px'>a third</div></div>"
     u"<p>main text</p>"},
    {"a sidebar below a heading that wraps",
     u"<h1 style='line-height:1.3'>A heading long enough to wrap at every narrow width of the sequence</h1>"
     u"<div style='float:left;width:190px;margin-top:0.67em'><table style='width:100%'><tr>"
     u"<td style='vertical-align:middle;height:90px'><div style='float:left;width:20px'>f</div><p>mid</p></td>"
     u"<td style='vertical-align:bottom'><p style='width:300px'>wide cell text</p></td></tr></table>"
     u"<p style='margin:0.83em 0;line-height:1.15'>words in the sidebar</p><div style='height:1234.5px'></div>"
     u"</div><p>main text beside the sidebar that wraps and wraps at the narrow widths of the sequence</p>"},
    {"sidebars holding scroll boxes, transforms and clipping containers",
     u"<div style='float:left;width:160px'><div style='overflow:auto;height:60px'>a scroll box with many"
     u" words in it, enough that it scrolls, and more words again<div style='width:400px'>wide</div></div></div>"
     u"<div style='float:left;width:160px'><div style='transform:translate(30px,900px);width:300px'>moved"
     u"</div></div><div style='overflow:hidden;width:50%;height:100px'><div style='float:left;width:100px'>"
     u"<div style='width:1900px;height:1900px'>clipped by the column</div></div></div>"
     u"<div style='position:relative'><div style='float:right;width:120px'><div style='position:absolute;"
     u"top:1500px;left:0;height:5px'>absolute in a float</div>text</div></div><p>main text</p>"},
    {"a sidebar wider than its column at narrow widths",
     u"<div style='width:40%'><div style='float:left;width:200px'><div style='width:600px;height:5px'></div>"
     u"words in the sidebar that wrap at its width<div style='position:relative;top:1500px'>low</div></div>"
     u"text beside it</div>"},
    {"alike paragraphs sharing one style in a kept sidebar",
     u"<style>.k p{padding:3px 5px;border:2px solid;margin:0 7px;vertical-align:top} .k p.w{padding:9px 1px}"
     u"</style><div class=k style='float:left;width:210px'><p>one two three four</p><p>five six</p>"
     u"<p class=w>wider padding than its siblings</p><p>seven eight nine</p><p>ten</p></div>"
     u"<div class=k><p>main text beside the sidebar that wraps at the narrow widths</p><p>more main text</p></div>"},
    {"runs of empty blocks in a kept sidebar and beside it",
     u"<div style='float:left;width:200px'><p>a</p><p></p><div style='margin:-4px 0'></div>"
     u"<p style='margin:30px 0'></p><p>b</p></div><p>main</p><div></div><p style='margin-top:25px'></p>"
     u"<div style='margin-bottom:-8px'></div><p>words beside the sidebar that wrap at the narrow widths</p>"},
    {"min and max widths",
     u"<div style='float:left;width:200px;max-width:50%'>max width in percent: not kept</div>"
     u"<div style='float:left;width:200px;min-width:100px;max-height:80px'>absolute limits, kept</div>"
     u"<div style='float:left;width:20em;overflow:auto;height:50px'>a scroll box with many words in"
     u" it so that it scrolls</div><p>text</p>"},
};

// The order matters, because each step starts from the layout the previous one left. The sequence
// grows, shrinks, returns to 800, moves by a single pixel to 801 and crosses the 600 px media
// query in both directions. It must end at 640, since the steps after the loop use that as "the
// same width again".
const int32_t kWidths[] = {800, 1200, 500, 800, 801, 300, 1200, 640};

TEST_F(LayoutKeep, WidthSequencesMatchFreshLayouts) {
  for (const TCase& c : kPages) {
    SCOPED_TRACE(c.Name);
    auto kept = Page(c.Html);
    for (int32_t w : kWidths) {
      SCOPED_TRACE(w);
      // This one document goes through the whole sequence, so an error in a kept box can carry
      // over into later steps, while the document it is compared with has been laid out just once.
      kept->LayoutSize(w, 600);
      auto fresh = Page(c.Html);
      fresh->LayoutSize(w, 600);
      ExpectSameGeometry(*kept, *fresh);
    }
    // The same width again, and a height change alone.
    kept->LayoutSize(640, 600);
    // Height matters to some pages even at a fixed width: a 10vh paragraph goes from 60 px to 30
    // px here, and a fixed box with bottom:0 moves up. A float holding such content must not be
    // kept merely because the width stayed the same.
    kept->LayoutSize(640, 300);
    auto fresh = Page(c.Html);
    fresh->LayoutSize(640, 300);
    ExpectSameGeometry(*kept, *fresh);
  }
}

// Equal geometry cannot show whether anything was kept, since laying everything out again gives
// the same result. This test therefore reads the LayoutPasses counters: a count that stands still
// means the element was skipped.
TEST_F(LayoutKeep, SidebarIsNotLaidOutAgainUntilItChanges) {
  auto doc = Page(kSidebar);
  doc->LayoutSize(800, 600);
  TElement* side = doctest::ById(*doc, u"side");
  ASSERT_NE(side, nullptr);
  // This is the paragraph at the start of the sidebar. Its counter shows whether layout went
  // inside the float.
  TElement* inner = side->GetChildElement(0);
  // Despite the variable's name this is the h1 inside the main column, not the column's div. It
  // serves as the control that must be laid out at each new width.
  TElement* main = doctest::Find(*doc, u"h1");
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(main, nullptr);
  // The first layout has already counted, so the checks compare against these values and not
  // against zero.
  const uint32_t innerPasses = inner->LayoutPasses, mainPasses = main->LayoutPasses;
  // Each width differs from the one before it, starting from 800, so the h1 is due exactly three
  // more passes. Adding a width to this list means raising the + 3 below.
  for (int32_t w : {1000, 700, 650}) doc->LayoutSize(w, 600);
  EXPECT_EQ(inner->LayoutPasses, innerPasses);  // kept
  EXPECT_EQ(main->LayoutPasses, mainPasses + 3);  // the rest follows the width

  // A change inside the sidebar lays it out again, and the result is a
  // fresh layout's.
  inner->SetInnerHTML(u"Other words, fewer of them");
  // The width is still 650, so the extra pass has to come from the changed content. The check asks
  // for more passes, not for an exact number.
  doc->LayoutSize(650, 600);
  EXPECT_GT(inner->LayoutPasses, innerPasses);
  auto fresh = Page(kSidebar);
  // The fresh document gets the same edit before its first layout, so nothing in it can stem from
  // the old words.
  doctest::ById(*fresh, u"side")->GetChildElement(0)->SetInnerHTML(u"Other words, fewer of them");
  fresh->LayoutSize(650, 600);
  ExpectSameGeometry(*doc, *fresh);

  // So does a change of style anywhere.
  const uint32_t before = inner->LayoutPasses;
  doc->LayoutSize(700, 600);
  // The h1 lies outside the sidebar and a colour changes no size, yet the sidebar's paragraph must
  // gain a pass: after a style change nothing is kept on a guess about what it affects. The layout
  // that follows repeats width 700, so the width gives no reason for it.
  main->SetStyleAttr(u"color:red");
  doc->LayoutSize(700, 600);
  EXPECT_GT(inner->LayoutPasses, before);
}

// The inside of a kept sidebar reaches the scroll extent from a record made
// when it was laid out: a change inside lays it out again and the record
// follows, whether the change makes the inside taller, wider or clipped.
TEST_F(LayoutKeep, ChangesInsideAKeptSidebarReachTheScrollExtent) {
  // The sidebar floats right, so its left edge moves with the viewport, by 100 px between 800 and
  // 700. What was recorded about its inside has to move along with it.
  const char16_t* const html =
      u"<div style='float:right;width:200px' id=side><p id=p>sidebar words</p><div id=d>box</div></div>"
      u"<p>main text of the page, long enough to wrap at the narrow widths</p>";
  struct TChange {
    const char* Name;
    // A plain function pointer, so the lambdas cannot capture. Each is run on two documents, the
    // kept and the fresh one, and therefore looks its elements up in the document it is given.
    void (*Apply)(THtDocument&);
    bool Reaches;  // whether the extent grows past 1500 px
  };
  // The sizes lie well to either side of 1500. At the final width of 1000 the sidebar starts near
  // 800, so the 1700 px box ends at about 2500.
  const TChange changes[] = {
      {"taller content", [](THtDocument& D) { doctest::ById(D, u"p")->SetInnerHTML(u"<div style='height:3000px'>x</div>"); }, true},
      {"a wider box", [](THtDocument& D) { doctest::ById(D, u"d")->SetStyleAttr(u"width:1700px"); }, true},
      {"a relative offset", [](THtDocument& D) { doctest::ById(D, u"d")->SetStyleAttr(u"position:relative;top:2500px"); }, true},
      {"a clipped box", [](THtDocument& D) {
         // The inner square is 1700 px both ways, but overflow:hidden on its 10 px high parent
         // cuts it off, so it must not count towards the extent.
         doctest::ById(D, u"d")->SetStyleAttr(u"overflow:hidden;height:10px");
         doctest::ById(D, u"d")->SetInnerHTML(u"<div style='width:1700px;height:1700px'>x</div>");
       }, false},
      {"an absolute box", [](THtDocument& D) {
         // No ancestor in this page is positioned, so top:2200px counts from the page and not from
         // the float, although the box sits inside the kept sidebar.
         doctest::ById(D, u"d")->SetInnerHTML(u"<div style='position:absolute;top:2200px;height:5px'>x</div>");
       }, true},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.Name);
    auto kept = Page(html);
    // Several widths run before the change, so that the edit meets a sidebar already carried
    // through width changes and not one just laid out for the first time.
    for (int32_t w : {800, 700, 900}) kept->LayoutSize(w, 600);
    c.Apply(*kept);
    // The first width repeats the last one above, which leaves the edit as the sole reason for a
    // new layout. The next two then change the width with the edited content in place.
    for (int32_t w : {900, 650, 1000}) {
      SCOPED_TRACE(w);
      kept->LayoutSize(w, 600);
      auto fresh = Page(html);
      c.Apply(*fresh);
      fresh->LayoutSize(w, 600);
      ExpectSameGeometry(*kept, *fresh);
    }
    // Comparing kept with fresh would also pass if both missed the far box, so the extent is
    // checked against a fixed bound too. The larger of the two directions is used because one
    // change reaches sideways and others reach down.
    EXPECT_EQ(std::max(kept->ExtentWidth, kept->ExtentHeight) > 1500, c.Reaches);
  }
}

// The extent walk hands positions down instead of asking each element for
// them; what it reaches must be what ExtendScrollExtent per element
// reaches, to the bit, wherever the farthest box lies: in the flow,
// relative, absolute from its static
// place or its offsets, under a transform, inside a scrolled box that lets
// it out, beside a fixed box, below clipping containers.
TEST_F(LayoutKeep, ExtentWalkReachesWhatEachElementReaches) {
  // Many offsets, such as 3.3, 1.7 and 13.1, have no exact binary form, so adding them in another
  // order can change the last bit of a position. Whole numbers would hide such a difference
  // between the two ways of computing the extent.
  const char16_t* const pages[] = {
      u"<div style='margin:3.3px;padding:1.7px'><p style='margin-left:13.1px;width:1500.3px'>wide</p></div>",
      u"<div style='position:relative;left:17.5px;top:1999.25px'><span><div style='width:1300.2px'>r</div>"
      u"</span></div>",
      u"<div style='position:relative;margin-top:40.5px'><p>text</p><div style='position:absolute;"
      u"width:1700px'>static place</div><div style='position:absolute;left:3.25px;top:2100.5px;width:9px'>"
      u"offsets</div></div>",
      u"<div style='transform:translate(11px,1234.5px) rotate(10deg);width:300px;height:40px'><p>turned</p>"
      u"</div>",
      u"<div id=scroller style='overflow:auto;height:80px;width:200px'><div style='height:900px'>tall</div>"
      u"</div><div style='overflow-x:hidden'><div style='width:3000px;height:2500.75px'>clipped across</div>"
      u"</div>",
      u"<div style='position:fixed;top:5000px;height:5px'>fixed</div><div style='float:right;width:150px;"
      u"margin-right:-900.5px'><div style='height:1400px'>a float pushed out</div></div>",
      u"<ul style='padding-left:77.7px'><li><span style='display:inline-block;width:50px'><div style='"
      u"position:relative;top:3000.125px;width:1200px'>deep</div></span></li></ul>",
  };
  for (const char16_t* html : pages) {
    SCOPED_TRACE(WideToUtf8(html));
    auto doc = Page(html);
    doc->LayoutSize(640, 480);
    // Only one page has this id, and the others skip the step. Its 900 px content in an 80 px box
    // leaves ample room to scroll by 37, which shifts the content after layout, so both
    // computations have to deal with a scrolled box.
    if (TElement* s = doctest::ById(*doc, u"scroller")) s->SetScrollTop(37);
    const doctest::TExtentsBothWays e = doctest::ExtentsBothWays(*doc);
    // Guards against an empty success: two extents of zero would be equal as well.
    EXPECT_GT(e.EachWidth + e.EachHeight, 1000.0f);
    // EXPECT_EQ compares exactly, whereas EXPECT_FLOAT_EQ would accept values a few units apart in
    // the last place.
    EXPECT_EQ(e.WalkWidth, e.EachWidth);
    EXPECT_EQ(e.WalkHeight, e.EachHeight);
  }
}

}  // namespace
}  // namespace ht
