// What elements need of the document that owns them (THtDocumentBase,
// implemented by the document library above this one).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/htcanvas_text.h"
#include "canvas/htcanvas_types.h"
#include "css/htmlcss_node.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_overflow.h"

namespace ht {

class TElement;
class TCSSStyleSheet;
class THtCanvas;
class TAbstractAnimation;
class THtCanvasClass;
class THtFontCollection;
class THtImage;
class THtPath;
struct TShadow;

// What elements need of the document that owns them. THtDocument (document
// library) derives from it; elements reach it through TElement::Document.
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

  // ---- Style sheets and scripts named by the tree ----
  // The text behind URL, through the document's URL callback chain; empty
  // when nothing supplies it (always here).
  virtual WString GetURLContent(const std::string& URL, TElement* Element);
  // Hands a script's text and type to the document's script adapter.
  virtual void AddScript(const WString&, const WString&) {}
  // Adds the CSS of a linked sheet fetched from Href to the document sheet.
  virtual void AddLinkedSheet(const WString&, const WString&) {}
  // ---- Transitions ----
  // Takes a started transition (or keyframe driver) for the animation
  // thread's ticks; the base has no ticks and drops it.
  virtual void AddTransition(std::unique_ptr<TAbstractAnimation> Animation);
  // Removes and frees Animation when the document holds it.
  virtual void RemoveTransition(TAbstractAnimation*) {}
  // Whether restyles start transitions (on unless a host turns it off).
  bool TransitionsEnabled = true;
  // The document is registered with the animation thread: animated values
  // change without a restyle, so painters read them afresh.
  std::atomic<bool> AnimationRegistered = false;
  // Elements whose computed style changed in the last restyle while they
  // declare transitions.
  std::vector<TElement*> StyleChangedElements;

  // Medium the document's media queries and linked sheets are matched with.
  TCSSMedia MediaType = TCSSMedia::cmScreen;

  // ---- What the box decoration painters ask ----
  // The image of URL for Element, or null (nothing is fetched here);
  // Deferred: the canvas paints images once they are decoded.
  virtual THtImage* GetImage(const WString& URL, TElement* Element, bool Deferred) {
    (void)URL, (void)Element, (void)Deferred;
    return nullptr;
  }
  bool ShowImages = true;          // background images are painted
  bool HasFixedBackground = false; // a fixed background: the whole view repaints on scroll
  bool ShowPageBreaks = false;     // the editor's marks of forced page breaks

  bool NeedRestyle = false;
  bool DisplayChanged = false;
  // Elements whose style was computed afresh (not only recursed through).
  int64_t StyledElements = 0;
  bool NeedRelayout = true;
  bool NeedRepaint = false;
  bool TreeChanged = false;
  bool Active = true;
  bool Destroying = false;
  bool HasFixedElements = false;
  bool Paged = false;
  bool QuirksMode = true;
  // Style texts and style attributes are parsed once per process and shared.
  bool CacheStyleSheets = true;
  float PageContentWidth = 0, PageContentHeight = 0;
  float ResizeWidth = 0, ResizeHeight = 0;
  TRectF ViewportRect{};
  TElement* ActiveElement = nullptr;  // the element being resized or pressed
  float ScrollX = 0, ScrollY = 0;     // scroll offset of the view, stored negated
  std::string DefaultFontFamily = "Times New Roman";
  THAlign DefaultTextAlign = THAlign::thLeft;

  // ---- Generated content and counters ----
  // The page being painted in paged media (0 for the first); counter(page)
  // shows it plus 1.
  int32_t CurrentPage = 0;
  // Set by a restyle pass that left elements as they were styled before,
  // and by one whose elements reset, incremented or showed counters. Counter
  // values follow document order, so a pass with both runs again over the
  // whole tree.
  bool PartialRestyle = false;
  bool CountersChanged = false;
  // An element positioned as running, handed over by its restyle in paged
  // media (page headings and footers).
  virtual void AddRunningElement(TElement*) {}

  // ---- Text layout ----
  // The back-end text is split and measured by, and the fonts of the
  // document; null without them (text then measures 0 wide).
  virtual const THtCanvasClass* GetCanvasClass() { return nullptr; }
  virtual THtFontCollection* GetFontCollection() { return nullptr; }
  // The document's zoom factor (font sizes are multiplied by it).
  virtual float GetZoom() { return 1; }
  // The value a template text of Node expands to; false when the document
  // expands no templates.
  virtual bool GetParam(TElement* Node, const std::string& Template, WString& Value) {
    (void)Node, (void)Template, (void)Value;
    return false;
  }
  // The ends of the document selection, as caret offsets counted from 1
  // (offset k stands before the k-th character of the element's text).
  virtual void SetSelectionStart(TElement* Element, int32_t Offset) { (void)Element, (void)Offset; }
  virtual void SetSelectionEnd(TElement* Element, int32_t Offset) { (void)Element, (void)Offset; }

  // ---- Positioning: page areas and dragging ----
  float DragOffsetX = 0, DragOffsetY = 0;  // how far the dragged element has moved
  float PageContentLeft = 0;     // left offset of the page content
  float PageTopReserve = 0;      // height of the page header area
  float PageBottomReserve = 0;   // height of the page footer area
  float PageFootnoteHeight = 0;  // height taken by the page's footnotes

  // ---- Element paint pass ----
  // The opacity of the whole document (the root's effective opacity).
  float Opacity = 1;
  // Called with every element at the start of its paint.
  std::function<void(TElement*)> OnPaintElement;
  // Counts paint passes (the root element starts one); per-pass caches of
  // the elements compare against it.
  uint32_t PaintPass = 0;
  // Set by a document paint pass that knows the tree is unchanged since its
  // last pass (no layout, no restyle): the root then keeps the caches.
  bool KeepPaintCaches = false;

  // ---- Block layout: scroll boxes and the root flow ----
  // The scroll state of a new scroll box, made by the host: a headless host
  // keeps only the scroll-bar models, with bars 17 px thick.
  virtual std::unique_ptr<TOverflowData> CreateScrollBox(TElement* Element) {
    return std::make_unique<TOverflowData>(Element);
  }
  // The flow the root element is laid out in; null outside a layout pass.
  virtual TFlow* GetRootFlow() { return nullptr; }
};

}  // namespace ht
