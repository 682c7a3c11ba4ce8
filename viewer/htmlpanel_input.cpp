// THtPanel: mouse, wheel and keys routed to the document, scrolling and
// zoom; the clicks the document reports are acted on at the release (links,
// in-page "#" links, element click events, word and paragraph selection);
// hovering is in htmlpanel_floathint.cpp.
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QToolTip>
#include <QWheelEvent>

#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"
#include "viewer/htfloatwindow.h"
#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// Packs the modifiers and the buttons held down into the one bit mask that the routing methods
// below and the document take.
uint32_t ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  uint32_t s = 0;
  if (Modifiers & Qt::ShiftModifier) s |= HtShift::ssShift;
  if (Modifiers & Qt::AltModifier) s |= HtShift::ssAlt;
  if (Modifiers & Qt::ControlModifier) s |= HtShift::ssCtrl;
  if (Buttons & Qt::LeftButton) s |= HtShift::ssLeft;
  if (Buttons & Qt::RightButton) s |= HtShift::ssRight;
  if (Buttons & Qt::MiddleButton) s |= HtShift::ssMiddle;
  return s;
}

uint32_t ButtonBit(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: return HtShift::ssLeft;
    case Qt::RightButton: return HtShift::ssRight;
    case Qt::MiddleButton: return HtShift::ssMiddle;
    default: return 0;
  }
}

}  // namespace

// ---- Qt handlers ------------------------------------------------------------------------

void THtPanel::mousePressEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  MouseDown(Event->button(), ShiftOf(Event->modifiers(), Event->buttons()), p.x(), p.y());
}

// Qt sends this event in place of the second press, so it goes through MouseDown as a press with
// ssDouble added.
void THtPanel::mouseDoubleClickEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  MouseDown(Event->button(), ShiftOf(Event->modifiers(), Event->buttons()) | HtShift::ssDouble, p.x(), p.y());
}

void THtPanel::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  MouseMove(ShiftOf(Event->modifiers(), Event->buttons()), p.x(), p.y());
}

void THtPanel::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  MouseUp(Event->button(), ShiftOf(Event->modifiers(), Event->buttons()), p.x(), p.y());
}

void THtPanel::wheelEvent(QWheelEvent* Event) {
  const QPoint angle = Event->angleDelta();
  const uint32_t shift = ShiftOf(Event->modifiers(), Event->buttons());
  bool handled = false;
  if (angle.y() != 0) handled = DoMouseWheel(shift, angle.y(), Event->position().toPoint());
  if (angle.x() != 0 && Document) {
    DoMouseHWheel(-angle.x());
    handled = true;
  }
  // With a document the event is accepted even if nothing moved, so Qt does not pass the wheel on
  // to the parent widget.
  Event->setAccepted(handled || Document);
}

void THtPanel::keyPressEvent(QKeyEvent* Event) {
  if (!KeyDown(Event->key(), ShiftOf(Event->modifiers(), Qt::NoButton))) QAbstractScrollArea::keyPressEvent(Event);
}

bool THtPanel::viewportEvent(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(Event);
      // HintText is set while hovering and cleared by a press. The one-pixel rectangle makes Qt
      // hide the tip as soon as the mouse moves off that point, and returning true keeps the base
      // class from showing a tip of its own.
      if (HintText.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), HintText, viewport(), QRect(help->pos(), QSize(1, 1)));
      return true;
    }
    case QEvent::Leave:
      MouseLeave();
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(Event);
}

void THtPanel::contextMenuEvent(QContextMenuEvent* Event) {
  // PopupMenuPopup must run before the actions are counted; a menu that is still empty afterwards
  // is not opened.
  PopupMenuPopup(Event->pos());
  if (!PopupMenu()->actions().isEmpty()) PopupMenu()->popup(Event->globalPos());
}

// ---- Routing -----------------------------------------------------------------------------

