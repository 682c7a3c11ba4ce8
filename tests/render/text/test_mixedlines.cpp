// Lines of mixed directions and of scripts written without spaces, on
// pages laid out and painted through the Qt canvas: a dir="auto" around
// paragraphs, bdo's reversed letters, Thai words cut by element
// boundaries, word-break: keep-all, closing CJK punctuation at a line's
// start and a decimal tab on a reordered line.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

// (Hebrew spelt out, so that the source reads in one direction.)
#define SHALOM "\u05E9\u05DC\u05D5\u05DD"
#define OLAM "\u05E2\u05D5\u05DC\u05DD"

class MixedLines : public SelectionPageTest {
 protected:
  TElement* P(const char16_t* IdValue) { return Id(IdValue); }
  // The text of each line of Owner's flow, across its texts and inline
  // elements, without the white space at the line's ends.
  static std::vector<std::string> Lines(TElement& Owner) {
    std::map<int32_t, WString> lines;
    for (THtLineBlock* b = Owner.Flow ? Owner.Flow->FirstBlock : nullptr; b; b = b->Next)
      if (b->IsText() && !(b->Flags & lbSkipped))
        lines[b->LineIndex] += b->GetDisplayText() + (b->HasSpaceAfter() ? u" " : u"");
    std::vector<std::string> out;
    for (auto& [index, text] : lines) {
      while (!text.empty() && text.back() == u' ') text.pop_back();
      while (!text.empty() && text.front() == u' ') text.erase(0, 1);
      out.push_back(WideToUtf8(text));
    }
    return out;
  }
  // The right end of the rightmost text of Owner's line.
  static float LineRight(TElement& Owner, int32_t Line) {
    float right = -1;
    for (THtLineBlock* b = Owner.Flow->FirstBlock; b; b = b->Next)
      if (b->LineIndex == Line && b->IsText() && !(b->Flags & (lbSkipped | lbWhiteSpace)) && b->Width > 0)
        right = std::max(right, b->X + b->Width);
    return right;
  }
  // Two pictures of the same text: each dark pixel of one has ink beside
  // it (a pixel either way) in the other, but for a few (spaces measured
  // apart or with the words may shift the letters after them by a
  // fraction of a pixel).
  static void ExpectAlike(const QImage& A, const QImage& B) {
    ASSERT_EQ(A.size(), B.size());
    const auto unmatched = [](const QImage& X, const QImage& Y, int& Dark) {
      int n = 0;
      for (int y = 0; y < X.height(); ++y)
        for (int x = 0; x < X.width(); ++x) {
          if (qGray(X.pixel(x, y)) >= 96) continue;
          ++Dark;
          bool found = false;
          for (int dx = -1; dx <= 1 && !found; ++dx)
            found = x + dx >= 0 && x + dx < Y.width() && qGray(Y.pixel(x + dx, y)) < 160;
          n += !found;
        }
      return n;
    };
    int dark = 0;
    const int differ = unmatched(A, B, dark) + unmatched(B, A, dark);
    EXPECT_GT(dark, 20);
    EXPECT_LT(differ * 20, dark) << differ << " of " << dark;
  }
  // The columns of Picture that hold ink (pixels darker than mid grey) in
  // the rows [Top, Bottom).
  std::vector<int> InkColumns(int Top, int Bottom) const {
    std::vector<int> out;
    for (int x = 0; x < Picture.width(); ++x)
      for (int y = Top; y < Bottom; ++y)
        if (qGray(Picture.pixel(x, y)) < 128) {
          out.push_back(x);
          break;
        }
    return out;
  }
};

