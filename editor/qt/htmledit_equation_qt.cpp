// The equation editor's Qt control.
#include "editor/qt/htmledit_equation_qt.h"

#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_types.h"
#include "editor/htmledit_keys.h"
#include "editor/qt/htmledit_panelview_qt.h"
#include "editor/qt/htmleditor_qt.h"
#include "platform/htclipboard.h"
#include "render/htmldraw_mouse.h"
#include "svg/htmathml.h"
#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// Gives 0 for a key with no editor command, which keyPressEvent takes as a sign to go on to the
// typed text. Letters pass unchanged, since Qt's codes for A to Z are the capital ASCII codes
// whatever the Shift state. Keypad matters only for minus.
int32_t MathKeyOf(int Key, bool Keypad) {
  switch (Key) {
    case Qt::Key_End: return ekEnd;
    case Qt::Key_Home: return ekHome;
    case Qt::Key_Left: return ekLeft;
    case Qt::Key_Up: return ekUp;
    case Qt::Key_Right: return ekRight;
    case Qt::Key_Down: return ekDown;
    case Qt::Key_Insert: return ekInsert;
    case Qt::Key_Delete: return ekDelete;
    case Qt::Key_Space: return ekSpace;
    case Qt::Key_Minus: return Keypad ? ekNumSubtract : ekMinus;
    case Qt::Key_Period: return ekPeriod;
    default:
      if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return Key;
      return 0;
  }
}

}  // namespace

THtMathEditor::THtMathEditor(THtMathEditorCore& ACore, QWidget* Parent) : QWidget(Parent), Core(ACore) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so each paint has to cover the whole control.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  // These callbacks capture this while Core is only referenced, so the destructor has to unset
  // them.
  Core.OnInvalidate = [this] { update(); };
  Core.OnTakeFocus = [this] { setFocus(Qt::OtherFocusReason); };
  // A moved caret shows at once and stays for a full interval. The timer is restarted only when
  // already running, so a control without focus doesn't start to blink.
  Core.OnCaret = [this](int32_t, int32_t, int32_t) {
    CaretOn = true;
    if (Blink.isActive()) Blink.start();
  };
  Core.GetClipboardMathML = [](WString& Text) {
    if (!THtClipboard::HasMathML()) return false;
    Text = THtClipboard::GetMathML();
    return true;
  };
  const int flash = QApplication::styleHints()->cursorFlashTime();
  // The flash time covers a whole on and off cycle, so each phase gets half: 1000 ms toggles every
  // 500 ms.
  Blink.setInterval(flash > 0 ? flash / 2 : 500);
  QObject::connect(&Blink, &QTimer::timeout, this, [this] {
    CaretOn = !CaretOn;
    const TRect r = Core.GetCaretRect();
    // One pixel wider than the caret on every side: a caret at x 20 repaints 19 to 21.
    update(QRect(r.Left - 1, r.Top - 1, 3, r.Bottom - r.Top + 2));
  });
}

THtMathEditor::~THtMathEditor() {
  Blink.stop();
  Core.OnInvalidate = nullptr;
  Core.OnTakeFocus = nullptr;
  Core.OnCaret = nullptr;
  Core.GetClipboardMathML = nullptr;
  // The tool bar's strip docks in the HTML editor: it leaves the screen now
  // and is freed with its view.
  if (THtPanel* strip = Core.ToolBar ? DockedPanelOf(Core.ToolBar->GetView()) : nullptr) strip->hide();
  Core.ToolBar.reset();
  Core.ToolBarHeight = 0;
}

void THtMathEditor::EnsureToolBar() {
  if (Core.ToolBar) return;
  // The strip docks at the bottom of the HTML editor's page, not in the
  // band, so that the band covers no more than the formula's line.
  QWidget* host = parentWidget() ? parentWidget() : this;
  // WireMathEditor parents the control to the editor's viewport, so the editor is the grandparent.
  // Without one, the parent or the control itself hosts the strip.
  if (auto* editor = dynamic_cast<THtmlEditor*>(host->parentWidget())) host = editor;
  THtEditContextPanel& bar = Core.CreateToolBar(MakeQtContextViewFactory(this, host));
  bar.Owner = this;
  bar.EmbedIn();
  PlaceToolBar();
}

