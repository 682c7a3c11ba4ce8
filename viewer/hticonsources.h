// Named image sources of the viewer: icons of file types ("_shellsmallicons"
// and "_shelllargeicons", named by a file name or an extension; the file
// need not exist), the standard dialog icons ("_dialogicons") and pictures
// the host registered for forms ("_forms/FORM/COMPONENT[/INDEX]"). Icons come
// from the desktop's icon theme (through the file type's MIME type), else
// from the widget style's standard icons, and are delivered as PNG bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/htinit.h"
#include "document/htmldraw_global.h"

namespace ht {

class THtShellIcons : public THtVirtualImageSource {
 public:
  explicit THtShellIcons(bool Large = false) : large_(Large) {}
  bool LoadImage(const std::string& Name, std::string& Bytes, int32_t DPI) override;

 private:
  bool large_;
};

// Dialog icon names, compared exactly: "information", "hand", "question",
// "exclamation", "asterisk", "shield", "warning", "error"; any other name
// gives the application's icon.
class THtDialogIcons : public THtVirtualImageSource {
 public:
  bool LoadImage(const std::string& Name, std::string& Bytes, int32_t DPI) override;
};

// Pictures registered by the host, and entries of registered image lists.
// Nothing else is answered.
class THtImageListSource : public THtVirtualImageSource {
 public:
  bool LoadImage(const std::string& Name, std::string& Bytes, int32_t DPI) override;
  // The encoded picture of an image component of a form.
  static void RegisterImage(std::string_view Form, std::string_view Component, std::string Bytes);
  // The encoded pictures of an image list of a form, by index.
  static void RegisterImageList(std::string_view Form, std::string_view Component, std::vector<std::string> Images);
  static void Clear();
};

// Registers the four sources with the process-wide registry (replacing
// earlier ones of the same names).
void RegisterPanelImageSources();
// The viewer's start-up unit: registers the sources above.
const THtUnit& HtViewerUnit();

}  // namespace ht
