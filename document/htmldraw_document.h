// The HTML document (THtDocument): the root element of its tree and the
// owner of what the tree needs (style sheet, canvas, fonts, selection,
// mouse-routing references). Also the element classes the document's tag
// registry names, and the registry itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <mutex>
#include <string>
#include <unordered_set>
#include <unordered_map>
#include <vector>

#include "base/htutils_charset.h"
#include "base/htutils_rowband.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlani.h"
#include "css/htmlani_thread.h"
#include "css/htmlcss_sheet.h"
#include "document/htmldraw_controls.h"
#include "document/htmldraw_global.h"
#include "document/htmldraw_images.h"
#include "document/htmldraw_pagesetup.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_selection.h"
#include "render/htmldraw_text.h"

namespace ht {

class THtDocument;

// Whether a character is part of a word, for a whole-word search
// (THtDocument::FindText).
using THtFindWordChar = bool (*)(WChar C);

#define HT_QUIRKS_MODE(X) X(qmAuto) X(qmDocType) X(qmQuirks)
HT_DEFINE_ENUM(THtQuirksMode, uint8_t, HT_QUIRKS_MODE)

// A queued DOM event: the element that raised it, the mouse target when it
// was queued, its name (without "on") and the shift state.
struct THtElementEvent {
  TElement* Element = nullptr;
  TElement* Target = nullptr;
  std::string Name;
  uint32_t Shift = 0;
};

// A script function a document asks its adapter to call: a function of the
// document's scripts by Name, or a function object a script handed to the
// document (an event listener).
struct THtScriptFunction {
  WString Name;
  THtObject* Object = nullptr;
};

// The bridge to a script engine. Documents hand it the scripts their tree
// names and the handler texts of their on-attributes; running them is the
// engine's business. The base adapter runs no script: only handlers
// "form.Name" whose Name the host registered (RegisterHandler), so document
// text never reaches any other host code. The script engine installs an
// adapter class of its own in the process-wide registry.
class THtScriptAdapter {
 public:
  using THandler = std::function<void(TElement* Sender)>;
  virtual ~THtScriptAdapter() = default;
  // The base adapter, as the process-wide adapter class makes it.
  static std::unique_ptr<THtScriptAdapter> Create(THtDocument* Document = nullptr);
  // A script's text and its "type" attribute, in document order.
  virtual void AddScript(const WString& Text, const WString& Kind);
  // The document's tree is built (its scripts are all added).
  virtual void AfterParse() {}
  // The document was laid out for the first time.
  virtual void DocumentReady(THtDocument*) {}
  // Runs the handler text of Element's on-attribute for the event Name.
  virtual void ExecuteHandler(TElement* Element, std::string_view Name, const WString& Handler);
  // Calls Func with Element as its context and Args as its arguments; the
  // answer as an integer (0 when the function gives none). The base adapter
  // calls nothing and answers 0.
  virtual int64_t CallFunction(TElement* Element, const THtScriptFunction& Func, std::span<THtNode* const> Args);
  // Makes "form.Name" handlers call Handler (Name as written, case kept).
  void RegisterHandler(const std::string& Name, THandler Handler);

 private:
  std::vector<std::pair<std::string, THandler>> Handlers;
};

// A script function listening to one event of an element.
struct THtEventListener {
  TElement* Element = nullptr;
  std::string Name;  // the event name without "on"
  THtObject* Function = nullptr;  // owned by the adapter's scripts
};

// ---- Element classes of the tag registry -------------------------------------
// Declared here so that the parser builds the tree from them; their layout,
// painting and behaviour come with the code for each kind of element.

// TImageElement and TIFrameElement: document/htmldraw_images.h.

// "control": hosts a control of a named kind that the document's host
// registered (THtControlHost::RegisterFactory), chosen by the "type"
// attribute; without such a kind (or host) it is an empty inline block.
// Children are never laid out (document/htmldraw_control.cpp).
class TControlElement : public TElement {
  HT_DECLARE_NODE_CLASS(TControlElement)
 public:
  TControlElement();
  ~TControlElement() override;
  int32_t ControlHeight = -1;  // CSS pixels; -1 until known
  std::unique_ptr<THtPlatformControl> Control;
  std::string ControlName;  // the "name" attribute
  bool IsReplaced() override { return true; }
  void CreateControl();
  void SyncFont();
  void LayoutElement() override;
  void AfterLayout() override;
  bool PlacedByBoxes() override { return false; }  // the control is placed after layout
  bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) override;
  void Hide() override;
  void LayoutChildren() override {}
  // Inline (the default) becomes inline-block: one atomic box on its line.
  void FixupStyle() override;
  void AttributeChanged(std::string_view Name, const WString& Value) override;
};

// A "doc-section" of paged media.
class TPageBreakElement : public TElement {
  HT_DECLARE_NODE_CLASS(TPageBreakElement)
};

// "details": open or closed; closed, only its "summary" children are laid
// out.
class TDetailsElement : public TElement {
  HT_DECLARE_NODE_CLASS(TDetailsElement)
 public:
  // State-flag bit of the computed style that means "open".
  static constexpr uint32_t kOpenBit = 0x8000;
  // Open as the "open" attribute says until the first toggle.
  bool IsOpen() const { return OpenKnown ? Open : HasAttribute(u"open"); }
  // Toggles the open state, as a button release on the element does; the
  // children are styled again, so that those a closed element hid return.
  void Toggle();
  void LayoutChildren() override;
  bool Open = false;
  bool OpenKnown = false;  // Open holds the state (after a toggle)
};

