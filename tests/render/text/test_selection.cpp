// The document selection on laid-out pages: ends and order, positions and
// their round trips, saving across a rebuild of the tree, destroyed ends,
// selected text and selected HTML, and the text-offset index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "document/htmldraw_findfold.h"
#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

using SelectionTest = SelectionPageTest;

// Every tag opened in Html is closed in order (void tags written "<x/>").
bool WellFormed(const std::string& Html) {
  std::vector<std::string> open;
  for (size_t i = Html.find('<'); i != std::string::npos; i = Html.find('<', i + 1)) {
    const size_t end = Html.find('>', i);
    if (end == std::string::npos) return false;
    std::string tag = Html.substr(i + 1, end - i - 1);
    if (!tag.empty() && tag.back() == '/') continue;
    const bool closing = !tag.empty() && tag[0] == '/';
    tag = tag.substr(closing ? 1 : 0, tag.find(' ') == std::string::npos ? std::string::npos : tag.find(' ') - (closing ? 1 : 0));
    if (!closing) {
      open.push_back(tag);
    } else {
      if (open.empty() || open.back() != tag) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

TEST_F(SelectionTest, EndsOrderAndBackwardSelections) {
  Load("<p id=p>Hello <b>bold</b> world</p>");
  TDocSelection& sel = Doc->Selection;
  TTextElement* hello = Text(u"Hello");
  EXPECT_TRUE(sel.IsEmpty());
  Select(hello, 3, hello, 3);
  EXPECT_TRUE(sel.IsEmpty());
  EXPECT_FALSE(sel.IsSelected(hello));
  // Backward inside one node: from offset 5 back to 2 selects 2 to 4.
  Select(hello, 5, hello, 2);
  EXPECT_TRUE(sel.IsBackward());
  EXPECT_EQ(sel.GetFirstOffset(), 2);
  EXPECT_EQ(sel.GetLastOffset(), 5);
  hello->UpdateSelectionRange();
  EXPECT_EQ(hello->SelectionRange().Start, 2);
  EXPECT_EQ(hello->SelectionRange().End, 4);
  EXPECT_EQ(hello->GetSelectedText(), u"ell");
  // Backward across nodes: the same text as forward.
  TTextElement* world = Text(u"world");
  Select(world, 3, hello, 4);
  EXPECT_TRUE(sel.IsBackward());
  EXPECT_EQ(sel.GetFirstElement(), hello);
  EXPECT_EQ(Doc->GetSelectedText(), u"lo bold w");
  Select(hello, 4, world, 3);
  EXPECT_EQ(Doc->GetSelectedText(), u"lo bold w");
  EXPECT_TRUE(sel.IsSelected(Text(u"bold")));
  EXPECT_TRUE(sel.IsFullySelected(Text(u"bold")));
  EXPECT_FALSE(sel.IsFullySelected(hello));
  EXPECT_TRUE(sel.Intersects(Id(u"p")));
  EXPECT_EQ(sel.GetCommonAncestor(), Id(u"p"));
  // Clearing asks for a repaint.
  Doc->NeedRepaint = false;
  sel.Clear();
  EXPECT_TRUE(Doc->NeedRepaint);
  EXPECT_THROW(sel.GetCommonAncestor(), EHtException);
}

TEST_F(SelectionTest, FontCountOfTheSelectedText) {
  Load("<p>one <span style=\"font-family:'Liberation Serif'\">two</span> three "
       "<span style=\"font-family:'LIBERATION SERIF'\">four</span> five "
       "<span style=\"font-family:'Liberation Mono'\">six</span></p>");
  TDocSelection& sel = Doc->Selection;
  EXPECT_EQ(sel.GetFontCount(), 0);  // empty
  struct Case {
    const char16_t* From;
    int32_t FromOffset;
    const char16_t* To;
    int32_t ToOffset;
    int32_t Fonts;
  } cases[] = {
      {u"one", 1, u"one", 3, 1},
      {u"one", 2, u"two", 2, 2},
      {u"two", 1, u"four", 3, 2},  // one serif family under two spellings
      {u"one", 1, u"six", 2, 3},
      {u"six", 3, u"one", 2, 3},   // backward: the same text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.From) + " .. " + WideToUtf8(c.To));
    Select(Text(c.From), c.FromOffset, Text(c.To), c.ToOffset);
    EXPECT_EQ(sel.GetFontCount(), c.Fonts);
  }
}

TEST_F(SelectionTest, FullySelectedWrappers) {
  Load("<p id=p><b id=b>bold</b> rest</p><p id=q>after</p><p>x<img id=img src=checker.png></p>");
  TDocSelection& sel = Doc->Selection;
  // From the first character of a bold text to after the paragraph.
  Select(Text(u"bold"), 1, Text(u"after"), 3);
  EXPECT_TRUE(sel.IsFullySelected(Id(u"p")));
  EXPECT_TRUE(sel.IsFullySelected(Id(u"b")));
  EXPECT_FALSE(sel.IsFullySelected(Id(u"q")));
  // From the second character the paragraph is not whole.
  Select(Text(u"bold"), 2, Text(u"after"), 3);
  EXPECT_FALSE(sel.IsFullySelected(Id(u"p")));
  // An image that ends the selection is fully selected.
  Select(Text(u"x"), 1, Id(u"img"), 0);
  EXPECT_TRUE(sel.IsFullySelected(Id(u"img")));
}

TEST_F(SelectionTest, PositionsRoundTrip) {
  Load("<p>Hello   world</p><p>a<b>bc</b><br>d\xF0\x9F\x98\x80" "e</p><pre>x  y</pre>");
  TDocSelection& sel = Doc->Selection;
  int checked = 0;
  for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode()) {
    auto* t = dynamic_cast<TTextElement*>(n);
    if (!t || t->IsLineBreak() || t->LineBlocks.empty()) continue;
    for (const auto& b : t->LineBlocks)
      for (int32_t k = b->Start; k <= b->GetEndIndex(); ++k) {
        if (k > 1 && (t->Content[size_t(k - 1)] & 0xFC00) == 0xDC00) continue;  // inside a pair
        const int32_t pos = TDocSelection::PositionOf(t, k);
        sel.SetStartPos(pos);
        EXPECT_EQ(sel.StartElement, t) << WideToUtf8(t->Content) << " " << k;
        EXPECT_EQ(sel.StartOffset, k) << WideToUtf8(t->Content) << " " << k;
        // One further, unless that is between the halves of a pair.
        if ((t->Content[size_t(k - 1)] & 0xFC00) == 0xD800) continue;
        sel.SetEndPos(pos + 1);
        EXPECT_EQ(TDocSelection::PositionOf(sel.EndElement, sel.EndOffset), pos + 1)
            << WideToUtf8(t->Content) << " " << k << " " << WideToUtf8(sel.EndElement->Content) << " " << sel.EndOffset;
        ++checked;
      }
  }
  EXPECT_GT(checked, 15);
  // One beyond the end of a text ends the selection in that text.
  TTextElement* hello = Text(u"Hello");
  sel.SetEndPos(TDocSelection::PositionOf(hello, hello->GetLastCaretIndex() + 1));
  EXPECT_EQ(sel.EndElement, hello);
  EXPECT_EQ(sel.EndOffset, hello->GetLastCaretIndex() + 1);
}

TEST_F(SelectionTest, SaveRebuildRestore) {
  const std::string body = "<p>First <i>para</i>graph</p><ul><li>one</li><li>two</li></ul><p>last words</p>";
  Load(body);
  TDocSelection& sel = Doc->Selection;
  Select(Text(u"para"), 2, Text(u"two"), 3);
  const int32_t start = sel.GetStartPos(), end = sel.GetEndPos();
  const WString text = Doc->GetSelectedText();
  EXPECT_EQ(text, u"aragraph\r\none\r\ntw");
  sel.SaveRange();
  // The tree is built again: the ends are destroyed and the selection lets
  // go of them.
  Doc->Body->SetInnerHTML(Utf8ToWide(body));
  EXPECT_TRUE(sel.IsEmpty());
  Repaint();
  sel.RestoreRange();
  EXPECT_EQ(sel.GetStartPos(), start);
  EXPECT_EQ(sel.GetEndPos(), end);
  EXPECT_EQ(sel.StartElement, Text(u"para"));
  EXPECT_EQ(Doc->GetSelectedText(), text);
  // An empty selection stays empty.
  sel.Clear();
  sel.SaveRange();
  sel.RestoreRange();
  EXPECT_TRUE(sel.IsEmpty());
}

TEST_F(SelectionTest, DestroyedEndsDoNotDangle) {
  Load("<p id=a>alpha</p><p id=b>beta</p>");
  TDocSelection& sel = Doc->Selection;
  Select(Text(u"alpha"), 2, Text(u"beta"), 3);
  TElement* b = Id(u"b");
  b->Parent->RemoveChild(b);
  EXPECT_TRUE(sel.IsEmpty());
  EXPECT_EQ(sel.EndElement, nullptr);
  EXPECT_EQ(Doc->GetSelectedText(), u"");
  Repaint();  // paints without the destroyed end
}

TEST_F(SelectionTest, SelectAllAndSelectedText) {
  Load("<p>One&nbsp;two</p><p>x<br>y</p><ul><li>a</li><li>b</li></ul>");
  TDocSelection& sel = Doc->Selection;
  sel.SelectAll();
  EXPECT_TRUE(sel.IsAllSelected());
  // No-break spaces copy as spaces; a br and every block start a new line.
  EXPECT_EQ(Doc->GetSelectedText(), u"One two\r\nx\r\ny\r\na\r\nb");
  Select(Text(u"One"), 5, Text(u"x"), 2);
  EXPECT_FALSE(sel.IsAllSelected());
  EXPECT_EQ(Doc->GetSelectedText(), u"two\r\nx");
}

TEST_F(SelectionTest, SelectedHTML) {
  Load("<p id=p>aa <b>bold <i>it</i></b> <u>u</u><s>s</s><span class=c>sp</span> &lt;&amp;&gt;</p>"
       "<p id=q>second para</p><ul><li>one</li><li>two</li></ul><p>end</p>");
  struct Case {
    const char16_t* From;
    int32_t FromOffset;
    const char16_t* To;
    int32_t ToOffset;
    const char* Html;
  } cases[] = {
      // Inside one paragraph: the inline formatting, not the p.
      {u"bold", 3, u"sp", 2, "<b>ld <i>it</i></b> <u>u</u><s>s</s><span class=\"c\">s</span>"},
      // Escaped text.
      {u"<&>", 1, u"<&>", 5, " &lt;&amp;&gt;"},
      // Two paragraphs are written with their tags.
      {u"<&>", 2, u"second", 7, "<p id=\"p\">&lt;&amp;&gt;</p><p id=\"q\">second</p>"},
      // Across list items: the items in their list.
      {u"para", 3, u"two", 2, "<p id=\"q\">cond para</p><ul><li>one</li><li>t</li></ul>"},
      // Ending at the very start of the next block leaves it out.
      {u"one", 1, u"two", 1, "<ul><li>one</li></ul>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Html);
    Select(Text(c.From), c.FromOffset, Text(c.To), c.ToOffset);
    const std::string html = WideToUtf8(Doc->GetSelectedHTML());
    EXPECT_EQ(html, c.Html);
    EXPECT_TRUE(WellFormed(html)) << html;
  }
  // A body made content is a body again; an ordered list nested in an item
  // comes with both lists.
  Load("<div><body id=inner><p>in</p><p>inner</p></body></div><ul><li>xx<ol><li>yy</li><li>zz</li></ol></li></ul>");
  Select(Text(u"in"), 1, Text(u"inner"), 6);
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedHTML()), "<body id=\"inner\"><p>in</p><p>inner</p></body>");
  Select(Text(u"yy"), 1, Text(u"zz"), 2);
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedHTML()), "<ol><li>yy</li><li>z</li></ol>");
  Select(Text(u"xx"), 1, Text(u"yy"), 3);
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedHTML()), "<ul><li>xx<ol><li>yy</li></ol></li></ul>");
  // A br inside the selection; the whole paragraph is written whole.
  Load("<p>x<br>y</p>");
  Select(Text(u"x"), 1, Text(u"y"), 2);
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedHTML()), "<p>x<br/>y</p>");
  Select(Text(u"x"), 1, Text(u"y"), 1);
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedHTML()), "x<br/>");
  Doc->Selection.Clear();
  EXPECT_EQ(Doc->GetSelectedHTML(), u"");
}

