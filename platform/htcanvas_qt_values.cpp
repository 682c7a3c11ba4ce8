// The value classes of the Qt canvas (fonts, images, bitmaps), its class
// descriptor with text measuring, and the 32-bit bitmap helpers on QImage.
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/htcanvas_pdf.h"
#include "platform/htcanvas_qt.h"

namespace ht {

namespace {


// Pixel sizes Qt is asked for: at least 1, bounded so that a hostile font
// size cannot make Qt rasterise enormous glyphs. Fractions are kept: text at
// 18.72 px is narrower than at 19.
double PixelSize(double size) { return std::isfinite(size) ? std::clamp(size, 1.0, 4096.0) : 16.0; }

// Text is measured with the font at this pixel size, without hinting, and
// scaled to the size it is drawn at. Qt keeps advances in 1/64 px: at 16 px
// that cuts a line of text about 0.1 % short of its design width, at this
// size it is exact for fonts of 1,024 or 2,048 units per em and under
// 1/1,000 px per glyph at 16 px for others. Larger sizes would be exact for
// more fonts, but Qt stops caching their glyph metrics and measures three
// times slower.
constexpr int kMeasurePixelSize = 256;

QFont MeasureFont(QFont f) {
  f.setPixelSize(kMeasurePixelSize);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setUnderline(false);
  f.setStrikeOut(false);
  return f;
}

// Text as drawn and measured: no-break spaces (and, when drawing, line
// feeds) become spaces.
QString PlainText(WStringView text, bool lineFeeds) {
  QString s = ToQString(text);
  for (QChar& c : s)
    if (c == QChar(0xA0) || (lineFeeds && c == QChar(0x0A))) c = QChar(0x20);
  return s;
}

struct TSharedState {
  std::mutex Lock;
  std::unique_ptr<THtFontCollection> Collection;
  THtInstalledFonts Installed;
};

TSharedState& Shared() {
  static TSharedState state;
  return state;
}

}  // namespace

double SetQtFontPixels(QFont& f, double px) {
  px = PixelSize(px);
  const double whole = std::floor(px + 0.5);
  f.setPixelSize(int(whole));
  return std::abs(px - whole) < 1e-4 ? 1.0 : px / whole;
}

uint32_t ARGBToColorOnWhite(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto blend = [a](uint32_t c) { return uint32_t(255 - (255 - c) * a / 255); };
  const uint32_t r = blend((argb >> 16) & 0xFF), g = blend((argb >> 8) & 0xFF), b = blend(argb & 0xFF);
  return b << 16 | g << 8 | r;
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

const THtFontClass THtFontLazarus::ClassRef{
    "THtFontLazarus", &THtFont::ClassRef,
    &HtFactory<THtFont, THtFontLazarus, THtFontCollection*, WStringView, float, uint8_t>};

THtFontLazarus::THtFontLazarus(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style)
    : THtFont(collection, name, sizePx, style) {
  Font.setFamily(ToQString(FamilyName));
  SetQtFontPixels(Font, sizePx);
  Font.setBold(style & fsBold);
  Font.setItalic(style & fsItalic);
  Font.setUnderline(style & fsUnderline);
  Font.setStrikeOut(style & fsStrikeOut);
  UpdateMetrics();
}

void THtFontLazarus::ApplyStyle(uint8_t bits) {
  if (bits == Style && Font.underline() == bool(bits & fsUnderline) && Font.strikeOut() == bool(bits & fsStrikeOut))
    return;
  // The lines leave the glyphs' metrics as they are.
  const bool metrics = (bits ^ Style) & (fsBold | fsItalic);
  Style = bits;
  if (metrics) measure_.reset();
  Font.setBold(bits & fsBold);
  Font.setItalic(bits & fsItalic);
  Font.setUnderline(bits & fsUnderline);
  Font.setStrikeOut(bits & fsStrikeOut);
  if (metrics) UpdateMetrics();
}

void THtFontLazarus::UpdateMetrics() {
  // The face is made at the nearest whole size: a fractional size scales
  // its metrics.
  const QFontMetricsF m(Font);
  const double k = Font.pixelSize() > 0 ? double(PixelSize(SizePx)) / Font.pixelSize() : 1.0;
  // Browsers round the font's ascent, descent and line gap to whole pixels
  // each (a font under 3 px keeps its fractions, or its text would have no
  // room between baselines): glyph boxes are ascent + descent high, and a
  // normal line adds the gap.
  const double ascent = m.ascent() * k, descent = m.descent() * k, gap = std::max(0.0, m.leading() * k);
  const bool tiny = ascent < 3 || ascent + descent < 2;
  Ascent = float(tiny ? ascent : double(RoundHalfAwayFromZero(ascent)));
  Descent = float(tiny ? descent : double(RoundHalfAwayFromZero(descent)));
  LineHeight = Ascent + Descent + float(RoundHalfAwayFromZero(gap));
  const THtCanvasClass& cls = HtCanvasLazarusClass();
  SpaceWidth = cls.TextWidth(u" ", *this, HtDefaultTextStyle(), 1);
  AverageCharWidth = cls.TextWidth(u"i", *this, HtDefaultTextStyle(), 1);
}

const QFontMetricsF& THtFontLazarus::MeasureMetrics() {
  if (!measure_) measure_.emplace(MeasureFont(Font));
  return *measure_;
}

bool THtFontLazarus::FindWidthRec(WStringView text, float scale, float& width) const {
  auto it = widthRecs_.find(text);
  if (it == widthRecs_.end() || it->second.Scale != scale) return false;
  width = it->second.Width;
  return true;
}

void THtFontLazarus::StoreWidthRec(WStringView text, float scale, float width) {
  auto it = widthRecs_.find(text);
  if (it == widthRecs_.end()) {
    // Bounded like the base cache: a full cache starts again.
    if (widthRecs_.size() >= kWidthCacheMaxEntries || widthUnits_ + text.size() > kWidthCacheMaxUnits) {
      widthRecs_.clear();
      widthUnits_ = 0;
    }
    it = widthRecs_.emplace(WString(text), TWidthRec{}).first;
    widthUnits_ += text.size();
  }
  it->second = {width, scale};
}

// ---------------------------------------------------------------------------
// Images and bitmaps
// ---------------------------------------------------------------------------

const THtImageClass THtImageLazarus::ClassRef{"THtImageLazarus", &THtImage::ClassRef,
                                              &HtFactory<THtImage, THtImageLazarus>};

void THtImageLazarus::LoadFromBytes(std::span<const uint8_t> data, bool option) {
  THtImage::LoadFromBytes(data, option);
  if (data.size() < 10) return;
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Pictures beyond the canvas bounds are refused before any pixel is
  // allocated (a header may claim any size).
  const QSize size = reader.size();
  auto tooLarge = [](const QSize& s) {
    return s.width() > kMaxDecodedSide || s.height() > kMaxDecodedSide ||
           int64_t(s.width()) * s.height() > kMaxDecodedPixels;
  };
  if (size.isValid() && tooLarge(size)) return;
  QImage picture;
  if (!reader.read(&picture) || picture.isNull() || tooLarge(picture.size())) return;
  Picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Frames.clear();
  Delays.clear();
  if (reader.supportsAnimation() && reader.imageCount() != 1) {
    // All frames, bounded in number and in total pixels.
    int64_t pixels = int64_t(Picture.width()) * Picture.height();
    Frames.push_back(Picture);
    Delays.push_back(reader.nextImageDelay());
    QImage next;
    while (int32_t(Frames.size()) < kMaxFrames && reader.canRead() && reader.read(&next) && !next.isNull()) {
      pixels += int64_t(next.width()) * next.height();
      if (next.size() != Picture.size() || pixels > kMaxDecodedPixels) break;
      Frames.push_back(next.convertToFormat(QImage::Format_ARGB32_Premultiplied));
      Delays.push_back(reader.nextImageDelay());
    }
    if (Frames.size() < 2) {
      Frames.clear();
      Delays.clear();
    }
    // Browsers show frames of less than 20 ms for 100 ms.
    for (int32_t& d : Delays)
      if (d < 20) d = 100;
  }
  FrameCount = Frames.empty() ? 1 : int32_t(Frames.size());
  CurrentFrame = 0;
  FrameTime = 0;
  Source.Clear();
  Source.WriteBuffer(data.data(), int64_t(data.size()));
  Loaded = true;
  Decoded = true;
  Width = Picture.width();
  Height = Picture.height();
}

bool THtImageLazarus::AdvanceFrame(uint32_t elapsedMs) {
  if (Frames.size() < 2) return false;
  FrameTime += elapsedMs;
  const int32_t before = CurrentFrame;
  int32_t frame = CurrentFrame;
  // At most one full round per tick: a long pause does not spin.
  for (size_t i = 0; i < Frames.size() && FrameTime >= Delays[size_t(frame)]; ++i) {
    FrameTime -= Delays[size_t(frame)];
    frame = (frame + 1) % int32_t(Frames.size());
  }
  if (FrameTime >= Delays[size_t(frame)]) FrameTime = 0;
  if (frame == before) return false;
  SelectFrame(frame);
  return true;
}

void THtImageLazarus::SelectFrame(int32_t frame) {
  if (frame < 0 || size_t(frame) >= Frames.size()) return;
  CurrentFrame = frame;
  Picture = Frames[size_t(frame)];
}

void THtImageLazarus::TakeContent(THtImage& other) {
  THtImage::TakeContent(other);
  if (auto* o = dynamic_cast<THtImageLazarus*>(&other)) {
    Picture = std::move(o->Picture);
    Frames = std::move(o->Frames);
    Delays = std::move(o->Delays);
    CurrentFrame = o->CurrentFrame;
    FrameTime = o->FrameTime;
    Source.Clear();
    if (o->Source.GetSize() > 0) Source.WriteBuffer(o->Source.Memory(), o->Source.GetSize());
  }
}

const THtBitmapClass THtBitmapLazarus::ClassRef{"THtBitmapLazarus", &THtBitmap::ClassRef,
                                                &HtFactory<THtBitmap, THtBitmapLazarus, int32_t, int32_t, bool>};

THtBitmapLazarus::THtBitmapLazarus(int32_t width, int32_t height, bool option) : THtBitmap(width, height, option) {
  SetSize(width, height);
}

uintptr_t THtBitmapLazarus::GetCanvas() { return reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&Bitmap)); }

