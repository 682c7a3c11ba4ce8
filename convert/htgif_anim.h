// Animated GIFs as a document shows them: the frames of a loaded image with
// their delays and disposal methods, the loop count, and each frame composed
// onto the logical screen in 32-bit ARGB (not premultiplied).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "canvas/htcanvas_bitmap32.h"
#include "convert/htgif.h"

namespace ht {

// What happens to a frame's area before the next frame is drawn.
#define HT_GIF_DISPOSAL(X) X(gdDefault) X(gdKeep) X(gdBackground) X(gdPrevious)
HT_DEFINE_ENUM(TGifDisposal, uint8_t, HT_GIF_DISPOSAL)

struct TGifFrameInfo {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  // As stored, in hundredths of a second (players usually treat 0 and 1 as 10).
  int32_t DelayCs = 0;
  // gdDefault (no method given) and unknown methods (4-7) leave the frame
  // in place.
  TGifDisposal Disposal = TGifDisposal::gdDefault;
  int32_t TransparentIndex = -1;  // -1 when opaque
  bool Interlaced = false;
};

class THtGifAnimation {
 public:
  // Reads a GIF under Limits. A failure after the first frame ends the
  // animation there (LoadError tells why); without any frame the failure
  // raises EHtGIFException. A logical screen beyond the limits (or larger
  // than the decoded pixels and Limits.MaxFillPixels together) raises
  // "GIF image too large to decode".
  void Load(const uint8_t* data, size_t size, const TGifLimits& limits = {});

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // 0 = endlessly, else the number of plays.
  int32_t LoopCount() const { return image_.GetLoopCount(); }
  int32_t FrameCount() const { return int32_t(frames_.size()); }
  const TGifFrameInfo& Info(int32_t index) const { return info_[size_t(index)]; }
  // Frame Index composed over the frames before it, disposal applied:
  // Width x Height ARGB values, rows top to bottom. Pixels no frame covers
  // are transparent (0), and so are areas disposed to the background.
  // Colour indexes beyond the frame's table draw opaque black. Valid until
  // the next call.
  const std::vector<uint32_t>& ComposeFrame(int32_t index);
  // ComposeFrame(Index) premultiplied into a canvas pixel view, clipped to
  // both sizes.
  void ComposeFrameTo(int32_t index, const THtPixels32& target);

  const THtGifImage& Image() const { return image_; }
  std::string LoadError;

 private:
  void DrawFrame(int32_t index);

  THtGifImage image_;
  std::vector<THtGIFFrame*> frames_;
  std::vector<TGifFrameInfo> info_;
  int32_t width_ = 0, height_ = 0;
  std::vector<uint32_t> canvas_, saved_;
  int32_t composed_ = -1;
};

}  // namespace ht