TEST_F(SelectionTest, OffsetIndexFollowsEdits) {
  Load("<p>abc</p><p>de<b>fg</b></p>");
  TTextOffsetIndex& index = Doc->TextOffsets;
  auto walk = [&](TElement* Target) {
    int32_t n = 0;
    for (TElement* e = Doc.get(); e && e != Target; e = e->NextElement()) n += e->GetTextLength();
    return n;
  };
  TTextElement* fg = Text(u"fg");
  EXPECT_EQ(fg->GetDocumentTextOffset(), walk(fg));
  const uint32_t builds = index.Builds;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Text(u"de")->GetDocumentTextOffset(), walk(Text(u"de")));
  EXPECT_EQ(index.Builds, builds);  // no change, no rebuild
  // A text whose length changes updates its entry without a rebuild.
  Text(u"abc")->SetContent(u"abcdef");
  EXPECT_EQ(fg->GetDocumentTextOffset(), walk(fg));
  Text(u"de")->SetContent(u"");
  EXPECT_EQ(fg->GetDocumentTextOffset(), walk(fg));
  EXPECT_EQ(index.Builds, builds);
  TElement* p = TElement::From(fg->Parent->Parent);
  std::unique_ptr<TTextElement> extra = Doc->CreateTextNode(u"12345");
  p->InsertBefore(fg->Parent, extra.release());
  EXPECT_EQ(fg->GetDocumentTextOffset(), walk(fg));
  EXPECT_GT(index.Builds, builds);
  // The element at a position, with and without snapping.
  const int32_t at = fg->GetDocumentTextOffset();
  EXPECT_EQ(Doc->ElementAtTextPos(Doc.get(), at + 1, false), fg);
  EXPECT_EQ(Doc->ElementAtTextPos(Doc.get(), at, false), Text(u"12345"));
  EXPECT_EQ(Doc->ElementAtTextPos(Doc.get(), at, true), fg);
  EXPECT_EQ(Doc->ElementAtTextPos(Doc.get(), -1, false), nullptr);
}

