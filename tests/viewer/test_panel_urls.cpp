// URL contents and image bytes: relative names against the document's file,
// file URLs, unreachable web addresses answered with nothing and no crash, and
// pictures loaded in the background reaching the view on the main thread.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>

#include "panel_test_util.h"

namespace ht::test {
namespace {

class PanelUrls : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    ASSERT_TRUE(Dir.isValid());
    QDir(Dir.path()).mkpath("docs/sub");
    QDir(Dir.path()).mkpath("docs/img");
    QImage picture(12, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Dir.path() + "/docs/img/a.png"));
    std::ofstream(Path("docs/sub/style.css")) << "p { color: #00ff00 }";
    std::ofstream(Path("docs/sub/page.htm"))
        << "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
           "<img id=\"local\" src=\"../img/a.png\"><img id=\"web\" src=\"https://127.0.0.1:1/x.png\">"
           "<p>text</p></body></html>";
  }
  std::string Path(const char* Name) { return (Dir.path() + "/" + Name).toStdString(); }
  QTemporaryDir Dir;
};

TEST_F(PanelUrls, RelativeNamesResolveAgainstTheDocumentsFileAndWebAddressesGiveNothing) {
  Panel->LoadFromFile(Path("docs/sub/page.htm"));
  THtDocument* doc = Panel->Document.get();
  WString text;
  EXPECT_TRUE(Panel->DoGetURL(doc, "style.css", text, nullptr));
  EXPECT_EQ(text, u"p { color: #00ff00 }");
  EXPECT_FALSE(Panel->DoGetURL(doc, "https://127.0.0.1:1/style.css", text, nullptr));
  std::string bytes;
  EXPECT_TRUE(Panel->LoadImageBytes(doc, "../img/a.png", bytes));
  EXPECT_FALSE(bytes.empty());
  bytes.clear();
  EXPECT_TRUE(Panel->LoadImageBytes(doc, "file://" + Path("docs/img/a.png"), bytes));
  EXPECT_FALSE(Panel->LoadImageBytes(doc, "https://127.0.0.1:1/x.png", bytes));
  EXPECT_FALSE(Panel->LoadImageBytes(doc, "../img/missing.png", bytes));
  // A web document reads no local files.
  THtDocument web(nullptr, false);
  web.BasePath = u"https://127.0.0.1:1/docs/";
  EXPECT_FALSE(Panel->LoadImageBytes(&web, "../img/a.png", bytes));
}

// A document without a local folder (text given to the panel, a web page)
// reads no local file but those the person chose; once it gets a folder,
// the names in it resolve there.
TEST_F(PanelUrls, ChosenFilesAndTheFolderAGivenBaseOpens) {
  Panel->LoadFromString(u"<p>new</p>");
  THtDocument* doc = Panel->Document.get();
  const std::string chosen = Path("docs/img/a.png");
  std::string bytes;
  EXPECT_FALSE(Panel->LoadImageBytes(doc, "file://" + chosen, bytes));
  Panel->AllowLocalFile(Path("docs/sub/../img/a.png"));
  THtDocument web(nullptr, false);
  web.BasePath = u"https://127.0.0.1:1/docs/";
  struct {
    THtDocument* Doc;
    std::string URL;
    bool Read;
  } cases[] = {
      {doc, "file://" + chosen, true},
      {doc, chosen, true},
      {doc, "file://" + Path("docs/img/../img/a.png"), true},
      {&web, "file://" + chosen, true},
      {doc, "file://" + Path("docs/sub/style.css"), false},  // beside it, not chosen
      {doc, "../img/a.png", false},                          // no folder to resolve against
      {&web, "../img/a.png", false},
  };
  for (const auto& c : cases) {
    bytes.clear();
    EXPECT_EQ(Panel->LoadImageBytes(c.Doc, c.URL, bytes), c.Read) << c.URL;
    EXPECT_EQ(!bytes.empty(), c.Read) << c.URL;
  }
  Panel->SetDocumentBase(Path("docs/sub"));
  EXPECT_EQ(WideToUtf8(doc->BasePath), Path("docs/sub"));
  EXPECT_TRUE(Panel->LoadImageBytes(doc, "../img/a.png", bytes));
}

TEST_F(PanelUrls, BackgroundLoadsReachTheViewOnTheMainThread) {
  std::vector<std::string> loaded, failed;
  Panel->BackgroundImageLoading = true;
  Panel->OnAfterImageLoaded = [&](THtDocument*, THtImage*) { loaded.push_back("loaded"); };
  Panel->OnImageLoadFailed = [&](THtDocument*, THtImage*) { failed.push_back("failed"); };
  Panel->LoadFromFile(Path("docs/sub/page.htm"));
  QElapsedTimer waited;
  waited.start();
  while (!Panel->Document->AllImagesLoaded() && waited.elapsed() < 10000) QTest::qWait(10);
  Settle();
  EXPECT_TRUE(Panel->Document->AllImagesLoaded());
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_EQ(failed.size(), 1u);
  // The local picture is laid out at its own size.
  TElement* img = Panel->Document->GetElementById(Panel->Document.get(), u"local");
  ASSERT_TRUE(img);
  EXPECT_FLOAT_EQ(img->ContentWidth, 12);
}

// A file is opened as bytes: its byte-order mark, then well-formed UTF-8,
// then the charset its XML declaration or its head declares, then the
// legacy charset its bytes look like decide how the text reads.
TEST_F(PanelUrls, FilesInLegacyCharsetsOpenWithoutLoss) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char16_t* Text;
  };
  const TCase cases[] = {
      {"latin1.htm", "<html><head><meta charset=\"iso-8859-1\"></head><body><p id=t>Gr\xFC\xDF" "e caf\xE9</p></body></html>",
       u"Grüße café"},
      {"cp1252.htm",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><title>\x80</title>"
       "</head><body><p id=t>\x93" "caf\xE9\x94 \x80" "5</p></body></html>",
       u"“café” €5"},
      {"bare.htm", "<p id=t>caf\xE9 \x80</p>", u"café €"},
      {"cp1251.htm", "<meta charset=\"windows-1251\"><p id=t>\xCC\xE8\xF0</p>", u"Мир"},
      {"utf8.htm", "<p id=t>Gr\xC3\xBC\xC3\x9F" "e</p>", u"Grüße"},
      {"utf8bom.htm", "\xEF\xBB\xBF<meta charset=\"iso-8859-1\"><p id=t>caf\xC3\xA9</p>", u"café"},
      // A charset named only by the XML declaration at the start.
      {"polish.xhtml",
       "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\n<html><body><p id=t>Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 "
       "ja\xBC\xF1</p></body></html>",
       u"Zażółć gęślą jaźń"},
      // Nothing declared: the bytes look like Windows-1251.
      {"russian.htm", "<html><body><p id=t>\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!</p></body></html>", u"Привет, мир!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(Path(c.Name), std::ios::binary) << c.Bytes;
    Panel->LoadFromFile(Path(c.Name));
    TElement* p = Panel->Document->GetElementById(Panel->Document.get(), u"t");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetInnerText(), c.Text);
  }
}

}  // namespace
}  // namespace ht::test
