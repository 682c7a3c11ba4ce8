// The single space between two words on laid-out, painted pages: the caret
// before, in and after it, a point on it, a line broken at it, its share of
// a justified line, and its selection highlight. Read through the text's
// own queries (caret rectangles, points, selected text), whatever blocks
// the layout keeps for the space: each test runs with the space folded
// into the word before it and with a block of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/htutils_strings.h"
#include "tests/render/space_folding.h"
#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

class SpaceTest : public SelectionPageTest, public testing::WithParamInterface<bool> {
 protected:
  const TSpaceFolding Folding{GetParam()};
  static TRectF Caret(TTextElement& T, int32_t Index, bool PreferPrevious = false) {
    TRectF r;
    T.GetCaretRect(Index, r, PreferPrevious);
    return r;
  }
  static float Width(TTextElement& T, const WString& S) { return T.MeasureText(S, 1, -1); }
  // What the line layout gives a single collapsible space.
  static float SpaceWidth(TTextElement& T) {
    return T.Look().LetterSpacing + T.Font->SpaceWidth + T.Look().WordSpacing;
  }
  // The caret offset a click at (X, Y) gives, in Expected's text.
  int32_t ClickOffset(float X, float Y, TElement* Expected) {
    int32_t offset = -1;
    TElement* e = nullptr;
    Doc->CaretPosAtPoint(X, Y, offset, e);
    EXPECT_EQ(e, Expected);
    return offset;
  }
};

// "Hello world": the caret steps over the space by its width, and a click
// on the space goes to the nearer of its edges.
TEST_P(SpaceTest, CaretAndClicksAroundASpace) {
  Load("<p>Hello world</p>");
  TTextElement* t = Text(u"Hello");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->Font, nullptr);
  const float left = Caret(*t, 1).Left, top = Caret(*t, 1).Top;
  const float hello = Width(*t, u"Hello"), space = SpaceWidth(*t), world = Width(*t, u"world");
  ASSERT_GT(space, 2);
  // Folded, the space has no block of its own; the words may share one.
  EXPECT_EQ(t->LineBlocks.size(), GetParam() ? (JoinsWords() ? 1u : 2u) : 3u);
  struct Case {
    int32_t Index;
    bool Previous;
    float X;  // from the text's left edge
  } cases[] = {
      {5, false, Width(*t, u"Hell")},
      {6, false, hello},           // before the space
      {6, true, hello},            // no block starts there: no effect
      {7, false, hello + space},   // after the space, before "world"
      {7, true, hello + space},    // the same point at the space's end
      {9, false, hello + space + Width(*t, u"wo")},
      {12, false, hello + space + world},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.Index << (c.Previous ? " prefer previous" : ""));
    const TRectF r = Caret(*t, c.Index, c.Previous);
    EXPECT_NEAR(r.Left - left, c.X, 0.01);
    EXPECT_FLOAT_EQ(r.Top, top);
  }
  // Clicks on the space, its left part and its right part.
  const float y = top + 5;
  EXPECT_EQ(ClickOffset(left + hello + 0.2f * space, y, t), 6);
  EXPECT_EQ(ClickOffset(left + hello + 0.85f * space, y, t), 7);
  // Just inside the words on either side.
  EXPECT_EQ(ClickOffset(left + hello - 0.5f, y, t), 6);
  EXPECT_EQ(ClickOffset(left + hello + space + 0.5f, y, t), 7);
  // The text keeps its space.
  Select(t, 1, t, 12);
  EXPECT_EQ(Doc->GetSelectedText(), u"Hello world");
}

