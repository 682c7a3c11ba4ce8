// Text elements and the flow of their block on parsed, styled documents,
// measured by the Qt canvas with the Liberation fonts: the blocks each
// white-space mode makes, the content widths the flow measures, and the
// widths being measured once per font and zoom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_propids.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "tests/render/space_folding.h"
#include "tests/render/text/text_layout_fixture.h"

namespace ht {
namespace {

class TextFlowTest : public TextLayoutTest {
 protected:
  // Parses Body into a fresh document and lays out the inline content of
  // the first element with Tag.
  TElement* Load(const WString& Body, const char16_t* Tag = u"p") {
    if (Parse(Body, Tag)) Layout();
    return Owner;
  }
  float Width(const WString& Text) {
    TTextElement* t = FirstText();
    return HtDefaultCanvasClass()->TextWidth(Text, *t->Font, t->Look(), 1);
  }
  // One collapsed space: the font's space with letter and word spacing.
  float Space() {
    TTextElement* t = FirstText();
    return t->Font->SpaceWidth + t->Look().LetterSpacing + t->Look().WordSpacing;
  }
  // The chain, one entry per block: its display text (a line feed as "\\n",
  // a tab as "\\t"), then "*" for a collapsed space, "!" for a line break,
  // "-" when no break is allowed on either side of a white-space block, "+"
  // for a single space folded into the block.
  std::vector<std::string> Chain() {
    std::vector<std::string> out;
    for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next) {
      if (b->Flags & lbSkipped) continue;
      std::string s;
      const WString text = b->GetText();
      for (WChar c : text) s += c == u'\n' ? "\\n" : c == u'\t' ? "\\t" : WideToUtf8(WString(1, c));
      if (b->Flags & lbCollapsedSpace) s += "*";
      if (b->Flags & lbLineBreak) s += "!";
      if ((b->Flags & lbWhiteSpace) && !(b->Flags & (lbBreakBefore | lbBreakAfter))) s += "-";
      if (b->HasSpaceAfter()) s += "+";
      out.push_back(s);
    }
    return out;
  }
  std::vector<float> Widths() {
    std::vector<float> out;
    for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next)
      if (!(b->Flags & lbSkipped)) out.push_back(b->Width);
    return out;
  }
};

