// SVG content without a real back-end: intrinsic sizes and viewport
// matrices, values, gradients, hit testing, and what the painter draws on a
// canvas that logs fills and strokes (uses, cycles, opacity, malformed
// paths, hostile nesting).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/htinit.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "svg/htsvg.h"

namespace ht {
namespace {

class TLogCanvas : public THtCanvas {
 public:
  using THtCanvas::THtCanvas;
  std::vector<std::string> Log;
  std::vector<THtCanvasState> Matrices;  // at each fill
  void FillPath(THtBrush& brush, const THtPath& path) override {
    Matrices.push_back(Matrix);
    const TRectF r = path.GetBoundsRect();
    Log.push_back(fmt::format("fill {:08X} {} {} {} {}", brush.GetColor(), r.Left, r.Top, r.Right, r.Bottom));
  }
  void StrokePath(THtPen& pen, const THtPath&) override {
    Log.push_back(fmt::format("stroke {:08X} {}", pen.GetColor(), pen.GetWidth()));
  }
  void DrawText(WStringView text, const TRectF&, THtFont&, const THtTextStyle& style, int32_t, int32_t) override {
    Log.push_back(fmt::format("text {:08X} {}", style.Color, WideToUtf8(text)));
  }
  // Text also goes to Glyphs: where it starts, its top, and how it is
  // filled (solid or gradient brush) and stroked.
  std::vector<std::string> Glyphs;
  void DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                  std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start, int32_t count) override {
    Glyphs.push_back(fmt::format("{} at {} {} top {}{}{}", WideToUtf8(text), rect.Left, rect.Top + font.Ascent,
                                 rect.Top, !brush ? "" : brush->BrushKind == THtBrush::kSolid ? " solid" : " gradient",
                                 pen ? fmt::format(" pen {:08X} {}", pen->GetColor(), pen->GetWidth()) : ""));
    THtCanvas::DrawTextEx(text, rect, font, style, advances, brush, pen, start, count);
  }
};

class TLogCanvasClass : public THtCanvasClass {
 public:
  TLogCanvasClass() : THtCanvasClass("TLogCanvas", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<TLogCanvas>(*this); }
  THtInstalledFonts& InstalledFonts() const override { return fonts_; }
  // No off-screen bitmap: the paint pass draws straight on the canvas.
  uint16_t Capabilities() const override { return 0; }
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle&, float scale, int32_t start = 1,
                  int32_t count = -1) const override {
    return 0.5f * font.SizePx * float(HtTextPart(text, start, count).size()) * scale;
  }

 private:
  mutable THtInstalledFonts fonts_;
};

class SVG : public testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtSVGUnit()}); }
  static const TLogCanvasClass& Class() {
    static const TLogCanvasClass cls;
    return cls;
  }
  void Load(const std::string& Html) {
    Doc = std::make_unique<THtDocument>(&Class(), true);
    Doc->Parse(Utf8ToWide(Html));
    Doc->UpdateStyles();
  }
  TSVGElement* Root(int Index = 0) {
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode())
      if (auto* r = dynamic_cast<TSVGElement*>(n); r && !r->IsNested() && Index-- == 0) return r;
    return nullptr;
  }
  TElement* ById(std::u16string_view Id) {
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode())
      if (WStringView(n->GetId()) == Id) return TElement::From(n);
    return nullptr;
  }
  std::vector<std::string> Paint(int Index = 0) { return PaintLogs(Index).Log; }
  struct TLogs {
    std::vector<std::string> Log, Glyphs;
  };
  TLogs PaintLogs(int Index = 0) {
    TLogCanvas canvas(Class());
    THtCanvasScene scene;
    scene.Init({0, 0, 2000, 2000}, 0);
    canvas.BeginDraw(scene);
    TSVGElement* root = Root(Index);
    EXPECT_NE(root, nullptr);
    if (root) root->PaintSVG(canvas, Class(), Doc->GetFontCollection(), 1);
    return {canvas.Log, canvas.Glyphs};
  }
  std::unique_ptr<THtDocument> Doc;
};

struct TSizeCase {
  const char* Svg;
  float Width, Height;
  double ScaleX, ScaleY;
};

