// THtCanvasGP: pictures decoded by GDI+ (with the frames and delays of
// animated ones), drawing them with opacity and the colour matrix, tiling,
// bitmaps and form-control faces.
#include "backends/htcanvasgdip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/htcanvasgdip_util.h"

namespace ht {

using namespace gp;

namespace {

// The time dimension of animated pictures and the tag of their frame delays.
constexpr GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
constexpr PROPID kTagFrameDelay = 0x5100;

}  // namespace

const THtImageClass THtImageGP::ClassRef{"THtImageGP", &THtImage::ClassRef, &HtFactory<THtImage, THtImageGP>};

THtImageGP::~THtImageGP() { Release(); }

// The picture is disposed before its stream, because GDI+ may read from the stream for as long as
// the image exists. Both pointers end up null, so calling this again does nothing.
void THtImageGP::Release() {
  if (image_) GdipDisposeImage(image_);
  image_ = nullptr;
  if (stream_) stream_->Release();
  stream_ = nullptr;
}

// Replaces the picture and resets the animation state. The source stream is filled before any
// decoding is tried, so the bytes stay available to SVG drawing and to OwnImage even when GDI+
// cannot read them. Each early return below leaves Loaded false and image_ null.
void THtImageGP::LoadFromBytes(std::span<const uint8_t> data, bool option) {
  THtImage::LoadFromBytes(data, option);
  Release();
  Loaded = false;
  Delays.clear();
  FrameCount = 1;
  TotalDuration = Elapsed = CurrentFrame = NextFrame = 0;
  SourceStream = std::make_unique<TMemoryStream>();
  if (!data.empty()) SourceStream->Write(data.data(), int64_t(data.size()));
  // SVG and other XML are drawn by the canvas abstraction from the source stream.
  if (ImageType == THtImageType::itSVG || data.size() <= 9 || !HtGdiplusReady()) return;
  // GDI+ reads the picture from a stream of its own copy of the bytes, kept
  // as long as the picture.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, data.size());
  if (!memory) return;
  if (void* p = GlobalLock(memory)) {
    std::memcpy(p, data.data(), data.size());
    GlobalUnlock(memory);
  }
  // TRUE hands the memory block to the stream, which frees it with its last reference. If the call
  // fails the block still belongs to this method and has to be freed here.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream_))) {
    GlobalFree(memory);
    stream_ = nullptr;
    return;
  }
  if (GdipLoadImageFromStream(stream_, &image_) != Gdiplus::Ok) {
    // With image_ null, Release only drops the stream.
    image_ = nullptr;
    Release();
    return;
  }
  UINT w = 0, h = 0;
  GdipGetImageWidth(image_, &w);
  GdipGetImageHeight(image_, &h);
  // The size is checked before Width and Height take it over, with the area computed in 64 bits so
  // that two large sides cannot wrap round to a small product.
  if (w == 0 || h == 0 || w > UINT(kMaxDecodedSide) || h > UINT(kMaxDecodedSide) ||
      int64_t(w) * h > kMaxDecodedPixels) {
    Release();
    return;
  }
  Width = int32_t(w);
  Height = int32_t(h);
  UINT frames = 1;
  // A picture without a time dimension makes the query fail or give 0; it then counts as a single
  // still frame and gets no Delays.
  if (GdipImageGetFrameCount(image_, &kFrameDimensionTime, &frames) != Gdiplus::Ok || frames == 0) frames = 1;
  FrameCount = int32_t(std::min<UINT>(frames, 1u << 16));
  if (FrameCount > 1) {
    // Delays of the frames, in hundredths of a second; a frame without one
    // shows for 100 ms divided by the frame count.
    UINT size = 0;
    std::vector<uint8_t> item;
    // The reported size covers the PropertyItem header and the values behind it. The value pointer
    // leads into the same buffer, so item has to live until the delays are copied out.
    if (GdipGetPropertyItemSize(image_, kTagFrameDelay, &size) == Gdiplus::Ok && size >= sizeof(Gdiplus::PropertyItem)) {
      item.resize(size);
      auto* p = reinterpret_cast<Gdiplus::PropertyItem*>(item.data());
      if (GdipGetPropertyItem(image_, kTagFrameDelay, size, p) == Gdiplus::Ok && p->value) {
        // The length is in bytes and each delay takes four. Entries beyond the frame count are
        // ignored, and frames without an entry get 0 from the resize below.
        const size_t n = std::min<size_t>(size_t(p->length) / 4, size_t(FrameCount));
        const auto* values = static_cast<const uint32_t*>(p->value);
        // Hundredths become milliseconds, so 5 is stored as 50. The cap of 1048576 before the
        // multiplication keeps the result, at most 10485760, inside int32_t.
        for (size_t i = 0; i < n; ++i) Delays.push_back(int32_t(std::min<uint32_t>(values[i], 1u << 20) * 10));
      }
    }
    Delays.resize(size_t(FrameCount), 0);
    // Four frames without delays get 25 ms each. Above 100 frames the integer division gives 0,
    // which AdvanceFrame treats as 1 ms.
    for (int32_t& d : Delays)
      if (d == 0) d = 100 / FrameCount;
    for (int32_t d : Delays) TotalDuration += d;
  }
  Decoded = true;
  Loaded = true;
}

