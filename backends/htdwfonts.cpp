// THtFontDX (family resolution, text format, metrics) and the back-end's font
// collection THtDXFontCollection.
#include "backends/htdwfonts.h"

#include <cmath>
#include <mutex>

#include "backends/htcanvasdx.h"
#include "backends/htcomobject.h"
#include "backends/htdirect2d.h"
#include "base/htutils_case.h"

namespace ht {

namespace {

// The prefix must be given in lower case, since just the start of s is lowered before the
// comparison.
bool StartsWithNoCase(WStringView s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && HtWideLower(s.substr(0, prefix.size())) == prefix;
}

// The view is copied into a WString because FindFamilyName wants a terminated string. A missing
// system collection or a failed query counts as "not installed".
bool SystemHasFamily(WStringView name) {
  IDWriteFontCollection* system = HtSystemFontCollection();
  if (!system) return false;
  UINT32 index = 0;
  BOOL exists = FALSE;
  const WString n(name);
  return SUCCEEDED(system->FindFamilyName(HtWideChars(n), &index, &exists)) && exists;
}

}  // namespace

// The returned pointer is borrowed: the static keeps the reference. The lock covers the first
// fetch, and a fetch that left the pointer null is tried again on the next call.
IDWriteFontCollection* HtSystemFontCollection() {
  static std::mutex lock;
  static TComPtr<IDWriteFontCollection> system;
  std::lock_guard guard(lock);
  if (!system) GetDWriteFactory()->GetSystemFontCollection(system.Put(), FALSE);
  return system.Get();
}

// Cuts one suffix at most: "Arial Narrow Bold" becomes "Arial Narrow" with weight 700, and the
// stretch stays as it was. Weight and stretch are written when a suffix matches and otherwise keep
// the caller's values, so both must be set before the call.
void HtSplitFontSuffix(WString& name, DWRITE_FONT_WEIGHT& weight, DWRITE_FONT_STRETCH& stretch) {
  struct TSuffix {
    std::u16string_view Text;
    int Weight;  // 0: the stretch changes instead
  };
  // The leading space is part of the match. It keeps " BOLD" from matching the end of "Foo
  // ExtraBold", so the order of the entries does not matter here.
  static constexpr TSuffix kSuffixes[] = {{u" NARROW", 0},    {u" BLACK", 900}, {u" BOLD", 700},
                                          {u" EXTRABOLD", 800}, {u" MEDIUM", 500}, {u" LIGHT", 300},
                                          {u" EXTRALIGHT", 200}, {u" REGULAR", 400}};
  const WString upper = HtWideUpper(name);
  for (const TSuffix& s : kSuffixes) {
    // A name no longer than the suffix is left whole, so the family can't become empty. The length
    // is measured on the upper-cased copy and then applied to name, which relies on both having
    // the same length.
    if (upper.size() <= s.Text.size() || WStringView(upper).substr(upper.size() - s.Text.size()) != s.Text) continue;
    name.resize(name.size() - s.Text.size());
    if (s.Weight == 0)
      stretch = DWRITE_FONT_STRETCH_ULTRA_CONDENSED;
    else
      weight = DWRITE_FONT_WEIGHT(s.Weight);
    return;
  }
}

// ---------------------------------------------------------------------------
// THtFontDX
// ---------------------------------------------------------------------------

const THtFontClass THtFontDX::ClassRef{"THtFontDX", &THtFont::ClassRef,
                                       &HtFactory<THtFont, THtFontDX, THtFontCollection*, WStringView, float, uint8_t>};

// Without an available canvas TextFormat stays null and no metrics are read, so users of the font
// must allow for a null format.
THtFontDX::THtFontDX(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style)
    : THtFont(collection, name, sizePx, style) {
  if (THtCanvasDX::IsAvailable()) CreateTextFormat();
}

// Works in a fixed order: style bits, name suffix, web fonts, system fonts, then an Arial
// fallback. Metrics are read last because they are measured through the finished TextFormat.
void THtFontDX::CreateTextFormat() {
  const DWRITE_FONT_STYLE fontStyle = (Style & fsItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
  // The first bit that matches wins, so a style with both fsBold and fsLight is bold.
  Weight = (Style & fsBold)      ? DWRITE_FONT_WEIGHT_BOLD
           : (Style & fsLight)   ? DWRITE_FONT_WEIGHT_EXTRA_LIGHT
           : (Style & fsLighter) ? DWRITE_FONT_WEIGHT_LIGHT
                                 : DWRITE_FONT_WEIGHT_NORMAL;
  Stretch = DWRITE_FONT_STRETCH_NORMAL;
  WString family = FamilyName;
  // Runs after the style bits were read, so a suffix overrides them: "Arial Light" asked for with
  // fsBold ends with weight 300. The local copy is cut, while FamilyName keeps the requested name.
  HtSplitFontSuffix(family, Weight, Stretch);

  // Web fonts first: this collection's, then the shared one's.
  TComPtr<IDWriteFontCollection> fonts;
  WString face;
  // Fills fonts and face on success. A collection that is null, of another class or without web
  // fonts simply answers false, which lets the search go on.
  auto lookIn = [&](THtFontCollection* c) {
    auto* dx = dynamic_cast<THtDXFontCollection*>(c);
    if (!dx || !dx->Registry) return false;
    try {
      return dx->Registry->FindCollection(family, fonts, face);
    } catch (const EOleSysError&) {
      return false;  // a batch DirectWrite refused: the system fonts answer
    }
  };
  FromWebFont = lookIn(Collection);
  if (!FromWebFont) {
    THtFontCollection* shared = HtCanvasDXClass().FontCollection();
    // The font may itself belong to the shared collection, which has then been asked already.
    if (shared != Collection) FromWebFont = lookIn(shared);
  }
  if (FromWebFont) {
    // DirectWrite knows the web font by the family name inside its bytes, not by the name it was
    // registered under.
    family = face;
  } else {
    fonts = HtShareCom(HtSystemFontCollection());
    // Helvetica is replaced just when neither the web fonts nor the system have it.
    if (HtWideLower(family) == u"helvetica" && !SystemHasFamily(family)) family = u"Arial";
  }
  IDWriteFactory* factory = GetDWriteFactory();
  // DirectWrite refuses a size that is not positive, so a zero size is raised to 1 px here and its
  // metrics are cleared at the end. The result code is not looked at: a null TextFormat is the
  // sign of failure.
  factory->CreateTextFormat(HtWideChars(family), fonts.Get(), Weight, fontStyle, Stretch, std::max(SizePx, 1.0f), L"en-us",
                            TextFormat.Put());
  if (!TextFormat) {
    // The fallback keeps the requested size (at least 1 px).
    family = u"Arial";
    Stretch = DWRITE_FONT_STRETCH_NORMAL;
    // The result fields must describe the format really made, so the web-font mark and the stretch
    // are taken back. The weight and the italic style are kept for Arial.
    FromWebFont = false;
    factory->CreateTextFormat(L"Arial", HtSystemFontCollection(), Weight, fontStyle, Stretch, std::max(SizePx, 1.0f),
                              L"en-us", TextFormat.Put());
  }
  if (!TextFormat) return;
  TextFormat->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  ResolvedFamily = family;
  // Tests the requested name, so it holds even when another family was substituted.
  IsTimes = StartsWithNoCase(FamilyName, u"times");
  ReadMetrics();
  // The format was made at 1 px, so the widths measured with it are not zero. They are cleared
  // here so that text of size 0 takes no room.
  if (SizePx == 0) {
    SizePt = SizePx = SpaceWidth = Ascent = Descent = 0;
    LineHeight = AverageCharWidth = 0;
  }
}

// Needs a non-null TextFormat. It looks the font up again through the format itself, so the
// numbers belong to the collection and family DirectWrite was given.
void THtFontDX::ReadMetrics() {
  TComPtr<IDWriteFontCollection> fonts;
  HtOleCheck(TextFormat->GetFontCollection(fonts.Put()));
  const UINT32 length = TextFormat->GetFontFamilyNameLength();
  // The reported length leaves out the terminator, which needs room while the name is copied and
  // is cut off afterwards.
  std::wstring buffer(size_t(length) + 1, L'\0');
  HtOleCheck(TextFormat->GetFontFamilyName(buffer.data(), length + 1));
  buffer.resize(length);
  if (const size_t comma = buffer.rfind(L','); comma != std::wstring::npos) buffer.resize(comma);
  UINT32 index = 0;
  BOOL exists = FALSE;
  // An unknown family falls back to Arial, and without Arial to the first family of the
  // collection.
  if (FAILED(fonts->FindFamilyName(buffer.c_str(), &index, &exists)) || !exists) {
    if (FAILED(fonts->FindFamilyName(L"Arial", &index, &exists)) || !exists) index = 0;
  }
  TComPtr<IDWriteFontFamily> family;
  TComPtr<IDWriteFont> font;
  DWRITE_FONT_METRICS m{};
  // Stands in when no font can be read: the other metrics are then zero, and the divisions below
  // still have a valid divisor.
  m.designUnitsPerEm = 2048;
  if (SUCCEEDED(fonts->GetFontFamily(index, family.Put())) &&
      SUCCEEDED(family->GetFirstMatchingFont(TextFormat->GetFontWeight(), TextFormat->GetFontStretch(),
                                             TextFormat->GetFontStyle(), font.Put())))
    font->GetMetrics(&m);
  if (m.designUnitsPerEm == 0) m.designUnitsPerEm = 2048;
  const double units = m.designUnitsPerEm;
  // Pixels per design unit. At 12 pt with 2048 units per em this is 16 / 2048, or 1/128 px.
  const double scale = double(SizePt) * 96 / 72 / units;
  // The font's position is negative below the baseline, hence the sign change. With position -200
  // and thickness 100 at 1/128 px per unit, the offset is (200 - 50) / 128, about 1.17 px, and the
  // thickness 0.78 rounds to 1.
  UnderlineOffset = float((-double(m.underlinePosition) - m.underlineThickness * 0.5) * scale);
  // Rounded half to even, as the floating-point unit rounds by default.
  UnderlineThickness = std::max<int32_t>(1, int32_t(RoundEven(m.underlineThickness * scale)));
  StrikeoutOffset = float(m.strikethroughPosition * scale);

  Ascent = float(m.ascent / units * SizePx);
  Descent = float(m.descent / units * SizePx);
  TComPtr<IDWriteTextLayout> layout;
  // One "i" is laid out in a practically unlimited box, so that nothing constrains its width.
  GetDWriteFactory()->CreateTextLayout(L"i", 1, TextFormat.Get(), 2147483648.0f, 2147483648.0f, layout.Put());
  if (layout) {
    DWRITE_LINE_SPACING_METHOD method{};
    FLOAT spacing = 0, baseline = 0;
    layout->GetLineSpacing(&method, &spacing, &baseline);
    LineSpacing = spacing;
    DWRITE_TEXT_METRICS tm{};
    layout->GetMetrics(&tm);
    AverageCharWidth = tm.widthIncludingTrailingWhitespace;
  }
  LineHeight = Ascent + Descent + LineSpacing;
  const THtCanvasClass& cls = HtCanvasDXClass();
  SpaceWidth = cls.TextWidth(u"     ", *this, HtDefaultTextStyle(), 1) / 5;
  // A font counts as monospaced when "W" is exactly as wide as the "i" measured above, so
  // AverageCharWidth has to be set first.
  Monospace = AverageCharWidth > 0 && cls.TextWidth(u"W", *this, HtDefaultTextStyle(), 1) == AverageCharWidth;
}

// ---------------------------------------------------------------------------
// THtDXFontCollection
// ---------------------------------------------------------------------------

THtDXFontCollection::~THtDXFontCollection() { Registry.reset(); }

// Features are filled in once: a font that already has some keeps them, whatever this call passes.
THtFont& THtDXFontCollection::GetFont(WStringView name, uint8_t style, float sizePx,
                                      std::span<const WString> features) {
  THtFont& font = THtFontCollection::GetFont(name, style, sizePx, features);
  if (auto* dx = dynamic_cast<THtFontDX*>(&font); dx && dx->Features.empty() && !features.empty())
    dx->Features.assign(features.begin(), features.end());
  return font;
}

// The registry is made on first use. AddFont's result is dropped, so refused or repeated bytes are
// not reported to the caller.
void THtDXFontCollection::AddFontStream(WStringView name, TStream& stream) {
  if (!Registry) Registry = std::make_unique<TDXCustomFonts>();
  Registry->AddFont(name, stream);
}

// A name already registered here keeps its own bytes. The source's bytes are copied, so the two
// registries stay independent, and a source without web fonts does not create a registry here.
void THtDXFontCollection::CopyCustomFonts(const THtFontCollection& source) {
  const auto* dx = dynamic_cast<const THtDXFontCollection*>(&source);
  if (!dx || !dx->Registry || dx == this) return;
  if (!Registry) Registry = std::make_unique<TDXCustomFonts>();
  for (const auto& f : dx->Registry->Fonts)
    if (!Registry->FontData(f->Name)) Registry->AddFontData(f->Name, *f->Data);
}

// Returns a copy of the bytes, or an empty vector when the name is not registered.
std::vector<uint8_t> THtDXFontCollection::GetFontData(WStringView name) const {
  if (!Registry) return {};
  auto data = Registry->FontData(name);
  return data ? *data : std::vector<uint8_t>();
}

// ---------------------------------------------------------------------------
// The class-level font answers of the Direct2D back-end
// ---------------------------------------------------------------------------

const THtFontClass& THtCanvasDXClass::FontClass() const { return THtFontDX::ClassRef; }

// Created at the first call and owned by the static, so callers must not delete it. Its web fonts
// are the second place CreateTextFormat looks.
THtFontCollection* THtCanvasDXClass::FontCollection() const {
  static std::mutex lock;
  static std::unique_ptr<THtDXFontCollection> shared;
  std::lock_guard guard(lock);
  if (!shared) shared = std::make_unique<THtDXFontCollection>(*this, 1);
  return shared.get();
}

// The caller owns the new collection. Web fonts added to it are found by its own fonts, not by
// those of other collections.
std::unique_ptr<THtFontCollection> THtCanvasDXClass::CreateFontCollection() const {
  return std::make_unique<THtDXFontCollection>(*this, 0);
}

}  // namespace ht