// Runs on every paint and resize. Its own setGeometry can re-enter it through resizeEvent; this
// settles because FormulaHeight has already grown by then and the geometry is set only when it
// differs.
void THtMathEditor::PlaceToolBar() {
  THtPanel* strip = Core.ToolBar ? DockedPanelOf(Core.ToolBar->GetView()) : nullptr;
  const int32_t h = strip && strip->isVisible() ? strip->height() : 0;
  QWidget* host = strip ? strip->parentWidget() : nullptr;
  const bool inBand = host == this;
  // The strip's bottom: the host's, above the HTML editor's own docked bar
  // when it shows one.
  int32_t bottom = host ? host->height() : 0;
  if (host && !inBand)
    for (QObject* o : host->children()) {
      auto* other = dynamic_cast<THtPanel*>(o);
      // QRect's bottom() is the last row inside, hence the + 1: a bar at y 570, 30 high, in a host
      // of 600 gives 599 + 1, so the strip ends at 570.
      if (other && other != strip && other->isVisible() && other->geometry().bottom() + 1 >= host->height())
        bottom = std::min(bottom, other->y());
    }
  // The band grows (up to kMathEditorHeight) about the formula's line when
  // the formula outgrows it, and moves up when it would leave its parent or
  // run under the strip.
  int32_t grown = 0;
  if (Core.Document) {
    const int32_t need = int32_t(std::ceil(Core.Document->Height)) + 2 * kMathEditorMargin;
    // Never negative, so the band doesn't shrink when the formula does. From 40 to a need of 70
    // (within the limit) it grows by 30 and its top rises by 15.
    grown = std::max(0, std::min(need, kMathEditorHeight) - Core.FormulaHeight);
    Core.FormulaHeight += grown;
  }
  const int32_t want = Core.FormulaHeight + (inBand ? h : 0);
  if (QWidget* p = parentWidget()) {
    // The strip's top edge, converted from the host's coordinates to the parent's.
    const int32_t room = inBand || !host ? p->height() : p->mapFrom(host, QPoint(0, bottom - h)).y();
    int32_t top = std::max(0, y() - grown / 2);
    if (top + want > room) top = std::max(0, room - want);
    if (height() != want || top != y()) setGeometry(x(), top, width(), want);
  } else if (height() != want) {
    resize(width(), want);
  }
  if (strip && host) {
    strip->setGeometry(0, std::max(0, bottom - h), host->width(), std::max(1, h));
    strip->raise();
  }
  Core.Width = width();
  Core.Height = height();
  Core.ToolBarHeight = inBand ? h : 0;
}

void THtMathEditor::paintEvent(QPaintEvent*) {
  EnsureToolBar();
  PlaceToolBar();
  const THtCanvasClass* cls = Core.Document && Core.Document->CanvasClass ? Core.Document->CanvasClass
                                                                            : HtDefaultCanvasClass();
  if (Core.Document && cls) {
    std::unique_ptr<THtCanvas> canvas = cls->Create();
    THtCanvasScene scene;
    // QWidget has two bases, so the cast to QPaintDevice must come first: it can change the
    // address that the integer carries.
    scene.Init(TRect{0, 0, width(), height()}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(this)));
    canvas->BeginDraw(scene);
    try {
      Core.Paint(*canvas);
    } catch (...) {
      canvas->EndDraw();
      throw;
    }
    canvas->EndDraw();
  } else {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
  }
  // Drawn after EndDraw, as Qt allows one active painter per device.
  if (CaretShown() && Core.Document && Core.Document->CaretElement) {
    const TRect r = Core.GetCaretRect();
    QPainter p(this);
    p.fillRect(QRect(r.Left, r.Top, 1, std::max(1, r.Bottom - r.Top)), QColor(0x30, 0x30, 0x35));
  }
}

void THtMathEditor::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape && Core.Owner && parentWidget()) {
    // Escape leaves the formula (written back as after a click beside it);
    // the closing frees this control, so it runs after this event.
    THtmlEditorCore* owner = Core.Owner;
    // The parent is the call's context and owner is captured by value, so nothing here touches
    // this control after it is freed.
    QMetaObject::invokeMethod(parentWidget(), [owner] { owner->CloseMathEditor(); }, Qt::QueuedConnection);
    Event->accept();
    return;
  }
  const uint32_t shift = EditorShiftOfModifiers(Event->modifiers());
  const int32_t key = MathKeyOf(Event->key(), Event->modifiers() & Qt::KeypadModifier);
  // Commands come before the modifier test below, so Ctrl with a letter reaches the core.
  if (key && Core.KeyDown(key, shift)) {
    Event->accept();
    return;
  }
  if (Event->key() == Qt::Key_Backspace) {
    Core.KeyPress(8);
    Event->accept();
    return;
  }
  if (shift & (HtShift::ssCtrl | HtShift::ssAlt)) {
    Event->ignore();
    return;
  }
  const QString text = Event->text();
  if (text.isEmpty()) {
    Event->ignore();
    return;
  }
  // UCS-4 joins surrogate pairs, so a character beyond U+FFFF arrives as one key press.
  for (char32_t c : text.toUcs4()) Core.KeyPress(c);
  Event->accept();
}

void THtMathEditor::mousePressEvent(QMouseEvent* Event) {
  const QPointF p = Event->position();
  Core.MouseDown(int32_t(p.x()), int32_t(p.y()));
  Event->accept();
}

void THtMathEditor::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  PlaceToolBar();
  Core.UpdateCaret();
}

void THtMathEditor::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  CaretOn = true;
  Blink.start();
  update();
}

void THtMathEditor::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  Blink.stop();
  update();
}

// False tells Qt that no focus moved, so Tab goes on to keyPressEvent.
bool THtMathEditor::focusNextPrevChild(bool) { return false; }

}  // namespace ht