// Adds Tag -> ElementClass to the process-wide registry, building it with its
// built-in entries first. Libraries above the document (tables, forms, ...)
// register their element classes here from their start-up units. "*" sets the default class, "" the text class.
void RegisterElementClass(WStringView Tag, const THtNodeClass* ElementClass);
// The registry, built on first use.
TElementClasses& ElementClasses();

// ---- The document ------------------------------------------------------------

class THtDocument : public THtDocumentBase, public TElement {
  HT_DECLARE_NODE_CLASS(THtDocument)

 public:
  // The node-class factory needs a default constructor: a document on the
  // default canvas class.
  THtDocument();
  // CanvasClass null: HtDefaultCanvasClass; with both null raises "No canvas
  // class provided to HTML document".
  explicit THtDocument(const THtCanvasClass* CanvasClass, bool OwnFonts = false);
  ~THtDocument() override;

  // ---- Fields --------------------------------------------------------------
  const THtCanvasClass* CanvasClass = nullptr;
  std::unique_ptr<THtCanvas> Canvas;
  THtFontCollection* FontCollection = nullptr;  // owned when OwnedFonts holds it
  std::unique_ptr<THtFontCollection> OwnedFonts;
  std::unique_ptr<TCSSStyleSheet> StyleSheet;
  TDocSelection Selection{this};
  std::vector<THtElementEvent> EventQueue;
  std::vector<std::string> DocTypes;  // "<!...>" declarations (and "<?xml ...?>") read before the root
  std::vector<WString> UsedClassNames;
  TElement* Body = nullptr;
  TElement* HoverElement = nullptr;
  TElement* PressedElement = nullptr;
  TElement* MarkedTable = nullptr;
  WString Title;
  WString BasePath;
  // The style text the host gave the document before its own (a viewer's
  // default look), kept so that a copy made for printing looks the same.
  WString HostStyles;
  THtQuirksMode QuirksModeSelector = THtQuirksMode::qmAuto;
  THtmlEncoding Encoding = THtmlEncoding::heUTF16;
  int32_t CodePage = 0;
  int32_t NodeCounter = 1;
  int32_t DPI = 96;
  float Zoom = 1.0f;
  float DefaultFontSize = 16.0f;
  float GetDefaultFontSize() override { return DefaultFontSize > 0 ? DefaultFontSize : 16.0f; }
  bool Busy = false;
  bool DoubleBuffered = false;
  uint32_t BackgroundColor = 0x00FFFFFF;
  uint32_t TextColor = 0xFF000000;
  uint32_t HighlightTextColor = 0xFFFFEF80;
  std::function<void(TElement*)> OnElementDestroyed;
  // Makes the platform controls of form fields and "control" elements (not
  // owned; null: a headless document, whose fields paint themselves).
  THtControlHost* ControlHost = nullptr;
  // Called with an element and its control after the control was created.
  std::function<void(TElement*, THtPlatformControl*)> AfterControlCreated;
  // The value of a template parameter: the text a text element inside an
  // "xtemplate" element shows for its template text (UTF-8).
  std::function<WString(TElement* Node, const std::string& Template)> OnGetParam;
  // Sheets of the style-text cache merged into StyleSheet; released when the
  // document goes.
  std::vector<TCSSStyleSheet*> CachedStyleTexts;

