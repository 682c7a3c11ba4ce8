// The document's paint pass on the recording canvas: re-entry, the target
// area test, the page background, the order of selected pieces and the
// selection overlay, and painting into a caller's canvas.
#include "paint_test_util.h"

namespace ht {
namespace {

using painttest::PaintTest;
using Lines = std::vector<std::string>;

class DocumentPaint : public PaintTest {
 protected:
  // Lays out and paints the document over an 800 x 600 view.
  void PaintView(const TRect& Clip = {0, 0, 800, 600}, float ScrollY = 0) {
    Doc->Paint(1, {0, 0, 800, 600}, 0, 0, ScrollY, Clip);
  }
  Lines Only(const char* Prefix) {
    Lines out;
    for (std::string& r : Records())
      if (r.starts_with(Prefix)) out.push_back(r);
    return out;
  }
};

TEST_F(DocumentPaint, ReentryOnlyAsksForAnotherPass) {
  Load(u"<div style='height:20px;background:#f00'></div>");
  int calls = 0;
  Doc->OnBeforePaint = [&](THtDocument* D) {
    ++calls;
    D->NeedRepaint = false;
    D->Paint(1, {0, 0, 800, 600}, 0, 0, 0, {0, 0, 800, 600});
    EXPECT_TRUE(D->NeedRepaint);
  };
  PaintView();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Doc->Busy);
  EXPECT_TRUE(Doc->CacheValid);
  EXPECT_EQ(Doc->PaintCount, 1);
}

TEST_F(DocumentPaint, BackgroundAndTargetArea) {
  struct Case {
    const char* Name;
    bool Transparent;
    TRect Clip;
    Lines Expected;
  } cases[] = {
      // The page background fills the clip, then the tree paints.
      {"opaque", false, {0, 0, 800, 600}, {"fillrect 0,0 800x600 FFFFFFFF", "fillrect 0,0 800x20 FFFF0000"}},
      {"transparent", true, {0, 0, 800, 600}, {"fillrect 0,0 800x20 FFFF0000"}},
      // Narrower than a pixel: nothing at all.
      {"empty clip", false, {10, 10, 10, 600}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(u"<div style='height:20px;background:#f00'></div>", u"body{margin:0}");
    Doc->BackgroundColor = 0xFFFFFFFF;
    Doc->Transparent = c.Transparent;
    PaintView(c.Clip);
    EXPECT_EQ(Only("fillrect"), c.Expected);
  }
}

TEST_F(DocumentPaint, BusyIsClearedWhenPaintingFails) {
  Load(u"<div id=a style='height:20px;background:#f00'></div>");
  Doc->OnPaintElement = [](TElement* E) {
    if (E->GetId() == u"a") throw EHtException("paint failed");
  };
  EXPECT_THROW(PaintView(), EHtException);
  EXPECT_FALSE(Doc->Busy);
  Doc->OnPaintElement = nullptr;
  PaintView();
  EXPECT_TRUE(Doc->CacheValid);
}

TEST_F(DocumentPaint, HighlightRectsStayInLineOrder) {
  Load(u"");
  auto r = [](float L, float T, float R, float B) { return TRectF{L, T, R, B}; };
  // Two pieces on a line in either order, then one on the next line, then
  // one that belongs between the lines by its top.
  Doc->AddHighlightRect(r(50, 0, 80, 10));
  Doc->AddHighlightRect(r(10, 0, 40, 10));
  Doc->AddHighlightRect(r(0, 12, 30, 22));
  Doc->AddHighlightRect(r(90, 0, 95, 10));
  Doc->AddHighlightRect(r(60, 12, 70, 22));
  const std::vector<float> lefts = [&] {
    std::vector<float> v;
    for (const TRectF& h : Doc->HighlightRects) v.push_back(h.Left);
    return v;
  }();
  EXPECT_EQ(lefts, (std::vector<float>{10, 50, 90, 0, 60}));
}

TEST_F(DocumentPaint, SelectionOverlayOutlinesStackedLines) {
  Load(u"<div id=a style='height:20px'></div>", u"body{margin:0}");
  Doc->SelectionOverlay = true;
  // The text painters add the selected pieces while the tree paints.
  Doc->OnPaintElement = [&](TElement* E) {
    if (E->GetId() != u"a") return;
    Doc->AddHighlightRect({10, 0, 50, 10});
    Doc->AddHighlightRect({50, 0, 90, 10});  // joins the first line
    Doc->AddHighlightRect({0, 10, 90, 20});
    Doc->AddHighlightRect({0, 20, 40, 30});
  };
  PaintView();
  Lines paths;
  for (std::string& r : Records())
    if (r.starts_with("fillpath") || r.starts_with("strokepath")) paths.push_back(r);
  // The two pieces of the first line join; the three lines make one shape,
  // filled translucent and outlined opaque in the highlight colour.
  const std::string outline = "M10,0;L90,0;L90,20;L40,20;L40,30;L0,30;L0,10;L10,10;L10,0;Z;";
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], "fillpath 400A246A " + outline);
  EXPECT_EQ(paths[1], "strokepath FF0A246A w1 " + outline);
}