TEST_F(TextFlowTest, WhiteSpaceModes) {
  // Every white space with a block of its own (the table names them).
  const TSpaceFolding keep(false);
  // Widths: 'W' the measured word, 'S' one space (with spacings), 'T' 24 px
  // per tab, a digit that many spaces, '0' nothing, '1' one pixel.
  struct Case {
    const char16_t* Html;
    std::vector<std::string> Blocks;
    std::string Widths;
  } cases[] = {
      {u"<p>a  b</p>", {"a", " *", "b"}, "WSW"},
      {u"<p> a</p>", {"a"}, "W"},
      {u"<p>a \n b</p>", {"a", " *", "b"}, "WSW"},
      {u"<p>a\nb</p>", {"a", "\\n*", "b"}, "WSW"},
      {u"<p style='white-space:pre-line'>a\nb</p>", {"a", "\\n!", "b"}, "WSW"},
      {u"<p style='white-space:pre-line'>a \n b</p>", {"a", " *", "\\n!", "b"}, "WSSW"},
      {u"<p style='white-space:pre'>a  b</p>", {"a", "  -", "b"}, "W2W"},
      {u"<p style='white-space:pre'>a\n\nb</p>", {"a", "\\n!-", "\\n!-", "b"}, "W00W"},
      {u"<p style='white-space:pre'>a\tb</p>", {"a", "\\t-", "b"}, "WSW"},
      {u"<p style='white-space:pre;tab-stops:100px'>a\t\tb</p>", {"a", "\\t\\t-", "b"}, "WTW"},
      {u"<p style='white-space:nowrap'>a  b\nc</p>", {"a", " *-", "b", "\\n*-", "c"}, "WSWSW"},
      {u"<p style='white-space:pre-wrap'>a  b\nc</p>", {"a", "  ", "b", "\\n!", "c"}, "W2W1W"},
      {u"<p>a<br>b</p>", {"a", "\\n!", "b"}, "W1W"},
      {u"<p>a<br> b</p>", {"a", "\\n!", "b"}, "W1W"},
      {u"<p style='word-spacing:3px;letter-spacing:1px'>a  b</p>", {"a", " *", "b"}, "WSW"},
      // Single spaces between words, in every mode.
      {u"<p>a b c</p>", {"a", " *", "b", " *", "c"}, "WSWSW"},
      {u"<p style='white-space:pre'>a b</p>", {"a", " -", "b"}, "WSW"},
      {u"<p style='white-space:pre-wrap'>a b</p>", {"a", " ", "b"}, "WSW"},
      {u"<p style='white-space:nowrap'>a b</p>", {"a", " *-", "b"}, "WSW"},
      {u"<p style='white-space:pre-line'>a b\nc d</p>", {"a", " *", "b", "\\n!", "c", " *", "d"}, "WSWSWSW"},
      {u"<p style='word-spacing:3px;letter-spacing:1px'>a b</p>", {"a", " *", "b"}, "WSW"},
      {u"<p>a b\u00A0c \td</p>", {"a", " *", "b", "\u00A0-", "c", " *", "d"}, "WSWSWSW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Html));
    ASSERT_NE(Load(c.Html), nullptr);
    EXPECT_EQ(Chain(), c.Blocks);
    if (WStringView(c.Html).find(u"spacing") != WStringView::npos) {
      EXPECT_FLOAT_EQ(Space(), FirstText()->Font->SpaceWidth + 4);
    }
    const std::vector<float> widths = Widths();
    ASSERT_EQ(widths.size(), c.Widths.size());
    THtLineBlock* b = Flow().FirstBlock;
    for (size_t i = 0; i < widths.size(); ++i, b = b->Next) {
      while (b->Flags & lbSkipped) b = b->Next;
      const char k = c.Widths[i];
      const float expected = k == 'W' ? Width(b->GetText())
                             : k == 'S' ? Space()
                             : k == 'T' ? 24.0f * float(b->Len)
                             : k == '1' && b->IsBreak() ? 1.0f
                                                        : float(k - '0') * Space();
      EXPECT_FLOAT_EQ(widths[i], expected) << "block " << i;
    }
  }
}

// A single space between two words folds into the block of the word before
// it, which then takes the space's width too, where the space collapses,
// the line is not justified, runs left to right and keeps its words whole;
// elsewhere it keeps a block. 'V' is a word and one space.
TEST_F(TextFlowTest, SingleSpacesFoldIntoTheWordBefore) {
  // A block per word, each with the space after it (joined words have
  // their own tests).
  const TSpaceFolding fold(true);
  const TWordJoining perWord(false);
  struct Case {
    const char16_t* Html;
    std::vector<std::string> Blocks;
    std::string Widths;
  } cases[] = {
      {u"<p>a b c</p>", {"a+", "b+", "c"}, "VVW"},
      {u"<p>aa b </p>", {"aa+", "b"}, "VW"},
      {u"<p>a  b</p>", {"a", " *", "b"}, "WSW"},
      {u"<p style='white-space:pre-line'>a b\nc d</p>", {"a+", "b", "\\n!", "c+", "d"}, "VWSVW"},
      {u"<p style='word-spacing:3px;letter-spacing:1px'>a b</p>", {"a+", "b"}, "VW"},
      {u"<p>a <span>b</span> c</p>", {"a", " *", "b", " *", "c"}, "WSWSW"},
      // (no line breaks at a kept space: it folds all the same)
      {u"<p style='white-space:pre'>a b</p>", {"a+", "b"}, "VW"},
      {u"<p style='white-space:pre-wrap'>a b</p>", {"a", " ", "b"}, "WSW"},
      {u"<p style='white-space:nowrap'>a b</p>", {"a", " *-", "b"}, "WSW"},
      {u"<p style='text-align:justify'>a b</p>", {"a", " *", "b"}, "WSW"},
      {u"<p style='direction:rtl'>a b</p>", {"a", " *", "b"}, "WSW"},
      {u"<p style='word-break:break-all'>a b</p>", {"a", " *", "b"}, "WSW"},
      {u"<p>12 b</p>", {"12", " *", "b"}, "WSW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Html));
    ASSERT_NE(Load(c.Html), nullptr);
    EXPECT_EQ(Chain(), c.Blocks);
    const std::vector<float> widths = Widths();
    ASSERT_EQ(widths.size(), c.Widths.size());
    THtLineBlock* b = Flow().FirstBlock;
    for (size_t i = 0; i < widths.size(); ++i, b = b->Next) {
      while (b->Flags & lbSkipped) b = b->Next;
      const char k = c.Widths[i];
      const float expected = k == 'W' ? Width(b->GetText())
                             : k == 'V' ? Width(b->GetText()) + Space()
                             : k == 'S' ? Space()
                                        : 0.0f;
      EXPECT_FLOAT_EQ(widths[i], expected) << "block " << i;
      EXPECT_EQ(b->GetSpaceAfterWidth(), k == 'V' ? Space() : 0.0f) << "block " << i;
    }
  }
  // The content widths: the space counts on the line, and the line may
  // break after it, not between it and its word.
  ASSERT_NE(Load(u"<p>aa bbbb c</p>"), nullptr);
  EXPECT_FLOAT_EQ(Flow().MaxContentWidth, Width(u"aa") + Width(u"bbbb") + Width(u"c") + 2 * Space());
  EXPECT_FLOAT_EQ(Flow().MinContentWidth, Width(u"bbbb"));
  ASSERT_NE(Load(u"<p style='white-space:nowrap'><span style='white-space:normal'>aa bb</span></p>"), nullptr);
  ASSERT_EQ(Chain()[0], "aa+");
  EXPECT_FLOAT_EQ(Flow().MinContentWidth, Width(u"aa") + Width(u"bb") + Space());
}

TEST_F(TextFlowTest, TabsCountWhereTheBlockDeclaresTabStops) {
  ASSERT_NE(Load(u"<p style='white-space:pre;tab-stops:100px'>a\t\tb</p>"), nullptr);
  THtLineBlock* tab = Flow().FirstBlock->Next;
  ASSERT_TRUE(tab->Flags & lbTab);
  EXPECT_EQ(tab->Width, 48);
  // The tab moves the maximum-content line on to the stop at 100 px; its
  // own advance is part of that jump.
  EXPECT_FLOAT_EQ(Flow().MaxContentWidth, 100 + Width(u"b"));
  // Without stops the tabs are as wide as the spaces they stand for.
  ASSERT_NE(Load(u"<p style='white-space:pre'>a\t\tb</p>"), nullptr);
  EXPECT_FLOAT_EQ(Flow().MaxContentWidth, Width(u"a") + 2 * Space() + Width(u"b"));
}

TEST_F(TextFlowTest, NextTabStop) {
  struct Case {
    const char16_t* Stops;
    float X;
    float Expected;
    bool Decimal;
  } cases[] = {
      {u"tab-stops:100px 200px", 10, 100, false},
      {u"tab-stops:100px 200px", 100, 200, false},
      {u"tab-stops:100px", 150, 150, false},
      {u"tab-stops:decimal 100px", 10, 100, true},
      // Right and centre stops align the text up to the next tab ("cc").
      {u"tab-stops:right 100px", 10, 100 - 2 * 0, false},
      {u"tab-interval:48px", 10, 48, false},
      {u"tab-interval:48px", 49, 96, false},
      {u"tab-interval:1px", 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Stops));
    ASSERT_NE(Load(WString(u"<p style='white-space:pre;") + c.Stops + u"'>a\tcc</p>"), nullptr);
    TFlow& flow = Flow();
    flow.TabStops = Owner->GetStyle()->FindValue(cssprop::TabStops);
    flow.DecimalTabPending = false;
    THtLineBlock* tab = flow.FirstBlock->Next;
    ASSERT_TRUE(tab->Flags & lbTab);
    const bool aligned = WStringView(c.Stops).find(u"right") != WStringView::npos;
    EXPECT_FLOAT_EQ(flow.NextTabStop(tab, nullptr, c.X), aligned ? c.Expected - Width(u"cc") : c.Expected);
    EXPECT_EQ(flow.DecimalTabPending, c.Decimal);
  }
  ASSERT_NE(Load(u"<p style='white-space:pre;tab-stops:center 100px'>a\tcc</p>"), nullptr);
  Flow().TabStops = Owner->GetStyle()->FindValue(cssprop::TabStops);
  EXPECT_FLOAT_EQ(Flow().NextTabStop(Flow().FirstBlock->Next, nullptr, 10), 100 - Width(u"cc") / 2);
}

TEST_F(TextFlowTest, LineHeightOfText) {
  struct Case {
    const char16_t* Style;
    float Factor;  // of the font's height; 0: Pixels
    float Pixels;
  } cases[] = {
      {u"", 1, 0},
      {u"line-height:2", 2, 0},
      {u"line-height:40px", 0, 40},
      {u"line-height:2px", 1, 0},  // never below the font's height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    ASSERT_NE(Load(WString(u"<p style='") + c.Style + u"'>x</p>"), nullptr);
    TTextElement* t = FirstText();
    EXPECT_FLOAT_EQ(t->GetLineHeight(), c.Factor ? c.Factor * t->Font->LineHeight : c.Pixels);
  }
}

TEST_F(TextFlowTest, ContentWidths) {
  struct Case {
    const char16_t* Html;
    const char16_t* Tag;
    const char16_t* MinText;  // the widest unbreakable run, after the indent
    const char16_t* MaxText;  // the whole line
    float Indent;
  } cases[] = {
      {u"<p>a  bb</p>", u"p", u"bb", u"a bb", 0},
      // Spaces at the end go from both widths.
      {u"<p>aaa bb   </p>", u"p", u"aaa", u"aaa bb", 0},
      {u"<p style='white-space:nowrap'>aa bb cc</p>", u"p", u"aa bb cc", u"aa bb cc", 0},
      {u"<p style='word-break:break-all'>aaaa bb</p>", u"p", u"", u"aaaa bb", 0},
      {u"<p style='text-indent:7px'>aa b</p>", u"p", u"aa", u"aa b", 7},
      {u"<ul><li style='list-style-position:inside;text-indent:5px'>x</li></ul>", u"li", u"x", u"x", 25},
      {u"<ul><li style='list-style-position:inside;list-style-type:none'>x</li></ul>", u"li", u"x", u"x", 0},
      {u"<ul><li>x</li></ul>", u"li", u"x", u"x", 0},
      {u"<p>aaaa<br>b</p>", u"p", u"aaaa", u"aaaa", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Html));
    ASSERT_NE(Load(c.Html, c.Tag), nullptr);
    EXPECT_EQ(Flow().TextIndent, int32_t(c.Indent));
    const float min = *c.MinText ? Width(c.MinText) : 0;
    EXPECT_NEAR(Flow().MinContentWidth, c.Indent + min, 0.01f);
    EXPECT_NEAR(Flow().MaxContentWidth, c.Indent + Width(c.MaxText), 0.5f);
  }
}

