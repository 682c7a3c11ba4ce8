// Line breaking and line placement on parsed, styled documents measured by
// the Qt canvas with the Liberation fonts: small paragraphs laid out at
// fixed widths, checked line by line (top, height, ascent, the x of each
// block) against what the rules of breaking and placement give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_floats.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "tests/render/space_folding.h"
#include "tests/render/text/text_layout_fixture.h"

namespace ht {
namespace {

class LineBreakTest : public TextLayoutTest {
 protected:
  // Parses Body, lays out the inline content of the first element with Tag
  // at Width and breaks it into lines.
  TElement* Load(const WString& Body, float Width, const char16_t* Tag = u"p") {
    if (!Parse(Body, Tag)) return nullptr;
    Owner->ContentWidth = Width;
    Owner->ContentHeight = Width;  // the line length of vertical writing
    Layout();
    Flow().StartBlock = Flow().FirstBlock;
    Flow().BreakLines();
    return Owner;
  }
  // The blocks of a line that take room (skipped and hanging ones left out).
  std::vector<THtLineBlock*> Blocks(int32_t Line) {
    std::vector<THtLineBlock*> out;
    for (THtLineBlock* b = Flow().Lines[size_t(Line)].FirstBlock; b && b->LineIndex == Line; b = b->Next)
      if (!(b->Flags & lbSkipped) && b->Width > 0) out.push_back(b);
    return out;
  }
  // The words of each line, joined by "|".
  std::vector<std::string> LineTexts() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Flow().GetLineCount(); ++i) {
      std::string s;
      // (the words of a block of several words one by one)
      for (THtLineBlock* b : Blocks(i))
        if (b->IsText() && !(b->Flags & lbWhiteSpace))
          for (int32_t at = b->Start; at < b->GetTextEnd(); at = b->GetWordEnd(at) + 1)
            s += (s.empty() ? "" : "|") + WideToUtf8(HtTextPart(b->Element->Content, at, b->GetWordEnd(at) - at));
      out.push_back(s);
    }
    return out;
  }
  // Right edge of the last block of a line that is not white space.
  float RightEdge(int32_t Line) {
    float r = 0;
    for (THtLineBlock* b : Blocks(Line))
      if (!(b->Flags & lbWhiteSpace)) r = std::max(r, b->X + b->Width);
    return r;
  }
  float LeftEdge(int32_t Line) {
    std::vector<THtLineBlock*> b = Blocks(Line);
    return b.empty() ? 0 : b.front()->X;
  }
  float TextWidth(const WString& Text) {
    TTextElement* t = FirstText();
    return HtDefaultCanvasClass()->TextWidth(Text, *t->Font, t->Look(), 1);
  }
};

constexpr const char16_t* kWords = u"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk";

TEST_F(LineBreakTest, AlignmentTable) {
  struct Case {
    const char16_t* Align;
    char Expect;  // l: left edge 0, r: right edge at the width, c: centred, j: both edges
  } cases[] = {{u"left", 'l'}, {u"right", 'r'}, {u"center", 'c'}, {u"justify", 'j'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Align));
    ASSERT_NE(Load(WString(u"<p style='text-align:") + c.Align + u"'>" + kWords + u"</p>", 100), nullptr);
    const int32_t n = Flow().GetLineCount();
    ASSERT_GE(n, 3);
    for (int32_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const THtLineInfo& line = Flow().Lines[size_t(i)];
      EXPECT_LE(line.ContentWidth, 100);
      const bool last = i == n - 1;
      switch (c.Expect) {
        case 'l':
          EXPECT_FLOAT_EQ(LeftEdge(i), 0);
          break;
        case 'r':
          EXPECT_NEAR(RightEdge(i), 100, 0.5);
          break;
        case 'c':
          EXPECT_FLOAT_EQ(LeftEdge(i), RoundEven(float(100 - line.ContentWidth) / 2));
          break;
        default:
          EXPECT_FLOAT_EQ(LeftEdge(i), 0);
          // The last line is not stretched.
          if (last)
            EXPECT_LT(RightEdge(i), 99);
          else
            EXPECT_NEAR(RightEdge(i), 100, 0.01);
      }
    }
  }
}

