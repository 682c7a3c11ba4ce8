// The text behind the URLs a document names (linked and imported style
// sheets, scripts), the style texts and scripts its tree hands over, and the
// process-wide URL resolver's file rules.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unordered_set>

#include "base/htutils_base64.h"
#include "base/htutils_case.h"
#include "base/htutils_codepage.h"
#include "base/htutils_stream.h"
#include "base/htutils_url.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_types.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "render/htmldraw_styles.h"

namespace ht {

namespace {

// Imported sheets followed for one document at most: an import chain that
// names ever new resources ends here.
constexpr size_t kMaxImports = 256;
// Imported text one document reads at most, over all its imports (a byte
// of a local file and a character of a host's text count alike): a sheet
// imported again and again under names that differ only where the
// resolver does not look is read once, but ever new sheets end here too.
constexpr uintmax_t kMaxImportedBytes = uintmax_t(8) << 20;
// Font files larger than this are not read (the largest fonts with every
// CJK glyph take about 20 MB).
constexpr uintmax_t kMaxFontFileSize = uintmax_t(64) << 20;

bool IsDriveLetterPath(WStringView Path) {
  return Path.size() >= 3 && IsAsciiLetter(Path[0]) &&
         Path[1] == u':' && (Path[2] == u'\\' || Path[2] == u'/');
}

// The folder part of a path or URL, with its final delimiter.
std::string DirectoryOf(const std::string& Path) {
  const size_t slash = Path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// "F" and 30 random hexadecimal digits: the name of a web font registered
// for a document format. A font keeps the first 31 characters of the family
// it is asked for, so a longer name would never find the font registered
// under it.
WString NewFontName() {
  std::random_device device;
  std::mt19937_64 engine((uint64_t(device()) << 32) ^ device());
  char text[40];
  std::snprintf(text, sizeof text, "F%016llX%016llX", (unsigned long long)engine(), (unsigned long long)engine());
  return Utf8ToWide(std::string_view(text, 31));
}

void AddFontBytes(THtFontCollection& Fonts, WStringView Name, const std::string& Bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  stream.SetPosition(0);
  Fonts.AddFontStream(Name, stream);
}

// The file a font URL names for a document read from the local file
// system: its query and fragment left out, its escapes decoded.
bool LocalFontPath(THtDocument& Doc, std::string Name, std::string& Path) {
  Name = Name.substr(0, std::min(Name.find('?'), Name.find('#')));
  if (!HtLocalDocumentPath(Doc, std::move(Name), Path)) return false;
  Path = WideToUtf8(HtDecodeUrlAddress(Path));
  return true;
}

// The local file the process-wide resolver reads for URL (see
// THtGlobal::GetURLContent); false when it reads none.
bool LocalFileOfURL(THtDocument* Document, const std::string& URL, std::string& Name) {
  // Files only for a document read from the local file system (or for the
  // host's own requests, without a document): a document from anywhere
  // else must not reach into this machine's files.
  if (Document && !Document->IsLocalSource()) return false;
  // A file has no query or fragment: "site.css?v=3" and "a.css#x" name
  // the file site.css and a.css. A file URL names its path.
  std::string address = URL.substr(0, std::min(URL.find('?'), URL.find('#')));
  if (address.size() > 7 && (address.compare(0, 7, "file://") == 0 || address.compare(0, 7, "FILE://") == 0)) {
    address.erase(0, 7);
    if (address.compare(0, 9, "localhost") == 0) address.erase(0, 9);
    // "file:///C:/x" names the drive path "C:/x".
    if (address.size() >= 4 && address[0] == '/' && IsAsciiLetter(char16_t(address[1])) && address[2] == ':')
      address.erase(0, 1);
  }
  Name = WideToUtf8(HtDecodeUrlAddress(address));
  if (Name.empty() || Name.starts_with("//")) return false;
  // An absolute name ("/x"; a drive path has its colon) is taken as it is.
  if (Name.find(':') == std::string::npos && !Name.starts_with("\\\\") && !Name.starts_with('/')) {
    std::string base = Document ? WideToUtf8(Document->BasePath) : std::string();
    if (base.empty()) {
      std::error_code error;
      base = std::filesystem::current_path(error).string();
    }
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    Name = base + Name;
  }
  std::error_code error;
  return std::filesystem::is_regular_file(Name, error);
}

// The resource an import of URL reads, as its key: the local file the URL
// names (one name for every spelling of its path), also when a host's
// callback is asked, since for a local document it reads that file (a
// viewer hands such names to the process-wide resolver); else the URL a
// host's callback is asked for; empty when nothing would be read. Size is
// the file's size, 0 when unknown before reading.
std::string ImportedResource(THtDocument& Doc, const std::string& URL, uintmax_t& Size) {
  Size = 0;
  std::string name;
  if (LocalFileOfURL(&Doc, URL, name)) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(name, error);
    if (!error) {
      Size = std::filesystem::file_size(path, error);
      if (!error) return "file:" + path.string();
      Size = 0;
    }
  }
  if (Doc.OnGetURL || GetHtGlobal().GetOnGetURL()) return URL;
  return {};
}

}  // namespace

void THtScriptAdapter::AddScript(const WString&, const WString&) {}

bool THtDocument::IsLocalSource() const {
  const WStringView base(BasePath);
  if (IsDriveLetterPath(base)) return true;
  // An absolute path; "//" starts a network or scheme-relative name.
  return base.size() >= 1 && base[0] == u'/' && !base.starts_with(u"//");
}

WString THtDocument::GetURLContent(const std::string& URL, TElement* Element) {
  if (!OnGetURL) return GetHtGlobal().GetURLContent(this, URL, Element);
  WString text;
  OnGetURL(this, URL, text, Element);
  return text;
}

void THtDocument::AddScript(const WString& Text, const WString& Type) {
  if (THtScriptAdapter* adapter = GetScriptAdapter()) adapter->AddScript(Text, Type);
}

bool THtDocument::ReadSheetText(const std::string& URL, TElement* Element, WString& CSS) {
  CSS.clear();
  if (SheetReads.Spent) return false;
  uintmax_t size = 0;
  const std::string resource = ImportedResource(*this, URL, size);
  // Nothing to read, or read before: "a.css?1" and "./a.css" read the same
  // file as "a.css", and a sheet linked again (or imported by a sheet
  // read before) adds rules the sheet already holds.
  if (resource.empty() || !SheetReads.Resources.insert(resource).second) return false;
  // Past the budget this sheet and every later one are left out, as an
  // unreachable one is; a local file is not even read.
  const uintmax_t left = kMaxImportedBytes - SheetReads.Bytes;
  if (size > left) {
    SheetReads.Spent = true;
    return false;
  }
  CSS = GetURLContent(URL, Element);
  if (CSS.size() > left) {
    SheetReads.Spent = true;
    CSS.clear();
    return false;
  }
  SheetReads.Bytes += CSS.size();
  return !CSS.empty();
}

void THtDocument::AddLinkedSheet(const WString& Href, TElement* Element) {
  WString css;
  if (!ReadSheetText(WideToUtf8(Href), Element, css)) return;
  // A local document's base is its folder; any other base is the address
  // of the page, whose folder part the names resolve against.
  std::string folder = WideToUtf8(BasePath);
  if (IsLocalSource()) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  } else {
    folder = DirectoryOf(folder);
  }
  StyleSheet->BaseURL = CombineURL(folder, WideToUtf8(Href));
  StyleSheet->AddCSS(css, -1);
}

