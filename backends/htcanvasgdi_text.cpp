// GDI text: fonts realised at a 1,000-pixel em and scaled by the world
// transform, measuring, glyph drawing, font names and private font resources.
#include "backends/htcanvasgdi.h"

#include <cmath>

#include "backends/htwinerrors.h"
#include "base/htutils_ascii.h"

namespace ht {

namespace {

// Text is handled in two scales. Each font is created once with an em of kEm units, integer widths
// and metrics are read on the font's own memory context, and the results are multiplied by SizePx
// / kEm. Drawing follows the same path: DrawGlyphs places glyphs in em units, then a world
// transform shrinks them to pixels on the target. A font's MakeFont must therefore have run before
// it can be measured or drawn. The collection at the end registers private fonts and keeps their
// bytes for GetFontData.
constexpr int kEm = 1000;

// Copies unit for unit; wchar_t has 16 bits on Windows, so indexes into the result equal indexes
// into the source.
std::wstring W(WStringView s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

const THtFontClass THtFontGDI::ClassRef{
    "THtFontGDI", &THtFont::ClassRef,
    &HtFactory<THtFont, THtFontGDI, THtFontCollection*, WStringView, float, uint8_t>};

THtFontGDI::THtFontGDI(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style)
    : THtFont(collection, name, sizePx, style) {
  measureDC_ = CreateCompatibleDC(nullptr);
  if (measureDC_) SetGraphicsMode(measureDC_, GM_ADVANCED);
  MakeFont();
}

THtFontGDI::~THtFontGDI() {
  // The context goes first because GDI does not delete a font that is still selected into one.
  if (measureDC_) DeleteDC(measureDC_);
  if (font_) DeleteObject(font_);
}

void THtFontGDI::SetStyle(uint8_t value) {
  // XOR leaves the bits that differ. Underline is not tested, since DrawTextEx draws it as a line
  // and the GDI font stays the same.
  const bool changed = ((value ^ Style) & (fsBold | fsItalic | fsStrikeOut)) != 0;
  // The comparison above needs the old Style and MakeFont reads the new one, so this call stands
  // between them.
  THtFont::SetStyle(value);
  if (changed) MakeFont();
}

void THtFontGDI::MakeFont() {
  // Puts a stock font in place of font_, which could not be deleted while selected.
  if (measureDC_) SelectObject(measureDC_, GetStockObject(SYSTEM_FONT));
  if (font_) DeleteObject(font_);
  LOGFONTW lf{};
  // A negative height asks for the em height, not the cell height; the factor SizePx / kEm depends
  // on it.
  lf.lfHeight = -kEm;
  // Bold wins over both light flags, and fsLight (weight 200) wins over fsLighter (weight 300).
  lf.lfWeight = (Style & fsBold) ? FW_BOLD : (Style & fsLight) ? FW_EXTRALIGHT : (Style & fsLighter) ? FW_LIGHT : FW_NORMAL;
  lf.lfItalic = (Style & fsItalic) ? TRUE : FALSE;
  lf.lfStrikeOut = (Style & fsStrikeOut) ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  // Longer names are cut to 31 units; the zeroed structure supplies the terminator.
  const std::wstring face = W(FamilyName).substr(0, LF_FACESIZE - 1);
  face.copy(lf.lfFaceName, face.size());
  font_ = CreateFontIndirectW(&lf);
  UpdateMetrics();
}

void THtFontGDI::UpdateMetrics() {
  // At 16 pixels k is 0.016, so an ascent of 905 units becomes 14.48 pixels.
  const float k = SizePx / kEm;
  if (!measureDC_ || !font_) return;
  SelectObject(measureDC_, font_);
  wchar_t face[256] = {};
  const int n = GetTextFaceW(measureDC_, 255, face);
  // The returned count includes the terminator, hence n - 1; a failed call returns 0 and gives an
  // empty name.
  SelectedFace.assign(face, face + std::max(n - 1, 0));
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(measureDC_, &tm)) {
    // Estimates for a font without readable metrics: at 16 pixels, ascent 12.8, descent 3.2 and
    // line height 17.6.
    Ascent = 0.8f * kEm * k;
    Descent = 0.2f * kEm * k;
    LineHeight = 1.1f * kEm * k;
    AverageCharWidth = SpaceWidth = kEm * k;
    return;
  }
  // The Windows flag means the opposite of its name: when set, the font has variable pitch.
  Monospace = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  Ascent = float(tm.tmAscent) * k;
  Descent = float(tm.tmDescent) * k;
  LineHeight = float(tm.tmHeight + tm.tmExternalLeading) * k;
  SIZE s{};
  GetTextExtentPoint32W(measureDC_, L"iiii", 4, &s);
  AverageCharWidth = float(s.cx) * k / 4;
  // One "i" and twelve spaces. With an "i" of 222 units and a space of 278, the total is 3558;
  // less 222 and divided by 12, it gives 278 again, here in pixels.
  GetTextExtentPoint32W(measureDC_, L"i            ", 13, &s);
  SpaceWidth = (float(s.cx) * k - AverageCharWidth) / 12;
}

// ---------------------------------------------------------------------------
// Measuring and drawing
// ---------------------------------------------------------------------------

float THtCanvasGDIClass::TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale,
                                   int32_t start, int32_t count) const {
  const WStringView part = HtTextPart(text, start, count);
  if (part.empty()) return 0;
  auto* gdiFont = dynamic_cast<THtFontGDI*>(&font);
  if (!gdiFont || !gdiFont->MeasureDC()) return 0;
  // Zero, negative, NaN and infinite scales all count as 1.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  HDC dc = gdiFont->MeasureDC();
  SelectObject(dc, gdiFont->Handle());
  // The whole extent, summed in double precision over parts of 1,024 units,
  // so long runs keep every unit of their width.
  double units = 0;
  constexpr size_t kPart = 1024;
  for (size_t at = 0; at < part.size();) {
    size_t n = std::min(kPart, part.size() - at);
    // Keeps a surrogate pair in one part: if the 1,024th unit is a high surrogate with more text
    // after it, the part ends at 1,023. The test n > 1 guarantees that the loop advances.
    if (at + n < part.size() && n > 1 && (part[at + n - 1] & 0xFC00) == 0xD800) --n;
    SIZE s{};
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(part.data() + at), int(n), &s);
    units += s.cx;
    at += n;
  }
  double width = units * font.SizePx / kEm;
  // Spacing is added for every UTF-16 unit, the last included: ten units at 0.5 add 5 pixels.
  // Scale is applied afterwards, so it enlarges the spacing too.
  if (style.LetterSpacing != 0) width += double(style.LetterSpacing) * double(part.size());
  if (style.WordSpacing != 0)
    for (char16_t c : part)
      if (c == u' ' || c == 0xA0) width += style.WordSpacing;
  return float(width * scale);
}

