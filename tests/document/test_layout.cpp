// The document's layout pass over block-level content: box widths and
// declared heights, positioned boxes, scroll boxes with the headless
// scroll-bar model, flex containers, values that do not parse, and the
// number of times each box is laid out in deep trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "document_test_util.h"
#include "render/htmldraw_flow.h"

namespace ht {
namespace {

// The cascade needs the CSS engine's property table and the user-agent sheet.
class DocumentLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }
};

struct TLaidOut {
  std::unique_ptr<THtDocument> Doc;
  TElement* ById(const char* Id) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (WideToUtf8(e->GetId()) == Id) return e;
    return nullptr;
  }
};

TLaidOut LayOutPage(const std::string& Html, int32_t Width = 800, int32_t Height = 600) {
  TLaidOut r{doctest::NewDocument()};
  r.Doc->Parse(Utf8ToWide(Html));
  r.Doc->UpdateStyles();
  r.Doc->LayoutSize(Width, Height);
  return r;
}

// Expected margin box of one element: left, top, width, height.
struct TBox {
  const char* Id;
  float Left, Top, Width, Height;
};

void ExpectBoxes(TLaidOut& Page, std::initializer_list<TBox> Boxes, const char* Where) {
  for (const TBox& b : Boxes) {
    TElement* e = Page.ById(b.Id);
    ASSERT_NE(e, nullptr) << Where << " " << b.Id;
    const TRectF& r = e->BoxRect;
    EXPECT_NEAR(r.Left, b.Left, 0.05) << Where << " " << b.Id;
    EXPECT_NEAR(r.Top, b.Top, 0.05) << Where << " " << b.Id;
    EXPECT_NEAR(r.Right - r.Left, b.Width, 0.05) << Where << " " << b.Id;
    EXPECT_NEAR(r.Bottom - r.Top, b.Height, 0.05) << Where << " " << b.Id;
  }
}

TEST_F(DocumentLayout, BlockBoxesAt800) {
  auto p = LayOutPage(
      "<body><div id=a style='width:300px;padding:10px;border:5px solid;margin:7px;height:40px'></div>"
      "<div id=b style='margin:10px'></div><div id=c style='width:50%;height:10%'></div>"
      "<div id=d style='box-sizing:border-box;width:200px;padding:20px;height:50px'></div>"
      "<div id=e style='position:absolute;left:20px;top:30px;width:100px;height:50px'></div>"
      "<div id=f style='float:left;width:120px;height:30px'></div>"
      "<div id=g style='width:900px;max-width:500px;min-height:25px'></div></body>");
  // Without inline line breaking the blocks are not stacked yet, so only
  // their sizes (and absolute offsets) are compared.
  struct TSize {
    const char* Id;
    float Width, Height;
  };
  for (const TSize& c : {TSize{"a", 344, 84}, TSize{"b", 800, 20}, TSize{"c", 400, 0}, TSize{"d", 200, 50},
                         TSize{"e", 100, 50}, TSize{"f", 120, 30}, TSize{"g", 500, 25}}) {
    TElement* e = p.ById(c.Id);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->GetBoxWidth(), c.Width, 0.05) << c.Id;
    EXPECT_NEAR(e->GetBoxHeight(), c.Height, 0.05) << c.Id;
  }
  EXPECT_EQ(p.Doc->ViewportWidth, 800);
  EXPECT_GE(p.Doc->ExtentWidth, 800);
}

// A float near the top of a long page: the boxes beside it see it (their
// lines start right of it), and only those keep a float record; the boxes
// below it take none, however many there are.
TEST_F(DocumentLayout, OnlyBoxesBesideAFloatKeepAFloatRecord) {
  std::string page = "<body style='margin:0'><div id=f style='float:left;width:100px;height:30px'></div>"
                     "<div id=w><p id=p1 style='margin:0;line-height:20px'>beside</p></div>";
  for (int i = 0; i < 200; ++i) page += "<div><p style='margin:0;line-height:20px'>below</p></div>";
  auto p = LayOutPage(page + "</body>");
  TElement* p1 = p.ById("p1");
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p1->GetFirstBlock(), nullptr);
  TElement* text = p1->GetChildElement(0);
  ASSERT_NE(text, nullptr);
  ASSERT_FALSE(text->LineBlocks.empty());
  EXPECT_GE(text->LineBlocks[0]->X, 100.0f);  // the line beside the float is narrowed
  int records = 0;
  for (TElement* e = p.Doc->NextElement(); e; e = e->NextElement())
    if (e->FindBlockFloats()) ++records;
  EXPECT_LE(records, 10);  // the body and the boxes beside the float, not one per box below
}

