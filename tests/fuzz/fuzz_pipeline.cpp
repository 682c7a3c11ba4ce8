// The whole pipeline on hostile text: HTML with its style sheets is parsed,
// styled, laid out at 800 px and painted on the recording canvas, with text
// measured at 7 px per character. The first byte chooses how the rest is
// read (see fuzz_text.h); bit 1 of it also lays the page out again at 300 px
// and paints it once more, as a resized view does; bit 2 finds a piece of
// the text in the page, with and without case, as whole words or not, as
// the viewer's find does; bit 3 prints it: the document is laid out for
// pages, cut into them and every page recorded, as the print and PDF
// commands do.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "document/htmldraw_pages.h"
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
  static const bool started = (HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}), true);
  (void)started;
  static const fuzz::TFuzzMetaClass metaClass;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  THtDocument doc(&metaClass, true);
  doc.Parse(text);
  PaintAt(doc, 800);
  if (mode & 2) PaintAt(doc, 300);
  if (mode & 4) {
    const size_t middle = text.size() / 2;
    const WString needle = text.substr(middle, std::min<size_t>(text.size() - middle, 1 + (mode >> 4)));
    for (int how = 0; how < 4 && !needle.empty(); ++how) {
      int32_t pos = 1;
      doc.FindText(&doc, needle, pos, (how & 1) != 0, true, (how & 2) != 0);
    }
  }
  if (mode & 8) {
    // The first 100 pages: a hostile height prints thousands, each as
    // every other (the pager's own limits are tested on their own).
    THtMetaCanvas pages;
    THtPager pager(doc);
    pager.MaxPages = 100;
    pager.Record(pages);
  }
  return 0;
}
