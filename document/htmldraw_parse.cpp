// Parsing text into a document, the html/head/body structure, and writing
// the document back as HTML text and files.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "base/htutils_codepage.h"
#include "base/htutils_strings.h"
#include "base/htutils_text.h"
#include "base/htutils_url.h"
#include "document/htmldraw_document.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_sniff.h"
#include "markup/htmlpars_tree.h"
#include "render/htmldraw_styles.h"

namespace ht {

void THtDocument::Parse(const WString& Text, THtmlEncoding AEncoding, int32_t ACodePage) {
  if (GetCount() != 0) HtRaise<EHtException>("THtDOcument.Parse should be called only once");
  if (DefaultFontSize != 0 && Style) Style->FontSize = DefaultFontSize;
  Selection.Clear();
  if (Nodes) Nodes->Clear();
  NodeCounter = 1;
  OrderKey = 0;
  NeedRelayout = true;
  ++LayoutChanges;
  SourceLength = int64_t(Text.size());

  // Read in place: the caller holds Text while the tree is built, so that
  // the text is not held a second time beside the nodes made from it.
  THtmlParser parser(THtBorrowedText{Text}, false);
  THtFlagScope busy(Busy);
  QuirksMode = QuirksModeSelector != THtQuirksMode::qmDocType;
  SetParserRoot(parser, this, this);
  parser.SetStrict(false);
  if (AEncoding != THtmlEncoding::heDefault) {
    parser.Encoding = AEncoding;
    parser.CodePage = uint32_t(ACodePage);
    parser.SetEncoding(AEncoding, uint32_t(ACodePage));
  }
  bool more = parser.Next();
  // Blank text and an XML declaration ("<?xml ...?>", kept to be written
  // back) before or between the DOCTYPE lines are no content: they open no
  // html or body; nor do comments before the first declaration.
  auto skipPrologue = [&](bool Comments) {
    while (more && ((Comments && parser.EventKind == THtmlTokenKind::tkComment) ||
                    parser.EventKind == THtmlTokenKind::tkProcessing ||
                    (parser.EventKind == THtmlTokenKind::tkText && BlankString(parser.Text)))) {
      if (parser.EventKind == THtmlTokenKind::tkProcessing) DocTypes.push_back("<?" + WideToUtf8(parser.Text) + "?>");
      more = parser.Next();
    }
  };
  skipPrologue(true);
  while (more && parser.EventKind == THtmlTokenKind::tkDeclaration) {
    DocTypes.push_back("<!" + WideToUtf8(parser.Text) + ">");
    if (WStringView(parser.Text).starts_with(u"DOCTYPE")) {
      QuirksMode = false;
      WString upper = parser.Text;
      for (WChar& c : upper) c = AsciiUpper(c);
      if (WStringView(upper).starts_with(u"DOCTYPE X")) parser.SetStrict(true);
    }
    more = parser.Next();
    skipPrologue(false);
  }
  if (more) {
    // The first event after the prologue is content of the document.
    parser.Pushback = true;
    ReadAllChildren(*this, parser);
  }
  Encoding = parser.Encoding;
  CodePage = int32_t(parser.CodePage);
  Busy = false;  // lowered before the style pass, which a busy document skips
  NormalizeStructure();
  LoadImports();
  if (StyleSheet->Fonts && StyleSheet->Fonts->Count() > 0) LoadFontFaces();
  // The CSS extensions named by class names the document uses.
  if (!UsedClassNames.empty()) {
    std::unordered_set<std::string> used;
    for (const WString& name : UsedClassNames) used.insert(WideToUtf8(name));
    TCSSExtension::MergeUsed(used, *StyleSheet);
  }
  CalculateStyle(StyleSheet.get());
  // The scripts the tree named are all in: they may run now.
  if (ScriptAdapter) ScriptAdapter->AfterParse();
}

void THtDocument::NormalizeStructure() {
  if (THtNode* title = FindElement(u"title")) Title = static_cast<THtmlNode*>(title)->GetPlainText();
  // A lone html element: the document takes its place.
  int32_t tagged = 0;
  THtNode* lone = nullptr;
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (!GetChild(i)->Tag.empty()) {
      ++tagged;
      lone = GetChild(i);
    }
  if (tagged == 1 && lone->Tag == u"html") {
    CopyAttributes(lone);
    // The class list follows the copied attributes ("html.dark ...").
    if (HasAttribute(u"class")) SetClassAttr(WString(GetAttribute(u"class")));
    SetTag(u"html");
    std::vector<std::unique_ptr<THtNode>> moved = lone->Nodes ? lone->Nodes->ExtractAll() : decltype(moved){};
    const int32_t at = Nodes->LastIndexOf(lone);
    Nodes->Delete(at);
    for (size_t i = 0; i < moved.size(); ++i) {
      THtNode* c = moved[i].get();
      Nodes->Insert(at + int32_t(i), std::move(moved[i]));
      c->SetParent(this);
    }
  }
  Body = nullptr;
  if (Tag == u"body")
    Body = this;
  else if (THtNode* b = FindChild(u"body"))
    Body = dynamic_cast<TElement*>(b);
  else if (THtNode* hb = FindChild(u"html/body"))
    Body = dynamic_cast<TElement*>(hb);
  if (Body) {
    int32_t outside = 0;
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
      const WString& t = GetChild(i)->Tag;
      if (!t.empty() && t != u"!" && t != u"head" && t != u"style" && t != u"meta" && t != u"report-objects" &&
          t != u"script")
        ++outside;
    }
    if (outside > 1) Body = nullptr;
    else if (Tag.empty() && !FindChild(u"html")) SetTag(u"html");
  }
  if (!Body) {
    // A fragment is wrapped in html and a new body element.
    if (Tag.empty()) SetTag(u"html");
    {
      std::unique_ptr<TElement> body = CreateElement(u"body");
      TElement* b = body.get();
      Append(body.release());
      for (int32_t i = GetCount() - 2; i >= 0; --i) {
        const WString& t = GetChild(i)->Tag;
        if (t == u"head" || t == u"style" || t == u"script" || t == u"meta" || t == u"link") continue;
        b->InsertAfter(nullptr, GetChild(i));
      }
      Body = b;
      RenumberNodes();
    }
  }
  if (Tag.empty()) SetTag(u"html");
}

