// THtmlEditor's clipboard formats, pictures and drops: the core's host
// requests answered with the platform clipboard service (THtClipboard),
// Qt's image readers and files, and Qt's drag and drop turned into the
// core's drop calls with the drop marker shown as an overlay widget.
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "base/htutils_url.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_images.h"
#include "editor/qt/htmleditor_qt.h"
#include "platform/htclipboard.h"

namespace ht {

namespace {

// Dropped or read files above this size are not taken as pictures.
constexpr qint64 kMaxPictureFile = 64 * 1024 * 1024;

// The local files among the URLs of dropped data.
std::vector<std::string> DroppedLocalFiles(const QMimeData* Data) {
  std::vector<std::string> files;
  if (!Data || !Data->hasUrls()) return files;
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

bool HasDroppableData(const QMimeData* Data) { return Data && (Data->hasHtml() || !DroppedLocalFiles(Data).empty()); }

// The drop marker: a thin bar painted by itself above the document.
class TDropMarkerWidget : public QWidget {
 public:
  explicit TDropMarkerWidget(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x20, 0x60, 0xE0)); }
};

}  // namespace

// ---- Clipboard -----------------------------------------------------------------------------

WString THtmlEditor::GetClipboardHTML() { return THtClipboard::HasHTML() ? THtClipboard::GetHTML() : WString(); }

bool THtmlEditor::ClipboardHasImage() { return THtClipboard::HasImage(); }

bool THtmlEditor::GetClipboardImage(std::string& Bytes, std::string& Subtype) {
  Bytes.clear();
  Subtype.clear();
  std::string bmp;
  THtClipboard::GetBitmapBytes(bmp);
  if (!bmp.empty()) {
    // A bitmap goes into the document as JPEG.
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), int(bmp.size()))) return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG")) return false;
    Bytes.assign(jpeg.constData(), size_t(jpeg.size()));
    Subtype = "jpeg";
    return true;
  }
  THtClipboard::GetImageBytes(Bytes);
  return !Bytes.empty();
}

bool THtmlEditor::ClipboardHasRTF() { return THtClipboard::HasRTF(); }

std::string THtmlEditor::GetClipboardRTF() { return WideToUtf8(THtClipboard::GetRTF()); }

bool THtmlEditor::SetClipboardHTML(const WString& HTML, const WString& Text, const std::string& SourceURL) {
  THtClipboard::SetHTML(HTML, Text, SourceURL);
  return true;
}

bool THtmlEditor::SetClipboardImage(const std::string& Bytes) {
  if (!Document || Bytes.empty()) return false;
  std::unique_ptr<THtImage> image = THtImage::CreateFromString(Document->CanvasClass->ImageClass(), Bytes);
  if (!image || !image->GetLoaded()) return false;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
  THtClipboard::SetImage(*image);
  return true;
}

bool THtmlEditor::DecodesAsPicture(std::string_view Bytes) {
  const THtImageType type = HtDetectImageType(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()));
  if (type == THtImageType::itNone || type == THtImageType::itSVG || type == THtImageType::itReserved) return false;
  QImage image;
  return image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), int(Bytes.size())) && !image.isNull();
}

std::string THtmlEditor::LoadPictureBytes(const std::string& URL) {
  std::string bytes;
  try {
    // The address as a pasted document writes it; the image loader takes
    // a local one decoded, as a picture element gives it.
    const bool web = URL.starts_with("http:") || URL.starts_with("https:");
    const std::string address = web ? URL : WideToUtf8(HtDecodeUrlAddress(URL));
    if (!DoGetImage(Document.get(), address, bytes, nullptr)) bytes.clear();
  } catch (const std::exception&) {
    bytes.clear();  // the picture stays a link to its source
  }
  return bytes;
}

std::string THtmlEditor::ReadLocalFile(const std::string& Path) {
  QFile file(QString::fromStdString(Path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureFile) return {};
  const QByteArray data = file.readAll();
  return std::string(data.constData(), size_t(data.size()));
}

std::string THtmlEditor::LocalFileURL(const std::string& Path) {
  return QUrl::fromLocalFile(QString::fromStdString(Path)).toString(QUrl::FullyEncoded).toStdString();
}

// ---- Drops -------------------------------------------------------------------------------------

QWidget* THtmlEditor::DropMarkerOverlay() const { return DropMarker && DropMarker->isVisible() ? DropMarker : nullptr; }

void THtmlEditor::UpdateDropMarker() {
  const TRect& r = Core().GetDropMarker();
  if (r.Right <= r.Left || r.Bottom <= r.Top) {
    if (DropMarker) DropMarker->hide();
    return;
  }
  if (!DropMarker) {
    // A plain filled child above the document: no XOR drawing into it.
    DropMarker = new TDropMarkerWidget(viewport());
  }
  DropMarker->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  DropMarker->show();
  DropMarker->raise();
}

void THtmlEditor::dragEnterEvent(QDragEnterEvent* Event) {
  if (!Core().CanEdit() || !HasDroppableData(Event->mimeData())) {
    Event->ignore();
    return;
  }
  Event->setDropAction(Qt::CopyAction);
  Event->accept();
}

void THtmlEditor::dragMoveEvent(QDragMoveEvent* Event) {
  if (!Core().CanEdit() || !HasDroppableData(Event->mimeData())) {
    Event->ignore();
    return;
  }
  if (Core().DragOver({int32_t(Event->position().x()), int32_t(Event->position().y())})) UpdateDropMarker();
  Event->acceptProposedAction();
}

void THtmlEditor::dragLeaveEvent(QDragLeaveEvent* Event) {
  Core().DragLeave();
  UpdateDropMarker();
  Event->accept();
}

void THtmlEditor::dropEvent(QDropEvent* Event) {
  Core().DragLeave();
  UpdateDropMarker();
  const QMimeData* data = Event->mimeData();
  const TPoint at{int32_t(Event->position().x()), int32_t(Event->position().y())};
  bool inserted = false;
  try {
    if (data && data->hasHtml()) {
      const std::string fragment = THtClipboard::ExtractHtmlFragment(data->html().toStdString());
      std::string source;
      if (data->hasFormat(QStringLiteral("application/x-ht-source-url")))
        source = data->data(QStringLiteral("application/x-ht-source-url")).toStdString();
      inserted = Core().DropHTML(Utf8ToWide(THtClipboard::FormatCFHTML(fragment, source)), at);
    } else if (const std::vector<std::string> files = DroppedLocalFiles(data); !files.empty()) {
      inserted = Core().InsertDroppedFiles(files, at, viewport()->width());
    }
  } catch (const std::exception& e) {
    ReportError(u"Cannot drop: " + Utf8ToWide(e.what()));
  }
  // The source is told what really happened: nothing inserted, no copy.
  if (inserted) {
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
  } else {
    Event->setDropAction(Qt::IgnoreAction);
    Event->ignore();
  }
}

}  // namespace ht
