// Typographies (OpenType features) and the custom text renderer of the
// Direct2D canvas.
#include <algorithm>
#include <charconv>
#include <mutex>
#include <string>

#include "backends/htcanvasdx.h"
#include "backends/htcanvasdx_text.h"
#include "backends/htdirect2d.h"

namespace ht {

namespace {

// Used whole for fonts without features of their own, and otherwise as a supplement for tags the
// font does not name. The four figure styles are switched off explicitly, while kerning, ligatures
// and contextual forms are on.
constexpr DWRITE_FONT_FEATURE kDefaultFeatures[] = {
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('l', 'n', 'u', 'm')), 0},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('p', 'n', 'u', 'm')), 0},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('o', 'n', 'u', 'm')), 0},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('t', 'n', 'u', 'm')), 0},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('k', 'e', 'r', 'n')), 1},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('l', 'i', 'g', 'a')), 1},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('c', 'l', 'i', 'g')), 1},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('c', 'a', 'l', 't')), 1},
    {DWRITE_FONT_FEATURE_TAG(HtFeatureTag('c', 'c', 'm', 'p')), 1},
};

// Gives null when the factory can't create the object.
TComPtr<IDWriteTypography> MakeTypography(IDWriteFactory* factory, std::span<const DWRITE_FONT_FEATURE> features) {
  TComPtr<IDWriteTypography> typography;
  if (FAILED(factory->CreateTypography(typography.Put()))) return nullptr;
  for (const DWRITE_FONT_FEATURE& f : features) typography->AddFontFeature(f);
  return typography;
}

}  // namespace

// The font's own settings come first, followed by the defaults whose tags they don't mention. For
// "liga=0" alone the result is liga 0 and the eight other defaults. A setting thus replaces a
// default instead of competing with it.
std::vector<DWRITE_FONT_FEATURE> HtTypographyFeatures(std::span<const WString> features) {
  std::vector<DWRITE_FONT_FEATURE> result;
  for (const WString& f : features) {
    const size_t equals = f.find(u'=');
    // Without "=" the position is npos, and substr then takes the whole string as the tag.
    const WString name = f.substr(0, equals);
    // "auto" has four characters and would pass for a tag, so it is excluded by name. Tags of
    // another length are skipped.
    if (name == u"auto" || name.size() != 4) continue;
    uint32_t value = 1;
    if (equals != WString::npos) {
      std::string digits;
      // Blanks are dropped, and a character outside ASCII becomes "?", which makes the parse below
      // fail instead of being cut down to some other character.
      for (WChar c : f.substr(equals + 1))
        if (c != u' ') digits += c < 128 ? char(c) : '?';
      uint32_t parsed = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
      // The number must fill the whole text. "smcp=2" gives 2, while "smcp=on", "smcp=", "smcp=-1"
      // and a value too large for 32 bits keep the default of 1.
      if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) value = parsed;
    }
    result.push_back({DWRITE_FONT_FEATURE_TAG(HtFeatureTag(char(name[0]), char(name[1]), char(name[2]), char(name[3]))),
                      value});
  }
  // The count is fixed before defaults are appended, so the search below covers the font's own
  // entries alone.
  const size_t own = result.size();
  for (const DWRITE_FONT_FEATURE& d : kDefaultFeatures)
    if (std::none_of(result.begin(), result.begin() + ptrdiff_t(own),
                     [&](const DWRITE_FONT_FEATURE& f) { return f.nameTag == d.nameTag; }))
      result.push_back(d);
  return result;
}

// Fonts without features share one typography. A font with features gets a new one at each call,
// so a caller drawing repeatedly may want to keep it. The result can be null.
TComPtr<IDWriteTypography> HtBuildTypography(const THtFontDX& font) {
  IDWriteFactory* factory = GetDWriteFactory();
  if (font.Features.empty()) {
    // Shared; made again when the helper (and so the factory) was made again.
    static std::mutex lock;
    static TComPtr<IDWriteFactory> madeBy;
    static TComPtr<IDWriteTypography> shared;
    std::lock_guard guard(lock);
    // A typography belongs to the factory that made it, hence the comparison. A failed creation
    // leaves shared null and is tried again next time.
    if (!shared || madeBy.Get() != factory) {
      shared = MakeTypography(factory, kDefaultFeatures);
      madeBy = HtShareCom(factory);
    }
    return shared;
  }
  return MakeTypography(factory, HtTypographyFeatures(font.Features));
}

// ---------------------------------------------------------------------------
// TDXCustomTextRenderer
// ---------------------------------------------------------------------------

HRESULT TDXCustomTextRenderer::IsPixelSnappingDisabled(void*, BOOL* disabled) {
  // Answers that snapping is enabled, whatever the context.
  if (!disabled) return E_POINTER;
  *disabled = FALSE;
  return S_OK;
}

