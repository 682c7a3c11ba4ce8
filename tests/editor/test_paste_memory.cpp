// The memory a large paste takes: the most heap in use at once while the
// editor cleans the clipboard's HTML, inserts it and lays it out, above
// what was in use before. The fragment is parsed once and its tree and
// text are let go before the document's nodes are laid out, so the peak is
// what the document keeps after the paste, not that plus copies of the
// fragment; and it grows in proportion to the fragment. Counted through
// the sanitizer allocator's hooks (the test does nothing in a build
// without it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "markup/htmlpars_node.h"
#include "paste_test_util.h"
#include "tests/heap_peak.h"

namespace ht::edittest {
namespace {

// N paragraphs of words, every fourth with a bold run, every tenth with a
// link, as text copied from a long page.
std::string PastedParagraphs(int N) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
  std::string s;
  uint32_t r = 7;
  for (int i = 0; i < N; ++i) {
    s += "<p>";
    const int words = 14 + i % 17;
    for (int w = 0; w < words; ++w) {
      r = r * 1103515245u + 12345u;
      if (w) s += ' ';
      if (i % 4 == 1 && w == 3) s += "<b>";
      if (i % 10 == 3 && w == 5) s += "<a href=\"https://example.com/p" + std::to_string(i) + "\">";
      s += kWords[(r >> 16) % 8];
      if (i % 10 == 3 && w == 6) s += "</a>";
      if (i % 4 == 1 && w == 5) s += "</b>";
    }
    s += "</p>\n";
  }
  return s;
}

class PasteMemory : public PasteTest {
 protected:
  // The peak above the heap before a paste of Html into a paragraph, and
  // what of it the document still holds after the paste (Kept).
  int64_t PastePeak(const std::string& Html, int64_t* Kept = nullptr) {
    Start("<p>x|</p>");
    Host.Html = Utf8ToWide("Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000000\r\nEndFragment:000000\r\n"
                           "<!--StartFragment-->" + Html + "<!--EndFragment-->");
    test::THeapPeak::Start();
    Editor.Paste();
    test::THeapPeak::Stop();
    if (Kept) *Kept = test::THeapPeak::Live();
    Host.Html.clear();
    return test::THeapPeak::Peak();
  }
};

TEST_F(PasteMemory, PeakIsWhatTheDocumentKeepsAndGrowsInProportion) {
  if (!test::THeapPeak::kCounted) GTEST_SKIP() << "counted through the sanitizer allocator";
  ASSERT_TRUE(test::THeapPeak::Available());
  // Caches that the first paste fills (fonts, style tables) are not counted.
  PastePeak(PastedParagraphs(20));
  const std::string small = PastedParagraphs(1000), large = PastedParagraphs(4000);
  int64_t largeKept = 0;
  const int64_t smallPeak = PastePeak(small);
  ASSERT_NE(Body().find("alpha"), std::string::npos);
  const int64_t largePeak = PastePeak(large, &largeKept);
  ASSERT_NE(Body().find("alpha"), std::string::npos);
  // Beyond what the document keeps, less than half a byte per pasted byte
  // (the fragment's text alone is two bytes per byte, its tree more).
  EXPECT_LT(double(largePeak - largeKept), 0.5 * double(large.size()))
      << "peak " << largePeak << ", kept " << largeKept << " for " << large.size() << " bytes of HTML";
  // What a pasted paragraph costs (with its share of the bold runs and
  // links): its nodes come from the pool and keep no text node for the line
  // end between paragraphs (about 4,960 bytes while they did), alike
  // paragraphs keep one style object, its text nodes no box fields and its
  // runs 8 bytes a word (3,470 while each paragraph had its own style object
  // and its text nodes carried those fields and 12-byte runs), flows
  // keep what they read from a style with the style object (2,470),
  // nodes keep their floats and inline sheet in the rare record and their
  // classes behind one pointer (2,350), and bold runs and links of alike
  // paragraphs share one style object too and text nodes keep no copy of
  // their look and selection (about 2,030 bytes now).
  EXPECT_LT(double(largePeak) / 4000, 2200.0) << "peak " << largePeak << " for 4000 paragraphs";
  // Four times the paragraphs, at most about four times the bytes.
  EXPECT_LT(double(largePeak), 4.4 * double(smallPeak)) << "peaks " << smallPeak << " and " << largePeak;
}

}  // namespace
}  // namespace ht::edittest
