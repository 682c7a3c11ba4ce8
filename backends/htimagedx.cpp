/*
 * Decodes raster images through WIC and plays their animations on a Direct2D target. Loading
 * copies the file bytes, opens a decoder over that copy and keeps the first frame as Source;
 * images with several frames also get a record of area, delay and disposal per frame. Advancing or
 * selecting a frame just changes CurrentFrame. The pixels follow in PrepareFrame, which brings the
 * Composed picture up to that frame and uploads it as Bitmap. ComposedFrame tells which frame
 * Composed shows, with -1 for none, so code that replaces the content has to reset it.
 */
#include "backends/htimagedx.h"

#include <algorithm>
#include <string>

#include "backends/htdirect2d.h"

namespace ht {

const THtImageClass THtImageDX::ClassRef{"THtImageDX", &THtImage::ClassRef, &HtFactory<THtImage, THtImageDX>};

// The code appears in the message as a signed decimal: 0x80004005 reads -2147467259.
void CheckImageResult(HRESULT hr) {
  if (FAILED(hr)) throw EHtException("Invalid image. Error " + std::to_string(int32_t(hr)));
}

namespace {

// A 16-bit or 8-bit metadata value by name; Fallback when the query fails.
int32_t QueryNumber(IWICMetadataQueryReader* reader, const wchar_t* name, int32_t fallback) {
  PROPVARIANT v;
  // Initialised up front because PropVariantClear runs on the failure path as well.
  PropVariantInit(&v);
  int32_t result = fallback;
  if (SUCCEEDED(reader->GetMetadataByName(name, &v))) {
    switch (v.vt) {
      case VT_UI1: result = v.bVal; break;
      case VT_UI2: result = v.uiVal; break;
      case VT_UI4: result = int32_t(v.ulVal); break;
      case VT_BOOL: result = v.boolVal ? 1 : 0; break;
      // A value of another type leaves the fallback in place.
      default: break;
    }
  }
  PropVariantClear(&v);
  return result;
}

// The source as premultiplied BGRA rows of Width x 4 bytes.
std::vector<uint32_t> CopyPremultiplied(IWICBitmapSource* source, UINT& w, UINT& h) {
  // The fixed output format is what the blending in ComposeUpTo and the upload in PrepareFrame
  // rely on. w and h are set from the source, and failures raise.
  IWICImagingFactory* wic = GetD2DHelper().GetWICFactory();
  TComPtr<IWICFormatConverter> converter;
  HtOleCheck(wic->CreateFormatConverter(converter.Put()));
  HtOleCheck(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeMedianCut));
  CheckImageResult(converter->GetSize(&w, &h));
  // Widened before multiplying, so that the pixel count can't wrap in 32 bits.
  std::vector<uint32_t> px(size_t(w) * h);
  if (!px.empty())
    CheckImageResult(converter->CopyPixels(nullptr, w * 4, UINT(px.size() * 4), reinterpret_cast<BYTE*>(px.data())));
  return px;
}

}  // namespace

THtImageDX::~THtImageDX() = default;

