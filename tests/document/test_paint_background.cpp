// Backgrounds, box paths and shadows on the recording canvas: colours,
// rounded boxes, gradients, the root's background, box shadows and the
// backdrop blur.
#include "paint_test_util.h"

#include "css/htmlcss_decoration.h"

namespace ht {
namespace {

using painttest::PaintTest;
using Lines = std::vector<std::string>;

class BackgroundPaint : public PaintTest {};

TEST_F(BackgroundPaint, Boxes) {
  struct Case {
    const char16_t* Style;
    float W, H;
    Lines Expected;
  } cases[] = {
      {u"background-color:#336699", 100, 50, {"fillrect 10,20 100x50 FF336699"}},
      {u"background:none", 100, 50, {}},
      {u"color:red", 100, 50, {}},
      // Own opacity compared with 0 within 0.0001.
      {u"background-color:#336699;opacity:0.00005", 100, 50, {}},
      // Uniform radii: a round rectangle with half the smaller side.
      {u"background-color:#336699;border-radius:10px", 10, 6, {"fillround 10,20 10x6 r3,3 FF336699"}},
      // One rounded corner: a path with one arc.
      {u"background-color:#336699;border-top-left-radius:20px", 100, 50,
       {"fillpath FF336699 s;M30,20;L110,20;L110,70;L10,70;L10,40;A10,20 40,40 180,90;Z;"}},
      // A centred radial gradient reaches the farthest corner.
      {u"background-image:radial-gradient(#ff0000, #0000ff)", 100, 50,
       {"radial c60,45 r55.9 FFFF0000@0 FF0000FF@1 M10,20;L110,20;L110,70;L10,70;Z;"}},
      // Brush angles run from top to bottom at 0: "to bottom" is 0.
      {u"background-image:linear-gradient(to bottom, #ff0000 0%, #0000ff 100%)", 100, 50,
       {"linear a0 FFFF0000@0 FF0000FF@1 M10,20;L110,20;L110,70;L10,70;Z;"}},
      {u"background-image:linear-gradient(to right, #ff0000, #00ff00 50%, #0000ff)", 100, 50,
       {"linear a90 FFFF0000@0 FF00FF00@0.5 FF0000FF@1 M10,20;L110,20;L110,70;L10,70;Z;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Load(u"<div id=b style='" + std::u16string(c.Style) + u"'></div>");
    Place(u"b", 10, 20, c.W, c.H)->PaintBackground(Ctx());
    EXPECT_EQ(Records(), c.Expected);
  }
}

TEST_F(BackgroundPaint, Shadows) {
  struct Case {
    const char16_t* Style;
    Lines Expected;
  } cases[] = {
      {u"box-shadow:2px 3px 4px #000", {"shadow 10,20 100x30 r0 k1 off2,3 blur4 FF000000 bg00000000 a255"}},
      // A fourth length (the spread) is passed over.
      {u"box-shadow:2px 3px 4px 5px #000", {"shadow 10,20 100x30 r0 k1 off2,3 blur4 FF000000 bg00000000 a255"}},
      {u"box-shadow:none", {}},
      // Opacity 0.5: alpha 127.5 rounds to even 128; the background at half alpha.
      {u"box-shadow:inset 1px 1px 2px #f00;opacity:0.5;background:#fff",
       {"shadow 10,20 100x30 r0 k1 off1,1 blur2 FFFF0000 bg80FFFFFF a128 inset"}},
      // Radii of 20 on a 30 px high box: 15, uniform corners, no path.
      {u"box-shadow:0 0 4px #000;border-radius:20px", {"shadow 10,20 100x30 r15 k1 off0,0 blur4 FF000000 bg00000000 a255"}},
      // Differing radii send the box path.
      {u"box-shadow:0 0 4px #000;border-top-left-radius:20px",
       {"shadow 10,20 100x30 r15 k0 off0,0 blur4 FF000000 bg00000000 a255 path"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Load(u"<div id=b style='" + std::u16string(c.Style) + u"'></div>");
    TElement* e = Place(u"b", 10, 20, 100, 30);
    e->Style->EffectiveOpacity = e->Style->GetOpacity();
    TShadow shadow;
    e->Style->GetBoxShadow(shadow);
    e->PaintBoxShadow(Ctx(), shadow);
    EXPECT_EQ(Records(), c.Expected);
  }
}

TEST_F(BackgroundPaint, PlainRectanglesWithoutAntialiasing) {
  // Adjacent boxes meet without seams; rounded shapes are smooth.
  Load(u"<div id=a style='background:#123456'></div><div id=b style='background:#123456;border-radius:4px'></div>");
  Place(u"a", 0, 0, 50, 20)->PaintBackground(Ctx());
  EXPECT_EQ(Records(true), (Lines{"aa off", "fillrect 0,0 50x20 FF123456", "aa on"}));
  Place(u"b", 0, 0, 50, 20)->PaintBackground(Ctx());
  EXPECT_EQ(Records(true), (Lines{"fillround 0,0 50x20 r4,4 FF123456"}));
  // A box outside the visible canvas paints nothing.
  Place(u"a", 0, 700, 50, 20)->PaintBackground(Ctx());
  EXPECT_EQ(Records(true), Lines{});
}

TEST_F(BackgroundPaint, RootCoversTheVisibleCanvas) {
  // An opaque body clears the whole canvas, also outside its own box.
  Load(u"", u"body{background-color:#ff8800}");
  TElement* body = Doc->Body;
  ASSERT_NE(body, nullptr);
  body->BoxRect = {8, 8, 100, 50};
  body->PaintBackground(Ctx());
  EXPECT_EQ(Records(), Lines{"fillrect 0,0 800x600 FFFF8800"});
  // A translucent one fills the visible area mapped through the matrix.
  Load(u"", u"body{background-color:rgba(255,136,0,0.5)}");
  Doc->Body->BoxRect = {8, 8, 100, 50};
  Doc->Canvas->Translate(-20, -30);
  Records();
  Doc->Body->PaintBackground(Ctx());
  EXPECT_EQ(Records(), Lines{"fillrect 20,30 800x600 80FF8800"});
}

TEST_F(BackgroundPaint, InlineBoxFillsEachLine) {
  Load(u"<span id=s style='background:#0f0;border:2px solid #000'>a</span>");
  TElement* e = Place(u"s", 10, 20, 100, 20);
  for (int32_t line = 0; line < 2; ++line) {
    e->LineBlocks.push_back(std::make_unique<THtLineBlock>());
    e->LineBlocks.back()->LineIndex = line;
  }
  e->PaintBackground(Ctx());
  // Each line shrunk by half the border widths.
  EXPECT_EQ(Records(), (Lines{"fillrect 11,21 98x18 FF00FF00", "fillrect 11,21 98x18 FF00FF00"}));
}

// A document that answers image requests from one test image.
class TImageDocument : public THtDocument {
 public:
  using THtDocument::THtDocument;
  THtImage* GetImage(const WString& URL, TElement*, bool) override {
    Requests.push_back(WideToUtf8(URL));
    return URL == u"ok.png" ? &Image : nullptr;
  }
  THtImage Image;
  std::vector<std::string> Requests;
};

TEST_F(BackgroundPaint, ImagesAreAskedForOncePerURL) {
  auto owned = std::make_unique<TImageDocument>(&MetaClass(), true);
  TImageDocument& doc = *owned;
  doc.Image.Width = 16;
  doc.Image.Height = 8;
  Load(u"<div id=a style='background:#ffff00 url(ok.png);padding:5px;opacity:0.5'></div>"
       u"<div id=b style='background-image:url(missing.png)'></div>",
       u"", std::move(owned));
  TElement* a = Place(u"a", 10, 20, 100, 50);
  a->Style->EffectiveOpacity = 0.5f;
  a->PaintBackground(Ctx());
  // The colour, then the image clipped to the padding box (the origin's
  // default), its alpha the own opacity times the effective one.
  EXPECT_EQ(Records(), (Lines{"fillrect 10,20 100x50 80FFFF00", "save", "clip 10,20 100x50",
                              "fillrect 10,20 100x50 FFFFFF00", "fillimage 10,20 100x50 16x8 o0.25", "restore"}));
  a->PaintBackground(Ctx());
  Records();
  TElement* b = Place(u"b", 10, 20, 100, 50);
  b->PaintBackground(Ctx());
  b->PaintBackground(Ctx());
  EXPECT_EQ(Records(), Lines{}) << "nothing to paint without the image";
  // A request that gave nothing is not made again.
  EXPECT_EQ(doc.Requests, (std::vector<std::string>{"ok.png", "missing.png"}));
  // Without the document's image switch nothing is asked or painted.
  doc.ShowImages = false;
  a->Style->GetBackground().Image = nullptr;
  a->PaintBackground(Ctx());
  EXPECT_EQ(Records(), Lines{"fillrect 10,20 100x50 80FFFF00"});
}

// A document that answers image requests from two test images.
class TTwoImageDocument : public THtDocument {
 public:
  using THtDocument::THtDocument;
  THtImage* GetImage(const WString& URL, TElement*, bool) override {
    if (URL == u"a.png") return &A;
    return URL == u"b.png" ? &B : nullptr;
  }
  THtImage A, B;
};

// While a background-image transition runs, the image before the change
// fades out under the new one: at a quarter of the way the old image has
// alpha 0.75 and the new one 0.25 (times the opacity).
TEST_F(BackgroundPaint, ImageChangeCrossFades) {
  auto owned = std::make_unique<TTwoImageDocument>(&MetaClass(), true);
  TTwoImageDocument& doc = *owned;
  doc.A.Width = 16;
  doc.A.Height = 8;
  doc.B.Width = 32;
  doc.B.Height = 16;
  Load(u"<div id=x class=a></div>",
       u"#x{transition:background-image 100ms linear} .a{background-image:url(a.png)}"
       u" .b{background-image:url(b.png)} .h{opacity:0.5}",
       std::move(owned));
  auto paint = [&](const char* Where) {
    SCOPED_TRACE(Where);
    TElement* x = Place(u"x", 10, 20, 100, 50);
    x->PaintBackground(Ctx());
    std::vector<std::string> images;
    for (const std::string& r : Records())
      if (r.rfind("fillimage 10,20 100x50 ", 0) == 0) images.push_back(r.substr(23));
    return images;
  };
  EXPECT_EQ(paint("before"), Lines{"16x8 o1"});
  TElement* x = doctest::ById(doc, u"x");
  x->SetClassAttr(u"b");
  x->InvalidateStyle(true);
  doc.UpdateStyles();
  TCSSTransition* t = x->Style->FindTransition(u"background-image");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Running);
  EXPECT_EQ(paint("started"), (Lines{"16x8 o1", "32x16 o0"}));
  doc.AnimationTick(25);
  EXPECT_EQ(paint("a quarter"), (Lines{"16x8 o0.75", "32x16 o0.25"}));
  // The opacity scales both (own times effective: 0.5 x 0.5).
  x->SetClassAttr(u"b h");
  x->InvalidateStyle(true);
  doc.UpdateStyles();
  EXPECT_EQ(paint("half opaque"), (Lines{"16x8 o0.1875", "32x16 o0.0625"}));
  doc.AnimationTick(200);
  EXPECT_EQ(paint("ended"), Lines{"32x16 o0.25"});
}

// A canvas that logs the blur of its backdrop.
class TBlurCanvas : public test::TMetaLogCanvas {
 public:
  using test::TMetaLogCanvas::TMetaLogCanvas;
  void BlurRect(const TRectF& r, const THtPath* path, float radius) override {
    Log.push_back(fmt::format("blur {} r{}{}", painttest::Rect(r.Left, r.Top, RectFWidth(r), RectFHeight(r)),
                              painttest::Num(radius), path ? " " + test::Describe(*path->GetMirror()) : ""));
  }
};
class TBlurCanvasClass : public test::TLogCanvasClass {
 public:
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<TBlurCanvas>(*this); }
};

TEST_F(BackgroundPaint, BackdropBlur) {
  static const TBlurCanvasClass cls;
  struct Case {
    const char16_t* Style;
    Lines Expected;
  } cases[] = {
      {u"filter:blur(4px)", {"blur 10,20 100x50 r4 M10,20;L110,20;L110,70;L10,70;Z;"}},
      {u"filter:grayscale(1)", {}},
      {u"color:red", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    auto doc = std::make_unique<THtDocument>(&cls, true);
    doc->Parse(u"<html><body><div id=b style='" + std::u16string(c.Style) + u"'></div></body></html>");
    test::BeginRecording(*doc->Canvas, {0, 0, 800, 600});
    Doc = std::move(doc);
    Place(u"b", 10, 20, 100, 50)->PaintBackdropBlur(Ctx());
    EXPECT_EQ(static_cast<TBlurCanvas&>(*Doc->Canvas).Log, c.Expected);
  }
}

}  // namespace
}  // namespace ht
