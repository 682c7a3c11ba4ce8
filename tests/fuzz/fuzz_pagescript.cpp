// Pages that run their scripts: each input is parsed as an HTML page with
// the script unit started, so its script elements run once the tree is
// built, under a small budget; the page is laid out and painted, clicked
// (its handlers run), the scripts' queued main-thread work (timers,
// asynchronous calls) runs, and the page is painted again. Scripts that
// change their own page while they run (inner HTML holding scripts, sorts
// whose comparison frees the nodes, trees that double) must end in script
// errors, never in a crash, a hang or a leak. Bit 1 of the mode byte skips
// the click.
#include <cstddef>
#include <cstdint>

#include "base/htinit.h"
#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "script/htscriptparse_async.h"
#include "script/htscriptparse_document.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

void PaintAt(THtDocument& Doc, int32_t Width) {
  THtCanvasScene scene;
  scene.Init({0, 0, Width, 600}, 0);
  Doc.Canvas->BeginDraw(scene);
  Doc.Paint(1, {0, 0, Width, 600}, 0, 0, 0, {0, 0, Width, 600});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  static const bool started = (HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtScriptUnit()}), true);
  (void)started;
  static const fuzz::TFuzzMetaClass metaClass;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  {
    THtDocument doc(&metaClass, true);
    // The page's adapter, made before the parse, with a budget that keeps
    // each input short.
    if (auto* adapter = dynamic_cast<THtDocumentScriptAdapter*>(doc.GetScriptAdapter())) {
      adapter->Script().SetBudget(20000, 2000, 4'000'000);
      adapter->OnError = [](const std::string&) {};
    }
    doc.Parse(text);
    PaintAt(doc, 800);
    if (!(mode & 2)) {
      doc.MouseButton(10, 10, true, HtShift::ssLeft);
      doc.MouseButton(10, 10, false, HtShift::ssLeft);
    }
    for (int32_t round = 0; round < 4 && PumpScriptMainQueue() > 0; ++round) {
    }
    PaintAt(doc, 800);
  }
  // Work queued for a page that is gone does nothing.
  PumpScriptMainQueue();
  return 0;
}
