// The recording canvas: what each call records, playback on the same and on
// another back-end, pages, imposition, the page count and export.
#include <gtest/gtest.h>

#include "css/htmlcss_style.h"
#include "tests/canvas/meta_test_util.h"

using namespace ht;
using namespace ht::test;

namespace {

const TTestMetaClass& RecordOnPlain() {
  static const TTestMetaClass cls(PlainLogClass());
  return cls;
}

std::unique_ptr<THtMetaCanvas> NewRecorder(const THtCanvasClass& cls = RecordOnPlain()) {
  std::unique_ptr<THtCanvas> c = cls.Create();
  return std::unique_ptr<THtMetaCanvas>(static_cast<THtMetaCanvas*>(c.release()));
}

THtTextStyle Style(uint32_t color, float opacity = 1) {
  THtTextStyle s;
  s.Init();
  s.Color = color;
  s.Opacity = opacity;
  return s;
}

TEST(MetaCanvas, TextRuleAndBeginDraw) {
  auto c = NewRecorder();
  THtFontCollection fonts(PlainLogClass(), 0);
  THtFont& font = fonts.GetFont(u"Arial", 0, 12);
  BeginRecording(*c);
  EXPECT_EQ(c->MetaList->GetCount(), 0);  // zoom 1 at (0, 0): nothing
  c->DrawText(u"", {0, 0, 10, 10}, font, Style(0xFF000000));
  c->DrawText(u"abc", {0, 0, 10, 10}, font, Style(0xFF000000), 1, 0);
  c->DrawText(u"abc", {0, 0, 10, 10}, font, Style(0xFF000000, 0));
  c->DrawText(u"abc", {0, 0, 10, 10}, font, Style(0x00FFFFFF));
  EXPECT_EQ(c->MetaList->GetCount(), 0);
  c->DrawTextEx(u"abc", {0, 0, 10, 10}, font, Style(0x00FFFFFF), {}, nullptr, nullptr, 1, -1);
  c->DrawText(u"a\u00A0b\nc\rd", {0, 0, 10, 10}, font, Style(0xFF000000), 2, 4);
  ASSERT_EQ(c->MetaList->GetCount(), 2);
  EXPECT_NE(dynamic_cast<THtMetaTextExRec*>(&c->MetaList->GetItem(0)), nullptr);
  EXPECT_EQ(static_cast<THtMetaTextRec&>(c->MetaList->GetItem(1)).Text, u" b c");

  // Zoom 2 with bounds at (10, 20): the scale, then the translation.
  auto z = NewRecorder();
  BeginRecording(*z, {10, 20, 110, 120}, 2);
  ASSERT_EQ(z->MetaList->GetCount(), 2);
  EXPECT_EQ(static_cast<THtMetaMatrixRec&>(z->MetaList->GetItem(0)).Matrix.M11, 2);
  EXPECT_EQ(static_cast<THtMetaMatrixRec&>(z->MetaList->GetItem(1)).Matrix.DX, 10);
  EXPECT_EQ(static_cast<THtMetaMatrixRec&>(z->MetaList->GetItem(1)).Matrix.DY, 20);

  // A host takes the list; it outlives the canvas.
  std::unique_ptr<THtMetaList> taken = z->TakeMetaList();
  z.reset();
  EXPECT_EQ(taken->GetCount(), 2);
  // Without a list the canvas says so instead of recording into nothing.
  auto none = NewRecorder();
  THtPen pen(0xFF000000, 1);
  EXPECT_THROW(none->DrawLine(pen, 0, 0, 1, 1), EHtException);
}

TEST(MetaCanvas, PagesCapabilitiesAndQuestions) {
  auto c = NewRecorder();
  c->SetPageSize(96, 210, 297);
  c->AddPage(2);
  auto& page = static_cast<THtPageMeta&>(c->GetPage(1));
  EXPECT_EQ(c->MetaList, page.MetaList.get());
  EXPECT_EQ(page.MetaList->PageIndex, 1);
  BeginRecording(*c);
  EXPECT_EQ(c->MetaList, page.MetaList.get());
  THtBrush& brush = c->GetSolidBrush(0xFF00FF00);
  c->FillRect(brush, 1, 2, 3, 4);
  EXPECT_EQ(page.MetaList->GetCount(), 1);
  EXPECT_FALSE(c->OwnsMetaList());

  const std::unique_ptr<THtImage> image = page.CreateImage(0);
  EXPECT_EQ(image->Width, 794);
  EXPECT_EQ(image->Height, 1123);
  EXPECT_TRUE(image->IsVector && image->SourceShared() && image->Loaded);
  EXPECT_EQ(image->GetSource(), page.MetaList.get());
  EXPECT_TRUE(page.GetMetafileBytes().empty());

  static const TMetaLogClass caps3E(false, 0x3E), caps137(false, 0x137);
  EXPECT_EQ(TTestMetaClass(caps3E).Capabilities(), 0x36);
  EXPECT_EQ(TTestMetaClass(caps137).Capabilities(), 0x136);
  EXPECT_EQ(&RecordOnPlain().PenClass(), &PlainLogClass().PenClass());
  EXPECT_EQ(&RecordOnPlain().PageClass(), &THtPageMeta::ClassRef);
  THtCustomPath path;
  path.AddRect(0, 0, 10, 10);
  EXPECT_EQ(c->PointOnStroke(path, 0, 5, 2), PlainLogClass().Create()->PointOnStroke(path, 0, 5, 2));
}

// Records played back, on the recording's back-end and on another one.
TEST(MetaCanvas, PlaybackFastPathAndRebuilding) {
  auto c = NewRecorder();
  BeginRecording(*c);
  THtCustomPath path;
  path.MoveTo(0, 0);
  path.LineTo(10, 0);
  path.LineTo(10, 10);
  path.CloseFigure();
  path.SetWinding(true);
  auto radial = THtBrush::NewRadial(THtBrush::ClassRef, THtCanvasState(), 0, 0, 5, 5, 5, 5, 5);
  const float positions[] = {0, 1};
  const uint32_t colors[] = {0xFFFFFFFF, 0x80000000};
  radial->SetGradientStops(positions, colors);
  c->FillPath(*radial, path);
  auto solid = THtBrush::NewSolid(THtBrush::ClassRef, 0xC8102030);
  c->FillPath(*solid, path);
  THtPen pen(0xC8000000, 2);
  c->DrawLine(pen, 0, 0, 5, 5);
  THtMetaList& list = *c->MetaList;

  // Same back-end, opacity 0.5: the radial brush is used unchanged, the
  // solid colour scaled for the call only, the line pen scaled.
  auto same = NewLogCanvas(PlainLogClass());
  list.Play(*same, 0.5f);
  ASSERT_EQ(same->Log.size(), 3u);
  EXPECT_EQ(same->Log[0], "fill 00000000 M0,0;L10,0;L10,10;Z;");
  EXPECT_EQ(same->Log[1], "fill 64102030 M0,0;L10,0;L10,10;Z;");
  EXPECT_EQ(same->Log[2], "stroke 64000000 w2 M0,0;L5,5;");
  EXPECT_EQ(static_cast<THtMetaPathRec&>(list.GetItem(1)).Brush->GetColor(), 0xC8102030u);
  EXPECT_EQ(static_cast<THtMetaPathRec&>(list.GetItem(0)).Brush->StopColors[1], 0x80000000u);

  // Another back-end rebuilds the path from its path data and the brushes
  // with the canvas's classes; the rebuilt radial carries the same stops.
  auto other = NewLogCanvas(OtherLogClass());
  std::vector<std::string> pathClasses;
  list.OnPlayRecord = [&](THtMetaCanvasRec& rec, THtCanvas&, int32_t page, float opacity) {
    EXPECT_EQ(page, 0);
    EXPECT_EQ(opacity, 0.5f);
    pathClasses.push_back(dynamic_cast<THtMetaPathRec*>(&rec) ? "path" : "other");
  };
  list.Play(*other, 0.5f);
  ASSERT_EQ(other->Log.size(), 3u);
  EXPECT_EQ(other->Log[0], "fill 00000000 M0,0;L10,0;L10,10;Z;");
  EXPECT_EQ(other->Log[1], "fill 64102030 M0,0;L10,0;L10,10;Z;");
  EXPECT_EQ(pathClasses, (std::vector<std::string>{"path", "path", "other"}));
  std::unique_ptr<THtBrush> holder;
  THtBrush& rebuilt = HtBrushCreateForCanvas(*static_cast<THtMetaPathRec&>(list.GetItem(0)).Brush, *other, 0.5f, holder);
  EXPECT_EQ(&rebuilt.ClassType(), &TOtherBrush::ClassRef);
  EXPECT_EQ(rebuilt.StopColors, (std::vector<uint32_t>{0xFFFFFFFF, 0x80000000}));
  EXPECT_EQ(rebuilt.RadialParams, static_cast<THtMetaPathRec&>(list.GetItem(0)).Brush->RadialParams);

  // The recorded copies keep the fill rule of the path they were made from
  // (the stream writes the copy's), and so does a copy of a copy.
  EXPECT_TRUE(static_cast<THtMetaPathRec&>(list.GetItem(0)).Path->GetWinding());
  EXPECT_TRUE(static_cast<THtMetaPathRec&>(list.GetItem(0)).Path->Clone()->GetWinding());
  path.SetWinding(false);
  c->FillPath(*solid, path);
  EXPECT_FALSE(static_cast<THtMetaPathRec&>(list.GetItem(list.GetCount() - 1)).Path->GetWinding());
}

TEST(MetaCanvas, TextOpacityNeverCompoundsAndImagesPlayFromTheirBytes) {
  auto c = NewRecorder();
  THtFontCollection fonts(PlainLogClass(), 0);
  BeginRecording(*c);
  c->DrawText(u"x", {0, 0, 10, 10}, fonts.GetFont(u"Arial", 0, 12), Style(0xFF000000, 0.8f));
  TStreamImage image;
  const std::vector<uint8_t> bytes{'G', 'I', 'F', '8', '9', 'a', 1, 2};
  image.LoadFromBytes(bytes, false);
  image.Width = 4, image.Height = 2;
  c->DrawImage(image, {5, 5, 9, 7}, 0.5f);
  auto& text = static_cast<THtMetaTextRec&>(c->MetaList->GetItem(0));
  auto target = NewLogCanvas(PlainLogClass());
  c->MetaList->Play(*target, 0.5f);
  c->MetaList->Play(*target, 0.5f);
  EXPECT_FLOAT_EQ(text.Style.Opacity, 0.4f);

  // After ReleaseCache the image record no longer needs the live image.
  c->MetaList->ReleaseCache();
  auto& rec = static_cast<THtMetaImageRec&>(c->MetaList->GetItem(1));
  EXPECT_EQ(rec.Image, nullptr);
  EXPECT_EQ(rec.Data, bytes);
  auto other = NewLogCanvas(OtherLogClass());
  rec.Play(*other, 0.5f);
  EXPECT_EQ(other->Log, (std::vector<std::string>{"image TStreamImage 0x0 at 5,5 o0.25"}));
  // Outside the visible area nothing is drawn.
  auto small = NewLogCanvas(OtherLogClass(), {0, 0, 2, 2});
  rec.Play(*small, 1);
  EXPECT_TRUE(small->Log.empty());
}

TEST(MetaCanvas, BackgroundImagesKeepTheirPlacementAsRecorded) {
  auto c = NewRecorder();
  BeginRecording(*c);
  TStreamImage image;
  image.LoadFromBytes(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 2}, false);
  image.Width = 20, image.Height = 10;
  float width = 200;
  TElementBackground bg;
  bg.Repeat = TBackgroundRepeat::brNoRepeat;
  bg.PositionX.Value = 50;  // 50% of the width
  bg.PositionX.Unit = TMeasureUnit::muPercent;
  bg.PositionX.Flags = {TMeasureFlag::mfNotAuto};
  bg.PositionX.Base = &width;
  c->FillImage({10, 20, 210, 120}, image, 3, 4, bg, 0.5f, 7);
  ASSERT_EQ(c->MetaList->GetCount(), 1);
  auto& rec = dynamic_cast<THtMetaFillImageRec&>(c->MetaList->GetItem(0));
  EXPECT_EQ(rec.Image, &image);
  EXPECT_EQ(rec.DestRect, (TRectF{10, 20, 210, 120}));
  EXPECT_EQ(rec.SourceRect, TRectF());
  EXPECT_EQ(rec.Opacity, 0.5f);
  EXPECT_EQ(rec.OffsetX, 3);
  EXPECT_EQ(rec.OffsetY, 4);
  EXPECT_EQ(rec.Reserved, 7);
  ASSERT_NE(rec.Background, nullptr);
  EXPECT_EQ(rec.Background->PositionX.GetAsText(), "100px");
  EXPECT_TRUE(rec.Background->SizeWidth.IsAuto());

