// DirectWrite text of the Direct2D canvas: measuring against the Qt canvas,
// typography features, DrawText and its decorations, letter spacing through
// the custom renderer, text objects (colour ranges, ellipsis, rotation,
// underline ranges) and hit testing of ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "backends/htcanvasdx_text.h"
#include "backends/htdwfonts.h"
#include "base/htutils_case.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PixelAt;

// Measures and paints text with the Direct2D canvas, then checks the widths against figures
// recorded from the Qt canvas and the pixels against the font's own metrics. The DwText fixture
// gives each test a fresh font collection and canvas. Its Width helper measures, its Paint helper
// draws on a white bitmap, and DwInk reduces the result to the box of its dark pixels, which is
// compared with positions worked out from ascent, offsets and measured widths. Text objects are
// created first, then changed, and drawn last in a paint pass.
struct TQtWidth {
  const char16_t* Family;
  int Px;
  uint8_t Style;
  const char16_t* Text;
  float Width;
};
// The included file supplies the rows as initialisers, so their values must follow the field order
// of TQtWidth.
constexpr TQtWidth kQtWidths[] = {
#include "tests/backends/data/qt_text_widths.inc"
};

// The box of the pixels darker than light grey inside R (empty: Right < Left).
TRect DwInk(const THtBitmapGP& b, TRect r, uint32_t* colour = nullptr) {
  // Starts inside out so that the first dark pixel sets all four edges. With no ink, Right stays
  // r.Left - 1, which is -1 for an area starting at column 0; the callers test for that sign.
  TRect ink{r.Right, r.Bottom, r.Left - 1, r.Top - 1};
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const uint32_t p = PixelAt(b, x, y);
      // Background needs all three channels above 0xC0, so pure red counts as ink because its
      // green and blue are 0.
      if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0) continue;
      ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x), std::max(ink.Bottom, y)};
      // Overwritten at each dark pixel, so the last one in reading order remains.
      if (colour) *colour = p;
    }
  return ink;
}

THtTextStyle DwStyle(uint32_t color = 0xFF000000) {
  THtTextStyle s;
  s.Init();
  s.Color = color;
  s.DecorationColor = 0xFF000000;
  return s;
}

class DwText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!THtCanvasDX::IsAvailable()) GTEST_SKIP() << "Direct2D is not available here";
    // Made only after the availability check, so Fonts stays null in a skipped test.
    Fonts = HtCanvasDXClass().CreateFontCollection();
  }
  THtFontDX& Font(const char16_t* family, float px, uint8_t style = 0) {
    return static_cast<THtFontDX&>(Fonts->GetFont(family, style, px));
  }
  // start counts from 1, and a count of -1 runs to the end of the text.
  float Width(WStringView text, THtFont& font, const THtTextStyle& style = HtDefaultTextStyle(), int32_t start = 1,
              int32_t count = -1) {
    return HtCanvasDXClass().TextWidth(text, font, style, 1, start, count);
  }
  // Draw on white into a W x H bitmap.
  void Paint(THtBitmapGP& b, const std::function<void(THtCanvasDX&)>& draw) {
    test::PaintInto(Canvas, b, [&](THtCanvasDX& c) {
      // Needed before drawing: a pixel left at zero would count as ink in DwInk.
      c.Clear(0xFFFFFFFF);
      draw(c);
    });
  }
  std::unique_ptr<THtFontCollection> Fonts;
  THtCanvasDX Canvas;
};

TEST_F(DwText, WidthsAgreeWithTheQtCanvas) {
  // One percent of Qt's width is allowed either way, so 2 px for a text of 200 px.
  for (const TQtWidth& c : kQtWidths) {
    THtFont& font = Font(c.Family, float(c.Px), c.Style);
    const float w = Width(c.Text, font);
    std::printf("width of \"%s\": %.3f (Qt %.3f)\n", std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)).c_str(), w, c.Width);
    EXPECT_NEAR(w, c.Width, c.Width / 100) << std::string(c.Text, c.Text + 10);
  }
}

