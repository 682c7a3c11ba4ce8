// THtCanvasGDI: raster images decoded by the imaging component, drawn with
// AlphaBlend under the world transform; bitmaps; form-control faces.
#include "backends/htcanvasgdi.h"
#include "backends/htcanvasgdip.h"

#include <algorithm>

#include "backends/htcomptr.h"
#include "backends/htwinerrors.h"

namespace ht {

// Decodes raster images into premultiplied 32-bit bitmaps at load time and puts pictures, tiles,
// bitmaps and form-control faces on a GDI device context. Loading keeps the encoded bytes beside
// the pixels. An animated GIF also keeps a GDI+ copy, whose selected frame is written over the
// same bitmap, so drawing reads one place whatever the frame. A raster image of another class is
// decoded again from its source stream, and the canvas keeps that copy under the image's address.
// Vector images go to the base canvas.
const THtImageClass THtImageGDI::ClassRef{"THtImageGDI", &THtImage::ClassRef, &HtFactory<THtImage, THtImageGDI>};

THtImageGDI::~THtImageGDI() = default;

namespace {

// The first frame of Data as premultiplied BGRA in a new bitmap; null when
// the imaging component cannot decode it (or COM is not initialised).
std::unique_ptr<THtBitmapGP> DecodeFirstFrame(std::span<const uint8_t> data) {
  TComPtr<IWICImagingFactory> wic;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              wic.PutVoid())))
    return nullptr;
  TComPtr<IWICStream> stream;
  // The stream reads straight from the caller's memory without copying it, so data has to stay
  // alive until the pixels are fetched; the COM pointers are local and end with this call.
  if (FAILED(wic->CreateStream(stream.Put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), DWORD(data.size()))))
    return nullptr;
  TComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.Put())))
    return nullptr;
  TComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Put()))) return nullptr;
  TComPtr<IWICFormatConverter> converter;
  // Premultiplied BGRA is the layout AlphaBlend expects for AC_SRC_ALPHA, so converting here
  // spares each draw a conversion.
  if (FAILED(wic->CreateFormatConverter(converter.Put())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)))
    return nullptr;
  UINT w = 0, h = 0;
  // The size is checked before any pixel memory is requested. The product is taken in 64 bits,
  // since two large sides could wrap a 32-bit one.
  if (FAILED(converter->GetSize(&w, &h)) || w == 0 || h == 0 || w > UINT(THtImage::kMaxDecodedSide) ||
      h > UINT(THtImage::kMaxDecodedSide) || int64_t(w) * h > THtImage::kMaxDecodedPixels)
    return nullptr;
  auto bitmap = std::make_unique<THtBitmapGP>(int32_t(w), int32_t(h), true);
  if (!bitmap->Bits) return nullptr;
  // WIC delivers tightly packed rows, top row first. Going through a buffer and px.Row leaves the
  // bitmap free to store its rows in its own order.
  std::vector<uint32_t> rows(size_t(w) * h);
  if (FAILED(converter->CopyPixels(nullptr, w * 4, UINT(rows.size() * 4), reinterpret_cast<BYTE*>(rows.data()))))
    return nullptr;
  THtPixels32 px = bitmap->Pixels();
  for (UINT y = 0; y < h; ++y) std::copy_n(rows.data() + size_t(y) * w, w, px.Row(int32_t(y)));
  return bitmap;
}

}  // namespace

