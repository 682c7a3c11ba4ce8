// THtmlEditor: the panel's document wired to the editing core, the core's
// host requests answered with Qt (updates, timers, scrolling, clipboard,
// messages), focus and the navigation keys.
#include "editor/qt/htmleditor_qt.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QStyleHints>

#include "render/htmldraw_mouse.h"

namespace ht {

namespace {

uint32_t EditorShiftOfModifiers(Qt::KeyboardModifiers Modifiers) {
  uint32_t s = 0;
  if (Modifiers & Qt::ShiftModifier) s |= HtShift::ssShift;
  if (Modifiers & Qt::AltModifier) s |= HtShift::ssAlt;
  if (Modifiers & Qt::ControlModifier) s |= HtShift::ssCtrl;
  return s;
}

}  // namespace

THtmlEditor::THtmlEditor(QWidget* Parent) : THtPanel(Parent) {
  EditorCore = std::make_unique<THtmlEditorCore>(*this);
  // Keys are the editor's; the viewer's scrolling keys do not apply.
  SkipKeyHandling = true;
  TouchScroll = false;
  setAttribute(Qt::WA_InputMethodEnabled);
}

THtmlEditor::~THtmlEditor() {
  Timers.clear();
  // The document's hooks point into the core: give them back, then free
  // the document while the core still exists.
  EditorCore->CreateDocument(nullptr);
  Document.reset();
}

QTimer* THtmlEditor::ActiveTimer(uint32_t Id) const {
  const auto it = Timers.find(Id);
  return it != Timers.end() && it->second->isActive() ? it->second.get() : nullptr;
}

// ---- The panel's hooks ---------------------------------------------------------------

void THtmlEditor::RebuildDocument() {
  // The core lets go of the old document before the panel frees it.
  EditorCore->CreateDocument(nullptr);
  DocumentMade = false;
  THtPanel::RebuildDocument();
  // A rebuild the panel put off (inside a mouse handler) keeps the
  // document: the core takes it back until the rebuild runs.
  if (!DocumentMade && Document) EditorCore->CreateDocument(Document.get());
  if (Document) EditorCore->DocumentRebuilt();
}

void THtmlEditor::CreateDocument() {
  THtPanel::CreateDocument();
  DocumentMade = true;
  EditorCore->CreateDocument(Document.get());
}

void THtmlEditor::ScrollBy(bool UpdateBars, float DX, float DY) {
  THtPanel::ScrollBy(UpdateBars, DX, DY);
  SyncDocumentScroll();
  EditorCore->RecalcCaretPos();
}

void THtmlEditor::SetScale(int32_t Value) {
  THtPanel::SetScale(Value);
  SyncDocumentScroll();
  EditorCore->RecalcCaretPos();
}

QVariant THtmlEditor::inputMethodQuery(Qt::InputMethodQuery Query) const {
  if (Query == Qt::ImCursorRectangle) return CaretRect.translated(viewport()->pos());
  return THtPanel::inputMethodQuery(Query);
}

// ---- Host: painting ------------------------------------------------------------------

void THtmlEditor::Invalidate() { viewport()->update(); }

void THtmlEditor::InvalidateRect(const TRect& R) {
  // One pixel around the caret: its column may round either way.
  viewport()->update(QRect(R.Left - 1, R.Top - 1, R.Right - R.Left + 2, R.Bottom - R.Top + 2));
}

void THtmlEditor::CaretRectChanged(const TRect& R, bool Visible) {
  CaretRect = Visible ? QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top) : QRect();
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

bool THtmlEditor::HasFocus() { return hasFocus(); }

// ---- Host: scrolling ------------------------------------------------------------------

void THtmlEditor::ScrollRectIntoView(const TRectF& R) { THtPanel::ScrollRectIntoView(R); }

void THtmlEditor::ScrollBy(int32_t DX, int32_t DY) { ScrollBy(true, float(DX), float(DY)); }

void THtmlEditor::ScrollToLeft() {
  if (ScrollPosX != 0) ScrollBy(true, -float(ScrollPosX), 0);
}

void THtmlEditor::ScrollToOrigin() {
  if (ScrollPosX != 0 || ScrollPosY != 0) ScrollBy(true, -float(ScrollPosX), -float(ScrollPosY));
}

int32_t THtmlEditor::GetClientHeight() { return viewport()->height(); }

// ---- Host: timers ---------------------------------------------------------------------

int32_t THtmlEditor::GetCaretBlinkTime() {
  // The flash time is a whole on-off cycle; the caret changes every half.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  return flash > 0 ? flash / 2 : 0;
}

void THtmlEditor::StartTimer(uint32_t Id, int32_t IntervalMs) {
  std::unique_ptr<QTimer>& timer = Timers[Id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, this, [this, Id] { EditorCore->TimerFired(Id); });
  }
  timer->start(std::max(IntervalMs, 1));
}