TEST_F(DwText, MeasuringEdgeCases) {
  THtFontDX& sans = Font(u"Liberation Sans", 16);
  EXPECT_EQ(Width(u"abc", sans, HtDefaultTextStyle(), 2, 0), 0);
  // Position 4 is just past the third letter: nothing is left to measure and the result is 0, not
  // an error.
  EXPECT_EQ(Width(u"abc", sans, HtDefaultTextStyle(), 4, -1), 0);
  EXPECT_EQ(Width(u"", sans), 0);
  // A carriage return measures like a space.
  EXPECT_FLOAT_EQ(Width(u"a\rb", sans), Width(u"a b", sans));
  EXPECT_FLOAT_EQ(Width(u"xabcx", sans, HtDefaultTextStyle(), 2, 3), Width(u"abc", sans));
  THtTextStyle spaced = DwStyle();
  spaced.LetterSpacing = 2;
  // Spacing is added after every letter, the last one included: 4 x 2 = 8.
  EXPECT_FLOAT_EQ(Width(u"abcd", sans, spaced), Width(u"abcd", sans) + 8);
  // Metrics of the font.
  EXPECT_GT(sans.Ascent, 12);
  EXPECT_LT(sans.Ascent, 16);
  EXPECT_GT(sans.Descent, 2);
  EXPECT_NEAR(sans.SpaceWidth, Width(u" ", sans), 0.01);
  // Despite its name, the value is compared with the width of "i", not with a mean over several
  // letters.
  EXPECT_NEAR(sans.AverageCharWidth, Width(u"i", sans), 0.01);
  EXPECT_FALSE(sans.Monospace);
  EXPECT_TRUE(Font(u"Liberation Mono", 14).Monospace);
  EXPECT_GE(sans.UnderlineThickness, 1);
  // Wine's fonts put the underline's centre about on the baseline.
  EXPECT_GT(sans.UnderlineOffset, -1);
}

TEST_F(DwText, FamilyNamesAndSizes) {
  // Weight and width words at the end of a name are split off, whatever their case, and become
  // numbers: "Light" gives weight 300, "Narrow" gives stretch 1. A weight in the name wins over
  // the style flag, so Light with fsBold stays 300, while fsLight without such a word gives 200.
  // Helvetica is replaced by Arial only as a whole name; HelveticaNeue passes unchanged.
  struct TCase {
    const char16_t* Name;
    uint8_t Style;
    const char16_t* Family;
    int Weight, Stretch;
  } const cases[] = {
      {u"Liberation Sans Light", 0, u"Liberation Sans", 300, 5},
      {u"liberation sans light", 0, u"liberation sans", 300, 5},
      {u"Liberation Sans Light", THtFont::fsBold, u"Liberation Sans", 300, 5},
      {u"Liberation Sans Narrow", 0, u"Liberation Sans", 400, 1},
      {u"Liberation Sans EXTRABOLD", 0, u"Liberation Sans", 800, 5},
      {u"Liberation Sans bold", 0, u"Liberation Sans", 700, 5},
      {u"Liberation Sans", THtFont::fsLight, u"Liberation Sans", 200, 5},
      {u"Helvetica", 0, u"Arial", 400, 5},
      {u"HelveticaNeue", 0, u"HelveticaNeue", 400, 5},
  };
  for (const TCase& c : cases) {
    const THtFontDX& f = Font(c.Name, 16, c.Style);
    const std::string name(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name));
    // Fonts are cached by the lower-cased name: the first spelling stays.
    EXPECT_EQ(HtWideLower(f.ResolvedFamily), HtWideLower(c.Family)) << name;
    EXPECT_EQ(int(f.Weight), c.Weight) << name;
    EXPECT_EQ(int(f.Stretch), c.Stretch) << name;
  }
  THtFontDX& tiny = Font(u"Liberation Sans", 0.5f);
  // The font remembers the size asked for, while its text format gets no less than 1.
  EXPECT_EQ(tiny.SizePx, 0.5f);
  EXPECT_EQ(tiny.TextFormat->GetFontSize(), 1.0f);
  THtFontDX& none = Font(u"Liberation Sans", 0);
  // Size 0 yields a usable font object whose metrics are zero.
  EXPECT_EQ(none.Ascent, 0);
  EXPECT_EQ(none.SpaceWidth, 0);
  EXPECT_TRUE(Font(u"Times New Roman", 16, THtFont::fsItalic).IsTimes);
}

