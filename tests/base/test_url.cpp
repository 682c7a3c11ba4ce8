#include <gtest/gtest.h>

#include "base/htutils_url.h"

using namespace ht;

TEST(UrlTests, CombineURL) {
  struct Case { const char* base; const char* url; const char* expected; };
  const Case cases[] = {
      {"http://host/a/b.htm", "x.png", "http://host/a/x.png"},
      {"http://host/a/b.htm", "/x.png", "http://host/x.png"},
      {"http://host/a/b.htm", "//cdn/x.png", "http://cdn/x.png"},
      // A scheme-relative reference keeps a secure page secure.
      {"https://host/a/b.htm", "//cdn/x.png", "https://cdn/x.png"},
      {"a/b.htm", "//cdn/x.png", "http://cdn/x.png"},
      {"C:\\doc\\b.htm", "//cdn/x.png", "http://cdn/x.png"},  // a drive is no scheme
      {"http://host/a/b.htm", "//httpbin.org/x", "http://httpbin.org/x"},
      {"http://host/a/b.htm", "//https://cdn/x", "https://cdn/x"},
      {"https://host", "/x.png", "https://host/x.png"},
      {"https://host", "x.png", "https://host/x.png"},  // a base without a path
      {"http://host?u=/q", "x.png", "http://host/x.png"},
      {"http://host/a/b.htm?u=/q/r", "x.png", "http://host/a/x.png"},
      {"http://host?u=/q", "/x.png", "http://host/x.png"},
      {"file:///doc/a/b.htm", "/x.png", "file:///x.png"},
      {"C:\\doc\\", "x.png", "C:\\doc\\x.png"},  // no '/' in the base: joined as they stand
      {"", "x.png", "x.png"},
      {"/a/b.htm", "/x.png", "/x.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(CombineURL(c.base, c.url), c.expected) << c.base << " + " << c.url;
}

TEST(UrlTests, HtDecodeUrl) {
  struct Case { std::string s; const char16_t* expected; };
  const Case cases[] = {
      {"a+b%20c%%d", u"a b c%d"},
      {"%C3%A9", u"\u00E9"},
      {"%c3%a9", u"\u00E9"},
      {"%E2%82%AC", u"\u20AC"},
      {std::string("ab\0cd", 5), u"ab"},   // stops at the first NUL
      {"50%", u"50\uFFFD"},                 // '%' at the end
      {"%zz", u"\uFFFDz"},                  // consumes '%' and one character
      {"%4g!", u"\uFFFD!"},                 // first digit hexadecimal: three consumed
      {"%4", u"\uFFFD"},                    // never reads past the end
      {"%C3", u"\uFFFD"},                   // an incomplete UTF-8 sequence
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(HtDecodeUrl(c.s), c.expected) << c.s;
}

// An address that names a file keeps its '+'; the escapes decode as in a URL.
TEST(UrlTests, HtDecodeUrlAddress) {
  struct Case { std::string s; const char16_t* expected; };
  const Case cases[] = {
      {"c%2B%2B%20logo%2Bred.png", u"c++ logo+red.png"},
      {"c++ logo+red.png", u"c++ logo+red.png"},
      {"caf%C3%A9%20100%25.png", u"caf\u00E9 100%.png"},
      {"50%", u"50\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtDecodeUrlAddress(c.s), c.expected) << c.s;
}

TEST(UrlTests, HtEncodeUrl) {
  struct Case { const char16_t* s; const char16_t* expected; };
  const Case cases[] = {
      {u"a b", u"a+b"},
      {u"\u00E9", u"%c3%a9"},
      {u"&", u"%26"},
      {u"\u20AC", u"%e2%82%ac"},
      {u"Az09!()*-.\\_~", u"Az09!()*-.\\_~"},
      {u"/?=%+", u"%2f%3f%3d%25%2b"},
      {u"\U0001F600", u"%f0%9f%98%80"},   // a surrogate pair is one code point
      {u"\xD83Dx", u"%ef%bf%bdx"},         // a lone high surrogate
      {u"x\xDE00", u"x%ef%bf%bd"},         // a lone low surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(HtEncodeUrl(c.s), c.expected);
  // Encoding and decoding round-trip.
  const WString text = u"caf\u00E9 & \u20AC \U0001F600 100%";
  std::string encoded;
  for (WChar ch : HtEncodeUrl(text)) encoded += char(ch);
  EXPECT_EQ(HtDecodeUrl(encoded), text);
}