TEST_F(DocumentLayout, FlexRows) {
  {
    auto p = LayOutPage(
        "<div style='display:flex;width:400px'><div id=g1 style='flex-grow:1;flex-basis:20px'></div>"
        "<div id=g2 style='flex-grow:2;flex-basis:60px'></div><div id=g3 style='flex-grow:1;flex-basis:20px'>"
        "</div></div>");
    // 300 px of free space shared 1 : 2 : 1.
    ExpectBoxes(p, {{"g1", 0, 0, 95, 0}, {"g2", 95, 0, 210, 0}, {"g3", 305, 0, 95, 0}}, "grow");
  }
  {
    auto p = LayOutPage(
        "<div style='display:flex;width:200px;justify-content:space-around'>"
        "<div id=a1 style='flex-basis:50px;height:10px'></div><div id=a2 style='flex-basis:50px;height:10px'>"
        "</div></div>");
    ExpectBoxes(p, {{"a1", 33.333f, 0, 50, 10}, {"a2", 116.667f, 0, 50, 10}}, "space-around");
  }
  {
    auto p = LayOutPage(
        "<div style='display:flex;flex-direction:row-reverse;width:300px'>"
        "<div id=r1 style='flex-basis:50px'></div><div id=r2 style='flex-basis:50px'></div></div>");
    ExpectBoxes(p, {{"r2", 200, 0, 50, 0}, {"r1", 250, 0, 50, 0}}, "row-reverse");
  }
  {
    auto p = LayOutPage(
        "<div style='display:flex;flex-wrap:wrap;width:400px;align-items:flex-start'>"
        "<div id=w1 style='flex-basis:150px;height:20px'></div><div id=w2 style='flex-basis:150px;height:30px'>"
        "</div><div id=w3 style='flex-basis:150px;height:20px'></div></div>");
    ExpectBoxes(p, {{"w1", 0, 0, 150, 20}, {"w2", 150, 0, 150, 30}, {"w3", 0, 30, 150, 20}}, "wrap");
  }
  {
    auto p = LayOutPage(
        "<div style='display:flex;width:300px;justify-content:center;align-items:center;height:100px'>"
        "<div id=c1 style='flex-basis:100px;height:40px'></div></div>");
    ExpectBoxes(p, {{"c1", 100, 30, 100, 40}}, "center");
  }
  {
    // Two lines of a definite 300 px high container grow to 150 px each;
    // items of declared height keep it at the top of their line.
    auto p = LayOutPage(
        "<div style='display:flex;flex-wrap:wrap;width:400px;height:300px'>"
        "<div id=s1 style='flex-basis:400px;height:100px'></div><div id=s2 style='flex-basis:400px;height:100px'>"
        "</div></div>");
    ExpectBoxes(p, {{"s1", 0, 0, 400, 100}, {"s2", 0, 150, 400, 100}}, "stretch lines");
  }
  {
    // Flex containers that are flex items are arranged more than once in a
    // pass: each arrangement starts afresh (centred in, and stretched to,
    // their definite height), and sizing the outer item again keeps them.
    auto p = LayOutPage(
        "<div style='display:flex;width:300px'><div style='display:flex;flex-grow:1;height:50px;align-items:center'>"
        "<div id=n1 style='width:20px;height:20px'></div></div></div>"
        "<div style='display:flex;width:300px;align-items:flex-end'><div style='display:flex;height:100px'>"
        "<div id=n2 style='width:5px'></div></div></div>");
    ExpectBoxes(p, {{"n1", 0, 15, 20, 20}, {"n2", 0, 0, 5, 100}}, "nested");
  }
}

TEST_F(DocumentLayout, FlexColumns) {
  auto p = LayOutPage(
      "<div style='display:flex;flex-direction:column;height:300px;width:200px'>"
      "<div id=k1 style='flex-grow:1;height:50px'></div><div id=k2 style='flex-grow:1;height:50px'></div>"
      "<div id=k3 style='height:50px;width:80px;align-self:flex-end'></div></div>");
  ExpectBoxes(p, {{"k1", 0, 0, 200, 125}, {"k2", 0, 125, 200, 125}, {"k3", 120, 250, 80, 50}}, "column");
}