TEST_F(DwText, TypographyFeatures) {
  auto tags = [](std::vector<WString> features) {
    std::string out;
    for (const DWRITE_FONT_FEATURE& f : HtTypographyFeatures(features)) {
      // The first letter of a tag sits in its lowest byte, so shifts of 0, 8, 16 and 24 read it in
      // order.
      for (int i = 0; i < 4; ++i) out += char((uint32_t(f.nameTag) >> (8 * i)) & 0xFF);
      out += std::to_string(f.parameter) + " ";
    }
    return out;
  };
  EXPECT_EQ(tags({}), "lnum0 pnum0 onum0 tnum0 kern1 liga1 clig1 calt1 ccmp1 ");
  // A requested feature goes to the front and replaces its default: liga0 leads and liga1 is gone.
  EXPECT_EQ(tags({u"liga=0"}), "liga0 lnum0 pnum0 onum0 tnum0 kern1 clig1 calt1 ccmp1 ");
  // "auto" and the five-letter tag are dropped. A feature without a value, or with one that is no
  // number, counts as 1, as smcp and kern show.
  EXPECT_EQ(tags({u"auto", u"smcpx=1", u"smcp", u"kern=x"}),
            "smcp1 kern1 lnum0 pnum0 onum0 tnum0 liga1 clig1 calt1 ccmp1 ");

  // With ligatures off, "fi" is two glyphs again: wider in a face whose
  // ligature is narrower than the pair.
  const WString features[] = {u"liga=0"};
  bool differs = false;
  for (const char16_t* family : {u"DejaVu Sans", u"Liberation Sans", u"DejaVu Serif"}) {
    THtFont& on = Fonts->GetFont(family, 0, 32);
    THtFont& off = Fonts->GetFont(family, 0, 32, features);
    // Only the features differ from the font requested just before, so that one must not be handed
    // back in its place.
    ASSERT_EQ(static_cast<THtFontDX&>(off).Features.size(), 1u);
    differs = differs || std::fabs(Width(u"fi ffl fl", on) - Width(u"fi ffl fl", off)) > 0.5f;
  }
  if (!differs) GTEST_SKIP() << "this DirectWrite forms no ligatures for fi, ffl and fl (Wine's does not)";
}

TEST_F(DwText, DrawTextPlacesTheBaselineAndWidth) {
  THtFontDX& sans = Font(u"Liberation Sans", 20);
  THtBitmapGP b(300, 60, true);
  Paint(b, [&](THtCanvasDX& c) { c.DrawText(u"HHHH HHHH", {10, 10, 290, 40}, sans, DwStyle()); });
  const TRect ink = DwInk(b, {0, 0, 300, 60});
  EXPECT_NEAR(ink.Left, 11, 2);
  // The measured width includes the blank margins beside the outer letters, which leave no ink;
  // hence the 3 px taken off.
  EXPECT_NEAR(ink.Right - ink.Left, Width(u"HHHH HHHH", sans) - 3, 3);
  // "H" sits on the baseline: its last row is the one above it.
  EXPECT_NEAR(ink.Bottom, 10 + sans.Ascent - 1, 1.01);
  // The letters' top lies 0.716 x 20 = 14.3 px above the baseline.
  EXPECT_NEAR(ink.Top, 10 + sans.Ascent - 0.716 * 20, 1.5);  // cap height of the face
  EXPECT_NE(Canvas.LastLayout(), nullptr);
}

