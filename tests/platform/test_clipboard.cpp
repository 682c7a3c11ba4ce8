// The clipboard service under Qt's offscreen platform: the "HTML Format"
// envelope byte for byte, and round trips of HTML, text, pictures, rich text
// and MathML.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdint>

#include "base/htutils_codepage.h"
#include "base/htutils_url.h"
#include "canvas/htcanvas_images.h"
#include "platform/htcanvas_qt.h"
#include "platform/htclipboard.h"
#include "tests/heap_peak.h"

namespace ht {
namespace {

std::string EncodeQImage(const QImage& Image, const char* Format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, Format);
  return std::string(bytes.constData(), size_t(bytes.size()));
}

QImage DecodeBytes(const std::string& Bytes) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), qsizetype(Bytes.size()));
  return image.convertToFormat(QImage::Format_ARGB32);
}

// A 5x3 picture (odd width: bitmap rows are padded) in a few colours.
QImage TestPicture(QImage::Format Format) {
  QImage image(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(x * 50, y * 100, (x + y) % 2 ? 255 : 0));
  return image.convertToFormat(Format);
}

void ExpectSamePixels(const QImage& A, const QImage& B) {
  ASSERT_EQ(A.size(), B.size());
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) EXPECT_EQ(A.pixel(x, y), B.pixel(x, y)) << x << "," << y;
}

void PutMime(const char* Mime, const std::string& Bytes) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(Mime), QByteArray(Bytes.data(), qsizetype(Bytes.size())));
  QGuiApplication::clipboard()->setMimeData(data);
}

TEST(ClipboardFormat, EnvelopeOffsets) {
  const std::string three = THtClipboard::FormatCFHTML("abc", "");
  EXPECT_EQ(three,
            "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000115\r\nEndFragment:000120\r\n"
            "SourceURL:\r\n<!--StartFragment-->\r\nabc\r\n<!--EndFragment-->");
  EXPECT_EQ(three.size(), 138u);
  EXPECT_EQ(three.substr(115, 3), "abc");
  EXPECT_EQ(three.substr(120, 18), "<!--EndFragment-->");
  const std::string url(20, 'u');
  const std::string withUrl = THtClipboard::FormatCFHTML("<b>x</b>", url);
  EXPECT_NE(withUrl.find("StartFragment:000135\r\n"), std::string::npos);
  EXPECT_EQ(withUrl.substr(135, 8), "<b>x</b>");
  // Offsets past six digits stay exact.
  const std::string big(1000000, 'x');
  const std::string large = THtClipboard::FormatCFHTML(big, "");
  const size_t end = large.size() - 18;
  EXPECT_NE(large.find("EndFragment:" + std::to_string(end) + "\r\n"), std::string::npos);
  EXPECT_NE(large.find("StartFragment:000116\r\n"), std::string::npos);
  EXPECT_EQ(large.substr(116, 3), "xxx");
}

TEST(ClipboardFormat, FragmentOfOtherWriters) {
  struct {
    const char* html;
    const char* fragment;
  } cases[] = {
      {"<b>bold</b>", "<b>bold</b>"},
      {"<meta charset=\"utf-8\"><b>bold</b>", "<b>bold</b>"},
      {"<!DOCTYPE html><html><head><title>t</title></head><BODY class=x><b>bold</b></body></html>", "<b>bold</b>"},
      {"<html><body>a<!--StartFragment--><b>bold</b><!--EndFragment-->b</body></html>", "<b>bold</b>"},
  };
  for (const auto& c : cases) EXPECT_EQ(THtClipboard::ExtractHtmlFragment(c.html), c.fragment) << c.html;
}

// A large text/html of another program is read with one copy besides the
// result (the envelope made around its fragment, then decoded): not also a
// copy of the clipboard's bytes and one of the fragment cut from them.
TEST(Clipboard, LargeHtmlIsReadWithoutCopiesOfItsBytes) {
  if (!test::THeapPeak::kCounted) GTEST_SKIP() << "counted through the sanitizer allocator";
  ASSERT_TRUE(test::THeapPeak::Available());
  std::string body;
  while (body.size() < 1000000) body += "<p>alpha beta <b>gamma</b> delta</p>\n";
  PutMime("text/html", "<html><body>" + body + "</body></html>");
  test::THeapPeak::Start();
  const WString html = THtClipboard::GetHTML();
  test::THeapPeak::Stop();
  EXPECT_EQ(html, DecodeUTF8(THtClipboard::FormatCFHTML(body, "")));
  // The result alone is two bytes a byte.
  EXPECT_LT(double(test::THeapPeak::Peak()), 3.3 * double(body.size())) << "peak " << test::THeapPeak::Peak() << " for " << body.size();
}

