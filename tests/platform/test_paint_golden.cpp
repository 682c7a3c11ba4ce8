// Box decorations painted offscreen on the Qt canvas: small documents whose
// boxes are placed by hand (there is no layout yet) are painted in the order
// of the element paint pass and compared with golden pictures; a border and
// the same shape made of backgrounds give the same pixels.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "tests/document/box_placement.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// A box of the page: the element with Id and its border box.
struct TBox {
  const char16_t* Id;
  float X, Y, W, H;
};

class PaintGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }

  // Paints the boxes of Body styled by Sheet into a white Width x Height picture.
  // Recorded: painted on a recording canvas and the recording played on the
  // Qt canvas.
  static QImage Render(const std::u16string& Sheet, const std::u16string& Body, const std::vector<TBox>& Boxes,
                       int Width, int Height, bool Recorded = false) {
    test::TCheckerDocument doc(Recorded ? static_cast<const THtCanvasClass*>(&HtMetaCanvasClass()) : &HtCanvasLazarusClass());
    doc.AddStyleText(Sheet);
    doc.Parse(u"<html><body>" + Body + u"</body></html>");
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    THtCanvasScene scene;
    scene.Init({0, 0, Width, Height}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)));
    doc.Canvas->BeginDraw(scene);
    for (const TBox& b : Boxes) PaintBox(doc, b);
    doc.Canvas->EndDraw();
    if (Recorded) {
      std::unique_ptr<THtMetaList> list = static_cast<THtMetaCanvas&>(*doc.Canvas).TakeMetaList();
      std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
      canvas->BeginDraw(scene);
      list->Play(*canvas, 1);
      canvas->EndDraw();
    }
    return target.convertToFormat(QImage::Format_ARGB32);
  }

  static TElement* Find(THtDocument& Doc, const char16_t* Id) {
    for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode())
      if (auto* e = dynamic_cast<TElement*>(n); e && !e->IsTextNode() && e->GetId() == Id) return e;
    return nullptr;
  }

  // Places the element as layout would and paints its box the way the
  // element paint pass does: backdrop blur, outer shadow under the
  // background, inset shadow over it, borders, outline, list marker.
  static void PaintBox(THtDocument& Doc, const TBox& B) {
    TElement* e = Find(Doc, B.Id);
    ASSERT_NE(e, nullptr);
    TBaseElementStyle& s = *e->Style;
    painttest::PlaceBox(*e, B.X, B.Y, B.W, B.H);
    e->ContainingBlock = dynamic_cast<TStyledHTMLNode*>(e->Parent);
    const TPaintContext p = Doc.StartPaintContext();
    if (s.GetFilter()) e->PaintBackdropBlur(p);
    TShadow shadow;
    s.GetBoxShadow(shadow);
    const bool hasShadow = !s.IsBoxShadowNone();
    if (hasShadow && !shadow.Inset) e->PaintBoxShadow(p, shadow);
    e->PaintBackground(p);
    if (hasShadow && shadow.Inset) e->PaintBoxShadow(p, shadow);
    e->PaintBorders(p);
    if (s.Present.test(cssprop::Outline) || s.Present.test(cssprop::OutlineStyle)) e->PaintOutline(p);
    if (s.Display == TDisplayStyle::dsListItem) e->PaintListMarker(p);
  }

  static void ExpectGolden(const QImage& Actual, const std::string& Name) { test::ExpectGolden(Actual, Name); }

  // The border fixture; Recorded paints it through a recording.
  static QImage RenderBorders(bool Recorded) {
  return Render(
      u"#a{border:1px solid #000} #b{border-style:solid;border-width:6px 2px 10px 4px;"
      u"border-color:#d02020 #20a020 #2040d0 #d0a020}"
      u"#c{border:4px solid #6040a0;border-radius:12px} #d{border:3px solid #c04000;border-radius:30px}"
      u"#e{border:3px dashed #205080} #f{border:6px solid #008080;border-radius:20px 0}"
      u"#g{border:2px dotted #000} #h{border:5px double #804000}",
      u"<div id=a></div><div id=b></div><div id=c></div><div id=d></div>"
      u"<div id=e></div><div id=f></div><div id=g></div><div id=h></div>",
      {{u"a", 10, 10, 90, 60}, {u"b", 110, 10, 90, 60}, {u"c", 210, 10, 90, 60}, {u"d", 325, 10, 60, 60},
       {u"e", 10, 90, 90, 60}, {u"f", 110, 90, 90, 60}, {u"g", 210, 90, 90, 60}, {u"h", 310, 90, 80, 60}},
      400, 160, Recorded);
}
};

