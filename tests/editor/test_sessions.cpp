// Scripted editing sessions: a start document with the caret marked "|",
// a key sequence, the expected body HTML and caret. Every session is then
// undone step by step back to the start (each undo lands on a state the
// session went through) and redone to its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/htmledit_keys.h"
#include "editor_test_util.h"
#include "render/htmldraw_mouse.h"

namespace ht::edittest {
namespace {

// Plays keystrokes into an Editor and compares the body HTML and the caret with what a table row
// or a test expects. A row of this type goes to RunSession, which loads Start, has Run play Keys
// while collecting one body per key, and then checks undo and redo against that collection; tests
// with other checks call Run or the Editor directly. The rows on one fixture share its Editor, so
// options, change tracking and the undo stacks have to be set or cleared between them. The fields
// are bare pointers, so the strings behind them must outlive the RunSession call.
struct TSession {
  const char* Name;
  const char* Start;  // body HTML; "|" marks the caret in a text
  const char* Keys;   // text typed; {Key} or {Mods-Key} for other keys
  const char* Html;   // expected body inner HTML
  // The index is one more than the number of UTF-16 units before the caret in its text node: in
  // "abc" with the caret after b it is 3, and a surrogate pair counts as two.
  const char* Caret;  // expected caret as "text:index" ("" to skip)
  // Turns change tracking on for the session, so typed text is expected in an _added span and
  // deleted text stays in a _deleted one.
  bool Track = false;
  // With the option set, Shift+Enter splits the paragraph: a|b becomes two paragraphs, where the
  // default gives a, a line break and b in one.
  bool Soft = false;  // eoEnterSoftBreak
  // A key may make two undo steps (typing over a selection deletes it
  // first): an undo may land between recorded states.
  bool Inner = false;
};

// Adds the script player to the editor fixture. RunSession is the full check with undo and redo;
// Run is used alone where a test compares something else, such as the caret after a single undo.
class SessionTest : public EditorTest {
 protected:

  // Runs one session from its start, checks its end, then walks undo back
  // to the start and redo to the end again.
  void RunSession(const TSession& s) {
    SCOPED_TRACE(s.Name);
    Editor.TrackChanges = s.Track;
    // The ampersand shows up escaped twice in the expected titles. The title is itself HTML, so
    // the name becomes "A &amp; B" between bold tags, and writing that as an attribute value turns
    // it into "&amp;amp;".
    Editor.Author = "A & B";
    // A fixed time text keeps the titles of tracked changes the same on every run, so that they
    // can be compared literally.
    Editor.ChangeTimeText = [] { return std::string("now"); };
    // Starts from the defaults each time, because the Editor is shared: the soft break option of
    // one row would otherwise still be set in the next.
    THtEditorOptions o = kDefaultEditorOptions;
    if (s.Soft) o |= EditorOption(THtEditorOption::eoEnterSoftBreak);
    Editor.SetOptions(o);
    Start(s.Start);
    // The first state is the body before any key, so states has one entry more than the script has
    // keys, its front is what undo must reach and its back is the end of the session.
    std::vector<std::string> states{Body()};
    Run(s.Keys, states);
    EXPECT_EQ(Body(), s.Html);
    if (*s.Caret) {
      EXPECT_EQ(Caret(), s.Caret);
    }
    // Undo walks back through the states the session went through.
    size_t at = states.size() - 1;
    // Walks back with "at" as the index of the state the document is in now. One undo may take
    // back several keys: with at = 3, landing on the body of state 1 moves "at" straight to 1.
    while (Editor.CanUndo()) {
      Editor.Undo();
      const std::string now = Body();
      // The search begins at the current state and not one before it, so an undo that left the
      // body as it was is found as k == at. It ends at 0 whether or not that state matches, which
      // is why the next lines compare again.
      size_t k = at;
      while (k > 0 && states[k] != now) --k;
      // For a session with half steps an unknown body is passed over and "at" stays put, so the
      // next undo is searched for from the same place. The final comparison with the start still
      // applies.
      if (states[k] != now && s.Inner) continue;
      EXPECT_EQ(states[k], now) << "undo left a state the session never had";
      // At state 0 an undo that leaves the body alone is accepted, since there is no earlier state
      // to reach.
      if (k == at && at > 0) ADD_FAILURE() << "undo changed nothing";
      at = k;
    }
    // Compares bodies and not "at" with 0: when the first keys changed nothing, several leading
    // states are equal and the search stops at the latest of them.
    EXPECT_EQ(Body(), states.front()) << "undo did not get back to the start";
    while (Editor.CanRedo()) Editor.Redo();
    // Redo is checked at its end alone; the bodies in between are not compared.
    EXPECT_EQ(Body(), s.Html) << "redo did not get back to the end";
    // The next session on this Editor undoes until CanUndo is false, so steps left over from here
    // would be taken for its own and lead to bodies it never recorded.
    Editor.GetUndoStack().Clear();
    Editor.GetRedoStack().Clear();
    Editor.TrackChanges = false;
  }

