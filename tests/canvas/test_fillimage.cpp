// CSS background painting: where FillImage puts the image, or the tiles of
// it, for each repeat kind, size kind and position.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "css/htmlcss_style.h"
#include "tests/canvas/logging_canvas.h"

using namespace ht;
using namespace ht::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Logs the rectangle of every image drawn.
class TImageLogCanvas : public TLogCanvas {
 public:
  using TLogCanvas::TLogCanvas;
  void DrawImage(THtImage&, const TRectF& r, float opacity) override {
    Log.push_back(fmt::format("{},{},{},{} o{}", r.Left, r.Top, r.Right, r.Bottom, opacity));
  }
};

TMeasure Px(float v) {
  TMeasure m;
  m.SetPixels(v);
  return m;
}

TMeasure Keyword(TMeasureFlag flag) {
  TMeasure m;
  m.Flags = {TMeasureFlag::mfNotAuto, flag};
  return m;
}

class FillImage : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.Init({0, 0, 1000, 1000}, 0);
    canvas.BeginDraw(scene);
    canvas.Log.clear();
    image.Width = 20;
    image.Height = 10;
  }
  std::vector<std::string> Fill(const TRectF& rect, float offsetX = 0, float offsetY = 0, float opacity = 1) {
    canvas.Log.clear();
    canvas.FillImage(rect, image, offsetX, offsetY, bg, opacity, 0);
    return canvas.Log;
  }

  THtCanvasScene scene;
  TImageLogCanvas canvas{LogCanvasClass()};
  THtImage image;
  TElementBackground bg;
};

TEST_F(FillImage, RepeatsFromTheRectByDefault) {
  EXPECT_THAT(Fill({100, 50, 140, 70}, 0, 0, 0.5f),
              ElementsAre("100,50,120,60 o0.5", "120,50,140,60 o0.5", "100,60,120,70 o0.5", "120,60,140,70 o0.5"));
  // An explicit size becomes the tile size; the other side keeps the image's.
  bg.SizeKind = TBackgroundSize::bsSize;
  bg.SizeWidth = Px(39.6f);
  EXPECT_THAT(Fill({0, 0, 80, 10}), ElementsAre("0,0,40,10 o1", "40,0,80,10 o1"));
}

TEST_F(FillImage, CoverAndContainDrawOnce) {
  struct Case {
    TBackgroundSize size;
    TBackgroundRepeat repeat;
    TRectF rect;
    const char* drawn;
  } cases[] = {
      // The 2:1 image in a square: contain fits the width, cover the height.
      {TBackgroundSize::bsContain, TBackgroundRepeat::brRepeat, {0, 0, 100, 100}, "0,0,100,50 o1"},
      {TBackgroundSize::bsCover, TBackgroundRepeat::brRepeat, {0, 0, 100, 100}, "0,0,200,100 o1"},
      // In a wide strip the other way round.
      {TBackgroundSize::bsContain, TBackgroundRepeat::brRepeat, {10, 10, 110, 30}, "10,10,50,30 o1"},
      {TBackgroundSize::bsCover, TBackgroundRepeat::brRepeat, {10, 10, 110, 30}, "10,10,110,60 o1"},
      // Not repeating, a centred position moves the image itself.
      {TBackgroundSize::bsCover, TBackgroundRepeat::brNoRepeat, {0, 0, 100, 100}, "-50,0,150,100 o1"},
      {TBackgroundSize::bsContain, TBackgroundRepeat::brNoRepeat, {0, 0, 100, 100}, "0,25,100,75 o1"},
  };
  bg.PositionX = Keyword(TMeasureFlag::mfCenter);
  bg.PositionY = Keyword(TMeasureFlag::mfCenter);
  for (const Case& c : cases) {
    bg.SizeKind = c.size;
    bg.Repeat = c.repeat;
    EXPECT_THAT(Fill(c.rect), ElementsAre(c.drawn)) << int(c.size) << " " << int(c.repeat);
  }
}

