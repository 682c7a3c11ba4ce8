// Pictures in documents on the Qt canvas: image acquisition (data: URLs,
// files beside a local page, named sources, host callbacks, failures), the
// img element's sizes, export and resizes, animated GIFs, inline frames,
// background loading, and a fixture page against its golden picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/htutils_base64.h"
#include "base/htutils_url.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// Encoded bytes of a W x H picture in Format: the left half Left, the
// right half Right.
std::string Picture(int W, int H, const char* Format, uint32_t Left = 0xFF3060C0, uint32_t Right = 0xFFF0C030) {
  // ARGB32 stores each pixel as the 0xAARRGGBB value it is given, so the tests can compare painted
  // pixels with the same constants.
  QImage picture(W, H, QImage::Format_ARGB32);
  // The split is at W / 2 rounded down: a width of 40 gives columns 0 to 19 Left and 20 to 39
  // Right, a width of 7 gives three and four.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) picture.setPixel(x, y, x < W / 2 ? Left : Right);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The result is not checked: a format Qt cannot write leaves the returned string empty.
  picture.save(&buffer, Format);
  return bytes.toStdString();
}

// Type only goes into the prefix and is not compared with the bytes, so tests can also wrap junk
// as image/png to get a picture that fails to decode.
std::string DataURL(const std::string& Bytes, const char* Type) {
  return std::string("data:") + Type + ";base64," + Base64EncodeString(Bytes);
}

// A GIF of three 24 x 24 frames (red, green, blue), 100 ms each (made by
// scripts/gen_image_testdata.sh).
std::string AnimatedGif() {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
  // which the animation test checks for before it goes on.
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/images/anim3.gif", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 40 x 24 GIF, dark left and light right (Qt writes no GIFs).
std::string StillGif() {
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/images/still.gif", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder is made and filled on the first call and its path reused afterwards, so a test that
// has the path can rely on both files being there. The process id keeps test programs running at
// the same time out of each other's folders.
std::filesystem::path PictureFolder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("ht_images_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a document can ask for it. The green left half is the colour the background loading
    // test looks for.
    std::ofstream(d / "beside.png", std::ios::binary) << Picture(40, 20, "PNG", 0xFF20A040, 0xFFA02040);
    // The frame names its picture by a relative address, so it shows up only when the frame's own
    // base leads back to this folder.
    std::ofstream(d / "frame.html") << "<body style='margin:4px;background:#eef'><p style='margin:0'>Framed</p>"
                                       "<img src='beside.png'></body>";
    return d;
  }();
  return dir;
}

// The shared ground of the picture tests. The library is initialized once for the whole suite,
// while each test makes its own documents, so caches and flags held by a document do not pass from
// one test to the next. NewDoc gives an empty document, LaidOut one that is parsed, styled and
// laid out but not painted, and Img finds an element in it by id.
class Images : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()});
    // Static, so the bytes stay valid after this function returns. Documents reach them as
    // _resource/LOGO:PNG.
    static const std::string logo = Picture(24, 12, "PNG", 0xFF000000, 0xFFFF0000);
    HtRegisterResource("LOGO", "PNG", logo);
  }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }

  // A local page (its base path the picture folder) on the Qt canvas.
  static std::unique_ptr<THtDocument> NewDoc(bool Local = true) {
    auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    // Opaque white, so a pixel nothing has drawn on reads 0xFFFFFFFF.
    doc->BackgroundColor = 0xFFFFFFFF;
    // With Local false the page has an http base, which is how the tests get a page that must not
    // read the disk or whose host answers the requests.
    doc->BasePath = Local ? Utf8ToWide(PictureFolder().string()) : u"http://example.com/page/";
    return doc;
  }
  // Keeps the order the document needs: parse, then styles, then layout in a 400 x 300 view.
  // Options that must act on the first layout, such as lazy loading, cannot be set through this
  // helper; those tests take NewDoc and do the steps themselves.
  static std::unique_ptr<THtDocument> LaidOut(const std::string& Html, bool Local = true) {
    auto doc = NewDoc(Local);
    doc->Parse(Utf8ToWide(Html));
    doc->UpdateStyles();
    doc->LayoutSize(400, 300);
    return doc;
  }
  // Walks the nodes in document order and returns the first picture element with that id, or null.
  // Inline frames derive from TImageElement, so they are found as well and the callers cast the
  // result down.
  static TImageElement* Img(THtDocument& Doc, const char16_t* Id) {
    for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode())
      if (auto* e = dynamic_cast<TImageElement*>(n); e && e->GetId() == Id) return e;
    return nullptr;
  }
};

