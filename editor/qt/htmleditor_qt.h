// The editor control THtmlEditor: the viewer's panel made editable. It owns
// the editing core (THtmlEditorCore) and serves as its host: repaint
// requests become viewport updates, the core's timers are QTimers (the
// caret blinks at the platform's cursor flash time), focus changes show and
// hide the caret, and the navigation keys move the caret (with Shift they
// extend the selection). The caret itself is painted by the document's
// paint pass through the hook the core chains onto it.
#pragma once

#include <QFont>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "editor/htmledit.h"
#include "editor/htmledit_host.h"
#include "editor/htmledit_panel.h"
#include "viewer/htmlpanel.h"

namespace ht {

// The editor's shift state (HtShift bits) of Qt keyboard modifiers.
uint32_t EditorShiftOfModifiers(Qt::KeyboardModifiers Modifiers);

class THtMathEditor;

class THtmlEditor : public THtPanel, public IHtEditorHost {
 public:
  explicit THtmlEditor(QWidget* Parent = nullptr);
  ~THtmlEditor() override;

  THtmlEditorCore& Core() { return *EditorCore; }
  const THtmlEditorCore& Core() const { return *EditorCore; }

  // Shown instead of the message box when set (hosts, tests); its result
  // is the message's answer.
  std::function<bool(const WString&)> OnMessage;

  // ---- Loading and saving ----
  // Told at the end of every rebuild of the document (a new text, file or
  // style sheet).
  std::function<void()> AfterLoad;
  // Told after SaveToFile wrote the document.
  std::function<void()> AfterSave;
  // The encoding SaveToFile writes in.
  THtmlEncoding Encoding = THtmlEncoding::heDefault;
  // Writes the document to FileName in Encoding (UTF-8 or UTF-16 with a
  // byte-order mark, or the system code page) through a new file beside it
  // that replaces it only when complete; the file becomes the current one,
  // the editor unmodified and AfterSave is told. Nothing without a document;
  // a file that cannot be written raises and changes nothing else (the old
  // file, the current name and the modified flag stay).
  void SaveToFile(const std::string& FileName);
  // Told just before a floating context panel (the selection or image
  // tool bar, the spelling panel) pops up.
  std::function<void()> OnBeforePopup;

  // The running timer Id of the core (null when it is not running).
  QTimer* ActiveTimer(uint32_t Id) const;

  // What the repaint after a key or an editing command is judged by: the
  // whole layouts and whole repaints asked for, the scroll position and
  // the caret's place before it.
  struct TRepaintMark {
    int32_t WholeLayouts = 0;
    uint32_t FullInvalidations = 0;
    int32_t ScrollX = 0, ScrollY = 0;
    QRect Caret;
  };
  TRepaintMark MarkRepaint() const;
  // After an edit begun at Mark: when it laid out only blocks, asked for
  // no whole repaint, did not scroll and left no layout or repaint for the
  // paint pass, the view repaints what the core asked for and the caret's
  // old place; otherwise all of it.
  void RepaintEdit(const TRepaintMark& Mark);

  // ---- The panel's hooks ----
  void RebuildDocument() override;
  void DoElementDragEnd(TElement* Element, TPointF Point) override;
  void DoElementResizeEnd(TElement* Element) override;
  void CreateDocument() override;
  void ScrollBy(bool UpdateBars, float DX, float DY) override;
  void SetScale(int32_t Value) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  // Replacing is an edit: one undo step, the document marked modified.
  int32_t ReplaceAll(const WString& Text, const WString& Replacement, const THtFindOptions& Options) override;
  void ReplaceSelection(const WString& Replacement) override;

  // ---- IHtEditorHost ----
  void Invalidate() override;
  void InvalidateRect(const TRect& R) override;
  void CaretRectChanged(const TRect& R, bool Visible) override;
  bool HasFocus() override;
  uint32_t GetShiftState() override { return LastShift; }
  bool IsDesigning() override { return false; }
  bool InMouseSelection() override { return MouseSelecting; }
  void ScrollRectIntoView(const TRectF& R) override;
  void ScrollBy(int32_t DX, int32_t DY) override;
  void ScrollToLeft() override;
  void ScrollToOrigin() override;
  int32_t GetClientHeight() override;
  int32_t GetCaretBlinkTime() override;
  void StartTimer(uint32_t Id, int32_t IntervalMs) override;
  void StopTimer(uint32_t Id) override;
  int32_t GetDPI() override { return GetPixelsPerInch(); }
  bool SetClipboardText(const WString& Text, const WString& HTML) override;
  WString GetClipboardText() override;
  bool ShowMessage(const WString& Text) override;

