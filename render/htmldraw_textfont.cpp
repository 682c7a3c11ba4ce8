// The font of a text element: taken from the document's font collection at
// the computed size in CSS pixels, kept while size, family and style stay,
// and the runs measured again only when the font or the measuring scale
// changed, so that each run is measured once per font and zoom. The zoom is
// the canvas's alone (it scales what it draws and the font's measuring
// scale): a size that took it too would draw the glyphs at the zoom squared
// and leave them wider than the lines laid out for them.
#include <string>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw_flow_util.h"
#include "render/htmldraw_text.h"

namespace ht {

THtFont* ElementFont(TElement* E) {
  TBaseElementStyle* s = E ? E->GetStyle() : nullptr;
  THtDocumentBase* doc = E ? E->Document : nullptr;
  THtFontCollection* fonts = doc ? doc->GetFontCollection() : nullptr;
  if (!s || !fonts) return nullptr;
  std::string family;
  s->GetFontFamily(family);
  return &fonts->GetFont(doc->ResolveFontFamily(Utf8ToWide(family)), s->GetFontStylesWithoutLines(), s->FontSize);
}

bool TTextElement::UpdateFont(bool ForPaint, float Scale) {
  TBaseElementStyle* s = GetStyle();
  THtFontCollection* fonts = Document ? Document->GetFontCollection() : nullptr;
  bool replaced = false;
  if (s && fonts && ((TextFlags & tfStyleChanged) || !Font || (TextFlags & tfViewportFont))) {
    TextFlags &= ~tfStyleChanged;
    const float size = s->FontSize;
    std::string family;
    s->GetFontFamily(family);
    // A family declared by @font-face goes by the name its font is
    // registered under.
    const WString name = Document->ResolveFontFamily(Utf8ToWide(family));
    const uint8_t bits = s->GetFontStylesWithoutLines();
    if (!Font || Font->SizePx != size || Font->Name != name ||
        (Font->Style & ~uint8_t(THtFont::fsUnderline | THtFont::fsStrikeOut)) != bits) {
      Font = &fonts->GetFont(name, bits, size);
      THtCanvas* canvas = Document ? Document->GetCanvas() : nullptr;
      if (canvas) Font->SetScale(float(canvas->DPI) * canvas->Scene.Zoom / 96.0f);
      TMeasure m;
      s->GetFontSizeMeasure(m);
      using enum TMeasureUnit;
      if (m.Unit == muPercent || m.Unit == muVW || m.Unit == muVH)
        TextFlags |= tfViewportFont;
      else
        TextFlags &= ~tfViewportFont;
      replaced = true;
    }
  }
  // Back-ends that report capability 0x2 measure independently of zoom.
  const THtCanvasClass* cls = CanvasClass();
  const bool zoomChanged = RunsScale != MeasureScale() && !(cls && (cls->Capabilities() & 0x2));
  if (Runs.Count() != 0 && (replaced || RunsScale == 0 || zoomChanged)) MeasureRuns();
  if (ForPaint) {
    (void)Scale;  // painting passes the scale it draws at; measuring keeps its own
    if (Font && s) Font->SetStyle(s->GetFontStyles());
  }
  return replaced;
}

}  // namespace ht
