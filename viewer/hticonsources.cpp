// The viewer's named image sources: file-type icons, dialog icons and host
// pictures of forms.
#include "viewer/hticonsources.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>

#include <map>

#include "base/htutils_strings.h"

namespace ht {

namespace {

// Renders the icon at Size by Size and encodes it as PNG in memory. Bytes is assigned only in the
// last step, so a false return leaves the caller's string as it was.
bool IconToPng(const QIcon& Icon, int Size, std::string& Bytes) {
  if (Icon.isNull()) return false;
  const QPixmap pixmap = Icon.pixmap(Size, Size);
  if (pixmap.isNull()) return false;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!pixmap.toImage().save(&buffer, "PNG")) return false;
  Bytes.assign(png.constData(), size_t(png.size()));
  return true;
}

// QApplication::style() needs a widget application: the cast gives null when there is no
// application object or only a core or GUI one, and the icon sources then answer false.
QStyle* WidgetStyle() { return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr; }

// An image and a list may share a key, since the presence of an index in the request picks the
// map.
struct TFormPictures {
  std::map<std::string, std::string> Images;                // "form/component"
  std::map<std::string, std::vector<std::string>> Lists;    // "form/component"
};

// One store for the whole process, built on first use. The source objects hold no pictures
// themselves, which is why registration can be static.
TFormPictures& FormPictures() {
  static TFormPictures pictures;
  return pictures;
}

}  // namespace

bool THtShellIcons::LoadImage(const std::string& Name, std::string& Bytes, int32_t) {
  QStyle* style = WidgetStyle();
  if (!style) return false;
  const int size = large_ ? 32 : 16;
  // A bare extension ("pdf") names the type as a file name would.
  QString file = QString::fromStdString(Name);
  // "pdf" becomes "x.pdf", while "a.pdf" and "src/" hold a dot or a slash and stay as they are.
  if (!file.contains('.') && !file.contains('/')) file = "x." + file;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  // When the theme has neither icon, an empty name or one ending in a slash gets the folder icon
  // and other names the plain file icon.
  if (icon.isNull()) icon = style->standardIcon(Name.empty() || Name.ends_with('/') ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  return IconToPng(icon, size, Bytes);
}

bool THtDialogIcons::LoadImage(const std::string& Name, std::string& Bytes, int32_t) {
  QStyle* style = WidgetStyle();
  if (!style) return false;
  struct TEntry {
    const char* Name;
    QStyle::StandardPixmap Pixmap;
  };
  static constexpr TEntry kIcons[] = {
      {"information", QStyle::SP_MessageBoxInformation}, {"hand", QStyle::SP_MessageBoxCritical},
      {"question", QStyle::SP_MessageBoxQuestion},       {"exclamation", QStyle::SP_MessageBoxWarning},
      {"asterisk", QStyle::SP_MessageBoxInformation},    {"shield", QStyle::SP_VistaShield},
      {"warning", QStyle::SP_MessageBoxWarning},         {"error", QStyle::SP_MessageBoxCritical},
  };
  QIcon icon;
  // The names in the table differ, so at most one entry matches and the loop can run to its end.
  for (const TEntry& e : kIcons)
    if (Name == e.Name) icon = style->standardIcon(e.Pixmap);
  // Any other name, and a shield the style does not draw: the application's
  // icon, else the style's computer icon.
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (icon.isNull()) icon = style->standardIcon(QStyle::SP_ComputerIcon);
  return IconToPng(icon, 32, Bytes);
}

// Splits the name at its first two slashes. "Main/Logo" has no second one, so the whole name is
// the key and the index is empty; "Main/Icons/2" gives the key "Main/Icons" and the index "2".
bool THtImageListSource::LoadImage(const std::string& Name, std::string& Bytes, int32_t) {
  const size_t first = Name.find('/');
  if (first == std::string::npos) return false;
  const size_t second = Name.find('/', first + 1);
  const std::string key = Name.substr(0, second);
  const std::string index = second == std::string::npos ? std::string() : Name.substr(second + 1);
  const TFormPictures& pictures = FormPictures();
  if (index.empty()) {
    const auto it = pictures.Images.find(key);
    if (it == pictures.Images.end() || it->second.empty()) return false;
    Bytes = it->second;
    return true;
  }
  const auto it = pictures.Lists.find(key);
  if (it == pictures.Lists.end()) return false;
  // Nine digits keep the value at 999999999 or less, which fits a 32-bit unsigned long, so stoul
  // cannot throw here.
  if (index.size() > 9 || index.find_first_not_of("0123456789") != std::string::npos) return false;
  const size_t i = size_t(std::stoul(index));
  if (i >= it->second.size() || it->second[i].empty()) return false;
  Bytes = it->second[i];
  return true;
}

// Registering the same form and component again replaces the earlier bytes. Empty bytes are
// stored, but LoadImage answers them as missing.
void THtImageListSource::RegisterImage(std::string_view Form, std::string_view Component, std::string Bytes) {
  FormPictures().Images[std::string(Form) + "/" + std::string(Component)] = std::move(Bytes);
}

void THtImageListSource::RegisterImageList(std::string_view Form, std::string_view Component,
                                           std::vector<std::string> Images) {
  FormPictures().Lists[std::string(Form) + "/" + std::string(Component)] = std::move(Images);
}

void THtImageListSource::Clear() {
  FormPictures().Images.clear();
  FormPictures().Lists.clear();
}

void RegisterPanelImageSources() {
  IHtGlobal& global = GetHtGlobal();
  global.RegisterImageSource("_shellsmallicons", std::make_unique<THtShellIcons>(false));
  global.RegisterImageSource("_shelllargeicons", std::make_unique<THtShellIcons>(true));
  global.RegisterImageSource("_dialogicons", std::make_unique<THtDialogIcons>());
  global.RegisterImageSource("_forms", std::make_unique<THtImageListSource>());
}

namespace {
void StartViewerUnit(IHtHost&) { RegisterPanelImageSources(); }
// Drops the host's pictures but does not unregister the sources; form pictures are then answered
// with false until registered again.
void StopViewerUnit() { THtImageListSource::Clear(); }
}  // namespace

const THtUnit& HtViewerUnit() {
  static constexpr THtUnit unit{"viewer", 20, &StartViewerUnit, &StopViewerUnit};
  return unit;
}

}  // namespace ht
