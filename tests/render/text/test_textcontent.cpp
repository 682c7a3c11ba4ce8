// Text content on laid-out pages: plain, inner and rendered text, visible
// offsets against text indexes, words, paragraphs and the content setter
// that keeps typed spaces.
#include <gtest/gtest.h>

#include "base/htutils_strings.h"
#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

using TextContentTest = SelectionPageTest;

TEST_F(TextContentTest, PlainInnerAndRenderedText) {
  Load("<p id=p>Hello   <b>bold\n  <i>it</i></b> end</p><pre id=pre>a   b\nc</pre>"
       "<div id=d>one<div>two</div><span>three</span></div><p>x<br>y</p>");
  struct Case {
    const char16_t* Part;
    const char16_t* Plain;
    const char16_t* Rendered;
  } cases[] = {
      {u"Hello", u"Hello ", u"Hello "},       // collapsed spaces
      {u"bold", u"bold ", u"bold "},          // a line feed and spaces collapse to one space
      {u"a   b", u"a   b\nc", u"a   b\nc"},  // pre keeps them
      {u"three", u"three", u"three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Part));
    TTextElement* t = Text(c.Part);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPlainText(), c.Plain);
    EXPECT_EQ(GetRenderedText(*t), c.Rendered);
    EXPECT_EQ(t->GetInnerText(), c.Rendered);
    EXPECT_EQ(GetRenderedLength(*t), int32_t(WString(c.Rendered).size()));
  }
  TTextElement* br = Text(u"\n", 2);
  ASSERT_NE(br, nullptr);
  ASSERT_TRUE(br->IsLineBreak());
  EXPECT_EQ(br->GetPlainText(), u"\r\n");
  EXPECT_EQ(Id(u"p")->GetPlainText(), u"Hello bold it end");
}

TEST_F(TextContentTest, VisibleOffsetsAndTextIndexes) {
  Load("<p>a   b</p><pre>a   b</pre><p>x\xF0\x9F\x98\x80y</p><p>q<br>r</p>");
  struct Case {
    const char16_t* Part;
    int Nth;
    int32_t Index, Visible;
  } cases[] = {
      {u"a   b", 0, 1, 1}, {u"a   b", 0, 2, 2}, {u"a   b", 0, 5, 3}, {u"a   b", 0, 6, 4},  // collapsed
      {u"a   b", 1, 5, 5}, {u"a   b", 1, 6, 6},                                           // pre
      {u"x", 0, 2, 2},     {u"x", 0, 4, 4},     {u"x", 0, 5, 5},                          // surrogate pair
      {u"\n", 0, 1, 1},    {u"r", 0, 1, 1},     {u"r", 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Part) + " " + std::to_string(c.Index));
    TTextElement* t = Text(c.Part, c.Nth);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TextIndexToVisibleOffset(*t, c.Index), c.Visible);
    EXPECT_EQ(VisibleOffsetToTextIndex(*t, c.Visible), c.Index);
  }
  // Between the halves of the pair the caret moves before the pair.
  EXPECT_EQ(VisibleOffsetToTextIndex(*Text(u"x"), 3), 2);
  // An index among the spaces collapsing dropped maps to the next
  // displayed character.
  EXPECT_EQ(TextIndexToVisibleOffset(*Text(u"a   b"), 3), 3);
}

TEST_F(TextContentTest, WordsAndParagraphs) {
  Load("<p id=p><b>Hel</b>lo world, again</p><ul><li id=li>first <i>item</i> text</li></ul>"
       "<div id=d>plain div</div><h6 id=h>six <b>head</b></h6>");
  TTextElement* world = Text(u"lo world");
  ASSERT_NE(world, nullptr);
  SelectWordAt(*world, 6);  // inside "world"
  EXPECT_EQ(Doc->Selection.StartElement, world);
  EXPECT_EQ(Doc->Selection.StartOffset, 4);
  EXPECT_EQ(Doc->Selection.EndOffset, 9);
  EXPECT_EQ(GetWordAt(*world, 6), u"world");

  // A word whose first letters are bold is one word.
  THtWordRange r;
  ASSERT_TRUE(FindFirstWord(*Id(u"p"), r));
  EXPECT_EQ(GetWordRangeText(r), u"Hello");
  ASSERT_TRUE(FindNextWord(*Id(u"p"), r, true));
  EXPECT_EQ(GetWordRangeText(r), u"world,");
  ASSERT_TRUE(FindNextWord(*Id(u"p"), r, true));
  EXPECT_EQ(GetWordRangeText(r), u"again");
  EXPECT_FALSE(FindNextWord(*Id(u"p"), r, true));
  // The document's word walk crosses blocks.
  THtWordRange w;
  ASSERT_TRUE(Doc->FindFirstWord(w));
  EXPECT_EQ(GetWordRangeText(w), u"Hello");
  int words = 1;
  while (Doc->FindWord(w, true)) ++words;
  EXPECT_EQ(words, 10);

  // Triple click in a list item selects the whole item; a heading of level
  // 6 too; a div without a paragraph selects nothing.
  ASSERT_TRUE(SelectParagraph(*Text(u"item")));
  EXPECT_EQ(Doc->GetSelectedText(), u"first item text");
  ASSERT_TRUE(SelectParagraph(*Text(u"head")));
  EXPECT_EQ(Doc->GetSelectedText(), u"six head");
  Doc->Selection.Clear();
  EXPECT_FALSE(SelectParagraph(*Text(u"plain div")));
  EXPECT_TRUE(Doc->Selection.IsEmpty());
}

TEST_F(TextContentTest, SetTextKeepSpaces) {
  Load("<p>x <span id=s>mid</span> y</p><p id=alone>t</p><pre id=pre>p</pre>");
  const WString nb(1, u'\u00A0');
  struct Case {
    const char16_t* Target;
    WString Text, Stored;
  } cases[] = {
      {u"mid", u"a  b", u"a" + nb + u" b"},
      {u"mid", u"a" + nb + u"b", u"a b"},
      {u"mid", u"a   b", u"a" + nb + nb + u" b"},
      {u"mid", u" a ", u" a "},             // spaces beside other text stay
      {u"t", u" a ", nb + u"a" + nb},       // at the start and end of the block
      {u"p", u" a  b ", u" a  b "},         // pre keeps everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Text));
    Load("<p>x <span id=s>mid</span> y</p><p id=alone>t</p><pre id=pre>p</pre>");
    TTextElement* t = Text(c.Target);
    ASSERT_NE(t, nullptr);
    t->SetTextKeepSpaces(c.Text);
    EXPECT_EQ(t->Content, c.Stored);
    EXPECT_EQ(t->DisplayText, c.Stored);
    EXPECT_TRUE(Doc->NeedRelayout);
  }
}

}  // namespace
}  // namespace ht
