// THtPanel: construction, the document's sources and rebuild, loading, and
// the document callbacks that only hand over to the panel's events.
#include "viewer/htmlpanel.h"
#include "viewer/htmlpanel_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>

#include <filesystem>

#include "base/htutils_charset.h"
#include "base/htutils_codepage.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_sniff.h"
#include "script/htscriptparse_async.h"
#include "viewer/htfloatwindow.h"
#include "viewer/htmlpanel_web.h"

namespace ht {

void HtInstallQtMainThreadDispatcher() {
  // Work runs from the event loop of the application object's thread, whichever thread hands it
  // over. Being queued, it does not run inside the caller even on the main thread. Without an
  // application object it is dropped.
  const auto queued = [](std::function<void()> Work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(Work), Qt::QueuedConnection);
  };
  HtSetMainThreadDispatcher(queued);
  // Scripts' timers, the after-functions of their asynchronous calls, and
  // the asynchronous functions of documents' scripts run there too.
  SetScriptDispatcher(queued);
}

Qt::CursorShape HtCursorToQt(int16_t Cursor) {
  using namespace HtCursor;
  switch (Cursor) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case -1: return Qt::BlankCursor;       // crNone
    case -10: return Qt::UpArrowCursor;    // crUpArrow
    case -19: return Qt::BusyCursor;       // crAppStart
    case -11: return Qt::WaitCursor;       // crHourGlass
    case -12: return Qt::DragMoveCursor;   // crDrag
    case -13: return Qt::DragCopyCursor;   // crNoDrop
    case -18: return Qt::ForbiddenCursor;  // crNo
    case -22: return Qt::SizeAllCursor;    // crSizeAll
    default: return Qt::ArrowCursor;
  }
}

THtPanel::THtPanel(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // The document paints every pixel of the viewport: no background erase,
  // and scrolled content may be moved instead of repainted.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  // The resolution is rounded to the nearest whole number, so 95.6 gives 96. Without a screen, or
  // with a result of zero or less, the default of 96 stays.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const int32_t dpi = int32_t(screen->logicalDotsPerInch() + 0.5);
    if (dpi > 0) PixelsPerInch = dpi;
  }
  // The timer is shared because std::function copies what it holds: copies of Clock then count
  // from the same start.
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  Clock = [elapsed] { return int64_t(elapsed->elapsed()); };
  // The interval sets only how often a step is tried; how far a step goes follows from Clock.
  AnimationTimer.setInterval(10);
  QObject::connect(&AnimationTimer, &QTimer::timeout, this, [this] { AnimationTick(); });
  // Floating hints never download pages nor load pictures in the background.
  FloatHint = std::make_unique<THtFloatWindow>(this);
  FloatHint->PanelWebLoading = false;
  FloatHint->PanelBackgroundImageLoading = false;
  SetBarsPolicy();
  QObject::connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                   [this](int Action) { OnBarAction(Qt::Vertical, Action); });
  QObject::connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
                   [this](int Action) { OnBarAction(Qt::Horizontal, Action); });
}

// The order matters. Alive turns false first, so that code holding a copy of the pointer can tell
// the panel is gone. The document goes while the other members still exist: its callbacks reach
// into the panel, and it holds a plain pointer to ControlHost, which is declared after it and
// would otherwise be destroyed before it.
THtPanel::~THtPanel() {
  *Alive = false;
  AnimationTimer.stop();
  PendingClicks.clear();
  FloatHint.reset();
  Document.reset();
}

// ---- Properties ----------------------------------------------------------------

void THtPanel::SetHTML(const WString& Text) {
  HTML = Text;
  RebuildDocument();
}

void THtPanel::SetHTML(WString&& Text) {
  HTML = std::move(Text);
  RebuildDocument();
}

void THtPanel::SetStyles(const WString& Text) {
  Styles = Text;
  RebuildDocument();
}

void THtPanel::SetScript(const WString& Text) {
  Script = Text;
  RebuildDocument();
}

