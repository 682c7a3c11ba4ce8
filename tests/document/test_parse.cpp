// Parsing into a document, its html/body structure, DOCTYPE handling and
// saving in the three encodings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/htutils_charset.h"
#include "base/htutils_codepage.h"
#include "document_test_util.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw_styles.h"

namespace ht {
namespace {

using doctest::NewDocument;

TEST(DocumentParse, SecondParseIsRefused) {
  auto doc = NewDocument();
  doc->Parse(u"<p>x</p>");
  try {
    doc->Parse(u"<p>y</p>");
    FAIL();
  } catch (const EHtException& e) {
    EXPECT_STREQ(e.what(), "THtDOcument.Parse should be called only once");
  }
  EXPECT_EQ(doc->Body->GetCount(), 1);
}

TEST(DocumentParse, Structure) {
  // A fragment: wrapped in html and a new body, in order.
  auto doc = NewDocument();
  doc->Parse(u"<p>one</p><p>two</p>");
  EXPECT_EQ(doc->Tag, u"html");
  ASSERT_NE(doc->Body, nullptr);
  ASSERT_NE(doc->Body, doc.get());
  EXPECT_EQ(doc->Body->Tag, u"body");
  ASSERT_EQ(doc->Body->GetCount(), 2);
  EXPECT_EQ(doc->Body->GetChild(0)->GetText(), u"one");
  EXPECT_EQ(doc->Body->GetChild(1)->GetText(), u"two");
  EXPECT_LT(static_cast<TElement*>(doc->Body)->OrderKey, static_cast<TElement*>(doc->Body->GetChild(1))->OrderKey);

  // A lone html element: the document takes its attributes and children.
  auto full = NewDocument();
  full->Parse(u"<html lang=en><head><title>T <b>1</b></title></head><body class=c><p>x</p></body></html>");
  EXPECT_EQ(full->Tag, u"html");
  EXPECT_EQ(full->GetAttribute(u"lang"), u"en");
  EXPECT_EQ(full->FindChild(u"html"), nullptr);
  ASSERT_NE(full->Body, nullptr);
  EXPECT_EQ(full->Body->Tag, u"body");
  EXPECT_EQ(full->Body->Parent, full.get());
  EXPECT_EQ(full->UsedClassNames, std::vector<WString>{u"c"});
}

TEST(DocumentParse, DocType) {
  struct {
    const char16_t* Text;
    THtQuirksMode Selector;
    bool Quirks;
    const char* DocType;
  } cases[] = {
      {u"<!-- c --><!DOCTYPE html>\n  <html><body>x</body></html>", THtQuirksMode::qmQuirks, false, "<!DOCTYPE html>"},
      {u"<!doctype html><p>x</p>", THtQuirksMode::qmAuto, true, "<!doctype html>"},
      {u"<p>x</p>", THtQuirksMode::qmAuto, true, nullptr},
      {u"<p>x</p>", THtQuirksMode::qmDocType, false, nullptr},
  };
  for (const auto& c : cases) {
    auto doc = NewDocument();
    doc->SetQuirksModeSelector(c.Selector);
    doc->Parse(c.Text);
    EXPECT_EQ(doc->QuirksMode, c.Quirks) << c.DocType;
    if (c.DocType) {
      ASSERT_EQ(doc->DocTypes.size(), 1u);
      EXPECT_EQ(doc->DocTypes[0], c.DocType);
    } else {
      EXPECT_TRUE(doc->DocTypes.empty());
    }
  }
  // An XML declaration before the DOCTYPE is no content: one html and one
  // body, standards mode, and the declaration is written back.
  auto xml = NewDocument();
  xml->Parse(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
             u"<html><head><title>t</title></head><body><p>x</p></body></html>");
  EXPECT_FALSE(xml->QuirksMode);
  EXPECT_EQ(xml->FindChild(u"html"), nullptr);
  ASSERT_NE(xml->Body, nullptr);
  EXPECT_EQ(xml->Body->Tag, u"body");
  EXPECT_EQ(xml->Body->Parent, xml.get());
  EXPECT_EQ(xml->Body->FindElement(u"body"), nullptr);
  EXPECT_EQ(xml->DocTypes, (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<!DOCTYPE html>"}));
  EXPECT_EQ(WideToUtf8(xml->GetOuterHTML()).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE html>", 0), 0u);
  // An XHTML doctype reads the rest in strict (case-keeping) mode.
  auto x = NewDocument();
  x->Parse(u"<!DOCTYPE XHTML><html><body><myTag>x</myTag></body></html>");
  EXPECT_NE(x->FindElement(u"myTag"), nullptr);
}

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(DocumentSave, EncodingsRoundTrip) {
  const auto dir = std::filesystem::temp_directory_path() / ("htdoc_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const WString source =
      u"<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>"
      u"<body><p>caf\u00E9 \u20AC</p></body></html>";
  auto doc = NewDocument();
  doc->Parse(source);
  const std::string path = (dir / "out.html").string();

  const THtmlEncoding parsed = doc->Encoding;
  doc->SaveToFile(path, THtmlEncoding::heUTF8);
  std::string bytes = ReadBytes(path);
  ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(bytes.find("charset=utf-8"), std::string::npos);
  EXPECT_EQ(doc->Encoding, parsed);  // restored after the save
  auto again = NewDocument();
  again->Parse(DecodeUTF8(bytes.substr(3)));
  EXPECT_EQ(again->Body->GetText(), u"caf\u00E9 \u20AC");

  doc->SaveToFile(path, THtmlEncoding::heUTF16);
  bytes = ReadBytes(path);
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.substr(2, 2), "\xFF\xFE");  // one mark only
  const WString utf16 = DecodeUTF16(bytes.substr(2), false);
  EXPECT_NE(utf16.find(u"charset=utf-16"), WString::npos);
  EXPECT_EQ(utf16.rfind(u"<html", 0), 0u);

  doc->SaveToFileANSI(path, 1252);
  bytes = ReadBytes(path);
  EXPECT_NE(bytes.find("charset=windows-1252"), std::string::npos);
  EXPECT_NE(bytes.find("caf\xE9"), std::string::npos);
  again = NewDocument();
  again->Parse(CodePageToWide(bytes, int(CharsetToCodePage(std::string_view("windows-1252")))));
  EXPECT_EQ(again->Body->GetText(), u"caf\u00E9 \u20AC");

  // The system code page names its real charset, never "windows-0".
  doc->SaveToFile(path, THtmlEncoding::heANSI);
  bytes = ReadBytes(path);
  EXPECT_EQ(bytes.find("windows-0"), std::string::npos);
  EXPECT_NE(bytes.find("charset=" + CodePageCharsetName(0)), std::string::npos);

  // The short form of the declaration names the encoding written too.
  auto shortForm = NewDocument();
  shortForm->Parse(u"<html><head><meta charset=\"windows-1252\"></head><body><p>caf\u00E9</p></body></html>");
  shortForm->SaveToFile(path, THtmlEncoding::heUTF8);
  bytes = ReadBytes(path);
  EXPECT_NE(bytes.find("charset=\"utf-8\""), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("windows-1252"), std::string::npos) << bytes;
  shortForm->SaveToFileANSI(path, 1252);
  EXPECT_NE(ReadBytes(path).find("charset=\"windows-1252\""), std::string::npos);

  // So does an XML declaration, which named the charset the text was read
  // in; the html element still follows the declaration whole.
  auto xhtml = NewDocument();
  xhtml->Parse(CodePageToWide("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><p>\xBF</p>", 1252));
  EXPECT_EQ(xhtml->Body->GetText(), u"\u017C");
  xhtml->SaveToFile(path, THtmlEncoding::heUTF8);
  EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><html><body><p>\xC5\xBC</p></body></html>");
  xhtml->SaveToFileANSI(path, 28592);
  EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><html><body><p>\xBF</p></body></html>");

  // A fragment document is wrapped in html when saved.
  auto frag = NewDocument();
  frag->SetTag(u"");
  frag->Append(frag->CreateTextNode(u"plain").release());
  frag->SaveToFile(path, THtmlEncoding::heUTF16);
  EXPECT_EQ(DecodeUTF16(ReadBytes(path).substr(2), false), u"<html>plain</html>");
  std::filesystem::remove_all(dir);
}

// A saved file keeps its html element, also when the document's own tag is
// html but its HTML is written without it (one child: the body).
TEST(DocumentSave, HtmlElementIsWrittenOnce) {
  const auto dir = std::filesystem::temp_directory_path() / ("htdoc_html_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.html").string();
  struct {
    const char16_t* Source;
    const char* Saved;
  } cases[] = {
      {u"<p>a</p><p>b</p>", "<html><body><p>a</p><p>b</p></body></html>"},
      {u"<!DOCTYPE html><html lang=en><body><p>x</p></body></html>",
       "<!DOCTYPE html><html lang=\"en\"><body><p>x</p></body></html>"},
      {u"<html><head><title>t</title></head><body><p>x</p></body></html>",
       "<html><head><title>t</title></head><body><p>x</p></body></html>"},
  };
  for (const auto& c : cases) {
    auto doc = NewDocument();
    doc->Parse(c.Source);
    doc->SaveToFile(path, THtmlEncoding::heUTF8);
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_EQ(bytes.substr(3), c.Saved);
    // Read back, the file gives the same structure.
    auto again = NewDocument();
    again->Parse(DecodeUTF8(bytes.substr(3)));
    EXPECT_EQ(again->Tag, u"html");
    ASSERT_NE(again->Body, nullptr);
    EXPECT_EQ(again->Body->GetInnerHTML(), doc->Body->GetInnerHTML());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(DocumentStyles, StyleTextIsParsedOncePerProcess) {
  const WString css = u"p.shared-rule { color: red } div { margin: 1px }";
  const size_t before = HtStyleTextCache().Count();
  auto a = doctest::NewDocument();
  auto b = doctest::NewDocument();
  const size_t base = a->StyleSheet->Sections.size();
  a->AddStyleText(css);
  b->AddStyleText(css);
  EXPECT_EQ(HtStyleTextCache().Count(), before + 1);
  EXPECT_EQ(a->StyleSheet->Sections.size(), base + 2);
  EXPECT_EQ(b->StyleSheet->Sections.size(), base + 2);
  // Without the cache the text goes straight into the sheet.
  auto c = doctest::NewDocument();
  c->CacheStyleSheets = false;
  c->AddStyleText(u"i { color: blue }");
  EXPECT_EQ(HtStyleTextCache().Count(), before + 1);
  EXPECT_EQ(c->StyleSheet->Sections.size(), base + 1);
  // A text far longer than any real sheet is parsed into the document's
  // sheet alone, so that it is not held twice.
  const WString huge = u"p.huge-rule { color: red } /*" + WString(600 * 1024, u'x') + u"*/ i { margin: 1px }";
  auto d = doctest::NewDocument();
  d->Parse(u"<style>" + huge + u"</style><p class=huge-rule id=p>a</p>");
  EXPECT_EQ(HtStyleTextCache().Count(), before + 1);
  EXPECT_EQ(d->StyleSheet->Sections.size(), base + 2);
  ASSERT_NE(d->StyleSheet->Maps->ClassMap, nullptr);
  EXPECT_NE(d->StyleSheet->Maps->ClassMap->ListFor(u"huge-rule", false), nullptr);
}

}  // namespace
}  // namespace ht
