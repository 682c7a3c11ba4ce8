// Undo and redo: snapshots of the subtree an edit changes, two bounded
// stacks, and the restore that puts a snapshot back and places the caret
// by its document text offset.
#include "editor/htmledit_undo.h"

#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "markup/htmlpars_writer.h"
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

int32_t THtNodeIndexer::IndexOf(THtDocument& Document, TElement* Node) {
  TElement* body = BodyOf(Document);
  if (!Node || Node == &Document || !body) return -1;
  if (Node == body->GetParentElement()) Node = body;
  if (Node == body) return 0;
  if (!IsNamed(Node)) return -1;
  TTextOffsetIndex& index = Document.TextOffsets;
  const int32_t b = index.IndexOf(body);
  const int32_t i = index.IndexOf(Node);
  if (b < 0 || i <= b) return -1;
  return index.NamedBefore(i + 1) - index.NamedBefore(b + 1);
}

TElement* THtNodeIndexer::NodeAt(THtDocument& Document, int32_t Index) {
  if (Index < 0) return &Document;
  TElement* body = BodyOf(Document);
  if (!body) return nullptr;
  if (Index == 0) return body;
  TTextOffsetIndex& index = Document.TextOffsets;
  const int32_t b = index.IndexOf(body);
  if (b < 0) return nullptr;
  // The named node Index places after the body.
  const int32_t at = index.NamedAt(index.NamedBefore(b + 1) + Index - 1);
  return at >= 0 ? index.ElementAt(at) : nullptr;
}

// ---- Snapshots -------------------------------------------------------------------------

namespace {

// A copy of State but for its markup (the copy's is empty).
THtEditorState WithoutMarkup(THtEditorState& State) {
  WString html = std::move(State.HTML);
  THtEditorState copy(State);
  State.HTML = std::move(html);
  return copy;
}

// The caret and the selection of a snapshot.
void TakeCaret(THtmlEditorCore& Editor, THtEditorState& State) {
  THtDocument& doc = *Editor.GetDocument();
  State.CaretOffset = Editor.GetCaretTextOffset();
  if (TTextElement* t = Editor.CaretTextElement())
    State.CaretAtStart = t->GetFirstCaretIndex() >= Editor.GetCaretIndex();
  const TDocSelection& sel = doc.Selection;
  if (!sel.IsEmpty()) {
    State.SelStart = sel.GetStartPos();
    State.SelEnd = sel.GetEndPos();
  }
  State.CellSelection = sel.CellMode;
}

// The markup of the children From to End (excluded) of Parent, and where
// the markup of each ends in it (Ends, when given).
WString ChildrenHTML(TElement& Parent, int32_t From, int32_t End, std::vector<size_t>* Ends = nullptr) {
  TFastString out(kHtmlWriterChunk);
  for (int32_t i = From; i < End; ++i) {
    if (auto* c = dynamic_cast<THtmlNode*>(Parent.GetChildNodes(i))) c->WriteHTML(out);
    if (Ends) Ends->push_back(size_t(out.GetLength()));
  }
  return out.AsText();
}

// Whether the snapshot Saved of Node (its outer markup) starts with the tag
// Node has now, with the same attributes, and ends with its end tag; Inner
// is then the markup of the children. Only the start tag is written: the
// children's markup is written once, by the restore that follows.
bool SameStartTag(TElement& Node, const WString& Saved, WString& Inner, int64_t& Written) {
  if (Node.IsTextNode() || Node.Tag.empty() || Node.GetCount() == 0 || Node.Tag == u"table") return false;
  const WString head = GetNodeStartTag(Node);
  Written += int64_t(head.size());
  const WStringView tag = Node.Tag;
  // A tag written otherwise than the element's name has another end tag.
  if (head.size() < tag.size() + 2 || head.compare(1, tag.size(), tag) != 0 ||
      (head[tag.size() + 1] != u'>' && head[tag.size() + 1] != u' '))
    return false;
  if (Saved.size() <= head.size() || Saved.compare(0, head.size(), head) != 0) return false;
  const WString end = u"</" + WString(tag) + u">";
  if (Saved.size() < head.size() + end.size() || Saved.compare(Saved.size() - end.size(), end.size(), end) != 0)
    return false;
  Inner = Saved.substr(head.size(), Saved.size() - head.size() - end.size());
  return true;
}

}  // namespace