TEST_F(LineBreakTest, LinesFollowEachOtherAndWordsFollowEachOther) {
  ASSERT_NE(Load(WString(u"<p>") + kWords + u"</p>", 100), nullptr);
  TTextElement* t = FirstText();
  const float lineHeight = t->Font->LineHeight;
  // Greedy filling with the measured widths: a word goes on the line while
  // it ends within the width.
  std::vector<std::string> expected(1);
  float x = 0;
  for (const char* w : {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "iii", "jjj", "kkk"}) {
    const float width = TextWidth(Utf8ToWide(w));
    if (!expected.back().empty() && x + width - 0.5f > 100) {
      expected.emplace_back();
      x = 0;
    }
    expected.back() += (expected.back().empty() ? "" : "|") + std::string(w);
    x += width + t->Font->SpaceWidth;
  }
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(LineTexts(), expected);
  for (int32_t i = 0; i < Flow().GetLineCount(); ++i) {
    const THtLineInfo& line = Flow().Lines[size_t(i)];
    EXPECT_NEAR(line.Top, float(i) * lineHeight, 0.01);
    EXPECT_FLOAT_EQ(line.Height, lineHeight);
    EXPECT_FLOAT_EQ(line.Ascent, t->Font->Ascent);
    float x = 0;
    for (THtLineBlock* b : Blocks(i)) {
      EXPECT_FLOAT_EQ(b->X, x);
      EXPECT_FLOAT_EQ(b->Y, line.Top);  // baseline-aligned text of one font
      x += b->Width;
    }
  }
  EXPECT_NEAR(Flow().ContentHeight, float(expected.size()) * lineHeight, 0.01);
}

TEST_F(LineBreakTest, TrailingSpacesHangAndCountForNothing) {
  ASSERT_NE(Load(u"<p>aaa bbb    ccc ddd</p>", 60), nullptr);
  ASSERT_GE(Flow().GetLineCount(), 2);
  const THtLineInfo& first = Flow().Lines[0];
  THtLineBlock* end = first.FirstBlock;
  while (end->Next && end->Next->LineIndex == 0) end = end->Next;
  EXPECT_TRUE(end->Flags & lbWhiteSpace);
  EXPECT_LT(end->Width, 0);
  EXPECT_EQ(first.ContentWidth, int32_t(std::ceil(RightEdge(0))));
}

// A single space folded into the word before it hangs at the end of a
// line: the block keeps the word's width and the line's content ends with
// the word; broken again where all fits, the space takes its room back.
TEST_F(LineBreakTest, AFoldedSpaceHangsAtTheLineEnd) {
  // The block of the word before the break (joined words: WordJoinTest).
  const TSpaceFolding fold(true);
  const TWordJoining perWord(false);
  ASSERT_NE(Load(u"<p>aaa bbb ccc ddd</p>", 60), nullptr);
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"aaa|bbb", "ccc|ddd"}));
  THtLineBlock* end = Flow().Lines[0].FirstBlock;
  while (end->Next && end->Next->LineIndex == 0) end = end->Next;
  ASSERT_TRUE(end->HasSpaceAfter());
  EXPECT_EQ(end->GetText(), u"bbb");
  EXPECT_EQ(end->GetSpaceAfterWidth(), 0);
  EXPECT_FLOAT_EQ(end->Width, TextWidth(u"bbb"));
  EXPECT_FLOAT_EQ(RightEdge(0), TextWidth(u"aaa") + TextWidth(u" ") + TextWidth(u"bbb"));
  EXPECT_EQ(Flow().Lines[0].ContentWidth, int32_t(std::ceil(RightEdge(0))));
  // The word before the break keeps its space on the line.
  EXPECT_FLOAT_EQ(end->X, TextWidth(u"aaa") + TextWidth(u" "));
  Owner->ContentWidth = 1000;
  Flow().BreakLines();
  ASSERT_EQ(Flow().GetLineCount(), 1);
  EXPECT_FLOAT_EQ(end->GetSpaceAfterWidth(), TextWidth(u" "));
  EXPECT_FLOAT_EQ(end->Width, TextWidth(u"bbb") + TextWidth(u" "));
  EXPECT_FLOAT_EQ(end->Next->X, end->X + end->Width);
  // A word that fits only without its space still fits: the space hangs.
  const float two = TextWidth(u"aaa") + TextWidth(u" ") + TextWidth(u"bbb");
  ASSERT_NE(Load(u"<p>aaa bbb ccc</p>", std::ceil(two)), nullptr);
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"aaa|bbb", "ccc"}));
}