TEST_F(SVG, IntrinsicSizes) {
  const TSizeCase cases[] = {
      {"<svg></svg>", 300, 150, 1, 1},
      {"<svg width=200 viewBox='0 0 100 50'></svg>", 200, 100, 2, 2},
      {"<svg width=200 height=100 viewBox='0 0 100 100'></svg>", 200, 100, 1, 1},
      {"<svg width=200 height=100 viewBox='0 0 100 100' preserveAspectRatio='none'></svg>", 200, 100, 2, 1},
      {"<svg width=200 height=100 viewBox='0 0 100 100' preserveAspectRatio='xMidYMid slice'></svg>", 200, 100, 2, 2},
      {"<svg viewBox='0 0 120 60'></svg>", 120, 60, 1, 1},
      {"<svg height=30 viewBox='0 0 120 60'></svg>", 60, 30, 0.5, 0.5},
      {"<svg width=50 height=40 viewBox='0 0 0 10' preserveAspectRatio='none'></svg>", 50, 40, 1, 4},
  };
  for (const TSizeCase& c : cases) {
    SCOPED_TRACE(c.Svg);
    Load(std::string("<html><body>") + c.Svg + "</body></html>");
    TSVGElement* root = Root();
    ASSERT_NE(root, nullptr);
    float w = 0, h = 0;
    bool keep = false;
    ASSERT_TRUE(root->GetIntrinsicSize(w, h, keep));
    EXPECT_FLOAT_EQ(w, c.Width);
    EXPECT_FLOAT_EQ(h, c.Height);
    EXPECT_DOUBLE_EQ(root->ScaleX, c.ScaleX);
    EXPECT_DOUBLE_EQ(root->ScaleY, c.ScaleY);
  }
}

TEST_F(SVG, ViewportMatrixMapsUserSpaceIntoTheBox) {
  TSVGViewport v;
  v.HasViewBox = true;
  v.ViewBox = {10, 20, 110, 120};  // 100 x 100 from (10, 20)
  struct TCase {
    const char16_t* Aspect;
    TPointF Corner, FarCorner;
  };
  const TCase cases[] = {
      {u"", {50, 0}, {150, 100}},                  // meet, centred horizontally with 50 px
      {u"xMinYMin meet", {0, 0}, {100, 100}},
      {u"xMaxYMax", {100, 0}, {200, 100}},
      {u"none", {0, 0}, {200, 100}},
      {u"xMidYMid slice", {0, -50}, {200, 150}},
      {u"xMinYMax slice", {0, -100}, {200, 100}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Aspect));
    SVGParseAspectRatio(c.Aspect, v);
    const THtCanvasState m = SVGViewportMatrix(v, 200, 100);
    const TPointF a = m.TransformPoint({10, 20}), b = m.TransformPoint({110, 120});
    EXPECT_NEAR(a.X, c.Corner.X, 1e-4);
    EXPECT_NEAR(a.Y, c.Corner.Y, 1e-4);
    EXPECT_NEAR(b.X, c.FarCorner.X, 1e-4);
    EXPECT_NEAR(b.Y, c.FarCorner.Y, 1e-4);
  }
  // Without a viewBox, or with an empty one, user space is the box's.
  v.ViewBox = {0, 0, 0, 10};
  EXPECT_EQ(SVGViewportMatrix(v, 200, 100).Kind, THtCanvasState::kIdentity);
}

// An svg with only a viewBox is as wide as its containing block and as high
// as the ratio makes it; a width of its own keeps the ratio. The sizes are
// those headless Chromium gives the same page.
TEST_F(SVG, ViewBoxAloneTakesTheContainingBlockWidth) {
  Load("<html><head><style>body{margin:8px}</style></head><body>"
       "<div><svg id=s1 viewBox='0 0 448 512'></svg></div>"
       "<div style='width:200px'><svg id=s2 viewBox='0 0 100 50'></svg></div>"
       "<div><svg id=s3 viewBox='0 0 100 50' width=60></svg></div></body></html>");
  Doc->LayoutSize(800, 600);
  struct Case {
    const char16_t* Id;
    float Width, Height;
  };
  for (const Case& c : {Case{u"s1", 784, 896}, Case{u"s2", 200, 100}, Case{u"s3", 60, 30}}) {
    SCOPED_TRACE(WideToUtf8(c.Id));
    TElement* e = ById(c.Id);
    ASSERT_NE(e, nullptr);
    TRectF r;
    e->GetBorderBoxRect(r);
    EXPECT_NEAR(r.Right - r.Left, c.Width, 0.5f);
    EXPECT_NEAR(r.Bottom - r.Top, c.Height, 0.5f);
  }
}

