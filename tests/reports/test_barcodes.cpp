// Bar codes and QR codes: patterns of the symbologies, their SVG pictures,
// and pictures rasterised and read back by a scanner (zbarimg), where the
// tools are installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/htutils_base.h"
#include "reports/htbarcode.h"
#include "reports/htqrcode.h"

namespace ht {
namespace {

using enum TBarcodeKind;

// The pattern as modules: "|" full bar, "!" short bar, "." space.
std::string Modules(std::string_view Pattern) {
  TBarCode code;
  std::string r;
  for (char c : Pattern) {
    int32_t w = 0, kind = 0;
    code.GetModuleWidth(c, w, kind);
    r.append(size_t(w), kind == 0 ? '.' : kind == 1 ? '|' : '!');
  }
  return r;
}

std::string Pattern(TBarcodeKind Kind, std::string_view Text) {
  TBarCode code;
  return code.MakeData(Kind, Utf8ToWide(Text));
}

// EAN/UPC digits as modules: L (odd), G (even) and R.
const char* const kL[] = {"...||.|", "..||..|", "..|..||", ".||||.|", ".|...||",
                          ".||...|", ".|.||||", ".|||.||", ".||.|||", "...|.||"};
std::string EanL(char D) { return kL[D - '0']; }
std::string EanR(char D) {
  std::string r = EanL(D);
  for (char& c : r) c = c == '|' ? '.' : '|';
  return r;
}
std::string EanG(char D) {
  std::string r = EanR(D);
  return std::string(r.rbegin(), r.rend());
}

TEST(BarcodeTest, EanAndUpcSymbolsFollowTheirParityTables) {
  // 400638133393 gets the check digit 1 and the first-digit parity row of 4
  // (L G L L G G).
  std::string ean13 = "|.|" + EanL('0') + EanG('0') + EanL('6') + EanL('3') + EanG('8') + EanG('1') + ".|.|.";
  for (char d : std::string("333931")) ean13 += EanR(d);
  ean13 += "|.|";
  EXPECT_EQ(Modules(Pattern(bkCodeEAN13, "400638133393")), ean13);
  EXPECT_EQ(Pattern(bkCodeEAN13, "4006381333931"), Pattern(bkCodeEAN13, "400638133393"));

  // Eight digits are checked, not dropped: 1234567 has the check digit 0.
  std::string ean8 = "|.|" + EanL('1') + EanL('2') + EanL('3') + EanL('4') + ".|.|." + EanR('5') + EanR('6') +
                     EanR('7') + EanR('0') + "|.|";
  EXPECT_EQ(Modules(Pattern(bkCodeEAN8, "1234567")), ean8);
  EXPECT_EQ(Modules(Pattern(bkCodeEAN8, "12345670")), ean8);

  std::string upca = "|.|";
  for (char d : std::string("036000")) upca += EanL(d);
  upca += ".|.|.";
  for (char d : std::string("291452")) upca += EanR(d);
  EXPECT_EQ(Modules(Pattern(bkCodeUPC_A, "03600029145")), upca + "|.|");

  // UPC-E: the check digit comes from the expanded number 06510000432, so
  // 654321 gets 7 and the parity row of 7 (E O E O E O; even = G). UPC-E1
  // expands to 16510000432 (check 4) and reads the row of 4 swapped.
  EXPECT_EQ(Modules(Pattern(bkCodeUPC_E0, "654321")),
            "|.|" + EanG('6') + EanL('5') + EanG('4') + EanL('3') + EanG('2') + EanL('1') + ".|.|.|");
  EXPECT_EQ(Pattern(bkCodeUPC_E0, "06543217"), Pattern(bkCodeUPC_E0, "654321"));
  EXPECT_EQ(Modules(Pattern(bkCodeUPC_E1, "654321")),
            "|.|" + EanL('6') + EanG('5') + EanL('4') + EanL('3') + EanG('2') + EanG('1') + ".|.|.|");

  // Add-ons: "5" is 05, 5 mod 4 = 1 gives odd-even; 52495 has the check
  // (3 x 14 + 9 x 11) mod 10 = 1 and the parity G L G L L.
  EXPECT_EQ(Modules(Pattern(bkCodeUPC_Supp2, "5")), "|.||" + EanL('0') + ".|" + EanG('5'));
  EXPECT_EQ(Modules(Pattern(bkCodeUPC_Supp5, "52495")),
            "|.||" + EanG('5') + ".|" + EanL('2') + ".|" + EanG('4') + ".|" + EanL('9') + ".|" + EanL('5'));
}

TEST(BarcodeTest, PatternsOfTheOtherSymbologies) {
  struct TCase {
    TBarcodeKind Kind;
    const char* Text;
    const char* Modules;
  };
  const TCase cases[] = {
      // Narrow 1, wide 2 modules.
      {bkCode25interleaved, "12", "|.|.||.|..|.|.||..||.|"},
      {bkCode25industrial, "1", "||.||.|.||.|.|.|.||.||.|.||."},
      {bkCode25matrix, "1", "|||.|.|.||.|.||.|||.|.|"},
      // Start, "A", the check character (A again: 10 mod 43) and stop, each
      // but the last followed by a narrow gap.
      {bkCode39, "A", "|..|.||.||.|.||.|.|..|.||.||.|.|..|.||.|..|.||.||.|"},
      // "a" is "+A" in full ASCII: values 41 and 10, check 51 mod 43 = 8.
      {bkCode39Extended, "a", "|..|.||.||.|.|..|.|..|..|.||.|.|..|.||.||.|..|.||.|.|..|.||.||.|"},
      // Start B, "A" (33), check (104 + 33) mod 103 = 34, stop.
      {bkCode128B, "A", "||.|..|....|.|...||...|...|.||...||...|||.|.||"},
      {bkCode128A, "A", "||.|....|..|.|...||...|.|...||...||...|||.|.||"},
      // Pairs 01 and 23 after the start of set C, check 49.
      {bkCode128C, "123", "||.|..|||..||..||.||..|||.||.|||.||.|...|||.||...|||.|.||"},
      // FNC1 after the start; the text gets its check digit: 1 -> "17".
      // "17" in sets A and B: the checks (103 + 102 + 17 x 2 + 23 x 3) mod
      // 103 = 102 (the FNC1 pattern) and, from 104, 0.
      {bkCodeEAN128A, "1", "||.|....|..||||.|.|||.|..|||..||.|||.||.|||.||||.|.|||.||...|||.|.||"},
      {bkCodeEAN128B, "1", "||.|..|....||||.|.|||.|..|||..||.|||.||.|||.||.||..||..||...|||.|.||"},
      {bkCodeEAN128C, "1", "||.|..|||..||||.|.|||.|..|||..||.|...|...||.||...|||.|.||"},
      // Start, "A" (10), C = 10, K = 10 x 2 + 10 = 30 (U), stop and bar.
      {bkCode93, "A", "|.|.||||.||.|.|...||.|.|...||..|.||.|.|.||||.|"},
      {bkCode93Extended, "a", "|.|.||||.|..||..|.||.|.|...|...|..|.|...|.||.|.|.||||.|"},
      // Start 110, 1 = 0001 then the check digit 8 = 1000, stop 1001.
      {bkCodeMSI, "1", "||.|..|..|..||.||.|..|..|..|..|"},
      // Full bar, then 00011 as bars each followed by a two-module space.
      {bkCodePostNet, "1", "|..!..!..!..|..|..|"},
      // Start A, "1", stop B, each followed by a narrow gap.
      {bkCodeCodabar, "1", "|.||..|..|.|.|.||..|.|..|..|.||"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Modules(Pattern(c.Kind, c.Text)), c.Modules) << HtEnumName(c.Kind);
}

TEST(BarcodeTest, TextsASymbologyCannotEncodeAreErrors) {
  struct TCase {
    TBarcodeKind Kind;
    std::u16string Text;
  };
  const TCase cases[] = {
      {bkCode25interleaved, u"123"},  // odd digit count
      {bkCode25industrial, u"12a"},    {bkCodeEAN13, u"12345678901x"},
      {bkCodeEAN13, u"4006381333932"},  // wrong check digit
      {bkCodeEAN8, u"12345678"},        {bkCodeEAN8, u"123456789"},
      {bkCodeUPC_A, u"036000291453"},   {bkCodeUPC_E0, u"16543217"},  // number system 1 in UPC-E0
      {bkCodeUPC_E0, u"06543211"},      {bkCodeUPC_Supp2, u"123"},
      {bkCode39, u"ab"},                {bkCode39, u"A*B"},
      {bkCode39Extended, u"\u00e9"},    {bkCode93, u"a"},
      {bkCode128A, u"a"},               {bkCode128B, u"\u00e9"},
      {bkCode128C, u"12a4"},            {bkCodeEAN128A, u"12a"},
      {bkCodeCodabar, u"12E"},          {bkCodeMSI, u"-1"},
  };
  for (const TCase& c : cases) {
    TBarCode code;
    try {
      code.MakeData(c.Kind, c.Text);
      ADD_FAILURE() << HtEnumName(c.Kind) << " accepted " << WideToUtf8(c.Text);
    } catch (const EBarcodeException& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid barcode: " + WideToUtf8(c.Text));
    }
  }
  TBarCode code;
  int32_t w = 0, kind = 0;
  EXPECT_THROW(code.GetModuleWidth('4', w, kind), EBarcodeException);
  EXPECT_THROW(code.MakeData(TBarcodeKind(99), u"1"), EBarcodeException);
}

TEST(BarcodeTest, KindNamesAndSvg) {
  EXPECT_EQ(ParseBarcodeKind("Code-39"), bkCode39);
  EXPECT_EQ(ParseBarcodeKind("codeean13"), bkCodeEAN13);
  EXPECT_EQ(ParseBarcodeKind("CodeUPC_E0"), bkCodeUPC_E0);
  EXPECT_EQ(ParseBarcodeKind("nonsense"), bkCode128A);

  TBarCode code;
  // The width is the module count; a full bar starts at the top, a short
  // bar at three fifths and both end at the bottom edge.
  EXPECT_EQ(code.PatternToSVG("60A", 4, 20),
            "<svg width=\"4\" height=\"20\" viewBox=\"0 0 4 20\" shape-rendering=\"crispEdges\">"
            "<path fill=\"black\" stroke=\"none\" d=\"M0 0 h2 v20 h-2 M3 12 h1 v8 h-1 \"/></svg>");
  EXPECT_EQ(code.GetTotalWidth(bkCodeEAN13, u"400638133393"), 95);
}

// --- scanner round trips ------------------------------------------------------

bool HaveTool(const char* Name) {
  const std::string cmd = std::string("command -v ") + Name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Rasterises Svg (inline form, without a namespace) with a quiet zone
// around it and returns what zbarimg reads ("TYPE:data" lines).
std::string Scan(const std::string& Svg, int32_t Width, int32_t Height, int32_t Margin) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ht_barcode_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string svgFile = (dir / "code.svg").string(), pngFile = (dir / "code.png").string();
  {
    std::ofstream out(svgFile);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Width + 2 * Margin << "\" height=\""
        << Height + 2 * Margin << "\"><rect width=\"100%\" height=\"100%\" fill=\"white\"/>"
        << "<svg x=\"" << Margin << "\" y=\"" << Margin << "\"" << Svg.substr(4) << "</svg>";
  }
  std::string result;
  const std::string cmd = "rsvg-convert -z 3 -b white -o '" + pngFile + "' '" + svgFile + "' && zbarimg -q '" +
                          pngFile + "' 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) result += buffer;
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

TEST(BarcodeScanTest, RasterisedSymbolsReadBackAsTheirText) {
  if (!HaveTool("zbarimg") || !HaveTool("rsvg-convert")) GTEST_SKIP() << "zbarimg or rsvg-convert is not installed";
  struct TCase {
    TBarcodeKind Kind;
    const char* Text;
    const char* Read;
  };
  const TCase cases[] = {
      {bkCodeEAN13, "4006381333931", "EAN-13:4006381333931"},
      {bkCodeEAN13, "400638133393", "EAN-13:4006381333931"},
      {bkCodeEAN8, "1234567", "EAN-8:12345670"},
      {bkCodeUPC_A, "03600029145", "EAN-13:0036000291452"},
      // UPC-A and UPC-E are read as their EAN-13 form (UPC-E expanded).
      {bkCodeUPC_E0, "654321", "EAN-13:0065100004327"},
      {bkCode128A, "HELLO-128", "CODE-128:HELLO-128"},
      {bkCode128B, "Hello, World!", "CODE-128:Hello, World!"},
      {bkCode128C, "0123456789", "CODE-128:0123456789"},
      {bkCodeEAN128C, "0101234567890", "CODE-128:01012345678904"},
      // The check character (75 mod 43 = 32, "W") is read as part of the text.
      {bkCode39, "CODE39", "CODE-39:CODE39W"},
      {bkCode93, "CODE93", "CODE-93:CODE93"},
      {bkCode25interleaved, "0123456789", "I2/5:0123456789"},
      {bkCodeCodabar, "12345", "Codabar:A12345B"},
  };
  for (const TCase& c : cases) {
    TBarCode code;
    const std::u16string text = Utf8ToWide(c.Text);
    const std::string svg = code.GetSVG(c.Kind, text, 40);
    EXPECT_EQ(Scan(svg, code.GetTotalWidth(c.Kind, text), 40, 12), c.Read) << HtEnumName(c.Kind);
  }
}

TEST(QRCodeTest, DefaultsAndRoundTrip) {
  TQrCode qr = TQrCode::Encode("hello", ParseQRCodeEcc(""));
  ASSERT_EQ(qr.Size, 21);
  const std::string svg = qr.ToSvgString(1, 100, 0xFF000000, "width: 2cm\"", {});
  EXPECT_EQ(svg.substr(0, svg.find('\n') + 1),
            "<svg stroke=\"none\" shape-rendering=\"crispEdges\" style=\"width: 2cm&quot;\" viewBox=\"0 0 23 23\" "
            "width=\"100\" height=\"100\">\r\n");
  EXPECT_NE(svg.find("<rect"), std::string::npos);
  EXPECT_EQ(ParseQRCodeEcc("Quartile"), TQRCodeEcc::eccQuartile);
  EXPECT_EQ(ParseQRCodeEcc("quartile"), TQRCodeEcc::eccQuartile);
  EXPECT_EQ(ParseQRCodeEcc("bogus"), TQRCodeEcc::eccMedium);
  EXPECT_EQ(TQrCode::Encode("", TQRCodeEcc::eccMedium).Size, 0);
  EXPECT_THROW(TQrCode::Encode(std::string(3000, 'x'), TQRCodeEcc::eccHigh), EHtException);

  if (!HaveTool("zbarimg") || !HaveTool("rsvg-convert")) GTEST_SKIP() << "zbarimg or rsvg-convert is not installed";
  EXPECT_EQ(Scan(qr.ToSvgString(1, 100, 0xFF000000, {}, {}), 100, 100, 10), "QR-Code:hello");
  TQrCode text = TQrCode::Encode("Grüße, 123", TQRCodeEcc::eccHigh);
  EXPECT_EQ(Scan(text.ToSvgString(1, 150, 0xFF000080, {}, {}), 150, 150, 10), "QR-Code:Grüße, 123");
}

}  // namespace
}  // namespace ht
