// The Direct2D back-end's recording canvas and its printing through GDI.
#include "backends/htcanvasdx_print.h"

#include "backends/htcanvasdx.h"

namespace ht {

const THtPageClass THtPageDX::ClassRef{"THtPageDX", &THtPageMeta::ClassRef,
                                       &HtFactory<THtPage, THtPageDX, int32_t, float, float, int32_t>};

// The class object is made on first use, so it does not depend on the order in which static
// objects of different sources are initialised.
const THtMetaCanvasDXClass& HtMetaCanvasDXClass() {
  static const THtMetaCanvasDXClass cls;
  return cls;
}

// The two class links point opposite ways: recorded pages play back on the Direct2D canvas, and
// that canvas names the recording one for printing.
const THtCanvasClass& THtMetaCanvasDXClass::PlaybackCanvasClass() const { return HtCanvasDXClass(); }

const THtCanvasClass& THtCanvasDXClass::PrintCanvasClass() const { return HtMetaCanvasDXClass(); }

THtMetaCanvasDX::THtMetaCanvasDX() : THtMetaCanvas(HtMetaCanvasDXClass()) {}

bool THtMetaCanvasDX::Print(void* printDialog, WStringView title) {
  return HtPrintRecordedPages(*this, printDialog, title);
}

}  // namespace ht