TEST_F(DocumentLayout, ScrollBoxesKeepAHeadlessScrollBarModel) {
  auto p = LayOutPage(
      "<div id=s style='overflow:scroll;width:200px;height:100px'></div>"
      "<div id=a style='overflow:auto;width:200px;height:100px;display:flex;flex-direction:column'>"
      "<div style='height:300px;flex-shrink:0'></div></div>"
      "<div id=v style='overflow:visible;width:200px;height:100px'><div style='height:300px'></div></div>");
  TElement* s = p.ById("s");
  TElement* a = p.ById("a");
  ASSERT_NE(s->GetOverflowData(), nullptr);
  EXPECT_TRUE(s->GetOverflowData()->VertBarNeeded);
  EXPECT_TRUE(s->GetOverflowData()->HorzBarNeeded);
  EXPECT_EQ(s->GetVertScrollBarWidth(), 17);
  EXPECT_EQ(s->GetHorzScrollBarHeight(), 17);
  ASSERT_NE(a->GetOverflowData(), nullptr);
  // 300 px of content in 100 px; the 200 px wide content no longer fits
  // beside the vertical bar, so the horizontal bar comes too and takes its
  // height off the vertical page.
  EXPECT_TRUE(a->GetOverflowData()->VertBarNeeded);
  EXPECT_TRUE(a->GetOverflowData()->HorzBarNeeded);
  EXPECT_EQ(a->GetOverflowData()->VertBar.Max, 300);
  EXPECT_EQ(a->GetOverflowData()->VertBar.PageSize, 83);
  EXPECT_TRUE(a->GetOverflowData()->VertBar.Visible);
  EXPECT_EQ(a->GetOverflowData()->VertBar.Bounds.Right - a->GetOverflowData()->VertBar.Bounds.Left, 17);
  EXPECT_EQ(p.ById("v")->GetOverflowData(), nullptr);
  // Further passes keep the scroll box and its model.
  TOverflowData* kept = a->GetOverflowData();
  p.Doc->LayoutSize(800, 600);
  p.Doc->LayoutSize(800, 600);
  EXPECT_EQ(a->GetOverflowData(), kept);
  EXPECT_EQ(a->GetOverflowData()->VertBar.Max, 300);
}

TEST_F(DocumentLayout, ValuesThatDoNotParseAreAbsent) {
  auto p = LayOutPage(
      "<div id=x style='height:--;margin:1x 2y;flex-grow:zz;overflow:sideways;display:flux'>"
      "<img width=zz height=-5><div style='max-width:%;min-height:calc(10px+)'></div></div>"
      "<div style='display:flex;flex-basis:nonsense;flex-direction:diagonal'><div style='flex-shrink:-1'>"
      "</div></div><table width=abc><tr><td colspan=x>1</td></tr></table>"
      "<div id=w style='width:abc;height:big;min-width:wide;padding:5px'></div>"
      "<div id=m style='width:200px;max-width:narrow;min-height:tall'></div>");
  TElement* x = p.ById("x");
  ASSERT_NE(x, nullptr);
  EXPECT_FLOAT_EQ(x->GetBoxWidth(), 800);
  // Sizes that do not read as lengths are auto, not 0.
  TElement* w = p.ById("w");
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->GetBoxWidth(), 800);
  EXPECT_FLOAT_EQ(w->GetBoxHeight(), 10);
  TElement* m = p.ById("m");
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->GetBoxWidth(), 200);
}

// Lengths far beyond any screen must lay out (sizes stick to the integer
// range where they become whole pixels) instead of overflowing a conversion.
TEST_F(DocumentLayout, HugeLengthsLayOut) {
  for (const char* page : {
           "<p>a <span style='display:inline-block;width:1e30px'>b</span> c</p>",
           "<p style='text-indent:1e30px'>indented text</p>",
           "<p style='word-spacing:1e30px'>spaced words here</p>",
           "<p style='letter-spacing:1e30px'>letters</p>",
           "<p>a <span style='margin-left:1e30px;padding-right:1e30px'>b</span> c</p>",
           "<div style='width:1e30px'><p style='text-align:justify'>a b c d e f g h</p></div>",
           "<div style='display:flex'><div style='flex-basis:1e30px'>a</div><div>b</div></div>",
           "<p>a<img style='width:1e30px;height:1e30px'>b</p>",
       }) {
    auto p = LayOutPage(page);
    EXPECT_NE(p.Doc->NextElement(), nullptr) << page;
  }
}

