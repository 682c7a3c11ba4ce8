// The heap a large SetInnerHTML takes beyond the tree it builds: the markup
// is read where the caller keeps it, so the parse holds no second copy of
// it (a paste of megabytes parses its blocks this way). Counted through the
// sanitizer allocator's hooks (the test does nothing in a build without
// it).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/markup/html_test_util.h"
#include "tests/heap_peak.h"

namespace ht::test {
namespace {

TEST(ParseMemory, SetInnerHTMLHoldsNoCopyOfTheMarkup) {
  if (!test::THeapPeak::kCounted) GTEST_SKIP() << "counted through the sanitizer allocator";
  ASSERT_TRUE(test::THeapPeak::Available());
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
    test::THeapPeak::Start();
    div->SetInnerHTML(html);
    test::THeapPeak::Stop();
    ASSERT_EQ(div->GetCount(), 8001);
    if (round == 0) continue;
    // Beyond the tree (what is still live after the call), the parse's own
    // buffers: far less than one more copy of the markup.
    const int64_t kept = test::THeapPeak::Live(), peak = test::THeapPeak::Peak();
    EXPECT_LT(double(peak - kept), 0.1 * double(markupBytes))
        << "peak " << peak << ", kept " << kept << " for " << markupBytes << " bytes of markup";
  }
}

}  // namespace
}  // namespace ht::test
