// The Qt canvas: the test scene against its golden image, and the class's
// constants, text measuring, images, bitmaps and paths.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <cstddef>

#include "tests/heap_peak.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/test_scene.h"

namespace ht {
namespace {

TEST(QtCanvas, SceneMatchesTheGoldenImage) {
  QImage target(test::kSceneWidth, test::kSceneHeight, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
  test::TTestScene scene;
  scene.Paint(*canvas, target);
  const QImage actual = target.convertToFormat(QImage::Format_ARGB32);
  actual.save(HT_OUTPUT_DIR "/qtcanvas_scene.png");

  const QImage golden = QImage(HT_GOLDEN_DIR "/qtcanvas_scene.png").convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(golden.isNull()) << "no golden image; this run's picture is " HT_OUTPUT_DIR "/qtcanvas_scene.png";
  ASSERT_EQ(golden.size(), actual.size());
  std::vector<std::string> where;
  const int different = test::CountDifferentPixels(actual, golden, where);
  for (const std::string& w : where) ADD_FAILURE() << w;
  EXPECT_EQ(different, 0) << "see " HT_OUTPUT_DIR "/qtcanvas_scene.png";
}

TEST(QtCanvas, ClassConstants) {
  const THtCanvasLazarusClass& cls = HtCanvasLazarusClass();
  EXPECT_EQ(HtDefaultCanvasClass(), &cls);
  EXPECT_EQ(cls.Capabilities(), 0x15);
  EXPECT_THROW(cls.PageClass().Create(1, 210, 297, 96), EAbstractError);
  EXPECT_EQ(cls.FontCollection(), cls.FontCollection());
  EXPECT_TRUE(cls.FontExists(u"Liberation Sans Bold"));
  // Colours blended over white into the platform word.
  EXPECT_EQ(ARGBToColorOnWhite(0x80FF0000), 0x007F7FFFu);
  EXPECT_EQ(ARGBToColorOnWhite(0xFF123456), 0x00563412u);
  EXPECT_EQ(ARGBToColorOnWhite(0x00123456), 0x00FFFFFFu);
}

TEST(QtCanvas, TextWidthsAreCachedPerScale) {
  const THtCanvasLazarusClass& cls = HtCanvasLazarusClass();
  auto fonts = cls.CreateFontCollection();
  auto& font = static_cast<THtFontLazarus&>(fonts->GetFont(u"sans-serif", 0, 16));
  EXPECT_GT(font.Ascent, 0);
  EXPECT_GT(font.SpaceWidth, 0);
  const size_t before = font.WidthRecCount();
  const float w = cls.TextWidth(u"Quillmark\u00A0text", font, HtDefaultTextStyle(), 1);
  EXPECT_GT(w, 50);
  EXPECT_EQ(cls.TextWidth(u"Quillmark\u00A0text", font, HtDefaultTextStyle(), 1), w);
  EXPECT_EQ(font.WidthRecCount(), before + 1);
  // Another scale measures again (at 32 px) and gives about the same width at scale 1.
  const float w2 = cls.TextWidth(u"Quillmark\u00A0text", font, HtDefaultTextStyle(), 2);
  EXPECT_NEAR(w2, w, w * 0.1f);
  float cached;
  EXPECT_TRUE(font.FindWidthRec(u"Quillmark\u00A0text", 2, cached));
  EXPECT_FALSE(font.FindWidthRec(u"Quillmark\u00A0text", 1, cached));
  // The substring from the 1-based start.
  EXPECT_EQ(cls.TextWidth(u"xxQuillmark\u00A0text", font, HtDefaultTextStyle(), 1, 3, -1), w);
}

TEST(QtCanvas, TextWidthsAreTheFontsDesignAdvances) {
  // Widths are the sums of the glyphs' advances in the font file (in units
  // of 1/2048 em for the Liberation fonts) at the font's size, not those
  // advances cut to Qt's 1/64 px steps (which makes "The" at 16 px 0.023 px
  // narrower and a line of text about 0.1 % narrower than a browser's).
  struct TCase {
    const char16_t* Family;
    uint8_t Style;
    float Px;
    const char16_t* Text;
    int Units;
  };
  const TCase cases[] = {
      {u"Liberation Sans", 0, 16, u"The", 3529},
      {u"Liberation Sans", 0, 13, u"quick brown", 10928},
      {u"Liberation Serif", 0, 17, u"jumps over", 9158},
      {u"Liberation Sans", THtFont::fsBold, 16, u"lazy dog", 8193},
      {u"Liberation Mono", 0, 13, u"again", 6145},
      {u"Liberation Serif", THtFont::fsBold, 27, u"Quillmark", 9217},
  };
  const THtCanvasLazarusClass& cls = HtCanvasLazarusClass();
  auto fonts = cls.CreateFontCollection();
  for (const TCase& c : cases) {
    THtFont& font = fonts->GetFont(c.Family, c.Style, c.Px);
    const double want = double(c.Units) * c.Px / 2048;
    EXPECT_NEAR(cls.TextWidth(c.Text, font, HtDefaultTextStyle(), 1), want, 0.002) << WideToUtf8(c.Text);
    // Twice the size, measured again, gives the same width at scale 1.
    EXPECT_NEAR(cls.TextWidth(c.Text, font, HtDefaultTextStyle(), 2), want, 0.002) << WideToUtf8(c.Text);
  }
}

TEST(QtCanvas, FractionalSizesDrawAsWideAsTheyMeasure) {
  // Qt makes faces at whole pixel sizes only: text at 11 pt (14.67 px) drawn
  // with a 15 px face ran past its measured width and ate the space after
  // it. The drawn ink ends where the measured width does, at scale 1 and
  // zoomed, and the metrics are the size's own (ascent 13 at 14.67 px, not
  // the 15 px face's 14).
  struct TCase {
    float Px, Scale;
    float Ascent;
  };
  const TCase cases[] = {{14.6667f, 1, 13}, {13.3333f, 1, 12}, {18.72f, 1, 17}, {14.6667f, 1.5f, 13}, {16, 1, 14}};
  const THtCanvasLazarusClass& cls = HtCanvasLazarusClass();
  auto fonts = cls.CreateFontCollection();
  const WString text(24, u'm');
  for (const TCase& c : cases) {
    THtFont& font = fonts->GetFont(u"Liberation Sans", 0, c.Px);
    EXPECT_EQ(font.Ascent, c.Ascent) << c.Px;
    const float width = cls.TextWidth(text, font, HtDefaultTextStyle(), c.Scale);
    QImage target(int(width * c.Scale) + 60, int(40 * c.Scale), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    std::unique_ptr<THtCanvas> canvas = cls.Create();
    THtCanvasScene scene;
    scene.Init({0, 0, target.width(), target.height()}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)));
    canvas->BeginDraw(scene);
    canvas->Scale(c.Scale, c.Scale);
    THtTextStyle style;
    style.Init();
    style.Color = 0xFF000000;
    canvas->DrawText(text, {10, 5, 10 + width, 30}, font, style);
    canvas->EndDraw();
    int right = -1;
    for (int y = 0; y < target.height(); ++y)
      for (int x = target.width() - 1; x > right; --x)
        if (qGray(target.pixel(x, y)) < 128) right = x;
    // The last m's right side bearing is about 0.07 em.
    const float want = (10 + width) * c.Scale - 0.07f * c.Px * c.Scale;
    EXPECT_NEAR(float(right + 1), want, 1.5f) << c.Px << " px at scale " << c.Scale;
  }
}

TEST(QtCanvas, LongRunsMeasureWithoutWrapping) {
  // 400,000 characters at 200 px pass 2^25 px, where Qt's own sum wraps.
  const THtCanvasLazarusClass& cls = HtCanvasLazarusClass();
  auto fonts = cls.CreateFontCollection();
  THtFont& font = fonts->GetFont(u"sans-serif", 0, 200);
  const float one = cls.TextWidth(u"a", font, HtDefaultTextStyle(), 1);
  ASSERT_GT(one, 50);
  const std::u16string run(400000, u'a');
  const float all = cls.TextWidth(run, font, HtDefaultTextStyle(), 1);
  EXPECT_GT(double(all), double(1 << 25));
  EXPECT_NEAR(all / 400000, one, one * 0.02f);
  // A surrogate pair is not split between pieces.
  std::u16string pairs;
  for (int i = 0; i < 20000; ++i) pairs += u"\U0001D400";
  EXPECT_GT(cls.TextWidth(pairs, font, HtDefaultTextStyle(), 1), 0);
}

TEST(QtCanvas, VeryLongTextAndWavesBuildOnlyWhatIsShown) {
  if (!test::THeapPeak::Available()) GTEST_SKIP() << "heap hooks need the address sanitizer";
  constexpr int kWidth = 400, kHeight = 60;
  const std::u16string word(1000000, u'x');  // 2 MB of text, one unbroken word
  struct Case {
    const char* Name;
    float Left;  // of the text or wave; the view shows 0 to 400
    bool Wave;
    int64_t MaxBytes;
  } cases[] = {
      // Only the pieces that reach the view become Qt's text (about 2 KB
      // each): the whole word is neither copied nor laid out.
      {"text from the view's left", 0, false, 400'000},
      {"text from far left of the view", -3.0e6f, false, 400'000},
      {"wave from the view's left", 0, true, 200'000},
      {"wave from far left of the view", -3.0e6f, true, 200'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
    auto fonts = HtCanvasLazarusClass().CreateFontCollection();
    THtFont& font = fonts->GetFont(u"sans-serif", 0, 16);
    THtCanvasScene scene;
    scene.Init({0, 0, kWidth, kHeight}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)));
    canvas->BeginDraw(scene);
    THtTextStyle style = HtDefaultTextStyle();
    style.Color = 0xFF000000;
    test::THeapPeak peak;
    peak.Start();
    if (c.Wave) {
      THtPen& pen = canvas->GetPen(0xFFFF0000, 1.0f);
      canvas->DrawWavyLine(pen, c.Left, 30, c.Left + 1.0e7f, 30);
    } else {
      canvas->DrawText(word, {c.Left, 10, c.Left + 1.0e7f, 40}, font, style, 1, -1);
    }
    const int64_t bytes = peak.Stop();
    EXPECT_LT(bytes, c.MaxBytes);
    if (!c.Wave) {
      EXPECT_GT(bytes, 0);  // the pieces are counted
    }
    canvas->EndDraw();
    // What the view shows is still drawn across it.
    int inked = 0;
    for (int x = 0; x < kWidth; x += 4)
      for (int y = 0; y < kHeight; ++y)
        if (target.pixel(x, y) != qRgb(255, 255, 255)) {
          ++inked;
          break;
        }
    EXPECT_GT(inked, kWidth / 4 * 8 / 10);
  }
}

TEST(QtCanvas, ImagesAndBitmaps) {
  const THtCanvasLazarusClass& cls = HtCanvasLazarusClass();
  const std::vector<uint8_t> png = test::ScenePng();
  auto image = THtImage::CreateFromBytes(cls.ImageClass(), std::span(png).first(9));
  EXPECT_FALSE(image->GetLoaded());
  image = THtImage::CreateFromBytes(cls.ImageClass(), png);
  EXPECT_TRUE(image->GetLoaded());
  EXPECT_EQ(image->Width, 40);
  EXPECT_EQ(image->ImageType, THtImageType::itPNG);
  std::vector<uint8_t> broken = png;
  broken.resize(60);
  EXPECT_FALSE(THtImage::CreateFromBytes(cls.ImageClass(), broken)->GetLoaded());

  // A translucent fill is premultiplied; an opaque one fills the whole bitmap.
  auto bitmap = cls.BitmapClass().Create(4, 3, true);
  bitmap->FillRect({1, 1, 3, 2}, 0x80FF0000);
  auto& qt = static_cast<THtBitmapLazarus&>(*bitmap);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(qt.Bitmap.constScanLine(1))[1], 0x80800000u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(qt.Bitmap.constScanLine(0))[0], 0u);
  bitmap->FillRect({0, 0, 1, 1}, 0xFF00FF00);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(qt.Bitmap.constScanLine(2))[3], 0xFF00FF00u);
  // Hostile sizes are bounded.
  EXPECT_EQ(cls.BitmapClass().Create(1 << 30, 2, true)->GetWidth(), THtBitmapLazarus::kMaxSide);

  QImage rgb(8, 8, QImage::Format_RGB888);
  EXPECT_THROW(DrawBitmapShadow(rgb, {2, 2, 6, 6}, 0xFF000000, 2, 0, false), EHtException);
}

TEST(QtCanvas, PointInPathAndNullTarget) {
  std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
  QImage target(50, 50, QImage::Format_ARGB32_Premultiplied);
  THtCanvasScene scene;
  scene.Init({0, 0, 50, 50}, 0);
  EXPECT_THROW(canvas->BeginDraw(scene), EInvalidCast);
  scene.Target = reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target));
  canvas->BeginDraw(scene);
  auto path = canvas->ClassType().PathClass().Create(0);
  path->AddEllipse(0, 0, 40, 40);
  EXPECT_TRUE(canvas->PointInPath(*path, 20, 20));
  EXPECT_FALSE(canvas->PointInPath(*path, 2, 2));
  canvas->Translate(100, 0);
  EXPECT_TRUE(canvas->PointInPath(*path, 20, 20));
  canvas->EndDraw();
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Boxes of 40000 square pixels and more take the large way, whose blurred
// square is reused while colour, radius, offsets and blur stay the same.
TEST(QtCanvas, LargeShadowsReuseTheirSquare) {
  QImage target(300, 300, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
  THtCanvasScene scene;
  scene.Init({0, 0, 300, 300}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)));
  canvas->BeginDraw(scene);
  THtShadowParams p;
  p.Rect = {10, 10, 209, 210};  // 199 x 200: small
  p.Blur = 4;
  p.OffsetX = p.OffsetY = 3;
  p.Color = 0xFF000000;
  canvas->DrawShadow(nullptr, p);
  EXPECT_EQ(canvas->ShadowCache, nullptr);
  EXPECT_NE(target.pixel(212, 150), qRgb(255, 255, 255));  // the shadow's right edge

