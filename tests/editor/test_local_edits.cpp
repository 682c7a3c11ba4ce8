// Edits in a long document stay local: Enter keeps only the paragraph it
// splits for undo (not its parent, the whole body here), and undo and redo
// give back exactly the markup and caret of each step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/htmledit_keys.h"
#include "editor/htmledit_undo.h"
#include "editor_test_util.h"
#include "render/htmldraw_calcstyle.h"

namespace ht::edittest {
namespace {

class LocalEditTest : public EditorTest {
 protected:
  // Extends a selection from the caret one line up (into the paragraph
  // before, in these documents), as Shift+Up does.
  void SelectLineUp() {
    Host.Shift = HtShift::ssShift;
    Editor.KeyDown(ekUp, HtShift::ssShift, false);
    Host.Shift = 0;
    ASSERT_TRUE(Editor.HasSelection());
  }
};

std::string ManyParagraphs(const std::string& Middle) {
  std::string html;
  for (int i = 0; i < 60; ++i) html += "<p>paragraph number " + std::to_string(i) + " with some words</p>\n";
  html += Middle;
  for (int i = 0; i < 60; ++i) html += "<h2>heading " + std::to_string(i) + "</h2><p>more text " + std::to_string(i) + "</p>";
  return html;
}

TEST_F(LocalEditTest, EnterSavesTheParagraphAloneAndUndoRedoRestoreIt) {
  struct TCase {
    const char* Middle;  // the caret at "|"
  };
  const TCase cases[] = {
      {"<p>split he|re in two</p>"},
      {"<p>at the end|</p>"},
      {"<p>|at the start</p>"},
      {"<p>in <b>bo|ld</b> and <i>italic</i> text</p>"},
      {"<div><p>first</p><p>nested sp|lit</p><p>last</p></div>"},
      {"<h3>a head|ing</h3>"},
      {"<p>after a break<br>he|re</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Middle);
    Start(ManyParagraphs(c.Middle));
    const std::string before = Html();
    const int32_t caret = Editor.GetCaretTextOffset();
    Editor.GetUndoStack().Clear();
    // As the window passes Enter on.
    if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
    const std::string after = Html();
    ASSERT_TRUE(before != after);
    ASSERT_EQ(Editor.GetUndoStack().GetCount(), 1);
    // The snapshot is the paragraph, not the body of 120 paragraphs.
    EXPECT_LT(Editor.GetUndoStack().GetState(0).HTML.size(), 200u);
    const int32_t caretAfter = Editor.GetCaretTextOffset();
    for (int round = 0; round < 2; ++round) {
      Editor.Undo();
      EXPECT_TRUE(Html() == before);
      EXPECT_EQ(Editor.GetCaretTextOffset(), caret);
      Editor.Redo();
      EXPECT_TRUE(Html() == after);
      EXPECT_EQ(Editor.GetCaretTextOffset(), caretAfter);
    }
    // Typing after a redo goes on from the restored blocks.
    Editor.AddChar(u'x');
    Editor.Undo();
    EXPECT_TRUE(Html() == after);
    Editor.Undo();
    EXPECT_TRUE(Html() == before);
  }
}

// Every box and line of the document, in document order, with the heights
// and line records of each flow and the document's scrollable extent.
std::vector<float> Geometry(THtDocument& Doc) {
  std::vector<float> g{float(Doc.ExtentWidth), float(Doc.ExtentHeight), Doc.ContentExtentHeight,
                       Doc.BoxRect.Bottom};
  if (TElement* root = Doc.DocumentElement()) g.insert(g.end(), {root->ContentExtentWidth, root->ContentExtentHeight});
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) {
    g.insert(g.end(), {e->BoxRect.Left, e->BoxRect.Top, e->BoxRect.Right, e->BoxRect.Bottom, e->ContentHeight});
    for (const auto& b : e->LineBlocks)
      g.insert(g.end(), {b->X, b->Y, b->Width, b->Height, float(b->Start), float(b->Len)});
    if (const TFlow* f = e->GetFlow()) {
      g.insert(g.end(), {f->ContentHeight, f->Bounds.Left, f->Bounds.Top, f->Bounds.Right, f->Bounds.Bottom, e->ContentExtentWidth,
                         e->ContentExtentHeight});
      for (const THtLineInfo& l : f->Lines) g.insert(g.end(), {l.Top, l.Height});
    }
  }
  return g;
}

// The text generated content gave each element and its ::before and
// ::after boxes, in document order.
std::vector<WString> GeneratedTexts(THtDocument& Doc) {
  std::vector<WString> texts;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement())
    for (TElement* g : {e, e->BeforeElement(), e->AfterElement()})
      if (g && !g->GeneratedText().empty()) texts.push_back(g->GeneratedText());
  return texts;
}

// The same boxes and lines: a box moved down by a difference and one placed
// afresh may differ in the last bit of a coordinate far down the page (a
// fraction of a pixel is rounded either way), never by more.
::testing::AssertionResult SameGeometry(const std::vector<float>& A, const std::vector<float>& B) {
  if (A.size() != B.size()) return ::testing::AssertionFailure() << A.size() << " numbers against " << B.size();
  for (size_t i = 0; i < A.size(); ++i)
    if (!(std::fabs(A[i] - B[i]) <= 0.001f))
      return ::testing::AssertionFailure() << "at " << i << ": " << A[i] << " against " << B[i];
  return ::testing::AssertionSuccess();
}

// Edits made as the window makes them, in the middle of a long document:
// those that stay in one paragraph lay out and restyle that paragraph
// alone (what follows moves when its height changes), and every edit
// leaves the boxes of a whole layout.
TEST_F(LocalEditTest, EditsInOneParagraphLayOutThatParagraphAlone) {
  enum TAction {
    aBold,
    aItalic,
    aBoldUndo,
    aBoldUndoRedo,
    aPasteWords,
    aPasteUndo,
    aTypeWrap,
    aTypeWrapUndo,
    aBackspaceJoin,
    aBackspaceJoinUndo,
    aEnter,
    aEnterUndo,
    aEnterUndoRedo,
    aPasteParagraph,
    aPasteParagraphUndo,
    aPasteParagraphUndoRedo,
    aPasteParagraphs,
    aPasteParagraphsUndoRedo,
    aDeleteAcross,
    aDeleteAcrossUndo,
    aDeleteAcrossUndoRedo,
    aJoin,
    aJoinUndo,
    aJoinUndoRedo,
    aJoinForward
  };
  struct TCase {
    TAction Action;
    bool Local;                     // laid out without a whole layout
    const char* Middle = nullptr;  // the edited paragraph, when not the usual one
    int32_t Restyled = 12;          // more elements than are restyled
  };
  const TCase cases[] = {
      {aBold, true},          {aItalic, true},        {aBoldUndo, true},       {aBoldUndoRedo, true},
      {aPasteWords, false},   {aPasteUndo, false},    {aTypeWrap, true},       {aTypeWrapUndo, true},
      {aBackspaceJoin, true}, {aBackspaceJoinUndo, true}, {aEnter, true},    {aEnterUndo, true},
      {aEnterUndoRedo, true},
      {aEnter, true, "<div><p>first</p><p id=m>nested sp|lit</p><p>last</p></div>"},
      // A section that took its first paragraph's top margin over.
      {aEnterUndoRedo, true, "<section><h2>title</h2><p>first</p><p id=m>in a sec|tion</p></section><p>after</p>"},
      {aTypeWrap, true, "<section><h2>title</h2><p id=m>in a sec|tion</p></section><p>after</p>"},
      // Enter at a paragraph's end: a new paragraph after it, and its undo
      // takes that paragraph out (no block laid out; what follows moves up).
      {aEnter, true, "<p id=m>at the end|</p>"},
      {aEnterUndo, true, "<p id=m>at the end|</p>"},
      {aEnterUndoRedo, true, "<p id=m>at the end|</p>"},
      {aEnterUndo, true, "<section><h2>title</h2><p>first</p><p id=m>at the end|</p><p>last</p></section><p>after</p>"},
      // The margins of the blocks around the one taken out collapse anew.
      {aEnterUndoRedo, true, "<p id=m style='margin:10px 0'>at the end|</p><p style='margin:15px 0'>next</p>"},
      // Headings and list items split or followed by a new block, also
      // where they open their parent (their top margin collapses with
      // its own) and in a numbered list.
      {aEnterUndoRedo, true, "<h3 id=m>a head|ing</h3>"},
      {aEnterUndoRedo, true, "<h2 id=m>a heading at its end|</h2><p>text</p>"},
      {aEnter, true, "<section><h2 id=m>a head|ing</h2><p>first</p></section><p>after</p>"},
      {aEnterUndoRedo, true, "<section><h2 id=m>a head|ing</h2><p>first</p></section><p>after</p>"},
      {aEnterUndoRedo, true, "<section class=c>\n<h2 id=m>a head|ing</h2>\n<p>first</p>\n</section>\n<p>after</p>"},
      // A section whose box, sized from its top far down the page, reads
      // back a content height a last bit off its lines' (lines of
      // fractional heights under the heading's margin it took over).
      {aEnter, true, "<section><h2 id=m>a head|ing</h2><p style='line-height:18.1px'>first</p><p style='line-height:17.3px'>second</p></section><p>after</p>"},
      {aEnterUndoRedo, true, "<section><h2 id=m>a head|ing</h2><p style='line-height:18.1px'>first</p><p style='line-height:17.3px'>second</p></section><p>after</p>"},
      // A section after a paragraph whose bottom margin covers part of
      // the heading's top margin: the section took the rest over, once
      // (in a div, whose last line holds the block after the section).
      {aEnter, true, "<div><p style='margin-bottom:10px'>before</p><section><h2 id=m>a head|ing</h2><p>first</p></section><p>after</p></div>"},
      {aEnterUndoRedo, true, "<div><p style='margin-bottom:10px'>before</p><section><h2 id=m>a head|ing</h2><p>first</p></section><p>after</p></div>"},
      {aEnterUndoRedo, true, "<ul><li>one</li><li id=m>an it|em</li><li>three</li></ul>"},
      {aEnterUndoRedo, true, "<ul><li id=m>the fi|rst</li><li>two</li></ul>"},
      {aEnterUndoRedo, true, "<ol><li>one</li><li id=m>an item|</li><li>three</li></ol>"},
      // Under rules that read an element's place: the split item's
      // neighbours keep theirs; the paragraph that was the last child is
      // styled again. Its undo takes the new paragraph out and leaves it
      // the last child again, outside the blocks laid out: a whole layout.
      {aEnter, true, "<div><p>one</p><p id=m>the last|</p></div><style>p:last-child{font-size:30px}</style>"},
      {aEnterUndoRedo, false, "<div><p>one</p><p id=m>the last|</p></div><style>p:last-child{font-size:30px}</style>"},
      {aEnterUndoRedo, true, "<ul><li>one</li><li id=m>an it|em</li><li>three</li></ul><style>li:first-of-type{color:red}</style>"},
      // A pasted paragraph joins the caret's line and splits the paragraph
      // after it: the pieces are laid out alone, in the body and in a
      // section (where the paragraph's parent is not the body).
      {aPasteParagraph, true},
      {aPasteParagraphUndo, true},
      {aPasteParagraphUndoRedo, true},
      {aPasteParagraph, true, "<section><h2>title</h2><p>first</p><p id=m>in a sec|tion</p><p>last</p></section><p>after</p>"},
      {aPasteParagraphUndoRedo, true, "<section><h2>title</h2><p>first</p><p id=m>in a sec|tion</p><p>last</p></section><p>after</p>"},
      // Further paragraphs pasted, and a paragraph at the end of a section
      // whose box is taller than its lines (the heading's margin).
      {aPasteParagraphs, true},
      {aPasteParagraph, true, "<section><h2>title</h2><p>first</p><p id=m>in a sec|tion</p></section><p>after</p>"},
      {aPasteParagraphUndoRedo, true, "<section><h2>title</h2><p>first</p><p id=m>in a sec|tion</p></section><p>after</p>"},
      // Their undo and redo in a section (each of the three steps restyles
      // the blocks it puts in).
      {aPasteParagraphsUndoRedo, true, "<section><h2>title</h2><p>first</p><p id=m>in a sec|tion</p><p>last</p></section><p>after</p>", 20},
      // Into a list item: the list's changed items are laid out alone (in
      // a numbered list the items after it are numbered again).
      {aPasteParagraphs, true, "<ul><li>one</li><li id=m>an it|em</li><li>three</li></ul>"},
      {aPasteParagraphsUndoRedo, true, "<ul><li>one</li><li id=m>an it|em</li><li>three</li></ul>", 20},
      {aPasteParagraphs, true, "<ol><li>one</li><li id=m>an it|em</li><li>three</li><li>four</li></ol>"},
      {aPasteParagraphsUndoRedo, true, "<ol><li>one</li><li id=m>an it|em</li><li>three</li><li>four</li></ol>", 20},
      // Numbers written by the items' generated text are made again by a
      // whole pass.
      {aPasteParagraphs, false, "<ol><li>one</li><li id=m>an it|em</li><li>three</li><li>four</li></ol><style>li::before{content:counter(list-item) '. '}</style>"},
      {aPasteParagraphs, false, "<ol><li>one</li><li id=m>an it|em</li><li>three</li><li>four</li></ol><style>li::marker{content:counter(list-item) ') '}</style>"},
      {aEnter, false, "<ol><li>one</li><li id=m>an it|em</li><li>three</li></ol><style>li::marker{content:counter(list-item) ') '}</style>"},
      // A selection from the paragraph before into this one deleted: the
      // two join. Its undo reads back the blanks between the paragraphs,
      // which lay out nothing.
      {aDeleteAcross, true},
      {aDeleteAcross, true, "<section><h2>title</h2><p>first one</p><p id=m>in a sec|tion</p><p>last</p></section><p>after</p>"},
      {aDeleteAcrossUndo, true},
      {aDeleteAcrossUndoRedo, true, "<section><h2>title</h2><p>first one</p><p id=m>in a sec|tion</p></section><p>after</p>"},
      // Backspace at the start of a paragraph joins it to the one before
      // (Delete at the end of the one before the same): the two are kept
      // for undo and laid out alone, also into a section's last paragraph
      // and out of a block nested in the next one.
      {aJoin, true, "<p>the one before</p><p id=m>|joined to it</p>"},
      {aJoin, true, "<p>the one before</p>\n<p id=m>|joined <b>to</b> it</p>"},
      {aJoin, true, "<section><h2>title</h2><p>first one</p><p id=m>|in a section</p></section><p>after</p>"},
      {aJoin, true, "<p>the one before</p><div><p id=m>|nested in a div</p><p>more</p></div>"},
      {aJoinUndo, true, "<p>the one before</p>\n<p id=m>|joined <b>to</b> it</p>"},
      {aJoinUndoRedo, true, "<p>the one before</p>\n<p id=m>|joined <b>to</b> it</p>"},
      {aJoinUndoRedo, true, "<section><h2>title</h2><p>first one</p><p id=m>|in a section</p></section><p>after</p>"},
      {aJoinForward, true, "<p id=m>the one before|</p>\n<p>joined to it</p>"},
      // A paragraph alone in its div, the divs in a div of a section: the
      // div laid out again as a block among its siblings (first, middle
      // and last of them), and a list nested in an item.
      {aEnter, true, "<section><h2>title</h2><div><div><p id=m>in a d|iv</p></div><div><p>next</p></div></div></section><p>after</p>"},
      {aEnterUndoRedo, true, "<section><h2>title</h2><div><div><p>before</p></div><div><p id=m>in a d|iv</p></div><div><p>next</p></div></div></section><p>after</p>"},
      {aEnter, true, "<section><h2>title</h2><div><div><p>before</p></div><div><p id=m>in a d|iv</p></div></div></section><p>after</p>"},
      {aPasteParagraph, true, "<section><h2>title</h2><div><div><p id=m>in a d|iv</p></div><div><p>next</p></div></div></section><p>after</p>"},
      {aPasteParagraphUndoRedo, true, "<section><h2>title</h2><div><div><p>before</p></div><div><p id=m>in a d|iv</p></div><div><p>next</p></div></div></section><p>after</p>"},
      {aEnterUndoRedo, true, "<ul><li>outer<ul><li>one</li><li id=m>inn|er</li><li>three</li></ul></li><li>next</li></ul>"},
      {aEnter, true, "<main><section><h2>Section 1</h2><div class=\"part\"><div><p>Paragraph 1 of section 1 has a <b>bold</b> word</p></div><div><p id=m>Paragraph 2 of section 1 has| a <b>bold</b> word, a <a href=\"#s1\">link</a> and more words after them.</p></div><div><p>Paragraph 3</p></div></div></section><section><h2>Section 2</h2><div class=\"part\"><div><p>Paragraph 1</p></div></div></section></main>"},
      // The same with margins on the paragraphs, which collapse through
      // the divs around them: the blocks inside the div laid out again
      // read their neighbours from the line of the div's parent that holds
      // it (a paint since the last layout leaves that flow elsewhere).
      {aEnter, true, "<section><h2>title</h2><div><div><p>before</p></div><div><p id=m>in a d|iv</p></div><div><p>next</p></div></div></section><p>after</p><style>p{margin:16px 0}</style>"},
      {aEnterUndoRedo, true, "<section><h2>title</h2><div><div><p id=m>in a d|iv</p></div><div><p>next</p></div></div></section><p>after</p><style>p{margin:16px 0}</style>"},
      {aPasteParagraphUndoRedo, true, "<section><h2>title</h2><div><div><p>before</p></div><div><p id=m>in a d|iv</p></div><div><p>next</p></div></div></section><p>after</p><style>p{margin:16px 0}</style>"},
      {aEnter, true, "<section><h2>title</h2><div><div><p>before</p></div><div><p id=m>in a d|iv</p></div></div></section><p>after</p><style>p{margin:16px 0}</style>"},
      // A paragraph that ends its section, its bottom margin through the
      // section's bottom.
      {aEnter, true, "<section><h2>title</h2><p>first</p><p id=m>at the e|nd</p></section><p>after</p><style>p{margin:16px 0}</style>"},
      {aEnterUndoRedo, true, "<section><h2>title</h2><p>first</p><p id=m>at the e|nd</p></section><p>after</p><style>p{margin:16px 0}</style>"},
      // An item whose minimum height its content passes by the new item.
      {aEnterUndoRedo, false, "<ul><li style='min-height:60px'>outer<ul><li>one</li><li id=m>inn|er</li></ul></li><li>next</li></ul>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Action)) + (c.Middle ? c.Middle : ""));
    // A paragraph of two lines in a nested block, for the Backspaces that
    // join its lines; of one line in the body otherwise.
    const bool join = c.Action == aBackspaceJoin || c.Action == aBackspaceJoinUndo;
    Start(ManyParagraphs(c.Middle ? c.Middle
                         : join   ? "<div><p id=m>a paragraph in the middle that wraps onto one more line: ab|</p><p>next</p></div>"
                                  : "<p id=m>a paragraph in the middle, <i>with</i> words to for|mat in it</p>"));
    Editor.GetUndoStack().Clear();
    const uint32_t passes = Doc->LayoutContext.LayoutPass;
    const int32_t local = Editor.GetLocalLayoutCount();
    const int64_t styled = Doc->StyledElements;
    auto key = [&](int32_t Key, uint32_t Shift) { Editor.KeyDown(Key, Shift, false); };
    switch (c.Action) {
      case aBold: Editor.SelectWordAtCaret(); key('B', HtShift::ssCtrl); break;
      case aItalic: Editor.SelectWordAtCaret(); key('I', HtShift::ssCtrl); break;
      case aBoldUndo:
      case aBoldUndoRedo:
        Editor.SelectWordAtCaret();
        key('B', HtShift::ssCtrl);
        key('Z', HtShift::ssCtrl);
        if (c.Action == aBoldUndoRedo) Editor.Redo();
        break;
      case aPasteWords:
      case aPasteUndo: {
        const THtmlEditorCore::TLocalEdit paste(Editor);
        Editor.InsertHTML(u"a <span>b</span>");
        if (c.Action == aPasteUndo) Editor.Undo();
        break;
      }
      case aTypeWrap:
      case aTypeWrapUndo:
        for (char16_t ch : std::u16string(u"a few more words that wrap the paragraph onto another line"))
          if (!Editor.KeyDown(ch, 0, false)) Editor.CharKey(ch, 0, false);
        if (c.Action == aTypeWrapUndo) key('Z', HtShift::ssCtrl);
        break;
      case aBackspaceJoin:
      case aBackspaceJoinUndo: {
        const float height = ById("m")->GetBoxHeight();
        for (int i = 0; i < 16; ++i)
          if (!Editor.KeyDown(ekBackspace, 0, false)) Editor.CharKey(8, 0, false);
        EXPECT_LT(ById("m")->GetBoxHeight(), height);
        if (c.Action == aBackspaceJoinUndo) {
          for (int i = 0; i < 16 && Editor.CanUndo(); ++i) key('Z', HtShift::ssCtrl);
          EXPECT_EQ(ById("m")->GetBoxHeight(), height);
        }
        break;
      }
      case aEnter:
      case aEnterUndo:
      case aEnterUndoRedo:
        if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
        if (c.Action != aEnter) key('Z', HtShift::ssCtrl);
        if (c.Action == aEnterUndoRedo) Editor.Redo();
        break;
      case aPasteParagraph:
      case aPasteParagraphUndo:
      case aPasteParagraphUndoRedo:
      case aPasteParagraphs:
      case aPasteParagraphsUndoRedo: {
        const bool several = c.Action == aPasteParagraphs || c.Action == aPasteParagraphsUndoRedo;
        {
          const THtmlEditorCore::TLocalEdit paste(Editor);
          Editor.InsertHTML(several ? u"<p>one pasted</p><p>two <b>pasted</b></p><p>three</p>"
                                    : u"<p>A short pasted paragraph with a few words in it.</p>");
        }
        if (c.Action != aPasteParagraph && c.Action != aPasteParagraphs) key('Z', HtShift::ssCtrl);
        if (c.Action == aPasteParagraphUndoRedo || c.Action == aPasteParagraphsUndoRedo) Editor.Redo();
        break;
      }
      case aDeleteAcross:
      case aDeleteAcrossUndo:
      case aDeleteAcrossUndoRedo:
        SelectLineUp();
        if (!Editor.KeyDown(ekBackspace, 0, false)) Editor.CharKey(8, 0, false);
        // The snapshot for undo holds the two paragraphs, not their parent.
        ASSERT_GT(Editor.GetUndoStack().GetCount(), 0);
        EXPECT_LT(Editor.GetUndoStack().GetState(Editor.GetUndoStack().GetCount() - 1).HTML.size(), 200u);
        if (c.Action != aDeleteAcross) key('Z', HtShift::ssCtrl);
        if (c.Action == aDeleteAcrossUndoRedo) Editor.Redo();
        break;
      case aJoin:
      case aJoinUndo:
      case aJoinUndoRedo:
      case aJoinForward: {
        const std::string before = Html();
        const int32_t caret = Editor.GetCaretTextOffset();
        if (c.Action == aJoinForward)
          key(ekDelete, 0);
        else if (!Editor.KeyDown(ekBackspace, 0, false))
          Editor.CharKey(8, 0, false);
        const std::string joined = Html();
        EXPECT_NE(joined, before);
        // The snapshot for undo holds the two paragraphs, not their parent.
        ASSERT_EQ(Editor.GetUndoStack().GetCount(), 1);
        EXPECT_LT(Editor.GetUndoStack().GetState(0).HTML.size(), 200u);
        if (c.Action == aJoinUndo || c.Action == aJoinUndoRedo) {
          key('Z', HtShift::ssCtrl);
          EXPECT_EQ(Html(), before);
          EXPECT_EQ(Editor.GetCaretTextOffset(), caret);
        }
        if (c.Action == aJoinUndoRedo) {
          Editor.Redo();
          EXPECT_EQ(Html(), joined);
        }
        break;
      }
    }
    if (c.Local) {
      EXPECT_EQ(Doc->LayoutContext.LayoutPass, passes);
      EXPECT_GT(Editor.GetLocalLayoutCount(), local);
      // The paragraph's inline elements, not the 240 blocks around it.
      EXPECT_LT(Doc->StyledElements - styled, c.Restyled);
    }
    EXPECT_FALSE(Doc->NeedRelayout);
    const std::vector<float> edited = Geometry(*Doc);
    const std::vector<WString> editedTexts = GeneratedTexts(*Doc);
    Editor.RelayoutDocument();
    const std::vector<float> full = Geometry(*Doc);
    EXPECT_TRUE(SameGeometry(edited, full));
    EXPECT_TRUE(editedTexts == GeneratedTexts(*Doc));
  }
}

// Typing into one line of a block of many lines parted by breaks keeps
// that line's text alone for undo (not the block), coalesced over the keys
// typed into it; undo and redo give back the markup and caret of each step
// and leave the boxes of a whole layout.
TEST_F(LocalEditTest, TypingInABlockOfLinesKeepsTheLineAloneForUndo) {
  std::string lines;
  for (int i = 0; i < 100; ++i)
    lines += "line " + std::to_string(i) + (i == 50 ? " where the ca|ret is" : " of a pasted text") + "<br>";
  Start(ManyParagraphs("<div>" + lines + "</div>"));
  Editor.GetUndoStack().Clear();
  const std::string before = Html();
  const int32_t caret = Editor.GetCaretTextOffset();
  const uint32_t passes = Doc->LayoutContext.LayoutPass;
  for (char16_t ch : std::u16string(u"abc"))
    if (!Editor.KeyDown(ch, 0, false)) Editor.CharKey(ch, 0, false);
  const std::string typed = Html();
  EXPECT_NE(typed.find("caabcret"), std::string::npos);
  EXPECT_EQ(Doc->LayoutContext.LayoutPass, passes);
  ASSERT_EQ(Editor.GetUndoStack().GetCount(), 1);
  EXPECT_LT(Editor.GetUndoStack().GetState(0).HTML.size(), 40u);
  const auto expectWholeLayout = [&] {
    const std::vector<float> edited = Geometry(*Doc);
    Editor.RelayoutDocument();
    EXPECT_TRUE(SameGeometry(edited, Geometry(*Doc)));
  };
  expectWholeLayout();
  Editor.KeyDown('Z', HtShift::ssCtrl, false);
  EXPECT_TRUE(Html() == before);
  EXPECT_EQ(Editor.GetCaretTextOffset(), caret);
  expectWholeLayout();
  Editor.Redo();
  EXPECT_TRUE(Html() == typed);
  EXPECT_EQ(Editor.GetCaretTextOffset(), caret + 3);
  expectWholeLayout();
}

// Rules that read an element's place among its siblings (first, last or
// only of its type) after Enter and its undo: where the edit is laid out
// alone, the blocks laid out read their places as they stand and the
// others kept theirs; where a child outside them reads its place
// otherwise, the document is laid out whole. The boxes are those of a
// whole layout.
TEST_F(LocalEditTest, PlacesAmongSiblingsReadAsTheyStandAfterAnEdit) {
  struct TCase {
    const char* Middle;
    bool Undo;
    // Laid out alone: a child outside the blocks laid out reads its place
    // otherwise (here the only paragraph that is no more) and the document
    // is laid out whole.
    bool Local = true;
  };
  const TCase cases[] = {
      {"<ul><li>one</li><li id=m>an it|em</li><li>three</li></ul><style>li:last-child,li:first-of-type{font-size:30px}</style>", false},
      {"<ul><li>one</li><li id=m>an it|em</li><li>three</li></ul><style>li:last-child,li:first-of-type{font-size:30px}</style>", true},
      {"<ul><li>one</li><li id=m>the last|</li></ul><style>li:last-child{font-size:30px}</style>", false},
      {"<ul><li id=m>the fi|rst</li><li>two</li></ul><style>li:first-child,li:only-of-type{font-size:30px}</style>", false},
      {"<ul><li id=m>the fi|rst</li><li>two</li></ul><style>li:first-child,li:only-of-type{font-size:30px}</style>", true},
      {"<div><p>one</p><h3>title</h3><p id=m>a para|graph</p><h3>next</h3><p>last</p></div><style>div h3:first-of-type,div p:only-of-type{font-size:30px}</style>", false},
      {"<div><p>text</p><h3 id=m>a heading at its end|</h3></div><style>div p:only-of-type{font-size:30px}</style>", false, false},
      // Rules on the first and last child alone.
      {"<ul><li id=m>the fi|rst</li><li>two</li></ul><style>li:first-child{font-size:30px}</style>", false},
      {"<ul><li id=m>the fi|rst</li><li>two</li></ul><style>li:first-child{font-size:30px}</style>", true},
      {"<ul><li>one</li><li id=m>the last|</li></ul><style>li:last-child,li:only-child{font-size:30px}</style>", true, false},
      {"<ul><li id=m>|alone</li></ul><style>li:only-child{font-size:30px}</style>", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Middle) + (c.Undo ? " undone" : ""));
    Start(ManyParagraphs(c.Middle));
    Editor.GetUndoStack().Clear();
    TElement* parent = ById("m")->GetParentElement();
    const uint32_t passes = Doc->LayoutContext.LayoutPass;
    if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
    if (c.Undo) Editor.KeyDown('Z', HtShift::ssCtrl, false);
    EXPECT_FALSE(Doc->NeedRelayout);
    EXPECT_EQ(Doc->LayoutContext.LayoutPass == passes, c.Local);
    for (int32_t i = 0; c.Local && i < parent->GetCount(); ++i) {
      TElement* child = parent->GetChildElement(i);
      if (!child || child->IsTextNode() || !child->Style) continue;
      EXPECT_FALSE(HtStructuralPseudoClassesDiffer(*child->Style, HtStructuralBitsOf(*child)))
          << "child " << i << " of " << parent->GetCount();
    }
    const std::vector<float> edited = Geometry(*Doc);
    Editor.RelayoutDocument();
    EXPECT_TRUE(SameGeometry(edited, Geometry(*Doc)));
  }
}

// Enter in a long list reads the places of the items next to the new one,
// not of every item, unless a rule asks for a place among the children of
// one tag (first or only of its type): then all of them are read. The
// boxes are those of a whole layout.
TEST_F(LocalEditTest, EnterInALongListReadsThePlacesOfItsNeighboursOnly) {
  struct TCase {
    const char* Style;
    int Item;  // the item the caret is in, of 400
    bool Start;
    int64_t MaxReads;
  };
  const TCase cases[] = {
      {"", 200, false, 12},
      {"", 0, true, 12},
      {"", 399, false, 12},
      {"li:first-child,li:last-child{font-size:30px}", 0, false, 12},
      {"li:last-child{font-size:30px}", 399, false, 12},
      {"li:first-of-type{font-size:30px}", 200, false, 100000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Style) + " item " + std::to_string(c.Item));
    std::string html = "<style>" + std::string(c.Style) + "</style><p>before</p><ul>";
    for (int i = 0; i < 400; ++i)
      html += i == c.Item ? std::string(c.Start ? "<li>|" : "<li>") + "item " + std::to_string(i) + " of the list" +
                                (c.Start ? "" : "|") + "</li>\n"
                          : "<li>item " + std::to_string(i) + " of the list</li>\n";
    Start(html + "</ul><p>after</p>");
    Editor.GetUndoStack().Clear();
    const uint32_t passes = Doc->LayoutContext.LayoutPass;
    const int64_t reads = Doc->PlaceReads;
    if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
    EXPECT_EQ(Doc->LayoutContext.LayoutPass, passes);
    EXPECT_GT(Doc->PlaceReads, reads);
    EXPECT_LE(Doc->PlaceReads - reads, c.MaxReads);
    const std::vector<float> edited = Geometry(*Doc);
    Editor.RelayoutDocument();
    EXPECT_TRUE(SameGeometry(edited, Geometry(*Doc)));
  }
}

