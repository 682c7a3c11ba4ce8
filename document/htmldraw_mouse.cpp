// Document mouse routing: host-window points become document points; a
// move hit-tests the tree (hover, cursor, resize edges), drives a running
// drag or resize, or extends the selection; a press and a release go to
// the element under the mouse (the pressed one, for the release) and its
// ancestors; a wheel turn scrolls the scroll boxes under the mouse. After
// each call the event queue is drained and style, layout and painting are
// brought up to date.
#include <algorithm>
#include <cmath>
#include <utility>

#include "document/htmldraw_document.h"
#include "render/htmldraw_pointsearch.h"

namespace ht {

namespace {

using namespace HtShift;
using namespace HtCursor;

// Falls back to 1 when there is no canvas yet or its zoom is zero or negative, so the division in
// ScreenToDocument never meets a zero.
float Scale(THtDocument& D) {
  THtCanvas* canvas = D.GetCanvas();
  return canvas && canvas->Scene.Zoom > 0 ? canvas->Scene.Zoom : 1;
}

// Hover can land on a text node, but the restyling in MouseMove works on elements, so a text node
// stands for its parent. Null passes through.
TElement* ForStyle(TElement* E) { return E && E->IsTextNode() ? E->GetParentElement() : E; }

// The first following sibling that is not a text node.
TElement* NextElementSibling(TElement* E) {
  for (TElement* s = E->NextSiblingElement(); s; s = s->NextSiblingElement())
    if (!s->IsTextNode()) return s;
  return nullptr;
}

}  // namespace

// The zoom is divided out before the scroll is taken off, because the scroll is kept in document
// units and is negative once scrolled down. With zoom 2 and ScrollY -100, host y 50 becomes 50 / 2
// + 100 = 125.
TPointF THtDocument::ScreenToDocument(TPoint P) {
  const float s = Scale(*this);
  return {float(P.X) / s - LayoutContext.ScrollX, float(P.Y) / s - LayoutContext.ScrollY};
}

// The exact inverse of ScreenToDocument, so the two must change together: with zoom 2 and ScrollY
// -100, document y 125 gives (125 - 100) * 2 = 50.
TPointF THtDocument::DocumentToScreen(TPointF P) {
  const float s = Scale(*this);
  return {(P.X + LayoutContext.ScrollX) * s, (P.Y + LayoutContext.ScrollY) * s};
}

int32_t THtDocument::GetRoundScrollX() { return int32_t(RoundEven(double(LayoutContext.ScrollX))); }
int32_t THtDocument::GetRoundScrollY() { return int32_t(RoundEven(double(LayoutContext.ScrollY))); }

// Takes a host point, not a document point, and returns null when no line block matches there.
TElement* THtDocument::ElementAtPoint(int32_t X, int32_t Y, WStringView Tag, WStringView ClassName) {
  const TPointF p = ScreenToDocument({X, Y});
  THtLineBlock* b = LineBlockAtPoint(Tag, ClassName, p.X, p.Y);
  return b ? b->Element : nullptr;
}

// Paints nothing itself: it raises the flag and tells the host, if it listens.
void THtDocument::Repaint() {
  NeedRepaint = true;
  if (OnRepaint) OnRepaint(this);
}

void THtDocument::MouseElementDestroyed(TElement* E) {
  if (Mouse.DragElement == E) Mouse.DragElement = nullptr;
  if (Mouse.RemoveAfterDrop == E) Mouse.RemoveAfterDrop = nullptr;
  if (Mouse.Event.Target == E) Mouse.Event.Target = nullptr;
  std::erase(DragOverElements, E);
  if (auto found = EventListeners.find(E); found != EventListeners.end()) {
    ListenerEntriesWalked += int64_t(found->second.size());
    EventListeners.erase(found);
  }
  // Queued events are blanked rather than erased, so the entries of a queue being drained keep
  // their places.
  for (THtElementEvent& ev : DrainingEvents) {
    if (ev.Element == E) ev.Element = nullptr;
    if (ev.Target == E) ev.Target = nullptr;
  }
}

// ---- Moves ------------------------------------------------------------------------------

void THtDocument::MouseMove(int32_t X, int32_t Y, uint32_t Shift) {
  if (!HasFlag(nfPainted)) return;
  // The hit test below reads boxes, so pending style and layout work is done first. A changed
  // display needs the full Layout, which also covers a pending relayout.
  if (NeedRestyle) UpdateStyles();
  if (DisplayChanged)
    Layout();
  else if (NeedRelayout)
    RelayoutRoot();
  THtMouseState& M = Mouse;
  // A move without the left button ends any drag or resize, so one whose release never arrived
  // does not stay stuck to the mouse.
  if (!(Shift & ssLeft)) {
    ActiveElement = nullptr;
    M.ResizeHandle = 0;
    M.DragElement = nullptr;
  }
  M.Cursor = X < 0 || Y < 0 ? crDefault : M.DefaultCursor;
  try {
    const TPointF p = ScreenToDocument({X, Y});
    M.Event.ClientX = X;
    M.Event.ClientY = Y;
    M.Event.PageX = int32_t(RoundEven(double(p.X)));
    M.Event.PageY = int32_t(RoundEven(double(p.Y)));
    M.Event.StopProcessing = false;
    M.Event.Target = nullptr;
    TElement* oldEnd = Selection.EndElement;
    const int32_t oldOffset = Selection.EndOffset;
    const bool selecting = EnableSelection && (Shift & ssLeft);
    // The end is emptied so that the code after the hit test can tell whether something has set it
    // in the meantime; the old end and offset are kept to detect a real change.
    if (selecting) Selection.SetEndElement(nullptr);

    if (M.DragElement) {
      DragMove(M.Event.PageX, M.Event.PageY, Shift);
    } else if (ActiveElement) {
      TElement* active = ActiveElement;
      active->MouseResize(M.Event.PageX, M.Event.PageY, Shift);
      // A resize step returns early, without the hover, selection, event queue and cursor steps
      // below, so the host keeps the cursor it shows. Only elements that are not replaced are laid
      // out again here.
      if (!active->IsReplaced()) {
        RelayoutRoot();
        NeedRelayout = false;
      }
      active->HandleEvent("resize");
      Repaint();
      return;
    } else {
      TPaintContext layer;
      layer.Layout = &LayoutContext;
      HitTest(float(M.Event.PageX), float(M.Event.PageY), Shift, false, layer);
      TElement* target = M.Event.Target;
      // Leave: from the previous hover element up to the first element
      // that is the target or one of its ancestors.
      TElement* lastLeft = nullptr;
      // With the mouse going from a span in one div to a paragraph in another, the span and its
      // div are left and the walk stops at their common ancestor. Without a target the walk runs
      // to the root.
      if (HoverElement && HoverElement != target) {
        for (TElement* e = HoverElement; e; e = e->GetParentElement()) {
          if (target && (e == target || target->IsDescendantOf(e))) break;
          e->DoMouseLeave();
          lastLeft = e;
        }
      }
      // Only the outermost element left and its next element sibling are restyled, the sibling
      // because of rules such as a:hover + b. Clearing NeedRestyle then spares the whole document
      // a restyle.
      if (lastLeft && NeedRestyle) {
        TElement* e = ForStyle(lastLeft);
        if (e && e->CalculateStyle(StyleSheet.get())) NeedRepaint = true;
        if (TElement* n = e ? NextElementSibling(e) : nullptr)
          if (n->CalculateStyle(StyleSheet.get())) NeedRepaint = true;
        NeedRestyle = false;
      }
      TElement* lastEntered = nullptr;
      for (TElement* e = target; e; e = e->GetParentElement()) {
        e->FireEvent("mousemove", Shift);
        TBaseElementStyle* s = e->GetStyle();
        // Ancestors still hovered from the last move already carry the hover state, so they get
        // mousemove but no second enter. The last one entered is the outermost.
        if (s && !s->PseudoClassState.Contains(TCSSPseudoClass::pcHover)) {
          e->DoMouseEnter();
          lastEntered = e;
        }
        // The innermost cursor that is not auto wins, since it replaces the default and so fails
        // this test further up. One that maps to a default cursor can still be replaced by an
        // ancestor's.
        if ((M.Cursor == crDefault || M.Cursor == M.DefaultCursor) && s && s->GetCursor() != TCSSCursor::ecAuto)
          M.Cursor = CSSCursorToCursor(s->GetCursor());
      }
      if (lastEntered && NeedRestyle) {
        TElement* e = ForStyle(lastEntered);
        if (e && e->CalculateStyle(StyleSheet.get())) NeedRepaint = true;
        if (TElement* n = e ? NextElementSibling(e) : nullptr)
          if (n->CalculateStyle(StyleSheet.get())) NeedRepaint = true;
        NeedRestyle = false;
      }
      HoverElement = target;
    }

    // Runs only when nothing has set the selection end since it was emptied above.
    if (selecting && !Selection.EndElement) {
      int32_t offset = 0;
      TElement* e = nullptr;
      THtLineBlock* b = M.Event.Target ? LineBlockAtPoint(u"", u"", p.X, p.Y) : nullptr;
      auto* text = b && (b->Flags & lbText) ? dynamic_cast<TTextElement*>(b->Element) : nullptr;
      if (text) {
        // Character positions are measured in the text's own untransformed space, so the
        // transforms are undone before the x is looked up.
        const float x = UntransformedPoint(*text, {float(M.Event.PageX), float(M.Event.PageY)}).X;
        Selection.SetEnd(text, text->GetCharIndexAtX(float(RoundEven(double(x))), b));
      } else {
        CaretPosAtPoint(float(M.Event.PageX), float(M.Event.PageY), offset, e);
        // When no caret position is found in the lowest tenth of the document, the last leaf is
        // taken: with a height of 1000, from y 900 down.
        if (!e && float(M.Event.PageY) >= 0.9f * float(ExtentHeight)) e = TElement::From(GetLastLeaf());
        // Over an element, html and body are refused as the end, so a gap between blocks does not
        // make the selection jump to the root.
        if (!M.Event.Target || (e && e->Tag != u"html" && e->Tag != u"body")) Selection.SetEnd(e, offset);
      }
      if (Selection.EndElement != oldEnd || Selection.EndOffset != oldOffset) NeedRepaint = true;
    }

    // The hover steps have done their own restyling, so the flag is reset before the queue is
    // drained; after that it shows only what the handlers changed.
    if (!ActiveElement) NeedRestyle = false;
    ProcessEvents();
    if (NeedRestyle) {
      if (CalculateStyle(StyleSheet.get())) {
        if (NeedRelayout) Layout();
        Repaint();
      }
    } else {
      if (DisplayChanged)
        Layout();
      else if (NeedRelayout)
        RelayoutRoot();
      if (NeedRepaint) {
        CacheValid = false;
        Repaint();
      }
    }
    // A resize handle overrides the cursor that the styles chose.
    if (ActiveElement && M.ResizeHandle) M.Cursor = ResizeHandleCursor(M.ResizeHandle);
    if (HostCursor != M.Cursor) {
      HostCursor = M.Cursor;
      if (OnCursorChange) OnCursorChange(this, HostCursor);
    }
  } catch (...) {
    // A failing handler ends the move; the next one starts afresh.
  }
}

void THtDocument::DragMove(int32_t X, int32_t Y, uint32_t Shift) {
  TElement* drag = Mouse.DragElement;
  drag->MouseDrag(X, Y, Shift);
  // MouseDrag can end the drag or leave it not yet begun, and the enter and leave events are sent
  // only when there is a script adapter.
  if (!Mouse.DragElement || !drag->HasFlag(nfDragging) || !GetScriptAdapter()) return;
  const TPointF screen = DocumentToScreen({float(X), float(Y)});
  const std::vector<TElement*> under =
      GetElementsAtPoint(int32_t(RoundEven(double(screen.X))), int32_t(RoundEven(double(screen.Y))));
  TElement* over = nullptr;
  // The dragged element can lie under the mouse itself, so it and its descendants are passed over
  // to find what is beneath.
  for (TElement* e : under)
    if (e != drag && !e->IsDescendantOf(drag)) {
      over = e;
      break;
    }
  if (!over) return;
  std::vector<TElement*> chain;
  for (TElement* a = over; a; a = a->GetParentElement()) chain.push_back(a);
  // Elements found in the old list are struck off it, so what remains has been left. From p, div,
  // body to span, div, body, the span is entered and p remains for dragleave.
  for (TElement* a : chain) {
    auto it = std::find(DragOverElements.begin(), DragOverElements.end(), a);
    if (it == DragOverElements.end()) {
      Mouse.Event.Target = a;
      for (TElement* e = a; e; e = e->GetParentElement()) e->FireEvent("dragenter", Shift);
    } else {
      DragOverElements.erase(it);
    }
  }
  if (!DragOverElements.empty()) {
    Mouse.Event.Target = DragOverElements.front();
    for (TElement* e = DragOverElements.front(); e; e = e->GetParentElement()) e->FireEvent("dragleave", Shift);
  }
  // The chain runs from the innermost element outwards, so the front of the list is the innermost
  // one at the next step.
  DragOverElements = std::move(chain);
}

// ---- Presses and releases ------------------------------------------------------------

void THtDocument::MouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift) {
  THtMouseState& M = Mouse;
  NeedRestyle = false;
  if (Down) MarkedTable = nullptr;
  const TPointF p = ScreenToDocument({X, Y});
  M.Event.ClientX = X;
  M.Event.ClientY = Y;
  M.Event.PageX = int32_t(RoundEven(double(p.X)));
  M.Event.PageY = int32_t(RoundEven(double(p.Y)));
  M.Event.StopProcessing = false;
  M.Event.Target = nullptr;
  PressedHandle = 0;
  bool scrolled = false;
  if (Down) {
    PressScrollX = GetRoundScrollX();
    PressScrollY = GetRoundScrollY();
  } else {
    // More than 5 units of scrolling on either axis since the press counts as a scroll, and the
    // release then keeps the selection: from -100, -104 does not count but -106 does.
    scrolled = std::fabs(LayoutContext.ScrollX - float(PressScrollX)) > 5 ||
               std::fabs(LayoutContext.ScrollY - float(PressScrollY)) > 5;
  }
  if (Down && (Shift & ssLeft) && ShowSelectionHandles) {
    bool isStart = false;
    if (Selection.HandleAtPoint(M.Event.PageX, M.Event.PageY, isStart)) {
      // Moves change only the selection's end, so the ends are swapped when the grabbed handle is
      // not at it. Grabbing the start handle of a forward selection swaps; of a backward one it
      // does not.
      if (isStart != Selection.IsBackward()) Selection.SwapEnds();
      PressedHandle = isStart ? 1 : 2;
      return;
    }
  }
  // With Shift held the old start stays, and the press extends the selection from it.
  if (Down && (Shift & ssLeft) && !(Shift & ssShift)) Selection.Clear();
  if (!Down) {
    bool isStart = false;
    if (ShowSelectionHandles && !scrolled && !(Shift & ssDouble) &&
        !Selection.HandleAtPoint(M.Event.PageX, M.Event.PageY, isStart))
      Selection.Clear();
    if (M.DragElement && M.DragElement->HasFlag(nfDragging)) {
      M.DragElement->DragDrop(M.Event.PageX, M.Event.PageY);
      if (!DragOverElements.empty()) {
        M.Event.Target = DragOverElements.front();
        for (TElement* e : DragOverElements) e->FireEvent("dragleave", Shift);
        DragOverElements.clear();
      }
    }
    M.DragElement = nullptr;
    if (TElement* active = ActiveElement) {
      active->SetFlag(nfResizingWidth, false);
      active->SetFlag(nfResizingHeight, false);
      active->CommitResize();
      if (OnElementResizeEnd) OnElementResizeEnd(active);
      // The host callback may have changed the active element, so resizeend is sent only if it is
      // still the same one.
      if (ActiveElement == active) active->HandleEvent("resizeend");
      ActiveElement = nullptr;
      ResizeWidth = ResizeHeight = 0;
      M.ResizeHandle = 0;
      NeedRelayout = NeedRepaint = true;
    }
  }
  if (Down) {
    // A press first runs a move at its own point, which brings layout and hover up to date and
    // finds the target that the code below relies on.
    MouseMove(X, Y, Shift);
    PressedElement = M.Event.Target;
    if (TElement* active = ActiveElement) {
      TPointF q;
      active->TransformByAncestors(p, q);
      active->DoMouseButton(int32_t(RoundEven(double(q.X))), int32_t(RoundEven(double(q.Y))), true, Shift);
    }
  } else {
    // The release goes to the element that was pressed, even if the mouse has moved off it;
    // without a recorded press nobody receives it.
    M.Event.Target = PressedElement;
    PressedElement = nullptr;
  }
  for (TElement* e = M.Event.Target; e; e = e->GetParentElement())
    e->DoMouseButton(M.Event.PageX, M.Event.PageY, Down, Shift);
  ProcessEvents();
  // The start is set after the press handlers have run, so a drag or resize they began, or a start
  // they set, prevents it.
  if (Down && (Shift & ssLeft) && !Selection.StartElement && EnableSelection && !ActiveElement && !M.DragElement) {
    int32_t offset = 0;
    TElement* e = nullptr;
    THtLineBlock* b = M.Event.Target ? LineBlockAtPoint(u"", u"", p.X, p.Y) : nullptr;
    auto* text = b && (b->Flags & lbText) ? dynamic_cast<TTextElement*>(b->Element) : nullptr;
    if (text) {
      const float x = UntransformedPoint(*text, {float(M.Event.PageX), float(M.Event.PageY)}).X;
      Selection.SetStart(text, text->GetCharIndexAtX(float(RoundEven(double(x))), b));
    } else {
      CaretPosAtPoint(float(M.Event.PageX), float(M.Event.PageY), offset, e);
      Selection.SetStart(e, offset);
    }
  }
  if (!Down) M.CropOnResize = false;
  // The field is emptied before the removal, so it holds no pointer to an element that is going
  // away. The parent test covers one that a handler has already detached.
  if (TElement* used = std::exchange(M.RemoveAfterDrop, nullptr); used && used->Parent) {
    used->Parent->RemoveChild(used);
    UpdateStyles();
    NeedRelayout = NeedRepaint = true;
  }
  if (NeedRestyle) {
    if (CalculateStyle(StyleSheet.get())) {
      CacheValid = false;
      if (NeedRelayout) Layout();
      Repaint();
    } else if (NeedRepaint) {
      Repaint();
    }
  } else if (NeedRepaint) {
    Repaint();
  }
}

// Unlike a move, a wheel turn does no restyle or layout here; what its handlers leave pending is
// picked up by the next MouseMove. The client point and the target are not set either.
void THtDocument::MouseWheel(uint32_t Shift, int32_t Delta, TPoint Point) {
  const TPointF p = ScreenToDocument(Point);
  Mouse.Event.PageX = int32_t(RoundHalfAwayFromZero(double(p.X)));
  Mouse.Event.PageY = int32_t(RoundHalfAwayFromZero(double(p.Y)));
  Mouse.Event.StopProcessing = false;
  DoMouseWheel(Shift, Delta, {float(Mouse.Event.PageX), float(Mouse.Event.PageY)});
  ProcessEvents();
  if (NeedRepaint) Repaint();
}

}  // namespace ht