// "aaa bbb ccc" at 70 px: "aaa bbb " and "ccc". The space at the break
// hangs at the end of the first line and takes no room on either line.
TEST_P(SpaceTest, LineBrokenAtASpace) {
  Load("<p style='width:70px'>aaa bbb ccc</p>");
  TTextElement* t = Text(u"aaa");
  ASSERT_NE(t, nullptr);
  const TRectF first = Caret(*t, 1);
  const float aaaBbb = Width(*t, u"aaa") + SpaceWidth(*t) + Width(*t, u"bbb");
  ASSERT_GT(aaaBbb + SpaceWidth(*t) + Width(*t, u"ccc"), 70.5f);
  ASSERT_LT(aaaBbb, 70);
  // The space between the words of the first line, kept.
  EXPECT_NEAR(Caret(*t, 5).Left - first.Left, Width(*t, u"aaa") + SpaceWidth(*t), 0.01);
  // Before the hanging space: the end of "bbb".
  TRectF r = Caret(*t, 8);
  EXPECT_NEAR(r.Left - first.Left, aaaBbb, 0.01);
  EXPECT_FLOAT_EQ(r.Top, first.Top);
  // After it: the start of the second line, with no space before "ccc".
  r = Caret(*t, 9);
  EXPECT_FLOAT_EQ(r.Left, first.Left);
  EXPECT_FLOAT_EQ(r.Top, first.Top + 20);
  EXPECT_NEAR(Caret(*t, 12).Left - first.Left, Width(*t, u"ccc"), 0.01);
  // The end of the first line ends where the hanging space starts.
  r = Caret(*t, 9, true);
  EXPECT_NEAR(r.Left - first.Left, aaaBbb, 0.01);
  EXPECT_FLOAT_EQ(r.Top, first.Top);
  // The first line's rectangle reaches to the end of "bbb", not past it;
  // the second starts at the same edge.
  TRectF line, second;
  t->GetLineRect(0, line);
  t->GetLineRect(1, second);
  EXPECT_NEAR(line.Right - line.Left, aaaBbb, 0.01);
  EXPECT_FLOAT_EQ(second.Left, line.Left);
  EXPECT_FLOAT_EQ(second.Top - line.Top, 20);
  EXPECT_NEAR(second.Right - second.Left, Width(*t, u"ccc"), 0.01);
  // Clicks: on the start of the second line, and right of the first line
  // (its end, after the hanging space).
  EXPECT_EQ(ClickOffset(first.Left + 1, first.Top + 25, t), 9);
  EXPECT_EQ(ClickOffset(first.Left + 60, first.Top + 5, t), 8);
  Select(t, 1, t, 12);
  EXPECT_EQ(Doc->GetSelectedText(), u"aaa bbb ccc");
}

// A justified line: the spaces between its words share the room left, so
// the words keep their widths, the gaps are equal and the last word ends at
// the right edge; the spaces of the last line keep their width.
TEST_P(SpaceTest, JustifiedSpacesShareTheRoom) {
  Load("<p style='width:100px;text-align:justify'>aa bb cc dd ee ff gg</p>");
  TTextElement* t = Text(u"aa");
  ASSERT_NE(t, nullptr);
  const float left = Caret(*t, 1).Left, top = Caret(*t, 1).Top;
  const float space = SpaceWidth(*t);
  // Words start at 1, 4, 7, ...; word k ends at 3k + 3 (the space's index).
  struct TWord {
    float Start, End, Top;
  };
  std::vector<TWord> words;
  for (int32_t k = 0; k < 7; ++k) {
    const int32_t start = 3 * k + 1;
    const TRectF s = Caret(*t, start), e = Caret(*t, start + 2);
    words.push_back({s.Left - left, e.Left - left, s.Top});
    EXPECT_FLOAT_EQ(e.Top, s.Top) << k;
    EXPECT_NEAR(e.Left - s.Left, Width(*t, t->DisplayText.str().substr(size_t(start - 1), 2)), 0.01) << k;
  }
  ASSERT_EQ(words.front().Top, top);
  ASSERT_GT(words.back().Top, top);
  size_t onFirst = 0;
  while (onFirst < words.size() && words[onFirst].Top == top) ++onFirst;
  ASSERT_GE(onFirst, 3u);
  const float gap = words[1].Start - words[0].End;
  EXPECT_GT(gap, space + 1);
  for (size_t k = 1; k < onFirst; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(words[k].Start - words[k - 1].End, gap, 0.01);
    // The caret after a stretched space is at the next word.
    EXPECT_NEAR(Caret(*t, int32_t(3 * k + 1)).Left - left, words[k].Start, 0.01);
  }
  EXPECT_NEAR(words[onFirst - 1].End, 100, 0.01);
  // The first word of the second line starts at its left edge.
  EXPECT_FLOAT_EQ(words[onFirst].Start, 0);
  // The last line is not justified.
  ASSERT_LT(onFirst + 1, words.size());
  for (size_t k = onFirst + 1; k < words.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(words[k].Top, words[onFirst].Top);
    EXPECT_NEAR(words[k].Start - words[k - 1].End, space, 0.01);
  }
}