  // ---- Style sheets, scripts and URLs ----
  // Supplies the text of every URL of this document when set; the
  // process-wide resolver serves the document otherwise.
  TGetUrlEvent OnGetURL;
  THtScriptAdapter* ScriptAdapter = nullptr;  // owned when OwnedScriptAdapter holds it
  std::unique_ptr<THtScriptAdapter> OwnedScriptAdapter;
  // The adapter; without one, an adapter of the process-wide adapter class
  // (IHtGlobal::GetScriptAdapterClass) is made and owned on first use.
  THtScriptAdapter* GetScriptAdapter();
  // Installs an adapter the document does not own (null: none). The
  // listeners the previous adapter's scripts registered are dropped.
  void SetScriptAdapter(THtScriptAdapter* Adapter);
  // Makes the document run no script: it owns a base adapter (which runs
  // only the handlers its host registers). Documents shown for editing and
  // documents drawn as images use it.
  void DisableScripts();
  bool ScriptsDisabled = false;
  int64_t CallScriptFunction(TElement* Element, const WString& Name, std::span<THtNode* const> Args) override;
  // Script functions called, after an event's handler text, for events of
  // their element (AddEventListener), by element in the order added; an
  // element's go with it.
  std::unordered_map<const TElement*, std::vector<THtEventListener>> EventListeners;
  void AddEventListener(TElement* Element, std::string_view Name, THtObject* Function);
  // Listener entries looked at by adding listeners and dropping those of
  // destroyed elements (the work both take).
  int64_t ListenerEntriesWalked = 0;
  // The adapter has been told the document is ready (DocumentReady).
  bool DocumentReadySent = false;
  // OnGetURL, else the process-wide resolver (IHtGlobal::GetURLContent).
  WString GetURLContent(const std::string& URL, TElement* Element) override;
  void AddScript(const WString& Text, const WString& Type) override;
  // Reads the sheet Href names (through ReadSheetText) and adds its CSS
  // with weight -1; the sheet's base URL becomes Href against the folder
  // of BasePath.
  void AddLinkedSheet(const WString& Href, TElement* Element) override;
  // Fetches and adds the sheet's @import URLs, also those the imported
  // texts name (each resource once, through ReadSheetText).
  void LoadImports();
  // The text of the style sheet URL names, read for a linked sheet or an
  // import; false when nothing is to be read: the resource (see
  // SheetReads) was read before for this document, or its text does not
  // fit in what is left of the document's budget, or it is empty.
  bool ReadSheetText(const std::string& URL, TElement* Element, WString& CSS);
  // The resources this document's linked and imported sheets were read
  // from (a local file by its canonical path, else the URL a host is asked
  // for), and the text read from them: one budget for the document's life,
  // whether a sheet is named by a link, an import or a link a script adds.
  struct TSheetReads {
    std::unordered_set<std::string> Resources;
    uintmax_t Bytes = 0;
    // A sheet did not fit: no other is read.
    bool Spent = false;
  } SheetReads;
  // Registers the fonts of the sheet's @font-face rules in FontCollection
  // under their generated names: the bytes of a named image source, of a
  // data URL (only with the document-format hook), else the file the URL
  // names (only for a document from the local file system). A face that
  // fails to load is skipped.
  void LoadFontFaces();
  // The name Family is registered under when an @font-face rule declares
  // it (letter case aside), else Family unchanged.
  WString ResolveFontFamily(WStringView Family) override;
  // Whether the document was read from the local file system (BasePath is
  // a local folder). Only such a document resolves names to local files
  // by itself; any other gets files only through the URL callbacks.
  bool IsLocalSource() const;

  // ---- Restyle pass ----
  // Held while the tree is restyled (or laid out), so that nothing reads a
  // half-built tree.
  std::recursive_mutex StyleLock;
  // Bounds and shares the var() substitutions of each restyle pass (a
  // TVariableBudget::TPass spans the pass).
  TVariableBudget VariableBudget;
  TVariableBudget* GetVariableBudget() override { return &VariableBudget; }
  bool Restyling = false;  // a restyle or layout pass is running
  // Viewport of the last layout in CSS pixels, and the width of the screen
  // the document is shown on, for media queries.
  int32_t ViewportWidth = 0, ViewportHeight = 0;
  int32_t DeviceWidth = 0;
  // Renumbers, then restyles the tree; layout and paint follow on the next
  // pass that needs them (NeedRelayout, NeedRepaint).
  void Refresh();

  // ---- Transitions and the animation thread ----
  // Running transitions and keyframe drivers, guarded by TransitionLock.
  // They are stepped on the main thread only: the animation thread's tick
  // adds its elapsed time to PendingTickMs and asks the main thread to run
  // StepAnimations, so stepping never races a restyle.
  std::vector<std::unique_ptr<TAbstractAnimation>> Transitions;
  std::recursive_mutex TransitionLock;
  std::atomic<bool> AnimationsEnabled = true;  // the ticks step this document
  std::atomic<int32_t> PendingTickMs = 0;      // ms not yet stepped
  std::function<void(THtDocument*, TAbstractAnimation*)> OnAnimationEnd;
  // Called on the main thread after ticks changed the document (restyled
  // already), so that the host lays it out and paints it.
  std::function<void(THtDocument*)> OnAnimationFrame;
  void AddTransition(std::unique_ptr<TAbstractAnimation> Animation) override;
  void RemoveTransition(TAbstractAnimation* Animation) override;
  // Removes every animation of Element except Except.
  void CancelTransitions(TElement* Element, TAbstractAnimation* Except);
  void ClearTransitions();
  // Registers the document with the animation thread (once).
  void RegisterAnimation();
  // Steps every animation by ElapsedMs: changed values raise NeedRepaint
  // (and NeedRelayout for layout properties, NeedRestyle for keyframe
  // drivers); ended ones are removed after TransitionEnded.
  virtual void AnimationTick(int32_t ElapsedMs);
  void TransitionEnded(TAbstractAnimation* Animation);
  // Main thread: steps by the time the ticks have gathered, restyles when a
  // step asked for it, tells the host (OnAnimationFrame), and leaves the
  // animation thread once nothing is left to animate.
  void StepAnimations();

  // ---- Running elements ------------------------------------------------------
  // Elements positioned as running (page headings and footers, not
  // footnotes), in document order; not owned. Their restyle in paged media
  // adds them; a restyle pass drops those no longer running.
  std::vector<TElement*> RunningElements;
  void AddRunningElement(TElement* Element) override;

  // ---- Paged media (htmldraw_pages_setup.cpp) ---------------------------------
  THtPageSetup PageSetup;
  // Print media and paged layout from now on; the page size from SizeText,
  // else from the @page rule's size (with its margins). Orientation 0
  // portrait, 1 landscape, 2 as the size text says.
  void SetupPagedMedia(int32_t Orientation, const WString& SizeText);
  // The page size and orientation from a size text, in whole millimetres.
  void ApplyPageSizeText(const WString& Text);
  // Lays the document out in pages and records them into Canvas (a paged
  // canvas); the number of pages.
  int32_t RecordPages(THtCanvas& Canvas);

