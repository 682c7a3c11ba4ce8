// Recording on the Qt back-end: the test scene recorded, streamed, read
// back and replayed gives the picture painted directly; paged recordings
// export as PDF.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <memory>
#include <cstring>

#include "canvas/htcanvas_metacanvas.h"
#include "canvas/htcanvas_metastream.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/run_command.h"
#include "tests/platform/test_scene.h"

namespace ht {
namespace {

// QImage leaves the pixels of a new image undefined, so the fill gives each picture the same
// transparent start; without it, two paintings could differ where nothing is drawn.
QImage NewTarget() {
  QImage target(test::kSceneWidth, test::kSceneHeight, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  return target;
}

// Plays the list on a fresh Qt canvas and a blank image, so no state carries over between replays.
// The target goes through QPaintDevice* before it becomes an integer, because a base pointer may
// differ from the QImage pointer.
QImage Replay(THtMetaList& list) {
  QImage target = NewTarget();
  std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
  THtCanvasScene scene;
  scene.Init({0, 0, target.width(), target.height()}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)));
  canvas->BeginDraw(scene);
  list.Play(*canvas, 1);
  canvas->EndDraw();
  return target;
}

void ExpectSamePicture(const QImage& actual, const QImage& expected, const char* name) {
  // Saved before the comparison, so the picture is there to look at when the check fails.
  actual.save(QString(HT_OUTPUT_DIR "/") + name);
  std::vector<std::string> where;
  const int different = test::CountDifferentPixels(actual, expected, where);
  for (const std::string& w : where) ADD_FAILURE() << w;
  EXPECT_EQ(different, 0) << "see " HT_OUTPUT_DIR "/" << name;
}

TEST(Recording, SceneReplaysLikeDirectPaintingAlsoThroughTheStream) {
  test::TTestScene scene;
  QImage direct = NewTarget();
  scene.Paint(*HtCanvasLazarusClass().Create(), direct);

  THtMetaCanvas recorder;
  // Paint takes the scene's size from this image; its pixels are never compared.
  QImage unused = NewTarget();
  scene.Paint(recorder, unused);
  THtMetaList& recorded = *recorder.MetaList;
  ExpectSamePicture(Replay(recorded), direct, "recording_played.png");

  // Streams leave out the records of links and box shadows: the picture read
  // back equals the recording played without them.
  THtMetaList carried(false);
  int shadows = 0;
  for (int32_t i = 0; i < recorded.GetCount(); ++i) {
    THtMetaCanvasRec& rec = recorded.GetItem(i);
    if (dynamic_cast<THtMetaShadowRec*>(&rec) || dynamic_cast<THtMetaLinkRec*>(&rec)) ++shadows;
    else carried.AddShared(rec);
  }
  // The scene draws one small and one large box shadow and no link, so just two records may be
  // left out.
  EXPECT_EQ(shadows, 2);
  TMemoryStream stream;
  HtSaveMetaList(recorded, stream);
  // Saving leaves the position at the end; loading must start from the beginning.
  stream.SetPosition(0);
  std::unique_ptr<THtFontCollection> fonts = HtCanvasLazarusClass().CreateFontCollection();
  THtMetaList back;
  HtLoadMetaList(back, stream, HtCanvasLazarusClass(), *fonts);
  EXPECT_EQ(back.GetCount(), carried.GetCount());
  ExpectSamePicture(Replay(back), Replay(carried), "recording_streamed.png");
}

TEST(Recording, PagedRecordingExportsAsPdf) {
  THtMetaCanvas recorder;
  recorder.SetPageSize(96, 210, 297);
  // Two calls give three pages, as one is there already; the loop draws on pages 0 to 2.
  recorder.AddPage(2);
  recorder.AddPage(2);
  std::unique_ptr<THtFontCollection> fonts = HtCanvasLazarusClass().CreateFontCollection();
  THtFont& font = fonts->GetFont(u"Liberation Sans", 0, 24);
  THtTextStyle style;
  style.Init();
  style.Color = 0xFF000000;
  for (int32_t page = 0; page < 3; ++page) {
    // Drawing is recorded into the list MetaList points at, so it is switched before BeginDraw.
    // After the loop it still points at the last page's list, which the text check below reads.
    recorder.MetaList = static_cast<THtPageMeta&>(recorder.GetPage(page)).MetaList.get();
    THtCanvasScene scene;
    scene.Init({0, 0, 794, 1123}, 0);
    recorder.BeginDraw(scene);
    // The top moves down 200 a page (100, 300, 500), so each page can be told from the others.
    recorder.FillRect(recorder.GetSolidBrush(0xFF2040C0), 100, 100 + float(page) * 200, 400, 150);
    const std::u16string text = u"Page " + std::u16string(1, char16_t(u'1' + page)) + u" of $$|$#";
    recorder.DrawText(text, {100, 40, 700, 80}, font, style);
    recorder.EndDraw();
  }
  // Fills in the page count that the texts hold a mark for, so it has to follow the last page.
  recorder.FinishDocument();
  EXPECT_EQ(static_cast<THtMetaTextRec&>(recorder.MetaList->GetItem(1)).Text, u"Page 3 of 3");

  const std::string file = HT_OUTPUT_DIR "/recording.pdf";
  // A file left by an earlier run must not pass for this one's.
  std::remove(file.c_str());
  recorder.SaveToFile(file);
  const std::string info = test::RunCommand("pdfinfo '" + file + "' 2>&1");
  // "Pages:           3" and "Page size:       595.5 x 842.25 pts".
  int pages = 0;
  double width = 0, height = 0;
  const char* p = std::strstr(info.c_str(), "Pages:");
  ASSERT_TRUE(p && std::sscanf(p, "Pages: %d", &pages) == 1) << info;
  EXPECT_EQ(pages, 3);
  p = std::strstr(info.c_str(), "Page size:");
  ASSERT_TRUE(p && std::sscanf(p, "Page size: %lf x %lf", &width, &height) == 2) << info;
  EXPECT_NEAR(width, 595.5, 0.5);  // 794 x 1123 pixels at 96 per inch
  EXPECT_NEAR(height, 842.25, 0.5);

  // The pages render, each with its rectangle where it was drawn.
  const std::string prefix = HT_OUTPUT_DIR "/recording_page";
  // 24 dots per inch is a quarter of the recording's 96, so 794 pixels become about 199 and
  // coordinates are divided by 4.
  test::RunCommand("pdftoppm -r 24 -png '" + file + "' '" + prefix + "' 2>&1");
  for (int page = 1; page <= 3; ++page) {
    const QImage image(QString::fromStdString(prefix + "-" + std::to_string(page) + ".png"));
    ASSERT_FALSE(image.isNull()) << "page " << page << " did not render";
    EXPECT_NEAR(image.width(), 199, 1);
    // The middle of the page's rectangle: rows 43, 93 and 143 for pages 1 to 3, and column 75 is
    // 300 / 4.
    const int y = (100 + (page - 1) * 200 + 75) / 4;
    EXPECT_EQ(image.pixelColor(75, y).blue() > 150 && image.pixelColor(75, y).red() < 100, true) << "page " << page;
    // The place of another page's rectangle must be white: page 1 looks at row 93, page 3 wraps
    // round to row 43.
    EXPECT_EQ(image.pixelColor(75, (100 + (page % 3) * 200 + 75) / 4), QColor(Qt::white)) << "page " << page;
  }
}

}  // namespace
}  // namespace ht