TEST_F(DocumentLayout, FloatsKeepTheirMargins) {
  auto p = LayOutPage(
      "<div id=f style='float:left;width:100px;height:50px;margin:10px 20px'></div>"
      "<div id=r style='float:right;width:100px;height:50px;margin-right:30px'></div>");
  TElement* f = p.ById("f");
  TElement* r = p.ById("r");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(f->MarginLeft, 20);
  EXPECT_FLOAT_EQ(f->MarginTop, 10);
  EXPECT_FLOAT_EQ(f->GetBoxWidth(), 140);
  EXPECT_FLOAT_EQ(f->GetBoxHeight(), 70);
  EXPECT_FLOAT_EQ(r->MarginRight, 30);
  EXPECT_FLOAT_EQ(r->GetBoxWidth(), 130);
}

// The host hears of a new scrollable extent only when it moved by more
// than a pixel.
TEST_F(DocumentLayout, RemOnTheRootsFontSizeIsTheDefaultSize) {
  for (const float size : {16.0f, 20.0f}) {
    auto doc = doctest::NewDocument();
    doc->DefaultFontSize = size;
    doc->Parse(u"<html style='font-size:1rem'><body><p id=p style='font-size:2rem'>x</p>"
               u"<div id=d style='font-size:1.5rem;width:2rem;height:10px'></div></body></html>");
    doc->UpdateStyles();
    doc->LayoutSize(800, 600);
    // The html element's style is the document's own.
    TElement* html = doc->FindElement(u"html") ? static_cast<TElement*>(doc->FindElement(u"html")) : doc.get();
    auto* p = static_cast<TElement*>(doc->GetElementById(doc.get(), u"p"));
    auto* d = static_cast<TElement*>(doc->GetElementById(doc.get(), u"d"));
    ASSERT_TRUE(html && p && d);
    EXPECT_FLOAT_EQ(html->GetStyle()->FontSize, size);
    EXPECT_FLOAT_EQ(p->GetStyle()->FontSize, 2 * size);
    EXPECT_FLOAT_EQ(d->GetStyle()->FontSize, 1.5f * size);
    EXPECT_FLOAT_EQ(d->GetBoxWidth(), 2 * size);
  }
}

TEST_F(DocumentLayout, SizeChangesReachTheHost) {
  auto doc = doctest::NewDocument();
  int calls = 0;
  doc->OnSizeChanged = [&](THtDocument* D) {
    EXPECT_EQ(D, doc.get());
    ++calls;
  };
  doc->Parse(u"<div id=t style='height:2000px'></div>");
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  EXPECT_EQ(calls, 1);
  doc->LayoutSize(800, 600);
  EXPECT_EQ(calls, 1);
  auto* t = static_cast<TElement*>(doc->FindElement(u"div"));
  ASSERT_NE(t, nullptr);
  t->SetStyleAttr(u"height:2000.5px");
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  EXPECT_EQ(calls, 1);
  t->SetStyleAttr(u"height:3000px");
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  EXPECT_EQ(calls, 2);
  // Half a pixel over the slack is a change.
  t->SetStyleAttr(u"height:3001.5px");
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  EXPECT_EQ(calls, 3);
  t->SetStyleAttr(u"height:100px");
  doc->UpdateStyles();
  doc->Busy = true;
  doc->LayoutSize(800, 600);
  doc->Busy = false;
  EXPECT_EQ(calls, 3);
}