void THtCanvasGDIClass::MapGenericFontFamily(WString& name) const {
  if (AsciiEqualsIgnoreCase(WStringView(name), WStringView(u"Font Awesome 5 Free"))) {
    name = u"Font Awesome 5 Free Solid";
    return;
  }
  THtCanvasClass::MapGenericFontFamily(name);
}

void THtCanvasGDIClass::GetFontNames(std::vector<WString>& list) const {
  HDC screen = GetDC(nullptr);
  LOGFONTW lf{};
  // With this character set and an empty face name, Windows lists families once per character set,
  // which is why the callback looks for duplicates.
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(
      screen, &lf,
      [](const LOGFONTW* f, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
        auto& out = *reinterpret_cast<std::vector<WString>*>(data);
        // Names starting with "@" are the rotated variants for vertical text. Returning 1
        // continues the enumeration.
        if (f->lfFaceName[0] == L'@' || (type & RASTER_FONTTYPE)) return 1;
        const std::wstring_view name(f->lfFaceName);
        WString w(name.begin(), name.end());
        if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(std::move(w));
        return 1;
      },
      reinterpret_cast<LPARAM>(&list), 0);
  ReleaseDC(nullptr, screen);
}

void THtCanvasGDI::DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                            int32_t start, int32_t count) {
  DrawTextEx(text, rect, font, style, {}, nullptr, nullptr, start, count);
}

