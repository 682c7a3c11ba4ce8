/*
 * Pins down what a canvas back-end can rely on from the base classes: scene set-up, the matrix and
 * state stack, cached pens and brushes, pages, saving, font lookup and the text width cache. The
 * tests run on a logging back-end created through its class reference, as a real one would be.
 * Drawing state is defined from BeginDraw on, which builds the scene matrix, resets the user
 * matrix and empties the state stack. Cached objects are shared, so a later request can change an
 * object that an earlier caller still refers to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/canvas/logging_canvas.h"

using namespace ht;
using namespace ht::test;

namespace {

// Create returns the base type; ownership is released and wrapped again as TLogCanvas. The cast
// holds because LogCanvasClass creates that type.
std::unique_ptr<TLogCanvas> NewCanvas() {
  std::unique_ptr<THtCanvas> c = LogCanvasClass().Create();
  return std::unique_ptr<TLogCanvas>(static_cast<TLogCanvas*>(c.release()));
}

void BeginOn(THtCanvas& canvas, const TRect& bounds) {
  THtCanvasScene scene;
  scene.Init(bounds, 0);
  canvas.BeginDraw(scene);
}

TEST(CanvasContract, DefaultsAndClassFunctions) {
  auto c = NewCanvas();
  EXPECT_EQ(c->Orientation, 2);
  EXPECT_EQ(c->DPI, 96);
  EXPECT_EQ(c->StateTop, -1);
  EXPECT_EQ(c->Matrix.M11, 0);  // drawing is defined only after BeginDraw
  EXPECT_EQ(&c->ClassType(), &LogCanvasClass());
  EXPECT_TRUE(LogCanvasClass().InheritsFrom(&THtCanvasClass::Base()));
  EXPECT_EQ(&LogCanvasClass().PrintCanvasClass(), &LogCanvasClass());
  EXPECT_EQ(LogCanvasClass().Capabilities(), 7);
  EXPECT_EQ(LogCanvasClass().FontCollection(), nullptr);
  EXPECT_THROW(THtCanvasClass::Base().InstalledFonts(), EAbstractError);
  // The base class can be instantiated; its abstract operations throw when they are called.
  auto base = THtCanvasClass::Base().Create();
  THtPen pen(0, 1);
  EXPECT_THROW(base->StrokePath(pen, THtCustomPath()), EAbstractError);
  HtSetDefaultCanvasClass(&LogCanvasClass());
  EXPECT_EQ(HtDefaultCanvasClass(), &LogCanvasClass());
  // The default class is global, so it is put back to null for the tests that follow.
  HtSetDefaultCanvasClass(nullptr);
}

// Matrix kinds below: 0 identity, 1 translation, 2 positive scale, 4 general.
TEST(CanvasContract, BeginDrawBuildsSceneMatrixAndWidensSharedDirtyRects) {
  auto c = NewCanvas();
  THtCanvasScene scene;
  scene.Init({3, 4, 103, 104}, 0);
  scene.OffsetX = 1;
  scene.OffsetY = 1;
  scene.Zoom = 1.00005f;  // matches 1: no scale step
  c->BeginDraw(scene);
  // The offset is added to the top left of the bounds: 3 + 1 = 4 and 4 + 1 = 5. This goes into
  // SceneMatrix, while Matrix, the user's part, stays the identity.
  EXPECT_EQ(static_cast<int>(c->SceneMatrix.Kind), 1);
  EXPECT_EQ(c->SceneMatrix.DX, 4);
  EXPECT_EQ(c->SceneMatrix.DY, 5);
  EXPECT_EQ(static_cast<int>(c->Matrix.Kind), 0);

  scene.Zoom = 1.001f;
  c->BeginDraw(scene);
  EXPECT_EQ(static_cast<int>(c->SceneMatrix.Kind), 2);

  THtCanvasScene scrolled;
  scrolled.Init({0, 0, 100, 100}, 0);
  scrolled.AddDirtyRect({10, 10, 20, 20});
  scrolled.ScrollY = -5;  // content moves down: the rectangle grows down
  // BeginDraw widens the rectangles inside the scene it is given. A scroll of -5 moves the bottom
  // from 20 to 25.
  c->BeginDraw(scrolled);
  EXPECT_EQ(scrolled.GetDirtyRects()[0], (TRect{10, 10, 20, 25}));
  scrolled.ScrollX = 30;  // moves left: the left edge may go down to 0, not Bounds.Left
  scrolled.ScrollY = 0;
  c->BeginDraw(scrolled);
  // The left edge would be 10 - 30 = -20 and is held at 0. The bottom is still 25 because the
  // first BeginDraw stored its result in the scene, so beginning again on the same scene builds on
  // the widened rectangle.
  EXPECT_EQ(scrolled.GetDirtyRects()[0], (TRect{0, 10, 20, 25}));
}

TEST(CanvasContract, MatrixOperationsAndStateStack) {
  auto c = NewCanvas();
  BeginOn(*c, {0, 0, 100, 100});
  // A distance this close to 0 is dropped, so the matrix remains an identity.
  c->Translate(0.00005f, 0);
  EXPECT_EQ(static_cast<int>(c->Matrix.Kind), 0);
  c->Translate(5, 0);
  // Applied after the translation instead, the turn would swing the offset of 5 onto the y axis.
  c->Rotate(90);  // applied first, in user space: the translation stays
  EXPECT_FLOAT_EQ(c->Matrix.DX, 5);
  EXPECT_FLOAT_EQ(c->Matrix.DY, 0);
  EXPECT_EQ(static_cast<int>(c->Matrix.Kind), 4);

  c->RestoreState();  // empty stack: no change
  EXPECT_EQ(static_cast<int>(c->Matrix.Kind), 4);
  const THtCanvasState rotated = c->Matrix;
  c->SaveState();
  c->Scale(2, 2);
  c->SaveState();
  c->Translate(1, 1);
  c->RestoreState();
  // The inner restore drops the translation and keeps the scale. The factor is 2 even though the
  // matrix is turned by 90 degrees, where M11 is about 0.
  EXPECT_FLOAT_EQ(c->GetScaleFactor(), 2);
  c->RestoreState();
  EXPECT_EQ(c->Matrix.M11, rotated.M11);
  EXPECT_EQ(c->Matrix.DX, rotated.DX);
  // Left without a matching restore on purpose: the next BeginDraw must empty the stack.
  c->SaveState();
  EXPECT_EQ(c->StateDepth(), 1);
  BeginOn(*c, {0, 0, 100, 100});
  EXPECT_EQ(c->StateDepth(), 0);
}

TEST(CanvasContract, CachedPenAndBrushAreResetAndReused) {
  auto c = NewCanvas();
  THtPen& pen = c->GetPen(0xFF112233, 2);
  // Written with the numeric values so that the test holds whatever type the pen's settings have.
  pen.SetDashStyle(static_cast<decltype(pen.DashStyle)>(5));  // custom
  const float dashes[] = {4, 2};
  pen.SetDashArray(dashes);
  pen.SetLineCap(static_cast<decltype(pen.LineCap)>(2));  // round
  // The same object is handed out again with its settings back at the defaults, so a pen from
  // GetPen must not be kept across another GetPen call.
  THtPen& again = c->GetPen(0xFF000000, 3);
  EXPECT_EQ(&again, &pen);
  EXPECT_EQ(static_cast<int>(again.GetDashStyle()), 0);
  EXPECT_EQ(static_cast<int>(again.GetLineCap()), 0);
  EXPECT_TRUE(again.DashArray.empty());
  EXPECT_EQ(again.GetWidth(), 3);
  THtBrush& brush = c->GetSolidBrush(1);
  EXPECT_EQ(&c->GetSolidBrush(2), &brush);
  EXPECT_EQ(brush.GetColor(), 2u);
}

TEST(CanvasContract, PagesAndOrientation) {
  auto c = NewCanvas();
  c->SetPageSize(96, 210, 297);
  EXPECT_TRUE(c->Paged);
  ASSERT_EQ(c->GetPageCount(), 1);
  // 210 mm / 25.4 * 96 = 793.7, rounded to 794; 297 mm gives 1122.5 and is rounded to 1123.
  EXPECT_EQ(c->PageWidthPx, 794);
  EXPECT_EQ(c->PageHeightPx, 1123);
  // GetPage counts from 0, while the page's own Index counts from 1.
  EXPECT_EQ(c->GetPage(0).Index, 1);
  c->AddPage(0);  // already portrait
  EXPECT_EQ(c->GetPage(1).WidthPx, 794);
  // Orientation 1 swaps the sides for the new page and for the canvas's current size.
  c->AddPage(1);
  EXPECT_EQ(c->PageWidthMM, 297);
  EXPECT_EQ(c->PageHeightMM, 210);
  const THtPage& landscape = c->GetPage(2);
  EXPECT_EQ(landscape.Index, 3);
  EXPECT_EQ(landscape.WidthPx, 1123);
  EXPECT_EQ(landscape.HeightPx, 794);
  EXPECT_TRUE(landscape.Landscape);
  EXPECT_THROW(c->GetPage(3), EListError);
  c->SetPageSize(300, 210, 297);  // discards the earlier pages
  ASSERT_EQ(c->GetPageCount(), 1);
  EXPECT_EQ(c->GetPage(0).WidthPx, 2480);
  EXPECT_EQ(c->GetPage(0).HeightPx, 3508);
  EXPECT_FALSE(c->GetPage(0).Landscape);
  // EXPECT_THROW checks the type alone; the message, which must name the class, needs a catch.
  try {
    c->GetPage(0).GetMetafileBytes();
    FAIL();
  } catch (const EHtException& e) {
    EXPECT_STREQ(e.what(), "Metafile is not implemented for class THtPage");
  }
}

TEST(CanvasContract, SaveToFileWritesTheStreamAndClosesOnFailure) {
  class TSaving : public TLogCanvas {
   public:
    using TLogCanvas::TLogCanvas;
    void SaveToStream(TStream& stream) override {
      // Written before the failure, so the exception passes through SaveToFile while its file is
      // open.
      stream.WriteBuffer("page", 4);
      if (fail) HtRaise<EHtException>("save failed");
    }
    bool fail = false;
  } c(LogCanvasClass());
  const std::string file = ::testing::TempDir() + "canvas_save.bin";
  c.SaveToFile(file);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "page");
  c.fail = true;
  EXPECT_THROW(c.SaveToFile(file), EHtException);
  // c.fail is still set, so EInOutError shows that opening the file failed before SaveToStream
  // ran.
  EXPECT_THROW(c.SaveToFile(::testing::TempDir() + "no/such/dir/x.bin"), EInOutError);
  std::remove(file.c_str());
}

TEST(CanvasContract, FontExistsStripsStyleSuffixes) {
  // The order of the suffixes matters: "Arial Bold Narrow" comes down to Arial, but "Arial Narrow
  // Bold" and "Arial Bold Italic" do not. A bare "Bold" has no family left to find.
  struct Case {
    const char16_t* name;
    bool exists;
  } cases[] = {
      {u"Arial", true},           {u"Arial Bold", true},        {u"ARIAL BOLD", true},
      {u"Arial Bold Italic", false}, {u"Arial Bold Narrow", true}, {u"Arial Narrow Bold", false},
      {u"Arial Regular", true},   {u"courier new", true},       {u"Helvetica", false},
      {u"Bold", false},
  };
  for (const Case& k : cases) EXPECT_EQ(LogCanvasClass().FontExists(k.name), k.exists) << WideToUtf8(k.name);
}

TEST(CanvasContract, GenericFamilyMap) {
  struct Case {
    const char16_t *in, *out;
  } cases[] = {{u"SANS-SERIF", u"Arial"},          {u"sans serif", u"sans serif"},
               {u"monospace", u"Courier New"},     {u"Serif", u"Times New Roman"},
               {u"times", u"Times New Roman"},     {u"system-ui", u"Segoe UI"},
               {u"cursive", u"Lucida Calligraphy"}, {u"fantasy", u"Harrington"},
               {u"Verdana", u"Verdana"}};
  for (const Case& k : cases) {
    WString name = k.in;
    // Replaces the name in place, ignoring case. A name that is no generic family, such as "sans
    // serif" without the hyphen, is left alone.
    LogCanvasClass().MapGenericFontFamily(name);
    EXPECT_EQ(name, k.out) << WideToUtf8(k.in);
  }
}

TEST(FontCollection, KeysAndSharing) {
  auto fonts = LogCanvasClass().CreateFontCollection();
  EXPECT_EQ(fonts->CanvasClass, &LogCanvasClass());
  THtFont& bold = fonts->GetFont(u"Arial", THtFont::fsBold, 16);
  // The key is the lower-case name, the size and the style bits, here 1 for bold.
  EXPECT_EQ(bold.Key, u"arial|16|1");
  EXPECT_EQ(&fonts->GetFont(u"ARIAL", THtFont::fsBold, 16), &bold);
  // Underline does not take part in the key but is set on the shared font.
  THtFont& underlined = fonts->GetFont(u"Arial", THtFont::fsBold | THtFont::fsUnderline, 16);
  EXPECT_EQ(&underlined, &bold);
  // Bold 1 plus underline 4. The reference obtained first sees the change too, as it is the same
  // font.
  EXPECT_EQ(bold.Style, 5);
  // Sizes enter the key with at most two decimals and no trailing zeros, so 13.333 becomes 13.33.
  EXPECT_EQ(fonts->GetFont(u"Arial", 0, 13.333f).Key, u"arial|13.33|0");
  EXPECT_EQ(fonts->GetFont(u"Arial", 0, 12.5f).Key, u"arial|12.5|0");
  const WString features[] = {u"smcp", u"liga"};
  THtFont& smallCaps = fonts->GetFont(u"Arial", 0, 16, features);
  EXPECT_EQ(smallCaps.Key, u"arial|16|0|smcp|liga");
  EXPECT_NE(&smallCaps, &fonts->GetFont(u"Arial", 0, 16));

  const WString longName(40, u'X');
  THtFont& longFont = fonts->GetFont(longName, 0, 10);
  EXPECT_EQ(longFont.Name.size(), 31u);
  // Name is cut to 31 characters but the key keeps all 40, so long names that differ near the end
  // do not share a font.
  EXPECT_EQ(longFont.Key, WString(40, u'x') + u"|10|0");
  THtFont& mono = fonts->GetFont(u"monospace", 0, 12);
  EXPECT_EQ(mono.FamilyName, u"Courier New");
  EXPECT_EQ(mono.Name, u"monospace");
  // 12 pixels at 96 per inch are 12 * 72 / 96 = 9 points.
  EXPECT_EQ(mono.SizePt, 9);

  std::vector<WString> names{u"Arial"};
  fonts->GetCachedFontNames(names);
  EXPECT_EQ(names.size(), 3u);  // Arial, the long name, monospace
  fonts->AddFontFile(u"Missing", "/nonexistent/font.ttf");
  EXPECT_TRUE(fonts->CustomFonts.empty());
}

TEST(FontCollection, WidthCacheFindsPartsAndStaysBounded) {
  auto fonts = LogCanvasClass().CreateFontCollection();
  THtFont& font = fonts->GetFont(u"Arial", 0, 16);
  // Positions count from 1: three characters from the third are "cde". A length of -1 in the
  // lookups below means up to the end of the text.
  font.AddCachedWidthPart(u"abcdefg", 3, 3, 5);
  float w = 0;
  EXPECT_TRUE(font.FindCachedWidth(u"xxcdexx", 3, 3, w));
  EXPECT_EQ(w, 5);
  EXPECT_TRUE(font.FindCachedWidth(u"cde", 1, -1, w));
  EXPECT_FALSE(font.FindCachedWidth(u"cde", 2, -1, w));

  const TLogCanvasClass& cls = LogCanvasClass();
  const int before = cls.Measured;
  // Characters 5 to 7 are "two", and the factor 2 turns 21 into 42. The second call finds 21
  // without measuring, so the cached width does not include the factor.
  EXPECT_EQ(cls.TextWidth(u"one two", font, HtDefaultTextStyle(), 2, 5, 3), 42);
  EXPECT_EQ(cls.TextWidth(u"two", font, HtDefaultTextStyle(), 1), 21);
  EXPECT_EQ(cls.Measured, before + 1);

  font.ClearWidthCache();
  for (size_t i = 0; i < THtFont::kWidthCacheMaxEntries; ++i) font.AddCachedWidth(Utf8ToWide(std::to_string(i)), 1);
  EXPECT_EQ(font.CachedWidthCount(), THtFont::kWidthCacheMaxEntries);
  font.AddCachedWidth(u"one more", 1);  // a full cache starts again
  EXPECT_EQ(font.CachedWidthCount(), 1u);
  // The cache is limited by text length as well as by entries: this text must not end up beside
  // "one more" as a second entry.
  font.AddCachedWidth(WString(THtFont::kWidthCacheMaxUnits, u'a'), 1);
  EXPECT_EQ(font.CachedWidthCount(), 1u);
}

}  // namespace