  // ---- Pending work and what changed ----------------------------------------
  // Set through Invalidate by the element code, cleared by the passes that
  // do the work.
  bool NeedRestyle = false;
  bool NeedRelayout = true;
  bool NeedRepaint = false;
  bool DisplayChanged = false;  // an element's display changed since the last layout
  bool TreeChanged = false;     // nodes were placed since the last renumbering
  // Set by a restyle pass that left elements as they were styled before,
  // and by one whose elements reset, incremented or showed counters. Counter
  // values follow document order, so a pass with both runs again over the
  // whole tree.
  bool PartialRestyle = false;
  bool CountersChanged = false;
  // Counts the changes that can move boxes (every invalidation but a
  // repaint): a layout pass after none of them and no restyle, at the same
  // zoom and resolution, changes only the viewport, and boxes that do not
  // depend on it keep their layout (TLayoutContext::KeepLayouts).
  uint32_t LayoutChanges = 0;
  uint32_t LayoutChangesSeen = 0;
  float LayoutZoomSeen = -1;
  int32_t LayoutDPISeen = -1;
  // Zoom and resolution at the last restyle pass: a pass at other values
  // visits every element (text renews its fonts) instead of passing over
  // the subtrees whose styles are current.
  float RestyleZoomSeen = -1;
  int32_t RestyleDPISeen = -1;
  void Invalidate(TInvalidateKind Kind) override;

  // ---- What elements ask of their document --------------------------------
  TElement* DocumentElement() override { return this; }
  int32_t NextNodeNumber() override { return NodeCounter++; }
  void ElementDestroyed(TElement* Element) override;
  // Starts a new layout epoch when the tree changes, so that no record of
  // a kept inside outlives an element it lists.
  void DropInsideRecords();
  void AddUsedClassName(const WString& Name) override;
  void UpdateStyles() override;
  TCSSStyleSheet* GetStyleSheet() override { return StyleSheet.get(); }
  TBaseElementStyle* GetBodyStyle() override { return Body ? Body->GetStyle() : nullptr; }
  THtCanvas* GetCanvas() override { return PaintCanvas ? PaintCanvas : Canvas.get(); }
  const THtCanvasClass* GetCanvasClass() override { return CanvasClass; }
  THtFontCollection* GetFontCollection() override { return FontCollection; }
  float GetZoom() override { return Zoom; }
  bool GetParam(TElement* Node, const std::string& Template, WString& Value) override {
    if (!OnGetParam) return false;
    Value = OnGetParam(Node, Template);
    return true;
  }
  void SetSelectionStart(TElement* Element, int32_t Offset) override { Selection.SetStart(Element, Offset); }
  void SetSelectionEnd(TElement* Element, int32_t Offset) override { Selection.SetEnd(Element, Offset); }
  TDocSelection* GetSelection() override { return &Selection; }
  TElement* GetBodyElement() override { return Body; }
  // (The node's own image, GetImage(), stays visible beside it.)
  using TElement::GetImage;
  // The image of URL from the cache, a data: URL, a named source, the
  // background loader, the host callbacks, a local file (local documents
  // only) or the URL content (htmldraw_images.cpp).
  THtImage* GetImage(const WString& URL, TElement* Element, bool Deferred) override;

  // ---- Images (htmldraw_images.cpp, htmldraw_imageloader.cpp) ----
  std::unique_ptr<THtImageCache> Images;
  bool BackgroundImageLoading = false;  // GetImage queues requests for the loader thread
  bool LazyImageLoading = false;        // images load when painted, not at layout
  bool Editing = false;                 // an editor's document: frames do not load
  // The table insert marks an editor shows: bit 0 column marks, bit 1 row marks.
  uint8_t TableMarkOptions = 0;
  bool CropOnResize = false;            // the running image resize crops (Shift held)
  int32_t FrameDepth = 0;               // frames around this document (nested frames are bounded)
  TGetImageEvent OnGetImage;
  TGetImageObjectEvent OnGetImageObject;
  TImageNotifyEvent OnAfterImageLoaded, OnImageLoadFailed;
  // Asks the host to repaint; a batch of background loads asks once.
  std::function<void(THtDocument*)> OnRepaintRequest;
  std::shared_ptr<THtImageLoadLink> ImageLoadLink;
  // Makes Image a vector image of the SVG Text (or Bytes when Text is empty).
  void RenderSVGImage(THtImage& Image, std::string_view Bytes, std::string_view Text);
  static std::string LoadImageFile(const std::string& FileName);
  // False while a background request of the cache is still loading.
  bool AllImagesLoaded();
  // Main thread: fills the images whose background loads have finished,
  // notifies the host and asks it once to repaint.
  void ApplyLoadedImages();
  // Drops this document's background requests (waiting for one in
  // progress); later results are ignored.
  void CancelImageLoads();
  // Frees the image cache (a new canvas class decodes anew); elements and
  // backgrounds ask again.
  void DropImages();
  // The host's scroll box (with real scroll-bar controls) when the host
  // makes one, else the headless scroll box: the scroll-bar models only.
  std::function<std::unique_ptr<TOverflowData>(TElement*)> OnCreateScrollBox;
  std::unique_ptr<TOverflowData> CreateScrollBox(TElement* Element) override {
    if (OnCreateScrollBox)
      if (auto box = OnCreateScrollBox(Element)) return box;
    return std::make_unique<TOverflowData>(Element);
  }