// The context is the canvas handed to the layout's Draw call. Without a canvas or a target the
// identity matrix is the answer.
HRESULT TDXCustomTextRenderer::GetCurrentTransform(void* context, DWRITE_MATRIX* transform) {
  if (!transform) return E_POINTER;
  *transform = {1, 0, 0, 1, 0, 0};
  auto* canvas = static_cast<THtCanvasDX*>(context);
  if (canvas && canvas->RenderTarget()) {
    D2D1_MATRIX_3X2_F m;
    canvas->RenderTarget()->GetTransform(&m);
    *transform = {m._11, m._12, m._21, m._22, m._31, m._32};
  }
  return S_OK;
}

// The horizontal resolution decides: 144 dpi gives 1.5. Without a target the answer is 1.
HRESULT TDXCustomTextRenderer::GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) {
  if (!pixelsPerDip) return E_POINTER;
  *pixelsPerDip = 1;
  auto* canvas = static_cast<THtCanvasDX*>(context);
  if (canvas && canvas->RenderTarget()) {
    FLOAT dpiX = 96, dpiY = 96;
    canvas->RenderTarget()->GetDpi(&dpiX, &dpiY);
    *pixelsPerDip = dpiX / 96;
  }
  return S_OK;
}

// Adds the spacing to the run's advances and returns how far the run's start moves because of the
// text before it. ExtraAdvances[p + 1] belongs to text position p; entry 0 is not read. With
// extras {0, 2, 0, 3}, letter spacing 1 and a one-character run at position 2, the shift is 2 + 2
// + 0 = 4 and the glyph's advance grows by 3 + 1.
float TDXCustomTextRenderer::SpaceRun(uint32_t start, uint32_t length, const UINT16* clusterMap,
                                      std::span<float> advances) const {
  const size_t last = ExtraAdvances.empty() ? 0 : ExtraAdvances.size() - 1;
  float shift = float(start) * LetterSpacing;
  for (size_t i = 1; i <= std::min<size_t>(start, last); ++i) shift += ExtraAdvances[i];
  // The cluster map turns a character into the first glyph of its cluster, which receives the
  // extra. Without a map the extras inside the run are left out, though the shift still counts
  // those before it.
  if (clusterMap)
    for (uint32_t j = 0; j < length && size_t(start) + j + 1 <= last; ++j)
      if (clusterMap[j] < advances.size()) advances[clusterMap[j]] += ExtraAdvances[size_t(start) + j + 1];
  if (LetterSpacing != 0)
    for (float& a : advances) a += LetterSpacing;
  return shift;
}

HRESULT TDXCustomTextRenderer::DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                            const DWRITE_GLYPH_RUN* run,
                                            const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown* effect) {
  auto* canvas = static_cast<THtCanvasDX*>(context);
  // Having nothing to draw is reported as success, because a failure code would end the drawing of
  // the whole layout.
  if (!canvas || !canvas->RenderTarget() || !run || run->glyphCount == 0) return S_OK;
  // A shallow copy: the glyph indices and offsets still point into DirectWrite's run. The advances
  // vector is declared at this level so that it outlives the draw call.
  DWRITE_GLYPH_RUN spaced = *run;
  std::vector<float> advances;
  if ((LetterSpacing != 0 || !ExtraAdvances.empty()) && run->glyphAdvances) {
    // The run's buffer belongs to DirectWrite: spaced advances go in a copy.
    advances.assign(run->glyphAdvances, run->glyphAdvances + run->glyphCount);
    // Without a description the run is taken to start at 0, so it is not shifted and receives
    // letter spacing alone.
    const uint32_t start = description ? description->textPosition : 0;
    const uint32_t length = description ? description->stringLength : 0;
    x += SpaceRun(start, length, description ? description->clusterMap : nullptr, advances);
    spaced.glyphAdvances = advances.data();
  }
  ID2D1Brush* brush = canvas->TextBrush();
  TComPtr<ID2D1SolidColorBrush> own;
  // A solid brush attached to the text range as its drawing effect takes the place of the canvas's
  // text brush. Effects of another kind are ignored.
  if (effect && SUCCEEDED(effect->QueryInterface(__uuidof(ID2D1SolidColorBrush), own.PutVoid())) && own)
    brush = own.Get();
  canvas->RenderTarget()->DrawGlyphRun(D2DPoint(x, y), &spaced, brush, mode);
  return S_OK;
}

HRESULT TDXCustomTextRenderer::DrawStrikethrough(void* context, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* strike,
                                                 IUnknown*) {
  auto* canvas = static_cast<THtCanvasDX*>(context);
  if (!canvas || !canvas->RenderTarget() || !strike) return S_OK;
  // The right end is measured from the snapped left end, so snapping moves the line without
  // changing its length.
  const float left = canvas->SnapSize(x);
  const float top = y + strike->offset;
  TComPtr<ID2D1StrokeStyle> solid = canvas->DecorationStrokeStyle(0);
  canvas->RenderTarget()->DrawLine(D2DPoint(left, top), D2DPoint(left + strike->width, top), canvas->TextBrush(),
                                   canvas->SnapWidth(strike->thickness), solid.Get());
  return S_OK;
}

}  // namespace ht
