// Words joined into one block per run of words (lbWords) that line
// breaking cuts at the folded spaces: the lines, their geometry and the
// content widths must come out as with a block per word, on paragraphs
// measured by the Qt canvas with the Liberation fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "base/htutils_strings.h"
#include "css/htmlcss_floats.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"
#include "tests/render/space_folding.h"
#include "tests/render/text/text_layout_fixture.h"

namespace ht {
namespace {

// What a layout gave, independent of how the text was cut into blocks.
struct TLines {
  std::vector<std::string> Texts;  // each line's text, folded spaces included
  std::vector<float> Tops, Heights, Rights;
  float MinContent = 0, MaxContent = 0;
  size_t Blocks = 0;  // in the chain
};

// Float bands beside the first lines: their widths and height.
struct TFloatBand {
  float Left = 0, Right = 0, Height = 0;
};

class WordJoinTest : public TextLayoutTest {
 protected:
  // Lays out Body's first p at Width with words joined or not (beside a
  // left and a right float band when given) and breaks it into lines.
  void Load(bool Join, const WString& Body, float Width, TFloatBand Band = {}) {
    TWordJoining joining(Join);
    ASSERT_NE(Parse(Body), nullptr);
    Owner->ContentWidth = Width;
    if (Band.Height > 0) {
      TBlockFloats* floats = Owner->GetBlockFloats();
      if (Band.Left > 0) floats->Left->InsertBand(nullptr, Band.Left, Band.Height, 0);
      if (Band.Right > 0) floats->Right->InsertBand(nullptr, Band.Right, Band.Height, 0);
    }
    Layout();
    Break();
  }
  void Break() {
    Flow().StartBlock = Flow().FirstBlock;
    Flow().BreakLines();
  }
  TLines Lines() {
    TLines out;
    out.MinContent = Flow().MinContentWidth;
    out.MaxContent = Flow().MaxContentWidth;
    for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next) ++out.Blocks;
    for (int32_t i = 0; i < Flow().GetLineCount(); ++i) {
      const THtLineInfo& line = Flow().Lines[size_t(i)];
      std::string s;
      float right = 0;
      for (THtLineBlock* b = line.FirstBlock; b && b->LineIndex == i; b = b->Next) {
        if ((b->Flags & lbSkipped) || !b->IsText()) continue;
        s += WideToUtf8(b->GetText()) + (b->HasSpaceAfter() ? " " : "");
        if (!(b->Flags & lbWhiteSpace) && b->Width > 0) right = std::max(right, b->X + b->GetTextWidth());
      }
      out.Texts.push_back(s);
      out.Tops.push_back(line.Top);
      out.Heights.push_back(line.Height);
      out.Rights.push_back(right);
    }
    return out;
  }
  // Each text's blocks in text order, none overlapping the next.
  void ExpectBlocksInTextOrder() {
    for (THtNode* n = Owner->GetNextNode(); n && n->IsDescendantOf(Owner); n = n->GetNextNode()) {
      auto* t = dynamic_cast<TTextElement*>(n);
      if (!t) continue;
      int32_t end = 0;
      for (auto b : t->LineBlocks) {
        EXPECT_GE(b->Start, end) << WideToUtf8(b->GetText());
        end = b->Start + b->Len;
      }
    }
  }
  static void ExpectSame(const TLines& Words, const TLines& Joined) {
    EXPECT_EQ(Joined.Texts, Words.Texts);
    ASSERT_EQ(Joined.Tops.size(), Words.Tops.size());
    for (size_t i = 0; i < Words.Tops.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(Joined.Tops[i], Words.Tops[i]);
      EXPECT_FLOAT_EQ(Joined.Heights[i], Words.Heights[i]);
      EXPECT_NEAR(Joined.Rights[i], Words.Rights[i], 0.01);
    }
    EXPECT_NEAR(Joined.MinContent, Words.MinContent, 0.01);
    EXPECT_NEAR(Joined.MaxContent, Words.MaxContent, 0.01);
  }
};

WString ManyWords(int N) {
  static const char16_t* kWords[] = {u"alpha", u"be", u"charlie", u"d", u"echoes", u"foxtrot", u"golf"};
  WString s;
  for (int i = 0; i < N; ++i) s += WString(kWords[i % 7]) + u" ";
  return s;
}

TEST_F(WordJoinTest, LinesAndContentWidthsAsWithABlockPerWord) {
  const WString words = ManyWords(60);
  struct TCase {
    const char* Name;
    WString Body;
    std::vector<float> Widths;
    TFloatBand Band;
  } cases[] = {
      {"plain words", u"<p>" + words + u"</p>", {20, 45, 90, 160, 333, 5000}, {}},
      {"styled runs", u"<p>Lorem ipsum <b>dolor sit amet</b>, consectetur <i>adipiscing elit</i> sed do eiusmod</p>",
       {30, 70, 120, 250}, {}},
      {"words wider than the line",
       u"<p>a bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb c d eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee f g</p>",
       {40, 80}, {}},
      {"double spaces and punctuation", u"<p>aa  bb cc,   dd ee. ff (gg hh) ii-jj kk 12 34 ll</p>", {25, 50, 100}, {}},
      {"pre-line", u"<p style='white-space:pre-line'>aa bb cc\ndd ee ff gg\n\nhh ii</p>", {30, 60, 400}, {}},
      {"text indent", u"<p style='text-indent:40px'>" + words + u"</p>", {90, 200}, {}},
      {"nowrap span", u"<p>aa bb <span style='white-space:nowrap'>cc dd ee ff</span> gg hh ii</p>", {40, 90}, {}},
      {"bigger font inside", u"<p>aa bb cc <span style='font-size:30px'>dd ee ff</span> gg hh ii jj</p>", {60, 130},
       {}},
      {"beside floats", u"<p>" + words + u"</p>", {150, 230}, {50, 20, 40}},
  };
  for (const TCase& c : cases) {
    for (float width : c.Widths) {
      SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(width));
      Load(false, c.Body, width, c.Band);
      const TLines words = Lines();
      Load(true, c.Body, width, c.Band);
      const TLines joined = Lines();
      ExpectSame(words, joined);
      ExpectBlocksInTextOrder();
      EXPECT_LE(joined.Blocks, words.Blocks);
    }
  }
}

