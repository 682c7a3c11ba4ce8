/*
 * Checks the reading of colour text, the lookup of system colours, and arithmetic on colours.
 * Colours are 32-bit numbers with alpha in the top byte, then red, green and blue; 0x00000001 is
 * the result for text that is not a colour. Most tests run a table of inputs and exact results.
 * The system colour resolver is shared by the whole process, so the test that replaces it must put
 * the default back before others run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/htutils_colors.h"

using namespace ht;

namespace {

// Restores the default system colour resolver when a test replaced it.
class ResolverGuard {
 public:
  // A destructor runs however the test is left, even on a failed assertion or an exception, so a
  // replaced resolver cannot change the results of later tests.
  ~ResolverGuard() { SetSysColorResolver(nullptr); }
};

// Returns the index itself as an opaque colour, so a result shows which index a name was mapped
// to: "highlight" gives 0xFF00000D, index 13.
uint32_t TestResolver(int32_t index) { return 0xFF000000u | uint32_t(index); }

}  // namespace

TEST(Colors, StrToHTMLColorTable) {
  // Short hex doubles each digit, and alpha moves from the end of the text to the top byte:
  // "#f808" reads as ff, 88, 00, 88 and gives 0x88FF8800. Colour names ignore case, but
  // "transparent", "none" and "rgba(" do not. In rgba an opacity of 0.5 gives 127.5, rounded to
  // 0x80, and channels out of range are clamped, so 300 becomes 255 and -5 becomes 0.
  struct Case { const char* text; uint32_t color; };
  const Case cases[] = {
      // special values
      {"", 0xFF000000},            {"transparent", 0x00FFFFFF}, {"Transparent", 0x00000001},
      {"none", 0x1FFFFFFF},        {"None", 0x00000001},
      // hex forms
      {"#f80", 0xFFFF8800},        {"#f808", 0x88FF8800},       {"#ff8800", 0xFFFF8800},
      {"#FF8800", 0xFFFF8800},     {"#ff8800f", 0xFFFF8800},    {"#ff880080", 0x80FF8800},
      {"#ff8800801234", 0x80FF8800},
      {"#ff880", 0x00000001},      {"#gg0000", 0x00000001},     {"#", 0x00000001},
      {"#f", 0x00000001},          {"#ff", 0x00000001},         {"#ff8800 ", 0x00000001},
      {"#ff8800801234x", 0x00000001},
      // bare hex
      {"ff8800", 0xFFFF8800},      {"f80", 0xFFFF8800},         {"f808", 0x88FF8800},
      {"ff", 0x00000001},          {"hello", 0x00000001},
      // names
      {"red", 0xFFFF0000},         {"Red", 0xFFFF0000},         {"RED", 0xFFFF0000},
      {"AliceBlue", 0xFFF0F8FF},   {"yellowgreen", 0xFF9ACD32}, {"grey", 0xFF808080},
      {"lightgoldenrodyellow", 0xFFFAFAD2},
      {"rebeccapurple", 0x00000001}, {"darkgrey", 0x00000001},  {"slategrey", 0x00000001},
      {"red ", 0x00000001},
      // system names (default resolver: the classic scheme)
      {"ButtonFace", 0xFFD4D0C8},  {"btnface", 0xFFD4D0C8},     {"HIGHLIGHT", 0xFF0A246A},
      {"window", 0xFFFFFFFF},      {"windowtext", 0xFF000000},  {"infobk", 0xFFFFFFE1},
      // rgba
      {"rgba(255, 0, 0, 0.5)", 0x80FF0000}, {"rgba(#00ff00, 1)", 0xFF00FF00},
      {"rgba(0,0,255,0)", 0x000000FF},      {"rgba( 1, 2, 3, 1)", 0xFF010203},
      {"rgba(red,1)", 0xFFFF0000},          {"rgba(10, 20, 30)", 0xFF0A141E},
      {"rgba(300, -5, 0, 2)", 0xFFFF0000},  {"rgba(nonsense, 0.5)", 0x00000001},
      {"rgba(", 0x00000001},                {"RGBA(1,2,3,1)", 0x00000001},
      // notations that are not colours
      {"rgb(1, 2, 3)", 0x00000001}, {"hsl(0, 100%, 50%)", 0x00000001},
  };
  // The quotes in the message make the empty text and trailing spaces visible.
  for (const auto& c : cases) EXPECT_EQ(StrToHTMLColor(c.text), c.color) << '"' << c.text << '"';
}

TEST(Colors, StrToHTMLColorExDifferences) {
  struct Case { const char* text; uint32_t color; bool system; };
  const Case cases[] = {
      {"#f808", 0x00000001, false},                    // no four-digit form
      {"f808", 0x88FF8800, false},                     // ... but bare hex goes through StrToHTMLColor
      {"rgba(255, 0, 0, 0.5)", 0x00000001, false},     // no rgba(
      {"#f80", 0xFFFF8800, false},
      {"red", 0xFFFF0000, false},
      {"BtnFace", 0xFFD4D0C8, true},
      {"window", 0xFFFFFFFF, true},
      {"", 0xFF000000, false},
      {"none", 0x1FFFFFFF, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so the test fails if the function leaves the
    // flag unset.
    bool system = !c.system;
    EXPECT_EQ(StrToHTMLColorEx(c.text, system), c.color) << c.text;
    EXPECT_EQ(system, c.system) << c.text;
  }
}

TEST(Colors, NameLookups) {
  EXPECT_EQ(LookupColorName(u"DarkSlateGray"), 0xFF2F4F4Fu);
  EXPECT_EQ(LookupColorName(u"black"), 0xFF000000u);   // black is found, not "absent"
  EXPECT_EQ(LookupColorName(u"re\u0064"), 0xFFFF0000u);
  // A result of 0 means the name was not found. Black differs from it by its 0xFF alpha.
  EXPECT_EQ(LookupColorName(u"r\u00E9d"), 0u);
  EXPECT_EQ(LookupColorName(u""), 0u);
  EXPECT_EQ(LookupColorName(u"lightgoldenrodyellowx"), 0u);   // longer than any name
  EXPECT_EQ(LookupSystemColorName("C3DDKSHADOW"), 0xFF404040u);
  EXPECT_EQ(LookupSystemColorName("scrollbar"), 0xFFD4D0C8u);
  EXPECT_EQ(LookupSystemColorName("red"), 0u);
  EXPECT_EQ(LookupSystemColorName(""), 0u);
  EXPECT_EQ(LookupSystemColorName("gradientinactivecaptionx"), 0u);
}

TEST(Colors, RgbaNestingIsBounded) {
  std::string text;
  // Half a million characters of open brackets: a parser that recursed once per level without a
  // limit would run out of stack here.
  for (int i = 0; i < 100000; ++i) text += "rgba(";
  EXPECT_EQ(StrToHTMLColor(text + "red, 1)"), 0x00000001u);
  EXPECT_EQ(StrToHTMLColor("rgba(rgba(red"), 0x00FF0000u);   // one level of nesting still reads
}

TEST(Colors, SystemColorResolver) {
  ResolverGuard guard;
  EXPECT_EQ(DefaultSysColor(15), 0xFFD4D0C8u);
  EXPECT_EQ(DefaultSysColor(99), 0xFF000000u);     // unknown index: opaque black
  EXPECT_EQ(DefaultSysColor(-1), 0xFF000000u);
  // clBtnFace as the platform writes it: a negative word with the index.
  const int32_t btnFace = int32_t(0xFF00000F);
  // The platform order has blue above green and red, so D4 D0 C8 comes back as C8 D0 D4, without
  // alpha. A number that is not a system colour passes through unchanged, as the next check shows.
  EXPECT_EQ(ResolveSysColor(btnFace), 0x00C8D0D4);
  EXPECT_EQ(ResolveSysColor(0x00123456), 0x00123456);
  EXPECT_EQ(ColorToHTMLColor(btnFace), 0xFFD4D0C8u);
  EXPECT_EQ(ColorToHTMLColor(0x000000FF), 0xFFFF0000u);   // platform red

  SetSysColorResolver(&TestResolver);
  EXPECT_EQ(GetSysColorResolver(), &TestResolver);
  EXPECT_EQ(StrToHTMLColor("highlight"), 0xFF00000Du);
  EXPECT_EQ(LookupSystemColorName("menubar"), 0xFF00001Eu);
  // The resolver answers in HTML order. ColorToHTMLColor must return that same order, so the index
  // stays in the low byte and does not end up in red.
  EXPECT_EQ(ColorToHTMLColor(btnFace), 0xFF00000Fu);
  SetSysColorResolver(nullptr);
  EXPECT_EQ(GetSysColorResolver(), &DefaultSysColor);
}

TEST(Colors, ToTextAndRoundTrip) {
  // The text puts alpha last and leaves it out when it is FF. A colour with alpha 0 therefore
  // needs eight digits, or it would read back as opaque.
  EXPECT_EQ(HTMLColortoStr(0xFF123456), "#123456");
  EXPECT_EQ(HTMLColortoStr(0x00123456), "#12345600");
  EXPECT_EQ(HTMLColortoStr(0x80ABCDEF), "#abcdef80");
  EXPECT_EQ(HTMLColortoHex(0x80ABCDEF), "abcdef");
  EXPECT_EQ(HTMLColortoHex(0), "000000");
  std::mt19937 rng(42);
  for (int i = 0; i < 2000; ++i) {
    // Odd rounds are forced opaque to cover the six-digit form, which random alpha would produce
    // only about once in 256 rounds.
    const uint32_t c = (i % 2) ? (rng() | 0xFF000000u) : rng();
    ASSERT_EQ(StrToHTMLColor(HTMLColortoStr(c)), c) << std::hex << c;
  }
  for (uint32_t c : {HtColorBlack, HtColorTransparent, HtColorNone, HtColorInvalid, 0u, 0xFFFFFFFFu})
    EXPECT_EQ(StrToHTMLColor(HTMLColortoStr(c)), c) << std::hex << c;
}

TEST(Colors, HexDigitsAndMake) {
  // Being static_asserts, these checks also require the functions to remain usable in constant
  // expressions.
  static_assert(HexDigitValue(u'7') == 7 && HexDigitValue(u'b') == 11 && HexDigitValue(u'F') == 15);
  // A character that is no hex digit gives 0, the same as '0', so callers have to validate the
  // text themselves.
  static_assert(HexDigitValue(u'g') == 0 && HexDigitValue(0xFF10) == 0);
  static_assert(MakeHTMLColor(0x12, 0x34, 0x56) == 0x00123456);
  // Channels keep their low byte and are not clamped: 257 becomes 01, -1 becomes FF and 512
  // becomes 00.
  static_assert(MakeHTMLColor(256 + 1, -1, 512) == 0x0001FF00);
  // The top byte is dropped by the swap, so alpha has to be added again afterwards.
  static_assert(SwapRedBlue(0xAA123456) == 0x00563412);
}

TEST(Colors, LightenDarken) {
  // Lightening moves each channel the given percentage of its distance to 255, darkening the same
  // share towards 0, and alpha stays. For 0x80 at 50 percent, 127 * 50 / 100 = 63.5 rounds to 64,
  // giving 192 (C0) and 64 (40).
  struct Case { uint32_t c; int percent; uint32_t lighter, darker; };
  const Case cases[] = {
      {0xFF808080, 50, 0xFFC0C0C0, 0xFF404040},
      {0x40102030, 0, 0x40102030, 0x40102030},
      {0x40102030, 100, 0x40FFFFFF, 0x40000000},
      {0xFF000000, 60, 0xFF999999, 0xFF000000},     // 255 * 60 / 100 = 153
      {0xFF0A0B0C, 33, 0xFF5B5C5C, 0xFF070708},       // MulDiv rounds 80.85, 80.52, 80.19
      {0x00FF0000, 200, 0x00FFFFFF, 0x00000000},    // out of range stays within a byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LightenColor(c.c, c.percent), c.lighter) << std::hex << c.c << ' ' << c.percent;
    EXPECT_EQ(DarkenColor(c.c, c.percent), c.darker) << std::hex << c.c << ' ' << c.percent;
  }
}

TEST(Colors, HSV) {
  // Hue is in degrees, saturation and value in percent.
  THSVColor red = HTMLColorToHSV(0xFFFF0000);
  EXPECT_DOUBLE_EQ(red.Hue, 0);
  EXPECT_DOUBLE_EQ(red.Saturation, 100);
  EXPECT_DOUBLE_EQ(red.Value, 100);
  THSVColor grey = HTMLColorToHSV(0x808080);
  // A grey has no hue of its own. The conversion reports 300, which has no effect on the colour
  // while saturation is 0.
  EXPECT_DOUBLE_EQ(grey.Hue, 300);
  EXPECT_DOUBLE_EQ(grey.Saturation, 0);
  EXPECT_NEAR(grey.Value, 50.196, 1e-3);
  THSVColor magentaish = HTMLColorToHSV(0xFF0080);   // red is max, green < blue: wraps past 360
  // 360 - 60 * 128 / 255 = 329.88.
  EXPECT_NEAR(magentaish.Hue, 329.88, 1e-2);
  EXPECT_DOUBLE_EQ(HTMLColorToHSV(0).Value, 0);

  // The result carries alpha 0, so a caller that wants an opaque colour must set the top byte.
  EXPECT_EQ(HSVToHTMLColor({120, 100, 100}), 0x0000FF00u);
  EXPECT_EQ(HSVToHTMLColor({0, 0, 50}), 0x00808080u);
  EXPECT_EQ(HSVToHTMLColor({0, 100, 100}), 0x00FF0000u);
  EXPECT_EQ(HSVToHTMLColor({240, 100, 100}), 0x000000FFu);
  EXPECT_EQ(HSBtoRGBColor(60, 100, 100), 0x00FFFF00u);
  EXPECT_EQ(HSVToHTMLColor({0, 0, 200}), 0x00FFFFFFu);   // value above 100 saturates

  // Saturated colours survive the round trip within a step of rounding.
  for (uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu, 0xFF8000u}) {
    const uint32_t back = HSVToHTMLColor(HTMLColorToHSV(c));
    // Channels are compared one at a time, because a rounding step of 1 in red would be a
    // difference of 65536 in the whole number.
    for (int shift = 0; shift <= 16; shift += 8)
      EXPECT_NEAR(double((back >> shift) & 0xFF), double((c >> shift) & 0xFF), 1.0) << std::hex << c;
  }
  // Absurd input gives some colour, never undefined behaviour.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The results are ignored on purpose. Converting NaN or an out-of-range double to an integer is
  // undefined in C++, so the values must be limited before the cast.
  HSVToHTMLColor({nan, nan, nan});
  HSVToHTMLColor({inf, 50, 50});
  HSVToHTMLColor({-1e300, 1e300, -1e300});
}

TEST(Colors, ApplyOpacity) {
  // Opacity scales the alpha already present and does not replace it: 0x80 at 0.5 gives 0x40. The
  // colour channels stay as they are.
  struct Case { uint32_t c; float opacity; uint32_t result; };
  const Case cases[] = {
      {0xFF000000, 0.5f, 0x80000000},      // 127.5 rounds to even 128
      {0x12345678, 1.0f, 0x12345678},
      {0x12345678, 0.99995f, 0x12345678},  // within 1e-4 of 1
      {0xFF112233, 0.0f, 0x00112233},
      {0x80112233, 0.5f, 0x40112233},
      {0xFF112233, 1.5f, 0xFF112233},      // clamped
      {0xFF112233, -0.5f, 0x00112233},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyOpacity(c.c, c.opacity), c.result) << c.opacity;
  // NaN must end as fully transparent, like opacity 0.
  EXPECT_EQ(ApplyOpacity(0xFF112233, std::numeric_limits<float>::quiet_NaN()), 0x00112233u);
}
