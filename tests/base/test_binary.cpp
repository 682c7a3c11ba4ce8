/*
 * Tests the helpers for 32-bit words, CRC-32, a stream over a caller's memory block, Base64 and
 * zlib packing. Expected values come from outside the tested code where possible: literals
 * computed with Python, the linked zlib, or the kernel's processor report. Elsewhere data is sent
 * there and back and compared with the start. Random input uses fixed seeds, so a failure repeats
 * on the next run. The last test replaces the process-wide zip implementation and must put the
 * default back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include <zlib.h>

#include "base/htutils_base64.h"
#include "base/htutils_binary.h"
#include "base/htutils_crc32.h"
#include "base/htutils_zip.h"

using namespace ht;

namespace {

// The standard fixes the output of mt19937 for a given seed, so the same arguments give the same
// bytes on every platform. Such bytes hardly compress, which the tests on damaged zip data rely
// on.
THtBytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  THtBytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// Built from the iterator range, so zero bytes inside the data are kept.
std::string AsString(const THtBytes& b) { return std::string(b.begin(), b.end()); }

// A source that hands out at most a few bytes per read, as pipes and
// sockets do.
class TrickleStream : public TStream {
 public:
  explicit TrickleStream(std::string data) : data_(std::move(data)) {}
  int64_t Read(void* buffer, int64_t count) override {
    // With 10 bytes left and 100 asked for, successive reads give 7, 3 and then 0. Since 7 is a
    // multiple of neither 3 nor 4, the reads keep cutting through Base64 groups, and a reader that
    // took a short read for the end would lose data.
    int64_t n = std::min<int64_t>({count, 7, int64_t(data_.size() - pos_)});
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + pos_, size_t(n));
    pos_ += size_t(n);
    return n;
  }

 private:
  std::string data_;
  // Moves only by what was copied, so it never passes the size of data_ and the remaining count
  // cannot go negative.
  size_t pos_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Words and processor
// ---------------------------------------------------------------------------

TEST(DWords, FillAndDiffer) {
  // Counts on both sides of the 16-word blocks of the comparison; a
  // different word at the start, in the middle and at the end.
  for (ptrdiff_t count : {1, 5, 16, 17, 37}) {
    // One extra word at each end acts as a guard. The tested range starts at index 1, so a fill
    // that runs over either side changes a guard.
    std::vector<uint32_t> buf(size_t(count) + 2, 0xDEADBEEF);
    EXPECT_EQ(FillDWords(0x11223344, buf.data() + 1, count), 0x11223344u);
    EXPECT_EQ(buf.front(), 0xDEADBEEFu) << count;
    EXPECT_EQ(buf.back(), 0xDEADBEEFu) << count;
    EXPECT_FALSE(AnyDWordDiffers(buf.data() + 1, 0x11223344, count)) << count;
    for (ptrdiff_t at : {ptrdiff_t(0), count / 2, count - 1}) {
      // Only the lowest bit differs from the fill value, so the comparison has to look at whole
      // words.
      buf[size_t(at) + 1] = 0x11223345;
      EXPECT_TRUE(AnyDWordDiffers(buf.data() + 1, 0x11223344, count)) << count << " " << at;
      // Restores the word, so that each round has exactly one that differs.
      buf[size_t(at) + 1] = 0x11223344;
    }
  }
  uint32_t w = 7;
  // The word is 7 and not 8, but with a count of zero nothing is compared. A null pointer also
  // answers false, even with a count of 5.
  EXPECT_FALSE(AnyDWordDiffers(&w, 8, 0));
  EXPECT_FALSE(AnyDWordDiffers(nullptr, 8, 5));
  // The value comes back even when nothing is written, and w keeps its 7.
  EXPECT_EQ(FillDWords(9, &w, 0), 9u);
  EXPECT_EQ(w, 7u);
}

TEST(DWords, CpuFeatureMatchesKernelReport) {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  bool found = false, sse42 = false;
  while (std::getline(info, line))
    if (line.rfind("flags", 0) == 0) {
      found = true;
      // The leading space ties the match to the start of a flag's name. The first flags line is
      // enough, so the loop stops there.
      sse42 = line.find(" sse4_2") != std::string::npos;
      break;
    }
  if (!found) GTEST_SKIP() << "no processor flags to compare with";
  EXPECT_EQ(CPUSupportsSSE42(), sse42);
}

// ---------------------------------------------------------------------------
// CRC-32
// ---------------------------------------------------------------------------

// Expected values from Python: zlib.crc32(data) ^ 0xFFFFFFFF. zlib's CRC
// inverts the register at the end; this one does not, so the two are
// bitwise complements.
TEST(Crc32, MatchesPythonZlib) {
  std::string mixed;
  // 37 is odd, so the sequence runs through all 256 byte values before it repeats, starting with
  // 11, 48, 85.
  for (int i = 0; i < 1000; ++i) mixed.push_back(char((i * 37 + 11) & 255));
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  struct Case { std::string data; uint32_t crc; };
  const Case cases[] = {
      {"", 0xFFFFFFFF},
      {"a", 0x174841BC},
      {"123456789", 0x340BC6D9},
      {"The quick brown fox jumps over the lazy dog", 0xBEB05CC6},
      {all, 0xD6FA738C},
      {mixed, 0x3C6FA5E2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalcCrc32(c.data.data(), c.data.size()), c.crc) << c.data.size();
    // The C string variant stops at a zero byte, so it is compared only for data without one. That
    // leaves out the last two cases, which both contain zeros.
    if (c.data.find('\0') == std::string::npos) {
      EXPECT_EQ(CalcStrCrc32(c.data.c_str()), c.crc) << c.data;
    }
  }
  // A null text counts as empty and returns the untouched starting register.
  EXPECT_EQ(CalcStrCrc32(nullptr), 0xFFFFFFFFu);
  // Stops at the terminator.
  EXPECT_EQ(CalcStrCrc32("123456789\0xyz"), 0x340BC6D9u);
}

TEST(Crc32, AgreesWithZlibOnAllLengthsAndOffsets) {
  THtBytes data = RandomBytes(5000, 1);
  // Eight offsets cover every alignment within an 8-byte word, and the lengths lie around
  // multiples of 8 and 64. The furthest byte read is 7 + 4093 = 4100, well inside the 5000.
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t n : {0, 1, 3, 7, 8, 9, 15, 16, 63, 64, 65, 255, 1000, 4093}) {
      uint32_t expected = uint32_t(crc32(0, data.data() + offset, uInt(n))) ^ 0xFFFFFFFFu;
      EXPECT_EQ(CalcCrc32(data.data() + offset, n), expected) << offset << " " << n;
    }
  // Continuing the register over a split buffer.
  uint32_t whole = CalcCrc32(data.data(), 5000);
  // The third argument is the register to go on from. As the result is not inverted at the end,
  // the value for the first 1234 bytes can be passed in as it is.
  EXPECT_EQ(CalcCrc32(data.data() + 1234, 5000 - 1234, CalcCrc32(data.data(), 1234)), whole);
}

// ---------------------------------------------------------------------------
// TPointerStream
// ---------------------------------------------------------------------------

TEST(PointerStream, ReadWriteWithinTheBlock) {
  uint8_t block[100];
  for (int i = 0; i < 100; ++i) block[i] = uint8_t(i);
  // The stream works directly on the caller's block, so the write below shows up in block[99].
  TPointerStream s(block, sizeof block);
  EXPECT_EQ(s.GetSize(), 100);
  EXPECT_EQ(s.GetPosition(), 0);

  uint8_t buf[10];
  s.SetPosition(95);
  EXPECT_EQ(s.Read(buf, 10), 5);  // short read at the end
  EXPECT_EQ(buf[0], 95);
  EXPECT_EQ(s.Read(buf, 10), 0);

  const uint8_t ten[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  s.SetPosition(90);
  EXPECT_EQ(s.Write(ten, 10), 10);  // exactly up to the end
  EXPECT_EQ(s.GetPosition(), 100);
  EXPECT_EQ(block[99], 1);
  EXPECT_EQ(s.Write(ten, 0), 0);
  // A negative position can be set, but then both directions transfer nothing and return 0.
  // Writing past the end raises instead, as the next test shows.
  s.SetPosition(-1);
  EXPECT_EQ(s.Write(ten, 10), 0);
  EXPECT_EQ(s.Read(buf, 10), 0);
}

TEST(PointerStream, WritePastTheEndRaisesAndChangesNothing) {
  uint8_t block[100] = {};
  TPointerStream s(block, sizeof block);
  const uint8_t ten[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  // From 95 half of the ten bytes would fit, from 100 none, and 500 lies far beyond the block.
  for (int64_t pos : {95, 100, 500}) {
    s.SetPosition(pos);
    try {
      s.Write(ten, 10);
      FAIL() << "no error at " << pos;
    } catch (const EStreamError& e) {
      EXPECT_STREQ(e.what(), "Memory Stream Error");
    }
    // A refused write leaves the position where it was set.
    EXPECT_EQ(s.GetPosition(), pos);
  }
  // Writing is all or nothing: not even the five bytes that had room from position 95 were stored.
  for (uint8_t b : block) ASSERT_EQ(b, 0);
  s.SetPosition(95);
  EXPECT_THROW(s.WriteBuffer(ten, 10), EStreamError);
}

// ---------------------------------------------------------------------------
// Base64
// ---------------------------------------------------------------------------

TEST(Base64, EncodesLikePython) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  std::string mixed;
  for (int i = 0; i < 42; ++i) mixed.push_back(char((i * 37 + 11) & 255));
  // Right-hand sides from Python's base64.b64encode.
  struct Case { std::string data, text; };
  // The lengths cover all three remainders of a division by 3: 40 leaves 1 and ends in two padding
  // signs, 41 leaves 2 and ends in one, 42 leaves 0 and has none. The 256 bytes leave 1 again.
  const Case cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {mixed.substr(0, 40), "CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrg=="},
      {mixed.substr(0, 41), "CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtM="},
      {mixed, "CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtP4"},
      {all,
       "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BB"
       "QkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD"
       "hIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TF"
       "xsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w=="},
  };
  for (const auto& c : cases) {
    THtBytes bytes(c.data.begin(), c.data.end());
    EXPECT_EQ(BytesToBase64(bytes), c.text);
    EXPECT_EQ(Base64EncodeBytes(bytes), c.text);
    EXPECT_EQ(Base64EncodeString(c.data), c.text);
    EXPECT_EQ(Base64Encode(c.data), c.text);
    EXPECT_EQ(Base64EncodeBuffer(c.data.data(), c.data.size()), c.text);
    EXPECT_EQ(Base64DecodeString(c.text), c.data);
    EXPECT_EQ(Base64DecodeBytes(c.text), bytes);
  }
  EXPECT_EQ(Base64EncodeBuffer(nullptr, 10), "");
}

TEST(Base64, DecodingIsTolerant) {
  struct Case { std::string text, data; };
  // Four letters carry three bytes. "YWJ" holds 18 bits, which make "ab" and leave two bits that
  // are dropped. In "YQ=A" the fourth letter still yields the third byte, which is 0, so the
  // result is "a" followed by a zero byte.
  const Case cases[] = {
      {"YW\r\nJj", "abc"},               // line break inside a group
      {"  YWJj\n YWJj  ", "abcabc"},      // leading, trailing and inner blanks
      {"YQ==YWI=", "aab"},               // padded texts one after another
      {"YWJ", "ab"},                     // missing padding
      {"YQ", "a"},
      {"Y", ""},                         // a lone character carries no byte
      {"*&^%$#", ""},                    // nothing of the alphabet
      {"YQ=A", std::string("a\0", 2)},   // '=' in the third place only drops byte 2
      {"YW-_Jj", "abc"},                 // URL-safe letters are not the alphabet
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64DecodeString(c.text), c.data) << c.text;
    EXPECT_EQ(Base64Decode(c.text), c.data) << c.text;
    // TPointerStream takes a writable block, hence the cast. Here the stream serves as the source
    // of the decoding.
    TPointerStream src(const_cast<char*>(c.text.data()), int64_t(c.text.size()));
    TMemoryStream dst;
    Base64DecodeStream(src, dst);
    EXPECT_EQ(AsString(dst.Bytes()), c.data) << c.text;
  }
}

TEST(Base64, RoundTripsThroughStringsAndStreams) {
  for (size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 57, 509, 510, 511, 32640, 100001}) {
    THtBytes data = RandomBytes(n, uint32_t(n));
    std::string text = BytesToBase64(data);
    // Every started group of three bytes takes four characters: for n = 4 this is (4 + 2) / 3 * 4
    // = 8.
    ASSERT_EQ(text.size(), (n + 2) / 3 * 4) << n;
    EXPECT_EQ(Base64DecodeBytes(text), data) << n;

    // Stream encoding from a source that delivers a few bytes per read
    // still pads only at the end.
    TrickleStream src(AsString(data));
    TMemoryStream enc;
    Base64EncodeStream(src, enc);
    EXPECT_EQ(AsString(enc.Bytes()), text) << n;

    // Decoding text broken into 76-character lines.
    std::string lines;
    // Each line ends in CR LF, the last one too, so the decoder also meets a break after the final
    // padding. 57 bytes fill exactly one line of 76 characters.
    for (size_t i = 0; i < text.size(); i += 76) lines += text.substr(i, 76) + "\r\n";
    TrickleStream lsrc(lines);
    TMemoryStream dec;
    Base64DecodeStream(lsrc, dec);
    EXPECT_EQ(dec.Bytes(), data) << n;
    EXPECT_EQ(Base64DecodeBytes(lines), data) << n;
  }
}

// ---------------------------------------------------------------------------
// Compression service
// ---------------------------------------------------------------------------

TEST(Zip, RoundTrips) {
  TDefZipImplementation zip;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i % 97) + "\n";
  // Empty and single-byte input, random bytes that hardly shrink, repetitive text, and 1 MiB of
  // zeros, which unpacks to many times its packed size.
  std::vector<THtBytes> inputs = {{}, {0x42}, RandomBytes(1000, 3), RandomBytes(300000, 4),
                                  THtBytes(text.begin(), text.end()), THtBytes(1 << 20, 0)};
  for (const auto& data : inputs)
    for (bool fast : {true, false}) {
      THtBytes packed = zip.Compress(data, fast);
      // Stops the test here if the result is too short, before packed[0] is read.
      ASSERT_GE(packed.size(), 2u);
      EXPECT_EQ(packed[0], 0x78);  // zlib header
      EXPECT_EQ(zip.Decompress(packed), data) << data.size() << " " << fast;
      // The raw form has neither header nor checksum, so it has to be unpacked by the raw
      // counterpart.
      EXPECT_EQ(zip.DecompressRaw(zip.CompressRaw(data, fast)), data) << data.size() << " " << fast;
    }
  // Level 9 is used when not fast: it packs repetitive text tighter.
  THtBytes t(text.begin(), text.end());
  EXPECT_LT(zip.Compress(t, false).size(), zip.Compress(t, true).size());
}

TEST(Zip, ReadsStreamsOfOtherWriters) {
  // Python: zlib.compress(b"Quillmark " * 20, 6)
  const THtBytes packed = {0x78, 0x9c, 0x0b, 0x2c, 0xcd, 0xcc, 0xc9, 0xc9, 0x4d, 0x2c, 0xca,
                           0x56, 0x08, 0x1c, 0xd2, 0x2c, 0x00, 0x14, 0xd2, 0x4c, 0x69};
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "Quillmark ";
  EXPECT_EQ(AsString(TDefZipImplementation().Decompress(packed)), expected);
}

TEST(Zip, BadDataRaises) {
  TDefZipImplementation zip;
  // Random bytes barely shrink, so the packed form stays near 20000 bytes. Cutting it in half and
  // overwriting bytes 10 to 59 therefore both hit the packed data itself.
  THtBytes data = RandomBytes(20000, 5);
  THtBytes packed = zip.Compress(data, false);

  THtBytes truncated(packed.begin(), packed.begin() + ptrdiff_t(packed.size() / 2));
  THtBytes badHeader = packed;
  // The low four bits of the first byte name the method. Here they become 2, while deflate is 8.
  badHeader[0] = 0x12;
  THtBytes badChecksum = packed;
  // A zlib stream ends in a four-byte checksum of the unpacked data. The data still unpacks in
  // full here, so the error has to come from comparing that sum.
  badChecksum.back() ^= 0xFF;
  THtBytes badBody = packed;
  for (size_t i = 10; i < 60; ++i) badBody[i] = 0xFF;
  // Drops the whole checksum: all the data is there, but the stream never reaches its proper end.
  THtBytes noTrailer(packed.begin(), packed.end() - 4);

  for (const THtBytes* bad : {&truncated, &badHeader, &badChecksum, &badBody, &noTrailer})
    EXPECT_THROW(zip.Decompress(*bad), EHtZipException) << bad->size();
  // Empty input is an error and not the packed form of empty data, which has a header of its own.
  EXPECT_THROW(zip.Decompress(THtBytes{}), EHtZipException);
  // The low bits of 0xFF announce a final block of type 3, which deflate reserves as invalid.
  EXPECT_THROW(zip.DecompressRaw(THtBytes{0xFF, 0xFF, 0xFF}), EHtZipException);
  THtBytes rawTrunc = zip.CompressRaw(data, true);
  // Raw data has no checksum, so the cut shows only because the final block never ends.
  rawTrunc.resize(rawTrunc.size() / 2);
  EXPECT_THROW(zip.DecompressRaw(rawTrunc), EHtZipException);
}

TEST(Zip, OutputIsBounded) {
  // 4 MiB of zeros pack into a few KiB; a 1 MiB limit refuses them,
  // while exactly the limit passes.
  THtBytes zeros(4 << 20, 0);
  THtBytes packed = TDefZipImplementation().Compress(zeros, false);
  EXPECT_THROW(TDefZipImplementation(1 << 20).Decompress(packed), EHtZipException);
  EXPECT_EQ(TDefZipImplementation(4 << 20).Decompress(packed).size(), size_t(4 << 20));
  // Without an argument the limit is 256 MiB.
  EXPECT_EQ(TDefZipImplementation().MaxOutput(), size_t(256) << 20);
}

TEST(Zip, LargeOutputGrowsInPieces) {
  // Output far beyond the first guess, of an odd length and with varied
  // bytes, so that every piece boundary falls inside the data and any byte
  // lost or repeated there shows.
  THtBytes data((13 << 20) + 7);
  // The three terms change at different steps, so neighbouring stretches differ and a shifted
  // piece does not match. For i = 7 the sum is 1 + 7 + 0 = 8, which gives 'i'.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t('a' + (i / 7 + i % 13 + i / 4099) % 26);
  for (bool raw : {false, true}) {
    TDefZipImplementation zip;
    THtBytes packed = raw ? zip.CompressRaw(data, true) : zip.Compress(data, true);
    auto inflate = [&](size_t limit) {
      // Each call gets its own instance, since the limit is set on construction. It has to hold
      // for raw and wrapped data alike.
      TDefZipImplementation z(limit);
      return raw ? z.DecompressRaw(packed) : z.Decompress(packed);
    };
    EXPECT_EQ(inflate(data.size()), data) << raw;  // exactly the limit
    // One byte too few must raise, not return shortened data.
    EXPECT_THROW(inflate(data.size() - 1), EHtZipException) << raw;
  }
}

TEST(Zip, RegisteredImplementation) {
  // Overrides only the wrapped pair. The raw methods come from the interface, whose CompressRaw
  // returns an empty result, as checked below.
  struct Identity : IHtZipImplementation {
    THtBytes Compress(std::span<const uint8_t> d, bool) override { return THtBytes(d.begin(), d.end()); }
    THtBytes Decompress(std::span<const uint8_t> d) override { return THtBytes(d.begin(), d.end()); }
  };
  auto initial = THtZIP::Implementation();
  // Holds only while no other implementation is registered, so a test that registers one has to
  // undo it.
  ASSERT_NE(dynamic_cast<TDefZipImplementation*>(initial.get()), nullptr);
  auto mine = std::make_shared<Identity>();
  THtZIP::RegisterImplementation(mine);
  EXPECT_EQ(THtZIP::Implementation(), mine);
  EXPECT_TRUE(THtZIP::Implementation()->CompressRaw(THtBytes{1, 2}, true).empty());
  // Registering null brings the default back. Without this step, code that runs later in the
  // process would get Identity, which does not compress.
  THtZIP::RegisterImplementation(nullptr);
  EXPECT_NE(dynamic_cast<TDefZipImplementation*>(THtZIP::Implementation().get()), nullptr);
}
