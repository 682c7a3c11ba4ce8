// Printing: the recording canvas of the GDI back-end, the print loop that
// plays recorded pages on a GDI canvas bound to a printer, and the system's
// default printer.
#include "backends/htcanvasgdi.h"

#include <winspool.h>

#include <algorithm>

#include "backends/htwinerrors.h"

namespace ht {

const THtPageClass THtPageGDI::ClassRef{"THtPageGDI", &THtPageMeta::ClassRef,
                                        &HtFactory<THtPage, THtPageGDI, int32_t, float, float, int32_t>};

// The class object is created on the first call, so it can already be used while other static
// objects are being initialised.
const THtMetaCanvasGDIClass& HtMetaCanvasGDIClass() {
  static const THtMetaCanvasGDIClass cls;
  return cls;
}

THtMetaCanvasGDI::THtMetaCanvasGDI(const THtCanvasClass& cls) : THtMetaCanvas(cls) {}
THtMetaCanvasGDI::THtMetaCanvasGDI() : THtMetaCanvas(HtMetaCanvasGDIClass()) {}

// printDialog is either null or points to a THtGDIPrintDialog; HtPrintRecordedPages casts it back
// without a check.
bool THtMetaCanvasGDI::Print(void* printDialog, WStringView title) {
  return HtPrintRecordedPages(*this, printDialog, title);
}

namespace {

// Plays the pages From..To (1-based) of one copy; true when one was drawn.
bool PrintPages(THtMetaCanvas& canvas, IHtGDIPrinter& printer, int32_t from, int32_t to) {
  // pageOpen is false right after BeginDoc, which opens the first page itself. NewPage is
  // therefore called from the second page of a document on, and no blank sheet comes out first.
  bool pageOpen = false, drawn = false;
  const int32_t count = canvas.GetPageCount();
  for (int32_t i = std::max(from - 1, 0); i <= std::min(to - 1, count - 1); ++i) {
    auto* page = dynamic_cast<THtPageMeta*>(canvas.Pages[size_t(i)].get());
    if (!page) continue;
    // EndDoc has to come before SetLandscape, because TWinPrinter does not rebuild its device
    // context while a document is open.
    if (printer.GetLandscape() != page->Landscape) {
      // A new orientation needs a new print document.
      printer.EndDoc();
      printer.SetLandscape(page->Landscape);
      printer.BeginDoc();
      if (!printer.Printing()) return drawn;
      pageOpen = false;
    }
    if (pageOpen) printer.NewPage();
    pageOpen = true;
    THtCanvasGDI gdi;
    gdi.UseGDIPlus = false;
    gdi.Printer = true;
    THtCanvasScene scene;
    scene.Init(printer.ClipRect(), reinterpret_cast<uintptr_t>(printer.Handle()));
    // Recorded pages use 96 units to the inch. A 600 dpi printer gives a zoom of 6.25, so 96 units
    // become 600 device pixels.
    scene.Zoom = float(printer.ResolutionX()) / 96;
    gdi.BeginDraw(scene);
    try {
      // A page without a MetaList still counts as drawn and comes out blank.
      if (page->MetaList) page->MetaList->Play(gdi, 1.0f);
    } catch (...) {
      gdi.EndDraw();
      throw;
    }
    gdi.EndDraw();
    drawn = true;
  }
  return drawn;
}

}  // namespace

// Returns true when at least one page was drawn, and false when the dialog is cancelled, the range
// is empty or no document could be started.
bool HtPrintRecordedPages(THtMetaCanvas& canvas, void* printDialog, WStringView title) {
  const int32_t count = canvas.GetPageCount();
  int32_t from = 1, to = count, copies = 1;
  IHtGDIPrinter* printer = nullptr;
  if (auto* dialog = static_cast<THtGDIPrintDialog*>(printDialog)) {
    dialog->MinPage = 1;
    dialog->MaxPage = count;
    dialog->FromPage = 1;
    dialog->ToPage = count;
    if (dialog->Execute && !dialog->Execute(*dialog)) return false;
    // FromPage and ToPage count only when PageRange is set after Execute; otherwise the full range
    // stays in force.
    if (dialog->PageRange) {
      from = dialog->FromPage;
      to = dialog->ToPage;
    }
    copies = std::max(dialog->Copies, 1);
    printer = dialog->Printer;
  }
  // No page in the range: no print document is started.
  if (std::max(from, 1) > std::min(to, count)) return false;
  // Owns only the default printer. A printer supplied by the dialog stays with the dialog.
  std::unique_ptr<IHtGDIPrinter> owned;
  if (!printer) {
    owned = HtDefaultPrinter();
    printer = owned.get();
  }
  // The copies are printed by the loop, not by the printer.
  printer->SetCopies(1);
  bool drawn = false;
  for (; copies > 0; --copies) {
    // The document starts in the orientation of its first page, so that a
    // landscape page later on does not leave an empty portrait document.
    const int32_t first = std::clamp(from - 1, 0, std::max(count - 1, 0));
    printer->SetLandscape(count > 0 ? canvas.Pages[size_t(first)]->Landscape : canvas.PageWidthMM > canvas.PageHeightMM);
    printer->SetTitle(title.empty() ? WStringView(u"Unnamed") : title);
    printer->BeginDoc();
    if (!printer->Printing()) break;
    try {
      // PrintPages stands before the || so that later copies are still printed once drawn is true.
      drawn = PrintPages(canvas, *printer, from, to) || drawn;
    } catch (...) {
      printer->EndDoc();
      throw;
    }
    printer->EndDoc();
  }
  return drawn;
}

// ---------------------------------------------------------------------------
// The system's default printer
// ---------------------------------------------------------------------------

namespace {

// Keeps one device context for a printer, named at construction. Orientation and copies are fixed
// when that context is created, so changing them means rebuilding it, which MakeDC refuses to do
// between BeginDoc and EndDoc.
class TWinPrinter : public IHtGDIPrinter {
 public:
  explicit TWinPrinter(std::wstring name) : name_(std::move(name)) {}
  ~TWinPrinter() override {
    if (printing_) EndDoc();
    if (dc_) DeleteDC(dc_);
  }
  void SetTitle(WStringView title) override { title_.assign(title.begin(), title.end()); }
  bool GetLandscape() const override { return landscape_; }
  void SetLandscape(bool value) override {
    // Without a device context the call goes on even if the orientation is unchanged, so the first
    // call creates one.
    if (value == landscape_ && dc_) return;
    landscape_ = value;
    MakeDC();
  }
  void SetCopies(int32_t copies) override {
    copies_ = std::max(copies, 1);
    MakeDC();
  }
  void BeginDoc() override {
    if (!dc_) MakeDC();
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = title_.c_str();
    // The && chain stops at the first failure, so printing_ is true only when the context exists
    // and both the document and its first page were started.
    printing_ = dc_ && StartDocW(dc_, &info) > 0 && StartPage(dc_) > 0;
  }
  bool Printing() const override { return printing_; }
  void NewPage() override {
    if (!printing_) return;
    EndPage(dc_);
    StartPage(dc_);
  }
  void EndDoc() override {
    if (!printing_) return;
    EndPage(dc_);
    ::EndDoc(dc_);
    printing_ = false;
  }
  HDC Handle() override { return dc_; }
  TRect ClipRect() override {
    return dc_ ? TRect{0, 0, GetDeviceCaps(dc_, HORZRES), GetDeviceCaps(dc_, VERTRES)} : TRect{};
  }
  // The fallback of 96 gives PrintPages a zoom of 1.
  int32_t ResolutionX() override { return dc_ ? GetDeviceCaps(dc_, LOGPIXELSX) : 96; }