  // ---- Operations ----------------------------------------------------------
  // A new element of the class registered for Tag, not inserted.
  virtual std::unique_ptr<TElement> CreateElement(WStringView Tag);
  virtual std::unique_ptr<TTextElement> CreateTextNode(const WString& Text);
  void SetQuirksModeSelector(THtQuirksMode Mode);
  void SetDPI(int32_t Value);
  // What media queries are asked about: the medium, the viewport and the
  // resolution of the last layout.
  TCSSMediaEnv GetMediaEnv() const;
  // Moves the document to another back-end. Fonts and cached drawing data
  // are rebuilt, except between a recording class and the class it plays
  // back on.
  void SetCanvasClass(const THtCanvasClass* Value);
  // Full order keys for the whole tree, in document order.
  void RenumberNodes();

  // Reads Text into the empty document (once per document). Text is read in
  // place, not copied: it must not change while Parse runs.
  virtual void Parse(const WString& Text, THtmlEncoding Encoding = THtmlEncoding::heDefault, int32_t CodePage = 0);
  // Characters of the text Parse read (0 before it, or for a tree built
  // otherwise): the page's scripts get a memory budget in step with it.
  int64_t SourceLength = 0;
  void NormalizeStructure();
  void SetInnerHTML(const WString& HTML) override;
  void SetOuterHTML(const WString& HTML) override;
  WString GetOuterHTML() override;
  void AddStyleText(WStringView Text) override;
  void SaveToFile(const std::string& FileName, THtmlEncoding Encoding);
  void SaveToFileUTF8(const std::string& FileName);
  void SaveToFileUTF16(const std::string& FileName);
  void SaveToFileANSI(const std::string& FileName, int32_t CodePage);

