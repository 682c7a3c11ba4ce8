// The charset of bytes that name it only in an XML declaration, and of bytes
// that name none.
#include <gtest/gtest.h>

#include <string>

#include "base/htutils_codepage.h"
#include "base/htutils_strings.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_sniff.h"

using namespace ht;

namespace {

// Bytes widened one per unit, as text read without knowing its charset.
WString SniffWiden(std::string_view bytes) {
  WString w;
  for (char c : bytes) w += WChar(uint8_t(c));
  return w;
}

// The text of every text event, joined.
std::string SniffText(THtmlParser& p) {
  std::string out;
  for (int guard = 0; guard < 1000 && p.Next(); ++guard)
    if (p.EventKind == THtmlTokenKind::tkText) out += WideToUtf8(p.Text);
  return out;
}

// "Zażółć gęślą jaźń" in ISO-8859-2.
const std::string kSniffPolish = "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1";

}  // namespace

TEST(CharsetSniff, XmlDeclarationCodePage) {
  struct Case {
    const char* body;
    uint32_t cp;
  };
  const Case cases[] = {
      {"xml version=\"1.0\" encoding=\"iso-8859-2\"", 28592},
      {"xml version='1.0' encoding='windows-1251' standalone='yes'", 1251},
      {"xml version=\"1.0\" encoding = \"KOI8-R\"", 20866},
      {"xml\nencoding=\"shift_jis\"", 932},
      {"xml version=\"1.0\"", 0},                                // names no encoding
      {"xml version=\"1.0\" encoding=\"x-unknown\"", 0},         // one nobody reads
      {"xml version=\"1.0\" encoding=\"iso-8859-2", 0},          // unclosed
      {"xml-stylesheet href=\"a.xsl\" encoding=\"koi8-r\"", 0},  // another instruction
      {"XML version=\"1.0\" encoding=\"koi8-r\"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlDeclarationCodePage(std::string_view(c.body)), c.cp) << c.body;
    EXPECT_EQ(XmlDeclarationCodePage(WStringView(SniffWiden(c.body))), c.cp) << c.body;
  }
}

// The encoding of an XML declaration that opens the text re-decodes the
// rest, from bytes or from text read byte by byte, after a byte-order mark
// too; one anywhere else is no declaration of the document's charset.
TEST(CharsetSniff, XmlDeclarationNamesTheCharset) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>";
  const std::string page = "<html><body><p>" + kSniffPolish + "</p></body></html>";
  const std::string polish = "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144";
  for (const std::string& source : {decl + page, decl + "\n<!DOCTYPE html>" + page}) {
    for (int fromBytes = 0; fromBytes < 2; ++fromBytes) {
      SCOPED_TRACE(source + (fromBytes ? " (bytes)" : " (text)"));
      auto p = fromBytes ? THtmlParser::FromBytes(source) : std::make_unique<THtmlParser>(SniffWiden(source));
      EXPECT_NE(SniffText(*p).find(polish), std::string::npos);
      EXPECT_EQ(p->Encoding, THtmlEncoding::heANSI);
      EXPECT_EQ(p->CodePage, 28592u);
      EXPECT_TRUE(p->CharsetFound());
    }
  }
  // After a UTF-8 byte-order mark the text is UTF-8, whatever it declares.
  auto marked = THtmlParser::FromBytes("\xEF\xBB\xBF" + decl + "<p>\xC5\xBC</p>");
  EXPECT_EQ(SniffText(*marked), "\u017C");
  EXPECT_EQ(marked->Encoding, THtmlEncoding::heUTF8);
  // Not at the start, or as a later declaration than a meta one: no switch
  // (0xBF stays the inverted question mark of Windows-1252).
  for (const std::string& source : {"<p>x</p>" + decl + "<p>\xBF</p>", " " + decl + "<p>\xBF</p>",
                                    "<meta charset=windows-1252>" + decl + "<p>\xBF</p>"}) {
    auto p = THtmlParser::FromBytes(source);
    EXPECT_NE(SniffText(*p).find("\u00BF"), std::string::npos) << source;
    EXPECT_NE(p->CodePage, 28592u) << source;
  }
  // A meta charset after the XML declaration does not switch again.
  auto both = THtmlParser::FromBytes(decl + "<meta charset=windows-1251><p>\xBF</p>");
  EXPECT_EQ(SniffText(*both), "\u017C");
}