TEST_F(WordJoinTest, ALineOfWordsHoldsABlockPerText) {
  TWordJoining joining(true);
  WString words = ManyWords(200);
  words.pop_back();  // no space block at the end
  Load(true, u"<p>" + words + u"</p>", 300);
  const int32_t lines = Flow().GetLineCount();
  ASSERT_GT(lines, 10);
  EXPECT_EQ(Lines().Blocks, size_t(lines));
  // The line list is sized from the widths, not bounded by the blocks.
  EXPECT_LE(double(Flow().Lines.capacity()), 1.25 * lines + 4);
  for (int32_t i = 0; i < lines; ++i) {
    THtLineBlock* b = Flow().Lines[size_t(i)].FirstBlock;
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Flags & lbWords);
    // Every line but the last ends at a folded space that hangs.
    if (i + 1 < lines) {
      EXPECT_TRUE(b->HasSpaceAfter() && (b->Flags & lbSpaceHangs)) << i;
    }
    EXPECT_LE(b->X + b->GetTextWidth(), 300.5f);
  }
  // The blocks cover the text one after the other.
  TTextElement* t = FirstText();
  int32_t at = 1;
  for (auto b : t->LineBlocks) {
    EXPECT_EQ(b->Start, at);
    at = b->Start + b->Len + (b->HasSpaceAfter() ? 1 : 0);
  }
  EXPECT_EQ(size_t(at - 1), t->DisplayText.size());
}

