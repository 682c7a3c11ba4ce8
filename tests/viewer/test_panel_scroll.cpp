// Loading, scrolling by wheel, keys and scroll bar, and zoom.
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <fstream>

#include "panel_test_util.h"

namespace ht::test {
namespace {

using PanelScroll = PanelFixture;

// Sends one wheel turn at a fixed point of the widget. Only the angle delta is filled in, in Qt's
// units where 120 is one notch of a common mouse wheel; a negative delta scrolls down or, with
// Ctrl, zooms out.
void Wheel(QWidget* W, int Delta, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  const QPointF at(50, 50);
  QWheelEvent e(at, W->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(W, &e);
}

TEST_F(PanelScroll, LoadsFilesAndKeepsThePreviousDocumentWhenAFileCannotBeRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/page.htm";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the panel reads it.
  std::ofstream(file) << "<html><head><title>Fixture</title></head><body><p>Hello from a file</p></body></html>";
  Panel->LoadFromFile(file);
  ASSERT_TRUE(Panel->Document);
  EXPECT_EQ(Panel->CurrentFile, file);
  EXPECT_EQ(Panel->Document->Title, u"Fixture");
  EXPECT_EQ(Panel->GetHTML().find(u"Hello from a file") != WString::npos, true);
  // Kept only to compare addresses: a failed load must leave the same document object in place,
  // not an equal copy.
  THtDocument* before = Panel->Document.get();
  EXPECT_THROW(Panel->LoadFromFile(dir.path().toStdString() + "/missing.htm"), EHtException);
  EXPECT_EQ(Panel->Document.get(), before);
  // The name stays that of the document still shown.
  EXPECT_EQ(Panel->CurrentFile, file);
  // A web address that cannot be reached fails clearly and keeps the document.
  EXPECT_THROW(Panel->LoadFromFile("https://127.0.0.1:1/"), EHtException);
  EXPECT_EQ(Panel->Document.get(), before);
}

TEST_F(PanelScroll, WheelScrollsSmoothlyAndASecondTurnExtendsTheTarget) {
  Load(TallPage());
  ASSERT_GT(Panel->GetDocumentHeight(), 1000);
  Wheel(View(), -120);
  EXPECT_TRUE(Panel->ScrollAnimating);
  EXPECT_EQ(Panel->ScrollTarget.y(), 120);
  Step(50);
  const int32_t midway = Panel->ScrollPosY;
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 120);
  Wheel(View(), -120);  // extends the target without a jump
  // The second turn adds to the pending target, 120 + 120 = 240, and not to the current position.
  // Counting from a midway of 70 would give only 190.
  EXPECT_EQ(Panel->ScrollTarget.y(), 240);
  EXPECT_EQ(Panel->ScrollPosY, midway);
  Step(200);
  EXPECT_FALSE(Panel->ScrollAnimating);
  EXPECT_EQ(Panel->ScrollPosY, 240);
  EXPECT_EQ(Panel->verticalScrollBar()->value(), 240);
  // The document scrolls with the view.
  EXPECT_FLOAT_EQ(Panel->Document->GetScrollTop(), 240);
}

TEST_F(PanelScroll, KeysScrollAndStopAtTheEnds) {
  Load(TallPage());
  // The furthest position puts the document's last row at the bottom edge of the viewport.
  const int32_t last = Panel->GetDocumentHeight() - View()->height();
  struct Case {
    int Key;
    Qt::KeyboardModifiers Mods;
    int32_t Expected;
  };
  // The cases run in order and each starts where the one before ended, so moving or removing a row
  // changes the later expectations. An arrow key moves 16 pixels, a page key the height of the
  // panel itself, not of its viewport.
  const Case cases[] = {
      {Qt::Key_Down, Qt::NoModifier, 16},
      {Qt::Key_Down, Qt::NoModifier, 32},
      {Qt::Key_Up, Qt::NoModifier, 16},
      {Qt::Key_PageDown, Qt::NoModifier, 16 + Panel->height()},
      {Qt::Key_PageUp, Qt::NoModifier, 16},
      {Qt::Key_End, Qt::ControlModifier, last},
      {Qt::Key_Down, Qt::NoModifier, last},  // past the end stays at the end
      {Qt::Key_Home, Qt::ControlModifier, 0},
      {Qt::Key_Up, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    QTest::keyClick(Panel.get(), Qt::Key(c.Key), c.Mods);
    // The position is read right after the key without stepping the clock, so key scrolling has to
    // take effect at once, unlike the wheel.
    EXPECT_EQ(Panel->ScrollPosY, c.Expected) << "key " << c.Key;
  }
}

TEST_F(PanelScroll, ScrollBarMovesTheViewAndPagesGlide) {
  Load(TallPage());
  QScrollBar* bar = Panel->verticalScrollBar();
  EXPECT_EQ(bar->maximum(), Panel->GetDocumentHeight() - View()->height());
  EXPECT_EQ(bar->pageStep(), View()->height());
  bar->setValue(200);
  EXPECT_EQ(Panel->ScrollPosY, 200);
  // Setting the value moved the view at once, but a page step starts an animation, so the position
  // is checked only after the clock has been stepped.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_TRUE(Panel->ScrollAnimating);
  Step(250);
  EXPECT_EQ(Panel->ScrollPosY, 200 + View()->height());
  EXPECT_EQ(bar->value(), Panel->ScrollPosY);
}

TEST_F(PanelScroll, ShortDocumentsDoNotScrollAndFireNoScrollEvent) {
  Load("<p>short</p>");
  int scrolls = 0;
  // Counts position changes: both attempts below are held at 0, so the callback must stay silent.
  Panel->OnScroll = [&](THtPanel*) { ++scrolls; };
  Panel->ScrollVertically(100);
  QTest::keyClick(Panel.get(), Qt::Key_PageDown);
  EXPECT_EQ(Panel->ScrollPosY, 0);
  EXPECT_EQ(scrolls, 0);
}

TEST_F(PanelScroll, CtrlWheelZoomsInTheDesignedSteps) {
  Load(TallPage());
  Wheel(View(), 120, Qt::ControlModifier);
  EXPECT_EQ(Panel->ZoomTarget, 113);
  // One tick of the whole 100 ms lands on the target.
  Now += 100;
  Panel->AnimationTick();
  EXPECT_FALSE(Panel->ZoomAnimating);
  EXPECT_EQ(Panel->GetScale(), 113);
  // Back to 100, so that the step down is measured from the same start as the step up: 100 - 13 =
  // 87.
  Panel->SetScale(100);
  Wheel(View(), -120, Qt::ControlModifier);
  EXPECT_EQ(Panel->ZoomTarget, 87);
  // In 10 ms ticks the animation ends within one percent of the target,
  // with that step's value.
  Step(100);
  EXPECT_FALSE(Panel->ZoomAnimating);
  EXPECT_EQ(Panel->GetScale(), 88);
  // Never below 20 by the wheel.
  Panel->SetScale(21);
  Wheel(View(), -120, Qt::ControlModifier);
  // Starting at 21 leaves room for one point only, so the target shows the limit and not the usual
  // step.
  EXPECT_EQ(Panel->ZoomTarget, 20);
}

TEST_F(PanelScroll, KeyZoomAndScaleKeepTheRelativePosition) {
  Load(TallPage());
  Panel->ScrollVertically(100);
  Panel->SetScale(200);
  EXPECT_FLOAT_EQ(Panel->Document->Zoom, 2.0f);
  // The offset grows with the scale, 100 * 200 / 100 = 200, so the same content stays at the top.
  // Ctrl+0 below reverses this.
  EXPECT_EQ(Panel->ScrollPosY, 200);
  QTest::keyClick(Panel.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(Panel->GetScale(), 100);
  EXPECT_EQ(Panel->ScrollPosY, 100);
  Panel->SetScale(15);
  QTest::keyClick(Panel.get(), Qt::Key_Minus, Qt::ControlModifier);
  // The keys can go down to 10, lower than the wheel's limit of 20, and a further press at 10
  // changes nothing.
  EXPECT_EQ(Panel->GetScale(), 10);
  QTest::keyClick(Panel.get(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(Panel->GetScale(), 10);
  QTest::keyClick(Panel.get(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(Panel->GetScale(), 20);
}

TEST_F(PanelScroll, RebuildKeepsTheZoom) {
  Load(TallPage());
  Panel->SetScale(150);
  Panel->SetStyles(u"p { color: red }");
  EXPECT_EQ(Panel->GetScale(), 150);
  // The page was never scrolled, so this checks that the rebuild does not move it, not that a
  // scrolled position survives.
  EXPECT_EQ(Panel->ScrollPosY, 0);
}

}  // namespace
}  // namespace ht::test
