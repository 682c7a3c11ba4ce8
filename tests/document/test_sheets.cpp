// What a parsed tree hands its document: style elements, linked and
// imported sheets fetched through the URL callbacks (files only for
// documents read from the local file system), scripts, attribute texts;
// and the process-wide caches of parsed style texts, which let go of what
// no document uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "css/htmlcss_defaults.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_types.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_global.h"
#include "document_test_util.h"
#include "markup/htmlpars_attributes.h"
#include "render/htmldraw_styles.h"

namespace ht {
namespace {

using doctest::ById;
using doctest::NewDocument;

using DocumentSheets = doctest::StyledDocumentTest;

uint32_t ColourOf(THtDocument& Doc, const char16_t* Id) {
  TElement* e = ById(Doc, Id);
  return e && e->Style ? e->Style->GetColor() : 0;
}

constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF008000;

// A document whose URLs come from a small table of texts.
std::unique_ptr<THtDocument> HostedDocument(std::vector<std::pair<std::string, WString>> Texts,
                                            std::vector<std::string>* Asked = nullptr) {
  auto doc = NewDocument();
  doc->OnGetURL = [Texts, Asked](THtDocument*, const std::string& URL, WString& Text, TElement*) {
    if (Asked) Asked->push_back(URL);
    for (const auto& [url, text] : Texts)
      if (url == URL) Text = text;
    return !Text.empty();
  };
  return doc;
}

TEST_F(DocumentSheets, StyleElementsFeedTheDocumentSheet) {
  struct Case {
    const char16_t* Style;
    uint32_t Colour;
  } cases[] = {
      {u"<style>p{color:red}</style>", kRed},
      {u"<style type='TEXT/CSS'>p{color:red}</style>", kRed},
      {u"<style type='text/less'>p{color:red}</style>", kBlack},
      {u"<style>\n<!-- p{color:red} -->\n</style>", kRed},
      {u"<style><![CDATA[p{color:red}]]></style>", kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    auto doc = NewDocument();
    doc->Parse(u"<html><head>" + WString(c.Style) + u"</head><body><p id=p>x</p></body></html>");
    EXPECT_EQ(ColourOf(*doc, u"p"), c.Colour);
  }
}

TEST_F(DocumentSheets, SpecificityWinsAcrossStyleElements) {
  // An id rule in an earlier style element beats a class rule in a later one;
  // order decides only between equal specificities.
  auto doc = NewDocument();
  doc->Parse(u"<html><head><style>#p{color:green} .d{color:green}</style><style>.c{color:red} p{color:red}</style>"
             u"</head><body><p id=p class=c>x</p><p id=q class=d>y</p></body></html>");
  EXPECT_EQ(ColourOf(*doc, u"p"), kGreen);
  EXPECT_EQ(ColourOf(*doc, u"q"), kGreen);
}

TEST_F(DocumentSheets, LinkedSheetsByRelationAndMedium) {
  struct Case {
    const char16_t* Link;
    uint32_t Colour;
  } cases[] = {
      {u"<link rel=stylesheet href=a.css>", kRed},
      {u"<link type=text/css href=a.css>", kRed},
      {u"<link rel=icon href=a.css>", kBlack},
      {u"<link rel='alternate stylesheet' type=text/css href=a.css>", kBlack},
      {u"<link rel=stylesheet href=a.css media=print>", kBlack},
      {u"<link rel=stylesheet href=a.css media=screen>", kRed},
      {u"<link rel=stylesheet href=a.css media=ALL>", kRed},
      {u"<link rel=stylesheet href=a.css media=speech>", kRed},  // not a medium we know
      {u"<link rel=stylesheet href=missing.css>", kBlack},
      {u"<link rel=stylesheet>", kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Link));
    auto doc = HostedDocument({{"a.css", u"p{color:red}"}});
    doc->Parse(u"<html><head>" + WString(c.Link) + u"</head><body><p id=p>x</p></body></html>");
    EXPECT_EQ(ColourOf(*doc, u"p"), c.Colour);
  }
}

TEST_F(DocumentSheets, ImportsAreFetchedOnceEachAfterParsing) {
  std::vector<std::string> asked;
  auto doc = HostedDocument({{"a.css", u"@import 'b.css'; p{color:red}"},
                             {"b.css", u"@import 'a.css'; em{color:green}"}},
                            &asked);
  doc->Parse(u"<style>@import url(a.css);</style><p id=p>x<em id=e>y</em></p>");
  EXPECT_EQ(ColourOf(*doc, u"p"), kRed);
  EXPECT_EQ(ColourOf(*doc, u"e"), kGreen);
  // The cycle back to a.css is not followed again.
  EXPECT_EQ(asked, (std::vector<std::string>{"a.css", "b.css"}));
}

// Imported rules go before the rules of the sheet that imports them, in the
// order of the imports, an import's own imports first: at equal
// specificity the importing sheet wins. Each sheet sets its own colour
// (c.css 1, b.css 2, d.css 3, the importer 4, the style elements around it
// 5 and 6); each class is set by two of them, and the later one must win.
TEST_F(DocumentSheets, ImportedRulesComeBeforeTheImportingSheet) {
  const std::vector<std::pair<std::string, WString>> texts = {
      {"a.css", u"@import 'b.css'; @import 'd.css'; .da,.as{color:#000004}"},
      {"b.css", u"@import 'c.css'; .cb,.bd,.sb{color:#000002}"},
      {"c.css", u".cb,.cd{color:#000001}"},
      {"d.css", u".bd,.cd,.da{color:#000003}"},
  };
  const WString body = u"<p id=cb class=cb>x</p><p id=bd class=bd>x</p><p id=cd class=cd>x</p>"
                       u"<p id=da class=da>x</p><p id=sb class=sb>x</p><p id=as class=as>x</p>";
  const struct {
    const char16_t* Expected;
    uint32_t Colour;
  } expected[] = {{u"cb", 2}, {u"bd", 3}, {u"cd", 3}, {u"da", 4}, {u"sb", 2}, {u"as", 6}};
  const struct {
    const char16_t* Importer;
    bool Cached;
  } cases[] = {
      {u"<link rel=stylesheet href=a.css>", true},
      {u"<style>@import 'a.css';</style>", true},
      {u"<style>@import 'b.css'; @import 'd.css'; .da,.as{color:#000004}</style>", true},
      {u"<style>@import 'b.css'; @import 'd.css'; .da,.as{color:#000004}</style>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Importer));
    auto doc = NewDocument();
    // From a folder, so that every import resolves to a name in it.
    doc->BasePath = u"/site/";
    doc->OnGetURL = [&texts](THtDocument*, const std::string& URL, WString& Text, TElement*) {
      for (const auto& [name, text] : texts)
        if (URL == name || URL == "/site/" + name) Text = text;
      return !Text.empty();
    };
    doc->CacheStyleSheets = c.Cached;
    doc->Parse(u"<html><head><style>.sb{color:#000005}</style>" + WString(c.Importer) +
               u"<style>.as{color:#000006}</style></head><body>" + body + u"</body></html>");
    for (const auto& e : expected) EXPECT_EQ(ColourOf(*doc, e.Expected), kBlack | e.Colour) << WideToUtf8(e.Expected);
  }

  // A very large imported sheet, whose rules wait as text until an element
  // names them, goes before its importer too.
  WString big;
  while (big.size() < (size_t(1) << 20)) big += u".x{color:#000001}\n";
  auto doc = HostedDocument({{"big.css", big}});
  doc->Parse(u"<style>@import 'big.css'; .x{color:#000002}</style><p id=p class=x>x</p>");
  EXPECT_EQ(ColourOf(*doc, u"p"), kBlack | 2);
}

// Local files are read only for a document that came from the local file
// system; any other document gets files only from the host's callbacks.
TEST_F(DocumentSheets, LocalFilesOnlyForLocalDocuments) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_sheets_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "local.css") << "p{color:red}";
  const std::string absolute = (dir / "local.css").string();
  struct Case {
    WString BasePath;
    std::string Href;
    uint32_t Colour;
  } cases[] = {
      {Utf8ToWide(dir.string()), "local.css", kRed},       // relative to a local document's folder
      {Utf8ToWide(dir.string()), absolute, kRed},           // a local document may name local files
      {u"", "local.css", kBlack},                           // text from the host: no base, no files
      {u"", absolute, kBlack},
      {u"http://example.com/site/", absolute, kBlack},      // a remote document
      {u"http://example.com/site/", "file://" + absolute, kBlack},
      {u"//server/share/", absolute, kBlack},               // a network folder is not local
      {Utf8ToWide(dir.string()), "//server/share/x.css", kBlack},
      // A query or fragment names no part of the file; a file URL its path.
      {Utf8ToWide(dir.string()), "local.css?v=3", kRed},
      {Utf8ToWide(dir.string()), "local.css#top", kRed},
      {Utf8ToWide(dir.string()), "file://" + absolute + "?v=1", kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.BasePath) + " " + c.Href);
    auto doc = NewDocument();
    doc->BasePath = c.BasePath;
    doc->Parse(u"<link rel=stylesheet href='" + Utf8ToWide(c.Href) + u"'><p id=p>x</p>");
    EXPECT_EQ(ColourOf(*doc, u"p"), c.Colour);
  }
  // The host's process-wide callback may still supply a remote document's files.
  GetHtGlobal().SetOnGetURL([](THtDocument*, const std::string&, WString& Text, TElement*) {
    Text = u"p{color:green}";
    return true;
  });
  auto doc = NewDocument();
  doc->BasePath = u"http://example.com/";
  doc->Parse(u"<link rel=stylesheet href='" + Utf8ToWide(absolute) + u"'><p id=p>x</p>");
  GetHtGlobal().SetOnGetURL(nullptr);
  EXPECT_EQ(ColourOf(*doc, u"p"), kGreen);
  std::filesystem::remove_all(dir);
}