TEST_F(WordJoinTest, BreakingAgainAndEditingAsWithABlockPerWord) {
  const WString body = u"<p>" + ManyWords(80) + u"<b>bold words here</b> and the rest of it</p>";
  const WString edited = u"replaced text with other words of another length " + ManyWords(30);
  struct TStep {
    const char* Name;
    float Width;
    bool Edit;    // the first text's content replaced, then laid out again
    bool Layout;  // the horizontal pass again, else only breaking again
  } steps[] = {
      {"narrower", 90, false, false}, {"wider", 420, false, false}, {"laid out again", 150, false, true},
      {"edited", 170, true, true},    {"narrower after the edit", 60, false, false},
  };
  TLines words[std::size(steps)], joined[std::size(steps)];
  for (bool join : {false, true}) {
    TWordJoining joining(join);
    Load(join, body, 200);
    for (size_t i = 0; i < std::size(steps); ++i) {
      const TStep& s = steps[i];
      Owner->ContentWidth = s.Width;
      if (s.Edit) FirstText()->SetContent(edited);
      if (s.Layout) Layout();
      Break();
      (join ? joined : words)[i] = Lines();
      if (join) ExpectBlocksInTextOrder();
    }
  }
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].Name);
    // Breaking again keeps the blocks that were cut: the lines are the
    // same, only the widths measured before breaking can tell.
    ExpectSame(words[i], joined[i]);
  }
}

// What the readers of line blocks answer over a layout: caret points,
// clicks, words and their selection, the words of the chain and the marks
// of misspelled words. They must not depend on how words share blocks.
struct TReadings {
  std::vector<std::string> Carets;  // "text:index prefer-previous -> x,y"
  std::vector<std::string> Clicks;  // "line x -> text:index"
  std::vector<std::string> Words;   // "text:index -> word at, word selected"
  std::vector<std::string> Chain;   // the words of the chain in order
  std::vector<std::string> Marks;   // misspelled blocks: "word@x,line"
  // The line walks: "text:start -> first word / last word / line text" and
  // "x -> text:index word" of the block under x.
  std::vector<std::string> Lines;
};

class WordJoinReadersTest : public WordJoinTest {
 protected:
  std::vector<TTextElement*> Texts() {
    std::vector<TTextElement*> out;
    for (THtNode* n = Owner->GetNextNode(); n && n->IsDescendantOf(Owner); n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n); t && !t->LineBlocks.empty()) out.push_back(t);
    return out;
  }
  static std::string Name(TTextElement* T) { return WideToUtf8(WString(T->Content).substr(0, 6)); }

  TReadings Read() {
    TReadings r;
    for (TTextElement* t : Texts()) {
      for (int32_t i = 1; i <= int32_t(t->DisplayText.size()) + 1; ++i)
        for (bool previous : {false, true}) {
          TRectF c{};
          t->GetCaretRect(i, c, previous);
          r.Carets.push_back(fmt::format("{}:{}{} -> {:.2f},{:.2f}", Name(t), i, previous ? " p" : "", c.Left, c.Top));
        }
      for (int32_t i = 1; i <= int32_t(t->DisplayText.size()); ++i) {
        SelectWordAt(*t, i);
        r.Words.push_back(fmt::format("{}:{} -> {}, {}", Name(t), i, WideToUtf8(GetWordAt(*t, i)),
                                      WideToUtf8(Doc->GetSelectedText())));
      }
    }
    // Clicks every 1.5 px along each line, on the blocks of the text under x.
    const float left = float(RoundEven(double(FirstText()->GetRealLeft())));
    for (int32_t line = 0; line < Flow().GetLineCount(); ++line) {
      for (float x = -2; x < float(Owner->ContentWidth) + 4; x += 1.5f) {
        THtLineBlock* hit = nullptr;
        for (THtLineBlock* b = Flow().Lines[size_t(line)].FirstBlock; b && b->LineIndex == line; b = b->Next)
          if (b->IsText() && !(b->Flags & lbSkipped) && std::trunc(b->X) <= x && x <= std::ceil(b->X + b->Width)) {
            hit = b;
            break;
          }
        if (!hit) continue;
        auto* t = static_cast<TTextElement*>(hit->Element);
        r.Clicks.push_back(fmt::format("{} {:.1f} -> {}:{}", line, x, Name(t), t->GetCharIndexAtX(x + left, hit)));
      }
    }
    THtWordRange w;
    while (FindWordInChain(Flow().FirstBlock, w, false)) r.Chain.push_back(WideToUtf8(GetWordRangeText(w)));
    // A block of several words answers for the word the blocks of a word
    // each would name: by the index the walks give.
    auto word = [](THtLineBlock* B, int32_t Index) {
      THtWordRange range;
      return B && B->GetWordRange(range, Index) ? WideToUtf8(GetWordRangeText(range)) : std::string("-");
    };
    for (TTextElement* t : Texts())
      for (size_t k = 0; k < t->LineBlocks.size(); ++k) {
        THtLineBlock* b = t->LineBlocks[k].get();
        if (!b->IsWord()) continue;
        // Every word of the block stands for a block of its own.
        for (int32_t at = b->Start; at < b->GetTextEnd(); at = b->GetWordEnd(at) + 1) {
          THtLineBlock* start = b->GetLineStart();
          int32_t endIndex = 0;
          THtLineBlock* end = b->GetLineEnd(&endIndex);
          r.Lines.push_back(fmt::format("{}:{} -> {} / {} / {}", Name(t), at, word(start, start->Start),
                                        word(end, endIndex), WideToUtf8(b->GetLineText())));
        }
      }
    for (TTextElement* t : Texts())
      for (float x = -2; x < float(Owner->ContentWidth) + 4; x += 1.5f) {
        int32_t index = 0;
        THtLineBlock* hit = t->LineBlocks[0]->FindBlockAtX(int32_t(x + left), &index);
        r.Lines.push_back(fmt::format("{:.1f} -> {}:{} {}", x, hit && hit->Element == t ? Name(t) : "other",
                                      index, word(hit, index)));
      }
    return r;
  }
  // Checks the spelling of the flow with every word in Wrong misspelled.
  void Spell(const std::vector<WString>& Wrong) {
    Doc->SpellChecking = true;
    Doc->OnSpellCheck = [Wrong](TElement*, const WString& Word) {
      return std::find(Wrong.begin(), Wrong.end(), Word) == Wrong.end();
    };
    CheckSpelling(*Owner);
  }
  std::vector<std::string> Marks() {
    std::vector<std::string> out;
    for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next)
      if (b->Flags & lbMisspelled)
        out.push_back(fmt::format("{}@{:.2f},{}", WideToUtf8(b->GetText()), b->X, b->LineIndex));
    return out;
  }
  static void ExpectSameReadings(const TReadings& Words, const TReadings& Joined) {
    EXPECT_EQ(Joined.Carets, Words.Carets);
    EXPECT_EQ(Joined.Clicks, Words.Clicks);
    EXPECT_EQ(Joined.Words, Words.Words);
    EXPECT_EQ(Joined.Chain, Words.Chain);
    EXPECT_EQ(Joined.Marks, Words.Marks);
    EXPECT_EQ(Joined.Lines, Words.Lines);
  }
};