// Adds the elapsed time and moves on by at most one frame per call; true means that the next frame
// is due for drawing. Time beyond the delay is dropped: with a delay of 50 ms, a call with 120 ms
// advances one frame and starts again from 0.
bool THtImageGP::AdvanceFrame(uint32_t elapsedMs) {
  if (FrameCount <= 1 || Delays.empty()) return false;
  // The sum is made in 64 bits and held at INT32_MAX, so a long pause cannot turn Elapsed
  // negative.
  Elapsed = int32_t(std::min<int64_t>(int64_t(Elapsed) + elapsedMs, INT32_MAX));
  // The frame on show stays for its own delay.
  if (Elapsed < std::max(Delays[size_t(NextFrame)], 1)) return false;
  Elapsed = 0;
  NextFrame = (NextFrame + 1) % FrameCount;
  SelectFrame(NextFrame);
  return true;
}

// A frame number out of range is ignored. CurrentFrame records which frame is active in the GDI+
// image, so selecting the same one again costs no GDI+ call. Elapsed is left alone; AdvanceFrame
// resets it itself.
void THtImageGP::SelectFrame(int32_t frame) {
  if (!image_ || frame < 0 || frame >= FrameCount) return;
  NextFrame = frame;
  if (CurrentFrame == NextFrame) return;
  GdipImageSelectActiveFrame(image_, &kFrameDimensionTime, UINT(NextFrame));
  CurrentFrame = NextFrame;
}

// ---------------------------------------------------------------------------
// Drawing pictures and bitmaps
// ---------------------------------------------------------------------------

THtImageGP* THtCanvasGP::OwnImage(THtImage& image) {
  // A picture of this back-end is used directly, without a copy.
  if (auto* gpImage = dynamic_cast<THtImageGP*>(&image)) return gpImage;
  // A picture of another back-end (a recorded page played here): decoded
  // again from its source stream, once.
  for (auto& [key, copy] : foreignImages_)
    if (key == &image) return copy.get();
  TStream* source = image.GetSourceStream();
  if (!source) return nullptr;
  std::vector<uint8_t> bytes(size_t(std::max<int64_t>(source->GetSize(), 0)));
  // The stream may stand anywhere after earlier use, so reading starts from the beginning.
  source->SetPosition(0);
  if (!bytes.empty()) source->ReadBuffer(bytes.data(), int64_t(bytes.size()));
  auto copy = std::make_unique<THtImageGP>();
  copy->LoadFromBytes(bytes, false);
  // The copy is kept even if GDI+ could not decode it, so a bad picture is not tried again at
  // every drawing; callers therefore check Native() as well as the returned pointer.
  foreignImages_.emplace_back(&image, std::move(copy));
  return foreignImages_.back().second.get();
}

