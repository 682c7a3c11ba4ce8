// THtCanvasDX: raster images and tiled images from the image's WIC source,
// platform bitmaps as Direct2D bitmaps, and the system faces of check boxes
// and radio buttons.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "backends/htcanvasdx.h"
#include "backends/htdirect2d.h"
#include "backends/htimagedx.h"

namespace ht {

const THtImageClass& THtCanvasDXClass::ImageClass() const { return THtImageDX::ClassRef; }

namespace {

// Rounds a size up to whole pixels: 10.2 gives 11. The negated test also turns NaN into 0, and the
// limit is applied before the cast so that a huge value cannot overflow int32_t.
int32_t CeilBounded(double v) {
  if (!(v > 0)) return 0;
  return int32_t(std::min(std::ceil(v), double(THtImage::kMaxDecodedSide)));
}

}  // namespace

// The result belongs to the current render target and is empty when there is no target or no
// pixels. Colours must already be premultiplied by alpha.
TComPtr<ID2D1Bitmap> THtCanvasDX::BitmapToD2DBitmap(const THtBitmapGP& bitmap) {
  TComPtr<ID2D1Bitmap> result;
  const THtPixels32 px = bitmap.Pixels();
  if (!renderTarget_ || px.Empty()) return result;
  std::vector<uint32_t> rows(size_t(px.Width) * size_t(px.Height));
  // Rows are gathered one by one into a packed buffer, so the pitch of Width * 4 bytes holds
  // however the source bitmap lays out its rows.
  for (int32_t y = 0; y < px.Height; ++y) std::copy_n(px.Row(y), px.Width, rows.begin() + ptrdiff_t(y) * px.Width);
  const D2D1_BITMAP_PROPERTIES props{D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_PREMULTIPLIED), kHtD2DDpi, kHtD2DDpi};
  HtOleCheck(renderTarget_->CreateBitmap(D2DSizeU(UINT32(px.Width), UINT32(px.Height)), rows.data(),
                                         UINT32(px.Width) * 4, &props, result.Put()));
  return result;
}

