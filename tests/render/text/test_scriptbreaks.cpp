// Lines of scripts written without spaces between words (Thai breaks where
// ICU's dictionary ends a word, Hangul between syllables) and justified
// lines of ideographs (the room is shared between the ideographs), on
// pages laid out and painted through the Qt canvas. The line texts are
// those headless Chromium gave for the same paragraphs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_text.h"
#include "render/htmldraw_wordbreak.h"
#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

// Word cut where the finder lets a line break, the pieces joined by "|".
std::string Pieces(const WString& Word) {
  std::vector<int32_t> breaks;
  HtFindLineBreaks(Word, breaks);
  std::string out;
  size_t from = 0;
  for (const int32_t b : breaks) {
    out += WideToUtf8(Word.substr(from, size_t(b) - from)) + "|";
    from = size_t(b);
  }
  return out + WideToUtf8(Word.substr(from));
}

TEST(ScriptBreaks, FinderTakesIcuLineBreaks) {
  struct Case {
    const char16_t* word;
    const char* pieces;
  } cases[] = {
      // Thai, Lao, Khmer and Burmese by their dictionaries.
      {u"ภาษาไทยเป็นภาษา", "ภาษา|ไทย|เป็น|ภาษา"},
      {u"ສະບາຍດີປະເທດລາວ", "ສະບາຍດີ|ປະເທດ|ລາວ"},
      {u"ប្រទេសកម្ពុជាមានរាជធានីភ្នំពេញ", "ប្រទេស|កម្ពុជា|មាន|រាជធានី|ភ្នំពេញ"},
      {u"မြန်မာနိုင်ငံသည်အရှေ့တောင်အာရှတွင်ရှိသည်", "မြန်မာနိုင်ငံ|သည်|အရှေ့တောင်|အာ|ရှ|တွင်|ရှိ|သည်"},
      // Hangul between any two syllables.
      {u"대한민국", "대|한|민|국"},
      // A word of other letters stays whole.
      {u"internationalization", "internationalization"},
      {u"x", "x"},
  };
  for (const Case& k : cases) EXPECT_EQ(Pieces(k.word), k.pieces);
}

TEST(ScriptBreaks, DocumentUnitInstallsTheFinder) {
  ASSERT_EQ(HtGetLineBreakFinder(), nullptr);
  HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()});
  EXPECT_EQ(HtGetLineBreakFinder(), &HtFindLineBreaks);
  HtFinalize();
  EXPECT_EQ(HtGetLineBreakFinder(), nullptr);
}

class ScriptLines : public SelectionPageTest {
 protected:
  // The text of each line of T, without the white space at its ends.
  static std::vector<std::string> Lines(TTextElement& T) {
    std::map<int32_t, WString> lines;
    for (size_t i = 0; i < T.LineBlocks.size(); ++i) {
      const THtLineBlock* b = T.LineBlocks.GetItem(int32_t(i));
      if (!(b->Flags & lbSkipped)) lines[b->LineIndex] += b->GetDisplayText() + (b->HasSpaceAfter() ? u" " : u"");
    }
    std::vector<std::string> out;
    for (auto& [index, text] : lines) {
      while (!text.empty() && text.back() == u' ') text.pop_back();
      while (!text.empty() && text.front() == u' ') text.erase(0, 1);
      out.push_back(WideToUtf8(text));
    }
    return out;
  }
  static TRectF Caret(TTextElement& T, int32_t Index) {
    TRectF r;
    T.GetCaretRect(Index, r, false);
    return r;
  }
};

TEST_F(ScriptLines, ThaiWrapsAtWordsAsChromiumDoes) {
  struct Case {
    const char16_t* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {u"ภาษาไทยเป็นภาษาที่มีระดับเสียงของคำแน่นอนหรือวรรณยุกต์เช่นเดียวกับภาษาจีนและออกเสียงแยกคำต่อคำ",
       300,
       {"ภาษาไทยเป็นภาษาที่มีระดับเสียงของคำ", "แน่นอนหรือวรรณยุกต์เช่นเดียวกับภาษาจีน", "และออกเสียงแยกคำต่อคำ"}},
      // A space still breaks where it stands.
      {u"ประเทศไทยมีประชากรประมาณหกสิบหกล้านคน กรุงเทพมหานครเป็นเมืองหลวงและเมืองที่ใหญ่ที่สุดของประเทศ",
       300,
       {"ประเทศไทยมีประชากรประมาณหกสิบหก", "ล้านคน กรุงเทพมหานครเป็นเมืองหลวงและ", "เมืองที่ใหญ่ที่สุดของประเทศ"}},
      {u"ฉันรักภาษาไทยมากเพราะภาษาไทยสวยงาม", 120, {"ฉันรักภาษาไทย", "มากเพราะภาษา", "ไทยสวยงาม"}},
      // Latin words among Thai ones keep to their spaces.
      {u"The Thai word สวัสดีครับ means hello, and ขอบคุณมากครับ means thank you very much in English.",
       300,
       {"The Thai word สวัสดีครับ means hello,", "and ขอบคุณมากครับ means thank you", "very much in English."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(WideToUtf8(k.text));
    Load("<p style='width:" + std::to_string(k.width) + "px;font-family:Loma'>" + WideToUtf8(k.text) +
         "</p>");
    TTextElement* t = Text(k.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Lines(*t), k.lines);
  }
}

// Hangul breaks between any two syllables, spaces or not.
TEST_F(ScriptLines, HangulBreaksBetweenSyllables) {
  Load("<p style='width:120px'>대한민국은동아시아의한반도남부에위치한민주공화국이다</p>");
  TTextElement* t = Text(u"대한민국");
  ASSERT_NE(t, nullptr);
  const std::vector<std::string> lines = Lines(*t);
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_NE(l, "");
    joined += l;
  }
  EXPECT_EQ(joined, "대한민국은동아시아의한반도남부에위치한민주공화국이다");
  // Every line but the last is full: the next syllable would not fit.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const WString w = Utf8ToWide(lines[i] + lines[i + 1].substr(0, 3));
    EXPECT_GT(t->MeasureText(w, 1, -1), 120) << i;
  }
}

