// Drawing streams: any bytes either read into records or fail with the
// stream's own error, leaving the list empty. Records read are played on a
// recording canvas (which records them again) and the result written out
// once more; what was written must read back.
#include <cstddef>
#include <cstdint>

#include "base/htutils_binary.h"
#include "canvas/htcanvas_metacanvas.h"
#include "canvas/htcanvas_metastream.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > HT_FUZZ_MAX_INPUT) return 0;
  const THtCanvasClass& cls = THtCanvasClass::Base();
  THtFontCollection fonts(cls, 0);
  THtMetaList list;
  TPointerStream in(const_cast<uint8_t*>(data), int64_t(size));
  try {
    HtLoadMetaList(list, in, cls, fonts);
  } catch (const EHtDrawingStreamError&) {
    if (list.GetCount() != 0) __builtin_trap();  // no partial lists
    return 0;
  }

  THtMetaCanvas recorder;  // plays back on the base class: nothing is set as default
  THtCanvasScene scene;
  scene.Init({0, 0, 4096, 4096}, 0);
  recorder.BeginDraw(scene);
  list.Play(recorder, (size & 1) ? 0.5f : 1.0f);
  recorder.FinishDocument();
  list.ReleaseCache();

  TMemoryStream out;
  HtSaveMetaList(*recorder.MetaList, out);
  out.SetPosition(0);
  THtMetaList again;
  HtLoadMetaList(again, out, cls, fonts);  // raises (and fails the run) if the writer made a bad stream
  return 0;
}
