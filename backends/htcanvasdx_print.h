// Printing for the Direct2D back-end: Direct2D never prints itself. Its
// recording canvas records pages like every recording canvas and prints them
// through the GDI print loop, on a GDI canvas bound to the printer.
#pragma once

#include "backends/htcanvasgdi.h"

namespace ht {

// Behaves as its parent; native page drawings are not cached.
class THtPageDX : public THtPageMeta {
 public:
  static const THtPageClass ClassRef;
  const THtPageClass& ClassType() const override { return ClassRef; }
  using THtPageMeta::THtPageMeta;
};

class THtMetaCanvasDX : public THtMetaCanvas {
 public:
  THtMetaCanvasDX();
  // PrintDialog is null or a THtGDIPrintDialog; see HtPrintRecordedPages.
  bool Print(void* printDialog, WStringView title) override;
};

class THtMetaCanvasDXClass : public THtMetaCanvasClass {
 public:
  THtMetaCanvasDXClass() : THtMetaCanvasClass("THtMetaCanvasDX", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<THtMetaCanvasDX>(); }
  const THtCanvasClass& PlaybackCanvasClass() const override;
  const THtPageClass& PageClass() const override { return THtPageDX::ClassRef; }
};
const THtMetaCanvasDXClass& HtMetaCanvasDXClass();

}  // namespace ht