TEST_F(TextFlowTest, SpacesAroundABlockLevelBox) {
  ASSERT_NE(Load(u"<div id=o>aa <div id=i>x</div> cc</div>", u"div"), nullptr);
  auto* inner = static_cast<TElement*>(Owner->GetChildNodes(1));
  ASSERT_EQ(inner->Tag, u"div");
  // The inner box's block joins the flow between the two texts, as block
  // layout appends it.
  TFlow& flow = Flow();
  flow.Reset();
  static_cast<TTextElement*>(Owner->GetChildNodes(0))->LayoutElement();
  EXPECT_TRUE(flow.AppendBlock(inner->LineBlocks.AddBlock(inner)));
  static_cast<TTextElement*>(Owner->GetChildNodes(2))->LayoutElement();
  flow.Finish();
  // The space before the box goes; the one after it stays, 0 wide.
  EXPECT_EQ(Chain(), (std::vector<std::string>{"aa", "", " *", "cc"}));
  EXPECT_EQ(flow.FirstBlock->Next->Flags & lbBlockLevel, lbBlockLevel);
  EXPECT_EQ(flow.FirstBlock->Next->Next->Width, 0);
  const float box = inner->GetMaxContentWidth() + inner->GetHorzPadding() + inner->GetHorzMarginBorder();
  EXPECT_FLOAT_EQ(flow.MaxContentWidth, std::max({Width(u"aa"), Width(u"cc"), box}));
  EXPECT_FLOAT_EQ(flow.MinContentWidth, std::max({Width(u"aa"), Width(u"cc"), box}));
}