TEST_F(SelectionTest, HandleAtPoint) {
  Load("<p>text</p>");
  TDocSelection& sel = Doc->Selection;
  sel.StartHandle = {100, 50};
  sel.EndHandle = {140, 50};
  bool isStart = false;
  // Both on one line: the nearer one, the end one at equal distance.
  EXPECT_TRUE(sel.HandleAtPoint(110, 60, isStart));
  EXPECT_TRUE(isStart);
  EXPECT_TRUE(sel.HandleAtPoint(120, 40, isStart));
  EXPECT_FALSE(isStart);
  EXPECT_FALSE(sel.HandleAtPoint(120, 81, isStart));
  sel.EndHandle = {140, 90};
  EXPECT_TRUE(sel.HandleAtPoint(95, 55, isStart));
  EXPECT_TRUE(isStart);
  EXPECT_TRUE(sel.HandleAtPoint(150, 100, isStart));
  EXPECT_FALSE(isStart);
  EXPECT_FALSE(sel.HandleAtPoint(300, 100, isStart));
}

TEST_F(SelectionTest, FindText) {
  Load("<p>Find the word, then the Word again.</p><p>another word</p>");
  TTextElement* first = Text(u"Find");
  int32_t pos = 1;
  EXPECT_EQ(Doc->FindText(first, u"word", pos, true, true), first);
  EXPECT_EQ(pos, 10);
  pos = 11;
  EXPECT_EQ(Doc->FindText(first, u"word", pos, true, true), Text(u"another"));
  EXPECT_EQ(pos, 9);
  pos = 11;
  EXPECT_EQ(Doc->FindText(first, u"word", pos, false, true), first);
  EXPECT_EQ(pos, 25);
  // Backwards from the end finds the later occurrence first.
  pos = int32_t(first->Content.size()) + 1;
  EXPECT_EQ(Doc->FindText(first, u"word", pos, false, false), first);
  EXPECT_EQ(pos, 25);
  pos = 1;
  EXPECT_EQ(Doc->FindText(first, u"missing", pos, false, true), nullptr);
  EXPECT_EQ(pos, 0);
}