void THtDocument::SetInnerHTML(const WString& HTML) {
  Body = this;
  TElement::SetInnerHTML(HTML);
  NormalizeStructure();
}

void THtDocument::SetOuterHTML(const WString& HTML) {
  Body = this;
  ClearTransitions();
  TElement::SetOuterHTML(HTML);
  NormalizeStructure();
}

namespace {

// Style texts longer than this (in UTF-16 units) are not kept in the
// process cache: a cached text exists twice, once parsed in the cache and
// once copied into the document's sheet, and for a text this long (far
// above real sheets) that doubles a cost of hundreds of megabytes for the
// gain of a faster second load.
constexpr size_t kMaxCachedStyleText = 512 * 1024;

}  // namespace

// A style element's rules weigh by their selectors' specificity, as linked
// sheets do; order decides only between equal specificities.
void THtDocument::AddStyleText(WStringView Text) {
  if (!CacheStyleSheets || Text.size() > kMaxCachedStyleText) {
    StyleSheet->AddCSS(WString(Text), -1);
    return;
  }
  TCSSStyleSheet* sheet = HtStyleTextCache().Acquire(Text, [&Text] {
    auto parsed = std::make_unique<TCSSStyleSheet>();
    // The parse's store keeps the one copy of the text, which the cache
    // files the sheet under.
    TCSSTextStorePtr store = parsed->AddCSS(WString(Text), -1);
    const WStringView key = store ? WStringView(store->Source.Text()) : WStringView();
    // The cached sheet is only copied from (its rules, media sets, fonts,
    // keyframes and variables): the lookup maps that file its selectors
    // would sit unused beside the document's own.
    parsed->Maps = std::make_unique<TCSSStyleMaps>();
    parsed->BeforeMaps.reset();
    parsed->AfterMaps.reset();
    parsed->MarkerMaps.reset();
    return TSelfStyles::TParsed{std::move(parsed), std::move(store), key};
  });
  // Held until the document goes, so that the text stays cached while a
  // document uses it.
  CachedStyleTexts.push_back(sheet);
  // The rules the text imports go before its first one.
  const int32_t place = StyleSheet->OrderCounter + 1;
  StyleSheet->Merge(*sheet);
  // The cached sheet names its imports as written; the document fetches
  // them after parsing.
  for (const std::string& url : sheet->Imports) {
    StyleSheet->Imports.push_back(StyleSheet->BaseURL.empty() ? url : CombineURL(StyleSheet->BaseURL, url));
    StyleSheet->ImportPlaces.push_back(place);
  }
}

std::string CodePageCharsetName(int32_t CP) {
  if (CP == 0) CP = GetDefaultCodePage();
  if (CP == 0 || CP == int32_t(kCodePageUTF8)) return "utf-8";
  if (CP == 20866) return "koi8-r";
  if (CP == 21866) return "koi8-u";
  if (CP >= 28591 && CP <= 28605) return "iso-8859-" + std::to_string(CP - 28590);
  if (CP == 932) return "shift_jis";
  if (CP == 936) return "gbk";
  if (CP == 949) return "euc-kr";
  if (CP == 950) return "big5";
  return "windows-" + std::to_string(CP);
}

namespace {

// The charset the document's HTML declares: that of the encoding it is
// written in; none for the default.
std::string WrittenCharset(const THtDocument& Doc) {
  switch (Doc.Encoding) {
    case THtmlEncoding::heUTF8: return "utf-8";
    case THtmlEncoding::heUTF16: return "utf-16";
    case THtmlEncoding::heANSI: return CodePageCharsetName(Doc.CodePage);
    default: return {};
  }
}

// A declaration as written: an XML declaration names the encoding the text
// is written in, as a meta charset does.
std::string WithDeclaredEncoding(const std::string& Declaration, const std::string& Charset) {
  if (Charset.empty() || !Declaration.starts_with("<?") || !Declaration.ends_with("?>")) return Declaration;
  const std::string_view body = std::string_view(Declaration).substr(2, Declaration.size() - 4);
  size_t start = 0, end = 0;
  if (!FindXmlEncoding(body, start, end)) return Declaration;
  return Declaration.substr(0, 2 + start) + Charset + Declaration.substr(2 + end);
}

// Whether the document's HTML is wrapped in the document's own tag: only
// when it has a tag, more than one child and no html child of its own.
bool WritesOwnTag(THtDocument& Doc) {
  return !Doc.Tag.empty() && Doc.GetCount() >= 2 && !Doc.FindChild(u"html");
}

}  // namespace