// Carets and clicks inside the second and later words of a joined block,
// the word around each index and its selection, the chain's words and the
// marks of misspelled words in the middle of a block: as with a block per
// word, as laid out, after breaking again narrower, and after an edit.
TEST_F(WordJoinReadersTest, CaretsClicksWordsAndSpellingAsWithABlockPerWord) {
  const WString body = u"<p>alpha be charlie d echoes foxtrot golf <b>bold wordy text</b> and more, (words) 12 34 "
                       u"tail words here at the end</p>";
  const WString edited = u"replaced text with othr words of anothr length " + ManyWords(12);
  const std::vector<WString> wrong = {u"charlie", u"wordy", u"othr", u"anothr", u"echoes", u"here"};
  struct TStep {
    const char* Name;
    float Width;
    bool Edit;
  } steps[] = {{"laid out", 400, false}, {"broken narrower", 110, false}, {"edited", 150, true}};
  TReadings words[std::size(steps)], joined[std::size(steps)], spelled[std::size(steps)][2];
  for (bool join : {false, true}) {
    TWordJoining joining(join);
    Load(join, body, 400);
    for (size_t i = 0; i < std::size(steps); ++i) {
      const TStep& s = steps[i];
      Owner->ContentWidth = s.Width;
      if (s.Edit) {
        FirstText()->SetContent(edited);
        Layout();
      }
      Break();
      if (join && i == 0) {
        // The words do share blocks here.
        EXPECT_EQ(FirstText()->LineBlocks.size(), 2u);  // up to the bold text, then its space
      }
      (join ? joined : words)[i] = Read();
      // Marked words get blocks of their own; the readers then agree again.
      Spell(wrong);
      spelled[i][join] = Read();
      spelled[i][join].Marks = Marks();
      if (join) ExpectBlocksInTextOrder();
    }
  }
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].Name);
    ExpectSameReadings(words[i], joined[i]);
    ExpectSameReadings(spelled[i][0], spelled[i][1]);
    EXPECT_FALSE(spelled[i][1].Marks.empty());
  }
}