// Through the document's paint pass: user space lands in the root's content
// box, scaled by the viewBox and moved by the centring offset of meet.
TEST_F(SVG, DeviceMatrixOfThePaintPass) {
  Load("<html><head><style>body{margin:0} svg{display:block; margin-left:7px; padding-top:3px}</style></head>"
       "<body><svg width=200 height=100 viewBox='10 10 50 50'>"
       "<g transform='translate(5 0)'><rect x=10 y=10 width=10 height=10 /></g></svg></body></html>");
  const TRect view{0, 0, 400, 300};
  THtCanvasScene scene;
  scene.Init(view, 0);
  Doc->Canvas->BeginDraw(scene);
  Doc->Paint(1, view, 0, 0, 0, view);
  auto& canvas = dynamic_cast<TLogCanvas&>(*Doc->Canvas);
  // The page's own fills come first; the rectangle is the last.
  ASSERT_FALSE(canvas.Log.empty());
  EXPECT_EQ(canvas.Log.back(), "fill FF000000 10 10 20 20");
  const THtCanvasState& m = canvas.Matrices.back();
  // Scale 2; 100 px left free horizontally: 50 on each side.
  const TPointF p = m.TransformPoint({10, 10});
  EXPECT_FLOAT_EQ(m.M11, 2);
  EXPECT_FLOAT_EQ(m.M22, 2);
  EXPECT_FLOAT_EQ(p.X, 7 + 50 + 2 * 5);
  EXPECT_FLOAT_EQ(p.Y, 3);

  // The root's opacity (with its ancestors') reaches the paint once.
  Load("<html><body style='opacity:0.5'><svg opacity=0.5><rect width=10 height=10 fill=#ff0000 /></svg></body></html>");
  Doc->Canvas->BeginDraw(scene);
  Doc->Paint(1, view, 0, 0, 0, view);
  auto& again = dynamic_cast<TLogCanvas&>(*Doc->Canvas);
  ASSERT_FALSE(again.Log.empty());
  EXPECT_EQ(again.Log.back(), "fill 40FF0000 0 0 10 10");
}

TEST_F(SVG, LengthsTransformsAndPaints) {
  float v = -1;
  EXPECT_TRUE(SVGParseLength(u"5px", 0, 16, v));
  EXPECT_FLOAT_EQ(v, 5);
  EXPECT_TRUE(SVGParseLength(u" 50% ", 200, 16, v));
  EXPECT_FLOAT_EQ(v, 100);
  EXPECT_TRUE(SVGParseLength(u"1.5em", 0, 10, v));
  EXPECT_FLOAT_EQ(v, 15);
  EXPECT_TRUE(SVGParseLength(u"1e1", 0, 10, v));
  EXPECT_FLOAT_EQ(v, 10);
  EXPECT_FALSE(SVGParseLength(u"5 px", 0, 16, v));
  EXPECT_FALSE(SVGParseLength(u"abc", 0, 16, v));

  THtCanvasState m;
  ASSERT_TRUE(SVGParseTransform(u"translate(10,20) scale(2)", m));
  TPointF p = m.TransformPoint({1, 1});
  EXPECT_FLOAT_EQ(p.X, 12);
  EXPECT_FLOAT_EQ(p.Y, 22);
  ASSERT_TRUE(SVGParseTransform(u"rotate(90 10 10)", m));
  p = m.TransformPoint({20, 10});
  EXPECT_NEAR(p.X, 10, 1e-4);
  EXPECT_NEAR(p.Y, 20, 1e-4);
  ASSERT_TRUE(SVGParseTransform(u"matrix(1 0 0 1 5 6)", m));
  EXPECT_FLOAT_EQ(m.TransformPoint({0, 0}).X, 5);
  EXPECT_FALSE(SVGParseTransform(u"translate(10", m));
  EXPECT_EQ(m.Kind, THtCanvasState::kIdentity);

  TSVGPaint paint;
  ASSERT_TRUE(SVGParsePaint(u"url(#g1) red", paint));
  EXPECT_EQ(paint.Kind, 2);
  EXPECT_EQ(paint.Ref, u"g1");
  EXPECT_EQ(paint.Fallback, 0xFFFF0000u);
  ASSERT_TRUE(SVGParsePaint(u"none", paint));
  EXPECT_EQ(paint.Kind, 0);
  ASSERT_TRUE(SVGParsePaint(u"rgb(0, 128, 255)", paint));
  EXPECT_EQ(paint.Color, 0xFF0080FFu);
  EXPECT_FALSE(SVGParsePaint(u"nonsense(", paint));
}