TEST_F(LineBreakTest, BlockOverflowingByLessThanHalfAPixelStillFits) {
  ASSERT_NE(Load(u"<p>aaa bbb</p>", 100), nullptr);
  const float all = RightEdge(0);
  // Available widths are whole pixels: the line fits a width below its own
  // exactly when it overshoots by less than half a pixel.
  const float floor = std::floor(all);
  ASSERT_NE(Load(u"<p>aaa bbb</p>", floor), nullptr);
  EXPECT_EQ(Flow().GetLineCount(), all - floor < 0.5f ? 1 : 2);
  ASSERT_NE(Load(u"<p>aaa bbb</p>", floor - 1), nullptr);
  EXPECT_EQ(Flow().GetLineCount(), 2);
}

TEST_F(LineBreakTest, WhiteSpaceModes) {
  struct Case {
    const char16_t* Html;
    std::vector<std::string> Lines;
  } cases[] = {
      {u"<p style='white-space:nowrap'>aaa bbb ccc ddd</p>", {"aaa|bbb|ccc|ddd"}},
      {u"<p style='white-space:pre'>aaa bbb\nccc ddd</p>", {"aaa|bbb", "ccc|ddd"}},
      {u"<p style='white-space:pre-line'>aaa   bbb\nccc</p>", {"aaa|bbb", "ccc"}},
      {u"<p style='white-space:pre-wrap'>aaa bbb ccc ddd eee</p>", {"aaa|bbb", "ccc|ddd", "eee"}},
      {u"<p>aaa<br>bbb<br><br>ccc</p>", {"aaa", "bbb", "", "ccc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Html));
    ASSERT_NE(Load(c.Html, 60), nullptr);
    EXPECT_EQ(LineTexts(), c.Lines);
  }
}

TEST_F(LineBreakTest, WordBreakModes) {
  // A word longer than the line: overflows without a mode that splits it,
  // is cut by characters under break-all and break-word.
  const WString word = u"abcdefghijklmnopqrstuvwxyz";
  struct Case {
    const char16_t* Style;
    bool Splits;
  } cases[] = {{u"", false}, {u"word-break:break-all", true}, {u"word-break:break-word", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    ASSERT_NE(Load(WString(u"<p style='") + c.Style + u"'>xy " + word + u" z</p>", 50), nullptr);
    std::string joined;
    for (const std::string& s : LineTexts()) joined += s;
    for (char& ch : joined)
      if (ch == '|') ch = ' ';
    if (!c.Splits) {
      EXPECT_EQ(LineTexts(), (std::vector<std::string>{"xy", WideToUtf8(word), "z"}));
      continue;
    }
    EXPECT_GT(Flow().GetLineCount(), 3);
    // Nothing lost, every line within the width.
    std::string letters;
    for (char ch : joined)
      if (ch != ' ') letters += ch;
    EXPECT_EQ(letters, "xy" + WideToUtf8(word) + "z");
    for (int32_t i = 0; i < Flow().GetLineCount(); ++i) EXPECT_LE(RightEdge(i), 50.5f) << i;
  }
}

TEST_F(LineBreakTest, BreakAllSplitsShortWordsHyphensDoNot) {
  ASSERT_NE(Load(u"<p style='word-break:break-all'>abc</p>", 12), nullptr);
  EXPECT_GT(Flow().GetLineCount(), 1);
  ASSERT_NE(Load(u"<p style='word-break:hyphens'>abc</p>", 12), nullptr);
  EXPECT_EQ(Flow().GetLineCount(), 1);
}

TEST_F(LineBreakTest, HyphenationSplitsAtALanguagePointAndMarksIt) {
  THtLanguage& en = THtLanguage::GetLanguage(u"en");
  en.Exceptions = std::make_unique<std::unordered_map<WString, std::vector<int32_t>>>();
  (*en.Exceptions)[u"HYPHENATION"] = {3, 7};  // hy-phen-ation
  ASSERT_NE(Load(u"<p lang='en' style='word-break:hyphens'>a hyphenation</p>", 70), nullptr);
  ASSERT_GE(Flow().GetLineCount(), 2);
  bool hyphenated = false;
  for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next)
    if (b->Flags & lbHyphen) {
      hyphenated = true;
      EXPECT_LE(b->X + b->Width, 70);
      EXPECT_EQ(WideToUtf8(b->GetText()), "hyphen");
      EXPECT_EQ(b->Next->LineIndex, b->LineIndex + 1);
    }
  EXPECT_TRUE(hyphenated);
  en.Exceptions.reset();
}

TEST_F(LineBreakTest, SoftHyphenOffersABreakThatShowsAHyphen) {
  const WString body = u"<p>extra\u00ADordinary</p>";
  ASSERT_NE(Load(body, 1000), nullptr);
  const float whole = RightEdge(0);
  ASSERT_NE(Load(body, std::ceil(whole) - 5), nullptr);
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"extra\u00AD", "ordinary"}));
  EXPECT_TRUE(Flow().FirstBlock->Flags & lbHyphen);
  // Broken again where it fits whole, the hyphen goes.
  Owner->ContentWidth = 1000;
  Flow().BreakLines();
  EXPECT_EQ(Flow().GetLineCount(), 1);
  EXPECT_FALSE(Flow().FirstBlock->Flags & lbHyphen);
  // The last block of the paragraph never shows one.
  ASSERT_NE(Load(u"<p>extra\u00AD</p>", 1000), nullptr);
  EXPECT_FALSE(Flow().FirstBlock->Flags & lbHyphen);
}

