// The work of composing animation frames: "restore to previous" frames
// save and restore their own rectangle only, composing costs the screen
// once plus a few steps per decoded pixel, and going back to an earlier
// frame does not draw every frame from the first one again.
#include <gtest/gtest.h>

#include "convert/htgif_anim.h"
#include "gif_test_util.h"
#include "tests/heap_peak.h"

namespace ht {
namespace {

using namespace giftest;

// A Side x Side screen with Frames 1 x 1 frames that restore the screen
// as it was before them; every eighth frame instead keeps its pixel, so the
// composed frames differ.
Bytes RestoringFrames(int side, int frames) {
  Bytes b = Header(side, side);
  for (int i = 0; i < frames; ++i) {
    const int disposal = i % 8 == 7 ? 1 : 3;
    Append(b, {'!', 0xF9, 4, disposal << 2, 1, 0, 0, 0});
    Descriptor(b, (i * 37) % side, (i * 11) % side, 1, 1);
    CodeData(b, 2, {{4, 3}, {1 + i % 3, 3}, {5, 3}});  // clear, one index, end
  }
  b.push_back(';');
  return b;
}

TEST(GifCompose, RestoringFramesCostTheirOwnRectangle) {
  // Work and memory of composing the last frame at N and 10N frames: the
  // screen once (and no copy of it per frame), plus a few steps a frame.
  const int side = 256;
  const int64_t screen = int64_t(side) * side;
  for (int frames : {64, 640}) {
    const Bytes gif = RestoringFrames(side, frames);
    THtGifAnimation anim;
    anim.Load(gif.data(), gif.size());
    ASSERT_EQ(anim.FrameCount(), frames);
    if (test::THeapPeak::Available()) test::THeapPeak::Start();
    anim.ComposeFrame(frames - 1);
    if (test::THeapPeak::Available()) {
      // The screen and small records of the frames; no copy of the screen.
      const int64_t peak = test::THeapPeak::Stop();
      EXPECT_LT(peak, screen * 4 + 256 * frames) << frames << " frames";
    }
    const std::vector<uint32_t> last = anim.ComposeFrame(frames - 1);
    EXPECT_LE(anim.ComposedPixels(), screen + 4 * frames) << frames << " frames";
    // Stepping back to the first frame and forward again undoes and redraws
    // the small frames, never the whole screen.
    for (int i = frames - 2; i >= 0; --i) anim.ComposeFrame(i);
    EXPECT_EQ(anim.ComposeFrame(frames - 1), last);
    EXPECT_LE(anim.ComposedPixels(), screen + 16 * frames) << frames << " frames";
  }
}

// Loaded frames keep their pixels and little more: many 1 x 1 frames once
// kept the decoder's room for a string (4 KB) each.
TEST(GifCompose, TinyFramesKeepTheirPixelsOnly) {
  const int frames = 640;
  const Bytes gif = RestoringFrames(256, frames);
  if (test::THeapPeak::Available()) test::THeapPeak::Start();
  THtGifAnimation anim;
  anim.Load(gif.data(), gif.size());
  if (test::THeapPeak::Available()) {
    test::THeapPeak::Stop();
    // The frame records and their extensions, well below 4 KB a frame.
    EXPECT_LT(test::THeapPeak::Live(), 512 * frames);
  }
  ASSERT_EQ(anim.FrameCount(), frames);
  size_t pixels = 0, room = 0;
  for (const auto& f : anim.Image().Frames) {
    pixels += f->Pixels.size();
    room += f->Pixels.capacity();
  }
  EXPECT_EQ(pixels, size_t(frames));
  EXPECT_LE(room, 2 * pixels);
}

TEST(GifCompose, GoingBackUndoesFramesOrStartsFromASnapshot) {
  // Frames of a whole screen each, restoring or kept in turn: stepping
  // back one frame at a time from the last costs far less than drawing all
  // frames again each time, and gives the frames drawn in order.
  const int side = 32, frames = 400;
  Bytes b = Header(side, side);
  for (int i = 0; i < frames; ++i) {
    Append(b, {'!', 0xF9, 4, (i % 3 == 0 ? 3 : 1) << 2, 1, 0, 0, 0});
    Descriptor(b, i % 5, i % 7, side, side);
    std::initializer_list<std::pair<int, int>> codes = {{4, 3}, {i % 4, 3}, {5, 3}};
    // One index repeated over the frame: the decoder fills the rest.
    CodeData(b, 2, codes);
  }
  b.push_back(';');
  TGifLimits limits;
  limits.MaxFillPixels = int64_t(frames) * side * side;
  THtGifAnimation anim;
  anim.Load(b.data(), b.size(), limits);
  ASSERT_EQ(anim.FrameCount(), frames);

  std::vector<std::vector<uint32_t>> inOrder;
  for (int i = 0; i < frames; ++i) inOrder.push_back(anim.ComposeFrame(i));
  const int64_t forward = anim.ComposedPixels();
  for (int i = frames - 1; i >= 0; --i) ASSERT_EQ(anim.ComposeFrame(i), inOrder[size_t(i)]) << i;
  const int64_t back = anim.ComposedPixels() - forward;
  // From the first frame each time this is about Frames / 2 times the
  // forward work; undoing frames and snapshots keep it near the forward work.
  EXPECT_LT(back, 2 * forward) << back << " " << forward;
  // Jumps back land on the same pixels as well.
  for (int i : {399, 7, 250, 251, 3, 0, 398, 100}) ASSERT_EQ(anim.ComposeFrame(i), inOrder[size_t(i)]) << i;
}

}  // namespace
}  // namespace ht
