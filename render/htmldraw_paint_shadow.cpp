// Box shadows and the backdrop blur: the element's box-shadow value becomes
// one call of the canvas's shadow service, a blur() filter a blur of what is
// already painted under the border box. Blurring and soft edges are the
// canvas's, which also bounds blur radii and offsets.
#include <algorithm>
#include <cmath>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_text.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_paint_util.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

TRectF paint::BoxShadowOutsets(TShadow& Shadow) {
  if (Shadow.IsEmpty()) return {};
  return ShadowOutsets(Finite(Shadow.OffsetX.ToPixels()), Finite(Shadow.OffsetY.ToPixels()),
                       Finite(Shadow.Blur.ToPixels()), Shadow.Inset);
}

void TElement::PaintBoxShadow(const TPaintContext& P, TShadow& Shadow) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = GetStyle();
  // (the shadow as the caller read it: not read again)
  if (!canvas || !s || Shadow.IsEmpty() || s->GetOpacity() == 0) return;
  TRectF b;
  if (Tag == u"body" && Document) {
    Document->DocumentElement()->GetBorderBoxRect(b);
  } else {
    GetBorderBoxRect(b);
  }
  RectFOffset(b, P.OffsetX, P.OffsetY);
  // Without a back buffer (documents keep one when the canvas class can)
  // the root's shadow covers the viewport.
  const bool doubleBuffered = (canvas->ClassType().Capabilities() & HtCanvasCaps::kBackgroundBitmap) != 0;
  if (Document && ContainingBlock == this && !doubleBuffered) {
    const TRectF& v = P.Layout->ViewportRect;
    b = {0, 0, float(RoundEven(RectFWidth(v))), float(RoundEven(RectFHeight(v)))};
  }
  if (RectFWidth(b) < 2 || RectFHeight(b) < 2) return;

  float radius = float(s->GetMaxBorderRadius());
  const bool uniform = s->IsBorderRadiusEqual(RoundCoordDouble(radius), RoundCoordDouble(radius));
  radius = std::min(radius, 0.5f * RectFHeight(b));
  radius = std::min(radius, 0.5f * RectFWidth(b));

  const float opacity = s->EffectiveOpacity;
  const uint32_t background = s->HasBackgroundColor() ? s->GetBackgroundColor() : 0;
  THtShadowParams params;
  params.Rect = b;
  params.Radius = radius;
  params.Kind = uniform ? 1 : 0;
  params.OffsetX = paint::Finite(Shadow.OffsetX.ToPixels());
  params.OffsetY = paint::Finite(Shadow.OffsetY.ToPixels());
  params.Blur = paint::Finite(Shadow.Blur.ToPixels());
  params.Color = Shadow.Colour;
  params.BackgroundColor = background ? TElementStyle::ApplyOpacity(background, opacity) : 0;
  params.Alpha = uint8_t(std::clamp<int64_t>(RoundEven(double(Shadow.Strength) * opacity * 255), 0, 255));
  params.Inset = Shadow.Inset;
  params.OpaqueBackground = background && (background >> 24) == 0xFF && HtFloatMatches(opacity, 1);
  if (uniform) {
    canvas->DrawShadow(nullptr, params);
  } else {
    std::unique_ptr<THtPath> path = CreateBoxPath(canvas, b, 0);
    canvas->DrawShadow(path.get(), params);
  }
}

void TElement::PaintBackdropBlur(const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = GetStyle();
  TCSSValue* filter = s ? s->GetFilter() : nullptr;
  if (!canvas || !filter) return;
  const TCSSTokens& t = filter->Tokens;
  // blur ( number ...: the function token may carry its parenthesis.
  size_t at = 0;
  if (t.empty() || !CSSTextIsIgnoreCase(t[0].Text, "blur")) return;
  at = 1;
  if (at < t.size() && t[at].Text == u"(") ++at;
  if (t.size() < 3 || at >= t.size()) return;
  const float radius = paint::Finite(float(t[at].Number));
  TRectF r;
  GetBorderBoxRect(r);
  RectFOffset(r, P.OffsetX, P.OffsetY);
  std::unique_ptr<THtPath> path = CreateClipPath(canvas, r);
  canvas->BlurRect(r, path.get(), radius);
}

}  // namespace ht
