// THtCanvasGP: the canvas contract painted with GDI+ through its flat API.
// One GDI+ graphics per painting pass, made on the device context of the
// scene's target (or of its back buffer), anti-aliased, its world transform
// the canvas matrix; saved states are GDI+ graphics states. Shapes, brushes,
// pens, paths and images are in htcanvasgdip_shapes.cpp and
// htcanvasgdip_images.cpp, text and private fonts in htcanvasgdip_text.cpp,
// pages and printing in htcanvasgdip_print.cpp.
#pragma once

#include "backends/htcanvasgdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ht {

// Brushes keep a native GDI+ brush in step: a solid fill, or a line gradient
// made at construction. Radial brushes are made by each fill that uses them.
class THtBrushGP : public THtBrush {
 public:
  static const THtBrushClass ClassRef;
  const THtBrushClass& ClassType() const override { return ClassRef; }
  THtBrushGP() = default;
  ~THtBrushGP() override;
  void CreateSolid(uint32_t color) override;
  void CreateLinear(const TRectF& rect1, int32_t reserved1, int32_t reserved2, float angle,
                    const TRectF& rect2) override;
  void SetColor(uint32_t value) override;
  void SetGradientStops(std::span<const float> positions, std::span<const uint32_t> colors) override;
  Gdiplus::GpBrush* Native() const { return brush_; }
  // Takes a brush made by a radial fill; the previous one is deleted.
  void Replace(Gdiplus::GpBrush* brush);

 private:
  Gdiplus::GpBrush* brush_ = nullptr;
};

// A pen with its native GDI+ pen in world units (miter limit 5). The dash
// list of a custom style is handed to GDI+ as well.
class THtPenGP : public THtPen {
 public:
  static const THtPenClass ClassRef;
  const THtPenClass& ClassType() const override { return ClassRef; }
  THtPenGP(uint32_t color, float width);
  ~THtPenGP() override;
  bool GetInset() const override;
  void SetInset(bool value) override;
  void SetColor(uint32_t value) override;
  void SetWidth(float value) override;
  void SetDashStyle(THtDashStyle value) override;
  void SetDashOffset(float value) override;
  void SetLineCap(THtLineCap value) override;
  void SetLineJoin(THtLineJoin value) override;
  void SetDashArray(std::span<const float> dashes) override;
  Gdiplus::GpPen* Native() const { return pen_; }

 private:
  Gdiplus::GpPen* pen_ = nullptr;
};

// A recorded path of the GDI+ back-end. Its GDI+ path is made from the
// recorded figures by each drawing (THtPathGDI::CreateGdiplusPath), so every
// figure is replayed and transforms move the geometry.
class THtPathGP : public THtPathGDI {
 public:
  static const THtPathClass ClassRef;
  const THtPathClass& ClassType() const override { return ClassRef; }
  explicit THtPathGP(uint8_t flag = 0) : THtPathGDI(flag) {}
  std::unique_ptr<THtPath> Clone() const override;
};

// Raster pictures decoded by GDI+ (BMP, PNG, JPEG, GIF, TIFF, icons);
// animated pictures select their frames by the delays of the picture.
class THtImageGP : public THtImage {
 public:
  static const THtImageClass ClassRef;
  const THtImageClass& ClassType() const override { return ClassRef; }
  THtImageGP() = default;
  ~THtImageGP() override;
  TStream* GetSourceStream() override { return SourceStream.get(); }
  // Never raises for bad data: undecodable pictures stay not loaded.
  void LoadFromBytes(std::span<const uint8_t> data, bool option) override;
  // True when the time for the next frame has come; that frame is then next
  // to be selected (SelectFrame).
  bool AdvanceFrame(uint32_t elapsedMs) override;
  void SelectFrame(int32_t frame) override;
  Gdiplus::GpImage* Native() const { return image_; }

  // Delays of the frames in milliseconds (0 becomes 100 / frame count).
  std::vector<int32_t> Delays;
  int32_t TotalDuration = 0, Elapsed = 0, CurrentFrame = 0, NextFrame = 0;
  std::unique_ptr<TMemoryStream> SourceStream;

 private:
  void Release();
  Gdiplus::GpImage* image_ = nullptr;
  IStream* stream_ = nullptr;
};

// Private fonts of a GDI+ collection, installed for GDI+ and, from memory,
// for GDI too (so glyph placement finds the family).
class TGPPrivateFonts {
 public:
  TGPPrivateFonts();
  ~TGPPrivateFonts();
  TGPPrivateFonts(const TGPPrivateFonts&) = delete;
  TGPPrivateFonts& operator=(const TGPPrivateFonts&) = delete;
  void AddFontFile(WStringView name, const std::string& fileName);
  // False when GDI+ refuses the data.
  bool AddFontBytes(WStringView name, std::span<const uint8_t> bytes);
  // A new family object (the caller deletes it), or null.
  Gdiplus::GpFontFamily* FindFamily(WStringView name) const;
  bool Has(WStringView name) const;