// A table of Rows rows of four cells between paragraphs. Its first row
// holds the longest words of each column (so that no other cell gives a
// column its widths); Cell, the second cell of row Rows / 2, holds the
// caret at "|". Style goes into a style sheet.
std::string TableBetweenParagraphs(const std::string& Cell, int Rows = 30, const std::string& Style = "",
                                   const std::string& Table = "<table border=1>") {
  std::string html = Style.empty() ? "" : "<style>" + Style + "</style>";
  for (int i = 0; i < 20; ++i) html += "<p>paragraph number " + std::to_string(i) + " with some words</p>\n";
  html += Table + "\n";
  for (int r = 0; r < Rows; ++r) {
    html += "<tr>";
    for (int c = 0; c < 4; ++c) {
      if (r == Rows / 2 && c == 1)
        html += Cell;
      else if (r == 0)
        html += "<td>the first row holds the longest text of its column, longer than that of any other cell " +
                std::string(4 + c, 'w') + "</td>";
      else
        html += "<td>row " + std::to_string(r) + " cell " + std::to_string(c) + "</td>";
    }
    html += "</tr>\n";
  }
  html += "</table>\n";
  for (int i = 0; i < 20; ++i) html += "<p>more text " + std::to_string(i) + "</p>";
  return html;
}