// Keeps a copy of the encoded bytes before decoding, so the source stream exists even for an SVG
// or a picture that fails to decode. Loaded tells whether there are pixels to draw.
void THtImageGDI::LoadFromBytes(std::span<const uint8_t> data, bool option) {
  THtImage::LoadFromBytes(data, option);
  Bitmap.reset();
  Loaded = false;
  if (data.size() <= 9) return;
  SourceStream = std::make_unique<TMemoryStream>();
  SourceStream->Write(data.data(), int64_t(data.size()));
  SourceStream->SetPosition(0);
  if (ImageType == THtImageType::itSVG || ImageType == THtImageType::itNone) return;
  // An exception while decoding, such as a failed allocation, counts as an undecodable picture and
  // leaves Loaded false instead of reaching the caller.
  try {
    Bitmap = DecodeFirstFrame(data);
  } catch (const std::exception&) {
    Bitmap.reset();
  }
  Loaded = Bitmap != nullptr;
  Decoded = Loaded;
  if (Loaded) {
    Width = Bitmap->GetWidth();
    Height = Bitmap->GetHeight();
  }
  Animation.reset();
  FrameCount = 1;
  if (Loaded && ImageType == THtImageType::itGIF) {
    auto frames = std::make_unique<THtImageGP>();
    frames->LoadFromBytes(data, option);
    // The GDI+ copy is kept only for more than one frame and an identical size, because CopyFrame
    // moves Width by Height pixels without scaling. Otherwise the image stays a still picture with
    // FrameCount 1.
    if (frames->GetLoaded() && frames->FrameCount > 1 && frames->Width == Width && frames->Height == Height) {
      FrameCount = frames->FrameCount;
      Animation = std::move(frames);
    }
  }
}

// Returns true only when Animation reports a step; Bitmap then already holds the new frame and the
// caller can repaint.
bool THtImageGDI::AdvanceFrame(uint32_t elapsedMs) {
  if (!Animation || !Animation->AdvanceFrame(elapsedMs)) return false;
  CopyFrame();
  return true;
}

void THtImageGDI::SelectFrame(int32_t frame) {
  if (!Animation) return;
  Animation->SelectFrame(frame);
  CopyFrame();
}

// The selected frame, composed by GDI+, into Bitmap.
void THtImageGDI::CopyFrame() {
  auto* frames = reinterpret_cast<Gdiplus::GpBitmap*>(Animation ? Animation->Native() : nullptr);
  if (!frames || !Bitmap || !Bitmap->Bits) return;
  const Gdiplus::GpRect all(0, 0, Width, Height);
  Gdiplus::BitmapData locked{};
  // Locking as PARGB makes GDI+ hand out the same premultiplied layout that Bitmap holds, so rows
  // can be copied as they are. The signed row offset also copes with a negative stride.
  if (Gdiplus::DllExports::GdipBitmapLockBits(frames, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB,
                                              &locked) != Gdiplus::Ok)
    return;
  const THtPixels32 px = Bitmap->Pixels();
  for (int32_t y = 0; y < Height; ++y)
    std::copy_n(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.Scan0) + ptrdiff_t(y) * locked.Stride),
                Width, px.Row(y));
  Gdiplus::DllExports::GdipBitmapUnlockBits(frames, &locked);
}

// Finds or creates the GDI copy of an image of another class. The canvas owns the copy. One that
// failed to decode is stored too, with a null Bitmap, so later draws do not try again and the
// callers must test Bitmap.
THtImageGDI* THtCanvasGDI::ForeignImage(THtImage& image) {
  for (auto& [key, copy] : foreignImages_)
    if (key == &image) return copy.get();
  // Decoded again from the image's encoded bytes.
  TStream* source = image.GetSourceStream();
  if (!source) return nullptr;
  const int64_t size = source->GetSize();
  // An empty stream or one above 2^28 bytes (256 MiB) is refused before the buffer is allocated.
  if (size <= 0 || size > (int64_t(1) << 28)) return nullptr;
  std::vector<uint8_t> bytes(size_t(size), 0);
  // The read position is put back afterwards, so whoever else reads this stream carries on where
  // they were.
  const int64_t position = source->GetPosition();
  source->SetPosition(0);
  const int64_t read = source->Read(bytes.data(), size);
  source->SetPosition(position);
  // A short read trims the buffer to what arrived, and a negative result becomes zero bytes, which
  // LoadFromBytes turns into an unloaded image.
  bytes.resize(size_t(std::max<int64_t>(read, 0)));
  auto copy = std::make_unique<THtImageGDI>();
  copy->LoadFromBytes(bytes, false);
  foreignImages_.emplace_back(&image, std::move(copy));
  return foreignImages_.back().second.get();
}