// "aa bb<br>cc": the line walks and the block under x name the words of a
// joined block by their index, as the blocks of a word each name them.
TEST_F(WordJoinReadersTest, LineAndBlockWalksNameTheWordsOfAJoinedBlock) {
  for (bool join : {false, true}) {
    SCOPED_TRACE(join ? "joined" : "a block per word");
    TWordJoining joining(join);
    Load(join, u"<p>aa bb<br>cc</p>", 400);
    TTextElement* t = FirstText();
    ASSERT_EQ(t->LineBlocks.size(), join ? 1u : 2u);
    THtLineBlock* first = t->LineBlocks[0].get();
    auto word = [](THtLineBlock* B, int32_t Index) {
      THtWordRange range;
      return B && B->GetWordRange(range, Index) ? GetWordRangeText(range) : WString();
    };
    EXPECT_EQ(first->GetLineStart(), first);
    EXPECT_EQ(first->GetLineText(), u"aa bb");
    int32_t index = 0;
    THtLineBlock* end = first->GetLineEnd(&index);
    EXPECT_EQ(end, t->LineBlocks.back().get());
    EXPECT_EQ(index, 4);
    EXPECT_EQ(word(end, index), u"bb");
    // The caret before the second letter of each word: x inside that word.
    for (const auto& [caret, start, text] : {std::tuple{2, 1, u"aa"}, std::tuple{5, 4, u"bb"}}) {
      TRectF c{};
      t->GetCaretRect(caret, c);
      THtLineBlock* hit = first->FindBlockAtX(int32_t(c.Left), &index);
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->Element, t);
      EXPECT_EQ(index, start) << caret;
      EXPECT_EQ(word(hit, index), text) << caret;
    }
  }
}

// A misspelled word in the middle of a joined block: its own block, at the
// place the word had, between the words before and after it.
TEST_F(WordJoinReadersTest, AMisspelledMiddleWordGetsABlockOfItsOwn) {
  TWordJoining joining(true);
  Load(true, u"<p>alpha be charlie d echoes</p>", 400);
  TTextElement* t = FirstText();
  ASSERT_EQ(t->LineBlocks.size(), 1u);
  TRectF before{};
  t->GetCaretRect(10, before);  // before "charlie"
  Spell({u"charlie"});
  ASSERT_EQ(t->LineBlocks.size(), 3u);
  THtLineBlock* w = t->LineBlocks[1].get();
  EXPECT_EQ(w->GetText(), u"charlie");
  EXPECT_TRUE(w->Flags & lbMisspelled);
  EXPECT_FALSE(t->LineBlocks[0]->Flags & lbMisspelled);
  EXPECT_FALSE(t->LineBlocks[2]->Flags & lbMisspelled);
  EXPECT_EQ(t->LineBlocks[0]->GetText(), u"alpha be");
  EXPECT_TRUE(t->LineBlocks[0]->HasSpaceAfter());
  EXPECT_EQ(t->LineBlocks[2]->GetText(), u"d echoes");
  EXPECT_NEAR(w->X, before.Left - t->GetRealLeft(), 0.01);
  EXPECT_EQ(Flow().FirstBlock, t->LineBlocks[0].get());
  EXPECT_EQ(Flow().FirstBlock->Next, w);
  EXPECT_EQ(w->Next, t->LineBlocks[2].get());
  EXPECT_EQ(Flow().LastBlock, t->LineBlocks[2].get());
  // Spelled again correct, the mark goes.
  Spell({});
  EXPECT_EQ(Marks(), std::vector<std::string>{});
}