// Paragraphs inside a dir="auto" element take its direction, which its
// first strong character chooses: Hebrew first puts them flush right, a
// Latin letter first or a dir of their own keeps them where they say.
TEST_F(MixedLines, AutoDirectionOfAnAncestorSetsItsParagraphs) {
  const struct {
    const char* Body;
    bool Right;
  } cases[] = {
      {"<div dir=auto><p id=p>" SHALOM " " OLAM "</p><p>" OLAM "</p></div>", true},
      {"<div dir=auto><div><p id=p>" SHALOM " " OLAM "</p></div></div>", true},
      // The first strong character of the whole element decides.
      {"<div dir=auto><p>abc</p><p id=p>" SHALOM "</p></div>", false},
      // Text of an element with a direction of its own does not count.
      {"<div dir=auto><p dir=ltr>abc</p><p id=p>" SHALOM "</p></div>", true},
      {"<div dir=auto><p id=p dir=ltr>" SHALOM "</p></div>", false},
      // So does a direction a style sheet gives the paragraph.
      {"<div dir=auto><p id=p style='direction:ltr'>" SHALOM "</p></div>", false},
      {"<div dir=auto><section style='direction:ltr'><p id=p>" SHALOM "</p></section></div>", false},
      {"<div dir=rtl><div dir=auto><p id=p>abc " SHALOM "</p></div></div>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    Load(c.Body);
    TElement* p = P(u"p");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Flow, nullptr);
    ASSERT_GE(p->Flow->GetLineCount(), 1);
    EXPECT_EQ(p->Flow->Lines[0].Align, c.Right ? THAlign::thRight : THAlign::thLeft);
    // Flush with the right edge of the 384 px content box, or not.
    if (c.Right)
      EXPECT_NEAR(LineRight(*p, 0), p->ContentWidth, 1.0);
    else
      EXPECT_LT(LineRight(*p, 0), p->ContentWidth - 100);
  }
}

// A right-to-left bdo reverses the letters of its words, not only the
// words: "Ab" draws as "bA" does; a left-to-right bdo draws Hebrew in the
// order it is stored.
TEST_F(MixedLines, BdoReversesTheLettersOfItsWords) {
  const struct {
    const char* Bdo;
    const char* Plain;
  } cases[] = {
      {"<p><bdo dir=rtl>Ab</bdo></p>", "<p>bA</p>"},
      {"<p>x <bdo dir=rtl>abc def</bdo> y</p>", "<p>x fed cba y</p>"},
      {"<p><bdo dir=rtl><b>Ab</b>cd</bdo></p>", "<p>dc<b>bA</b></p>"},
      {"<p><bdo dir=ltr>" SHALOM "</bdo></p>", "<p><bdo dir=rtl>\u05DD\u05D5\u05DC\u05E9</bdo></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bdo);
    Load(c.Plain);
    const QImage plain = Picture;
    Load(c.Bdo);
    EXPECT_FALSE(InkColumns(8, 28).empty());
    ExpectAlike(Picture, plain);
  }
  // Text isolated inside the bdo keeps its letters' order.
  Load("<p>Ab</p>");
  const QImage plain = Picture;
  Load("<p><bdo dir=rtl><bdi>Ab</bdi></bdo></p>");
  ExpectAlike(Picture, plain);
}

// Thai text cut by element boundaries breaks where the dictionary ends a
// word of the whole paragraph: the lines are those of the same text in
// one piece, and none runs past its box.
TEST_F(MixedLines, ThaiBreaksAcrossElementBoundaries) {
  const std::vector<std::string> pieces[] = {
      {"ภาษาไทย", "เป็นภาษาที่สวยงาม", "และมีเอกลักษณ์", "ภาษาไทยเป็นภาษาที่มีระดับเสียง", "ของคำแน่นอน"},
      {"ภาษา", "ไทย", "เป็น", "ภาษา", "ที่", "มี", "ระดับ", "เสียง", "ของ", "คำ", "แน่นอน", "หรือ", "วรรณยุกต์",
       "เช่นเดียวกับ", "ภาษา", "จีน"},
  };
  for (const auto& words : pieces) {
    std::string whole, cut;
    for (size_t i = 0; i < words.size(); ++i) {
      whole += words[i];
      cut += i % 2 ? "<b>" + words[i] + "</b>" : i % 3 ? words[i] : "<span>" + words[i] + "</span>";
    }
    SCOPED_TRACE(whole);
    const std::string box = "<p id=p style='width:300px;font-family:Loma'>";
    // Bold Thai is wider: both pages bold the same words.
    Load(box + whole + "</p>", "b{font-weight:normal}");
    const std::vector<std::string> expected = Lines(*P(u"p"));
    ASSERT_GE(expected.size(), 2u);
    Load(box + cut + "</p>", "b{font-weight:normal}");
    TElement* p = P(u"p");
    EXPECT_EQ(Lines(*p), expected);
    for (int32_t i = 0; i < p->Flow->GetLineCount(); ++i) EXPECT_LE(LineRight(*p, i), 300.5f) << i;
  }
}

// word-break: keep-all keeps the ideographs and kana of a group together:
// lines break at the spaces (and after punctuation) only; without it they
// break between any two.
TEST_F(MixedLines, KeepAllKeepsIdeographGroupsWhole) {
  // A line as wide as the longest group (six ideographs).
  const auto widthOf = [this](const char16_t* Text) {
    Load("<p>" + WideToUtf8(Text) + "</p>");
    TTextElement* t = this->Text(Text);
    return std::to_string(int(std::ceil(t->MeasureText(t->DisplayText.view(), 1, -1))) + 2);
  };
  const std::string text = "日本語の文章 漢字の列 仮名文字 東京都、大阪府";
  const std::string width = widthOf(u"日本語の文章");
  // Whether every line holds whole groups only.
  const auto wholeGroups = [](const std::vector<std::string>& Lines) {
    const std::vector<std::string> groups = {"日本語の文章", "漢字の列", "仮名文字", "東京都、", "大阪府", "東京都、大阪府"};
    for (const std::string& line : Lines)
      for (size_t a = 0; a <= line.size();) {
        const size_t b = std::min(line.find(' ', a), line.size());
        if (std::find(groups.begin(), groups.end(), line.substr(a, b - a)) == groups.end()) return false;
        a = b + 1;
      }
    return true;
  };
  Load("<p id=p style='width:" + width + "px;word-break:keep-all'>" + text + "</p>");
  std::vector<std::string> lines = Lines(*P(u"p"));
  EXPECT_TRUE(wholeGroups(lines)) << ::testing::PrintToString(lines);
  EXPECT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "大阪府");
  Load("<p id=p style='width:" + width + "px'>" + text + "</p>");
  lines = Lines(*P(u"p"));
  EXPECT_FALSE(wholeGroups(lines)) << ::testing::PrintToString(lines);
  // Hangul words too.
  Load("<p id=p style='width:" + widthOf(u"동아시아의") + "px;word-break:keep-all'>대한민국은 동아시아의 한반도</p>");
  EXPECT_EQ(Lines(*P(u"p")), (std::vector<std::string>{"대한민국은", "동아시아의", "한반도"}));
}

