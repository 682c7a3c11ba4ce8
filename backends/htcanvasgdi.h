// THtCanvasGDI: the canvas contract painted with GDI on a device context.
// Opaque, axis-aligned work is plain GDI on pixel-snapped integer
// coordinates; translucent solid fills blend one stretched pixel; curves and
// gradients go through a short-lived GDI+ graphics on the same device context
// (htcanvasgdi_shapes.cpp) unless the canvas plays pages on a printer, where
// linear gradients are built from GradientFill bands. Saved states are saved
// device-context levels; the current matrix is the device context's world
// transform. Text is drawn with fonts realised at a 1,000-pixel em and scaled
// by the world transform (htcanvasgdi_text.cpp); paths, pens, images, pages and
// printing are in htcanvasgdi_path.cpp and htcanvasgdi_print.cpp.
#pragma once

#include "backends/htwindows.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "backends/htcanvasgdip_bitmap.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_metacanvas.h"
#include "canvas/htcanvas_path.h"

namespace ht {

// Raises EOSError with the last error when Result is 0 (FALSE).
void CheckGDI(BOOL result);

// GDI+ is started once per process on first use; false when it cannot be.
bool HtGdiplusReady();

// Figures of a recorded path as GDI point types (PT_MOVETO, PT_LINETO,
// PT_BEZIERTO, PT_CLOSEFIGURE) with float points: arcs, ellipses and
// quadratic curves become cubic curves.
struct THtGDIFigures {
  std::vector<TPointF> Points;
  std::vector<BYTE> Types;
};
void HtFlattenPath(const THtCustomPath& path, THtGDIFigures& out);

// The device path of a recorded path: integer points (rounded half away
// from zero) with their GDI point types.
struct THtGDIDevicePath {
  std::vector<POINT> Points;
  std::vector<BYTE> Types;
};

// A recorded path of the GDI back-end. Its device path, region and GDI+ twin
// are made from the recorded figures whenever a drawing needs them, so every
// figure (several rectangles among them) is replayed.
class THtPathGDI : public THtCustomPath {
 public:
  static const THtPathClass ClassRef;
  const THtPathClass& ClassType() const override { return ClassRef; }

  explicit THtPathGDI(uint8_t flag = 0) : THtCustomPath(flag) {}

  std::unique_ptr<THtPath> Clone() const override;

  THtGDIDevicePath DevicePath() const;
  // Whether GDI+ gives a smoother result: arcs, curves or slanted lines.
  bool NeedsSmoothing() const;
  // A new region of the device path by the path's fill rule (the caller
  // deletes it); null for an empty path.
  HRGN CreateRegion() const;
  // Replays the device path into DC, with BeginPath and EndPath when asked;
  // nothing for an empty path.
  void ReplayInto(HDC dc, bool withBracket) const;
  // A new GDI+ path of the figures in float precision (the caller deletes it).
  Gdiplus::GpPath* CreateGdiplusPath() const;
};

// A pen with its GDI geometric pen when dashes, joins, caps or a width above
// 1 need one (none otherwise: the canvas uses the device-context pen).
class THtPenGDI : public THtPen {
 public:
  static const THtPenClass ClassRef;
  const THtPenClass& ClassType() const override { return ClassRef; }
  THtPenGDI(uint32_t color, float width);
  ~THtPenGDI() override;
  void SetColor(uint32_t value) override;
  void SetWidth(float value) override;
  void SetDashStyle(THtDashStyle value) override;
  void SetLineJoin(THtLineJoin value) override;
  void SetDashOffset(float value) override;
  void SetLineCap(THtLineCap value) override;
  HPEN Handle() const { return pen_; }

 private:
  void Rebuild();
  HPEN pen_ = nullptr;
};

// A font realised by GDI at an em of 1,000 pixels; drawing and measuring
// scale it to the requested size.
class THtFontGDI : public THtFont {
 public:
  static const THtFontClass ClassRef;
  const THtFontClass& ClassType() const override { return ClassRef; }
  THtFontGDI(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style);
  ~THtFontGDI() override;
  void SetStyle(uint8_t value) override;
  HFONT Handle() const { return font_; }
  HDC MeasureDC() const { return measureDC_; }
  // The face GDI selected for the requested family.
  WString SelectedFace;

 private:
  void MakeFont();
  void UpdateMetrics();
  HFONT font_ = nullptr;
  HDC measureDC_ = nullptr;
};

// Fonts of the GDI canvas; web fonts are installed privately for the process
// from memory and removed with the collection.
class THtFontCollectionGDI : public THtFontCollection {
 public:
  THtFontCollectionGDI(const THtCanvasClass& canvasClass, uint8_t ownerFlag);
  ~THtFontCollectionGDI() override;
  // A file font, installed privately for the process; failures are ignored.
  void AddFontFile(WStringView name, const std::string& fileName) override;
  // Raises EOSError when GDI refuses the data.
  void AddFontStream(WStringView name, TStream& stream) override;
  std::vector<uint8_t> GetFontData(WStringView name) const override;
  int32_t MemoryFontCount() const { return int32_t(handles_.size()); }

