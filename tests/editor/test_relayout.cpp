// One block laid out again alone after its text changed: the same boxes
// and lines as a full layout gives, the blocks after it moved when its
// height changes, and a refusal where they may not simply move (the caller
// then lays the document out).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor_test_util.h"

namespace ht::edittest {
namespace {

using RelayoutTest = EditorTest;

std::vector<float> Geometry(THtDocument& Doc) {
  std::vector<float> g;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) {
    g.insert(g.end(), {e->BoxRect.Left, e->BoxRect.Top, e->BoxRect.Right, e->BoxRect.Bottom});
    for (const auto& b : e->LineBlocks) g.insert(g.end(), {b->X, b->Y, b->Width, b->Height, float(b->Start), float(b->Len)});
  }
  return g;
}

TEST_F(RelayoutTest, OneBlockMatchesAFullLayout) {
  Load("<div><p id=a>one <b>two</b> three</p><p>after</p></div>", 200);
  TElement* p = ById("a");
  auto* t = Text(0);
  t->SetTextKeepSpaces(u"one more ");
  ASSERT_TRUE(Doc->RelayoutBlock(p));
  const std::vector<float> partial = Geometry(*Doc);
  Editor.RelayoutDocument();
  EXPECT_EQ(partial, Geometry(*Doc));
}

TEST_F(RelayoutTest, AHeightChangeMovesWhatFollows) {
  // Also in a box whose minimum height its content passes (as a list
  // item's does). The plain page comes last: the typing below goes on in it.
  for (const char* html : {"<div style='min-height:10px'><p id=a>one two</p><p>after</p></div><p>last</p>",
                           "<div><p id=a>one two</p><p>after</p></div><p>last</p>"}) {
    SCOPED_TRACE(html);
    Load(html, 100);
    dynamic_cast<TTextElement*>(ById("a")->GetChildElement(0))->SetTextKeepSpaces(u"one two three four five six");
    float shift = 0;
    ASSERT_TRUE(Doc->RelayoutBlock(ById("a"), &shift));
    EXPECT_GT(shift, 0);
    const std::vector<float> grown = Geometry(*Doc);
    Editor.RelayoutDocument();
    EXPECT_EQ(grown, Geometry(*Doc));
  }
  // Typing that wraps to one more line moves the rest as a layout would.
  Editor.SetCaret(Text(0), 1, true, false);
  for (char16_t c : std::u16string(u"xxxxxxxxxxxx")) Editor.AddChar(c);
  const std::vector<float> typed = Geometry(*Doc);
  Editor.RelayoutDocument();
  EXPECT_EQ(typed, Geometry(*Doc));
}

// Where the blocks after a grown one do not simply move, the whole
// document is laid out.
TEST_F(RelayoutTest, AHeightChangeBesideOtherBoxesIsRefused) {
  const char* const cases[] = {
      "<p id=a>one two</p><p>after <span style='float:left'>float</span></p>",
      "<p id=a>one two</p><div><p style='position:absolute'>placed</p></div>",
      "<div style='height:300px'><p id=a>one two</p></div><p>after</p>",
      // (a minimum height the content reaches past after the change only)
      "<div style='min-height:300px'><p id=a>one two</p></div><p>after</p>",
      "<div style='overflow:hidden'><p id=a>one two</p></div><p>after</p>",
      "<p style='float:right'>float</p><p id=a>one two</p><p>after</p>",
  };
  for (const char* html : cases) {
    SCOPED_TRACE(html);
    Load(html, 100);
    TElement* p = ById("a");
    auto* t = dynamic_cast<TTextElement*>(p->GetChildElement(0));
    ASSERT_TRUE(t);
    t->SetTextKeepSpaces(u"one two three four five six");
    EXPECT_FALSE(Doc->RelayoutBlock(p));
  }
}

// A paragraph that grows as it is typed into asks for the view to be
// repainted from it down (what follows it moved); one that keeps its height
// for itself alone.
TEST_F(RelayoutTest, AGrownParagraphRepaintsWhatFollows) {
  Load("<p>first</p><p>one two</p><p>after</p>", 100, 300);
  Editor.SetCaret(Text(1), 1, true, false);
  Host.Rects.clear();
  Editor.AddChar(u'x');
  ASSERT_FALSE(Host.Rects.empty());
  EXPECT_LT(Host.Rects.back().Bottom, 100);
  Host.Rects.clear();
  for (char16_t c : std::u16string(u"xxxxxxxxxxxx")) Editor.AddChar(c);
  TElement* p = Text(1)->GetParentElement();
  const int32_t top = int32_t(p->GetRealTop() + p->BoxRect.Top);
  EXPECT_TRUE(std::any_of(Host.Rects.begin(), Host.Rects.end(),
                          [&](const TRect& R) { return R.Bottom >= 300 && R.Top <= top; }));
}

TEST_F(RelayoutTest, TypingKeepsTheLayoutOfAFullPass) {
  Load("<p>first paragraph</p><p id=a>some <i>text</i> here</p><ul><li>item</li></ul>", 300);
  Editor.SetCaret(Text(1), 3, true, false);
  for (char16_t c : std::u16string(u"typed words ")) Editor.AddChar(c);
  Editor.SetCaret(Text(4), 2, true, false);
  Editor.AddChar(u'z');
  const std::vector<float> typed = Geometry(*Doc);
  Editor.RelayoutDocument();
  EXPECT_EQ(typed, Geometry(*Doc));
}

// A table's bounds reach the editor's insert marks where the document
// shows them: a document laid out before the editor came, or whose marks
// are turned off or on, has the bounds a layout gives it then.
TEST_F(RelayoutTest, TableBoundsFollowTheMarksShownWithoutALayout) {
  Load("<p>before</p><table id=t border=1 cellpadding=2><tr><td>a</td><td>b</td></tr></table><p>after</p>");
  const auto bounds = [&] {
    const TFlow* f = ById("t")->GetFlow();
    return std::vector<float>{f->Bounds.Left, f->Bounds.Top, f->Bounds.Right, f->Bounds.Bottom};
  };
  // Laid out before the editor came, with the marks of its options.
  const THtEditorOptions marks = EditorOption(THtEditorOption::eoAddColMarks) | EditorOption(THtEditorOption::eoAddRowMarks);
  const THtEditorOptions options = Editor.GetOptions() | marks;
  ASSERT_EQ(Editor.GetOptions(), options);
  const std::vector<float> attached = bounds();
  EXPECT_LT(attached[0], 0);
  Editor.RelayoutDocument();
  EXPECT_EQ(attached, bounds());
  const struct {
    const char* Step;
    THtEditorOptions Options;
    bool ReadOnly;
    bool Reach;  // the bounds lie outside the box
  } steps[] = {
      {"marks off", options & ~marks, false, false},
      {"column marks", options & ~EditorOption(THtEditorOption::eoAddRowMarks), false, true},
      {"read-only", options, true, false},
      {"editable", options, false, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Step);
    Editor.SetOptions(s.Options);
    Editor.SetReadOnly(s.ReadOnly);
    const std::vector<float> now = bounds();
    EXPECT_EQ(now[0] < 0, s.Reach);
    Editor.RelayoutDocument();
    EXPECT_EQ(now, bounds());
  }
}

}  // namespace
}  // namespace ht::edittest
