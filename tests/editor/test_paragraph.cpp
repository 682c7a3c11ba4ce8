// Paragraph formatting and lists: a start document with the caret ("|") or
// a selection ("[" to "]") marked in its texts, one command, the expected
// body HTML. Every change is undone to the byte-identical start and redone;
// a command that changes nothing leaves no undo step. The result must also
// survive a serialise and re-parse round trip (no block inside a paragraph).
#include <gtest/gtest.h>

#include <string>

#include "editor/htmledit_keys.h"
#include "editor_test_util.h"
#include "render/htmldraw_mouse.h"

namespace ht::edittest {
namespace {

using TCommand = void (*)(THtmlEditorCore&);

// One row of the table that Commands runs. Command is a plain function pointer, so the lambdas in
// the rows cannot capture anything and work only on the editor they are given.
struct TCase {
  const char* Name;
  // The marks are read as ordinary text by the parser and removed by Start, so they may stand only
  // where text is allowed, not inside a tag.
  const char* Start;
  TCommand Command;
  // An empty string also makes Commands insist that no undo step exists, so it cannot be used to
  // expect an emptied body.
  const char* Html;         // expected body inner HTML ("" = unchanged)
  // Written as the text, a colon and a one-based offset: "ab:2" is between a and b, "b:2" is
  // behind b.
  const char* Caret = "";  // expected caret ("" to skip)
};

// Goes through KeyDown, so rows using it test the key binding along with the command. Rows that
// call the editor directly test the command alone.
void Key(THtmlEditorCore& E, int32_t K, uint32_t Shift) { E.KeyDown(K, Shift, false); }
constexpr uint32_t kCtrl = HtShift::ssCtrl, kShift = HtShift::ssShift, kAlt = HtShift::ssAlt;

// Expected HTML is written as the serialiser gives it, not as typed: attribute values are quoted
// and a table gains its tbody. A worked row, the outdent of c from a nested list b, c, d under a:
// b stays in the list under a, c moves up to become a's sibling, and d, which followed c, goes
// into a new list under c. That way the items keep their order on the page.
const TCase kCases[] = {
    // Indenting and outdenting paragraphs.
    {"ctrl+m quotes a paragraph", "<p>a|b</p>", [](auto& E) { Key(E, 'M', kCtrl); },
     "<blockquote style=\"margin-right:0px\">ab</blockquote>", "ab:2"},
    {"ctrl+shift+m turns the quote back", "<blockquote style=\"margin-right:0px\">a|b</blockquote>",
     [](auto& E) { Key(E, 'M', kCtrl | kShift); }, "<p>ab</p>", "ab:2"},
    {"other blocks are wrapped", "<div>a|</div>", [](auto& E) { E.IncreaseIndent(); },
     "<blockquote style=\"margin-right:0px\"><div>a</div></blockquote>"},
    {"a quoted quote loses its outer level", "<blockquote><blockquote>a|</blockquote></blockquote>",
     [](auto& E) { E.DecreaseIndent(); }, "<blockquote>a</blockquote>"},
    {"a quote of paragraphs dissolves", "<blockquote><p>a|</p><p>b</p></blockquote>",
     [](auto& E) { E.DecreaseIndent(); }, "<p>a</p><p>b</p>"},
    {"outdent of a plain paragraph does nothing", "<p>a|</p>", [](auto& E) { E.DecreaseIndent(); }, ""},
    {"indent of a cell's text does nothing", "<table><tr><td>a|</td></tr></table>",
     [](auto& E) { E.IncreaseIndent(); }, ""},
    {"indent two selected paragraphs", "<p>[a</p><h1>b]</h1>", [](auto& E) { E.IncreaseIndent(); },
     "<blockquote style=\"margin-right:0px\">a</blockquote>"
     "<blockquote style=\"margin-right:0px\"><h1>b</h1></blockquote>"},
    // Indenting and outdenting list items.
    {"ctrl+m nests the second item", "<ul><li>a</li><li>b|</li></ul>", [](auto& E) { Key(E, 'M', kCtrl); },
     "<ul><li>a<ul><li>b</li></ul></li></ul>", "b:2"},
    {"the first item cannot be indented", "<ul><li>a|</li><li>b</li></ul>", [](auto& E) { Key(E, 'M', kCtrl); },
     ""},
    {"an item joins the sub-list before it", "<ol><li>a<ol><li>b</li></ol></li><li>c|</li></ol>",
     [](auto& E) { E.IncreaseIndent(); }, "<ol><li>a<ol><li>b</li><li>c</li></ol></li></ol>"},
    {"indenting a selection of items", "<ul><li>a</li><li>[b</li><li>c]</li></ul>",
     [](auto& E) { E.IncreaseIndent(); }, "<ul><li>a<ul><li>b</li><li>c</li></ul></li></ul>"},
    {"all or nothing: one item cannot be indented", "<ul><li>[a</li><li>b]</li></ul><p>c</p>",
     [](auto& E) { E.IncreaseIndent(); }, ""},
    {"all or nothing across a list and a paragraph", "<p>[x</p><ul><li>a]</li></ul>",
     [](auto& E) { E.IncreaseIndent(); }, ""},
    {"an item with paragraphs is indented whole", "<ul><li><p>a</p></li><li><p>b|</p></li></ul>",
     [](auto& E) { E.IncreaseIndent(); }, "<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>"},
    {"outdent of a middle nested item takes the rest along",
     "<ul><li>a<ul><li>b</li><li>c|</li><li>d</li></ul></li></ul>", [](auto& E) { Key(E, 'M', kCtrl | kShift); },
     "<ul><li>a<ul><li>b</li></ul></li><li>c<ul><li>d</li></ul></li></ul>", "c:2"},
    {"outdent of the last nested item", "<ul><li>a<ul><li>b</li><li>c|</li></ul></li></ul>",
     [](auto& E) { E.DecreaseIndent(); }, "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"},
    {"outdent of the only nested item removes its list", "<ul><li>a<ul><li>b|</li></ul></li></ul>",
     [](auto& E) { E.DecreaseIndent(); }, "<ul><li>a</li><li>b</li></ul>"},
    {"outdent of the only item of a top-level list", "<ol><li>a|</li></ol>", [](auto& E) { E.DecreaseIndent(); },
     "<p>a</p>", "a:2"},
    {"outdent of a middle top-level item", "<ul><li>a</li><li>b|</li><li>c</li></ul>",
     [](auto& E) { E.DecreaseIndent(); }, "<ul><li>a</li></ul><p>b</p><ul><li>c</li></ul>"},
    {"outdent of the last top-level item", "<ul><li>a</li><li>b|</li></ul>", [](auto& E) { E.DecreaseIndent(); },
     "<ul><li>a</li></ul><p>b</p>"},
    {"an outdented item keeps its sub-list beside it", "<ul><li>a|<ul><li>b</li></ul></li></ul>",
     [](auto& E) { E.DecreaseIndent(); }, "<p>a</p><ul><li>b</li></ul>"},
    {"an outdented item melts into its cell", "<table><tr><td><ul><li>a|</li></ul></td></tr></table>",
     [](auto& E) { E.DecreaseIndent(); }, "<table><tbody><tr><td>a</td></tr></tbody></table>"},
    {"outdent of a selection of nested items", "<ul><li>a<ul><li>[b</li><li>c]</li></ul></li></ul>",
     [](auto& E) { E.DecreaseIndent(); }, "<ul><li>a</li><li>b</li><li>c</li></ul>"},
    // Alignment, line height, vertical alignment.
    {"centering two selected paragraphs", "<p align=right>[a</p><p align=left>b]</p>",
     [](auto& E) { Key(E, 'E', kCtrl); }, "<p style=\"text-align: center\">a</p><p style=\"text-align: center\">b</p>"},
    {"a selection ending at a paragraph's start leaves it", "<p>[a</p><p>]b</p>",
     [](auto& E) { Key(E, 'R', kCtrl); }, "<p style=\"text-align: right\">a</p><p>b</p>"},
    {"alignment replaces the earlier value", "<p style=\"color: red; text-align: left\">a|</p>",
     [](auto& E) { E.SetParagraphAlign(u"justify"); }, "<p style=\"color: red; text-align: justify\">a</p>"},
    {"an unknown alignment is refused", "<p>a|</p>", [](auto& E) { E.SetParagraphAlign(u"middle"); }, ""},
    {"alignment of a cell", "<table><tr><td align=left>a|</td></tr></table>", [](auto& E) { Key(E, 'L', kCtrl); },
     "<table><tbody><tr><td style=\"text-align: left\">a</td></tr></tbody></table>"},
    {"nested blocks with their own alignment follow", "<div>[a<p align=left>b]</p></div>",
     [](auto& E) { E.SetParagraphAlign(u"center"); },
     "<div style=\"text-align: center\">a<p style=\"text-align: center\">b</p></div>"},
    {"line height keeps other declarations", "<p style=\"color: red; line-height: 1\">a|</p>",
     [](auto& E) { Key(E, '2', kCtrl); }, "<p style=\"color: red; line-height: 200%\">a</p>"},
    {"line height of selected blocks", "<p>[a</p><p>b]</p>", [](auto& E) { Key(E, '5', kCtrl); },
     "<p style=\"line-height: 150%\">a</p><p style=\"line-height: 150%\">b</p>"},
    {"vertical alignment of a cell", "<table><tr><td valign=top>a|</td></tr></table>",
     [](auto& E) { E.SetCellVerticalAlign(u"middle"); },
     "<table><tbody><tr><td style=\"vertical-align: middle\">a</td></tr></tbody></table>"},
    {"vertical alignment outside a cell does nothing", "<p>a|</p>",
     [](auto& E) { E.SetCellVerticalAlign(u"top"); }, ""},
    // Block tags.
    {"ctrl+alt+2 makes a heading", "<p class=k>a|b</p>", [](auto& E) { Key(E, '2', kCtrl | kAlt); },
     "<h2 class=\"k\">ab</h2>", "ab:2"},
    {"ctrl+alt+2 in a cell does nothing", "<table><tr><td>a|</td></tr></table>",
     [](auto& E) { Key(E, '2', kCtrl | kAlt); }, ""},
    {"a heading in a list item is refused", "<ul><li>a|</li></ul>", [](auto& E) { E.SetHeading(1); }, ""},
    {"headings over a selection", "<p>[a</p><h3>b]</h3>", [](auto& E) { E.SetHeading(1); },
     "<h1>a</h1><h1>b</h1>"},
    {"level 0 gives the default paragraph", "<h2>a|</h2>", [](auto& E) { E.SetHeading(0); }, "<p>a</p>"},
    {"pre block", "<p>a|</p>", [](auto& E) { E.SetBlockTag(u"pre"); }, "<pre>a</pre>"},
    {"a block holding blocks does not become a heading", "<div>x<p>a</p>|y</div>",
     [](auto& E) { E.SetHeading(2); }, ""},
    // Lists.
    {"a paragraph joins the list before it", "<ul><li>a</li></ul><p>b|</p>",
     [](auto& E) { E.SetListStyle(u"ul", u""); }, "<ul><li>a</li><li>b</li></ul>", "b:2"},
    {"the lists on both sides become one", "<ul><li>a</li></ul><p>b|</p><ul><li>c</li></ul>",
     [](auto& E) { E.SetListStyle(u"ul", u""); }, "<ul><li>a</li><li>b</li><li>c</li></ul>"},
    {"a paragraph joins the list after it", "<p>a|</p><ol><li>b</li></ol>", [](auto& E) { E.MakeList(u"ol", nullptr); },
     "<ol><li>a</li><li>b</li></ol>"},
    {"a list of another kind is not joined", "<ol><li>a</li></ol><p>b|</p>",
     [](auto& E) { E.MakeList(u"ul", nullptr); }, "<ol><li>a</li></ol><ul><li>b</li></ul>"},
    {"an ol in a table cell", "<table><tr><td>a|<b>c</b></td></tr></table>",
     [](auto& E) { E.SetListStyle(u"ol", u""); },
     "<table><tbody><tr><td><ol><li>a<b>c</b></li></ol></td></tr></tbody></table>"},
    {"a list over selected paragraphs", "<p>[a</p><h2>b</h2><p>c]</p>", [](auto& E) { E.MakeList(u"ul", nullptr); },
     "<ul><li>a</li><li>b</li><li>c</li></ul>"},
    {"a list from text in the body", "x<p>y</p>a|<b>c</b>", [](auto& E) { E.MakeList(u"ul", nullptr); },
     "x<p>y</p><ul><li>a<b>c</b></li></ul>"},
    {"a ul becomes an upper-roman ol", "<ul style=\"color: red; list-style-type: disc\"><li>a|</li></ul>",
     [](auto& E) { E.SetListStyle(u"ol", u"upper-roman"); },
     "<ol style=\"color: red; list-style-type: upper-roman\"><li>a</li></ol>"},
    {"a list style dropped", "<ol style=\"list-style-type: disc\"><li>a|</li></ol>",
     [](auto& E) { E.SetListStyle(u"ol", u""); }, "<ol><li>a</li></ol>"},
    {"removing the middle item", "<ul class=k><li>a</li><li>b|</li><li>c</li></ul>", [](auto& E) { E.RemoveList(); },
     "<ul class=\"k\"><li>a</li></ul><p>b</p><ul class=\"k\"><li>c</li></ul>", "b:2"},
    {"removing the first item", "<ul><li>a|</li><li>b</li></ul>", [](auto& E) { E.RemoveList(); },
     "<p>a</p><ul><li>b</li></ul>"},
    {"removing a whole list", "<ol><li>[a</li><li>b]</li></ol>", [](auto& E) { E.RemoveList(); },
     "<p>a</p><p>b</p>"},
    {"removing selected items", "<ol><li>a</li><li>[b</li><li>c]</li><li>d</li></ol>",
     [](auto& E) { E.RemoveList(); }, "<ol><li>a</li></ol><p>b</p><p>c</p><ol><li>d</li></ol>"},
    {"removing an item with a sub-list", "<ul><li>a|<ul><li>b</li></ul></li></ul>", [](auto& E) { E.RemoveList(); },
     "<p>a</p><ul><li>b</li></ul>"},
    {"removing a list in a cell", "<table><tr><td><ul><li>a|</li></ul></td></tr></table>",
     [](auto& E) { E.RemoveList(); }, "<table><tbody><tr><td><p>a</p></td></tr></tbody></table>"},
    {"removing the list outside one does nothing", "<p>a|</p>", [](auto& E) { E.RemoveList(); }, ""},
    {"read-only refuses", "<p>a|</p>", [](auto& E) {
       // Four commands share this row, and a single one getting through would change the HTML or
       // leave an undo step.
       E.SetReadOnly(true);
       E.IncreaseIndent();
       E.SetParagraphAlign(u"center");
       E.MakeList(u"ul", nullptr);
       E.SetHeading(2);
       // All rows use the same Editor. Left read-only, it would refuse the commands of the rows
       // that follow.
       E.SetReadOnly(false);
     }, ""},
    {"non-editable blocks are refused", "<p contenteditable=false>a|</p>", [](auto& E) {
       // Here the editor itself is writable and the refusal has to come from the block's own
       // attribute.
       E.IncreaseIndent();
       E.SetParagraphAlign(u"center");
       E.MakeList(u"ul", nullptr);
       E.SetHeading(2);
     }, ""},
};

// Start turns a marked string into a document with a caret or selection, and Body reads the
// outcome as inner HTML, without the body element around it. Expected strings therefore list just
// the blocks.
class ParagraphTest : public EditorTest {
 protected:
  // Loads Start; "|" places the caret, "[" and "]" the selection ends.
  void Start(const std::string& Html) {
    Load(Html);
    TTextElement *caretText = nullptr, *selStart = nullptr, *selEnd = nullptr;
    int32_t caretAt = 0, startAt = 0, endAt = 0;
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
      if (!e->IsTextNode()) continue;
      auto* t = static_cast<TTextElement*>(e);
      // The marks are cut from a copy, so the node is written once, after all of its marks are
      // found.
      WString c = t->Content;
      // Each mark is looked for after the earlier ones are cut, so its offset already fits the
      // final text. For "[ab]" the first cut gives start 1 and leaves "ab]", where the closing
      // mark is found at index 2 and gives end 3. Within one text "[" must come before "]", or the
      // start would be one too high.
      for (const char16_t mark : {u'|', u'[', u']'}) {
        // Only the first occurrence in a text is taken. If a mark appears in several texts, the
        // last text wins.
        const size_t at = c.find(mark);
        if (at == WString::npos) continue;
        c.erase(at, 1);
        (mark == u'|' ? caretText : mark == u'[' ? selStart : selEnd) = t;
        (mark == u'|' ? caretAt : mark == u'[' ? startAt : endAt) = int32_t(at) + 1;
      }
      if (c != t->Content) t->SetContent(c);
    }
    // Load laid out the texts with the marks still in them, so the layout is renewed before a
    // caret is placed in the changed texts.
    Editor.RelayoutDocument();
    // A selection needs both ends. With one bracket missing, the caret mark decides, and without
    // any mark the caret stays where Load left it.
    if (selStart && selEnd) {
      Editor.SetCaret(selEnd, endAt, true, false);
      // The ends are set after SetCaret, so moving the caret cannot replace the marked selection.
      Doc->Selection.SetStart(selStart, startAt);
      Doc->Selection.SetEnd(selEnd, endAt);
    } else if (caretText) {
      Editor.SetCaret(caretText, caretAt, true, false);
    }
  }
  std::string Body() { return WideToUtf8(Doc->Body->GetInnerHTML()); }
};

TEST_F(ParagraphTest, Commands) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    Start(c.Start);
    // Both stacks are emptied so that CanUndo below speaks for this row's command alone and not
    // for an earlier row.
    Editor.GetUndoStack().Clear();
    Editor.GetRedoStack().Clear();
    const std::string before = Body();
    // The text is compared and not the node and offset, because a command may rebuild the blocks
    // around the selected texts.
    const WString selected = Editor.HasSelection() ? Doc->GetSelectedText() : WString();
    c.Command(Editor);
    // An empty expectation becomes the HTML from before the command, so unchanged rows go through
    // the same comparison as the others.
    const std::string expected = *c.Html ? c.Html : before;
    EXPECT_EQ(Body(), expected);
    // A selection covers the same text afterwards.
    EXPECT_EQ(WideToUtf8(Editor.HasSelection() ? Doc->GetSelectedText() : WString()), WideToUtf8(selected));
    if (*c.Caret) {
      EXPECT_EQ(Caret(), c.Caret);
    }
    // Rows that expect no change end here, as there is nothing to undo or redo.
    if (!*c.Html) {
      EXPECT_FALSE(Editor.CanUndo()) << "a command that changed nothing left an undo step";
      continue;
    }
    // A fatal check: without a step the undo and redo below would mean nothing. It ends the whole
    // test, so later rows do not run.
    ASSERT_TRUE(Editor.CanUndo());
    Editor.Undo();
    EXPECT_EQ(Body(), before) << "undo is not byte-identical";
    // The stack was empty before the command, so if one undo does not empty it again, the command
    // recorded more than one step.
    EXPECT_FALSE(Editor.CanUndo()) << "one command, one undo step";
    Editor.Redo();
    EXPECT_EQ(Body(), expected) << "redo";
    // What is shown is what is saved: the result reads back unchanged.
    Load(expected);
    EXPECT_EQ(Body(), expected) << "the result does not survive a round trip";
  }
}