// Returns a bitmap owned by the image, or null when none can be made. The last one made is kept in
// the image and reused while it is wide enough for the request.
ID2D1Bitmap* THtCanvasDX::PrepareImageBitmap(THtImage& image, int32_t width, int32_t height) {
  auto* img = dynamic_cast<THtImageDX*>(&image);
  if (!renderTarget_ || !img || !img->Source) return nullptr;
  // Direct2D bitmaps belong to the target that made them; the stamp tells whether this one was
  // made under the current binding.
  if (img->Bitmap && img->BitmapStamp == bindingStamp_) {
    const int32_t have = int32_t(img->Bitmap->GetPixelSize().width);
    // Two pixels of shortfall are tolerated so that small size changes do not rescale the source.
    // For an image 400 wide and a request of 100, a bitmap of 98 is reused and one of 97 is
    // rebuilt; one of 400 serves any request.
    if (have >= width - 2 || have >= img->Width) return img->Bitmap.Get();
  }
  img->Bitmap.Reset();
  if (width < 1 || height < 1) return nullptr;
  IWICImagingFactory* wic = GetD2DHelper().GetWICFactory();
  TComPtr<IWICFormatConverter> converter;
  HtOleCheck(wic->CreateFormatConverter(converter.Put()));
  if (width == img->Width) {
    // The conversion to premultiplied BGRA gives Direct2D a pixel layout it can take directly from
    // WIC.
    if (FAILED(converter->Initialize(img->Source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0, WICBitmapPaletteTypeCustom)))
      return nullptr;
  } else {
    TComPtr<IWICBitmapScaler> scaler;
    HtOleCheck(wic->CreateBitmapScaler(scaler.Put()));
    if (FAILED(scaler->Initialize(img->Source.Get(), UINT(width), UINT(height), WICBitmapInterpolationModeLinear)) ||
        FAILED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
      return nullptr;
  }
  // Only a success is stamped. After a failure the image holds no bitmap, so the next call tries
  // again.
  if (SUCCEEDED(renderTarget_->CreateBitmapFromWicBitmap(converter.Get(), nullptr, img->Bitmap.Put())))
    img->BitmapStamp = bindingStamp_;
  return img->Bitmap.Get();
}

void THtCanvasDX::DrawImage(THtImage& image, const TRectF& rect, float opacity) {
  if (image.IsVector) {
    THtCanvas::DrawImage(image, rect, opacity);
    return;
  }
  // The exact type is compared, so a class derived from THtImageDX is not drawn here; the cast
  // below relies on this test.
  if (!renderTarget_ || !image.GetLoaded() || typeid(image) != typeid(THtImageDX)) return;
  auto& img = static_cast<THtImageDX&>(image);
  // Gives the horizontal scale for a plain scaling and for a quarter turn: M11 = 2 with M12 = 0
  // gives 2, and M11 = 0 with M12 = -1 gives 1.
  const double scaleX = std::fabs(double(Matrix.M11) + Matrix.M12);
  const double widthPx = double(RectFWidth(rect)) * scaleX;
  ID2D1Bitmap* bitmap = nullptr;
  // An animated image prepares its current frame itself for this target and binding; a still one
  // is decoded at the size it will cover on the device.
  if (img.IsAnimated()) {
    img.PrepareFrame(renderTarget_.Get(), bindingStamp_);
    bitmap = img.Bitmap.Get();
  } else {
    const int32_t h = CeilBounded(std::fabs(double(RectFHeight(rect)) * (double(Matrix.M21) + Matrix.M22)));
    bitmap = PrepareImageBitmap(img, CeilBounded(widthPx), h);
  }
  if (!bitmap) return;
  D2D1_RECT_F dest = D2DRectF(rect.Left, rect.Top, rect.Right, rect.Bottom);
  // For example, an image 100 wide in a rectangle 50 wide under a scale of 2 covers 100 pixels and
  // is snapped, which avoids blurring it by a fraction of a pixel.
  if (std::fabs(double(img.Width) - widthPx) <= 1.0)  // drawn at its own size: on whole device pixels
    dest = D2DRectF(SnapSize(rect.Left), SnapSize(rect.Top), SnapSize(rect.Right), SnapSize(rect.Bottom));
  WithAntialias(false, [&] {
    renderTarget_->DrawBitmap(bitmap, &dest, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  });
}

void THtCanvasDX::TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin,
                            bool repeatX, bool repeatY, float opacity, int32_t reserved) {
  if (!image.GetLoaded()) return;
  if (image.IsVector) {
    // The guard brings the earlier clip back on return; the clip keeps vector tiles from spilling
    // over the edges of rect.
    THtCanvasStateGuard guard(*this);
    IntersectClipRect(rect);
    THtCanvas::TileImage(image, rect, stepX, stepY, origin, repeatX, repeatY, opacity, reserved);
    return;
  }
  // The negated comparisons also refuse NaN. Steps and image sizes must be positive because the
  // scale below divides one by the other.
  if (!renderTarget_ || !(stepX > 0) || !(stepY > 0) || !std::isfinite(stepX) || !std::isfinite(stepY) ||
      image.Width < 1 || image.Height < 1)
    return;
  ID2D1Bitmap* bitmap = nullptr;
  if (auto* img = dynamic_cast<THtImageDX*>(&image); img && img->IsAnimated()) {
    img->PrepareFrame(renderTarget_.Get(), bindingStamp_);
    bitmap = img->Bitmap.Get();
  } else {
    // The bitmap is asked for at the image's own size, since the brush transform does all the
    // stretching.
    bitmap = PrepareImageBitmap(image, image.Width, image.Height);
  }
  if (!bitmap) return;
  D2D1_RECT_F fill = D2DRectF(rect.Left, rect.Top, rect.Right, rect.Bottom);
  D2D1_BITMAP_BRUSH_PROPERTIES props{D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                     D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  // Without repeating, one step along that axis is filled.
  if (!repeatX) {
    // With wrapping, linear filtering at the tile's edge would mix in pixels from the opposite
    // edge; mirroring repeats the near edge instead. The fill is cut to one step: a rectangle 300
    // wide with stepX 100 fills 100.
    props.extendModeX = D2D1_EXTEND_MODE_MIRROR;
    fill.right = std::min(fill.right, fill.left + stepX);
  }
  if (!repeatY) {
    props.extendModeY = D2D1_EXTEND_MODE_MIRROR;
    fill.bottom = std::min(fill.bottom, fill.top + stepY);
  }
  // One tile per step: the bitmap is stretched to the step.
  const float sx = stepX / float(image.Width), sy = stepY / float(image.Height);
  // The brush scales first and moves second. An image 50 wide with stepX 100 gets sx = 2, and with
  // rect.Left 20 and origin.X 5 a tile starts at 15.
  const D2D1_BRUSH_PROPERTIES brushProps{
      opacity, {{{sx, 0, 0, sy, rect.Left - origin.X, rect.Top - origin.Y}}}};
  TComPtr<ID2D1BitmapBrush> brush;
  HtOleCheck(renderTarget_->CreateBitmapBrush(bitmap, &props, &brushProps, brush.Put()));
  renderTarget_->FillRectangle(&fill, brush.Get());
}

// ---------------------------------------------------------------------------
// Form-control faces
// ---------------------------------------------------------------------------

namespace {

// Pixels the system face leaves untouched keep this value and end up
// transparent; every pixel it paints becomes opaque (black included).
constexpr uint32_t kUntouched = 0x00010203;

void FillUntouched(const THtPixels32& px) {
  for (int32_t y = 0; y < px.Height; ++y) std::fill_n(px.Row(y), px.Width, kUntouched);
}

// GDI leaves the alpha byte at 0, so opacity is decided by comparing with the filler: 0x00C0C0C0
// becomes 0xFFC0C0C0. GdiFlush must come first, as GDI may still hold queued drawing when the
// pixels are read.
void FinishFace(const THtPixels32& px) {
  GdiFlush();
  for (int32_t y = 0; y < px.Height; ++y) {
    uint32_t* row = px.Row(y);
    for (int32_t x = 0; x < px.Width; ++x) row[x] = row[x] == kUntouched ? 0 : row[x] | 0xFF000000u;
  }
}

// The flags add up, so a checked and disabled control gets both states. A checked face is also
// drawn hot, whether or not the pointer is over it.
UINT FaceState(bool checked, bool pushed, bool hot, bool disabled) {
  UINT s = 0;
  if (checked) s |= DFCS_CHECKED | DFCS_HOT;
  if (pushed) s |= DFCS_PUSHED;
  if (hot) s |= DFCS_HOT;
  if (disabled) s |= DFCS_INACTIVE;
  return s;
}

}  // namespace

// Lets GDI draw the system face into a bitmap of device size, then draws that over the box in
// canvas units, one unit higher. A 13 x 13 box grows to 15 x 15; at 192 dpi its bitmap is 30 x 30.
void THtCanvasDX::DrawCheckBox(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                               bool disabled) {
  if (!renderTarget_) return;
  TRect r = RectFToRect(rect);
  r.Right += 2;
  r.Bottom += 2;
  const double k = dpi > 0 ? double(dpi) / 96.0 : 1.0;
  const int32_t w = RoundCoord(float(RectWidth(r) * k)), h = RoundCoord(float(RectHeight(r) * k));
  // The lower limit leaves at least one pixel for the face inside its one-pixel margin; the upper
  // one bounds the bitmap's memory.
  if (w < 3 || h < 3 || w > 4096 || h > 4096) return;
  THtBitmapGP bitmap(w, h, true);
  FillUntouched(bitmap.Pixels());
  RECT face{1, 1, w - 1, h - 1};
  DrawFrameControl(bitmap.DC, &face, DFC_BUTTON, DFCS_BUTTONCHECK | FaceState(checked, active, hover, disabled));
  FinishFace(bitmap.Pixels());
  TComPtr<ID2D1Bitmap> d2d = BitmapToD2DBitmap(bitmap);
  const D2D1_RECT_F dest = D2DRectF(float(r.Left), float(r.Top - 1), float(r.Right), float(r.Bottom - 1));
  renderTarget_->DrawBitmap(d2d.Get(), &dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

// Works like the check box but without margin, shift or dpi scaling: the bitmap has one pixel per
// canvas unit.
void THtCanvasDX::DrawRadioButton(const TRectF& rect, int32_t, bool checked, bool active, bool hover,
                                  bool disabled) {
  if (!renderTarget_) return;
  const TRect r = RectFToRect(rect);
  const int32_t w = RectWidth(r), h = RectHeight(r);
  if (w < 1 || h < 1 || w > 4096 || h > 4096) return;
  THtBitmapGP bitmap(w, h, true);
  FillUntouched(bitmap.Pixels());
  RECT face{0, 0, w, h};
  DrawFrameControl(bitmap.DC, &face, DFC_BUTTON, DFCS_BUTTONRADIO | FaceState(checked, active, hover, disabled));
  FinishFace(bitmap.Pixels());
  TComPtr<ID2D1Bitmap> d2d = BitmapToD2DBitmap(bitmap);
  const D2D1_RECT_F dest = D2DRectF(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom));
  renderTarget_->DrawBitmap(d2d.Get(), &dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

}  // namespace ht
