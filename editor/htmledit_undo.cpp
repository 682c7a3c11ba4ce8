// Undo and redo: snapshots of the subtree an edit changes, two bounded
// stacks, and the restore that puts a snapshot back and places the caret
// by its document text offset.
#include "editor/htmledit_undo.h"

#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

TElement* BodyOf(THtDocument& D) { return D.Body; }

// A node that counts in node indexes: every node with a tag name (text
// nodes, whitespace among them, have none).
bool IsNamed(TElement* N) {
  if (N->Tag.empty()) return false;
  return !N->IsTextNode() || N->HasFlag(nfLineBreak);
}

}  // namespace

void THtNodeIndexer::Ensure(THtDocument& Document) {
  TTextOffsetIndex& index = Document.TextOffsets;
  index.Ensure();
  if (Doc == &Document && Builds == index.Builds && int32_t(NamedPrefix.size()) == index.Count()) return;
  Doc = &Document;
  Builds = index.Builds;
  const int32_t n = index.Count();
  NamedPrefix.resize(size_t(n));
  int32_t named = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (IsNamed(index.ElementAt(i))) ++named;
    NamedPrefix[size_t(i)] = named;
  }
}

int32_t THtNodeIndexer::IndexOf(THtDocument& Document, TElement* Node) {
  TElement* body = BodyOf(Document);
  if (!Node || Node == &Document || !body) return -1;
  if (Node == body->GetParentElement()) Node = body;
  if (Node == body) return 0;
  if (!IsNamed(Node)) return -1;
  TTextOffsetIndex& index = Document.TextOffsets;
  const int32_t b = index.IndexOf(body);
  const int32_t i = index.IndexOf(Node);
  Ensure(Document);
  if (b < 0 || i <= b || size_t(i) >= NamedPrefix.size()) return -1;
  return NamedPrefix[size_t(i)] - NamedPrefix[size_t(b)];
}

TElement* THtNodeIndexer::NodeAt(THtDocument& Document, int32_t Index) {
  if (Index < 0) return &Document;
  TElement* body = BodyOf(Document);
  if (!body) return nullptr;
  if (Index == 0) return body;
  TTextOffsetIndex& index = Document.TextOffsets;
  const int32_t b = index.IndexOf(body);
  Ensure(Document);
  if (b < 0) return nullptr;
  const int32_t target = NamedPrefix[size_t(b)] + Index;
  // The first entry whose prefix reaches the target is that named node.
  auto it = std::lower_bound(NamedPrefix.begin() + b, NamedPrefix.end(), target);
  if (it == NamedPrefix.end()) return nullptr;
  return index.ElementAt(int32_t(it - NamedPrefix.begin()));
}

// ---- Snapshots -------------------------------------------------------------------------

THtEditorState::THtEditorState(THtmlEditorCore& Editor, TElement* Node) {
  THtDocument& doc = *Editor.GetDocument();
  CaretOffset = Editor.GetCaretTextOffset();
  if (TTextElement* t = Editor.CaretTextElement()) CaretAtStart = t->GetFirstCaretIndex() >= Editor.GetCaretIndex();
  const TDocSelection& sel = doc.Selection;
  if (!sel.IsEmpty()) {
    SelStart = sel.GetStartPos();
    SelEnd = sel.GetEndPos();
  }
  CellSelection = sel.CellMode;
  NodeIndex = Editor.NodeIndexer.IndexOf(doc, Node);
  if (NodeIndex < 0) {
    HTML = doc.GetInnerHTML();
  } else {
    TElement* node = Editor.NodeIndexer.NodeAt(doc, NodeIndex);
    HTML = node ? node->GetOuterHTML() : WString();
  }
}

// ---- Stacks ----------------------------------------------------------------------------

void THtEditorStateStack::Append(std::unique_ptr<THtEditorState> State) {
  States.push_back(std::move(State));
  while (int32_t(States.size()) > THtmlEditorCore::kUndoDepth) States.erase(States.begin());
}

