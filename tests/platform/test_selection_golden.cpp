// The selection painted through the whole pipeline: the translucent
// highlight under selected characters (across paragraphs, inside a word,
// across list items) and the touch handles with the magnifier, compared
// with golden pictures.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

class SelectionGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // Lays out Body, lets Setup select, and paints.
  QImage Render(const std::string& Body, const std::function<void(THtDocument&)>& Setup) {
    std::unique_ptr<THtDocument> doc = test::LoadPage(
        "<html><head><style>body{margin:8px;font:16px/22px 'Liberation Sans';color:#202020}p{margin:4px 0}"
        "</style></head><body>" + Body + "</body></html>");
    test::PaintPage(*doc, kWidth, kHeight);
    Setup(*doc);
    return test::PaintPage(*doc, kWidth, kHeight);
  }
  static TElement* TextWith(THtDocument& Doc, const char16_t* Part) {
    for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n); t && t->Content.find(Part) != WString::npos) return t;
    return nullptr;
  }
  static constexpr int kWidth = 260, kHeight = 120;
};

TEST_F(SelectionGolden, TwoParagraphs) {
  const QImage picture = Render("<p>First paragraph of text</p><p>Second <b>bold</b> words</p>", [](THtDocument& d) {
    d.Selection.SetStart(TextWith(d, u"First"), 7);
    d.Selection.SetEnd(TextWith(d, u"words"), 4);
  });
  test::ExpectGolden(picture, "selection_paragraphs.png");
}

TEST_F(SelectionGolden, InsideOneWord) {
  const QImage picture = Render("<p>A selection inside one word</p>", [](THtDocument& d) {
    d.Selection.SetStart(TextWith(d, u"selection"), 5);
    d.Selection.SetEnd(TextWith(d, u"selection"), 9);
  });
  test::ExpectGolden(picture, "selection_word.png");
}

TEST_F(SelectionGolden, AcrossAList) {
  const QImage picture = Render("<ul><li>first item</li><li>second item</li><li>third item</li></ul>", [](THtDocument& d) {
    d.Selection.SetStart(TextWith(d, u"first"), 3);
    d.Selection.SetEnd(TextWith(d, u"third"), 6);
  });
  test::ExpectGolden(picture, "selection_list.png");
}

// The handles of both ends; the end handle is being dragged and shows the
// magnifier above it.
TEST_F(SelectionGolden, HandlesAndMagnifier) {
  const QImage picture = Render("<p style='margin-top:60px'>Drag the handles of this text</p>", [](THtDocument& d) {
    d.Selection.SetStart(TextWith(d, u"Drag"), 6);
    d.Selection.SetEnd(TextWith(d, u"Drag"), 17);
    d.ShowSelectionHandles = true;
    d.PressedHandle = 2;
  });
  test::ExpectGolden(picture, "selection_handles.png");
}

}  // namespace
}  // namespace ht
