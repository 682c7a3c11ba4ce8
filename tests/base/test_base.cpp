#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"

using namespace ht;

TEST(Rounding, TiesAndDirections) {
  struct Case { double x; int64_t even; int32_t away; int64_t trunc; };
  const Case cases[] = {
      {0.5, 0, 1, 0},   {1.5, 2, 2, 1},    {2.5, 2, 3, 2},   {-2.5, -2, -3, -2},
      {-0.5, 0, -1, 0}, {2.4999, 2, 2, 2}, {-1.7, -2, -2, -1},
      // Beyond the result types: saturated, never an undefined conversion.
      {3e9, 3000000000, INT32_MAX, 3000000000},
      {1e300, INT64_MAX, INT32_MAX, INT64_MAX},
      {-1e300, INT64_MIN, INT32_MIN, INT64_MIN},
      {-9223372036854775808.0, INT64_MIN, INT32_MIN, INT64_MIN},
      {INFINITY, INT64_MAX, INT32_MAX, INT64_MAX},
      {NAN, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundEven(c.x), c.even) << c.x;
    EXPECT_EQ(RoundHalfAwayFromZero(c.x), c.away) << c.x;
    EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
  }
}

TEST(Rounding, MulDiv) {
  EXPECT_EQ(MulDiv(10, 10, 4), 25);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);     // 2.5 away from zero
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  EXPECT_EQ(MulDiv(7, 1, 3), 2);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x40000000, 0x40000000, 0x40000000), 0x40000000);  // 64-bit product
  EXPECT_EQ(MulDiv(0x40000000, 8, 1), -1);                            // overflow
}

TEST(Utf, RoundTripAndReplacement) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a é 中 😀
  WString w = Utf8ToWide(text);
  EXPECT_EQ(w, (WString{u'a', 0xE9, 0x4E2D, 0xD83D, 0xDE00}));
  EXPECT_EQ(WideToUtf8(w), text);
  EXPECT_EQ(WideToUtf8(WString{0xD800, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf8ToWide("\xC3"), WString{0xFFFD});             // truncated
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80z"), (WString{0xFFFD, u'z'}));  // encoded surrogate
  EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), (WString{u'a', 0, u'b'}));
}

// ASCII is read in blocks: a multi-byte or broken sequence at any offset of a
// block, and a truncated one at the very end, must decode as on its own.
TEST(Utf, SequencesAtEveryOffsetOfAsciiRuns) {
  for (size_t before = 0; before < 40; ++before) {
    for (const std::string seq : {"\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\xE4\xB8"}) {
      const std::string ascii(before, 'x');
      const WString expectedSeq = Utf8ToWide(seq);
      EXPECT_EQ(Utf8ToWide(ascii + seq + ascii), WString(ascii.begin(), ascii.end()) + expectedSeq +
                                                    WString(ascii.begin(), ascii.end()))
          << before;
      EXPECT_EQ(Utf8ToWide(ascii + seq), WString(ascii.begin(), ascii.end()) + expectedSeq) << before;
    }
  }
}