TEST_F(LineBreakTest, SplitBlockToFitLeavesTinyBlocksWhole) {
  // Blocks of a word each, split one by one.
  const TWordJoining perWord(false);
  ASSERT_NE(Load(u"<p style='font-size:10px'>a ii abcdefgh</p>", 1000), nullptr);
  auto* t = static_cast<TTextElement*>(FirstText());
  // Blocks by the index of their first character: a space may have a
  // block of its own or be folded into its word's.
  THtLineBlock* one = Flow().FirstBlock;  // "a"
  EXPECT_EQ(t->SplitBlockToFit(one, 1), one);
  THtLineBlock* narrow = t->GetBlockAt(3);  // "ii", under 8 px
  ASSERT_EQ(narrow->GetText(), u"ii");
  ASSERT_LT(narrow->GetTextWidth(), 8);
  EXPECT_EQ(t->SplitBlockToFit(narrow, 2), narrow);
  THtLineBlock* long_ = t->GetBlockAt(6);
  const float whole = long_->Width;
  THtLineBlock* second = t->SplitBlockToFit(long_, 30);
  ASSERT_NE(second, long_);
  EXPECT_LE(long_->Width, 30);
  EXPECT_GT(long_->Width + TextWidth(second->GetText().substr(0, 1)), 30);  // the longest that fits
  EXPECT_NEAR(long_->Width + second->Width, whole, 0.01);
  EXPECT_EQ(long_->Next, second);
  EXPECT_EQ(WideToUtf8(long_->GetText() + second->GetText()), "abcdefgh");
}

