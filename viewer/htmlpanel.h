// The viewer control THtPanel: a Qt Widgets scroll area whose viewport shows
// one THtDocument painted through the Qt canvas. It owns the document,
// builds it from its HTML, Styles and Script texts or from a file, answers
// the document's callbacks (URL contents, image bytes, clicks, hovering,
// cursors, repaints), scrolls with the area's scroll bars (blitting the
// viewport and painting only the uncovered strip), zooms, follows in-page
// links, shows "title" tool tips, builds context-menu items from markup and
// finds and replaces text.
//
// Scroll positions are device pixels of the viewport; the document's own
// scroll (CSS pixels, stored negated) follows them. The zoom is the
// document's Zoom: device pixels per CSS pixel, PixelsPerInch / 96 x Scale
// / 100.
//
// Everything runs on the main thread. Smooth scrolling and zooming step from
// a QTimer on the main thread, timed by Clock (replaceable, so that tests
// step the animations by hand); the document's own animations and image
// loads reach the main thread through the queued dispatcher that
// HtInstallQtMainThreadDispatcher installs.
//
// A derived control (the editor) overrides the virtual operations: the
// rebuild, the document creation, painting, the input handlers, ScrollBy,
// EndScrollAnimation, GetViewportHeight and the document callbacks.
#pragma once

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "document/htmldraw_document.h"
#include "platform/htinet.h"

class QAction;
class QDialog;

namespace ht {

class THtFloatWindow;
class THtImageList;
class THtPanelScrollBoxes;
class THtQtControlHost;

// The scroll bars of the panel: none, always shown, shown when the document
// is larger than the view.
#define HT_SCROLLBAR(X) X(hsbNone) X(hsbAlways) X(hsbAuto)
HT_DEFINE_ENUM(THtScrollbar, uint8_t, HT_SCROLLBAR)

// Options of a text search.
struct THtFindOptions {
  bool Down = true;        // forward through the document
  bool MatchCase = false;  // letters compared with their case
  bool WholeWord = false;  // a match touching a word character is skipped
};

// Routes the engine's main-thread work (animation steps, finished image
// loads, scripts' timers and asynchronous calls) through Qt's queued
// invocation on the application object. Call once after the QApplication
// exists.
void HtInstallQtMainThreadDispatcher();

// The Qt cursor shape of an engine cursor value (HtCursor).
Qt::CursorShape HtCursorToQt(int16_t Cursor);

class THtPanel : public QAbstractScrollArea {
 public:
  explicit THtPanel(QWidget* Parent = nullptr);
  ~THtPanel() override;

  // Tag of the context-menu items made from markup (and of their separator).
  static constexpr int kMarkupMenuTag = 0x978085;
  // The wheel delta of one notch.
  static constexpr int32_t kWheelNotch = 120;

  // ---- Properties ------------------------------------------------------------
  // The sources of the document; setting one rebuilds it.
  const WString& GetHTML() const { return HTML; }
  void SetHTML(const WString& Text);
  void SetHTML(WString&& Text);
  const WString& GetStyles() const { return Styles; }
  void SetStyles(const WString& Text);
  const WString& GetScript() const { return Script; }
  void SetScript(const WString& Text);

  // The file or URL the document came from: the base of relative URLs.
  std::string CurrentFile;
  bool Active = true;
  bool AllowFocus = true;
  bool AllowScaling = true;          // Ctrl with the wheel zooms
  bool BackgroundImageLoading = false;
  bool LazyImageLoading = false;
  bool ClearHTMLAfterLoad = false;
  bool CtrlClickLinks = false;       // in-page links only with Ctrl
  bool PreservePositionOnHTMLChange = false;
  bool ScaleFromCenter = false;
  bool SkipKeyHandling = false;      // the editor handles keys itself
  bool TouchScroll = true;           // dragging with the left button scrolls
  bool WebLoading = true;            // http(s) URLs would be downloaded
  uint32_t HighlightTextColor = 0xFFFFEF80;
  const THtCanvasClass* CanvasClass = nullptr;  // null: HtDefaultCanvasClass
  // Pictures for image URLs that are whole numbers ("3": entry 3); not owned.
  const THtImageList* Images = nullptr;
  THtScriptAdapter* ScriptAdapter = nullptr;    // not owned; handed to every document