WString THtDocument::GetOuterHTML() {
  if (NeedRestyle) UpdateStyles();
  TFastString out(65535);
  out.Charset = WrittenCharset(*this);
  for (const std::string& d : DocTypes) out.Add(Utf8ToWide(WithDeclaredEncoding(d, out.Charset)));
  const bool wrap = WritesOwnTag(*this);
  if (wrap) {
    out.AddChar(u'<').Add(Tag);
    if (Attributes && Attributes->Count() > 0) {
      out.AddChar(u' ');
      Attributes->WriteHTML(out);
    }
    out.AddChar(u'>');
  }
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (auto* h = AsHtmlNode(GetChild(i))) h->WriteHTML(out);
  if (wrap) out.Add("</").Add(Tag).AddChar(u'>');
  return out.AsText();
}

// A saved file always has its html element. A document that became html
// around a single child (a fragment wrapped in a new body, or an html
// element holding only its body) writes no tag of its own, so the saved
// text gets the html element back, with the document's attributes, after
// the declarations.
WString THtDocument::SaveText() {
  WString text = GetOuterHTML();
  if (FindChild(u"html")) return text;
  if (Tag != u"html") return u"<html>" + text + u"</html>";
  if (WritesOwnTag(*this)) return text;
  size_t declarations = 0;
  const std::string charset = WrittenCharset(*this);
  for (const std::string& d : DocTypes) declarations += Utf8ToWide(WithDeclaredEncoding(d, charset)).size();
  declarations = std::min(declarations, text.size());
  TFastString open;
  open.Add("<html");
  if (Attributes && Attributes->Count() > 0) Attributes->WriteHTML(open);  // each with its leading space
  open.AddChar(u'>');
  return text.substr(0, declarations) + open.AsText() + text.substr(declarations) + u"</html>";
}

namespace {

// Writes Bytes to FileName safely: into a new file beside it, which
// replaces FileName only when every byte is written, so that a failure
// (a full disk, a folder that takes no new file) leaves the old file as it
// was. A link is followed: the file it names is replaced, the link stays.
// The replaced file's permissions carry over.
void WriteBytes(const std::string& FileName, std::string_view Bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(FileName);
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  static std::atomic<uint32_t> counter{0};
  const uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string temp;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 64 && !f; ++attempt) {
    temp = target.string() + ".save-" + std::to_string((seed + counter++) % 1000000007u);
    f = std::fopen(temp.c_str(), "wbx");  // a new file only
    if (!f && errno != EEXIST) break;
  }
  if (!f) HtRaise<EHtException>("Cannot create file \"{}\"", FileName);
  bool ok = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
    ec.clear();
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    HtRaise<EHtException>("Cannot write file \"{}\"", FileName);
  }
}

// Puts back the document's encoding after a save.
struct TEncodingGuard {
  THtDocument& Doc;
  THtmlEncoding Encoding = Doc.Encoding;
  int32_t CodePage = Doc.CodePage;
  ~TEncodingGuard() {
    Doc.Encoding = Encoding;
    Doc.CodePage = CodePage;
  }
};

}  // namespace

void THtDocument::SaveToFile(const std::string& FileName, THtmlEncoding AEncoding) {
  switch (AEncoding) {
    case THtmlEncoding::heANSI: SaveToFileANSI(FileName, 0); break;
    case THtmlEncoding::heUTF16: SaveToFileUTF16(FileName); break;
    default: SaveToFileUTF8(FileName); break;
  }
}

void THtDocument::SaveToFileUTF8(const std::string& FileName) {
  TEncodingGuard guard{*this};
  Encoding = THtmlEncoding::heUTF8;
  WriteBytes(FileName, "\xEF\xBB\xBF" + WideToUtf8(SaveText()));
}

void THtDocument::SaveToFileUTF16(const std::string& FileName) {
  TEncodingGuard guard{*this};
  Encoding = THtmlEncoding::heUTF16;
  const WString text = u"\uFEFF" + SaveText();
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (WChar c : text) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  WriteBytes(FileName, bytes);
}

void THtDocument::SaveToFileANSI(const std::string& FileName, int32_t ACodePage) {
  TEncodingGuard guard{*this};
  Encoding = THtmlEncoding::heANSI;
  CodePage = ACodePage == 0 ? GetDefaultCodePage() : ACodePage;
  const WString text = SaveText();
  // The system code page of this platform is UTF-8.
  WriteBytes(FileName, CodePage == 0 ? WideToUtf8(text) : WideToCodePage(text, CodePage));
}

}  // namespace ht