// The old state is dropped first and Loaded is set last, so an early return or an exception leaves
// the image not loaded. Data WIC can't open ends quietly, while errors after that point raise.
void THtImageDX::LoadFromBytes(std::span<const uint8_t> data, bool option) {
  THtImage::LoadFromBytes(data, option);
  Loaded = Decoded = false;
  Source.Reset();
  Bitmap.Reset();
  // The decoder and its adapter are released before SourceStream is replaced, because they read
  // from that stream's memory.
  Decoder.Reset();
  SourceAdapter.Reset();
  Frames.clear();
  Composed.clear();
  ComposedFrame = -1;
  CurrentFrame = 0;
  Elapsed = 0;
  FrameCount = 1;
  LoopCount = 0;
  SourceStream = std::make_unique<TMemoryStream>();
  // The bytes are copied, so the caller's buffer need not outlive the call.
  SourceStream->Write(data.data(), int64_t(data.size()));
  // For SVG and empty data the stored bytes are the whole result, and Loaded stays false.
  if (ImageType == THtImageType::itSVG || data.empty()) return;

  IWICImagingFactory* wic = GetD2DHelper().GetWICFactory();
  // The adapter reads the stream's memory in place; the stream outlives it.
  if (FAILED(wic->CreateStream(SourceAdapter.Put())) ||
      FAILED(SourceAdapter->InitializeFromMemory(static_cast<BYTE*>(SourceStream->Memory()), DWORD(data.size()))) ||
      FAILED(wic->CreateDecoderFromStream(SourceAdapter.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                          Decoder.Put()))) {
    Decoder.Reset();
    SourceAdapter.Reset();
    return;
  }
  // Without a reader LoopCount stays 0, which AdvanceFrame takes as endless play.
  if (ImageType == THtImageType::itGIF && GifLoopCountReader) {
    // The play count comes from the GIF codec, which reads the whole file:
    // its errors ("Unknown extension type", a damaged picture) end loading.
    LoopCount = GifLoopCountReader(data);
  }

  GUID container{};
  CheckImageResult(Decoder->GetContainerFormat(&container));
  UINT count = 0;
  CheckImageResult(Decoder->GetFrameCount(&count));
  TComPtr<IWICBitmapFrameDecode> frame;
  CheckImageResult(Decoder->GetFrame(0, frame.Put()));
  UINT w = 0, h = 0;
  frame->GetSize(&w, &h);
  // The area is computed in 64 bits, since two sides within the limit could still overflow a
  // 32-bit product.
  if (w == 0 || h == 0 || w > UINT(kMaxDecodedSide) || h > UINT(kMaxDecodedSide) ||
      int64_t(w) * h > kMaxDecodedPixels)
    return;  // refused: not decoded, not loaded
  // The logical screen of an animation may be larger than its first frame.
  if (count > 1 && container == GUID_ContainerFormatGif) {
    TComPtr<IWICMetadataQueryReader> global;
    if (SUCCEEDED(Decoder->GetMetadataQueryReader(global.Put()))) {
      const int32_t sw = QueryNumber(global.Get(), L"/logscrdesc/Width", 0);
      const int32_t sh = QueryNumber(global.Get(), L"/logscrdesc/Height", 0);
      // The screen size has to pass the same limits as a frame. Otherwise the first frame's size
      // is kept.
      if (sw > 0 && sh > 0 && sw <= kMaxDecodedSide && sh <= kMaxDecodedSide && int64_t(sw) * sh <= kMaxDecodedPixels) {
        w = UINT(sw);
        h = UINT(sh);
      }
    }
  }
  TComPtr<IWICBitmap> bitmap;
  // Source holds the first frame at its own size, even when w and h were raised to the logical
  // screen. Pictures narrower than 2000 px are decoded right here.
  CheckImageResult(wic->CreateBitmapFromSource(frame.Get(), w < 2000 ? WICBitmapCacheOnLoad : WICBitmapNoCache,
                                               bitmap.Put()));
  Source = bitmap;
  Width = int32_t(w);
  Height = int32_t(h);
  FrameCount = int32_t(std::max<UINT>(count, 1));
  if (FrameCount > 1) {
    ReadFrameRecords();
    FrameDelay = Frames[0].Delay;
  } else {
    FrameDelay = 10;
  }
  Loaded = Decoded = true;
  ComposedFrame = -1;
}

