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

bool IsCssBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\f'; }

// The next "url(" of Css from From on, in any letter case, that starts a
// function (no name character before it); npos when there is none.
size_t FindUrlFunction(const WString& Css, size_t From) {
  for (size_t at = From; at + 4 <= Css.size(); ++at) {
    if (AsciiLower(Css[at]) != u'u' || AsciiLower(Css[at + 1]) != u'r' || AsciiLower(Css[at + 2]) != u'l' ||
        Css[at + 3] != u'(')
      continue;
    const char16_t before = at > 0 ? Css[at - 1] : u' ';
    if (IsAsciiLetter(before) || (before >= u'0' && before <= u'9') || before == u'-' || before == u'_') continue;
    return at;
  }
  return WString::npos;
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

WString THtPicturePaths::RebasedCss(const WString& Css, const std::string& OldFolder, const std::string& NewFolder) {
  WString out;
  size_t done = 0;
  for (size_t at = 0; (at = FindUrlFunction(Css, at)) != WString::npos;) {
    // url( [blanks] [quote] address [quote] [blanks] )
    size_t start = at + 4;
    while (start < Css.size() && IsCssBlank(Css[start])) ++start;
    const char16_t quote = start < Css.size() && (Css[start] == u'"' || Css[start] == u'\'') ? Css[start] : 0;
    if (quote) ++start;
    size_t end = start;
    while (end < Css.size() && (quote ? Css[end] != quote : Css[end] != u')' && !IsCssBlank(Css[end])) &&
           Css[end] != u'\n')
      ++end;
    at = end;
    // An address with CSS escapes, or not closed, stays as written.
    const WStringView address = WStringView(Css).substr(start, end - start);
    if (end >= Css.size() || address.find(u'\\') != WStringView::npos) continue;
    const std::string source = WideToUtf8(address);
    const std::string rebased = Rebased(source, OldFolder, NewFolder);
    if (rebased == source) continue;
    out.append(Css, done, start - done);
    out += Utf8ToWide(rebased);
    done = end;
  }
  if (done == 0) return Css;
  out.append(Css, done, WString::npos);
  return out;
}

void THtPicturePaths::Rebase(THtDocument& Document, const std::string& NewFolder) {
  const std::string oldFolder = WideToUtf8(Document.BasePath);
  for (TElement* e = Document.NextElement(); e; e = e->NextElement()) {
    for (const char16_t* name : {u"src", u"background", u"style"}) {
      if ((name[1] == u'r' && e->Tag != u"img") || !e->HasAttribute(name)) continue;
      const WString old(e->GetAttribute(name));
      WString rebased;
      if (name[1] == u't') {
        rebased = RebasedCss(old, oldFolder, NewFolder);
      } else {
        const std::string source = WideToUtf8(old);
        rebased = Utf8ToWide(Rebased(source, oldFolder, NewFolder));
      }
      if (rebased == old) continue;
      Changed.push_back({e, name, old});
      e->SetAttribute(name, rebased);
      e->InvalidateStyle(true);
    }
    // The sheet of a style element: the text it is written with. The
    // document's parsed sheet keeps reading its pictures as loaded.
    if (e->Tag == u"style") {
      const auto rebaseText = [&](THtNode* Node) {
        const WString old(Node->Content);
        const WString rebased = RebasedCss(old, oldFolder, NewFolder);
        if (rebased == old) return;
        Changed.push_back({Node, {}, old});
        Node->SetContent(rebased);
      };
      if (e->GetCount() == 0) rebaseText(e);
      for (int32_t i = 0; i < e->GetCount(); ++i)
        if (THtNode* child = e->GetChildNodes(i); child && child->Tag.empty()) rebaseText(child);
    }
  }
}

void THtPicturePaths::Restore() {
  for (auto it = Changed.rbegin(); it != Changed.rend(); ++it) {
    if (it->Name.empty()) {
      it->Element->SetContent(it->Old);
      continue;
    }
    auto* e = static_cast<TElement*>(it->Element);
    e->SetAttribute(it->Name, it->Old);
    e->InvalidateStyle(true);
  }
  Changed.clear();
}

}  // namespace ht
