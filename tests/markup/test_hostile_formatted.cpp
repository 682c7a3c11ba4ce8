// The indenting writer on deep trees and on its own output: indentation is
// capped, and formatting what it wrote, read back, gives the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/htutils_base.h"
#include "base/htutils_strings.h"
#include "markup/htmlpars_node.h"

using namespace ht;

namespace {

WString Format(WStringView html, int32_t indent = 2) {
  std::unique_ptr<THtNode> holder = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  auto* root = static_cast<THtmlNode*>(holder.get());
  root->ParseHTML(WString(html));
  TFastString out(1 << 16);
  bool block = false;
  root->WriteFormattedHTML(out, 0, block, indent);
  return out.AsText();
}

// F, the formatted page, formats to itself once read back.
void ExpectStable(WStringView html, const std::string& label) {
  const WString f = Format(html);
  EXPECT_EQ(WideToUtf8(Format(f)), WideToUtf8(f)) << label;
}

TEST(FormattedHTML, OwnOutputReadsBackToTheSameText) {
  const char* cases[] = {
      // An inline parent whose block child the writer puts on a new line.
      "<div><nav><ul><li>x</li></ul></nav></div>",
      "<header id=\"top\"><nav class=\"menu\"><ul><li><a href=\"/\">Home</a></li></ul></nav></header>",
      // Blank text before a block element.
      "<body>\n<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n</body>",
      "<div>lead text\n  <p>b</p>tail</div>",
      "<span>inline</span>\n<div>block</div>\n<span>inline2</span>",
      "<!DOCTYPE html>\n<html><head><title>T</title></head><body><h1>x</h1></body></html>",
      // Script and style text, with and without a line break at its end.
      "<head><style>\n  p { color: red }\n</style><script>var a = 1;</script></head>",
      "<div><script>\n  f();\n  </script><style></style><script src=\"x\"></script></div>",
      // noscript content.
      "<body><noscript><p>Enable scripts</p></noscript><p>x</p></body>",
      "<html><head><noscript><link rel=\"x\"></noscript></head><body><noscript>hello <b>x</b>\n</noscript>\n<p>y</p></body></html>",
      // Comments, processing instructions, pre, tables, lists, empty and void elements.
      "<!-- c --><div><!-- inner --><p>x</p></div>",
      "<?xml version=\"1.0\"?><div>x</div>",
      "<pre>  keep\n  this </pre><p>after</p>",
      "  text </pre><p>after</p>",
      "<table><tr><td>1</td><td> 2 </td></tr></table>",
      "<ul><li>a <b>b</b> c</li><li><p>p</p></li></ul><ol><li></li></ol>",
      "<p>a<br>b<br/>c</p><div></div><hr><div class=\"e\"></div>",
  };
  for (const char* html : cases) ExpectStable(Utf8ToWide(html), html);
}

TEST(FormattedHTML, SamplePageReadsBackToTheSameText) {
  std::ifstream f(HT_TEST_DATA_DIR "/../../bench/data/page.html", std::ios::binary);
  ASSERT_TRUE(f) << "bench/data/page.html";
  std::stringstream ss;
  ss << f.rdbuf();
  ExpectStable(Utf8ToWide(ss.str()), "page.html");
}

// Lines of nodes deeper than 64 levels are indented as those of level 64.
TEST(FormattedHTML, IndentationIsCapped) {
  std::u16string html;
  for (int i = 0; i < 200; ++i) html += u"<div>";
  html += u"x";
  const WString f = Format(html);
  size_t widest = 0, lines = 0;
  for (size_t at = 0; (at = f.find(u"\r\n", at)) != WString::npos; at += 2) {
    const size_t start = at + 2;
    const size_t end = f.find_first_not_of(u' ', start);
    widest = std::max(widest, (end == WString::npos ? f.size() : end) - start);
    ++lines;
  }
  EXPECT_EQ(widest, 128u);
  EXPECT_GE(lines, 400u);
  ExpectStable(html, "deep divs");
}

// The product of level and indent size does not wrap around: a level far
// beyond the cap writes the capped indentation, and an indentation no text
// could hold fails with the builder's error before anything is written.
TEST(FormattedHTML, ExtremeLevelsAndIndentSizes) {
  std::unique_ptr<THtNode> holder = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  auto* root = static_cast<THtmlNode*>(holder.get());
  root->ParseHTML(u"<div>x</div>");
  auto* div = static_cast<THtmlNode*>(root->GetChild(0));
  TFastString out;
  bool block = false;
  div->WriteFormattedHTML(out, 1000000, block, 2);
  const WString line = u"\r\n" + WString(128, u' ');
  EXPECT_EQ(out.AsText(), line + u"<div>" + line + u"x" + line + u"</div>");
  TFastString huge;
  block = false;
  EXPECT_THROW(div->WriteFormattedHTML(huge, 3, block, 1000000000), EOutOfMemory);
  EXPECT_EQ(huge.GetLength(), 2);  // the line break only
}

}  // namespace