TEST(Clipboard, HtmlAndTextRoundTrip) {
  THtClipboard::SetHTML(u"<p>Gr\u00fc\u00dfe</p>", u"Gr\u00fc\u00dfe", "http://host/a b.html");
  ASSERT_TRUE(THtClipboard::HasHTML());
  // The source URL is written URL-encoded as a whole.
  const std::string expected =
      THtClipboard::FormatCFHTML("<p>Gr\xC3\xBC\xC3\x9F" "e</p>", WideToUtf8(HtEncodeUrl(u"http://host/a b.html")));
  EXPECT_EQ(THtClipboard::GetHTML(), DecodeUTF8(expected));
  EXPECT_EQ(THtClipboard::GetText(), u"Gr\u00fc\u00dfe");
  EXPECT_FALSE(THtClipboard::HasImage());
  // Another program's whole document and envelope give the same envelope.
  PutMime("text/html", "<html><body><p>Gr\xC3\xBC\xC3\x9F" "e</p></body></html>");
  EXPECT_EQ(THtClipboard::GetHTML(), DecodeUTF8(THtClipboard::FormatCFHTML("<p>Gr\xC3\xBC\xC3\x9F" "e</p>", "")));
  PutMime("text/html", THtClipboard::FormatCFHTML("<i>x</i>", ""));
  EXPECT_EQ(THtClipboard::GetHTML(), DecodeUTF8(THtClipboard::FormatCFHTML("<i>x</i>", "")));
  // Line breaks: a final CR LF for a text with more than one line only.
  THtClipboard::SetHTML(u"", u"one\r\ntwo", "");
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetHTML(), u"");
  EXPECT_EQ(THtClipboard::GetText(), u"one\r\ntwo\r\n");
  THtClipboard::SetHTML(u"", u"single", "");
  EXPECT_EQ(THtClipboard::GetText(), u"single");
}

TEST(Clipboard, PicturesRoundTrip) {
  THtClipboard::SetHTML(u"<img src=x.png>", u"", "");
  const QImage picture = TestPicture(QImage::Format_ARGB32);
  const std::string png = EncodeQImage(picture, "PNG");
  auto image = THtImage::CreateFromString(THtImageLazarus::ClassRef, png);
  ASSERT_TRUE(image && image->GetLoaded());
  THtClipboard::SetImage(*image);
  EXPECT_TRUE(THtClipboard::HasHTML());  // added, not replaced
  EXPECT_TRUE(THtClipboard::HasImage());
  std::string bytes;
  THtClipboard::GetImageBytes(bytes);
  EXPECT_EQ(bytes, png);
  THtClipboard::GetBitmapBytes(bytes);
  ASSERT_TRUE(bytes.starts_with("BM"));
  ExpectSamePixels(DecodeBytes(bytes), picture);

  // An 8-bit palette bitmap with padded rows: PNG for others, the BMP file
  // unchanged for bitmap readers.
  THtClipboard::SetHTML(u"", u"x", "");
  const QImage indexed = TestPicture(QImage::Format_Indexed8);
  const std::string bmp = EncodeQImage(indexed, "BMP");
  auto bitmap = THtImage::CreateFromString(THtImageLazarus::ClassRef, bmp);
  ASSERT_TRUE(bitmap && bitmap->GetLoaded());
  ASSERT_EQ(bitmap->ImageType, THtImageType::itBMP);
  THtClipboard::SetImage(*bitmap);
  THtClipboard::GetImageBytes(bytes);
  ASSERT_TRUE(bytes.starts_with("\x89PNG"));
  ExpectSamePixels(DecodeBytes(bytes), indexed.convertToFormat(QImage::Format_ARGB32));
  THtClipboard::GetBitmapBytes(bytes);
  EXPECT_EQ(bytes, bmp);

  // Rich text with a picture is not a picture.
  THtClipboard::SetRTF("{\\rtf1 caf\xC3\xA9}");
  EXPECT_FALSE(THtClipboard::HasImage());
  EXPECT_TRUE(THtClipboard::HasRTF());
  EXPECT_EQ(THtClipboard::GetRTF(), u"{\\rtf1 caf\u00e9}");
  EXPECT_FALSE(THtClipboard::HasMetafile());
}

TEST(Clipboard, OtherTypesAndMathML) {
  THtClipboard::SetHTML(u"", u"x", "");
  const std::string ico = EncodeQImage(TestPicture(QImage::Format_ARGB32), "ICO");
  auto icon = THtImage::CreateFromString(THtImageLazarus::ClassRef, ico);
  if (icon && icon->GetLoaded()) {
    THtClipboard::SetImage(*icon);
    EXPECT_FALSE(THtClipboard::HasImage());
  }
  EXPECT_FALSE(THtClipboard::HasMathML());
  THtClipboard::SetMathML(u"<math><mi>\u03b1</mi></math>");
  EXPECT_TRUE(THtClipboard::HasMathML());
  EXPECT_EQ(THtClipboard::GetMathML(), u"<math><mi>\u03b1</mi></math>");
  EXPECT_EQ(THtClipboard::GetText(), u"x");
  std::string bytes = "stale";
  THtClipboard::GetImageBytes(bytes);
  EXPECT_EQ(bytes, "");
  THtClipboard::GetMetafile(bytes);
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace ht