void THtCanvasGDI::DrawImage(THtImage& image, const TRectF& rect, float opacity) {
  auto* gdiImage = dynamic_cast<THtImageGDI*>(&image);
  if (!gdiImage && !image.IsVector) gdiImage = ForeignImage(image);
  if (image.IsVector || !gdiImage) {
    THtCanvas::DrawImage(image, rect, opacity);
    return;
  }
  // Written as a negated comparison so that a NaN opacity is turned away along with zero and
  // negative values.
  if (!DC || !gdiImage->Bitmap || !(opacity > 0)) return;
  THtBitmapGP& b = *gdiImage->Bitmap;
  // The edges are rounded and the size is their difference, so pictures sharing an edge meet
  // without gap or overlap. Left 10.4 and right 20.6 give 10 and 21, a width of 11, where rounding
  // the width 10.2 would give 10.
  const int l = int(RoundEven(double(rect.Left))), t = int(RoundEven(double(rect.Top)));
  const int w = int(RoundEven(double(rect.Right))) - l, h = int(RoundEven(double(rect.Bottom))) - t;
  if (w <= 0 || h <= 0) return;
  // The picture's own transparency is kept on every path that can blend; a
  // printer without blending gets the picture copied.
  if (!Printer || GetDeviceCaps(DC, SHADEBLENDCAPS) >= 1) {
    SetStretchBltMode(DC, HALFTONE);
    // The opacity becomes a constant alpha that multiplies the per-pixel alpha: 0.5 gives 128, and
    // 2.0 is clamped to 255.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(std::clamp(RoundEven(double(opacity) * 255), int64_t(0), int64_t(255))),
                              AC_SRC_ALPHA};
    GdiAlphaBlend(DC, l, t, w, h, b.DC, 0, 0, b.GetWidth(), b.GetHeight(), blend);
    return;
  }
  // At equal size a plain copy avoids resampling; otherwise HALFTONE averages source pixels, which
  // keeps detail when shrinking.
  if (b.GetWidth() == w && b.GetHeight() == h) {
    BitBlt(DC, l, t, w, h, b.DC, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(DC, HALFTONE);
    StretchBlt(DC, l, t, w, h, b.DC, 0, 0, b.GetWidth(), b.GetHeight(), SRCCOPY);
  }
}

void THtCanvasGDI::TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin,
                             bool repeatX, bool repeatY, float opacity, int32_t reserved) {
  auto* gdiImage = dynamic_cast<THtImageGDI*>(&image);
  if (!gdiImage && !image.IsVector) gdiImage = ForeignImage(image);
  if (image.IsVector || !gdiImage) {
    THtCanvas::TileImage(image, rect, stepX, stepY, origin, repeatX, repeatY, opacity, reserved);
    return;
  }
  if (!DC || !gdiImage->Bitmap || !gdiImage->Bitmap->DIB) return;
  TRectF area = rect;
  // Without repetition on an axis the filled area is cut to one picture: top 10, bottom 100 and
  // height 16 leave 10 to 26.
  if (!repeatY) area.Bottom = std::min(area.Bottom, area.Top + float(image.Height));
  if (!repeatX) area.Right = std::min(area.Right, area.Left + float(image.Width));
  const RECT r{int(RoundEven(double(area.Left))), int(RoundEven(double(area.Top))), int(RoundEven(double(area.Right))),
               int(RoundEven(double(area.Bottom)))};
  if (r.right <= r.left || r.bottom <= r.top) return;
  THtCanvasStateGuard guard(*this);
  HBRUSH pattern = CreatePatternBrush(gdiImage->Bitmap->DIB);
  if (!pattern) return;
  // GDI takes the brush origin in device units and does not apply the world transform to it, so
  // the point goes through Matrix by hand, while the filled rectangle is transformed by GDI. With
  // an identity matrix, left 100 and origin 30 start a tile at 70.
  const TPointF at = Matrix.TransformPoint({rect.Left - origin.X, rect.Top - origin.Y});
  SetBrushOrgEx(DC, int(RoundEven(double(at.X))), int(RoundEven(double(at.Y))), nullptr);
  ::FillRect(DC, &r, pattern);
  // FillRect takes the brush handle directly and never leaves it selected, so it can be deleted at
  // once.
  DeleteObject(pattern);
}