// The scrollable extent reaches positioned and transformed boxes, but not
// what a containing block clips.
TEST_F(DocumentLayout, ScrollExtentReachesEveryBox) {
  struct TCase {
    const char* Html;
    int32_t Width, Height;
  };
  for (const TCase& c : {
           TCase{"<div style='position:absolute;top:2000px;left:1500px;width:10px;height:10px'></div>", 1510, 2010},
           TCase{"<div style='position:relative;top:2000px;height:10px'></div>", 800, 2010},
           TCase{"<div style='height:100px'><div style='position:absolute;top:900px;width:10px;height:10px'>"
                 "</div></div>", 800, 910},
           TCase{"<div style='height:100px;overflow:hidden;position:relative'>"
                 "<div style='position:absolute;top:900px;width:10px;height:10px'></div></div>", 800, 600},
           TCase{"<div style='margin-left:700px;width:300px;height:700px;transform:rotate(90deg)'></div>", 1200, 700},
           TCase{"<div style='display:none'><div style='position:absolute;top:5000px;height:10px'></div></div>", 800, 600},
           // Inside floats and inline blocks of fixed width (their insides
           // count from a record relative to the box).
           TCase{"<div style='float:left;width:100px'><div style='position:relative;top:2000px;height:10px'></div>"
                 "</div>", 800, 2010},
           TCase{"<div style='float:right;width:100px'><p style='margin-left:50px;width:1000px;height:5px'></p>"
                 "</div>", 1750, 600},
           TCase{"<div style='display:inline-block;width:100px;margin-left:300px'><div style='float:left;"
                 "width:40px;height:900px'></div><div style='width:900px;height:5px'></div></div>", 1200, 900},
           TCase{"<div style='float:left;width:100px;overflow:hidden'><div style='width:900px;height:5px'></div>"
                 "</div>", 800, 600},
           TCase{"<div style='width:200px;height:50px;overflow:hidden'><div style='float:left;width:100px'>"
                 "<div style='width:900px;height:900px'></div></div></div>", 800, 600},
       }) {
    // Pages without a doctype: the body reaches the 600 px viewport's bottom,
    // so the extent is never shorter than the viewport.
    auto p = LayOutPage(c.Html);
    EXPECT_EQ(p.Doc->ExtentWidth, c.Width) << c.Html;
    EXPECT_EQ(p.Doc->ExtentHeight, c.Height) << c.Html;
  }
}

TEST_F(DocumentLayout, DeviceRectangleIsScaledByDpi) {
  auto doc = doctest::NewDocument();
  doc->Parse(u"<p>x</p>");
  doc->SetDPI(192);
  doc->LayoutSize(1000, 800);
  EXPECT_EQ(doc->ViewportWidth, 500);
  EXPECT_EQ(doc->ViewportHeight, 400);
}

// Each box is laid out horizontally once per pass, however deep nested
// percentages, shrink-to-fit boxes and flex containers go; a flex container
// is arranged a small fixed number of times, not once per path to the root.
TEST_F(DocumentLayout, DeepTreesLayOutEachBoxABoundedNumberOfTimes) {
  struct TNesting {
    const char* Open;
    uint32_t Arrangements;
  };
  for (auto [open, arrangements] :
       {TNesting{"<div style='width:90%'>", 0}, TNesting{"<div style='display:inline-block'>", 0},
        TNesting{"<div style='float:left'>", 0}, TNesting{"<div style='display:flex'>", 4},
        TNesting{"<div style='display:flex;flex-direction:column'>", 4},
        TNesting{"<div style='display:flex'><div style='flex-grow:1;padding:1px'>", 4}}) {
    std::string html;
    for (int i = 0; i < 40; ++i) html += open;
    html += "<div style='width:10px;height:10px'></div>";
    const std::string_view o(open);
    const size_t levels = 40 * (o.find("<div", 1) == std::string_view::npos ? 1 : 2);
    for (size_t i = 0; i < levels; ++i) html += "</div>";
    auto p = LayOutPage(html);
    uint32_t worst = 0, worstFlex = 0;
    for (TElement* e = p.Doc->NextElement(); e; e = e->NextElement()) {
      worst = std::max(worst, e->LayoutPasses);
      if (e->GetFlow()) worstFlex = std::max(worstFlex, e->GetFlow()->FlexLayouts());
    }
    EXPECT_EQ(worst, 1u) << open;
    EXPECT_LE(worstFlex, arrangements) << open;
  }
}

// A body of many paragraphs (as a large paste makes) keeps one line record
// per paragraph, its list not grown into up to twice its size; the flows
// of blocks that are no flex containers keep no flex memory.
TEST_F(DocumentLayout, ABodyOfManyBlocksKeepsItsLinesAtTheirCount) {
  std::string html = "<body>";
  for (int i = 0; i < 1100; ++i) html += "<p>A few words of a paragraph</p>\n";
  auto p = LayOutPage(html);
  ASSERT_NE(p.Doc->Body, nullptr);
  const TFlow* f = p.Doc->Body->GetFlow();
  ASSERT_NE(f, nullptr);
  EXPECT_GE(f->GetLineCount(), 1100);
  EXPECT_LE(f->Lines.capacity(), size_t(f->GetLineCount()) + 2);
  for (TElement* e = p.Doc->NextElement(); e; e = e->NextElement()) {
    if (e->GetFlow()) {
      EXPECT_EQ(e->GetFlow()->Flex, nullptr) << WideToUtf8(e->Tag);
    }
  }
}

