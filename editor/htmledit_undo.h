// Undo and redo of the editor: a snapshot (THtEditorState) is the HTML of
// the subtree an edit is about to change, with the caret and the selection
// as document character positions, so it survives the replacement of the
// element objects. The subtree is found again by its node index: the count
// of named nodes from the body in document order, which a serialise and
// re-parse round trip keeps (text nodes, whitespace among them, are not
// counted; implied elements are written out and read back).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

class TElement;
class THtDocument;
class THtmlEditorCore;

#define HT_UNDO_KIND(X) X(ukGeneral) X(ukTyping) X(ukDeleting) X(ukWordEnd)
HT_DEFINE_ENUM(THtUndoKind, uint8_t, HT_UNDO_KIND)

// Node indexes of one document: the named nodes passed from the body (0)
// in document order until a node; -1 stands for the document. The parent
// of the body counts as the body. Answered from the document's text-offset
// index (every element in document order), which counts its named entries
// too, so a snapshot costs no walk through the document.
class THtNodeIndexer {
 public:
  // -1 for the document, or a node not after the body.
  int32_t IndexOf(THtDocument& Document, TElement* Node);
  // The document for -1; null when the document is shorter.
  TElement* NodeAt(THtDocument& Document, int32_t Index);
};

class THtEditorState {
 public:
  // Takes the snapshot of Node (null: the document).
  THtEditorState(THtmlEditorCore& Editor, TElement* Node);
  // Takes the snapshot of the children First to Last (siblings, First not
  // after Last) of their parent: the edit changes nothing outside them, so
  // the children after Last are the same ones before and after it.
  THtEditorState(THtmlEditorCore& Editor, TElement* First, TElement* Last);

  THtUndoKind Kind = THtUndoKind::ukGeneral;
  int32_t CaretOffset = -1;
  int32_t SelStart = 0, SelEnd = 0;
  int32_t NodeIndex = -1;
  bool CaretAtStart = false;
  bool CellSelection = false;
  // A snapshot of some children of the node at NodeIndex (RangeFirst >= 0):
  // the children from RangeFirst up to those RangeTail children that end the
  // list, whose markup HTML is. Otherwise HTML is the node's own markup.
  int32_t RangeFirst = -1;
  int32_t RangeTail = 0;
  WString HTML;
  // The caret's text element of a typing or deleting step; borrowed, only
  // compared for coalescing, never followed.
  // Cleared when that element is destroyed.
  const TElement* TypingElement = nullptr;
  // The caret offset on the other side of the step: after the edit for an
  // undo state, before it for a redo state (-1: unknown). Restoring a state
  // gives it to the snapshot it records on the other stack, so that a
  // chain of undos and redos puts the caret back where each step left it.
  int32_t OtherCaretOffset = -1;
};

class THtEditorStateStack {
 public:
  // Undo: the stack Undo pops (its opposite is the redo stack).
  THtEditorStateStack(THtmlEditorCore& Editor, bool Undo) : Editor(Editor), IsUndo(Undo) {}

  // False when nothing was pushed (previewing, or typing coalesced).
  bool Push(TElement* Node, THtUndoKind Kind);
  // As Push, for the children First to Last of one parent (see the state's
  // constructor).
  bool PushRange(TElement* First, TElement* Last, THtUndoKind Kind);
  void Pop(bool Invalidate);
  void DiscardTop();
  // Typing of Kind that goes on in the text element of the last state, as
  // the caret stands: it adds no state of its own.
  bool Coalesces(THtUndoKind Kind) const;
  void Clear() { States.clear(); }
  int32_t GetCount() const { return int32_t(States.size()); }
  // Characters of markup written for this stack's snapshots and for its
  // restores (the snapshot a restore records on the other stack, the
  // children it compares): a restore writes what it replaces once.
  int64_t GetMarkupWritten() const { return MarkupWritten; }
  const THtEditorState& GetState(int32_t I) const { return *States[size_t(I)]; }
  // Puts State back into the document; SaveOpposite first records the
  // current state of the same subtree on the other stack.
  void RestoreState(THtEditorState& State, bool SaveOpposite);
  // The caret offset after the edit of the top state.
  void SetTopOtherCaret(int32_t Offset) {
    if (!States.empty()) States.back()->OtherCaretOffset = Offset;
  }
  // The first state pushed after After (the bottom one when After is null)
  // restores the caret at Offset: where it stood before the step that
  // pushed it. Nothing when no state was pushed after After.
  void SetCaretAfter(const THtEditorState* After, int32_t Offset, bool AtStart) {
    size_t i = 0;
    if (After) {
      while (i < States.size() && States[i].get() != After) ++i;
      if (i == States.size()) return;
      ++i;
    }
    if (i >= States.size()) return;
    States[i]->CaretOffset = Offset;
    States[i]->CaretAtStart = AtStart;
  }
  // The top state becomes a typing step in Element, so that the typing
  // that follows in Element joins it.
  void RetagTop(THtUndoKind Kind, const TElement* Element) {
    if (States.empty()) return;
    States.back()->Kind = Kind;
    States.back()->TypingElement = Element;
  }
  // Element is being destroyed: no state keeps it as its typing element.
  void ForgetElement(const TElement* Element) {
    for (auto& s : States)
      if (s->TypingElement == Element) s->TypingElement = nullptr;
  }

 private:
  void Append(std::unique_ptr<THtEditorState> State);
  // Puts the children of a range snapshot back in place of those now there.
  void RestoreRange(TElement& Parent, THtEditorState& State, bool SaveOpposite);
  THtmlEditorCore& Editor;
  bool IsUndo;
  int64_t MarkupWritten = 0;
  std::vector<std::unique_ptr<THtEditorState>> States;  // oldest first
};

}  // namespace ht
