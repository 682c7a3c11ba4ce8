// <foreignobject>: its HTML children are ordinary elements of the document.
// The object lays them out as one block of its own width and height (user
// units) with the engine's block and inline layout, and the painter paints
// that block with the document's paint pass at the object's x and y, clipped
// to its box. The content inherits the cascade's styles through the SVG
// elements above it like any other element.
#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw_paint_types.h"
#include "svg/htsvg_paint.h"

namespace ht {

const THtNodeClass* TSVGForeignObject::GetNodeClass(WStringView Tag, THtNode* Context) {
  return TElement::GetNodeClass(Tag, Context);
}

void TSVGForeignObject::AttributeChanged(std::string_view Name, const WString& Value) {
  TSVGBaseElement::AttributeChanged(Name, Value);
  // The content box's size is given at layout (GetIntrinsicSize below), not
  // by CSS: the attributes are SVG lengths that may be relative to the
  // viewport.
  if (Name == "width" || Name == "height" || Name == "x" || Name == "y") LaidWidth = -1;
}

bool TSVGForeignObject::GetIntrinsicSize(float& AWidth, float& AHeight, bool& KeepRatio) {
  AWidth = std::max(LayoutWidth, 0.0f);
  AHeight = std::max(LayoutHeight, 0.0f);
  KeepRatio = false;
  return true;
}

bool TSVGForeignObject::CalculateStyle(TCSSStyleSheet* Sheet) {
  const bool changed = TSVGBaseElement::CalculateStyle(Sheet);
  // The object is the block its content flows in, placed by the painter.
  if (TBaseElementStyle* s = GetStyle(); s && s->Display != TDisplayStyle::dsNone) {
    s->Display = TDisplayStyle::dsBlock;
    s->Position = TElementPosition::epStatic;
  }
  LaidWidth = -1;
  return changed;
}

void TSVGForeignObject::LayoutHTML(float Width, float Height) {
  TBaseElementStyle* s = GetStyle();
  if (!s || !Document || s->Display == TDisplayStyle::dsNone) return;
  TSVGElement* root = GetSVGRoot();
  const uint32_t pass = root ? root->LayoutPasses : 0;
  const uint32_t generation = Document->TextGeneration;
  if (Width == LaidWidth && Height == LaidHeight && pass == LaidPass && generation == LaidGeneration) return;
  LaidWidth = Width, LaidHeight = Height, LaidPass = pass, LaidGeneration = generation;
  LayoutWidth = Width, LayoutHeight = Height;
  BoxRect = {0, 0, 0, 0};
  ContentWidth = Width;
  // As the document lays out its root: the horizontal pass, the reset
  // before the vertical pass, the vertical pass from the origin, then the
  // positioned boxes inside.
  LayoutBlock(nullptr);
  ResetLayout();
  if (!LineBlocks.empty()) {
    LineBlocks.GetItem(0)->X = 0;
    LineBlocks.GetItem(0)->Y = 0;
  }
  LayoutVertical();
  LayoutPositioned();
  // The block stays where the painter puts it: at the origin of the
  // object's user space.
  OffsetBoxRect(-BoxRect.Left, -BoxRect.Top);
}

void TSVGPainter::PaintForeignObject(TSVGForeignObject& E, const TSVGState& S, float Opacity) {
  float vw = 300, vh = 150;
  if (TSVGElement* root = E.GetSVGRoot(); root && root->Viewport.HasViewBox) {
    vw = RectFWidth(root->Viewport.ViewBox), vh = RectFHeight(root->Viewport.ViewBox);
  } else if (root && root->ContentWidth > 0 && root->ContentHeight > 0) {
    vw = root->ContentWidth, vh = root->ContentHeight;
  }
  const float fs = S.FontSize;
  const float x = SVGAttrLength(E, u"x", vw, fs, 0), y = SVGAttrLength(E, u"y", vh, fs, 0);
  const float w = SVGAttrLength(E, u"width", vw, fs, 0), h = SVGAttrLength(E, u"height", vh, fs, 0);
  // Boxes wider than any screen are not laid out.
  if (!(w > 0) || !(h > 0) || w > 1e5f || h > 1e5f) return;
  // Pictures in the HTML of a foreign object may hold foreign objects
  // again: they nest at most this deep.
  constexpr int32_t kMaxForeignNesting = 8;
  thread_local int32_t nesting = 0;
  if (nesting >= kMaxForeignNesting) return;
  struct TNesting {
    int32_t& N;
    explicit TNesting(int32_t& AN) : N(AN) { ++N; }
    ~TNesting() { --N; }
  } guard(nesting);
  E.LayoutHTML(w, h);
  E.PaintX = x, E.PaintY = y;
  TPaintContext P;
  if (Context) P = *Context;
  P.Canvas = &Canvas;
  P.CanvasClass = &CanvasClass;
  P.Fonts = Fonts;
  // The object's own opacity is in Opacity already; the paint pass
  // multiplies the element's style opacity in again.
  P.Opacity = S.Opacity > 0 ? std::min(Opacity / S.Opacity, 1.0f) : 0;
  P.OffsetX = P.OriginX = x;
  P.OffsetY = P.OriginY = y;
  if (TBaseElementStyle* st = E.GetStyle()) P.Layer = st->ZIndex;
  Canvas.SaveState();
  Canvas.IntersectClipRect({x, y, x + w, y + h});
  // The painter has applied the object's transform: the paint pass sees
  // none (it would restore a state it never saved).
  const THtCanvasState transform = E.GetTransform();
  E.SetTransform(THtCanvasState());
  E.TElement::PaintElement(nullptr, P);
  E.SetTransform(transform);
  Canvas.RestoreState();
}

}  // namespace ht
