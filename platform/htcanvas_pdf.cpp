#include "platform/htcanvas_pdf.h"

#include <QPageLayout>
#include <QPageSize>

#include "platform/htcanvas_qt.h"

namespace ht {

namespace {
// Pixels are CSS pixels, 96 to the inch; PDF sizes are in points, 72 to the inch.
QPageSize PageSizeOf(int32_t width, int32_t height) {
  return QPageSize(QSizeF(std::max(width, 1) * 0.75, std::max(height, 1) * 0.75), QPageSize::Point, QString(),
                   QPageSize::ExactMatch);
}

// Pages beyond this side (pixels) would make Qt's writer fail; they are refused.
constexpr int32_t kMaxPageSide = 200000;

// The Qt canvas that also keeps the link areas played on it, in page
// pixels (through the matrix of imposed sheets).
class TPdfPageCanvas : public THtCanvasLazarus {
 public:
  explicit TPdfPageCanvas(std::vector<THtPdfPageLinks>& Links) : THtCanvasLazarus(HtCanvasLazarusClass()), links_(Links) {}
  void AddLink(const TRectF& rect, const std::string& url, uint8_t kind) override {
    if (!links_.empty()) links_.back().Areas.push_back({Matrix.TransformRect(rect), url, kind});
  }

 private:
  std::vector<THtPdfPageLinks>& links_;
};
}  // namespace

const THtPagedExporterClass THtPdfExporter::ClassRef{"THtPdfExporter", nullptr,
                                                     &HtFactory<THtPagedExporter, THtPdfExporter>};

THtPdfExporter::THtPdfExporter() : buffer_(&bytes_) {}

THtPdfExporter::~THtPdfExporter() {
  canvas_.reset();  // ends painting before the writer goes
  writer_.reset();
}

void THtPdfExporter::BeginDocument() {
  canvas_.reset();
  writer_.reset();
  buffer_.close();
  bytes_.clear();
  links_.clear();
  buffer_.open(QIODevice::WriteOnly);
  writer_ = std::make_unique<QPdfWriter>(&buffer_);
  writer_->setResolution(96);
  writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
  writer_->setCreator(QStringLiteral("Quillmark"));
}

bool THtPdfExporter::AddPage(THtMetaList& list, int32_t width, int32_t height) {
  if (!writer_) HtRaise<EHtException>("PDF export: BeginDocument was not called");
  if (width > kMaxPageSide || height > kMaxPageSide) HtRaise<ERangeError>("PDF export: page too large");
  THtPagedExporter::AddPage(list, width, height);
  writer_->setPageSize(PageSizeOf(width, height));
  links_.push_back({float(std::max(width, 1)), float(std::max(height, 1)), {}});
  if (!canvas_) {
    // One canvas paints the whole document: ending its painter ends the PDF.
    canvas_ = std::make_unique<TPdfPageCanvas>(links_);
    THtCanvasScene scene;
    scene.Init({0, 0, kMaxPageSide, kMaxPageSide}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(writer_.get())));
    canvas_->BeginDraw(scene);
  } else if (!writer_->newPage()) {
    HtRaise<EHtException>("PDF export: cannot start a new page");
  }
  canvas_->SaveState();
  list.Play(*canvas_, 1.0f);
  canvas_->RestoreState();
  return true;
}

void THtPdfExporter::EndDocument() {
  if (canvas_) canvas_->EndDraw();
  canvas_.reset();
  writer_.reset();
  buffer_.close();
  bytes_ = HtAddPdfLinks(bytes_, links_);
  links_.clear();
}

void THtPdfExporter::SaveToStream(TStream& stream) { stream.WriteBuffer(bytes_.constData(), bytes_.size()); }

}  // namespace ht