TEST_F(LineBreakTest, TabStops) {
  // A right stop: the text after the second tab ends at 200 px.
  ASSERT_NE(Load(u"<p style='white-space:pre;tab-stops:100px right 200px'>a\tb\tccc</p>", 400), nullptr);
  std::vector<THtLineBlock*> b = Blocks(0);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_FLOAT_EQ(b[2]->X, 100);
  EXPECT_NEAR(b[4]->X + b[4]->Width, 200, 0.5);
  // A decimal stop: the decimal point ends at 100 px.
  ASSERT_NE(Load(u"<p style='white-space:pre;tab-stops:decimal 100px'>x\t12.5</p>", 400), nullptr);
  bool seen = false;
  for (THtLineBlock* blk : Blocks(0))
    if (blk->GetText() == u"12.5") {
      seen = true;
      EXPECT_NEAR(blk->X + TextWidth(u"12."), 100, 0.01);
    }
  EXPECT_TRUE(seen);
  // Two tabs at the same stop (two texts, so two tab blocks): the second
  // goes on to the next stop.
  ASSERT_NE(Load(u"<p style='white-space:pre;tab-stops:50px 100px 150px'>a\t<b>\t</b>b</p>", 400), nullptr);
  b = Blocks(0);
  ASSERT_FALSE(b.empty());
  EXPECT_FLOAT_EQ(b.back()->X, 100);
}

TEST_F(LineBreakTest, LineHeightCentresTextInTheLine) {
  ASSERT_NE(Load(u"<p style='font-size:16px;line-height:2'>aaa<br>bbb</p>", 200), nullptr);
  TTextElement* t = FirstText();
  ASSERT_EQ(Flow().GetLineCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const THtLineInfo& line = Flow().Lines[size_t(i)];
    EXPECT_FLOAT_EQ(line.Height, 32);
    EXPECT_FLOAT_EQ(line.Top, float(i) * 32);
    EXPECT_NEAR(line.Ascent, t->Font->Ascent + (32 - t->Font->LineHeight) / 2, 0.01);
  }
  ASSERT_NE(Load(u"<p style='font-size:16px;line-height:40px'>aaa</p>", 200), nullptr);
  EXPECT_FLOAT_EQ(Flow().Lines[0].Height, 40);
}

TEST_F(LineBreakTest, SubAndSuperScriptsWidenTheLine) {
  // They move by a fifth (sub) or a third (super) of the surrounding font
  // size and a pixel, as browsers do; the line grows by at least as much
  // (the exact lines are compared with Chromium's in the line goldens).
  ASSERT_NE(Load(u"<p>abc</p>", 200), nullptr);
  const float size = FirstText()->Font->SizePx;
  const float plainAscent = Flow().Lines[0].Ascent, plainHeight = Flow().Lines[0].Height;
  ASSERT_NE(Load(u"<p>a<span style='vertical-align:sub'>b</span>c</p>", 200), nullptr);
  const THtLineInfo& sub = Flow().Lines[0];
  EXPECT_NEAR(sub.Ascent, plainAscent, 0.01);
  EXPECT_GE(sub.Height, plainHeight + size / 5 + 1 - 0.01f);
  std::vector<THtLineBlock*> b = Blocks(0);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[1]->Y - b[0]->Y, size / 5 + 1, 0.01);
  ASSERT_NE(Load(u"<p>a<span style='vertical-align:super'>b</span>c</p>", 200), nullptr);
  const THtLineInfo& sup = Flow().Lines[0];
  EXPECT_GE(sup.Ascent, plainAscent + size / 3 + 1 - 0.01f);
  EXPECT_GE(sup.Height, plainHeight + size / 3 + 1 - 0.01f);
  b = Blocks(0);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[0]->Y - b[1]->Y, size / 3 + 1, 0.01);
}

