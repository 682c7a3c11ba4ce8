// Box decoration painting on hostile style text: a list item styled by the
// input gets a box and paints its shadow, background, borders, outline and
// marker on a recording canvas, at two sizes of box.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

// No layout runs here: the box, border widths, left padding and content size are set by hand, so a
// second call on the same element replaces the geometry of the first.
void PaintAll(THtDocument& Doc, TElement& E, float W, float H) {
  TBaseElementStyle& s = *E.Style;
  E.BoxRect = {5, 5, 5 + W, 5 + H};
  E.BorderTop = s.GetBorderTopWidth();
  E.BorderRight = s.GetBorderRightWidth();
  E.BorderBottom = s.GetBorderBottomWidth();
  E.BorderLeft = s.GetBorderLeftWidth();
  E.PaddingLeft = s.GetPaddingLeft();
  E.ContentWidth = W;
  E.ContentHeight = H;
  const TPaintContext p = Doc.StartPaintContext();
  E.PaintBackdropBlur(p);
  TShadow shadow;
  s.GetBoxShadow(shadow);
  E.PaintBoxShadow(p, shadow);
  E.PaintBackground(p);
  E.PaintBorders(p);
  E.PaintOutline(p);
  E.PaintListMarker(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // ReadFuzzText reads the mode byte unconditionally, so an empty input has to stop here.
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  // The comma expression in a static initializer makes HtInitialize run once per process, not once
  // per input.
  static const bool started = (HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}), true);
  (void)started;
  static const fuzz::TFuzzMetaClass metaClass;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  THtDocument doc(&metaClass, true);
  doc.ShowPageBreaks = (mode & 2) != 0;
  // The input sits inside one rule, but a "}" in it can end that rule early and start others.
  doc.AddStyleText(u"#b{" + text + u"}");
  doc.Parse(u"<html><body><ol start=3><li id=b>x</li></ol></body></html>");
  THtCanvasScene scene;
  scene.Init({0, 0, 400, 300}, 0);
  doc.Canvas->BeginDraw(scene);
  for (THtNode* n = doc.GetNextNode(); n; n = n->GetNextNode()) {
    auto* e = dynamic_cast<TElement*>(n);
    if (!e || e->IsTextNode() || e->GetId() != u"b") continue;
    // Bit 2 adds one empty line block, which both paints below then see.
    if (mode & 4) e->LineBlocks.push_back(std::make_unique<THtLineBlock>());
    PaintAll(doc, *e, 300, 200);
    // A box from (5, 5) to (6, 5.5), which borders of ordinary width exceed.
    PaintAll(doc, *e, 1, 0.5f);
  }
  return 0;
}
