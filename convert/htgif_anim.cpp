/*
 * Loads a GIF and builds any of its frames as a full ARGB screen. Load resets the state, collects
 * the non-empty frames and checks the screen size. ComposeFrame then moves one shared canvas to
 * the wanted index: forward through DrawFrame, a short way back through UndoFrame and the journal,
 * further back by restarting from a snapshot or a blank screen. The canvas, the saved rectangle,
 * the journal and the composed index describe the same moment, so they have to change together.
 * ComposeFrameTo premultiplies the result into a caller's view.
 */
#include "convert/htgif_anim.h"

#include <algorithm>

namespace ht {

void THtGifAnimation::Load(const uint8_t* data, size_t size, const TGifLimits& limits) {
  LoadError.clear();
  frames_.clear();
  info_.clear();
  canvas_.clear();
  saved_.clear();
  snapshots_.clear();
  journal_.clear();
  journalFirst_ = 0;
  composed_ = -1;
  sinceSnapshot_ = work_ = 0;
  width_ = height_ = 0;
  image_.Limits = limits;
  auto collect = [&] {
    for (auto& f : image_.Frames)
      if (!f->IsEmpty()) frames_.push_back(f.get());
  };
  try {
    image_.LoadFromBytes(data, size);
  } catch (const EHtException& e) {
    // This first pass only tests whether a frame survived the failure. The list is emptied again
    // below because the common path collects once more, and frames would otherwise be listed
    // twice.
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
  snapshotSpacing_ = std::max<int64_t>(area * kSnapshotSpacing, 1);
}

// Taking the minimum first keeps the lower bound of each clamp from passing the upper one. On a
// screen 100 wide, a frame at 90 with width 20 gives 90 to 100, and one at 120 gives 100 to 100,
// which is empty.
THtGifAnimation::TArea THtGifAnimation::AreaOf(int32_t index) const {
  const TGifFrameInfo& info = info_[size_t(index)];
  TArea a;
  a.Left = std::min(info.Left, width_);
  a.Top = std::min(info.Top, height_);
  a.Right = std::clamp(info.Left + info.Width, a.Left, width_);
  a.Bottom = std::clamp(info.Top + info.Height, a.Top, height_);
  return a;
}

// Both pointers address the area's top left pixel, and strides count pixels: the screen width for
// the canvas, the area's own width for a packed copy.
void THtGifAnimation::CopyArea(const TArea& area, const uint32_t* from, size_t fromStride, uint32_t* to,
                               size_t toStride) {
  const size_t n = size_t(area.Right - area.Left);
  for (int32_t y = area.Top; y < area.Bottom; ++y, from += fromStride, to += toStride) std::copy_n(from, n, to);
  work_ += area.Pixels();
}

void THtGifAnimation::DrawFrame(int32_t index) {
  const size_t w = size_t(width_);
  auto at = [&](const TArea& a) { return canvas_.data() + size_t(a.Top) * w + size_t(a.Left); };
  auto keep = [&](const TArea& a, std::vector<uint32_t>& into) {
    into.resize(size_t(a.Pixels()));
    CopyArea(a, at(a), w, into.data(), size_t(a.Right - a.Left));
  };
  TUndo undo;
  if (index > 0) {
    const TGifFrameInfo& prev = info_[size_t(index - 1)];
    const TArea a = AreaOf(index - 1);
    if (prev.Disposal == TGifDisposal::gdBackground) {
      // The copy has to be taken before the fill, as UndoFrame needs the pixels the disposal
      // removes.
      keep(a, undo.Disposed);
      for (int32_t y = a.Top; y < a.Bottom; ++y)
        std::fill(canvas_.begin() + ptrdiff_t(size_t(y) * w + size_t(a.Left)),
                  canvas_.begin() + ptrdiff_t(size_t(y) * w + size_t(a.Right)), 0u);
      work_ += a.Pixels();
    } else if (prev.Disposal == TGifDisposal::gdPrevious && saved_.size() == size_t(a.Pixels())) {
      keep(a, undo.Disposed);
      CopyArea(a, saved_.data(), size_t(a.Right - a.Left), at(a), w);
    }
  }
  const TGifFrameInfo& info = info_[size_t(index)];
  const TArea area = AreaOf(index);
  // Taken after the previous frame's disposal and before drawing, so it holds just what this frame
  // covers. The same pixels serve as the saved rectangle when this frame restores them later.
  keep(area, undo.Drawn);
  if (info.Disposal == TGifDisposal::gdPrevious)
    saved_ = undo.Drawn;
  else
    saved_.clear();
  journal_.push_back(std::move(undo));

  THtGIFFrame& frame = *frames_[size_t(index)];
  uint32_t colors[256];
  const TGIFPalette& table = frame.ActiveColorMap().Colors;
  for (size_t i = 0; i < 256; ++i)
    colors[i] = i < table.size() ? 0xFF000000u | uint32_t(table[i].R) << 16 | uint32_t(table[i].G) << 8 | table[i].B
                                 : 0xFF000000u;
  const int32_t transparent = info.TransparentIndex;
  const int32_t n = area.Right - area.Left;
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    // Source rows keep the unclipped frame width as their stride. Starting at column 0 is right
    // because clipping moves the left edge only when the area is empty.
    const uint8_t* src = frame.Pixels.data() + size_t(y - info.Top) * size_t(info.Width);
    uint32_t* dst = canvas_.data() + size_t(y) * w + size_t(area.Left);
    if (transparent < 0) {
      for (int32_t x = 0; x < n; ++x) dst[x] = colors[src[x]];
    } else {
      for (int32_t x = 0; x < n; ++x)
        if (src[x] != transparent) dst[x] = colors[src[x]];
    }
  }
  work_ += area.Pixels();
}

// Reverses DrawFrame in the opposite order: first the pixels under the frame, then those its
// predecessor's disposal changed. The two rectangles may overlap, so swapping the steps would
// leave wrong pixels. The last journal record must belong to the composed frame.
void THtGifAnimation::UndoFrame() {
  const size_t w = size_t(width_);
  const TUndo& undo = journal_.back();
  const TArea area = AreaOf(composed_);
  CopyArea(area, undo.Drawn.data(), size_t(area.Right - area.Left),
           canvas_.data() + size_t(area.Top) * w + size_t(area.Left), w);
  if (!undo.Disposed.empty()) {
    const TArea a = AreaOf(composed_ - 1);
    CopyArea(a, undo.Disposed.data(), size_t(a.Right - a.Left), canvas_.data() + size_t(a.Top) * w + size_t(a.Left),
             w);
  }
  journal_.pop_back();
  --composed_;
  // What the frame now on top restores, kept in its own record.
  saved_.clear();
  if (composed_ >= 0 && info_[size_t(composed_)].Disposal == TGifDisposal::gdPrevious && !journal_.empty())
    saved_ = journal_.back().Drawn;
}

const std::vector<uint32_t>& THtGifAnimation::ComposeFrame(int32_t index) {
  index = std::clamp(index, 0, FrameCount() - 1);
  if (index == composed_) return canvas_;
  const size_t screen = size_t(width_) * size_t(height_);
  // Back to a frame whose record the journal still holds: undo the frames
  // after it.
  if (index < composed_ && index >= journalFirst_ && !canvas_.empty()) {
    while (composed_ > index) UndoFrame();
    // The journal still holds this frame's own record, which UndoFrame needs to rebuild the saved
    // rectangle. With the journal starting at 4 and frame 7 composed, asking for 5 undoes 7 and 6.
    return canvas_;
  }
  if (index < composed_ || canvas_.empty()) {
    // Start again from the newest snapshot at or before Index.
    const TSnapshot* from = nullptr;
    // Snapshots are stored in rising index order, so the last match is the nearest: with 3, 7 and
    // 12 kept, frame 9 starts from 7.
    for (const TSnapshot& s : snapshots_)
      if (s.Index <= index) from = &s;
    if (from) {
      canvas_ = from->Canvas;
      saved_ = from->Saved;
      composed_ = from->Index;
    } else {
      canvas_.assign(screen, 0);
      saved_.clear();
      composed_ = -1;
    }
    work_ += int64_t(screen);
    sinceSnapshot_ = 0;
    journal_.clear();
    journalFirst_ = composed_ + 1;
  }
  while (composed_ < index) {
    DrawFrame(++composed_);
    // Replayed frames that snapshots already cover are not counted and add no new snapshot.
    if (!snapshots_.empty() && composed_ <= snapshots_.back().Index) {
      // Past a snapshot the journal starts again from it.
      if (std::any_of(snapshots_.begin(), snapshots_.end(), [&](const TSnapshot& s) { return s.Index == composed_; })) {
        journal_.clear();
        journalFirst_ = composed_ + 1;
      }
      continue;
    }
    sinceSnapshot_ += AreaOf(composed_).Pixels();
    // With full-screen frames the spacing of two screens is reached at frames 1, 3, 5 and so on.
    // The final frame gets none, as no later frame could start from it.
    if (sinceSnapshot_ >= snapshotSpacing_ && composed_ < FrameCount() - 1) {
      snapshots_.push_back(TSnapshot{composed_, canvas_, saved_});
      work_ += int64_t(screen);
      sinceSnapshot_ = 0;
      journal_.clear();
      journalFirst_ = composed_ + 1;
    }
  }
  return canvas_;
}

void THtGifAnimation::ComposeFrameTo(int32_t index, const THtPixels32& target) {
  if (target.Empty() || frames_.empty()) return;
  const std::vector<uint32_t>& px = ComposeFrame(index);
  // Target pixels beyond the GIF screen are left untouched.
  const int32_t w = std::min(width_, target.Width), h = std::min(height_, target.Height);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* src = px.data() + size_t(y) * size_t(width_);
    uint32_t* dst = target.Row(y);
    for (int32_t x = 0; x < w; ++x) dst[x] = PremultiplyARGB(src[x]);
  }
}

}  // namespace ht
