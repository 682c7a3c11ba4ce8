// A canvas class whose text measures 8 px per UTF-16 unit on 16 px lines
// (ascent 13, descent 3), with no font involved, so that layout tests know
// where every word ends.
#pragma once

#include <memory>
#include <span>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"

namespace ht::fixedtext {

// Fonts with the metrics of 8 px characters on 16 px lines.
class TFixedFonts : public THtFontCollection {
 public:
  using THtFontCollection::THtFontCollection;
  THtFont& GetFont(WStringView Name, uint8_t Style, float SizePx, std::span<const WString> Features = {}) override {
    THtFont& f = THtFontCollection::GetFont(Name, Style, SizePx, Features);
    f.SpaceWidth = 8, f.AverageCharWidth = 8, f.Ascent = 13, f.Descent = 3, f.LineHeight = 16;
    return f;
  }
};

class TFixedCanvasClass : public THtCanvasClass {
 public:
  TFixedCanvasClass() : THtCanvasClass("TFixedCanvas", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override {
    return std::make_unique<TFixedFonts>(*this, 0);
  }
  THtInstalledFonts& InstalledFonts() const override { return Fonts; }
  float TextWidth(WStringView Text, THtFont&, const THtTextStyle&, float Scale, int32_t Start = 1,
                  int32_t Count = -1) const override {
    return 8.0f * float(HtTextPart(Text, Start, Count).size()) * Scale;
  }
  static const TFixedCanvasClass& Get() {
    static const TFixedCanvasClass cls;
    return cls;
  }

 private:
  mutable THtInstalledFonts Fonts;
};

}  // namespace ht::fixedtext
