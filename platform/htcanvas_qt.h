// The portable canvas back-end, painting with Qt: THtCanvasLazarus draws on
// any QPaintDevice (an image, a widget, a printer) through a QPainter, after
// its matrix has mapped the shapes to device pixels (points of lines and
// rectangles rounded to whole pixels, curves mapped exactly). Its value
// classes keep a QImage (images, bitmaps) or a QFont (fonts); paths are the
// recorded paths of the canvas layer.
//
// A scene's Target for this canvas is a QPaintDevice*; a bitmap's GetCanvas
// hands out its image as one. A QGuiApplication must exist while fonts are
// made or text is measured or drawn.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <optional>

#include "canvas/htcanvas_bitmap32.h"
#include "canvas/htcanvas_contract.h"

namespace ht {

// ARGB blended over white into the platform colour word ($00BBGGRR): each
// channel c with alpha a becomes trunc(255 - (255 - c) * a / 255).
uint32_t ARGBToColorOnWhite(uint32_t argb);

// Qt makes its faces at whole pixel sizes only (a fractional point size is
// rounded to whole pixels as well): sets F to the whole size nearest Px
// (bounded to 1 .. 4,096 first) and returns the scale that brings that
// size to Px, 1 for a whole size. Text at 18.72 px is drawn at 19 under a
// scale of 18.72 / 19.
double SetQtFontPixels(QFont& f, double px);

// One measured text of a font: its width at scale 1 and the scale it was
// measured at (a zoomed font is drawn at its own size under the zoom).
struct TWidthRec {
  float Width = 0;
  float Scale = 0;
};

class THtFontLazarus : public THtFont {
 public:
  static const THtFontClass ClassRef;
  const THtFontClass& ClassType() const override { return ClassRef; }

  // Font: the family name at its size (fractions kept), with the style bits
  // (bold, italic, underline, strike-out); then the metrics.
  THtFontLazarus(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style);

  // Rebuilds the Qt font's style when Bits differ from the stored ones.
  virtual void ApplyStyle(uint8_t bits);
  // Painters set underline and strike-out on the shared font before they
  // draw: the Qt font takes them too.
  void SetStyle(uint8_t value) override { ApplyStyle(value); }
  virtual void SetColor(uint32_t color) { Color = color; }
  // Ascent, descent and line height from Qt's metrics; the widths of a space
  // and of "i" at scale 1.
  void UpdateMetrics();

  // The measured width of Text, when it was measured at exactly Scale.
  bool FindWidthRec(WStringView text, float scale, float& width) const;
  void StoreWidthRec(WStringView text, float scale, float width);
  size_t WidthRecCount() const { return widthRecs_.size(); }
  // The metrics of this font's face at the reference measuring size, kept
  // until bold or italic changes.
  const QFontMetricsF& MeasureMetrics();

  QFont Font;
  uint32_t Color = 0xFF000000;

 private:
  std::optional<QFontMetricsF> measure_;
  THtWStringMap<TWidthRec> widthRecs_;
  size_t widthUnits_ = 0;
};

class THtImageLazarus : public THtImage {
 public:
  static const THtImageClass ClassRef;
  const THtImageClass& ClassType() const override { return ClassRef; }

  // Data of fewer than 10 bytes is ignored; otherwise Qt decodes the picture
  // (its format recognised from the data). Data Qt cannot decode leaves the
  // image not loaded.
  void LoadFromBytes(std::span<const uint8_t> data, bool option) override;
  // The encoded data of a decoded picture, so that recorded drawings can
  // carry the image; null when nothing was decoded.
  TStream* GetSourceStream() override { return Source.GetSize() > 0 ? &Source : nullptr; }
  // Animated pictures (GIF): every frame is decoded, composed by Qt's
  // reader, with its delay; Picture shows the current one.
  bool AdvanceFrame(uint32_t elapsedMs) override;
  void SelectFrame(int32_t frame) override;
  void TakeContent(THtImage& other) override;