  // ---- Mouse routing and the event queue ----
  // (htmldraw_mouse.cpp, htmldraw_events.cpp) Hosts hand every mouse move,
  // press, release and wheel turn over in host-window pixels; the document
  // hit-tests, hovers, drags, resizes, selects and queues DOM events, and
  // drains the queue after each call. Shift holds HtShift bits.
  void MouseMove(int32_t X, int32_t Y, uint32_t Shift);
  void MouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift);
  void MouseWheel(uint32_t Shift, int32_t Delta, TPoint Point);
  void DragMove(int32_t X, int32_t Y, uint32_t Shift);
  TPointF ScreenToDocument(TPoint P);
  TPointF DocumentToScreen(TPointF P);
  TPointF DocumentToScreenPoint(TPointF P) override { return DocumentToScreen(P); }
  int32_t GetRoundScrollX();
  int32_t GetRoundScrollY();
  // The element of the topmost line block under the host-window point with
  // the tag and class filters, or null.
  TElement* ElementAtPoint(int32_t X, int32_t Y, WStringView Tag, WStringView ClassName);
  TElement* ElementAtScreenPoint(int32_t X, int32_t Y, WStringView Tag, WStringView ClassName) override {
    return ElementAtPoint(X, Y, Tag, ClassName);
  }
  THtLineBlock* LineBlockAt(WStringView Tag, WStringView ClassName, float X, float Y) override {
    return LineBlockAtPoint(Tag, ClassName, X, Y);
  }
  void LayoutNow() override { Layout(); }
  void QueueEvent(TElement* Element, std::string_view Name, uint32_t Shift) override;
  void ProcessEvents();
  // Calls the listeners of the event DrainingEvents[Index] named Name.
  void CallEventListeners(size_t Index, const std::string& Name);
  void DoElementClick(TElement* Element, uint32_t Shift) override;
  void DoElementEnter(TElement* Element) override;
  void DoElementExit(TElement* Element) override;
  void DoURLEnter(TElement* Element) override;
  void DoURLExit(TElement* Element) override;
  void DoElementDragEnd(TElement* Element, TPointF Point) override {
    if (OnElementDragEnd) OnElementDragEnd(Element, Point);
  }
  void ExecuteHandler(TElement* Element, std::string_view Name, const WString& Handler) override;
  // Asks the host to repaint (OnRepaint) and records the need.
  void Repaint();
  // Mouse references to an element being destroyed are dropped.
  void MouseElementDestroyed(TElement* Element);
  std::recursive_mutex EventLock;  // guards EventQueue
  bool ProcessingEvents = false;
  std::vector<THtElementEvent> DrainingEvents;  // the events of the running drain
  bool EnableSelection = true;
  int32_t PressScrollX = 0, PressScrollY = 0;
  // The element under a dragged element and its ancestors, at the last move.
  std::vector<TElement*> DragOverElements;
  int16_t HostCursor = 0;  // the cursor the host shows
  std::function<void(TElement*)> OnElementClick, OnElementEnter, OnElementExit, OnURLEnter, OnURLExit;
  std::function<void(TElement*)> OnElementResizeEnd;
  // After a table column moved (header cell dropped on another, ungrouping):
  // the table, the old and the new column index.
  std::function<void(TElement* Table, int32_t From, int32_t To)> AfterTableColumnMoved;
  std::function<void(TElement*, TPointF)> OnElementDragEnd;
  std::function<void(THtDocument*, int16_t)> OnCursorChange;
  std::function<void(THtDocument*)> OnRepaint;
  // Called for every event the drain hands out, after its handler (the
  // element's listeners of a host).
  std::function<void(const THtElementEvent&)> OnElementEvent;

  // ---- Operations for hosts ----
  // (htmldraw_hostops.cpp) Queries of a laid-out (and, for point queries,
  // painted) document.
  // The first element after Start in document order (Start itself is not
  // tested) whose id is Id; all of them.
  TElement* GetElementById(TElement* Start, WStringView Id);
  void GetElementsById(TElement* Start, WStringView Id, std::vector<TElement*>& List);
  // The topmost line block at the document point, of elements with tag Tag
  // ("*" or empty: any) and carrying the class ClassName (empty: any); null
  // when none.
  THtLineBlock* LineBlockAtPoint(WStringView Tag, WStringView ClassName, float X, float Y);
  // The caret position under the document point (Element null when none).
  void CaretPosAtPoint(float X, float Y, int32_t& Offset, TElement*& Element);
  // The visible elements under the host-window point, topmost first.
  std::vector<TElement*> GetElementsAtPoint(int32_t ScreenX, int32_t ScreenY);
  // The element holding the document character position Position counted
  // from Start; null for -1. Snap: at the end of an element, the next
  // caret element.
  TElement* ElementAtTextPos(TElement* Start, int32_t Position, bool Snap);
  // Searches Text in the text elements from Start on (forward) or back;
  // Position is the 1-based position in Start's text to search from and
  // becomes the match's start (0 without one). Matches do not cross
  // elements.
  // With WholeWord, a match counts only when no word character (anything
  // but the word delimiters of word selection) touches it on either side
  // within its text element.
  // Length, when given, receives the length of the match in the text's
  // own characters (without case it may differ from Text's).
  // WordChar, when given, tells the word characters instead (a match
  // counts when no word character touches it).
  TElement* FindText(TElement* Start, WStringView Text, int32_t& Position, bool CaseSensitive, bool Forward,
                     bool WholeWord = false, int32_t* Length = nullptr, THtFindWordChar WordChar = nullptr);
  // The word after Range (the first of the document when Range is empty).
  bool FindWord(THtWordRange& Range, bool LettersOnly);
  bool FindFirstWord(THtWordRange& Range);
  // The selection as HTML (only the selected content, every tag closed)
  // and as plain text.
  WString GetSelectedHTML();
  WString GetSelectedText();
  // Set while GetSelectedHTML writes.
  bool ExportingSelection = false;

  // ---- Layout pass ----
  std::unique_ptr<TFlow> RootFlow;
  bool LayoutRunning = false;
  bool ForceRestyle = false;
  bool AdaptiveZoom = false;
  bool CacheValid = false;
  TRect PaintRect{};

  // Scrollable size of the laid-out document in CSS pixels (its box grown
  // to its content).
  int32_t ExtentWidth = 0, ExtentHeight = 0;
  // Called after a layout pass that changed the content extent by more
  // than a pixel.
  std::function<void(THtDocument*)> OnSizeChanged;
  TFlow* GetRootFlow() override { return RootFlow.get(); }
  // The layout pass for a viewport rectangle in device pixels.
  void DoLayout(const TRect& Rect);
  // DoLayout with the last paint rectangle.
  void Layout();
  void LayoutSize(int32_t Width, int32_t Height);
  // The vertical passes of the root again at the current viewport.
  void RelayoutRoot();
  // Lays out the block Block again alone after a change of its inline
  // content (typing), when nothing else needs work and the block is an
  // ordinary block in normal flow (htmldraw_relayout.cpp), or a table cell
  // of inline content that its table lays out with its row (Shift is then
  // the table's move). When its height changed, what follows it moves by
  // the difference and its ancestors grow or shrink with it. False, with nothing done, when it cannot: the caller
  // lays the whole document out. False too, after the block was laid out,
  // when the change of height may reach further than that move. Shift, when
  // given, is set to the move (0 when the height stayed).
  bool RelayoutBlock(TElement* Block, float* Shift = nullptr);
  // Moves the blocks after Block (in its containing block and every one
  // above it) by Dy and grows its ancestors by it, after Block's height
  // changed by Dy; then the document's extent follows. False when that
  // move may not be what a whole layout gives: the caller lays it out.
  // LinesMoved: the lines after Block in its containing block moved
  // already (the edit laid out the blocks there itself).
  // Changed: the blocks laid out again by the edit, when not Block alone
  // (their subtrees are walked again for the extent; the rest of the
  // document is taken from the records of the last walk where it can be).
  bool ShiftBlocksAfter(TElement* Block, float Dy, bool LinesMoved = false, std::span<TElement* const> Changed = {});
  // Boxes visited by the walks that took the scrollable extent after a
  // local layout (ShiftBlocksAfter): a count of their work.
  int64_t LocalExtentVisits = 0;
  // Children whose place among their siblings the relayout of a run of
  // blocks read (to find those that match other rules now): a count of
  // its work.
  int64_t PlaceReads = 0;
  // The part of the document the local layouts (RelayoutBlock and the
  // relayout of a run of blocks) changed since it was last cleared: a band
  // across the whole width, Top to Bottom in document coordinates, holding
  // the boxes laid out again as they were and as they are, and everything
  // below them when what follows moved (Bottom is then infinite). Other
  // layouts leave it as it is: whoever clears it before a layout takes an
  // unset band for "unknown".
  TRowBand LocalLayoutBand;
  // After a local layout that restyled and laid out Subtree alone and ran
  // its post-layout step: the paint caches of the rest of the tree stay,
  // those of Subtree and of its ancestors are renewed by the next pass.
  // StyledBefore: StyledElements before that restyle (a restyle of other
  // elements since the last pass still renews every cache).
  void KeepPaintCachesAround(TElement* Subtree, int64_t StyledBefore);
  // The Count restyles since StyledBefore (and no other) styled elements
  // that have left the tree since (a span that brought pasted nodes in),
  // or new ones that the layout that follows lays out and whose caches it
  // renews (the nodes that span brought): the paint caches of the rest of
  // the tree do not wait for them.
  void DiscountRestylesOfRemoved(int64_t StyledBefore, int64_t Count) {
    if (PaintedStyledElements == StyledBefore && StyledElements == StyledBefore + Count)
      PaintedStyledElements = StyledElements;
  }

  // ---- Paint pass ------------------------------------------------------------
  // A rectangle that changed since the last paint: Fixed ones are in view
  // coordinates, the others in document coordinates.
  struct TInvalidRect {
    bool Fixed = false;
    TRectF Rect{};
  };
  bool Transparent = false;  // pixels outside the painted elements stay as they are
  bool ShowImages = true;       // background images are painted
  bool ShowPageBreaks = false;  // the editor's marks of forced page breaks
  bool HasFixedBackground = false;  // a fixed background: the whole view repaints on scroll
  // The opacity of the whole document (the root's effective opacity).
  float Opacity = 1;
  // Called with every element at the start of its paint.
  std::function<void(TElement*)> OnPaintElement;
  // Counts paint passes; per-pass caches of the elements compare against it.
  uint32_t PaintPass = 0;
  // Set by a document paint pass that knows the tree is unchanged since its
  // last pass (no layout, no restyle): the pass then keeps the caches.
  bool KeepPaintCaches = false;
  bool SelectionOverlay = false;  // selected pieces get one outlined overlay
  // Touch handles at the ends of a text selection; the one being dragged
  // (1 start, 2 end) is drawn with the magnifier.
  bool ShowSelectionHandles = false;
  uint8_t PressedHandle = 0;
  TSelectHandleStyle SelectHandleStyle = TSelectHandleStyle::shPlatform;
  int32_t PaintCount = 0;
  // Instances painted through references (SVG use) in the paint numbered
  // ReferencePaint: bounded per document and paint. ReferenceLimitReported:
  // the bound was reached once and said so.
  int32_t ReferencePaint = -1;
  int64_t ReferenceInstances = 0;
  bool ReferenceLimitReported = false;
  std::unique_ptr<THtBitmap> BackBuffer;  // off-screen picture of the double-buffered paint
  std::vector<TInvalidRect> InvalidRects;
  // Selected pieces of the pass, by line and left to right.
  std::vector<TRectF> HighlightRects;
  // The parameters of the last Paint: target, host window, the paint
  // rectangle and the clip in device pixels.
  uintptr_t PaintTarget = 0;
  uintptr_t PaintHostWindow = 0;
  TRect PaintClip{};
  // The view's scroll at the last completed pass (stored negated, as ScrollX/Y).
  float PaintedScrollX = 0, PaintedScrollY = 0;
  // StyledElements at the last completed pass: a restyle since then renews
  // the elements' paint caches.
  int64_t PaintedStyledElements = -1;
  std::function<void(THtDocument*)> OnBeforePaint;
  // The device rectangles the pass repaints because they changed; empty
  // when the whole clip is painted.
  std::function<void(THtDocument*, const std::vector<TRect>&)> OnPaintRegion;
  std::function<void(THtDocument*, THtCanvasScene&)> OnAfterPaint;
  // Shows the size of the element being resized instead of the label the
  // pass would paint.
  std::function<void(TElement*)> OnShowResizeHint;
  // Paints the document onto Target (a drawing target of the canvas class)
  // in Rect, device pixels, restyling and laying out first when needed.
  // ScrollX/Y: the negated scroll position over the zoom. Only Clip is
  // painted. From inside a pass it only asks for another (NeedRepaint).
  void Paint(uintptr_t Target, const TRect& Rect, uintptr_t HostWindow, float ScrollX, float ScrollY,
             const TRect& Clip);
  // The pass behind Paint, with the stored parameters.
  void PaintDocument();
  // Paints the whole document into Canvas for Scene (export and print).
  void PaintToCanvas(THtCanvasScene& Scene, THtCanvas& Canvas);
  // The context the tree is painted with: the current canvas and the
  // document's paint settings at an empty position. Starts a new pass
  // number unless the pass keeps the caches.
  TPaintContext StartPaintContext();
  // Records a selected piece, keeping HighlightRects ordered by line.
  void AddHighlightRect(const TRectF& R) override;
  // The usable bottom of the content area.
  float GetPageBottom();
  // The canvas PaintToCanvas paints on while it runs (not owned), else null.
  THtCanvas* PaintCanvas = nullptr;

 private:
  // The merged selected pieces as one outlined, translucent shape.
  void PaintSelectionOverlay();
  // The handles of the selection's text ends.
  void PaintSelectionHandles();
  // Before painting the tree: the post-layout pass and the elements' paint
  // caches are renewed only when the tree was laid out or restyled since
  // the last pass.
  void PrepareTreeForPaint();
  // The post-layout step of the boxes that place platform controls, after
  // local layouts moved boxes.
  void PlaceControlsAgain();
  // What every pass does first: counts it, clears the animated mark, tells
  // the host, and makes sure the root flow exists.
  void BeginPaintPass();
  // Whether the pass clears the target to the page background first.
  bool PaintsPageBackground() const {
    return !Transparent && !LayoutContext.Paged && !(Style && Style->HasBackgroundColor());
  }
  // The tree from the root, with an empty paint position.
  void PaintRoot();
  // The size label beside the element being resized.
  void PaintResizeLabel(TElement& Element);
  // FindText without case, on folded texts.
  TElement* FindFoldedText(TElement* Start, WStringView Text, int32_t& Position, int32_t StartPos, bool Forward,
                           bool WholeWord, int32_t* Length, THtFindWordChar WordChar);

 public:

  // ---- Overrides -----------------------------------------------------------
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override;
  float GetRealTop() override { return 0; }
  float GetScrollLeft() override { return -LayoutContext.ScrollX; }
  float GetScrollTop() override { return -LayoutContext.ScrollY; }
  // Store the negated value; the repaint comes with the paint pass.
  void SetScrollLeft(float Value) override { LayoutContext.ScrollX = -Value; }
  void SetScrollTop(float Value) override { LayoutContext.ScrollY = -Value; }
  void UpdateContainingBlock() override;
  void ResetStyle() override;
  // Restyles the tree under the document, under StyleLock: the media
  // queries are evaluated again (a change restyles every element), then the
  // document's own style and the elements not marked as styled (and the
  // subtrees under them).
  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  bool GetQuirksMode() override { return QuirksMode; }

 private:
  // Steps both passes share: the root box for a width at the current
  // viewport height, and the vertical and positioned passes from it.
  void SizeRootBox(float Width, float Zoom);
  void LayoutRootVertical();
  // The document's box and scrollable extent from the vertical pass of the
  // root (a whole layout's last step; OldW, OldH: the content extent
  // before, to tell the host of a change of size).
  void FinishRootBox(float OldW, float OldH);
  // What the vertical pass of the root left, before FinishRootBox grew the
  // box to the viewport and the extents: a move of the blocks after an
  // edited one starts from it. Valid after a whole layout only.
  struct TRootPass {
    bool Valid = false;
    TRectF BoxRect{};
    float ContentExtentWidth = 0, ContentExtentHeight = 0;
    // The root element's extent before the walk over every box grew it.
    float RootExtentWidth = 0, RootExtentHeight = 0;
  } RootPass;
  // The view rectangle Rect in device pixels: the paint rectangle, and the
  // viewport in CSS pixels with its width.
  void SetViewport(const TRect& Rect);
  void Init(const THtCanvasClass* CanvasClass, bool OwnFonts);
  // The HTML to save: the outer HTML, wrapped in "<html>" unless the
  // document is or holds the html element.
  WString SaveText();
};

