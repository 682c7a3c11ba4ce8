// Link areas of exported PDF pages: the link areas recorded with the pages
// become link annotations of the finished PDF, written as an incremental
// update appended to the document Qt's writer produced.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/htcanvas_types.h"

namespace ht {

struct THtPdfLinkArea {
  TRectF Rect;      // page pixels (96 to the inch), y downwards
  std::string URL;  // a link source's href, or a link target's name
  uint8_t Kind = 0;  // 0 a link source, 1 a link target
};

struct THtPdfPageLinks {
  float WidthPx = 0, HeightPx = 0;
  std::vector<THtPdfLinkArea> Areas;
};

// Pdf with a link annotation for every link source of Pages (one entry per
// page, in page order): "#name" links go to the page and place of the
// target of that name (and are left out when there is none), other links
// open their URL. Answers Pdf unchanged when it holds no link source or is
// not laid out as Qt's writer lays out its documents.
QByteArray HtAddPdfLinks(const QByteArray& Pdf, const std::vector<THtPdfPageLinks>& Pages);

}  // namespace ht