TEST_F(LineBreakTest, RightToLeftRunInsideLeftToRightText) {
  ASSERT_NE(Load(u"<p>abc \u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 xyz</p>", 400), nullptr);
  std::vector<THtLineBlock*> words;
  for (THtLineBlock* b : Blocks(0))
    if (!(b->Flags & lbWhiteSpace)) words.push_back(b);
  ASSERT_EQ(words.size(), 4u);
  // The Hebrew words read right to left: the first one stands right of the
  // second, and both between the Latin words.
  EXPECT_GT(words[1]->X, words[2]->X);
  EXPECT_GT(words[2]->X, words[0]->X);
  EXPECT_GT(words[3]->X, words[1]->X);
  EXPECT_EQ(Flow().Lines[0].Align, THAlign::thLeft);
}

TEST_F(LineBreakTest, ALineStartingWithHebrewRunsRightToLeft) {
  ASSERT_NE(Load(u"<p>\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5</p>", 400), nullptr);
  std::vector<THtLineBlock*> b = Blocks(0);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_GT(b[0]->X, b[2]->X);
  EXPECT_FLOAT_EQ(b[2]->X, 0);  // the paragraph's own alignment holds
}

TEST_F(LineBreakTest, ThreeColumnsWithAForcedBreak) {
  WString body = u"<p style='column-count:3;column-gap:10px'>";
  for (int i = 0; i < 9; ++i) body += u"w" + Utf8ToWide(std::to_string(i)) + u"<br>";
  ASSERT_NE(Load(body + u"</p>", 320), nullptr);
  // Columns of (320 - 20) / 3 = 100 px, three lines each.
  for (int32_t i = 0; i < Flow().GetLineCount(); ++i) {
    SCOPED_TRACE(i);
    std::vector<THtLineBlock*> b = Blocks(i);
    if (b.empty()) continue;
    EXPECT_FLOAT_EQ(b[0]->X, float((i / 3) * 110));
  }
  const float lineHeight = Flow().Lines[0].Height;
  EXPECT_NEAR(Flow().ContentHeight, 3 * lineHeight, 0.5);
  // A forced break after an inline element sends what follows its end to
  // the next column early; its start and its text break nothing.
  // (A whole layout, so that the span has its edge blocks.)
  body = u"<p style='margin:0;width:320px;column-count:3;column-gap:10px'>w0<br>"
         u"<span style='break-after:column'>w1 w1</span>w2<br>";
  for (int i = 3; i < 9; ++i) body += u"w" + Utf8ToWide(std::to_string(i)) + u"<br>";
  ASSERT_NE(Parse(body + u"</p>"), nullptr);
  Doc->LayoutSize(400, 2000);
  const std::vector<std::string> texts = LineTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1], "w1|w1");
  EXPECT_EQ(texts[2], "w2");
  EXPECT_FLOAT_EQ(Blocks(1)[0]->X, 0);
  EXPECT_FLOAT_EQ(Blocks(2)[0]->X, 110);
}

TEST_F(LineBreakTest, VerticalRightToLeftPutsTheFirstLineRightmost) {
  ASSERT_NE(Load(u"<p style='writing-mode:vertical-rl'>aaa bbb ccc ddd</p>", 60), nullptr);
  ASSERT_GE(Flow().GetLineCount(), 2);
  THtLineBlock* first = Flow().Lines[0].FirstBlock;
  THtLineBlock* second = Flow().Lines[1].FirstBlock;
  EXPECT_GT(first->X, second->X);
  EXPECT_FLOAT_EQ(first->Y, 0);  // the inline axis runs down
  EXPECT_FLOAT_EQ(second->X, 0);
}