// Selecting only the space paints the highlight over the space and nowhere
// over the words beside it.
TEST_P(SpaceTest, SelectedSpaceIsHighlighted) {
  Load("<p>Hello world</p>");
  TTextElement* t = Text(u"Hello");
  ASSERT_NE(t, nullptr);
  const QImage before = Picture;
  Select(t, 6, t, 7);
  EXPECT_EQ(Doc->GetSelectedText(), u" ");
  const QImage after = Repaint();
  const TRectF a = Caret(*t, 6), b = Caret(*t, 7);
  ASSERT_GT(b.Left - a.Left, 2);
  auto changed = [&](float X0, float X1) {
    int n = 0;
    for (int y = int(a.Top) + 2; y < int(a.Top) + 16; ++y)
      for (int x = int(std::ceil(X0)); x < int(std::floor(X1)); ++x)
        if (before.pixel(x, y) != after.pixel(x, y)) ++n;
    return n;
  };
  const int columns = int(std::floor(b.Left)) - int(std::ceil(a.Left));
  ASSERT_GE(columns, 2);
  // Every pixel between the caret points changed colour.
  EXPECT_EQ(changed(a.Left, b.Left), columns * 14);
  EXPECT_EQ(changed(Caret(*t, 1).Left, a.Left - 1), 0);
  EXPECT_EQ(changed(b.Left + 1, Caret(*t, 12).Left), 0);
}

// Words around single spaces: the word at an index (none on a space), and
// word selection from inside a word, at its ends and on the space after it
// (the word before the space).
TEST_P(SpaceTest, WordsBesideSpaces) {
  Load("<p style='width:70px'>aaa bbb ccc</p>");
  TTextElement* t = Text(u"aaa");
  ASSERT_NE(t, nullptr);
  struct Case {
    int32_t Index;
    const char16_t* Word;
    const char16_t* Selected;
  } cases[] = {
      {1, u"aaa", u"aaa"}, {2, u"aaa", u"aaa"}, {4, u"", u"aaa"},   {5, u"bbb", u"bbb"},
      {6, u"bbb", u"bbb"}, {8, u"", u"bbb"}, {9, u"ccc", u"ccc"}, {11, u"ccc", u"ccc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(GetWordAt(*t, c.Index), c.Word);
    SelectWordAt(*t, c.Index);
    EXPECT_EQ(Doc->GetSelectedText(), c.Selected);
  }
  EXPECT_EQ(GetRenderedText(*t), u"aaa bbb ccc");
  EXPECT_EQ(GetRenderedLength(*t), 11);
  for (int32_t i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TextIndexToVisibleOffset(*t, i), i);
    EXPECT_EQ(VisibleOffsetToTextIndex(*t, i), i);
  }
}

INSTANTIATE_TEST_SUITE_P(Folded, SpaceTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& I) { return I.param ? "Folded" : "SpaceBlocks"; });

}  // namespace
}  // namespace ht
