// The HTTP client against local servers on 127.0.0.1 (tests/data/inet):
// text and bytes, charsets, keep-alive, redirects and their security rules,
// certificates, authentication and the size limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/htinet.h"
#include "tests/platform/inet_servers.h"

namespace ht {
namespace {

using testing_inet::TLocalServers;

class InetClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    servers_ = testing_inet::StartLocalServers();
  }
  static void TearDownTestSuite() { servers_.reset(); }
  void SetUp() override {
    if (!servers_->Available()) GTEST_SKIP() << "local test servers unavailable: " << servers_->Why;
    client.CACertificateFile = servers_->CA();
  }
  const TLocalServers& S() const { return *servers_; }

  THtInetClient client;
  static std::unique_ptr<TLocalServers> servers_;
};
std::unique_ptr<TLocalServers> InetClient::servers_;

// Runs Body and returns the message of the EHtInetException it raises
// ("" when it raises none).
template <class F>
std::string InetError(F&& Body) {
  try {
    Body();
  } catch (const EHtInetException& e) {
    return e.what();
  }
  return {};
}

TEST(InetCharset, ExtractCharset) {
  struct {
    const char* type;
    const char* charset;
  } cases[] = {
      {"text/html", ""},
      {"text/html; charset=UTF-8", "utf-8"},
      {"text/html; Charset=Windows-1251 ; foo=bar", "windows-1251"},
      {"text/plain; charset=\"koi8-r\"", "koi8-r"},
      {"text/plain;charset=  iso-8859-1\t", "iso-8859-1"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractCharset(c.type), c.charset) << c.type;
}

TEST(InetCharset, DecodesByName) {
  EXPECT_EQ(DecodeCharsetBytes("caf\xC3\xA9", "utf-8"), u"caf\u00e9");
  EXPECT_EQ(DecodeCharsetBytes("caf\xC3\xA9", ""), u"caf\u00e9");
  EXPECT_EQ(DecodeCharsetBytes("caf\xE9", "iso-8859-1"), u"caf\u00e9");
  EXPECT_EQ(DecodeCharsetBytes("\xF0\xD2\xC9", "windows-1251"), u"\u0440\u0422\u0419");
  // A byte-order mark wins over the declared name.
  EXPECT_EQ(DecodeCharsetBytes("\xEF\xBB\xBFok", "iso-8859-1"), u"ok");
  // An unknown name decodes as UTF-8 rather than failing.
  EXPECT_EQ(DecodeCharsetBytes("ok", "no-such-charset"), u"ok");
}

TEST_F(InetClient, TextBytesAndCharsets) {
  EXPECT_EQ(client.GetText(S().Http("/text")), u"Gr\u00fc\u00dfe");
  EXPECT_EQ(client.StatusCode, 200);
  EXPECT_EQ(client.ResponseContentType, "text/html; charset=UTF-8");
  EXPECT_EQ(client.Host, "127.0.0.1");
  EXPECT_EQ(client.Path, "/text");
  // A charset at the end of a Content-Type of over 130 characters.
  EXPECT_EQ(client.GetText(S().Http("/latin1long")), u"caf\u00e9");
  EXPECT_GT(client.ResponseContentType.size(), 130u);
  EXPECT_EQ(client.GetText(S().Http("/koi8")), u"\u043f\u0440\u0438\u0432\u0435\u0442");
  const std::string png = client.GetBytes(S().Http("/pic.png"));
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The same over https with the test authority.
  EXPECT_EQ(client.GetText(S().Https("/text")), u"Gr\u00fc\u00dfe");
  // A 404 page is text for GetText but never picture bytes.
  EXPECT_EQ(client.GetText(S().Http("/missing.png")), u"<h1>not found</h1>");
  EXPECT_EQ(client.StatusCode, 404);
  EXPECT_EQ(InetError([&] { client.GetBytes(S().Http("/missing.png")); }),
            "HTTP status 404: " + S().Http("/missing.png"));
  // A URL over 4096 characters gives no bytes and sends nothing.
  client.LastURL.clear();
  EXPECT_EQ(client.GetBytes(S().Http("/" + std::string(4100, 'a'))), "");
  EXPECT_EQ(client.LastURL, "");
}

TEST_F(InetClient, KeepAliveReusesTheConnection) {
  const std::u16string first = client.GetText(S().Http("/peer"));
  EXPECT_EQ(client.GetText(S().Http("/peer")), first);
  EXPECT_TRUE(client.ReusedConnection);
  // Another path on the same host keeps the connection too.
  client.GetText(S().Http("/text"));
  EXPECT_TRUE(client.ReusedConnection);
  EXPECT_EQ(client.GetText(S().Http("/peer")), first);
  // Another client has its own connection.
  THtInetClient other;
  EXPECT_NE(other.GetText(S().Http("/peer")), first);
  EXPECT_FALSE(other.ReusedConnection);
}

TEST_F(InetClient, RedirectsAndTheirRules) {
  EXPECT_EQ(client.GetText(S().Http("/redirect/3")), u"end of chain");
  EXPECT_EQ(client.EffectiveURL, S().Http("/redirect/0"));
  EXPECT_EQ(InetError([&] { client.GetText(S().Http("/loop")); }), "Too many redirects: " + S().Http("/loop"));
  // Upgrading to https is followed; https never falls back to http.
  EXPECT_EQ(client.GetText(S().Http("/tohttps")), u"Gr\u00fc\u00dfe");
  EXPECT_EQ(InetError([&] { client.GetText(S().Https("/tohttp")); }),
            "Redirect from https to http refused: " + S().Http("/text"));
  EXPECT_EQ(client.ResponseBody(), "");
  EXPECT_NE(InetError([&] { client.GetText(S().Http("/toftp")); }).find("refused"), std::string::npos);
  // 303 after a POST continues as GET.
  const std::string body = "a=1";
  client.SendRequest(S().Http("/post"), "POST", &body);
  EXPECT_EQ(client.ReadText(), u"POST a=1");
  client.SendRequest(S().Http("/post303"), "POST", &body);
  EXPECT_EQ(client.ReadText(), u"GET");
}

TEST_F(InetClient, Certificates) {
  // A certificate the client does not trust: refused, no plain retry.
  const std::string bad = S().BadHttps("/text");
  const std::string error = InetError([&] { client.GetText(bad); });
  EXPECT_NE(error.find(bad), std::string::npos) << error;
  EXPECT_EQ(client.ResponseBody(), "");
  EXPECT_EQ(client.StatusCode, 0);
  // Without the test authority even the good server is not trusted.
  THtInetClient plain;
  EXPECT_NE(InetError([&] { plain.GetText(S().Https("/text")); }), "");
  // A server that demands a client certificate: none is picked on its own.
  EXPECT_EQ(InetError([&] { client.GetText(S().ClientHttps("/text")); }), "No SSL certificates found");
  THtInetClient withCert;
  withCert.CACertificateFile = S().CA();
  withCert.ClientCertificateFile = S().Dir + "/client.pem";
  EXPECT_EQ(withCert.GetText(S().ClientHttps("/text")), u"Gr\u00fc\u00dfe");
}

TEST_F(InetClient, Authentication) {
  EXPECT_EQ(InetError([&] { client.GetText(S().Http("/auth")); }), "401: need credentials");
  EXPECT_EQ(client.StatusCode, 401);
  // A user name without a password sends nothing.
  client.UserName = "user";
  EXPECT_EQ(client.GetText(S().Http("/echoauth")), u"none");
  client.Password = "secret";
  EXPECT_EQ(client.GetText(S().Http("/auth")), u"welcome");
  // Credentials follow a redirect on the same host but never to another.
  EXPECT_EQ(client.GetText(S().Http("/samehost")), u"Basic dXNlcjpzZWNyZXQ=");
  EXPECT_EQ(client.GetText(S().Http("/otherhost")), u"none");
  client.Referer = "http://example.invalid/";
  EXPECT_EQ(client.GetText(S().Http("/echoheaders")), u"UA=Mozilla/5.0;Referer=http://example.invalid/");
}

TEST_F(InetClient, BodyOverTheLimitIsRefused) {
  client.MaxBodySize = 1 << 20;
  for (const char* path : {"/big", "/bigchunked"}) {
    const std::string url = S().Http(path);
    EXPECT_EQ(InetError([&] { client.GetBytes(url); }), "Response larger than 1048576 bytes: " + url);
    EXPECT_EQ(client.ResponseBody(), "");
  }
  // The client stays usable.
  EXPECT_EQ(client.GetText(S().Http("/text")), u"Gr\u00fc\u00dfe");
  EXPECT_EQ(InetError([&] { client.GetText("ftp://127.0.0.1/x"); }), "Not an http or https URL: ftp://127.0.0.1/x");
}

}  // namespace
}  // namespace ht