// Margins collapse through runs of empty blocks (as edited documents hold
// them) with each line of the run taken in once per layout of its flow:
// ten times the blocks cost ten times the work, whatever the run's kind.
TEST_F(DocumentLayout, RunsOfEmptyBlocksCollapseInLinearWork) {
  auto stepsFor = [](const char* Empty, int Count) {
    std::string html = "<body><div style='height:20px'></div>";
    for (int i = 0; i < Count; ++i) html += Empty;
    html += "<div id=last style='height:20px'></div>";
    const uint64_t before = EmptyRunSteps();
    auto p = LayOutPage(html);
    const uint64_t steps = EmptyRunSteps() - before;
    TElement* last = p.ById("last");
    EXPECT_TRUE(last);
    return steps;
  };
  for (const char* empty : {"<p></p>", "<div></div>", "<div style='margin:5px 0'></div>"}) {
    const uint64_t small = stepsFor(empty, 200), large = stepsFor(empty, 2000);
    EXPECT_LE(large, 4 * 2000u) << empty;
    EXPECT_LE(large, 12 * std::max<uint64_t>(small, 1)) << empty;
  }
}

// The collapse through empty blocks: the largest positive and the most
// negative of all the margins that meet, before and after a change inside
// the run and at another width.
TEST_F(DocumentLayout, MarginsCollapseThroughEmptyBlocksAfterChanges) {
  auto p = LayOutPage(
      "<body><div id=a style='margin-bottom:10px;height:20px'></div><div style='margin:-5px 0'></div>"
      "<div id=mid style='margin-top:30px'></div><div style='margin-bottom:-12px'></div>"
      "<div id=b style='height:20px'></div></body>");
  TElement* a = p.ById("a");
  TElement* b = p.ById("b");
  TElement* mid = p.ById("mid");
  ASSERT_TRUE(a && b && mid);
  EXPECT_NEAR(b->BoxRect.Top - (a->BoxRect.Bottom - a->MarginBottom), 30 - 12, 0.05);
  // The middle block gets content: it parts the run in two.
  mid->SetStyleAttr(u"margin-top:30px;height:7px");
  p.Doc->UpdateStyles();
  p.Doc->LayoutSize(700, 600);
  // Above it 10, -5 and 30 meet (25); below it -12 alone.
  EXPECT_NEAR(mid->BoxRect.Top + mid->MarginTop - (a->BoxRect.Bottom - a->MarginBottom), 25, 0.05);
  EXPECT_NEAR(b->BoxRect.Top - (mid->BoxRect.Top + mid->MarginTop + 7), -12, 0.05);
  // And empty again: one run as at first.
  mid->SetStyleAttr(u"margin-top:30px");
  p.Doc->UpdateStyles();
  p.Doc->LayoutSize(800, 600);
  EXPECT_NEAR(b->BoxRect.Top - (a->BoxRect.Bottom - a->MarginBottom), 30 - 12, 0.05);
}

