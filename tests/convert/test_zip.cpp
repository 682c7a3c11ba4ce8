// The zip package reader over fixtures that `zip` and python's zipfile made
// (scripts/gen_zip_testdata.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "convert/htzip.h"

namespace ht {
namespace {

THtBytes Fixture(const std::string& name) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/zip/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string data = s.str();
  EXPECT_FALSE(data.empty()) << name;
  return THtBytes(data.begin(), data.end());
}

std::string Text(const THtBytes& b) { return std::string(b.begin(), b.end()); }

std::string Expected() {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "The quick brown fox jumps over the lazy dog.\n";
  return s;
}

// The message of the EZipException that f raises; empty when none.
template <class F>
std::string Failure(F&& f) {
  try {
    f();
  } catch (const EZipException& e) {
    return e.what();
  }
  return {};
}

TEST(ZipFile, StoredEntriesComeBackUnchangedAndNamesIgnoreAsciiCase) {
  const THtBytes data = Fixture("stored.zip");
  TZipFile zip(data);
  ASSERT_EQ(zip.Entries().size(), 4u);
  // Two names differing only in case: the first entry wins either way.
  EXPECT_EQ(zip.IndexOf("readme.txt"), 0);
  EXPECT_EQ(zip.IndexOf("README.TXT"), 0);
  EXPECT_EQ(Text(zip.Read("README.txt")), "first\n");
  EXPECT_EQ(Text(zip.Read("WORD/Document.XML")), Expected());
  EXPECT_TRUE(zip.Read("empty.txt").empty());
  EXPECT_EQ(zip.IndexOf("missing.txt"), -1);
  EXPECT_EQ(zip.IndexOf("readme.tx"), -1);
  EXPECT_EQ(Failure([&] { zip.Read("missing.txt"); }), "File not found");
}

TEST(ZipFile, DeflatedAndDataDescriptorEntries) {
  for (const char* name : {"deflated.zip", "descriptor.zip"}) {
    SCOPED_TRACE(name);
    const THtBytes data = Fixture(name);
    TZipFile zip(data);
    EXPECT_EQ(zip.Entries()[0].CompressionMethod, 8);
    EXPECT_EQ(Text(zip.Read("word/document.xml")), Expected());
  }
  const THtBytes data = Fixture("descriptor.zip");
  TZipFile zip(data);
  EXPECT_TRUE(zip.Entries()[1].Flag & 8);
  // A stored entry after a descriptor ends where the directory says, not at
  // the end of the archive.
  EXPECT_EQ(Text(zip.Read("stored.txt")), "stored after a descriptor\n");
  const THtBytes deflated = Fixture("deflated.zip");
  EXPECT_TRUE(TZipFile(deflated).Read("empty.txt").empty());
}

TEST(ZipFile, LocalHeaders) {
  const THtBytes data = Fixture("stored.zip");
  TZipFile zip(data);
  TZipHeader h;
  size_t offset = 0;
  zip.ReadLocalHeader(2, h, offset);
  EXPECT_EQ(h.FileName, "word/document.xml");
  EXPECT_EQ(h.UncompressedSize, 1800u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + offset), 3), "The");
  EXPECT_EQ(Failure([&] { zip.ReadLocalHeader(-1, h, offset); }), "File not found");
  EXPECT_EQ(Failure([&] { zip.ReadLocalHeader(4, h, offset); }), "File not found");
}

TEST(ZipFile, DamagedArchivesFailWithFixedMessages) {
  const THtBytes damaged = Fixture("damaged.zip");
  TZipFile zip(damaged);
  EXPECT_EQ(Failure([&] { zip.Read("Readme.txt"); }), "Invalid local header");
  EXPECT_EQ(Text(zip.Read("empty.txt")), "");  // later entries are intact

  const THtBytes truncated = Fixture("truncated.zip");
  EXPECT_EQ(Failure([&] { TZipFile z(truncated); }), "Error reading ZIP archive");
  const THtBytes tiny = {'P', 'K', 5, 6};
  EXPECT_EQ(Failure([&] { TZipFile z(tiny); }), "Error reading ZIP archive");

  // Sizes that point beyond the data, a central directory outside the file,
  // a corrupted deflate stream.
  THtBytes data = Fixture("deflated.zip");
  struct Patch {
    const char* what;
    size_t offsetFromDirectory;  // 0: central header of the first entry
    uint32_t value;
    bool endRecord;
  };
  const size_t directory = size_t(data[data.size() - 6]) | size_t(data[data.size() - 5]) << 8;
  for (Patch p : {Patch{"compressed size", 20, 0x7FFFFFF0u, false}, Patch{"local offset", 42, 100000u, false},
                  Patch{"directory offset", 16, 0x10000u, true}, Patch{"uncompressed size", 24, 17u, false}}) {
    SCOPED_TRACE(p.what);
    THtBytes bad = data;
    const size_t at = p.endRecord ? bad.size() - 22 + p.offsetFromDirectory : directory + p.offsetFromDirectory;
    for (int i = 0; i < 4; ++i) bad[at + i] = uint8_t(p.value >> (8 * i));
    const std::string message = Failure([&] { TZipFile(bad).Read("word/document.xml"); });
    EXPECT_TRUE(message == "Error reading ZIP archive" || message == "Invalid local header") << message;
  }
  THtBytes corrupt = data;
  corrupt[30 + 17 + 2 + 4] ^= 0xFF;  // inside the deflate stream of the first entry
  EXPECT_EQ(Failure([&] { TZipFile(corrupt).Read("word/document.xml"); }), "Error reading ZIP archive");
}

TEST(ZipFile, BombsAreRefusedAtTheLimit) {
  const THtBytes bomb = Fixture("bomb.zip");
  EXPECT_EQ(TZipFile(bomb).Read("zeros.bin").size(), size_t(8) << 20);
  EXPECT_EQ(Failure([&] { TZipFile(bomb, size_t(1) << 20).Read("zeros.bin"); }), "Error reading ZIP archive");
  // Headers that understate the size: inflation stops just past it.
  const THtBytes liar = Fixture("liar.zip");
  EXPECT_EQ(Failure([&] { TZipFile(liar).Read("zeros.bin"); }), "Error reading ZIP archive");
}

}  // namespace
}  // namespace ht