TEST_F(TextFlowTest, TextTransformAndBreaks) {
  struct Case {
    const char16_t* Html;
    const char16_t* Display;
  } cases[] = {
      {u"<p style='text-transform:uppercase'>Straße ab</p>", u"STRAßE AB"},
      {u"<p style='text-transform:lowercase'>ÀB c</p>", u"àb c"},
      {u"<p style='text-transform:capitalize'>ab cd</p>", u"ab cd"},
      {u"<p style='text-transform:none'>Ab</p>", u"Ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Html));
    ASSERT_NE(Load(c.Html), nullptr);
    TTextElement* t = FirstText();
    EXPECT_EQ(t->DisplayText, c.Display);
    EXPECT_NE(t->Content, WString());
  }
  ASSERT_NE(Load(u"<p>a<br>b</p>"), nullptr);
  auto* br = static_cast<TTextElement*>(Doc->FindElement(u"br"));
  ASSERT_NE(br, nullptr);
  EXPECT_TRUE(br->IsLineBreak());
  EXPECT_EQ(br->GetTextLength(), 2);
  ASSERT_EQ(br->LineBlocks.size(), 1u);
  EXPECT_EQ(br->LineBlocks[0]->GetDisplayText(), u"");
  EXPECT_EQ(br->LineBlocks[0]->GetText(), u"\n");
}

// The display text is read through the content while the two are equal
// (no copy of the characters), and holds its own text where a transform
// changed it. Content set after a layout leaves the display text (which the
// blocks index) as it was until the next layout builds it again, whether
// it was shared or owned.
TEST_F(TextFlowTest, DisplayTextSharesTheContentWhileEqual) {
  struct Case {
    const char16_t* Html;
    bool Shared;
    const char16_t* Display;
    const char16_t* NewContent;
    const char16_t* NewDisplay;
  } cases[] = {
      {u"<p>one two</p>", true, u"one two", u"x", u"x"},
      {u"<p>one two</p>", true, u"one two", u"one two three four", u"one two three four"},
      {u"<p style='text-transform:uppercase'>one two</p>", false, u"ONE TWO", u"ab", u"AB"},
      {u"<p style='text-transform:lowercase'>one</p>", true, u"one", u"BIG", u"big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Html) + " -> " + WideToUtf8(c.NewContent));
    ASSERT_NE(Load(c.Html), nullptr);
    TTextElement* t = FirstText();
    EXPECT_EQ(t->DisplayText.SharesContent(), c.Shared);
    EXPECT_EQ(t->DisplayText, c.Display);
    if (c.Shared) {
      EXPECT_EQ(t->DisplayText.data(), t->Content.data());
    }
    // The characters the blocks show, collapsed spaces as one.
    const auto shown = [&] {
      WString out;
      for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next)
        if (!(b->Flags & lbSkipped)) {
          out += b->GetDisplayText().substr(0, (b->Flags & lbCollapsedSpace) ? 1 : WString::npos);
          if (b->HasSpaceAfter()) out += u' ';
        }
      return out;
    };
    EXPECT_EQ(shown(), c.Display);
    t->SetContent(c.NewContent);
    // Until the next layout the blocks still index the old display text.
    EXPECT_EQ(t->DisplayText, c.Display);
    EXPECT_FALSE(t->DisplayText.SharesContent());
    EXPECT_EQ(shown(), c.Display);
    for (int32_t i = 1; i <= int32_t(WStringView(c.Display).size()) + 1; ++i) {
      TRectF r{};
      t->GetCaretRect(i, r);
    }
    Layout();
    EXPECT_EQ(t->DisplayText, c.NewDisplay);
    EXPECT_EQ(t->DisplayText.SharesContent(), t->Content == WStringView(c.NewDisplay));
    EXPECT_EQ(shown(), c.NewDisplay);
  }
}

TEST_F(TextFlowTest, RunsAreMeasuredOncePerFontAndZoom) {
  // A block per word: the first block's width is the first run's.
  const TWordJoining perWord(false);
  ASSERT_NE(Load(u"<p>measured once</p>"), nullptr);
  TTextElement* t = FirstText();
  THtFont* font = t->Font;
  ASSERT_NE(font, nullptr);
  const float unzoomed = t->LineBlocks[0]->GetTextWidth();
  // A marked width survives another layout: nothing was measured again.
  t->Runs.SetMeasure(0, 1234);
  Layout();
  EXPECT_EQ(t->Font, font);
  EXPECT_FLOAT_EQ(t->LineBlocks[0]->GetTextWidth(), 1234);
  // Another zoom measures again, restyled or not, with the same font: sizes
  // stay in CSS pixels (the canvas zooms what it draws), so the width is
  // the unzoomed one give or take the rounding of the zoomed glyphs.
  Doc->Zoom = 2;
  Doc->Canvas->Scene.Zoom = 2;
  t->TextFlags |= TTextElement::tfStyleChanged;
  Layout();
  EXPECT_EQ(t->Font, font);
  EXPECT_NEAR(t->LineBlocks[0]->GetTextWidth(), unzoomed, 1);
}

// The text keeps the canvas's runs as compact values: places (from the
// lengths, the runs covering the text one after the other), kinds and
// every break flag (a tab's lies in the high bits) survive, and a run that
// white space collapses away is marked, not lost.
TEST_F(TextFlowTest, RunsKeepTheCanvasSplit) {
  ASSERT_NE(Load(u"<p>one two\tthree \n\u05D0\u05D1 42,x\u3042</p>"), nullptr);
  TTextElement* t = FirstText();
  THtTextRuns split;
  HtDefaultCanvasClass()->SplitText(t->DisplayText, split, THtTextRun::ClassRef);
  ASSERT_EQ(t->Runs.Count(), split.Count());
  int32_t skipped = 0;
  bool tab = false, rtl = false;
  for (int32_t i = 0; i < split.Count(); ++i) {
    const TTextRunInfo& kept = t->Runs[i];
    const THtTextRun& made = split[i];
    EXPECT_EQ(t->Runs.StartOf(i), made.Start) << i;
    EXPECT_EQ(kept.Len, made.Len) << i;
    EXPECT_EQ(TRunKind(kept.RunKind), made.RunKind) << i;
    EXPECT_EQ(kept.RunFlags & ~lbSkipped, uint32_t(made.RunFlags)) << i;
    if (kept.RunFlags & lbSkipped) ++skipped;
    tab |= (kept.RunFlags & THtTextRun::rfTab) != 0;
    rtl |= kept.RunKind == TRunKind::rkRightToLeft;
  }
  EXPECT_TRUE(tab);
  EXPECT_TRUE(rtl);
  // The line feed after "three " collapses into the space before it.
  EXPECT_EQ(skipped, 1);
  // The single spaces between words ("one two", "\u05D0\u05D1 42") keep no
  // record of their own, yet read with the width of a space.
  EXPECT_EQ(t->Runs.RecordCount(), t->Runs.Count() - 2);
  for (int32_t i = 0; i < t->Runs.Count(); ++i) {
    const TTextRunInfo run = t->Runs[i];
    if (run.Len == 1 && run.RunFlags == TTextRuns::kSpaceFlags) {
      EXPECT_FLOAT_EQ(run.Measure[0], Space()) << i;
    }
  }
  // Their width is that of every such space, not one of its own.
  EXPECT_THROW(t->Runs.SetMeasure(1, 5), EHtException);
}

// A long text is split a piece of a few thousand units at a time; its
// runs are those of the whole text split at once, wherever the pieces end
// (between words, inside long runs of spaces, or nowhere).
TEST_F(TextFlowTest, LongTextsKeepTheRunsOfOneSplit) {
  auto repeat = [](const WString& S, int N) {
    WString out;
    for (int i = 0; i < N; ++i) out += S;
    return out;
  };
  const WString texts[] = {
      repeat(u"one  two\t\t3-4 1,5 don't \u4E2D! x\u00A0y \n(a)!? 50% -5 ,x ", 400),
      repeat(u"a" + WString(5000, u' ') + u"b", 3),
      WString(9000, u'a') + u" b",
      repeat(u"w ", 6000),
  };
  for (const WString& text : texts) {
    ASSERT_NE(Load(u"<p>" + text + u"</p>"), nullptr);
    TTextElement* t = FirstText();
    ASSERT_EQ(t->DisplayText, text);
    THtTextRuns split;
    HtDefaultCanvasClass()->SplitText(t->DisplayText, split, THtTextRun::ClassRef);
    ASSERT_EQ(t->Runs.Count(), split.Count());
    int32_t i = 0;
    t->Runs.ForEach([&](const TTextRunInfo& kept, int32_t Start) {
      const THtTextRun& made = split[i++];
      EXPECT_EQ(Start, made.Start);
      EXPECT_EQ(kept.Len, made.Len) << made.Start;
      EXPECT_EQ(TRunKind(kept.RunKind), made.RunKind) << made.Start;
      EXPECT_EQ(kept.RunFlags & ~lbSkipped, uint32_t(made.RunFlags)) << made.Start;
    });
  }
}

TEST_F(TextFlowTest, TemplatesAreExpandedAtEveryLayout) {
  ASSERT_NE(Load(u"<div><xtemplate>{{who}}</xtemplate></div>", u"div"), nullptr);
  TTextElement* t = FirstText();
  EXPECT_EQ(t->TemplateText(), u"{{who}}");
  int32_t calls = 0;
  Doc->OnGetParam = [&](TElement* Node, const std::string& Template) -> WString {
    EXPECT_EQ(Node, t);
    EXPECT_EQ(Template, "{{who}}");
    return ++calls == 1 ? u"world" : u"again";
  };
  Layout();
  EXPECT_EQ(t->DisplayText, u"world");
  EXPECT_EQ(t->TemplateText(), u"{{who}}");
  Layout();
  EXPECT_EQ(t->Content, u"again");
  EXPECT_EQ(t->DisplayText, u"again");
  EXPECT_EQ(Chain(), std::vector<std::string>{"again"});
}

// SetContent takes a view, which may be of the text's own Content: the
// content and the template text become the part it names, read before
// Content gives up its old characters.
TEST_F(TextFlowTest, ContentSetFromAViewOfItself) {
  ASSERT_NE(Load(u"<div><xtemplate>{{who}} and more</xtemplate><p>first second third</p></div>", u"div"), nullptr);
  TTextElement* t = FirstText();
  t->SetContent(WStringView(t->Content).substr(2, 3));
  EXPECT_EQ(t->Content, u"who");
  EXPECT_EQ(t->TemplateText(), u"who");
  auto* p = dynamic_cast<TTextElement*>(Doc->FindElement(u"p")->GetChildNodes(0));
  ASSERT_NE(p, nullptr);
  p->SetContent(WStringView(p->Content).substr(6));
  EXPECT_EQ(p->Content, u"second third");
  EXPECT_TRUE(p->TemplateText().empty());
}

TEST_F(TextFlowTest, FontSizeZeroLaysOutZeroWidths) {
  const TSpaceFolding keep(false);  // a block for the space too
  ASSERT_NE(Load(u"<p style='font-size:0'>a b</p>"), nullptr);
  ASSERT_EQ(Widths().size(), 3u);
  for (float w : Widths()) EXPECT_EQ(w, 0);
  EXPECT_EQ(Flow().MaxContentWidth, 0);
}

TEST_F(TextFlowTest, FitTextFindsTheLongestPrefix) {
  ASSERT_NE(Load(u"<p>abcdefghijklmnopqrstuvwxyz</p>"), nullptr);
  TTextElement* t = FirstText();
  struct Case {
    int32_t Start, Count;
    float Width;
    int32_t Fits;
  } cases[] = {
      {1, -1, Width(u"abcde"), 5},
      {1, -1, Width(u"abcde") - 0.01f, 4},
      {3, 4, 1000, 4},
      {1, -1, 0.5f, 0},
      {1, -1, 100000, 26},
      {27, -1, 100, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(t->FitText(c.Start, c.Count, c.Width), c.Fits) << c.Start << " " << c.Width;
  // A long word is fitted with a few prefix measurements, not one per
  // character: the font's width cache grows by about log2 of the length.
  ASSERT_NE(Load(u"<p>" + WString(4000, u'm') + u"</p>"), nullptr);
  t = FirstText();
  auto* font = dynamic_cast<THtFontLazarus*>(t->Font);
  ASSERT_NE(font, nullptr);
  const size_t before = font->WidthRecCount();
  const int32_t fits = t->FitText(1, -1, 1000);
  EXPECT_GT(fits, 0);
  EXPECT_LE(t->MeasureText(t->DisplayText, 1, fits), 1000);
  EXPECT_GT(t->MeasureText(t->DisplayText, 1, fits + 1), 1000);
  EXPECT_LE(font->WidthRecCount() - before, 16u);
}

TEST_F(TextFlowTest, FlowLinesAndBounds) {
  ASSERT_NE(Load(u"<p style='line-height:20px'>x</p>"), nullptr);
  TFlow& flow = Flow();
  EXPECT_EQ(flow.GetLineCount(), 1);
  EXPECT_NO_THROW(flow.GetLine(0));
  EXPECT_THROW(flow.GetLine(1), EHtException);
  EXPECT_THROW(flow.GetLine(-1), EHtException);
  flow.GetLine(0).Height = 18;
  flow.GetLine(0).ExtraBelow = 2;
  flow.GetLine(0).Align = THAlign::thCenter;
  flow.NewLine();
  EXPECT_EQ(flow.GetLineCount(), 2);
  EXPECT_EQ(flow.LineIndex, 1);
  EXPECT_EQ(flow.GetLine(1).Top, 20);
  EXPECT_EQ(flow.GetLine(1).Height, 20);
  EXPECT_EQ(flow.GetLine(1).Align, THAlign::thCenter);
  EXPECT_EQ(flow.ContentHeight, 20);
  flow.Bounds = {};
  flow.IncludeRect({0.6f, 0.6f, 10.2f, 10.2f});
  EXPECT_EQ(flow.Bounds.Left, 0);
  EXPECT_EQ(flow.Bounds.Top, 0);
  EXPECT_EQ(flow.Bounds.Right, 11);
  EXPECT_FLOAT_EQ(flow.Bounds.Bottom, 10.2f);
}

// A run too long for a packed record, or with a flag the packing has no bit
// for, reads back whole among packed ones (a space mark on it included),
// and so does a record that such a flag reaches later.
TEST(TextRuns, RunsThatDoNotPackReadBackWhole) {
  struct TCase {
    int32_t Len;
    uint32_t Flags;
    TRunKind Kind;
    float Width;
  };
  TCase cases[] = {{5, 0x10, TRunKind::rkLetters, 30},
                   {3'000'000, 0x18, TRunKind::rkLetters, 7e6f},
                   {2, 0x0C, TRunKind::rkNumber, 12},
                   {1, TTextRuns::kSpaceFlags, TRunKind::rkSeparator, 4},
                   {4, 0x10, TRunKind::rkRightToLeft, 20}};
  TTextRuns runs;
  runs.Assign([&](const TTextRuns::TRunSink& Add) {
    int32_t start = 1;
    for (const TCase& c : cases) {
      THtTextRun r;
      r.Start = start;
      r.Len = c.Len;
      r.RunFlags = int32_t(c.Flags);
      r.RunKind = c.Kind;
      r.Measure[0] = c.Width;
      Add(r);
      start += c.Len;
    }
  });
  // The single space after the run with the odd flag is a mark on it.
  ASSERT_EQ(runs.Count(), 5);
  ASSERT_EQ(runs.RecordCount(), 4);
  auto expectCases = [&](const char* When) {
    int32_t start = 1;
    for (int32_t i = 0; i < 5; ++i) {
      const TTextRunInfo r = runs[i];
      EXPECT_EQ(runs.StartOf(i), start) << When << i;
      EXPECT_EQ(r.Len, cases[i].Len) << When << i;
      EXPECT_EQ(r.RunFlags, cases[i].Flags) << When << i;
      EXPECT_EQ(r.RunKind, cases[i].Kind) << When << i;
      if (i != 3) {
        EXPECT_EQ(r.Measure[0], cases[i].Width) << When << i;
      }
      start += cases[i].Len;
    }
  };
  expectCases("assigned ");
  runs.SetRecordFlags(0, 0x10 | 0x04);
  runs.SetRecordFlags(1, 0x18 | lbSkipped);
  runs.SetRecordFlags(1, 0x18);
  runs.SetMeasure(4, 21);
  EXPECT_EQ(runs[0].RunFlags, 0x14u);
  EXPECT_EQ(runs.Record(2).RunFlags, 0x0C | TTextRuns::kSpaceAfter);
  runs.SetRecordFlags(0, 0x10);
  cases[4].Width = 21;
  expectCases("flags set ");
}

}  // namespace
}  // namespace ht