TEST_F(DwText, DecorationsAndOpacity) {
  THtFontDX& plain = Font(u"Liberation Sans", 20);
  THtFontDX& underlined = Font(u"Liberation Sans", 20, THtFont::fsUnderline);
  // The baseline lies at the box's top, 10, plus the ascent. The offset leads from there to the
  // line, rounded to a whole pixel row.
  const float lineY = float(RoundEven(10 + underlined.Ascent + underlined.UnderlineOffset));
  struct TCase {
    const char* Name;
    const char16_t* Text;
    THtFontDX* Font;
    uint8_t Decoration;
    float Opacity;
  } const cases[] = {
      {"invisible text, no underline", u"HHHH", &underlined, 0, 0},
      {"spaces: only the underline", u"        ", &underlined, 0, 1},
      {"solid underline", u"HHHH", &underlined, 0, 1},
      {"double underline: one solid line", u"HHHH", &underlined, 1, 1},
      {"wavy underline", u"HHHH", &underlined, 4, 1},
      {"dotted underline", u"HHHH", &underlined, 2, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Decoration == 2 && !test::DashesWork()) {
      std::printf("%s: not checked, Wine's Direct2D strokes dotted lines solid\n", c.Name);
      continue;
    }
    THtBitmapGP b(200, 60, true);
    THtTextStyle style = DwStyle();
    style.Opacity = c.Opacity;
    style.DecorationStyle = c.Decoration;
    Paint(b, [&](THtCanvasDX& canvas) { canvas.DrawText(c.Text, {10, 10, 190, 40}, *c.Font, style); });
    // The glyph area ends two rows above the line and the line area starts one row above it, so an
    // underline is not mistaken for letters.
    const TRect glyphs = DwInk(b, {0, 0, 200, int(lineY) - 2});
    const TRect line = DwInk(b, {0, int(lineY) - 1, 200, int(lineY) + 5});
    if (c.Opacity == 0) {
      EXPECT_LT(DwInk(b, {0, 0, 200, 60}).Right, 0);
      continue;
    }
    // A text of spaces must leave the upper area empty, though its underline is still drawn.
    EXPECT_EQ(glyphs.Right >= 0, c.Text[0] != u' ');
    ASSERT_GE(line.Right, 0);
    EXPECT_LE(line.Left, 11);
    EXPECT_GE(line.Right, 186);  // the zig-zag ends at its last whole step
    int gaps = 0;  // columns along the line without ink
    for (int x = 12; x < 188; ++x) {
      bool inked = false;
      // A column counts as inked if any row of the line is dark there, so the zig-zag passes at
      // whatever height it crosses.
      for (int y = line.Top; y <= line.Bottom; ++y) inked = inked || (PixelAt(b, x, y) & 0xFF) < 0xC0;
      gaps += !inked;
    }
    // Of the 176 columns scanned, a dotted line must leave more than 20 empty, a zig-zag at most 2
    // and the solid lines none.
    if (c.Decoration == 2)
      EXPECT_GT(gaps, 20);
    else
      EXPECT_LE(gaps, c.Decoration == 4 ? 2 : 0);
    // The edges are inclusive, so a line of one row gives 0; the limit for straight lines thus
    // allows one row beyond the thickness.
    if (c.Decoration == 4)
      EXPECT_GE(line.Bottom - line.Top, 2);  // the zig-zag spans rows
    else
      EXPECT_LE(line.Bottom - line.Top, underlined.UnderlineThickness);
  }
  // Strike-through: a line across the middle of the letters.
  THtFontDX& struck = Font(u"Liberation Sans", 20, THtFont::fsStrikeOut);
  THtBitmapGP plainPic(200, 60, true), struckPic(200, 60, true);
  Paint(plainPic, [&](THtCanvasDX& c) { c.DrawText(u"ooo ooo", {10, 10, 190, 40}, plain, DwStyle()); });
  Paint(struckPic, [&](THtCanvasDX& c) { c.DrawText(u"ooo ooo", {10, 10, 190, 40}, struck, DwStyle()); });
  const int middle = int(10 + struck.Ascent - 0.3f * 20);
  int more = 0;
  for (int y = middle - 3; y <= middle + 3; ++y)
    more += (PixelAt(struckPic, 10 + int(Width(u"ooo", plain)) + 4, y) & 0xFF) < 0x80;
  EXPECT_GT(more, 0) << "the strike-through crosses the space between the words";
}

