// Inline and character formatting: a table of cases (a start document with
// the selection marked "[" ... "]" or the caret "|", a command, the
// expected body HTML). Every case is undone to the byte-identical start
// and redone to the same result.
#include <gtest/gtest.h>

#include <string>

#include "editor/htmledit_format.h"
#include "editor/htmledit_keys.h"
#include "editor_test_util.h"
#include "render/htmldraw_mouse.h"

namespace ht::edittest {
namespace {

// Drives the editor's character formatting from a table and from single tests, comparing the
// serialised body HTML. A row's start document is loaded, its markers become a caret or selection,
// the command runs, optional text is typed, and the result must match the row before it is undone
// and redone. The tests after the table check what HTML alone cannot show, such as the kept
// selection, a pending format, the style read at the caret and cell selections. They share the
// fixture's document and editor, so a test loads its document first and only then places the caret
// and formats.
struct TFormatCase {
  const char* Name;
  const char* Start;    // body HTML with "[" "]" (selection) or "|" (caret)
  // A command name that Run knows, or "wrap", which the Cases test handles itself before Run is
  // reached.
  const char* Command;  // see Run
  // Compared byte for byte with the serialiser's output, so a row has to spell out what the parser
  // and serialiser add, such as tbody around table rows or &nbsp; for a no-break space.
  const char* Html;     // expected body inner HTML
  // A format chosen where there is no word to format changes nothing until a character arrives, so
  // those rows type some text to make it visible. Rows that leave this out type nothing.
  const char* Typed = "";  // typed after the command
};

// Adds marker handling and a small command language to the shared editor fixture. The usual order
// is Start, then Run, then a comparison with Body.
class FormatTest : public EditorTest {
 protected:
  // Loads Start, takes the markers out of its texts and sets the caret
  // (at "]" or "|") and the selection.
  void Start(const std::string& Html) {
    // Replaces the previous document, so element pointers from an earlier Start must not be used
    // after this.
    Load(Html);
    TElement *selStart = nullptr, *selEnd = nullptr, *caret = nullptr;
    int32_t iStart = 0, iEnd = 0, iCaret = 0;
    // Walks the elements in document order and looks only at text nodes, so a bracket or bar
    // inside an attribute value would stay as it is. In texts these three characters are reserved
    // as markers.
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
      if (!e->IsTextNode()) continue;
      auto* t = static_cast<TTextElement*>(e);
      // One text may hold several markers. Each pass reads the content again and removes the first
      // one left, so a later marker's position is already counted without the earlier ones.
      for (;;) {
        WString c = t->Content;
        const size_t at = c.find_first_of(u"[]|");
        if (at == WString::npos) break;
        const char16_t m = c[at];
        c.erase(at, 1);
        t->SetContent(c);
        // Caret indexes start at 1, hence the added one. In "a[bc]d" the "[" is at 1 and gives 2;
        // with it gone, the "]" is at 3 and gives 4, so the selection runs from before b to before
        // d.
        if (m == u'[') selStart = t, iStart = int32_t(at) + 1;
        else if (m == u']') selEnd = t, iEnd = int32_t(at) + 1;
        else caret = t, iCaret = int32_t(at) + 1;
      }
    }
    // The texts were changed directly on their nodes, so the layout has to be rebuilt before a
    // caret is placed in them.
    Editor.RelayoutDocument();
    // Both ends are needed for a selection. With neither a full pair nor a "|", the caret is left
    // wherever Load put it.
    if (selStart && selEnd) {
      // The caret goes to the end of the selection, as after selecting forwards, and the two
      // bounds are then set explicitly around it.
      Editor.SetCaret(selEnd, iEnd, true, false);
      Doc->Selection.SetStart(selStart, iStart);
      Doc->Selection.SetEnd(selEnd, iEnd);
    } else if (caret) {
      Editor.SetCaret(caret, iCaret, true, false);
    }
  }
  std::string Body() { return WideToUtf8(Doc->Body->GetInnerHTML()); }