TEST_F(LineBreakTest, FloatsBesideLinesIndentThem) {
  Parse(WString(u"<p>") + kWords + u"</p>");
  Owner->ContentWidth = 150;
  TBlockFloats* floats = Owner->GetBlockFloats();
  floats->Left->InsertBand(nullptr, 50, 30, 0);   // 50 px wide, 30 px tall
  floats->Right->InsertBand(nullptr, 20, 15, 0);  // 20 px wide, 15 px tall
  Layout();
  Flow().StartBlock = Flow().FirstBlock;
  Flow().BreakLines();
  ASSERT_GE(Flow().GetLineCount(), 3);
  for (int32_t i = 0; i < Flow().GetLineCount(); ++i) {
    SCOPED_TRACE(i);
    const THtLineInfo& line = Flow().Lines[size_t(i)];
    const float right = line.Top < 15 ? 130 : 150;
    const float left = line.Top < 30 ? 50 : 0;
    EXPECT_FLOAT_EQ(LeftEdge(i), left);
    EXPECT_EQ(line.LeftOffset, int32_t(left));
    EXPECT_LE(RightEdge(i), right + 0.5f);
  }
}

TEST_F(LineBreakTest, LongUnbreakableParagraphSplitsLineByLine) {
  // Many lines from one word: each split measures about a line, so this
  // stays quick even under the sanitizers.
  const WString word(20000, u'x');
  ASSERT_NE(Load(u"<p style='word-break:break-all'>" + word + u"</p>", 200), nullptr);
  const int32_t n = Flow().GetLineCount();
  EXPECT_GT(n, 100);
  int64_t chars = 0;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_LE(RightEdge(i), 200.5f);
    for (THtLineBlock* b : Blocks(i)) chars += b->Len;
  }
  EXPECT_EQ(chars, 20000);
}