  THtScrollbar GetVerticalScrollBar() const { return VerticalBar; }
  void SetVerticalScrollBar(THtScrollbar Value);
  THtScrollbar GetHorizontalScrollBar() const { return HorizontalBar; }
  void SetHorizontalScrollBar(THtScrollbar Value);
  bool GetTransparent() const { return Transparent; }
  void SetTransparent(bool Value);
  virtual bool GetEnableSelection() const { return EnableSelection; }
  virtual void SetEnableSelection(bool Value);
  // The view's size a document is laid out in until the panel is shown, for
  // a window sized before its first show (its resize events wait for the
  // show, and the view keeps its default size of about 100 x 30 px, where a
  // long paragraph breaks at nearly every word); empty: the view's own.
  QSize UnshownViewSize;
  // The control's height follows the document's height (htmlpanel_size.cpp).
  bool GetAutoHeight() const { return AutoHeight; }
  void SetAutoHeight(bool Value);
  int32_t GetPixelsPerInch() const { return PixelsPerInch; }
  void SetPixelsPerInch(int32_t Value);
  float GetDeviceScale() const { return float(PixelsPerInch) / 96.0f; }

  // ---- Events ----------------------------------------------------------------
  using TElementNotify = std::function<void(TElement*)>;
  TElementNotify OnUrlClick, OnURLEnter, OnURLExit, OnElementEnter, OnElementExit, OnElementClick;
  TElementNotify OnElementResizeEnd;
  std::function<void(TElement*, Qt::MouseButton, uint32_t Shift)> OnElementClickEx;
  std::function<void(TElement*, TPointF)> OnElementDragEnd;
  // Asked first on every vertical wheel turn; true: handled.
  std::function<bool(uint32_t Shift, int32_t Delta, QPoint Pos)> OnMouseWheel;
  std::function<void(THtPanel*)> AfterPaint, OnScroll;
  // Host answers to the document's requests, before the panel's own.
  TGetUrlEvent OnGetURL;
  TGetImageEvent OnGetImage;
  std::function<WString(TElement*, const std::string&)> OnGetParam;
  TImageNotifyEvent OnAfterImageLoaded, OnImageLoadFailed;
  std::function<void(THtDocument*, TAbstractAnimation*)> OnAnimationEnd;

  // ---- State -----------------------------------------------------------------
  std::unique_ptr<THtDocument> Document;
  // Makes the form fields' widgets on the viewport (htmlpanel_controls.h).
  std::unique_ptr<THtQtControlHost> ControlHost;
  int32_t ScrollPosX = 0, ScrollPosY = 0;  // device pixels from the document's top left
  // Milliseconds of a monotonic clock; the animation steps use its deltas.
  std::function<int64_t()> Clock;
  // The context menu; host items stay, markup items are rebuilt per popup.
  QMenu* PopupMenu();
  TElement* PopupElement = nullptr;
  bool ScrollAnimating = false, ZoomAnimating = false;
  QPoint ScrollTarget, ScrollStart;
  int32_t ZoomTarget = 100, ZoomStart = 100;
  QPoint ZoomAnchor;
  // Text offered as tool tip (an element's "title", else the panel's own).
  QString HintText;
  // The floating window that shows an element's "floathint" HTML while the
  // mouse is over it (htmlpanel_floathint.cpp); made with the panel.
  std::unique_ptr<THtFloatWindow> FloatHint;
  // The element whose "title" or floating hint is current, or null.
  TElement* GetFloatHintElement() const { return FloatHintElement; }
  // Shows Element's "floathint" beside the screen point (X, Y), laid out 200
  // CSS pixels wide; Mode as THtFloatWindow::ShowHTML.
  void ShowFloatHint(int32_t X, int32_t Y, uint8_t Mode, TElement* Element);

  // ---- Loading ---------------------------------------------------------------
  // An http(s) name goes to LoadFromURL. Unreadable files raise EInOutError;
  // the previous document stays.
  virtual void LoadFromFile(const std::string& FileName);
  // Downloads the page with the panel's HTTP client (EHtInetException when
  // that fails or WebLoading is off; the previous document stays).
  virtual void LoadFromURL(const std::string& URL);
  // The panel's HTTP client for the main thread, kept for its lifetime.
  THtInetClient& WebClient();
  // Shows Text once; the HTML text stays as it was for later rebuilds.
  virtual void LoadFromString(const WString& Text, THtmlEncoding Encoding = THtmlEncoding::heDefault,
                              int32_t CodePage = 0);
  // The Qt resource Name (":/Name" unless it starts with ':'): UTF-16 text
  // for heDefault and heUTF16, bytes for heUTF8 and heANSI. A missing
  // resource raises EInOutError; the previous document stays
  // (htmlpanel_images.cpp).
  virtual void LoadFromResource(const std::string& Name, THtmlEncoding Encoding = THtmlEncoding::heDefault);
  virtual void RebuildDocument();
  virtual const WString& GetHTMLText();
  virtual void CreateDocument();
  // CurrentFile as a URL.
  std::string GetDocumentURL() const;

