// The recording canvas: a canvas that draws nothing and turns every drawing
// call into a record (htcanvas_metarec.h) appended to a record list, to be
// played later on a real canvas. It is the canvas of paged documents,
// printing and export, and of vector images made from HTML fragments.
//
// Its value classes, capabilities and measurements are those of the
// back-end the recording will be played on (PlaybackCanvasClass), so the
// objects painting code makes for it are used directly on playback.
//
// Paged output: FinishDocument fills in the page count, Impose lays several
// pages on one sheet, ExportPages hands pages or sheets to a paged exporter
// chosen by format name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/htcanvas_metarec.h"

namespace ht {

// A page of a paged recording: it owns the records drawn on it.
class THtPageMeta : public THtPage {
 public:
  static const THtPageClass ClassRef;
  const THtPageClass& ClassType() const override { return ClassRef; }

  // MetaList's PageIndex is Index - 1.
  THtPageMeta(int32_t index, float widthMM, float heightMM, int32_t dpi);

  // A plain vector image of the page at DPI (0 means 96) playing MetaList,
  // which stays the page's.
  std::unique_ptr<THtImage> CreateImage(int32_t dpi) override;
  std::vector<uint8_t> GetMetafileBytes() override { return {}; }
  // Empty here; back-end pages drop native cached data.
  virtual void ReleaseCache() {}

  std::unique_ptr<THtMetaList> MetaList;
};

class THtMetaCanvasClass : public THtCanvasClass {
 public:
  THtMetaCanvasClass() : THtCanvasClass("THtMetaCanvas", &THtCanvasClass::Base()) {}
  using THtCanvasClass::THtCanvasClass;

  std::unique_ptr<THtCanvas> Create() const override;
  // The class the recording will be played on: the default canvas class
  // (the base class while none is set).
  virtual const THtCanvasClass& PlaybackCanvasClass() const;

  const THtBrushClass& BrushClass() const override { return PlaybackCanvasClass().BrushClass(); }
  const THtPenClass& PenClass() const override { return PlaybackCanvasClass().PenClass(); }
  const THtFontClass& FontClass() const override { return PlaybackCanvasClass().FontClass(); }
  const THtImageClass& ImageClass() const override { return PlaybackCanvasClass().ImageClass(); }
  const THtPathClass& PathClass() const override { return PlaybackCanvasClass().PathClass(); }
  const THtPageClass& PageClass() const override { return THtPageMeta::ClassRef; }
  const THtBitmapClass& BitmapClass() const override { return PlaybackCanvasClass().BitmapClass(); }
  THtFontCollection* FontCollection() const override { return PlaybackCanvasClass().FontCollection(); }
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override {
    return PlaybackCanvasClass().CreateFontCollection();
  }
  // The playback class's set without the background-bitmap and text-object bits.
  uint16_t Capabilities() const override {
    return PlaybackCanvasClass().Capabilities() & ~(HtCanvasCaps::kBackgroundBitmap | HtCanvasCaps::kTextObjects);
  }
  THtInstalledFonts& InstalledFonts() const override { return PlaybackCanvasClass().InstalledFonts(); }
  void GetFontNames(std::vector<WString>& list) const override { PlaybackCanvasClass().GetFontNames(list); }
  bool FontExists(WStringView name) const override { return PlaybackCanvasClass().FontExists(name); }
  std::vector<uint8_t> ImageListIconToBytes(const void* imageList, int32_t index) const override {
    return PlaybackCanvasClass().ImageListIconToBytes(imageList, index);
  }
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale, int32_t start = 1,
                  int32_t count = -1) const override {
    return PlaybackCanvasClass().TextWidth(text, font, style, scale, start, count);
  }
};

const THtMetaCanvasClass& HtMetaCanvasClass();

class THtPagedExporter;

class THtMetaCanvas : public THtCanvas {
 public:
  explicit THtMetaCanvas(const THtCanvasClass& cls = HtMetaCanvasClass()) : THtCanvas(cls) {}
  ~THtMetaCanvas() override;

