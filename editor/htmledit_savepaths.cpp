// Picture addresses of a document saved into a folder: file addresses and
// names relative to the old folder become names relative to the new one
// where the picture lies in it, absolute file addresses elsewhere.
#include "editor/htmledit_savepaths.h"

#include <filesystem>

#include "base/htutils_ascii.h"
#include "base/htutils_url.h"
#include "document/htmldraw_document.h"

namespace ht {

namespace {

namespace fs = std::filesystem;

bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (AsciiLower(S[i]) != AsciiLower(Prefix[i])) return false;
  return true;
}

// A local folder: an absolute path, not a network name.
bool IsLocalFolder(const std::string& Folder) { return Folder.starts_with('/') && !Folder.starts_with("//"); }

// The local file Source names for a document in OldFolder; empty when it
// names none (a web or data address, a name without a folder to resolve
// it against).
fs::path LocalPicture(const std::string& Source, const std::string& OldFolder) {
  std::string name = Source.substr(0, std::min(Source.find('?'), Source.find('#')));
  if (StartsWithNoCase(name, "file://")) {
    name.erase(0, 7);
    if (StartsWithNoCase(name, "localhost/")) name.erase(0, 9);
    if (!name.starts_with('/')) return {};
  } else {
    // Any other scheme ("http:", "data:", "C:"), or a network name.
    const size_t colon = name.find(':');
    if (colon != std::string::npos && colon < name.find('/')) return {};
    if (name.starts_with("//") || name.empty()) return {};
  }
  fs::path path(HtPercentDecode(name));
  if (path.is_relative()) {
    if (!IsLocalFolder(OldFolder)) return {};
    path = fs::path(OldFolder) / path;
  }
  return path.lexically_normal();
}

// A path as a URL path: letters, digits, "-._~/" as they are, every other
// byte escaped.
std::string EscapePath(const std::string& Path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Path) {
    if (IsAsciiLetter(char16_t(c)) || (c >= '0' && c <= '9') || std::string_view("-._~/").find(char(c)) != std::string_view::npos) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string THtPicturePaths::Rebased(const std::string& Source, const std::string& OldFolder,
                                     const std::string& NewFolder) {
  const fs::path picture = LocalPicture(Source, OldFolder);
  if (picture.empty() || !IsLocalFolder(NewFolder)) return Source;
  // A relative name that reads the same file from the new folder stays as
  // written ("../logo.png" of a document saved beside itself).
  if (!StartsWithNoCase(Source, "file:") && !Source.starts_with('/') && LocalPicture(Source, NewFolder) == picture)
    return Source;
  const fs::path relative = picture.lexically_relative(fs::path(NewFolder).lexically_normal());
  if (!relative.empty() && *relative.begin() != ".." && relative != ".")
    return EscapePath(relative.generic_string());
  return "file://" + EscapePath(picture.generic_string());
}

void THtPicturePaths::Rebase(THtDocument& Document, const std::string& NewFolder) {
  const std::string oldFolder = WideToUtf8(Document.BasePath);
  for (TElement* e = Document.NextElement(); e; e = e->NextElement()) {
    for (const char16_t* name : {u"src", u"background"}) {
      if ((name[0] == u's' && e->Tag != u"img") || !e->HasAttribute(name)) continue;
      const WString old(e->GetAttribute(name));
      const std::string source = WideToUtf8(old);
      const std::string rebased = Rebased(source, oldFolder, NewFolder);
      if (rebased == source) continue;
      Changed.push_back({e, name, old});
      e->SetAttribute(name, Utf8ToWide(rebased));
      e->InvalidateStyle(true);
    }
  }
}

void THtPicturePaths::Restore() {
  for (auto it = Changed.rbegin(); it != Changed.rend(); ++it) {
    it->Element->SetAttribute(it->Name, it->Old);
    it->Element->InvalidateStyle(true);
  }
  Changed.clear();
}

}  // namespace ht
