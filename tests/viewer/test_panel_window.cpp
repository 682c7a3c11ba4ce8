// The panel as a window: pictures of the view at the top, scrolled and
// zoomed against golden images, the strip that a small scroll repaints
// against a whole repaint, and the mouse over the text of an inline SVG
// picture. These run once more on a real X server (xvfb-run) when it is
// installed.
#include <QScreen>
#include <QWindow>

#include <functional>

#include "panel_test_util.h"
#include "tests/platform/image_compare.h"

namespace ht::test {
namespace {

class PanelWindow : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Panel->SetPixelsPerInch(96);
    Panel->resize(480, 320);
    Settle();
    Load(Page());
  }
  static std::string Page() {
    std::string html =
        "<html><head><style>"
        "h1 { color: #2a4d8f; font-size: 24px; margin: 4px 0 8px }"
        ".band { height: 40px; background: linear-gradient(90deg, #ef476f, #ffd166); border-radius: 6px }"
        ".row { display: flex; margin: 8px 0 }"
        ".row div { flex: 1; height: 30px; margin-right: 8px; background: #118ab2 }"
        ".row div:nth-child(2) { flex: 2; background: #06d6a0 }"
        ".row div:last-child { margin-right: 0; background: #073b4c }"
        "p:nth-child(odd) { background: #eef1f6 }"
        "a { color: #8e44ad }"
        "</style></head><body><h1>Panel picture</h1><div class=\"band\"></div>"
        "<div class=\"row\"><div></div><div></div><div></div></div><section>";
    for (int i = 1; i <= 24; ++i)
      html += "<p>Line " + std::to_string(i) + " of the page with <a href=\"#\">a link</a> in it.</p>";
    return html + "</section></body></html>";
  }
  // What the panel shows, painted whole.
  QImage Picture() { return View()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
};

TEST_F(PanelWindow, PicturesAtTheTopScrolledAndZoomed) {
  ExpectGolden(Picture(), "panel_top.png");
  Panel->ScrollVertically(150);
  Settle();
  ExpectGolden(Picture(), "panel_scrolled.png");
  Panel->SetScale(150);
  Settle();
  EXPECT_EQ(Panel->ScrollPosY, 225);
  // The zoom magnifies the page laid out at the view's width: it grows wider
  // than the view.
  EXPECT_GT(Panel->GetDocumentWidth(), View()->width());
  ExpectGolden(Picture(), "panel_zoomed.png");
}

TEST_F(PanelWindow, ASmallScrollRepaintsOnlyTheUncoveredStripCorrectly) {
  QScreen* screen = Panel->windowHandle() ? Panel->windowHandle()->screen() : nullptr;
  ASSERT_TRUE(screen);
  // The viewport's pixels as the window shows them.
  auto onScreen = [&] {
    const QPoint at = View()->mapTo(Panel->window(), QPoint(0, 0));
    return screen->grabWindow(Panel->window()->winId(), at.x(), at.y(), View()->width(), View()->height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
  };
  Settle();
  if (onScreen().isNull() || onScreen().size() != View()->size())
    GTEST_SKIP() << "this platform cannot read back the window's pixels";
  for (int step : {37, 37, -20, 90}) {
    const int32_t before = Panel->Document->PaintCount;
    Panel->ScrollVertically(step);
    QTest::qWait(20);
    Settle();
    EXPECT_GT(Panel->Document->PaintCount, before) << "the strip was painted";
    const TRect clip = Panel->Document->PaintClip;
    // Only the uncovered strip was painted (the blit moved the rest).
    EXPECT_LE(clip.Bottom - clip.Top, std::abs(step) + 2) << "scroll by " << step;
    ExpectSamePicture(onScreen(), Picture(), "panel_blit_" + std::to_string(Panel->ScrollPosY) + ".png");
  }
}

// The mouse over the glyphs of SVG text reaches the text element: hovering
// shows its title and its hover style, a click goes to it; off the glyphs
// the picture's root answers.
TEST_F(PanelWindow, TheMouseOnSvgTextReachesTheTextElement) {
  Load("<style>#label:hover { fill: #ff0000 }</style>"
       "<svg id=\"root\" width=\"300\" height=\"120\">"
       "<text id=\"label\" x=\"20\" y=\"70\" font-size=\"48\" font-family=\"Liberation Sans\" fill=\"#0000ff\""
       " title=\"A label\">Label</text></svg>");
  // The element each click reaches first (it goes on to the ancestors).
  std::vector<std::string> clicks;
  bool firstOfClick = true;
  Panel->OnElementClickEx = [&](TElement* E, Qt::MouseButton, uint32_t) {
    if (firstOfClick)
      clicks.push_back(WideToUtf8(WString(WStringView(E->Tag))) + " " + WideToUtf8(WString(WStringView(E->GetId()))));
    firstOfClick = false;
  };
  // Red pixels where the text is drawn (the body's margin puts the
  // picture at 8, 8).
  auto redPixels = [&] {
    const QImage picture = Picture();
    int n = 0;
    for (int y = 8 + 20; y < 8 + 85; ++y)
      for (int x = 8 + 20; x < 8 + 160; ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    return n;
  };
  // On a real X server the pointer moves and its motion arrives later.
  auto waitFor = [&](const std::function<bool()>& Done) {
    for (int i = 0; i < 100 && !Done(); ++i) QTest::qWait(10);
    Settle();
  };
  EXPECT_EQ(redPixels(), 0);
  // On the first letter's stem, between its ascent and the baseline.
  const QPoint onGlyphs(8 + 26, 8 + 50);
  QTest::mouseMove(View(), onGlyphs);
  TElement* label = Panel->Document->GetElementById(Panel->Document.get(), u"label");
  ASSERT_TRUE(label);
  auto underMouse = [&] { return Panel->Document->Mouse.Event.Target; };
  waitFor([&] { return underMouse() == label; });
  EXPECT_EQ(Panel->HintText, "A label");
  EXPECT_GT(redPixels(), 100) << "the hover style repaints the text";
  QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, onGlyphs);
  Settle();
  firstOfClick = true;
  // Below the text, inside the picture.
  const QPoint belowText(8 + 26, 8 + 110);
  QTest::mouseMove(View(), belowText);
  waitFor([&] { return underMouse() != label; });
  EXPECT_TRUE(Panel->HintText.isEmpty());
  EXPECT_EQ(redPixels(), 0);
  QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, belowText);
  EXPECT_EQ(clicks, (std::vector<std::string>{"text label", "svg root"}));
}

}  // namespace
}  // namespace ht::test