void THtmlEditor::StopTimer(uint32_t Id) {
  const auto it = Timers.find(Id);
  if (it != Timers.end()) it->second->stop();
}

// ---- Host: clipboard and messages -----------------------------------------------------

bool THtmlEditor::SetClipboardText(const WString& Text, const WString& HTML) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  auto* data = new QMimeData;
  data->setText(QString::fromStdU16String(Text));
  if (!HTML.empty()) data->setHtml(QString::fromStdU16String(HTML));
  clipboard->setMimeData(data);
  return true;
}

WString THtmlEditor::GetClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toStdU16String() : WString();
}

bool THtmlEditor::ShowMessage(const WString& Text) {
  if (OnMessage) return OnMessage(Text);
  return QMessageBox::information(this, QGuiApplication::applicationDisplayName(), QString::fromStdU16String(Text),
                                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// ---- Focus and keys -------------------------------------------------------------------

void THtmlEditor::focusInEvent(QFocusEvent* Event) {
  THtPanel::focusInEvent(Event);
  EditorCore->FocusEntered();
  viewport()->update();
}

void THtmlEditor::focusOutEvent(QFocusEvent* Event) {
  THtPanel::focusOutEvent(Event);
  EditorCore->FocusLost();
  viewport()->update();
}

void THtmlEditor::keyReleaseEvent(QKeyEvent* Event) {
  LastShift = EditorShiftOfModifiers(Event->modifiers());
  THtPanel::keyReleaseEvent(Event);
}

bool THtmlEditor::KeyDown(int Key, uint32_t Shift) {
  LastShift = Shift;
  if (!Document) return false;
  THtmlEditorCore& core = *EditorCore;
  const bool ctrl = Shift & HtShift::ssCtrl, alt = Shift & HtShift::ssAlt;
  switch (Key) {
    case Qt::Key_PageUp: core.PageUp(); return true;
    case Qt::Key_PageDown: core.PageDown(); return true;
    case Qt::Key_End:
      if (ctrl)
        core.MoveCaretToDocumentEnd();
      else if (alt)
        core.MoveCaretToRowEnd();
      else
        core.MoveCaretToLineEnd();
      return true;
    case Qt::Key_Home:
      if (ctrl)
        core.MoveCaretToDocumentStart();
      else if (alt)
        core.MoveCaretToRowStart();
      else
        core.MoveCaretToLineStart();
      return true;
    case Qt::Key_Left:
      if (ctrl)
        core.MoveCaretToPreviousWord();
      else
        core.MoveCaretLeft();
      return true;
    case Qt::Key_Right:
      if (ctrl)
        core.MoveCaretToNextWord();
      else
        core.MoveCaretRight();
      return true;
    case Qt::Key_Up:
      if (ctrl)
        core.MoveCaretToParagraphStart();
      else
        core.MoveCaretLineUp();
      return true;
    case Qt::Key_Down:
      if (ctrl)
        core.MoveCaretToParagraphEnd();
      else
        core.MoveCaretLineDown();
      return true;
    case Qt::Key_Insert:
      if (!ctrl) return false;
      CopyToClipboard();
      return true;
    case Qt::Key_C:
      // Ctrl+Alt+C is a symbol of the typing commands.
      if (!ctrl || alt) return false;
      CopyToClipboard();
      return true;
    case Qt::Key_0:
      if (!ctrl) return false;
      SetScale(100);
      return true;
    default: return false;
  }
}

}  // namespace ht