void THtPanel::SetBarsPolicy() {
  auto policy = [](THtScrollbar B) {
    switch (B) {
      case THtScrollbar::hsbNone: return Qt::ScrollBarAlwaysOff;
      case THtScrollbar::hsbAlways: return Qt::ScrollBarAlwaysOn;
      default: return Qt::ScrollBarAsNeeded;
    }
  };
  setVerticalScrollBarPolicy(policy(VerticalBar));
  setHorizontalScrollBarPolicy(policy(HorizontalBar));
}

void THtPanel::SetVerticalScrollBar(THtScrollbar Value) {
  // An unchanged value returns early and spares the policy change and the scroll bar update.
  if (Value == VerticalBar) return;
  VerticalBar = Value;
  SetBarsPolicy();
  UpdateScrollBars();
}

void THtPanel::SetHorizontalScrollBar(THtScrollbar Value) {
  if (Value == HorizontalBar) return;
  HorizontalBar = Value;
  SetBarsPolicy();
  UpdateScrollBars();
}

void THtPanel::SetTransparent(bool Value) {
  Transparent = Value;
  if (Document) {
    Document->NeedRepaint = true;
    InvalidatePanel();
  }
}

void THtPanel::SetEnableSelection(bool Value) {
  EnableSelection = Value;
  if (Document) Document->EnableSelection = Value;
  // Selecting and touch scrolling both use a drag with the left button, so enabling selection
  // turns touch scrolling off. Disabling selection does not turn it on again.
  if (Value) TouchScroll = false;
}

QMenu* THtPanel::PopupMenu() {
  // Menu is a QPointer: if the menu is deleted elsewhere it becomes null, and the next call makes
  // a new one. The panel is its parent and deletes it.
  if (!Menu) Menu = new QMenu(this);
  return Menu;
}

// ---- Building the document ------------------------------------------------------

const WString& THtPanel::GetHTMLText() { return LoadText.empty() ? HTML : LoadText; }

// Replaces the document with a new one made from the stored texts. The old one is taken down
// first, then the new one is created, styled, given the host script, parsed and laid out, in that
// order.
void THtPanel::RebuildDocument() {
  // Zoom and background are read before the old document goes, so they survive the rebuild. The
  // first document starts at the device scale, for example 144 / 96 = 1.5.
  const float keptZoom = Document ? Document->Zoom : GetDeviceScale();
  const uint32_t keptBackground = Document ? Document->BackgroundColor : 0;
  // Inside a mouse handler the old document and its elements are still in use, so the rebuild is
  // only noted. The new HTML, Styles or Script is already stored in its member by then.
  if (InMouseHandler) {
    RebuildPending = true;
    return;
  }
  AnimationTimer.stop();
  ScrollAnimating = ZoomAnimating = RebuildPending = false;
  // These are plain pointers to elements of the old document and would dangle once it is
  // destroyed, as would the element pointers cleared below.
  PendingClicks.clear();
  HintText = toolTip();
  FloatHintElement = nullptr;
  // The hint described an element of the old document: it goes at once.
  if (FloatHint) FloatHint->Hide(true);
  PopupElement = nullptr;
  // The old document is destroyed before the new one is made, so the two do not occupy memory
  // together.
  Document.reset();

  CreateDocument();
  // CreateDocument has set opaque white; a colour the old document carried replaces it. Zero
  // stands for no colour to keep.
  if (keptBackground != 0) Document->BackgroundColor = keptBackground;
  Document->Zoom = keptZoom;
  if (!Styles.empty()) Document->StyleSheet->AddCSS(Styles, -1);
  Document->HostStyles = Styles;
  if (!Script.empty())
    if (THtScriptAdapter* adapter = Document->GetScriptAdapter()) adapter->AddScript(Script, u"passcript");
  // The text is parsed where the panel keeps it: a large page is not
  // copied once more on its way to the parser.
  WString taken;
  // Moving the text out is possible only when HTML itself is the source; a text given to
  // LoadFromString is read from LoadText instead.
  if (ClearHTMLAfterLoad && LoadText.empty()) {
    taken = std::move(HTML);
    HTML.clear();
  }
  // GetHTMLText is virtual, so a derived control can supply another text here. The reference
  // points into taken or a member and must not be used after the swaps below.
  const WString& text = taken.empty() ? GetHTMLText() : taken;
  Document->Parse(text, LoadEncoding, LoadCodePage);
  if (ClearHTMLAfterLoad) {
    // The text's room goes too: styles and layout follow, and need it.
    WString().swap(HTML);
    // Swapping with an empty temporary frees the buffer, where clear() could keep its capacity.
    WString().swap(taken);
  }
  Document->UpdateStyles();
  // The remembered size belongs to the old document's layout and says nothing about the new one.
  LastClientSize = QSize();
  AdjustDocumentSize(true);
  if (!PreservePositionOnHTMLChange) ScrollPosX = ScrollPosY = 0;
  UpdateScrollBars();
  // Connected only after the first layout, so that layout does not call back into the panel while
  // the rebuild is under way.
  Document->OnSizeChanged = [this](THtDocument*) { DoDocumentSizeChanged(); };
  InvalidatePanel();
}

