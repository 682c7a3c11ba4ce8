// AutoHeight, documents from Qt resources, pictures from image lists and
// "/form/" names, and wheel turns summed until they make a step.
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "panel_test_util.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_text.h"
#include "viewer/htmlpanel_images.h"
#include "viewer/htmlpanel_scrollbars.h"

namespace ht::test {
namespace {

using PanelExtras = PanelFixture;

QImage FilledPicture(QColor Color) {
  QImage image(10, 10, QImage::Format_ARGB32);
  image.fill(Color);
  return image;
}

void WheelAt(QWidget* W, QPoint P, int Delta, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QWheelEvent wheel(QPointF(P), W->mapToGlobal(QPointF(P)), QPoint(), QPoint(0, Delta), Qt::NoButton, Modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(W, &wheel);
}

// A panel in a window sized before it is shown (a program opening the file
// it was started with) is told the view its size makes: the document is
// laid out there, not in the view's size before the show (about 100 x 30
// px, where a long paragraph broke at nearly every word: a line and a line
// block per word). Once shown, it is laid out in its own view again.
TEST(PanelBeforeShow, LaysOutInTheSizeItWasGiven) {
  std::string words;
  for (int i = 0; i < 2000; ++i) words += "alpha ";
  for (const bool sized : {false, true}) {
    SCOPED_TRACE(sized ? "sized" : "default size");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new THtPanel(&window);
    layout->addWidget(panel);
    window.resize(640, 480);
    if (sized) {
      layout->activate();
      panel->UnshownViewSize = panel->maximumViewportSize();
    }
    panel->LoadFromString(Utf8ToWide("<html><body><p id=p>" + words + "</p></body></html>"));
    TElement* p = panel->Document->GetElementById(panel->Document.get(), u"p");
    ASSERT_TRUE(p && p->GetFlow());
    auto* text = dynamic_cast<TTextElement*>(p->GetChildElement(0));
    ASSERT_TRUE(text);
    const int32_t lines = p->GetFlow()->GetLineCount();
    const size_t blocks = text->LineBlocks.size();
    if (sized) {
      EXPECT_LT(lines, 200);
      EXPECT_LT(blocks, 300u);
    } else {
      EXPECT_GT(lines, 500);  // a word or two a line: what the sized panel saves
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    EXPECT_LT(p->GetFlow()->GetLineCount(), 200);
    EXPECT_GT(p->GetFlow()->GetLineCount(), 10);
  }
}

TEST_F(PanelExtras, AutoHeightTakesTheDocumentsHeightAtTheResolutionWhateverTheZoom) {
  Panel->SetPixelsPerInch(144);
  Load("<html><body style=\"margin: 0\"><div style=\"height: 300px\"></div></body></html>");
  Panel->SetAutoHeight(true);
  Settle();
  EXPECT_EQ(Panel->height(), 450);
  EXPECT_FALSE(Panel->verticalScrollBar()->isVisible());
  // Zoomed in, the page grows wider than the view: the control adds its
  // horizontal bar to the document's height.
  Panel->SetScale(150);
  Settle();
  EXPECT_EQ(View()->height(), 450);
  // A document that grows makes the control grow with it.
  Load("<html><body style=\"margin: 0\"><div style=\"height: 200px\"></div><div style=\"height: 100px\"></div>"
       "<div style=\"height: 40px\"></div></body></html>");
  EXPECT_EQ(View()->height(), 510);
  // Off again: the host sizes the control.
  Panel->SetAutoHeight(false);
  Panel->resize(400, 120);
  Settle();
  EXPECT_EQ(Panel->height(), 120);
}

TEST_F(PanelExtras, LoadsDocumentsFromResourcesInTheirEncoding) {
  Panel->LoadFromResource("pages/panel_resource.htm", THtmlEncoding::heUTF8);
  TElement* p = Panel->Document->GetElementById(Panel->Document.get(), u"r");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetText(), u"Caf\u00e9 from the resource");
  Panel->LoadFromResource(":/pages/panel_resource16.htm");
  p = Panel->Document->GetElementById(Panel->Document.get(), u"r");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetText(), u"\u0416 in UTF-16");
  // A missing resource raises and leaves the document as it was.
  EXPECT_THROW(Panel->LoadFromResource("pages/missing.htm"), EInOutError);
  EXPECT_TRUE(Panel->Document->GetElementById(Panel->Document.get(), u"r"));
}

TEST_F(PanelExtras, PicturesComeFromTheImageListAndFromNamedObjectsOfTheWindow) {
  THtImageList own;
  own.Pictures = {FilledPicture(Qt::red), FilledPicture(Qt::green)};
  auto* icons = new THtImageList(Panel.get());
  icons->setObjectName("icons");
  icons->Pictures = {FilledPicture(Qt::black), FilledPicture(Qt::blue)};
  auto* logo = new QLabel(Panel.get());
  logo->setObjectName("logo");
  logo->setPixmap(QPixmap::fromImage(FilledPicture(Qt::magenta)));
  logo->hide();
  const std::string page =
      "<html><body style=\"margin: 0\">"
      "<img src=\"1\" style=\"display: block; width: 20px; height: 20px\">"
      "<img src=\"/form/icons/1\" style=\"display: block; width: 20px; height: 20px\">"
      "<img src=\"/form/logo/0\" style=\"display: block; width: 20px; height: 20px\">"
      "<img src=\"/form/icons/7\" style=\"display: block; width: 20px; height: 20px\">"
      "</body></html>";
  Panel->Images = &own;
  Load(page);
  const QImage shown = View()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::green));
  EXPECT_EQ(shown.pixelColor(10, 30), QColor(Qt::blue));
  EXPECT_EQ(shown.pixelColor(10, 50), QColor(Qt::magenta));
  // An entry the list does not have shows no picture (nor a file of that name).
  std::string bytes;
  EXPECT_TRUE(Panel->LoadListImage("/form/icons/7", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(Panel->LoadListImage("9", bytes));
  EXPECT_TRUE(bytes.empty());
  // Without a list, a number is a file name like any other.
  Panel->Images = nullptr;
  EXPECT_FALSE(Panel->LoadListImage("1", bytes));
  EXPECT_FALSE(Panel->LoadListImage("pictures/1.png", bytes));
}

TEST_F(PanelExtras, WheelPartsAreSummedIntoWholeZoomNotchesAndBoxSteps) {
  Load("<html><body style=\"margin: 0\"><div id=\"box\" style=\"height: 100px; width: 200px; overflow: auto\">"
       "<div style=\"height: 400px\"></div></div></body></html>");
  // A high-resolution wheel: fifteen parts of 8 make one notch of 120.
  for (int i = 0; i < 14; ++i) WheelAt(View(), {50, 50}, 8, Qt::ControlModifier);
  EXPECT_FALSE(Panel->ZoomAnimating);
  WheelAt(View(), {50, 50}, 8, Qt::ControlModifier);
  EXPECT_TRUE(Panel->ZoomAnimating);
  EXPECT_EQ(Panel->ZoomTarget, 113);
  Step(200);
  EXPECT_FALSE(Panel->ZoomAnimating);
  Panel->SetScale(100);
  Settle();

  // The box scrolls by a tenth of the summed delta: five parts of 24 make
  // 12 px, not five times 2.
  TElement* box = Panel->Document->GetElementById(Panel->Document.get(), u"box");
  for (int i = 0; i < 5; ++i) WheelAt(View(), {50, 50}, -24);
  EXPECT_EQ(box->GetScrollTop(), 12);
  // A turn back starts a new sum.
  WheelAt(View(), {50, 50}, 6);
  WheelAt(View(), {50, 50}, 6);
  EXPECT_EQ(box->GetScrollTop(), 11);
}

}  // namespace
}  // namespace ht::test
