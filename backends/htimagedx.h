// THtImageDX: the image class of the Direct2D back-end. Encoded bytes are
// decoded with the Windows Imaging Component into a bitmap source, which the
// canvas turns into a Direct2D bitmap; multi-frame pictures (animated GIFs
// above all) keep their decoder and frame records, advance on the document's
// animation tick by each frame's own delay, and compose the frame to show
// into a persistent bitmap.
#pragma once

#include "backends/htwindows.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "backends/htcomptr.h"
#include "base/htutils_stream.h"
#include "canvas/htcanvas_images.h"

namespace ht {

// One frame of a multi-frame picture: where it sits, how long it shows and
// what happens to its area afterwards (the GIF disposal method).
struct THtDXFrame {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Delay = 0;  // milliseconds
  int32_t Disposal = 0;
  uint8_t Transparent = 0;
};

class THtImageDX : public THtImage {
 public:
  static const THtImageClass ClassRef;
  const THtImageClass& ClassType() const override { return ClassRef; }

  // Reads a GIF file's play count with the GIF codec (THtGifImage), which
  // stands above the back-ends: a host that links the codec sets it, and
  // what it raises ends loading. Unset, a GIF's LoopCount stays 0.
  using TGifLoopCountReader = int32_t (*)(std::span<const uint8_t> Data);
  static inline TGifLoopCountReader GifLoopCountReader = nullptr;

  THtImageDX() = default;
  ~THtImageDX() override;

  TStream* GetSourceStream() override { return SourceStream.get(); }
  // Decodes PNG, JPEG, GIF (with frames, delays and the loop count), BMP,
  // TIFF and ICO through the imaging component. SVG or other XML is only
  // kept as the source stream. Bytes no decoder accepts leave the image not
  // loaded; a decoder that fails on the frames raises "Invalid image. Error
  // <HRESULT>"; GIF block errors raise EHtException.
  void LoadFromBytes(std::span<const uint8_t> data, bool option) override;
  // Adds the elapsed time; moves to the next frame once the current frame's
  // delay has passed. True when the frame to show changed.
  bool AdvanceFrame(uint32_t elapsedMs) override;
  void SelectFrame(int32_t frame) override;
  void TakeContent(THtImage& other) override;
  // Composes CurrentFrame and leaves it in Bitmap, made for Target under
  // the canvas's binding Stamp. Frames compose in order over the previous
  // composition, each frame's disposal applied after it; going back (a new
  // loop) starts again from a transparent picture.
  void PrepareFrame(ID2D1RenderTarget* target, uint64_t stamp);

  TComPtr<IWICBitmapSource> Source;
  TComPtr<ID2D1Bitmap> Bitmap;
  int32_t FrameDelay = 10;
  int32_t LoopCount = 0;  // remaining plays; 0 endless
  int32_t ComposedFrame = -1;
  int32_t CurrentFrame = 0;
  TComPtr<IWICBitmapDecoder> Decoder;
  TComPtr<IWICStream> SourceAdapter;
  int32_t Elapsed = 0;
  std::unique_ptr<TMemoryStream> SourceStream;
  std::vector<THtDXFrame> Frames;
  uint64_t BitmapStamp = 0;
  std::vector<uint32_t> Composed;  // premultiplied BGRA, Width x Height: the composition
  int32_t Compositions = 0;        // frames composed so far (tests)

 private:
  void ReadFrameRecords();
  void ComposeUpTo(int32_t frame);
};

// Raises EHtException "Invalid image. Error <hr>" for a failing HRESULT.
void CheckImageResult(HRESULT hr);

}  // namespace ht