TEST_F(SelectionTest, FindTextWholeWordsAndCase) {
  Load("<p>Swordfish sword, the Sword(s) and words</p><p>sword-play</p>");
  TTextElement* first = Text(u"Swordfish");
  TTextElement* second = Text(u"sword-play");
  ASSERT_NE(second, nullptr);
  const int32_t len = int32_t(first->Content.size());
  struct TCase {
    const char* Name;
    const char16_t* Needle;
    int32_t From;
    bool CaseSensitive, Forward, WholeWord;
    TTextElement* Found;
    int32_t Position;
  };
  const TCase cases[] = {
      {"part of a word", u"sword", 1, false, true, false, first, 1},
      {"whole word skips inner matches", u"sword", 1, false, true, true, first, 11},
      {"whole word with case", u"Sword", 1, true, true, true, first, 22},
      {"case alone", u"Sword", 3, true, true, false, first, 22},
      {"delimiters bound words", u"sword", 12, false, true, true, first, 22},
      {"the next element", u"sword", 23, false, true, true, second, 1},
      {"backward finds the later whole word", u"sword", len + 1, false, false, true, first, 22},
      {"backward with case", u"sword", len + 1, true, false, true, first, 11},
      {"backward part of a word", u"word", len + 1, false, false, false, first, 35},
      {"backward whole word", u"word", len + 1, false, false, true, nullptr, 0},
      {"a phrase", u"and words", 1, false, true, true, first, 31},
      {"a match touching a letter", u"fish", 1, false, true, true, nullptr, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t pos = c.From;
    EXPECT_EQ(Doc->FindText(first, c.Needle, pos, c.CaseSensitive, c.Forward, c.WholeWord),
              c.Found);
    EXPECT_EQ(pos, c.Position);
  }
}

TEST_F(SelectionTest, FindTextWithoutCaseFoldsFully) {
  // Final sigma, sharp s, a decomposed accent, the dotted capital I.
  Load("<p>&#x3bf;&#x3b4;&#x3bf;&#x3c2; stra&#xdf;e cafe&#x301; &#x130;stanbul caf&#xe9; STRASSE</p>");
  TTextElement* t = Text(u"\u03bf\u03b4\u03bf\u03c2");
  ASSERT_NE(t, nullptr);
  const int32_t len = int32_t(t->Content.size());
  struct TCase {
    const char* Name;
    const char16_t* Needle;
    int32_t From;
    bool Forward;
    int32_t Position, Length;
  };
  const TCase cases[] = {
      {"final sigma is sigma", u"\u039f\u0394\u039f\u03a3", 1, true, 1, 4},
      {"double s finds sharp s", u"STRASSE", 1, true, 6, 6},
      {"sharp s finds double s", u"stra\u00dfe", 7, true, 33, 7},
      {"precomposed finds decomposed", u"CAF\u00c9", 1, true, 13, 5},
      {"decomposed finds precomposed", u"cafe\u0301", 14, true, 28, 4},
      {"dotted capital I", u"istanbul", 1, true, 19, 8},
      {"backward", u"strasse", len + 1, false, 33, 7},
      {"backward before the last", u"strasse", 35, false, 6, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t pos = c.From, length = -1;
    EXPECT_EQ(Doc->FindText(t, c.Needle, pos, false, c.Forward, false, &length), t);
    EXPECT_EQ(pos, c.Position);
    EXPECT_EQ(length, c.Length);
  }
  // A match never ends inside one character's folding, nor parts a letter
  // from its accent; with case, nothing is folded.
  int32_t pos = 12;
  EXPECT_EQ(Doc->FindText(t, u"stras", pos, false, false), nullptr);
  pos = 1;
  EXPECT_EQ(Doc->FindText(t, u"CAFE", pos, false, true), nullptr);
  pos = 1;
  EXPECT_EQ(Doc->FindText(t, u"strasse", pos, true, true), nullptr);
}

// A long pattern over a long text that nearly matches it everywhere is
// read in one pass over each, with case and without, either way: a search
// that compared the pattern at every start took seconds for a pattern of
// 10,000 characters over a megabyte.
TEST_F(SelectionTest, FindTextReadsTheTextOnceWhateverThePattern) {
  const size_t n = 200'000, m = 2'000;
  const std::string text(n, 'a');
  Load("<p>" + text + "b</p>");
  TTextElement* t = Text(u"aaaa");
  ASSERT_NE(t, nullptr);
  const WString pattern = WString(m - 1, u'a') + u"b", miss = WString(m - 1, u'a') + u"c";
  struct TCase {
    bool CaseSensitive, Forward;
    const WString* Needle;
    int32_t Position;
  };
  const int32_t end = int32_t(n) + 2;
  const TCase cases[] = {
      {true, true, &pattern, int32_t(n - m + 2)},   {false, true, &pattern, int32_t(n - m + 2)},
      {true, false, &pattern, int32_t(n - m + 2)},  {false, false, &pattern, int32_t(n - m + 2)},
      {true, true, &miss, 0},                        {false, true, &miss, 0},
      {false, false, &miss, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.CaseSensitive ? "with case, " : "without case, ") +
                 (c.Forward ? "forward, " : "backward, ") + (c.Position ? "found" : "missing"));
    int32_t pos = c.Forward ? 1 : end;
    const uint64_t before = HtTextSearchSteps();
    EXPECT_EQ(Doc->FindText(t, *c.Needle, pos, c.CaseSensitive, c.Forward), c.Position ? t : nullptr);
    EXPECT_EQ(pos, c.Position);
    EXPECT_LE(HtTextSearchSteps() - before, uint64_t(4 * (n + m)));
  }
}

TEST_F(SelectionTest, WordSelectionInTextWithoutSpaces) {
  struct TCase {
    const char* Html;
    int32_t Index;
    const char* Word;
  };
  const TCase cases[] = {
      {"<p>&#x4e2d;&#x6587;&#x3001;&#x65e5;&#x672c;&#x8a9e;&#x3002;&#x97d3;&#x56fd;&#x8a9e;</p>", 5,
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"<p>&#x4e2d;&#x6587;&#x3001;&#x65e5;&#x672c;&#x8a9e;&#x3002;&#x97d3;&#x56fd;&#x8a9e;</p>", 1,
       "\xE4\xB8\xAD\xE6\x96\x87"},
      {"<p>&#xe2a;&#xe27;&#xe31;&#xe2a;&#xe14;&#xe35;&#xe04;&#xe23;&#xe31;&#xe1a;</p>", 8,
       "\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A"},
      {"<p>&#x645;&#x631;&#x62d;&#x628;&#x627;&#x60c;&#x639;&#x627;&#x644;&#x645;&#x61f;</p>", 8,
       "\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85"},
      {"<p>plain words stay whole</p>", 8, "words"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    TTextElement* t = Text(u"");
    ASSERT_NE(t, nullptr);
    Doc->Selection.Clear();
    SelectWordAt(*t, c.Index);
    EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), c.Word);
  }
}

}  // namespace
}  // namespace ht