// A linked sheet of a local document resolves its imports beside itself:
// a page's theme in a subfolder imports its base sheet from that subfolder,
// whether the document's folder is given with or without its final
// delimiter. A web page's base is its address, whose folder part counts.
TEST_F(DocumentSheets, ImportsOfALocalLinkedSheetResolveBesideTheSheet) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_sheets_linked_import";
  std::filesystem::create_directories(dir / "docs" / "_static");
  std::ofstream(dir / "docs" / "_static" / "theme.css") << "@import url(\"basic.css\"); em{color:green}";
  std::ofstream(dir / "docs" / "_static" / "basic.css") << "p{color:red}";
  for (const std::string& base : {(dir / "docs").string(), (dir / "docs").string() + "/"}) {
    SCOPED_TRACE(base);
    auto doc = NewDocument();
    doc->BasePath = Utf8ToWide(base);
    doc->Parse(u"<link rel=stylesheet href='_static/theme.css'><p id=p>x <em id=e>y</em></p>");
    EXPECT_EQ(ColourOf(*doc, u"e"), kGreen);
    EXPECT_EQ(ColourOf(*doc, u"p"), kRed);
    EXPECT_EQ(doc->StyleSheet->BaseURL, (dir / "docs" / "_static" / "theme.css").string());
  }
  std::filesystem::remove_all(dir);
  std::vector<std::string> asked;
  auto web = HostedDocument({{"_static/theme.css", u"@import 'basic.css';"},
                             {"http://example.com/docs/_static/basic.css", u"p{color:red}"}},
                            &asked);
  web->BasePath = u"http://example.com/docs/index.html";
  web->Parse(u"<link rel=stylesheet href='_static/theme.css'><p id=p>x</p>");
  EXPECT_EQ(ColourOf(*web, u"p"), kRed);
}