TEST_F(Images, SourcesGiveLoadedOrFailedImages) {
  auto doc = NewDoc();
  // The page itself holds no picture, so the cache is filled only by the requests below.
  doc->Parse(u"<p>x</p>");
  struct TCase {
    std::string URL;
    int W, H;
    THtImageState State;
  } cases[] = {
      {DataURL(Picture(10, 6, "PNG"), "image/png"), 10, 6, THtImageState::isLoaded},
      {DataURL(Picture(12, 7, "JPEG"), "image/jpeg"), 12, 7, THtImageState::isLoaded},
      {DataURL(StillGif(), "image/gif"), 40, 24, THtImageState::isLoaded},
      {"beside.png", 40, 20, THtImageState::isLoaded},
      {"file://" + (PictureFolder() / "beside.png").string(), 40, 20, THtImageState::isLoaded},
      {"_resource/LOGO:PNG", 24, 12, THtImageState::isLoaded},
      {DataURL("this is no picture at all", "image/png"), 0, 0, THtImageState::isFailed},
  };
  for (const TCase& c : cases) {
    THtImage* image = doc->GetImage(Utf8ToWide(c.URL), nullptr, false);
    // Bytes that are no picture still give an image object, in the failed state; only a file that
    // is not there gives null.
    ASSERT_NE(image, nullptr) << c.URL.substr(0, 40);
    EXPECT_EQ(image->State, c.State) << c.URL.substr(0, 40);
    if (c.State == THtImageState::isLoaded) {
      EXPECT_EQ(image->Width, c.W) << c.URL.substr(0, 40);
    }
    // A second request answers from the cache.
    EXPECT_EQ(doc->GetImage(Utf8ToWide(c.URL), nullptr, false), image);
  }
  // A missing file is cached as nothing.
  EXPECT_EQ(doc->GetImage(u"missing.png", nullptr, false), nullptr);
  // The entry is filed under the address as the page wrote it, not under the full path in the
  // picture folder.
  EXPECT_EQ(doc->Images->Items.count("missing.png"), 1u);
}

TEST_F(Images, DataURLsDifferingLateAreTwoEntries) {
  auto doc = NewDoc();
  // Same first 2,000 characters, different ends.
  const std::string a = DataURL(std::string(3000, 'A') + Picture(4, 4, "PNG"), "image/png");
  // 3000 bytes are a multiple of three, so they encode to exactly 4000 characters without padding,
  // and the two addresses first differ well after character 4000. A key made from the start of the
  // text alone would give both the same entry. Whether the bytes decode does not matter here, only
  // that the entries are two.
  const std::string b = DataURL(std::string(3000, 'A') + Picture(6, 4, "PNG"), "image/png");
  ASSERT_EQ(a.substr(0, 2000), b.substr(0, 2000));
  EXPECT_NE(HtDataURLKey(a), HtDataURLKey(b));
  EXPECT_NE(doc->GetImage(Utf8ToWide(a), nullptr, false), doc->GetImage(Utf8ToWide(b), nullptr, false));
}

TEST_F(Images, RemotePageReadsNoLocalFiles) {
  auto doc = NewDoc(false);
  // This file does exist, so a null answer shows that the page was refused it and not that it was
  // missing.
  const std::string absolute = (PictureFolder() / "beside.png").string();
  // The four forms are a relative name, a file: address, a plain absolute path and a network
  // share.
  for (const std::string& url : {std::string("beside.png"), "file://" + absolute, absolute,
                                 std::string("\\\\server\\share\\x.png")})
    EXPECT_EQ(doc->GetImage(Utf8ToWide(url), nullptr, false), nullptr) << url;
}

