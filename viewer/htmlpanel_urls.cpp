// THtPanel: the contents of URLs and the bytes of images its document asks
// for. The host's callbacks answer first; then the process-wide resolver
// (registered sources, local files of local documents); images of a local
// document come from files relative to its folder. Web addresses, and the
// relative names of a web document, are downloaded when WebLoading is on
// (htmlpanel_web.cpp); a failure gives nothing and a line on the debug
// output.
#include <filesystem>

#include "base/htinit.h"
#include "base/htutils_codepage.h"
#include "base/htutils_url.h"
#include "viewer/htmlpanel.h"
#include "viewer/htmlpanel_web.h"

namespace ht {

namespace {

bool IsWebName(std::string_view S) { return S.starts_with("http:") || S.starts_with("https:"); }

// The folder of a document: its base path, else the folder of the file it
// came from.
std::string BaseOf(THtDocument* Sender, const std::string& CurrentFile) {
  if (Sender && !Sender->BasePath.empty()) return WideToUtf8(Sender->BasePath);
  if (CurrentFile.empty()) return {};
  return std::filesystem::path(CurrentFile).parent_path().string();
}

}  // namespace

bool THtPanel::DoGetURL(THtDocument* Sender, const std::string& URL, WString& Text, TElement* Element) {
  if (OnGetURL) return OnGetURL(Sender, URL, Text, Element);
  Text = GetHtGlobal().GetURLContent(Sender, URL, Element);
  if (!Text.empty()) return true;
  const std::string base = BaseOf(Sender, CurrentFile);
  if (IsWebName(URL) || IsWebName(base)) return WebLoading && FetchWebText(WebClient(), WebAddressOf(base, URL), Text);
  // A bare name of a document without a base is looked for beside the
  // program (GetURLContent looked in the current folder).
  if (base.empty() && URL.find(':') == std::string::npos && !URL.starts_with('/')) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
      const std::filesystem::path file = exe.parent_path() / WideToUtf8(HtDecodeUrlAddress(URL));
      if (std::filesystem::is_regular_file(file, error)) {
        Text = LoadTextFile(std::string_view(file.string()));
        return true;
      }
    }
  }
  return false;
}

bool THtPanel::DoGetImage(THtDocument* Sender, const std::string& URL, std::string& Bytes, TElement* Element) {
  if (OnGetImage) return OnGetImage(Sender, URL, Bytes, Element);
  if (LoadListImage(URL, Bytes)) return !Bytes.empty();
  return LoadImageBytes(Sender, URL, Bytes);
}

bool THtPanel::LoadImageBytes(THtDocument* Sender, const std::string& URL, std::string& Bytes) {
  // Runs on the loader thread for background loads: it reads the
  // document's base and the chosen files under LocalFilesLock.
  try {
    std::string base;
    {
      std::lock_guard<std::mutex> lock(LocalFilesLock);
      if (Sender) base = WideToUtf8(Sender->BasePath);
    }
    std::string name = URL;
    if (name.starts_with("file:///")) name.erase(0, 7);
    else if (name.starts_with("file://")) name.erase(0, 7);
    else if (name.starts_with("file:")) name.erase(0, 5);
    // A picture's address comes decoded: the element read its src or url()
    // once; a second decoding would turn "c%2B%2B.png", read as "c++.png",
    // into "c  .png".
    auto read = [&](const std::filesystem::path& Path) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(Path, error)) return false;
      Bytes = THtDocument::LoadImageFile(Path.string());
      return !Bytes.empty();
    };
    // A file the person chose, whatever the document.
    if (!URL.starts_with("http:") && !URL.starts_with("https:") && name.starts_with('/') &&
        !name.starts_with("//")) {
      const std::string path = std::filesystem::path(name).lexically_normal().string();
      std::lock_guard<std::mutex> lock(LocalFilesLock);
      if (AllowedFiles.contains(path)) return read(path);
    }
    if (IsWebName(URL) || IsWebName(base)) return WebLoading && FetchWebBytes(WebAddressOf(base, URL), Bytes);
    // Only a document read from the local file system reads other local
    // files: its base is a local folder.
    const bool localBase = (base.starts_with('/') && !base.starts_with("//")) ||
                           (base.size() >= 3 && base[1] == ':' && (base[2] == '/' || base[2] == '\\'));
    if (Sender && !localBase) return false;
    if (name.empty() || name.find(':') != std::string::npos) return false;
    std::filesystem::path path(name);
    if (path.is_relative()) {
      if (base.empty()) return false;
      path = (std::filesystem::path(base) / path).lexically_normal();
    }
    return read(path);
  } catch (const std::exception&) {
    // A picture that cannot be read is a missing picture.
    return false;
  }
}

void THtPanel::AllowLocalFile(const std::string& Path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(Path, error);
  if (error) return;
  std::lock_guard<std::mutex> lock(LocalFilesLock);
  AllowedFiles.insert(absolute.lexically_normal().string());
}

void THtPanel::SetDocumentBase(const std::string& Folder) {
  if (!Document) return;
  std::lock_guard<std::mutex> lock(LocalFilesLock);
  Document->BasePath = Utf8ToWide(Folder);
}

}  // namespace ht
