// The real scroll bars of overflow boxes: placed over the box's padding
// edges in the viewport, following page scrolls and zoom, synchronised with
// the box both ways, and created and removed with the boxes.
#include <QScrollBar>
#include <QStyle>

#include "panel_test_util.h"
#include "tests/platform/image_compare.h"
#include "viewer/htmlpanel_scrollbars.h"

namespace ht::test {
namespace {

class PanelScrollBoxes : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Panel->SetPixelsPerInch(96);
    Adapter.RegisterHandler("Scrolled", [this](TElement*) { ++ScrollEvents; });
    Panel->ScriptAdapter = &Adapter;
  }
  void TearDown() override {
    Panel.reset();
    PanelFixture::TearDown();
  }
  // A box at (20, 30) with a 2 px border (the body's margin is 8 px): its
  // content box spans (22, 32) - (222, 132) and holds 400 px of content;
  // the bars take strips beside it; the page below is tall enough to
  // scroll.
  static std::string Page(const std::string& BoxStyle = "overflow: auto") {
    return "<html><head><style>"
           "#box { margin: 0 0 0 12px; width: 200px; height: 100px; border: 2px solid #333; " + BoxStyle + " }"
           ".none { display: none }"
           "</style></head><body><div style=\"height: 22px\"></div><div id=\"box\" onscroll=\"form.Scrolled\">"
           "<div style=\"height: 400px; background: #9cf\">content</div></div>"
           "<div style=\"height: 1500px\"></div></body></html>";
  }
  // Restyles and lays out after a change of the tree or its attributes.
  void Refresh() {
    Panel->Document->UpdateStyles();
    Panel->Document->NeedRelayout = true;
    Panel->InvalidatePanel();
    Settle();
  }
  TElement* Box() { return Panel->Document->GetElementById(Panel->Document.get(), u"box"); }
  THtPanelScrollBox* BoxData() { return dynamic_cast<THtPanelScrollBox*>(Box()->GetOverflowData()); }
  int BarWidth() { return Panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Panel.get()); }
  // The scroll bars shown in the viewport, other than the area's own.
  QList<QScrollBar*> ShownControls() {
    QList<QScrollBar*> shown;
    for (QScrollBar* bar : View()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
      if (bar->isVisible()) shown.push_back(bar);
    return shown;
  }

  THtScriptAdapter Adapter;
  int ScrollEvents = 0;
};

TEST_F(PanelScrollBoxes, ControlsSitOnThePaddingEdgesAndFollowPageScrollAndZoom) {
  Load(Page());
  THtPanelScrollBox* data = BoxData();
  ASSERT_TRUE(data);
  QScrollBar* v = data->VertControl();
  const int w = BarWidth();
  EXPECT_EQ(data->VertBarWidth, w);
  EXPECT_EQ(v->parentWidget(), View());
  ASSERT_TRUE(v->isVisible());
  EXPECT_FALSE(data->HorzControl()->isVisible());
  EXPECT_EQ(v->geometry(), QRect(222, 32, w, 100));
  // The range is the content less the page: 400 - 100.
  EXPECT_EQ(v->maximum(), 300);
  EXPECT_EQ(v->pageStep(), 100);

  Panel->ScrollVertically(40);
  Settle();
  EXPECT_EQ(v->geometry(), QRect(222, 32 - 40, w, 100));

  Panel->ScrollVertically(-40);
  Panel->SetScale(200);
  Settle();
  ASSERT_EQ(Panel->ScrollPosY, 0);
  EXPECT_EQ(v->geometry(), QRect(444, 64, 2 * w, 200));
  // A scroll box inside the page scrolled under the top edge still moves.
  Panel->ScrollVertically(50);
  Settle();
  EXPECT_EQ(v->geometry(), QRect(444, 14, 2 * w, 200));
}

