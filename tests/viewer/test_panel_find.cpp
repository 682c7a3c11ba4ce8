// Finding forward and backward, whole words, replacing.
#include "document/htmldraw_findfold.h"
#include "panel_test_util.h"

namespace ht::test {
namespace {

using PanelFind = PanelFixture;

// The selected text, or "-" when nothing is selected.
std::string Selected(THtPanel& P) {
  return P.Document->Selection.IsEmpty() ? "-" : WideToUtf8(P.Document->GetSelectedText());
}

// The start offset of the selection in its element.
int32_t At(THtPanel& P) { return P.Document->Selection.GetFirstOffset(); }

TEST_F(PanelFind, FindsForwardThenBackwardAndClearsTheSelectionAtTheEnd) {
  Load("<p>one cat, two cat</p><p>three cat</p>");
  THtFindOptions down;
  ASSERT_TRUE(Panel->FindNext(u"cat", down));
  EXPECT_EQ(At(*Panel), 5);
  ASSERT_TRUE(Panel->FindNext(u"cat", down));
  EXPECT_EQ(At(*Panel), 14);
  ASSERT_TRUE(Panel->FindNext(u"cat", down));
  EXPECT_EQ(WideToUtf8(Panel->Document->Selection.GetFirstElement()->Content), "three cat");
  THtFindOptions up;
  up.Down = false;
  ASSERT_TRUE(Panel->FindNext(u"cat", up));
  EXPECT_EQ(At(*Panel), 14);
  ASSERT_TRUE(Panel->FindNext(u"cat", up));
  EXPECT_EQ(At(*Panel), 5);
  EXPECT_FALSE(Panel->FindNext(u"cat", up));
  EXPECT_EQ(Selected(*Panel), "-");
  EXPECT_FALSE(Panel->FindNext(u"dog", down));
  EXPECT_FALSE(Panel->FindNext(u"", down));
}

TEST_F(PanelFind, WholeWordsSkipMatchesInsideWordsButNotBesideDigits) {
  struct Case {
    const char* Html;
    const char16_t* Text;
    bool Down;
    int32_t Expected;  // start offset of the match, 0: none
  };
  const Case cases[] = {
      {"<p>concat cat</p>", u"cat", true, 8},
      {"<p>cats</p>", u"cat", true, 0},
      {"<p>cat5</p>", u"cat", true, 1},
      {"<p>aaa a</p>", u"a", true, 5},     // single-letter matches move on
      {"<p>a aaa</p>", u"a", false, 0},    // no selection: the search starts at the document
      {"<p>xcat cat xcat</p>", u"cat", true, 6},
  };
  for (const Case& c : cases) {
    Load(c.Html);
    THtFindOptions o;
    o.WholeWord = true;
    o.Down = c.Down;
    const bool found = Panel->FindNext(c.Text, o);
    EXPECT_EQ(found, c.Expected != 0) << c.Html;
    if (found) {
      EXPECT_EQ(At(*Panel), c.Expected) << c.Html;
    }
  }
}

TEST_F(PanelFind, WholeWordBackwardsMovesPastRejectedMatches) {
  Load("<p>a aaa a</p>");
  THtFindOptions o;
  o.WholeWord = true;
  ASSERT_TRUE(Panel->FindNext(u"a", o));
  EXPECT_EQ(At(*Panel), 1);
  ASSERT_TRUE(Panel->FindNext(u"a", o));
  EXPECT_EQ(At(*Panel), 7);
  o.Down = false;
  ASSERT_TRUE(Panel->FindNext(u"a", o));
  EXPECT_EQ(At(*Panel), 1);
}

TEST_F(PanelFind, ReplaceAllEndsEvenWhenTheReplacementHoldsTheText) {
  Load("<p>a cat and a cat</p><p>cat</p>");
  THtFindOptions o;
  EXPECT_EQ(Panel->ReplaceAll(u"cat", u"catcat", o), 3);
  EXPECT_EQ(WideToUtf8(Panel->Document->Body->GetPlainText()).find("a catcat and a catcat"), 0u);
  EXPECT_EQ(Panel->ReplaceAll(u"a", u"a", o), 9);
  EXPECT_EQ(Panel->ReplaceAll(u"dog", u"x", o), 0);
  // Replacing the selection replaces what it holds.
  ASSERT_TRUE(Panel->FindNext(u"and", o));
  Panel->ReplaceSelection(u"or");
  EXPECT_EQ(WideToUtf8(Panel->Document->Body->GetPlainText()).find("a catcat or a catcat"), 0u);
}

TEST_F(PanelFind, WithoutCaseFindsEqualWordsAndReplacesTheirOwnCharacters) {
  Load("<p>&#x39f;&#x394;&#x39f;&#x3a3; &#x3bf;&#x3b4;&#x3bf;&#x3c2; &#x39f;&#x3b4;&#x3bf;&#x3c2;</p>"
       "<p>Die Stra&#xdf;e, die STRASSE.</p>");
  THtFindOptions o;
  for (int32_t at : {1, 6, 11}) {
    ASSERT_TRUE(Panel->FindNext(u"\u039f\u0394\u039f\u03a3", o)) << at;
    EXPECT_EQ(At(*Panel), at);
    EXPECT_EQ(Panel->Document->Selection.GetLastOffset(), at + 4);
  }
  EXPECT_EQ(Panel->ReplaceAll(u"strasse", u"Weg", o), 2);
  EXPECT_NE(WideToUtf8(Panel->Document->Body->GetPlainText()).find("Die Weg, die Weg."), std::string::npos);
}

// Replace all takes the matches Find next takes: with Whole word and
// Match case, "on" inside "Monday", "contract" or "On" stays.
TEST_F(PanelFind, ReplaceAllHonoursWholeWordAndMatchCase) {
  struct Case {
    bool WholeWord, MatchCase;
    int32_t Count;
    const char* Text;
  } const cases[] = {
      {true, true, 2, "ON Monday the contract is ON. On"},
      {true, false, 3, "ON Monday the contract is ON. ON"},
      {false, true, 4, "ON MONday the cONtract is ON. On"},
  };
  for (const Case& c : cases) {
    Load("<p>on Monday the contract is on. On</p>");
    THtFindOptions o;
    o.WholeWord = c.WholeWord;
    o.MatchCase = c.MatchCase;
    EXPECT_EQ(Panel->ReplaceAll(u"on", u"ON", o), c.Count) << c.WholeWord << c.MatchCase;
    EXPECT_EQ(WideToUtf8(Panel->Document->Body->GetPlainText()).find(c.Text), 0u)
        << WideToUtf8(Panel->Document->Body->GetPlainText());
  }
  // Nothing but matches inside words: nothing replaced.
  Load("<p>Monday contract</p>");
  THtFindOptions whole;
  whole.WholeWord = true;
  EXPECT_EQ(Panel->ReplaceAll(u"on", u"ON", whole), 0);
  EXPECT_EQ(WideToUtf8(Panel->Document->Body->GetPlainText()).find("Monday contract"), 0u);
}

// A whole-word search over one long text of rejected matches reads the
// text about once: a rejected match moves the document's one pass on
// instead of starting (and folding the text) again past it, which made
// 30,000 "a" cost 30,000 foldings of the whole text.
TEST_F(PanelFind, WholeWordReadsALongTextOfRejectedMatchesOnce) {
  const int32_t n = 30'000;
  Load("<p>a " + std::string(size_t(n), 'a') + " a</p>");
  for (const bool matchCase : {false, true}) {
    SCOPED_TRACE(matchCase ? "with case" : "without case");
    Panel->Document->Selection.Clear();
    THtFindOptions o;
    o.WholeWord = true;
    o.MatchCase = matchCase;
    ASSERT_TRUE(Panel->FindNext(u"a", o));
    EXPECT_EQ(At(*Panel), 1);
    // Down past the long word to the last "a", then up back to the first.
    for (const bool down : {true, false}) {
      o.Down = down;
      const uint64_t before = HtTextSearchSteps();
      ASSERT_TRUE(Panel->FindNext(u"a", o));
      EXPECT_EQ(At(*Panel), down ? n + 4 : 1);
      EXPECT_LE(HtTextSearchSteps() - before, uint64_t(4 * n));
    }
  }
}

}  // namespace
}  // namespace ht::test
