// A random editing session over the benchmark page: typing, Enter,
// Backspace, Delete, Tab, selections, undo and redo, the insertion
// primitives and caret moves and jumps, from a fixed seed. After every
// step the tree's links are whole, the caret stands in the document at a
// valid index, and undo and redo keep working; the sanitizers watch for
// any read of a freed node. CI runs a short session over the page's first
// part; HT_EDITOR_RANDOM_STEPS asks for that many steps over the whole
// page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "editor/htmledit_keys.h"
#include "editor_test_util.h"
#include "render/htmldraw_mouse.h"

namespace ht::edittest {
namespace {

using RandomSessionTest = EditorTest;

// Parent links agree with the child lists; no node is dying.
void CheckTree(THtNode* N, int& Count) {
  ++Count;
  for (int32_t i = 0, n = N->GetCount(); i < n; ++i) {
    THtNode* c = N->GetChild(i);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetParent(), N);
    if (TElement* e = TElement::From(c)) {
      ASSERT_FALSE(e->HasFlag(nfDying));
    }
    CheckTree(c, Count);
  }
}

TEST_F(RandomSessionTest, BenchmarkPageStaysWellFormed) {
  std::ifstream in(HT_TEST_DATA_DIR "/../../bench/data/page.html", std::ios::binary);
  ASSERT_TRUE(in) << "bench/data/page.html";
  std::stringstream ss;
  ss << in.rdbuf();
  std::string page = ss.str();
  // The body's content only (the loader adds its own head).
  const size_t b = page.find("<body");
  const size_t e = page.rfind("</body>");
  if (b != std::string::npos && e != std::string::npos) page = page.substr(page.find('>', b) + 1, e - page.find('>', b) - 1);
  int32_t steps = 600;
  if (const char* env = std::getenv("HT_EDITOR_RANDOM_STEPS")) {
    steps = std::max(1, std::atoi(env));
  } else {
    // In CI the first part of the page (every edit lays the document out
    // again under the sanitizers): cut at a tag, the parser closes the rest.
    const size_t cut = page.find('<', std::min(page.size(), size_t(9000)));
    if (cut != std::string::npos) page.resize(cut);
  }
  Load(page, 800, 600);
  std::mt19937 rng(20261214);
  auto pick = [&](int32_t N) { return int32_t(rng() % uint32_t(N)); };
  const char16_t typed[] = {u'a', u'b', u'x', u' ', u',', u'.', u'!', u'\u00A0', u'\u00E9'};
  for (int32_t step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int32_t r = pick(100);
    Host.Shift = 0;
    if (r < 35) {
      Editor.CharKey(typed[pick(int32_t(std::size(typed)))], 0, false);
    } else if (r < 37) {
      Editor.CharKey(0xD83D, 0, false);
      Editor.CharKey(0xDE00, 0, false);
    } else if (r < 44) {
      Editor.CharKey(13, pick(4) == 0 ? HtShift::ssShift : 0, false);
    } else if (r < 54) {
      Editor.CharKey(8, 0, false);
    } else if (r < 63) {
      Editor.KeyDown(ekDelete, 0, false);
    } else if (r < 65) {
      Editor.CharKey(9, 0, false);
    } else if (r < 75) {
      const int32_t keys[] = {ekLeft, ekRight, ekUp, ekDown, ekHome, ekEnd};
      Editor.KeyDown(keys[pick(6)], pick(5) == 0 ? HtShift::ssCtrl : 0, false);
    } else if (r < 80) {
      Host.Shift = HtShift::ssShift;
      Editor.KeyDown(pick(2) ? ekRight : ekDown, HtShift::ssShift, false);
      Host.Shift = 0;
    } else if (r < 84) {
      Editor.KeyDown('Z', HtShift::ssCtrl, false);
    } else if (r < 86) {
      Editor.Redo();
    } else if (r < 88) {
      Editor.KeyDown('B', HtShift::ssCtrl, false);
    } else if (r < 89) {
      Editor.TrackChanges = !Editor.TrackChanges;
    } else if (r < 91) {
      // The insertion primitives.
      switch (pick(6)) {
        case 0: Editor.InsertHorizontalRule(); break;
        case 1: Editor.InsertImage("x.png", 8, 8, pick(2) ? "" : "left"); break;
        case 2: Editor.InsertTable(1 + pick(3), pick(3), pick(2), u"&nbsp;", u"border=\"1\""); break;
        case 3: Editor.InsertFootnote("note"); break;
        case 4: Editor.SetBlockDirection(pick(2) != 0); break;
        default: Editor.InsertImageData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("abc"), 3), "", "png", ""); break;
      }
    } else {
      // A jump to a random text.
      std::vector<TTextElement*> texts;
      for (TElement* x = Doc->NextElement(); x; x = x->NextElement())
        if (auto* t = dynamic_cast<TTextElement*>(x); t && !t->LineBlocks.empty()) texts.push_back(t);
      if (!texts.empty()) {
        TTextElement* t = texts[size_t(pick(int32_t(texts.size())))];
        Editor.SetCaret(t, 1 + pick(int32_t(t->Content.size()) + 1), true, false);
      }
    }
    int count = 0;
    CheckTree(Doc.get(), count);
    if (HasFatalFailure()) return;
    ASSERT_NE(Doc->Body, nullptr);
    if (TElement* c = Editor.GetCaretElement()) {
      ASSERT_TRUE(c->IsDescendantOf(Doc.get()));
      if (c->IsTextNode()) {
        ASSERT_GE(Editor.GetCaretIndex(), 0);
        ASSERT_LE(Editor.GetCaretIndex(), int32_t(c->Content.size()) + 2);
      }
    }
    if (TElement* a = Editor.GetAnchorElement()) {
      ASSERT_TRUE(a->IsDescendantOf(Doc.get()));
    }
  }
  // Everything undoes without a fault.
  while (Editor.CanUndo()) Editor.Undo();
  int count = 0;
  CheckTree(Doc.get(), count);
}

}  // namespace
}  // namespace ht::edittest