  static constexpr int32_t kMaxFrames = 2000;
  QImage Picture;  // null when nothing was decoded
  TMemoryStream Source;
  std::vector<QImage> Frames;   // empty for a still picture
  std::vector<int32_t> Delays;  // ms per frame
  int32_t CurrentFrame = 0;
  int64_t FrameTime = 0;        // ms the current frame has been shown
};

// An off-screen surface of premultiplied 32-bit pixels.
class THtBitmapLazarus : public THtBitmap {
 public:
  static const THtBitmapClass ClassRef;
  const THtBitmapClass& ClassType() const override { return ClassRef; }

  // Width and height are limited to kMaxSide; fully transparent at first.
  THtBitmapLazarus(int32_t width, int32_t height, bool option);

  static constexpr int32_t kMaxSide = 16384;

  int32_t GetHeight() const override { return Bitmap.height(); }
  int32_t GetWidth() const override { return Bitmap.width(); }
  // The image as a QPaintDevice*, to put into a scene's Target.
  uintptr_t GetCanvas() override;
  // An opaque Color fills the whole bitmap; any other fills Rect with the
  // colour premultiplied. The colour is kept in FillColor.
  void FillRect(const TRect& rect, uint32_t color) override;
  // Draws the bitmap at (X, Y) onto a QPaintDevice* target.
  void DrawTo(uintptr_t target, int32_t x, int32_t y) override;
  bool DrawsParts() const override { return true; }
  void DrawPartTo(uintptr_t target, int32_t x, int32_t y, const TRect& source) override;
  void SetSize(int32_t width, int32_t height) override;

  QImage Bitmap;
  uint32_t FillColor = 0;
};

// The recorded path, unchanged.
class THtPathLazarus : public THtCustomPath {
 public:
  static const THtPathClass ClassRef;
  const THtPathClass& ClassType() const override { return ClassRef; }
  using THtCustomPath::THtCustomPath;
};

class THtCanvasLazarusClass : public THtCanvasClass {
 public:
  THtCanvasLazarusClass() : THtCanvasClass("THtCanvasLazarus", &THtCanvasClass::Base()) {}

  std::unique_ptr<THtCanvas> Create() const override;
  const THtFontClass& FontClass() const override { return THtFontLazarus::ClassRef; }
  const THtImageClass& ImageClass() const override { return THtImageLazarus::ClassRef; }
  const THtPathClass& PathClass() const override { return THtPathLazarus::ClassRef; }
  // No page class: this back-end makes no pages (creating one raises EAbstractError).
  const THtPageClass& PageClass() const override;
  const THtBitmapClass& BitmapClass() const override { return THtBitmapLazarus::ClassRef; }
  THtFontCollection* FontCollection() const override;
  uint16_t Capabilities() const override { return 0x15; }
  THtInstalledFonts& InstalledFonts() const override;
  // Qt's font families, in Qt's order.
  void GetFontNames(std::vector<WString>& list) const override;
  // The width at scale 1 of the text measured with the font at Scale: the
  // sum of its shaped glyphs' unhinted advances (kerning applied), taken at
  // a large reference size and scaled down, so that the 1/64 px steps of
  // Qt's fixed-point advances do not make text narrower than its design
  // widths. Cached per font and text (TWidthRec), measured again for
  // another scale.
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale, int32_t start = 1,
                  int32_t count = -1) const override;
};

const THtCanvasLazarusClass& HtCanvasLazarusClass();

class THtCanvasLazarus : public THtCanvas {
 public:
  explicit THtCanvasLazarus(const THtCanvasClass& cls) : THtCanvas(cls) {}
  ~THtCanvasLazarus() override;

