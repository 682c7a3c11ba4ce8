// The image converter over Qt's image readers and writers: encoded
// pictures into 32-bit bitmap data and bitmap data into PNG, so that
// documents can crop pictures.
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

#include "canvas/htcanvas_pixels.h"
#include "platform/htcanvas_qt.h"

namespace ht {

namespace {

// Both directions pass through a QImage in Format_ARGB32, whose alpha is not premultiplied, and
// copy pixels row by row. No state is kept between calls; failure shows as false or an empty
// vector.
class THtQtImageConverter : public IHtImageConverter {
 public:
  bool DecodeImage(std::span<const uint8_t> Bytes, THtBitmapData& Data) override {
    // Wraps the caller's bytes without copying, so they must stay alive while the reader works.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asks for the size before decoding, so an oversized picture is refused before its pixels are
    // read.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > THtImage::kMaxDecodedSide || size.height() > THtImage::kMaxDecodedSide))
      return false;
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) return false;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // Data is replaced only after a successful decode; every earlier return leaves it untouched.
    Data = THtBitmapData(picture.width(), picture.height(), 32);
    for (int y = 0; y < picture.height(); ++y)
      std::memcpy(Data.ScanLine(y), picture.constScanLine(y), size_t(picture.width()) * 4);
    return true;
  }

  std::vector<uint8_t> EncodePNG(const THtBitmapData& Data) override {
    if (Data.BitsPerPixel != 32 || Data.Width < 1 || Data.Height < 1) return {};
    QImage picture(Data.Width, Data.Height, QImage::Format_ARGB32);
    // Copies only the pixels, 12 bytes for a width of 3, so the strides may differ.
    for (int y = 0; y < Data.Height; ++y)
      std::memcpy(picture.scanLine(y), Data.ScanLine(y), size_t(Data.Width) * 4);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
};

}  // namespace

std::shared_ptr<IHtImageConverter> HtQtImageConverter() { return std::make_shared<THtQtImageConverter>(); }

}  // namespace ht