void THtPanel::MouseDown(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  // A wheel turn between press and release sets this again, and MouseUp then drops the click.
  ClickCancelled = false;
  // Qt's release event does not say that it ends a double click, so the press keeps this for
  // MouseUp.
  DownWasDouble = (Shift & HtShift::ssDouble) != 0;
  LastMousePos = {X, Y};
  HintText.clear();
  if (AllowFocus) setFocus(Qt::MouseFocusReason);
  if (!Document) return;
  InMouseHandler = true;
  SyncDocumentScroll();
  Shift |= ButtonBit(Button);
  try {
    Document->MouseButton(X, Y, true, Shift);
  } catch (...) {
    // The flag must fall on a throw too, or the panel would go on as if it were still inside the
    // handler. A pending rebuild runs only once the document's call has returned, so the tree is
    // not replaced under it.
    InMouseHandler = false;
    throw;
  }
  InMouseHandler = false;
  if (RebuildPending) RebuildDocument();
}

void THtPanel::MouseMove(uint32_t Shift, int32_t X, int32_t Y) {
  if (!Document) {
    HideUnownedFloatHint();
    return;
  }
  SyncDocumentScroll();
  // A left drag scrolls the page only if TouchScroll is on and the document neither drags an
  // element nor has an active one. Such a move is kept from the document, so it starts no
  // selection there.
  const bool free = !Document->Mouse.DragElement && !Document->ActiveElement;
  const bool touchScroll = (Shift & HtShift::ssLeft) && TouchScroll && free;
  if (!touchScroll) Document->MouseMove(X, Y, Shift);
  HideUnownedFloatHint();
  if (touchScroll && !(Shift & (HtShift::ssShift | HtShift::ssCtrl))) {
    // The page follows the pointer: a move from y 100 to y 90 scrolls down by 10. LastMousePos
    // then takes the new point, so each move adds only its own distance.
    if (QPoint(X, Y) != LastMousePos)
      ScrollBy(true, float(LastMousePos.x() - X), float(LastMousePos.y() - Y));
    LastMousePos = {X, Y};
  }
  // Selecting beyond the view's edge scrolls.
  if (Document && Document->EnableSelection && (Shift & HtShift::ssLeft)) {
    // Each move event beyond the edge adds one step of 10 pixels, whatever the distance from the
    // edge.
    if (Y > viewport()->height()) ScrollBy(true, 0, 10);
    else if (Y < 0) ScrollBy(true, 0, -10);
  }
}

void THtPanel::MouseUp(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  if (DownWasDouble) Shift |= HtShift::ssDouble;
  // On a release Qt's buttons() no longer holds the button that was let go, so it is added here;
  // the document and the click handlers need to see it.
  Shift |= ButtonBit(Button);
  HintText = toolTip();
  if (!Document) return;
  InMouseHandler = true;
  // This copy outlives the panel. Click handlers may destroy the panel, and after that no member
  // may be touched, not even to reset InMouseHandler.
  const std::shared_ptr<bool> alive = Alive;
  SyncDocumentScroll();
  if (ClickCancelled) {
    // The wheel was turned during the press: the pressed look is taken off and no click is
    // reported.
    Document->SetPseudoClass(TCSSPseudoClass::pcActive, false, true);
    PendingClicks.clear();
  } else {
    Document->MouseButton(X, Y, false, Shift);
    ProcessPendingClicks(Button, Shift);
    if (!*alive) return;
  }
  if (Button == Qt::LeftButton && Document) {
    TElement* start = Document->Selection.StartElement;
    const int64_t now = Clock();
    const int32_t doubleTime = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // A double click stores its release time below. If the next plain release comes within the
    // interval, it is the third click: with an interval of 400 ms, a double click at 1000 and a
    // release at 1300 select the paragraph.
    if (now - DoubleClickTick <= doubleTime && !(Shift & HtShift::ssDouble) && start &&
        dynamic_cast<TTextElement*>(start)) {
      // The third click of a triple click selects the paragraph.
      SelectParagraph(*start);
      // Puts the time far into the past, so that a fourth quick click does not count as a third
      // one again.
      DoubleClickTick = -1000000;
      InvalidatePanel();
    } else if (Shift & HtShift::ssDouble) {
      DoubleClickTick = now;
      if (start && start->IsTextNode()) {
        SelectWordAt(*start, Document->Selection.StartOffset);
        InvalidatePanel();
      }
    }
  }
  // Emptied before the rebuild below, so that no element pointer is carried over into the new
  // tree.
  PendingClicks.clear();
  InMouseHandler = false;
  if (RebuildPending) RebuildDocument();
}