TEST_F(Images, HostBytesNamedSvgInCapitalsAreRecorded) {
  auto doc = NewDoc(false);
  int calls = 0;
  // The handler fills Bytes only for the address exactly as the page wrote it, capitals included,
  // and its result says whether it had anything to give.
  doc->OnGetImage = [&](THtDocument*, const std::string& URL, std::string& Bytes, TElement*) {
    ++calls;
    if (URL == "pic.SVG") Bytes = "<svg width='30' height='20'></svg>";
    return !Bytes.empty();
  };
  THtImage* image = doc->GetImage(u"pic.SVG", nullptr, false);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->IsVector);
  EXPECT_EQ(image->State, THtImageState::isLoaded);
  // Only the svg element's size is read here: the svg/ library gives the
  // tags their sizes; without it the element is a block of the 300 px
  // temporary page.
  EXPECT_GT(image->Width, 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(Images, OversizedPictureFails) {
  // A PNG header claiming 100,000 x 100,000 pixels.
  std::string png = Picture(2, 2, "PNG");
  // Writes v with the high byte first, as PNG stores its numbers: 100000 is 0x000186A0 and becomes
  // 00 01 86 A0.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + size_t(i)] = char(v >> (24 - 8 * i));
  };
  // The width follows the 8-byte signature and the 4-byte length and 4-byte name of the first
  // chunk, so it sits at offset 16, with the height at 20. At four bytes a pixel the claimed size
  // would take 40 GB.
  put32(16, 100000);
  put32(20, 100000);
  auto doc = NewDoc();
  THtImage* image = doc->GetImage(Utf8ToWide(DataURL(png, "image/png")), nullptr, false);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->State, THtImageState::isFailed);
  EXPECT_FALSE(image->Loaded);
}

// Content sizes of img elements: intrinsic, attributes, ratio, maximums,
// the 16 x 16 fallback.
TEST_F(Images, ElementSizes) {
  // A 2:1 picture, so a size worked out from the ratio cannot be mistaken for a copied one.
  const std::string pic = DataURL(Picture(200, 100, "PNG"), "image/png");
  // With only one side given the other follows the ratio: width 50 gives 50 * 100 / 200 = 25. A
  // maximum on the height narrows an automatic width, 20 giving 40, but leaves a stated width of
  // 50 alone, so that case loses the ratio.
  struct TCase {
    const char* Attrs;
    float W, H;
  } cases[] = {
      {"", 200, 100},
      {"style='width:50px'", 50, 25},
      {"style='width:50px;max-height:20px'", 50, 20},
      {"style='max-height:20px'", 40, 20},
      {"style='max-width:100px'", 100, 50},
      {"width=80", 80, 40},
      {"width=80 height=10", 80, 10},
      {"height=30", 60, 30},
      {"style='zoom:2'", 400, 200},
  };
  for (const TCase& c : cases) {
    auto doc = LaidOut("<img id=i src='" + pic + "' " + c.Attrs + ">");
    TImageElement* img = Img(*doc, u"i");
    ASSERT_NE(img, nullptr);
    EXPECT_FLOAT_EQ(img->ContentWidth, c.W) << c.Attrs;
    EXPECT_FLOAT_EQ(img->ContentHeight, c.H) << c.Attrs;
  }
  // Without a picture there is no ratio to work from: an element with no size at all gets 16 x 16,
  // but a stated width of 300 leaves the height at 0.
  struct TFallback {
    std::string Html;
    float W, H;
  } fallbacks[] = {
      {"<img id=i>", 16, 16},
      {"<img id=i src='missing.png'>", 16, 16},
      {"<img id=i src='" + DataURL("broken", "image/png") + "'>", 16, 16},
      {"<img id=i src='missing.png' style='width:300px'>", 300, 0},
  };
  for (const TFallback& f : fallbacks) {
    auto doc = LaidOut(f.Html);
    TImageElement* img = Img(*doc, u"i");
    ASSERT_NE(img, nullptr);
    EXPECT_FLOAT_EQ(img->ContentWidth, f.W) << f.Html;
    EXPECT_FLOAT_EQ(img->ContentHeight, f.H) << f.Html;
  }
  // hspace and vspace become margins.
  auto doc = LaidOut("<img id=i src='" + pic + "' hspace=4 vspace=6>");
  TImageElement* img = Img(*doc, u"i");
  EXPECT_FLOAT_EQ(img->MarginLeft, 4);
  EXPECT_FLOAT_EQ(img->MarginRight, 4);
  EXPECT_FLOAT_EQ(img->MarginTop, 6);
  EXPECT_FLOAT_EQ(img->MarginBottom, 6);
}

