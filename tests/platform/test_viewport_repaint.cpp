// A view's repaint paints only what its window may show; the window must
// come out pixel for pixel as the same band of a paint that walks the whole
// document. Real pages and a page of boxes that paint away from their place
// in the text (floats, positioned, fixed and transformed boxes, overflow,
// shadows, outlines) are painted at several scroll positions both ways, on
// the Qt canvas and through the recording canvas.
#include <gtest/gtest.h>

#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/document/html5lib_corpus.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

using test::ReadFile;

constexpr int kWidth = 1280, kHeight = 800;

// Doc's view scrolled down by Scroll; Whole: the update area covers the
// whole document, so that nothing is left out of the walk (the target still
// keeps only the window).
QImage PaintView(THtDocument& Doc, float Scroll, bool Whole) {
  Doc.DoubleBuffered = false;
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  const TRect view{0, 0, kWidth, kHeight};
  const TRect clip = Whole ? TRect{0, -4000000, kWidth, 4000000} : view;
  auto* meta = dynamic_cast<THtMetaCanvas*>(Doc.Canvas.get());
  Doc.Paint(test::TargetOf(target), view, 0, 0, -Scroll, clip);
  if (meta) {
    std::unique_ptr<THtMetaList> list = meta->TakeMetaList();
    std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
    THtCanvasScene scene;
    scene.Init(view, test::TargetOf(target));
    canvas->BeginDraw(scene);
    list->Play(*canvas, 1);
    canvas->EndDraw();
  }
  return target.convertToFormat(QImage::Format_ARGB32);
}

// Compares the window with the band of the whole paint at each scroll
// position given in parts of the scrollable height.
void ExpectViewsMatch(const std::string& Html, const std::string& Name, bool Recorded,
                      std::initializer_list<float> Positions) {
  std::unique_ptr<THtDocument> doc = test::LoadPage(Html, Recorded);
  doc->Paint(0, {0, 0, kWidth, kHeight}, 0, 0, 0, {0, 0, kWidth, kHeight});
  ASSERT_GT(doc->ExtentHeight, 2 * kHeight) << Name;
  for (float part : Positions) {
    const float scroll = float(int(float(doc->ExtentHeight - kHeight) * part));
    SCOPED_TRACE(Name + " at " + std::to_string(int(scroll)));
    const QImage whole = PaintView(*doc, scroll, true);
    const QImage window = PaintView(*doc, scroll, false);
    test::ExpectSamePicture(window, whole, "viewport_" + Name + "_" + std::to_string(int(scroll)) + ".png", 0);
  }
}

// Long flows (many lines) with boxes placed far from their line: what a
// narrowed walk must still find.
std::string FarBoxesPage() {
  std::string html =
      "<body style='margin:8px;font:16px/20px Liberation Sans'>"
      "<div style='position:fixed;right:10px;top:30px;width:120px;height:60px;background:#c8e;"
      "box-shadow:4px 4px 6px #555'>fixed</div>"
      "<div style='position:fixed;left:0;bottom:0;width:200px;height:24px;background:#8ce;"
      "outline:3px solid #a00'>fixed at the bottom</div>";
  for (int section = 0; section < 6; ++section) {
    const std::string n = std::to_string(section);
    html += "<div style='position:relative'>";
    // A float and an absolute box whose places are far below their lines.
    html += "<div style='float:right;width:150px;height:1500px;background:linear-gradient(#fe8,#8ef)'>float " +
            n + "</div>";
    html += "<span style='position:absolute;left:300px;top:1900px;background:#fd0;padding:4px'>absolute " + n +
            "</span>";
    // Enough blocks for the section's walk to be narrowed to the window.
    for (int p = 0; p < 20; ++p) {
      if (p == 4)
        html += "<p style='box-shadow:0 2500px 0 #9c9'>A paragraph whose shadow lies far below it.</p>";
      else if (p == 9)
        html += "<p style='outline:2px solid #c60;outline-offset:20px'>An outlined paragraph.</p>";
      else if (p == 13)
        html += "<p style='transform:translateY(-2500px);background:#ddf'>A paragraph moved far up.</p>";
      else
        html += "<p>Paragraph " + std::to_string(p) + " of section " + n + ".</p>";
    }
    html += "<pre style='font:13px/16px Liberation Mono;background:#f4f4f4;margin:0'>";
    for (int line = 0; line < 120; ++line) {
      html += "line " + std::to_string(line) + " of listing " + n;
      if (line % 17 == 3)
        html += " <span style='position:relative;top:-700px;color:#00c;background:#eef'>moved up</span>";
      if (line % 23 == 5)
        html += " <span style='display:inline-block;transform:translateY(2500px);background:#fcc'>moved down</span>";
      if (line % 29 == 7) html += " <span style='text-shadow:0 30px 2px #f00'>shadowed</span>";
      html += "\n";
    }
    html += "</pre>";
    html += "<div style='height:300px;overflow:hidden;border:2px solid #888;margin:10px 200px 10px 0'>";
    for (int line = 0; line < 60; ++line)
      html += "clipped text " + std::to_string(line) + " <b>bold</b> <i>italic</i> words to fill<br>";
    html += "</div>";
    html += "<div style='overflow:auto;height:200px;outline:6px dashed #06c;outline-offset:8px;margin:20px'>";
    for (int line = 0; line < 40; ++line) html += "<div>scrolled box row " + std::to_string(line) + "</div>";
    html += "</div></div>";
  }
  return html + "</body>";
}

class ViewportRepaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_F(ViewportRepaint, RealPagesMatchTheWholePaint) {
  for (const char* page : {"page.html", "pages/mdbook_strings.html", "pages/asciidoc_ninja_manual.html",
                           "pages/expat_reference.html"}) {
    std::string name = page;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    ExpectViewsMatch(ReadFile(std::string(HT_BENCH_DATA_DIR "/") + page), name, false, {0.37f, 0.5f, 1.0f});
  }
}

TEST_F(ViewportRepaint, BoxesAwayFromTheirLinesMatchTheWholePaint) {
  for (bool recorded : {false, true})
    ExpectViewsMatch(FarBoxesPage(), recorded ? "far_boxes_recorded" : "far_boxes", recorded,
                     {0.0f, 0.21f, 0.5f, 0.77f, 1.0f});
}

}  // namespace
}  // namespace ht