void THtCanvasGDI::DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                              std::span<const float> advances, THtBrush*, THtPen*, int32_t start, int32_t count) {
  // The top byte of Color is alpha; fully transparent text draws neither glyphs nor underline.
  if (!DC || (style.Color >> 24) == 0 || style.Opacity == 0) return;
  auto* gdiFont = dynamic_cast<THtFontGDI*>(&font);
  if (!gdiFont) gdiFont = &ForeignFont(font);
  if (!gdiFont->Handle()) return;
  const WStringView part = HtTextPart(text, start, count);
  if (part.empty()) return;
  // Start counts from 1, while advances is indexed from 0; a start of 0 or less is treated as 1.
  DrawGlyphs(part, rect, *gdiFont, style, advances, std::max(start, 1) - 1);
  if (font.Style & THtFont::fsUnderline) {
    THtPen& pen = GetPen(style.DecorationColor ? style.DecorationColor : style.Color, 1);
    // With a top of 10, ascent 14.48 and descent 3.39, the sum 27.87 rounds to 28 and the line
    // lies at 27. It spans the rectangle, not the measured text.
    const float y = float(RoundEven(double(rect.Top + font.Ascent + font.Descent))) - 1;
    DrawLine(pen, float(RoundEven(double(rect.Left))), y, float(RoundEven(double(rect.Right))), y);
  }
}

THtFontGDI& THtCanvasGDI::ForeignFont(const THtFont& font) {
  // The shared collection keeps the font; underline and strike-out are set on it.
  THtFont& f = HtCanvasGDIClass().FontCollection()->GetFont(font.Name, font.Style, font.SizePx);
  return static_cast<THtFontGDI&>(f);
}