TEST_F(DocumentPaint, PaintToCanvasUsesTheGivenCanvasOnly) {
  Load(u"<div style='height:20px;background:#0f0'></div>", u"body{margin:0}");
  Doc->UpdateStyles();
  Doc->LayoutSize(800, 600);
  std::unique_ptr<THtCanvas> other = MetaClass().Create();
  THtCanvasScene scene;
  scene.Init({0, 0, 400, 300}, 0);
  other->BeginDraw(scene);
  Doc->PaintToCanvas(scene, *other);
  other->EndDraw();
  EXPECT_EQ(Doc->GetCanvas(), Doc->Canvas.get());
  EXPECT_TRUE(Only("fillrect").empty());  // nothing on the document's own canvas
  auto& meta = static_cast<THtMetaCanvas&>(*other);
  Lines fills;
  for (int32_t i = 0; i < meta.MetaList->GetCount(); ++i)
    if (std::string d = painttest::DescribeRecord(meta.MetaList->GetItem(i)); d.starts_with("fillrect"))
      fills.push_back(d);
  // The page background (transparent unless a host sets one), then the tree.
  EXPECT_EQ(fills, (Lines{"fillrect 0,0 400x300 00FFFFFF", "fillrect 0,0 800x20 FF00FF00"}));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Repeated passes over an unchanged tree keep the elements' paint caches;
// a restyle renews them even when nothing is laid out again.
TEST_F(DocumentPaint, RestyleBetweenPassesRenewsPaintCaches) {
  // a's level is known to its static parent's cached range.
  Load(u"<div><div id=a style='position:absolute;z-index:1;width:10px;height:10px;background:#f00'></div></div>"
       u"<div id=b style='position:absolute;z-index:2;width:10px;height:10px;background:#0f0'></div>",
       u"body{margin:0}");
  Doc->Transparent = true;
  PaintView();
  EXPECT_EQ(Only("fillrect"), (Lines{"fillrect 0,0 10x10 FFFF0000", "fillrect 0,0 10x10 FF00FF00"}));
  PaintView();
  EXPECT_EQ(Only("fillrect"), (Lines{"fillrect 0,0 10x10 FFFF0000", "fillrect 0,0 10x10 FF00FF00"}));
  doctest::ById(*Doc, u"a")->SetStyleAttr(u"position:absolute;z-index:3;width:10px;height:10px;background:#f00");
  Doc->UpdateStyles();
  Doc->NeedRelayout = false;  // the same boxes: only the levels changed
  PaintView();
  EXPECT_EQ(Only("fillrect"), (Lines{"fillrect 0,0 10x10 FF00FF00", "fillrect 0,0 10x10 FFFF0000"}));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST_F(DocumentPaint, ResizeLabelShowsTheSizeBeingSet) {
  struct Case {
    const char* Name;
    TNodeFlag Flag;
    float Pending;
    Lines Expected;
  } cases[] = {
      // The border box is 120 x 40 at (10, 50).
      {"width", nfResizingWidth, 0, {"fillround 5,25 75x23", "text \"120 px\""}},
      {"pending width", nfResizingWidth, 150.4f, {"fillround 5,25 75x23", "text \"150 px\""}},
      {"height only", nfResizingHeight, 0, {"fillround 10,65 75x23", "text \"40 px\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(u"<div id=a style='margin:50px 10px;width:120px;height:40px'></div>", u"body{margin:0}");
    Doc->Transparent = true;
    Doc->UpdateStyles();
    Doc->LayoutSize(800, 600);
    TElement* a = doctest::ById(*Doc, u"a");
    a->SetFlag(c.Flag, true);
    Doc->ActiveElement = a;
    (c.Flag == nfResizingWidth ? Doc->ResizeWidth : Doc->ResizeHeight) = c.Pending;
    Doc->NeedRelayout = false;
    PaintView();
    Lines got;
    for (std::string& r : Records())
      if (r.starts_with("fillround")) got.push_back(r.substr(0, r.find(" r")));
      else if (r.starts_with("text")) got.push_back(r.substr(0, r.find(" at")));
    EXPECT_EQ(got, c.Expected);
  }
  // A host that shows the size itself gets the element instead.
  TElement* shown = nullptr;
  Doc->OnShowResizeHint = [&](TElement* E) { shown = E; };
  PaintView();
  EXPECT_EQ(shown, Doc->ActiveElement);
  for (std::string& r : Records()) EXPECT_FALSE(r.starts_with("fillround")) << r;
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A small repaint of a long flow finds the blocks that paint away from
// their line without walking the whole chain again while nothing changed,
// and finds them afresh after a restyle or a change of the tree.
TEST_F(DocumentPaint, SmallRepaintsOfALongFlowFindItsFarBlocks) {
  std::u16string body =
      u"<p>0</p><p>1</p><div id=far style='position:relative;top:1500px;height:10px;background:#00f'></div>";
  for (int i = 0; i < 200; ++i) body += u"<p>" + Utf8ToWide(std::to_string(i)) + u"</p>";
  Load(body, u"body{margin:0} p{margin:0;height:20px}");
  Doc->Transparent = true;
  const auto blue = [&] {
    for (const std::string& r : Only("fillrect"))
      if (r.ends_with("FF0000FF")) return true;
    return false;
  };
  PaintView();
  Records();
  // The band of the view 1,450 to 1,750 px down the page: far below the
  // box's own line, where it paints.
  for (int pass = 0; pass < 2; ++pass) {
    PaintView({0, 50, 800, 350}, -1400);
    EXPECT_TRUE(blue()) << "pass " << pass;
  }
  TElement* far = doctest::ById(*Doc, u"far");
  far->SetStyleAttr(u"height:10px;background:#00f");
  PaintView({0, 50, 800, 350}, -1400);
  EXPECT_FALSE(blue()) << "back on its own line";
  far->SetStyleAttr(u"position:relative;top:1500px;height:10px;background:#00f");
  PaintView({0, 50, 800, 350}, -1400);
  EXPECT_TRUE(blue()) << "moved down again";
  far->GetParentElement()->RemoveChild(far);
  PaintView({0, 50, 800, 350}, -1400);
  EXPECT_FALSE(blue()) << "gone";
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Boxes whose shadow, outline or relative offset stays within a few dozen
// rows of their line are painted with their line: a small repaint of a long
// flow of them enters the boxes around the band it shows, not every such
// box of the flow. Those that reach further (a shadow or an offset of
// hundreds of rows) are still found and painted where they reach.
TEST_F(DocumentPaint, BoxesPaintingNearTheirLineAreWalkedWithIt) {
  static const char16_t* const kNear[] = {u"box-shadow:2px 2px 4px #888", u"outline:1px solid #48c",
                                          u"position:relative;left:4px;top:3px"};
  std::u16string body;
  for (int i = 0; i < 300; ++i) {
    std::u16string style = kNear[i % 3];
    // Line 50 (rows 1,000 to 1,020) casts its shadow 480 rows down, line
    // 60 is moved 460 rows down: both into the band.
    if (i == 50) style = u"box-shadow:0 480px 0 #00f";
    if (i == 60) style = u"position:relative;top:460px;background:#0f0";
    body += u"<p style='" + style + u"'>" + Utf8ToWide(std::to_string(i)) + u"</p>";
  }
  Load(body, u"body{margin:0} p{margin:0;height:20px}");
  Doc->Transparent = true;
  PaintView();
  Records();
  int32_t entered = 0;
  Doc->OnPaintElement = [&](TElement* E) { entered += E->Tag == u"p"; };
  // The band of the view 1,450 to 1,750 px down the page.
  PaintView({0, 50, 800, 350}, -1400);
  // The lines of the band and of a band's height above and below it (45),
  // and the two that reach into it.
  EXPECT_LE(entered, 50);
  bool shadow = false, moved = false;
  for (const std::string& r : Records()) {
    shadow = shadow || (r.starts_with("shadow") && r.find("FF0000FF") != std::string::npos);
    moved = moved || (r.starts_with("fillrect") && r.ends_with("FF00FF00"));
  }
  EXPECT_TRUE(shadow);
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A repaint of a band next to a box whose shadow is blurred draws the
// shadow as a paint of the whole view does: the canvas's blur reaches three
// times its value past the moved box, so a box beyond its offset and blur
// from the band still paints into it. A short page (the box tested alone)
// and a long flow (the box found among the far blocks of a narrowed walk).
TEST_F(DocumentPaint, ARepaintNextToABlurredShadowDrawsItAsAWholePaint) {
  std::u16string longFlow;
  for (int i = 0; i < 300; ++i)
    longFlow += i == 100 ? u"<p style='box-shadow:0 0 40px #00f'>shadowed</p>" : u"<p>line</p>";
  struct TCase {
    const char* Name;
    std::u16string Body;
    float ScrollY;
    TRect Band;  // beyond the offset and blur, within three times the blur
  } cases[] = {
      {"below", u"<div style='margin-top:200px;height:40px;box-shadow:0 0 40px #00f'></div>", 0, {0, 300, 800, 340}},
      {"left", u"<div style='margin-left:300px;height:40px;box-shadow:-20px 0 30px #00f'></div>", 0, {200, 0, 240, 600}},
      {"long flow", longFlow, -2000, {0, 70, 800, 110}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Body, u"body{margin:0} p{margin:0;height:20px}");
    Doc->Transparent = true;
    PaintView({0, 0, 800, 600}, c.ScrollY);
    const Lines whole = Only("shadow");
    ASSERT_EQ(whole.size(), 1u);
    PaintView(c.Band, c.ScrollY);
    EXPECT_EQ(Only("shadow"), whole);
  }
}

}  // namespace
}  // namespace ht