void THtDocument::LoadImports() {
  TCSSStyleSheet& sheet = *StyleSheet;
  // The imports the sheet's own texts name; those after them are named by
  // imported texts (namedBy: the index in texts of the one naming each).
  const size_t named = sheet.Imports.size();
  std::vector<int32_t> namedBy;
  std::vector<TCSSImportedText> texts;
  // An import without its place goes where a rule added now would.
  const int32_t end = sheet.OrderCounter + 1;
  size_t followed = 0;
  // By index: an imported text may add imports of its own.
  for (size_t i = 0; i < sheet.Imports.size() && followed < kMaxImports && !SheetReads.Spent; ++i) {
    const std::string url = sheet.Imports[i];
    const size_t known = SheetReads.Resources.size();
    WString css;
    const bool read = ReadSheetText(url, this, css);
    // A resource met for the first time counts, read or not.
    if (SheetReads.Resources.size() != known) ++followed;
    if (!read) continue;  // nothing to read, a cycle, or past the budget
    TCSSImportedText text;
    if (i < named)
      text.Place = i < sheet.ImportPlaces.size() ? sheet.ImportPlaces[i] : end;
    else
      text.Parent = namedBy[i - named];
    text.First = sheet.OrderCounter + 1;
    sheet.AddCSS(css, -1);
    text.Last = sheet.OrderCounter;
    namedBy.resize(sheet.Imports.size() - named, int32_t(texts.size()));
    texts.push_back(text);
  }
  // Read after the texts that import them, the imported rules go before.
  sheet.PlaceImportedRules(texts);
}

