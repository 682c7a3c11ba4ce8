// Hovering and clicking links, in-page "#" links, tool tips, and context-menu
// items written in the markup.
#include <QAction>
#include <QMenu>
#include <QScrollBar>

#include "panel_test_util.h"

namespace ht::test {
namespace {

using PanelInput = PanelFixture;

// A viewport point over Element, found by the document's own mouse hit
// testing over a grid of the view (the mouse leaves the view afterwards).
QPoint PointOf(THtPanel& P, TElement* Element) {
  // A null point means nothing found yet, and a hit ends both loops. The grid starts at 2, so a
  // hit is never (0, 0), which Qt also counts as null. With steps of 3 pixels, a thinner element
  // can slip between the samples.
  QPoint found;
  for (int y = 2; y < P.viewport()->height() && found.isNull(); y += 3)
    for (int x = 2; x < P.viewport()->width() && found.isNull(); x += 3) {
      P.Document->MouseMove(x, y, 0);
      // Only the element itself counts; a point whose target is one of its children does not
      // match.
      if (P.Document->Mouse.Event.Target == Element) found = {x, y};
    }
  P.Document->MouseMove(-1000, -1000, 0);
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with the
  // point (0, 0).
  if (found.isNull()) ADD_FAILURE() << "element not in view";
  return found;
}

// A mouse move without buttons to the viewport point P.
void MoveTo(QWidget* W, QPoint P) {
  // The event is sent straight to the widget and is handled before the call returns, without
  // moving the real cursor.
  QMouseEvent move(QEvent::MouseMove, QPointF(P), W->mapToGlobal(QPointF(P)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(W, &move);
}

TElement* ById(THtPanel& P, const char16_t* Id) { return P.Document->GetElementById(P.Document.get(), Id); }

TEST_F(PanelInput, HoveringALinkShowsTheHandCursorTheTitleAndTellsTheHost) {
  Load("<p>Go <a id=\"go\" href=\"#target\" title=\"Jump down\">there</a> now</p><p id=\"plain\">plain text</p>");
  // Both points are found before the callbacks are set, because PointOf sweeps the mouse across
  // the page and could otherwise add its own entries to the log.
  const QPoint link = PointOf(*Panel, ById(*Panel, u"go")), plain = PointOf(*Panel, ById(*Panel, u"plain"));
  std::vector<std::string> log;
  Panel->OnURLEnter = [&](TElement* E) { log.push_back("enter " + WideToUtf8(WString(WStringView(E->GetId())))); };
  Panel->OnURLExit = [&](TElement* E) { log.push_back("exit " + WideToUtf8(WString(WStringView(E->GetId())))); };
  MoveTo(View(), link);
  Settle();
  EXPECT_EQ(View()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Panel->HintText, "Jump down");
  MoveTo(View(), plain);
  Settle();
  EXPECT_NE(View()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(Panel->HintText.isEmpty());
  // Comparing the whole log also proves that each callback ran once and that the plain paragraph
  // reported no enter.
  EXPECT_EQ(log, (std::vector<std::string>{"enter go", "exit go"}));
}

TEST_F(PanelInput, ClickingAnInPageLinkScrollsTheTargetTenPixelsBelowTheTop) {
  std::string html = "<p><a id=\"go\" href=\"#p40\">to forty</a> <a id=\"nowhere\" href=\"#none\">nowhere</a></p>";
  Load(html + TallPage().substr(12));
  // The links' markup has no p40, so it must come from the tall page. The assert stops the test
  // before ElementRect is given a null element.
  TElement* target = ById(*Panel, u"p40");
  ASSERT_TRUE(target);
  QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, PointOf(*Panel, ById(*Panel, u"go")));
  Settle();
  // A top of 1234.6 is cut to 1234 and gives 1224; the tolerance of 1 then accepts 1223 to 1225,
  // whichever way the panel rounds.
  const int32_t expected = int32_t(THtPanel::ElementRect(target).Top) - 10;
  EXPECT_NEAR(Panel->ScrollPosY, expected, 1);
  // A link to no element does nothing.
  Panel->ScrollVertically(-Panel->ScrollPosY);
  // The link sits at the start of the page, so PointOf can find it only after the scroll back to
  // the top.
  QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, PointOf(*Panel, ById(*Panel, u"nowhere")));
  EXPECT_EQ(Panel->ScrollPosY, 0);
}

TEST_F(PanelInput, LinkClicksGoToTheHostAndCtrlClickLinksNeedCtrl) {
  Load("<p><a id=\"go\" href=\"#p30\">to thirty</a></p>" + TallPage().substr(12));
  Panel->CtrlClickLinks = true;
  std::vector<std::string> clicks;
  Panel->OnElementClickEx = [&](TElement* E, Qt::MouseButton B, uint32_t) {
    clicks.push_back(WideToUtf8(WString(WStringView(E->Tag))) + (B == Qt::RightButton ? " right" : " left"));
  };
  // This point is reused for all three clicks, which works only while the page is back at position
  // 0 before each of them.
  const QPoint link = PointOf(*Panel, ById(*Panel, u"go"));
  QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, link);
  EXPECT_EQ(Panel->ScrollPosY, 0);
  QTest::mouseClick(View(), Qt::LeftButton, Qt::ControlModifier, link);
  EXPECT_GT(Panel->ScrollPosY, 0);
  Panel->ScrollVertically(-Panel->ScrollPosY);
  // With the host's link handler the in-page link is not followed.
  int urlClicks = 0;
  Panel->OnUrlClick = [&](TElement*) { ++urlClicks; };
  QTest::mouseClick(View(), Qt::LeftButton, Qt::ControlModifier, link);
  EXPECT_EQ(urlClicks, 1);
  EXPECT_EQ(Panel->ScrollPosY, 0);
  ASSERT_FALSE(clicks.empty());
  // Only the first report is checked, so the test does not fix how many of the three clicks are
  // reported.
  EXPECT_EQ(clicks.front(), "a left");
}

TEST_F(PanelInput, PopupMenuItemsComeFromTheNearestMarkupAndRunOnlyRegisteredHandlers) {
  THtScriptAdapter adapter;
  std::vector<std::string> ran;
  // The handler is registered without the "form." prefix that the markup uses. Its sender is the
  // element under the popup point, here the span, not the menu item or the div.
  adapter.RegisterHandler("Greet", [&](TElement* Sender) {
    ran.push_back("Greet " + WideToUtf8(WString(WStringView(Sender->Tag))));
  });
  Panel->ScriptAdapter = &adapter;
  Load("<div id=\"menu\"><popup-menu><item caption=\"Greet\" name=\"GreetItem\" onclick=\"form.Greet\"></item>"
       "<item caption=\"-\"></item><item caption=\"Other\" onclick=\"form.NotRegistered\"></item></popup-menu>"
       "<p>inside <span id=\"s\">the span</span></p></div><p id=\"out\">outside</p>");
  QMenu* menu = Panel->PopupMenu();
  menu->addAction("Host one");
  menu->addAction("Host two");
  Panel->PopupMenuPopup(PointOf(*Panel, ById(*Panel, u"s")));
  ASSERT_TRUE(Panel->PopupElement);
  // The popup element is the innermost one hit, although the menu markup belongs to the div two
  // levels above it.
  EXPECT_EQ(WStringView(Panel->PopupElement->GetId()), u"s");
  // The list holds plain pointers to the menu's actions. The markup items are gone after the next
  // popup, so they must be triggered before it.
  QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 6);  // two host items, a separator, three markup items
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), "Greet");
  EXPECT_EQ(items[3]->objectName(), "GreetItem");
  EXPECT_TRUE(items[4]->isSeparator());
  items[3]->trigger();
  items[5]->trigger();  // an unregistered handler runs nothing
  EXPECT_EQ(ran, (std::vector<std::string>{"Greet span"}));
  // Over an element without markup only the host's items stay.
  Panel->PopupMenuPopup(PointOf(*Panel, ById(*Panel, u"out")));
  EXPECT_EQ(menu->actions().size(), 2);
  // The adapter is local to this test while the panel belongs to the fixture, so the panel must
  // let go of it before the adapter is destroyed.
  Panel->ScriptAdapter = nullptr;
  Panel->SetHTML(u"");
}

TEST_F(PanelInput, TouchScrollFollowsTheMouseAndTheWheelCancelsTheClick) {
  Load(TallPage());
  int clicks = 0;
  Panel->OnElementClick = [&](TElement*) { ++clicks; };
  QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
  QTest::mouseMove(View(), QPoint(100, 150));
  // This move is built by hand so that it states the left button as held, which makes it part of
  // the drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 120), View()->mapToGlobal(QPointF(100, 120)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View(), &move);
  // The distance counts from the press: 200 - 120 = 80. Dragging up moves the page down.
  EXPECT_EQ(Panel->ScrollPosY, 80);
  QWheelEvent wheel(QPointF(100, 120), View()->mapToGlobal(QPointF(100, 120)), QPoint(), QPoint(0, -120),
                    Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(View(), &wheel);
  // The release follows both a drag and a wheel turn, so it must not count as a click.
  QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 120));
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace ht::test