 private:
  std::vector<WString> names_;
  std::vector<HANDLE> gdiHandles_;
  Gdiplus::GpFontCollection* collection_ = nullptr;
};

class THtGPFontCollection : public THtFontCollection {
 public:
  THtGPFontCollection(const THtCanvasClass& canvasClass, uint8_t ownerFlag);
  ~THtGPFontCollection() override;
  void AddFontFile(WStringView name, const std::string& fileName) override;
  // Raises EOSError when the data is empty or too large; a font that GDI+
  // refuses is not added.
  void AddFontStream(WStringView name, TStream& stream) override;
  void CopyCustomFonts(const THtFontCollection& source) override;
  std::vector<uint8_t> GetFontData(WStringView name) const override;
  TGPPrivateFonts* PrivateFonts() const { return private_.get(); }

 private:
  std::unique_ptr<TGPPrivateFonts> private_;
};

// A GDI+ font at the size in pixels, beside a GDI font at a 1,000-pixel em
// (on a measuring device context of its own) for glyph placement.
class THtFontGP : public THtFont {
 public:
  static const THtFontClass ClassRef;
  const THtFontClass& ClassType() const override { return ClassRef; }
  // Raises "Invalid font parameter" when neither the family nor Arial gives a font.
  THtFontGP(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style);
  ~THtFontGP() override;
  void SetStyle(uint8_t value) override;
  void SetScale(float value) override;

  Gdiplus::GpFont* Native() const { return font_; }
  Gdiplus::GpSolidFill* TextBrush() const { return textBrush_; }
  HDC MeasureDC() const { return measureDC_; }
  HFONT PlaceFont() const { return placeFont_; }

  float UnderlineOffset = 0, StrikeOutOffset = 0, FixedPitchWidth = 0;
  bool Private = false, FixedPitch = false;

 private:
  void UpdateMetrics();
  Gdiplus::GpFont* font_ = nullptr;
  Gdiplus::GpSolidFill* textBrush_ = nullptr;
  HDC measureDC_ = nullptr;
  HFONT placeFont_ = nullptr;
};

class THtCanvasGP : public THtCanvas {
 public:
  THtCanvasGP();
  ~THtCanvasGP() override;

  // Raises "No canvas handle provided" without a target device context or back buffer.
  void BeginDraw(THtCanvasScene& scene) override;
  void EndDraw() override;
  void SaveState() override;
  // Raises "Restore from empty GDI+ state stack" without a matching SaveState.
  void RestoreState() override;
  void IntersectClipRect(const TRectF& rect) override;
  void SetClipRect(const TRectF& rect) override;
  void ClipPath(const THtPath& path) override;
  void SetAntialias(bool value) override;
  void SetAlphaBlend(bool value) override;
  void SetMatrix(const THtCanvasState& m, bool combine) override;
  void SetColorMatrix(std::span<const float, 25> m) override;
  bool PointInPath(const THtPath& path, float x, float y) override;
  void Clear(uint32_t color) override;
  void BlurRect(const TRectF& rect, const THtPath* path, float radius) override;
  // The back buffer at the scene bounds onto the scene's target: Present(Bounds).
  bool Present() override;
  // The back buffer's content scaled into Dest within the buffer; false
  // without a back buffer.
  bool Present(const TRectF& dest);

