// Inline SVG pictures rendered through the document by the Qt canvas
// (offscreen) and compared with what rsvg-convert draws for the same SVG
// (tests/svg/render/rsvg/, made once by scripts/svg-references.sh), within a
// perceptual tolerance: a pixel counts as different only when no pixel of
// the reference within one pixel of it matches, and a small share of such
// pixels (anti-aliasing of curves, glyphs) is allowed. Pictures where the
// engine deliberately draws differently are pinned with golden images of
// our own (looked at before they were committed).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "svg/htsvg.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

std::string ReadFixture(const std::string& Name) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR "/svg/") + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The SVG of fixture Name inline in a page with no margin.
std::string PageOf(const std::string& Name) {
  return "<html><head><style>body{margin:0} svg{display:block}</style></head><body>" + ReadFixture(Name) +
         "</body></html>";
}

bool Near(QRgb p, QRgb q, int Tolerance) {
  return std::abs(qRed(p) - qRed(q)) <= Tolerance && std::abs(qGreen(p) - qGreen(q)) <= Tolerance &&
         std::abs(qBlue(p) - qBlue(q)) <= Tolerance;
}

// Pixels of Actual matched by no Reference pixel within one pixel.
int CountUnmatched(const QImage& Actual, const QImage& Reference, int Tolerance) {
  int unmatched = 0;
  for (int y = 0; y < Actual.height(); ++y)
    for (int x = 0; x < Actual.width(); ++x) {
      const QRgb p = Actual.pixel(x, y);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int rx = x + dx, ry = y + dy;
          if (rx >= 0 && ry >= 0 && rx < Reference.width() && ry < Reference.height())
            found = Near(p, Reference.pixel(rx, ry), Tolerance);
        }
      unmatched += !found;
    }
  return unmatched;
}

// Both directions, so that missing and extra paint both count.
// Reference: the picture's path (rsvg-convert's of fixture Name when empty).
void ExpectNearReference(const QImage& Actual, const std::string& Name, double MaxShare,
                         const std::string& Reference = {}) {
  const std::string out = std::string(HT_OUTPUT_DIR "/svg_") + Name + ".png";
  Actual.save(QString::fromStdString(out));
  const std::string refPath = Reference.empty() ? std::string(HT_REFERENCE_DIR "/") + Name + ".png" : Reference;
  const QImage ref = QImage(QString::fromStdString(refPath)).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(ref.isNull()) << Name;
  ASSERT_EQ(ref.size(), Actual.size()) << out;
  const int a = CountUnmatched(Actual, ref, 40), b = CountUnmatched(ref, Actual, 40);
  const double total = double(Actual.width()) * Actual.height();
  EXPECT_LE(a / total, MaxShare) << Name << ": " << a << " pixels drawn that the reference lacks; see " << out;
  EXPECT_LE(b / total, MaxShare) << Name << ": " << b << " reference pixels missing; see " << out;
}

class SVGPages : public testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtSVGUnit()}); }
  static QImage Render(const std::string& Name, int W, int H) { return test::RenderPage(PageOf(Name + ".svg"), W, H); }
  // Html read as a local file of the fixture folder, so that relative
  // pictures load from there.
  static QImage RenderLocal(const std::string& Html, int W, int H) {
    THtDocument doc(&HtCanvasLazarusClass(), true);
    doc.BasePath = Utf8ToWide(HT_TEST_DATA_DIR "/svg/");
    doc.BackgroundColor = 0xFFFFFFFF;
    doc.Parse(Utf8ToWide(Html));
    doc.UpdateStyles();
    return test::PaintPage(doc, W, H);
  }
};

struct TFixture {
  const char* Name;
  int Width, Height;
  double MaxShare;  // of pixels without a match nearby
};

TEST_F(SVGPages, MatchReferences) {
  static constexpr TFixture kFixtures[] = {
      {"shapes", 240, 160, 0.01},    {"paths", 240, 160, 0.01},    {"strokes", 240, 160, 0.01},
      {"transforms", 240, 160, 0.01}, {"gradients", 240, 160, 0.02}, {"use", 240, 160, 0.01},
      {"viewbox", 240, 240, 0.01},   {"text", 240, 160, 0.02},
  };
  for (const TFixture& f : kFixtures) {
    SCOPED_TRACE(f.Name);
    ExpectNearReference(Render(f.Name, f.Width, f.Height), f.Name, f.MaxShare);
  }
}

// <image> with a PNG file, an SVG file, a PNG and an SVG data: URL and a
// missing file, sized and fitted by preserveAspectRatio.
TEST_F(SVGPages, ImagesMatchReference) {
  ExpectNearReference(RenderLocal(PageOf("images.svg"), 240, 160), "images", 0.01);
}