// The content model is asked before a list or quote goes somewhere.
TEST_F(ParagraphTest, ContentModelRefusals) {
  // The hook gets the intended parent and the tag to be put in it. This one refuses a ul or a
  // blockquote directly in the body and allows everything else.
  Editor.ContentModel = [](TElement* Parent, WStringView Tag) {
    return !(Parent->Tag == u"body" && (Tag == u"ul" || Tag == u"blockquote"));
  };
  Start("<p>a|</p>");
  Editor.GetUndoStack().Clear();
  // Both commands would have to put their new element straight into the body, a ul here and a
  // blockquote next, so each of them runs into the hook.
  Editor.MakeList(u"ul", nullptr);
  Editor.IncreaseIndent();
  EXPECT_EQ(Body(), "<p>a</p>");
  EXPECT_FALSE(Editor.CanUndo());
  Editor.ContentModel = nullptr;
}

// Indent and outdent are inverse over a session of keys, and every step
// undoes back to where it came from.
TEST_F(ParagraphTest, IndentOutdentRoundTrip) {
  Start("<ul><li>a</li><li>b</li><li>c|</li></ul>");
  // Taken after Start has removed the mark, so it can be compared with later states as it is.
  const std::string start = Body();
  Key(Editor, 'M', kCtrl);
  EXPECT_EQ(Body(), "<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul>");
  Key(Editor, 'M', kCtrl);  // nothing before it in its new list
  EXPECT_EQ(Body(), "<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul>");
  // c is the only item of the nested list, so that list must vanish with it. An empty one left
  // behind would break the comparison with the start.
  Key(Editor, 'M', kCtrl | kShift);
  EXPECT_EQ(Body(), start);
  // c is now the last item of a top-level list, so the same key takes it out of the list and makes
  // it a paragraph behind it.
  Key(Editor, 'M', kCtrl | kShift);
  EXPECT_EQ(Body(), "<ul><li>a</li><li>b</li></ul><p>c</p>");
  // c is no longer a list item, so this key now turns its paragraph into a quote and does not nest
  // it under b again.
  Key(Editor, 'M', kCtrl);
  EXPECT_EQ(Body(), "<ul><li>a</li><li>b</li></ul><blockquote style=\"margin-right:0px\">c</blockquote>");
  // The caret has followed the text through every change of its parent and still stands behind c.
  EXPECT_EQ(Caret(), "c:2");
  // Five keys were pressed but four undos suffice, because the second indent changed nothing and
  // recorded no step.
  Editor.Undo();
  Editor.Undo();
  Editor.Undo();
  Editor.Undo();
  EXPECT_EQ(Body(), start);
  // Start does not clear the stacks, so this also requires that loading and placing the caret
  // leave no undo step.
  EXPECT_FALSE(Editor.CanUndo());
}

}  // namespace
}  // namespace ht::edittest