  // Later changes to the caller's background or what its percentages refer
  // to do not reach the record.
  width = 400;
  bg.Repeat = TBackgroundRepeat::brRepeat;
  auto same = NewLogCanvas(OtherLogClass());  // the image's own class: drawn directly
  rec.Play(*same, 0.5f);
  EXPECT_EQ(same->Log, (std::vector<std::string>{"image TStreamImage 20x10 at 113,16 o0.25"}));
  auto plain = NewLogCanvas(PlainLogClass());  // rebuilt from the image's bytes
  c->MetaList->Play(*plain, 1);
  EXPECT_EQ(plain->Log, (std::vector<std::string>{"image THtImage 20x10 at 113,16 o0.5"}));
}

std::unique_ptr<THtMetaCanvas> PagedRecording(int pages) {
  auto c = NewRecorder();
  c->SetPageSize(96, 210, 297);
  for (int i = 1; i < pages; ++i) c->AddPage(2);
  return c;
}

TEST(MetaCanvas, ImpositionMatrices) {
  struct Case {
    int pages, across, down;
    uint8_t orientation;
    size_t sheets;
    float scale;
    TPointF second;  // offset of the second page on the first sheet
  };
  const float a4 = 794.0f / 1123.0f;
  const Case cases[] = {
      {7, 2, 2, 0, 2, 0.5f, {397, 0}},
      {2, 2, 1, 1, 1, a4, {561.5f, 0}},
      {2, 1, 2, 0, 1, a4, {0, 561.5f}},
      {3, 1, 1, 1, 3, a4, {0, 0}},
  };
  for (const Case& k : cases) {
    auto c = PagedRecording(k.pages);
    c->PagesAcross = k.across, c->PagesDown = k.down, c->Orientation = k.orientation;
    c->Impose();
    ASSERT_EQ(c->Sheets.size(), k.sheets) << k.pages << " " << k.across << "x" << k.down;
    auto matrix = [&](size_t sheet, int page) {
      return static_cast<THtMetaMatrixRec&>(c->Sheets[sheet]->GetItem(page * 3 + 1)).Matrix;
    };
    EXPECT_FLOAT_EQ(matrix(0, 0).M11, k.scale);
    EXPECT_EQ(matrix(0, 0).DX, 0);
    const THtCanvasState m = k.across * k.down > 1 ? matrix(0, 1) : matrix(1, 0);
    EXPECT_FLOAT_EQ(m.DX, k.second.X);
    EXPECT_FLOAT_EQ(m.DY, k.second.Y);
    EXPECT_EQ(m.Kind, THtCanvasState::kScale);
  }
  auto c = PagedRecording(7);
  c->PagesAcross = c->PagesDown = 2;
  c->Orientation = 0;
  c->Impose();
  EXPECT_EQ(c->Sheets[0]->GetCount(), 12);  // save, matrix, restore for each empty page
  EXPECT_EQ(c->Sheets[1]->GetCount(), 9);
  EXPECT_EQ(static_cast<THtMetaMatrixRec&>(c->Sheets[0]->GetItem(10)).Matrix.DY, 1123 / 2.0f);
  // New pages free the sheets that shared the old pages' records.
  c->SetPageSize(96, 100, 100);
  EXPECT_TRUE(c->Sheets.empty());
  EXPECT_EQ(c->MetaList, static_cast<THtPageMeta&>(c->GetPage(0)).MetaList.get());
}

