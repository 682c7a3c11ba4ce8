// Math elements on hostile input: the text is the content of a math element
// in an HTML page (tolerant HTML, unclosed tags, entities). The page is
// parsed, styled and laid out, every formula is painted, and the same text
// is also read as a formula on its own, laid out at a size from the mode
// byte, painted, and laid out again as the equation editor shows it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "svg/htmathml.h"
#include "svg/htmathml_element.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

// Fonts with fixed proportions.
class TFuzzFont : public THtFont {
 public:
  static const THtFontClass ClassRef;
  const THtFontClass& ClassType() const override { return ClassRef; }
  TFuzzFont(THtFontCollection* c, WStringView name, float size, uint8_t style) : THtFont(c, name, size, style) {
    Ascent = 0.8f * size;
    Descent = 0.2f * size;
    LineHeight = 1.2f * size;
  }
};
const THtFontClass TFuzzFont::ClassRef{"TFuzzFont", &THtFont::ClassRef,
                                       &HtFactory<THtFont, TFuzzFont, THtFontCollection*, WStringView, float, uint8_t>};

// Draws nothing.
class TFuzzCanvas : public THtCanvas {
 public:
  using THtCanvas::THtCanvas;
  void StrokePath(THtPen&, const THtPath&) override {}
  void FillPath(THtBrush&, const THtPath&) override {}
  void DrawText(WStringView, const TRectF&, THtFont&, const THtTextStyle&, int32_t, int32_t) override {}
};

// Measures half the font size per character.
class TFuzzCanvasClass : public THtCanvasClass {
 public:
  TFuzzCanvasClass() : THtCanvasClass("TFuzzMathCanvas", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<TFuzzCanvas>(*this); }
  const THtFontClass& FontClass() const override { return TFuzzFont::ClassRef; }
  THtInstalledFonts& InstalledFonts() const override { return fonts_; }
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle&, float scale, int32_t start = 1,
                  int32_t count = -1) const override {
    return 0.5f * font.SizePx * float(HtTextPart(text, start, count).size()) * scale;
  }

 private:
  mutable THtInstalledFonts fonts_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  static const bool started = [] {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtMathMLUnit()});
    return true;
  }();
  (void)started;
  static const TFuzzCanvasClass canvasClass;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);

  THtDocument doc(&canvasClass, true);
  doc.Parse(u"<html><body style='font-size:" + Utf8ToWide(std::to_string(8 + (mode >> 2))) + u"px'><p>a <math>" +
            text + u"</math> b</p></body></html>");
  doc.UpdateStyles();
  doc.DoLayout({0, 0, 300, 200});
  std::unique_ptr<THtCanvas> canvas = canvasClass.Create();
  TPaintContext paint;
  paint.Canvas = canvas.get();
  for (THtNode* n = doc.GetNextNode(); n; n = n->GetNextNode())
    if (auto* m = dynamic_cast<THtMathElement*>(n)) m->PaintContent(nullptr, paint);

  try {
    std::unique_ptr<TMathDocument> math = TMathDocument::CreateFromHTML(text);
    math->FontSize = 1 + (mode >> 1);
    math->LayoutDocument(&canvasClass);
    math->PaintCentered(*canvas, {0, 0, 100, 50});
    math->Editing = true;
    math->Highlight = TMathElement::From(math->GetLastLeaf());
    math->Relayout();
    math->PaintCentered(*canvas, {0, 0, 100, 50});
  } catch (const EHtXML&) {
    // An unreadable formula is the owner's to show.
  }
  return 0;
}