void THtBitmapLazarus::FillRect(const TRect& rect, uint32_t color) {
  if ((color >> 24) == 255) Bitmap.fill(QColor::fromRgba(color));
  else FillBitmapRect(Bitmap, rect, color);
  FillColor = color;
}

void THtBitmapLazarus::DrawTo(uintptr_t target, int32_t x, int32_t y) {
  auto* device = reinterpret_cast<QPaintDevice*>(target);
  if (!device) HtRaise<EInvalidCast>("Invalid class typecast");
  QPainter p(device);
  p.drawImage(QPoint(x, y), Bitmap);
}

void THtBitmapLazarus::DrawPartTo(uintptr_t target, int32_t x, int32_t y, const TRect& source) {
  auto* device = reinterpret_cast<QPaintDevice*>(target);
  if (!device) HtRaise<EInvalidCast>("Invalid class typecast");
  QPainter p(device);
  p.drawImage(QPoint(x, y), Bitmap, QRect(source.Left, source.Top, source.Right - source.Left, source.Bottom - source.Top));
}

void THtBitmapLazarus::SetSize(int32_t width, int32_t height) {
  Bitmap = CreateBitmap32(std::clamp(width, 0, kMaxSide), std::clamp(height, 0, kMaxSide), 0);
}

QImage CreateBitmap32(int32_t width, int32_t height, uint32_t color) {
  if (width < 1 || height < 1) return QImage();
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (color != 0) FillBitmapRect(image, {0, 0, width, height}, color);
  return image;
}