TEST(MetaCanvas, PageCountAndExport) {
  auto c = PagedRecording(12);
  THtFontCollection fonts(PlainLogClass(), 0);
  THtFont& font = fonts.GetFont(u"Arial", 0, 12);
  BeginRecording(*c);
  c->DrawText(u"Page 3 of $$|$#", {0, 0, 10, 10}, font, Style(0xFF000000));
  c->DrawTextEx(u"$$|$# and $$|$#", {0, 0, 10, 10}, font, Style(0xFF000000), {}, nullptr, nullptr, 1, -1);
  c->FinishDocument();
  EXPECT_EQ(static_cast<THtMetaTextRec&>(c->MetaList->GetItem(0)).Text, u"Page 3 of 12");
  EXPECT_EQ(static_cast<THtMetaTextRec&>(c->MetaList->GetItem(1)).Text, u"12 and 12");

  TMemoryStream out;
  ASSERT_EQ(THtPagedExporter::FindExporter("pdf"), nullptr);
  try {
    c->SaveToStream(out);
    FAIL() << "no exporter is registered";
  } catch (const EHtException& e) {
    EXPECT_STREQ(e.what(), "PDF exporter not registered (add htsynpdf unit into project)");
  }
  EXPECT_EQ(out.GetSize(), 0);

  // An exporter that logs what it is given, and refuses the third page.
  static std::vector<std::string> log;
  struct TLogExporter : THtPagedExporter {
    void BeginDocument() override { log.push_back("begin"); }
    void EndDocument() override { log.push_back("end"); }
    bool AddPage(THtMetaList& list, int32_t w, int32_t h) override {
      THtPagedExporter::AddPage(list, w, h);
      log.push_back(fmt::format("page {} {}x{}", list.PageIndex, w, h));
      return PageIndex < 1;
    }
    void SaveToStream(TStream& s) override { s.WriteBuffer("PDF", 3); }
  };
  static const THtPagedExporterClass logClass{"TLogExporter", nullptr, &HtFactory<THtPagedExporter, TLogExporter>};
  HtRegisterPagedExporter("pdf", logClass);
  c->GetPage(2).Skip = true;
  c->PageSelection = {3, 2, 0, 5};
  c->SaveToStream(out);
  HtUnregisterPagedExporter("pdf");
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "page 3 794x1123", "page 0 794x1123", "end"}));
  EXPECT_EQ(out.GetSize(), 3);
}

}  // namespace

namespace {

// Anti-aliasing is recorded when it changes, so that a recording plays as
// crisp (or as smooth) as the painting it was made from.
class TAntialiasLog : public TMetaLogCanvas {
 public:
  using TMetaLogCanvas::TMetaLogCanvas;
  void SetAntialias(bool value) override { Log.push_back(value ? "aa on" : "aa off"); }
};

TEST(MetaCanvas, AntialiasChangesAreRecorded) {
  auto c = NewRecorder();
  BeginRecording(*c);
  c->SetAntialias(true);  // already on: nothing
  c->SetAntialias(false);
  c->SetAntialias(false);
  c->SetAntialias(true);
  ASSERT_EQ(c->MetaList->GetCount(), 2);
  TAntialiasLog player(PlainLogClass());
  c->MetaList->Play(player, 1);
  EXPECT_EQ(player.Log, (std::vector<std::string>{"aa off", "aa on"}));
  // A new drawing starts from the default again.
  BeginRecording(*c);
  c->SetAntialias(false);
  EXPECT_EQ(c->MetaList->GetCount(), 3);
}

}  // namespace