// Scrolling a zoomed page moves the picture by exactly the scroll: the
// painted view equals a panel that scrolled first and zoomed after to the
// same position, and the box and its bar move together.
TEST_F(PanelScrollBoxes, ScrollingAZoomedPageMovesThePictureByTheScroll) {
  struct Case {
    int32_t Scale, Before, By;  // the panel scrolls Before, zooms, then scrolls By
  };
  const Case cases[] = {{100, 0, 20}, {125, 0, 20}, {125, 8, 20}, {150, 0, 30}, {200, 0, 50}};
  // The first row of the box's content colour in column X, or -1.
  auto contentTop = [](const QImage& Picture, int X) {
    for (int y = 0; y < Picture.height(); ++y)
      if (Picture.pixel(X, y) == qRgb(0x99, 0xcc, 0xff)) return y;
    return -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.Scale) + ", scrolled " + std::to_string(c.Before) + " then by " +
                 std::to_string(c.By));
    const double z = c.Scale / 100.0;
    Load(Page());
    Panel->ScrollVertically(c.Before);
    Panel->SetScale(c.Scale);
    Settle();
    const int32_t start = Panel->ScrollPosY;
    const QImage zoomed = View()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    Panel->ScrollVertically(c.By);
    Settle();
    const int32_t at = Panel->ScrollPosY;
    ASSERT_EQ(at, start + c.By);
    EXPECT_EQ(Panel->verticalScrollBar()->value(), at);
    EXPECT_FLOAT_EQ(Panel->Document->GetScrollTop(), float(at / z));
    const QImage scrolled = View()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The box's content (CSS top 32) sits where the scroll puts it, and
    // moved by exactly the scroll.
    const int top = int(RoundEven(32 * z)) - at;
    EXPECT_EQ(contentTop(scrolled, 200), top);
    EXPECT_EQ(contentTop(zoomed, 200) - contentTop(scrolled, 200), c.By);
    // The box's bar stays beside the box.
    QScrollBar* v = BoxData()->VertControl();
    ASSERT_TRUE(v->isVisible());
    EXPECT_EQ(v->geometry().top(), top);
    // A full repaint gives the same picture.
    Panel->InvalidatePanel();
    Settle();
    ExpectSamePicture(View()->grab().toImage().convertToFormat(QImage::Format_ARGB32), scrolled,
                      "zoom_scroll_repainted.png");

    // A fresh panel that scrolls to the same place before it zooms.
    TearDown();
    SetUp();
    Load(Page());
    Panel->ScrollVertically(int32_t(RoundEven(at / z)));
    Panel->SetScale(c.Scale);
    Settle();
    ASSERT_EQ(Panel->ScrollPosY, at);
    ExpectSamePicture(View()->grab().toImage().convertToFormat(QImage::Format_ARGB32), scrolled,
                      "zoom_scroll_fresh_" + std::to_string(c.Scale) + ".png");
    TearDown();
    SetUp();
  }
}

TEST_F(PanelScrollBoxes, BothBarsShareTheCornerWhenBothAreNeeded) {
  Load(Page("overflow: scroll"));
  THtPanelScrollBox* data = BoxData();
  ASSERT_TRUE(data);
  const int w = BarWidth();
  ASSERT_TRUE(data->HorzControl()->isVisible());
  ASSERT_TRUE(data->VertControl()->isVisible());
  EXPECT_EQ(data->VertControl()->geometry(), QRect(222, 32, w, 100));
  EXPECT_EQ(data->HorzControl()->geometry(), QRect(22, 132, 200, w));
}

TEST_F(PanelScrollBoxes, MovingTheControlScrollsTheBoxAndTheWheelMovesTheControl) {
  Load(Page());
  THtPanelScrollBox* data = BoxData();
  ASSERT_TRUE(data);
  QScrollBar* v = data->VertControl();

  // The user drags the control: the box scrolls, repaints and hears "scroll".
  v->setSliderDown(true);
  v->setSliderPosition(120);
  v->setSliderDown(false);
  EXPECT_EQ(Box()->GetScrollTop(), 120);
  EXPECT_EQ(ScrollEvents, 1);
  // A click below the handle pages down.
  v->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Box()->GetScrollTop(), 220);
  EXPECT_EQ(ScrollEvents, 2);

  // The wheel over the box scrolls it by a tenth of the delta; the control
  // follows without reporting a change of its own.
  const int before = ScrollEvents;
  Panel->Document->MouseWheel(0, 120, {100, 80});
  EXPECT_EQ(Box()->GetScrollTop(), 208);
  EXPECT_EQ(v->value(), 208);
  // A script sets the position beyond the end: both stop at the end.
  Box()->SetScrollTop(1000);
  EXPECT_EQ(Box()->GetScrollTop(), 300);
  EXPECT_EQ(v->value(), 300);
  EXPECT_EQ(ScrollEvents, before);
  // A relayout keeps the position.
  Panel->AdjustDocumentSize(true);
  EXPECT_EQ(v->value(), 300);
  EXPECT_EQ(Box()->GetScrollTop(), 300);
}