void THtPanel::ProcessPendingClicks(Qt::MouseButton Button, uint32_t Shift) {
  const std::shared_ptr<bool> alive = Alive;
  while (!PendingClicks.empty()) {
    TElement* e = PendingClicks.front();
    if (e->Tag == WStringView(u"a")) {
      // A handler for OnUrlClick replaces the built-in following of links and is called with or
      // without Ctrl; CtrlClickLinks limits only the built-in way.
      if (OnUrlClick && Button == Qt::LeftButton)
        OnUrlClick(e);
      else if (Button == Qt::LeftButton && (!CtrlClickLinks || (Shift & HtShift::ssCtrl)))
        FollowInPageLink(e);
    }
    // A handler that destroyed the panel ends the processing.
    if (!*alive) return;
    // The handler may have emptied or refilled the list, for example by loading another page, and
    // e may then be gone. Only the pointer is compared; e is not read before the match.
    if (PendingClicks.empty() || PendingClicks.front() != e) continue;
    if (Button == Qt::LeftButton && OnElementClick) OnElementClick(e);
    if (!*alive) return;
    if (OnElementClickEx) OnElementClickEx(e, Button, Shift);
    if (!*alive) return;
    // The entry is removed only after its handlers ran, so the test for an empty list is needed
    // again here.
    if (!PendingClicks.empty()) PendingClicks.erase(PendingClicks.begin());
  }
}

void THtPanel::FollowInPageLink(TElement* Link) {
  const WStringView href(Link->GetAttribute(u"href"));
  if (!href.starts_with(u'#') || !Document) return;
  const WString id(href.substr(1));
  // Searches in document order, so of several elements with the same id the first is used: "#top"
  // goes to the first element whose id is "top".
  for (TElement* e = Document->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && WStringView(e->GetId()) == id) {
      ScrollToElement(e);
      return;
    }
}