TEST_F(Images, SrcTextAndLazyLoading) {
  // The two lengths lie on either side of the limit: a source text of 999 characters is kept in
  // Content, one of 1000 is not.
  auto doc = LaidOut("<img id=a src='" + std::string(999, 'x') + "'><img id=b src='" + std::string(1000, 'x') + "'>");
  EXPECT_EQ(WStringView(Img(*doc, u"a")->Content).size(), 999u);
  EXPECT_TRUE(Img(*doc, u"b")->Content.empty());
  // Lazy: nothing is fetched by layout, only when painted.
  auto lazy = NewDoc();
  // Set before the parse and the layout, as otherwise the picture could already be fetched by the
  // time it took effect.
  lazy->LazyImageLoading = true;
  lazy->Parse(u"<img id=i src='beside.png'>");
  lazy->UpdateStyles();
  lazy->LayoutSize(400, 300);
  EXPECT_EQ(Img(*lazy, u"i")->Image, nullptr);
  // The paint fetches the picture. Its 40 x 20 size was not known to the layout before it, so the
  // document must then ask for another layout.
  test::PaintPage(*lazy, 100, 60);
  ASSERT_NE(Img(*lazy, u"i")->Image, nullptr);
  EXPECT_TRUE(lazy->NeedRelayout);
}

TEST_F(Images, DataSourceStaysOutOfTheAttributeAndExportsExactly) {
  // A base64 source with a line break and a plain SVG source keep their
  // texts as written.
  const std::string png = "data:image/png;base64," + Base64EncodeString(Picture(8, 4, "PNG"));
  const std::string svg = "data:image/svg+xml,%3Csvg width='10' height='10'%3E%3C/svg%3E";
  auto doc = LaidOut("<p><img id=a src=\"" + png + "\"><img id=b src=\"" + svg + "\"></p>");
  TImageElement* a = Img(*doc, u"a");
  ASSERT_TRUE(a->HasImage());
  // The source is held beside the attributes and put together again for the export. The same check
  // after GetOuterHTML makes sure that exporting does not write the long text back into the
  // attribute.
  EXPECT_TRUE(WStringView(a->GetAttribute(u"src")).empty());
  EXPECT_EQ(a->DataPrefix, "data:image/png;base64,");
  const std::string html = WideToUtf8(doc->GetOuterHTML());
  EXPECT_NE(html.find(png), std::string::npos);
  EXPECT_NE(html.find(svg), std::string::npos);
  EXPECT_TRUE(WStringView(a->GetAttribute(u"src")).empty());
}

TEST_F(Images, ResizeWritesSizeAndShiftCropWritesPng) {
  const std::string pic = DataURL(Picture(40, 20, "PNG"), "image/png");
  auto doc = LaidOut("<img id=i src='" + pic + "'>");
  TImageElement* img = Img(*doc, u"i");
  // CommitResize takes the pending size from the document, so the test sets by hand the fields a
  // drag would leave behind.
  doc->ActiveElement = img;
  doc->ResizeWidth = 60;
  doc->ResizeHeight = 30;
  img->CommitResize();
  // The new size goes into the attributes and into the style as well, since a width left in the
  // style would override the attribute.
  EXPECT_EQ(WideToUtf8(WString(WStringView(img->GetAttribute(u"width")))), "60");
  EXPECT_EQ(WideToUtf8(WString(WStringView(img->GetAttribute(u"height")))), "30");
  EXPECT_NE(WideToUtf8(WString(WStringView(img->GetStyleAttr()))).find("width:60px"), std::string::npos)
      << WideToUtf8(WString(WStringView(img->GetStyleAttr())));
  // A pending width of 0 means that no resize is waiting.
  EXPECT_EQ(doc->ResizeWidth, 0);

  // Crop: the left half of the picture stays, as a PNG data: URL.
  THtDocumentConverter::SetImageConverter(HtQtImageConverter());
  auto crop = LaidOut("<img id=i src='" + pic + "'>");
  img = Img(*crop, u"i");
  // With this flag the same commit cuts the picture instead of scaling it: going from 40 x 20 to
  // 20 x 20 keeps the height and drops the right half.
  crop->CropOnResize = true;
  crop->ActiveElement = img;
  crop->ResizeWidth = 20;
  crop->ResizeHeight = 20;
  img->CommitResize();
  // The converter is set for the whole program, so it is taken out again here. This comes before
  // the ASSERT below, which would leave the test at once on failure and let the converter stay for
  // later tests.
  THtDocumentConverter::SetImageConverter(nullptr);
  ASSERT_TRUE(img->HasImage());
  EXPECT_EQ(img->Image->Width, 20);
  EXPECT_EQ(img->Image->Height, 20);
  EXPECT_EQ(img->DataPrefix, "data:image/png;base64,");
  const std::string html = WideToUtf8(crop->GetOuterHTML());
  EXPECT_NE(html.find("src=\"data:image/png;base64,iVBOR"), std::string::npos);
  // Less than a pixel changes nothing but still ends the resize.
  THtImage* before = img->Image;
  crop->ActiveElement = img;
  crop->ResizeWidth = 20;
  crop->ResizeHeight = 20;
  img->CommitResize();
  // The same pointer shows that the picture was not cut and encoded anew when the size had not
  // changed.
  EXPECT_EQ(img->Image, before);
  EXPECT_EQ(crop->ActiveElement, nullptr);
}

