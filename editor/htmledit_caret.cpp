// The caret: SetCaret, which every caret move ends with (scrolling, the
// Shift selection, the notification), the raw moves into an element, the
// caret height and the caret as a document text offset.
#include <algorithm>
#include <cassert>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// The selection offset of a caret position: the same text index in a
// text, 0 before and 1 after any other element (caret index 1 and 2).
int32_t SelectionOffset(TElement* E, int32_t Index) { return E->IsTextNode() ? Index : std::max(0, Index - 1); }

}  // namespace

// While TypingCaretMove is set, a held Shift is ignored, so such a move neither keeps an anchor
// nor extends the selection.
bool THtmlEditorCore::ShiftDown() const {
  return !TypingCaretMove && (Host.GetShiftState() & HtShift::ssShift);
}

// Position is a caret index counted from 1: index n in a text lies before Content[n - 1]. False
// means a null element, no document, or no usable caret rectangle; in the last case the caret
// element and index have still changed.
bool THtmlEditorCore::SetCaret(TElement* Element, int32_t Position, bool UpdateColumn, bool AAtLineEnd) {
  if (!Element || !Document) return false;
  bool result = false;
  try {
    const bool shift = ShiftDown();
    // The anchor must be taken before CaretElement and CaretIndex are overwritten below. Further
    // Shift moves keep it, and a move without Shift drops it.
    if (shift) {
      if (!AnchorElement && CaretElement && Document->Selection.IsEmpty()) {
        AnchorElement = CaretElement;
        AnchorIndex = CaretIndex;
      }
    } else {
      AnchorElement = nullptr;
    }
    if (HasOption(THtEditorOption::eoCaretVisible)) CaretShown = CaretShown || Host.HasFocus();
    auto* text = dynamic_cast<TTextElement*>(Element);
    if (text && text->IsLineBreak()) Position = 1;
    // Never inside a user-perceived character (between the halves of a
    // surrogate pair, before a combining mark, inside an emoji sequence):
    // on to its end when moving forward in the text, else to its start.
    if (text && !text->IsLineBreak() && Position >= 2 && Position <= text->GetLastCaretIndex() &&
        size_t(Position - 1) < text->Content.size() && !IsClusterBoundary(text->Content, Position - 1))
      Position = Element == CaretElement && CaretIndex < Position ? NextClusterBoundary(text->Content, Position - 1) + 1
                                                                  : PreviousClusterBoundary(text->Content, Position - 1) + 1;
    // Stored only now because the direction test above compares with the old index. With "a"
    // followed by a surrogate pair, index 3 falls inside the pair: coming from 2 it becomes 4,
    // coming from 4 it becomes 2.
    CaretIndex = Position;
    TRectF r{};
    Element->GetCaretRect(Position, r, AAtLineEnd);
    const float x = float(RoundEven(r.Left)), y = float(RoundEven(r.Top));
    if (Element != CaretElement) SetCaretElement(Element);
    result = x > -1;
    if (result) {
      // Scroll first, since the next line subtracts the scroll offsets to turn document
      // coordinates into screen ones. The extra 20 and 5 keep some room to the right of and below
      // the caret.
      if (Host.HasFocus() && !CaretUpdatesLocked()) Host.ScrollRectIntoView({x, y, x + 20, y + CaretHeight + 5});
      SetCaretScreenPos(x - ScrollX(), y - ScrollY());
      TDocSelection& sel = Document->Selection;
      // A plain move drops the selection, except during a mouse selection, in cell mode or while
      // caret updates are locked.
      if (!CaretUpdatesLocked() && !shift && !sel.IsEmpty() && !Host.InMouseSelection() && !sel.CellMode) {
        sel.Clear();
        Document->Invalidate(TInvalidateKind::ikRepaint);
      }
      if (!CaretUpdatesLocked()) DoCaretMoved();
    }
    // Adding the scroll offset back keeps the column in document coordinates, so later scrolling
    // doesn't shift it.
    if (UpdateColumn) CaretColumn = ScrollX() + CaretPoint.X;
    UpdateCaretHeight();
    AtLineEnd = AAtLineEnd;
    if (Document->NeedRepaint) RepaintChanges();
  } catch (const EHtmlEditorException& e) {
    throw EHtmlEditorException(std::string("CarettoElement: ") + e.what());
  } catch (const std::exception& e) {
    throw EHtmlEditorException(std::string("CarettoElement: ") + e.what());
  }
  return result;
}