  void StrokePath(THtPen& pen, const THtPath& path) override;
  void FillPath(THtBrush& brush, const THtPath& path) override;
  void DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) override;
  void DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) override;
  void FillEllipse(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeEllipse(THtPen& pen, float x, float y, float w, float h) override;
  void FillRect(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeRect(THtPen& pen, float x, float y, float w, float h) override;
  void DrawCheckBox(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover, bool disabled) override;
  void DrawRadioButton(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                       bool disabled) override;
  void DrawButtonFace(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                      bool disabled) override;
  void DrawImage(THtImage& image, const TRectF& rect, float opacity) override;
  void TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin, bool repeatX,
                 bool repeatY, float opacity, int32_t reserved) override;
  void DrawBitmap(THtBitmap& bitmap, const TRectF& dest, const TRect& source, float opacity) override;

  void DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style, int32_t start = 1,
                int32_t count = -1) override;
  void DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                  std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                  int32_t count) override;

  // Releases the cached renderings of the pages.
  void FinishDocument() override;
  // Prints the pages of a paged canvas: its recorded lists when it has
  // them (see htcanvasgdip_print.cpp). PrintDialog is null or a THtGDIPrintDialog.
  bool Print(void* printDialog, WStringView title) override;

  // Pixel snapping under the current matrix.
  float SnapCoordGP(float v) const;
  float SnapCoordGPEnd(bool half, float v) const;
  float SnapWidthGP(float w) const;

  Gdiplus::GpGraphics* Graphics() const { return graphics_; }
  HDC Handle() const { return DC; }
  int32_t SavedStates() const { return int32_t(stateStack_.size()); }

 private:
  void DrawDecorations(const TRectF& rect, THtFontGP& font, const THtTextStyle& style);
  void DrawTextPath(WStringView text, TPointF origin, THtPen* pen, THtBrush* fill, THtFontGP& font);
  void DrawFace(const TRectF& rect, UINT kind, UINT state, int grow, int mode);
  THtFontGP& OwnFont(THtFont& font);
  THtImageGP* OwnImage(THtImage& image);
  // The colour matrix with its alpha scale replaced by Opacity, and for a
  // Scaled drawing the edge wrap mode (null when no attributes are needed);
  // the caller deletes the attributes.
  Gdiplus::GpImageAttributes* Attributes(float opacity, bool scaled) const;

  Gdiplus::GpGraphics* graphics_ = nullptr;
  Gdiplus::GpMatrix* matrix_ = nullptr;
  HDC DC = nullptr;
  int32_t savedDC_ = 0;
  std::vector<Gdiplus::GraphicsState> stateStack_;
  THtBitmapGP* backBuffer_ = nullptr;
  std::vector<Gdiplus::PointF> positions_;
  std::vector<std::pair<const THtImage*, std::unique_ptr<THtImageGP>>> foreignImages_;
};

class THtCanvasGPClass : public THtCanvasClass {
 public:
  THtCanvasGPClass() : THtCanvasClass("THtCanvasGP", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<THtCanvasGP>(); }
  const THtBrushClass& BrushClass() const override { return THtBrushGP::ClassRef; }
  const THtPenClass& PenClass() const override { return THtPenGP::ClassRef; }
  const THtFontClass& FontClass() const override { return THtFontGP::ClassRef; }
  const THtImageClass& ImageClass() const override { return THtImageGP::ClassRef; }
  const THtPathClass& PathClass() const override { return THtPathGP::ClassRef; }
  const THtPageClass& PageClass() const override;
  const THtBitmapClass& BitmapClass() const override { return THtBitmapGP::ClassRef; }
  const THtCanvasClass& PrintCanvasClass() const override;
  THtFontCollection* FontCollection() const override;
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override;
  uint16_t Capabilities() const override { return 0x37; }
  THtInstalledFonts& InstalledFonts() const override;
  void GetFontNames(std::vector<WString>& list) const override { HtCanvasGDIClass().GetFontNames(list); }
  std::vector<uint8_t> ImageListIconToBytes(const void* imageList, int32_t index) const override {
    return HtImageListIconToBytes(imageList, index);
  }
  // Sum of the glyph advances at the 1,000-pixel em, scaled to the font's size.
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale, int32_t start = 1,
                  int32_t count = -1) const override;
};
const THtCanvasGPClass& HtCanvasGPClass();

// Makes the GDI+ canvas the default canvas class when none is set yet and
// GDI+ starts; true when it did.
bool HtInitGDIPlus();

// --- pages and printing ------------------------------------------------------

class THtPageGP : public THtPageMeta {
 public:
  static const THtPageClass ClassRef;
  const THtPageClass& ClassType() const override { return ClassRef; }
  using THtPageMeta::THtPageMeta;
  // Drops the cached rendering.
  void ReleaseCache() override { Rendering.reset(); }
  // The page has no metafile object; nothing to answer.
  void GetMetafile() override {}
  std::unique_ptr<THtBitmapGP> Rendering;  // a rendering kept by paging code
};

// Records pages like every recording canvas and prints them on a GDI+
// canvas bound to the printer.
class THtMetaCanvasGP : public THtMetaCanvas {
 public:
  THtMetaCanvasGP();
  // PrintDialog is null or a THtGDIPrintDialog. True when a page was printed.
  bool Print(void* printDialog, WStringView title) override;
};

class THtMetaCanvasGPClass : public THtMetaCanvasClass {
 public:
  THtMetaCanvasGPClass() : THtMetaCanvasClass("THtMetaCanvasGP", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<THtMetaCanvasGP>(); }
  const THtCanvasClass& PlaybackCanvasClass() const override { return HtCanvasGPClass(); }
  const THtPageClass& PageClass() const override { return THtPageGP::ClassRef; }
};
const THtMetaCanvasGPClass& HtMetaCanvasGPClass();

// Plays the pages of Canvas (its PageSelection order when set; pages marked
// Skip are left out) on printer pages through GDI+ canvases. Copies from the
// dialog are printed; a new document begins at each orientation change.
// True when a page was drawn.
bool HtPrintPagesGP(THtMetaCanvas& canvas, void* printDialog, WStringView title);

}  // namespace ht
