// Bidirectional text on whole documents measured by the Qt canvas: the
// words of each line read in visual order (left to right, by their x),
// checked against the order browsers draw them in, and the line's
// alignment by its paragraph's direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_text.h"
#include "tests/render/text/text_layout_fixture.h"

namespace ht {
namespace {

class BidiTest : public TextLayoutTest {
 protected:
  // Lays out Body whole (the first p is the owner) in a wide window.
  bool Load(const WString& Body) {
    if (!Parse(Body)) return false;
    Doc->LayoutSize(800, 2000);
    return Owner->Flow != nullptr;
  }
  // The words of a line that take room, left to right on the screen.
  std::vector<THtLineBlock*> Visual(int32_t Line) {
    std::vector<THtLineBlock*> out;
    for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next)
      if (b->LineIndex == Line && b->IsText() && !(b->Flags & (lbSkipped | lbWhiteSpace | lbLineBreak)) &&
          b->Width > 0)
        out.push_back(b);
    std::stable_sort(out.begin(), out.end(), [](THtLineBlock* A, THtLineBlock* B) { return A->X < B->X; });
    return out;
  }
  // Those words joined by "|" (the words of a block of several words one
  // by one, in their own order), each drawn right to left marked "<".
  std::string Order(int32_t Line) {
    std::string s;
    for (THtLineBlock* b : Visual(Line))
      for (int32_t at = b->Start; at < b->GetTextEnd(); at = b->GetWordEnd(at) + 1)
        s += (s.empty() ? "" : "|") + std::string(b->RunKind == TRunKind::rkRightToLeft ? "<" : "") +
             WideToUtf8(HtTextPart(b->Element->Content, at, b->GetWordEnd(at) - at));
    return s;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Flow().GetLineCount(); ++i) out.push_back(Order(i));
    return out;
  }
};

// (Hebrew and Arabic spelt out, so that the source reads in one direction.)
#define SHALOM "\u05E9\u05DC\u05D5\u05DD"
#define OLAM "\u05E2\u05D5\u05DC\u05DD"
#define MARHABA "\u0645\u0631\u062D\u0628\u0627"
#define BILALAM "\u0628\u0627\u0644\u0639\u0627\u0644\u0645"

TEST_F(BidiTest, WordsOfEachLineReadInTheOrderBrowsersDrawThem) {
  struct Case {
    const char16_t* Body;
    std::vector<std::string> Lines;  // visual order, left to right, "<" right to left
    THAlign Align;
  };
  const Case cases[] = {
      // An Arabic run with its number in a left-to-right paragraph: the
      // paragraph stays left to right, the number reads inside the run.
      {u"<p>" MARHABA " " BILALAM " 2024 end</p>", {"2024|<" BILALAM "|<" MARHABA "|end"}, THAlign::thLeft},
      // Latin words and a number in a right-to-left paragraph keep their
      // own order inside it (a number after Latin letters reads with them,
      // a comma after them goes with the paragraph) and direction.
      {u"<p dir=rtl>" SHALOM " abc 2024, " OLAM "</p>", {"<" OLAM "|<,|abc|2024|<" SHALOM}, THAlign::thRight},
      {u"<p dir=rtl>" SHALOM " 2024 abc " OLAM "</p>", {"<" OLAM "|abc|2024|<" SHALOM}, THAlign::thRight},
      // dir="auto": the first strong character chooses, for every line.
      {u"<p dir=auto>" MARHABA " abc</p>", {"abc|<" MARHABA}, THAlign::thRight},
      {u"<p dir=auto>123 abc<br>" SHALOM " " OLAM " def</p>", {"123|abc", "<" OLAM "|<" SHALOM "|def"},
       THAlign::thLeft},
      // Brackets around Hebrew after Hebrew go with it (and are drawn
      // mirrored, as right-to-left text).
      {u"<p>" SHALOM " (" OLAM ") abc</p>", {"<)|<" OLAM "|<(|<" SHALOM "|abc"}, THAlign::thLeft},
      // An inline of the other direction is isolated: its closing mark
      // stays at its end, its left end in a right-to-left span.
      {u"<p>abc <span dir=rtl>def ghi!</span> jkl</p>", {"abc|<!|def|ghi|jkl"}, THAlign::thLeft},
      // Wrapped in the middle of the Hebrew run: each line is ordered on
      // its own, the first word of the run on the right of the first line.
      {u"<p style='width:110px'>abc " SHALOM " " OLAM " " SHALOM " def</p>",
       {"abc|<" OLAM "|<" SHALOM, "<" SHALOM "|def"},
       THAlign::thLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Body));
    ASSERT_TRUE(Load(c.Body));
    EXPECT_EQ(Lines(), c.Lines);
    // Every line aligns by the paragraph's direction, whatever it starts with.
    for (int32_t i = 0; i < Flow().GetLineCount(); ++i) EXPECT_EQ(Flow().Lines[size_t(i)].Align, c.Align) << i;
  }
}

// The caret and clicks on a reordered line: each block still reads in its
// own direction where it now stands.
TEST_F(BidiTest, CaretAndClicksFollowTheBlocksToTheirPlaces) {
  ASSERT_TRUE(Load(u"<p>" MARHABA " " BILALAM " 2024 end</p>"));
  TTextElement* t = FirstText();
  std::vector<THtLineBlock*> v = Visual(0);
  ASSERT_EQ(v.size(), 4u);  // 2024, the two Arabic words, end
  const TRectF number = v[0]->GetRect(), second = v[1]->GetRect(), first = v[2]->GetRect(), end = v[3]->GetRect();
  TRectF caret;
  // Before the first Arabic letter: the right edge of the first word, the
  // rightmost of the run.
  t->GetCaretRect(1, caret, false);
  EXPECT_NEAR(caret.Left, first.Right, 0.5);
  // Before the second Arabic word: its right edge, left of the first word.
  t->GetCaretRect(7, caret, false);
  EXPECT_NEAR(caret.Left, second.Right, 0.5);
  // Before the number: its left edge, at the line's start.
  t->GetCaretRect(15, caret, false);
  EXPECT_NEAR(caret.Left, number.Left, 0.5);
  // Before "end": its left edge, right of the whole run.
  t->GetCaretRect(20, caret, false);
  EXPECT_NEAR(caret.Left, end.Left, 0.5);
  EXPECT_GT(caret.Left, first.Right);
  // Clicks near the outer edges of the words give the indexes back.
  EXPECT_EQ(t->GetCharIndexAtX(end.Left + 1, v[3]), 20);
  EXPECT_EQ(t->GetCharIndexAtX(first.Right - 1, v[2]), 1);
  EXPECT_EQ(t->GetCharIndexAtX(number.Left + 1, v[0]), 15);
}

}  // namespace
}  // namespace ht
