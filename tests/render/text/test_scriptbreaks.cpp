// Lines of scripts written without spaces between words (Thai breaks where
// ICU's dictionary ends a word, Hangul between syllables) on pages laid
// out and painted through the Qt canvas. The line texts are those headless
// Chromium gave for the same paragraphs.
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
};

TEST_F(ScriptLines, ThaiWrapsAtWordsAsChromiumDoes) {
  struct Case {
    const char16_t* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {u"ภาษาไทยเป็นภาษาที่มีระดับเสียงของคำแน่นอนหรือวรรณยุกต์เช่นเดียวกับภาษาจีนและออกเสียงแยกคำต่อคำ",
       300,
       {"ภาษาไทยเป็นภาษาที่มีระดับเสียง", "ของคำแน่นอนหรือวรรณยุกต์เช่น", "เดียวกับภาษาจีนและออกเสียงแยก",
        "คำต่อคำ"}},
      // A space still breaks where it stands.
      {u"ประเทศไทยมีประชากรประมาณหกสิบหกล้านคน กรุงเทพมหานครเป็นเมืองหลวงและเมืองที่ใหญ่ที่สุดของประเทศ",
       300,
       {"ประเทศไทยมีประชากรประมาณหกสิบหก", "ล้านคน กรุงเทพมหานครเป็นเมือง", "หลวงและเมืองที่ใหญ่ที่สุดของ",
        "ประเทศ"}},
      {u"ฉันรักภาษาไทยมากเพราะภาษาไทยสวยงาม", 120, {"ฉันรักภาษา", "ไทยมากเพราะ", "ภาษาไทย", "สวยงาม"}},
      // Latin words among Thai ones keep to their spaces.
      {u"The Thai word สวัสดีครับ means hello, and ขอบคุณมากครับ means thank you very much in English.",
       300,
       {"The Thai word สวัสดีครับ means", "hello, and ขอบคุณมากครับ means", "thank you very much in English."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(WideToUtf8(k.text));
    Load("<p style='width:" + std::to_string(k.width) + "px;font-family:\"DejaVu Sans\"'>" + WideToUtf8(k.text) +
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

}  // namespace
}  // namespace ht
