// Hit testing through the document's mouse moves: stacking order, clipping,
// transforms, pointer-events and the narrowing of long flows; hover with its
// restyle and events; cursors of CSS cursor values and resize edges.
#include "mouse_test_util.h"

namespace ht {
namespace {

using mousetest::MouseTest;
using Lines = std::vector<std::string>;

// Drives a laid-out page with mouse moves and wheel turns at fixed points and compares what the
// document reports: the element hit, hover state, queued events, link callbacks, cursor and scroll
// position. Each test first loads its markup through Page, and the points are worked out by hand
// from the box sizes, counting from a page corner without margins. Mouse state carries over from
// one move to the next, so the order of moves within a test is part of what it checks. The last
// test sends no mouse input and counts listener entries instead.
class MouseHit : public MouseTest {};

struct THitCase {
  const char* Name;
  const char16_t* Body;
  int32_t X, Y;
  const char* Expected;  // id of the target, "" for none with an id
};

TEST_F(MouseHit, TargetsAtPoints) {
  const char16_t* kOverlap =
      u"<div id=a style='position:absolute;left:10px;top:10px;width:100px;height:100px'></div>"
      u"<div id=b style='position:absolute;left:50px;top:50px;width:100px;height:100px'></div>";
  // The boxes are those of kOverlap, a covering 10 to 110 and b 50 to 150 both ways, so (70,70)
  // lies in both. Only z-index can turn the answer from b to a.
  const char16_t* kZ =
      u"<div id=a style='position:absolute;z-index:2;left:10px;top:10px;width:100px;height:100px'></div>"
      u"<div id=b style='position:absolute;z-index:1;left:50px;top:50px;width:100px;height:100px'></div>";
  const char16_t* kClip =
      u"<div id=p style='width:100px;height:50px;overflow:hidden'>"
      u"<div id=c style='width:300px;height:200px'></div></div>";
  // The property inherits: d takes none from p, while c sets it back to auto. d covers rows 50 to
  // 80, so (20,60) is inside d and p, yet falls through both to the body.
  const char16_t* kPointer =
      u"<div id=p style='width:200px;height:100px;pointer-events:none'>"
      u"<div id=c style='width:50px;height:50px;pointer-events:auto'></div>"
      u"<div id=d style='width:50px;height:30px'></div></div>";
  // The box is laid out at 0 to 100 across but painted at 200 to 300, so x 250 must hit and x 50
  // must miss.
  const char16_t* kTransform =
      u"<div id=t style='width:100px;height:40px;transform:translate(200px,0)'></div>";
  const THitCase cases[] = {
      {"later sibling over earlier", kOverlap, 70, 70, "b"},
      {"only the earlier", kOverlap, 20, 20, "a"},
      {"higher z-index over later", kZ, 70, 70, "a"},
      {"clipped child inside the box", kClip, 50, 20, "c"},
      {"clipped child outside the box", kClip, 200, 20, "body"},
      {"pointer-events none skips the element", kPointer, 150, 20, "body"},
      {"a descendant with auto is still found", kPointer, 20, 20, "c"},
      {"inherited none covers the child", kPointer, 20, 60, "body"},
      {"translated box at its new place", kTransform, 250, 20, "t"},
      {"translated box not at its old place", kTransform, 50, 20, "body"},
  };
  for (const THitCase& c : cases) {
    Page(c.Body);
    // The body gets an id so that a point missing the divs reads "body", which tells it apart from
    // a target without an id.
    if (TElement* body = doctest::Find(*Doc, u"body")) body->SetAttribute(u"id", u"body");
    EXPECT_EQ(HitAt(c.X, c.Y), c.Expected) << c.Name;
  }
}

TEST_F(MouseHit, LongFlowFindsTheLineUnderThePoint) {
  std::u16string body;
  for (int i = 0; i < 200; ++i)
    body += u"<div id=d" + Utf8ToWide(std::to_string(i)) + u" style='height:10px'></div>";
  Page(body);
  // Each div is 10 px high, so div i covers rows 10i to 10i+9; row 1375 is the middle of d137. The
  // two checks below take the first div and the very last row, 1999, where a narrowed search could
  // stop one short.
  EXPECT_EQ(HitAt(5, 10 * 137 + 5), "d137");
  EXPECT_EQ(HitAt(5, 2), "d0");
  EXPECT_EQ(HitAt(5, 10 * 199 + 9), "d199");
}

TEST_F(MouseHit, HoverRestylesAndQueuesOverAndOut) {
  Page(u"<div id=a style='width:100px;height:50px'><span id=s>x</span></div>"
       u"<div id=b style='width:100px;height:50px'></div>",
       u"#a:hover{background-color:#ff0000} #a:hover + div{background-color:#00ff00}");
  Doc->MouseMove(20, 20, 0);
  EXPECT_TRUE(Hovered(u"a"));
  EXPECT_TRUE(El(u"a")->GetStyle()->HasBackgroundColor());
  // The sibling that a :hover rule reaches is restyled with it.
  EXPECT_TRUE(El(u"b")->GetStyle()->HasBackgroundColor());
  Lines enter = TakeEvents();
  EXPECT_NE(std::find(enter.begin(), enter.end(), "mouseover:a"), enter.end());
  // Box a covers rows 0 to 50 and b rows 50 to 100, so this move goes straight from one to the
  // other.
  Doc->MouseMove(20, 80, 0);
  EXPECT_FALSE(Hovered(u"a"));
  EXPECT_TRUE(Hovered(u"b"));
  EXPECT_FALSE(El(u"a")->GetStyle()->HasBackgroundColor());
  Lines moved = TakeEvents();
  // The out event has to be queued ahead of the rest, hence front() here and a search for the over
  // event.
  EXPECT_EQ(moved.front(), "mouseout:a");
  EXPECT_NE(std::find(moved.begin(), moved.end(), "mouseover:b"), moved.end());
  // Moving within the element raises no further over or out.
  Doc->MouseMove(25, 85, 0);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(MouseHit, LinkEnterAndExitOnce) {
  Page(u"<a id=l href='x.htm' style='display:block;width:100px;height:20px'>link</a>");
  int enter = 0, exit = 0;
  Doc->OnURLEnter = [&](TElement*) { ++enter; };
  Doc->OnURLExit = [&](TElement*) { ++exit; };
  Doc->MouseMove(10, 15, 0);
  // Still inside the 20 px high link, so neither counter may move; the next move, to row 300,
  // leaves it.
  Doc->MouseMove(12, 15, 0);
  Doc->MouseMove(10, 300, 0);
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(exit, 1);
}

TEST_F(MouseHit, Cursors) {
  // The three boxes stack at rows 0 to 40, 40 to 80 and 80 to 120, which is where the sums in the
  // cases come from. The point (50,20) is past the short text, so it shows p's pointer rather than
  // the inner text cursor.
  Page(u"<div id=p style='cursor:pointer;width:100px;height:40px'><b id=t style='cursor:text'>x</b></div>"
       u"<div id=r style='resize:horizontal;width:100px;height:40px;overflow:auto'></div>"
       u"<div id=v style='resize:vertical;width:100px;height:40px;overflow:auto'></div>");
  int16_t shown = 0;
  Doc->OnCursorChange = [&](THtDocument*, int16_t C) { shown = C; };
  struct TCase {
    int32_t X, Y;
    int16_t Cursor;
    bool Active;
  } cases[] = {
      {50, 20, HtCursor::crHandPoint, false},
      {100 - 3, 40 + 20, HtCursor::crHSplit, true},  // 3 px left of the right edge
      {100 - 4, 40 + 20, HtCursor::crDefault, false},
      {30, 80 + 40 - 2, HtCursor::crVSplit, true},
      {30, 80 + 20, HtCursor::crDefault, false},
      {30, 400, HtCursor::crDefault, false},
  };
  for (const TCase& c : cases) {
    Doc->MouseMove(c.X, c.Y, 0);
    EXPECT_EQ(Doc->Mouse.Cursor, c.Cursor) << c.X << "," << c.Y;
    // The callback's value is kept between cases, so a move that leaves the cursor unchanged
    // passes whether or not it calls back.
    EXPECT_EQ(shown, c.Cursor) << c.X << "," << c.Y;
    // Within the resize edge the box becomes the active element; at 4 px from the edge, or away
    // from the boxes, there is none.
    EXPECT_EQ(Doc->ActiveElement != nullptr, c.Active) << c.X << "," << c.Y;
  }
  EXPECT_EQ(CSSCursorToCursor(TCSSCursor::ecNResize), HtCursor::crSizeNS);
  EXPECT_EQ(CSSCursorToCursor(TCSSCursor::ecWResize), HtCursor::crSizeWE);
  EXPECT_EQ(CSSCursorToCursor(TCSSCursor::ecText), HtCursor::crIBeam);
}

TEST_F(MouseHit, WheelScrollsTheBoxUnderTheMouse) {
  Page(u"<div id=s style='width:200px;height:100px;overflow:auto'><div style='height:500px'></div></div>");
  TElement* s = El(u"s");
  ASSERT_NE(s->GetOverflowData(), nullptr);
  Doc->MouseWheel(0, -120, {50, 50});
  // A negative delta scrolls down: -120 moves the content by 12, and +120 below brings it back to
  // 0.
  EXPECT_EQ(s->GetOverflowData()->ScrollY, 12);
  Doc->MouseWheel(0, -5, {50, 50});  // below one step: nothing
  EXPECT_EQ(s->GetOverflowData()->ScrollY, 12);
  Doc->MouseWheel(0, 120, {50, 50});
  EXPECT_EQ(s->GetOverflowData()->ScrollY, 0);
  Doc->MouseWheel(0, -120, {50, 300});  // outside the box
  EXPECT_EQ(s->GetOverflowData()->ScrollY, 0);
  // Clamped to the range; the same value asks for no repaint.
  s->SetScrollTop(10000);
  EXPECT_EQ(s->GetOverflowData()->ScrollY, s->GetOverflowData()->VertBar.Max - s->GetOverflowData()->VertBar.PageSize);
  // Cleared first, so that a set flag afterwards can come only from the second SetScrollTop.
  Doc->NeedRepaint = false;
  s->SetScrollTop(float(s->GetOverflowData()->ScrollY));
  EXPECT_FALSE(Doc->NeedRepaint);
}

// Listeners are kept by element: adding 20,000 of them (each twice, and a
// second event for each element) looks at each element's own few entries,
// and destroying the elements drops each one's entries once, instead of
// walking every listener of the document each time.
TEST_F(MouseHit, AddingAndDroppingListenersLooksAtEachElementsOwnOnly) {
  constexpr int32_t kCount = 20000;
  std::u16string body = u"<div id=d>";
  for (int32_t i = 0; i < kCount; ++i) body += u"<span>x</span>";
  Page(body + u"</div>");
  TElement* d = El(u"d");
  // The spans are written without spaces between them, so the children are exactly the spans. The
  // cast and the index in the loop below rely on this.
  ASSERT_EQ(d->GetCount(), kCount);
  THtObject click, over;
  for (int32_t i = 0; i < kCount; ++i) {
    auto* span = static_cast<TElement*>(d->GetChild(i));
    Doc->AddEventListener(span, "click", &click);
    // The same listener again for the same event must not add an entry: 60,000 calls leave 40,000
    // entries, two for each span.
    Doc->AddEventListener(span, "click", &click);
    Doc->AddEventListener(span, "mouseover", &over);
  }
  size_t listeners = 0;
  for (const auto& [element, list] : Doc->EventListeners) listeners += list.size();
  EXPECT_EQ(listeners, size_t(2 * kCount));
  // Looking at a span's own entries costs about 0, 1 and 1 for its three calls, some 40,000 in
  // all, so 80,000 leaves room. Walking the whole document's entries would cost over a billion.
  EXPECT_LE(Doc->ListenerEntriesWalked, 4 * kCount);
  const int64_t added = Doc->ListenerEntriesWalked;
  d->SetInnerHTML(u"");
  // The map itself must be empty, so no element may leave an empty list behind under its key.
  EXPECT_TRUE(Doc->EventListeners.empty());
  EXPECT_LE(Doc->ListenerEntriesWalked - added, 2 * kCount);
}

}  // namespace
}  // namespace ht