// The process-wide animation thread, created and started on first call with
// the main-thread dispatcher set by HtSetMainThreadDispatcher; stopped and
// freed when the document unit stops.
class TAnimationThread : public TBaseAnimationThread {
 public:
  using TBaseAnimationThread::TBaseAnimationThread;
  ~TAnimationThread() override { Stop(); }

 protected:
  // Animation thread: gathers the elapsed time for the document and asks
  // for the main-thread step; steps nothing itself.
  bool Animate(THtObject* Item, int32_t ElapsedMs, bool& Changed) override;
  // Main thread: the document's StepAnimations.
  void Repaint(THtObject* Item) override;
};
TAnimationThread& GetAnimationThread();
// The thread when it exists, else null.
TAnimationThread* HtAnimationThreadIfAny();
// How work reaches the main thread (Qt's queued call in the program, a
// manual pump in tests); set before the first animation.
void HtSetMainThreadDispatcher(TMainThreadDispatcher Dispatcher);
// Hands Work to the main-thread dispatcher; false (Work dropped) without one.
bool HtDispatchToMainThread(std::function<void()> Work);
// Stops and frees the thread (document unit stop).
void HtFreeAnimationThread();

// The charset name of a code page (0: the system's), as written into saved
// HTML: "utf-8", "windows-1252", "koi8-r", "iso-8859-2" ...
std::string CodePageCharsetName(int32_t CodePage);

}  // namespace ht