TEST_F(SVG, GradientGeometry) {
  EXPECT_FLOAT_EQ(SVGGradientAngle(0, 0, 0, 0), 270);  // equal ends: over the box
  EXPECT_FLOAT_EQ(SVGGradientAngle(0, 0, 1, 0), 90);
  EXPECT_FLOAT_EQ(SVGGradientAngle(0, 0, 0, 1), 180);
  EXPECT_FLOAT_EQ(SVGStopOffset(u"50%"), 0.5f);
  EXPECT_FLOAT_EQ(SVGStopOffset(u"0.25"), 0.25f);
  EXPECT_FLOAT_EQ(SVGStopOffset(u"1.5"), 1);
  EXPECT_FLOAT_EQ(SVGStopOffset(u"-3"), 0);
  EXPECT_FLOAT_EQ(SVGStopOffset(u"x"), 0);

  Load("<html><body><svg>"
       "<lineargradient id=l><stop offset=0 stop-color=red /><stop offset=0.5 stop-color=blue stop-opacity=0.5 />"
       "<stop offset=0.2 stop-color=lime /></lineargradient>"
       "<radialgradient id=r cx=50% cy=50% r=50% gradientTransform='scale(2, 1)'>"
       "<stop offset=0 style='stop-color: white' /><stop offset=100% stop-color=black /></radialgradient>"
       "<lineargradient id=h href='#l' x1=0% x2=100% /></svg></body></html>");
  const TRectF box{10, 20, 110, 60};  // 100 x 40
  auto linear = SVGBuildGradientBrush(*ById(u"l"), box, 1, Class());
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->BrushKind, THtBrush::kLinear);
  // Without coordinates: left to right across the box, as browsers draw it
  // (the brush's angle runs the other way round from CSS's).
  EXPECT_FLOAT_EQ(linear->Angle, 180 - 90);
  EXPECT_EQ(linear->GradientRect1.Left, 10);
  EXPECT_EQ(linear->GradientRect1.Right, 110);
  EXPECT_EQ(linear->GradientRect1.Top, linear->GradientRect1.Bottom);
  EXPECT_EQ(linear->GradientRect2.Left, 10);
  EXPECT_EQ(linear->GradientRect2.Bottom, 60);
  // Offsets never go back; stop opacity scales the colour's alpha.
  EXPECT_EQ(linear->StopPositions, (std::vector<float>{0, 0.5f, 0.5f, 1}));
  EXPECT_EQ(linear->StopColors[1], 0x800000FFu);

  auto radial = SVGBuildGradientBrush(*ById(u"r"), box, 1, Class());
  ASSERT_NE(radial, nullptr);
  EXPECT_EQ(radial->BrushKind, THtBrush::kRadial);
  EXPECT_FLOAT_EQ(radial->RadialParams[2], 60);  // centre L + 50
  EXPECT_FLOAT_EQ(radial->RadialParams[3], 40);  // T + 20
  EXPECT_FLOAT_EQ(radial->RadialParams[6], 50);  // radius
  EXPECT_FLOAT_EQ(radial->Matrix.M11, 2);
  EXPECT_EQ(radial->StopColors.front(), 0xFFFFFFFFu);

  // Stops through href, geometry of its own: horizontal across the box.
  auto referred = SVGBuildGradientBrush(*ById(u"h"), box, 1, Class());
  ASSERT_NE(referred, nullptr);
  EXPECT_FLOAT_EQ(referred->Angle, 90);
  EXPECT_EQ(referred->StopColors.front(), 0xFFFF0000u);
}

