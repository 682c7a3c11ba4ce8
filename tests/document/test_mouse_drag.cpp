// Presses and releases (clicks, double clicks, :active), the event queue's
// drain (link clicks, disabled elements, form handlers), dragging and
// dropping with what the drop keeps, resizing by edges and handles, and
// sortable containers.
#include "css/htmlcss_propids.h"
#include "mouse_test_util.h"

namespace ht {
namespace {

using mousetest::MouseTest;
using namespace HtShift;
using Lines = std::vector<std::string>;

class MouseDrag : public MouseTest {};

TEST_F(MouseDrag, ClickSequences) {
  Page(u"<div id=a style='width:100px;height:50px'><div id=b style='width:50px;height:20px'></div></div>");
  Press(10, 10);
  EXPECT_TRUE(El(u"b")->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcActive));
  EXPECT_TRUE(El(u"a")->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcActive));
  // The release goes to the pressed element wherever the mouse is.
  Release(300, 300);
  EXPECT_FALSE(El(u"b")->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcActive));
  const Lines clicks = TakeEvents();
  const Lines expected = {"mouseover:b", "mouseover:a", "mouseover:?", "mouseover:?", "mousedown:b", "mousedown:a",
                          "mousedown:?", "mousedown:?", "mouseup:b", "click:b", "mouseup:a", "click:a",
                          "mouseup:?", "click:?", "mouseup:?", "click:?"};
  EXPECT_EQ(clicks, expected);
  // A double click: "click" then "dblclick", both reported to the host.
  Lines reported;
  Doc->OnElementClick = [&](TElement* E) { reported.push_back(WideToUtf8(E->GetId())); };
  Press(10, 10, ssLeft | ssDouble);
  Release(10, 10, ssLeft | ssDouble);
  Lines dbl;
  for (const std::string& e : TakeEvents())
    if (e.ends_with(":b")) dbl.push_back(e);
  EXPECT_EQ(dbl, (Lines{"mousedown:b", "mouseup:b", "click:b", "dblclick:b"}));
  EXPECT_EQ(reported[0], "b");
  EXPECT_EQ(reported[1], "b");
}

TEST_F(MouseDrag, DrainRules) {
  Page(u"<div id=d disabled style='width:100px;height:20px'></div>"
       u"<div id=f disabled=false style='width:100px;height:20px'></div>"
       u"<a id=l href='#x' style='display:block;width:100px;height:20px'></a>");
  Click(10, 10);
  for (const std::string& e : TakeEvents()) EXPECT_FALSE(e.ends_with(":d")) << e;
  Click(10, 30);
  Lines f = TakeEvents();
  EXPECT_NE(std::find(f.begin(), f.end(), "click:f"), f.end());
  // Events queued after a link's click in the same drain are dropped.
  Click(10, 50);
  Lines l = TakeEvents();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "click:l");
}

TEST_F(MouseDrag, FormHandlersOnlyByRegisteredName) {
  Page(u"<div id=a onclick='FORM.Save' style='width:100px;height:20px'></div>"
       u"<div id=b onclick='form.Quit' style='width:100px;height:20px'></div>");
  int saved = 0;
  TElement* sender = nullptr;
  Doc->GetScriptAdapter()->RegisterHandler("Save", [&](TElement* E) {
    ++saved;
    sender = E;
  });
  Click(10, 10);
  Click(10, 30);  // not registered: nothing runs
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(sender, El(u"a"));
}