// A justified line of ideographs shares the room left between them: each
// ideograph keeps its width, the gaps are equal and the last one ends at
// the right edge; a space takes one share more than its width; the last
// line is not justified.
TEST_F(ScriptLines, JustifiedIdeographsShareTheRoom) {
  struct Case {
    const char16_t* text;
    int width;
  } cases[] = {
      {u"中文的标点符号和英文的不一样中文的标点符号和英文的不一样中文的标点符号和英文的不一样", 290},
      {u"中文的标点符号，和英文的 不一样。中文的标点符号和英文的不一样中文的标点符号和英文的不一样", 300},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(WideToUtf8(k.text));
    Load("<p style='width:" + std::to_string(k.width) + "px;text-align:justify;font-family:\"Liberation Serif\"'>" +
         WideToUtf8(k.text) + "</p>");
    TTextElement* t = Text(k.text);
    ASSERT_NE(t, nullptr);
    const WString text = t->DisplayText.str();
    const float left = Caret(*t, 1).Left, top = Caret(*t, 1).Top;
    // Per character: its left edge, its width and its line's top.
    struct TChar {
      float Left, Width, Top;
    };
    std::vector<TChar> chars;
    for (int32_t i = 1; i <= int32_t(text.size()); ++i) {
      const TRectF c = Caret(*t, i);
      // (a space as wide as line layout makes it)
      const float width = text[size_t(i - 1)] == u' ' ? t->Font->SpaceWidth : t->MeasureText(text, i, 1);
      chars.push_back({c.Left - left, width, c.Top});
    }
    size_t onFirst = 0;
    while (onFirst < chars.size() && chars[onFirst].Top == top) ++onFirst;
    ASSERT_GE(onFirst, 10u);
    ASSERT_LT(onFirst, chars.size());
    const float gap = chars[1].Left - chars[0].Width;
    EXPECT_GT(gap, 0.05f);
    for (size_t i = 1; i < onFirst; ++i) {
      SCOPED_TRACE(i);
      const float g = chars[i].Left - (chars[i - 1].Left + chars[i - 1].Width);
      // A space takes one share, the ideograph before it another.
      EXPECT_NEAR(g, gap, 0.02);
    }
    EXPECT_NEAR(chars[onFirst - 1].Left + chars[onFirst - 1].Width, float(k.width), 0.02);
    // The second line starts at the left edge; the last line keeps the
    // ideographs side by side.
    EXPECT_NEAR(chars[onFirst].Left, 0, 0.01);
    size_t lastLine = chars.size() - 1;
    while (chars[lastLine - 1].Top == chars.back().Top) --lastLine;
    for (size_t i = lastLine + 1; i < chars.size(); ++i)
      EXPECT_NEAR(chars[i].Left, chars[i - 1].Left + chars[i - 1].Width, 0.02) << i;
  }
}

// Laid out again at another width, the widened ideographs take their own
// widths back before the lines are broken anew.
TEST_F(ScriptLines, JustifiedIdeographsWidenOnlyTheirLine) {
  Load("<p style='text-align:justify;font-family:\"Liberation Serif\"'>"
       "中文的标点符号和英文的不一样中文的标点符号和英文的不一样中文的标点符号和英文的不一样</p>");
  TTextElement* t = Text(u"中文");
  ASSERT_NE(t, nullptr);
  const float one = t->MeasureText(u"中", 1, 1);
  int32_t stretched = 0;
  for (size_t i = 0; i < t->LineBlocks.size(); ++i) stretched += (t->LineBlocks.GetItem(int32_t(i))->Flags & lbStretched) != 0;
  EXPECT_GT(stretched, 20);
  Doc->LayoutSize(2000, kHeight);
  // One line now, not justified: every ideograph as wide as it is.
  const float left = Caret(*t, 1).Left;
  EXPECT_NEAR(Caret(*t, 42).Left - left, 41 * one, 0.05);
  for (size_t i = 0; i < t->LineBlocks.size(); ++i) {
    const THtLineBlock* b = t->LineBlocks.GetItem(int32_t(i));
    EXPECT_FALSE(b->Flags & lbStretched) << i;
    EXPECT_NEAR(b->Width, one, 0.01) << i;
  }
}

}  // namespace
}  // namespace ht