// Under pre no line breaks at a space, so the words of a long line join in
// pieces of bounded width (a 10 MB pre line had a block per word and per
// space: 3.76 million blocks). Lines and content widths as with a block per
// word and per space, even in a paragraph that wraps around a pre span.
TEST_F(WordJoinTest, APreLineJoinsItsWordsInPiecesOfBoundedWidth) {
  WString line = ManyWords(3000);
  line.pop_back();
  struct TCase {
    const char* Name;
    WString Body;
    float Width;
    bool Heights = true;
  } cases[] = {
      {"a long pre line", u"<p style='white-space:pre'>" + line + u"</p>", 300},
      {"pre lines", u"<p style='white-space:pre'>aa bb cc\ndd  ee\tff gg, (hh) ii\n\njj kk </p>", 40},
      {"a pre span in wrapping text",
       u"<p>aa bb cc <span style='white-space:pre'>dd ee ff gg</span> hh ii <span style='white-space:pre'>jj "
       u"kk</span></p>",
       45, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLines apart;
    {
      TSpaceFolding folding(false);
      Load(false, c.Body, c.Width);
      apart = Lines();
    }
    Load(true, c.Body, c.Width);
    const TLines joined = Lines();
    if (c.Heights) {
      ExpectSame(apart, joined);
    } else {
      // A word of the span that does not fit is counted in the height of
      // the line before it when it has a block of its own (as the span's
      // start edge was): the lines and widths alone compare.
      EXPECT_EQ(joined.Texts, apart.Texts);
      ASSERT_EQ(joined.Rights.size(), apart.Rights.size());
      for (size_t i = 0; i < joined.Rights.size(); ++i) EXPECT_NEAR(joined.Rights[i], apart.Rights[i], 0.01) << i;
      EXPECT_NEAR(joined.MinContent, apart.MinContent, 0.01);
      EXPECT_NEAR(joined.MaxContent, apart.MaxContent, 0.01);
    }
    ExpectBlocksInTextOrder();
    EXPECT_LT(joined.Blocks, apart.Blocks);
  }
  Load(true, cases[0].Body, 300);
  ASSERT_EQ(Flow().GetLineCount(), 1);
  TTextElement* t = FirstText();
  // 5,999 blocks apart; a piece is about 1,000 px wide.
  const float width = Flow().MaxContentWidth;
  EXPECT_GT(width, 30000);
  EXPECT_LE(t->LineBlocks.size(), size_t(width / 900) + 1);
  int32_t at = 1;
  for (auto b : t->LineBlocks) {
    EXPECT_EQ(b->Start, at);
    EXPECT_TRUE(b->Flags & lbWords);
    EXPECT_FALSE(b->Flags & (lbBreakBefore | lbBreakAfter));
    EXPECT_LE(b->Width, 1024 + 100);
    at = b->Start + b->Len + (b->HasSpaceAfter() ? 1 : 0);
  }
  EXPECT_EQ(size_t(at - 1), t->DisplayText.size());
}

// Carets, clicks, words and their selection, the chain's words and the line
// walks in pre text read as with a block per word and per space.
TEST_F(WordJoinReadersTest, PreTextReadsAsWithABlockPerWordAndSpace) {
  const WString body = u"<p style='white-space:pre'>alpha be charlie d echoes  foxtrot golf <b>bold wordy text</b> "
                       u"and more, (words) 12 34\ttail\nwords here at the end</p>";
  TReadings apart;
  {
    TSpaceFolding folding(false);
    Load(false, body, 200);
    EXPECT_GT(FirstText()->LineBlocks.size(), 8u);
    apart = Read();
  }
  Load(true, body, 200);
  EXPECT_LE(FirstText()->LineBlocks.size(), 4u);
  TReadings joined = Read();
  // Over a space the block under x was the space's, no word; a folded space
  // counts to the word before it, as in any paragraph: those x are left out.
  ASSERT_EQ(joined.Lines.size(), apart.Lines.size());
  for (size_t i = apart.Lines.size(); i-- > 0;)
    if (apart.Lines[i].ends_with(" -")) {
      apart.Lines.erase(apart.Lines.begin() + std::ptrdiff_t(i));
      joined.Lines.erase(joined.Lines.begin() + std::ptrdiff_t(i));
    }
  ExpectSameReadings(apart, joined);
}

}  // namespace
}  // namespace ht