// Makes an empty document and wires it to the panel. The callbacks capture the panel by plain
// pointer, which holds because the panel owns the document. Options are copied in here, so a
// public field such as LazyImageLoading set later does not by itself change a document that
// exists.
void THtPanel::CreateDocument() {
  const THtCanvasClass* canvasClass = CanvasClass ? CanvasClass : HtDefaultCanvasClass();
  Document = std::make_unique<THtDocument>(canvasClass, true);
  THtDocument& d = *Document;
  d.OnGetURL = [this](THtDocument* Sender, const std::string& URL, WString& Text, TElement* Element) {
    return DoGetURL(Sender, URL, Text, Element);
  };
  // The image callback runs on the loader thread for background loads; it
  // reads only the document's base and the host's callback.
  d.OnGetImage = [this](THtDocument* Sender, const std::string& URL, std::string& Bytes, TElement* Element) {
    return DoGetImage(Sender, URL, Bytes, Element);
  };
  // A local file gives its folder: "/docs/a/page.html" has the base "/docs/a". For a web page the
  // next line puts the whole URL in its place.
  d.BasePath = CurrentFile.empty() ? WString() : Utf8ToWide(std::filesystem::path(CurrentFile).parent_path().string());
  if (CurrentFile.starts_with("http:") || CurrentFile.starts_with("https:")) d.BasePath = Utf8ToWide(CurrentFile);
  d.OnRepaintRequest = [this](THtDocument*) { DoRepaintRequest(); };
  d.OnRepaint = [this](THtDocument*) { DoRepaintRequest(); };
  d.OnAnimationFrame = [this](THtDocument*) { DoRepaintRequest(); };
  d.OnURLEnter = [this](TElement* E) { DoURLEnter(E); };
  d.OnURLExit = [this](TElement* E) { DoURLExit(E); };
  d.OnElementEnter = [this](TElement* E) { DoElementEnter(E); };
  d.OnElementExit = [this](TElement* E) { DoElementExit(E); };
  d.OnElementClick = [this](TElement* E) { DoElementClick(E); };
  d.OnElementDragEnd = [this](TElement* E, TPointF P) { DoElementDragEnd(E, P); };
  d.OnElementResizeEnd = [this](TElement* E) { DoElementResizeEnd(E); };
  d.OnGetParam = [this](TElement* E, const std::string& P) { return DoGetParam(E, P); };
  // The host's event is tested when the callback runs, not when it is wired, so a host may set or
  // clear it while the document exists.
  d.OnAnimationEnd = [this](THtDocument* D, TAbstractAnimation* A) {
    if (OnAnimationEnd) OnAnimationEnd(D, A);
  };
  d.OnAfterImageLoaded = [this](THtDocument* D, THtImage* I) {
    if (OnAfterImageLoaded) OnAfterImageLoaded(D, I);
  };
  d.OnImageLoadFailed = [this](THtDocument* D, THtImage* I) {
    if (OnImageLoadFailed) OnImageLoadFailed(D, I);
  };
  d.OnElementDestroyed = [this](TElement* E) { DoElementDestroyed(E); };
  d.OnCursorChange = [this](THtDocument*, int16_t C) { viewport()->setCursor(HtCursorToQt(C)); };
  d.LazyImageLoading = LazyImageLoading;
  d.BackgroundImageLoading = BackgroundImageLoading;
  d.EnableSelection = EnableSelection;
  d.HighlightTextColor = HighlightTextColor;
  // A document built while the panel is hidden starts with its animations off; showEvent turns
  // them on if Active is set.
  d.AnimationsEnabled = Active && isVisible();
  d.SetDPI(PixelsPerInch);
  d.Transparent = Transparent;
  d.BackgroundColor = 0xFFFFFFFF;
  if (ScriptAdapter) d.SetScriptAdapter(ScriptAdapter);
  AttachScrollBoxes(d);
  // The control host is made once and serves each later document too, which gets only a plain
  // pointer to it.
  if (!ControlHost) ControlHost = std::make_unique<THtQtControlHost>(this);
  d.ControlHost = ControlHost.get();
}

