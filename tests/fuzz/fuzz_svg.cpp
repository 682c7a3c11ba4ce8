// SVG documents on hostile text: the input is the content of an inline
// <svg> root (with a viewBox) in a page, which is parsed, styled, laid out
// and painted through the document on the recording canvas, with text
// measured at 7 px per character. Then every root's content is hit tested
// at a few points, and the mouse moves over the page. The first byte chooses how the rest is read (see
// fuzz_text.h); bit 1 of it also sets a viewBox with preserveAspectRatio
// slice on the root.
#include <cstddef>
#include <cstdint>

#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "svg/htsvg.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  static const bool started = (HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtSVGUnit()}), true);
  (void)started;
  static const fuzz::TFuzzMetaClass metaClass;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  THtDocument doc(&metaClass, true);
  const WString root = (mode & 2) ? u"<svg width=200 height=120 viewBox='-10 -10 100 50' preserveAspectRatio='xMaxYMin slice'>"
                                  : u"<svg width=200 height=120>";
  doc.Parse(u"<html><body><p>a " + root + text + u"</svg> b</p></body></html>");
  THtCanvasScene scene;
  scene.Init({0, 0, 400, 300}, 0);
  doc.Canvas->BeginDraw(scene);
  doc.Paint(1, {0, 0, 400, 300}, 0, 0, 0, {0, 0, 400, 300});
  for (THtNode* n = doc.GetNextNode(); n; n = n->GetNextNode())
    if (auto* svg = dynamic_cast<TSVGElement*>(n)) {
      for (float p : {0.0f, 5.5f, 50.0f, 110.0f}) (void)svg->HitTestUser(p, p / 2, doc.Canvas.get());
    }
  // The document's own hit test over the picture.
  for (int32_t p : {20, 60, 110}) doc.MouseMove(p * 2, p, 0);
  return 0;
}
