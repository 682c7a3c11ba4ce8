// Inline SVG: every SVG tag becomes an element of the HTML element tree
// (created through the tag-to-class registry), the <svg> root sits in the
// HTML flow as one replaced box, and the root paints its SVG subtree itself
// through the canvas under the matrix that maps the viewBox into its box.
//
// The SVG descendants are styled by the ordinary cascade (rules of style
// sheets and style attributes, with the SVG paint properties registered in
// the CSS property table) but never laid out as HTML: the painter walks the
// subtree, resolves the SVG paint state of each element (presentation
// attributes, then CSS declarations, inheriting from the parent's state) and
// draws shapes, paths, text, images and uses in user coordinates.
//
// Ownership: elements are owned by the tree; gradient brushes are built for
// one paint and freed after it; references (use targets, clip paths,
// gradients) are looked up by id when painting and never owned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/htinit.h"
#include "base/htutils_geometry.h"
#include "canvas/htcanvas_types.h"
#include "render/htmldraw.h"

namespace ht {

class THtBrush;
class THtCanvas;
class THtCanvasClass;
class THtFontCollection;
class THtPath;
class THtPen;
class TSVGElement;

// ---- Bounds against hostile documents ----
// Nesting of groups, uses and nested roots painted at most this deep.
constexpr int32_t kSVGMaxDepth = 64;
// Path data (d, points) longer than this is cut there.
constexpr size_t kSVGMaxPathData = 4u << 20;
// Gradient stops read at most.
constexpr int32_t kSVGMaxStops = 256;
// Dash array entries read at most; a pattern that would cut an outline into
// more segments than kSVGMaxDashSegments strokes solid instead.
constexpr int32_t kSVGMaxDashes = 64;
constexpr double kSVGMaxDashSegments = 100000;
// Elements painted in one paint of a root at most (uses count their
// targets again).
constexpr int64_t kSVGMaxPaintedElements = 2'000'000;
// Instances of use elements painted per document and paint at most (all
// roots together; a root painted on its own counts alone); reaching it is
// reported once per document through the host's diagnostic output.
constexpr int64_t kSVGMaxUseInstances = 5000;

// The colour the colour parser answers for "none": no paint.
constexpr uint32_t kSVGNoPaint = 0x1FFFFFFF;

// ---- Paint state ----
// What an element paints with, resolved from its presentation attributes
// and CSS declarations over what it inherits from its parent.
struct TSVGPaint {
  uint8_t Kind = 0;   // 0 none, 1 colour, 2 reference (url(#id)), 3 current colour
  uint32_t Color = 0;
  WString Ref;        // the id of a reference, without "#"
  uint32_t Fallback = 0;  // colour after a reference that does not resolve; 0 none
};

struct TSVGState {
  TSVGPaint Fill{1, 0xFF000000, {}, 0};
  TSVGPaint Stroke;
  float FillOpacity = 1;
  float StrokeOpacity = 1;
  float StrokeWidth = 1;
  float StrokeMiterLimit = 4;
  std::vector<float> DashArray;
  float DashOffset = 0;
  uint8_t FillRule = 0;     // 0 nonzero, 1 evenodd
  uint8_t ClipRule = 0;     // 0 nonzero, 1 evenodd
  uint8_t LineJoin = 0;     // 0 miter, 1 bevel, 2 round
  uint8_t LineCap = 0;      // 0 butt, 1 square, 2 round
  uint8_t TextAnchor = 0;   // 0 start, 1 end, 2 middle
  // dominant-baseline: 0 auto, 1 alphabetic, 2 central, 3 middle, 4 hanging,
  // 5 text-before-edge, 6 text-top, 7 text-after-edge, 8 text-bottom,
  // 9 ideographic, 10 mathematical
  uint8_t DominantBaseline = 0;
  uint8_t ShapeRendering = 0;  // 1 crispEdges
  bool Visible = true;      // visibility
  uint32_t CurrentColor = 0xFF000000;
  uint32_t StopColor = 0xFF000000;
  float StopOpacity = 1;
  float FontSize = 16;
  WString FontFamily;
  uint8_t FontStyle = 0;    // 1 bold, 2 italic
  // Not inherited: the element's own opacity (groups multiply it into
  // their children's paint) and whether it is displayed at all.
  float Opacity = 1;
  bool Displayed = true;
  WString ClipRef;
};

// Reads the SVG paint state of E from its attributes and computed style
// over Parent (E's own properties only; the caller handles opacity).
void SVGResolveState(TElement& E, const TSVGState& Parent, TSVGState& Out);

// ---- Values ----
// A length with an optional unit (px, pt, pc, mm, cm, in, em, ex, %): %
// takes Reference, em and ex FontSize. False for text that is no length
// (Out keeps its value then).
bool SVGParseLength(WStringView Text, float Reference, float FontSize, float& Out);
// A list of numbers separated by blanks and/or commas, at most MaxCount.
std::vector<float> SVGParseNumberList(WStringView Text, size_t MaxCount = 1u << 20);
// An SVG transform list (matrix, translate, scale, rotate, skewX, skewY);
// false and the identity for text that is not one. An empty text is the
// identity and true.
bool SVGParseTransform(WStringView Text, THtCanvasState& Out);
// The transform of an SVG element: the CSS transform property when its
// style declares one (about its transform-origin, 0 0 by default), else
// the transform attribute. False for the identity.
bool SVGElementTransform(TElement& E, THtCanvasState& Out);
// A paint: "none", a colour, currentColor, or url(#id) with an optional
// fallback colour. False when the text is no paint.
bool SVGParsePaint(WStringView Text, TSVGPaint& Out);
// A colour (names, #rgb, #rrggbb, rgb(), rgba(), hsl()); false otherwise.
bool SVGParseColor(WStringView Text, uint32_t& Out);

// ---- Viewport ----
// The size of an <svg> root in CSS pixels and the user-space-to-pixel
// factors, from its width and height measures and its viewBox.
struct TSVGViewport {
  bool HasViewBox = false;
  TRectF ViewBox;           // left, top, right, bottom
  uint8_t Align = 5;        // 0 none, 1..9 x{Min,Mid,Max}Y{Min,Mid,Max} (row by row); 5 xMidYMid
  uint8_t Aspect = 0;       // 0 meet, 1 slice, 2 none
};
// The matrix from user space into a box of BoxWidth x BoxHeight at its
// origin (0, 0), for the viewport's viewBox and preserveAspectRatio.
THtCanvasState SVGViewportMatrix(const TSVGViewport& V, float BoxWidth, float BoxHeight);
// Reads a preserveAspectRatio value into V's Align and Aspect.
void SVGParseAspectRatio(WStringView Text, TSVGViewport& V);

// ---- Gradients ----
// The brush for a gradient definition Def filling Box (user space, the
// element's bounding box) with the element's fill opacity, from the
// canvas's brush class; null when Def is no gradient or has no stops. A
// definition with an <image> child (a pattern) gives an image brush of the
// loaded picture instead (null while it is not loaded).
std::unique_ptr<THtBrush> SVGBuildGradientBrush(TElement& Def, const TRectF& Box, float Opacity,
                                                const THtCanvasClass& CanvasClass);
// The angle of a linear gradient from (x1, y1) to (x2, y2) as CSS reads
// angles (0 up, 90 right); 90 or 270 for a horizontal one.
float SVGGradientAngle(float X1, float Y1, float X2, float Y2);
// Stop offset text as a position in 0..1 (numbers and percentages).
float SVGStopOffset(WStringView Text);

// ---- Element classes ----

// Base of every element inside an <svg> root: drawing, grouping and
// definition elements.
class TSVGBaseElement : public TElement {
  HT_DECLARE_NODE_CLASS(TSVGBaseElement)