// The decoder reads ASCII in blocks and hands its output on in chunks of a
// few thousand units: texts that mix ASCII runs, multi-byte, broken and
// truncated sequences at every offset, long enough to cross several chunks,
// must decode as a plain one-sequence-at-a-time reading does.
static WString ReferenceUtf8ToWide(std::string_view s) {
  WString out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned c = uint8_t(s[i]);
    int extra = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (extra < 0) {
      out += WChar(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    size_t j = i + 1;
    int got = 0;
    for (; got < extra && j < s.size() && (uint8_t(s[j]) & 0xC0) == 0x80; ++got, ++j) cp = (cp << 6) | (uint8_t(s[j]) & 0x3F);
    const uint32_t min = extra == 0 ? 0 : extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (got < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += WChar(0xFFFD);
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      out += WChar(0xD800 + ((cp - 0x10000) >> 10));
      out += WChar(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += WChar(cp);
    }
    i = j;
  }
  return out;
}

TEST(Utf, MixedTextAcrossBlocksAndChunks) {
  const std::string_view pieces[] = {"x", "abcdefghijklmnopq", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                "\xFF", "\xC3", "\xE4\xB8", "\xED\xA0\x80", "\xE0\x80\x80", "\xC0\xAF",
                                "\x80", "\xF4\x90\x80\x80", std::string_view("\0", 1)};
  uint32_t seed = 12345;
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const size_t length = 16 + size_t(round) * 457;
    while (text.size() < length) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    // A cut inside the last sequence tests the truncated end too.
    text.resize(length);
    ASSERT_EQ(Utf8ToWide(text), ReferenceUtf8ToWide(text)) << round;
  }
  // A long ASCII run ending in a multi-byte sequence just past a chunk.
  for (size_t n : {2047u, 2048u, 2049u, 4095u, 4096u, 4111u}) {
    const std::string text = std::string(n, 'a') + "\xE4\xB8\xAD" + std::string(20, 'b');
    EXPECT_EQ(Utf8ToWide(text), ReferenceUtf8ToWide(text)) << n;
  }
}

// A long text beyond ASCII decodes to fewer units than it has bytes; the
// result keeps no room for the bytes it did not need (for East Asian text
// twice the text again), and still decodes whole. ASCII fills its room.
TEST(Utf, LongResultsKeepNoUnusedRoom) {
  const std::string_view pieces[] = {"\xE4\xB8\xAD", "\xC3\xA9", "a", "\xF0\x9F\x98\x80"};
  for (std::string_view piece : pieces) {
    std::string text;
    while (text.size() < 300000) text += piece;
    const WString w = Utf8ToWide(text);
    EXPECT_EQ(w, ReferenceUtf8ToWide(text)) << piece;
    EXPECT_LE(w.capacity(), w.size() + w.size() / 4) << piece;
  }
}

#define TEST_DISPLAY(X) X(dsNone) X(dsInline) X(dsInlineBlock) X(dsTableRowGroup)
HT_DEFINE_ENUM(TTestDisplay, uint8_t, TEST_DISPLAY)

TEST(Enums, KeywordLookup) {
  EXPECT_EQ(HtEnumFromKeyword<TTestDisplay>("inline-block", "ds"), TTestDisplay::dsInlineBlock);
  EXPECT_EQ(HtEnumFromKeyword<TTestDisplay>(std::u16string_view(u"Table-Row-Group"), "ds"),
            TTestDisplay::dsTableRowGroup);
  EXPECT_EQ(HtEnumFromKeyword<TTestDisplay>("inline", "ds"), TTestDisplay::dsInline);
  EXPECT_FALSE(HtEnumFromKeyword<TTestDisplay>("inlin", "ds"));
  EXPECT_FALSE(HtEnumFromKeyword<TTestDisplay>("inline-blocks", "ds"));
  EXPECT_FALSE(HtEnumFromKeyword<TTestDisplay>("none", "xx"));
  EXPECT_EQ(HtEnumName(TTestDisplay::dsInlineBlock), "dsInlineBlock");
  EXPECT_EQ(static_cast<int>(TTestDisplay::dsTableRowGroup), 3);
}

namespace {
struct TAnimal { virtual ~TAnimal() = default; virtual int Legs() const { return 0; } };
struct TDog : TAnimal { int Legs() const override { return 4; } };
using TAnimalClass = THtClassRef<TAnimal>;
const TAnimalClass& AnimalClass() {
  static const TAnimalClass c("TAnimal", nullptr, nullptr);
  return c;
}
const TAnimalClass& DogClass() {
  static const TAnimalClass c("TDog", &AnimalClass(), &HtFactory<TAnimal, TDog>);
  return c;
}
}  // namespace

TEST(ClassRefs, InheritanceAndFactories) {
  EXPECT_TRUE(DogClass().InheritsFrom(&AnimalClass()));
  EXPECT_TRUE(DogClass().InheritsFrom(&DogClass()));
  EXPECT_FALSE(AnimalClass().InheritsFrom(&DogClass()));
  EXPECT_EQ(DogClass().Create()->Legs(), 4);
  EXPECT_THROW(AnimalClass().Create(), EAbstractError);
}

TEST(Exceptions, FormattedMessages) {
  try {
    HtRaise<EHtmlParserException>("Invalid tag name {}. Line {} position {}", "x", 3, 7);
    FAIL();
  } catch (const EHtException& e) {
    EXPECT_STREQ(e.what(), "Invalid tag name x. Line 3 position 7");
  }
}

TEST(Geometry, EdgesAndRounding) {
  TRect a{0, 0, 10, 10}, b{10, 0, 20, 10};
  EXPECT_FALSE(RectsIntersect(a, b));  // sharing an edge only
  EXPECT_TRUE(RectsIntersect(a, TRect{9, 9, 11, 11}));
  EXPECT_TRUE(RectInsideRect(a, a));
  TRectF f{0, 0, 10, 10};
  EXPECT_TRUE(RectFContainsPoint(f, TPoint{0, 0}));
  EXPECT_FALSE(RectFContainsPoint(f, TPoint{10, 5}));
  EXPECT_FALSE(RectFContainsPointF(f, TPointF{5, 10}));
  EXPECT_EQ(RectFToRect(TRectF{0.5f, 1.5f, 2.5f, 3.5f}), (TRect{0, 2, 2, 4}));
  // Edges beyond the integer range stick to its ends instead of wrapping.
  EXPECT_EQ(RectFToRect(TRectF{-3e9f, 0, 3e9f, 1e30f}), (TRect{INT32_MIN, 0, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(PointFToPoint(TPointF{NAN, 2.5f}), (TPoint{0, 2}));
  TRect out;
  RectIntersection(a, TRect{20, 20, 30, 30}, out);
  EXPECT_LT(out.Right, out.Left);
  EXPECT_FALSE(FloatInRange(NAN, 0, 1));
  EXPECT_TRUE(FloatInRange(1, 0, 1));
  // Integers beyond 2^24 are compared exactly, not after rounding to float
  // (as a float, 16777217 becomes 16777216 and 16777219 becomes 16777220).
  EXPECT_TRUE(RectFIntersectsRect(TRectF{16777216.0f, 0, 16777220.0f, 1}, TRect{0, 0, 16777217, 1}));
  EXPECT_FALSE(RectFContainsPoint(TRectF{16777220.0f, 0, 16777224.0f, 1}, TPoint{16777219, 0}));
  TRectF m{1, 2, 4, 8};
  RectFMoveTo(m, 10, 20);
  EXPECT_EQ(m, (TRectF{10, 20, 13, 26}));
}

// The ASCII helpers at the edges of their ranges, beyond ASCII, and where a
// UTF-16 text meets an 8-bit one (a byte is the code point of its value,
// never sign-extended).
static_assert(IsAsciiLetter(u'A') && IsAsciiLetter('z') && !IsAsciiLetter(u'@') && !IsAsciiLetter('[') &&
              !IsAsciiLetter(u'`') && !IsAsciiLetter('{') && !IsAsciiLetter(u'\u00C0') && !IsAsciiLetter(char(0xC0)));
static_assert(IsAsciiHexDigit(u'f') && IsAsciiHexDigit('F') && !IsAsciiHexDigit(u'g') && !IsAsciiHexDigit('/') &&
              !IsAsciiHexDigit(u':') && IsAsciiAlnum('0') && !IsAsciiAlnum(u'_'));
static_assert(AsciiLower(u'\u00C0') == u'\u00C0' && AsciiUpper(u'\u00E0') == u'\u00E0' && AsciiLower('[') == '[' &&
              AsciiUpper('`') == '`' && AsciiLower(char(0xC0)) == char(0xC0));
static_assert(AsciiEqualsIgnoreCase(u"CaLc", "cAlC") && !AsciiEqualsIgnoreCase(u"calc", "cal") &&
              AsciiEqualsIgnoreCase(u"\u00E9", "\xE9") && !AsciiEqualsIgnoreCase(u"\uFFE9", "\xE9"));
static_assert(AsciiLowerEquals(u"URL", "url") && AsciiLowerEquals(u"Url", u"url") && !AsciiLowerEquals(u"url", "URL") &&
              !AsciiLowerEquals(u"\uFFE9", "\xE9"));