  p.Rect = {10, 10, 210, 210};  // 200 x 200: large
  canvas->DrawShadow(nullptr, p);
  ASSERT_NE(canvas->ShadowCache, nullptr);
  const THtBitmap* square = canvas->ShadowCache->Bitmap.get();
  p.Rect = {20, 20, 290, 290};
  canvas->DrawShadow(nullptr, p);
  EXPECT_EQ(canvas->ShadowCache->Bitmap.get(), square);
  EXPECT_EQ(canvas->ShadowCache->Params.Rect, (TRectF{10, 10, 210, 210}));  // not drawn again
  p.Color = 0xFF0000FF;
  canvas->DrawShadow(nullptr, p);
  EXPECT_EQ(canvas->ShadowCache->Params.Color, 0xFF0000FFu);

  // A hostile blur costs no more than the largest allowed one.
  p.Blur = 1e6f;
  p.OffsetX = -1e9f;
  canvas->DrawShadow(nullptr, p);
  EXPECT_LE(canvas->ShadowCache->Bitmap->GetWidth(), 4 * 300 + 2 * 500 + 5 + 500);
  canvas->EndDraw();
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A small shadow of a box as large as the last ones, at the same place
// within its pixel, is drawn from the bitmap blurred for them: a page of
// alike boxes blurs one shadow. The pixels are those of a fresh blur.
TEST(QtCanvas, SmallShadowsOfAlikeBoxesBlurOnce) {
  struct TTarget {
    QImage Image{400, 300, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<THtCanvas> Canvas = HtCanvasLazarusClass().Create();
    TTarget() {
      Image.fill(Qt::white);
      THtCanvasScene scene;
      scene.Init({0, 0, 400, 300}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&Image)));
      Canvas->BeginDraw(scene);
    }
  };
  THtShadowParams p;
  p.Blur = 4;
  p.OffsetX = p.OffsetY = 2;
  p.Color = 0xFF404040;
  p.Kind = 1;
  const auto at = [&](float X, float Y, float W) {
    THtShadowParams q = p;
    q.Rect = {X, Y, X + W, Y + 20.5f};
    return q;
  };
  TTarget kept;
  kept.Canvas->DrawShadow(nullptr, at(10, 10.25f, 300));
  kept.Canvas->DrawShadow(nullptr, at(20, 150.25f, 300));
  ASSERT_NE(kept.Canvas->SmallShadows, nullptr);
  EXPECT_EQ(kept.Canvas->SmallShadows->Kept, 1);
  // Another width, another place within the pixel, another colour: blurred
  // anew.
  kept.Canvas->DrawShadow(nullptr, at(20, 100.25f, 280));
  kept.Canvas->DrawShadow(nullptr, at(20, 100.5f, 300));
  p.Color = 0xFF0000FF;
  kept.Canvas->DrawShadow(nullptr, at(20, 100.25f, 300));
  EXPECT_EQ(kept.Canvas->SmallShadows->Kept, 4);
  kept.Canvas->EndDraw();

  p.Color = 0xFF404040;
  TTarget fresh;
  fresh.Canvas->DrawShadow(nullptr, at(20, 150.25f, 300));
  fresh.Canvas->EndDraw();
  for (int y = 140; y < 200; ++y)
    for (int x = 0; x < 400; ++x) ASSERT_EQ(kept.Image.pixel(x, y), fresh.Image.pixel(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace ht
