// What elements need of the document that owns them (THtDocumentBase,
// implemented by the document library above this one).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "css/htmlcss_types.h"
#include "render/htmldraw_layout_context.h"
#include "render/htmldraw_mouse.h"
#include "render/htmldraw_textindex.h"

namespace ht {

class TAbstractAnimation;
class TBaseElementStyle;
class TDocSelection;
class TCSSStyleSheet;
class TElement;
class TFlow;
class THtCanvas;
class THtCanvasClass;
class THtFontCollection;
class THtImage;
class THtNode;
class THtLineBlock;
class TVariableBudget;
class TOverflowData;

// Why the document has to do work again. Elements report what changed
// (THtDocumentBase::Invalidate); the document turns each kind into its
// pending work (restyle, layout, repaint) and its records of what changed.
enum class TInvalidateKind : uint8_t {
  ikRestyle,         // a style input changed: restyle before the next layout
  ikLayout,          // a value that sizes or places boxes changed
  ikRepaint,         // only what is painted changed
  ikContent,         // boxes came or went (text, generated content): layout and repaint
  ikTree,            // nodes were inserted or removed: layout, repaint, new order keys
  ikTreeOrder,       // a node was placed in the tree: new order keys
  ikDisplay,         // an element's display changed: layout and repaint
  ikCounters,        // counters were reset, incremented or shown
  ikPartialRestyle,  // a restyle pass kept elements as they were styled before
  ikFixedBackground, // a fixed background was painted: scrolling repaints the whole view
};

// What elements ask of the document that owns them. THtDocument (document
// library) implements it; elements reach it through TElement::Document.
class THtDocumentBase {
 public:
  virtual ~THtDocumentBase() = default;

  // The document as the root element of its tree.
  virtual TElement* DocumentElement() = 0;
  // NodeCounter, then NodeCounter + 1: the source of full order keys.
  virtual int32_t NextNodeNumber() = 0;
  // Forgets every reference the document holds to Element (hover, pressed,
  // drag, active, selection ends, queued events, transitions).
  virtual void ElementDestroyed(TElement* Element) = 0;
  // Records a class name that occurs on an element of the document.
  virtual void AddUsedClassName(const WString& Name) = 0;
  virtual void UpdateStyles() = 0;
  virtual TCSSStyleSheet* GetStyleSheet() = 0;
  // The style of the element playing the body, or null.
  virtual TBaseElementStyle* GetBodyStyle() = 0;
  // The document's drawing surface, or null.
  virtual THtCanvas* GetCanvas() = 0;
  // Records that Kind of work is due (restyle, layout, repaint) and what
  // changed. Called where a change is found, never per line or word.
  virtual void Invalidate(TInvalidateKind Kind) = 0;
  // What substituting var() references may cost in the current restyle
  // pass; null: no bound beyond that of each value.
  virtual TVariableBudget* GetVariableBudget() { return nullptr; }

  // ---- Style sheets and scripts named by the tree ----
  // The text behind URL, through the document's URL callback chain; empty
  // when nothing supplies it.
  virtual WString GetURLContent(const std::string& URL, TElement* Element) = 0;
  // Hands a script's text and type to the document's script adapter.
  virtual void AddScript(const WString& Text, const WString& Type) = 0;
  // Runs the script function Name of the document with Element as its
  // context and Args as its arguments (objects); its answer as an integer,
  // 0 when the document has no script that answers.
  virtual int64_t CallScriptFunction(TElement* Element, const WString& Name, std::span<THtNode* const> Args) = 0;
  // Reads the linked sheet Href names for Element and adds its CSS to the
  // document sheet, within what the document reads of sheets.
  virtual void AddLinkedSheet(const WString& Href, TElement* Element) = 0;
  // ---- Transitions ----
  // Takes a started transition (or keyframe driver) for the animation
  // thread's ticks.
  virtual void AddTransition(std::unique_ptr<TAbstractAnimation> Animation) = 0;
  // Removes and frees Animation when the document holds it.
  virtual void RemoveTransition(TAbstractAnimation* Animation) = 0;

  // ---- What the box decoration painters ask ----
  // The image of URL for Element, or null; Deferred: the canvas paints
  // images once they are decoded.
  virtual THtImage* GetImage(const WString& URL, TElement* Element, bool Deferred) = 0;

  // ---- Generated content and counters ----
  // An element positioned as running, handed over by its restyle in paged
  // media (page headings and footers).
  virtual void AddRunningElement(TElement* Element) = 0;

  // ---- Text layout ----
  // The back-end text is split and measured by, and the fonts of the
  // document; null without them (text then measures 0 wide).
  virtual const THtCanvasClass* GetCanvasClass() = 0;
  virtual THtFontCollection* GetFontCollection() = 0;
  // The name the font collection knows Family by: a family declared by an
  // @font-face rule is registered under a name of its own.
  virtual WString ResolveFontFamily(WStringView Family) { return WString(Family); }
  // The document's zoom factor (font sizes are multiplied by it).
  virtual float GetZoom() = 0;
  // The value a template text of Node expands to; false when the document
  // expands no templates.
  virtual bool GetParam(TElement* Node, const std::string& Template, WString& Value) = 0;
  // The ends of the document selection, as caret offsets counted from 1
  // (offset k stands before the k-th character of the element's text).
  virtual void SetSelectionStart(TElement* Element, int32_t Offset) = 0;
  virtual void SetSelectionEnd(TElement* Element, int32_t Offset) = 0;
  // The document selection; null for a document that keeps none.
  virtual TDocSelection* GetSelection() { return nullptr; }
  // The element playing the body, or null.
  virtual TElement* GetBodyElement() { return nullptr; }
  // A selected piece painted by text or image painting (document
  // coordinates), for the selection overlay.
  virtual void AddHighlightRect(const TRectF&) {}