 private:
  std::vector<HANDLE> handles_;
};

class THtImageGP;

// The icon of an image-list entry (an HIMAGELIST) in icon-file format; empty
// when Index is outside the list. The icon keeps its alpha channel when the
// list's pictures are 32-bit.
std::vector<uint8_t> HtImageListIconToBytes(const void* imageList, int32_t index);

// Raster pictures decoded by the imaging component into a 32-bit bitmap
// (premultiplied); SVG and other XML stay in the source stream. Animated GIFs
// keep their frames in a GDI+ picture, which composes them; the frame on
// show is copied into Bitmap.
class THtImageGDI : public THtImage {
 public:
  static const THtImageClass ClassRef;
  const THtImageClass& ClassType() const override { return ClassRef; }
  THtImageGDI() = default;
  ~THtImageGDI() override;
  TStream* GetSourceStream() override { return SourceStream.get(); }
  // Never raises: undecodable data leaves the image not loaded.
  void LoadFromBytes(std::span<const uint8_t> data, bool option) override;
  // Frames change after their own delays (see THtImageGP::AdvanceFrame).
  bool AdvanceFrame(uint32_t elapsedMs) override;
  void SelectFrame(int32_t frame) override;

  std::unique_ptr<TMemoryStream> SourceStream;
  std::unique_ptr<THtBitmapGP> Bitmap;
  std::unique_ptr<THtImageGP> Animation;  // the frames of an animated picture

 private:
  void CopyFrame();
};

class THtCanvasGDI : public THtCanvas {
 public:
  THtCanvasGDI();
  ~THtCanvasGDI() override;

  void BeginDraw(THtCanvasScene& scene) override;
  void EndDraw() override;
  void SaveState() override;
  // Raises "Restore from empty GDI state stack" without a matching SaveState.
  void RestoreState() override;
  void IntersectClipRect(const TRectF& rect) override;
  void SetClipRect(const TRectF& rect) override;
  void ClipPath(const THtPath& path) override;
  void SetAntialias(bool value) override { Antialias = value; }
  void SetMatrix(const THtCanvasState& m, bool combine) override;
  void StrokePath(THtPen& pen, const THtPath& path) override;
  void FillPath(THtBrush& brush, const THtPath& path) override;
  bool PointInPath(const THtPath& path, float x, float y) override;
  void DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) override;
  void DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) override;
  void FillEllipse(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeEllipse(THtPen& pen, float x, float y, float w, float h) override;
  void FillRect(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeRect(THtPen& pen, float x, float y, float w, float h) override;
  void StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) override;
  void FillRoundRect(THtBrush& brush, const TRectF& rect, float rx, float ry) override;
  void DrawCheckBox(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover, bool disabled) override;
  void DrawRadioButton(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                       bool disabled) override;
  void DrawButtonFace(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                      bool disabled) override;
  void DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style, int32_t start = 1,
                int32_t count = -1) override;
  void DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                  std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                  int32_t count) override;
  void BlurRect(const TRectF& rect, const THtPath* path, float radius) override;
  void DrawImage(THtImage& image, const TRectF& rect, float opacity) override;
  // Raster pictures: one pattern brush of the picture fills the area in a
  // single FillRect, its origin at (Rect.Left - Origin.X, Rect.Top -
  // Origin.Y) on the device, so tiles keep the picture's pixel size there
  // (the steps and the opacity are not used). Without repeating along an
  // axis the area is at most one picture long on it. Vector pictures go
  // to the base's tiling.
  void TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin, bool repeatX,
                 bool repeatY, float opacity, int32_t reserved) override;
  void DrawBitmap(THtBitmap& bitmap, const TRectF& dest, const TRect& source, float opacity) override;
  void Clear(uint32_t color) override;
  // Printing belongs to the recording canvas of the class: always false.
  bool Print(void*, WStringView) override { return false; }

  // Pixel snapping of line and rectangle coordinates under the matrix.
  int32_t SnapToDevicePixel(float v) const;
  int32_t SnapToDevicePixelEnd(float v) const;
  HDC Handle() const { return DC; }
  int32_t SavedLevels() const { return int32_t(clipSaveStack_.size()); }

  bool Antialias = true;
  bool UseGDIPlus = true;  // false on a canvas that plays pages on a printer
  bool Printer = false;    // image drawing asks the device for blending support

 private:
  friend class TGDIPlusBracket;
  void SelectDCBrush(const THtBrush& brush);
  void SelectDCPen(const THtPen& pen);
  void EnsureClipLevel();
  // The band fill of a path without GDI+: GradientFill bands for linear
  // brushes, a plain fill for solid ones.
  void FillPathGDI(const THtBrush& brush, const THtPathGDI& path);
  void BlendPixel(uint32_t color, const TRect& dest, bool perPixelAlpha);
  void DrawFace(const TRect& r, UINT kind, UINT state, const RECT& box);
  void DrawGlyphs(WStringView text, const TRectF& rect, THtFontGDI& font, const THtTextStyle& style,
                  std::span<const float> advances, int32_t start);

  // Objects of other back-ends (pages recorded for another canvas class and
  // printed here): their GDI equivalents, made on first use.
  THtImageGDI* ForeignImage(THtImage& image);
  THtFontGDI& ForeignFont(const THtFont& font);

  HDC DC = nullptr;
  int32_t drawSavedDC_ = 0;
  std::unique_ptr<THtPenGDI> foreignPen_;
  std::vector<std::pair<const THtImage*, std::unique_ptr<THtImageGDI>>> foreignImages_;
  HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr;
  std::vector<int32_t> clipSaveStack_;
  THtBitmapGP* backBuffer_ = nullptr;
};