TEST(CharsetSniff, DeclaresCharset) {
  struct Case {
    const char* bytes;
    bool declared;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><p>\xBF", true},
      {"<?xml version=\"1.0\"?><p>\xBF", false},
      {"<html><head><meta charset=\"koi8-r\"></head>\xF0", true},
      {"<HTML><META CHARSET=windows-1251>\xF0", true},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\xF0", true},
      {"<meta http-equiv='Content-Type' content='text/html; charset=gb2312'/>\xF0", true},
      {"<meta name=\"viewport\" content=\"width=device-width\"><p>\xF0", false},
      {"<meta charset=\"x-made-up\"><p>\xF0", false},
      {"<metadata charset=koi8-r><p>\xF0", false},
      {"<p>charset=koi8-r \xF0</p>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DeclaresCharset(c.bytes), c.declared) << c.bytes;
}

// Meta tags left open in undeclared bytes: each tag's text ends at the next
// "<", so the bytes read stay about the input's size (each "<meta " read
// to the input's end was quadratic: 250 KB took seconds).
TEST(CharsetSniff, DeclaresCharsetReadsOpenMetaTagsOnce) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Declared;
  };
  std::string open, charsets;
  for (int i = 0; i < 25'000; ++i) open += "<meta \xF0\xE0 ";
  for (int i = 0; i < 25'000; ++i) charsets += "charset=";
  const Case cases[] = {
      {"open metas", open, false},
      {"open metas, then a declaration", open + "<meta charset=koi8-r>", true},
      {"an open declaration", "<meta charset=koi8-r\n<p>\xF0", true},
      {"charset= repeated", "<meta " + charsets + ">", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint64_t before = CharsetSniffSteps();
    EXPECT_EQ(DeclaresCharset(c.Bytes), c.Declared);
    EXPECT_LE(CharsetSniffSteps() - before, 4 * c.Bytes.size() + 64);
  }
}

// Undeclared pages of a sentence or two in legacy charsets: the detector's
// guess is kept when it is sure enough, and Latin-1 text stays
// Windows-1252.
TEST(CharsetSniff, GuessLegacyCodePage) {
  struct Case {
    const char* text;  // UTF-8
    int encodeIn;      // the code page the page is written in
    uint32_t guess;    // 0: read as Windows-1252
  };
  const Case cases[] = {
      {"Привет, мир!", 1251, 1251},
      {"Привет, мир! Это простой текст на русском языке.", 1251, 1251},
      {"Добрый день! Сегодня хорошая погода.", 1251, 1251},
      {"Привет, мир! Это простой текст на русском языке.", 20866, 20866},
      {"今日は良い天気です。私は東京に住んでいます。日本語のテキストです。", 932, 932},
      {"今日は良い天気です。私は東京に住んでいます。日本語のテキストです。", 20932, 20932},
      {"今日は良い天気です。私は東京に住んでいます。", 50220, 50220},
      {"今天天气很好。我住在北京，这是中文文本。", 54936, 54936},
      {"今天天氣很好。我住在台北，這是中文文本。", 950, 950},
      {"오늘 날씨가 좋습니다. 저는 서울에 살고 있습니다.", 949, 949},
      {"Dzień dobry, to jest polski tekst o pogodzie.", 28592, 28592},
      {"Dobrý den, toto je český text o počasí a přírodě.", 28592, 28592},
      {"Dobrý den, toto je český text o počasí a přírodě.", 1250, 28592},  // the same bytes
      {"Καλημέρα σας, σήμερα ο καιρός είναι πολύ καλός.", 1253, 28597},    // no byte where they differ
      {"שלום עולם, היום מזג האוויר טוב מאוד.", 1255, 1255},
      {"مرحبا بالعالم، الطقس جميل جدا اليوم.", 1256, 1256},
      // Latin-1 text, short and long, stays Windows-1252.
      {"café", 1252, 0},
      {"naïve", 1252, 0},
      {"jalapeño", 1252, 0},
      {"Straße", 1252, 0},
      {"Müller", 1252, 0},
      {"résumé", 1252, 0},
      {"Déjà vu, café crème.", 1252, 0},
      {"Ça va? Très bien, merci — à bientôt.", 1252, 0},
      {"L'été est chaud à Paris, n'est-ce pas?", 1252, 0},
      {"Grüße aus München, schöne Straße.", 1252, 0},
      {"Die Bücher über Äpfel und Öl.", 1252, 0},
      {"© 2024 Müller & Söhne GmbH – Alle Rechte vorbehalten.", 1252, 0},
      {"El pingüino comió piñas en Córdoba.", 1252, 0},
      {"«Bonjour» dit-il — 5 €", 1252, 0},
      // Nothing beyond ASCII: nothing to guess.
      {"Hello, world.", 1252, 0},
  };
  for (const Case& c : cases) {
    const std::string bytes = "<html><head><title>t</title></head><body><p>" +
                              WideToCodePage(Utf8ToWide(c.text), c.encodeIn) + "</p></body></html>";
    EXPECT_EQ(GuessLegacyCodePage(bytes), c.guess) << c.text << " in " << c.encodeIn;
    // A parser over the bytes reads the text right.
    auto p = THtmlParser::FromBytes(bytes);
    const std::string text = SniffText(*p);
    if (c.guess != 0 || c.encodeIn == 1252) {
      EXPECT_EQ(text, std::string("t") + c.text) << c.encodeIn;
    }
    EXPECT_EQ(p->Encoding, c.guess ? THtmlEncoding::heANSI : THtmlEncoding::heDefault) << c.text;
  }
}

// A declared charset is kept as it stands, even where the detector would
// guess another.
TEST(CharsetSniff, ADeclaredCharsetIsKept) {
  const std::string russian = WideToCodePage(Utf8ToWide("Привет, мир! Это простой текст на русском языке."), 1251);
  auto p = THtmlParser::FromBytes("<html><head><meta charset=koi8-r></head><body><p>" + russian + "</p>");
  SniffText(*p);
  EXPECT_EQ(p->CodePage, 20866u);
  auto q = THtmlParser::FromBytes("<?xml version=\"1.0\" encoding=\"iso-8859-5\"?><p>" + russian + "</p>");
  SniffText(*q);
  EXPECT_EQ(q->CodePage, 28595u);
}
