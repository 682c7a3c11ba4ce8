// THtmlEditor: the panel's document wired to the editing core, the core's
// host requests answered with Qt (updates, timers, scrolling, clipboard,
// messages), focus, and the keys: Qt key events mapped on the core's
// shortcut table and character handler.
#include "editor/qt/htmleditor_qt.h"

#include <QAction>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QStyleHints>

#include <string_view>

#include "editor/qt/htmledit_dialogs_qt.h"
#include "render/htmldraw_mouse.h"
#include "viewer/htdialogkeyboard.h"

namespace ht {

uint32_t EditorShiftOfModifiers(Qt::KeyboardModifiers Modifiers) {
  uint32_t s = 0;
  if (Modifiers & Qt::ShiftModifier) s |= HtShift::ssShift;
  if (Modifiers & Qt::AltModifier) s |= HtShift::ssAlt;
  if (Modifiers & Qt::ControlModifier) s |= HtShift::ssCtrl;
  return s;
}

namespace {

// The editor's key code of a Qt key; 0 for a key of no shortcut.
int32_t EditorKeyOf(int Key, bool Keypad) {
  switch (Key) {
    case Qt::Key_PageUp: return ekPageUp;
    case Qt::Key_PageDown: return ekPageDown;
    case Qt::Key_End: return ekEnd;
    case Qt::Key_Home: return ekHome;
    case Qt::Key_Left: return ekLeft;
    case Qt::Key_Up: return ekUp;
    case Qt::Key_Right: return ekRight;
    case Qt::Key_Down: return ekDown;
    case Qt::Key_Insert: return ekInsert;
    case Qt::Key_Delete: return ekDelete;
    case Qt::Key_Space: return ekSpace;
    case Qt::Key_Shift: return ekShiftKey;
    case Qt::Key_F7: return ekF7;
    case Qt::Key_Plus: return Keypad ? ekNumAdd : ekEquals;
    case Qt::Key_Equal: return ekEquals;
    case Qt::Key_Minus: return Keypad ? ekNumSubtract : ekMinus;
    case Qt::Key_Period: return Keypad ? 0 : ekPeriod;
    default:
      // Digits and letters are their ASCII codes in both.
      if ((Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z)) return Key;
      return 0;
  }
}

// The Qt key a key stands for on a Latin (US) keyboard, for a key whose own
// character is of another script (a Cyrillic, Greek, Hebrew or Arabic
// layout): the letters, digits and "-" "=" of the main block, found by the
// key's place. 0 when the key has a Latin meaning of its own or none.
int LatinKeyOf(const QKeyEvent& Event) {
  const int key = Event.key();
  if (key < 0x100 || key >= Qt::Key_Escape) return 0;
#if defined(Q_OS_WIN)
  // The virtual key is the Latin key already.
  const quint32 vk = Event.nativeVirtualKey();
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return int(vk);
  if (vk == 0xBB) return Qt::Key_Equal;  // VK_OEM_PLUS
  if (vk == 0xBD) return Qt::Key_Minus;  // VK_OEM_MINUS
  return 0;
#else
  // X and Wayland key codes: the evdev code plus 8, the same on every layout.
  struct TRow {
    quint32 First;
    const char* Keys;
  };
  static constexpr TRow kRows[] = {{10, "1234567890-="}, {24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
  const quint32 code = Event.nativeScanCode();
  for (const TRow& r : kRows) {
    const std::string_view keys(r.Keys);
    if (code >= r.First && code < r.First + keys.size()) return keys[code - r.First];
  }
  return 0;
#endif
}

// Triggers the enabled action of Widget's window that Sequence is the
// shortcut of while Widget has the keyboard: the actions of Widget and of
// its parents up to the window (each but Widget's own in a context that
// reaches its children). False when there is none.
bool TriggerShortcut(QWidget& Widget, const QKeySequence& Sequence) {
  for (QWidget* w = &Widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
    for (QAction* a : w->actions()) {
      const Qt::ShortcutContext context = a->shortcutContext();
      if (w != &Widget && context == Qt::WidgetShortcut) continue;
      if (!a->isEnabled() || !a->shortcuts().contains(Sequence)) continue;
      a->trigger();
      return true;
    }
  return false;
}

}  // namespace

THtmlEditor::THtmlEditor(QWidget* Parent) : THtPanel(Parent) {
  EditorCore = std::make_unique<THtmlEditorCore>(*this);
  // Keys are the editor's; the viewer's scrolling keys do not apply.
  SkipKeyHandling = true;
  TouchScroll = false;
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  EditorCore->OnZoom = [this](int32_t Percent) { SetScale(Percent); };
  WireMouseAndPanels();
  // The context items' dialogs (link, footnote, symbol, image, PDF).
  InstallContextDialogs();
}

THtmlEditor::~THtmlEditor() {
  // Panels first: their items act on the core (a live preview rolls back).
  SelToolbar.reset();
  SpellPanel.reset();
  DockedBar.reset();
  if (PanelListener) EditorCore->RemoveListener(PanelListener.get());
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
  const bool rebuilt = DocumentMade;
  if (!DocumentMade && Document) EditorCore->CreateDocument(Document.get());
  if (Document) EditorCore->DocumentRebuilt();
  // A put-off rebuild tells once, when it runs.
  if (rebuilt && AfterLoad) AfterLoad();
}

void THtmlEditor::SaveToFile(const std::string& FileName) {
  if (!Document) return;
  Document->SaveToFile(FileName, Encoding);
  CurrentFile = FileName;
  EditorCore->SetModified(false);
  if (AfterSave) AfterSave();
}

void THtmlEditor::CreateDocument() {
  THtPanel::CreateDocument();
  // A page opened for editing is a text, not a program: its scripts and
  // event handlers stay as written and do not run (the handlers a host
  // registers on the panel's adapter still do).
  if (!ScriptAdapter) Document->DisableScripts();
  DocumentMade = true;
  EditorCore->CreateDocument(Document.get());
}

void THtmlEditor::DoElementDragEnd(TElement* Element, TPointF Point) {
  THtPanel::DoElementDragEnd(Element, Point);
  EditorCore->ElementDropped(Element, Point);
}

void THtmlEditor::DoElementResizeEnd(TElement* Element) {
  THtPanel::DoElementResizeEnd(Element);
  // The document still holds the sizes the resize set (0: that side kept).
  if (Document) EditorCore->ElementResized(Element, Document->ResizeWidth > 0, Document->ResizeHeight > 0);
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
  if (Query == Qt::ImFont) return CaretFont();
  if (Query == Qt::ImEnabled) return Document != nullptr && !EditorCore->GetReadOnly();
  return THtPanel::inputMethodQuery(Query);
}

// ---- Replacing --------------------------------------------------------------------------

int32_t THtmlEditor::ReplaceAll(const WString& Text, const WString& Replacement, const THtFindOptions& Options) {
  THtmlEditorCore& core = *EditorCore;
  if (!Document || core.GetReadOnly() || Text.empty()) return 0;
  // No match, no step in the history.
  int32_t pos = 1;
  if (!FindMatch(Document.get(), Text, pos, Options, true)) return 0;
  // The whole document is the snapshot: the matches may lie anywhere.
  core.SaveUndoState(Document.get(), THtUndoKind::ukGeneral);
  const int32_t count = THtPanel::ReplaceAll(Text, Replacement, Options);
  core.DocumentChanged(true);
  core.FinishUndoStep();
  if (core.AfterChange) core.AfterChange();
  return count;
}

void THtmlEditor::ReplaceSelection(const WString& Replacement) {
  THtmlEditorCore& core = *EditorCore;
  if (!Document || core.GetReadOnly() || Document->Selection.IsEmpty()) return;
  TElement* common = Document->Selection.GetCommonAncestor();
  if (common && common->IsTextNode()) common = common->GetParentElement();
  core.SaveUndoState(common ? common : Document.get(), THtUndoKind::ukGeneral);
  THtPanel::ReplaceSelection(Replacement);
  core.DocumentChanged(true);
  core.FinishUndoStep();
  if (core.AfterChange) core.AfterChange();
}

// ---- Host: painting ------------------------------------------------------------------

void THtmlEditor::Invalidate() {
  ++FullInvalidations;
  viewport()->update();
}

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

// What the caret moves in: the view above the docked bar.
int32_t THtmlEditor::GetClientHeight() { return GetViewportHeight(); }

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
  const TGiveBackKeyboard keyboard(this);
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
  // Keys let go while another window had the keyboard never reach us.
  LastShift = 0;
  EditorCore->FocusLost();
  viewport()->update();
}

void THtmlEditor::keyReleaseEvent(QKeyEvent* Event) {
  LastShift = EditorShiftOfModifiers(Event->modifiers());
  // Some platforms report a modifier key's release with its own modifier
  // still set: once let go, it is up.
  if (Event->key() == Qt::Key_Shift) LastShift &= ~HtShift::ssShift;
  if (Event->key() == Qt::Key_Control) LastShift &= ~HtShift::ssCtrl;
  if (Event->key() == Qt::Key_Alt) LastShift &= ~HtShift::ssAlt;
  // Ctrl+Shift pressed and let go with no other key between sets the text
  // direction (Ctrl+Shift+letter and Ctrl+Shift+arrow do not).
  if (Event->key() == Qt::Key_Shift && !Event->isAutoRepeat() && PendingDirectionKey && Document &&
      (Event->modifiers() & Qt::ControlModifier)) {
    EditorCore->KeyDown(PendingDirectionKey, HtShift::ssCtrl | HtShift::ssShift, false);
    viewport()->update();
  }
  if (!Event->isAutoRepeat()) PendingDirectionKey = 0;
  THtPanel::keyReleaseEvent(Event);
}

bool THtmlEditor::KeyDown(int Key, uint32_t Shift) {
  LastShift = Shift;
  if (!Document) return false;
  const int32_t key = EditorKeyOf(Key, false);
  return key != 0 && EditorCore->KeyDown(key, Shift, false);
}

bool THtmlEditor::TypeIntoOpenDropDown(const QKeyEvent& Event) {
  THtEditContextPanel* panel = DockedBar && DockedBar->HasOpenSubPanel()       ? DockedBar.get()
                               : SelToolbar && SelToolbar->HasOpenSubPanel() ? SelToolbar.get()
                                                                             : nullptr;
  if (!panel) return false;
  const Qt::KeyboardModifiers mods = Event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  char16_t ch = 0;
  if (Event.key() == Qt::Key_Return || Event.key() == Qt::Key_Enter)
    ch = 13;
  else if (Event.key() == Qt::Key_Backspace)
    ch = 8;
  else if (Event.key() == Qt::Key_A && mods == Qt::ControlModifier)
    ch = 1;
  else if (!mods && Event.text().size() == 1)
    ch = Event.text().at(0).unicode();
  return ch != 0 && panel->TypeKey(ch);
}

void THtmlEditor::keyPressEvent(QKeyEvent* Event) {
  const uint32_t shift = EditorShiftOfModifiers(Event->modifiers());
  LastShift = shift;
  if (!Document) {
    THtPanel::keyPressEvent(Event);
    return;
  }
  THtmlEditorCore& core = *EditorCore;
  core.Zoom = GetScale();
  // Escape closes the floating panels and drop-downs; any other key closes
  // the spelling panel (its word is typed over or left behind).
  const bool spelling = SpellPanel && SpellPanel->IsVisible();
  if (Event->key() == Qt::Key_Escape &&
      (spelling || (SelToolbar && SelToolbar->IsVisible()) || (DockedBar && DockedBar->HasOpenSubPanel()))) {
    HidePanels();
    Event->accept();
    return;
  }
  if (TypeIntoOpenDropDown(*Event)) {
    Event->accept();
    return;
  }
  const int k = Event->key();
  if (spelling && k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_AltGr &&
      k != Qt::Key_Meta && k != Qt::Key_CapsLock)
    SpellPanel->Hide();
  if (Event->key() == Qt::Key_Shift) {
    // The Shift key itself waits for its release (see keyReleaseEvent).
    if (!Event->isAutoRepeat()) {
      const bool ctrlOnly = (Event->modifiers() & Qt::ControlModifier) && !(Event->modifiers() & Qt::AltModifier);
      const bool right = Event->nativeVirtualKey() == 0xFFE2 || Event->nativeVirtualKey() == 0xA1 ||
                         Event->nativeScanCode() == 62 || Event->nativeScanCode() == 0x36;
      PendingDirectionKey = ctrlOnly ? (right ? ekRightShiftKey : ekShiftKey) : 0;
    }
    Event->accept();
    return;
  }
  PendingDirectionKey = 0;
  // AltGr composes characters: its Ctrl and Alt are no shortcut.
  const bool altGr = (Event->modifiers() & Qt::GroupSwitchModifier) || Event->key() == Qt::Key_AltGr;
  // Ctrl with a letter of a non-Latin layout means the Latin key at its
  // place, as with a Latin layout beside it: the window's shortcut first,
  // then the editor's own; the letter is not typed.
  if ((shift & HtShift::ssCtrl) && !altGr)
    if (const int latin = LatinKeyOf(*Event)) {
      const Qt::KeyboardModifiers mods =
          Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
      if (!TriggerShortcut(*this, QKeySequence(QKeyCombination(mods, Qt::Key(latin)))))
        core.KeyDown(EditorKeyOf(latin, false), shift, false);
      Event->accept();
      viewport()->update();
      return;
    }
  const int32_t key = EditorKeyOf(Event->key(), Event->modifiers() & Qt::KeypadModifier);
  // An edit that stayed within blocks repaints only what the core asked
  // for (the rows it changed and the caret) plus the caret's old place;
  // any other change (a whole layout, a whole invalidation, a scroll, work
  // left for the paint pass) repaints the whole view. So do the other
  // shortcuts (caret moves, zoom).
  const TRepaintMark mark = MarkRepaint();
  if (key != 0 && core.KeyDown(key, shift, altGr)) {
    Event->accept();
    if (KeyActionNeedsEditing(FindKeyAction(key, shift, altGr)))
      RepaintEdit(mark);
    else
      viewport()->update();
    return;
  }
  switch (Event->key()) {
    case Qt::Key_Backspace: core.CharKey(8, shift, altGr); break;
    case Qt::Key_Tab: core.CharKey(9, shift, altGr); break;
    case Qt::Key_Backtab: core.CharKey(9, shift | HtShift::ssShift, altGr); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: core.CharKey(13, shift, altGr); break;
    default:
      for (const QChar c : Event->text())
        if (c.unicode() >= 32 && c.unicode() != 127) core.CharKey(c.unicode(), shift, altGr);
      break;
  }
  Event->accept();
  RepaintEdit(mark);
}

THtmlEditor::TRepaintMark THtmlEditor::MarkRepaint() const {
  return {EditorCore->GetWholeLayoutCount(), FullInvalidations, ScrollPosX, ScrollPosY, CaretRect};
}

void THtmlEditor::RepaintEdit(const TRepaintMark& Mark) {
  const bool local = Document && EditorCore->GetWholeLayoutCount() == Mark.WholeLayouts &&
                     FullInvalidations == Mark.FullInvalidations && ScrollPosX == Mark.ScrollX &&
                     ScrollPosY == Mark.ScrollY && !Document->NeedRelayout && !Document->NeedRestyle &&
                     !Document->NeedRepaint;
  if (!local) {
    viewport()->update();
    return;
  }
  if (!Mark.Caret.isEmpty()) viewport()->update(Mark.Caret.adjusted(-1, -1, 1, 1));
}

bool THtmlEditor::focusNextPrevChild(bool Next) {
  // Tab is the editor's (cells, spaces), not the focus chain's.
  if (Document) return false;
  return THtPanel::focusNextPrevChild(Next);
}

}  // namespace ht