TEST_F(PanelScrollBoxes, ControlsComeAndGoWithTheBoxes) {
  Load(Page("overflow: visible"));
  EXPECT_FALSE(BoxData());
  EXPECT_TRUE(ShownControls().empty());

  // A box that starts to scroll on relayout gets its control.
  Box()->SetAttribute(u"style", u"overflow: auto");
  Refresh();
  ASSERT_TRUE(BoxData());
  EXPECT_EQ(ShownControls().size(), 1);

  // Hidden with the box, back with it; a box that stops scrolling hides it.
  Box()->SetAttribute(u"class", u"none");
  Refresh();
  EXPECT_TRUE(ShownControls().empty());
  Box()->SetAttribute(u"class", u"shown");
  Refresh();
  EXPECT_EQ(ShownControls().size(), 1);
  Box()->SetAttribute(u"style", u"overflow: visible");
  Refresh();
  EXPECT_TRUE(ShownControls().empty());
  Box()->SetAttribute(u"style", u"overflow: auto");
  Refresh();
  EXPECT_EQ(ShownControls().size(), 1);

  // Removing the element removes its controls; so does a new document.
  TElement* box = Box();
  box->GetParentElement()->RemoveChild(box);
  Refresh();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Panel->ScrollBoxes()->Boxes.empty());
  EXPECT_TRUE(View()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly).empty());
  Load(Page());
  EXPECT_EQ(Panel->ScrollBoxes()->Boxes.size(), 1u);
  Load("<p>no boxes</p>");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Panel->ScrollBoxes()->Boxes.empty());
  EXPECT_TRUE(View()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly).empty());
}

TEST_F(PanelScrollBoxes, AHandlerThatRemovesTheBoxWhileItsControlMovesIsSafe) {
  Adapter.RegisterHandler("Remove", [](TElement* E) { E->GetParentElement()->RemoveChild(E); });
  Load(Page());
  Box()->SetAttribute(u"onscroll", u"form.Remove");
  QPointer<QScrollBar> v = BoxData()->VertControl();
  v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_FALSE(Box());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(v);
}

TEST_F(PanelScrollBoxes, AnAncestorThatClipsCutsTheControlsOfANestedBox) {
  Load("<html><body style=\"margin: 0\"><div style=\"height: 60px; overflow: hidden\">"
       "<div id=\"box\" style=\"height: 100px; width: 150px; overflow: auto\">"
       "<div style=\"height: 300px\"></div></div></div></body></html>");
  QScrollBar* v = BoxData()->VertControl();
  ASSERT_TRUE(v->isVisible());
  EXPECT_EQ(v->geometry().height(), 100);
  EXPECT_EQ(v->mask().boundingRect(), QRect(0, 0, v->width(), 60));
}

TEST_F(PanelScrollBoxes, PictureOfScrolledBoxesWithTheirBarsZoomed) {
  Panel->resize(480, 320);
  Load("<html><head><style>"
       ".box { border: 2px solid #073b4c; background: #eef1f6; margin: 8px; padding: 4px }"
       "#a { height: 90px; width: 220px; overflow: auto }"
       "#b { height: 70px; width: 180px; overflow: scroll; white-space: nowrap }"
       ".tile { height: 30px; margin: 4px 0; background: #118ab2 } .tile:nth-child(even) { background: #06d6a0 }"
       "</style></head><body>"
       "<div id=\"a\" class=\"box\"><div class=\"tile\"></div><div class=\"tile\"></div>"
       "<div class=\"tile\"></div><div class=\"tile\"></div><div class=\"tile\"></div></div>"
       "<div id=\"b\" class=\"box\">A line much wider than its box, scrolled sideways by its own bar."
       "<div class=\"tile\" style=\"width: 400px\"></div></div>"
       "<div style=\"height: 600px\"></div></body></html>");
  Panel->Document->GetElementById(Panel->Document.get(), u"a")->SetScrollTop(40);
  Panel->Document->GetElementById(Panel->Document.get(), u"b")->SetScrollLeft(60);
  Panel->SetScale(125);
  Settle();
  ExpectGolden(View()->grab().toImage().convertToFormat(QImage::Format_ARGB32), "panel_scrollboxes.png");
}

}  // namespace
}  // namespace ht::test
