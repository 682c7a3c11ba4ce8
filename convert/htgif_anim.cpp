#include "convert/htgif_anim.h"

#include <algorithm>

namespace ht {

void THtGifAnimation::Load(const uint8_t* data, size_t size, const TGifLimits& limits) {
  LoadError.clear();
  frames_.clear();
  info_.clear();
  canvas_.clear();
  saved_.clear();
  composed_ = -1;
  width_ = height_ = 0;
  image_.Limits = limits;
  auto collect = [&] {
    for (auto& f : image_.Frames)
      if (!f->IsEmpty()) frames_.push_back(f.get());
  };
  try {
    image_.LoadFromBytes(data, size);
  } catch (const EHtException& e) {
    collect();
    if (frames_.empty()) throw;
    LoadError = e.what();
    frames_.clear();
  }
  collect();
  if (frames_.empty()) HtRaise<EHtGIFException>(gifmsg::sinvaliddata);
  width_ = image_.ScreenWidth();
  height_ = image_.ScreenHeight();
  // The screen is what the frames cover plus at most the fill budget, so a
  // small file cannot claim a huge screen either.
  const int64_t area = int64_t(width_) * height_;
  if (width_ > limits.MaxSide || height_ > limits.MaxSide || area > limits.MaxFramePixels ||
      area > image_.DecodedPixels + limits.MaxFillPixels)
    HtRaise<EHtGIFException>(gifmsg::simagetoolarge);
  for (THtGIFFrame* f : frames_) {
    TGifFrameInfo info;
    info.Left = f->Left();
    info.Top = f->Top();
    info.Width = f->Width();
    info.Height = f->Height();
    info.DelayCs = f->Delay();
    const int32_t d = f->Disposal();
    info.Disposal = d <= 3 ? TGifDisposal(d) : TGifDisposal::gdDefault;
    info.TransparentIndex = f->TransparentIndex();
    info.Interlaced = f->IsInterlaced();
    info_.push_back(info);
  }
}

void THtGifAnimation::DrawFrame(int32_t index) {
  const size_t w = size_t(width_);
  if (index > 0) {
    const TGifFrameInfo& prev = info_[size_t(index - 1)];
    if (prev.Disposal == TGifDisposal::gdBackground) {
      const int32_t x1 = std::min(prev.Left + prev.Width, width_), y1 = std::min(prev.Top + prev.Height, height_);
      for (int32_t y = prev.Top; y < y1; ++y)
        for (int32_t x = prev.Left; x < x1; ++x) canvas_[size_t(y) * w + size_t(x)] = 0;
    } else if (prev.Disposal == TGifDisposal::gdPrevious && !saved_.empty()) {
      canvas_ = saved_;
    }
  }
  const TGifFrameInfo& info = info_[size_t(index)];
  if (info.Disposal == TGifDisposal::gdPrevious) saved_ = canvas_;

  THtGIFFrame& frame = *frames_[size_t(index)];
  uint32_t colors[256];
  const TGIFPalette& table = frame.ActiveColorMap().Colors;
  for (size_t i = 0; i < 256; ++i)
    colors[i] = i < table.size() ? 0xFF000000u | uint32_t(table[i].R) << 16 | uint32_t(table[i].G) << 8 | table[i].B
                                 : 0xFF000000u;
  const int32_t transparent = info.TransparentIndex;
  const int32_t x1 = std::min(info.Left + info.Width, width_), y1 = std::min(info.Top + info.Height, height_);
  for (int32_t y = info.Top; y < y1; ++y) {
    const uint8_t* src = frame.Pixels.data() + size_t(y - info.Top) * size_t(info.Width);
    uint32_t* dst = canvas_.data() + size_t(y) * w + size_t(info.Left);
    const int32_t n = x1 - info.Left;
    if (transparent < 0) {
      for (int32_t x = 0; x < n; ++x) dst[x] = colors[src[x]];
    } else {
      for (int32_t x = 0; x < n; ++x)
        if (src[x] != transparent) dst[x] = colors[src[x]];
    }
  }
}

const std::vector<uint32_t>& THtGifAnimation::ComposeFrame(int32_t index) {
  index = std::clamp(index, 0, FrameCount() - 1);
  if (index == composed_) return canvas_;
  if (index < composed_ || canvas_.empty()) {
    canvas_.assign(size_t(width_) * size_t(height_), 0);
    saved_.clear();
    composed_ = -1;
  }
  while (composed_ < index) DrawFrame(++composed_);
  return canvas_;
}

void THtGifAnimation::ComposeFrameTo(int32_t index, const THtPixels32& target) {
  if (target.Empty() || frames_.empty()) return;
  const std::vector<uint32_t>& px = ComposeFrame(index);
  const int32_t w = std::min(width_, target.Width), h = std::min(height_, target.Height);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* src = px.data() + size_t(y) * size_t(width_);
    uint32_t* dst = target.Row(y);
    for (int32_t x = 0; x < w; ++x) dst[x] = PremultiplyARGB(src[x]);
  }
}

}  // namespace ht