  // Turns a command string into the editor call it stands for: a style setter, a key press or a
  // direct call. An unknown name is reported as a failure, so a misspelt row cannot pass
  // unnoticed. The digit after "case" is handed to ChangeCase; by the table 0 is sentence, 1
  // lower, 2 upper and 3 title case.
  void Run(const std::string& C) {
    // Commands joined by " + " run one after the other.
    if (const size_t plus = C.find(" + "); plus != std::string::npos) {
      // Splits at the first separator and leaves the rest to the recursion, so longer chains work
      // too. The 3 skips the separator itself, which means that no font or css argument may
      // contain a plus sign between spaces.
      Run(C.substr(0, plus));
      Run(C.substr(plus + 3));
      return;
    }
    THtEditorTextStyle& s = Editor.GetTextStyle();
    // Returns what follows the prefix, as in "Liberation Serif" from "font:Liberation Serif". It
    // does not check the prefix; the branches that call it have already matched it at position 0.
    const auto arg = [&](const char* Prefix) { return Utf8ToWide(C.substr(std::string(Prefix).size())); };
    // Names without an argument are compared whole, so "sub" cannot catch "sup" or "nosub". Only
    // "font:", "css:" and "case" match by prefix.
    if (C == "bold") s.SetBold(true);
    else if (C == "unbold") s.SetBold(false);
    else if (C == "italic") s.SetItalic(true);
    else if (C == "unitalic") s.SetItalic(false);
    else if (C == "underline") s.SetUnderline(true);
    else if (C == "nounderline") s.SetUnderline(false);
    else if (C == "strike") s.SetStrikeOut(true);
    else if (C == "sub") s.SetSubscript(true);
    else if (C == "nosub") s.SetSubscript(false);
    else if (C == "sup") s.SetSuperscript(true);
    else if (C.rfind("font:", 0) == 0) s.SetFontName(arg("font:"));
    else if (C == "size:12pt") s.SetFontSize(TMeasureUnit::muPt, 12);
    else if (C == "color:red") s.SetColor(0xFFFF0000);
    else if (C == "bg:yellow") s.SetBackgroundColor(0xFFFFFF00);
    else if (C == "align:left") s.SetAlign(THAlign::thLeft);
    else if (C == "align:center") s.SetAlign(THAlign::thCenter);
    else if (C.rfind("css:", 0) == 0) {
      // The engine alone, framed as a setter frames it.
      ASSERT_TRUE(s.BeginFormat(true));
      // The declarations are passed as one list, and the row "two declarations" expects them
      // together in a single span rather than in two nested ones.
      Editor.SetSelectionStyle(arg("css:"));
      s.EndFormat();
    } else if (C == "clear") Editor.ClearFormatting();
    else if (C.rfind("case", 0) == 0) Editor.ChangeCase(C[4] - '0');
    else if (C == "C-A") Editor.KeyDown('A', HtShift::ssCtrl, false);
    else if (C == "C-B") Editor.KeyDown('B', HtShift::ssCtrl, false);
    else if (C == "C-I") Editor.KeyDown('I', HtShift::ssCtrl, false);
    else if (C == "C-U") Editor.KeyDown('U', HtShift::ssCtrl, false);
    else if (C == "C-=") Editor.KeyDown(ekEquals, HtShift::ssCtrl, false);
    else if (C == "C-S-=") Editor.KeyDown(ekEquals, HtShift::ssCtrl | HtShift::ssShift, false);
    else if (C == "C-S-A") Editor.KeyDown('A', HtShift::ssCtrl | HtShift::ssShift, false);
    else if (C == "C-S-K") Editor.KeyDown('K', HtShift::ssCtrl | HtShift::ssShift, false);
    else ADD_FAILURE() << "unknown command " << C;
  }
};

// Texts outside ASCII are written as UTF-8 hex escapes. Such an escape swallows every hex digit
// that follows, so a letter from a to f or a digit right after one needs a split string literal.
// For the splitting of wrappers see "nested formats split out": taking bold off b in "a[b]c" ends
// the outer b after a, lifts the i out of it and gives c a new b inside the i.
const TFormatCase kCases[] = {
    // Bold over a selection, the word at the caret, nothing to format.
    {"bold range in text", "<p>a[bc]d</p>", "bold", "<p>a<b>bc</b>d</p>"},
    {"bold across elements", "<p>a[b<i>cd</i></p><p>e]f</p>", "C-B",
     "<p>a<b>b</b><i><b>cd</b></i></p><p><b>e</b>f</p>"},
    {"ctrl+b on a word", "<p>ab c|d ef</p>", "C-B", "<p>ab <b>cd</b> ef</p>"},
    {"already bold", "<p><b>a[bc]d</b></p>", "wrap", "<p><b>abcd</b></p>"},
    {"pending bold before a space", "<p>ab| cd</p>", "C-B", "<p>ab<b>x</b>&nbsp;cd</p>", "x"},
    // Select all, then bold: every text, the table's cells too, whether a
    // paragraph follows the table or the document ends with it.
    {"select all and bold, a paragraph after the table",
     "<p>x</p><ul><li>a</li></ul><table><tr><td>c</td></tr></table><p>y</p>", "C-A + C-B",
     "<p><b>x</b></p><ul><li><b>a</b></li></ul><table><tbody><tr><td><b>c</b></td></tr></tbody></table><p><b>y</b></p>"},
    {"select all and bold, the table last", "<p>x</p><ul><li>a</li></ul><table><tr><td>c</td></tr></table>",
     "C-A + C-B", "<p><b>x</b></p><ul><li><b>a</b></li></ul><table><tbody><tr><td><b>c</b></td></tr></tbody></table>"},
    {"select all and bold, a table of two cells last",
     "<p>x</p><ul><li>a</li></ul><table><tr><td>c</td><td>d</td></tr></table>", "C-A + C-B",
     "<p><b>x</b></p><ul><li><b>a</b></li></ul><table><tbody><tr><td><b>c</b></td><td><b>d</b></td></tr></tbody></table>"},
    {"select all and upper case, a table of two cells last", "<p>x</p><table><tr><td>c</td><td>d</td></tr></table>",
     "C-A + case2", "<p>X</p><table><tbody><tr><td>C</td><td>D</td></tr></tbody></table>"},
    {"pending italic at the end", "<p>ab|</p>", "C-I", "<p>ab<i>xy</i></p>", "xy"},
    {"pending bold off at the end of bold", "<p><b>ab|</b></p>", "C-B", "<p><b>ab</b>x</p>", "x"},
    {"pending size", "<p>ab| cd</p>", "size:12pt", "<p>ab<span style=\"font-size: 12pt\">x</span>&nbsp;cd</p>", "x"},
    // Taking bold off.
    {"unbold inside b", "<p><b>a[bc]d</b></p>", "unbold", "<p><b>a</b>bc<b>d</b></p>"},
    {"unbold inside strong", "<p><strong>a[bc]d</strong></p>", "C-B", "<p><strong>a</strong>bc<strong>d</strong></p>"},
    {"unbold from a style rule", "<p style=\"font-weight: bold\">a[bc]d</p>", "unbold",
     "<p style=\"font-weight: bold\">a<span style=\"font-weight: normal\">bc</span>d</p>"},
    {"nested formats split out", "<p><b>a<i>[b]c</i></b></p>", "unbold", "<p><b>a</b><i>b<b>c</b></i></p>"},
    {"unbold a span equivalent", "<p><span style=\"font-weight: bold\">[ab]</span>c</p>", "unbold", "<p>abc</p>"},
    {"unbold across two wrappers", "<p><b>a[b</b>x<b>c]d</b></p>", "unbold", "<p><b>a</b>bxc<b>d</b></p>"},
    {"underline off keeps the style text", "<p style=\"text-decoration: underline\">[ab]</p>", "nounderline",
     "<p style=\"text-decoration: underline\"><span style=\"text-decoration: none\">ab</span></p>"},
    {"italic", "<p>[ab]</p>", "C-I", "<p><i>ab</i></p>"},
    {"unitalic em", "<p><em>[ab]</em></p>", "unitalic", "<p>ab</p>"},
    {"underline", "<p>a[b]</p>", "C-U", "<p>a<u>b</u></p>"},
    {"strike", "<p>[ab]</p>", "strike", "<p><s>ab</s></p>"},
    // Sub and sup.
    {"subscript", "<p>H[2]O</p>", "C-=", "<p>H<sub>2</sub>O</p>"},
    {"superscript", "<p>x[2]</p>", "C-S-=", "<p>x<sup>2</sup></p>"},
    {"sub replaces sup", "<p>x<sup>[2]</sup></p>", "sub", "<p>x<sub>2</sub></p>"},
    {"sub off dissolves", "<p>x<sub>[2]</sub>y</p>", "nosub", "<p>x2y</p>"},
    {"sub off keeps attributes", "<p>x<sub class=\"k\">[2]</sub></p>", "nosub", "<p>x<span class=\"k\">2</span></p>"},
    // Styles.
    {"font name", "<p>a[bc]</p>", "font:Liberation Serif",
     "<p>a<span style=\"font-family: 'Liberation Serif'\">bc</span></p>"},
    {"font name cleaned", "<p>[a]</p>", "font:X\"';<y>", "<p><span style=\"font-family: 'Xy'\">a</span></p>"},
    {"font size", "<p>[ab]c</p>", "size:12pt", "<p><span style=\"font-size: 12pt\">ab</span>c</p>"},
    {"font size updates its span", "<p><span style=\"font-size: 8pt; color: red\">[ab]</span></p>", "size:12pt",
     "<p><span style=\"font-size: 12pt; color: red\">ab</span></p>"},
    {"two declarations", "<p>[ab]</p>", "css:font-size: 10px; color: blue",
     "<p><span style=\"font-size: 10px; color: blue\">ab</span></p>"},
    {"colour", "<p>[ab]</p>", "color:red", "<p><span style=\"color: #ff0000\">ab</span></p>"},
    {"background colour", "<p>a[b]</p>", "bg:yellow", "<p>a<span style=\"background-color: #ffff00\">b</span></p>"},
    {"upper-case transform", "<p>[ab]</p>", "C-S-A", "<p><span style=\"text-transform: upper-case\">ab</span></p>"},
    {"lower-case transform on a word", "<p>a|b</p>", "C-S-K",
     "<p><span style=\"text-transform: lower-case\">ab</span></p>"},
    // Clearing.
    {"clear all", "<p><b>[a<i>b</i></b><span style=\"color: red\">c]</span></p>", "clear", "<p>abc</p>"},
    {"clear part", "<p><b>a[b]c</b></p>", "clear", "<p><b>a</b>b<b>c</b></p>"},
    {"clear keeps a link", "<p><a href=\"x\" style=\"color: red; margin: 1px\">[ab]</a></p>", "clear",
     "<p><a href=\"x\" style=\"margin: 1px\">ab</a></p>"},
    // Case.
    {"upper case", "<p>a[b\xC3\x9F]c</p>", "case2", "<p>aBSSc</p>"},
    {"lower case across elements", "<p>[A<b>BC]D</b></p>", "case1", "<p>a<b>bcD</b></p>"},
    {"title case", "<p>[hello wORLD]</p>", "case3", "<p>Hello World</p>"},
    {"sentence case", "<p>[one. TWO]</p>", "case0", "<p>One. Two</p>"},
    {"title case across elements", "<p>[he<b>llo w</b>orld]</p>", "case3", "<p>He<b>llo W</b>orld</p>"},
    {"greek upper case", "<p>[\xCE\xB1\xCE\xB2]</p>", "case2", "<p>\xCE\x91\xCE\x92</p>"},
    // Turkish and Azeri map i and I in their own way; the language is the
    // text's, inherited; elsewhere the common mapping holds.
    {"turkish lower case", "<p lang=\"tr\">[\xC4\xB0ZM\xC4\xB0R IRMAK]</p>", "case1",
     "<p lang=\"tr\">izmir \xC4\xB1rmak</p>"},
    {"turkish upper case inherited", "<div lang=\"tr-TR\"><p>[istanbul <b>\xC4\xB1l\xC4\xB1k]</b></p></div>", "case2",
     "<div lang=\"tr-TR\"><p>\xC4\xB0STANBUL <b>ILIK</b></p></div>"},
    {"azeri title case", "<p lang=\"az\">[ilk \xC4\xB1\xC5\x9F\xC4\xB1q]</p>", "case3",
     "<p lang=\"az\">\xC4\xB0lk I\xC5\x9F\xC4\xB1q</p>"},
    {"english upper case", "<p lang=\"en\">[istanbul]</p>", "case2", "<p lang=\"en\">ISTANBUL</p>"},
    // Alignment.
    {"align paragraph", "<p>a|b</p>", "align:center", "<p style=\"text-align: center\">ab</p>"},
};

// Runs all rows in one test. A failed EXPECT lets the next row go on, while the ASSERT in the
// "wrap" branch ends the whole test.
TEST_F(FormatTest, Cases) {
  for (const TFormatCase& c : kCases) {
    // Puts the row's name into each failure message, which would otherwise show only the shared
    // line.
    SCOPED_TRACE(c.Name);
    Start(c.Start);
    // Taken after Start has removed the markers, so undoing is not expected to bring them back.
    const std::string before = Body();
    std::string cmd = c.Command;
    // Wraps directly instead of pressing Ctrl+B, which would take the bold off a text that is
    // already bold. The row expects that no second b appears inside the first.
    if (cmd == "wrap") {
      THtEditorTextStyle& s = Editor.GetTextStyle();
      ASSERT_TRUE(s.BeginFormat(true));
      // Called between BeginFormat and EndFormat, the same frame the "css:" command uses.
      Editor.WrapSelection(u"b", {});
      s.EndFormat();
    } else {
      Run(cmd);
    }
    // Each UTF-16 unit goes through the key handler as typed input, so a pending format is applied
    // the way it would be for a user.
    for (char16_t ch : Utf8ToWide(c.Typed)) Editor.CharKey(ch, 0, false);
    const std::string after = Body();
    // The table's expectation is checked before any undo, and the same string is kept as the
    // target of the redo below.
    EXPECT_EQ(after, c.Html);
    // Back to the start, byte for byte, and forward again.
    for (int i = 0; i < 4 && Body() != before && Editor.CanUndo(); ++i) Editor.Undo();
    // A row may take several undo steps, for instance a command and the typing after it. The loop
    // stops as soon as the start is reached and gives up after four, so a row that needs more
    // fails here.
    EXPECT_EQ(Body(), before);
    // Mirrors the undo loop and stops at the first state equal to the result, again after four
    // steps at most.
    for (int i = 0; i < 4 && Body() != after && Editor.CanRedo(); ++i) Editor.Redo();
    EXPECT_EQ(Body(), after);
  }
}

// Formatting splits text nodes, so the selection and the caret have to be carried over to the new
// nodes.
TEST_F(FormatTest, SelectionAndCaretKept) {
  Start("<p>a[bc]d</p>");
  Run("bold");
  ASSERT_FALSE(Doc->Selection.IsEmpty());
  // The text bc now lies in its own b element, yet the selection must still cover exactly these
  // two letters.
  EXPECT_EQ(WideToUtf8(Doc->GetSelectedText()), "bc");
  EXPECT_TRUE(Editor.GetModified());
  // A word formatted at the caret leaves no selection; the caret stays.
  Start("<p>ab c|d ef</p>");
  // Counted as an offset in the text, because the node and index of the caret change when "cd" is
  // moved into a b element.
  const int32_t offset = Editor.GetCaretTextOffset();
  Run("C-B");
  EXPECT_TRUE(Doc->Selection.IsEmpty());
  EXPECT_EQ(Editor.GetCaretTextOffset(), offset);
  // The caret is now inside the new b, so the style read there is bold, and that is what makes the
  // next Ctrl+B take it off.
  EXPECT_TRUE(Editor.GetTextStyle().Bold);
  // Toggled again: the word loses it.
  Run("C-B");
  EXPECT_EQ(Body(), "<p>ab cd ef</p>");
}

// The caret stands after "ab" and before a space, which does not count as being in a word, so
// Ctrl+B has nothing to format and is only remembered.
TEST_F(FormatTest, PendingFormatIsNotAnEdit) {
  Start("<p>ab| cd</p>");
  Run("C-B");
  EXPECT_EQ(Body(), "<p>ab cd</p>");
  EXPECT_FALSE(Editor.CanUndo());
  // The style already reports bold although the text at the caret is not, and Pending tells the
  // two situations apart.
  EXPECT_TRUE(Editor.TextStyle.Bold);
  EXPECT_TRUE(Editor.TextStyle.Pending);
  // A caret move forgets the wish.
  Editor.MoveCaretRight();
  // The style now comes from the text again, which was never bold.
  EXPECT_FALSE(Editor.GetTextStyle().Bold);
}

// Text(n) counts the text nodes of this document from 0: ab, cd, x, n, r, q. Adding a text to the
// markup shifts the indexes used below.
TEST_F(FormatTest, ReadStyle) {
  Load("<p style=\"font-size:16px\"><b><i>ab</i></b><span style=\"font-family: Courier\">cd</span>"
       "<sub>x</sub></p><ol><li>n</li></ol><p style=\"text-align:right; margin-left: 20px\">r</p>"
       "<p style=\"border-left: 1px solid #ff0000\">q</p>");
  Editor.SetCaret(Text(0), 2, true, false);
  THtEditorTextStyle& s = Editor.GetTextStyle();
  EXPECT_TRUE(s.Bold);
  EXPECT_TRUE(s.Italic);
  EXPECT_FALSE(s.Underline);
  // At 96 pixels and 72 points to the inch, 16px is 16 * 72 / 96 = 12pt.
  EXPECT_FLOAT_EQ(s.GetFontSize(TMeasureUnit::muPt), 12);
  EXPECT_FLOAT_EQ(s.GetFontSizePixels(), 16);
  EXPECT_TRUE(s.MatchesElement(Text(0)));
  // The second text is neither bold nor italic and has another font, so the style read at the
  // first does not match it.
  EXPECT_FALSE(s.MatchesElement(Text(1)));
  Editor.SetCaret(Text(2), 1, true, false);
  EXPECT_TRUE(Editor.GetTextStyle().Subscript);
  Editor.SetCaret(Text(3), 1, true, false);
  EXPECT_TRUE(Editor.GetTextStyle().InOrderedList);
  Editor.SetCaret(Text(4), 1, true, false);
  EXPECT_EQ(Editor.GetTextStyle().Align, THAlign::thRight);
  EXPECT_EQ(WideToUtf8(Editor.GetTextStyle().Indent), "20px");
  Editor.SetCaret(Text(5), 1, true, false);
  // The mask drops the alpha byte, so only red, green and blue are compared.
  EXPECT_EQ(Editor.GetTextStyle().BorderColor & 0xFFFFFF, 0xFF0000u);
  // A selection over two fonts has no font name.
  Editor.SetCaret(Text(1), 2, true, false);
  // The range runs from "ab" into "cd", whose span sets Courier. The font names differ, but both
  // texts inherit 16px, so the size still counts as uniform.
  Doc->Selection.SetStart(Text(0), 1);
  Doc->Selection.SetEnd(Text(1), 2);
  // The bounds were set on the document directly, so the style is read again explicitly for the
  // new range.
  Editor.TextStyle.ReadStyle(Text(1));
  EXPECT_TRUE(Editor.TextStyle.FontName.empty());
  EXPECT_TRUE(Editor.TextStyle.HasUniformFontSize());
  // The ends of the selection lie in texts of the document that is about to be replaced, so it is
  // emptied first.
  Doc->Selection.Clear();
  Editor.CreateDocument(nullptr);
  EXPECT_THROW(Editor.TextStyle.GetFontSize(TMeasureUnit::muPt), EHtmlEditorException);
}

// A word may run across element borders and ends at a space or a hyphen.
TEST_F(FormatTest, WordAtCaret) {
  Load("<p>one tw<b>o-thr</b>ee</p>");
  // Index 6 in "one tw" is between t and w. The word continues into the b element and stops at the
  // hyphen, giving "two".
  Editor.SetCaret(Text(0), 6, true, false);
  EXPECT_EQ(WideToUtf8(Editor.GetWordAtCaret()), "two");
  // Index 4 is right behind "one", before the space. The end of a word is not inside it, which is
  // also why formatting there stays pending.
  Editor.SetCaret(Text(0), 4, true, false);
  EXPECT_EQ(WideToUtf8(Editor.GetWordAtCaret()), "");
  // The caret is before the first letter of "ee", but the word began in the b element, so the
  // search has to go back over the border to the hyphen.
  Editor.SetCaret(Text(2), 1, true, false);
  EXPECT_EQ(WideToUtf8(Editor.GetWordAtCaret()), "three");
}

TEST_F(FormatTest, ImageAlignFloats) {
  Load("<p>a<img src=\"x.png\" width=\"10\" height=\"10\">b</p>");
  TElement* img = nullptr;
  // Stops at the first image, since the condition also tests that none has been found yet.
  for (TElement* e = Doc->NextElement(); e && !img; e = e->NextElement())
    if (e->Tag == u"img") img = e;
  ASSERT_TRUE(img);
  const std::string before = Body();
  Editor.SetCaret(img, 1, true, false);
  // With the caret at an image the alignment goes to the image and not to the paragraph: it gets
  // both the align attribute and a float style.
  Editor.GetTextStyle().SetAlign(THAlign::thLeft);
  EXPECT_EQ(Body(), "<p>a<img align=\"left\" height=\"10\" src=\"x.png\" style=\"float: left\" width=\"10\"/>b</p>");
  // A single undo has to take back the attribute and the style together.
  Editor.Undo();
  EXPECT_EQ(Body(), before);
}

// In cell mode bold becomes a style on the cells, unlike the select-all rows of the table, where
// the texts inside the cells are wrapped in b elements.
TEST_F(FormatTest, CellModeBoldStylesCells) {
  Load("<table><tr><td id=a>x</td><td id=b>y</td></tr></table>");
  Editor.SetCaret(Text(1), 1, true, false);
  // As characters the range covers only x, since it ends before y. Because it reaches from one
  // cell into another it selects whole cells, and both are styled.
  Doc->Selection.SetStart(Text(0), 1);
  Doc->Selection.SetEnd(Text(1), 1);
  // The checks below mean nothing unless the selection really is in cell mode, so the test stops
  // here if it is not.
  ASSERT_TRUE(Doc->Selection.CellMode);
  Editor.WrapSelection(u"b", {});
  EXPECT_EQ(WideToUtf8(ById("a")->GetStyleAttr()), "font-weight: bold");
  EXPECT_EQ(WideToUtf8(ById("b")->GetStyleAttr()), "font-weight: bold");
}

}  // namespace
}  // namespace ht::edittest

namespace ht::edittest {
namespace {

// A selection deleted across two paragraphs moves the second one's inline
// elements into the first; their line blocks still carried the links of
// the removed paragraph's chain, and the next layout followed them into
// freed blocks.
TEST_F(FormatTest, InlineElementMovedToAnotherBlockLaysOut) {
  // The second paragraph needs inline elements behind the selection, as these are what moves into
  // the first one. Start has already laid the document out, so they have line blocks at that
  // moment.
  Start("<p>[s</p><p>From a]nd text for. <i>r</i><code>c</code></p>");
  Editor.CharKey(u'x', 0, false);
  EXPECT_EQ(Body(), "<p>xnd text for. <i>r</i><code>c</code></p>");
  // The deletion and the typing are two steps.
  Editor.Undo();
  // This second undo takes back the deletion, and both paragraphs must return with the i and code
  // elements in the second.
  Editor.Undo();
  EXPECT_EQ(Body(), "<p>s</p><p>From and text for. <i>r</i><code>c</code></p>");
}

}  // namespace
}  // namespace ht::edittest