 public:
  // SVG content is never laid out or painted as HTML: the root paints it.
  void LayoutElement() override {}
  void LayoutChildren() override {}
  bool IsReplaced() override { return true; }
  // Placed where the root paints it.
  bool PlacedByBoxes() override { return false; }
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override;
  void AttributeChanged(std::string_view Name, const WString& Value) override;
  // The nearest <svg> root above; null outside one.
  TSVGElement* GetSVGRoot() const;
  // The path of the element's geometry in user space (Canvas's path class);
  // null for elements without geometry. Shapes and groups override it.
  virtual std::unique_ptr<THtPath> BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State);
};

class TSVGGElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGGElement)
};

// <defs>, <lineargradient>, <radialgradient>, <symbol>, <pattern>: never
// painted in place.
class TSVGDefsElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGDefsElement)
};

class TSVGClipPathElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGClipPathElement)
};

class TSVGAElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGAElement)
};

class TSVGPathElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGPathElement)

 public:
  std::unique_ptr<THtPath> BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) override;
  // Why the last build of the path data stopped early; empty when it did
  // not ("Unknown path command X").
  std::string PathError;
};

class TSVGPolyLineElement : public TSVGPathElement {
  HT_DECLARE_NODE_CLASS(TSVGPolyLineElement)

 public:
  std::unique_ptr<THtPath> BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) override;
};

class TSVGRectElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGRectElement)

 public:
  std::unique_ptr<THtPath> BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) override;
};

class TSVGEllipseElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGEllipseElement)

 public:
  std::unique_ptr<THtPath> BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) override;
};

class TSVGCircleElement : public TSVGEllipseElement {
  HT_DECLARE_NODE_CLASS(TSVGCircleElement)
};

class TSVGLineElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGLineElement)

 public:
  std::unique_ptr<THtPath> BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) override;
};

class TSVGTextElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGTextElement)
};

class TSVGImageElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGImageElement)

 public:
  // The source from "href" or "xlink:href" (data: URLs as given, others
  // URL-decoded).
  WString GetHref() const;
};

class TSVGUseElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGUseElement)

 public:
  // The element the use refers to: by id among the descendants of the root,
  // a drawing element not containing the use; null otherwise.
  TSVGBaseElement* ResolveTarget() const;
  std::unique_ptr<THtPath> BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) override;
};

// <foreignobject>: HTML content laid out as ordinary boxes (a block of the
// object's width) and painted in the SVG picture at the object's place.
class TSVGForeignObject : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGForeignObject)

 public:
  // Inside, tags are HTML again ("a" is an HTML link).
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override;
  void AttributeChanged(std::string_view Name, const WString& Value) override;
  bool IsReplaced() override { return false; }
  void LayoutChildren() override { TElement::LayoutChildren(); }
  // The block is as large as the object (set by LayoutHTML).
  bool GetIntrinsicSize(float& AWidth, float& AHeight, bool& KeepRatio) override;
  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  bool RestyleEveryPass() const override { return true; }
  // The painter has applied the object's transform already.
  bool BeginTransform(THtCanvas*, float, float) override { return true; }
  // Lays the HTML content out as a block Width wide and Height high (user
  // units); again only when the size, the style, the root's layout or the
  // document's tree or text changed.
  void LayoutHTML(float Width, float Height);
  // The block lies at the object's x and y in the user space it is painted
  // in (what the content's markers and carets measure from).
  // The root's hit test reaches the content in user space; the document's
  // walk of the root's children finds nothing here.
  void HitTest(float, float, uint32_t, bool, const TPaintContext&) override {}
  float GetRealLeft() override { return PaintX; }
  float GetRealTop() override { return PaintY; }
  float PaintX = 0, PaintY = 0;

 private:
  float LayoutWidth = 0, LayoutHeight = 0;
  float LaidWidth = -1, LaidHeight = -1;
  uint32_t LaidPass = 0, LaidGeneration = 0;
};

// The <svg> root: a replaced box in the HTML flow.
class TSVGElement : public TSVGBaseElement {
  HT_DECLARE_NODE_CLASS(TSVGElement)

 public:
  TSVGViewport Viewport;
  // Factors from user space into the box, set with the intrinsic size.
  double ScaleX = 1, ScaleY = 1;
  // true for an <svg> inside SVG content.
  bool IsNested() const;

  void AttributeChanged(std::string_view Name, const WString& Value) override;
  bool GetIntrinsicSize(float& AWidth, float& AHeight, bool& KeepRatio) override;
  // A root in the HTML flow is laid out as a replaced box; a nested one
  // only through its root's painter.
  void LayoutElement() override {
    if (!IsNested()) TElement::LayoutElement();
  }
  void PaintContent(TFlow* F, const TPaintContext& P) override;
  int32_t GetTextLength() override { return 1; }

  // The document's hit test: inside the box, the SVG element painted
  // topmost under the point becomes the target (the root when none is).
  void HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) override;
  // The wheel scrolls nothing inside a picture.
  void DoMouseWheel(uint32_t, int32_t, TPointF) override {}
  // A resize writes the new size into the width and height attributes too.
  void CommitResize() override;

  // The matrix from user space into the content box (whose top-left corner
  // is the origin).
  THtCanvasState GetUserToBox() const;
  // The topmost drawing element painted at the user-space point, or null.
  // Canvas answers point-in-path questions (null: bounding boxes). Local
  // receives the point in the element's own space (for pictures and
  // foreign objects relative to their box).
  TSVGBaseElement* HitTestUser(float X, float Y, THtCanvas* Canvas, TPointF* Local = nullptr);
  // Paints the SVG content on Canvas with the user-to-device matrix already
  // set. Opacity is the root's effective opacity (its own opacity included).
  // Context: the document's paint pass, when the root paints in one.
  void PaintSVG(THtCanvas& Canvas, const THtCanvasClass& CanvasClass, THtFontCollection* Fonts, float Opacity,
                const TPaintContext* Context = nullptr);
};

// Whether point (X, Y) in user space hits E painted with State: lines within
// their tolerance, filled shapes inside, strokes on the band.
bool SVGHitTestElement(TSVGBaseElement& E, const TSVGState& State, float X, float Y, THtCanvas* Canvas,
                       const THtCanvasClass& CanvasClass);

// The SVG unit: the SVG CSS properties and the SVG tag-to-class entries.
// Hosts list it in HtInitialize after the document's unit.
const THtUnit& HtSVGUnit();

}  // namespace ht