// An import is keyed by the resource it reads: every spelling of one local
// file (a query, a fragment, "./", "sub/..", a file URL) reads and parses
// it once, and a document reads at most its budget of imported text.
TEST_F(DocumentSheets, ImportsReadEachResourceOnceWithinABudget) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_sheets_import_test";
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "big.css") << "p{color:red} em{color:red} b{color:red} i{color:red}";
  const std::string absolute = (dir / "big.css").string();
  // Host: a callback that reads the files as a viewer does, through the
  // process-wide resolver, and counts the texts it was asked for.
  size_t asked = 0;
  auto sectionsFor = [&](const WString& Imports, bool Host) {
    auto doc = NewDocument();
    doc->BasePath = Utf8ToWide(dir.string());
    if (Host)
      doc->OnGetURL = [&asked](THtDocument* Sender, const std::string& URL, WString& Text, TElement* Element) {
        ++asked;
        Text = GetHtGlobal().GetURLContent(Sender, URL, Element);
        return !Text.empty();
      };
    doc->Parse(u"<style>" + Imports + u"</style><p id=p>x</p>");
    EXPECT_EQ(ColourOf(*doc, u"p"), kRed);
    return doc->StyleSheet->Sections.size();
  };
  const size_t once = sectionsFor(u"@import 'big.css';", false);
  WString imports;
  for (int i = 0; i < 256; ++i) imports += u"@import 'big.css?" + Utf8ToWide(std::to_string(i)) + u"';";
  imports += u"@import './big.css'; @import 'sub/../big.css'; @import 'big.css#x'; @import 'file://" +
             Utf8ToWide(absolute) + u"';";
  EXPECT_EQ(sectionsFor(imports, false), once);
  EXPECT_EQ(sectionsFor(imports, true), once);
  EXPECT_EQ(asked, 1u);

  // A local file larger than the budget is not even read.
  {
    std::ofstream out(dir / "huge.css");
    out << "/*" << std::string(size_t(8) << 20, 'x') << "*/ p{color:red}";
  }
  auto doc = NewDocument();
  doc->BasePath = Utf8ToWide(dir.string());
  doc->Parse(u"<style>@import 'huge.css';</style><p id=p>x</p>");
  EXPECT_EQ(ColourOf(*doc, u"p"), kBlack);
  std::filesystem::remove_all(dir);

  // A host's texts, each new to the document, stop at the budget: 256
  // texts of 200 KB would be 51 MB.
  size_t handed = 0;
  doc = NewDocument();
  doc->OnGetURL = [&handed](THtDocument*, const std::string&, WString& Text, TElement*) {
    Text = u"/*" + WString(200'000, u'x') + u"*/ p{color:red}";
    handed += Text.size();
    return true;
  };
  doc->Parse(u"<style>" + imports + u"</style><p id=p>x</p>");
  EXPECT_EQ(ColourOf(*doc, u"p"), kRed);
  EXPECT_LE(handed, size_t(9) << 20);
}