TEST_F(DwText, LetterSpacingAndAdvancesThroughTheRenderer) {
  TDXCustomTextRenderer renderer;
  // The renderer is reference-counted but lives on the stack; this reference keeps balanced AddRef
  // and Release calls from bringing the count to zero.
  renderer.AddRef();
  renderer.LetterSpacing = 2;
  // Each value equals its index, so a sum shows which entries went into it. Character n uses entry
  // n, counted from 1, which leaves entry 0 without a character.
  renderer.ExtraAdvances = {0, 1, 2, 3, 4, 5, 6, 7};
  const UINT16 clusters[] = {0, 1, 2};
  float advances[] = {10, 10, 10};
  // A run of 3 characters at text position 4: shifted by 4 x 2 and the
  // extra advances of characters 1 to 4; each glyph gets its character's.
  EXPECT_FLOAT_EQ(renderer.SpaceRun(4, 3, clusters, advances), 8 + 1 + 2 + 3 + 4);
  // The run starts with character 5: 10 + its entry 5 + spacing 2 = 17. The third glyph is
  // character 7: 10 + 7 + 2 = 19.
  EXPECT_FLOAT_EQ(advances[0], 10 + 5 + 2);
  EXPECT_FLOAT_EQ(advances[2], 10 + 7 + 2);

  THtFontDX& sans = Font(u"Liberation Sans", 20);
  auto inkWidth = [&](float spacing, std::vector<float> extra) {
    THtBitmapGP b(300, 50, true);
    THtTextStyle style = DwStyle();
    style.LetterSpacing = spacing;
    Paint(b, [&](THtCanvasDX& c) { c.DrawTextEx(u"IIIII", {10, 10, 290, 40}, sans, style, extra, nullptr, nullptr, 1, -1); });
    const TRect ink = DwInk(b, {0, 0, 300, 50});
    return ink.Right - ink.Left;
  };
  const int plain = inkWidth(0, {});
  // Five letters have four gaps: 4 x 5 = 20. The spacing after the last letter leaves no ink.
  EXPECT_NEAR(inkWidth(5, {}), plain + 20, 1);
  // The list may be shorter than the text: letters 4 and 5 have no entry and get nothing extra.
  EXPECT_NEAR(inkWidth(0, {0, 0, 0, 12}), plain + 12, 1);  // after the third letter
}


TEST_F(DwText, TextObjectsColoursRangesAndHitTests) {
  THtFontDX& sans = Font(u"Liberation Sans", 20);
  const WString text = u"HHHHHHHH";
  const TRectF box{10, 10, 290, 40};
  std::unique_ptr<THtTextObject> made = Canvas.CreateTextObject(text, sans, box, DwStyle());
  auto* object = dynamic_cast<THtTextObjectDX*>(made.get());
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->Layout);
  EXPECT_EQ(object->TextLength, 8);
  // Hit tests of ranges: the whole text as wide as measured, the second
  // half starting where the first four letters end.
  const TRectF all = object->RangeBounds(1, 8, {10, 10});
  // The arguments are a start counted from 1, a length and the point where the text is placed:
  // letters 5 to 8 here.
  const TRectF half = object->RangeBounds(5, 4, {10, 10});
  EXPECT_NEAR(all.Right - all.Left, Width(text, sans), 0.5);
  EXPECT_NEAR(half.Left, 10 + Width(u"HHHH", sans), 0.5);
  EXPECT_NEAR(half.Right, all.Right, 0.5);
  // Underline ranges: consecutive ranges of one value join.
  object->SetFontStyle(THtFont::fsUnderline, 5, 2, 7, 0);
  object->SetFontStyle(THtFont::fsUnderline, 7, 2, 7, 0);
  // Letters 5 to 6 and 7 to 8 touch and carry the same value, so they become one range of length
  // 4.
  ASSERT_EQ(object->Underlines.size(), 1u);
  EXPECT_EQ(object->Underlines[0].Length, 4);

  // Drawn through the custom renderer (letter spacing) and straight by the
  // render target: the second half red, the first black.
  const int split = int(half.Left);
  for (float spacing : {0.5f, 0.0f}) {
    SCOPED_TRACE(spacing);
    // Changed after the object was made: the spacing takes effect when the object is drawn.
    object->Style.LetterSpacing = spacing;
    THtBitmapGP b(300, 50, true);
    Paint(b, [&](THtCanvasDX& c) {
      object->SetColor(0xFFFF0000, 5, 4);  // the brush belongs to this pass's target
      c.DrawTextObject(*object, box, sans);
    });
    uint32_t left = 0, right = 0;
    // The rows stop at 28 so that letters, not the underline, supply the colour. The columns leave
    // a small gap around the split, so an edge pixel of the other half is not picked up.
    DwInk(b, {0, 0, split - 1, 28}, &left);
    DwInk(b, {split + 3, 0, 300, 28}, &right);
    EXPECT_EQ((left >> 16) & 0xFF, left & 0xFF) << std::hex << left;  // grey
    EXPECT_GT((right >> 16) & 0xFF, 0xC0u) << std::hex << right;
    EXPECT_LT((right >> 8) & 0xFF, 0x40u) << std::hex << right;
    // The underline runs under the second half only.
    const TRect line = DwInk(b, {0, int(10 + sans.Ascent), 300, 50});
    EXPECT_NEAR(line.Left, half.Left, 1.5);
    EXPECT_NEAR(line.Right, half.Right, 1.5);
  }
}

