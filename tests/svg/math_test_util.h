// Formulas laid out and painted without a real back-end: a canvas class
// whose fonts have fixed proportions (ascent 0.8, line height 1.2 of the
// size, both rounded; text 0.5 of the size per character) and a canvas that
// logs what is drawn.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_path.h"
#include "svg/htmathml.h"

namespace ht::test {

// Gives formula tests a back-end whose results can be worked out by hand. LayoutMath parses MathML
// and lays it out against the one shared MathTestCanvasClass, whose measurements depend on font
// size and text length, so the fonts installed on a machine do not matter. A canvas made by that
// class's Create turns the drawing calls overridden here into text lines in Log, in call order,
// for a test to compare. FindMath then picks a node from the laid-out tree.
class TMathTestFont : public THtFont {
 public:
  static const THtFontClass ClassRef;
  const THtFontClass& ClassType() const override { return ClassRef; }
  TMathTestFont(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style)
      : THtFont(collection, name, sizePx, style) {
    // Each metric is rounded by itself, so they need not add up: size 13 gives ascent 10, descent
    // 3 and line height 16.
    Ascent = float(RoundEven(0.8 * sizePx));
    Descent = float(RoundEven(0.2 * sizePx));
    LineHeight = float(RoundEven(1.2 * sizePx));
  }
};

// The factory's type list has to match the constructor's parameters. Being inline, the definition
// can sit in a header that several test files include.
inline const THtFontClass TMathTestFont::ClassRef{
    "TMathTestFont", &THtFont::ClassRef,
    &HtFactory<THtFont, TMathTestFont, THtFontCollection*, WStringView, float, uint8_t>};

class TMathTestCanvas;

class TMathTestCanvasClass : public THtCanvasClass {
 public:
  TMathTestCanvasClass() : THtCanvasClass("TMathTestCanvas", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override;
  const THtFontClass& FontClass() const override { return TMathTestFont::ClassRef; }
  THtInstalledFonts& InstalledFonts() const override { return installed_; }
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle&, float scale, int32_t start = 1,
                  int32_t count = -1) const override {
    // The style plays no part, so bold text is as wide as regular. Three characters at size 20 and
    // scale 1 measure 0.5 * 20 * 3 = 30.
    return 0.5f * font.SizePx * float(HtTextPart(text, start, count).size()) * scale;
  }

 private:
  // Mutable because the const InstalledFonts() hands out a non-const reference.
  mutable THtInstalledFonts installed_;
};

// Pads to eight digits, so 0xFF0000 becomes 00FF0000 and the top byte stays visible in the log.
inline std::string Hex(uint32_t c) { return fmt::format("{:08X}", c); }

class TMathTestCanvas : public THtCanvas {
 public:
  using THtCanvas::THtCanvas;
  void SetAntialias(bool value) override { Log.push_back(value ? "aa on" : "aa off"); }
  void StrokePath(THtPen& pen, const THtPath& path) override {
    // Only the bounding box is logged, so two different paths with equal bounds give the same
    // line.
    const TRectF b = path.GetBoundsRect();
    Log.push_back(fmt::format("path {} w{} {},{} {},{}", Hex(pen.GetColor()), pen.GetWidth(), b.Left, b.Top, b.Right,
                              b.Bottom));
  }
  void FillPath(THtBrush& brush, const THtPath&) override { Log.push_back("fillpath " + Hex(brush.GetColor())); }
  void DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) override {
    Log.push_back(fmt::format("line {} w{} {},{} {},{}", Hex(pen.GetColor()), pen.GetWidth(), x1, y1, x2, y2));
  }
  void StrokeRect(THtPen& pen, float x, float y, float w, float h) override {
    // The dash style is logged as its enum number; the pen's width is left out.
    Log.push_back(fmt::format("rect {} dash{} {},{} {}x{}", Hex(pen.GetColor()), int(pen.GetDashStyle()), x, y, w, h));
  }
  void StrokeRoundRect(THtPen&, const TRectF& r, float rx, float ry) override {
    Log.push_back(fmt::format("roundrect {},{} {},{} r{},{}", r.Left, r.Top, r.Right, r.Bottom, rx, ry));
  }
  void StrokeEllipse(THtPen&, float x, float y, float w, float h) override {
    Log.push_back(fmt::format("ellipse {},{} {}x{}", x, y, w, h));
  }
  void FillRect(THtBrush& brush, float x, float y, float w, float h) override {
    Log.push_back(fmt::format("fill {} {},{} {}x{}", Hex(brush.GetColor()), x, y, w, h));
  }
  void DrawText(WStringView text, const TRectF& r, THtFont& font, const THtTextStyle& style, int32_t, int32_t) override {
    // The text is logged whole, whatever the last two arguments say, and only the top left corner
    // of the rectangle is kept.
    Log.push_back(fmt::format("text {} at {},{} size {} {}", WideToUtf8(text), r.Left, r.Top, font.SizePx, Hex(style.Color)));
  }
  // Nothing here empties the log, so a second painting on the same canvas adds to the first.
  std::vector<std::string> Log;
};

// Defined down here because make_unique needs the complete TMathTestCanvas.
inline std::unique_ptr<THtCanvas> TMathTestCanvasClass::Create() const { return std::make_unique<TMathTestCanvas>(*this); }

inline const TMathTestCanvasClass& MathTestCanvasClass() {
  static const TMathTestCanvasClass cls;
  return cls;
}

// A formula read from MathML text and laid out at FontSize.
inline std::unique_ptr<TMathDocument> LayoutMath(const std::string& MathML, int32_t FontSize = 20) {
  std::unique_ptr<TMathDocument> doc = TMathDocument::CreateXML(Utf8ToWide(MathML));
  // The size has to be set before the layout, which measures with it.
  doc->FontSize = FontSize;
  doc->LayoutDocument(&MathTestCanvasClass());
  return doc;
}

// The first node of the tree with Tag, depth first.
inline TMathElement* FindMath(TMathElement& Root, WStringView Tag) {
  // Root itself is tested first, and the result is null when no node matches.
  for (THtNode* n = &Root; n; n = n->GetNextNode())
    if (n->Tag == Tag) return TMathElement::From(n);
  return nullptr;
}

}  // namespace ht::test