// Needs the decoder and FrameCount. Records are stored by decoder frame number, which is how
// ComposeUpTo finds them.
void THtImageDX::ReadFrameRecords() {
  Frames.assign(size_t(FrameCount), {});
  for (int32_t k = 0; k < FrameCount; ++k) {
    TComPtr<IWICBitmapFrameDecode> frame;
    CheckImageResult(Decoder->GetFrame(UINT(k), frame.Put()));
    UINT fw = 0, fh = 0;
    frame->GetSize(&fw, &fh);
    THtDXFrame& f = Frames[size_t(k)];
    TComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(reader.Put()))) {
      // Frames of other containers (multi-page TIFF) cover the picture.
      f = {0, 0, int32_t(fw), int32_t(fh), 10, 0, 1};
      continue;
    }
    f.Left = QueryNumber(reader.Get(), L"/imgdesc/Left", 0);
    f.Top = QueryNumber(reader.Get(), L"/imgdesc/Top", 0);
    // Right and Bottom are exclusive: Left 10 and width 50 give 60. The decoded size stands in
    // when the metadata has no size.
    f.Right = f.Left + QueryNumber(reader.Get(), L"/imgdesc/Width", int32_t(fw));
    f.Bottom = f.Top + QueryNumber(reader.Get(), L"/imgdesc/Height", int32_t(fh));
    // GIF delays are in hundredths of a second, so 5 becomes 50 ms. A missing delay gives 10 ms.
    f.Delay = QueryNumber(reader.Get(), L"/grctlext/Delay", 1) * 10;
    f.Disposal = QueryNumber(reader.Get(), L"/grctlext/Disposal", 0);
    f.Transparent = QueryNumber(reader.Get(), L"/grctlext/TransparencyFlag", 1) != 0;
  }
}

// Returns true when the frame to show has changed. At most one frame is passed per call and
// surplus time is dropped: 250 ms against a delay of 100 moves one frame on, not two.
bool THtImageDX::AdvanceFrame(uint32_t elapsedMs) {
  if (FrameCount <= 1 || CurrentFrame >= FrameCount) return false;
  // Added in 64 bits and capped, so a long pause can't turn the sum negative.
  Elapsed = int32_t(std::min<int64_t>(int64_t(Elapsed) + elapsedMs, INT32_MAX));
  const int32_t delay = size_t(CurrentFrame) < Frames.size() ? Frames[size_t(CurrentFrame)].Delay : FrameDelay;
  if (delay > Elapsed) return false;
  Elapsed = 0;
  if (++CurrentFrame < FrameCount) return true;
  if (LoopCount == 0) {
    CurrentFrame = 0;
    return true;
  }
  // LoopCount is used up while playing: 2 means two passes in total. At the end CurrentFrame stays
  // equal to FrameCount, which makes later calls return false at once, and PrepareFrame clamps it
  // to the last frame.
  if (--LoopCount == 0) return false;  // the last frame stays
  CurrentFrame = 0;
  return true;
}

// Out-of-range numbers go to the nearest frame, and the chosen frame gets its full delay again.
void THtImageDX::SelectFrame(int32_t frame) {
  CurrentFrame = std::clamp(frame, 0, std::max(FrameCount - 1, 0));
  Elapsed = 0;
}

// Moves the decoder together with the adapter and stream it reads from, which leaves the other
// image without them. Playback starts again at frame 0. When other is of another class, just the
// base part is taken.
void THtImageDX::TakeContent(THtImage& other) {
  THtImage::TakeContent(other);
  auto* o = dynamic_cast<THtImageDX*>(&other);
  if (!o) return;
  Source = std::move(o->Source);
  // The old bitmap shows the former content, so PrepareFrame has to upload a new one.
  Bitmap.Reset();
  FrameDelay = o->FrameDelay;
  LoopCount = o->LoopCount;
  ComposedFrame = -1;
  CurrentFrame = 0;
  Decoder = std::move(o->Decoder);
  SourceAdapter = std::move(o->SourceAdapter);
  Elapsed = 0;
  SourceStream = std::move(o->SourceStream);
  Frames = std::move(o->Frames);
  Composed.clear();
}