  // Binds the scene's Target (a QPaintDevice*; null raises EInvalidCast),
  // then maps scene offsets, bounds and zoom into the matrix. Anti-aliasing
  // is on.
  void BeginDraw(THtCanvasScene& scene) override;
  void EndDraw() override;
  void SaveState() override;
  void RestoreState() override;
  // Intersects the clip with the device rectangle of Rect's corners.
  void IntersectClipRect(const TRectF& rect) override;
  // Intersects the clip with the filled path (rounded clips, border sectors).
  void ClipPath(const THtPath& path) override;
  void SetAntialias(bool value) override;
  // False: drawing replaces the pixels (with their alpha) instead of blending.
  void SetAlphaBlend(bool value) override;
  void StrokePath(THtPen& pen, const THtPath& path) override;
  void FillPath(THtBrush& brush, const THtPath& path) override;
  bool PointInPath(const THtPath& path, float x, float y) override;
  // Whether the point lies on the outline stroked StrokeWidth wide (user
  // space).
  bool PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) override;
  void DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) override;
  // Angles rounded to whole degrees.
  void DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) override;
  void FillEllipse(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeEllipse(THtPen& pen, float x, float y, float w, float h) override;
  void FillRect(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeRect(THtPen& pen, float x, float y, float w, float h) override;
  // Corner radii RX and RY rounded to whole pixels.
  void StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) override;
  // Count characters from the 1-based Start at the top left of Rect, line
  // feeds and no-break spaces as spaces; an ellipsis where the text
  // overflows Rect when the style asks for one.
  void DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style, int32_t start = 1,
                int32_t count = -1) override;
  // DrawText, except with a brush other than a solid one or with a pen: the
  // glyph outlines are filled with the brush and stroked with the pen.
  void DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                  std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                  int32_t count) override;
  // Blurs the device pixels of Rect (box blur, Radius in user units) when
  // the device is a 32-bit image; Path is not used.
  void BlurRect(const TRectF& rect, const THtPath* path, float radius) override;
  void DrawImage(THtImage& image, const TRectF& rect, float opacity) override;
  void DrawBitmap(THtBitmap& bitmap, const TRectF& dest, const TRect& source, float opacity) override;

  // Draws the image's picture stretched into Rect on another painter.
  virtual void StretchDrawImage(THtImageLazarus& image, QPainter& target, const TRect& rect);

  // The matrix applied to a point, each coordinate rounded (ties to even).
  QPoint ToDevice(float x, float y) const;
  QPainter& Painter() { return painter_; }

 private:
  QRectF DeviceBox(float x, float y, float w, float h) const;
  void SelectPen(const THtPen& pen);
  // SelectPen for outlines mapped to the device as paths: the width grows
  // with the matrix's scale (whole device pixels).
  void SelectPathPen(const THtPen& pen);
  void SelectBrush(const THtBrush& brush);
  void DrawPicture(const QImage& picture, const TRectF& dest, const QRectF& source, float opacity);

  QPainter painter_;
};

// The platform canvas becomes the default canvas class and the PDF writer
// the "pdf" paged exporter; the shared font
// collection and installed-font set are freed by the finalisation (call it
// before the QGuiApplication goes).
void HtInitializePlatformCanvas();
void HtFinalizePlatformCanvas();

inline QString ToQString(WStringView s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// 32-bit bitmaps on Qt images.
// A premultiplied 32-bit image (sizes below 1 give a null image), filled with
// Colour premultiplied when Colour is not 0.
// The image converter over Qt's readers and writers (decoding for crops,
// PNG encoding); a host installs it with THtDocumentConverter.
std::shared_ptr<IHtImageConverter> HtQtImageConverter();

QImage CreateBitmap32(int32_t width, int32_t height, uint32_t color);
// A view of a 32-bit image's pixels; an empty view for other formats.
THtPixels32 HtPixelsOf(QImage& image);
void FillBitmapRect(QImage& image, const TRect& rect, uint32_t color);
// DrawBitmapShadow on a 32-bit image; raises "Blur only works for 32-bit
// bitmaps" for an empty image or another format.
void DrawBitmapShadow(QImage& image, const TRect& rect, uint32_t color, float blur, int32_t radius, bool mirror);

}  // namespace ht