TEST_F(Images, AnimatedGifStepsFramesOnTicks) {
  const std::string gif = AnimatedGif();
  ASSERT_FALSE(gif.empty());
  auto doc = LaidOut("<img id=i src='" + DataURL(gif, "image/gif") + "'>");
  TImageElement* img = Img(*doc, u"i");
  ASSERT_TRUE(img->HasImage());
  EXPECT_EQ(img->Image->FrameCount, 3);
  // Each call paints the page afresh and reads one point inside the 24 x 24 picture, so the colour
  // tells which frame is showing.
  auto pixel = [&] { return test::PaintPage(*doc, 40, 30).pixel(12, 12); };
  EXPECT_EQ(pixel(), 0xFFFF0000u);
  EXPECT_TRUE(doc->HasFlag(nfAnimated));
  // The times add up against the 100 ms of a frame: 60 is too short to step, 60 + 60 = 120 moves
  // on to green. Two more ticks of 100 give blue and then red again, as the last frame wraps round
  // to the first.
  doc->AnimationTick(60);
  EXPECT_FALSE(doc->NeedRepaint);
  EXPECT_EQ(pixel(), 0xFFFF0000u);
  doc->AnimationTick(60);
  EXPECT_TRUE(doc->NeedRepaint);
  EXPECT_EQ(pixel(), 0xFF00FF00u);
  doc->AnimationTick(100);
  EXPECT_EQ(pixel(), 0xFF0000FFu);
  doc->AnimationTick(100);
  EXPECT_EQ(pixel(), 0xFFFF0000u);
  // The document goes before the animation thread is freed, so no tick is left with a picture to
  // step. The golden tests below end in the same order.
  doc.reset();
  HtFreeAnimationThread();
}