// The layout passes every box of the document has had.
uint64_t LayoutPasses(THtDocument& Doc) {
  uint64_t n = 0;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) n += e->LayoutPasses;
  return n;
}

// Edits in a table cell, made as the window makes them: where the column
// widths stay, the cell is laid out alone (its row, and the rows after it
// when the row's height changes), and every edit leaves the boxes of a
// whole layout.
TEST_F(LocalEditTest, EditsInATableCellLayOutThatCellAlone) {
  enum TAction { aType, aTypeWrap, aTypeWrapUndo, aEnter, aEnterUndo, aBackspace, aBackspaceShrink, aPaste, aWiden };
  struct TCase {
    TAction Action;
    bool Local;  // laid out without a whole layout
    const char* Cell = "<td id=m>in the middle|</td>";
    std::string Style = "";
    const char* Table = "<table border=1>";
    int32_t RowChange = 0;  // the edited row's height: 1 taller, -1 lower, 0 as it was
  };
  const TCase cases[] = {
      {aType, true},
      {aTypeWrap, true, "<td id=m>in the middle|</td>", "", "<table border=1>", 1},
      {aTypeWrapUndo, true},
      {aEnter, true, "<td id=m>in the middle|</td>", "", "<table border=1>", 1},
      {aEnterUndo, true},
      {aBackspaceShrink, true, "<td id=m>two lines: a cell that is a few words too long for its line|</td>", "",
       "<table border=1>", -1},
      {aPaste, true, "<td id=m>in the middle|</td>", "", "<table border=1>", 1},
      {aBackspace, true, "<td id=m>in the mi|ddle of a cell</td>"},
      {aEnter, true, "<td id=m>in the mi|ddle of a cell</td>"},
      // Inline markup in the cell, a row taller than the cell, its cells
      // aligned to the middle and the bottom, padding and spacing.
      {aTypeWrap, true, "<td id=m><b>bold</b> and <i>ital|ic</i></td>", "", "<table border=1>", 1},
      {aType, true, "<td id=m style='vertical-align:bottom'>in the middle|</td>",
       "tr:nth-child(16) td:first-child{height:90px;vertical-align:middle}"},
      {aTypeWrap, true, "<td id=m>in the middle|</td>", "td{padding:5px 7px}",
       "<table border=2 cellspacing=6 cellpadding=3>", 1},
      {aType, true, "<td id=m>in the middle|</td>", "", "<table><tbody>"},
      // Columns wider than their narrowest (a table as wide as the page):
      // a cell that wraps anew, and one that no longer does.
      {aTypeWrap, true, "<td id=m>in the middle|</td>", "", "<table border=1 width='100%'>", 1},
      {aBackspaceShrink, true, "<td id=m>two lines: a cell that is a few words too long for its line|</td>", "",
       "<table border=1 width='100%'>", -1},
      // A cell whose words make its column wider: the table is laid out
      // whole.
      {aWiden, false},
      // Rows a cell spans, collapsed borders, a caption, a table in a
      // cell, a cell of blocks: the table is laid out whole.
      {aTypeWrap, false, "<td id=m rowspan=2>in the middle|</td>"},
      {aTypeWrap, false, "<td id=m>in the middle|</td>", "table{border-collapse:collapse}"},
      {aTypeWrap, false, "<td id=m>in the middle|</td>", "", "<table border=1><caption>the caption</caption>"},
      {aTypeWrap, false, "<td><table><tr><td id=m>in the middle|</td></tr></table></td>"},
      {aTypeWrap, false, "<td><p id=m>in the middle|</p></td>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Action)) + c.Cell + c.Style + c.Table);
    Start(TableBetweenParagraphs(c.Cell, 30, c.Style, c.Table));
    Editor.GetUndoStack().Clear();
    TElement* row = ById("m")->GetParentElement();
    const float rowHeight = row->GetBoxHeight();
    const uint32_t passes = Doc->LayoutContext.LayoutPass;
    const int32_t local = Editor.GetLocalLayoutCount();
    const int32_t whole = Editor.GetWholeLayoutCount();
    auto key = [&](int32_t Key, uint32_t Shift) { Editor.KeyDown(Key, Shift, false); };
    auto type = [&](std::u16string_view Text) {
      for (char16_t ch : Text)
        if (!Editor.KeyDown(ch >= u'a' && ch <= u'z' ? ch - 32 : ch, 0, false)) Editor.CharKey(ch, 0, false);
    };
    switch (c.Action) {
      case aType: type(u"x"); break;
      case aTypeWrap:
      case aTypeWrapUndo:
        type(u" more words to wrap");
        if (c.Action == aTypeWrapUndo) key('Z', HtShift::ssCtrl);
        break;
      case aEnter:
      case aEnterUndo:
        if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
        if (c.Action == aEnterUndo) key('Z', HtShift::ssCtrl);
        break;
      case aBackspace:
        if (!Editor.KeyDown(ekBackspace, 0, false)) Editor.CharKey(8, 0, false);
        break;
      case aBackspaceShrink:
        for (int i = 0; i < 12; ++i)
          if (!Editor.KeyDown(ekBackspace, 0, false)) Editor.CharKey(8, 0, false);
        break;
      case aPaste: {
        const THtmlEditorCore::TLocalEdit paste(Editor);
        Editor.InsertHTML(u"a <b>few</b>");
        break;
      }
      case aWiden: type(u"wwwwwwwwwwwwwwwwww"); break;
    }
    row = ById("m")->GetParentElement();
    if (c.RowChange > 0) {
      EXPECT_GT(row->GetBoxHeight(), rowHeight);
    } else if (c.RowChange < 0) {
      EXPECT_LT(row->GetBoxHeight(), rowHeight);
    } else if (c.Local) {
      EXPECT_EQ(row->GetBoxHeight(), rowHeight);
    }
    if (c.Local) {
      EXPECT_EQ(Doc->LayoutContext.LayoutPass, passes);
      EXPECT_GT(Editor.GetLocalLayoutCount(), local);
      EXPECT_EQ(Editor.GetWholeLayoutCount(), whole);
    } else {
      EXPECT_GT(Editor.GetWholeLayoutCount(), whole);
    }
    EXPECT_FALSE(Doc->NeedRelayout);
    const std::vector<float> edited = Geometry(*Doc);
    const std::vector<WString> editedTexts = GeneratedTexts(*Doc);
    Editor.RelayoutDocument();
    EXPECT_TRUE(SameGeometry(edited, Geometry(*Doc)));
    EXPECT_TRUE(editedTexts == GeneratedTexts(*Doc));
  }
}

// A key typed in a cell of a table of 2,000 rows lays out the cells of its
// row, not the table: whether the row keeps its height or grows (and the
// rows after it move).
TEST_F(LocalEditTest, KeyInACellOfALongTableLaysOutItsRow) {
  for (const char16_t* text : {u"x", u" more words to wrap"}) {
    SCOPED_TRACE(WideToUtf8(text));
    Start(TableBetweenParagraphs("<td id=m>in the middle|</td>", 2000));
    const float rowHeight = ById("m")->GetParentElement()->GetBoxHeight();
    uint64_t before = LayoutPasses(*Doc);
    const uint32_t passes = Doc->LayoutContext.LayoutPass;
    for (const char16_t* ch = text; *ch; ++ch) {
      if (!Editor.KeyDown(*ch >= u'a' && *ch <= u'z' ? *ch - 32 : *ch, 0, false)) Editor.CharKey(*ch, 0, false);
      const uint64_t after = LayoutPasses(*Doc);
      // The row's four cells and their texts.
      EXPECT_LE(after - before, 12u);
      before = after;
    }
    EXPECT_EQ(Doc->LayoutContext.LayoutPass, passes);
    if (text[1]) {
      EXPECT_GT(ById("m")->GetParentElement()->GetBoxHeight(), rowHeight);
    }
  }
}

// The core's own text edits (InsertTextAtCaret, DeleteCharBeforeCaret)
// and a typed key in a cell of a table of 10,000 rows lay out the cells of
// its row as the window's key path does, not the table (no word grows
// longer than its column's longest); undo and redo of each give the text
// back.
TEST_F(LocalEditTest, CoreTextEditsInACellOfALongTableLayOutItsRow) {
  Start(TableBetweenParagraphs("<td id=m>in the middle|</td>", 10'000));
  enum TEdit { eCharKey, eInsertText, eDeleteChar };
  const struct {
    TEdit Edit;
    const char* Text;  // the cell's text after the edit
  } cases[] = {{eCharKey, "in the middlex"}, {eInsertText, "in the middlex yz"}, {eDeleteChar, "in the middlex y"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Editor.GetUndoStack().Clear();
    const std::string before = Html();
    const uint64_t passesBefore = LayoutPasses(*Doc);
    const uint32_t pass = Doc->LayoutContext.LayoutPass;
    const int32_t local = Editor.GetLocalLayoutCount();
    const int32_t whole = Editor.GetWholeLayoutCount();
    switch (c.Edit) {
      case eCharKey: Editor.CharKey(u'x', 0, false); break;
      case eInsertText: ASSERT_TRUE(Editor.InsertTextAtCaret(u" yz")); break;
      case eDeleteChar: ASSERT_TRUE(Editor.DeleteCharBeforeCaret()); break;
    }
    EXPECT_EQ(WideToUtf8(ById("m")->GetChildElement(0)->Content), c.Text);
    // The row's four cells and their texts.
    EXPECT_LE(LayoutPasses(*Doc) - passesBefore, 12u);
    EXPECT_EQ(Doc->LayoutContext.LayoutPass, pass);
    EXPECT_EQ(Editor.GetLocalLayoutCount(), local + 1);
    EXPECT_EQ(Editor.GetWholeLayoutCount(), whole);
    EXPECT_FALSE(Doc->NeedRelayout);
    const std::string after = Html();
    Editor.Undo();
    EXPECT_TRUE(Html() == before);
    Editor.Redo();
    EXPECT_TRUE(Html() == after);
  }
}

// The scrollable extent after a local edit is the one a walk over every
// box gives, and the walk after the edit visits the edited blocks, their
// ancestors and the children of those only: the rest is passed over from
// the records of the last walk unless it may reach the extent. Boxes that
// reach further than the body (moved by a transform or a relative offset,
// before or after the edit, or just past the body's end) and a wide box
// after the edit keep their part.
TEST_F(LocalEditTest, ExtentAfterALocalEditIsTheWholeWalks) {
  enum TAction { aEnter, aEnterUndo, aEnterUndoRedo, aPaste, aTypeWrap, aTypeWrapUndo };
  struct TCase {
    TAction Action;
    const char* Before = "";  // among the paragraphs before the edited one
    const char* After = "";   // after it
    bool NearEnd = false;     // the box of id "far" reaches 5 px further than the body
  };
  const char* far = "<div id=far style='transform: translateY(30000px)'>far down</div>";
  const char* farRelative = "<p id=far style='position: relative; top: 30000px'>far down</p>";
  const TCase cases[] = {
      {aEnter},
      {aEnterUndo},
      {aEnterUndoRedo},
      {aPaste},
      {aTypeWrap},
      {aTypeWrapUndo},
      {aEnter, far},
      {aEnterUndo, far},
      {aEnterUndoRedo, farRelative},
      {aEnter, "", far},
      {aEnterUndo, "", far},
      {aEnterUndoRedo, "", far},
      {aEnterUndoRedo, "", "<div style='width: 3000px'>wide</div>"},
      // The body grows past the box, then shrinks back above it.
      {aEnter, "<div id=far style='transform: translateY(0)'>near</div>", "", true},
      {aEnterUndo, "<div id=far style='transform: translateY(0)'>near</div>", "", true},
      {aEnterUndoRedo, "<div id=far style='transform: translateY(0)'>near</div>", "", true},
      {aEnterUndoRedo, "", "<div id=far style='transform: translateY(0)'>near</div>", true},
  };
  const auto document = [](const TCase& C, const std::string& Box) {
    // Box, when given, stands where the case's box stands.
    const std::string before = *C.Before ? (Box.empty() ? C.Before : Box) : "";
    const std::string after = *C.Before ? "" : (Box.empty() ? C.After : Box);
    std::string html;
    for (int i = 0; i < 100; ++i) {
      html += "<p>paragraph number " + std::to_string(i) + " with some words</p>\n";
      if (i == 40) html += before;
    }
    html += "<p id=m>a paragraph in the middle, with words to for|mat in it</p>" + after;
    for (int i = 0; i < 100; ++i) html += "<section><h2>heading " + std::to_string(i) + "</h2><p>more</p></section>";
    return html;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Action)) + c.Before + c.After);
    std::string box;
    if (c.NearEnd) {
      // How far the body reaches, and the box moved far below it: the box
      // is moved to reach 5 px further than the body.
      const auto moved = [](float Y) {
        return "<div id=far style='transform: translateY(" + std::to_string(Y) + "px)'>near</div>";
      };
      Start(document(c, moved(0)));
      const float end = Doc->DocumentElement()->ContentExtentHeight;
      Start(document(c, moved(30000)));
      const float bottom = Doc->DocumentElement()->ContentExtentHeight - 30000;
      box = moved(end - bottom + 5);
    }
    Start(document(c, box));
    Editor.GetUndoStack().Clear();
    const int32_t local = Editor.GetLocalLayoutCount();
    const uint32_t passes = Doc->LayoutContext.LayoutPass;
    const float extentBefore = Doc->DocumentElement()->ContentExtentHeight;
    auto key = [&](int32_t Key, uint32_t Shift) { Editor.KeyDown(Key, Shift, false); };
    int64_t visits = Doc->LocalExtentVisits;
    int32_t edits = 0;
    const auto edit = [&](auto&& Do) {
      Do();
      ++edits;
      // What the walk after this edit visited.
      EXPECT_LT(Doc->LocalExtentVisits - visits, 60) << edits;
      visits = Doc->LocalExtentVisits;
    };
    switch (c.Action) {
      case aEnter:
      case aEnterUndo:
      case aEnterUndoRedo:
        edit([&] {
          if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
        });
        if (c.Action != aEnter) edit([&] { key('Z', HtShift::ssCtrl); });
        if (c.Action == aEnterUndoRedo) edit([&] { Editor.Redo(); });
        break;
      case aPaste:
        edit([&] {
          const THtmlEditorCore::TLocalEdit paste(Editor);
          Editor.InsertHTML(u"<p>A short pasted paragraph with a few words in it.</p>");
        });
        break;
      case aTypeWrap:
      case aTypeWrapUndo:
        for (char16_t ch : std::u16string(u" a few more words that wrap the paragraph onto one more line and on"))
          if (!Editor.KeyDown(ch, 0, false)) Editor.CharKey(ch, 0, false);
        ++edits;
        if (c.Action == aTypeWrapUndo) edit([&] { key('Z', HtShift::ssCtrl); });
        break;
    }
    EXPECT_EQ(Doc->LayoutContext.LayoutPass, passes);
    EXPECT_GE(Editor.GetLocalLayoutCount() - local, edits);
    EXPECT_GT(Doc->LocalExtentVisits, 0);
    // The box keeps the extent where the body's end does not pass it.
    if (c.NearEnd) {
      EXPECT_GE(Doc->DocumentElement()->ContentExtentHeight, extentBefore);
    }
    const std::vector<float> edited = Geometry(*Doc);
    const int32_t height = Doc->ExtentHeight;
    Editor.RelayoutDocument();
    EXPECT_TRUE(SameGeometry(edited, Geometry(*Doc)));
    EXPECT_EQ(height, Doc->ExtentHeight);
  }
}

// A fragment pasted into a paragraph of a long document, in the body or in
// a section, is laid out once (a first paragraph that joins the caret's
// line splits the paragraph after its text without a layout of its own;
// twice when that text goes in as plain text before further paragraphs),
// its undo snapshot is that paragraph (not its parent), and undo and redo
// give the markup back.
TEST_F(LocalEditTest, PasteLaysOutOnceAndKeepsTheParagraphForUndo) {
  struct TCase {
    const char16_t* Fragment;
    int32_t Layouts;
  };
  const TCase cases[] = {
      {u"<p>A short pasted paragraph with a few words in it.</p>", 1},
      {u"<p>one</p><p>two</p>", 2},
      {u"a few <b>bold</b> words", 1},
      {u"<h2>a heading</h2><p>and a paragraph</p>", 1},
  };
  for (const TCase& c : cases) for (const char* middle : {"<p id=m>a paragraph in the middle, with words to for|mat in it</p>",
       "<section><p>one</p><p id=m>a paragraph in a section, with words to for|mat in it</p><p>two</p></section>"}) {
    SCOPED_TRACE(WideToUtf8(c.Fragment) + middle);
    Start(ManyParagraphs(middle));
    Editor.GetUndoStack().Clear();
    const std::string before = Html();
    const int32_t layouts = Editor.GetLayoutCount();
    {
      const THtmlEditorCore::TLocalEdit paste(Editor);
      Editor.InsertHTML(c.Fragment);
    }
    EXPECT_EQ(Editor.GetLayoutCount() - layouts, c.Layouts);
    ASSERT_EQ(Editor.GetUndoStack().GetCount(), 1);
    EXPECT_LT(Editor.GetUndoStack().GetState(0).HTML.size(), 200u);
    const std::string after = Html();
    ASSERT_TRUE(after != before);
    Editor.Undo();
    EXPECT_TRUE(Html() == before);
    Editor.Redo();
    EXPECT_TRUE(Html() == after);
  }
}

// Words pasted into a paragraph restyle the nodes they bring (and the span
// that read them, gone since) and lay out that paragraph: the next paint
// keeps the paint caches of the rest of the document instead of renewing
// them over the whole tree.
TEST_F(LocalEditTest, WordsPastedKeepThePaintCachesOfTheRest) {
  std::string html;
  for (int i = 0; i < 60; ++i)
    html += "<p>Paragraph " + std::to_string(i) + " has a <b>bold</b> word, a <a href=\"#p\">link</a> and more.</p>";
  Start(html + "<p id=m>a paragraph in the middle, with words to for|mat in it</p>" + html);
  Doc->PaintedStyledElements = Doc->StyledElements;  // as after a paint
  const uint32_t passes = Doc->LayoutContext.LayoutPass;
  {
    const THtmlEditorCore::TLocalEdit paste(Editor);
    Editor.InsertHTML(u"a few <b>bold</b> words, <a href=\"#q\">a link</a>");
  }
  EXPECT_EQ(Doc->LayoutContext.LayoutPass, passes);
  EXPECT_EQ(Doc->PaintedStyledElements, Doc->StyledElements);
}

// The text index answers as a fresh one built over the document would.
void ExpectIndexAsFresh(THtDocument& Doc) {
  TTextOffsetIndex& index = Doc.TextOffsets;
  index.Ensure();
  TTextOffsetIndex fresh(&Doc);
  fresh.Ensure();
  ASSERT_EQ(index.Count(), fresh.Count());
  ASSERT_EQ(index.GetTotal(), fresh.GetTotal());
  for (int32_t i = 0; i < fresh.Count(); ++i) {
    ASSERT_EQ(index.ElementAt(i), fresh.ElementAt(i)) << i;
    ASSERT_EQ(index.StartOf(i), fresh.StartOf(i)) << i;
    ASSERT_EQ(index.NamedBefore(i), fresh.NamedBefore(i)) << i;
    ASSERT_EQ(index.NextText(i), fresh.NextText(i)) << i;
    ASSERT_EQ(index.PreviousText(i), fresh.PreviousText(i)) << i;
    ASSERT_EQ(index.IndexOf(fresh.ElementAt(i)), i);
  }
  for (int32_t a = 0; a <= fresh.GetTotal(); a += 7)
    ASSERT_EQ(index.FirstEndingAt(a, 0, a % 2 == 0), fresh.FirstEndingAt(a, 0, a % 2 == 0)) << a;
}

// Tree edits made through the window's keys, and their undo and redo, take
// the text index along by walking the blocks they change: no whole build,
// a few dozen elements walked in a document of thousands, and the same
// answers as a fresh index.
TEST_F(LocalEditTest, TextIndexFollowsTreeEditsLocally) {
  enum TAction { aType, aEnter, aBackspaceJoin, aBold, aPaste, aUndo, aRedo, aDeleteAcross };
  struct TCase {
    std::vector<TAction> Actions;
  };
  const TCase cases[] = {
      {{aType}},
      {{aEnter}},
      {{aEnter, aUndo}},
      {{aEnter, aUndo, aRedo}},
      {{aBackspaceJoin}},
      {{aBackspaceJoin, aUndo}},
      {{aBold}},
      {{aBold, aUndo}},
      {{aBold, aUndo, aRedo}},
      {{aPaste}},
      {{aPaste, aUndo, aRedo}},
      {{aDeleteAcross}},
      {{aDeleteAcross, aUndo, aRedo}},
  };
  std::string many;
  for (int i = 0; i < 400; ++i)
    many += "<p>paragraph <b>number</b> " + std::to_string(i) + " with <i>some</i> words</p>\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Actions.back()) + 10 * int(c.Actions.size()));
    Start(many + "<p>a paragraph</p><p id=m>in the middle, with words to for|mat in it</p>" + many);
    Editor.GetUndoStack().Clear();
    TTextOffsetIndex& index = Doc->TextOffsets;
    index.Ensure();
    const int32_t elements = index.Count();
    ASSERT_GT(elements, 5000);
    for (TAction a : c.Actions) {
      const uint32_t builds = index.Builds;
      const uint64_t walked = index.Walked;
      auto key = [&](int32_t Key, uint32_t Shift) { Editor.KeyDown(Key, Shift, false); };
      switch (a) {
        case aType:
          if (!Editor.KeyDown('X', 0, false)) Editor.CharKey(u'x', 0, false);
          break;
        case aEnter:
          if (!Editor.KeyDown(ekEnter, 0, false)) Editor.CharKey(13, 0, false);
          break;
        case aBackspaceJoin:
        {
          auto* t = dynamic_cast<TTextElement*>(ById("m")->GetChildElement(0));
          ASSERT_TRUE(t);
          Editor.SetCaret(t, t->GetFirstCaretIndex(), true, false);
          key(ekBackspace, 0);
        }
          break;
        case aBold:
          Editor.SelectWordAtCaret();
          key('B', HtShift::ssCtrl);
          break;
        case aPaste: {
          const THtmlEditorCore::TLocalEdit paste(Editor);
          Editor.InsertHTML(u"<p>A short pasted paragraph with <b>a few</b> words in it.</p>");
          break;
        }
        case aDeleteAcross:
          SelectLineUp();
          key(ekBackspace, 0);
          break;
        case aUndo: key('Z', HtShift::ssCtrl); break;
        case aRedo: {
          const THtmlEditorCore::TLocalEdit redo(Editor);
          Editor.Redo();
          break;
        }
      }
      index.Ensure();
      EXPECT_EQ(index.Builds, builds) << int(a);
      EXPECT_LT(index.Walked - walked, 60u) << int(a);
      ExpectIndexAsFresh(*Doc);
    }
  }
}