// Linked sheets are keyed by the resource they read and share the
// imports' budget: one local sheet linked under 300 query strings is read
// and parsed once, and ever new sheets of a host stop at the budget.
TEST_F(DocumentSheets, LinkedSheetsReadEachResourceOnceWithinTheImportBudget) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_sheets_link_budget";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "big.css") << "p{color:red} em{color:red} b{color:red} i{color:red}";
  std::ofstream(dir / "other.css") << "em{color:green}";
  WString links;
  for (int i = 0; i < 300; ++i) links += u"<link rel=stylesheet href='big.css?" + Utf8ToWide(std::to_string(i)) + u"'>";
  size_t asked = 0;
  auto sectionsFor = [&](const WString& Head) {
    auto doc = NewDocument();
    doc->BasePath = Utf8ToWide(dir.string());
    doc->OnGetURL = [&asked](THtDocument* Sender, const std::string& URL, WString& Text, TElement* Element) {
      ++asked;
      Text = GetHtGlobal().GetURLContent(Sender, URL, Element);
      return !Text.empty();
    };
    doc->Parse(Head + u"<p id=p>x <em id=e>y</em></p>");
    EXPECT_EQ(ColourOf(*doc, u"p"), kRed);
    return doc->StyleSheet->Sections.size();
  };
  const size_t once = sectionsFor(u"<link rel=stylesheet href=big.css>");
  asked = 0;
  EXPECT_EQ(sectionsFor(links + u"<link rel=stylesheet href='./big.css'><style>@import 'big.css?x';</style>"), once);
  EXPECT_EQ(asked, 1u);
  // Another resource is still read beside it.
  {
    auto doc = NewDocument();
    doc->BasePath = Utf8ToWide(dir.string());
    doc->Parse(links + u"<link rel=stylesheet href=other.css><p id=p>x <em id=e>y</em></p>");
    EXPECT_EQ(ColourOf(*doc, u"p"), kRed);
    EXPECT_EQ(ColourOf(*doc, u"e"), kGreen);
  }
  std::filesystem::remove_all(dir);

  // A host's texts, each new to the document, linked or imported, stop at
  // one budget: 300 texts of 200 KB would be 60 MB.
  size_t handed = 0;
  auto doc = NewDocument();
  doc->OnGetURL = [&handed](THtDocument*, const std::string&, WString& Text, TElement*) {
    Text = u"/*" + WString(200'000, u'x') + u"*/ p{color:red}";
    handed += Text.size();
    return true;
  };
  doc->Parse(links + u"<style>@import 'more.css';</style><p id=p>x</p>");
  EXPECT_EQ(ColourOf(*doc, u"p"), kRed);
  EXPECT_LE(handed, size_t(9) << 20);
}

