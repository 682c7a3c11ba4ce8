/*
 * Exercises the text helpers: blank and affix tests, character sets and searches, token cutting,
 * replacement, enum lookup, and conversion between numbers and text. Tests are mostly tables of
 * inputs and expected results run through one loop, so a new case is usually one more row. Some
 * helpers edit their argument in place; for those, both the return value and what is left of the
 * argument are checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "base/htutils_text.h"

using namespace ht;

// Two notions of blank are pinned here. BlankString and BlankAnsiString go by code value, so \x01
// is blank and U+00A0 is not, while IsBlankText accepts U+00A0, rejects \x01 and takes a null
// pointer as blank. They are not interchangeable.
TEST(TextTests, BlankAndAffixes) {
  EXPECT_TRUE(BlankString(u""));
  EXPECT_TRUE(BlankString(u" \t\r\n"));
  EXPECT_FALSE(BlankString(u" \u00A0"));  // only <= U+0020 counts
  EXPECT_TRUE(BlankAnsiString(" \x01"));
  EXPECT_FALSE(BlankAnsiString(" \xC2\xA0"));
  EXPECT_TRUE(IsBlankText(nullptr));
  EXPECT_TRUE(IsBlankText(u"\t\n\r \u00A0"));
  EXPECT_FALSE(IsBlankText(u" \x01"));

  // An empty affix is treated differently at the two ends: it is no prefix, yet it is a suffix.
  EXPECT_FALSE(StrStartsWith(u"abc", u""));
  EXPECT_TRUE(StrEndsWith(u"abc", u""));
  EXPECT_TRUE(StrStartsWith(u"abc", u"ab"));
  EXPECT_FALSE(StrStartsWith(u"ab", u"abc"));
  EXPECT_TRUE(StrEndsWith(u"abc", u"bc"));
  EXPECT_FALSE(StrEndsWith(u"bc", u"abc"));
  EXPECT_FALSE(StrEndsWith(u"abc", u"Bc"));
}

TEST(TextTests, CharSetsAndSearches) {
  TAnsiCharSet set(",;");
  set.IncludeRange('0', '9');
  EXPECT_TRUE(AnsiCharInSet(',', set));
  EXPECT_TRUE(AnsiCharInSet('5', set));
  EXPECT_FALSE(AnsiCharInSet('a', set));
  EXPECT_FALSE(WideCharInSet(0x012C, set));  // low byte is ',' but >= U+0100 is never in a set
  EXPECT_TRUE(WideCharInSet(u';', set));
  EXPECT_TRUE(WideCharInSet(u'7', set.ToBitset()));
  EXPECT_FALSE(WideCharInSet(0x012C, set.ToBitset()));

  // Offsets and results count from 1, and 0 means not found. The search includes the offset
  // itself: in "abab", offset 2 gives 2 and offset 3 gives 4. Offsets below 1 or past the end give
  // 0 even though the text holds a match.
  struct Case { int offset; int expected; };
  for (Case c : {Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{5, 0}, Case{0, 0}, Case{-1, 0}, Case{6, 0}}) {
    EXPECT_EQ(WideCharPosEx(u'b', u"abab", c.offset), c.expected) << c.offset;
    EXPECT_EQ(AnsiCharPosEx('b', "abab", c.offset), c.expected) << c.offset;
  }
  EXPECT_EQ(WideCharPosEx(u'a', u"", 1), 0);
  // The second argument limits how many bytes are examined, so the z in third place is found with
  // 3 and missed with 2.
  EXPECT_EQ(IndexByte("xyz", 3, 'z'), 3);
  EXPECT_EQ(IndexByte("xyz", 2, 'z'), 0);

  EXPECT_TRUE(IsAnsiStrInArray("b", {"a", "b"}));
  EXPECT_FALSE(IsAnsiStrInArray("B", {"a", "b"}));
  // The array items are UTF-8 and are matched by character: three wide units here equal five
  // bytes, so raw lengths cannot be compared.
  EXPECT_TRUE(IsStrInArray(u"\u00E9t\u00E9", {"x", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_TRUE(IsStrInArray(u"div", {"span", "div"}));
  EXPECT_FALSE(IsStrInArray(u"di", {"span", "div"}));
}

// With skip set, leading delimiters are dropped and the one ending the token is consumed. Without
// it, leading delimiters stay in the token and the ending one stays in the rest: ",,a,b" splits
// into ",,a" and ",b".
TEST(TextTests, FetchToken) {
  struct Case { const char* s; bool skip; const char* token; const char* rest; };
  const Case cases[] = {
      {"a,b", true, "a", "b"},     {"a,b", false, "a", ",b"},
      {",,a,b", true, "a", "b"},   {",,a,b", false, ",,a", ",b"},
      {",,,", true, "", ""},       {",,,", false, ",,,", ""},
      {"abc", true, "abc", ""},    {"a;b,c", true, "a", "b,c"},
      {"", true, "", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    EXPECT_EQ(FetchToken(s, ",;", c.skip), c.token) << c.s;
    EXPECT_EQ(s, c.rest) << c.s;
    WString w = Utf8ToWide(c.s);
    // The wide variant cuts a wide string but returns the token as UTF-8, hence the same narrow
    // expectation.
    EXPECT_EQ(FetchTokenW(w, ",;", c.skip), c.token) << c.s;
    EXPECT_EQ(w, Utf8ToWide(c.rest)) << c.s;
  }
  std::string s = "a,b";
  EXPECT_EQ(FetchToken(s, "", true), "");  // no delimiters: nothing happens
  EXPECT_EQ(s, "a,b");
  WString w = u"\u00E9\u012C,x";  // U+012C must not count as ','
  EXPECT_EQ(FetchTokenW(w, ",", true), "\xC3\xA9\xC4\xAC");
  EXPECT_EQ(w, u"x");
}

TEST(TextTests, ReplaceAndAppend) {
  // Matches are taken from the left without overlap, so replacing "aa" in "aaa" gives "ba", not
  // "ab". An empty pattern leaves the text alone.
  struct Case { const char16_t* s; const char16_t* from; const char16_t* to; const char16_t* expected; };
  const Case cases[] = {
      {u"aaa", u"aa", u"b", u"ba"},      {u"aaa", u"a", u"bb", u"bbbbbb"},
      {u"aaa", u"", u"b", u"aaa"},       {u"abc", u"x", u"y", u"abc"},
      {u"ab", u"abc", u"y", u"ab"},      {u"a.b.c", u".", u"/", u"a/b/c"},
      {u"x$$|$#y$$|$#", u"$$|$#", u"12", u"x12y12"}, {u"abcabc", u"bc", u"", u"aa"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceStr(c.s, c.from, c.to), c.expected);

  WString s;
  // The delimiter goes in only when the text already holds something, so the first call yields "a"
  // alone.
  AppendDelimited(s, "a", ", ");
  AppendDelimited(s, "\xC3\xA9", ", ");
  EXPECT_EQ(s, u"a, \u00E9");
  ReplaceChar(s, u'a', u'b');
  EXPECT_EQ(s, u"b, \u00E9");
}

#define TEST_BREAK(X) X(cbaAuto) X(cbaAvoid) X(cbaAvoidPage)
HT_DEFINE_ENUM(TTestBreak, uint8_t, TEST_BREAK)

TEST(TextTests, EnumLookup) {
  // Lookup ignores case and hyphens: "cba" plus "avoid-page" matches cbaAvoidPage. The whole name
  // must match, so "avoid-pag" fails rather than settling for cbaAvoid.
  TTestBreak v = TTestBreak::cbaAuto;
  EXPECT_TRUE(TryStrToEnumPrefixed("cba", "avoid-page", v));
  EXPECT_EQ(v, TTestBreak::cbaAvoidPage);
  EXPECT_TRUE(TryStrToEnumPrefixed("cba", WString(u"AVOID"), v));
  EXPECT_EQ(v, TTestBreak::cbaAvoid);
  EXPECT_TRUE(TryStrToEnum("CBA-auto", v));
  EXPECT_EQ(v, TTestBreak::cbaAuto);
  EXPECT_FALSE(TryStrToEnumPrefixed("cba", "avoid-pag", v));
  EXPECT_FALSE(TryStrToEnum("avoid", v));
  EXPECT_EQ(v, TTestBreak::cbaAuto);  // unchanged on failure
}

TEST(TextTests, HexToInt) {
  // Each character adds its value to 16 times the total so far: "1-" is 16 - 1 = 15. Eight F
  // digits fill all 32 bits and read as -1.
  struct Case { const char16_t* s; int32_t v; };
  const Case cases[] = {
      {u"0x1F", 31}, {u"1Fh", 31}, {u"1f", 31}, {u"", 0}, {u"0x", 0}, {u"FFFFFFFF", -1},
      {u"100000000", 0},  // digits beyond the eighth vanish
      {u"g", 16}, {u"1-", 15},  // out-of-range letters and others count as 16.. and -1
  };
  for (const Case& c : cases) EXPECT_EQ(HexToInt(c.s), c.v) << WideToUtf8(c.s);
}

TEST(TextTests, IStrToFloat) {
  // Text that does not parse to its end gives 0, so a trailing space fails where leading ones
  // pass. Fraction digits past the seventh are cut, not rounded: 0.123456789 becomes 0.1234567.
  struct Case { const char* s; double v; };
  const Case cases[] = {
      {"1,5", 1.5},   {"1.5", 1.5},  {"1e3", 1000}, {"1e+3", 0},    {"1e20", 0},
      {"12abc", 0},   {"   ", 0},    {"", 0},       {"  -2.25", -2.25}, {"+.5", 0.5},
      {",25", 0.25},  {"1e-2", 0.01}, {"3.14159", 3.14159}, {"0.123456789", 0.1234567},
      {"x1", 0},      {"1 ", 0},     {"1e16", 1e16}, {"7.", 7},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(iStrToFloat(c.s), c.v) << c.s;
  EXPECT_EQ(iStrToFloat(std::string(400, '9')), 0);  // beyond the double range
}

TEST(TextTests, FloatToStrDot) {
  // Exact ties go to the even digit: 7.5 gives 8 but 6.5 gives 6. A value that rounds to zero
  // loses its sign.
  struct Case { int decimals; double v; const char* s; };
  const Case cases[] = {
      {2, 3.14159, "3.14"}, {2, 2.996, "3"},   {3, 0.5, ".5"},     {2, 0.05, ".05"},
      {2, -0.05, "-.05"},   {2, -3.14159, "-3.14"}, {1, 1.25, "1.2"}, {0, 7.5, "8"},
      {0, 6.5, "6"},        {4, 10, "10"},     {2, 0.005, "0"},    {2, -0.004, "0"},
      {2, -0.0, "0"},       {9, 1.000000001, "1.000000001"},     {2, 1e20, "100000000000000000000"},
      {2, std::numeric_limits<double>::quiet_NaN(), "0"}, {2, 20.736, "20.74"}, {2, 0.7, ".7"}, {1, -2.6, "-2.6"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStrDot(c.decimals, c.v), c.s) << c.decimals << " " << c.v;
}

TEST(TextTests, FormatFloatDot) {
  // Ties here round away from zero, unlike FloatToStrDot: -1.25 becomes -1.3. 2.675 gives 2.68
  // although its double lies just below the tie. The section is chosen after rounding, so 0.01
  // under "0.0" uses the zero section.
  struct Case { const char* fmt; double v; const char* s; };
  const Case cases[] = {
      {"0.##", 3.14159, "3.14"},     {"0.##", 2.5, "2.5"},         {"0.##", 2, "2"},
      {"0.00", 2, "2.00"},           {"#.##", 0.5, ".5"},          {"0.#", -1.25, "-1.3"},
      {"#,##0.00", 1234567.891, "1 234 567.89"},                  {"#,##0", 999, "999"},
      {"000", 7, "007"},             {"0.00E+00", 12345, "1.23E+04"}, {"0.0E-0", 0.00125, "1.3E-3"},
      {"0;(0)", -5, "(5)"},          {"0.0;-0.0;\"zero\"", 0.01, "zero"}, {"0 'px'", 12, "12 px"},
      {"0.00", 2.675, "2.68"},       {"0.##", 1e-20, "0"},
      // Placeholders after the exponent's digits stand for nothing.
      {"0E+0#", 5, "5E+0"},          {"0.0E+00##0 'x'", 5, "5.0E+00 x"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloatDot(c.fmt, c.v), c.s) << c.fmt << " " << c.v;
}

namespace {

// Counts live objects: a leak leaves the counter above zero and a double free takes it below. The
// counter is held by reference and must outlive the objects.
struct TCountedText : THtObject {
  explicit TCountedText(int& alive) : alive_(alive) { ++alive_; }
  ~TCountedText() override { --alive_; }
  int& alive_;
};

}  // namespace

TEST(TextTests, FreeStringsObjects) {
  for (bool owns : {false, true}) {
    int alive = 0;
    {
      TFastStringList list(owns);
      // release() passes a raw pointer because a list that does not own its objects refuses a
      // unique_ptr.
      list.AddObject("a", std::make_unique<TCountedText>(alive).release());
      list.Add("b");  // no object
      list.AddObject("c", std::make_unique<TCountedText>(alive).release());
      ASSERT_EQ(alive, 2);
      FreeStringsObjects(list);
      EXPECT_EQ(alive, 0) << owns;
      EXPECT_EQ(list.Count(), 3);  // the items stay
      // The slot must be null after the call, since an owning list's destructor would otherwise
      // free the object again.
      EXPECT_EQ(list.Objects(0), nullptr);
    }  // an owning list must not free them again
    EXPECT_EQ(alive, 0);
  }
}