class THtCanvasGDIClass : public THtCanvasClass {
 public:
  THtCanvasGDIClass() : THtCanvasClass("THtCanvasGDI", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<THtCanvasGDI>(); }
  const THtPenClass& PenClass() const override { return THtPenGDI::ClassRef; }
  const THtFontClass& FontClass() const override { return THtFontGDI::ClassRef; }
  const THtImageClass& ImageClass() const override { return THtImageGDI::ClassRef; }
  const THtPathClass& PathClass() const override { return THtPathGDI::ClassRef; }
  const THtBitmapClass& BitmapClass() const override { return THtBitmapGP::ClassRef; }
  const THtCanvasClass& PrintCanvasClass() const override;
  THtFontCollection* FontCollection() const override;
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override;
  uint16_t Capabilities() const override { return 0x137; }
  THtInstalledFonts& InstalledFonts() const override;
  void GetFontNames(std::vector<WString>& list) const override;
  std::vector<uint8_t> ImageListIconToBytes(const void* imageList, int32_t index) const override {
    return HtImageListIconToBytes(imageList, index);
  }
  // Full extent of the text at the 1,000-pixel em, scaled to the font's size.
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale, int32_t start = 1,
                  int32_t count = -1) const override;
  void MapGenericFontFamily(WString& name) const override;
};
const THtCanvasGDIClass& HtCanvasGDIClass();

// --- printing ---------------------------------------------------------------

// The printer as the print loop drives it: a real printer's device context
// (THtWinPrinter) or a stand-in that keeps the pages.
class IHtGDIPrinter {
 public:
  virtual ~IHtGDIPrinter() = default;
  virtual void SetTitle(WStringView title) = 0;
  virtual bool GetLandscape() const = 0;
  virtual void SetLandscape(bool value) = 0;
  virtual void SetCopies(int32_t copies) = 0;
  virtual void BeginDoc() = 0;
  virtual bool Printing() const = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  // The device context of the page being printed.
  virtual HDC Handle() = 0;
  // The printable area in device pixels.
  virtual TRect ClipRect() = 0;
  virtual int32_t ResolutionX() = 0;
};

// The system's default printer. Raises "No printers found." when none is installed.
std::unique_ptr<IHtGDIPrinter> HtDefaultPrinter();

// What a print dialog gives the print loop: the page range (PageRange set
// when the user chose pages From..To) and the copies. Execute (when set)
// shows the dialog and answers false when it is cancelled.
struct THtGDIPrintDialog {
  int32_t MinPage = 1, MaxPage = 1, FromPage = 1, ToPage = 1;
  int32_t Copies = 1;
  bool PageRange = false;
  std::function<bool(THtGDIPrintDialog&)> Execute;
  IHtGDIPrinter* Printer = nullptr;  // null: the default printer
};

class THtPageGDI : public THtPageMeta {
 public:
  static const THtPageClass ClassRef;
  const THtPageClass& ClassType() const override { return ClassRef; }
  using THtPageMeta::THtPageMeta;
};

// Records pages like every recording canvas and prints them on a GDI canvas
// bound to the printer.
class THtMetaCanvasGDI : public THtMetaCanvas {
 public:
  explicit THtMetaCanvasGDI(const THtCanvasClass& cls);
  THtMetaCanvasGDI();
  // PrintDialog is null or a THtGDIPrintDialog. True when a page was printed.
  bool Print(void* printDialog, WStringView title) override;

 private:
  bool PrintPages(IHtGDIPrinter& printer, int32_t from, int32_t to);
};

class THtMetaCanvasGDIClass : public THtMetaCanvasClass {
 public:
  THtMetaCanvasGDIClass() : THtMetaCanvasClass("THtMetaCanvasGDI", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<THtMetaCanvasGDI>(); }
  const THtCanvasClass& PlaybackCanvasClass() const override { return HtCanvasGDIClass(); }
  const THtPageClass& PageClass() const override { return THtPageGDI::ClassRef; }
};
const THtMetaCanvasGDIClass& HtMetaCanvasGDIClass();

// Plays every page of Pages from From to To (1-based, inclusive) on printer
// pages, a new print document at each orientation change; true when a page
// was drawn. The recording canvases of the GDI and Direct2D back-ends share it.
bool HtPrintRecordedPages(THtMetaCanvas& canvas, void* printDialog, WStringView title);

}  // namespace ht
