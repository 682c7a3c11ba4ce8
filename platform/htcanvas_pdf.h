// The "pdf" paged exporter: plays each offered page on the Qt canvas into
// Qt's PDF writer, one PDF page per page or sheet at 96 pixels per inch.
// Link areas recorded with the pages become link annotations.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>

#include <memory>
#include <vector>

#include "canvas/htcanvas_metacanvas.h"
#include "platform/htcanvas_pdf_links.h"

namespace ht {

class THtPdfExporter : public THtPagedExporter {
 public:
  static const THtPagedExporterClass ClassRef;

  THtPdfExporter();
  ~THtPdfExporter() override;

  void BeginDocument() override;
  // Ends the PDF document; nothing is written for a document without pages.
  void EndDocument() override;
  // Plays List with opacity 1 on a new PDF page of Width x Height pixels.
  bool AddPage(THtMetaList& list, int32_t width, int32_t height) override;
  // Writes the finished PDF.
  void SaveToStream(TStream& stream) override;

 private:
  QByteArray bytes_;
  QBuffer buffer_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<THtCanvas> canvas_;
  std::vector<THtPdfPageLinks> links_;  // per page
};

}  // namespace ht
