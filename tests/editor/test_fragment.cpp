// HTML fragment insertion at the caret: text, inline nodes and blocks into
// paragraphs, lists and tables, the join of the first block, the options
// and track changes; every insertion is one undo step that restores the
// document byte for byte.
#include <gtest/gtest.h>

#include "editor/htmledit_fragment.h"
#include "markup/htmlpars_node.h"
#include "paste_test_util.h"

namespace ht::edittest {
namespace {

using enum THtEditorOption;

struct TInsertCase {
  const char* Name;
  const char* Start;     // body; "|" marks the caret
  const char* Fragment;  // inserted HTML
  const char* Html;      // expected body
  const char* Caret;     // expected caret ("" to skip)
  THtEditorOptions Options = 0;
  bool Track = false;
};

const TInsertCase kInsertCases[] = {
    {"text", "<p>ab|cd</p>", "xy", "<p>abxycd</p>", "abxycd:5"},
    // The writer escapes characters beyond the BMP; the text keeps them.
    {"text outside the 8-bit code page", "<p>a|b</p>", "\xD0\xB6\xF0\x9F\x98\x80", "<p>a\xD0\xB6&#x01F600;b</p>",
     "a\xD0\xB6\xF0\x9F\x98\x80" "b:5"},
    {"inline element", "<p>ab|cd</p>", "<i>xy</i>", "<p>ab<i>xy</i>cd</p>", "xy:3"},
    {"bare b inside b gives its text", "<p><b>ab|cd</b></p>", "<b>xy</b>", "<p><b>abxycd</b></p>", "xy:3"},
    {"b with a class stays", "<p><b>ab|cd</b></p>", "<b class=\"k\">xy</b>", "<p><b>ab<b class=\"k\">xy</b>cd</b></p>",
     "xy:3"},
    {"one paragraph joins the text before the caret", "<p>ab|cd</p>", "<p>word</p>", "<p>abword</p><p>cd</p>", "cd:1"},
    {"one paragraph kept apart without block join", "<p>ab|cd</p>", "<p>word</p>", "<p>ab</p><p>word</p><p>cd</p>", "",
     EditorOption(eoDisableBlockJoinOnPaste)},
    {"two paragraphs into a paragraph", "<p>ab|cd</p>", "<p>x</p><p>y</p>", "<p>abx</p><p>y</p><p>cd</p>", "cd:1"},
    {"two paragraphs at the start of a line", "<p>|abcd</p>", "<p>x</p><p>y</p>", "<p>x</p><p>y</p><p>abcd</p>", ""},
    {"heading into a paragraph", "<p>ab|cd</p>", "<h1>T</h1>", "<p>ab</p><h1>T</h1><p>cd</p>", ""},
    {"table into a paragraph", "<p>ab|cd</p>", "<table><tbody><tr><td>x</td></tr></tbody></table>",
     "<p>ab</p><table><tbody><tr><td>x</td></tr></tbody></table><p>cd</p>", ""},
    {"paragraph into a table cell goes inline", "<table><tbody><tr><td>a|b</td></tr></tbody></table>", "<p>x</p>",
     "<table><tbody><tr><td>a<p>x</p>b</td></tr></tbody></table>", ""},
    {"table row into a table cell", "<table><tbody><tr><td>a|b</td></tr></tbody></table>",
     "<table><tbody><tr><td>x</td></tr></tbody></table>",
     "<table><tbody><tr><td>a<table><tbody><tr><td>x</td></tr></tbody></table>b</td></tr></tbody></table>", ""},
    {"list items outside a list make one list", "<p>a|b</p>", "<li>x</li>\n<li>y</li>",
     "<p>a</p><ul><li>x</li>\n<li>y</li></ul><p>b</p>", ""},
    {"list items into a list item", "<ul><li>a|b</li></ul>", "<li>x</li><li>y</li>",
     "<ul><li>ax</li><li>y</li><li>b</li></ul>", "b:1"},
    // A copied list comes with its tags: in a list its items go in as
    // items, elsewhere it stays one list.
    {"a list into a list item gives its items", "<ul><li>ab|</li><li>c</li></ul>", "<ol><li>x</li><li>y</li></ol>",
     "<ul><li>abx</li><li>y</li><li>c</li></ul>", ""},
    {"a list outside a list stays one list", "<p>a|b</p>", "<ol><li>x</li><li>y</li></ol>",
     "<p>a</p><ol><li>x</li><li>y</li></ol><p>b</p>", ""},
    {"paragraphs into a list become items", "<ul><li>ab|</li></ul>", "<p>x</p><p>y</p>",
     "<ul><li>ab</li><li>x</li><li>y</li></ul>", ""},
    // A paragraph holds no block: a div around paragraphs splits it too.
    {"a div of paragraphs into a paragraph", "<p>ab|cd</p>", "<div><p>x</p><p>y</p></div>",
     "<p>ab</p><div><p>x</p><p>y</p></div><p>cd</p>", ""},
    {"text around blocks", "<p>ab|cd</p>", "x<p>y</p>z", "<p>abx</p><p>y</p><p>zcd</p>", ""},
    // The no-break space that holds an empty paragraph open gives way, with
    // the caret before it or after it.
    {"inline element into an empty paragraph", "<p>a</p><p>|&nbsp;</p>", "<b>Bold paste</b>",
     "<p>a</p><p><b>Bold paste</b></p>", "Bold paste:11"},
    {"inline element after an empty paragraph's space", "<p>a</p><p>&nbsp;|</p>", "<b>Bold paste</b>",
     "<p>a</p><p><b>Bold paste</b></p>", "Bold paste:11"},
    {"inline element into an empty list item", "<ul><li>a</li><li>|&nbsp;</li></ul>", "<i>x</i>",
     "<ul><li>a</li><li><i>x</i></li></ul>", "x:2"},
    {"tracked inline insertion", "<p>a|b</p>", "<i>x</i>",
     "<p>a<span class=\"_added\" title=\"&lt;b&gt;Ann&lt;/b&gt; now\"><i>x</i></span>b</p>", "", 0, true},
    {"tracked text", "<p>a|b</p>", "xy",
     "<p>a<span class=\"_added\" title=\"&lt;b&gt;Ann&lt;/b&gt; now\">xy</span>b</p>", "xy:3", 0, true},
};

class FragmentInsertTest : public PasteTest, public ::testing::WithParamInterface<TInsertCase> {};

TEST_P(FragmentInsertTest, InsertsAndUndoesInOneStep) {
  const TInsertCase& c = GetParam();
  Start(c.Start, c.Options);
  Editor.TrackChanges = c.Track;
  Editor.Author = "Ann";
  Editor.ChangeTimeText = [] { return std::string("now"); };
  const std::string before = Body();
  const int32_t undoDepth = Editor.GetUndoStack().GetCount();
  Editor.InsertHTML(Utf8ToWide(c.Fragment));
  EXPECT_EQ(Body(), c.Html);
  if (*c.Caret) {
    EXPECT_EQ(Caret(), c.Caret);
  }
  EXPECT_EQ(Editor.GetUndoStack().GetCount(), undoDepth + 1);
  EXPECT_TRUE(Editor.GetModified());
  ExpectOneUndoStep(before, c.Html);
}

INSTANTIATE_TEST_SUITE_P(Fragments, FragmentInsertTest, ::testing::ValuesIn(kInsertCases),
                         [](const ::testing::TestParamInfo<TInsertCase>& I) {
                           std::string n;
                           for (const char* p = I.param.Name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST_F(PasteTest, EmptyDocumentTakesTheFragmentWhole) {
  Start("");
  TElement* r = Editor.InsertHTML(u"<p>x</p><p>y</p>");
  EXPECT_EQ(r, Doc->Body);
  EXPECT_EQ(Body(), "<p>x</p><p>y</p>");
  ExpectOneUndoStep("", "<p>x</p><p>y</p>");
}

TEST_F(PasteTest, SelectionIsReplacedInOneStep) {
  Start("<p>abcd</p>");
  TTextElement* t = static_cast<TTextElement*>(Doc->Body->GetChildElement(0)->GetChildElement(0));
  Editor.SetCaret(t, 2, true, false);
  Host.Shift = HtShift::ssShift;
  Editor.MoveCaretRight();
  Editor.MoveCaretRight();
  Host.Shift = 0;
  ASSERT_TRUE(Editor.HasSelection());
  Editor.InsertHTML(u"<b>X</b>");
  EXPECT_EQ(Body(), "<p>a<b>X</b>d</p>");
  EXPECT_FALSE(Editor.HasSelection());
  ExpectOneUndoStep("<p>abcd</p>", "<p>a<b>X</b>d</p>");
}

// An element the content model refuses is unwrapped as it goes in: the
// element InsertHTML hands back is the first node that stayed, in the
// document (not the refused one, which is gone).
TEST_F(PasteTest, ResultIsTheFirstNodeLeftAfterRefusedTagsAreUnwrapped) {
  struct TCase {
    const char* Fragment;
    const char* Body;
    const char* Result;  // tag, or the text of a text node
  };
  const TCase cases[] = {
      {"<font>x</font>", "<p>axb</p>", "x"},
      {"<font><b>x</b></font>y", "<p>a<b>x</b>yb</p>", "b"},
      {"<font>x</font><p>y</p>", "<p>ax</p><p>y</p><p>b</p>", "x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fragment);
    Start("<p>a|b</p>");
    Editor.ContentModel = [](TElement*, WStringView Tag) { return Tag != u"font"; };
    TElement* r = Editor.InsertHTML(Utf8ToWide(c.Fragment));
    Editor.ContentModel = nullptr;
    EXPECT_EQ(Body(), c.Body);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->IsDescendantOf(Doc->Body));
    EXPECT_EQ(WideToUtf8(WString(r->IsTextNode() ? WStringView(r->Content) : WStringView(r->Tag))), c.Result);
  }
}

TEST_F(PasteTest, RefusedWhereTheCaretCannotEdit) {
  Start("<p contenteditable=\"false\">a|b</p>");
  EXPECT_EQ(Editor.InsertHTML(u"<b>x</b>"), nullptr);
  EXPECT_EQ(Body(), "<p contenteditable=\"false\">ab</p>");
  EXPECT_FALSE(Editor.CanUndo());
  Editor.CreateDocument(nullptr);
  EXPECT_THROW(Editor.InsertHTML(u"x"), EHtmlEditorException);
}

TEST_F(PasteTest, AnalyzerClassifiesFragments) {
  THtmlAnalyzer one(u"<p>a</p>\r\n ");
  EXPECT_EQ(WStringView(one.Node()->Tag), u"p");
  EXPECT_TRUE(one.IsSingleBlock());
  EXPECT_TRUE(one.HasBlocks());
  THtmlAnalyzer text(u"plain &amp; simple");
  EXPECT_TRUE(text.IsTextOnly());
  EXPECT_EQ(text.PlainText(), u"plain & simple");
  THtmlAnalyzer mixed(u"a<b>b</b><div>c</div>d");
  EXPECT_FALSE(mixed.IsSingleBlock());
  EXPECT_EQ(mixed.GetLeadingText(), u"a");
  EXPECT_EQ(mixed.GetTrailingText(), u"d");
  THtmlAnalyzer inlineOnly(u"<span>a<i>b</i></span>");
  EXPECT_FALSE(inlineOnly.HasBlocks());
}

}  // namespace
}  // namespace ht::edittest
