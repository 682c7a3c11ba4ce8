// Bounds against hostile and broken input: the converter finishes, keeps
// what it can and never grows without limit.
#include <gtest/gtest.h>

#include "tests/convert/rtf_test_util.h"

namespace ht {
namespace {

using rtftest::Body;
using rtftest::Inner;

TEST(RtfHostile, DeepNestingAndUnbalancedGroups) {
  const std::string deep = "{\\rtf1" + std::string(200000, '{') + "\\b deep" + std::string(200000, '}') + " after\\par}";
  const std::string html = Body(deep);
  EXPECT_NE(html.find("deep"), std::string::npos);
  EXPECT_NE(html.find("after"), std::string::npos);
  // Unterminated groups end with the text; stray closing braces do nothing.
  EXPECT_EQ(Inner("{\\rtf1 {\\b a"), "<p class=\"MsoNormal\" style=\"\"><span style=\"font-weight:bold;\">a</span></p>");
  EXPECT_EQ(Inner("}}}{\\rtf1 a\\par}}}"), "<p class=\"MsoNormal\" style=\"\">a</p>");
}

TEST(RtfHostile, TruncatedDocumentsConvertWhatTheyHave) {
  const std::string full =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\*\\listtable{\\list{\\listlevel"
      "\\levelnfc0}\\listid1}}{\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 item\\par"
      "\\trowd\\cellx1000\\pard\\intbl cell\\cell\\row{\\pict\\pngblip 8950}{\\field{\\*\\fldinst HYPERLINK "
      "\"x\"}{\\fldrslt y}}\\u8364?\\'e9 end\\par}";
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::string html = Body(full.substr(0, n));
    ASSERT_TRUE(html.ends_with("</div>")) << n;
  }
  EXPECT_NE(Body(full.substr(0, full.find("\\trowd"))).find("item"), std::string::npos);
}

TEST(RtfHostile, SizesAreBounded) {
  // A \bin count beyond the text takes what is there.
  EXPECT_NE(Inner("{\\rtf1{\\pict\\pngblip\\bin2147483647 abc}}").find("base64,YWJjfX0=\""), std::string::npos);
  // Absurd table edges, widths, list levels and numbers stay within limits.
  const std::string table = Inner("{\\rtf1\\trowd\\cellx2147483647\\clftsWidth3\\clwWidth2147483647\\cellx-5"
                                  "\\pard\\intbl a\\cell b\\cell\\row}");
  EXPECT_NE(table.find("<table"), std::string::npos);
  std::string cells = "{\\rtf1\\trowd";
  for (int i = 0; i < 2000; ++i) cells += "\\cellx" + std::to_string(15 * (i + 1));
  cells += "\\pard\\intbl x\\cell\\row}";
  const std::string many = Inner(cells);
  size_t tds = 0;
  for (size_t p = 0; (p = many.find("<td", p)) != std::string::npos; ++p) ++tds;
  EXPECT_LE(tds, size_t(TRTFParser::kMaxCells));
  EXPECT_NE(Inner("{\\rtf1\\sl-2147483647\\fi-2147483647\\li2147483647\\fs2147483647 x\\par}").find("x"),
            std::string::npos);
  EXPECT_NE(Inner("{\\rtf1{\\pict\\picscalex2147483647\\picwgoal2147483647\\pichgoal5 ff}}").find("<img"),
            std::string::npos);
}

}  // namespace
}  // namespace ht
