// Random paragraph and list commands over a document of paragraphs,
// quotes, nested lists and a table, with random carets and selections,
// from a fixed seed. After every command the tree's links are whole; a
// change undoes to the byte-identical HTML before it and redoes to the
// HTML after it (so every snapshot covered what the command changed), and
// the result reads back unchanged (no block ends up inside a paragraph) and
// holds no empty list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "editor_test_util.h"

namespace ht::edittest {
namespace {

using ParagraphRandomTest = EditorTest;

void CheckLinks(THtNode* N) {
  for (int32_t i = 0, n = N->GetCount(); i < n; ++i) {
    THtNode* c = N->GetChild(i);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetParent(), N);
    if (TElement* e = TElement::From(c)) {
      ASSERT_FALSE(e->HasFlag(nfDying));
    }
    CheckLinks(c);
  }
}

constexpr const char* kStart =
    "<h1>Title</h1><p>one</p><p align=right>two</p><blockquote>q1<p>q2</p></blockquote>"
    "<ul><li>a</li><li>b<ol><li>b1</li><li>b2</li></ol></li><li>c</li><li><p>d</p></li></ul>"
    "<div>e<p>f</p>g</div><table><tr><td>h</td><td><ul><li>i</li></ul></td></tr></table>"
    "<ol><li>j</li></ol><p>k</p>";

TEST_F(ParagraphRandomTest, CommandsUndoExactly) {
  Load(kStart, 600, 400);
  // HT_PARA_RANDOM_SEED tries another sequence.
  const char* seed = std::getenv("HT_PARA_RANDOM_SEED");
  std::mt19937 rng(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 5412u);
  auto pick = [&](int32_t N) { return int32_t(rng() % uint32_t(N)); };
  for (int32_t step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    std::vector<TTextElement*> texts;
    for (TElement* x = Doc->NextElement(); x; x = x->NextElement())
      if (auto* t = dynamic_cast<TTextElement*>(x); t && !t->LineBlocks.empty() && !t->IsLineBreak())
        texts.push_back(t);
    ASSERT_FALSE(texts.empty());
    TTextElement* a = texts[size_t(pick(int32_t(texts.size())))];
    const int32_t ai = 1 + pick(int32_t(a->Content.size()) + 1);
    Editor.SetCaret(a, ai, true, false);
    if (pick(3) == 0) {
      // A selection to a later text.
      size_t from = 0;
      while (texts[from] != a) ++from;
      TTextElement* b = texts[from + size_t(pick(int32_t(std::min<size_t>(texts.size() - from, 6))))];
      const int32_t bi = b == a ? std::min<int32_t>(ai + 1, int32_t(a->Content.size()) + 1)
                                : 1 + pick(int32_t(b->Content.size()) + 1);
      Editor.SetCaret(b, bi, true, false);
      Doc->Selection.SetStart(a, ai);
      Doc->Selection.SetEnd(b, bi);
    }
    const std::string before = WideToUtf8(Doc->Body->GetInnerHTML());
    Editor.GetUndoStack().Clear();
    Editor.GetRedoStack().Clear();
    const int32_t undos = 0;
    std::string what;
    switch (pick(12)) {
      case 0: what = "indent", Editor.IncreaseIndent(); break;
      case 1: what = "outdent", Editor.DecreaseIndent(); break;
      case 2: what = "align", Editor.SetParagraphAlign(pick(2) ? u"center" : u"left"); break;
      case 3: what = "line height", Editor.SetLineHeight(u"150%"); break;
      case 4: what = "heading", Editor.SetHeading(pick(3)); break;
      case 5: what = "pre", Editor.SetBlockTag(u"pre"); break;
      case 6: what = "list style", Editor.SetListStyle(pick(2) ? u"ul" : u"ol", pick(2) ? u"square" : u""); break;
      case 7: what = "make list", Editor.MakeList(pick(2) ? u"ul" : u"ol", nullptr); break;
      case 8:
      case 9: what = "remove list", Editor.RemoveList(); break;
      case 10: what = "valign", Editor.SetCellVerticalAlign(u"bottom"); break;
      default: what = "outdent twice", Editor.DecreaseIndent(), Editor.DecreaseIndent(); break;
    }
    SCOPED_TRACE(what + " on " + before);
    CheckLinks(Doc.get());
    if (HasFatalFailure()) return;
    if (TElement* c = Editor.GetCaretElement()) {
      ASSERT_TRUE(c->IsDescendantOf(Doc.get()));
    }
    const std::string after = WideToUtf8(Doc->Body->GetInnerHTML());
    const int32_t steps = Editor.GetUndoStack().GetCount() - undos;
    if (after == before) continue;
    // No command leaves an empty list behind.
    for (TElement* x = Doc->NextElement(); x; x = x->NextElement())
      if (!x->IsTextNode() && (x->Tag == u"ul" || x->Tag == u"ol")) {
        EXPECT_GT(x->CountChildTags(u"li"), 0) << "an empty list is left";
      }
    ASSERT_GE(steps, 1) << "a change without an undo step";
    for (int32_t i = 0; i < steps; ++i) Editor.Undo();
    EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerHTML()), before) << "undo";
    for (int32_t i = 0; i < steps; ++i) Editor.Redo();
    EXPECT_EQ(WideToUtf8(Doc->Body->GetInnerHTML()), after) << "redo";
    THtDocument check(&TFixedCanvasClass::Get(), true);
    check.Parse(Utf8ToWide("<html><body>" + after + "</body></html>"));
    EXPECT_EQ(WideToUtf8(check.Body->GetInnerHTML()), after) << "round trip";
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace ht::edittest
