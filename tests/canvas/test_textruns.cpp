#include <gtest/gtest.h>

#include <fmt/format.h>

#include "canvas/htcanvas_contract.h"

using namespace ht;

namespace {

// Each run as text/kind/flags, joined by " | ".
std::string Split(WStringView text) {
  THtTextRuns runs;
  THtCanvasClass::Base().SplitText(text, runs, THtTextRun::ClassRef);
  std::string out;
  for (const auto& r : runs) {
    if (!out.empty()) out += " | ";
    out += fmt::format("{}/{}/{:X}", WideToUtf8(text.substr(size_t(r->Start - 1), size_t(r->Len))),
                       static_cast<int>(r->RunKind), r->RunFlags);
  }
  return out;
}

TEST(SplitText, KindsAndBreakFlags) {
  struct Case {
    const char16_t* text;
    const char* runs;
  } cases[] = {
      {u"", ""},
      {u"Hello, world", "Hello/0/0 | ,/1/10 |  /1/1B | world/0/0"},
      {u"3.14 km/h", "3.14/2/0 |  /1/1B | km/0/0 | //1/8 | h/0/0"},
      {u"a\r\nb", "a/0/0 | \r\n/1/3B | b/0/0"},
      {u"a\n\rb", "a/0/0 | \n\r/1/3B | b/0/0"},
      {u"a\r\rb", "a/0/0 | \r/1/3B | \r/1/3B | b/0/0"},
      {u"\t\tx", "\t\t/1/4001B | x/0/0"},
      {u"a   b", "a/0/0 |    /1/1B | b/0/0"},
      {u"5\u00A0\u00A0x y", "5\u00A0\u00A0x/2/0 |  /1/1B | y/0/0"},  // letters (NBSP among them) join a number
      {u"a\u00A0\u00A0b", "a/0/0 | \u00A0\u00A0/1/1 | b/0/0"},
      {u"3-4 1,5 1-2", "3/2/0 | -/2/0 | 4/2/0 |  /1/1B | 1,5/2/0 |  /1/1B | 1/2/0 | -/2/0 | 2/2/0"},
      {u"1.5.x 2,", "1.5.x/2/0 |  /1/1B | 2/2/0 | ,/1/10"},
      {u"don't well-known", "don't/0/0 |  /1/1B | well/0/0 | -/1/10 | known/0/0"},
      {u"(a)!? 50%", "(/1/0 | a/0/0 | )!?/1/0 |  /1/1B | 50/2/0 | %/1/10"},
      {u"x@y ...", "x/0/0 | @/1/0 | y/0/0 |  /1/1B | .../1/0"},
      {u"a_b`c d2", "a_b`c/0/0 |  /1/1B | d2/0/0"},
      // Closing CJK punctuation never starts a line (no break before it,
      // nor after the ideograph before it); an opening bracket never ends one.
      {u"\u4E2D\u6587\u3002", "\u4E2D/0/18 | \u6587/0/8 | \u3002/0/90"},
      {u"\u4E2D\uFF0C\u6587", "\u4E2D/0/8 | \uFF0C/0/90 | \u6587/0/18"},
      {u"ab\uFF0C\u3002x", "ab/0/0 | \uFF0C/0/80 | \u3002/0/90 | x/0/0"},
      {u"\u300C\u4E2D\u300D", "\u300C/0/48 | \u4E2D/0/8 | \u300D/0/90"},
      {u"\u4E2D!", "\u4E2D/0/8 | !/1/10"},
      {u"\u4E2D)", "\u4E2D/0/8 | )/1/0"},
      {u"ab\u4E2Dcd", "ab/0/0 | \u4E2D/0/18 | cd/0/0"},
      {u"\u05E9\u05DC\u05D5\u05DD ok", "\u05E9\u05DC\u05D5\u05DD/3/0 |  /1/1B | ok/0/0"},
      {u"\u043C\u0438\u0440 \u00E9t\u00E9", "\u043C\u0438\u0440/0/0 |  /1/1B | \u00E9t\u00E9/0/0"},
      // A soft hyphen closes the piece before it and offers a break.
      {u"hy\u00ADphen\u00AD \u00ADx", "hy\u00AD/0/10 | phen\u00AD/0/10 |  /1/1B | \u00AD/1/10 | x/0/0"},
      // A surrogate pair is never split between runs.
      {u"a\U0001F600 \U0001F600b", "a\U0001F600/0/0 |  /1/1B | \U0001F600/1/0 | b/0/0"},
  };
  for (const Case& k : cases) EXPECT_EQ(Split(k.text), k.runs) << WideToUtf8(k.text);
}

TEST(SplitText, RunsOfTheGivenClassCoverTheText) {
  class TLineBlock : public THtTextRun {
   public:
    int extra = 42;
  };
  static const THtTextRunClass lineBlockClass{"TLineBlock", &THtTextRun::ClassRef,
                                              &HtFactory<THtTextRun, TLineBlock>};
  THtTextRuns runs;
  const WStringView text = u"one two\tthree";
  HtSplitText(text, runs, lineBlockClass);
  ASSERT_EQ(runs.Count(), 5);
  int32_t next = 1;
  for (const auto& r : runs) {
    EXPECT_EQ(r->Start, next);
    EXPECT_EQ(static_cast<TLineBlock&>(*r).extra, 42);
    next += r->Len;
  }
  EXPECT_EQ(next, int32_t(text.size()) + 1);
}

// A line break finder for the tests: a break after every second unit of
// the word, and one out of range that the scanner must ignore; counts the
// words it is asked about.
int g_finderCalls = 0;
void EverySecondUnit(WStringView Word, std::vector<int32_t>& Breaks) {
  ++g_finderCalls;
  for (int32_t at = 2; at < int32_t(Word.size()); at += 2) Breaks.push_back(at);
  Breaks.push_back(int32_t(Word.size()) + 3);
}

struct TFinderScope {
  explicit TFinderScope(THtLineBreakFinder F) {
    HtSetLineBreakFinder(F);
    g_finderCalls = 0;
  }
  ~TFinderScope() { HtSetLineBreakFinder(nullptr); }
};

TEST(SplitText, WordsOfScriptsWithoutSpacesBreakWhereTheFinderSays) {
  struct Case {
    const char16_t* text;
    const char* runs;  // with the finder
    int calls;         // words the finder was asked about
  } cases[] = {
      // Thai, Lao, Khmer, Burmese and Hangul words go to the finder; a line
      // may break after each piece but the last and before each but the
      // first.
      {u"\u0E01\u0E02\u0E03\u0E04\u0E05", "\u0E01\u0E02/0/10 | \u0E03\u0E04/0/18 | \u0E05/0/8", 1},
      {u"\u0E81\u0E82\u0E84", "\u0E81\u0E82/0/10 | \u0E84/0/8", 1},
      {u"\u1780\u1781\u1782", "\u1780\u1781/0/10 | \u1782/0/8", 1},
      {u"\u1000\u1001\u1002", "\u1000\u1001/0/10 | \u1002/0/8", 1},
      {u"\uD55C\uAD6D\uC5B4", "\uD55C\uAD6D/1/10 | \uC5B4/1/8", 1},
      // Spaces and punctuation still cut as before; each word is asked alone.
      {u"\u0E01\u0E02\u0E03 \u0E04\u0E05.", "\u0E01\u0E02/0/10 | \u0E03/0/8 |  /1/1B | \u0E04\u0E05/0/0 | ./1/0", 2},
      // A word that holds such a character anywhere goes as a whole.
      {u"ab\u0E01\u0E02", "ab/0/10 | \u0E01\u0E02/0/8", 1},
      // The soft hyphen's break stays on the last piece.
      {u"\u0E01\u0E02\u0E03\u00AD\u0E04", "\u0E01\u0E02/0/10 | \u0E03\u00AD/0/18 | \u0E04/0/0", 1},
      // Other words, numbers and CJK never reach the finder.
      {u"Hello world 3.14 \u4E2D\u00E9t\u00E9 \u043C\u0438\u0440 \u05E9\u05DC",
       "Hello/0/0 |  /1/1B | world/0/0 |  /1/1B | 3.14/2/0 |  /1/1B | \u4E2D/0/18 | \u00E9t\u00E9/0/0 |  /1/1B | "
       "\u043C\u0438\u0440/0/0 |  /1/1B | \u05E9\u05DC/3/0",
       0},
  };
  for (const Case& k : cases) {
    TFinderScope scope(&EverySecondUnit);
    EXPECT_EQ(Split(k.text), k.runs) << WideToUtf8(k.text);
    EXPECT_EQ(g_finderCalls, k.calls) << WideToUtf8(k.text);
  }
  // Without a finder such words stay whole, as they always did.
  EXPECT_EQ(HtGetLineBreakFinder(), nullptr);
  EXPECT_EQ(Split(u"\u0E01\u0E02\u0E03\u0E04\u0E05 \uD55C\uAD6D\uC5B4"),
            "\u0E01\u0E02\u0E03\u0E04\u0E05/0/0 |  /1/1B | \uD55C\uAD6D\uC5B4/1/0");
}

TEST(Hyphenate, RussianRuleAndExceptions) {
  struct Case {
    const char16_t *code, *word;
    std::vector<int32_t> positions;
  } cases[] = {
      {u"ru", u"МОЛОКО", {3, 5}}, {u"ru", u"молоко", {3, 5}}, {u"ru", u"МАМА", {3}},
      {u"ru", u"ЧАЙКА", {4}},     {u"ru", u"СОК", {}},        {u"ru", u"ВСТРЕЧА", {6}},
      {u"ru", u"СТРАСТЬ", {}},    {u"RU", u"МОЛОКО", {}},      {u"en", u"hyphenation", {}},
  };
  for (const Case& k : cases) {
    std::vector<int32_t> positions{99};
    THtLanguage::GetLanguage(k.code).Hyphenate(k.word, positions);
    EXPECT_EQ(positions, k.positions) << WideToUtf8(k.code) << " " << WideToUtf8(k.word);
  }
  THtLanguage& en = THtLanguage::GetLanguage(u"en");
  EXPECT_EQ(&en, &THtLanguage::GetLanguage(u"en"));
  en.Exceptions = std::make_unique<std::unordered_map<WString, std::vector<int32_t>>>();
  (*en.Exceptions)[u"TABLE"] = {3};
  std::vector<int32_t> positions;
  en.Hyphenate(u"table", positions);
  EXPECT_EQ(positions, std::vector<int32_t>{3});
  HtFinalizeLanguages();
}

TEST(ImageSniffing, FormatsShortAndMalformedInputs) {
  struct Case {
    std::string_view bytes;
    THtImageType type;
  } cases[] = {
      {"", THtImageType::itNone},
      {std::string_view("\xFF\xD8\xFF\xE0\x00", 5), THtImageType::itNone},  // too short
      {std::string_view("\xFF\xD8\xFF\xE0\x00\x10", 6), THtImageType::itJPEG},
      {"\x89PNG\r\n\x1A\n", THtImageType::itPNG},
      {"\x89PNG\n\r", THtImageType::itNone},
      {"GIF89a", THtImageType::itGIF},
      {std::string_view("BM\x36\x10\x0E\x00", 6), THtImageType::itBMP},
      {"<svg xmlns", THtImageType::itSVG},
      {"<SVG>\n", THtImageType::itSVG},
      {"<sVgx>", THtImageType::itSVG},
      {"<svx x>", THtImageType::itNone},
      {"<?xml version", THtImageType::itSVG},
      {"<?XML version", THtImageType::itNone},
      {std::string_view("\x00\x00\x01\x00\x01\x00", 6), THtImageType::itICO},
      {std::string_view("\x00\x00\x02\x00\x01\x00", 6), THtImageType::itNone},
      {std::string_view("II*\x00\x08\x00", 6), THtImageType::itTIFF},
      {"MMabcd", THtImageType::itTIFF},
      {"hello!", THtImageType::itNone},
  };
  for (const Case& k : cases) {
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size());
    EXPECT_EQ(HtDetectImageType(bytes), k.type) << k.bytes;
  }
  // Nothing recognised: the type stays as it was.
  auto image = THtImage::CreateFromString(THtImage::ClassRef, "GIF89a...");
  EXPECT_EQ(image->ImageType, THtImageType::itGIF);
  image->LoadFromString("hello world");
  EXPECT_EQ(image->ImageType, THtImageType::itGIF);
  EXPECT_TRUE(image->SaveToBytes().empty());  // the base keeps no source stream
}

TEST(ImageList, NamesIgnoreCaseAndOwnershipFollowsTheFlag) {
  THtImage shared;
  {
    THtImages list;
    EXPECT_TRUE(list.AddObject(u"Logo", THtImage::ClassRef.Create()));
    EXPECT_TRUE(list.AddObject(u"Shared", &shared));
    EXPECT_FALSE(list.AddObject(u"LOGO", THtImage::ClassRef.Create()));
    EXPECT_NE(list.GetImage(u"logo"), nullptr);
    EXPECT_FALSE(list.GetImage(u"logo")->ListOwned);
    EXPECT_EQ(list.GetImage(u"shared"), &shared);
    EXPECT_EQ(list.GetImage(u"missing"), nullptr);
  }
  EXPECT_TRUE(shared.ListOwned);  // left alive by the list
}

}  // namespace