  // The base start, a list of its own when there is none, then the scene's
  // zoom and bounds origin as recorded matrices (scale first).
  void BeginDraw(THtCanvasScene& scene) override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClipRect(const TRectF& rect) override;
  void ClipPath(const THtPath& path) override;
  // Recorded only when the setting changes.
  void SetAntialias(bool value) override;
  void StrokePath(THtPen& pen, const THtPath& path) override;
  void FillPath(THtBrush& brush, const THtPath& path) override;
  // Asked of a canvas of the playback class with this canvas's matrix.
  bool PointInPath(const THtPath& path, float x, float y) override;
  bool PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) override;
  void DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) override;
  void FillEllipse(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeEllipse(THtPen& pen, float x, float y, float w, float h) override;
  void FillRect(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeRect(THtPen& pen, float x, float y, float w, float h) override;
  void StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) override;
  void FillRoundRect(THtBrush& brush, const TRectF& rect, float rx, float ry) override;
  // Nothing is recorded for no text, opacity 0 or (DrawText only) a colour of alpha 0.
  void DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style, int32_t start = 1,
                int32_t count = -1) override;
  void DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                  std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                  int32_t count) override;
  void AddLink(const TRectF& rect, const std::string& url, uint8_t kind) override;
  void SetMatrix(const THtCanvasState& m, bool combine) override;
  void DrawShadow(const THtPath* path, const THtShadowParams& params) override;
  // Records a reference to Image: it must outlive the list, or the list's
  // ReleaseCache must run first.
  void DrawImage(THtImage& image, const TRectF& rect, float opacity) override;
  // Records a reference to Image (as DrawImage) and a copy of Background.
  void FillImage(const TRectF& rect, THtImage& image, float offsetX, float offsetY,
                 const TElementBackground& background, float opacity, int32_t reserved) override;
  // Frees the pages (and the sheets sharing their records), then starts the first new one.
  void SetPageSize(int32_t dpi, float widthMM, float heightMM) override;
  void AddPage(uint8_t orientation) override;
  // Replaces "$$|$#" in every recorded text by the page count.
  void FinishDocument() override;
  // Exports with the exporter registered as "pdf".
  void SaveToStream(TStream& stream) override;

  // Feeds the pages (or imposed sheets) to Exporter, between its
  // BeginDocument and EndDocument.
  void ExportPages(THtPagedExporter& exporter);
  // Builds Sheets from the pages by PagesAcross x PagesDown and Orientation.
  void Impose();
  // The sheet size of imposition, pixels.
  void SheetSize(int32_t& width, int32_t& height) const;

  // Hands the list made by BeginDraw to the caller when it is the current
  // list (null otherwise: page lists stay the pages'); MetaList becomes null.
  std::unique_ptr<THtMetaList> TakeMetaList();

  THtMetaList* MetaList = nullptr;  // the list receiving records
  bool OwnsMetaList() const { return ownedList_ != nullptr; }
  std::vector<std::unique_ptr<THtMetaList>> Sheets;
  std::vector<int32_t> PageSelection;  // pages to export in this order; empty: all

 private:
  THtMetaList& List();
  void Record(std::unique_ptr<THtMetaCanvasRec> rec) { List().Add(std::move(rec)); }
  void RecordText(std::unique_ptr<THtMetaTextRec> rec, WStringView text, const TRectF& rect, THtFont& font,
                  const THtTextStyle& style, int32_t start, int32_t count);
  std::unique_ptr<THtCanvas> ProbeCanvas();

  std::unique_ptr<THtMetaList> ownedList_;
  bool antialias_ = true;  // the setting the recording is at
};

// A writer of paged output (for example "pdf"): offered pages in order
// through AddPage between BeginDocument and EndDocument, then asked to save.
class THtPagedExporter;
using THtPagedExporterClass = THtClassRef<THtPagedExporter>;

class THtPagedExporter {
 public:
  THtPagedExporter() = default;
  THtPagedExporter(const THtPagedExporter&) = delete;
  THtPagedExporter& operator=(const THtPagedExporter&) = delete;
  virtual ~THtPagedExporter() = default;

  virtual void BeginDocument();  // abstract
  virtual void EndDocument();    // abstract
  // Counts the page and keeps its size; false stops the export.
  virtual bool AddPage(THtMetaList& list, int32_t width, int32_t height);
  virtual void SaveToStream(TStream& stream);  // abstract
  // Creates (or truncates) the file and saves into it; EInOutError when it cannot be written.
  void SaveToFile(const std::string& fileName);

  // The class registered under Name, null when there is none.
  static const THtPagedExporterClass* FindExporter(std::string_view name);

  int32_t PageIndex = -1;  // of the last page added
  float PageWidth = 0, PageHeight = 0;
};

// The exporter registry; a name registered again takes the new class.
void HtRegisterPagedExporter(std::string_view name, const THtPagedExporterClass& cls);
void HtUnregisterPagedExporter(std::string_view name);

}  // namespace ht
