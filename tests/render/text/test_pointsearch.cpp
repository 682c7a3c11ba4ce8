// The line block under a point, as drops, the element search and caret
// placement use it: tag and class filters climb from text to elements,
// boxes are found where they are painted, dragged elements are passed
// over; a sortable drop onto another list's text, and the mouse selection
// inside a transformed box.
#include <gtest/gtest.h>

#include "base/htutils_strings.h"
#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

using namespace HtShift;

class MousePoint : public SelectionPageTest {
 protected:
  void Page(const std::string& Body) { Load(Body, "body{margin:0}"); }
  TElement* El(const char16_t* Name) { return Id(Name); }
  void Press(int32_t X, int32_t Y) { Doc->MouseButton(X, Y, true, ssLeft); }
  void Release(int32_t X, int32_t Y) { Doc->MouseButton(X, Y, false, ssLeft); }
  // The id of the element of the block under the point ("#text" for text,
  // "" for none).
  std::string BlockAt(WStringView Tag, WStringView ClassName, float X, float Y) {
    const THtLineBlock* b = Doc->LineBlockAtPoint(Tag, ClassName, X, Y);
    if (!b || !b->Element) return "";
    if (b->Element->IsTextNode()) return "#text";
    return WideToUtf8(b->Element->GetId());
  }
  TTextElement* TextOf(const char16_t* Id) {
    for (TElement* e = El(Id)->NextElement(); e; e = e->NextElement())
      if (auto* t = dynamic_cast<TTextElement*>(e)) return t;
    return nullptr;
  }
  // The middle of the first block of the text in the element Id.
  TPointF TextMiddle(const char16_t* Id) {
    const TRectF r = TextOf(Id)->LineBlocks.front()->GetRect();
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

TEST_F(MousePoint, FiltersClimbFromTextToTheElement) {
  Page("<div id=d class=outer><p id=p class=k>text here</p></div>");
  const TPointF m = TextMiddle(u"p");
  struct TCase {
    const char16_t* Tag;
    const char16_t* Class;
    const char* Expected;
  };
  const TCase cases[] = {
      {u"", u"", "#text"},     {u"*", u"", "p"},      {u"p", u"", "p"},
      {u"", u"k", "p"},        {u"p", u"k", "p"},     {u"div", u"", "d"},
      {u"", u"outer", "d"},    {u"div", u"k", ""},    {u"span", u"", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(BlockAt(c.Tag, c.Class, m.X, m.Y), c.Expected)
        << WideToUtf8(c.Tag) << " ." << WideToUtf8(c.Class);

  // An element being dragged is never found: the search passes on to
  // what lies under it.
  El(u"p")->SetFlag(nfDragging, true);
  EXPECT_EQ(BlockAt(u"*", u"", m.X, m.Y), "d");
  EXPECT_EQ(BlockAt(u"", u"k", m.X, m.Y), "");
  El(u"p")->SetFlag(nfDragging, false);
}

TEST_F(MousePoint, BoxesAreFoundWhereTheyArePainted) {
  struct TCase {
    const char* Name;
    const char* Style;
  };
  // Each box is painted over (10..60, 10..60); its place in the flow is
  // below the first div, from y 100.
  const TCase cases[] = {
      {"absolute", "position:absolute;left:10px;top:10px;z-index:1"},
      {"fixed", "position:fixed;left:10px;top:10px;z-index:1"},
      {"relative", "position:relative;left:10px;top:-90px;z-index:1"},
      {"transformed", "transform:translate(10px,-90px)"},
  };
  for (const TCase& c : cases) {
    Page("<div id=first style='height:100px'></div><div id=box style='width:50px;height:50px;" +
         std::string(c.Style) + "'></div>");
    EXPECT_EQ(BlockAt(u"", u"", 20, 20), "box") << c.Name;
    EXPECT_EQ(BlockAt(u"*", u"", 40, 55), "box") << c.Name;
    EXPECT_NE(BlockAt(u"", u"", 20, 120), "box") << c.Name;
    EXPECT_EQ(BlockAt(u"", u"", 20, 80), "first") << c.Name;
  }
}

TEST_F(MousePoint, SortableDropOntoAnotherListsText) {
  Page("<div id=a class=sortable style='width:300px'>"
       "<div id=i1 draggable=true style='height:30px'>One</div>"
       "<div id=i2 draggable=true style='height:30px'>Two</div></div>"
       "<div id=b class=sortable style='width:300px'>Label"
       "<div id=j1 draggable=true style='height:30px'>Three</div></div>");
  std::vector<std::pair<TElement*, TPointF>> ends;
  Doc->OnElementDragEnd = [&](TElement* E, TPointF P) { ends.push_back({E, P}); };
  const TPointF label = TextMiddle(u"b");
  const int32_t x = int32_t(label.X), y = int32_t(label.Y);
  Press(10, 10);
  Doc->MouseMove(10, 30, ssLeft);
  Doc->MouseMove(x, y - 10, ssLeft);
  Doc->MouseMove(x, y, ssLeft);
  Release(x, y);

  TElement* item = El(u"i1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetParentElement(), El(u"b"));
  // Every node of the tree has an element parent that lists it.
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
    TElement* parent = e->GetParentElement();
    ASSERT_NE(parent, nullptr);
    EXPECT_FALSE(parent->IsTextNode()) << WideToUtf8(e->GetId());
    bool listed = false;
    for (int32_t i = 0; i < parent->GetCount(); ++i) listed |= parent->GetChildElement(i) == e;
    EXPECT_TRUE(listed) << WideToUtf8(e->GetId());
  }
  EXPECT_EQ(El(u"i2")->GetParentElement(), El(u"a"));
  // The host hears of the drop once, with the dropped element and point.
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].first, item);
  EXPECT_EQ(ends[0].second.X, float(x));
  EXPECT_EQ(ends[0].second.Y, float(y));
}

TEST_F(MousePoint, SelectionInsideATransformedBox) {
  Page("<div style='transform:translate(200px,0)'><p id=p>abcdefghijkl</p></div>");
  TTextElement* text = TextOf(u"p");
  ASSERT_NE(text, nullptr);
  // The painted point just right of the caret before character Index.
  auto at = [&](int32_t Index) {
    TRectF r;
    text->GetCaretRect(Index, r);
    return TPoint{int32_t(r.Left) + 201, int32_t(r.Top) + 5};
  };
  const TPoint start = at(4), end = at(8);
  Press(start.X, start.Y);
  EXPECT_EQ(Doc->Selection.StartElement, text);
  EXPECT_EQ(Doc->Selection.StartOffset, 4);
  Doc->MouseMove(end.X, end.Y, ssLeft);
  EXPECT_EQ(Doc->Selection.EndElement, text);
  EXPECT_EQ(Doc->Selection.EndOffset, 8);
  // Caret placement by the mouse maps the point the same way.
  int32_t offset = 0;
  TElement* e = nullptr;
  Doc->CaretPosAtPoint(float(end.X), float(end.Y), offset, e);
  EXPECT_EQ(e, text);
  EXPECT_EQ(offset, 8);
}

}  // namespace
}  // namespace ht