// ---- Loading ----------------------------------------------------------------------

void THtPanel::LoadFromFile(const std::string& FileName) {
  if (FileName.starts_with("http:") || FileName.starts_with("https:")) {
    LoadFromURL(FileName);
    return;
  }
  // Read first: a file that cannot be read leaves the document as it was.
  // The bytes go once decoded, before the document is built.
  std::string bytes = LoadFileAsString(FileName);
  // The parser's charset rules decide: a byte-order mark, then well-formed
  // UTF-8, else each byte stays one unit (Windows-1252, the default) so that
  // a charset the document declares re-decodes the text without loss. Bytes
  // that declare no charset are read in the legacy charset they look like.
  WString text;
  // Stays zero unless the charset was guessed, and so also decides below whether the document is
  // told a code page.
  uint32_t guessed = 0;
  // The size test guards the two index reads. A UTF-16 mark, FF FE or FE FF, sends the file
  // through LoadTextFile, which takes the name and not the bytes already read.
  if (bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                            (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF)))
    text = LoadTextFile(std::string_view(FileName));
  else if (bytes.starts_with("\xEF\xBB\xBF"))
    text = Utf8ToWide(std::string_view(bytes).substr(3));
  else if (IsWholeUTF8(bytes))
    text = Utf8ToWide(bytes);
  else if (!DeclaresCharset(bytes) && (guessed = GuessLegacyCodePage(bytes)) != 0)
    text = CodePageToWide(bytes, int(guessed));
  else
    text = CodePageToWide(bytes, int(kCodePageWindows1252));
  // The raw bytes are freed here because the text is decoded and the document to be built needs
  // the room.
  std::string().swap(bytes);
  std::error_code error;
  // The overload with an error code reports failure without throwing, and the name is then kept as
  // given. With the working folder "/home/u", "docs/../a.html" becomes "/home/u/a.html".
  // CurrentFile must be set before SetHTML, since CreateDocument takes the base folder from it.
  const std::filesystem::path absolute = std::filesystem::absolute(FileName, error);
  CurrentFile = error ? FileName : absolute.lexically_normal().string();
  if (guessed == 0) {
    SetHTML(std::move(text));
    return;
  }
  // The document knows the charset it was read in.
  LoadEncoding = THtmlEncoding::heANSI;
  LoadCodePage = int32_t(guessed);
  // The destructor puts the defaults back when the method is left, also by an exception, so the
  // guessed code page does not carry over to a later rebuild.
  struct TReset {
    THtPanel& P;
    ~TReset() {
      P.LoadEncoding = THtmlEncoding::heDefault;
      P.LoadCodePage = 0;
    }
  } reset{*this};
  SetHTML(std::move(text));
}