TEST_F(PaintGolden, Backgrounds) {
  const QImage picture = Render(
      u"#a{background:#4a90d9} #b{background:rgba(220,40,40,0.6);border-radius:16px}"
      u"#c{background:#2e8b57;border-top-left-radius:30px;border-bottom-right-radius:12px}"
      u"#d{background-image:linear-gradient(to right,#ff0000,#ffff00,#00a000)}"
      u"#e{background-image:linear-gradient(to bottom,#ffffff,#203060);border-radius:12px}"
      u"#f{background-image:radial-gradient(#ffff00,#ff0000,#400000)}",
      u"<div id=a></div><div id=b></div><div id=c></div><div id=d></div><div id=e></div><div id=f></div>",
      {{u"a", 10, 10, 120, 80}, {u"b", 140, 10, 120, 80}, {u"c", 270, 10, 120, 80},
       {u"d", 10, 110, 120, 80}, {u"e", 140, 110, 120, 80}, {u"f", 270, 110, 120, 80}},
      400, 200);
  ExpectGolden(picture, "paint_backgrounds.png");
}

// The border fixture; Recorded paints it through a recording.
TEST_F(PaintGolden, Borders) { ExpectGolden(RenderBorders(false), "paint_borders.png"); }

// A recording of the borders replays to the same picture.
TEST_F(PaintGolden, RecordedBordersReplayAlike) { ExpectGolden(RenderBorders(true), "paint_borders.png"); }


TEST_F(PaintGolden, ShadowsAndOutlines) {
  const QImage picture = Render(
      u"div{background:#fff}"
      u"#a{box-shadow:4px 4px 8px #000000} #b{box-shadow:inset 4px 4px 6px #0000a0}"
      u"#c{box-shadow:0 0 10px #c00000;border-radius:14px} #d{box-shadow:6px 6px 0 #808080;border:1px solid #000}"
      u"#e{outline:solid #d02020 2px;outline-offset:4px;background:#eee}"
      u"#f{outline:dashed #2040d0 3px;border-radius:10px;background:#eee}",
      u"<div id=a></div><div id=b></div><div id=c></div><div id=d></div><div id=e></div><div id=f></div>",
      {{u"a", 20, 20, 100, 60}, {u"b", 150, 20, 100, 60}, {u"c", 280, 20, 100, 60},
       {u"d", 20, 120, 100, 60}, {u"e", 150, 120, 100, 60}, {u"f", 280, 120, 100, 60}},
      400, 200);
  ExpectGolden(picture, "paint_shadows_outlines.png");
}

TEST_F(PaintGolden, BackgroundImages) {
  const QImage picture = Render(
      u"#a{background:#dddddd url(checker.png);border-radius:20px}"
      u"#b{background:#eeeeee url(checker.png) no-repeat center center}"
      u"#c{background:url(checker.png);background-size:40px 20px;border:3px solid #000}",
      u"<div id=a></div><div id=b></div><div id=c></div>",
      {{u"a", 10, 10, 120, 80}, {u"b", 140, 10, 120, 80}, {u"c", 270, 10, 120, 80}}, 400, 100);
  ExpectGolden(picture, "paint_background_images.png");
}

TEST_F(PaintGolden, ListMarkers) {
  const QImage picture = Render(
      u"li{font-size:16px;font-family:Liberation Sans;color:#202060}",
      u"<ul><li id=a>a</li><li id=b style='list-style-type:circle'>b</li>"
      u"<li id=c style='list-style-type:square'>c</li></ul>"
      u"<ol start=7><li id=d>d</li><li id=e>e</li></ol>"
      u"<ol style='list-style-type:upper-roman'><li>1</li><li>2</li><li>3</li><li id=f>4</li></ol>",
      {{u"a", 40, 10, 150, 24}, {u"b", 40, 40, 150, 24}, {u"c", 40, 70, 150, 24},
       {u"d", 240, 10, 150, 24}, {u"e", 240, 40, 150, 24}, {u"f", 240, 70, 150, 24}},
      400, 100);
  ExpectGolden(picture, "paint_markers.png");
}

