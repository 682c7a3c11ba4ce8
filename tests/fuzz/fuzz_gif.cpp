// GIF files: any bytes must load or fail with EHtGIFException within the
// limits, give a loop count, and whatever loaded must save and load again
// with the same pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/htgif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ht;
  if (size > HT_FUZZ_MAX_INPUT) return 0;
  TGifLimits limits;
  limits.MaxSide = 4096;
  limits.MaxFramePixels = 1 << 20;
  limits.MaxTotalPixels = 4 << 20;
  limits.MaxFillPixels = 1 << 20;
  limits.MaxFrames = 64;

  THtGifImage image;
  image.Limits = limits;
  try {
    image.LoadFromBytes(data, size);
  } catch (const EHtGIFException&) {
    return 0;
  }
  const int32_t loops = image.GetLoopCount();
  if (loops < 0 || loops > 65536) __builtin_trap();

  // Loaded frames save (unless a pixel lies beyond its colour table) and
  // read back unchanged.
  THtGifImage copy;
  copy.Limits = limits;
  copy.Assign(&image);
  TMemoryStream out;
  try {
    copy.SaveToStream(out);
  } catch (const EHtGIFException&) {
    return 0;
  }
  THtGifImage back;
  back.Limits = limits;
  back.LoadFromBytes(out.Bytes().data(), out.Bytes().size());
  // Frames without pixels (extensions only) are not copied.
  std::vector<const THtGIFFrame*> a, b;
  for (auto& f : copy.Frames)
    if (!f->IsEmpty()) a.push_back(f.get());
  for (auto& f : back.Frames)
    if (!f->IsEmpty()) b.push_back(f.get());
  if (a.size() != b.size()) __builtin_trap();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->Pixels != b[i]->Pixels) __builtin_trap();
  return 0;
}