// No line starts with closing punctuation (an ideographic comma or full
// stop, a fullwidth comma, a closing bracket), and none ends with an
// opening bracket: the ideograph before it goes down with it.
TEST_F(MixedLines, ClosingPunctuationNeverStartsALine) {
  const char* const marks[] = {"，", "、", "。", "）", "」", "：", "！"};
  for (const char* mark : marks) {
    SCOPED_TRACE(mark);
    // Five ideographs fill the line exactly; the mark comes sixth.
    Load("<p id=p style='font-size:16px'>一二三四五</p>");
    TTextElement* five = Text(u"一二三四五");
    ASSERT_NE(five, nullptr);
    const int width = int(std::ceil(five->MeasureText(five->DisplayText.view(), 1, 5))) + 1;
    Load("<p id=p style='width:" + std::to_string(width) + "px'>一二三四五" + mark + "六七八九十</p>");
    const std::vector<std::string> lines = Lines(*P(u"p"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "一二三四");
    EXPECT_EQ(lines[1].substr(0, 3 + std::string(mark).size()), std::string("五") + mark);
  }
  // An opening bracket goes down with the ideograph after it.
  // (The line holds the bracket, not the ideograph after it.)
  Load("<p id=p style='font-size:16px'>一二三四「</p>");
  TTextElement* four = Text(u"一二三四「");
  const int width = int(std::ceil(four->MeasureText(four->DisplayText.view(), 1, 5))) + 1;
  Load("<p id=p style='width:" + std::to_string(width) + "px'>一二三四「五六」七八</p>");
  const std::vector<std::string> lines = Lines(*P(u"p"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "一二三四");
}

// A decimal tab puts the decimal point at its stop, also on a line that
// right-to-left text reorders.
TEST_F(MixedLines, DecimalTabKeepsItsShiftOnAReorderedLine) {
  for (const char* before : {"x", SHALOM " x", "x " SHALOM}) {
    SCOPED_TRACE(before);
    Load(std::string("<p id=p style='white-space:pre;tab-stops:decimal 100px'>") + before + "\t12.5</p>");
    TTextElement* t = Text(u"12.5");
    ASSERT_NE(t, nullptr);
    bool seen = false;
    for (size_t i = 0; i < t->LineBlocks.size(); ++i) {
      THtLineBlock* b = t->LineBlocks.GetItem(int32_t(i));
      if (b->GetText() != u"12.5") continue;
      seen = true;
      EXPECT_NEAR(b->X + t->MeasureText(u"12.", 1, 3), 100, 0.01);
    }
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace ht