// A font collection that records the web fonts handed to it.
class TRecordingFonts : public THtFontCollection {
 public:
  TRecordingFonts() : THtFontCollection(THtCanvasClass::Base(), 0) {}
  std::vector<std::pair<WString, std::string>> Added;  // name, bytes
  void AddFontStream(WStringView Name, TStream& Stream) override {
    std::string bytes(size_t(Stream.GetSize()), '\0');
    Stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    Added.emplace_back(WString(Name), std::move(bytes));
  }
};

// Hands out "font bytes of NAME" for every name.
class TFontSource : public THtVirtualImageSource {
 public:
  bool LoadImage(const std::string& Name, std::string& Bytes, int32_t) override {
    Bytes = "font bytes of " + Name;
    return true;
  }
};

TEST_F(DocumentSheets, FontFacesAreLoadedUnderTheNamesFamiliesResolveTo) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_fontface_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "face.ttf", std::ios::binary) << "ttf data";
  GetHtGlobal().RegisterImageSource("fontsrc", std::make_unique<TFontSource>());
  struct Case {
    const char* Name;
    WString BasePath;
    std::string Source;
    bool Hook;                // the document-format hook is installed
    bool GeneratedName;       // the face is registered under "F" and 32 hex digits, else its family
    std::string Bytes;        // what the collection received (empty: nothing)
  } cases[] = {
      {"a file beside a local document", Utf8ToWide(dir.string()), "face.ttf", false, false, "ttf data"},
      {"a file URL with a query", Utf8ToWide(dir.string()), "file://" + (dir / "face.ttf").string() + "?v=2", false,
       false, "ttf data"},
      {"no files for text from the host", u"", "face.ttf", false, false, ""},
      {"no files for a remote document", u"http://example.com/", (dir / "face.ttf").string(), false, false, ""},
      {"a named source", u"", "fontsrc/serif", false, false, "font bytes of serif"},
      {"a named source under the hook", u"", "fontsrc/serif", true, true, "font bytes of serif"},
      {"a data URL under the hook", u"", "data:font/ttf;base64,AAEAAA==", true, true, std::string("\0\1\0\0", 4)},
      {"no data URL without the hook", u"", "data:font/ttf;base64,AAEAAA==", false, false, ""},
      {"a missing file under the hook", Utf8ToWide(dir.string()), "gone.ttf", true, false, ""},
      {"a device is no font file", Utf8ToWide(dir.string()), "/dev/null", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Hook) HtSetDocumentFormatQualifier(std::make_shared<IHtDocumentFormatQualifier>());
    TRecordingFonts fonts;
    auto doc = NewDocument();
    doc->FontCollection = &fonts;
    doc->BasePath = c.BasePath;
    doc->Parse(u"<style>@font-face{font-family:'My Face';src:url('" + Utf8ToWide(c.Source) +
               u"')}</style><p>x</p>");
    HtSetDocumentFormatQualifier(nullptr);
    const WString name = doc->ResolveFontFamily(u"mY fAcE");
    if (c.GeneratedName) {
      // A font keeps 31 characters of its family name: the name fits.
      EXPECT_EQ(name.size(), 31u);
      EXPECT_EQ(name[0], u'F');
      EXPECT_EQ(name.find_first_not_of(u"0123456789ABCDEF", 1), WString::npos) << WideToUtf8(name);
    } else {
      EXPECT_EQ(name, u"my face");
    }
    // A family no rule declares stays as it is.
    EXPECT_EQ(doc->ResolveFontFamily(u"Liberation Sans"), u"Liberation Sans");
    if (c.Bytes.empty()) {
      EXPECT_TRUE(fonts.Added.empty());
    } else {
      ASSERT_EQ(fonts.Added.size(), 1u);
      EXPECT_EQ(fonts.Added[0].first, name);
      EXPECT_EQ(fonts.Added[0].second, c.Bytes);
    }
    doc.reset();
  }
  // Without any rule every family stays as it is.
  auto plain = NewDocument();
  plain->Parse(u"<p>x</p>");
  EXPECT_EQ(plain->ResolveFontFamily(u"My Face"), u"My Face");
  std::filesystem::remove_all(dir);
}

