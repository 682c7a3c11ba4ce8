// The viewer and the web: LoadFromURL shows a page served on 127.0.0.1 by
// the local test servers, with its relative picture, and failures keep the
// document.
#include <QImage>

#include <cstdlib>

#include "panel_test_util.h"
#include "tests/platform/inet_servers.h"
#include "viewer/htmlpanel_web.h"

namespace ht::test {
namespace {

using testing_inet::TLocalServers;

class PanelWeb : public PanelFixture {
 protected:
  static void SetUpTestSuite() {
    servers_ = testing_inet::StartLocalServers();
  }
  static void TearDownTestSuite() { servers_.reset(); }
  void SetUp() override {
    if (!servers_->Available()) GTEST_SKIP() << "local test servers unavailable: " << servers_->Why;
    PanelFixture::SetUp();
  }
  static std::unique_ptr<TLocalServers> servers_;
};
std::unique_ptr<TLocalServers> PanelWeb::servers_;

TEST(PanelWebAddresses, ResolveAgainstTheDocument) {
  struct {
    const char* base;
    const char* url;
    const char* address;
  } cases[] = {
      {"http://h:1/docs/page.html", "pic.png", "http://h:1/docs/pic.png"},
      {"http://h:1/docs/page.html", "/img/a.png", "http://h:1/img/a.png"},
      {"/home/u/docs", "https://h/x.png", "https://h/x.png"},
      {"/home/u/docs", "pic.png", ""},
      {"http://h:1/docs/page.html", "file:///etc/passwd", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebAddressOf(c.base, c.url), c.address) << c.base << " " << c.url;
}

TEST_F(PanelWeb, LoadFromURLShowsTheServedPage) {
  const std::string url = servers_->Http("/page.html");
  Panel->LoadFromURL(url);
  Settle();
  EXPECT_EQ(Panel->CurrentFile, url);
  EXPECT_NE(Panel->GetHTML().find(u"Served page \u00e9"), WString::npos);
  // The relative picture came from the same server: red pixels on screen.
  const QImage shot = Panel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int red = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) red += shot.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(red, 100);
  // URL contents relative to the page go to the server too.
  WString text;
  EXPECT_TRUE(Panel->DoGetURL(Panel->Document.get(), "text", text, nullptr));
  EXPECT_EQ(text, u"Gr\u00fc\u00dfe");
  EXPECT_FALSE(Panel->DoGetURL(Panel->Document.get(), "missing.css", text, nullptr));

  // A page that is not there, and web loading switched off, keep the page.
  THtDocument* before = Panel->Document.get();
  EXPECT_THROW(Panel->LoadFromURL(servers_->Http("/nothing.html")), EHtInetException);
  Panel->WebLoading = false;
  EXPECT_THROW(Panel->LoadFromURL(url), EHtInetException);
  EXPECT_EQ(Panel->Document.get(), before);
  std::string bytes;
  EXPECT_FALSE(Panel->LoadImageBytes(before, "pic.png", bytes));
}

}  // namespace
}  // namespace ht::test
