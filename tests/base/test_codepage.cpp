/*
 * Checks conversion between code pages, UTF-16 and UTF-8, and the loading and saving of text
 * files. The conversion tests compare with literal bytes and also send all 256 byte values through
 * single-byte pages and back. The file tests write exact bytes to a scratch directory and load
 * them through the library, so the detection of byte order and marks is tested apart from the
 * saving functions.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/htutils_codepage.h"

using namespace ht;

namespace {

// "Привет, мир! Ёё №" and, for KOI8-R, the same with "═╬░" in place of "№",
// as iconv encodes them.
const std::string kCp1251Bytes =
    "\xCF\xF0\xE8\xE2\xE5\xF2\x2C\x20\xEC\xE8\xF0\x21\x20\xA8\xB8\x20\xB9";
const WString kCp1251Text = {0x041F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442, 0x002C, 0x0020, 0x043C,
                             0x0438, 0x0440, 0x0021, 0x0020, 0x0401, 0x0451, 0x0020, 0x2116};
const std::string kKoi8Bytes =
    "\xF0\xD2\xC9\xD7\xC5\xD4\x2C\x20\xCD\xC9\xD2\x21\x20\xB3\xA3\x20\xA0\xBE\x90";
const WString kKoi8Text = {0x041F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442, 0x002C, 0x0020, 0x043C, 0x0438,
                           0x0440, 0x0021, 0x0020, 0x0401, 0x0451, 0x0020, 0x2550, 0x256C, 0x2591};
// Built with the library's own WideToUtf8, so comparing with it shows that two conversion routes
// agree, not that the UTF-8 bytes are right.
const std::string kUtf8Text = WideToUtf8(kCp1251Text);

}  // namespace

TEST(CodePageTests, SingleBytePagesMatchIconv) {
  EXPECT_EQ(CodePageToWide(kCp1251Bytes, 1251), kCp1251Text);
  EXPECT_EQ(WideToCodePage(kCp1251Text, 1251), kCp1251Bytes);
  EXPECT_EQ(CodePageToWide(kKoi8Bytes, 20866), kKoi8Text);
  EXPECT_EQ(WideToCodePage(kKoi8Text, 20866), kKoi8Bytes);
  // Only the first 16 characters are common to both texts. The 17th is U+2116 in one and U+2550 in
  // the other.
  EXPECT_EQ(ConvertCodePage(kCp1251Bytes, 1251, 20866).substr(0, 16), kKoi8Bytes.substr(0, 16));
  EXPECT_EQ(ConvertCodePage(kCp1251Bytes, 1251, 65001), kUtf8Text);
  EXPECT_EQ(ConvertCodePage(kUtf8Text, 0, 1251), kCp1251Bytes);  // 0 is the system's page: UTF-8
}

TEST(CodePageTests, EveryByteRoundTrips) {
  std::string all;
  // The string begins with a zero byte, so a conversion that stopped at a terminator would return
  // nothing.
  for (int b = 0; b < 256; ++b) all += char(b);
  for (int cp : {1250, 1251, 1252, 1253, 1255, 20866, 28591, 28595, 866}) {
    WString wide = CodePageToWide(all, cp);
    ASSERT_EQ(wide.size(), 256u) << cp;
    // This holds only if each byte decodes to a character of its own. Two bytes sharing a
    // character would both come back as the same byte.
    EXPECT_EQ(WideToCodePage(wide, cp), all) << cp;
  }
  // Bytes a page leaves undefined keep their number.
  EXPECT_EQ(CodePageToWide("\x98", 1251), WString{0x0098});
  EXPECT_EQ(CodePageToWide("\x81", 1252), WString{0x0081});
}

TEST(CodePageTests, UnmappableAndInvalid) {
  EXPECT_EQ(WideToCodePage(u"a\u4E2Db", 1251), "a?b");
  EXPECT_EQ(WideToCodePage(u"a\U0001F600b", 1252), "a?b");  // a pair is one character
  EXPECT_EQ(WideToCodePage(u"a\u4E2Db", 28591), "a?b");
  // Multi-byte pages through iconv, with replacement of bad input.
  EXPECT_EQ(CodePageToWide("\x93\xFA\x96\x7B", 932), u"\u65E5\u672C");  // Shift-JIS
  EXPECT_EQ(WideToCodePage(u"\u65E5\u672C", 932), "\x93\xFA\x96\x7B");
  EXPECT_EQ(WideToCodePage(u"a\u0401", 936), std::string("a\xA7\xA7"));
  EXPECT_EQ(CodePageToWide("a\xFF", 932), u"a\uFFFD");
  EXPECT_EQ(CodePageToWide("a\x93", 932), u"a\uFFFD");  // cut off at the end
  EXPECT_EQ(DecodeUTF8("\xC3\xA9\xC3"), u"\u00E9\uFFFD");
  // Unknown pages and empty input give nothing; negative pages raise.
  EXPECT_EQ(CodePageToWide("abc", 12345), u"");
  EXPECT_FALSE(IsCodePageSupported(12345));
  EXPECT_TRUE(IsCodePageSupported(1251));
  EXPECT_EQ(ConvertCodePage("abc", 1251, 12345), "");
  EXPECT_EQ(ConvertCodePage("", 1251, 1252), "");
  EXPECT_THROW(ConvertCodePage("abc", -1, 1252), ERangeError);
  EXPECT_EQ(GetDefaultCodePage(), 0);
}

// The process id in the directory name keeps test processes running at the same time apart. Tests
// within one process reuse the path, which works because TearDown removes it after each test.
class TextFileTests : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ht_text_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned. Binary mode prevents newline translation.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(TextFileTests, LoadTextFileByMark) {
  const WString text = u"Gr\u00FC\u00DFe \u20AC \U0001F600";
  std::string le, be;
  for (WChar c : text) {
    // Splits each UTF-16 unit by hand: 'G' (0x0047) becomes 47 00 in le and 00 47 in be. The last
    // character is a surrogate pair and gives two units.
    le += char(c & 0xFF), le += char(c >> 8);
    be += char(c >> 8), be += char(c & 0xFF);
  }
  struct Case { const char* name; std::string bytes; WString expected; };
  const Case cases[] = {
      {"utf8bom", "\xEF\xBB\xBF" + WideToUtf8(text), text},
      {"utf16le_bom", "\xFF\xFE" + le, text},
      {"utf16le", le, text},              // a first ASCII character with a zero byte
      {"utf16be_bom", "\xFE\xFF" + be, text},
      {"utf16le_odd", "\xFF\xFE" + le + "x", text},  // an odd last byte is ignored
      {"plain", WideToUtf8(text), text},  // the system's page is UTF-8
      {"ascii", "plain text", u"plain text"},
      {"one", "A", u"A"},                 // one byte cannot be UTF-16
      {"empty", "", u""},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.name, c.bytes);
    EXPECT_EQ(LoadTextFile(path), c.expected) << c.name;
    EXPECT_EQ(LoadTextFile(Utf8ToWide(path)), c.expected) << c.name;
    // The raw loader must keep marks and odd bytes that LoadTextFile strips.
    EXPECT_EQ(LoadFileAsString(path), c.bytes) << c.name;
  }
}

TEST_F(TextFileTests, SaveAndErrors) {
  const std::string path = (dir_ / "out.txt").string();
  SaveTextFileUTF16(u"a\u20AC", path);
  // The length is given because the text holds a zero byte. The literal is split after \xFE
  // because the hex escape would otherwise take the 'a' as another digit.
  EXPECT_EQ(LoadFileAsString(path), std::string("\xFF\xFE" "a\0\xAC\x20", 6));
  EXPECT_EQ(LoadTextFile(path), u"a\u20AC");
  SaveUTF8ToFile("\xC3\xA9", path);  // truncates, no mark
  EXPECT_EQ(LoadFileAsString(path), "\xC3\xA9");
  SaveAnsiToFile("xy", path);
  EXPECT_EQ(LoadFileAsString(path), "xy");

  const std::string missing = (dir_ / "missing.txt").string();
  try {
    LoadFileAsString(missing);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  // Linux lets a directory be opened for reading and fails on the read itself, so checking only
  // the open would miss this case.
  EXPECT_THROW(LoadTextFile(dir_.string()), EInOutError);  // a directory
  // The parent directory does not exist, and saving must raise instead of creating it.
  EXPECT_THROW(SaveAnsiToFile("x", (dir_ / "no" / "such.txt").string()), EInOutError);
}