// Ctrl+A then Ctrl+B over a long document (one block holding the rest, as
// a page's main part), its undo and its redo: each lays the document out
// once, styles no element twice and writes the markup it replaces once
// (the format's snapshot; the snapshot an undo or a redo records on the
// other stack), not again to compare the children that stay or to read
// the start tag of the body.
TEST_F(LocalEditTest, WholeDocumentFormatUndoAndRedoWorkOnce) {
  std::string html = "<div>";
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    html += "<h2>Part " + n + "</h2><table><tr><td>cell</td><td>" + n + "</td></tr></table>";
    html += "<ul><li>one item</li><li>two</li></ul>";
    html += "<p>Paragraph " + n + " has an <i>italic</i> word and <a href=\"#p\">a link</a>.</p>";
  }
  Start(html + "</div>");
  const std::string plain = Html();
  const auto elements = [this] {
    int64_t n = 0;
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) n += !e->IsTextNode();
    return n;
  };
  const auto written = [this] {
    return Editor.GetUndoStack().GetMarkupWritten() + Editor.GetRedoStack().GetMarkupWritten();
  };
  struct TStep {
    const char* Name;
    void (*Run)(THtmlEditorCore&);
  };
  const TStep steps[] = {
      {"format",
       [](THtmlEditorCore& E) {
         E.KeyDown('A', HtShift::ssCtrl, false);
         E.KeyDown('B', HtShift::ssCtrl, false);
       }},
      {"undo", [](THtmlEditorCore& E) { E.Undo(); }},
      {"redo", [](THtmlEditorCore& E) { E.Redo(); }},
      {"undo again", [](THtmlEditorCore& E) { E.Undo(); }},
  };
  std::string bold;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    const int64_t markup = int64_t(Doc->Body->GetOuterHTML().size());
    const int64_t styled = Doc->StyledElements, units = written();
    const uint32_t passes = Doc->LayoutContext.LayoutPass;
    step.Run(Editor);
    EXPECT_EQ(Doc->LayoutContext.LayoutPass - passes, 1u);
    EXPECT_LE(Doc->StyledElements - styled, elements());
    EXPECT_LE(written() - units, markup);
    if (bold.empty()) {
      bold = Html();
      ASSERT_NE(bold.find("<b>Paragraph 39 has an </b>"), std::string::npos) << bold;
    } else {
      EXPECT_TRUE(Html() == (step.Run == steps[2].Run ? bold : plain));
    }
  }
}

}  // namespace
}  // namespace ht::edittest