void THtDocument::LoadFontFaces() {
  if (!StyleSheet || !StyleSheet->Fonts || !FontCollection) return;
  const std::shared_ptr<IHtDocumentFormatQualifier> hook = HtGetDocumentFormatQualifier();
  IHtGlobal& global = GetHtGlobal();
  int32_t pos = 0;
  while (TCSSCustomFont* face = StyleSheet->Fonts->GetNext(pos)) {
    try {
      if (face->GeneratedName.empty()) face->GeneratedName = hook ? NewFontName() : face->Family;
      const std::string url = WideToUtf8(face->Source);
      std::string bytes;
      if (global.HasImageSource(url) && global.LoadSourceImage(this, url, bytes) && !bytes.empty()) {
        AddFontBytes(*FontCollection, face->GeneratedName, bytes);
      } else if (url.starts_with("data:") && hook) {
        const size_t comma = url.find(',');
        if (comma != std::string::npos)
          AddFontBytes(*FontCollection, face->GeneratedName, Base64Decode(url.substr(comma + 1)));
      } else {
        face->GeneratedName = face->Family;
        std::string path;
        // Only a regular file of a font's size (not a device that never
        // ends, not a folder).
        std::error_code error;
        if (LocalFontPath(*this, url, path) && std::filesystem::is_regular_file(path, error) &&
            std::filesystem::file_size(path, error) <= kMaxFontFileSize && !error)
          FontCollection->AddFontFile(face->GeneratedName, path);
      }
    } catch (const std::exception&) {
      // A face that cannot be loaded is left out; the next one is tried.
    }
  }
}

WString THtDocument::ResolveFontFamily(WStringView Family) {
  const auto* fonts = StyleSheet ? StyleSheet->Fonts.get() : nullptr;
  if (!fonts || fonts->Count() == 0) return WString(Family);
  const WString key = HtWideLower(Family);
  const int32_t slot = fonts->FindIndex(fonts->Hash(key), key);
  if (slot < 0) return WString(Family);
  const TCSSCustomFont& face = *fonts->Table()[slot].Value;
  // A face not loaded yet goes by its family name.
  return face.GeneratedName.empty() ? face.Family : face.GeneratedName;
}

WString THtGlobal::GetURLContent(THtDocument* Document, const std::string& URL, TElement* Element) {
  if (OnGetURL) {
    WString text;
    OnGetURL(Document, URL, text, Element);
    return text;
  }
  std::string name;
  if (!LocalFileOfURL(Document, URL, name)) return {};
  return LoadTextFile(std::string_view(name));
}

}  // namespace ht
