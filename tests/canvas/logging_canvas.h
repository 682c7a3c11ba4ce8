// A test back-end that implements only the abstract operations of the canvas
// contract and logs each call, so the base behaviours built on them show as
// exact call sequences. Its text measure is deterministic: 7 units per
// character times the scale, measured once per text and font.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "canvas/htcanvas_contract.h"
#include "tests/canvas/canvas_test_util.h"

namespace ht::test {

class TLogCanvasClass : public THtCanvasClass {
 public:
  TLogCanvasClass() : THtCanvasClass("TLogCanvas", &THtCanvasClass::Base()) {}

  std::unique_ptr<THtCanvas> Create() const override;
  THtInstalledFonts& InstalledFonts() const override { return installed_; }
  void GetFontNames(std::vector<WString>& list) const override {
    list.insert(list.end(), FontNames.begin(), FontNames.end());
  }
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle&, float scale, int32_t start = 1,
                  int32_t count = -1) const override {
    float width;
    if (font.FindCachedWidth(text, start, count, width)) return width * scale;
    ++Measured;
    width = 7.0f * float(HtTextPart(text, start, count).size());
    font.AddCachedWidthPart(text, start, count, width);
    return width * scale;
  }

  std::vector<WString> FontNames{u"Arial", u"Times New Roman", u"Courier New"};
  mutable int Measured = 0;

 private:
  mutable THtInstalledFonts installed_;
};

inline std::string Hex(uint32_t c) { return fmt::format("{:08X}", c); }

class TLogCanvas : public THtCanvas {
 public:
  using THtCanvas::THtCanvas;

  void StrokePath(THtPen& pen, const THtPath& path) override {
    Log.push_back(fmt::format("stroke {} w{} {}", Hex(pen.GetColor()), pen.GetWidth(), Describe(*path.GetMirror())));
  }
  void FillPath(THtBrush& brush, const THtPath& path) override {
    Log.push_back(fmt::format("fill {} {}", Hex(brush.GetColor()), Describe(*path.GetMirror())));
  }
  void DrawText(WStringView text, const TRectF& r, THtFont&, const THtTextStyle& style, int32_t start,
                int32_t count) override {
    Log.push_back(fmt::format("text {} at {},{} {}", WideToUtf8(HtTextPart(text, start, count)), r.Left, r.Top,
                              Hex(style.Color)));
  }

  std::vector<std::string> Log;
};

inline std::unique_ptr<THtCanvas> TLogCanvasClass::Create() const { return std::make_unique<TLogCanvas>(*this); }

inline const TLogCanvasClass& LogCanvasClass() {
  static const TLogCanvasClass cls;
  return cls;
}

// A vector drawing that logs where the canvas matrix puts it when played.
class TLogDrawing : public THtVectorDrawing {
 public:
  explicit TLogDrawing(std::vector<std::string>& log) : log_(log) {}
  void Play(THtCanvas& canvas, float opacity) override {
    const THtCanvasState& m = canvas.Matrix;
    log_.push_back(fmt::format("play {},{} x{} o{}", m.DX, m.DY, m.M11, opacity));
  }

 private:
  std::vector<std::string>& log_;
};

}  // namespace ht::test