TEST_F(DwText, TextObjectsEllipsisRotationAndSpacing) {
  THtFontDX& sans = Font(u"Liberation Sans", 16);
  const WString text = u"A long line of text that does not fit";
  // Makes a new object for each call and lets set change it before painting, so the variations do
  // not affect one another.
  auto drawn = [&](const std::function<void(THtTextObjectDX&)>& set, TRectF box = {10, 10, 110, 30}) {
    THtBitmapGP b(300, 600, true);
    std::unique_ptr<THtTextObject> made = Canvas.CreateTextObject(text, sans, box, DwStyle());
    auto& object = static_cast<THtTextObjectDX&>(*made);
    set(object);
    Paint(b, [&](THtCanvasDX& c) { c.DrawTextObject(object, {box.Left, box.Top}); });
    return DwInk(b, {0, 0, 300, 600});
  };
  const TRect plain = drawn([](THtTextObjectDX&) {});
  EXPECT_GT(plain.Right, 200) << "without ellipsis the text runs on";
  const TRect trimmed = drawn([](THtTextObjectDX& o) { o.Ellipsis = true; });
  EXPECT_LE(trimmed.Right, 111);
  EXPECT_GT(trimmed.Right, 90);
  const TRect spaced = drawn([](THtTextObjectDX& o) { o.Style.LetterSpacing = 1; });
  // The text has 37 characters, so 1 px of spacing moves the last letter by 36 px.
  EXPECT_NEAR(spaced.Right - plain.Right, int(text.size()) - 1, 1.5);
  // Turned -90 degrees about the box's corner: the text runs upwards.
  const TRect turned = drawn([](THtTextObjectDX& o) { o.Rotation = 4; }, {150, 250, 250, 270});
  // The length now shows in the height. The box starts at row 250, which leaves room above for
  // more than 200 px of text.
  EXPECT_GT(turned.Bottom - turned.Top, 200);
  EXPECT_LT(turned.Right - turned.Left, 25);
  // With a shadow: ink below and right of the text as well.
  const TRect shadowed = drawn([](THtTextObjectDX& o) {
    o.TextShadow = true;
    o.ShadowX = 3;
    o.ShadowY = 4;
    // This grey lies below DwInk's limit of 0xC0 in each channel, so the shadow counts as ink.
    o.ShadowColor = 0xFF808080;
  });
  // The lowest ink now belongs to the shadow, ShadowY = 4 rows below that of the plain text.
  EXPECT_EQ(shadowed.Bottom, plain.Bottom + 4);
}

}  // namespace
}  // namespace ht