THtEditorState::THtEditorState(THtmlEditorCore& Editor, TElement* First, TElement* Last) {
  THtDocument& doc = *Editor.GetDocument();
  TakeCaret(Editor, *this);
  TElement* parent = First->GetParentElement();
  NodeIndex = Editor.NodeIndexer.IndexOf(doc, parent);
  const int32_t first = First->GetIndex(), end = Last->GetIndex() + 1;
  RangeFirst = first;
  RangeTail = parent->GetCount() - end;
  HTML = ChildrenHTML(*parent, first, end);
}

THtEditorState::THtEditorState(THtmlEditorCore& Editor, TElement* Node) {
  THtDocument& doc = *Editor.GetDocument();
  TakeCaret(Editor, *this);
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

bool THtEditorStateStack::Coalesces(THtUndoKind Kind) const {
  // Typing coalesces while it stays in the same text element; deleting
  // never does.
  if (Kind != THtUndoKind::ukTyping || States.empty()) return false;
  const THtEditorState& top = *States.back();
  TTextElement* typing = Editor.CaretTextElement();
  return top.Kind == THtUndoKind::ukTyping && typing && top.TypingElement == typing;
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
  if (Coalesces(Kind)) return false;
  auto state = std::make_unique<THtEditorState>(Editor, Node);
  MarkupWritten += int64_t(state->HTML.size());
  state->Kind = Kind;
  Editor.NoteIndexSubtree(state->NodeIndex < 0 ? nullptr : Node);
  if (Kind == THtUndoKind::ukTyping || Kind == THtUndoKind::ukDeleting) state->TypingElement = typing;
  Append(std::move(state));
  return true;
}

bool THtEditorStateStack::PushRange(TElement* First, TElement* Last, THtUndoKind Kind) {
  if (Editor.Previewing || !Editor.GetDocument()) return false;
  THtDocument& doc = *Editor.GetDocument();
  TElement* parent = First ? First->GetParentElement() : nullptr;
  // The children of the body and below, in one parent, in order; anything
  // else takes a snapshot of the parent (of the document at worst).
  if (!parent || !Last || Last->GetParentElement() != parent || Last->GetIndex() < First->GetIndex() ||
      !doc.Body || Editor.NodeIndexer.IndexOf(doc, parent) < 0 || parent == doc.Body->GetParentElement())
    return Push(parent ? parent : First, Kind);
  if (Coalesces(Kind)) return false;
  auto state = std::make_unique<THtEditorState>(Editor, First, Last);
  MarkupWritten += int64_t(state->HTML.size());
  state->Kind = Kind;
  if (Kind == THtUndoKind::ukTyping || Kind == THtUndoKind::ukDeleting) state->TypingElement = Editor.CaretTextElement();
  Editor.NoteIndexRange(parent, state->RangeFirst, parent->GetCount() - state->RangeTail);
  Append(std::move(state));
  return true;
}

void THtEditorStateStack::Pop(bool Invalidate) {
  if (States.empty()) throw EHtmlEditorException("Pop from empty editor state stack");
  std::unique_ptr<THtEditorState> state = std::move(States.back());
  States.pop_back();
  RestoreState(*state, true);
  if (Invalidate) Editor.RepaintChanges();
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
  TElement* node = Editor.NodeIndexer.NodeAt(*doc, State.NodeIndex);
  WString inner;
  if (node && node != doc && State.RangeFirst >= 0) {
    RestoreRange(*node, State, SaveOpposite);
  } else if (node && node != doc && SameStartTag(*node, State.HTML, inner, MarkupWritten)) {
    // The element itself is as it was: its children alone go back, and it
    // keeps its style (a new style of a block may reach its neighbours).
    THtEditorState children = WithoutMarkup(State);
    children.RangeFirst = children.RangeTail = 0;
    children.HTML = std::move(inner);
    RestoreRange(*node, children, SaveOpposite);
  } else if (node) {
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
    Editor.NoteEditScope(node);
    Editor.NoteIndexSubtree(node);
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

void THtEditorStateStack::RestoreRange(TElement& Parent, THtEditorState& State, bool SaveOpposite) {
  THtDocument& doc = *Editor.GetDocument();
  const int32_t n = Parent.GetCount();
  const int32_t first = std::min(State.RangeFirst, n), end = std::max(first, n - State.RangeTail);
  // The markup of the children now in the range, written once: for the
  // other stack and to tell the children that stay as they were.
  std::vector<size_t> ends;
  WString now = SaveOpposite ? ChildrenHTML(Parent, first, end, &ends) : WString();
  MarkupWritten += int64_t(now.size());
  std::unique_ptr<THtEditorState> o;
  if (SaveOpposite) {
    o = std::make_unique<THtEditorState>(WithoutMarkup(State));
    TakeCaret(Editor, *o);
    o->Kind = THtUndoKind::ukGeneral;
    o->TypingElement = nullptr;
    if (State.OtherCaretOffset >= 0) o->CaretOffset = State.OtherCaretOffset;
    o->OtherCaretOffset = State.CaretOffset;
    o->RangeFirst = first;
    o->RangeTail = n - end;
  }
  Editor.CaretElement = nullptr;
  Editor.AnchorElement = nullptr;
  Editor.HighlightedBlock = nullptr;
  doc.Selection.Clear();
  Editor.NoteEditScope(&Parent);
  Editor.NoteIndexRange(&Parent, first, end);
  // The children that are as they were stay (mostly the start and the end
  // of a paragraph around a change of one word); those between go, and the
  // saved markup between is read in the parent's context in their place.
  const WString& saved = State.HTML;
  size_t from = 0, to = saved.size();
  int32_t keepFront = first, keepBack = end;
  WString written;
  const auto outer = [&](int32_t I) -> WStringView {
    auto* c = dynamic_cast<THtmlNode*>(Parent.GetChildNodes(I));
    if (!c) return u"\x1";
    if (SaveOpposite) {
      const size_t at = I > first ? ends[size_t(I - first - 1)] : 0;
      return WStringView(now).substr(at, ends[size_t(I - first)] - at);
    }
    written = c->GetOuterHTML();
    MarkupWritten += int64_t(written.size());
    return written;
  };
  // A text is kept only where an element or the end follows it in the
  // saved markup, as it would be read back.
  const auto textEnds = [&saved](size_t At) { return At == saved.size() || saved[At] == u'<'; };
  const auto textStarts = [&saved](size_t At) { return At == 0 || saved[At - 1] == u'>'; };
  while (keepFront < keepBack) {
    const WStringView h = outer(keepFront);
    const bool text = Parent.GetChildElement(keepFront) && Parent.GetChildElement(keepFront)->IsTextNode();
    if (h.empty() || to - from < h.size() || saved.compare(from, h.size(), h) != 0 || (text && !textEnds(from + h.size())))
      break;
    from += h.size();
    ++keepFront;
  }
  while (keepBack > keepFront) {
    const WStringView h = outer(keepBack - 1);
    const bool text = Parent.GetChildElement(keepBack - 1) && Parent.GetChildElement(keepBack - 1)->IsTextNode();
    if (h.empty() || to - from < h.size() || saved.compare(to - h.size(), h.size(), h) != 0 ||
        (text && !textStarts(to - h.size())))
      break;
    to -= h.size();
    --keepBack;
  }
  if (o) {
    o->HTML = std::move(now);
    (IsUndo ? Editor.RedoStack : Editor.UndoStack).Append(std::move(o));
  }
  for (int32_t i = keepBack; i-- > keepFront;) Parent.RemoveChild(Parent.GetChildNodes(i));
  const int32_t before = Parent.GetCount();
  // Markup read on its own loses the blanks it starts with: they go back
  // into the first text read, or before the first element, as a read of
  // the whole element gives them.
  size_t body = from;
  while (body < to && (saved[body] == u' ' || saved[body] == u'\n' || saved[body] == u'\t' || saved[body] == u'\r'))
    ++body;
  if (to > body) Parent.TStyledHTMLNode::AppendHTML(saved.substr(body, to - body));
  // The parsed nodes are put in place as the editor puts in nodes (each
  // takes its order key, containing block and shared style).
  std::vector<THtNode*> added;
  for (int32_t i = before, n2 = Parent.GetCount(); i < n2; ++i) added.push_back(Parent.GetChildNodes(i));
  if (body > from) {
    const WString blanks = saved.substr(from, body - from);
    auto* text = added.empty() ? nullptr : dynamic_cast<TTextElement*>(added.front());
    if (text && !text->IsLineBreak()) {
      text->SetContent(blanks + text->Content);
    } else {
      std::unique_ptr<TTextElement> t = doc.CreateTextNode(blanks);
      added.insert(added.begin(), t.get());
      Parent.Append(t.release());
    }
  }
  THtNode* ref = keepFront < before ? Parent.GetChildNodes(keepFront) : nullptr;
  for (THtNode* a : added)
    if (ref)
      Parent.InsertBefore(ref, a);
    else
      Parent.Append(a);
  for (int32_t i = keepFront, e = keepFront + int32_t(added.size()); i < e; ++i)
    if (TElement* c = Parent.GetChildElement(i)) c->InvalidateStyle(true);
  Editor.NoteEditRange(&Parent, keepFront, Parent.GetCount() - keepFront - int32_t(added.size()));
  doc.Invalidate(TInvalidateKind::ikTree);
  Editor.RelayoutDocument();
}

// ---- The editor's entry points --------------------------------------------------------------

bool THtmlEditorCore::SaveUndoState(TElement* Node, THtUndoKind Kind, bool ClearRedo) {
  NoteEditScope(Node);
  const bool pushed = Node && UndoStack.Push(Node, Kind);
  if (ClearRedo) RedoStack.Clear();
  SetModified(true);
  return pushed;
}

bool THtmlEditorCore::SaveUndoRange(TElement* First, TElement* Last, THtUndoKind Kind) {
  TElement* parent = First ? First->GetParentElement() : nullptr;
  NoteEditScope(parent);
  if (parent && Last && Last->GetParentElement() == parent)
    NoteEditRange(parent, First->GetIndex(), parent->GetCount() - 1 - Last->GetIndex());
  const bool pushed = First && UndoStack.PushRange(First, Last, Kind);
  RedoStack.Clear();
  SetModified(true);
  return pushed;
}

bool THtmlEditorCore::SaveTypingUndoState(TTextElement* Text) {
  TElement* parent = Text->GetParentElement();
  // A block of many children (lines parted by breaks, as pasted plain text
  // gives): the text alone, whose markup is read back in its place.
  if (!parent || parent->GetCount() < kTypingRangeChildren) return SaveUndoState(parent, THtUndoKind::ukTyping);
  NoteEditScope(parent);
  const bool pushed = UndoStack.PushRange(Text, Text, THtUndoKind::ukTyping);
  RedoStack.Clear();
  SetModified(true);
  return pushed;
}

void THtmlEditorCore::FinishUndoStep() { UndoStack.SetTopOtherCaret(GetCaretTextOffset()); }

// A restored state brings new elements and a caret among them: whoever
// follows the caret (the tag navigator, the combos, the tool bars) is told
// once the caret is back in place.
void THtmlEditorCore::Undo() {
  if (!CanUndo()) return;
  const TLocalEdit local(*this);
  UndoStack.Pop(true);
  DoCaretMoved();
}

void THtmlEditorCore::Redo() {
  if (!CanRedo()) return;
  const TLocalEdit local(*this);
  RedoStack.Pop(true);
  DoCaretMoved();
}

}  // namespace ht