// Builds the GDI+ attributes for fading, recolouring and edge sampling. Null means that none of
// them is needed and the picture can be drawn plainly. The caller takes over the returned object.
Gdiplus::GpImageAttributes* THtCanvasGP::Attributes(float opacity, bool scaled) const {
  if (HtFloatMatches(opacity, 1) && !ColorMatrix && !scaled) return nullptr;
  Gdiplus::ColorMatrix m{};
  if (ColorMatrix) std::copy(ColorMatrix->begin(), ColorMatrix->end(), &m.m[0][0]);
  else
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
  // This element scales alpha, so 0.5 turns an alpha of 200 into 100. Opacity replaces the value
  // that ColorMatrix holds here.
  m.m[3][3] = opacity;
  Gdiplus::GpImageAttributes* a = nullptr;
  if (GdipCreateImageAttributes(&a) != Gdiplus::Ok) return nullptr;
  GdipSetImageAttributesColorMatrix(a, Gdiplus::ColorAdjustTypeDefault, TRUE, &m, nullptr,
                                    Gdiplus::ColorMatrixFlagsDefault);
  // Scaled pictures sample their own edge pixels, not transparency beyond them.
  GdipSetImageAttributesWrapMode(a, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  return a;
}

void THtCanvasGP::DrawImage(THtImage& image, const TRectF& rect, float opacity) {
  if (image.IsVector) {
    THtCanvas::DrawImage(image, rect, opacity);
    return;
  }
  THtImageGP* gpImage = OwnImage(image);
  // Written as a negated comparison, the opacity test also rejects NaN.
  if (!graphics_ || !gpImage || !gpImage->Native() || !(opacity > 0)) return;
  const float x = rect.Left, y = rect.Top, w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  // Either the matrix or the target rectangle can scale: a 100 x 50 picture drawn into 200 x 50
  // counts as scaled even under a plain translation.
  const bool scaled = Matrix.Kind >= THtCanvasState::kScale || !HtFloatMatches(w, float(gpImage->Width)) ||
                      !HtFloatMatches(h, float(gpImage->Height));
  GdipSetInterpolationMode(graphics_, scaled ? Gdiplus::InterpolationModeBilinear : Gdiplus::InterpolationModeDefault);
  TAttributes attributes(Attributes(opacity, scaled));
  if (!attributes) {
    GdipDrawImageRect(graphics_, gpImage->Native(), x, y, w, h);
  } else {
    GdipDrawImageRectRect(graphics_, gpImage->Native(), x, y, w, h, 0, 0, float(gpImage->Width),
                          float(gpImage->Height), Gdiplus::UnitPixel, attributes.get(), nullptr, nullptr);
  }
  // The mode belongs to the shared graphics object, so it is put back for whatever is drawn next.
  GdipSetInterpolationMode(graphics_, Gdiplus::InterpolationModeDefault);
}

void THtCanvasGP::TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin,
                            bool repeatX, bool repeatY, float opacity, int32_t reserved) {
  // Vector pictures have no pixels for a texture; the null pointer sends them to the base class
  // below.
  THtImageGP* gpImage = image.IsVector ? nullptr : OwnImage(image);
  // A texture repeats the picture at its own size; other steps are drawn
  // picture by picture.
  if (!gpImage || !gpImage->Native() || !HtFloatMatches(stepX, float(gpImage->Width)) ||
      !HtFloatMatches(stepY, float(gpImage->Height)) || ColorMatrix) {
    THtCanvas::TileImage(image, rect, stepX, stepY, origin, repeatX, repeatY, opacity, reserved);
    return;
  }
  if (!graphics_ || !(opacity > 0)) return;
  Gdiplus::GpTexture* texture = nullptr;
  // A ColorMatrix has already gone to the base class, so attributes exist here only when opacity
  // differs from 1.
  TAttributes attributes(Attributes(opacity, false));
  if (attributes) {
    // The picture is faded into a copy first, so the texture itself needs
    // no image attributes.
    Gdiplus::GpBitmap* faded = nullptr;
    if (GdipCreateBitmapFromScan0(gpImage->Width, gpImage->Height, 0, PixelFormat32bppPARGB, nullptr, &faded) !=
        Gdiplus::Ok)
      return;
    TImage owned(faded);
    Gdiplus::GpGraphics* g = nullptr;
    if (GdipGetImageGraphicsContext(faded, &g) != Gdiplus::Ok) return;
    const float w = float(gpImage->Width), h = float(gpImage->Height);
    GdipDrawImageRectRect(g, gpImage->Native(), 0, 0, w, h, 0, 0, w, h, Gdiplus::UnitPixel, attributes.get(), nullptr,
                          nullptr);
    // The graphics object is finished with before the bitmap it drew into becomes the texture.
    GdipDeleteGraphics(g);
    GdipCreateTexture(faded, Gdiplus::WrapModeTile, &texture);
  } else {
    GdipCreateTexture(gpImage->Native(), Gdiplus::WrapModeTile, &texture);
  }
  if (!texture) return;
  TBrush brush(texture);
  // Moves the tile grid so that a picture starts at rect.Left - origin.X. With Left 100, origin 30
  // and a width of 50, pictures begin at 70, 120 and 170, and the fill cuts off what lies left of
  // 100.
  GdipTranslateTextureTransform(texture, rect.Left - origin.X, rect.Top - origin.Y, Gdiplus::MatrixOrderPrepend);
  // Without repeats the area is one picture wide or high, all of it.
  float x = rect.Left, y = rect.Top, w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  // With the same numbers a single picture spans 70 to 120, so x stays 100 and w becomes 20. An
  // origin beyond the picture's width makes w negative, and the test before the fill then draws
  // nothing.
  if (!repeatX) {
    x = std::max(x, rect.Left - origin.X);
    w = std::min(rect.Right, rect.Left - origin.X + float(gpImage->Width)) - x;
  }
  if (!repeatY) {
    y = std::max(y, rect.Top - origin.Y);
    h = std::min(rect.Bottom, rect.Top - origin.Y + float(gpImage->Height)) - y;
  }
  if (w > 0 && h > 0) GdipFillRectangle(graphics_, texture, x, y, w, h);
}

