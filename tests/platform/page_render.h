// Whole pages rendered offscreen: HTML parsed, styled, laid out and painted
// by the document's paint pass onto a picture through the Qt canvas, or
// recorded and the recording replayed onto one.
#pragma once

#include <QBuffer>
#include <QImage>

#include <memory>
#include <span>
#include <string>

#include "canvas/htcanvas_metacanvas.h"
#include "document/htmldraw_document.h"
#include "platform/htcanvas_qt.h"
#include "tests/platform/run_command.h"

namespace ht::test {

// A document whose only image is "checker.png": 16 x 16 pixels in four
// squares of two colours.
class TCheckerDocument : public THtDocument {
 public:
  using THtDocument::THtDocument;
  THtImage* GetImage(const WString& URL, TElement*, bool) override {
    if (URL != u"checker.png") return nullptr;
    if (!Checker) {
      QImage picture(16, 16, QImage::Format_ARGB32);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.setPixel(x, y, (x < 8) == (y < 8) ? 0xFF3060C0 : 0xFFF0C030);
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      picture.save(&buffer, "PNG");
      Checker = THtImage::CreateFromBytes(
          HtCanvasLazarusClass().ImageClass(),
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    }
    return Checker.get();
  }
  std::unique_ptr<THtImage> Checker;
};

inline uintptr_t TargetOf(QImage& Image) {
  return reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&Image));
}

// A parsed and styled document of Html on a white page; Recorded: on the
// recording canvas.
inline std::unique_ptr<THtDocument> LoadPage(const std::string& Html, bool Recorded = false) {
  auto doc = std::make_unique<TCheckerDocument>(
      Recorded ? static_cast<const THtCanvasClass*>(&HtMetaCanvasClass()) : &HtCanvasLazarusClass(), true);
  doc->BackgroundColor = 0xFFFFFFFF;
  doc->Parse(Utf8ToWide(Html));
  doc->UpdateStyles();
  return doc;
}

// Paints Doc into a Width x Height view scrolled down by ScrollTop pixels.
// A recording document's drawing is replayed onto the picture.
inline QImage PaintPage(THtDocument& Doc, int Width, int Height, float ScrollTop = 0) {
  QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  const TRect rect{0, 0, Width, Height};
  auto* meta = dynamic_cast<THtMetaCanvas*>(Doc.Canvas.get());
  Doc.Paint(TargetOf(target), rect, 0, 0, -ScrollTop, rect);
  if (meta) {
    std::unique_ptr<THtMetaList> list = meta->TakeMetaList();
    std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
    THtCanvasScene scene;
    scene.Init(rect, TargetOf(target));
    canvas->BeginDraw(scene);
    list->Play(*canvas, 1);
    canvas->EndDraw();
  }
  return target.convertToFormat(QImage::Format_ARGB32);
}

// Html rendered at Width x Height, scrolled down by ScrollTop.
inline QImage RenderPage(const std::string& Html, int Width, int Height, float ScrollTop = 0, bool Recorded = false) {
  std::unique_ptr<THtDocument> doc = LoadPage(Html, Recorded);
  return PaintPage(*doc, Width, Height, ScrollTop);
}

}  // namespace ht::test