TEST_F(MouseDrag, DragKeepsTheMoveInTheInlineStyle) {
  Page(u"<div id=r draggable=true style='position:relative;left:20px;width:50px;height:50px'></div>"
       u"<div id=s draggable=true style='width:50px;height:50px'></div>"
       u"<div id=t draggable=true style='width:50px;height:50px;transform:translate(10px,0)'></div>");
  // A press and a release within 10 px are a click.
  Press(30, 10);
  Doc->MouseMove(40, 10, ssLeft);
  Release(40, 10);
  Lines click = TakeEvents();
  EXPECT_EQ(std::count(click.begin(), click.end(), "click:r"), 1);
  EXPECT_EQ(std::count(click.begin(), click.end(), "dragstart:r"), 0);
  EXPECT_EQ(StyleAttr(u"r").find("left:35px"), std::string::npos);

  // A drag of (15, -5): left 20 + 15 and top auto - 5.
  Press(30, 10);
  Doc->MouseMove(0, 10, ssLeft);  // at X 0: ignored
  EXPECT_FALSE(El(u"r")->HasFlag(nfDragging));
  Doc->MouseMove(41, 10, ssLeft);  // 11 px: the drag starts
  EXPECT_TRUE(El(u"r")->HasFlag(nfDragging));
  Doc->MouseMove(45, 5, ssLeft);
  Release(45, 5);
  EXPECT_NE(StyleAttr(u"r").find("left:35px"), std::string::npos) << StyleAttr(u"r");
  EXPECT_NE(StyleAttr(u"r").find("top:-5px"), std::string::npos) << StyleAttr(u"r");
  Lines drag = TakeEvents();
  EXPECT_EQ(std::count(drag.begin(), drag.end(), "dragstart:r"), 1);
  EXPECT_EQ(std::count(drag.begin(), drag.end(), "dragend:r"), 1);
  EXPECT_GE(std::count_if(drag.begin(), drag.end(), [](const std::string& e) { return e.starts_with("drop:"); }), 1);
  // The element under the dragged one (here the body) was entered and, at
  // the drop, left.
  EXPECT_GE(std::count(drag.begin(), drag.end(), "dragenter:?"), 1);
  EXPECT_GE(std::count(drag.begin(), drag.end(), "dragleave:?"), 1);
  EXPECT_EQ(Doc->Mouse.DragElement, nullptr);
  EXPECT_EQ(Doc->LayoutContext.DragOffsetX, 0);

  // A static element without a transform keeps nothing of the move.
  PaintNow();
  Press(10, 60);
  Doc->MouseMove(40, 70, ssLeft);
  Release(40, 70);
  EXPECT_EQ(StyleAttr(u"s").find("left"), std::string::npos);
  EXPECT_EQ(El(u"s")->GetStyle()->Position, TElementPosition::epStatic);

  // A static element with a translation: a translate without units in the
  // inline sheet; the style attribute is left alone.
  PaintNow();
  Press(20, 110);
  Doc->MouseMove(35, 120, ssLeft);
  Release(35, 120);
  EXPECT_EQ(StyleAttr(u"t").find("translate(25"), std::string::npos);
  Doc->UpdateStyles();
  const TCSSValue* transform = El(u"t")->GetStyle()->FindValue(cssprop::Transform);
  ASSERT_NE(transform, nullptr);
  WString text;
  transform->GetAsText(text);
  EXPECT_NE(WideToUtf8(text).find("25, 10)"), std::string::npos) << WideToUtf8(text);
}

TEST_F(MouseDrag, ResizeByTheRightEdgeCommitsTheWidth) {
  Page(u"<div id=r style='resize:horizontal;overflow:auto;width:100px;height:40px;color:red'></div>"
       u"<div id=b style='resize:both;overflow:auto;box-sizing:border-box;padding:0 10px;width:100px;height:40px'>"
       u"</div>");
  int ended = 0;
  Doc->OnElementResizeEnd = [&](TElement*) { ++ended; };
  Doc->MouseMove(97, 20, 0);  // hit testing finds the edge
  ASSERT_EQ(Doc->ActiveElement, El(u"r"));
  Press(97, 20);
  EXPECT_TRUE(El(u"r")->HasFlag(nfResizingWidth));
  EXPECT_FALSE(El(u"r")->HasFlag(nfResizingHeight));
  EXPECT_EQ(Doc->Mouse.ResizeHandle, 5);
  Doc->MouseMove(150, 25, ssLeft);
  EXPECT_EQ(El(u"r")->GetResizeWidth(), 150);
  EXPECT_EQ(Doc->Mouse.Cursor, HtCursor::crSizeWE);
  Release(150, 25);
  EXPECT_EQ(ended, 1);
  EXPECT_NE(StyleAttr(u"r").find("width:150px"), std::string::npos) << StyleAttr(u"r");
  EXPECT_NE(StyleAttr(u"r").find("height:40px"), std::string::npos) << StyleAttr(u"r");
  EXPECT_NE(StyleAttr(u"r").find("color"), std::string::npos) << StyleAttr(u"r");
  EXPECT_EQ(Doc->ActiveElement, nullptr);
  EXPECT_FALSE(El(u"r")->HasFlag(nfResizingWidth));

  // Border-box: the paddings are added back, so the content keeps the width
  // shown while resizing. The corner starts both sizes.
  PaintNow();
  Doc->MouseMove(98, 78, 0);
  ASSERT_EQ(Doc->ActiveElement, El(u"b"));
  Press(98, 78);
  EXPECT_EQ(Doc->Mouse.ResizeHandle, 8);
  Doc->MouseMove(130, 90, ssLeft);
  Release(130, 90);
  const int32_t w = 130 - 20;  // pointer minus the paddings, then the paddings back
  EXPECT_NE(StyleAttr(u"b").find("width:" + std::to_string(w + 20) + "px"), std::string::npos) << StyleAttr(u"b");
  EXPECT_NE(StyleAttr(u"b").find("height:50px"), std::string::npos) << StyleAttr(u"b");
}