// Keeps the remembered column but resets AtLineEnd to false.
void THtmlEditorCore::RefreshCaret() {
  if (CaretElement) SetCaret(CaretElement, CaretIndex, false, false);
}

// Leaves CaretIndex alone, so callers must set an index that fits the new element. Pending styles
// are computed first because the caret height is read from them.
void THtmlEditorCore::SetCaretElement(TElement* Element) {
  if (Element && Document && Document->NeedRestyle) Document->UpdateStyles();
  CaretElement = Element;
  if (!Element) return;
  assert(Element->Document && "caret element outside a document");
  assert(Element->GetStyle() && "caret element without a computed style");
  UpdateCaretHeight();
  UpdateCurrentBlock(Element);
}

void THtmlEditorCore::UpdateCurrentBlock(TElement* Element) {
  TElement* block = Element;
  if (Element->IsCaretStop())
    if (auto* a = TElement::From(Element->GetBlockAncestor())) block = a;
  // A list item gives way to its parent list, unless the item itself is already the highlighted
  // block.
  if (block != HighlightedBlock && (block->Tag == u"li" || block->Tag == u"dt" || block->Tag == u"dd"))
    if (TElement* list = block->GetParentElement()) block = list;
  if (block == HighlightedBlock) return;
  HighlightedBlock = nullptr;
  // The document and body are never highlighted; for them, or with the option off, the highlight
  // is just removed.
  if (block != Document && block != Document->Body && HasOption(THtEditorOption::eoCaretVisible))
    HighlightedBlock = block;
  Document->Invalidate(TInvalidateKind::ikRepaint);
}

// Takes coordinates with scrolling already subtracted. CaretElement and CaretIndex must be up to
// date before the call, as with Shift down they become the selection's end.
void THtmlEditorCore::SetCaretScreenPos(float X, float Y) {
  CaretPoint = {X, Y};
  PlaceSystemCaret();
  if (ShiftDown() && AnchorElement && CaretElement) {
    TDocSelection& sel = Document->Selection;
    if (sel.IsEmpty()) sel.SetStart(AnchorElement, SelectionOffset(AnchorElement, AnchorIndex));
    sel.SetEnd(CaretElement, SelectionOffset(CaretElement, CaretIndex));
    Document->Invalidate(TInvalidateKind::ikRepaint);
    Host.Invalidate();
  }
}

// A text uses its rounded line height; a line break, or a text without one, uses the font size, 16
// if there is no style.
void THtmlEditorCore::UpdateCaretHeight() {
  if (!CaretElement) return;
  const float before = CaretHeight;
  TBaseElementStyle* s = CaretElement->GetStyle();
  const float font = s ? s->FontSize : 16;
  if (auto* t = dynamic_cast<TTextElement*>(CaretElement)) {
    const float lh = t->IsLineBreak() ? 0 : t->GetLineHeight();
    CaretHeight = lh > 0 ? float(RoundEven(lh)) : float(RoundEven(font));
  } else {
    const THtLineBlock* b = CaretElement->LineBlocks.empty() ? nullptr : CaretElement->LineBlocks.front().get();
    if (b)
      CaretHeight = std::max(b->Height, CaretElement->BoxRect.Bottom - CaretElement->BoxRect.Top);
    else
      CaretHeight = std::max(10.0f, float(RoundEven(font)));
  }
  if (CaretHeight != before && CaretShown) PlaceSystemCaret();
}

// Measures the same caret position again, for instance after layout moved it, without scrolling or
// notifying. A negative left edge leaves the old screen position.
void THtmlEditorCore::RecalcCaretPos() {
  if (!CaretElement) return;
  TRectF r{};
  CaretElement->GetCaretRect(CaretIndex, r, AtLineEnd);
  if (r.Left >= 0) SetCaretScreenPos(float(RoundEven(r.Left)) - ScrollX(), float(RoundEven(r.Top)) - ScrollY());
  UpdateCaretHeight();
}