THtPixels32 HtPixelsOf(QImage& image) {
  const QImage::Format f = image.format();
  if (image.isNull() || (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32 &&
                         f != QImage::Format_RGB32))
    return {};
  return {image.bits(), image.width(), image.height(), ptrdiff_t(image.bytesPerLine())};
}

void FillBitmapRect(QImage& image, const TRect& rect, uint32_t color) { FillPixelRect(HtPixelsOf(image), color, rect); }

void DrawBitmapShadow(QImage& image, const TRect& rect, uint32_t color, float blur, int32_t radius, bool mirror) {
  if (!(blur >= 0.1f)) return;
  DrawBitmapShadow(HtPixelsOf(image), rect, color, blur, radius, mirror);
}

// ---------------------------------------------------------------------------
// The class descriptor
// ---------------------------------------------------------------------------

const THtPathClass THtPathLazarus::ClassRef{"THtPathLazarus", &THtCustomPath::ClassRef,
                                            &HtFactory<THtPath, THtPathLazarus, uint8_t>};

std::unique_ptr<THtCanvas> THtCanvasLazarusClass::Create() const { return std::make_unique<THtCanvasLazarus>(*this); }

const THtPageClass& THtCanvasLazarusClass::PageClass() const {
  static const THtPageClass none{"THtPage", nullptr, nullptr};
  return none;
}

