// Pages and printing of the GDI+ back-end: the page class, the recording
// canvas and the print loop that plays recorded pages on GDI+ canvases
// bound to the printer, in page order and without hidden pages.
#include "backends/htcanvasgdip.h"

#include <algorithm>

namespace ht {

const THtPageClass THtPageGP::ClassRef{"THtPageGP", &THtPageMeta::ClassRef,
                                       &HtFactory<THtPage, THtPageGP, int32_t, float, float, int32_t>};

const THtPageClass& THtCanvasGPClass::PageClass() const { return THtPageGP::ClassRef; }

const THtMetaCanvasGPClass& HtMetaCanvasGPClass() {
  static const THtMetaCanvasGPClass cls;
  return cls;
}

THtMetaCanvasGP::THtMetaCanvasGP() : THtMetaCanvas(HtMetaCanvasGPClass()) {}

bool THtMetaCanvasGP::Print(void* printDialog, WStringView title) { return HtPrintPagesGP(*this, printDialog, title); }

void THtCanvasGP::FinishDocument() {
  THtCanvas::FinishDocument();
  for (auto& page : Pages)
    if (auto* p = dynamic_cast<THtPageMeta*>(page.get())) p->ReleaseCache();
}

bool THtCanvasGP::Print(void* printDialog, WStringView title) {
  // A paged GDI+ canvas holds no recording of its own; the recording canvas
  // of the class prints. A canvas whose pages carry recorded lists prints them.
  bool recorded = !Pages.empty();
  for (auto& page : Pages) {
    auto* p = dynamic_cast<THtPageMeta*>(page.get());
    recorded = recorded && p && p->MetaList;
  }
  if (!recorded) return false;
  THtMetaCanvasGP meta;
  meta.Pages = std::move(Pages);
  bool result = false;
  try {
    result = HtPrintPagesGP(meta, printDialog, title);
  } catch (...) {
    Pages = std::move(meta.Pages);
    throw;
  }
  Pages = std::move(meta.Pages);
  return result;
}

namespace {

// The indices (0-based) of the pages From..To (1-based, positions in the
// page order) that are printed: hidden pages are left out.
std::vector<int32_t> PagesToPrint(const THtMetaCanvas& canvas, int32_t from, int32_t to) {
  const int32_t pageCount = canvas.GetPageCount();
  const bool ordered = !canvas.PageSelection.empty();
  const int32_t count = ordered ? int32_t(canvas.PageSelection.size()) : pageCount;
  std::vector<int32_t> out;
  for (int32_t i = std::max(from, 1) - 1; i < std::min(to, count); ++i) {
    const int32_t index = ordered ? canvas.PageSelection[size_t(i)] : i;
    if (index < 0 || index >= pageCount) continue;
    const auto* page = dynamic_cast<const THtPageMeta*>(canvas.Pages[size_t(index)].get());
    if (!page || page->Skip) continue;
    out.push_back(index);
  }
  return out;
}

}  // namespace

bool HtPrintPagesGP(THtMetaCanvas& canvas, void* printDialog, WStringView title) {
  const int32_t count = canvas.PageSelection.empty() ? canvas.GetPageCount() : int32_t(canvas.PageSelection.size());
  int32_t from = 1, to = count, copies = 1;
  IHtGDIPrinter* printer = nullptr;
  if (auto* dialog = static_cast<THtGDIPrintDialog*>(printDialog)) {
    dialog->MinPage = 1;
    dialog->MaxPage = count;
    dialog->FromPage = 1;
    dialog->ToPage = count;
    if (dialog->Execute && !dialog->Execute(*dialog)) return false;
    if (dialog->PageRange) {
      from = dialog->FromPage;
      to = dialog->ToPage;
    }
    copies = std::max(dialog->Copies, 1);
    printer = dialog->Printer;
  }
  const std::vector<int32_t> pages = PagesToPrint(canvas, from, to);
  // Nothing to print: no print document is started.
  if (pages.empty()) return false;
  std::unique_ptr<IHtGDIPrinter> owned;
  if (!printer) {
    owned = HtDefaultPrinter();
    printer = owned.get();
  }
  printer->SetCopies(1);  // the copies are printed by the loop
  bool drawn = false;
  for (; copies > 0; --copies) {
    // The document starts in the orientation of its first page.
    printer->SetLandscape(canvas.Pages[size_t(pages.front())]->Landscape);
    printer->SetTitle(title.empty() ? WStringView(u"Unnamed") : title);
    printer->BeginDoc();
    if (!printer->Printing()) break;
    bool pageOpen = false;
    try {
      for (int32_t index : pages) {
        auto& page = static_cast<THtPageMeta&>(*canvas.Pages[size_t(index)]);
        if (printer->GetLandscape() != page.Landscape) {
          printer->EndDoc();
          printer->SetLandscape(page.Landscape);
          printer->BeginDoc();
          if (!printer->Printing()) break;
          pageOpen = false;
        }
        if (pageOpen) printer->NewPage();
        pageOpen = true;
        THtCanvasGP gp;
        THtCanvasScene scene;
        scene.Init(printer->ClipRect(), reinterpret_cast<uintptr_t>(printer->Handle()));
        scene.Zoom = float(printer->ResolutionX()) / 96;
        gp.BeginDraw(scene);
        try {
          if (page.MetaList) page.MetaList->Play(gp, 1.0f);
        } catch (...) {
          gp.EndDraw();
          throw;
        }
        gp.EndDraw();
        drawn = true;
      }
    } catch (...) {
      printer->EndDoc();
      throw;
    }
    printer->EndDoc();
  }
  return drawn;
}

}  // namespace ht
