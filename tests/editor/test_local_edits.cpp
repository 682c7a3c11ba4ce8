// Edits in a long document stay local: Enter keeps only the paragraph it
// splits for undo (not its parent, the whole body here), and undo and redo
// give back exactly the markup and caret of each step.
#include <gtest/gtest.h>

#include <string>

#include "editor/htmledit_keys.h"
#include "editor/htmledit_undo.h"
#include "editor_test_util.h"

namespace ht::edittest {
namespace {

using LocalEditTest = EditorTest;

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

}  // namespace
}  // namespace ht::edittest