TEST_F(FillImage, PositionsAlongRepeatingAndFixedAxes) {
  using R = TBackgroundRepeat;
  float base = 60, wide = 200;
  TMeasure half;  // 50% of the base
  half.Value = 50;
  half.Unit = TMeasureUnit::muPercent;
  half.Flags = {TMeasureFlag::mfNotAuto};
  half.Base = &base;
  TMeasure halfWide = half;
  halfWide.Base = &wide;
  const TMeasure left = Keyword(TMeasureFlag::mfLeft), right = Keyword(TMeasureFlag::mfRight),
                 center = Keyword(TMeasureFlag::mfCenter), top = Keyword(TMeasureFlag::mfTop),
                 bottom = Keyword(TMeasureFlag::mfBottom);
  struct Case {
    R repeat;
    TMeasure x, y;
    TRectF rect;
    std::vector<std::string> drawn;
  } cases[] = {
      // Repeating along an axis, the position moves the tiling origin: the
      // image it names lands where the position says, relative to the rect.
      {R::brRepeat, right, {}, {110, 50, 155, 60}, {"95,50,115,60 o1", "115,50,135,60 o1", "135,50,155,60 o1"}},
      {R::brRepeat, center, {}, {100, 50, 150, 60}, {"95,50,115,60 o1", "115,50,135,60 o1", "135,50,155,60 o1"}},
      {R::brRepeat, Px(5), bottom, {100, 50, 140, 65},
       {"85,45,105,55 o1", "105,45,125,55 o1", "85,55,105,65 o1", "105,55,125,65 o1"}},
      {R::brRepeat, half, Px(4), {100, 50, 140, 60}, {"90,44,110,54 o1", "110,44,130,54 o1"}},
      {R::brRepeat, left, top, {100, 50, 140, 60}, {"100,50,120,60 o1", "120,50,140,60 o1"}},
      // A horizontal strip moves its one row down to the vertical position.
      {R::brRepeatX, center, Px(15), {100, 50, 140, 90}, {"90,65,110,75 o1", "110,65,130,75 o1"}},
      {R::brRepeatX, {}, bottom, {100, 50, 140, 90}, {"100,80,120,90 o1", "120,80,140,90 o1"}},
      // A vertical strip moves its column, and its rows start at the position.
      {R::brRepeatY, right, {}, {100, 50, 140, 70}, {"120,50,140,60 o1", "120,60,140,70 o1"}},
      {R::brRepeatY, {}, Px(5), {100, 50, 140, 70}, {"100,55,120,65 o1", "100,65,120,75 o1"}},
      // Not repeating, the image itself moves.
      {R::brNoRepeat, halfWide, bottom, {10, 20, 210, 120}, {"110,110,130,120 o1"}},
      {R::brNoRepeat, center, center, {0, 0, 100, 100}, {"40,45,60,55 o1"}},
      {R::brNoRepeat, right, top, {0, 0, 100, 100}, {"80,0,100,10 o1"}},
  };
  for (const Case& c : cases) {
    bg.Repeat = c.repeat;
    bg.PositionX = c.x;
    bg.PositionY = c.y;
    EXPECT_EQ(Fill(c.rect), c.drawn) << "case " << (&c - cases);
  }
  // Offsets shift a single image right and up, and the tiling origin.
  bg.Repeat = R::brNoRepeat;
  bg.PositionX = bg.PositionY = TMeasure();
  EXPECT_THAT(Fill({10, 20, 210, 120}, 3, 4), ElementsAre("13,16,33,26 o1"));
  bg.Repeat = R::brRepeat;
  EXPECT_THAT(Fill({100, 50, 140, 60}, 5, 0), ElementsAre("95,50,115,60 o1", "115,50,135,60 o1"));
}

TEST_F(FillImage, EmptySizesDrawNothing) {
  bg.Repeat = TBackgroundRepeat::brNoRepeat;
  image.Width = 0;
  EXPECT_THAT(Fill({0, 0, 100, 100}), IsEmpty());
  image.Width = 20;
  bg.SizeKind = TBackgroundSize::bsCover;
  EXPECT_THAT(Fill({0, 0, 0, 0}), IsEmpty());
  bg.SizeKind = TBackgroundSize::bsSize;
  for (TBackgroundRepeat repeat : {TBackgroundRepeat::brRepeat, TBackgroundRepeat::brNoRepeat}) {
    bg.Repeat = repeat;
    bg.SizeWidth = Px(0.4f);  // rounds to 0
    EXPECT_THAT(Fill({0, 0, 100, 100}), IsEmpty());
    bg.SizeWidth = Px(-5);
    EXPECT_THAT(Fill({0, 0, 100, 100}), IsEmpty());
  }
  // A 1 px background over a huge rect draws only what the repainted area shows.
  bg.Repeat = TBackgroundRepeat::brRepeat;
  bg.SizeWidth = bg.SizeHeight = Px(1);
  scene.Init({0, 0, 50, 50}, 0);
  canvas.BeginDraw(scene);
  EXPECT_LE(Fill({0, 0, 1e9f, 1e9f}).size(), 53u * 53u);
}

}  // namespace