// Tries the element itself, then the first caret stop inside it, then the one before it. Only the
// element and index are set; the system caret isn't positioned here.
void THtmlEditorCore::SetCaretToStart(TElement* Element) {
  SetCaretElement(Element);
  if (!CaretElement) return;
  if (!CaretElement->IsCaretStop()) {
    TElement* next = Element->NextCaretElement();
    if (!next || !next->IsDescendantOf(Element)) {
      if (Element->Tag == u"p" && IsEditableElement(Element)) {
        // An empty paragraph gets a text to hold the caret.
        SaveUndoState(Element, THtUndoKind::ukGeneral);
        auto node = Document->CreateTextNode(u" ");
        TTextElement* t = node.get();
        // The tree takes over the released node; t stays usable as a plain pointer to it.
        Element->Append(node.release());
        t->SetTextKeepSpaces(u" ");
        RelayoutDocument();
        next = t;
      } else {
        next = Element->PreviousCaretElement();
      }
    }
    SetCaretElement(next);
  }
  if (CaretElement) CaretIndex = CaretElement->IsTextNode() ? std::max(1, CaretElement->GetFirstCaretIndex()) : 1;
}

void THtmlEditorCore::SetCaretToEnd(TElement* Element) {
  if (!Element) {
    CaretElement = nullptr;
    return;
  }
  TElement* stop = nullptr;
  // The backward walk isn't limited to Element, so the caret may land in something before it.
  for (TElement* e = TElement::From(Element->GetLastLeaf()); e && !stop; e = e->PreviousElement())
    if (e->IsCaretStop()) stop = e;
  SetCaretElement(stop);
  if (!stop) return;
  if (stop->IsTextNode()) {
    const THtLineBlock* b = stop->GetLastVisibleBlock();
    CaretIndex = b ? b->GetTextEnd() : 2;
  } else {
    CaretIndex = 2;
  }
}

bool THtmlEditorCore::CaretInText() const { return CaretElement && CaretElement->IsTextNode(); }

TTextElement* THtmlEditorCore::CaretTextElement() const { return dynamic_cast<TTextElement*>(CaretElement); }

// ---- Caret text offsets -------------------------------------------------------------

int32_t THtmlEditorCore::GetCaretTextOffset() const {
  // Returns -1 without a caret. With a text starting at offset 40, first index 1 and caret index
  // 4, the result is 43.
  if (!CaretElement) return -1;
  const int32_t first = CaretElement->IsTextNode() ? CaretElement->GetFirstCaretIndex() : 1;
  return CaretElement->GetDocumentTextOffset() + CaretIndex - first;
}

void THtmlEditorCore::SaveCaretOffset() {
  SavedCaretOffset = GetCaretTextOffset();
  CaretAtSelectionStart = false;
  if (CaretElement && Document && !Document->Selection.IsEmpty()) {
    const TDocSelection& sel = Document->Selection;
    // Remembers which end of the selection the caret was on; SetCaretTextOffset passes this to its
    // element lookup.
    CaretAtSelectionStart =
        sel.GetFirstElement() == CaretElement && sel.GetFirstOffset() == SelectionOffset(CaretElement, CaretIndex);
  }
}

// The reverse of GetCaretTextOffset; its -1 changes nothing. The saved flag serves one call and is
// then reset.
void THtmlEditorCore::SetCaretTextOffset(int32_t Offset) {
  if (Offset == -1 || !Document) return;
  TElement* e = Document->ElementAtTextPos(Document, Offset, CaretAtSelectionStart);
  CaretAtSelectionStart = false;
  if (!e) {
    MoveCaretToDocumentStart();
    return;
  }
  SetCaretElement(e);
  if (e->IsTextNode()) {
    const int32_t index = Offset + e->GetFirstCaretIndex() - e->GetDocumentTextOffset();
    // Offset 43 in a text starting at 40 with first index 1 gives 4. The clamp holds the index
    // within the content, up to just after its last character.
    CaretIndex = std::clamp(index, 1, int32_t(e->Content.size()) + 1);
  } else {
    CaretIndex = 1;
  }
  AtLineEnd = false;
}

}  // namespace ht
