/*
 * Checks the low-level helpers the markup code rests on: rounding and scaled division, UTF-8 to
 * UTF-16 conversion, enum keywords, class references, formatted exceptions and rectangles. Most
 * tests pass literal inputs and compare against literal results, with ties, saturation, overflow
 * and malformed text beside the plain cases. The class tests use a small two-level hierarchy whose
 * descriptors are built on first use and then shared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "markup/htutils_base.h"
#include "markup/htutils_geometry.h"

using namespace ht;

TEST(Rounding, TiesAndDirections) {
  // One input with the result expected from each of the three functions, so a row shows where they
  // part: -2.5 gives -2 to even, -3 away from zero and -2 truncated.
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
  // A zero divisor yields -1 rather than a trap. Overflow yields the same value, so a caller can't
  // tell either from a true quotient of -1.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x40000000, 0x40000000, 0x40000000), 0x40000000);  // 64-bit product
  EXPECT_EQ(MulDiv(0x40000000, 8, 1), -1);                            // overflow
}

TEST(Utf, RoundTripAndReplacement) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a é 中 😀
  WString w = Utf8ToWide(text);
  // The emoji lies beyond U+FFFF and so takes two units, a surrogate pair; the other three
  // characters take one each.
  EXPECT_EQ(w, (WString{u'a', 0xE9, 0x4E2D, 0xD83D, 0xDE00}));
  EXPECT_EQ(WideToUtf8(w), text);
  EXPECT_EQ(WideToUtf8(WString{0xD800, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf8ToWide("\xC3"), WString{0xFFFD});             // truncated
  // The three bytes together become one U+FFFD, not one per byte, and decoding resumes at the "z".
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80z"), (WString{0xFFFD, u'z'}));  // encoded surrogate
  // The explicit length keeps the zero byte; built from the bare literal, the string would end
  // after "a".
  EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), (WString{u'a', 0, u'b'}));
}

// ASCII is read in blocks: a multi-byte or broken sequence at any offset of a
// block, and a truncated one at the very end, must decode as on its own.
TEST(Utf, SequencesAtEveryOffsetOfAsciiRuns) {
  for (size_t before = 0; before < 20; ++before) {
    for (const std::string seq : {"\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\xE4\xB8"}) {
      const std::string ascii(before, 'x');
      // The expectation is the converter's own result for the sequence alone, so this test proves
      // independence from position; the exact values are pinned by the test above.
      const WString expectedSeq = Utf8ToWide(seq);
      EXPECT_EQ(Utf8ToWide(ascii + seq + ascii), WString(ascii.begin(), ascii.end()) + expectedSeq +
                                                    WString(ascii.begin(), ascii.end()))
          << before;
      EXPECT_EQ(Utf8ToWide(ascii + seq), WString(ascii.begin(), ascii.end()) + expectedSeq) << before;
    }
  }
}

#define TEST_DISPLAY(X) X(dsNone) X(dsInline) X(dsInlineBlock) X(dsTableRowGroup)
HT_DEFINE_ENUM(TTestDisplay, uint8_t, TEST_DISPLAY)

TEST(Enums, KeywordLookup) {
  // The hyphen is dropped, case is ignored and the prefix is put in front, so "inline-block" with
  // "ds" finds dsInlineBlock. The whole name must match, hence the near misses below.
  EXPECT_EQ(HtEnumFromKeyword<TTestDisplay>("inline-block", "ds"), TTestDisplay::dsInlineBlock);
  EXPECT_EQ(HtEnumFromKeyword<TTestDisplay>(std::u16string_view(u"Table-Row-Group"), "ds"),
            TTestDisplay::dsTableRowGroup);
  EXPECT_EQ(HtEnumFromKeyword<TTestDisplay>("inline", "ds"), TTestDisplay::dsInline);
  EXPECT_FALSE(HtEnumFromKeyword<TTestDisplay>("inlin", "ds"));
  EXPECT_FALSE(HtEnumFromKeyword<TTestDisplay>("inline-blocks", "ds"));
  EXPECT_FALSE(HtEnumFromKeyword<TTestDisplay>("none", "xx"));
  EXPECT_EQ(HtEnumName(TTestDisplay::dsInlineBlock), "dsInlineBlock");
  // Values follow the order of the list from 0, so inserting an entry before this one changes the
  // number.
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
  // Calling AnimalClass() here builds the parent descriptor before its address is taken, whatever
  // order the tests run in.
  static const TAnimalClass c("TDog", &AnimalClass(), &HtFactory<TAnimal, TDog>);
  return c;
}
}  // namespace

TEST(ClassRefs, InheritanceAndFactories) {
  EXPECT_TRUE(DogClass().InheritsFrom(&AnimalClass()));
  EXPECT_TRUE(DogClass().InheritsFrom(&DogClass()));
  EXPECT_FALSE(AnimalClass().InheritsFrom(&DogClass()));
  EXPECT_EQ(DogClass().Create()->Legs(), 4);
  // The base descriptor was given a null factory, so creating from it throws.
  EXPECT_THROW(AnimalClass().Create(), EAbstractError);
}

TEST(Exceptions, FormattedMessages) {
  try {
    HtRaise<EHtmlParserException>("Invalid tag name {}. Line {} position {}", "x", 3, 7);
    // Reached only if nothing was thrown; without it a silent return would pass.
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
  // Ties go to even on each edge: 0.5 to 0, 1.5 to 2, 2.5 to 2 and 3.5 to 4.
  EXPECT_EQ(RectFToRect(TRectF{0.5f, 1.5f, 2.5f, 3.5f}), (TRect{0, 2, 2, 4}));
  // Edges beyond the integer range stick to its ends instead of wrapping.
  EXPECT_EQ(RectFToRect(TRectF{-3e9f, 0, 3e9f, 1e30f}), (TRect{INT32_MIN, 0, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(PointFToPoint(TPointF{NAN, 2.5f}), (TPoint{0, 2}));
  TRect out;
  RectIntersection(a, TRect{20, 20, 30, 30}, out);
  // Disjoint rectangles leave an inverted result, not a zeroed one.
  EXPECT_LT(out.Right, out.Left);
  EXPECT_FALSE(FloatInRange(NAN, 0, 1));
  EXPECT_TRUE(FloatInRange(1, 0, 1));
  // Integers beyond 2^24 are compared exactly, not after rounding to float
  // (as a float, 16777217 becomes 16777216 and 16777219 becomes 16777220).
  EXPECT_TRUE(RectFIntersectsRect(TRectF{16777216.0f, 0, 16777220.0f, 1}, TRect{0, 0, 16777217, 1}));
  EXPECT_FALSE(RectFContainsPoint(TRectF{16777220.0f, 0, 16777224.0f, 1}, TPoint{16777219, 0}));
  TRectF m{1, 2, 4, 8};
  RectFMoveTo(m, 10, 20);
  // The size is kept: 3 wide and 6 high, so the far corner lands at 13, 26.
  EXPECT_EQ(m, (TRectF{10, 20, 13, 26}));
}