void THtCanvasGDI::DrawGlyphs(WStringView part, const TRectF& rect, THtFontGDI& font, const THtTextStyle& style,
                              std::span<const float> advances, int32_t start) {
  std::wstring s = W(part);
  // No-break spaces become plain ones, so the word spacing test below catches both.
  for (wchar_t& c : s)
    if (c == 0xA0) c = L' ';
  const float k = font.SizePx / kEm;
  if (!(k > 0)) return;
  // Placement at the 1,000-pixel em, on the measuring context.
  HDC mdc = font.MeasureDC();
  SelectObject(mdc, font.Handle());
  std::vector<int> dx(s.size() + 1, 0);
  std::vector<wchar_t> glyphs(s.size() + 1, 0);
  GCP_RESULTSW r{};
  r.lStructSize = sizeof r;
  r.lpDx = dx.data();
  r.lpGlyphs = reinterpret_cast<LPWSTR>(glyphs.data());
  // On input this is the capacity of the arrays, on output the number of glyphs; the retry sets it
  // again for that reason.
  r.nGlyphs = UINT(s.size());
  DWORD flags = GCP_USEKERNING | GCP_LIGATE | (style.RightToLeft ? GCP_REORDER : 0);
  DWORD placed = GetCharacterPlacementW(mdc, s.c_str(), int(s.size()), 0, &r, flags);
  if (!placed) {
    r.nGlyphs = UINT(s.size());
    placed = GetCharacterPlacementW(mdc, s.c_str(), int(s.size()), 0, &r,
                                    flags | GCP_NUMERICOVERRIDE | GCP_NUMERICSLOCAL);
  }
  const UINT n = placed ? r.nGlyphs : 0;
  bool allAdvances = n > 0;
  // A zero advance sends the whole run to the DrawTextW branch. The test must precede the spacing
  // loop, which could turn a zero into another value.
  for (UINT i = 0; i < n; ++i) allAdvances = allAdvances && dx[i] != 0;
  // Letter and word spacing, and the caller's extra advances, go between glyphs.
  const float spacingUnits = style.LetterSpacing / k;
  for (UINT i = 0; i < n && i < s.size(); ++i) {
    double extra = spacingUnits;
    if (s[i] == L' ') extra += style.WordSpacing / k;
    // The extra stored for the next character widens the gap after this one, hence the + 1.
    if (size_t(start) + i + 1 < advances.size()) extra += advances[size_t(start) + i + 1] / k;
    dx[i] += int(RoundEven(extra));
  }
  const int saved = SaveDC(DC);
  SetBkMode(DC, TRANSPARENT);
  if (SetTextColor(DC, RGB(style.Color >> 16 & 0xFF, style.Color >> 8 & 0xFF, style.Color & 0xFF)) == CLR_INVALID)
    HtRaiseLastOSError();
  if (SelectObject(DC, font.Handle()) == HGDI_ERROR) HtRaiseLastOSError();
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  // Scales by k and moves the origin to a whole pixel, so the text itself is drawn at 0, 0. Left
  // multiplication applies this before the transform already set, which needs the advanced
  // graphics mode.
  const XFORM t{k, 0, 0, k, float(RoundEven(double(rect.Left))), float(RoundEven(double(rect.Top)))};
  ModifyWorldTransform(DC, &t, MWT_LEFTMULTIPLY);
  if (allAdvances) {
    ExtTextOutW(DC, 0, 0, ETO_GLYPH_INDEX, nullptr, glyphs.data(), n, dx.data());
  } else {
    // Characters the font lacks: the system substitutes fonts.
    RECT box{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
    UINT dt = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | (style.RightToLeft ? DT_RTLREADING : 0);
    ::DrawTextW(DC, s.c_str(), int(s.size()), &box, dt);
  }
  RestoreDC(DC, saved);
}

// ---------------------------------------------------------------------------
// The font collection
// ---------------------------------------------------------------------------

THtFontCollectionGDI::THtFontCollectionGDI(const THtCanvasClass& canvasClass, uint8_t ownerFlag)
    : THtFontCollection(canvasClass, ownerFlag) {}

THtFontCollectionGDI::~THtFontCollectionGDI() {
  // Fonts added from memory stay registered with the process until their handles are removed.
  for (HANDLE h : handles_) RemoveFontMemResourceEx(h);
}

void THtFontCollectionGDI::AddFontFile(WStringView, const std::string& fileName) {
  // UTF-8 never yields more UTF-16 units than it has bytes, so this size suffices. A failed
  // conversion leaves an empty path, which the attribute check rejects.
  std::wstring wide(fileName.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, fileName.data(), int(fileName.size()), wide.data(), int(wide.size()));
  wide.resize(size_t(std::max(n, 0)));
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  AddFontResourceExW(wide.c_str(), FR_PRIVATE, nullptr);  // a refused file is ignored
}

void THtFontCollectionGDI::AddFontStream(WStringView name, TStream& stream) {
  stream.SetPosition(0);
  const int64_t size = stream.GetSize();
  // The limit of 2^30 bytes is itself allowed and keeps the size within a DWORD.
  if (size <= 0 || size > (int64_t(1) << 30)) throw EOSError("The font data is empty or too large", 0);
  std::vector<uint8_t> bytes(size_t(size), 0);
  stream.ReadBuffer(bytes.data(), size);
  DWORD fonts = 0;
  HANDLE h = AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, &fonts);
  if (!h) HtRaiseLastOSError();
  // Kept for the destructor, even if a later font replaces this one under the same key.
  handles_.push_back(h);
  auto font = std::make_unique<THtCustomFont>();
  font->Name = WString(name);
  font->Key = font->Name;
  // Only A to Z are folded; GetFontData must fold in the same way or its lookup misses.
  for (char16_t& c : font->Key)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  font->Data = std::move(bytes);
  // A copy, so that the stored font keeps its own Key.
  WString key = font->Key;
  CustomFonts[std::move(key)] = std::move(font);
}

std::vector<uint8_t> THtFontCollectionGDI::GetFontData(WStringView name) const {
  WString key(name);
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  auto it = CustomFonts.find(key);
  return it == CustomFonts.end() ? std::vector<uint8_t>{} : it->second->Data;
}

}  // namespace ht
