// The painter of SVG content (internal to the SVG module): one walk over
// the SVG subtree of a root with the resolved paint state handed down.
#pragma once

#include <memory>
#include <vector>

#include "svg/htsvg.h"

namespace ht {

class THtFont;

// A length attribute of E (Default when absent or unreadable).
float SVGAttrLength(const TElement& E, WStringView Name, float Reference, float FontSize, float Default);
// The node after N's subtree in document order (null at the end).
const THtNode* SVGSubtreeEnd(const THtNode& N);
// A new empty path of the canvas class's path class.
std::unique_ptr<THtPath> SVGNewPath(const THtCanvasClass& CanvasClass);

// The font text painted with S is drawn in; null without a font collection.
THtFont* SVGTextFont(THtFontCollection* Fonts, const TSVGState& S);
// Whether the user-space point (X, Y) lies on the text of E (a <text>
// element resolved to S): inside the box that its placed runs cover, from
// their ascent to their descent. False without fonts or visible text.
bool SVGTextHit(TSVGBaseElement& E, const TSVGState& S, float X, float Y, const THtCanvasClass& CanvasClass,
                THtFontCollection* Fonts);

class TSVGPainter {
 public:
  TSVGPainter(THtCanvas& ACanvas, const THtCanvasClass& ACanvasClass, THtFontCollection* AFonts);

  THtCanvas& Canvas;
  const THtCanvasClass& CanvasClass;
  THtFontCollection* Fonts;
  // The document's paint pass the root paints in (foreign objects paint
  // their HTML with it); null outside one.
  const TPaintContext* Context = nullptr;
  // Targets of the uses being painted (cycle detection).
  std::vector<const THtNode*> ActiveUses;
  int64_t Painted = 0;
  // Use instances painted so far: the painter's own count, or the
  // document's for its paint; where reaching the bound is recorded.
  int64_t OwnUseInstances = 0;
  bool OwnUseLimitReported = false;
  int64_t* UseInstances = &OwnUseInstances;
  bool* UseLimitReported = &OwnUseLimitReported;
  // The gradient brush of the fill being painted.
  std::unique_ptr<THtBrush> GradientBrush;

  void PaintRoot(TSVGElement& Root, float Opacity);
  void PaintChildren(TElement& Parent, const TSVGState& S, float Opacity, int32_t Depth);
  // Override (Kind 255: not given) replaces the fill and stroke E resolves.
  void PaintNode(TSVGBaseElement& E, const TSVGState& Parent, float Opacity, int32_t Depth,
                 const TSVGState* Override = nullptr);
  void PaintShape(TSVGBaseElement& E, const TSVGState& S, float Opacity);
  void PaintUse(TSVGUseElement& Use, const TSVGState& S, float Opacity, int32_t Depth);
  void PaintNested(TSVGElement& Nested, const TSVGState& S, float Opacity, int32_t Depth);
  void PaintImage(TSVGImageElement& E, const TSVGState& S, float Opacity);
  void PaintText(TSVGBaseElement& E, const TSVGState& S, float Opacity);
  void PaintForeignObject(TSVGForeignObject& E, const TSVGState& S, float Opacity);

  // Pushes E's transform attribute on the canvas (saving the state); false
  // when there is none.
  bool ApplyTransform(TElement& E);
  // Clips to the clip path S refers to (saving the state); false when there
  // is none.
  bool ApplyClip(TElement& E, const TSVGState& S);
  // The brush filling Box with S's fill; null for no fill.
  THtBrush* GetFillBrush(TElement& E, const TSVGState& S, const TRectF& Box, float Opacity);
  // The canvas's shared pen set up for S's stroke; null for no stroke.
  // Box bounds the outline (for the number of dashes).
  THtPen* GetStrokePen(const TSVGState& S, float Opacity, const TRectF& Box);
  // The font text of S is drawn with; null without a font collection.
  THtFont* GetFont(const TSVGState& S);

  static TElement* FindById(TElement& From, WStringView Id);
  // Whether the subtree of From, following the uses in it, reaches Use.
  static bool UseReaches(TElement& From, const TSVGUseElement& Use, std::vector<const THtNode*>& Seen,
                         int32_t Depth);
  static bool DeclaresPaint(TElement& E, WStringView Attr, uint8_t Id);
};

}  // namespace ht