class TRecordingAdapter : public THtScriptAdapter {
 public:
  std::vector<std::pair<WString, WString>> Scripts;
  void AddScript(const WString& Text, const WString& Kind) override { Scripts.emplace_back(Text, Kind); }
};

TEST_F(DocumentSheets, ScriptTextsGoToTheAdapterUnrun) {
  TRecordingAdapter adapter;
  auto doc = HostedDocument({{"s.js", u"fetched()"}});
  doc->ScriptAdapter = &adapter;
  doc->Parse(u"<script type=text/x>inline()</script><p>x</p><script src=s.js></script>"
             u"<script src=missing.js></script><script src=s.js />");
  const std::vector<std::pair<WString, WString>> expected{
      {u"inline()", u"text/x"}, {u"fetched()", u""}, {u"fetched()", u""}};
  EXPECT_EQ(adapter.Scripts, expected);
}

TEST_F(DocumentSheets, AttributeTextsAndTheBodyLinkColour) {
  auto doc = NewDocument();
  doc->AddStyleText(u".x{color:red} .y{color:green}");
  doc->Parse(u"<body link='#00ff00'><p id=p class=x bgcolor=blue>x<a id=a href=h>l</a></p></body>");
  EXPECT_EQ(ColourOf(*doc, u"a"), 0xFF00FF00u);
  TElement* p = ById(*doc, u"p");
  EXPECT_EQ(p->PresentationalStyle().empty(), false);
  p->SetAttributesFromText(u"class=\"y\" id=\"p\" title='t'");
  doc->UpdateStyles();
  EXPECT_EQ(p->Style->GetColor(), kGreen);
  EXPECT_EQ(p->GetAttribute(u"title"), u"t");
  EXPECT_TRUE(p->PresentationalStyle().empty());  // bgcolor went with the old attributes
  p->SetAttributesFromText(u"");
  EXPECT_EQ(p->Attributes ? p->Attributes->Count() : 0, 0);
}