TEST_F(SVG, LineHitTestTolerance) {
  Load("<html><body><svg width=200 height=200>"
       "<line id=l x1=10 y1=50 x2=150 y2=50 stroke=black stroke-width=1 /></svg></body></html>");
  TSVGElement* root = Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->HitTestUser(80, 50, nullptr), ById(u"l"));
  EXPECT_EQ(root->HitTestUser(80, 48, nullptr), ById(u"l"));
  EXPECT_EQ(root->HitTestUser(80, 52, nullptr), ById(u"l"));
  EXPECT_EQ(root->HitTestUser(80, 47, nullptr), nullptr);
  EXPECT_EQ(root->HitTestUser(80, 53, nullptr), nullptr);
}

TEST_F(SVG, UsePaintsItsColoursAndTheTargetKeepsItsOwn) {
  Load("<html><body><svg width=200 height=200>"
       "<rect id=t x=0 y=0 width=10 height=10 fill=red />"
       "<use href='#t' x=20 fill=blue stroke=lime />"
       "<use xlink:href='#t' y=20 /></svg></body></html>");
  const std::vector<std::string> log = Paint();
  const std::vector<std::string> expected = {"fill FFFF0000 0 0 10 10", "fill FF0000FF 0 0 10 10", "stroke FF00FF00 1",
                                             "fill FFFF0000 0 0 10 10"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(Paint(), expected);  // the same again: nothing was overwritten
}

TEST_F(SVG, UseCyclesDrawNothing) {
  Load("<html><body><svg width=200 height=200>"
       "<g id=a><rect width=5 height=5 fill=red /><use href='#b' /></g>"
       "<g id=b><use href='#a' /></g>"
       "<use id=self href='#self' />"
       "<g id=c><use href='#c' /></g>"
       "<use href='#nowhere' /></svg></body></html>");
  // The rectangle in place; the uses that reach themselves draw nothing.
  EXPECT_EQ(Paint(), (std::vector<std::string>{"fill FFFF0000 0 0 5 5"}));
}

TEST_F(SVG, PaintRules) {
  Load("<html><head><style>.css{fill:#00ff00; stroke-width:3}</style></head><body><svg width=200 height=200>"
       "<rect width=10 height=10 stroke=black stroke-opacity=0 />"       // no stroke at all
       "<rect width=10 height=10 fill=none stroke=black stroke-width=0 />"  // nothing
       "<rect class=css width=10 height=10 fill=red stroke=blue />"      // CSS wins over attributes
       "<g fill=#000080 fill-opacity=0.5 opacity=0.5><circle r=5 /></g>"   // inherited, opacities multiplied
       "<rect width=10 height=10 rx=5px fill='url(#missing)' />"          // a missing gradient fills nothing
       "<path d='M0 0 L 10 0 L 10 10 Q' fill=black />"                    // drawn up to the error
       "<g display=none><rect width=10 height=10 /></g>"
       "<g visibility=hidden><rect width=10 height=10 /></g>"
       "</svg></body></html>");
  const std::vector<std::string> log = Paint();
  ASSERT_EQ(log.size(), 5u) << fmt::format("{}", fmt::join(log, " | "));
  EXPECT_EQ(log[0], "fill FF000000 0 0 10 10");
  EXPECT_EQ(log[1], "fill FF00FF00 0 0 10 10");
  EXPECT_EQ(log[2], "stroke FF0000FF 3");
  EXPECT_EQ(log[3], "fill 40000080 -5 -5 5 5");
  EXPECT_EQ(log[4], "fill FF000000 0 0 10 10");

  // A style sheet inside the picture, and currentColor.
  Load("<html><body><svg><style>.a{fill:#0000ff} rect{color:#00ff00}</style>"
       "<rect class=a width=1 height=1 /><rect width=2 height=2 fill=currentColor /></svg></body></html>");
  EXPECT_EQ(Paint(), (std::vector<std::string>{"fill FF0000FF 0 0 1 1", "fill FF00FF00 0 0 2 2"}));
}

TEST_F(SVG, MalformedPathEndsWhereItBreaks) {
  Load("<html><body><svg width=200 height=200><path id=p d='M0 0 L 10 10 K 5 5' fill=black />"
       "<rect width=3 height=3 /></svg></body></html>");
  auto* path = dynamic_cast<TSVGPathElement*>(ById(u"p"));
  ASSERT_NE(path, nullptr);
  const std::vector<std::string> log = Paint();
  EXPECT_EQ(path->PathError, "Unknown path command K");
  ASSERT_EQ(log.size(), 2u);  // the rest of the picture is painted
  EXPECT_EQ(log[0], "fill FF000000 0 0 10 10");
}

TEST_F(SVG, TextIsPlacedByAnchorAndSpans) {
  Load("<html><body><svg width=300 height=100>"
       "<text x=100 y=50 font-size=10 text-anchor=middle fill=red>abcd <tspan fill=blue>ef</tspan></text>"
       "<text x=10 y=80 font-size=10 fill=none>hidden</text></svg></body></html>");
  EXPECT_EQ(Paint(), (std::vector<std::string>{"text FFFF0000 abcd ", "text FF0000FF ef"}));
}

// Characters 0.5 em wide at font size 10: 5 user units each; the logging
// canvas's fonts have no ascent, so a run's top is its baseline.
TEST_F(SVG, TextGlyphPositionsBaselinesAndPaints) {
  Load("<html><body><svg width=300 height=100>"
       "<linearGradient id=g><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue /></linearGradient>"
       // x and dy lists per character; the last x runs on
       "<text x='10 20 30' y=50 dy='0 5' font-size=10 fill=red>abcd</text>"
       // a span's dx moves its first character; the span's own list
       // overrides the text's for its characters, the text's resumes after
       "<text x=10 y=20 font-size=10>ab<tspan dx=5>cd</tspan>e</text>"
       "<text x='100 110 120 130' y=20 font-size=10>a<tspan x=200>b</tspan>cd</text>"
       // baselines: the middle (half the x-height, 0.25 em) at y
       "<text x=0 y=70 font-size=10 dominant-baseline=middle>mid</text>"
       // strokes and gradient fills
       "<text x=0 y=90 font-size=10 fill=none stroke=#0000ff stroke-width=2>o</text>"
       "<text x=20 y=90 font-size=10 fill='url(#g)'>g</text>"
       "</svg></body></html>");
  const TLogs canvas = PaintLogs();
  EXPECT_EQ(canvas.Glyphs, (std::vector<std::string>{
                               "a at 10 50 top 50 solid", "b at 20 55 top 55 solid", "cd at 30 55 top 55 solid",
                               "ab at 10 20 top 20 solid", "cd at 25 20 top 20 solid", "e at 35 20 top 20 solid",
                               "a at 100 20 top 20 solid", "b at 200 20 top 20 solid", "c at 120 20 top 20 solid",
                               "d at 130 20 top 20 solid", "mid at 0 72.5 top 72.5 solid",
                               "o at 0 90 top 90 pen FF0000FF 2", "g at 20 90 top 90 gradient"}))
      << fmt::format("{}", fmt::join(canvas.Glyphs, " | "));
}

TEST_F(SVG, HostileNestingIsBounded) {
  std::string html = "<html><body><svg width=10 height=10>";
  for (int i = 0; i < 3000; ++i) html += "<g>";
  html += "<rect width=1 height=1 />";
  for (int i = 0; i < 3000; ++i) html += "</g>";
  html += "</svg></body></html>";
  Load(html);
  EXPECT_TRUE(Paint().empty());  // deeper than the painter goes
}

// Uses that reference each other in layers multiply: ten layers of ten would
// be 10^10 instances. Each paint paints a bounded number of them per
// document (all roots together) and says so once through the host.
TEST_F(SVG, UseInstancesAreBoundedPerPaint) {
  struct TCaptureHost : IHtHost {
    std::vector<std::string> Lines;
    void DebugOutput(std::string_view Text) override { Lines.emplace_back(Text); }
  } host;
  HtInitialize(&host, {&HtCssUnit(), &HtDocumentUnit(), &HtSVGUnit()});
  const auto layered = [](int Layers) {
    std::string svg = "<svg width=10 height=10><defs><rect id=l0 width=1 height=1 />";
    for (int l = 1; l <= Layers; ++l) {
      svg += "<g id=l" + std::to_string(l) + ">";
      for (int i = 0; i < 10; ++i) svg += "<use href='#l" + std::to_string(l - 1) + "' />";
      svg += "</g>";
    }
    return svg + "</defs><use href='#l" + std::to_string(Layers) + "' /></svg>";
  };
  const auto fills = [](const std::vector<std::string>& Log) {
    return std::count_if(Log.begin(), Log.end(), [](const std::string& l) { return l.starts_with("fill FF000000"); });
  };
  // One root painted on its own: 111 instances are all painted, 10^6 stop
  // at the bound.
  Load("<html><body>" + layered(2) + "</body></html>");
  EXPECT_EQ(fills(Paint()), 100);
  EXPECT_TRUE(host.Lines.empty());
  Load("<html><body>" + layered(6) + "</body></html>");
  for (int paint = 0; paint < 2; ++paint) {
    const auto n = fills(Paint());
    EXPECT_GT(n, kSVGMaxUseInstances / 2);
    EXPECT_LE(n, kSVGMaxUseInstances);
  }
  EXPECT_EQ(host.Lines.size(), 2u) << "once per painted root";
  // Five roots of 1111 instances in one document share the bound; the
  // document says so once, though every paint meets the bound again.
  host.Lines.clear();
  std::string html = "<html><body>";
  for (int i = 0; i < 5; ++i) html += layered(3);
  Load(html + "</body></html>");
  const TRect view{0, 0, 400, 300};
  THtCanvasScene scene;
  scene.Init(view, 0);
  for (int paint = 0; paint < 2; ++paint) {
    Doc->Canvas->BeginDraw(scene);
    Doc->Paint(1, view, 0, 0, 0, view);
    auto& canvas = dynamic_cast<TLogCanvas&>(*Doc->Canvas);
    const auto n = fills(canvas.Log);
    canvas.Log.clear();
    EXPECT_GT(n, 4000);
    EXPECT_LE(n, kSVGMaxUseInstances);
  }
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_EQ(host.Lines[0], "SVG: more than 5000 use instances in one paint; the rest is not painted");
  Doc.reset();
  HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtSVGUnit()});
}