// Widths clamped to the integer range meet text indents, float widths,
// alignment and column offsets without wrapping around (the sanitizers of
// the test build stop at an overflow).
TEST_F(DocumentLayout, ClampedWidthsMeetIndentsAndOffsetsInRange) {
  const char* const pages[] = {
      "<div style='float:left;width:1e30px;height:10px'></div><p style='text-indent:1e30px'>x y</p>",
      "<div style='float:left;width:1e30px;height:10px'></div><p style='text-indent:-1e30px'>x y</p>",
      "<div style='float:right;width:1e30px;height:10px'></div><p style='text-indent:1e30px;text-align:right'>x</p>",
      "<div style='float:left;width:1e30px;height:10px'></div><p style='text-indent:1e30px;text-align:center'>x</p>",
      "<div style='float:left;width:1e30px;height:10px'></div><p style='text-indent:1e30px;text-align:justify'>"
      "x y z w v u t s r q p o n m l k j i h g f e d c b a</p>",
      "<div style='float:left;width:1e30px;height:10px'></div><div style='overflow:hidden;width:1e30px'>x</div>",
      "<div style='float:right;width:1e30px;height:10px'></div><table><tr><td>x</td></tr></table>",
      "<p style='column-count:1e9;column-gap:1e30px'>a b c d e f</p>",
      "<div style='column-count:3;column-gap:1e30px;height:20px'><p>a</p><p>b</p><p>c</p><p>d</p></div>",
      // What the whole-pipeline fuzzer made of its seed of extreme numbers.
      "<div style='width:1e30px;height:-1e30px;margin:1e38px;padding:1e30%;text-indent:1e30px;border:1e30px solid "
      "red;line-height:1e30;font-size:1e30px;letter-spacing:1e30px;word-spacing:-1e30px'>x y</div>"
      "<p style='column-count:1e9;column-rule:1px solid;column-gap:1e30px'>a b</p>",
      "<div style='float:left;width:1e30px;margin:1e38px;padding:1e30%'>f</div>"
      "<div style='text-indent:1e30px;padding:1e30%;border:1e30px solid'>x y</div>",
  };
  for (const char* html : pages) {
    for (int32_t width : {800, 300}) {
      auto p = LayOutPage(html, width);
      EXPECT_EQ(p.Doc->ViewportWidth, width) << html;
    }
  }
}

// Every html5lib document and the benchmark page lay out at 800 px
// without a crash or sanitizer report.
TEST_F(DocumentLayout, CorporaLayOutAt800) {
  auto read = [](const std::filesystem::path& Path) {
    std::ifstream f(Path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  int documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(HT_TEST_DATA_DIR "/html5lib")) {
    if (entry.path().extension() != ".dat") continue;
    const std::string text = "\n" + read(entry.path());
    for (size_t at = text.find("\n#data\n"); at != std::string::npos; at = text.find("\n#data\n", at + 1)) {
      const size_t start = at + 7;
      const size_t end = text.find("\n#errors", start);
      auto p = LayOutPage(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      ++documents;
      ASSERT_EQ(p.Doc->ViewportWidth, 800);
    }
  }
  EXPECT_GT(documents, 1000);
  auto page = LayOutPage(read(HT_TEST_DATA_DIR "/../../bench/data/page.html"));
  EXPECT_GE(page.Doc->ExtentWidth, 800);
}

// Lines without a text-align of their own sit at the start edge: the right
// one in a right-to-left block, however the direction came to it.
TEST_F(DocumentLayout, RightToLeftParagraphsStartAtTheRightEdge) {
  struct TCase {
    const char* Html;
    THAlign Align;
  };
  const TCase cases[] = {
      {"<p id=p dir=rtl>abc</p>", THAlign::thRight},
      {"<p id=p dir=RTL>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</p>", THAlign::thRight},
      {"<p id=p style='direction:rtl'>abc</p>", THAlign::thRight},
      {"<div dir=rtl><p id=p>abc</p></div>", THAlign::thRight},
      {"<div style='direction:rtl'><div><p id=p>abc <b>d</b></p></div></div>", THAlign::thRight},
      {"<p id=p dir=rtl style='text-align:left'>abc</p>", THAlign::thLeft},
      {"<p id=p dir=rtl style='text-align:end'>abc</p>", THAlign::thLeft},
      {"<p id=p dir=rtl style='text-align:center'>abc</p>", THAlign::thCenter},
      {"<div dir=rtl><p id=p dir=ltr>abc</p></div>", THAlign::thLeft},
      {"<p id=p>abc</p>", THAlign::thLeft},
      {"<p id=p style='text-align:end'>abc</p>", THAlign::thRight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Html);
    TLaidOut page = LayOutPage(std::string("<html><body style='margin:0'>") + c.Html + "</body></html>");
    TElement* p = page.ById("p");
    ASSERT_TRUE(p && p->GetFlow());
    EXPECT_EQ(p->GetFlow()->GetLine(0).Align, c.Align);
    auto* text = TElement::From(p->GetChild(0));
    ASSERT_TRUE(text && !text->LineBlocks.empty());
    const float x = text->LineBlocks.GetItem(0)->X;
    if (c.Align == THAlign::thRight) {
      EXPECT_GT(x, 700);
    }
    if (c.Align == THAlign::thLeft) {
      EXPECT_LT(x, 100);
    }
  }
}

}  // namespace
}  // namespace ht