// The caches share one parse per text while anyone uses it and let go of a
// text once no element or document does.
TEST_F(DocumentSheets, CachedStyleTextsAreReleasedWhenUnused) {
  TSelfStyles& attrs = HtStyleAttrCache();
  TSelfStyles& texts = HtStyleTextCache();
  const size_t attrsBefore = attrs.Count(), textsBefore = texts.Count();
  const WString page = u"<style>p.cached-one{color:red}</style><p id=p style='color:#010203'>a</p>"
                       u"<p id=q style='color:#010203'>b</p>";
  auto a = NewDocument();
  a->Parse(page);
  auto b = NewDocument();
  b->Parse(page);
  EXPECT_EQ(attrs.Count(), attrsBefore + 1);
  EXPECT_EQ(texts.Count(), textsBefore + 1);
  TCSSStyleSheet* shared = ById(*a, u"p")->GetInlineSheet();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ById(*b, u"q")->GetInlineSheet(), shared);
  EXPECT_EQ(shared->ShareCount, 4);
  EXPECT_EQ(ById(*a, u"p")->Style->GetColor(), 0xFF010203u);

  // A new style attribute trades the shared sheet for another.
  ById(*a, u"p")->SetStyleAttr(u"color:#040506");
  a->UpdateStyles();
  EXPECT_EQ(shared->ShareCount, 3);
  EXPECT_EQ(attrs.Count(), attrsBefore + 2);
  // An inline edit makes the element's sheet its own; the shared one is let
  // go once the element's old values have been compared.
  ById(*a, u"q")->AddInlineStyle("margin:1px", false, 0);
  EXPECT_EQ(shared->ShareCount, 3);
  a->UpdateStyles();
  EXPECT_EQ(shared->ShareCount, 2);
  EXPECT_EQ(ById(*a, u"q")->GetInlineSheet()->ShareCount, 0);

  a.reset();
  EXPECT_EQ(attrs.Count(), attrsBefore + 1);
  EXPECT_EQ(texts.Count(), textsBefore + 1);
  b.reset();
  EXPECT_EQ(attrs.Count(), attrsBefore);
  EXPECT_EQ(texts.Count(), textsBefore);

  // Without the document's cache switch nothing is shared.
  auto c = NewDocument();
  c->CacheStyleSheets = false;
  c->Parse(page);
  EXPECT_EQ(attrs.Count(), attrsBefore);
  EXPECT_EQ(texts.Count(), textsBefore);
  EXPECT_EQ(ById(*c, u"p")->GetInlineSheet()->ShareCount, 0);
}

// Presentational attributes alone (dir, color) share one parse per text as
// style attributes do, instead of a sheet each: 100,000 spans of dir=rtl
// took 2 KB each. An inline edit still makes the element's sheet its own.
TEST_F(DocumentSheets, PresentationalStylesAreSharedLikeStyleAttributes) {
  TSelfStyles& attrs = HtStyleAttrCache();
  const size_t before = attrs.Count();
  auto doc = NewDocument();
  WString page;
  for (int i = 0; i < 50; ++i) page += u"<p><span dir=rtl id=r" + Utf8ToWide(std::to_string(i)) + u">x</span>"
                                       u"<span color=red>y</span></p>";
  page += u"<p><span id=both dir=rtl style='color:green'>z</span></p>";
  doc->Parse(page);
  EXPECT_EQ(attrs.Count(), before + 2);
  TCSSStyleSheet* shared = ById(*doc, u"r0")->GetInlineSheet();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ById(*doc, u"r49")->GetInlineSheet(), shared);
  EXPECT_EQ(shared->ShareCount, 50);
  EXPECT_EQ(ById(*doc, u"r7")->Style->Direction, TCSSDirection::cdRTL);
  // Presentational declarations and a style attribute: the attribute wins.
  EXPECT_EQ(ById(*doc, u"both")->Style->Direction, TCSSDirection::cdRTL);
  EXPECT_EQ(ColourOf(*doc, u"both"), kGreen);
  ById(*doc, u"r3")->AddInlineStyle("margin:1px", false, 0);
  doc->UpdateStyles();
  EXPECT_EQ(ById(*doc, u"r3")->GetInlineSheet()->ShareCount, 0);
  EXPECT_EQ(ById(*doc, u"r3")->Style->Direction, TCSSDirection::cdRTL);
  EXPECT_EQ(shared->ShareCount, 49);
  doc.reset();
  EXPECT_EQ(attrs.Count(), before);
}