// A sidebar of fixed width holding SVG, laid out at a sequence of widths:
// what lies inside the SVG roots may not reach the scroll extent from the
// sidebar's record, which lists the roots for the step after layout. After
// every width, the page and its extent are those of a fresh layout at that
// width.
TEST_F(SVG, SidebarHoldingSvgMatchesFreshLayouts) {
  const std::string html =
      "<div id=side style='float:right;width:200px'><p>icons <svg width=20 height=20><rect width=20 height=20/>"
      "</svg></p><svg style='display:block;width:150px;height:1900px'><g style='display:block'><rect x=5 y=5 "
      "width=30 height=30/></g></svg><div style='position:relative;top:1200.5px'>low</div></div>"
      "<p>main text beside the sidebar, long enough to wrap at the narrow widths of the sequence</p>";
  const auto geometry = [](THtDocument& D) {
    std::vector<std::string> out{fmt::format("{} {} {} {}", D.ExtentWidth, D.ExtentHeight, D.ContentExtentWidth,
                                             D.ContentExtentHeight)};
    for (TElement* e = D.NextElement(); e; e = e->NextElement()) {
      if (e->IsTextNode()) continue;
      const TRectF& r = e->BoxRect;
      out.push_back(fmt::format("{} at {} {} box {} {} {} {}", WideToUtf8(e->Tag), e->GetRealLeft(), e->GetRealTop(),
                                r.Left, r.Top, r.Right, r.Bottom));
    }
    return out;
  };
  Load(html);
  for (int32_t w : {700, 400, 900, 901, 500}) {
    SCOPED_TRACE(w);
    Doc->LayoutSize(w, 500);
    TElement* side = ById(u"side");
    ASSERT_NE(side, nullptr);
    ASSERT_TRUE(side->GetLayoutMemo());
    EXPECT_EQ(side->GetLayoutMemo()->InsideEpoch, Doc->LayoutContext.LayoutEpoch);
    EXPECT_EQ(side->GetLayoutMemo()->InsideSteps.size(), 2u) << "the two roots";
    auto fresh = std::make_unique<THtDocument>(&Class(), true);
    fresh->Parse(Utf8ToWide(html));
    fresh->UpdateStyles();
    fresh->LayoutSize(w, 500);
    EXPECT_GT(fresh->ContentExtentHeight, 1900.0f);
    EXPECT_EQ(geometry(*Doc), geometry(*fresh));
  }
}

}  // namespace
}  // namespace ht
