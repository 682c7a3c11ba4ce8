// A view scrolled sideways over content wider than the page: a long word,
// a long preformatted line, a wide table or box. What overflows a box lies
// outside its parent's bounds; the rows it is on are painted all the same,
// out to the end of a word of a million characters.
#include <gtest/gtest.h>

#include <string>

#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

class SidewaysTest : public SelectionPageTest {
 protected:
  // The columns of the view's top 60 rows with ink, the page scrolled right
  // by ScrollX.
  int InkedColumns(float ScrollX) {
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    const TRect rect{0, 0, kWidth, kHeight};
    Doc->Paint(test::TargetOf(target), rect, 0, -ScrollX, 0, rect);
    int inked = 0;
    for (int x = 0; x < kWidth; ++x)
      for (int y = 0; y < 60; ++y)
        if (target.pixel(x, y) != qRgb(255, 255, 255)) {
          ++inked;
          break;
        }
    return inked;
  }
};

TEST_F(SidewaysTest, ContentBeyondThePageWidthIsPainted) {
  const std::string x(2000, 'x');  // about 16,000 px
  const std::string pages[] = {
      "<p>" + x + "</p>",
      "<pre>" + x + "</pre>",
      "<div><p>a " + x + "</p></div>",
      "<table><tr><td>" + x + "</td></tr></table>",
      "<div style='width:16000px;height:40px;background:#c00'></div>",
  };
  for (const std::string& page : pages) {
    Load(page);
    for (float scroll : {800.f, 12000.f}) EXPECT_GT(InkedColumns(scroll), kWidth * 9 / 10) << page << " at " << scroll;
  }
}

TEST_F(SidewaysTest, TheEndOfAWordOfAMillionCharacters) {
  Load("<p>" + std::string(1000000, 'x') + "</p>");
  TTextElement* t = Text(u"xxx");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->LineBlocks.size(), 1u);
  const THtLineBlock* b = t->LineBlocks.GetItem(0);
  const float right = b->X + b->Width;
  ASSERT_GT(right, 5.0e6f);
  // The view's left half shows the word's last characters, its right half
  // what follows them: white.
  const int inked = InkedColumns(right - kWidth / 2);
  EXPECT_GT(inked, kWidth / 2 - 20);
  EXPECT_LT(inked, kWidth / 2 + 20);
}

}  // namespace
}  // namespace ht