// A cache files each sheet under the text its parse keeps, not under the
// caller's: the caller's text may change or go at once. A parse that keeps
// no text (white space only) or hands back a key that is not the text is
// filed under a copy instead. Each case: the text, and what the parse
// hands back as its key.
TEST(StyleTextCache, FilesEachTextUnderTheCopyItsParseKeeps) {
  enum TKey { kStore, kOther, kCallers };
  struct Case {
    const char16_t* Text;
    TKey Key;
  } cases[] = {
      {u"p{color:red}", kStore},  // the whole text its store keeps
      {u"  \n ", kStore},         // nothing kept: no store
      {u"i{color:blue}", kOther},  // a key other than the text
      {u"b{color:red}", kCallers},  // the text, but the caller's
  };
  TSelfStyles cache;
  int parses = 0;
  const auto parse = [&parses](WStringView Text, TKey Key) {
    return [&parses, Text, Key] {
      ++parses;
      auto sheet = std::make_unique<TCSSStyleSheet>();
      TCSSTextStorePtr store = sheet->AddCSS(WString(Text), -1);
      WStringView key = Key == kCallers ? Text : Key == kOther ? WStringView(u"i{color") : WStringView();
      if (Key == kStore && store) key = store->Source.Text();
      return TSelfStyles::TParsed{std::move(sheet), std::move(store), key};
    };
  };
  std::vector<TCSSStyleSheet*> sheets;
  for (const Case& c : cases) {
    WString text = c.Text;
    sheets.push_back(cache.Acquire(text, parse(text, c.Key)));
    // The caller's text changes and goes.
    text.assign(text.size(), u'x');
  }
  EXPECT_EQ(cache.Count(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(WideToUtf8(cases[i].Text));
    const WString again = cases[i].Text;
    EXPECT_EQ(cache.TryGetSheet(again), sheets[i]);
    EXPECT_EQ(cache.Acquire(again, parse(again, cases[i].Key)), sheets[i]);
    EXPECT_EQ(sheets[i]->ShareCount, 2);
  }
  EXPECT_EQ(parses, int(std::size(cases)));
  for (TCSSStyleSheet* sheet : sheets) {
    cache.Release(sheet);
    EXPECT_TRUE(cache.Holds(sheet));
    cache.Release(sheet);
  }
  EXPECT_EQ(cache.Count(), 0u);
}

// A style element's text reaches the document read in place when the
// parser left it as one text, and joined from its children otherwise
// (children made by program, collected when attributes are set).
TEST_F(DocumentSheets, StyleElementTextsAreCollectedWhole) {
  auto doc = NewDocument();
  doc->Parse(u"<style>\n<!-- #a{color:#ff0000} -->\n</style><p id=a>a</p>");
  EXPECT_EQ(ColourOf(*doc, u"a"), kRed);
  TElement* style = static_cast<TElement*>(doc->Body->AddChild(doc->GetNodeClass(u"style", nullptr)));
  style->SetTag(u"style");
  for (const char16_t* part : {u"#b{color:", u"#008000} #c{color:#ff0000}"}) {
    THtNode* text = style->AddChild(style->GetNodeClass(u"", nullptr));
    text->SetContent(part);
  }
  const size_t before = doc->StyleSheet->Sections.size();
  style->SetAttributesFromText(u"type=\"text/css\"");
  ASSERT_EQ(doc->StyleSheet->Sections.size(), before + 2);
  // The declaration the two children make together.
  const std::string joined = WideToUtf8(doc->StyleSheet->Sections[before]->GetAsText());
  EXPECT_NE(joined.find("008000"), std::string::npos) << joined;
  EXPECT_NE(WideToUtf8(doc->StyleSheet->Sections[before + 1]->GetAsText()).find("ff0000"), std::string::npos);
}

}  // namespace
}  // namespace ht