  // Runs the keys; records the HTML after every key.
  void Run(const std::string& Keys, std::vector<std::string>& States) {
    // Each pass consumes one braced key or one UTF-8 character, and both branches advance i
    // themselves.
    for (size_t i = 0; i < Keys.size();) {
      if (Keys[i] == '{') {
        // Every opening brace in a script needs its closing one, as the position found is used
        // unchecked. A brace can therefore not be typed as text.
        const size_t end = Keys.find('}', i);
        std::string k = Keys.substr(i + 1, end - i - 1);
        i = end + 1;
        uint32_t shift = 0;
        bool altGr = false;
        // Strips modifier prefixes in whatever order they come, until none is left. "C-A-C" loses
        // "C-" and "A-" and leaves the key "C", which has no hyphen and so is not taken for Ctrl.
        // "G-" is AltGr, which sets the Ctrl and Alt bits as well as altGr, so the editor has to
        // tell it from a real Ctrl+Alt.
        for (;;) {
          if (k.rfind("C-", 0) == 0) shift |= HtShift::ssCtrl, k.erase(0, 2);
          else if (k.rfind("S-", 0) == 0) shift |= HtShift::ssShift, k.erase(0, 2);
          else if (k.rfind("A-", 0) == 0) shift |= HtShift::ssAlt, k.erase(0, 2);
          else if (k.rfind("G-", 0) == 0) altGr = true, shift |= HtShift::ssCtrl | HtShift::ssAlt, k.erase(0, 2);
          else break;
        }
        // The host gets the Shift bit alone, while Ctrl and Alt reach the editor just through the
        // call's argument. It is set back to 0 after the key, so Shift does not seem held for the
        // characters typed next.
        Host.Shift = shift & HtShift::ssShift;
        // Enter, Backspace and Tab arrive as characters with the codes 13, 8 and 9; the other
        // named keys go through KeyDown. A plain space in a script is typed as a character,
        // whereas {Space} is the key, for shortcuts such as Ctrl+Shift+Space.
        if (k == "Enter") Editor.CharKey(13, shift, altGr);
        else if (k == "BS") Editor.CharKey(8, shift, altGr);
        else if (k == "Tab") Editor.CharKey(9, shift, altGr);
        else {
          // A one-character name is passed as its own code, so letters are written in capitals, as
          // the shortcut table has them. An unknown name fails the test, and the script goes on
          // with key 0.
          int32_t key = 0;
          if (k == "Del") key = ekDelete;
          else if (k == "Left") key = ekLeft;
          else if (k == "Right") key = ekRight;
          else if (k == "Up") key = ekUp;
          else if (k == "Down") key = ekDown;
          else if (k == "Home") key = ekHome;
          else if (k == "End") key = ekEnd;
          else if (k == "Space") key = ekSpace;
          else if (k == "Minus") key = ekMinus;
          else if (k == "Period") key = ekPeriod;
          else if (k == "NumMinus") key = ekNumSubtract;
          else if (k == "Shift") key = ekShiftKey;
          else if (k == "RShift") key = ekRightShiftKey;
          else if (k.size() == 1) key = k[0];
          else ADD_FAILURE() << "unknown key " << k;
          // A key press that no shortcut takes produces a character when AltGr is down. {G-R}
          // matches no row, so KeyDown returns false and 'R' | 0x20, which is 'r', is typed;
          // digits already have that bit and stay as they are. KeyDown stands first in the
          // condition because it must run for every key.
          if (!Editor.KeyDown(key, shift, altGr) && k.size() == 1 && altGr) Editor.CharKey(char16_t(k[0] | 0x20), shift, altGr);
        }
        Host.Shift = 0;
      } else {
        // One UTF-8 character typed (a pair of units beyond the BMP).
        const size_t n = (Keys[i] & 0x80) == 0 ? 1 : (Keys[i] & 0xE0) == 0xC0 ? 2 : (Keys[i] & 0xF0) == 0xE0 ? 3 : 4;
        // Sends each UTF-16 unit as its own CharKey, as a keyboard message would. A lead byte of
        // 0xF0 gives n = 4 and two units, and the state is recorded after both, so no body with
        // half a pair gets into the list.
        for (char16_t u : Utf8ToWide(Keys.substr(i, n))) Editor.CharKey(u, 0, false);
        i += n;
      }
      // Recorded even when the key changed nothing, so neighbouring states can be equal;
      // RunSession's search allows for that.
      States.push_back(Body());
    }
  }
};

// Expected HTML is in the form the editor writes: quoted attributes, "<br/>", an added tbody, a
// no-break space as "&nbsp;" and an emoji as a numeric reference. The caret's text holds the raw
// characters, so a placeholder paragraph reads "\xC2\xA0:1". Where a hex escape is followed by a
// letter such as b, the literal is split in two, since C++ would read that letter as part of the
// escape. Rows with tracking or other flags list them at the end in the order Track, Soft, Inner.
const TSession kSessions[] = {
    // Typing.
    {"type into text", "<p>a|c</p>", "b", "<p>abc</p>", "abc:3"},
    {"placeholder replaced", "<p>&nbsp;|</p>", "{Home}x", "<p>x</p>", "x:2"},
    {"space kept in placeholder", "<p>|&nbsp;</p>", " ", "<p>&nbsp;&nbsp;</p>", ""},
    {"comma after space", "<p>word|</p>", " ,", "<p>word,</p>", "word,:6"},
    {"surrogate pair", "<p>a|</p>", "\xF0\x9F\x98\x80z", "<p>a&#x01F600;z</p>", ""},
    {"backspace surrogate", "<p>a\xF0\x9F\x98\x80|b</p>", "{BS}", "<p>ab</p>", "ab:2"},
    {"delete surrogate", "<p>a|\xF0\x9F\x98\x80" "b</p>", "{Del}", "<p>ab</p>", "ab:2"},
    {"bold editing style", "<p>ab|</p>", "{C-B}cd", "<p>ab<b>cd</b></p>", "cd:3"},
    {"typing at link end", "<p><a href=x>ab|</a></p>", "c", "<p><a href=\"x\">ab</a>c</p>", "c:2"},
    {"typing at link end before text", "<p><a href=x>ab|</a>de</p>", "c", "<p><a href=\"x\">ab</a>cde</p>", "c:2"},
    {"symbols", "<p>a|</p>", "{C-A-C}{C-A-R}{C-A-T}{C-Minus}{C-A-Minus}{C-A-Period}{C-S-Space}",
     "<p>a\xC2\xA9\xC2\xAE&TRADE;\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA6&nbsp;</p>", ""},
    {"AltGr is not Ctrl+Alt", "<p>a|</p>", "{G-R}", "<p>ar</p>", ""},
    {"tab spaces", "<p>a|b</p>", "{Tab}", "<p>a&nbsp;&nbsp;&nbsp;&nbsp;b</p>", ""},
    {"heading", "<p>a|b</p>", "{C-A-3}", "<h3>ab</h3>", "ab:2"},
    {"line height", "<p>a|b</p>", "{C-2}", "<p style=\"line-height: 200%\">ab</p>", ""},
    // Enter.
    {"enter in ab", "<p class=k>a|b</p>", "{Enter}", "<p class=\"k\">a</p><p class=\"k\">b</p>", "b:1"},
    {"enter at end", "<p>ab|</p>", "{Enter}", "<p>ab</p><p>&nbsp;</p>", "\xC2\xA0:1"},
    {"enter at start", "<p>|ab</p>", "{Enter}", "<p>&nbsp;</p><p>ab</p>", "ab:1"},
    {"enter in dt", "<dl><dt>ab|</dt></dl>", "{Enter}", "<dl><dt>ab</dt><dd>&nbsp;</dd></dl>", ""},
    {"enter in nested inline", "<p><b>a<i>b|c</i>d</b></p>", "{Enter}",
     "<p><b>a<i>b</i></b></p><p><b><i>c</i>d</b></p>", "c:1"},
    {"enter before nested inline", "<p>x<b><i>|bc</i></b></p>", "{Enter}", "<p>x</p><p><b><i>bc</i></b></p>", "bc:1"},
    {"enter after nested inline", "<p><b><i>bc|</i></b>x</p>", "{Enter}", "<p><b><i>bc</i></b></p><p>x</p>", "x:1"},
    {"enter then type", "<p>a|b</p>", "{Enter}x", "<p>a</p><p>xb</p>", "xb:2"},
    {"shift enter at end", "<p>ab|</p>", "{S-Enter}", "<p>ab<br/><br/></p>", "br:1"},
    {"shift enter in middle", "<p>a|b</p>", "{S-Enter}", "<p>a<br/>b</p>", "b:1"},
    {"soft option", "<p>a|b</p>", "{S-Enter}", "<p>a</p><p>b</p>", "b:1", false, true},
    {"enter in pre", "<pre>  ab|</pre>", "{Enter}", "<pre>  ab\r\n  &nbsp;</pre>", ""},
    {"enter splits list item", "<ul><li>a|b</li></ul>", "{Enter}", "<ul><li>a</li><li>b</li></ul>", "b:1"},
    {"enter in empty last item", "<ul><li>a</li><li>&nbsp;|</li></ul>", "{Enter}", "<ul><li>a</li></ul><p>&nbsp;</p>",
     "\xC2\xA0:1"},
    {"enter in empty nested item", "<ul><li>a<ul><li>b</li><li>&nbsp;|</li></ul></li></ul>", "{Enter}",
     "<ul><li>a<ul><li>b</li></ul></li><li>&nbsp;</li></ul>", ""},
    {"enter before table", "<table><tr><td>|a</td></tr></table>", "{Enter}",
     "<p>&nbsp;</p><table><tbody><tr><td>a</td></tr></tbody></table>", ""},
    // Backspace and Delete.
    {"delete in abc", "<p>a|bc</p>", "{Del}", "<p>ac</p>", "ac:2"},
    {"backspace in abc", "<p>ab|c</p>", "{BS}", "<p>ac</p>", "ac:2"},
    {"backspace in placeholder", "<p>x</p><p>&nbsp;|</p>", "{BS}", "<p>x</p><p>&nbsp;</p>", "\xC2\xA0:1"},
    {"delete joins paragraphs", "<p>ab|</p><p>cd</p>", "{Del}", "<p>abcd</p>", "ab:3"},
    {"backspace joins paragraphs", "<p>ab</p><p>|cd</p>", "{BS}", "<p>abcd</p>", ""},
    {"join flattens b in b", "<p><b>ab|</b></p><p><b>cd</b></p>", "{Del}", "<p><b>abcd</b></p>", ""},
    {"backspace joins list items", "<ul><li>a</li><li>|b</li></ul>", "{BS}", "<ul><li>ab</li></ul>", ""},
    {"backspace joins headings", "<h1>a</h1><h2>|b</h2>", "{BS}", "<h1>ab</h1>", ""},
    {"delete stops at cell end", "<table><tr><td>a|</td><td>b</td></tr></table>", "{Del}",
     "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>", "a:2"},
    {"backspace stops at cell start", "<table><tr><td>a</td><td>|b</td></tr></table>", "{BS}",
     "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>", "b:1"},
    {"delete before table keeps it", "<p>a|</p><table><tr><td>b</td></tr></table>", "{Del}",
     "<p>a</p><table><tbody><tr><td>b</td></tr></tbody></table>", ""},
    {"backspace removes hr", "<p>a</p><hr><p>|b</p>", "{BS}", "<p>a</p><p>b</p>", "b:1"},
    {"delete empty paragraph", "<p>&nbsp;|</p><p>b</p>", "{Home}{Del}", "<p>b</p>", "b:1"},
    {"backspace empty paragraph before", "<p>&nbsp;</p><p>|b</p>", "{BS}", "<p>b</p>", "b:1"},
    {"delete line break", "<p>a|<br>b</p>", "{Del}", "<p>ab</p>", ""},
    {"select all and delete", "<h1>x</h1><p>a|b</p><ul><li>c</li></ul>", "{C-A}{Del}", "<p>&nbsp;</p>", "\xC2\xA0:1"},
    {"selection across paragraphs", "<p>a|b</p><p>cd</p>", "{S-Right}{S-Right}{S-Right}{Del}", "<p>ad</p>", "a:2"},
    {"selection ending after a paragraph's first text", "<p>a|b</p><p>cd<b>e</b></p>",
     "{S-Right}{S-Right}{S-Right}{S-Right}{Del}", "<p>a<b>e</b></p>", "a:2"},
    {"deletion keeps a control's span", "<p>a|<span class=k>bc<input type=checkbox></span>d</p>", "{S-Right}{S-Right}{Del}",
     "<p>a<span class=\"k\"><input type=\"checkbox\"/></span>d</p>", ""},
    {"deletion keeps an empty anchor it did not empty", "<p><a name=n></a>a|bc</p>", "{S-Right}{Del}",
     "<p><a name=\"n\"></a>ac</p>", "ac:2"},
    {"typing replaces selection", "<p>a|bc</p>", "{S-Right}{S-Right}x", "<p>ax</p>", "ax:3", false, false, true},
    {"non-editable refused", "<p contenteditable=false>a|b</p>", "x{BS}{Del}{Enter}", "<p contenteditable=\"false\">ab</p>", ""},
    {"delete removes hr", "<p>a|</p><hr><p>b</p>", "{Del}", "<p>a</p><p>b</p>", "a:2"},
    {"delete before image", "<p>a|<img width=10 height=10>b</p>", "{Del}", "<p>ab</p>", ""},
    {"non-editable span", "<p>a<span contenteditable=false>x|y</span>b</p>", "z{BS}{Del}{Enter}",
     "<p>a<span contenteditable=\"false\">xy</span>b</p>", ""},
    {"delete joins list into paragraph", "<p>a|</p><ul><li>b</li><li>c</li></ul>", "{Del}",
     "<p>ab</p><ul><li>c</li></ul>", ""},
    {"delete to the end of the next paragraph", "<p>a|b</p><p>cd</p>", "{S-Right}{S-Right}{S-Right}{S-Right}{Del}",
     "<p>a</p>", "a:2"},
    // Tables behind white space of the source: Delete and Backspace stop at
    // the table.
    {"delete before table after a line end", "<p>ab|</p>\n<table>\n<tr><td>c</td><td>d</td></tr></table>", "{Del}",
     "<p>ab</p>\n<table>\n<tbody><tr><td>c</td><td>d</td></tr></tbody></table>", "ab:3"},
    {"delete before table in a div", "<p>ab|</p>\n<div>\n  <table><tr><td>c</td></tr></table>\n</div>", "{Del}",
     "<p>ab</p>\n<div>\n  <table><tbody><tr><td>c</td></tr></tbody></table>\n</div>", "ab:3"},
    {"backspace after an indented table", "<table>\n  <tr>\n    <td>c</td>\n    <td>d</td>\n  </tr>\n</table>\n<p>|ab</p>",
     "{BS}x", "<table>\n  <tbody><tr>\n    <td>c</td>\n    <td>dx</td>\n  </tr></tbody>\n</table>\n<p>ab</p>", "dx:3"},
    // Line ends and indentation of the source stay collapsible white space
    // as the text around them is edited.
    {"typing into indented source", "<p>ab |cd\n      ef</p>", "x", "<p>ab xcd ef</p>", "ab xcd ef:5"},
    {"typed space beside a line end", "<p>ab cd|\n      ef</p>", " ", "<p>ab cd&nbsp; ef</p>", "ab cd\xC2\xA0 ef:7"},
    {"typing after an indented end", "<p>\n  ab\n  |</p>", "x", "<p>abx</p>", "abx:4"},
    {"delete a line end", "<p>ab cd|\n      ef</p>", "{Del}", "<p>ab cdef</p>", "ab cdef:6"},
    {"backspace over indentation", "<p>ab cd\n      |ef</p>", "{BS}", "<p>ab cdef</p>", "ab cdef:6"},
    {"delete in indented source", "<p>a|b cd\n      ef</p>", "{Del}", "<p>a cd ef</p>", "a cd ef:2"},
    {"enter before a line end", "<p>ab|\n      cd</p>", "{Enter}", "<p>ab</p><p> cd</p>", ""},
    {"enter after indentation", "<p>ab\n      |cd</p>", "{Enter}", "<p>ab </p><p>cd</p>", "cd:1"},
    {"typing over a selection in indented source", "<p>ab |cd\n      ef</p>", "{S-Right}{S-Right}x", "<p>ab x ef</p>",
     "ab x ef:5", false, false, true},
    {"backspace joins indented paragraphs", "<p>\n  ab\n</p>\n<p>\n  |cd\n</p>", "{BS}", "<p>abcd</p>\n", "ab:3"},
    {"tracked delete in indented source", "<p>ab\n      c|de</p>", "{Del}",
     "<p>ab c<span class=\"_deleted\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">d</span>e</p>", "e:1", true},
    // Track changes.
    {"tracked typing", "<p>a|b</p>", "x",
     "<p>a<span class=\"_added\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">x</span>b</p>", "x:2", true},
    {"tracked delete", "<p>a|bc</p>", "{Del}",
     "<p>a<span class=\"_deleted\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">b</span>c</p>", "c:1", true},
    {"tracked backspace", "<p>ab|</p>", "{BS}",
     "<p>a<span class=\"_deleted\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">b</span></p>", "a:2", true},
    {"tracked delete after a deleted change", "<p>a<span class=\"_deleted\" title=\"t\">b</span>|cd</p>", "{Del}",
     "<p>a<span class=\"_deleted\" title=\"t\">bc</span>d</p>", "d:1", true},
    {"tracked deletes in a row", "<p>a|bcd</p>", "{Del}{Del}",
     "<p>a<span class=\"_deleted\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">bc</span>d</p>", "d:1", true},
    {"tracked backspace before a deleted change", "<p>ab|<span class=\"_deleted\" title=\"t\">c</span>d</p>", "{BS}",
     "<p>a<span class=\"_deleted\" title=\"t\">bc</span>d</p>", "a:2", true},
    {"tracked backspaces in a row", "<p>abc|d</p>", "{BS}{BS}",
     "<p>a<span class=\"_deleted\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">bc</span>d</p>", "a:2", true},
    {"typing at a deleted change's start", "<p>a<span class=_deleted>|b</span>c</p>", "x",
     "<p>a<span class=\"_added\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">x</span><span class=\"_deleted\">b</span>c</p>",
     "x:2", true},
    {"tracked selection delete", "<p>a|bc</p>", "{S-Right}{Del}",
     "<p>a<span class=\"_deleted\" title=\"&lt;b&gt;A &amp;amp; B&lt;/b&gt; now\">b</span>c</p>", "", true},
    // Cell selections (Shift+Down from a cell selects cells) and direction.
    {"delete cell selection", "<table><tr><td>a|</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table><p>x</p>",
     "{S-Down}{Del}",
     "<table><tbody><tr><td>&nbsp;</td><td>b</td></tr><tr><td>&nbsp;</td><td>d</td></tr></tbody></table><p>x</p>",
     "\xC2\xA0:1"},
    {"typing into selected cells", "<table><tr><td>a|</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
     "{S-Down}z", "<table><tbody><tr><td>cz</td><td>b</td></tr><tr><td>cz</td><td>d</td></tr></tbody></table>", "cz:3"},
    {"direction ltr", "<p>a|b</p>", "{C-S-Shift}", "<p style=\"direction:ltr\">ab</p>", "ab:2"},
    {"direction rtl replaces ltr", "<p style=\"color: red; direction: ltr\">a|b</p>", "{C-S-RShift}",
     "<p style=\"color: red; direction:rtl\">ab</p>", ""},
    {"direction of a list", "<ul><li>a|</li></ul>", "{C-S-RShift}", "<ul style=\"direction:rtl\"><li>a</li></ul>", ""},
    {"direction of a table", "<table><tr><td>a|</td></tr></table>", "{C-S-RShift}",
     "<table style=\"direction:rtl\"><tbody><tr><td>a</td></tr></tbody></table>", ""},
};

TEST_F(SessionTest, ScriptedSessions) {
  // The checks in RunSession do not abort, so a failing row is reported under its name and the
  // later rows still run.
  for (const TSession& s : kSessions) RunSession(s);
}

// Deleting formatted text with any key leaves no empty element behind,
// and the caret stays after the text before it, whose format the next
// typed letter takes. Every shape is run with every inline tag.
TEST_F(SessionTest, DeletionsLeaveNoEmptyFormatting) {
  const std::pair<std::string, std::string> kTags[] = {
      {"<b>", "</b>"},   {"<i>", "</i>"},           {"<u>", "</u>"}, {"<s>", "</s>"},
      {"<span style=\"color: red\">", "</span>"}, {"<font color=\"red\">", "</font>"},
      {"<a href=\"x\">", "</a>"}};
  // A pattern for a TSession: the tag and the deleting key are filled in for each combination
  // before it is run.
  struct TShape {
    const char* Name;
    const char* Start;  // "<>" and "</>" stand for the tag
    const char* Keys;   // "{X}" stands for each deleting key
    const char* Html;
    const char* Caret;
  };
  // The x typed last shows which format the caret has taken on. After the tagged text is gone it
  // must join the plain a before it, giving "axd"; in the last shape it joins the italic a
  // instead. An element left behind empty would show up in the body.
  const TShape kShapes[] = {
      {"selection of the element's text", "<p>a|<>bc</>d</p>", "{S-Right}{S-Right}{X}x", "<p>axd</p>", ""},
      {"selection from plain text", "<p>a|b<>cd</>e</p>", "{S-Right}{S-Right}{S-Right}{X}x", "<p>axe</p>", "ax:3"},
      {"selection into plain text", "<p>a|<>bc</>de</p>", "{S-Right}{S-Right}{S-Right}{X}x", "<p>axe</p>", ""},
      {"selection over two paragraphs", "<p>a|<>b</></p><p><>c</>d</p>", "{S-Right}{S-Right}{S-Right}{X}x",
       "<p>axd</p>", ""},
      {"backspace empties the element", "<p>a<>b|</>c</p>", "{BS}x", "<p>axc</p>", "ax:3"},
      {"delete empties the element", "<p>a<>|b</>c</p>", "{Del}x", "<p>axc</p>", "ax:3"},
      {"backspace after italic", "<p><i>a</i><>b|</>c</p>", "{BS}x", "<p><i>ax</i>c</p>", "ax:3"},
  };
  // Cut is here as a third way to delete a selection.
  const char* const kKeys[] = {"{Del}", "{BS}", "{C-X}"};
  // Works on its own copy of the string. The loops end because no tag put in contains "<>" or
  // "</>" itself.
  auto fill = [](std::string S, const std::string& Open, const std::string& Close) {
    for (size_t at; (at = S.find("</>")) != std::string::npos;) S.replace(at, 3, Close);
    for (size_t at; (at = S.find("<>")) != std::string::npos;) S.replace(at, 2, Open);
    return S;
  };
  // Four shapes run with three keys and three with the key they name, 15 sessions for each of the
  // 7 tags and 105 in all.
  for (const auto& [open, close] : kTags)
    for (const TShape& shape : kShapes)
      for (const char* key : kKeys) {
        std::string keys = shape.Keys;
        const size_t x = keys.find("{X}");
        // A shape without {X} would be the same session for each key, so it runs for the first one
        // alone. Comparing pointers is enough, since key is copied from an element of kKeys.
        if (x == std::string::npos && key != kKeys[0]) continue;
        if (x != std::string::npos) keys.replace(x, 3, key);
        // The texts are held in named strings because TSession keeps just their c_str() pointers,
        // which have to stay valid until RunSession returns.
        const std::string name = std::string(shape.Name) + " " + open + " " + key;
        const std::string start = fill(shape.Start, open, close), html = fill(shape.Html, open, close);
        // Inner stays false here, so every undo has to land on a body recorded after some key.
        RunSession({name.c_str(), start.c_str(), keys.c_str(), html.c_str(), shape.Caret});
      }
}

// Undo of a deletion puts the caret back where it stood before the key.
TEST_F(SessionTest, UndoOfADeletionRestoresTheCaret) {
  struct TCase {
    const char* Start;
    const char* Keys;
    const char* Caret;  // after one undo
    bool Track;
  };
  // Two Backspaces are two undo steps: from abc|d they leave a|d, and one undo gives "abd:3", the
  // caret as it was before the second. After a join the caret returns to the start of the second
  // paragraph, "cd:1", and not to the seam. The emoji row expects 4 because a and the pair make
  // three units.
  const TCase kCases[] = {
      {"<p>abc|d</p>", "{BS}", "abcd:4", false},
      {"<p>abc|d</p>", "{Del}", "abcd:4", false},
      {"<p>abc|d</p>", "{BS}{BS}", "abd:3", false},
      {"<p>a\xF0\x9F\x98\x80|b</p>", "{BS}", "a\xF0\x9F\x98\x80" "b:4", false},
      {"<p>ab</p><p>|cd</p>", "{BS}", "cd:1", false},
      {"<p>ab|c</p>", "{BS}", "abc:3", true},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Start) + " " + c.Keys);
    Editor.TrackChanges = c.Track;
    Start(c.Start);
    // Needed as Run's output; the bodies are not looked at here.
    std::vector<std::string> states;
    Run(c.Keys, states);
    // A single undo is compared, so steps an earlier case may have left on the stack are not
    // reached.
    Editor.Undo();
    EXPECT_EQ(Caret(), c.Caret);
    Editor.TrackChanges = false;
  }
}

// The caret moves over, selects and deletes whole user-perceived
// characters (a letter with its marks, a syllable of jamo, an emoji
// sequence, a flag); Backspace takes a letter's last combining mark alone.
TEST_F(SessionTest, UserPerceivedCharacters) {
  struct TCluster {
    const char* Name;
    const char* Text;
    const char* Backspaced;  // what Backspace after it leaves
  };
  // The clusters take from two to four UTF-16 units, so a caret that moved by unit or by code
  // point would stop inside them. An empty Backspaced means that Backspace takes the whole
  // cluster; the two with combining marks lose the last mark and keep the rest.
  const TCluster kClusters[] = {
      {"e with combining acute", "e\xCC\x81", "e"},
      {"syllable of Hangul jamo", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", ""},
      {"emoji with skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", ""},
      {"flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", ""},
      {"Arabic letter with fatha and shadda", "\xD8\xA8\xD9\x8E\xD9\x91", "\xD8\xA8\xD9\x8E"},
  };
  struct TOp {
    const char* Start;  // "X" stands for the cluster, "|" for the caret
    const char* Keys;
    const char* End;    // the text and caret after; "B" stands for what Backspace leaves
  };
  // The z typed after a move marks where the caret went. From "aX|b", Left and z must give "azXb";
  // a caret that stopped within the cluster would put the z in its middle.
  const TOp kOps[] = {
      {"aX|b", "{Left}z", "az|Xb"},      {"a|Xb", "{Right}z", "aXz|b"},     {"aX|b", "{S-Left}{Del}", "a|b"},
      {"a|Xb", "{S-Right}{Del}", "a|b"}, {"aX|b", "{BS}", "aB|b"},          {"aX|b", "{BS}z", "aBz|b"},
      {"a|Xb", "{Del}", "a|b"},          {"aX|b", "z", "aXz|b"},            {"aX|", "{Left}{Right}z", "aXz|"},
  };
  // Capital X and B are reserved as marks, so the other text in the operations is lower case. The
  // replacements contain neither letter, which ends the loops.
  auto fill = [](std::string S, const TCluster& C) {
    for (size_t at; (at = S.find('X')) != std::string::npos;) S.replace(at, 1, C.Text);
    for (size_t at; (at = S.find('B')) != std::string::npos;) S.replace(at, 1, C.Backspaced);
    return S;
  };
  for (const TCluster& c : kClusters)
    for (const TOp& op : kOps) {
      SCOPED_TRACE(std::string(c.Name) + ": " + op.Start + " " + op.Keys);
      Start("<p>" + fill(op.Start, c) + "</p>");
      std::vector<std::string> states;
      Run(op.Keys, states);
      const std::string end = fill(op.End, c);
      // Each End has exactly one bar. It is cut out to get the plain text, and what stands before
      // it gives the caret's position.
      const size_t bar = end.find('|');
      const std::string text = end.substr(0, bar) + end.substr(bar + 1);
      TTextElement* t = Text(0);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerText()), text);
      // The index is counted in UTF-16 units, not bytes: for "aXz|b" with the flag it is 1 + 4 + 1
      // units before the caret, so 7. As Caret names the caret's own text node, this also requires
      // that the paragraph's text is still in one node.
      EXPECT_EQ(Caret(), text + ":" + std::to_string(Utf8ToWide(end.substr(0, bar)).size() + 1));
    }
}

// Enter at every caret position of nested inline markup: the text splits
// there, each side keeps the inline chain around it, and undo restores it.
TEST_F(SessionTest, EnterAtEveryPositionOfNestedMarkup) {
  const std::string start = "<p>a<b>bc<i>de</i>f</b>g</p>";
  const std::u16string text = u"abcdefg";
  // The markup has five text nodes: a, bc, de, f and g.
  for (int nth = 0; nth < 5; ++nth) {
    Load(start);
    TTextElement* t = Text(nth);
    ASSERT_NE(t, nullptr);
    const std::string before = Body();
    // The tree is replaced by every undo: the text is found again each time.
    const int32_t len = int32_t(t->Content.size());
    // Runs from before the first character to after the last. A boundary between two nodes is thus
    // tried from both sides, as the end of a and as the start of bc, and both must split at the
    // same offset.
    for (int32_t index = 1; index <= len + 1; ++index) {
      SCOPED_TRACE("text " + std::to_string(nth) + " index " + std::to_string(index));
      t = Text(nth);
      Editor.SetCaret(t, index, true, false);
      // Characters of the whole paragraph before the caret, taken before Enter changes the tree.
      // In "de" with index 2 it is 3 + 2 - 1 = 4, so the first paragraph must keep "abcd".
      const int32_t offset = t->GetDocumentTextOffset() + index - 1 - Text(0)->GetDocumentTextOffset();
      Editor.CharKey(13, 0, false);
      std::vector<TElement*> paras;
      for (TElement* e = Doc->Body->NextElement(); e; e = e->NextElement())
        if (e->Tag == u"p") paras.push_back(e);
      // Stops the test here, because the checks below read both paragraphs.
      ASSERT_EQ(paras.size(), 2u) << Body();
      // Drops the no-break space that Enter puts into an empty paragraph, and line ends, so that a
      // split at offset 0 or 7 leaves an empty string on that side.
      auto plain = [](TElement* p) {
        std::u16string s(p->GetPlainText());
        std::erase_if(s, [](char16_t c) { return c == u'\u00A0' || c == u'\r' || c == u'\n'; });
        return s;
      };
      EXPECT_EQ(plain(paras[0]) + plain(paras[1]), text) << Body();
      // Together with the check before it this fixes the place of the split: no character is lost
      // or doubled, and the first part has the right length.
      EXPECT_EQ(plain(paras[0]).size(), size_t(offset)) << Body();
      // Every character keeps its formatting.
      for (TElement* e = paras[1]->NextElement(); e && e->IsDescendantOf(paras[1]); e = e->NextElement())
        if (e->IsTextNode())
          for (char16_t c : e->Content) {
            // The placeholder is not one of the original letters, so no format is expected of it.
            if (c == u'\u00A0') continue;
            // Checked in both directions: b to f must be inside a b element, and g must not be.
            // The italic check does the same for d and e.
            EXPECT_EQ(e->FindAncestor(u"b") != nullptr, c >= u'b' && c <= u'f') << Body();
            EXPECT_EQ(e->FindAncestor(u"i") != nullptr, c == u'd' || c == u'e') << Body();
          }
      EXPECT_EQ(Editor.GetCaretElement() && Editor.GetCaretElement()->IsDescendantOf(paras[1]), true) << Body();
      // Enter has to be one undo step, since a single Undo must give back the starting HTML. The
      // next position is then tried on that restored document.
      Editor.Undo();
      EXPECT_EQ(Body(), before);
      Editor.GetRedoStack().Clear();
    }
  }
}

// A child the content model refuses for the joined block is kept beside
// it, never dropped with the block.
TEST_F(SessionTest, JoinKeepsRefusedChildren) {
  // Refuses an i element directly in a p, which is just what joining the two paragraphs would
  // create. The text d moves into the first paragraph, and the i element is left standing after
  // it.
  Editor.ContentModel = [](TElement* Parent, WStringView Tag) { return !(Parent->Tag == u"p" && Tag == u"i"); };
  Start("<p>ab|</p><p><i>c</i>d</p>");
  Editor.KeyDown(ekDelete, 0, false);
  EXPECT_EQ(Body(), "<p>abd</p><i>c</i>");
  // Undo brings the i element back inside its paragraph although the model still refuses it there.
  Editor.Undo();
  EXPECT_EQ(Body(), "<p>ab</p><p><i>c</i>d</p>");
  Editor.ContentModel = nullptr;
}

TEST_F(SessionTest, ReadOnlyStillNavigatesAndZooms) {
  Start("<p>a|b</p>");
  Editor.SetReadOnly(true);
  std::vector<std::string> states;
  // The keys before the last would type, delete, split, format or set the direction, and none may
  // touch the body. Right still moves the caret from index 2 to 3.
  Run("x{BS}{Del}{Enter}{C-B}{C-S-RShift}{Right}", states);
  EXPECT_EQ(Body(), "<p>ab</p>");
  EXPECT_EQ(Caret(), "ab:3");
  // Zooming works in a read-only editor and has a floor: the first press takes 15 to 10, the
  // second leaves 10, and the key still counts as handled.
  Editor.Zoom = 15;
  EXPECT_TRUE(Editor.KeyDown(ekNumSubtract, HtShift::ssCtrl, false));
  EXPECT_EQ(Editor.Zoom, 10);
  EXPECT_TRUE(Editor.KeyDown(ekNumSubtract, HtShift::ssCtrl, false));
  EXPECT_EQ(Editor.Zoom, 10);
}

TEST_F(SessionTest, ShortcutTableRows) {
  // AltGr brings Ctrl and Alt along: no Ctrl+Alt row matches, and no Ctrl row.
  EXPECT_EQ(FindKeyAction('R', HtShift::ssCtrl | HtShift::ssAlt, false), THtKeyAction::kaRegistered);
  EXPECT_EQ(FindKeyAction('R', HtShift::ssCtrl, false), THtKeyAction::kaAlignRight);
  // With no action found for AltGr, the key is left to type its character, which the session
  // "AltGr is not Ctrl+Alt" relies on.
  EXPECT_EQ(FindKeyAction('R', HtShift::ssCtrl | HtShift::ssAlt, true), THtKeyAction::kaNone);
  EXPECT_EQ(FindKeyAction('3', HtShift::ssCtrl | HtShift::ssAlt, false), THtKeyAction::kaHeading3);
  EXPECT_EQ(FindKeyAction('2', HtShift::ssCtrl, false), THtKeyAction::kaLineHeight200);
  // Shift makes this a different shortcut from Ctrl with the same key, which zooms out.
  EXPECT_EQ(FindKeyAction(ekNumSubtract, HtShift::ssCtrl | HtShift::ssShift, false), THtKeyAction::kaEnDash);
  EXPECT_EQ(FindKeyAction(ekEnd, HtShift::ssAlt, false), THtKeyAction::kaRowEnd);
  // Adding Ctrl to Alt+End must pick the row for both modifiers, not fall back to the one for Alt
  // alone.
  EXPECT_EQ(FindKeyAction(ekEnd, HtShift::ssAlt | HtShift::ssCtrl, false), THtKeyAction::kaDocumentEnd);
  EXPECT_EQ(FindKeyAction('A', HtShift::ssCtrl | HtShift::ssShift, false), THtKeyAction::kaTransformUpper);
  EXPECT_EQ(FindKeyAction(ekShiftKey, HtShift::ssCtrl | HtShift::ssShift, false), THtKeyAction::kaDirectionLtr);
  EXPECT_EQ(FindKeyAction(ekRightShiftKey, HtShift::ssCtrl | HtShift::ssShift, false), THtKeyAction::kaDirectionRtl);
  // Pressing Shift on its own must do nothing, or starting a capital letter would change the
  // paragraph's direction.
  EXPECT_EQ(FindKeyAction(ekShiftKey, HtShift::ssShift, false), THtKeyAction::kaNone);
  // Marks the action as an edit, in line with the read-only test, where the same key leaves the
  // body unchanged.
  EXPECT_TRUE(KeyActionNeedsEditing(THtKeyAction::kaDirectionRtl));
}

}  // namespace
}  // namespace ht::edittest
