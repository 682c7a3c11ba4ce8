// THtPanel: pictures from image lists and labels in memory, and documents
// from Qt resources.
#include "viewer/htmlpanel_images.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QThread>

#include <charconv>

#include "base/htutils_charset.h"
#include "base/htutils_codepage.h"
#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// A whole number (digits only, within int32); -1 otherwise.
int32_t WholeNumber(std::string_view S) {
  int32_t n = -1;
  // Nine digits at most fit int32 (999999999 is below 2147483647), so the parse cannot overflow;
  // ten digits are refused even where the number would fit.
  if (S.empty() || S.size() > 9) return -1;
  const auto [end, error] = std::from_chars(S.data(), S.data() + S.size(), n);
  // from_chars accepts a minus sign, so "-5" parses whole and is turned away by n >= 0; "12px"
  // stops at the p and fails the end test.
  return error == std::errc() && end == S.data() + S.size() && n >= 0 ? n : -1;
}

}  // namespace

std::string HtImageToPng(const QImage& Image) {
  if (Image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file suffix to take it from.
  if (!Image.save(&buffer, "PNG")) return {};
  return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string THtImageList::PngBytes(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return {};
  return HtImageToPng(Pictures[size_t(Index)]);
}

// The result tells whether the URL belongs to this scheme, not whether a picture was found: an
// unknown object name still gives true and leaves Bytes as it was.
bool THtPanel::LoadListImage(const std::string& URL, std::string& Bytes) {
  if (Images) {
    // This comes before the thread test below, so numbered pictures are also served to background
    // loads.
    const int32_t n = WholeNumber(URL);
    if (n >= 0) {
      Bytes = Images->PngBytes(n);
      return true;
    }
  }
  if (!URL.starts_with("/form/")) return false;
  // The window's widgets may be read on the main thread only: a background
  // load of such a picture finds nothing.
  if (QThread::currentThread() != thread()) return true;
  // Six is the length of "/form/". For "/form/icons/3" the rest is "icons/3", the name "icons" and
  // the index 3.
  const std::string_view rest = std::string_view(URL).substr(6);
  const size_t slash = rest.find('/');
  const QString name = QString::fromUtf8(rest.substr(0, slash).data(), qsizetype(rest.substr(0, slash).size()));
  // Without a second slash the index is -1, for which a list gives no bytes; a label ignores the
  // index.
  const int32_t index = slash == std::string_view::npos ? -1 : WholeNumber(rest.substr(slash + 1));
  if (name.isEmpty()) return true;
  QWidget* form = window();
  for (QObject* object : form->findChildren<QObject*>(name)) {
    // THtImageList declares no Q_OBJECT, so qobject_cast cannot be used for it as it is for
    // QLabel.
    if (auto* list = dynamic_cast<THtImageList*>(object)) {
      Bytes = list->PngBytes(index);
      break;
    }
    if (auto* label = qobject_cast<QLabel*>(object)) {
      Bytes = HtImageToPng(label->pixmap().toImage());
      break;
    }
  }
  return true;
}

void THtPanel::LoadFromResource(const std::string& Name, THtmlEncoding Encoding) {
  // "page.html" becomes ":/page.html"; a name that already starts with a colon is used unchanged.
  const QString path = QString::fromStdString(Name.starts_with(':') ? Name : ":/" + Name);
  QFile file(path);
  if (Name.empty() || !file.open(QIODevice::ReadOnly))
    HtRaise<EInOutError>("Cannot open resource {}", Name);
  const QByteArray data = file.readAll();
  const std::string_view bytes(data.constData(), size_t(data.size()));
  WString text;
  if (Encoding == THtmlEncoding::heUTF8) {
    text = Utf8ToWide(bytes.substr(bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0));
  } else if (Encoding == THtmlEncoding::heANSI) {
    // One character per byte (Latin-1).
    text.reserve(bytes.size());
    // The cast to uint8_t keeps bytes above 0x7F from being sign-extended where char is signed:
    // 0xE9 must give U+00E9, not U+FFE9.
    for (const char c : bytes) text.push_back(WChar(uint8_t(c)));
  } else {
    text = DecodeUTF16(bytes, false);
    // A byte order mark is dropped here, as in the UTF-8 case, so that it does not become the
    // first character of the text.
    if (text.starts_with(u'\xFEFF')) text.erase(0, 1);
  }
  LoadFromString(text, Encoding, 0);
}

}  // namespace ht
