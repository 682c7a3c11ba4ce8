// Floating windows and balloon hints: placement beside a point within the
// screen, the delayed show with its fade, the slide, the auto-hide timers
// (all stepped by hand), and pictures of both against golden images.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "tests/platform/image_compare.h"
#include "viewer/htfloatwindow.h"
#include "viewer/htmlpanel.h"

namespace ht::test {
namespace {

class FloatWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Float = std::make_unique<THtFloatWindow>();
    Float->PixelsPerInch = 96;
    Float->Clock = [this] { return Now; };
    Float->CursorPos = [this] { return Cursor; };
    Screen = QGuiApplication::primaryScreen()->geometry();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // A page of N lines.
  static WString Lines(int N) {
    WString html = u"<div style=\"width:180px\">";
    for (int i = 0; i < N; ++i) html += u"<p style=\"margin:0;height:20px\">Line</p>";
    return html + u"</div>";
  }

  std::unique_ptr<THtFloatWindow> Float;
  int64_t Now = 1000;
  QPoint Cursor{-5000, -5000};
  QRect Screen;
};

TEST_F(FloatWindowTest, ShowsBesideThePointAndFollowsTheScale) {
  Float->ShowHTML(100, 120, 220, 0, Lines(3), nullptr, 0);
  ASSERT_NE(Float->Form(), nullptr);
  EXPECT_EQ(Float->State, 2);
  EXPECT_TRUE(Float->IsVisible());
  EXPECT_TRUE(Float->Form()->isVisible());
  EXPECT_FALSE(Float->Form()->isActiveWindow());
  const THtDocument& doc = *Float->Panel()->Document;
  const QRect g = Float->Form()->geometry();
  EXPECT_EQ(g.topLeft(), QPoint(100, 120));
  EXPECT_EQ(g.width(), 220 + 2);  // laid out at the width asked for
  EXPECT_EQ(g.height(), doc.ExtentHeight + 2);
  EXPECT_TRUE(Float->Form()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(Float->Form()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(Float->BlurBehind);

  // At 144 pixels per inch the window grows by half.
  Float->PixelsPerInch = 144;
  Float->ShowHTML(100, 120, 100, 0, u"<div style=\"width:100px;height:10px\"></div>", nullptr, 0);
  const int32_t cw = Float->Panel()->Document->ExtentWidth;
  EXPECT_EQ(Float->Form()->width(), cw * 144 / 96 + 2);
  EXPECT_EQ(Float->ScalePixels(100.0f), 150);
  EXPECT_EQ(Float->ScalePixels(99.2f), 150);

  // Near the right edge the window is pushed back onto the screen.
  Float->PixelsPerInch = 96;
  Float->ShowHTML(Screen.right() - 10, 120, 220, 0, Lines(2), nullptr, 0);
  EXPECT_EQ(Float->Form()->geometry().right(), Screen.right());
}

TEST_F(FloatWindowTest, WidthIsInCssPixelsAtEveryDensity) {
  // Content as wide as the layout: the window is the layout width scaled
  // to the screen, and the document is laid out that many CSS pixels wide.
  struct TCase {
    int32_t Ppi, Width, Device;
  };
  for (const TCase& c : {TCase{96, 100, 102}, TCase{144, 100, 152}, TCase{192, 120, 242}}) {
    Float->PixelsPerInch = c.Ppi;
    Float->ShowHTML(100, 120, c.Width, 0, u"<style>body{margin:0;padding:0}</style><div style=\"height:10px\"></div>",
                    nullptr, 0);
    EXPECT_EQ(Float->Form()->width(), c.Device) << c.Ppi;
    // The panel lays the document out again at its own size (the window
    // less nothing but its edge).
    EXPECT_GE(Float->Panel()->Document->ViewportWidth, c.Width) << c.Ppi;
    EXPECT_LE(Float->Panel()->Document->ViewportWidth, c.Width + 2) << c.Ppi;
  }
}

TEST_F(FloatWindowTest, NearTheBottomItOpensAboveAndSlidesUp) {
  const int32_t y = Screen.bottom() - 20;
  Float->ShowHTML(50, y, 220, 0, Lines(4), nullptr, 3);
  const int32_t h = Float->Panel()->Document->ExtentHeight + 2;
  EXPECT_TRUE(Float->SlideRunning());
  // Half way: the lower half of the final rectangle is showing.
  Now += 50;
  Float->SlideTimer();
  const QRect half = Float->Form()->geometry();
  EXPECT_EQ(half.height(), h / 2);
  const int32_t top = y - (h + 26);
  EXPECT_EQ(half.bottom(), top + h - 1);
  Now += 60;
  Float->SlideTimer();
  EXPECT_FALSE(Float->SlideRunning());
  EXPECT_EQ(Float->Form()->geometry(), QRect(50, top, Float->Form()->width(), h));
  // A page taller than half the screen: half the screen less 26, with room
  // for the scroll bar.
  Float->ShowHTML(50, 10, 220, 0, Lines(60), nullptr, 0);
  EXPECT_EQ(Float->Form()->height(), Screen.height() / 2 - 26);
  EXPECT_EQ(Float->Form()->width(), 220 + 2 + 20);
}

TEST_F(FloatWindowTest, DelayedShowFadesInAndTimersHide) {
  Float->ShowHTML(100, 100, 200, 0, Lines(2), nullptr, 1);
  EXPECT_EQ(Float->State, 1);
  EXPECT_FALSE(Float->Form()->isVisible());
  EXPECT_TRUE(Float->ShowTimerObj.isActive());
  THtFloatForm* first = Float->Form();
  // A second show while the first waits is ignored.
  Float->ShowHTML(300, 300, 200, 0, Lines(1), nullptr, 0);
  EXPECT_EQ(Float->Form(), first);
  Float->ShowTimer();
  EXPECT_EQ(Float->State, 2);
  EXPECT_TRUE(Float->Form()->isVisible());
  EXPECT_EQ(Float->Alpha, 80);
  EXPECT_NEAR(Float->Form()->windowOpacity(), 80 / 255.0, 0.01);
  int steps = 0;
  while (Float->FadeTimerObj.isActive() && steps < 100) {
    Float->FadeTimer();
    ++steps;
  }
  EXPECT_EQ(steps, 12);  // 80 + 15 * 12 passes 255
  EXPECT_EQ(Float->Alpha, 255);
  EXPECT_EQ(Float->GetAlpha(), 255);

  // The mouse within 30 pixels keeps the window open.
  const QRect g = Float->Form()->geometry();
  Cursor = g.bottomRight() + QPoint(25, 25);
  Float->Hide(false);
  EXPECT_EQ(Float->State, 2);
  Float->AutoHideTimer();
  EXPECT_EQ(Float->State, 2);
  EXPECT_TRUE(Float->MouseWasInside);
  // Away: the first check only notes it, the next starts the delayed hide.
  Cursor = g.bottomRight() + QPoint(40, 40);
  Float->AutoHideTimer();
  EXPECT_EQ(Float->State, 2);
  Float->AutoHideTimer();
  EXPECT_EQ(Float->State, 3);
  EXPECT_FALSE(Float->IsVisible());
  Float->ShowTimer();
  EXPECT_EQ(Float->State, 0);
  ASSERT_NE(Float->Form(), nullptr);  // kept until the next show
  EXPECT_FALSE(Float->Form()->isVisible());
  Float->AutoHideTimer();
  // With AutoHide off only Hide(true) hides.
  Float->AutoHide = false;
  Float->ShowHTML(100, 100, 200, 0, Lines(2), nullptr, 0);
  Float->Hide(false);
  EXPECT_EQ(Float->State, 2);
  Float->Hide(true);
  EXPECT_EQ(Float->State, 0);
  // A form destroyed from outside is forgotten.
  Float->ShowHTML(100, 100, 200, 0, Lines(2), nullptr, 0);
  delete Float->Form();
  EXPECT_EQ(Float->Form(), nullptr);
  Float->AutoHideTimer();
  EXPECT_FALSE(Float->AutoHideTimerObj.isActive());
}

TEST_F(FloatWindowTest, Pictures) {
  Float->ShowHTML(40, 40, 240, 0,
                  u"<b>Floating window</b><br>with <span style=\"color:#c03020\">HTML</span> beside a point"
                  u"<table border=1 style=\"margin-top:6px\"><tr><td>cell</td><td>two</td></tr></table>",
                  nullptr, 0);
  Settle();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Float->Form()));
  Settle();
  ExpectGolden(Float->Form()->grab().toImage().convertToFormat(QImage::Format_ARGB32), "float_window.png");

  THtBalloonHint hint;
  hint.PixelsPerInch = 96;
  hint.Styles = u"div { background: #ffffe0; border: 1px solid #808080 }";
  hint.HintHTML = u"Balloon <i>hint</i> text";
  hint.ActivateHint(QPoint(60, 200));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&hint));
  Settle();
  EXPECT_TRUE(hint.isVisible());
  EXPECT_EQ(hint.pos(), QPoint(60, 200));
  QImage shot(hint.size(), QImage::Format_ARGB32);
  shot.fill(Qt::white);
  hint.render(&shot);
  ExpectGolden(shot, "balloon_hint.png");
  // The same text keeps its document; another builds a new one.
  const THtDocument* built = hint.Document.get();
  hint.CreateDocument();
  EXPECT_EQ(hint.Document.get(), built);
  hint.HintHTML = u"Other";
  hint.CreateDocument();
  EXPECT_EQ(hint.BuiltHTML, u"Other");
  hint.HideHint();
  EXPECT_FALSE(hint.isVisible());
}

}  // namespace
}  // namespace ht::test