TEST_F(Images, InlineFrames) {
  // A frame that cannot load shows its labelled placeholder.
  auto doc = LaidOut("<iframe id=f src='nothing.html' style='width:300px;height:150px;border:0'></iframe>");
  // The cast is sound because the element with this id is an iframe; a null result would stay null
  // and be caught by the next line.
  auto* frame = static_cast<TIFrameElement*>(Img(*doc, u"f"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->NestedDocument, nullptr);
  EXPECT_FLOAT_EQ(frame->ContentWidth, 300);
  QImage page = test::PaintPage(*doc, 400, 200);
  // The frame's left edge, and the label in the middle.
  EXPECT_NE(page.pixel(0, 30), 0xFFFFFFFFu);
  bool label = false;
  // Looks along one row, 60 pixels to either side of x = 150, for a pixel clearly bluer than red.
  // White and grey have equal parts and cannot match, and one hit is enough, so the exact shape of
  // the letters does not matter.
  for (int x = 90; x < 210; ++x) label = label || qBlue(page.pixel(x, 73)) > qRed(page.pixel(x, 73)) + 40;
  EXPECT_TRUE(label);
  EXPECT_EQ(page.pixel(30, 30), 0xFFFFFFFFu);
  // A frame with content builds its document once, whatever the queries.
  int fetches = 0;
  auto ok = NewDoc();
  ok->OnGetURL = [&](THtDocument*, const std::string& URL, WString& Text, TElement*) {
    ++fetches;
    if (URL == "inner.html") Text = u"<body style='margin:0;background:#0a0'>in</body>";
    return !Text.empty();
  };
  ok->Parse(u"<iframe id=f src='inner.html' style='width:100px;height:50px;border:0'></iframe>");
  ok->UpdateStyles();
  ok->LayoutSize(400, 300);
  // A second layout at another width asks the frame for its size again, but must reuse the nested
  // document: the fetch count stays at 1.
  ok->LayoutSize(300, 300);
  frame = static_cast<TIFrameElement*>(Img(*ok, u"f"));
  ASSERT_NE(frame->NestedDocument, nullptr);
  EXPECT_EQ(fetches, 1);
  page = test::PaintPage(*ok, 200, 100);
  EXPECT_EQ(page.pixel(8 + 90, 8 + 40), 0xFF00AA00u);
  // A page that frames itself stops at a bounded depth.
  auto self = NewDoc(false);
  int selfFetches = 0;
  // Every answer holds the same frame again, so without a limit on the depth each document would
  // make another one without end.
  self->OnGetURL = [&](THtDocument*, const std::string&, WString& Text, TElement*) {
    ++selfFetches;
    Text = u"<iframe src='self.html' style='width:50px;height:20px'></iframe>";
    return true;
  };
  self->Parse(u"<iframe src='self.html' style='width:50px;height:20px'></iframe>");
  self->UpdateStyles();
  test::PaintPage(*self, 100, 50);
  EXPECT_LE(selfFetches, 8);
  // An editor's document never loads frames.
  auto editing = NewDoc();
  editing->Editing = true;
  // The handler that gave the earlier frame its text is used again, so a missing nested document
  // comes from the editing mode and not from a lack of content.
  editing->OnGetURL = ok->OnGetURL;
  editing->Parse(u"<iframe id=f src='inner.html'></iframe>");
  editing->UpdateStyles();
  editing->LayoutSize(400, 300);
  EXPECT_EQ(static_cast<TIFrameElement*>(Img(*editing, u"f"))->NestedDocument, nullptr);
}

TEST_F(Images, FramesResolveAgainstTheirOwnAddress) {
  // An http frame takes its full address, file name included, as its base, while a frame from a
  // local folder takes the folder with a closing slash. Both lead to the same kind of picture
  // address: sub/frame.html looks for sub/inner.png. The first two cases show that the parent's
  // base may end in a page name or in a slash.
  struct TCase {
    const char* ParentBase;
    const char* Src;
    const char* FrameBase;
    const char* Picture;  // where inner.png of the frame is looked for
  };
  const TCase cases[] = {
      {"http://host/dir/page.html", "sub/frame.html", "http://host/dir/sub/frame.html", "http://host/dir/sub/inner.png"},
      {"http://host/dir/", "sub/frame.html", "http://host/dir/sub/frame.html", "http://host/dir/sub/inner.png"},
      {"https://host/dir/page.html", "/top/f.html", "https://host/top/f.html", "https://host/top/inner.png"},
      {"http://host/dir/page.html", "https://other/x/f.html", "https://other/x/f.html", "https://other/x/inner.png"},
      {"/home/u/docs", "sub/frame.html", "/home/u/docs/sub/", "/home/u/docs/sub/inner.png"},
  };
  for (const TCase& c : cases) {
    auto doc = NewDoc(false);
    doc->BasePath = Utf8ToWide(c.ParentBase);
    doc->OnGetURL = [](THtDocument*, const std::string&, WString& Text, TElement*) {
      Text = u"<body style='margin:0'><img src='inner.png' width=10 height=10></body>";
      return true;
    };
    std::vector<std::string> asked;
    // Sender is the document that asks, so joining its base with the address tells the frame's
    // requests from those of the parent, whose base would give an address without sub/. Returning
    // false is enough, as only the address asked for is of interest.
    doc->OnGetImage = [&](THtDocument* Sender, const std::string& URL, std::string&, TElement*) {
      asked.push_back(CombineURL(WideToUtf8(Sender->BasePath), URL));
      return false;
    };
    doc->Parse(Utf8ToWide(std::string("<iframe id=f src='") + c.Src + "' style='width:100px;height:50px'></iframe>"));
    doc->UpdateStyles();
    doc->LayoutSize(400, 300);
    auto* frame = static_cast<TIFrameElement*>(Img(*doc, u"f"));
    ASSERT_NE(frame->NestedDocument, nullptr) << c.Src;
    EXPECT_EQ(WideToUtf8(frame->NestedDocument->BasePath), c.FrameBase) << c.ParentBase;
    test::PaintPage(*doc, 200, 100);
    // The list is searched instead of compared as a whole, so it does not matter how often or in
    // what order pictures are asked for.
    EXPECT_NE(std::find(asked.begin(), asked.end(), c.Picture), asked.end()) << c.ParentBase;
  }
  // Without a CSS size a frame is 300 x 150, as browsers make it.
  auto plain = LaidOut("<iframe id=f src='nothing.html'></iframe>");
  EXPECT_FLOAT_EQ(Img(*plain, u"f")->ContentWidth, 300);
  EXPECT_FLOAT_EQ(Img(*plain, u"f")->ContentHeight, 150);
}

// The fixture page: every road a picture takes onto a page.
std::string FixturePage() {
  // The JPEG gets colours of its own, so it cannot be taken for the PNG of the same size beside it
  // in the golden picture.
  const std::string png = DataURL(Picture(40, 24, "PNG"), "image/png");
  const std::string jpeg = DataURL(Picture(40, 24, "JPEG", 0xFFC02020, 0xFF2020C0), "image/jpeg");
  const std::string gif = DataURL(StillGif(), "image/gif");
  const std::string checker = DataURL(Picture(16, 16, "PNG"), "image/png");
  // The page works only in a document whose base is the picture folder and with the LOGO resource
  // registered, which the Images fixture sees to. The missing picture and the missing frame are
  // there on purpose, so that their placeholders are part of the golden picture too.
  return "<html><body style='margin:8px;font:14px \"Liberation Sans\"'>"
         "<p style='margin:0 0 6px'><img src='" + png + "'> <img src='" + jpeg + "'> <img src='" + gif +
         "'> <img src='beside.png'> <img src='_resource/LOGO:PNG' width=48> "
         "<img src='" + DataURL(AnimatedGif(), "image/gif") + "' style='width:24px;border-radius:12px'> "
         "<img src='missing.png'> <img src='missing.png' style='width:40px;height:30px'></p>"
         "<div style='height:50px;margin-bottom:6px;background:#eee url(" + checker +
         ") repeat-x 0 50%;border:1px solid #888'></div>"
         "<div style='display:inline-block;vertical-align:bottom;width:120px;height:60px;background:url(beside.png) no-repeat "
         "center center;background-size:60px 30px;border:1px solid #888'></div> "
         "<iframe src='frame.html' style='width:150px;height:60px;border:1px solid #444'></iframe> "
         "<iframe src='nothing.html' style='width:100px;height:60px;border:0'></iframe>"
         "</body></html>";
}

// Runs the work posted to the main thread until Done holds (or 10 s pass).
class TManualPump {
 public:
  TManualPump() {
    // The dispatcher holds a pointer to this object and may be called from a loader's thread, so
    // it only queues the work under the lock and leaves running it to RunUntil.
    HtSetMainThreadDispatcher([this](std::function<void()> Work) {
      std::lock_guard guard(lock_);
      queue_.push_back(std::move(Work));
    });
  }
  // Taken out before the queue and the lock are destroyed, so no later post can reach them.
  ~TManualPump() { HtSetMainThreadDispatcher(nullptr); }
  template <class F>
  void RunUntil(F&& Done) {
    // Running out of time ends the loop without an error, so the caller must check afterwards that
    // what it waited for has happened. The steady clock is not moved by changes of the system
    // time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done() && std::chrono::steady_clock::now() < until) {
      std::deque<std::function<void()>> work;
      {
        std::lock_guard guard(lock_);
        // The whole queue is taken under the lock but run after it is released. Work that posts
        // more work would otherwise lock the same mutex twice and hang; what it posts is run in
        // the next round.
        work.swap(queue_);
      }
      for (auto& w : work) w();
      // Leaves the loader time to work instead of spinning on the lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
};

TEST_F(Images, FixturePageGolden) {
  auto doc = NewDoc();
  doc->Parse(Utf8ToWide(FixturePage()));
  doc->UpdateStyles();
  // The picture is shared with the background loading test below, so a new golden must suit both
  // ways of loading.
  test::ExpectGolden(test::PaintPage(*doc, 440, 200), "page_images.png");
  doc.reset();
  HtFreeAnimationThread();
}

// The same page loading its files in the background: once the loader's
// results reach the main thread, the host is asked to repaint, and the
// page paints as the synchronous one.
TEST_F(Images, FixturePageGoldenAfterBackgroundLoading) {
  // Declared before the document, so it is in place when the first load starts and is destroyed
  // after the document and the loader are gone.
  TManualPump pump;
  auto doc = NewDoc();
  doc->BackgroundImageLoading = true;
  int repaints = 0;
  doc->OnRepaintRequest = [&](THtDocument*) { ++repaints; };
  doc->Parse(Utf8ToWide(FixturePage()));
  doc->UpdateStyles();
  // This paint is made only to start the loads; its picture is not compared.
  test::PaintPage(*doc, 440, 200);
  // Both conditions are needed: the pictures may be loaded before the host has been asked to
  // repaint.
  pump.RunUntil([&] { return doc->AllImagesLoaded() && repaints > 0; });
  // Also catches the case where the pump gave up after its 10 seconds.
  EXPECT_GE(repaints, 1);
  // While the pump waited, the animation thread's ticks may have stepped the
  // animated picture; the golden shows its first frame.
  for (THtNode* n = doc->GetNextNode(); n; n = n->GetNextNode())
    if (auto* img = dynamic_cast<TImageElement*>(n); img && img->Image && img->Image->IsAnimated())
      img->Image->SelectFrame(0);
  test::ExpectGolden(test::PaintPage(*doc, 440, 200), "page_images.png");
  doc.reset();
  HtFreeAnimationThread();
  HtFreeImageLoader();
}

// Background loading: the page first shows placeholders, and once the
// loader has the bytes one repaint request reaches the host, after which
// the page paints as the synchronous one.
TEST_F(Images, BackgroundLoadingNotifiesTheHost) {
  std::mutex lock;
  std::deque<std::function<void()>> queue;
  // The queue and its lock are locals held by reference, so the dispatcher must be taken out again
  // before this test returns.
  HtSetMainThreadDispatcher([&](std::function<void()> Work) {
    std::lock_guard guard(lock);
    queue.push_back(std::move(Work));
  });
  auto doc = NewDoc();
  const std::filesystem::path folder = PictureFolder();
  doc->BackgroundImageLoading = true;
  // The folder is captured by value, so the handler holds no reference to a local of the test,
  // whichever thread calls it.
  doc->OnGetImage = [folder](THtDocument*, const std::string& URL, std::string& Bytes, TElement*) {
    Bytes = THtDocument::LoadImageFile((folder / URL).string());
    return !Bytes.empty();
  };
  doc->OnGetURL = [folder](THtDocument*, const std::string& URL, WString& Text, TElement*) {
    std::ifstream in(folder / URL);
    Text = Utf8ToWide(std::string(std::istreambuf_iterator<char>(in), {}));
    return !Text.empty();
  };
  int repaints = 0, loaded = 0;
  doc->OnRepaintRequest = [&](THtDocument*) { ++repaints; };
  doc->OnAfterImageLoaded = [&](THtDocument*, THtImage*) { ++loaded; };
  // The same file is used by an img and by a background. Both share one cache entry, which is why
  // one load and one repaint request are expected below.
  doc->Parse(u"<img id=a src='beside.png'><div style='height:30px;background:url(beside.png)'></div>");
  doc->UpdateStyles();
  test::PaintPage(*doc, 200, 100);
  // Taken while the load is still pending. The loader's result is filled into this same object, so
  // the state can be checked on this pointer later.
  THtImage* image = Img(*doc, u"a")->Image;
  ASSERT_NE(image, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits for the first repaint request only; the work taken in that round is still run to its
  // end, so a second request in it would show in the count.
  while (repaints == 0 && std::chrono::steady_clock::now() < until) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard guard(lock);
      work.swap(queue);
    }
    for (auto& w : work) w();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(image->State, THtImageState::isLoaded);
  EXPECT_TRUE(doc->AllImagesLoaded());
  const QImage after = test::PaintPage(*doc, 200, 100);
  // The point lies in the green left half of beside.png, so the real picture has taken the place
  // of the placeholder.
  EXPECT_EQ(after.pixel(12, 12), 0xFF20A040u);
  // The document goes first, then the loader, and the dispatcher last, so that work the loader
  // still posts while it is being freed finds the queue alive.
  doc.reset();
  HtFreeImageLoader();
  HtSetMainThreadDispatcher(nullptr);
}

}  // namespace
}  // namespace ht
