// SVG path data: read, write, read the written text again; or (the last
// byte's low bit) measure and transform the path and write it once more. An
// arc with angles from the input joins in. Malformed data may raise the
// reader's own error, but the text the writer produces must always read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "canvas/htcanvas_path.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs than the build declares for this target are skipped.
  if (size > HT_FUZZ_MAX_INPUT) return 0;
  THtCustomPath path;
  try {
    path.ParseSVGPath(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
  } catch (const EHtException&) {
    // Unknown command: the path keeps what was read before it.
  }
  // An arc whose angles are the first eight bytes: any float, huge or not
  // finite (the reader itself only makes bounded ones).
  if (size >= 8) {
    float angles[2];
    std::memcpy(angles, data, sizeof angles);
    path.AddArc(0, 0, 20, 10, angles[0], angles[1], 1.0f);
    (void)path.GetLastPoint();
  }
  if (size == 0 || (data[size - 1] & 1) == 0) {
    THtCustomPath again;
    again.ParseSVGPath(path.GetSVGPathData());  // must not raise
    return 0;
  }
  TRectF bounds;
  path.GetBounds(bounds, nullptr);
  (void)path.IsRectangle();
  THtCanvasState m;
  m.InitRotation(size % 2 ? 30.0f : 90.0f);
  m.Scale(1.5f, 0.5f);
  path.Transform(m);
  THtCustomPath transformed;
  transformed.ParseSVGPath(path.GetSVGPathData());
  return 0;
}