  // ---- Painting and scrolling (htmlpanel_paint.cpp) ---------------------------
  // Marks the document's picture stale and repaints the viewport.
  void InvalidatePanel();
  virtual void ScrollBy(bool UpdateBars, float DX, float DY);
  void ScrollVertically(int32_t DY) { ScrollBy(false, 0, float(DY)); }
  void ScrollHorizontally(int32_t DX) { ScrollBy(false, float(DX), 0); }
  void PageUp() { ScrollBy(true, 0, -float(height())); }
  void PageDown() { ScrollBy(true, 0, float(height())); }
  void UpdateScrollBars();
  void SmoothScrollTo(int32_t X, int32_t Y);
  virtual void BeginScrollAnimation() { ScrollAnimating = true; }
  virtual void EndScrollAnimation() { ScrollAnimating = false; }
  // One step of the running animations by Ms milliseconds (what the timer
  // does with the clock's delta).
  void ScrollStep(int32_t Ms);
  void ZoomStep(int32_t Ms);
  void AnimationTick();
  void ScrollIntoView(TElement* Element);
  void ScrollRectIntoView(const TRectF& R);
  void ScrollToElement(TElement* Element);
  void ScrollSelectionIntoView();
  // Centres the selection vertically and returns to the left edge.
  void ScrollToSelection();
  // Nestable suspension of the panel's drawing; the last end repaints.
  void BeginRedrawLock();
  void EndRedrawLock();
  float SnapToDevice(float Value) const;
  // The element's border-box rectangle in document CSS pixels.
  static TRectF ElementRect(TElement* Element);

  // ---- Overflow boxes (htmlpanel_scrollbars.cpp) ------------------------------
  // The QScrollBar controls of the document's overflow boxes; null before
  // the first document.
  THtPanelScrollBoxes* ScrollBoxes() const { return ScrollBoxList; }
  // Moves those controls to their boxes (after a layout, scroll or zoom).
  void PlaceScrollBoxes();

  // ---- Zoom and size (htmlpanel_paint.cpp) ------------------------------------
  int32_t GetScale() const;
  virtual void SetScale(int32_t Value);
  void ApplyScale(int32_t Scale, QPoint Anchor);
  void SmoothZoomTo(int32_t Scale);
  virtual int32_t GetDocumentWidth();
  virtual int32_t GetDocumentHeight();
  virtual int32_t GetViewportHeight() { return viewport()->height(); }
  int32_t GetViewportHeightCss() const;
  // Lays the document out at the viewport's size (when it changed).
  void AdjustDocumentSize(bool Force = false);
  // The view's size the document is laid out in: the viewport's, or
  // UnshownViewSize until the panel is shown.
  QSize LayoutViewSize() const;

  // ---- Document callbacks (virtual ones are the editor's hooks) ---------------
  virtual bool DoGetURL(THtDocument* Sender, const std::string& URL, WString& Text, TElement* Element);
  bool DoGetImage(THtDocument* Sender, const std::string& URL, std::string& Bytes, TElement* Element);
  // The panel's own image loader: local files relative to the base, and
  // the local files the person chose.
  bool LoadImageBytes(THtDocument* Sender, const std::string& URL, std::string& Bytes);
  // A local picture the person chose in the program's own dialogs (or
  // dropped): shown also in a document that has no local folder of its
  // own (a new one, a converted one, a web page). Any other local file is
  // read only for a document from the local file system.
  void AllowLocalFile(const std::string& Path);
  // Gives the document the local folder Folder as its base (a document
  // saved there), also while pictures load in the background.
  void SetDocumentBase(const std::string& Folder);
  // Pictures held in memory: a whole number names an entry of Images;
  // "/form/Name/Index" an entry of the image list, or the picture of the
  // label, that is named Name in the panel's window (main thread only).
  // True when the URL is of either form, with Bytes empty when it names no
  // picture (htmlpanel_images.cpp).
  bool LoadListImage(const std::string& URL, std::string& Bytes);
  virtual void DoElementClick(TElement* Element);
  virtual void DoElementDestroyed(TElement* Element);
  virtual void DoURLEnter(TElement* Element);
  virtual void DoURLExit(TElement* Element);
  virtual void DoElementEnter(TElement* Element);
  virtual void DoElementExit(TElement* Element);
  virtual void DoElementDragEnd(TElement* Element, TPointF Point);
  virtual void DoElementResizeEnd(TElement* Element);
  virtual WString DoGetParam(TElement* Element, const std::string& Param);
  void DoRepaintRequest();
  void DoDocumentSizeChanged();
  virtual void CopyToClipboard();
  virtual void CopyAllToClipboard();

