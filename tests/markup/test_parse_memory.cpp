// The heap a large SetInnerHTML takes beyond the tree it builds: the markup
// is read where the caller keeps it, so the parse holds no second copy of
// it (a paste of megabytes parses its blocks this way). Counted through the
// sanitizer allocator's hooks (the test does nothing in a build without
// it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "tests/markup/html_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define HT_PARSE_BYTES_COUNTED 1
// The sanitizer allocator's interface (its header is not installed).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, size_t),
                                              void (*Free)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* P);
}
#endif

namespace ht::test {
namespace {

#ifdef HT_PARSE_BYTES_COUNTED
// Live and peak bytes while counting is on.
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

TEST(ParseMemory, SetInnerHTMLHoldsNoCopyOfTheMarkup) {
#ifndef HT_PARSE_BYTES_COUNTED
  GTEST_SKIP() << "counted through the sanitizer allocator";
#else
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  ASSERT_TRUE(hooked);
  // Paragraphs with a bold run and a link now and then, and one long text
  // (the case where the tree itself is hardly more than the text).
  std::string source;
  for (int i = 0; i < 4000; ++i) {
    source += "<p>alpha beta <b>gamma</b> delta";
    if (i % 10 == 3) source += " <a href=\"https://example.com/p" + std::to_string(i) + "\">epsilon</a>";
    source += " zeta eta theta</p>\n";
  }
  source += "<pre>" + std::string(400000, 'x') + "</pre>";
  const WString html = W(source);
  const int64_t markupBytes = int64_t(html.size() * sizeof(WChar));
  for (int round = 0; round < 2; ++round) {  // the first fills caches of the process
    auto root = Build("<div></div>");
    THtmlNode* div = Html(root->GetChild(0));
    gLive = 0, gPeak = 0;
    gCounting = true;
    div->SetInnerHTML(html);
    gCounting = false;
    ASSERT_EQ(div->GetCount(), 8001);
    if (round == 0) continue;
    // Beyond the tree (what is still live after the call), the parse's own
    // buffers: far less than one more copy of the markup.
    const int64_t kept = gLive.load(), peak = gPeak.load();
    EXPECT_LT(double(peak - kept), 0.1 * double(markupBytes))
        << "peak " << peak << ", kept " << kept << " for " << markupBytes << " bytes of markup";
  }
#endif
}

}  // namespace
}  // namespace ht::test
