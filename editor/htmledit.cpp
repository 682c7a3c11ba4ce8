// The editor core's life cycle: the document it edits, options, read-only
// and modified state, listeners, focus, and the caret's blink and painting.
#include "editor/htmledit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_relayout.h"
#include "editor/htmledit_equation.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"

namespace ht {

THtmlEditorCore::THtmlEditorCore(IHtEditorHost& AHost) : Host(AHost) {}

THtmlEditorCore::~THtmlEditorCore() {
  DropMathEditor();
  CaretElement = nullptr;
  if (Document) CreateDocument(nullptr);
}

namespace {

// Tables laid out before D showed the marks, or while it did, take the
// bounds a layout now gives them.
void MarksShownChanged(THtDocument& D, bool Before) {
  if (HtShowsTableMarks(D) != Before) HtFitTableBoundsToMarks(D);
}

}  // namespace

void THtmlEditorCore::CreateDocument(THtDocument* ADocument) {
  DropMathEditor();
  if (Document) {
    DetachWordHooks();
    // Give the previous document its hooks back.
    Document->OnAfterPaint = std::move(PreviousAfterPaint);
    Document->OnElementDestroyed = std::move(PreviousElementDestroyed);
    PreviousAfterPaint = nullptr;
    PreviousElementDestroyed = nullptr;
  }
  CaretElement = AnchorElement = HighlightedBlock = SelectedObject = nullptr;
  CaretIndex = 0;
  AtLineEnd = false;
  // The records keyed by an element of the previous document go with it: a
  // new element may be allocated where an old one was and would match.
  ForgetCaretRecords();
  Document = ADocument;
  if (!Document) return;
  const bool marks = HtShowsTableMarks(*Document);
  Document->Editing = !ReadOnly;
  Document->EnableSelection = !HasOption(THtEditorOption::eoSelectionDisabled);
  Document->TableMarkOptions = TableMarkOptions();
  MarksShownChanged(*Document, marks);
  PreviousAfterPaint = Document->OnAfterPaint;
  Document->OnAfterPaint = [this](THtDocument* D, THtCanvasScene& Scene) {
    if (PreviousAfterPaint) PreviousAfterPaint(D, Scene);
    if (THtCanvas* canvas = D->GetCanvas()) PaintCaret(*canvas);
  };
  PreviousElementDestroyed = Document->OnElementDestroyed;
  Document->OnElementDestroyed = [this](TElement* E) {
    if (PreviousElementDestroyed) PreviousElementDestroyed(E);
    ElementDestroyed(E);
  };
  AttachWordHooks();
}

void THtmlEditorCore::ForgetCaretRecords() {
  TextStyleElement = nullptr;
  TextStyleIndex = -1;
  StyleElement = nullptr;
  StyleIndex = 0;
  EditingStyle = {};
  CompletionElement = nullptr;
}

void THtmlEditorCore::DocumentRebuilt() {
  CaretElement = AnchorElement = HighlightedBlock = nullptr;
  ForgetCaretRecords();
  if (!Document) return;
  if (Host.HasFocus()) {
    MoveCaretToDocumentStart();
    CreateSystemCaret();
  } else {
    RecalcCaretPos();
  }
}

void THtmlEditorCore::NoteEditScope(TElement* Node) {
  if (LocalEditDepth == 0 || !Document) return;
  EditScopeFirstNote = EditScope == nullptr;
  if (EditRangeParent) {
    // A change inside one of the children of the run keeps it.
    TElement* child = Node;
    while (child && child->GetParentElement() != EditRangeParent) child = child->GetParentElement();
    const int32_t at = child ? child->GetIndex() : -1;
    if (at < EditRangeFirst || at >= EditRangeParent->GetCount() - EditRangeTail) EditRangeParent = nullptr;
  }
  if (!Node || Node == Document) {
    EditScope = Document;
  } else if (!EditScope) {
    EditScope = Node;
  } else if (EditScope != Node) {
    TElement* common = EditScope == Document ? nullptr : EditScope->GetCommonAncestor(Node);
    EditScope = common ? common : Document;
  }
}

void THtmlEditorCore::NoteEditRange(TElement* Parent, int32_t First, int32_t Tail) {
  if (LocalEditDepth == 0 || !Parent || EditScope != Parent || !EditScopeFirstNote || First < 0 || Tail < 0) return;
  EditRangeParent = Parent;
  EditRangeFirst = First;
  EditRangeTail = Tail;
}

void THtmlEditorCore::NoteIndexSubtree(TElement* Node) {
  if (LocalEditDepth == 0 || !Document) return;
  if (Node && Node != Document)
    Document->TextOffsets.NoteChangedSubtree(Node);
  else
    Document->TextOffsets.NoteChangedSubtree(Document);
}

void THtmlEditorCore::NoteIndexRange(TElement* Parent, int32_t From, int32_t End) {
  if (LocalEditDepth > 0 && Document) Document->TextOffsets.NoteChangedRange(Parent, From, End);
}

void THtmlEditorCore::CloseIndexChanges() {
  if (Document) Document->TextOffsets.CloseChanges();
}

void THtmlEditorCore::RelayoutDocument() {
  if (!Document) return;
  ++LayoutCount;
  // An edit inside one block lays that block out alone when it can, and
  // one that replaced a run of blocks those blocks.
  Document->LocalLayoutBand = {};
  if (LocalEditDepth > 0 && EditScope && EditScope != Document &&
      ((EditRangeParent == EditScope &&
        HtRelayoutChangedChildren(*Document, EditScope, EditRangeFirst, EditRangeTail)) ||
       HtRelayoutChangedBlock(*Document, EditScope))) {
    ++LocalLayoutCount;
    // The rows it changed are repainted; a layout that does not tell them
    // repaints the whole view.
    const TRowBand& band = Document->LocalLayoutBand;
    if (band.Set)
      EditRepaint.Rows.Add(band.Top, band.Bottom);
    else
      EditRepaint.Whole = true;
    return;
  }
  ++WholeLayoutCount;
  EditRepaint.Whole = true;
  // Asked for to number and restyle the tree afresh: the text index stays
  // as it is.
  const bool indexed = Document->TextOffsets.IsCurrent();
  Document->Invalidate(TInvalidateKind::ikTree);
  Document->TextOffsets.GenerationMoved(indexed);
  Document->Refresh();
  Document->Layout();
}

// ---- The repaint of an edit -------------------------------------------------------

void THtmlEditorCore::NoteSelectionRows() {
  SelectionRows = SelectionUnknown = false;
  if (!Document || Document->Selection.IsEmpty()) return;
  const TDocSelection& sel = Document->Selection;
  // The pieces of a text selection lie in the blocks from the one of its
  // first end to the one of its last, in document order; those of a cell
  // selection anywhere in their table.
  auto* first = sel.CellMode ? nullptr : dynamic_cast<TElement*>(sel.GetFirstElement());
  auto* last = sel.CellMode ? nullptr : dynamic_cast<TElement*>(sel.GetLastElement());
  auto* a = first ? dynamic_cast<TElement*>(first->ContainingBlock) : nullptr;
  auto* b = last ? dynamic_cast<TElement*>(last->ContainingBlock) : nullptr;
  if (!a || !b || a->LineBlocks.empty() || b->LineBlocks.empty()) {
    SelectionUnknown = true;
    return;
  }
  const TRectF ra = BlockPaintRect(a), rb = BlockPaintRect(b);
  SelectionTop = std::min(ra.Top, rb.Top);
  SelectionBottom = std::max(ra.Bottom, rb.Bottom);
  SelectionRows = true;
}

void THtmlEditorCore::BeginEditRepaint() {
  EditRepaint = {};
  RepaintWanted = false;
  NoteSelectionRows();
}

void THtmlEditorCore::RepaintChanges() {
  if (!Document) return;
  if (LocalEditDepth > 0) {
    RepaintWanted = true;
    return;
  }
  FlushEditRepaint();
}

void THtmlEditorCore::EndEditRepaint() noexcept {
  // Rows laid out by an edit that repainted by itself are not asked for
  // again by a later request outside any edit (that repaints everything).
  if (!RepaintWanted) {
    EditRepaint = {};
    return;
  }
  // The end of an edit runs in a destructor: a failure to work out the
  // area asks for the whole view.
  try {
    FlushEditRepaint();
  } catch (...) {
    Host.Invalidate();
  }
}

void THtmlEditorCore::FlushEditRepaint() {
  RepaintWanted = false;
  const TEditRepaint changed = std::exchange(EditRepaint, TEditRepaint{});
  if (!Document) return;
  TEditRepaint r = changed;
  if (SelectionUnknown) r.Whole = true;
  if (SelectionRows) r.Rows.Add(SelectionTop, SelectionBottom);
  NoteSelectionRows();
  if (SelectionUnknown) r.Whole = true;
  if (SelectionRows) r.Rows.Add(SelectionTop, SelectionBottom);
  // Only what local layouts changed is known area by area; a whole layout,
  // one left for the paint pass, or none at all repaints everything.
  if (!changed.Rows.Set || r.Whole || Document->NeedRelayout || Document->NeedRestyle) {
    Host.Invalidate();
    return;
  }
  // The document's own repaint request is met by the rows asked for.
  Document->NeedRepaint = false;
  constexpr float kFar = 1e7f;
  Host.InvalidateRect(DocumentToDeviceRect({-kFar, r.Rows.Top, kFar, r.Rows.Bottom}));
}

TRect THtmlEditorCore::DocumentToDeviceRect(const TRectF& R) const {
  if (!Document) return {};
  const double z = Document->Zoom > 0 ? Document->Zoom : 1;
  const double sx = ScrollX(), sy = ScrollY();
  const auto at = [](double V) { return int32_t(std::clamp(V, double(INT32_MIN / 2), double(INT32_MAX / 2))); };
  return {at(std::floor((R.Left - sx) * z)), at(std::floor((R.Top - sy) * z)), at(std::ceil((R.Right - sx) * z)),
          at(std::ceil((R.Bottom - sy) * z))};
}

void THtmlEditorCore::SetOptions(THtEditorOptions Value) {
  Options = Value;
  if (HasOption(THtEditorOption::eoCaretVisible)) {
    if (!CaretShown && Host.HasFocus()) CreateSystemCaret();
  } else if (CaretShown) {
    HideSystemCaret();
  }
  if (Document) {
    const bool marks = HtShowsTableMarks(*Document);
    Document->EnableSelection = !HasOption(THtEditorOption::eoSelectionDisabled);
    Document->TableMarkOptions = TableMarkOptions();
    MarksShownChanged(*Document, marks);
  }
}

uint8_t THtmlEditorCore::TableMarkOptions() const {
  return uint8_t((HasOption(THtEditorOption::eoAddColMarks) ? 1 : 0) |
                 (HasOption(THtEditorOption::eoAddRowMarks) ? 2 : 0));
}

void THtmlEditorCore::SetReadOnly(bool Value) {
  if (Value == ReadOnly) return;
  ReadOnly = Value;
  if (Document) {
    const bool marks = HtShowsTableMarks(*Document);
    Document->EnableSelection = !Value && !HasOption(THtEditorOption::eoSelectionDisabled);
    Document->Editing = !Value;
    MarksShownChanged(*Document, marks);
  }
  DoCaretMoved();
}

void THtmlEditorCore::SetModified(bool Value) {
  Modified = Value;
  if (Value && OnChange) OnChange();
}

int32_t THtmlEditorCore::AddListener(IHtEditorListener* Listener) {
  auto it = std::find(Listeners.begin(), Listeners.end(), Listener);
  if (it != Listeners.end()) return int32_t(it - Listeners.begin());
  Listeners.push_back(Listener);
  return int32_t(Listeners.size()) - 1;
}

void THtmlEditorCore::RemoveListener(IHtEditorListener* Listener) {
  std::erase(Listeners, Listener);
}

void THtmlEditorCore::DoCaretMoved() {
  if (OnCaretMoved) OnCaretMoved();
  // A listener may remove itself while being told: walk a copy.
  const std::vector<IHtEditorListener*> listeners = Listeners;
  for (IHtEditorListener* l : listeners)
    if (std::find(Listeners.begin(), Listeners.end(), l) != Listeners.end()) l->CaretMoved(*this);
}

// ---- Focus, blink and painting --------------------------------------------------

void THtmlEditorCore::FocusEntered() {
  CreateSystemCaret();
  if (!CaretElement && HasOption(THtEditorOption::eoCaretVisible) && Document) MoveCaretToDocumentStart();
}

void THtmlEditorCore::FocusLost() {
  if (CaretShown) HideSystemCaret();
  CaretShown = false;
}

void THtmlEditorCore::CreateSystemCaret() {
  if (Host.IsDesigning() || !HasOption(THtEditorOption::eoCaretVisible)) return;
  CaretShown = true;
  BlinkOn = true;
  const int32_t blink = Host.GetCaretBlinkTime();
  if (blink > 0) Host.StartTimer(kCaretTimer, blink);
  PlaceSystemCaret();
}

void THtmlEditorCore::HideSystemCaret() {
  Host.StopTimer(kCaretTimer);
  const TRect r = GetCaretDeviceRect();
  CaretShown = false;
  Host.CaretRectChanged(r, false);
  Host.InvalidateRect(r);
}

void THtmlEditorCore::PlaceSystemCaret() {
  if (!Host.HasFocus() || !HasOption(THtEditorOption::eoCaretVisible) || !CaretShown) return;
  // A moved caret shows at once and starts its blink period again.
  BlinkOn = true;
  const int32_t blink = Host.GetCaretBlinkTime();
  if (blink > 0) Host.StartTimer(kCaretTimer, blink);
  const TRect r = GetCaretDeviceRect();
  Host.CaretRectChanged(r, true);
  Host.InvalidateRect(r);
}

void THtmlEditorCore::TimerFired(uint32_t Id) {
  if (Id != kCaretTimer) return;
  if (!CaretShown) {
    Host.StopTimer(kCaretTimer);
    return;
  }
  BlinkOn = !BlinkOn;
  Host.InvalidateRect(GetCaretDeviceRect());
}

TRect THtmlEditorCore::GetCaretDeviceRect() const {
  // The caret point is relative to the scroll position.
  const int32_t x = ToDevicePixels(CaretPoint.X), y = ToDevicePixels(CaretPoint.Y);
  return {x, y, x + 1, y + std::max(1, ToDevicePixels(CaretHeight))};
}

void THtmlEditorCore::PaintCaret(THtCanvas& Canvas) {
  if (!Document || !CaretElement || !CaretShown || !BlinkOn || !Host.HasFocus()) return;
  if (!HasOption(THtEditorOption::eoCaretVisible)) return;
  const float zoom = Document->Zoom > 0 ? Document->Zoom : 1;
  // The pass paints in document coordinates scaled by the zoom: one device
  // pixel is 1 / zoom wide, and the left edge snaps to a device pixel.
  // Where the caret stands in the layout being painted (a relayout since
  // the last move may have shifted it).
  TRectF r{};
  CaretElement->GetCaretRect(CaretIndex, r, AtLineEnd);
  const TPointF at = r.Left >= 0 ? TPointF{r.Left, r.Top} : TPointF{CaretPoint.X + ScrollX(), CaretPoint.Y + ScrollY()};
  const float x = float(ToDevicePixels(at.X)) / zoom;
  const float y = float(ToDevicePixels(at.Y)) / zoom;
  const uint32_t colour = Document->TextColor | 0xFF000000u;
  Canvas.FillRect(Canvas.GetSolidBrush(colour), x, y, 1.0f / zoom, CaretHeight);
}

int32_t THtmlEditorCore::ToDevicePixels(float V) const {
  if (!Document) return 0;
  return int32_t(RoundEven(double(V) * double(Document->Zoom)));
}

int32_t THtmlEditorCore::ToDocumentPixels(float V) const {
  const double zoom = Document && Document->Zoom > 0 ? Document->Zoom : 1;
  return int32_t(RoundEven(double(V) / zoom));
}

float THtmlEditorCore::ScrollX() const { return Document ? -Document->LayoutContext.ScrollX : 0; }
float THtmlEditorCore::ScrollY() const { return Document ? -Document->LayoutContext.ScrollY : 0; }

bool THtmlEditorCore::HasSelection() const { return Document && !Document->Selection.IsEmpty(); }

void THtmlEditorCore::ElementDestroyed(TElement* Element) {
  if (!Element) return;
  UndoStack.ForgetElement(Element);
  RedoStack.ForgetElement(Element);
  if (EditScope == Element) EditScope = Document;
  // The tree around a dying element may be half taken apart, so the caret
  // is not moved through it: it is dropped, and whoever removed the
  // element places it again (undo restores it by its text offset).
  if (CaretElement && (CaretElement == Element || CaretElement->IsDescendantOf(Element))) {
    CaretElement = nullptr;
    CaretIndex = 0;
    AtLineEnd = false;
  }
  if (StyleElement == Element) StyleElement = nullptr;
  if (SelectedObject && (SelectedObject == Element || SelectedObject->IsDescendantOf(Element))) SelectedObject = nullptr;
  if (TextStyleElement == Element) TextStyleElement = nullptr;
  if (CompletionElement == Element) CompletionElement = nullptr;
  if (AnchorElement && (AnchorElement == Element || AnchorElement->IsDescendantOf(Element))) AnchorElement = nullptr;
  if (HighlightedBlock && (HighlightedBlock == Element || HighlightedBlock->IsDescendantOf(Element)))
    HighlightedBlock = nullptr;
  if (EditedMath && (EditedMath == Element || EditedMath->IsDescendantOf(Element))) DropMathEditor();
}

}  // namespace ht