  // ---- Clipboard formats, pictures and drops (htmleditor_qt_clipboard.cpp) ----
  WString GetClipboardHTML() override;
  bool ClipboardHasImage() override;
  bool GetClipboardImage(std::string& Bytes, std::string& Subtype) override;
  bool ClipboardHasRTF() override;
  std::string GetClipboardRTF() override;
  bool SetClipboardHTML(const WString& HTML, const WString& Text, const std::string& SourceURL) override;
  bool SetClipboardImage(const std::string& Bytes) override;
  std::string GetSourceURL() override { return GetDocumentURL(); }
  bool DecodesAsPicture(std::string_view Bytes) override;
  std::string LoadPictureBytes(const std::string& URL) override;
  std::string ReadLocalFile(const std::string& Path) override;
  void LocalFileChosen(const std::string& Path) override { AllowLocalFile(Path); }
  std::string LocalFileURL(const std::string& Path) override;
  // The drop marker's overlay while something is dragged over the editor
  // (null otherwise).
  QWidget* DropMarkerOverlay() const;

 protected:
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  // Keys go through the core's shortcut table, then (when no row took
  // them) to its character handler: Backspace, Tab, Enter and the text.
  void keyPressEvent(QKeyEvent* Event) override;
  // A key for the drop-down of a bar that is open (the font size box
  // takes a typed size); true when the drop-down took it.
  bool TypeIntoOpenDropDown(const QKeyEvent& Event);
  bool focusNextPrevChild(bool Next) override;
  // Drops: HTML and local picture files (htmleditor_qt_clipboard.cpp).
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dragLeaveEvent(QDragLeaveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  // A Qt key through the core's shortcut table.
  bool KeyDown(int Key, uint32_t Shift) override;

 public:
  // ---- Mouse, context panels and input method (htmleditor_qt_mouse.cpp) ----
  // The floating selection tool bar (or the image tool bar) at the control
  // point (X, Y); the spelling panel under the caret's word.
  virtual void ShowSelectionToolbar(int32_t X, int32_t Y, float Scale, bool ImageVariant);
  virtual void ShowSpellingPanel(int32_t X, int32_t Y, float Scale);
  // Hides and frees the floating panels.
  void HidePanels();
  // After a caret move (checked once the event in progress is over): the
  // selection tool bar goes when its selection is gone (the image tool bar
  // when its picture is no longer the caret object), the spelling panel
  // when the caret left the place it was opened for.
  void FollowCaretWithPanels();
  // The docked context tool bar (eoContextToolbar): made once, rebuilt on
  // caret moves, replaced only when its HTML changes.
  void CreateContextToolbar();
  void RefreshContextToolbar();
  THtEditContextPanel* SelectionToolbar() const { return SelToolbar.get(); }
  THtEditContextPanel* SpellingPanel() const { return SpellPanel.get(); }
  THtEditContextPanel* ContextToolbar() const { return DockedBar.get(); }
  // Fill a new panel instead of the built-in items.
  std::function<void(THtmlEditor&, THtEditContextPanel&)> OnCreateSelectionToolbar, OnCreateContextToolbar,
      OnCreateSpellingPanel;
  // Screen pixels per inch the panels are scaled for (the screen's).
  int32_t GetScreenPPI() const;
  // The view ends above the docked bar: a document that fills the view
  // scrolls on by the bar's height, so that its end shows above the bar.
  int32_t GetViewportHeight() override;
  int32_t GetDocumentHeight() override;

  // ---- Equation editor (htmledit_equation_qt*.cpp) ----
  // The open equation editor's control (null when none is open).
  THtMathEditor* MathEditorControl() const;

 protected:
  void MouseDown(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y) override;
  void MouseMove(uint32_t Shift, int32_t X, int32_t Y) override;
  void MouseUp(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  void PaintDocument(const QRect& Clip) override;
  void resizeEvent(QResizeEvent* Event) override;
  // The docked bar is placed again when it takes another height.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void WireMouseAndPanels();
  void WireMathEditor();
  QPointer<THtMathEditor> MathEditorWidget;
  // The font of the caret's text (the input method's font).
  QFont CaretFont() const;
  void PlaceDockedBar();
  std::unique_ptr<THtEditContextPanel> NewPanel();
  std::unique_ptr<THtEditContextPanel> SelToolbar, SpellPanel, DockedBar;
  // Where the floating panels were opened, compared with the caret only
  // (never followed): the picture of the image tool bar (null for the text
  // tool bar), the caret of the spelling panel.
  const TElement* SelToolbarPicture = nullptr;
  const TElement* SpellCaretElement = nullptr;
  int32_t SpellCaretIndex = 0;
  bool PanelCheckPending = false;
  std::unique_ptr<IHtEditorListener> PanelListener;
  bool MouseSelecting = false;

 private:
  std::unique_ptr<THtmlEditorCore> EditorCore;
  std::map<uint32_t, std::unique_ptr<QTimer>> Timers;
  uint32_t LastShift = 0;
  // The direction key Ctrl+Shift sends once Shift is let go (0: none).
  int32_t PendingDirectionKey = 0;
  bool DocumentMade = false;
  QRect CaretRect;
  // Full repaints the core asked for, counted to tell them from the
  // rectangles of an edit within one block.
  uint32_t FullInvalidations = 0;
  // The drop marker overlay (a child of the viewport, made on first use).
  QWidget* DropMarker = nullptr;
  void UpdateDropMarker();
};

}  // namespace ht