// Draws part of a bitmap in one of two ways: by GDI straight to the device when the matrix neither
// flips nor rotates, otherwise by GDI+ through a bitmap laid over the same pixels. Bitmaps of
// other back-ends, empty sources and zero opacity draw nothing. ColorMatrix is not applied on
// either path.
void THtCanvasGP::DrawBitmap(THtBitmap& bitmap, const TRectF& dest, const TRect& source, float opacity) {
  auto* b = dynamic_cast<THtBitmapGP*>(&bitmap);
  if (!graphics_ || !b || !b->Bits || RectWidth(source) <= 0 || RectHeight(source) <= 0 || !(opacity > 0)) return;
  if (Matrix.Kind < THtCanvasState::kNegativeScale && b->DC) {
    // Neither flipped nor rotated: AlphaBlend to the device rectangle, inside
    // the graphics' clip, so that bitmaps drawn side by side meet exactly.
    const TRectF d = Matrix.TransformRect(dest);
    // The edges are rounded, not the width, so neighbours share a boundary: 10.4 to 20.6 becomes
    // 10 to 21, and a bitmap starting at 20.6 starts at 21.
    const int32_t l = int32_t(RoundEven(double(d.Left))), t = int32_t(RoundEven(double(d.Top)));
    const int32_t r = int32_t(RoundEven(double(d.Right))), bt = int32_t(RoundEven(double(d.Bottom)));
    if (r <= l || bt <= t) return;
    // GDI+ may still hold queued drawing. It has to reach the device context before GDI draws
    // there directly, or the order of the output would change.
    GdipFlush(graphics_, Gdiplus::FlushIntentionSync);
    // The clip set below must not outlast this call; RestoreDC takes it back.
    const int saved = SaveDC(DC);
    Gdiplus::GpRegion* clip = nullptr;
    if (GdipCreateRegion(&clip) == Gdiplus::Ok) {
      TRegion owned(clip);
      // An infinite region means that no clip is set. Starting from TRUE keeps the device
      // context's own clip when the query fails.
      BOOL infinite = TRUE;
      HRGN hrgn = nullptr;
      if (GdipGetClip(graphics_, clip) == Gdiplus::Ok && GdipIsInfiniteRegion(clip, graphics_, &infinite) == Gdiplus::Ok &&
          !infinite && GdipGetRegionHRgn(clip, graphics_, &hrgn) == Gdiplus::Ok && hrgn) {
        ExtSelectClipRgn(DC, hrgn, RGN_AND);
        // GDI selects a copy of the region, so the handle can be deleted at once.
        DeleteObject(hrgn);
      }
    }
    // Opacity above 1 is capped first, since the byte would otherwise wrap; 0.5 gives 128.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(RoundEven(std::min(double(opacity), 1.0) * 255)), AC_SRC_ALPHA};
    GdiAlphaBlend(DC, l, t, r - l, bt - t, b->DC, source.Left, source.Top, RectWidth(source), RectHeight(source), blend);
    RestoreDC(DC, saved);
    return;
  }
  // Otherwise a GDI+ bitmap over the pixels, image rows top first.
  const int32_t w = b->GetWidth(), h = b->GetHeight();
  // A negative stride lets GDI+ walk bottom-up memory from the top image row: for 10 x 4 pixels,
  // first lies 120 bytes in and the stride is -40, as in THtBitmapGP::Pixels.
  const int32_t stride = b->RowOrder < 0 ? w * 4 : -w * 4;
  BYTE* first = static_cast<BYTE*>(b->Bits) + (b->RowOrder < 0 ? 0 : size_t(w) * 4 * size_t(h - 1));
  Gdiplus::GpBitmap* over = nullptr;
  // GDI+ uses the given memory without copying it, so over must not outlive the bitmap's pixels.
  if (GdipCreateBitmapFromScan0(w, h, stride, PixelFormat32bppPARGB, first, &over) != Gdiplus::Ok) return;
  TImage owned(over);
  Gdiplus::ColorMatrix m{};
  for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
  m.m[3][3] = opacity;
  Gdiplus::GpImageAttributes* a = nullptr;
  GdipCreateImageAttributes(&a);
  TAttributes attributes(a);
  if (a) {
    GdipSetImageAttributesColorMatrix(a, Gdiplus::ColorAdjustTypeDefault, TRUE, &m, nullptr,
                                      Gdiplus::ColorMatrixFlagsDefault);
    GdipSetImageAttributesWrapMode(a, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  }
  // Unlike in DrawImage, only the matrix decides the sampling here; the sizes of dest and source
  // are not compared.
  GdipSetInterpolationMode(graphics_, Matrix.Kind >= THtCanvasState::kScale ? Gdiplus::InterpolationModeBilinear
                                                                             : Gdiplus::InterpolationModeNearestNeighbor);
  GdipDrawImageRectRect(graphics_, over, dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top,
                        float(source.Left), float(source.Top), float(RectWidth(source)), float(RectHeight(source)),
                        Gdiplus::UnitPixel, a, nullptr, nullptr);
  GdipSetInterpolationMode(graphics_, Gdiplus::InterpolationModeDefault);
}

// A form-control face drawn by the system into a bitmap cleared to
// transparent black; everything the face drew becomes opaque.
void THtCanvasGP::DrawFace(const TRectF& rect, UINT kind, UINT state, int grow, int mode) {
  if (!graphics_) return;
  // The margin is added on both sides: a box 13 wide with grow 1 needs a bitmap 15 wide.
  const int32_t w = int32_t(RoundEven(double(rect.Right - rect.Left))) + 2 * grow,
                h = int32_t(RoundEven(double(rect.Bottom - rect.Top))) + 2 * grow;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
  THtBitmapGP face(w, h, true);
  if (!face.DC) return;
  // The clearing matters for the alpha step below, which tells untouched pixels by their value 0.
  face.FillRect({0, 0, w, h}, 0);
  RECT box{grow, grow, w - grow, h - grow};
  // Right and bottom edges are exclusive, so without a margin the last column and row stay
  // transparent.
  if (grow == 0) box = {0, 0, w - 1, h - 1};
  DrawFrameControl(face.DC, &box, kind, state);
  // GDI does not maintain alpha when it draws the face, so opacity is set afterwards, before GDI+
  // reads the pixels as premultiplied.
  SetBitmapAlphaExceptColor(face.Pixels(), 255, 0);
  Gdiplus::GpBitmap* over = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, -w * 4, PixelFormat32bppPARGB,
                                static_cast<BYTE*>(face.Bits) + size_t(w) * 4 * size_t(h - 1), &over) != Gdiplus::Ok)
    return;
  // Declared after face, so it is destroyed first, while the pixels it refers to still exist.
  TImage owned(over);
  GdipSetInterpolationMode(graphics_, Gdiplus::InterpolationMode(mode));
  // Shifting by the margin puts the face itself on rect: with Left 20 and grow 1 the bitmap starts
  // at 19 and the face at 20.
  GdipDrawImageRect(graphics_, over, rect.Left - float(grow), rect.Top - float(grow), float(w), float(h));
  GdipSetInterpolationMode(graphics_, Gdiplus::InterpolationModeDefault);
}

// A checked button is shown pushed in. The unnamed parameters have no influence on the face.
void THtCanvasGP::DrawButtonFace(const TRectF& rect, int32_t, bool checked, bool, bool, bool disabled) {
  DrawFace(rect, DFC_BUTTON, DFCS_BUTTONPUSH | (checked ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0), 0,
           Gdiplus::InterpolationModeDefault);
}

// The margin of one pixel gives the smoothing filter transparent pixels to blend with around the
// box.
void THtCanvasGP::DrawCheckBox(const TRectF& rect, int32_t, bool checked, bool, bool, bool disabled) {
  DrawFace(rect, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0) | (disabled ? DFCS_INACTIVE : 0), 1,
           Gdiplus::InterpolationModeHighQuality);
}

void THtCanvasGP::DrawRadioButton(const TRectF& rect, int32_t, bool checked, bool, bool, bool disabled) {
  DrawFace(rect, DFC_BUTTON, DFCS_BUTTONRADIO | (checked ? DFCS_CHECKED : 0) | (disabled ? DFCS_INACTIVE : 0), 1,
           Gdiplus::InterpolationModeBilinear);
}

}  // namespace ht