bool THtEditorStateStack::Push(TElement* Node, THtUndoKind Kind) {
  if (Editor.Previewing || !Editor.GetDocument()) return false;
  THtDocument& doc = *Editor.GetDocument();
  // A change inside a table row or row group concerns the whole table.
  if (Node && (Node->Tag == u"tr" || Node->Tag == u"tbody" || Node->Tag == u"thead" || Node->Tag == u"tfoot"))
    for (TElement* a = Node->GetParentElement(); a; a = a->GetParentElement())
      if (a->Tag == u"table") {
        Node = a;
        break;
      }
  if (Node == &doc) Node = nullptr;
  TTextElement* typing = Editor.CaretTextElement();
  // Typing coalesces while it stays in the same text element; deleting
  // never does.
  if (Kind == THtUndoKind::ukTyping && !States.empty()) {
    const THtEditorState& top = *States.back();
    if (top.Kind == THtUndoKind::ukTyping && typing && top.TypingElement == typing)
      return false;
  }
  auto state = std::make_unique<THtEditorState>(Editor, Node);
  state->Kind = Kind;
  if (Kind == THtUndoKind::ukTyping || Kind == THtUndoKind::ukDeleting) state->TypingElement = typing;
  Append(std::move(state));
  return true;
}

void THtEditorStateStack::Pop(bool Invalidate) {
  if (States.empty()) throw EHtmlEditorException("Pop from empty editor state stack");
  std::unique_ptr<THtEditorState> state = std::move(States.back());
  States.pop_back();
  RestoreState(*state, true);
  if (Invalidate) Editor.Host.Invalidate();
  Editor.SaveUndoState(nullptr, THtUndoKind::ukGeneral, false);
  Editor.LockCaretUpdates();
  try {
    if (Editor.CaretElement) {
      const TPointF p = Editor.CaretPoint;
      const float sx = -Editor.Document->LayoutContext.ScrollX, sy = -Editor.Document->LayoutContext.ScrollY;
      Editor.Host.ScrollRectIntoView({p.X + sx, p.Y + sy, p.X + sx + 20, p.Y + sy + Editor.CaretHeight + 5});
      Editor.RefreshCaret();
    }
  } catch (...) {
    Editor.UnlockCaretUpdates();
    throw;
  }
  Editor.UnlockCaretUpdates();
}

void THtEditorStateStack::DiscardTop() {
  if (Editor.Previewing) return;
  if (States.empty()) throw EHtmlEditorException("Pop from empty editor state stack");
  States.pop_back();
}

void THtEditorStateStack::RestoreState(THtEditorState& State, bool SaveOpposite) {
  THtDocument* doc = Editor.GetDocument();
  if (!doc) return;
  THtEditorStateStack& other = IsUndo ? Editor.RedoStack : Editor.UndoStack;
  if (TElement* node = Editor.NodeIndexer.NodeAt(*doc, State.NodeIndex)) {
    if (SaveOpposite) {
      if (other.Push(node == doc ? nullptr : node, THtUndoKind::ukGeneral)) {
        THtEditorState& o = *other.States.back();
        if (State.OtherCaretOffset >= 0) o.CaretOffset = State.OtherCaretOffset;
        o.OtherCaretOffset = State.CaretOffset;
      }
    }
    Editor.CaretElement = nullptr;
    Editor.AnchorElement = nullptr;
    Editor.HighlightedBlock = nullptr;
    doc->Selection.Clear();
    if (node == doc)
      doc->SetInnerHTML(State.HTML);
    else
      node->SetOuterHTML(State.HTML);
    Editor.RelayoutDocument();
  }
  Editor.CaretAtSelectionStart = State.CaretAtStart;
  Editor.SetCaretTextOffset(State.CaretOffset);
  TDocSelection& sel = doc->Selection;
  if (State.SelStart != State.SelEnd || State.SelStart != 0) {
    sel.CellMode = State.CellSelection;
    sel.SetStartPos(State.SelStart);
    sel.SetEndPos(State.SelEnd);
  }
  if (IsUndo && State.Kind == THtUndoKind::ukWordEnd) Editor.KeepRestoredWord();
}

// ---- The editor's entry points --------------------------------------------------------------

bool THtmlEditorCore::SaveUndoState(TElement* Node, THtUndoKind Kind, bool ClearRedo) {
  const bool pushed = Node && UndoStack.Push(Node, Kind);
  if (ClearRedo) RedoStack.Clear();
  SetModified(true);
  return pushed;
}

void THtmlEditorCore::FinishUndoStep() { UndoStack.SetTopOtherCaret(GetCaretTextOffset()); }

// A restored state brings new elements and a caret among them: whoever
// follows the caret (the tag navigator, the combos, the tool bars) is told
// once the caret is back in place.
void THtmlEditorCore::Undo() {
  if (!CanUndo()) return;
  UndoStack.Pop(true);
  DoCaretMoved();
}

void THtmlEditorCore::Redo() {
  if (!CanRedo()) return;
  RedoStack.Pop(true);
  DoCaretMoved();
}

}  // namespace ht
