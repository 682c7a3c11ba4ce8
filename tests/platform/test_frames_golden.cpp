// The marks of an editing host painted through the whole pipeline: the
// tinted frame of the caret's block, square and round resize handles (with
// a running resize the frame follows); compared with golden pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

class FramesGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  QImage Render(const std::string& Body, const std::function<void(THtDocument&)>& Setup) {
    std::unique_ptr<THtDocument> doc = test::LoadPage(
        "<html><head><style>body{margin:0;font:14px 'Liberation Sans';color:#202020}</style></head><body>" + Body +
        "</body></html>");
    doc->Mouse.HighlightColor = 0xFF3070E0;
    doc->Mouse.Editable = true;
    test::PaintPage(*doc, kWidth, kHeight);
    Setup(*doc);
    return test::PaintPage(*doc, kWidth, kHeight);
  }
  static TElement* Id(THtDocument& D, const char16_t* Id) {
    for (TElement* e = D.NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && e->GetId() == Id) return e;
    return nullptr;
  }
  static constexpr int kWidth = 300, kHeight = 140;
};

constexpr const char* kBoxes =
    "<div id=a style='position:absolute;left:20px;top:20px;width:110px;height:70px;resize:both;overflow:hidden'>"
    "Both</div>"
    "<div id=b style='position:absolute;left:170px;top:20px;width:100px;height:40px;resize:horizontal;"
    "overflow:hidden'>Horizontal</div>"
    "<div id=c style='position:absolute;left:170px;top:80px;width:100px;height:40px'>Caret block</div>";

TEST_F(FramesGolden, SquareHandlesAndCurrentBlock) {
  const QImage picture = Render(kBoxes, [](THtDocument& d) {
    d.Mouse.HighlightCurrentBlock = true;
    for (const char16_t* id : {u"a", u"b", u"c"}) Id(d, id)->SetFlag(nfEditFrame, true);
  });
  test::ExpectGolden(picture, "frames_square.png");
}

TEST_F(FramesGolden, RoundHandlesFollowAResize) {
  const QImage picture = Render(kBoxes, [](THtDocument& d) {
    d.Mouse.HandleKind = 1;
    TElement* a = Id(d, u"a");
    a->SetFlag(nfEditFrame, true);
    // The NW handle dragged to a pending width of 80: the left edge moves.
    d.ActiveElement = a;
    d.Mouse.ResizeHandle = 1;
    d.Mouse.HandlePressed = true;
    a->SetResizeWidth(80);
  });
  test::ExpectGolden(picture, "frames_round_resize.png");
}

}  // namespace
}  // namespace ht
