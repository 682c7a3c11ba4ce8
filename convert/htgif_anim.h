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
  // The work is bounded like the decoded pixels: a "restore to previous"
  // frame saves and restores only its own rectangle, so composing costs the
  // screen once plus a few steps per decoded pixel; going back to an
  // earlier frame undoes the frames after it, or starts from the nearest
  // kept snapshot of the screen, not from the first frame.
  const std::vector<uint32_t>& ComposeFrame(int32_t index);
  // ComposeFrame(Index) premultiplied into a canvas pixel view, clipped to
  // both sizes.
  void ComposeFrameTo(int32_t index, const THtPixels32& target);

  const THtGifImage& Image() const { return image_; }
  std::string LoadError;
  // Pixels composition has cleared, drawn, saved, restored or copied since
  // Load: the measure of its work.
  int64_t ComposedPixels() const { return work_; }

 private:
  // A frame's rectangle clipped to the screen (empty when off it).
  struct TArea {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int64_t Pixels() const { return int64_t(Right - Left) * (Bottom - Top); }
  };
  // The screen after a frame, with what the frame's disposal restores.
  struct TSnapshot {
    int32_t Index = -1;
    std::vector<uint32_t> Canvas, Saved;
  };
  // A snapshot is kept after every this many screens of drawn pixels:
  // snapshots take at most the memory of the decoded frames (4 bytes a
  // screen pixel against 1 a frame pixel), the journal of the frames since
  // the last snapshot at most twice this many screens, and going back
  // undoes frames of the journal or costs at most a copy of the screen and
  // this many screens of drawing.
  static constexpr int64_t kSnapshotSpacing = 2;
  // How to take a frame back off the screen: its rectangle as it was
  // before the frame was drawn, and the rectangle of the frame before as it
  // was before its disposal (empty when the disposal changed nothing).
  struct TUndo {
    std::vector<uint32_t> Drawn, Disposed;
  };

  TArea AreaOf(int32_t index) const;
  void CopyArea(const TArea& area, const uint32_t* from, size_t fromStride, uint32_t* to, size_t toStride);
  void DrawFrame(int32_t index);
  void UndoFrame();

  THtGifImage image_;
  std::vector<THtGIFFrame*> frames_;
  std::vector<TGifFrameInfo> info_;
  int32_t width_ = 0, height_ = 0;
  // The composed screen, and the rectangle of the last frame as it was
  // before that frame was drawn (kept only when the frame restores it).
  std::vector<uint32_t> canvas_, saved_;
  int32_t composed_ = -1;
  std::vector<TSnapshot> snapshots_;
  // Records of the frames from JournalFirst to the one composed, since the
  // last snapshot or start.
  std::vector<TUndo> journal_;
  int32_t journalFirst_ = 0;
  // Drawn pixels between snapshots, and since the last one.
  int64_t snapshotSpacing_ = 0, sinceSnapshot_ = 0;
  int64_t work_ = 0;
};

}  // namespace ht
