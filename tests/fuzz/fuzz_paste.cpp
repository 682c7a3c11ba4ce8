// Fragment insertion on hostile markup: a small editable document (lists,
// a table, inline formatting, a pre block) gets an arbitrary HTML fragment
// inserted at a caret position chosen by the input, optionally cleaned as
// pasted "HTML Format" text first, with the block-join option and track
// changes chosen by the input. The tree must stay well formed (parent and
// sibling links, the caret inside the document), and one undo must give
// back the document byte for byte.
//
// Input: byte 0 the mode of fuzz_text.h (bit 1: clean first, bit 2: no
// block join, bit 3: track changes), byte 1 the caret stop, byte 2 the
// index in it, the rest the fragment.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

constexpr char16_t kStartBody[] =
    u"<p>ab <b>cd <i>ef</i></b> gh</p><ul><li>one</li><li>two <u>x</u></li></ul>"
    u"<table><tr><td>c1</td><td>c2</td></tr></table><h2>head</h2><pre>p r\ne</pre><p>end</p>";

void CheckTree(const THtNode* Root) {
  std::vector<const THtNode*> stack{Root};
  while (!stack.empty()) {
    const THtNode* node = stack.back();
    stack.pop_back();
    if (!node->Nodes) continue;
    const THtNode* prev = nullptr;
    for (const THtNode* child : *node->Nodes) {
      if (!child || child->Parent != node) abort();
      if (prev && prev->NextSibling != child) abort();
      prev = child;
      stack.push_back(child);
    }
    if (prev && prev->NextSibling) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > HT_FUZZ_MAX_INPUT) return 0;
  static const bool started = (HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}), true);
  (void)started;
  static const fuzz::TFuzzCanvasClass canvasClass;
  const uint8_t stop = data[1], index = data[2];
  uint8_t mode = data[0];
  std::vector<uint8_t> rest(data + 3, data + size);
  rest.insert(rest.begin(), data[0]);
  const WString fragment = fuzz::ReadFuzzText(rest.data(), rest.size(), mode);

  IHtEditorHost host;
  THtDocument doc(&canvasClass, true);
  doc.Parse(WString(u"<html><body>") + kStartBody + u"</body></html>");
  doc.UpdateStyles();
  doc.LayoutSize(400, 400);
  THtmlEditorCore editor(host);
  editor.CreateDocument(&doc);
  editor.MoveCaretToDocumentStart();
  if (mode & 4) editor.SetOptions(editor.GetOptions() | EditorOption(THtEditorOption::eoDisableBlockJoinOnPaste));
  editor.TrackChanges = mode & 8;
  editor.Author = "fuzz";
  editor.ChangeTimeText = [] { return std::string("t"); };
  // The caret at the chosen stop and index.
  TElement* e = editor.GetCaretElement();
  for (int i = 0; e && i < stop % 24; ++i)
    if (TElement* next = e->NextCaretElement()) e = next;
  if (e) {
    const int32_t last = e->IsTextNode() ? int32_t(e->Content.size()) + 1 : 2;
    editor.SetCaret(e, 1 + index % last, true, false);
  }
  const WString before = doc.Body->GetOuterHTML();
  WString html = fragment;
  try {
    if (mode & 2) editor.CleanClipboardHTML(html);
    editor.InsertHTML(html);
  } catch (const EHtException&) {
    // Refusals raise; the document must still be whole.
  }
  CheckTree(&doc);
  if (TElement* c = editor.GetCaretElement(); c && !c->IsDescendantOf(&doc)) abort();
  if (editor.CanUndo()) {
    editor.Undo();
    CheckTree(&doc);
    if (doc.Body->GetOuterHTML() != before) {
      fprintf(stderr, "undo did not restore the document\n");
      abort();
    }
  }
  editor.CreateDocument(nullptr);
  return 0;
}
