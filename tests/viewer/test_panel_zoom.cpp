// Zoomed documents: text and pictures grow with the zoom exactly once,
// whether the zoom was set before the page was loaded, after it, or the page
// was restyled while zoomed, and the ink stays where the layout put it.
#include <QImage>

#include "panel_test_util.h"
#include "viewer/htmlpanel_images.h"

namespace ht::test {
namespace {

using PanelZoom = PanelFixture;

// The rightmost and lowest column/row with a dark pixel, -1 without one.
QPoint InkExtent(const QImage& Image) {
  QPoint far(-1, -1);
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (qGray(Image.pixel(x, y)) < 128) far = {std::max(far.x(), x), std::max(far.y(), y)};
  return far;
}

enum class TOrder { ZoomAfterLoad, ZoomBeforeLoad, RestyledWhileZoomed };

TEST_F(PanelZoom, TextAndPicturesGrowOnceWithTheZoomAndStayWithTheLayout) {
  THtImageList pictures;
  QImage black(40, 20, QImage::Format_ARGB32);
  black.fill(Qt::black);
  pictures.Pictures = {black};
  Panel->Images = &pictures;
  Panel->resize(900, 500);
  const std::string text =
      "<html><body style=\"margin: 0; background: white\">"
      "<p id=\"t\" style=\"margin: 0; color: black\">Zoomed words</p></body></html>";
  const std::string picture =
      "<html><body style=\"margin: 0; background: white\"><img src=\"0\"></body></html>";
  struct TCase {
    const char* Name;
    const std::string& Page;
  };
  const std::string form =
      "<html><body style=\"margin: 0; background: white\"><p style=\"margin:0\"><input type=\"checkbox\" checked>"
      "<input type=\"button\" value=\"Press\"><input type=\"text\" value=\"x\"></p><p style=\"margin:0\">End</p></body></html>";
  for (const TCase& page : {TCase{"text", text}, TCase{"picture", picture}, TCase{"form", form}}) {
    Panel->SetScale(100);
    Load(page.Page);
    const QPoint base = InkExtent(View()->grab().toImage());
    ASSERT_GT(base.x(), 10) << page.Name;
    for (const int scale : {150, 200}) {
      for (const TOrder order : {TOrder::ZoomAfterLoad, TOrder::ZoomBeforeLoad, TOrder::RestyledWhileZoomed}) {
        SCOPED_TRACE(testing::Message() << page.Name << " at " << scale << "%, order " << int(order));
        Panel->SetScale(100);
        if (order == TOrder::ZoomBeforeLoad) Panel->SetScale(scale);
        Load(page.Page);
        if (order != TOrder::ZoomBeforeLoad) Panel->SetScale(scale);
        if (order == TOrder::RestyledWhileZoomed) Load(page.Page);
        Settle();
        const QPoint ink = InkExtent(View()->grab().toImage());
        const double z = scale / 100.0;
        EXPECT_NEAR(ink.x() + 1, (base.x() + 1) * z, 3 + z);
        EXPECT_NEAR(ink.y() + 1, (base.y() + 1) * z, 3 + z);
        if (page.Page == text) {
          // The line the caret and marks follow ends where the ink does.
          TElement* p = Panel->Document->GetElementById(Panel->Document.get(), u"t");
          ASSERT_TRUE(p);
          TElement* words = p->GetChildElement(0);
          ASSERT_TRUE(words);
          THtLineBlock* b = words->GetFirstBlock();
          ASSERT_TRUE(b);
          EXPECT_NEAR((b->X + b->Width) * z, ink.x() + 1, 3 + z);
        }
      }
    }
  }
  Panel->Images = nullptr;
}

}  // namespace
}  // namespace ht::test