bool THtPanel::DoMouseWheel(uint32_t Shift, int32_t Delta, QPoint Pos) {
  if (!Document) return false;
  if (std::abs(Delta) > 3) ClickCancelled = true;
  // A handler that returns true takes the turn over: no zoom and no scrolling follow, but the
  // click stays cancelled.
  if (OnMouseWheel && OnMouseWheel(Shift, Delta, Pos)) return true;
  if ((Shift & HtShift::ssCtrl) && AllowScaling) {
    // High-resolution wheels report parts of a notch: they are summed until
    // a whole notch (a turn the other way starts a new sum).
    if (WheelZoomSum != 0 && (WheelZoomSum > 0) != (Delta > 0)) WheelZoomSum = 0;
    WheelZoomSum += Delta;
    // Part of a notch counts as handled, so a slow turn with Ctrl held does not scroll the page
    // meanwhile.
    if (std::abs(WheelZoomSum) < kWheelNotch) return true;
    const int32_t d = WheelZoomSum;
    WheelZoomSum = 0;
    // During a running zoom the next notch counts from its target, so quick notches add up instead
    // of starting from a half-way scale.
    const int32_t base = ZoomAnimating ? ZoomTarget : GetScale();
    const int32_t sign = d > 0 ? 1 : -1;
    // A delta of 120 at 100 percent gives 100 + 12 + 1 = 113, and -120 gives 87. The extra 1 makes
    // small scales move too; 20 is the lower limit.
    const int32_t scale =
        std::max(20, int32_t(RoundEven(double(base) + double(base) * double(d) / 1000.0 + sign)));
    ZoomAnchor = ScaleFromCenter ? Pos : QPoint(0, Pos.y());
    SmoothZoomTo(scale);
    return true;
  }
  // Turns made during a glide also count from its target: with the target at 300 a delta of -120
  // leads to 420, wherever the page is just now.
  const int32_t from = ScrollAnimating ? ScrollTarget.y() : ScrollPosY;
  SmoothScrollTo(ScrollPosX, from - Delta);
  SyncDocumentScroll();
  // Overflow boxes scroll by a tenth of the delta: what is left of a turn
  // below ten waits for the next turn instead of being dropped.
  if (WheelBoxSum != 0 && (WheelBoxSum > 0) != (Delta > 0)) WheelBoxSum = 0;
  WheelBoxSum += Delta;
  // The division cuts toward zero: a sum of 37 sends 30 and keeps 7, a sum of -37 sends -30 and
  // keeps -7.
  const int32_t boxDelta = WheelBoxSum / 10 * 10;
  WheelBoxSum -= boxDelta;
  if (boxDelta != 0) Document->MouseWheel(Shift, boxDelta, {Pos.x(), Pos.y()});
  return true;
}

void THtPanel::DoMouseHWheel(int32_t Delta) {
  if (!Document) return;
  if (std::abs(Delta) > 3) ClickCancelled = true;
  const int32_t from = ScrollAnimating ? ScrollTarget.x() : ScrollPosX;
  SmoothScrollTo(from - Delta, ScrollPosY);
}

// True means the key was used. False lets keyPressEvent hand it to the base class, which is also
// what happens to End, Home and the letter keys pressed without Ctrl.
bool THtPanel::KeyDown(int Key, uint32_t Shift) {
  if (SkipKeyHandling) return false;
  const bool ctrl = Shift & HtShift::ssCtrl;
  switch (Key) {
    case Qt::Key_PageUp: PageUp(); return true;
    case Qt::Key_PageDown: PageDown(); return true;
    case Qt::Key_End:
      if (!ctrl) return false;
      ScrollVertically(0x3FFFFFFF);
      return true;
    case Qt::Key_Home:
      if (!ctrl) return false;
      ScrollVertically(-ScrollPosY);
      return true;
    case Qt::Key_Up: ScrollVertically(-16); return true;
    case Qt::Key_Down: ScrollVertically(16); return true;
    case Qt::Key_Insert:
      if (!ctrl) return false;
      CopyToClipboard();
      return true;
    case Qt::Key_0:
      if (!ctrl) return false;
      SetScale(100);
      return true;
    case Qt::Key_C:
      // Windows reports AltGr as Ctrl+Alt, so AltGr+C must not copy.
      if (!ctrl || (Shift & HtShift::ssAlt)) return false;
      CopyToClipboard();
      return true;
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so Ctrl with that key zooms in without
    // Shift as well.
    case Qt::Key_Equal:
      if (!ctrl) return false;
      SetScale(GetScale() + 10);
      return true;
    case Qt::Key_Minus:
      if (!ctrl) return false;
      SetScale(std::max(GetScale() - 10, 10));
      return true;
    default: return false;
  }
}

void THtPanel::MouseLeave() {
  if (Document) {
    SyncDocumentScroll();
    // A point far outside the view leaves no element under the mouse, so the hovered ones are
    // left. This runs before FloatHintElement is cleared, because DoElementExit compares against
    // it.
    Document->MouseMove(-1000, -1000, 0);
  }
  if (FloatHint && FloatHint->IsVisible()) FloatHint->Hide(false);
  FloatHintElement = nullptr;
}

}  // namespace ht