THtFontCollection* THtCanvasLazarusClass::FontCollection() const {
  TSharedState& s = Shared();
  std::lock_guard guard(s.Lock);
  if (!s.Collection) s.Collection = std::make_unique<THtFontCollection>(*this, 1);
  return s.Collection.get();
}

THtInstalledFonts& THtCanvasLazarusClass::InstalledFonts() const { return Shared().Installed; }

void THtCanvasLazarusClass::GetFontNames(std::vector<WString>& list) const {
  for (const QString& family : QFontDatabase::families())
    list.emplace_back(reinterpret_cast<const char16_t*>(family.utf16()), size_t(family.size()));
}

float THtCanvasLazarusClass::TextWidth(WStringView text, THtFont& font, const THtTextStyle&, float scale,
                                       int32_t start, int32_t count) const {
  const WStringView part = HtTextPart(text, start, count);
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  auto* qtFont = dynamic_cast<THtFontLazarus*>(&font);
  float width;
  if (qtFont && qtFont->FindWidthRec(part, scale, width)) return width;
  // The size the text is drawn at; the advances are measured at the
  // reference size and scaled to it.
  const double drawnPx = PixelSize(double(font.SizePx) * scale);
  std::optional<QFontMetricsF> own;
  if (!qtFont) {
    QFont f;
    f.setFamily(ToQString(font.FamilyName));
    own.emplace(MeasureFont(f));
  }
  const QFontMetricsF& metrics = qtFont ? qtFont->MeasureMetrics() : *own;
  // Qt sums advances in 26.6 fixed point, which wraps past 2^25 px: a long
  // run is measured in pieces short enough for that at the reference size,
  // summed here in double precision (a surrogate pair stays in one piece).
  constexpr size_t piece = size_t((1 << 22) / (4 * kMeasurePixelSize));
  double sum = 0;
  for (size_t at = 0; at < part.size();) {
    size_t n = std::min(piece, part.size() - at);
    if (at + n < part.size() && n > 1 && (part[at + n - 1] & 0xFC00) == 0xD800) --n;
    sum += metrics.horizontalAdvance(PlainText(part.substr(at, n), false));
    at += n;
  }
  sum *= double(drawnPx) / kMeasurePixelSize;
  width = float(sum / scale);
  if (qtFont) qtFont->StoreWidthRec(part, scale, width);
  return width;
}

const THtCanvasLazarusClass& HtCanvasLazarusClass() {
  static const THtCanvasLazarusClass cls;
  return cls;
}

void HtInitializePlatformCanvas() {
  HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  HtRegisterPagedExporter("pdf", THtPdfExporter::ClassRef);
}

void HtFinalizePlatformCanvas() {
  HtUnregisterPagedExporter("pdf");
  TSharedState& s = Shared();
  std::lock_guard guard(s.Lock);
  s.Collection.reset();
  s.Installed.clear();
}

}  // namespace ht
