// DirectWrite text of the Direct2D canvas: typographies, prepared text
// objects and the custom text renderer that spaces letters.
#pragma once

#include "backends/htwindows.h"

#include <cstdint>
#include <span>
#include <vector>

#include "backends/htcomobject.h"
#include "backends/htcomptr.h"
#include "backends/htdwfonts.h"
#include "canvas/htcanvas_contract.h"

namespace ht {

class THtCanvasDX;

// An OpenType feature tag: the four characters, the first in the lowest byte.
constexpr uint32_t HtFeatureTag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The features of a font's typography: its own ("tag=value", "tag" meaning
// 1; "auto" and names not four characters long are skipped), then every
// default feature (lnum 0, pnum 0, onum 0, tnum 0, kern 1, liga 1, clig 1,
// calt 1, ccmp 1) whose tag is not among them.
std::vector<DWRITE_FONT_FEATURE> HtTypographyFeatures(std::span<const WString> features);
// The shared default typography, or a new one for a font with features.
TComPtr<IDWriteTypography> HtBuildTypography(const THtFontDX& font);

// A laid-out text prepared once and drawn, possibly many times, later. The
// caller may change colours, styles and alignment of ranges before drawing.
class THtTextObjectDX : public THtTextObject {
 public:
  struct TUnderline {
    int32_t Start = 0, Length = 0;  // 1-based
    int32_t Value = 0;
    uint8_t Flag = 0;
  };

  THtTextObjectDX(THtCanvasDX& canvas, THtFontDX& font, const THtTextStyle& style, const TRectF& rect);

  // The whole text.
  void SetColor(uint32_t color) override;
  void SetFontStyle(uint8_t style) override;
  // 6 justifies; other values leave the alignment.
  void SetTextAlign(uint8_t align) override;
  // Ranges of 1-based characters.
  void SetColor(uint32_t color, int32_t start, int32_t length);
  void SetFontStyle(uint8_t flags, int32_t start, int32_t length, int32_t value, uint8_t flag);
  // Where the range of 1-based characters lies when the text is drawn with
  // its layout box at Origin; empty without a layout.
  TRectF RangeBounds(int32_t start, int32_t length, TPointF origin) const;
  TRectF ClusterBounds(DWRITE_TEXT_RANGE range, TPointF origin) const;

  bool Ellipsis = false;
  bool TextShadow = false;
  float ShadowX = 0, ShadowY = 0;
  uint32_t ShadowColor = 0;
  TComPtr<IDWriteTextLayout> Layout;
  int32_t TextLength = 0;
  std::vector<TUnderline> Underlines;
  THtCanvasDX* Canvas;
  THtFontDX* Font;  // the font it was made with; the collection keeps it
  THtTextStyle Style;
  uint8_t Rotation = 0;  // 0 none, 1-3 turned 90 degrees, 4 turned -90 degrees
  TRectF Rect;           // the rectangle it was made for
};

// Draws glyph runs for IDWriteTextLayout::Draw with letter spacing and extra
// advances per character; the drawing context is the canvas.
class TDXCustomTextRenderer : public THtComObject<IDWriteTextRenderer, IDWritePixelSnapping> {
 public:
  HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTransform(void* context, DWRITE_MATRIX* transform) override;
  HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) override;
  HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                         const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                         IUnknown* effect) override;
  HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*, IUnknown*) override {
    return S_OK;  // the canvas draws underlines itself
  }
  HRESULT STDMETHODCALLTYPE DrawStrikethrough(void* context, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* strike,
                                              IUnknown* effect) override;
  HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL,
                                             IUnknown*) override {
    return S_OK;
  }

  // The shift and advances of a run at the 0-based text position Start of
  // GlyphCount glyphs for Length characters (ClusterMap): what DrawGlyphRun
  // applies. Advances are changed in place (a copy of the run's).
  float SpaceRun(uint32_t start, uint32_t length, const UINT16* clusterMap, std::span<float> advances) const;

  float LetterSpacing = 0;
  // Extra advance per character, indexed by the 1-based position in the
  // text; entry 0 is not used.
  std::vector<float> ExtraAdvances;
};

}  // namespace ht