// SVG as a picture of the HTML page: an img and a background, from the file
// and from a data: URL of the same text, each drawn at its intrinsic size
// through a recording of the SVG, match what rsvg-convert draws for the file.
TEST_F(SVGPages, SVGPicturesMatchReference) {
  std::string encoded;
  for (const char c : ReadFixture("picture.svg")) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '=' || c == '.' || c == '/' || c == ':' || c == '-') {
      encoded += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      encoded += hex;
    }
  }
  const std::string data = "data:image/svg+xml," + encoded;
  const std::string pages[] = {
      "<img src=picture.svg style='display:block'>",
      "<img src=\"" + data + "\" style='display:block'>",
      "<div style='width:80px;height:60px;background:url(picture.svg)'></div>",
      "<div style='width:80px;height:60px;background-image:url(\"" + data + "\")'></div>",
  };
  for (const std::string& body : pages) {
    SCOPED_TRACE(body.substr(0, 60));
    ExpectNearReference(RenderLocal("<html><head><style>body{margin:0}</style></head><body>" + body + "</body></html>", 80, 60),
                        "picture", 0.01);
  }
}

}  // namespace
}  // namespace ht
namespace ht {
namespace {

// Foreign objects lay their HTML out as boxes (a paragraph wrapping with a
// bold run, a bordered box with padding and a background, a list item with
// its marker, right-aligned text): compared with headless Chromium's
// picture of the same page, since rsvg-convert draws no HTML.
TEST_F(SVGPages, ForeignObjectMatchesChromium) {
  ExpectNearReference(Render("foreignobject", 240, 160), "foreignobject", 0.03,
                      HT_CHROMIUM_DIR "/svg_foreignobject.png");
}

// Text placed per character by x, y, dx and dy lists, aligned by
// dominant-baseline, filled with a gradient and stroked without fill: also
// against Chromium (rsvg-convert ignores the lists and the baselines).
TEST_F(SVGPages, TextPositionsMatchChromium) {
  ExpectNearReference(Render("textpos", 240, 160), "textpos", 0.03, HT_CHROMIUM_DIR "/svg_textpos.png");
}

}  // namespace
}  // namespace ht
namespace ht {
namespace {

// Pictures come from the document's image source (here the test document's
// "checker.png"): a width alone keeps the picture's proportions, both sides
// fit it by preserveAspectRatio.
TEST_F(SVGPages, ImagesFromTheDocumentMatchGolden) {
  const std::string html =
      "<html><head><style>body{margin:0} svg{display:block}</style></head><body>"
      "<svg width=160 height=60><rect width=160 height=60 fill=#eeeeee />"
      "<image href=checker.png x=5 y=5 width=32 />"
      "<image xlink:href=checker.png x=45 y=5 width=50 height=25 preserveAspectRatio=none />"
      "<image href=checker.png x=100 y=5 width=50 height=25 />"
      "<image href=missing.png x=5 y=45 width=10 height=10 /></svg></body></html>";
  test::ExpectGolden(test::RenderPage(html, 160, 60), "svg_images.png");
}

// A pattern of a picture fills shapes (and text) with copies of it:
// "checker.png" is 16 x 16 in four squares, blue at the top left and
// bottom right, yellow elsewhere. Painted directly and recorded and played
// back. A pattern is a definition: it is never painted in place; one whose
// picture is missing fills nothing.
TEST_F(SVGPages, ImagePatternsRepeatThePicture) {
  const std::string html =
      "<html><head><style>body{margin:0} svg{display:block}</style></head><body>"
      "<svg width=200 height=100>"
      "<defs><pattern id=p patternUnits=userSpaceOnUse width=16 height=16>"
      "<image href=checker.png width=16 height=16 /></pattern>"
      // Default units: the copies start at the filled box's corner.
      "<pattern id=big width=1 height=1><image href=checker.png width=32 /></pattern>"
      "<pattern id=none><image href=missing.png width=10 height=10 /></pattern></defs>"
      "<pattern id=loose patternUnits=userSpaceOnUse width=16 height=16>"
      "<image href=checker.png y=60 width=16 height=16 /></pattern>"
      "<rect width=64 height=32 fill='url(#p)' />"
      "<rect x=110 y=10 width=80 height=80 fill='url(#big)' />"
      "<rect x=20 y=40 width=20 height=20 fill='url(#none)' />"
      "</svg></body></html>";
  constexpr QRgb blue = 0xFF3060C0, yellow = 0xFFF0C030, white = 0xFFFFFFFF;
  struct TProbe {
    int X, Y;
    QRgb Color;
  };
  const TProbe probes[] = {
      {4, 4, blue},      {12, 4, yellow},   {20, 4, blue},    {4, 12, yellow},  {60, 28, blue},  // 16-pixel tiles
      {70, 4, white},                                                                         // beyond the rectangle
      {115, 15, blue},   {131, 15, yellow}, {115, 31, yellow}, {131, 31, blue}, {147, 15, blue},  // 32-pixel tiles
      {30, 50, white},                                                                        // missing picture
      {4, 64, white},                                                                         // not painted in place
  };
  for (bool recorded : {false, true}) {
    const QImage picture = test::RenderPage(html, 200, 100, 0, recorded);
    for (const TProbe& p : probes)
      EXPECT_TRUE(Near(picture.pixel(p.X, p.Y), p.Color, 8))
          << (recorded ? "recorded " : "") << "at " << p.X << ", " << p.Y << ": " << std::hex << picture.pixel(p.X, p.Y);
  }
}

}  // namespace
}  // namespace ht