TEST_F(MouseDrag, EditFrameHandles) {
  Page(u"<div id=v style='resize:vertical;overflow:auto;width:100px;height:60px'></div>");
  TElement* v = El(u"v");
  v->SetFlag(nfEditFrame, true);
  // A handle under the mouse: its cursor, and the press on a corner starts
  // only the height, as resize allows.
  Doc->MouseMove(100 - 2, 60 - 2, 0);
  EXPECT_EQ(Doc->ActiveElement, v);
  EXPECT_EQ(Doc->Mouse.Cursor, HtCursor::crSizeNWSE);
  Press(100 - 2, 60 - 2);
  EXPECT_EQ(Doc->Mouse.ResizeHandle, 8);
  EXPECT_TRUE(v->HasFlag(nfResizingHeight));
  EXPECT_FALSE(v->HasFlag(nfResizingWidth));
  Release(100 - 2, 60 - 2);

  // Dragging the middle left handle grows the width as the pointer moves left.
  PaintNow();
  v->Style->SetPseudoClassState(TCSSPseudoClass::pcActive, false);
  Doc->ActiveElement = v;
  Doc->Mouse.ResizeHandle = 4;
  v->SetFlag(nfResizingWidth, true);
  v->MouseResize(10, 50, ssLeft);
  const int32_t w1 = v->GetResizeWidth();
  v->MouseResize(0, 50, ssLeft);
  EXPECT_EQ(v->GetResizeWidth(), w1 + 10);
  v->EndResize();
  Doc->ActiveElement = nullptr;
}

TEST_F(MouseDrag, ResizeHandlesOfABox) {
  const TRectF r{100, 100, 200, 160};
  struct TCase {
    int32_t X, Y;
    uint8_t Handle;
  } cases[] = {{100, 100, 1}, {96, 108, 1}, {150, 96, 2}, {204, 100, 3}, {100, 130, 4}, {205, 130, 0},
               {204, 130, 5}, {100, 160, 6}, {150, 164, 7}, {200, 160, 8}, {150, 130, 0}, {95, 100, 0}};
  for (const TCase& c : cases) EXPECT_EQ(ResizeHandleAt(r, c.X, c.Y), c.Handle) << c.X << "," << c.Y;
  EXPECT_EQ(ResizeHandleCursor(1), HtCursor::crSizeNWSE);
  EXPECT_EQ(ResizeHandleCursor(3), HtCursor::crSizeNESW);
  EXPECT_EQ(ResizeHandleCursor(7), HtCursor::crSizeNS);
  EXPECT_EQ(ResizeHandleCursor(4), HtCursor::crSizeWE);
  EXPECT_EQ(ResizeHandleCursor(0), HtCursor::crDefault);
}

TEST_F(MouseDrag, SortableReorderSlides) {
  Page(u"<div id=list class=sortable style='width:300px'>"
       u"<div id=i1 draggable=true style='width:300px;height:30px'></div>"
       u"<div id=i2 draggable=true style='width:300px;height:30px'></div>"
       u"<div id=i3 draggable=true style='width:300px;height:30px'></div></div>",
       u"#list div{transition:top 200ms}");
  // Drag the first item down onto the third: it goes in before it.
  Press(10, 10);
  Doc->MouseMove(10, 40, ssLeft);
  Doc->MouseMove(10, 75, ssLeft);
  Release(10, 75);
  TElement* list = El(u"list");
  Lines order;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (TElement* c = list->GetChildElement(i); c && !c->IsTextNode()) order.push_back(WideToUtf8(c->GetId()));
  EXPECT_EQ(order, (Lines{"i2", "i1", "i3"}));
  // The siblings slide from their old places: their top transitions run.
  std::lock_guard<std::recursive_mutex> lock(Doc->TransitionLock);
  EXPECT_FALSE(Doc->Transitions.empty());
}

}  // namespace
}  // namespace ht
