// The viewer's named image sources: file-type icons, dialog icons and host
// pictures of forms, as PNG pictures in a document.
#include <QBuffer>
#include <QImage>

#include "panel_test_util.h"
#include "viewer/hticonsources.h"

namespace ht::test {
namespace {

// Bytes that cannot be decoded, including an empty string, leave the image null. Its size is then
// 0 x 0, so the size checks below also fail when there is no picture at all.
QImage Decode(const std::string& Bytes) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), qsizetype(Bytes.size()), "PNG");
  return image;
}

// The PNG is written to memory through the buffer and copied out by length, because PNG data holds
// zero bytes that would cut a C string short.
std::string Png(QColor Color, int Size) {
  QImage image(Size, Size, QImage::Format_ARGB32);
  image.fill(Color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// A refused URL gives "", whatever the call left in the output, so a test can compare with ""
// instead of checking the result as well.
std::string SourceBytes(const std::string& URL) {
  std::string bytes;
  if (!GetHtGlobal().LoadSourceImage(nullptr, URL, bytes)) bytes.clear();
  return bytes;
}

TEST(IconSources, FileTypeAndDialogIconsArePng) {
  // A file name, a bare extension and the name of a file that does not exist must each give a
  // small icon.
  for (const char* url : {"_shellsmallicons/x.pdf", "_shellsmallicons/pdf", "_shellsmallicons/no-such-file.txt"}) {
    const QImage icon = Decode(SourceBytes(url));
    EXPECT_EQ(icon.size(), QSize(16, 16)) << url;
  }
  EXPECT_EQ(Decode(SourceBytes("_shelllargeicons/report.pdf")).size(), QSize(32, 32));
  const std::string warning = SourceBytes("_dialogicons/warning");
  EXPECT_EQ(Decode(warning).size(), QSize(32, 32));
  EXPECT_EQ(SourceBytes("_dialogicons/exclamation"), warning);
  EXPECT_EQ(SourceBytes("_dialogicons/error"), SourceBytes("_dialogicons/hand"));
  // Without this check the two equalities above would also hold if every name gave the same
  // picture.
  EXPECT_NE(SourceBytes("_dialogicons/error"), warning);
  // Names are compared exactly: "Warning" is the default icon.
  const std::string other = SourceBytes("_dialogicons/Warning");
  EXPECT_FALSE(other.empty());
  EXPECT_NE(other, warning);
  EXPECT_EQ(other, SourceBytes("_dialogicons/anything"));
}

TEST(IconSources, FormPicturesOnlyWhenRegistered) {
  THtImageListSource::RegisterImage("MainForm", "Logo", Png(Qt::blue, 8));
  // Entries count from 0 and the empty third one keeps its place, so the yellow picture is number
  // 3. Its size of 6 tells it from the 4-pixel ones.
  THtImageListSource::RegisterImageList("MainForm", "Icons", {Png(Qt::red, 4), Png(Qt::green, 4), "",
                                                              Png(Qt::yellow, 6)});
  EXPECT_EQ(Decode(SourceBytes("_forms/MainForm/Logo")).pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(Decode(SourceBytes("_forms/MainForm/Icons/3")).size(), QSize(6, 6));
  // In order: the empty entry, an index past the four entries, an index that is no number, an
  // index on a single picture, an unknown name, an unknown form, and a form with no picture named.
  for (const char* url : {"_forms/MainForm/Icons/2", "_forms/MainForm/Icons/9", "_forms/MainForm/Icons/x",
                          "_forms/MainForm/Logo/0", "_forms/MainForm/Missing", "_forms/Other/Logo", "_forms/MainForm"})
    EXPECT_EQ(SourceBytes(url), "") << url;
  // Registrations are made through static calls and are not tied to a test, so clearing them also
  // keeps them out of later tests.
  THtImageListSource::Clear();
  EXPECT_EQ(SourceBytes("_forms/MainForm/Logo"), "");
}

class IconPage : public PanelFixture {};

TEST_F(IconPage, IconUrlsGivePicturesInADocument) {
  THtImageListSource::RegisterImage("F", "Pic", Png(Qt::red, 12));
  Load("<p><img id=a src=\"_shellsmallicons/x.pdf\"><img id=b src=\"_dialogicons/information\">"
       "<img id=c src=\"_forms/F/Pic\"><img id=d src=\"_forms/F/None\"></p>");
  THtDocument& doc = *Panel->Document;
  auto image = [&](const char16_t* URL) { return doc.GetImage(URL, nullptr, false); };
  THtImage* pdf = image(u"_shellsmallicons/x.pdf");
  ASSERT_NE(pdf, nullptr);
  EXPECT_TRUE(pdf->GetLoaded());
  EXPECT_EQ(pdf->Width, 16);
  EXPECT_EQ(image(u"_dialogicons/information")->Width, 32);
  EXPECT_EQ(image(u"_forms/F/Pic")->Width, 12);
  THtImage* missing = image(u"_forms/F/None");
  // Either answer will do for an unknown picture: no image object, or one that never loaded.
  EXPECT_TRUE(!missing || !missing->GetLoaded());
  THtImageListSource::Clear();
}

}  // namespace
}  // namespace ht::test
