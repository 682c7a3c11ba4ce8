// Paged output of the recording canvas: imposition of several pages on one
// sheet, export through a paged exporter, and the exporter registry.
#include <fstream>
#include <map>
#include <mutex>

#include "canvas/htcanvas_metacanvas.h"

namespace ht {

namespace {

// Lock guards Classes. The map stores pointers, so a registered class object must outlive its
// entry, and std::less<> lets find take a string_view without building a string.
struct TExporterRegistry {
  std::mutex Lock;
  std::map<std::string, const THtPagedExporterClass*, std::less<>> Classes;
};

TExporterRegistry& Registry() {
  // Being a local static, the registry is constructed on first use, so exporters may register
  // during static initialization in any order.
  static TExporterRegistry registry;
  return registry;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exporters
// ---------------------------------------------------------------------------

void HtRegisterPagedExporter(std::string_view name, const THtPagedExporterClass& cls) {
  TExporterRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  r.Classes.insert_or_assign(std::string(name), &cls);
}

void HtUnregisterPagedExporter(std::string_view name) {
  TExporterRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  // Removing a name that is not registered does nothing.
  if (auto it = r.Classes.find(name); it != r.Classes.end()) r.Classes.erase(it);
}

const THtPagedExporterClass* THtPagedExporter::FindExporter(std::string_view name) {
  TExporterRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  auto it = r.Classes.find(name);
  // The lock is released on return, so it protects the lookup but not the life of the class object
  // the caller receives.
  return it == r.Classes.end() ? nullptr : it->second;
}

// These three raise when called, so a usable exporter has to override them; ExportPages calls
// BeginDocument before anything else.
void THtPagedExporter::BeginDocument() { HtRaiseAbstract(); }
void THtPagedExporter::EndDocument() { HtRaiseAbstract(); }
void THtPagedExporter::SaveToStream(TStream&) { HtRaiseAbstract(); }

bool THtPagedExporter::AddPage(THtMetaList&, int32_t width, int32_t height) {
  // PageIndex starts at -1, so the first page offered gets 0.
  ++PageIndex;
  PageWidth = float(width);
  PageHeight = float(height);
  return true;
}

void THtPagedExporter::SaveToFile(const std::string& fileName) {
  // The output is produced in memory first, so if SaveToStream raises, an existing file has not
  // yet been truncated.
  TMemoryStream memory;
  SaveToStream(memory);
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(memory.Bytes().data()), std::streamsize(memory.Bytes().size()));
  // The stream is tested after the write, so a failed open and a failed write both end in this
  // error.
  if (!file) HtRaise<EInOutError>("Cannot create file \"{}\"", fileName);
}

// ---------------------------------------------------------------------------
// Imposition and export
// ---------------------------------------------------------------------------

void THtMetaCanvas::SheetSize(int32_t& width, int32_t& height) const {
  // The sides are sorted first, so the sheet's shape depends on Orientation alone: pages of 800 x
  // 1100, or 1100 x 800, give 1100 x 800 for orientation 1 and 800 x 1100 otherwise.
  const int32_t small = std::min(PageWidthPx, PageHeightPx), large = std::max(PageWidthPx, PageHeightPx);
  width = Orientation == 1 ? large : small;
  height = Orientation == 1 ? small : large;
}

void THtMetaCanvas::Impose() {
  Sheets.clear();
  // A layout of no columns or rows counts as one, rather than dividing by zero.
  const int32_t across = std::max(PagesAcross, 1), down = std::max(PagesDown, 1);
  const int32_t perSheet = across * down;
  int32_t sheetW, sheetH;
  SheetSize(sheetW, sheetH);
  const int32_t large = std::max(PageWidthPx, PageHeightPx);
  // Two 794 x 1123 pages side by side on a 1123 x 794 sheet get a scale of 794 / 1123, about
  // 0.707, making each about 561 x 794, which fits half the sheet. The test for 0 prevents a
  // division by zero when there is no page size.
  const float scale = perSheet == 4 ? 0.5f : large == 0 ? 1.0f : float(std::min(PageWidthPx, PageHeightPx)) / float(large);
  for (int32_t k = 0; k < GetPageCount(); ++k) {
    if (k % perSheet == 0) Sheets.push_back(std::make_unique<THtMetaList>(false));
    THtMetaList& sheet = *Sheets.back();
    // Cells fill row by row: with 2 across and 2 down, page k = 6 goes to the second sheet, cell
    // 2, which is column 0 of row 1.
    const int32_t cell = k % perSheet, column = cell % across, row = cell / across;
    THtCanvasState m;
    m.M11 = m.M22 = scale;
    m.M12 = m.M21 = 0;
    m.DX = float(sheetW) / float(across) * float(column);
    m.DY = float(sheetH) / float(down) * float(row);
    m.UpdateKind();
    // The page's records are enclosed between a save and a restore, so its matrices and clips do
    // not carry over into the next cell.
    sheet.Add(std::make_unique<THtMetaStateRec>(true));
    sheet.Add(std::make_unique<THtMetaMatrixRec>(m));
    if (auto* page = dynamic_cast<THtPageMeta*>(Pages[size_t(k)].get()))
      for (int32_t i = 0; i < page->MetaList->GetCount(); ++i) sheet.AddShared(page->MetaList->GetItem(i));
    sheet.Add(std::make_unique<THtMetaStateRec>(false));
  }
}

void THtMetaCanvas::ExportPages(THtPagedExporter& exporter) {
  exporter.BeginDocument();
  try {
    // Any orientation other than 2 goes through imposition, even with one page per sheet; 2
    // exports the pages one by one at their own sizes.
    if (Orientation != 2) {
      Impose();
      int32_t w, h;
      SheetSize(w, h);
      for (const auto& sheet : Sheets)
        if (!exporter.AddPage(*sheet, w, h)) break;
    } else {
      auto offer = [&](int32_t index) {
        auto* page = dynamic_cast<THtPageMeta*>(&GetPage(index));
        // Returning true for a skipped page lets the loop go on, because false means the exporter
        // wants to stop.
        if (!page || page->Skip) return true;
        return exporter.AddPage(*page->MetaList, page->WidthPx, page->HeightPx);
      };
      if (!PageSelection.empty()) {
        // The selection uses the same zero-based indices as the loop below, and its order and
        // repeats are kept.
        for (int32_t index : PageSelection)
          if (!offer(index)) break;
      } else {
        for (int32_t index = 0; index < GetPageCount(); ++index)
          if (!offer(index)) break;
      }
    }
  } catch (...) {
    // The document is also ended when a page raises, and the error is then passed on. The normal
    // call stands outside the try block, so an error raised by EndDocument itself does not lead to
    // a second call.
    exporter.EndDocument();
    throw;
  }
  exporter.EndDocument();
}

void THtMetaCanvas::SaveToStream(TStream& stream) {
  const THtPagedExporterClass* cls = THtPagedExporter::FindExporter("pdf");
  if (!cls) HtRaise<EHtException>("PDF exporter not registered (add htsynpdf unit into project)");
  std::unique_ptr<THtPagedExporter> exporter = cls->Create();
  // ExportPages has to finish first, since the exporter is asked to save only after EndDocument.
  ExportPages(*exporter);
  exporter->SaveToStream(stream);
}

}  // namespace ht