TEST_F(LineBreakTest, LineListHoldsAboutItsLines) {
  // A long paragraph's line list is sized from its widths before breaking,
  // not doubled as it grows (about 70 lines: doubling would leave room for
  // 128); text whose widths say little about its lines
  // (nowrap, words wider than the line) gets no more room than it uses.
  WString words, wide;
  for (int i = 0; i < 700; ++i) words += i % 3 ? u"alpha " : u"bravo ";
  for (int i = 0; i < 40; ++i) wide += WString(30, u'w') + u" ";
  struct TCase {
    const char* Name;
    WString Body;
    float Width;
    int32_t MinLines;
    double MaxRoomPerLine;  // capacity over line count
  } cases[] = {
      {"words", u"<p>" + words + u"</p>", 400, 60, 1.25},
      {"nowrap", u"<p style='white-space:nowrap'>" + words + u"</p>", 400, 1, 2.0},
      {"wide words", u"<p>" + wide + u"</p>", 200, 40, 2.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(Load(c.Body, c.Width), nullptr);
    const int32_t n = Flow().GetLineCount();
    EXPECT_GE(n, c.MinLines);
    EXPECT_LE(double(Flow().Lines.capacity()), c.MaxRoomPerLine * double(n) + 4);
    // Every block of the paragraph is on one of its lines.
    for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next) EXPECT_LT(b->LineIndex, n);
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// An inline box whose geometry a test sets by hand: the layout passes
// leave it as it is.
class TFixedBox : public TElement {
  HT_DECLARE_NODE_CLASS(TFixedBox)
 public:
  void LayoutElement() override {}
  bool LayoutVertical() override { return true; }
};
HT_DEFINE_NODE_CLASS(TFixedBox, TElement)

// A line of 16 px text with one inline box of the given geometry beside it;
// the box's block is made by hand, as the layout of inline boxes would. The
// box takes its style from a span outside the paragraph.
class InlineBoxLineTest : public LineBreakTest {
 protected:
  THtLineBlock* Box = nullptr;
  float TextAscent = 0, TextHeight = 0;

  void Make(const char16_t* Style, float Height, float Baseline, float MarginTop) {
    Parse(WString(u"<p style='font-size:16px'>text</p><span style='display:inline-block;") + Style + u"'></span>");
    auto* styled = static_cast<TElement*>(Doc->FindElement(u"span"));
    Owner->ContentWidth = 400;
    Layout();
    auto* span = static_cast<TElement*>(Owner->AddChild(&TFixedBox::ClassInfo()));
    span->SharedStyle = styled->GetStyle();
    span->ContainingBlock = Owner;
    Box = span->LineBlocks.AddBlock(span);
    Box->Flags = lbInlineStart | lbInlineEnd;
    Box->Width = 20;
    Box->Height = Height;
    Box->Baseline = Baseline;
    Box->VAlign = span->GetStyle()->GetVerticalAlign();
    span->MarginTop = MarginTop;
    span->BoxRect = {0, 0, 20, Height};
    Flow().AppendBlock(Box);
    Flow().StartBlock = Flow().FirstBlock;
    Flow().BreakLines();
    TextAscent = FirstText()->Font->Ascent;
    TextHeight = FirstText()->Font->LineHeight;
  }
  const THtLineInfo& Line() { return Flow().Lines[0]; }
};

TEST_F(InlineBoxLineTest, BaselineBoxTallerThanTheText) {
  Make(u"", 40, 40, 0);
  EXPECT_FLOAT_EQ(Line().Ascent, 40);
  EXPECT_FLOAT_EQ(Line().Height, 40 + TextHeight - TextAscent);
  EXPECT_FLOAT_EQ(Line().ExtraAbove, 0);
  EXPECT_FLOAT_EQ(Box->Y, 0);
  EXPECT_FLOAT_EQ(Box->X, Flow().FirstBlock->Width);
  EXPECT_FLOAT_EQ(FirstText()->LineBlocks.GetItem(0)->Y, 40 - TextAscent);  // on the same baseline
}

TEST_F(InlineBoxLineTest, TopMarginOfABaselineBoxMakesRoomAbove) {
  Make(u"", 40, 40, 10);
  EXPECT_FLOAT_EQ(Line().ExtraAbove, 10);
  EXPECT_FLOAT_EQ(Line().Top, 10);  // the room above is added to the top
  EXPECT_FLOAT_EQ(Line().Ascent, 40);
  EXPECT_FLOAT_EQ(Box->Y, 0);  // its margin starts at the line's own top
  EXPECT_NEAR(Flow().ContentHeight, 10 + 40 + TextHeight - TextAscent, 0.01);
}

TEST_F(InlineBoxLineTest, TextTopBoxEndsAtTheBaseline) {
  Make(u"vertical-align:text-top", 30, 30, 0);
  EXPECT_FLOAT_EQ(Box->Y + 30, Line().Top + Line().Ascent);
  // Its height is a strut of the line: the text is centred in it.
  EXPECT_FLOAT_EQ(Line().Height, std::max(30.0f, TextHeight));
}

TEST_F(InlineBoxLineTest, MiddleBoxNeverHangsBelowTheLine) {
  for (float h : {6.0f, 12.0f, 30.0f}) {
    SCOPED_TRACE(h);
    Make(u"vertical-align:middle", h, h, 0);
    const float expected = std::max(0.0f, Line().Ascent - 16 / 3.5f - h / 2);
    EXPECT_FLOAT_EQ(Box->Y, std::min(Line().Top + expected, Line().Top + Line().Height - h));
    EXPECT_LE(Box->Y + h, Line().Top + Line().Height + 0.01f);
  }
}

TEST_F(InlineBoxLineTest, BottomBoxSitsOnTheLineBottom) {
  Make(u"vertical-align:bottom", 50, 50, 0);
  EXPECT_FLOAT_EQ(Line().Height, 50);  // its height is the smallest line height
  EXPECT_FLOAT_EQ(Box->Y + 50, Line().Top + Line().Height + Line().ExtraBelow);
}

}  // namespace
}  // namespace ht
