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
#include <atomic>
#include <cstdint>
#include <string>

#include "markup/htmlpars_node.h"
#include "paste_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define HT_PASTE_MEMORY_COUNTED 1
// The sanitizer allocator's interface (its header is not installed).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, size_t),
                                              void (*Free)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* P);
}
#endif

namespace ht::edittest {
namespace {

#ifdef HT_PASTE_MEMORY_COUNTED
// Live and peak bytes while counting is on (the hooks see every block the
// sanitizer allocator hands out or takes back, on any thread).
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLive{0}, gPeak{0};

void OnMalloc(const volatile void*, size_t Size) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  const int64_t live = gLive.fetch_add(int64_t(Size), std::memory_order_relaxed) + int64_t(Size);
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}
void OnFree(const volatile void* P) {
  if (!gCounting.load(std::memory_order_relaxed) || !P) return;
  gLive.fetch_sub(int64_t(__sanitizer_get_allocated_size(P)), std::memory_order_relaxed);
}
#endif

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
#ifdef HT_PASTE_MEMORY_COUNTED
    Start("<p>x|</p>");
    Host.Html = Utf8ToWide("Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000000\r\nEndFragment:000000\r\n"
                           "<!--StartFragment-->" + Html + "<!--EndFragment-->");
    gLive = 0, gPeak = 0;
    gCounting = true;
    Editor.Paste();
    gCounting = false;
    if (Kept) *Kept = gLive.load();
    Host.Html.clear();
    return gPeak.load();
#else
    (void)Html, (void)Kept;
    return 0;
#endif
  }
};

TEST_F(PasteMemory, PeakIsWhatTheDocumentKeepsAndGrowsInProportion) {
#ifndef HT_PASTE_MEMORY_COUNTED
  GTEST_SKIP() << "counted through the sanitizer allocator";
#else
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  ASSERT_TRUE(hooked);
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
  // and its text nodes carried those fields and 12-byte runs).
  EXPECT_LT(double(largePeak) / 4000, 2800.0) << "peak " << largePeak << " for 4000 paragraphs";
  // Four times the paragraphs, at most about four times the bytes.
  EXPECT_LT(double(largePeak), 4.4 * double(smallPeak)) << "peaks " << smallPeak << " and " << largePeak;
#endif
}

}  // namespace
}  // namespace ht::edittest
