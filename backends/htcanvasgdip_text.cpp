// THtCanvasGP: text. Glyphs are placed by GDI on a font of a 1,000-pixel em
// and drawn by GDI+ at explicit positions in one GdipDrawDriverString call;
// outlined text is a GDI+ path of the string. Fonts (THtFontGP), private
// fonts for GDI+ and GDI (TGPPrivateFonts) and the collection.
#include "backends/htcanvasgdip.h"

#include <algorithm>
#include <cmath>

#include "backends/htcanvasgdip_util.h"
#include "backends/htwinerrors.h"
#include "base/htutils_colors.h"

namespace ht {

using namespace gp;

namespace {

// GDI returns whole-number advances, so they are taken at this large size and scaled by SizePx /
// kEm: an advance of 556 at 16 pixels is 8.896. Taken at 16 pixels directly, it would be rounded
// to a full pixel.
constexpr int kEm = 1000;

// wchar_t has 16 bits on Windows, so the UTF-16 units are copied one by one and surrogate pairs
// survive.
std::wstring W(WStringView s) { return std::wstring(s.begin(), s.end()); }

// Folds just the ASCII letters, so font names that differ in the case of other letters count as
// different names.
WString Lower(WStringView s) {
  WString out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

// Glyph indices and advances (at the 1,000-pixel em) of a run, placed by GDI.
struct TGlyphRun {
  // Holds glyph indices, not characters; the wide type is what GCP_RESULTSW expects, and
  // DrawTextEx passes them on as 16-bit numbers.
  std::vector<wchar_t> Glyphs;
  std::vector<int> Advances;
};

// Fills run and returns true if at least one glyph was placed. Both measuring and drawing go
// through here, so that they agree on glyphs and advances.
bool PlaceGlyphs(const THtFontGP& font, WStringView part, bool rightToLeft, TGlyphRun& run) {
  HDC dc = font.MeasureDC();
  if (!dc || !font.PlaceFont() || part.empty()) return false;
  std::wstring s = W(part);
  // A no-break space is placed as an ordinary space. The change is made in the local copy, so
  // callers still find 0xA0 in their own text when they add word spacing.
  for (wchar_t& c : s)
    if (c == 0xA0) c = L' ';
  SelectObject(dc, font.PlaceFont());
  run.Glyphs.assign(s.size() + 1, 0);
  run.Advances.assign(s.size() + 1, 0);
  GCP_RESULTSW r{};
  r.lStructSize = sizeof r;
  r.lpDx = run.Advances.data();
  r.lpGlyphs = run.Glyphs.data();
  // On input this is the room in the arrays, on output the number of glyphs written. Ligatures can
  // make it smaller than the text length, so the arrays are cut to it afterwards.
  r.nGlyphs = UINT(s.size());
  // Right-to-left text is also reordered, so the glyphs come back in the order in which they are
  // drawn from left to right.
  const DWORD flags = GCP_USEKERNING | GCP_LIGATE | (rightToLeft ? GCP_REORDER : 0);
  if (!GetCharacterPlacementW(dc, s.c_str(), int(s.size()), 0, &r, flags)) return false;
  run.Glyphs.resize(r.nGlyphs);
  run.Advances.resize(r.nGlyphs);
  return r.nGlyphs > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Private fonts and the collection
// ---------------------------------------------------------------------------

TGPPrivateFonts::TGPPrivateFonts() {
  if (HtGdiplusReady()) GdipNewPrivateFontCollection(&collection_);
}

TGPPrivateFonts::~TGPPrivateFonts() {
  if (collection_) GdipDeletePrivateFontCollection(&collection_);
  // Fonts given to GDI from memory are registered separately from the GDI+ collection and have to
  // be removed through their own handles.
  for (HANDLE h : gdiHandles_) RemoveFontMemResourceEx(h);
}

bool TGPPrivateFonts::Has(WStringView name) const {
  // names_ holds lower-case names, so the name asked for is folded the same way before the search.
  return std::find(names_.begin(), names_.end(), Lower(name)) != names_.end();
}

void TGPPrivateFonts::AddFontFile(WStringView name, const std::string& fileName) {
  // A name that is already registered keeps its first font; the second file is ignored.
  if (Has(name) || !collection_) return;
  // UTF-8 never needs more UTF-16 units than it has bytes, so this buffer is large enough. A
  // failed conversion gives 0, hence an empty path that the file check turns away.
  std::wstring wide(fileName.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, fileName.data(), int(fileName.size()), wide.data(), int(wide.size()));
  wide.resize(size_t(std::max(n, 0)));
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  if (GdipPrivateAddFontFile(collection_, wide.c_str()) != Gdiplus::Ok) return;
  // The file goes to GDI as well, because GDI places the glyphs and GDI+ draws them. The name is
  // recorded last, after GDI+ has accepted the file.
  AddFontResourceExW(wide.c_str(), FR_PRIVATE, nullptr);
  names_.push_back(Lower(name));
}

bool TGPPrivateFonts::AddFontBytes(WStringView name, std::span<const uint8_t> bytes) {
  if (Has(name)) return true;
  // Acceptance by GDI+ decides the result. GDI gets the same bytes afterwards, and its handle is
  // kept for the destructor.
  if (!collection_ || GdipPrivateAddMemoryFont(collection_, bytes.data(), INT(bytes.size())) != Gdiplus::Ok)
    return false;
  DWORD fonts = 0;
  if (HANDLE h = AddFontMemResourceEx(const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()), nullptr, &fonts))
    gdiHandles_.push_back(h);
  names_.push_back(Lower(name));
  return true;
}

Gdiplus::GpFontFamily* TGPPrivateFonts::FindFamily(WStringView name) const {
  // Has tests the registered name, whereas GDI+ searches by the family name inside the font, so
  // the two must match for a result. The caller owns the returned family and must delete it.
  if (!collection_ || !Has(name)) return nullptr;
  Gdiplus::GpFontFamily* family = nullptr;
  const std::wstring n = W(name);
  if (GdipCreateFontFamilyFromName(n.c_str(), collection_, &family) != Gdiplus::Ok) return nullptr;
  return family;
}

THtGPFontCollection::THtGPFontCollection(const THtCanvasClass& canvasClass, uint8_t ownerFlag)
    : THtFontCollection(canvasClass, ownerFlag) {}

THtGPFontCollection::~THtGPFontCollection() = default;

void THtGPFontCollection::AddFontFile(WStringView name, const std::string& fileName) {
  if (!private_) private_ = std::make_unique<TGPPrivateFonts>();
  private_->AddFontFile(name, fileName);
}

void THtGPFontCollection::AddFontStream(WStringView name, TStream& stream) {
  // The stream is read from its beginning, wherever the caller left it.
  stream.SetPosition(0);
  const int64_t size = stream.GetSize();
  // The upper limit of 1,073,741,824 bytes keeps the size within the 32-bit count that GDI+ takes.
  // Throwing here leaves the collection unchanged.
  if (size <= 0 || size > (int64_t(1) << 30)) throw EOSError("The font data is empty or too large", 0);
  std::vector<uint8_t> bytes(size_t(size), 0);
  stream.ReadBuffer(bytes.data(), size);
  if (!private_) private_ = std::make_unique<TGPPrivateFonts>();
  if (!private_->AddFontBytes(name, bytes)) return;
  auto font = std::make_unique<THtCustomFont>();
  font->Name = WString(name);
  font->Key = Lower(name);
  // Moving the vector hands over the very buffer that was registered above, without a copy.
  font->Data = std::move(bytes);
  WString key = font->Key;
  CustomFonts[std::move(key)] = std::move(font);
}

void THtGPFontCollection::CopyCustomFonts(const THtFontCollection& source) {
  for (const auto& [key, font] : source.CustomFonts) {
    // Fonts already present under the same key are kept. The rest go through AddFontStream, not a
    // plain map copy, because they must also be registered with this collection's own private
    // fonts.
    if (!font || font->Data.empty() || CustomFonts.count(key)) continue;
    TMemoryStream stream;
    stream.Write(font->Data.data(), int64_t(font->Data.size()));
    AddFontStream(font->Name, stream);
  }
}

std::vector<uint8_t> THtGPFontCollection::GetFontData(WStringView name) const {
  // Returns a copy of the data, or an empty vector for an unknown name. Fonts added by AddFontFile
  // are not in CustomFonts, so they give an empty result too.
  auto it = CustomFonts.find(Lower(name));
  return it == CustomFonts.end() ? std::vector<uint8_t>{} : it->second->Data;
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

const THtFontClass THtFontGP::ClassRef{
    "THtFontGP", &THtFont::ClassRef, &HtFactory<THtFont, THtFontGP, THtFontCollection*, WStringView, float, uint8_t>};

// The measuring context must exist before UpdateMetrics, which selects the placement font into it
// and measures text. The text brush starts black and is recoloured by each DrawTextEx call that
// uses it.
THtFontGP::THtFontGP(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style)
    : THtFont(collection, name, sizePx, style) {
  if (!HtGdiplusReady()) throw EHtException("Invalid font parameter");
  GdipCreateSolidFill(0xFF000000, &textBrush_);
  measureDC_ = CreateCompatibleDC(nullptr);
  if (measureDC_) SetGraphicsMode(measureDC_, GM_ADVANCED);
  UpdateMetrics();
}

THtFontGP::~THtFontGP() {
  if (font_) GdipDeleteFont(font_);
  if (textBrush_) GdipDeleteBrush(textBrush_);
  // The context goes before the placement font, since GDI does not delete a font that is still
  // selected into a context.
  if (measureDC_) DeleteDC(measureDC_);
  if (placeFont_) DeleteObject(placeFont_);
}

void THtFontGP::SetScale(float value) {
  // An unchanged scale keeps the cached widths; a new one discards them.
  if (HtFloatMatches(value, Scale)) return;
  THtFont::SetScale(value);
  ClearWidthCache();
}

void THtFontGP::SetStyle(uint8_t value) {
  // Underline and strike-out only change the drawing.
  const bool rebuild = ((value ^ Style) & 0xF3) != 0;
  THtFont::SetStyle(value);
  if (rebuild) UpdateMetrics();
}

// Rebuilds everything that depends on family, size or weight. The order matters: the GDI+ font
// settles the real family name, the GDI font is made from that name, and the space width is
// measured last with both in place.
void THtFontGP::UpdateMetrics() {
  const INT gpStyle = ((Style & fsBold) ? Gdiplus::FontStyleBold : 0) | ((Style & fsItalic) ? Gdiplus::FontStyleItalic : 0);
  // GDI+ rejects a size of zero or less, so the native font is at least 1 pixel; the metrics below
  // still use SizePx itself.
  const float size = std::max(SizePx, 1.0f);
  if (font_) GdipDeleteFont(font_);
  font_ = nullptr;
  Gdiplus::GpFontFamily* family = nullptr;
  auto* gpCollection = dynamic_cast<THtGPFontCollection*>(Collection);
  // Private fonts take precedence over installed ones. They are tried under the resolved
  // FamilyName first and then under the name that was asked for.
  if (gpCollection && gpCollection->PrivateFonts()) family = gpCollection->PrivateFonts()->FindFamily(FamilyName);
  if (family == nullptr && gpCollection && gpCollection->PrivateFonts())
    family = gpCollection->PrivateFonts()->FindFamily(Name);
  Private = family != nullptr;
  if (!family) {
    const std::wstring name = W(FamilyName.empty() ? WStringView(Name) : WStringView(FamilyName));
    if (GdipCreateFontFamilyFromName(name.c_str(), nullptr, &family) != Gdiplus::Ok) {
      // An unknown family: the generic sans-serif one, then Arial.
      family = nullptr;
      Gdiplus::GpFontFamily* generic = nullptr;
      if (GdipGetGenericFontFamilySansSerif(&generic) == Gdiplus::Ok && generic) {
        // Cloning gives this method a family of its own, so one delete further down suits every
        // way of getting it.
        GdipCloneFontFamily(generic, &family);
        GdipDeleteFontFamily(generic);
      }
      if (!family && GdipCreateFontFamilyFromName(L"Arial", nullptr, &family) != Gdiplus::Ok) family = nullptr;
    }
  }
  // A family can exist without the requested style, in which case creating the font fails and
  // Arial is tried. If that fails too, font_ is null when the exception leaves.
  if (!family || GdipCreateFont(family, size, gpStyle, Gdiplus::UnitPixel, &font_) != Gdiplus::Ok) {
    font_ = nullptr;
    if (family) GdipDeleteFontFamily(family);
    family = nullptr;
    if (GdipCreateFontFamilyFromName(L"Arial", nullptr, &family) != Gdiplus::Ok ||
        GdipCreateFont(family, size, gpStyle, Gdiplus::UnitPixel, &font_) != Gdiplus::Ok) {
      if (family) GdipDeleteFontFamily(family);
      font_ = nullptr;
      throw EHtException("Invalid font parameter");
    }
  }
  wchar_t familyName[LF_FACESIZE] = {};
  GdipGetFamilyName(family, familyName, LANG_NEUTRAL);
  const std::wstring_view fn(familyName);
  // FamilyName becomes the family really used, also after a fallback. The GDI font is made from
  // it, which matters because glyph indices found with that font are drawn with the GDI+ one.
  FamilyName.assign(fn.begin(), fn.end());
  // Cell ascent and descent share the line height.
  UINT16 em = 0, ascent = 0, descent = 0, spacing = 0;
  GdipGetEmHeight(family, gpStyle, &em);
  GdipGetCellAscent(family, gpStyle, &ascent);
  GdipGetCellDescent(family, gpStyle, &descent);
  GdipGetLineSpacing(family, gpStyle, &spacing);
  GdipDeleteFontFamily(family);
  // Converts design units to pixels. With an em of 1000, a size of 20 and a line spacing of 1200,
  // the unit is 0.02 and LineHeight is 24.
  const float unit = em ? SizePx / float(em) : 0;
  LineHeight = float(spacing) * unit;
  Ascent = float(ascent) * unit;
  Descent = float(descent) * unit;
  if (ascent + descent != 0) {
    // Ascent and Descent are stretched so that they add up to LineHeight: 800 and 200 design units
    // in a line of 24 give 19.2 and 4.8.
    Ascent = LineHeight * float(ascent) / float(ascent + descent);
    Descent = LineHeight * float(descent) / float(ascent + descent);
  }
  // At 96 pixels and 72 points to the inch, 16 pixels are 12 points.
  SizePt = SizePx * 72 / 96;

  // The placement font of the family at a 1,000-pixel em.
  if (measureDC_) SelectObject(measureDC_, GetStockObject(SYSTEM_FONT));
  // The system font was selected just before so that the old placement font is free to be deleted.
  if (placeFont_) DeleteObject(placeFont_);
  LOGFONTW lf{};
  // A negative height asks GDI for the em size; a positive one would mean the cell height and make
  // the advances too small.
  lf.lfHeight = -kEm;
  lf.lfWeight = (Style & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (Style & fsItalic) ? TRUE : FALSE;
  lf.lfStrikeOut = (Style & fsStrikeOut) ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  // The name is cut to leave room for the terminating zero, which the cleared structure already
  // holds.
  const std::wstring face = W(FamilyName).substr(0, LF_FACESIZE - 1);
  face.copy(lf.lfFaceName, face.size());
  placeFont_ = CreateFontIndirectW(&lf);
  if (measureDC_ && placeFont_) SelectObject(measureDC_, placeFont_);

  const float k = SizePx / kEm;
  TEXTMETRICW tm{};
  if (Private) {
    FixedPitch = false;
    AverageCharWidth = SizePx / 3;
  } else if (measureDC_ && GetTextMetricsW(measureDC_, &tm)) {
    // The Windows flag has the opposite sense to its name: it is set for fonts of variable pitch,
    // so a clear bit means fixed pitch.
    FixedPitch = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
    if (FixedPitch) Ascent = std::ceil(Ascent);
    // GDI's values step in just where GDI+ reported none, scaled down from the 1,000-pixel em.
    if (Ascent == 0) Ascent = float(tm.tmAscent) * k;
    if (Descent == 0) Descent = float(tm.tmDescent) * k;
    SIZE s{};
    GetTextExtentPoint32W(measureDC_, L"i", 1, &s);
    AverageCharWidth = float(s.cx) * k;
  }
  Monospace = FixedPitch;
  // Offsets are counted from the baseline, downwards: Descent 8 at 36 pixels gives 4 - 1 = 3. The
  // strike-out offset below is negative, so Ascent 20 puts it 6 above the baseline.
  UnderlineOffset = Descent * 0.5f - 0.5f * float(Trunc(std::fabs(SizePx) / 18));
  StrikeOutOffset = 0.7f * Ascent - Ascent;
  const THtCanvasGPClass& cls = HtCanvasGPClass();
  // The space is measured between two letters, by subtraction, so that kerning around it is
  // included. TextWidth relies on the placement font selected above.
  SpaceWidth = cls.TextWidth(u"Z Z", *this, HtDefaultTextStyle(), 1) - cls.TextWidth(u"ZZ", *this, HtDefaultTextStyle(), 1);
  if (!Private) FixedPitchWidth = SpaceWidth;
}

// ---------------------------------------------------------------------------
// Measuring and drawing
// ---------------------------------------------------------------------------

float THtCanvasGPClass::TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale,
                                  int32_t start, int32_t count) const {
  const WStringView part = HtTextPart(text, start, count);
  auto* gpFont = dynamic_cast<THtFontGP*>(&font);
  if (part.empty() || !gpFont) return 0;
  // A scale that is zero, negative or not finite counts as 1.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  TGlyphRun run;
  double units = 0;
  if (PlaceGlyphs(*gpFont, part, style.RightToLeft, run))
    for (int a : run.Advances) units += a;
  // Advances of 500 and 250 at 16 pixels make 750 * 16 / 1000 = 12. The sum is kept in double so
  // that long texts do not build up rounding errors.
  double width = units * font.SizePx / kEm;
  // The spacing that DrawText puts between the glyphs.
  if (style.LetterSpacing != 0) width += double(style.LetterSpacing) * double(part.size());
  if (style.WordSpacing != 0)
    for (char16_t c : part)
      if (c == u' ' || c == 0xA0) width += style.WordSpacing;
  return float(width * scale);
}

THtFontGP& THtCanvasGP::OwnFont(THtFont& font) {
  // A font of this back-end is used as it is; the result is a reference, so nothing has to be
  // freed by the caller.
  if (auto* f = dynamic_cast<THtFontGP*>(&font)) return *f;
  // A font of another back-end (a recorded page played here): the shared
  // collection's font of the same name, style and size.
  return static_cast<THtFontGP&>(HtCanvasGPClass().FontCollection()->GetFont(font.Name, font.Style, font.SizePx));
}

void THtCanvasGP::DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                           int32_t start, int32_t count) {
  DrawTextEx(text, rect, font, style, {}, nullptr, nullptr, start, count);
}

void THtCanvasGP::DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                             std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                             int32_t count) {
  if (!graphics_ || style.Opacity == 0 || font.SizePx == 0) return;
  const WStringView part = HtTextPart(text, start, count);
  if (part.empty()) return;
  THtFontGP& f = OwnFont(font);
  const uint32_t color = ApplyOpacity(style.Color, style.Opacity);
  // The outline is drawn if the pen has a colour of its own. With a brush of the same colour the
  // text is drawn filled, as if there were no pen.
  if (pen && !(brush && brush->GetColor() == pen->GetColor())) {
    // Outlined text: the glyph outlines only.
    THtPen& outline = GetPen(ApplyOpacity(pen->GetColor(), style.Opacity), pen->GetWidth());
    DrawTextPath(part, {rect.Left, rect.Top}, &outline, nullptr, f);
    if (font.Style & (THtFont::fsUnderline | THtFont::fsStrikeOut)) DrawDecorations(rect, f, style);
    return;
  }
  // Transparent text is skipped unless a brush supplies the paint; this also leaves out its
  // decorations.
  if (!brush && (color >> 24) == 0) return;
  GdipSetSolidFillColor(f.TextBrush(), color);
  TGlyphRun run;
  if (!PlaceGlyphs(f, part, style.RightToLeft, run)) return;
  const size_t n = run.Glyphs.size();
  // The buffer grows and is reused between calls, so it may be longer than this run; n is the
  // count that is valid.
  if (positions_.size() < n) positions_.resize(n);
  // GDI+ expects glyph positions on the baseline, hence the ascent added to the top of the
  // rectangle.
  const float k = f.SizePx / kEm, y = rect.Top + f.Ascent;
  // start counts from 1, and anything lower is treated as 1: start 5 gives index 4 into advances.
  const size_t first = size_t(std::max(start, 1) - 1);
  double x = rect.Left;
  for (size_t i = 0; i < n; ++i) {
    // The position is stored before x moves on, so spacing added in this round affects the next
    // glyph.
    positions_[i] = Gdiplus::PointF(float(x), y);
    x += double(run.Advances[i]) * k;
    if (advances.empty()) {
      x += style.LetterSpacing;
      if (i < part.size() && (part[i] == u' ' || part[i] == 0xA0)) x += style.WordSpacing;
    } else if (first + i + 1 < advances.size()) {
      // These values are added to the glyph's own width and replace letter and word spacing. The
      // entry used is that of the following character: with start 1, advances[1] shifts the second
      // glyph and advances[0] is not read.
      x += advances[first + i + 1];
    }
  }
  TBrush keep;
  Gdiplus::GpBrush* fill = f.TextBrush();
  if (brush) {
    // Solid and linear brushes paint directly. A radial brush, or one of another back-end, is
    // reduced to its plain colour.
    if (auto* b = dynamic_cast<THtBrushGP*>(brush); b && b->Native() && brush->BrushKind != THtBrush::kRadial) {
      fill = b->Native();
    } else {
      keep = SolidBrush(brush->GetColor());
      fill = keep.get();
    }
  }
  // The flags are 0 because the array already holds glyph indices; with a character lookup GDI+
  // would map them a second time.
  GdipDrawDriverString(graphics_, reinterpret_cast<const UINT16*>(run.Glyphs.data()), INT(n), f.Native(), fill,
                       positions_.data(), 0, nullptr);
  if (font.Style & (THtFont::fsUnderline | THtFont::fsStrikeOut)) DrawDecorations(rect, f, style);
}

void THtCanvasGP::DrawTextPath(WStringView text, TPointF origin, THtPen* pen, THtBrush* fill, THtFontGP& font) {
  Gdiplus::GpFontFamily* family = nullptr;
  if (GdipGetFamily(font.Native(), &family) != Gdiplus::Ok) return;
  Gdiplus::GpPath* p = nullptr;
  GdipCreatePath(Gdiplus::FillModeWinding, &p);
  TPath path(p);
  Gdiplus::GpStringFormat* format = nullptr;
  // The typographic format leaves out the margins that the default format adds around a string, so
  // the text starts at origin.
  GdipStringFormatGetGenericTypographic(&format);
  const INT style = ((font.Style & THtFont::fsBold) ? Gdiplus::FontStyleBold : 0) |
                    ((font.Style & THtFont::fsItalic) ? Gdiplus::FontStyleItalic : 0);
  const std::wstring s = W(text);
  // A layout box of zero size gives just the starting corner, the top left of the text, with no
  // wrapping to a width.
  const Gdiplus::RectF layout(origin.X, origin.Y, 0, 0);
  GdipAddPathString(p, s.c_str(), INT(s.size()), family, style, font.SizePx, &layout, format);
  GdipClosePathFigures(p);
  if (fill) {
    TBrush keep = SolidBrush(fill->GetColor());
    GdipFillPath(graphics_, keep.get(), p);
  }
  if (pen) {
    TPen keep;
    if (auto* gpPen = dynamic_cast<THtPenGP*>(pen); gpPen && gpPen->Native()) GdipDrawPath(graphics_, gpPen->Native(), p);
  }
  if (format) GdipDeleteStringFormat(format);
  // GdipGetFamily hands out a family that the caller owns, so it is deleted here, after the path
  // has been built.
  GdipDeleteFontFamily(family);
}

void THtCanvasGP::DrawDecorations(const TRectF& rect, THtFontGP& font, const THtTextStyle& style) {
  // One eighteenth of the font size, rounded up to whole units: 16 pixels give 1 and 20 give 2.
  const float t = std::ceil(std::fabs(font.SizePx) / 18);
  // A decoration colour of 0 means that none was set, and the text colour is used.
  const uint32_t c = ApplyOpacity(style.DecorationColor ? style.DecorationColor : style.Color, style.Opacity);
  const float underline = rect.Top + font.Ascent + font.UnderlineOffset;
  const float strike = rect.Top + font.Ascent + font.StrikeOutOffset;
  const bool under = font.Style & THtFont::fsUnderline, through = font.Style & THtFont::fsStrikeOut;
  // A plain line is filled as a rectangle without antialiasing, its top edge snapped, so it stays
  // crisp. The smoothing mode is restored before returning.
  if (style.DecorationStyle == 0) {
    Gdiplus::SmoothingMode mode = Gdiplus::SmoothingModeAntiAlias;
    GdipGetSmoothingMode(graphics_, &mode);
    GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeNone);
    TBrush brush = SolidBrush(c);
    if (under) GdipFillRectangle(graphics_, brush.get(), rect.Left, SnapCoordGP(underline), rect.Right - rect.Left, t);
    if (through) GdipFillRectangle(graphics_, brush.get(), rect.Left, SnapCoordGP(strike), rect.Right - rect.Left, t);
    GdipSetSmoothingMode(graphics_, mode);
    return;
  }
  THtPen& pen = GetPen(c, t);
  if (style.DecorationStyle == 4) {
    if (under) DrawWavyLine(pen, rect.Left, underline, rect.Right, underline);
    if (through) DrawWavyLine(pen, rect.Left, strike, rect.Right, strike);
    return;
  }
  // Style 2 is dotted and 3 dashed; other values that get this far keep the pen's own dash style.
  if (style.DecorationStyle == 2) pen.SetDashStyle(THtPen::kDashDot);
  if (style.DecorationStyle == 3) pen.SetDashStyle(THtPen::kDashDash);
  auto* gpPen = dynamic_cast<THtPenGP*>(&pen);
  if (gpPen && gpPen->Native()) {
    if (under)
      GdipDrawLine(graphics_, gpPen->Native(), rect.Left, SnapCoordGP(underline), rect.Right, SnapCoordGP(underline));
    if (through) GdipDrawLine(graphics_, gpPen->Native(), rect.Left, SnapCoordGP(strike), rect.Right, SnapCoordGP(strike));
  }
  // The pen is a reference obtained from GetPen, not a local one, so it is set back to solid to
  // keep the dashes out of later drawing.
  pen.SetDashStyle(THtPen::kDashSolid);
}

}  // namespace ht