// Draws the source part of a bitmap scaled to dest. A bitmap of another class raises EInvalidCast,
// even when there is no device context to draw on.
void THtCanvasGDI::DrawBitmap(THtBitmap& bitmap, const TRectF& dest, const TRect& source, float opacity) {
  auto* b = dynamic_cast<THtBitmapGP*>(&bitmap);
  if (!b) HtRaise<EInvalidCast>("Invalid class typecast");
  if (!DC || !b->DC) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(std::clamp(RoundEven(double(opacity) * 255), int64_t(0), int64_t(255))),
                            AC_SRC_ALPHA};
  GdiAlphaBlend(DC, int(RoundEven(double(dest.Left))), int(RoundEven(double(dest.Top))),
                int(RoundEven(double(RectFWidth(dest)))), int(RoundEven(double(RectFHeight(dest)))), b->DC, source.Left,
                source.Top, RectWidth(source), RectHeight(source), blend);
}

// Faces are drawn off-screen over a copy of the pixels under them, so the
// world transform of the device context applies to the copy back.
void THtCanvasGDI::DrawFace(const TRect& r, UINT kind, UINT state, const RECT& box) {
  const int w = RectWidth(r), h = RectHeight(r);
  if (!DC || w <= 0 || h <= 0) return;
  THtBitmapGP face(w, h, true);
  if (!face.DC) return;
  // DrawFrameControl may leave pixels unpainted, for example around a round button; without this
  // copy they would come back as the new bitmap's initial content.
  BitBlt(face.DC, 0, 0, w, h, DC, r.Left, r.Top, SRCCOPY);
  RECT b = box;
  DrawFrameControl(face.DC, &b, kind, state);
  BitBlt(DC, r.Left, r.Top, w, h, face.DC, 0, 0, SRCCOPY);
}

namespace {

// The flags add up, so a checked and disabled control carries DFCS_CHECKED, DFCS_HOT and
// DFCS_INACTIVE together.
UINT FaceState(bool checked, bool pressed, bool hover, bool disabled) {
  UINT s = 0;
  if (checked) s |= DFCS_CHECKED | DFCS_HOT;
  if (pressed) s |= DFCS_PUSHED;
  if (hover) s |= DFCS_HOT;
  if (disabled) s |= DFCS_INACTIVE;
  return s;
}

// Widens the rectangle by one unit on each side before rounding: 10 to 23 becomes 9 to 24, so 13
// units turn into 15.
TRect Grown(const TRectF& rect) {
  return {int32_t(RoundEven(double(rect.Left) - 1)), int32_t(RoundEven(double(rect.Top) - 1)),
          int32_t(RoundEven(double(rect.Right) + 1)), int32_t(RoundEven(double(rect.Bottom) + 1))};
}

}  // namespace

void THtCanvasGDI::DrawCheckBox(const TRectF& rect, int32_t, bool checked, bool active, bool hover, bool disabled) {
  const TRect r = Grown(rect);
  DrawFace(r, DFC_BUTTON, DFCS_BUTTONCHECK | FaceState(checked, active, hover, disabled),
           {0, 0, RectWidth(r) - 1, RectHeight(r) - 1});
}

// The box starts at 1, which undoes the growth: for 10 to 23 the local box 1 to 14 lands on 10 to
// 23 again, leaving a one-pixel rim of background.
void THtCanvasGDI::DrawRadioButton(const TRectF& rect, int32_t, bool checked, bool active, bool hover,
                                   bool disabled) {
  const TRect r = Grown(rect);
  DrawFace(r, DFC_BUTTON, DFCS_BUTTONRADIO | FaceState(checked, active, hover, disabled),
           {1, 1, RectWidth(r) - 1, RectHeight(r) - 1});
}

// The rectangle is rounded but not grown, so the face stays inside the given bounds.
void THtCanvasGDI::DrawButtonFace(const TRectF& rect, int32_t, bool checked, bool active, bool hover,
                                  bool disabled) {
  const TRect r{int32_t(RoundEven(double(rect.Left))), int32_t(RoundEven(double(rect.Top))),
                int32_t(RoundEven(double(rect.Right))), int32_t(RoundEven(double(rect.Bottom)))};
  DrawFace(r, DFC_BUTTON, DFCS_BUTTONPUSH | FaceState(checked, active, hover, disabled),
           {0, 0, RectWidth(r) - 1, RectHeight(r) - 1});
}

}  // namespace ht
