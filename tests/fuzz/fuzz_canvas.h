// The recording canvas the document fuzz targets paint on: text measures
// 7 px per character and no fonts are installed, so a run depends on no
// machine's fonts.
#pragma once

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_metacanvas.h"

namespace ht::fuzz {

class TFuzzCanvasClass : public THtCanvasClass {
 public:
  TFuzzCanvasClass() : THtCanvasClass("TFuzzCanvas", &THtCanvasClass::Base()) {}
  THtInstalledFonts& InstalledFonts() const override { return fonts_; }
  float TextWidth(WStringView text, THtFont&, const THtTextStyle&, float scale, int32_t start = 1,
                  int32_t count = -1) const override {
    return 7.0f * float(HtTextPart(text, start, count).size()) * scale;
  }

 private:
  mutable THtInstalledFonts fonts_;
};

class TFuzzMetaClass : public THtMetaCanvasClass {
 public:
  const THtCanvasClass& PlaybackCanvasClass() const override {
    static const TFuzzCanvasClass cls;
    return cls;
  }
};

}  // namespace ht::fuzz
