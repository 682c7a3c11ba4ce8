// Floating hints: hovering an element with a "floathint" shows its HTML in
// the panel's floating window beside the mouse; leaving the element, the
// view, or reloading the document hides it. The window's clock and cursor
// are the test's.
#include <QMouseEvent>

#include <optional>

#include "panel_test_util.h"
#include "viewer/htfloatwindow.h"

namespace ht::test {
namespace {

class PanelFloatHint : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    THtFloatWindow& f = *Panel->FloatHint;
    f.PixelsPerInch = 96;
    f.Clock = [this] { return Now; };
    f.CursorPos = [this] { return Cursor; };
    Load(
        "<p><span id=\"tip\" floathint=\"&lt;b&gt;Float text&lt;/b&gt;\">hover me</span></p>"
        "<p id=\"plain\">plain text</p>"
        "<p><span id=\"other\" floathint=\"Second\">other one</span> "
        "<span id=\"titled\" title=\"A title\">titled</span></p>");
  }
  TElement* ById(const char16_t* Id) { return Panel->Document->GetElementById(Panel->Document.get(), Id); }
  // A viewport point over Element, found by the document's own hit testing
  // over a grid of the view; the mouse then leaves and any hint the search
  // showed is gone.
  QPoint Middle(const char16_t* Id) {
    TElement* e = ById(Id);
    QPoint found;
    for (int y = 2; y < View()->height() && found.isNull(); y += 3)
      for (int x = 2; x < View()->width() && found.isNull(); x += 3) {
        Panel->Document->MouseMove(x, y, 0);
        if (e && Panel->Document->Mouse.Event.Target == e) found = {x, y};
      }
    Panel->Document->MouseMove(-1000, -1000, 0);
    Float().Hide(true);
    if (found.isNull()) ADD_FAILURE() << "element not in view";
    return found;
  }
  // Moves the mouse without buttons to the viewport point P; the cursor
  // is at ScreenCursor (default: that point on the screen).
  void HoverTo(QPoint P, std::optional<QPoint> ScreenCursor = std::nullopt) {
    Cursor = ScreenCursor ? *ScreenCursor : View()->mapToGlobal(P);
    QMouseEvent move(QEvent::MouseMove, QPointF(P), View()->mapToGlobal(QPointF(P)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(View(), &move);
    Settle();
  }
  THtFloatWindow& Float() { return *Panel->FloatHint; }

  QPoint Cursor{-5000, -5000};
  static constexpr QPoint kFarAway{-5000, -5000};
};

TEST_F(PanelFloatHint, HoverShowsTheHtmlBesideTheMouseAndLeavingHidesIt) {
  const QPoint tip = Middle(u"tip"), plain = Middle(u"plain"), other = Middle(u"other");
  HoverTo(tip);
  ASSERT_EQ(Float().State, 2);
  ASSERT_NE(Float().Form(), nullptr);
  EXPECT_TRUE(Float().Form()->isVisible());
  EXPECT_EQ(Float().Form()->geometry().topLeft(), View()->mapToGlobal(tip));
  ASSERT_NE(Float().Panel(), nullptr);
  EXPECT_EQ(Float().Panel()->GetHTML(), u"<b>Float text</b>");
  EXPECT_EQ(Float().LayoutWidth, 200);
  EXPECT_EQ(Panel->GetFloatHintElement(), ById(u"tip"));

  // Moving within the element keeps the same window.
  THtFloatForm* form = Float().Form();
  HoverTo(tip + QPoint(2, 0));
  EXPECT_EQ(Float().Form(), form);
  EXPECT_EQ(Float().State, 2);

  // Straight onto another hinted element: its text replaces the first.
  HoverTo(other);
  EXPECT_EQ(Float().State, 2);
  EXPECT_EQ(Float().Form()->geometry().topLeft(), View()->mapToGlobal(other));
  EXPECT_EQ(Float().Panel()->GetHTML(), u"Second");
  EXPECT_EQ(Panel->GetFloatHintElement(), ById(u"other"));

  // Leaving with the mouse away from the window: the delayed hide starts
  // and the show timer ends it.
  HoverTo(plain, kFarAway);
  EXPECT_EQ(Panel->GetFloatHintElement(), nullptr);
  EXPECT_EQ(Float().State, 3);
  EXPECT_FALSE(Float().IsVisible());
  Float().ShowTimer();
  EXPECT_EQ(Float().State, 0);
  EXPECT_FALSE(Float().Form()->isVisible());
}

TEST_F(PanelFloatHint, TheMouseNearTheWindowKeepsItUntilItMovesAway) {
  const QPoint tip = Middle(u"tip"), plain = Middle(u"plain");
  HoverTo(tip);
  ASSERT_EQ(Float().State, 2);
  // The element is left towards the window (the cursor is inside it): the
  // window stays so that it can be reached.
  const QPoint inside = Float().Form()->geometry().center();
  HoverTo(plain, inside);
  EXPECT_EQ(Panel->GetFloatHintElement(), nullptr);
  EXPECT_EQ(Float().State, 2);
  // A later move over the panel far from the window hides the unowned hint.
  HoverTo(plain + QPoint(3, 0), kFarAway);
  EXPECT_EQ(Float().State, 3);
  Float().ShowTimer();
  EXPECT_EQ(Float().State, 0);

  // Entering the element again shows it again.
  HoverTo(tip);
  EXPECT_EQ(Float().State, 2);
  EXPECT_TRUE(Float().Form()->isVisible());
  // The mouse leaving the view hides it too.
  Cursor = kFarAway;
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(View(), &leave);
  EXPECT_EQ(Panel->GetFloatHintElement(), nullptr);
  EXPECT_EQ(Float().State, 3);
}

TEST_F(PanelFloatHint, ATitleIsATooltipNotAFloatingHint) {
  HoverTo(Middle(u"titled"));
  EXPECT_EQ(Panel->HintText, "A title");
  EXPECT_EQ(Panel->GetFloatHintElement(), ById(u"titled"));
  EXPECT_EQ(Float().State, 0);
  HoverTo(Middle(u"plain"), kFarAway);
  EXPECT_TRUE(Panel->HintText.isEmpty());
  EXPECT_EQ(Panel->GetFloatHintElement(), nullptr);
}

TEST_F(PanelFloatHint, AReloadWhileShownHidesItAndForgetsTheElement) {
  const QPoint tip = Middle(u"tip");
  HoverTo(tip);
  ASSERT_EQ(Float().State, 2);
  // Even with the mouse over the window, the hint of a freed element goes.
  Cursor = Float().Form()->geometry().center();
  Panel->LoadFromString(u"<p id=\"fresh\">A new page without hints</p>");
  Settle();
  EXPECT_EQ(Panel->GetFloatHintElement(), nullptr);
  EXPECT_EQ(Float().State, 0);
  EXPECT_FALSE(Float().Form()->isVisible());
  // Hovering and leaving the new page touches nothing of the old one.
  HoverTo(tip, kFarAway);
  HoverTo(QPoint(5, 250), kFarAway);
  EXPECT_EQ(Float().State, 0);

  // A hint shown when the panel is destroyed is freed with it.
  Load("<p><span id=\"tip\" floathint=\"Last\">hover me</span></p>");
  HoverTo(Middle(u"tip"));
  EXPECT_EQ(Float().State, 2);
  Panel.reset();
}

}  // namespace
}  // namespace ht::test