// A border and the same shape drawn with two backgrounds paint the same
// pixels, whether the pen is even or odd (an odd one wider than a pixel lost
// its outer half pixel on the top and left), around a box and a row group.
TEST_F(PaintGolden, BorderEqualsBackgrounds) {
  struct Case {
    int Width;
    bool RowGroup;
  } cases[] = {{2, false}, {3, false}, {5, false}, {10, false}, {3, true}};
  for (const Case& c : cases) {
    const std::u16string w = Utf8ToWide(std::to_string(c.Width));
    SCOPED_TRACE(std::to_string(c.Width) + (c.RowGroup ? " px row group" : " px box"));
    const QImage border =
        c.RowGroup ? Render(u"table{border-collapse:separate;border-spacing:0} td{padding:0;width:120px;height:80px}"
                            u"#a{border:" + w + u"px solid #c02020}",
                            u"<table><tbody id=a><tr><td></td></tr></tbody></table>", {{u"a", 20, 20, 120, 80}}, 160, 120)
                   : Render(u"#a{border:" + w + u"px solid #c02020}", u"<div id=a></div>", {{u"a", 20, 20, 120, 80}},
                            160, 120);
    const float inner = float(c.Width);
    const QImage backgrounds =
        Render(u"#o{background:#c02020} #i{background:#ffffff}", u"<div id=o></div><div id=i></div>",
               {{u"o", 20, 20, 120, 80}, {u"i", 20 + inner, 20 + inner, 120 - 2 * inner, 80 - 2 * inner}}, 160, 120);
    std::vector<std::string> where;
    const int different = test::CountDifferentPixels(border, backgrounds, where);
    for (size_t i = 0; i < where.size() && i < 8; ++i) ADD_FAILURE() << where[i];
    EXPECT_EQ(different, 0);
    if (different) {
      border.save(QString(HT_OUTPUT_DIR "/paint_reference_border_%1.png").arg(c.Width));
      backgrounds.save(QString(HT_OUTPUT_DIR "/paint_reference_backgrounds_%1.png").arg(c.Width));
    }
  }
}

// A box whose solid border is far wider than the view: what the view shows
// of it is painted in the border's colour, as if it were a background
// around the white content box. Boxes of 40,000 and 1,000,000 px sides
// reach the view from above and left, or only with their right and bottom
// sides. (A uniform border up to 32767 px is one stroke.)
TEST_F(PaintGolden, WideBordersPaintWhatIsVisible) {
  struct Case {
    float Width;     // of the border
    float X, Y;      // where the content box lies in the view
    const char* Name;
  } cases[] = {
      {20000, 30, 20, "20000 around"},
      {40000, 30, 20, "40000 around"},
      {1000000, 30, 20, "1000000 around"},
      {40000, -60, -50, "40000 right and bottom"},
      {1000000, -60, -50, "1000000 right and bottom"},
      // Only the top left corner of the border shows.
      {40000, 30000, 20000, "40000 corner"},
      {1000000, 400000, 900000, "1000000 corner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string sheet = u"#a{border:" + Utf8ToWide(std::to_string(int(c.Width))) + u"px solid #c02020}";
    const float side = 2 * c.Width + 100;
    const QImage border = Render(sheet, u"<div id=a></div>", {{u"a", c.X - c.Width, c.Y - c.Width, side, side}}, 160, 120);
    const QImage backgrounds =
        Render(u"#o{background:#c02020} #i{background:#ffffff}", u"<div id=o></div><div id=i></div>",
               {{u"o", 0, 0, 160, 120}, {u"i", c.X, c.Y, 100, 100}}, 160, 120);
    std::vector<std::string> where;
    const int different = test::CountDifferentPixels(border, backgrounds, where);
    EXPECT_EQ(different, 0);
    if (different) border.save(QString(HT_OUTPUT_DIR "/paint_wide_border_%1.png").arg(c.Name).replace(' ', '_'));
  }
}

}  // namespace
}  // namespace ht