  // ---- Popup menus and find/replace (htmlpanel_find.cpp) ----------------------
  // Rebuilds the markup items of the context menu for the viewport point P.
  void PopupMenuPopup(QPoint P);
  void PopupItemClick(QAction* Item);
  // Selects the next match (scrolling it into view); false, with the
  // selection cleared, when there is none.
  bool FindNext(const WString& Text, const THtFindOptions& Options);
  // The next match from Pos1 (1-based) of From on, the way Down goes, that
  // Options accept (case, whole word); Pos1 is then its place and Length
  // (when given) its length in the text's own characters.
  TElement* FindMatch(TElement* From, const WString& Text, int32_t& Pos1, const THtFindOptions& Options, bool Down,
                      int32_t* Length = nullptr);
  // Replaces every match from the document's start; the number replaced.
  // The editor makes both replacements edits of its own (undo, modified).
  virtual int32_t ReplaceAll(const WString& Text, const WString& Replacement, const THtFindOptions& Options);
  // Replaces the current selection, whatever it holds.
  virtual void ReplaceSelection(const WString& Replacement);
  // The panel's own find and replace dialogs (created on first use).
  void ShowFindDialog();
  void ShowReplaceDialog();

 protected:
  // ---- Qt handlers (the viewport's events arrive here) --------------------------
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void scrollContentsBy(int DX, int DY) override;
  bool viewportEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

  // The paint pass over the viewport rectangle Clip.
  virtual void PaintDocument(const QRect& Clip);
  // The input steps behind the Qt handlers; coordinates are viewport pixels.
  virtual void MouseDown(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y);
  virtual void MouseMove(uint32_t Shift, int32_t X, int32_t Y);
  virtual void MouseUp(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y);
  virtual bool DoMouseWheel(uint32_t Shift, int32_t Delta, QPoint Pos);
  virtual void DoMouseHWheel(int32_t Delta);
  // True when the key was one of the panel's.
  virtual bool KeyDown(int Key, uint32_t Shift);
  // The mouse left the viewport: hovered elements are left.
  virtual void MouseLeave();
  // The document's scroll follows ScrollPosX/Y (before routing or painting).
  void SyncDocumentScroll();

 private:
  void StartTimer();
  void StopTimerWhenIdle();
  void SetBarsPolicy();
  void OnBarAction(Qt::Orientation Orientation, int Action);
  void ProcessPendingClicks(Qt::MouseButton Button, uint32_t Shift);
  void FollowInPageLink(TElement* Link);
  // A visible floating hint that no element owns any more starts hiding.
  void HideUnownedFloatHint();
  void AttachScrollBoxes(THtDocument& Doc);
  // Lays the document out at the width alone and takes its height.
  void AdjustAutoHeight();

  WString HTML, Styles, Script;
  WString LoadText;
  // The files AllowLocalFile named (normalised absolute paths), and the
  // lock the loader thread holds while it reads them and the document's
  // base.
  std::set<std::string> AllowedFiles;
  mutable std::mutex LocalFilesLock;
  THtmlEncoding LoadEncoding = THtmlEncoding::heDefault;
  int32_t LoadCodePage = 0;
  THtScrollbar VerticalBar = THtScrollbar::hsbNone, HorizontalBar = THtScrollbar::hsbNone;
  bool Transparent = false;
  bool EnableSelection = false;
  int32_t PixelsPerInch = 96;
  bool AutoHeight = false;
  // Wheel deltas not acted on yet: the zoom steps by whole notches, the
  // overflow boxes by tenths (htmlpanel_input.cpp).
  int32_t WheelZoomSum = 0, WheelBoxSum = 0;
  int32_t RedrawLockCount = 0;
  std::vector<TElement*> PendingClicks;
  bool InMouseHandler = false, RebuildPending = false;
  bool ClickCancelled = false, DownWasDouble = false;
  QPoint LastMousePos;
  int64_t DoubleClickTick = -1000000;
  TElement* FloatHintElement = nullptr;
  QPoint PendingScroll;
  QPoint ScrollElapsed;  // accumulated ms, ms at the last step
  QPoint ZoomElapsed;
  int64_t LastTick = 0;
  QTimer AnimationTimer;
  bool SyncingBars = false;
  QSize LastClientSize;
  bool SizeAdjusting = false;
  THtPanelScrollBoxes* ScrollBoxList = nullptr;  // child object
  QPointer<QMenu> Menu;
  QPointer<QDialog> FindDialog, ReplaceDialog;
  // Set while the panel exists; handlers that destroy it end the click loop.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
  std::unique_ptr<THtInetClient> InetClient;
};

}  // namespace ht