// Animation frames may be patches over what came before, so they are drawn in sequence. With frame
// 3 composed, target 5 draws 4 and 5, while target 1 clears the picture and draws 0 and 1. Going
// backwards therefore costs a replay from the start.
void THtImageDX::ComposeUpTo(int32_t target) {
  const size_t w = size_t(Width), h = size_t(Height);
  int32_t k = ComposedFrame + 1;
  if (ComposedFrame < 0 || target < ComposedFrame || Composed.size() != w * h) {
    Composed.assign(w * h, 0);  // the first frame starts from a transparent picture
    k = 0;
  }
  for (; k <= target; ++k) {
    // What the previous frame leaves behind: disposal 2 gives its area back
    // to the (transparent) background before the next frame is drawn.
    if (k > 0) {
      // The rectangle comes from file metadata and may reach outside the picture, so the loops
      // clip it.
      const THtDXFrame& prev = Frames[size_t(k - 1)];
      if (prev.Disposal == 2)
        for (int32_t y = std::max(prev.Top, 0); y < std::min(prev.Bottom, Height); ++y)
          for (int32_t x = std::max(prev.Left, 0); x < std::min(prev.Right, Width); ++x)
            Composed[size_t(y) * w + size_t(x)] = 0;
    }
    TComPtr<IWICBitmapFrameDecode> frame;
    CheckImageResult(Decoder->GetFrame(UINT(k), frame.Put()));
    UINT fw = 0, fh = 0;
    const std::vector<uint32_t> px = CopyPremultiplied(frame.Get(), fw, fh);
    const THtDXFrame& f = Frames[size_t(k)];
    for (UINT y = 0; y < fh; ++y) {
      // Offsets are added in 64 bits and pixels outside the picture are skipped, so a frame may
      // lie partly or wholly outside.
      const int64_t dy = int64_t(f.Top) + y;
      if (dy < 0 || dy >= Height) continue;
      for (UINT x = 0; x < fw; ++x) {
        const int64_t dx = int64_t(f.Left) + x;
        if (dx < 0 || dx >= Width) continue;
        const uint32_t s = px[size_t(y) * fw + x];
        uint32_t& d = Composed[size_t(dy) * w + size_t(dx)];
        const uint32_t a = s >> 24;
        if (a == 255) {
          d = s;
        } else if (a != 0) {  // premultiplied source-over
          uint32_t r = 0;
          for (int shift = 0; shift < 32; shift += 8) {
            // The 127 rounds the division to nearest. With source 100, alpha 128 and old value 200
            // the channel becomes 100 + (200 * 127 + 127) / 255 = 200. The cap at 255 keeps a
            // channel from spilling into its neighbour, and the alpha byte goes through the same
            // formula.
            const uint32_t c = ((s >> shift) & 0xFF) + (((d >> shift) & 0xFF) * (255 - a) + 127) / 255;
            r |= std::min<uint32_t>(c, 255) << shift;
          }
          d = r;
        }
      }
    }
    ++Compositions;
  }
  ComposedFrame = target;
}

// The stamp stands for the target the bitmap was made with. A new stamp uploads the composed
// pixels again without decoding, and an unchanged frame with the same stamp costs nothing.
void THtImageDX::PrepareFrame(ID2D1RenderTarget* target, uint64_t stamp) {
  // Single-frame images have no frame records and leave here, so their Bitmap is not made by this
  // method.
  if (!Loaded || !Decoder || Frames.empty()) return;
  const int32_t frame = std::clamp(CurrentFrame, 0, FrameCount - 1);
  const bool changed = frame != ComposedFrame;
  if (changed) ComposeUpTo(frame);
  if (!changed && Bitmap && BitmapStamp == stamp) return;
  const D2D1_BITMAP_PROPERTIES props{D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_PREMULTIPLIED), kHtD2DDpi, kHtD2DDpi};
  // Rows are Width * 4 bytes with no padding, matching the layout of Composed. The pixels are
  // copied into the bitmap, so Composed may change afterwards.
  HtOleCheck(target->CreateBitmap(D2DSizeU(UINT32(Width), UINT32(Height)), Composed.data(), UINT32(Width) * 4, &props,
                                  Bitmap.Put()));
  BitmapStamp = stamp;
}

}  // namespace ht
