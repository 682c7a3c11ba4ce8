// The small-block pool behind nodes and their lists: its blocks are handed
// back when trees go (none leaked), never handed out while still in use, and
// under AddressSanitizer a freed block is poisoned so that a pointer kept to
// it is reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/htutils_pool.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "tests/markup/html_test_util.h"

namespace ht {
namespace {

using namespace test;

// Documents of many shapes, so that nodes, child lists, attribute lists and
// their arrays of many sizes go through the pool.
std::string Document(int i) {
  std::string s = "<!DOCTYPE html><html><head><title>T" + std::to_string(i) + "</title>";
  s += "<style>p { color: red }</style><script>var a = 1 < 2;</script></head><body>";
  for (int j = 0; j < i % 17 + 1; ++j) {
    s += "<div class=\"c" + std::to_string(j) + "\" id=\"d" + std::to_string(i) + "-" + std::to_string(j) +
         "\" data-long-attribute-name=\"a value long enough to leave the short-string buffer\">";
    s += "<p>Text &amp; more text, long enough to be stored apart from the node " + std::to_string(j);
    s += "<b>bold <i>misnested</b> italic</i><br><img src=a.png alt=x width=1 height=2 title=t>";
    s += "<table><tr><td>1<td>2</table><ul>";
    for (int k = 0; k < (i + j) % 40; ++k) s += "<li>" + std::to_string(k);
    s += "</ul><!-- a comment --></div>";
  }
  return s + "</body></html>";
}

TEST(Pool, ManyDocumentsGiveEveryBlockBackAndLeaveLiveTreesAlone) {
  const int64_t before = THtPool::LiveBlocks();
  // A tree that stays while hundreds of others are built and freed: had any
  // of its blocks been handed out again, its serialisation would change (or
  // the sanitizer would stop at the write into a poisoned block).
  auto kept = Build(Document(23));
  const std::string keptHtml = Inner(kept.get());
  const int64_t withKept = THtPool::LiveBlocks();
  EXPECT_GT(withKept, before);

  for (int i = 0; i < 300; ++i) {
    auto root = Build(Document(i));
    ASSERT_GT(THtPool::LiveBlocks(), withKept);
    if (i % 50 == 0) {
      // Moving a subtree from one tree to another and freeing its old tree.
      THtNode* body = root->FindElement(u"body");
      ASSERT_NE(body, nullptr);
      THtNode* div = body->FirstElementChild();
      ASSERT_NE(div, nullptr);
      kept->FindElement(u"body")->AppendChild(div);
      root.reset();
      kept->FindElement(u"body")->RemoveChild(div);
    }
  }
  EXPECT_EQ(THtPool::LiveBlocks(), withKept);
  EXPECT_EQ(Inner(kept.get()), keptHtml);
  kept.reset();
  EXPECT_EQ(THtPool::LiveBlocks(), before);
}

TEST(Pool, BlocksAreAlignedDistinctAndCountedPerSize) {
  const int64_t before = THtPool::LiveBlocks();
  std::vector<std::pair<void*, size_t>> blocks;
  std::set<uintptr_t> seen;
  for (size_t size : {1u, 8u, 16u, 17u, 48u, 100u, 256u, 511u, 512u, 513u, 4000u}) {
    for (int i = 0; i < 50; ++i) {
      void* b = THtPool::Allocate(size);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
      EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(b)).second);
      std::memset(b, 0xAB, size);  // the whole block is usable
      blocks.push_back({b, size});
    }
  }
  // Blocks above the pool's largest size are not pool blocks.
  EXPECT_EQ(THtPool::LiveBlocks() - before, int64_t(blocks.size()) - 2 * 50);
  for (auto [b, size] : blocks) THtPool::Free(b, size);
  EXPECT_EQ(THtPool::LiveBlocks(), before);
  THtPool::Free(nullptr, 16);  // nothing
}

TEST(Pool, BlocksFreedOnAnotherThreadAreReused) {
  const int64_t before = THtPool::LiveBlocks();
  std::vector<void*> blocks;
  std::thread maker([&] {
    for (int i = 0; i < 1000; ++i) blocks.push_back(THtPool::Allocate(64));
  });
  maker.join();
  for (void* b : blocks) THtPool::Free(b, 64);
  // This thread gave back blocks it did not take.
  EXPECT_EQ(THtPool::LiveBlocks(), before - 1000);
  std::set<void*> freed(blocks.begin(), blocks.end());
  int reused = 0;
  std::vector<void*> again;
  for (int i = 0; i < 2000; ++i) {
    again.push_back(THtPool::Allocate(64));
    reused += freed.count(again.back()) ? 1 : 0;
  }
  EXPECT_GT(reused, 0);
  for (void* b : again) THtPool::Free(b, 64);
}

#ifdef HT_POOL_ASAN
TEST(Pool, FreedBlocksArePoisonedAndWaitBeforeReuse) {
  void* b = THtPool::Allocate(48);
  EXPECT_FALSE(THtPool::IsPoisoned(b));
  THtPool::Free(b, 48);
  EXPECT_TRUE(THtPool::IsPoisoned(b));
  // A freed block is not handed out again at once, so a pointer still kept
  // to it keeps being reported.
  std::vector<void*> blocks;
  for (int i = 0; i < 100; ++i) {
    blocks.push_back(THtPool::Allocate(48));
    EXPECT_NE(blocks.back(), b);
  }
  for (void* p : blocks) THtPool::Free(p, 48);

  // The same for a node freed with its tree.
  auto root = Build(std::string("<p>a<b>b</b></p>"));
  THtNode* bold = root->FindElement(u"b");
  ASSERT_NE(bold, nullptr);
  EXPECT_FALSE(THtPool::IsPoisoned(bold));
  root.reset();
  EXPECT_TRUE(THtPool::IsPoisoned(bold));
}

TEST(PoolDeathTest, UseOfAFreedNodeIsReported) {
  EXPECT_DEATH(
      {
        auto root = Build(std::string("<p>a</p>"));
        THtNode* p = root->FindElement(u"p");
        root.reset();
        volatile uint32_t hash = p->TagHash;
        (void)hash;
      },
      "use-after-poison");
}
#endif

}  // namespace
}  // namespace ht