  // ---- Block layout: scroll boxes and the root flow ----
  // The scroll state of a new scroll box, made by the host: a headless host
  // keeps only the scroll-bar models, with bars 17 px thick.
  virtual std::unique_ptr<TOverflowData> CreateScrollBox(TElement* Element) = 0;
  // The flow the root element is laid out in; null outside a layout pass.
  virtual TFlow* GetRootFlow() = 0;

  // ---- State the element code reads and records (plain fields) ----
  // Page areas, paged mode, viewport, current page, the view's scroll and
  // the drag offset: what layout and positioning read, kept current by the
  // document.
  TLayoutContext LayoutContext;

  // What restyles read.
  // Medium the document's media queries and linked sheets are matched with.
  TCSSMedia MediaType = TCSSMedia::cmScreen;
  bool QuirksMode = true;
  // Style texts and style attributes are parsed once per process and shared.
  bool CacheStyleSheets = true;
  std::string DefaultFontFamily = "Times New Roman";
  THAlign DefaultTextAlign = THAlign::thLeft;
  // Whether restyles start transitions (on unless a host turns it off).
  bool TransitionsEnabled = true;
  // The document is registered with the animation thread: animated values
  // change without a restyle, so painters read them afresh.
  std::atomic<bool> AnimationRegistered = false;
  // Style changes ask for a restyle only while the document is active.
  bool Active = true;
  // The document frees its tree: elements no longer report their end.
  bool Destroying = false;

  // The blocks of a long flow that may paint away from their line, as a
  // narrowed repaint of the view last found them: the caret's blink and
  // small scrolls repaint a few lines of a long flow, and walking the
  // flow's whole chain for each would cost more than the paint. An entry
  // holds while the paint pass (styles), the tree and its texts, and every
  // flow's chain are what they were.
  struct TFarBlocks {
    const TFlow* Flow = nullptr;
    uint32_t PaintPass = 0;
    uint32_t TextGeneration = 0;
    uint64_t ChainChanges = 0;
    std::vector<THtLineBlock*> Blocks;
  };
  TFarBlocks FarBlocks[2];
  uint32_t NextFarBlocks = 0;

  // Text offsets: TextGeneration changes with every change of the tree or
  // of a text's length; the index of element text offsets follows it.
  uint32_t TextGeneration = 0;
  TTextOffsetIndex TextOffsets{this};
  // Hosts that show small documents (context panels) paint no selection.
  bool HideSelection = false;
  // Spelling: while SpellChecking is on and OnSpellCheck is set, the words
  // of each painted flow are checked once (until its text changes) and the
  // misspelled ones get a wavy mark. OnSpellCheck answers whether Word, a
  // word of Element's text, is spelled correctly.
  bool SpellChecking = false;
  std::function<bool(TElement* Element, const WString& Word)> OnSpellCheck;

  // What restyles record.
  // Elements whose style was computed afresh (not only recursed through).
  int64_t StyledElements = 0;
  // Set by the document for one restyle pass: the pass does not enter
  // subtrees whose styles are current (no nfDescendantRestyle). Off, every
  // element is visited (text renews its font: after a zoom change).
  bool SkipCleanSubtrees = false;
  // Elements whose computed style changed in the last restyle while they
  // declare transitions.
  std::vector<TElement*> StyleChangedElements;
  bool HasFixedElements = false;  // an element of the tree is fixed-positioned
  // A box of the tree places a platform control in its post-layout step:
  // boxes that move call for that step again.
  bool PlacesControls = false;
  // The boxes that placed a control (each leaves as its element goes), and
  // whether boxes moved by a local layout since their step last ran: the
  // next paint then runs their steps alone, not the whole tree's.
  std::unordered_set<TElement*> ControlPlacers;
  bool ControlsMoved = false;
  void NoteControlPlacer(TElement* E) {
    PlacesControls = true;
    ControlPlacers.insert(E);
  }

  // Resizing by the mouse.
  TElement* ActiveElement = nullptr;  // the element being resized or pressed
  float ResizeWidth = 0, ResizeHeight = 0;

  // ---- Mouse routing: what hit testing, dragging and resizing use ----
  THtMouseState Mouse;
  // Queues the DOM event Name of Element with the current mouse target.
  virtual void QueueEvent(TElement*, std::string_view, uint32_t) {}
  // "click" (and "dblclick" with the double-click bit); "mouseover" and
  // "mouseout" after the host's enter and exit callbacks.
  virtual void DoElementClick(TElement*, uint32_t) {}
  virtual void DoElementEnter(TElement*) {}
  virtual void DoElementExit(TElement*) {}
  // A dragged element was dropped at the document point.
  virtual void DoElementDragEnd(TElement*, TPointF) {}
  // A link was entered or left by the mouse.
  virtual void DoURLEnter(TElement*) {}
  virtual void DoURLExit(TElement*) {}
  // Runs the handler text of an on-attribute through the script adapter.
  virtual void ExecuteHandler(TElement*, std::string_view, const WString&) {}
  // The topmost line block at a document point with the tag and class
  // filters ("*" any tag, empty: no filter); null when none.
  virtual THtLineBlock* LineBlockAt(WStringView, WStringView, float, float) { return nullptr; }
  // The element of that block for a host-window point.
  virtual TElement* ElementAtScreenPoint(int32_t, int32_t, WStringView, WStringView) { return nullptr; }
  // Host-window position of a document point.
  virtual TPointF DocumentToScreenPoint(TPointF P) { return P; }
  // Lays the document out now (a sortable drop moves its siblings).
  virtual void LayoutNow() {}
};

}  // namespace ht