void THtPanel::LoadFromURL(const std::string& URL) { LoadFromWeb(*this, URL); }

// Lends the text and its encoding to a single rebuild: GetHTMLText prefers LoadText while it is
// not empty, and the guard clears it on the way out. HTML is not assigned.
void THtPanel::LoadFromString(const WString& Text, THtmlEncoding Encoding, int32_t CodePage) {
  LoadEncoding = Encoding;
  LoadCodePage = CodePage;
  LoadText = Text;
  struct TReset {
    THtPanel& P;
    ~TReset() {
      P.LoadText.clear();
      P.LoadEncoding = THtmlEncoding::heDefault;
      P.LoadCodePage = 0;
    }
  } reset{*this};
  RebuildDocument();
}

std::string THtPanel::GetDocumentURL() const {
  if (CurrentFile.starts_with("http:") || CurrentFile.starts_with("https:") || CurrentFile.starts_with("file:"))
    return CurrentFile;
  return "file://" + CurrentFile;
}

// ---- Simple callbacks ---------------------------------------------------------------

void THtPanel::DoElementClick(TElement* Element) { PendingClicks.push_back(Element); }

// Forgets the element wherever the panel keeps a plain pointer to it. An element clicked twice
// stands in PendingClicks twice, and std::erase removes both entries.
void THtPanel::DoElementDestroyed(TElement* Element) {
  std::erase(PendingClicks, Element);
  if (PopupElement == Element) PopupElement = nullptr;
  if (FloatHintElement == Element) FloatHintElement = nullptr;
}

void THtPanel::DoURLEnter(TElement* Element) {
  if (OnURLEnter) OnURLEnter(Element);
}

void THtPanel::DoURLExit(TElement* Element) {
  if (OnURLExit) OnURLExit(Element);
}

void THtPanel::DoElementDragEnd(TElement* Element, TPointF Point) {
  if (OnElementDragEnd) OnElementDragEnd(Element, Point);
}

void THtPanel::DoElementResizeEnd(TElement* Element) {
  if (OnElementResizeEnd) OnElementResizeEnd(Element);
}

WString THtPanel::DoGetParam(TElement* Element, const std::string& Param) {
  return OnGetParam ? OnGetParam(Element, Param) : WString();
}

void THtPanel::DoRepaintRequest() {
  // update() only schedules a paint, and Qt merges several requests into one, so frequent calls
  // from animations stay cheap.
  if (isVisible()) viewport()->update();
}

void THtPanel::CopyToClipboard() {
  if (!Document || Document->Selection.IsEmpty()) return;
  // The clipboard takes ownership of the data in setMimeData, so it is not deleted here. It
  // carries HTML and plain text, and the receiving program picks the form it can use.
  auto* data = new QMimeData;
  data->setHtml(QString::fromStdU16String(Document->GetSelectedHTML()));
  data->setText(QString::fromStdU16String(Document->GetSelectedText()));
  QGuiApplication::clipboard()->setMimeData(data);
}

void THtPanel::CopyAllToClipboard() {
  if (!Document) return;
  auto* data = new QMimeData;
  data->setHtml(QString::fromStdU16String(Document->GetOuterHTML()));
  data->setText(QString::fromStdU16String(Document->GetPlainText()));
  QGuiApplication::clipboard()->setMimeData(data);
}

void THtPanel::showEvent(QShowEvent* Event) {
  QAbstractScrollArea::showEvent(Event);
  if (Document) Document->AnimationsEnabled = Active;
  // Until now the layout may have used UnshownViewSize; from the first show on, the real viewport
  // counts.
  AdjustDocumentSize();
}

void THtPanel::hideEvent(QHideEvent* Event) {
  QAbstractScrollArea::hideEvent(Event);
  // The animations of a hidden panel pause.
  if (Document) Document->AnimationsEnabled = false;
}

}  // namespace ht
