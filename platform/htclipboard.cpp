// THtClipboard over QClipboard and QMimeData.
#include "platform/htclipboard.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <fmt/format.h>

#include <memory>

#include "base/htutils_ascii.h"
#include "base/htutils_codepage.h"
#include "base/htutils_url.h"
#include "canvas/htcanvas_images.h"

namespace ht {

namespace {

constexpr const char* kMimeHtml = "text/html";
constexpr const char* kMimeSourceUrl = "application/x-ht-source-url";
// The page a copied fragment comes from, as browsers name it beside their
// text/html: Chromium's as UTF-8, Gecko's (Firefox, Thunderbird) as UTF-16.
constexpr const char* kMimeChromiumSourceUrl = "chromium/x-source-url";
constexpr const char* kMimeGeckoSourceUrl = "text/x-moz-url-priv";
constexpr const char* kMimeRtf = "text/rtf";
constexpr const char* kMimeMathML = "application/mathml+xml";
constexpr const char* kClipImageTypes[] = {"image/jpeg", "image/png", "image/gif"};

QClipboard& SystemClipboard() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    HtRaise<EHtException>("The clipboard needs a running application");
  return *QGuiApplication::clipboard();
}

const QMimeData* ClipCurrent() { return SystemClipboard().mimeData(QClipboard::Clipboard); }

bool ClipHas(const char* Mime) {
  const QMimeData* data = ClipCurrent();
  return data && data->hasFormat(QString::fromLatin1(Mime));
}

std::string ClipBytes(const char* Mime) {
  const QMimeData* data = ClipCurrent();
  if (!data) return {};
  const QByteArray bytes = data->data(QString::fromLatin1(Mime));
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// Text up to its first zero byte, as the clipboard's zero-terminated blocks
// are read.
WString DecodeZeroTerminated(const std::string& Bytes) {
  return DecodeUTF8(std::string_view(Bytes).substr(0, Bytes.find('\0')));
}

// A copy of the current content with Mime set to Bytes: additions keep what
// is already on the clipboard.
void AddToCurrent(const QString& Mime, const QByteArray& Bytes, const QImage* Image = nullptr) {
  auto data = std::make_unique<QMimeData>();
  if (const QMimeData* current = ClipCurrent())
    for (const QString& format : current->formats()) data->setData(format, current->data(format));
  data->setData(Mime, Bytes);
  if (Image) data->setImageData(*Image);
  SystemClipboard().setMimeData(data.release(), QClipboard::Clipboard);
}

// The source URL of the clipboard's HTML: ours, else a browser's; UTF-8,
// up to the first line end.
std::string ClipSourceURL() {
  std::string url = ClipBytes(kMimeSourceUrl);
  if (url.empty()) url = ClipBytes(kMimeChromiumSourceUrl);
  if (url.empty()) {
    const std::string wide = ClipBytes(kMimeGeckoSourceUrl);
    WString text;
    for (size_t i = 0; i + 1 < wide.size(); i += 2) text += char16_t(uint8_t(wide[i]) | (uint8_t(wide[i + 1]) << 8));
    url = WideToUtf8(text);
  }
  const size_t end = url.find_first_of(std::string_view("\r\n\0", 3));
  if (end != std::string::npos) url.resize(end);
  return url;
}

size_t ClipFindNoCase(std::string_view Text, std::string_view What, size_t From = 0) {
  return AsciiLowerCopy(Text).find(What, From);
}

}  // namespace

std::string THtClipboard::FormatCFHTML(std::string_view Fragment, std::string_view SourceURL) {
  // The offsets are written with six digits at least; a longer number moves
  // everything after it, so the header is built again until it describes
  // itself (twice at most).
  size_t start = 115 + SourceURL.size();
  size_t end = start + Fragment.size() + 2;
  std::string header;
  for (int pass = 0; pass < 4; ++pass) {
    header = fmt::format(
        "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:{:06d}\r\nEndFragment:{:06d}\r\nSourceURL:",
        start, end);
    header.append(SourceURL);
    header += "\r\n<!--StartFragment-->\r\n";
    const size_t realStart = header.size(), realEnd = realStart + Fragment.size() + 2;
    if (realStart == start && realEnd == end) break;
    start = realStart;
    end = realEnd;
  }
  constexpr std::string_view trailer = "\r\n<!--EndFragment-->";
  std::string text;
  text.reserve(header.size() + Fragment.size() + trailer.size());
  text.append(header).append(Fragment).append(trailer);
  return text;
}

namespace {

// The fragment of a text/html text, as a part of it.
std::string_view HtmlFragmentOf(std::string_view Html) {
  // Comments that mark the fragment, as in the envelope.
  const size_t startMark = Html.find("<!--StartFragment-->");
  const size_t endMark = Html.rfind("<!--EndFragment-->");
  if (startMark != std::string_view::npos && endMark != std::string_view::npos && endMark > startMark) {
    std::string_view inner = Html.substr(startMark + 20, endMark - startMark - 20);
    if (inner.starts_with("\r\n")) inner.remove_prefix(2);
    if (inner.ends_with("\r\n")) inner.remove_suffix(2);
    return inner;
  }
  // A whole document: the content of its body.
  if (const size_t body = ClipFindNoCase(Html, "<body"); body != std::string::npos) {
    const size_t open = Html.find('>', body);
    if (open != std::string_view::npos) {
      size_t close = ClipFindNoCase(Html, "</body", open);
      if (close == std::string::npos) close = Html.size();
      return Html.substr(open + 1, close - open - 1);
    }
  }
  // A fragment, perhaps with a leading charset declaration.
  std::string_view rest = Html;
  while (ClipFindNoCase(rest.substr(0, 5), "<meta") == 0) {
    const size_t close = rest.find('>');
    if (close == std::string_view::npos) break;
    rest.remove_prefix(close + 1);
  }
  return rest;
}

}  // namespace

std::string THtClipboard::ExtractHtmlFragment(std::string_view Html) { return std::string(HtmlFragmentOf(Html)); }

void THtClipboard::SetHTML(const WString& HTML, const WString& Text, const std::string& SourceURL) {
  QClipboard& clipboard = SystemClipboard();
  auto data = std::make_unique<QMimeData>();
  if (!HTML.empty()) {
    const std::string html = WideToUtf8(HTML);
    data->setData(QString::fromLatin1(kMimeHtml), QByteArray(html.data(), qsizetype(html.size())));
    if (!SourceURL.empty()) {
      const std::string url = WideToUtf8(HtEncodeUrl(Utf8ToWide(SourceURL)));
      data->setData(QString::fromLatin1(kMimeSourceUrl), QByteArray(url.data(), qsizetype(url.size())));
    }
  }
  if (!Text.empty()) {
    WString text = Text;
    if (text.find(u"\r\n") != WString::npos && !text.ends_with(u"\r\n")) text += u"\r\n";
    data->setText(QString::fromUtf16(text.data(), qsizetype(text.size())));
  }
  clipboard.setMimeData(data.release(), QClipboard::Clipboard);
}

WString THtClipboard::GetHTML() {
  const QMimeData* data = ClipCurrent();
  const QString mime = QString::fromLatin1(kMimeHtml);
  if (!data || !data->hasFormat(mime)) return {};
  // The clipboard's bytes are read where they lie: of a large text only the
  // envelope and the decoded result are made besides.
  const QByteArray html = data->data(mime);
  std::string_view view(html.constData(), size_t(html.size()));
  view = view.substr(0, view.find('\0'));
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  // Already an envelope: given as it is.
  if (view.starts_with("Version:")) return DecodeUTF8(view);
  return DecodeUTF8(FormatCFHTML(HtmlFragmentOf(view), ClipSourceURL()));
}

bool THtClipboard::HasHTML() { return ClipHas(kMimeHtml); }

WString THtClipboard::GetText() {
  const QMimeData* data = ClipCurrent();
  if (!data || !data->hasText()) return {};
  const QString text = data->text();
  return WString(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

bool THtClipboard::HasImage() {
  const QMimeData* data = ClipCurrent();
  if (!data || HasRTF()) return false;
  for (const char* type : kClipImageTypes)
    if (data->hasFormat(QString::fromLatin1(type))) return true;
  return data->hasFormat(QStringLiteral("image/bmp")) || data->hasImage();
}

bool THtClipboard::HasRTF() { return ClipHas(kMimeRtf) || ClipHas("application/rtf"); }
bool THtClipboard::HasMathML() { return ClipHas(kMimeMathML); }

void THtClipboard::SetImage(THtImage& Image) {
  if (!Image.GetLoaded() || !Image.GetSourceStream()) return;
  const std::vector<uint8_t> bytes = Image.SaveToBytes();
  if (bytes.empty()) return;
  const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  switch (Image.ImageType) {
    case THtImageType::itJPEG: AddToCurrent(QStringLiteral("image/jpeg"), raw); break;
    case THtImageType::itPNG: AddToCurrent(QStringLiteral("image/png"), raw); break;
    case THtImageType::itGIF: AddToCurrent(QStringLiteral("image/gif"), raw); break;
    case THtImageType::itBMP: {
      // A bitmap goes out as PNG, which every program reads, with its BMP
      // file beside it.
      QImage image;
      if (!image.loadFromData(raw, "BMP")) return;
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      AddToCurrent(QStringLiteral("image/bmp"), raw);
      AddToCurrent(QStringLiteral("image/png"), png, &image);
      break;
    }
    default: break;  // SVG, ICO, TIFF... stay off the clipboard
  }
}

void THtClipboard::SetRTF(std::string_view RTF) {
  AddToCurrent(QString::fromLatin1(kMimeRtf), QByteArray(RTF.data(), qsizetype(RTF.size())));
}

void THtClipboard::SetMathML(const WString& MathML) {
  const std::string text = WideToUtf8(MathML);
  AddToCurrent(QString::fromLatin1(kMimeMathML), QByteArray(text.data(), qsizetype(text.size())));
}

void THtClipboard::GetImageBytes(std::string& Bytes) {
  Bytes.clear();
  for (const char* type : kClipImageTypes)
    if (ClipHas(type)) {
      Bytes = ClipBytes(type);
      return;
    }
}

void THtClipboard::GetBitmapBytes(std::string& Bytes) {
  Bytes.clear();
  const QMimeData* data = ClipCurrent();
  if (!data) return;
  QImage image;
  const std::string bmp = ClipBytes("image/bmp");
  // A BMP file that decodes is given as it is; anything else is written
  // anew by Qt, which handles palettes, row padding and top-down rows.
  if (!bmp.empty() && image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), qsizetype(bmp.size()), "BMP")) {
    Bytes = bmp;
    return;
  }
  if (data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
  for (const char* type : kClipImageTypes) {
    if (!image.isNull()) break;
    const std::string encoded = ClipBytes(type);
    if (!encoded.empty()) image.loadFromData(reinterpret_cast<const uchar*>(encoded.data()), qsizetype(encoded.size()));
  }
  if (image.isNull()) return;
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (image.save(&buffer, "BMP")) Bytes.assign(out.constData(), size_t(out.size()));
}

WString THtClipboard::GetRTF() {
  std::string rtf = ClipBytes(kMimeRtf);
  if (rtf.empty()) rtf = ClipBytes("application/rtf");
  return DecodeZeroTerminated(rtf);
}

WString THtClipboard::GetMathML() { return DecodeZeroTerminated(ClipBytes(kMimeMathML)); }

}  // namespace ht
