// The image part of an element's background: the image is asked of the
// document once per URL, placed in the box its origin names and painted by
// the canvas's FillImage, clipped to the (rounded) painting area.
#include <algorithm>

#include "base/htutils_url.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_propids.h"
#include "render/htmldraw.h"
#include "render/htmldraw_paint_util.h"

namespace ht {

namespace {

// The style's background image field holds the canvas image as an opaque
// pointer (the CSS layer does not know canvas images); these two convert.
THtImage* ImageOf(const TElementBackground& B) { return reinterpret_cast<THtImage*>(B.Image); }
THtImage* PreviousImageOf(const TElementBackground& B) { return reinterpret_cast<THtImage*>(B.PreviousImage); }
void SetImage(TElementBackground& B, THtImage* Image) { B.Image = reinterpret_cast<TBaseHtImage*>(Image); }

// Points the size and position measures at the painting area for one paint
// and back at the element's box afterwards, also when the canvas raises.
class TBackgroundBases {
 public:
  TBackgroundBases(TElementBackground& B, TStyledHTMLNode* Element, float W, float H, float FreeX, float FreeY)
      : b_(B), element_(Element), w_(W), h_(H), freeX_(FreeX), freeY_(FreeY) {
    b_.SizeWidth.Base = &w_;
    b_.SizeHeight.Base = &h_;
    b_.PositionX.Base = &freeX_;
    b_.PositionY.Base = &freeY_;
  }
  ~TBackgroundBases() {
    const float* width = element_ ? &element_->ContentWidth : nullptr;
    const float* height = element_ ? &element_->ContentHeight : nullptr;
    b_.SizeWidth.Base = b_.PositionX.Base = width;
    b_.SizeHeight.Base = b_.PositionY.Base = height;
  }
  TBackgroundBases(const TBackgroundBases&) = delete;
  TBackgroundBases& operator=(const TBackgroundBases&) = delete;

 private:
  TElementBackground& b_;
  TStyledHTMLNode* element_;
  float w_, h_, freeX_, freeY_;
};

}  // namespace

void TElement::PaintBackgroundImage(const TPaintContext& P, const TRectF& Area, TBaseElementStyle& Style,
                                    float Opacity, bool Previous) {
  THtCanvas* canvas = P.Canvas;
  if (!canvas || !Document || !P.ShowImages) return;
  TElementBackground& bg = Style.GetBackground();
  bg.Repeat = Style.GetBackgroundRepeat();
  bg.Attachment = Style.GetBackgroundAttachment();
  if (bg.ImageURL != bg.LoadedURL) SetImage(bg, nullptr);
  if (!Previous && !ImageOf(bg) && !bg.ImageURL.empty()) {
    WString url = bg.ImageURL;
    // Data and web URLs carry a colon and stand as they are; others are
    // relative to the sheet that declared them. The url() came decoded;
    // the sheet's address, as written, is decoded here, once.
    if (url.find(u':') == WString::npos && !bg.BaseURL.empty())
      url = Utf8ToWide(CombineURL(WideToUtf8(HtDecodeUrlAddress(bg.BaseURL)), WideToUtf8(url)));
    const bool deferred = (canvas->ClassType().Capabilities() & HtCanvasCaps::kDeferredImages) != 0;
    SetImage(bg, Document->GetImage(url, this, deferred));
    // A request that gave nothing is not made again until the style is rebuilt.
    if (!ImageOf(bg)) bg.ImageURL.clear();
    bg.LoadedURL = bg.ImageURL;
  }
  if (bg.Attachment == TBackgroundAttachment::baFixed) Document->Invalidate(TInvalidateKind::ikFixedBackground);
  // While a change of the image runs its transition, the image before it
  // is painted first and fades out as the new one fades in.
  float fade = 1;
  if (Style.GetAnimatedNumber(cssprop::BackgroundImage, fade))
    fade = std::clamp(fade, 0.0f, 1.0f);
  else
    fade = 1;
  if (!Previous && fade != 1 && &Style == this->Style.get()) PaintBackgroundImage(P, Area, Style, Opacity, true);
  THtImage* image = Previous ? PreviousImageOf(bg) : ImageOf(bg);
  if (!image) return;
  const float alpha = (Previous ? 1 - fade : fade) * Style.GetOpacity() * Opacity;

  TRectF q;
  if (IsRootBox()) {
    q = Area;
  } else {
    switch (Style.GetBackgroundOrigin()) {
      case TBackgroundOrigin::boContentBox: GetContentRect(q); break;
      case TBackgroundOrigin::boBorderBox: GetBorderBoxRect(q); break;
      default: GetPaddingBoxRect(q); break;
    }
  }
  if (Style.Display == TDisplayStyle::dsInline) {
    GetLineRect(0, q);
    RectFOffset(q, MarginLeft, MarginTop);
  }
  if (IsDocumentBody()) {
    TElement* doc = Document->DocumentElement();
    q.Right = q.Left + doc->GetBoxWidth();
    q.Bottom = q.Top + doc->GetBoxHeight();
  }
  const float qw = RectFWidth(q), qh = RectFHeight(q);
  TBackgroundBases bases(bg, Style.Element, qw, qh, std::max(0.0f, qw - float(image->Width)),
                         std::max(0.0f, qh - float(image->Height)));
  THtCanvasStateGuard saved(*canvas);
  if (!IsRootBox()) RectFOffset(q, GetSurfaceLeft(), GetSurfaceTop());
  float fx = 0, fy = 0;
  if (bg.Attachment == TBackgroundAttachment::baFixed) {
    fx = P.Layout->ScrollX;
    fy = P.Layout->ScrollY;
  }
  const uint32_t colour = Style.GetBackgroundColor();
  if (!paint::HasCornerRadius(Style)) {
    canvas->IntersectClipRect(q);
    if (colour != 0 && !paint::IsInvisibleColour(colour)) canvas->FillRectF(canvas->GetSolidBrush(colour), q);
    canvas->FillImage(q, *image, fx, fy, bg, alpha, 0);
  } else {
    std::unique_ptr<THtPath> path = CreateBoxPath(canvas, q, 1);
    canvas->ClipPath(*path);
    if (colour != 0 && !paint::IsInvisibleColour(colour)) canvas->FillPath(canvas->GetSolidBrush(colour), *path);
    canvas->FillImage(q, *image, fx, fy, bg, alpha, Style.GetMaxBorderRadius());
  }
}

}  // namespace ht