 private:
  void MakeDC() {
    if (printing_) return;
    if (dc_) DeleteDC(dc_);
    // Cleared at once because the steps below can raise an error, and the destructor would then
    // delete the old handle a second time.
    dc_ = nullptr;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name_.data(), &handle, nullptr)) HtRaiseLastOSError();
    // With no buffers and mode 0 the call returns the number of bytes needed. That can exceed
    // sizeof(DEVMODEW), since drivers append private data.
    const LONG size = DocumentPropertiesW(nullptr, handle, name_.data(), nullptr, nullptr, 0);
    std::vector<uint8_t> buffer(size_t(std::max<LONG>(size, LONG(sizeof(DEVMODEW)))), 0);
    auto* mode = reinterpret_cast<DEVMODEW*>(buffer.data());
    if (size > 0 && DocumentPropertiesW(nullptr, handle, name_.data(), mode, nullptr, DM_OUT_BUFFER) == IDOK) {
      mode->dmOrientation = short(landscape_ ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
      mode->dmCopies = short(copies_);
      mode->dmFields |= DM_ORIENTATION | DM_COPIES;
      // The driver merges the changed fields into its full settings; dmFields tells it which ones
      // to look at.
      DocumentPropertiesW(nullptr, handle, name_.data(), mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER);
    } else {
      // With a null mode CreateDCW uses the driver's defaults, and landscape_ and copies_ have no
      // effect.
      mode = nullptr;
    }
    ClosePrinter(handle);
    dc_ = CreateDCW(L"WINSPOOL", name_.c_str(), nullptr, mode);
    if (!dc_) HtRaiseLastOSError();
  }

  std::wstring name_, title_;
  HDC dc_ = nullptr;
  bool landscape_ = false, printing_ = false;
  int32_t copies_ = 1;
};

}  // namespace

std::unique_ptr<IHtGDIPrinter> HtDefaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  std::wstring name(size, L'\0');
  if (size == 0 || !GetDefaultPrinterW(name.data(), &size)) throw EHtException("No printers found.");
  // The reported size includes the terminating null: a name of 8 characters gives 9 and is cut
  // back to 8.
  name.resize(wcslen(name.c_str()));
  return std::make_unique<TWinPrinter>(std::move(name));
}

}  // namespace ht
