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

// Large trees that go one after another while nothing else lives, then
// small ones built after them, beside a large one and after it: when every block is free
// the chunks go back to be carved again, and when some are held only the
// chunks whose blocks all came back; either way no chunk is carved for two
// trees at once (a held tree would change) and every block comes back.
TEST(Pool, ChunksComeBackInTurnAfterLargeAndSmallTrees) {
  const int64_t before = THtPool::LiveBlocks();
  std::string large;
  for (int i = 0; i < 12; ++i) large += Document(16);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 3; ++i) Build(large).reset();
    auto small = Build(Document(round));
    const std::string smallHtml = Inner(small.get());
    {
      auto beside = Build(large);
      EXPECT_EQ(Inner(small.get()), smallHtml);
    }
    auto after = Build(Document(round + 40));
    const std::string afterHtml = Inner(after.get());
    Build(Document(round + 7)).reset();
    EXPECT_EQ(Inner(small.get()), smallHtml);
    EXPECT_EQ(Inner(after.get()), afterHtml);
    small.reset();
    after.reset();
    EXPECT_EQ(THtPool::LiveBlocks(), before);
  }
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

// What left a tree before its root went (moved to another tree, taken
// out and held, its old place replaced) must stay whole and usable, and
// everything must come back in the end. Under the sanitizer a freed node
// of the old tree is poisoned and the nodes that left are not.
TEST(Pool, NodesThatLeftATreeOutliveItsRoot) {
  struct TCase {
    const char* name;
    // Takes a node out of Root's tree in its own way; returns the node,
    // now held by Holder (another tree) or by Detached.
    THtNode* (*leave)(THtNode* Root, THtNode* Holder, std::unique_ptr<THtNode>& Detached);
  };
  const TCase cases[] = {
      {"moved to another tree",
       [](THtNode* root, THtNode* holder, std::unique_ptr<THtNode>&) {
         THtNode* div = root->FindElement(u"div");
         holder->AppendChild(div);
         return div;
       }},
      {"taken out and held",
       [](THtNode* root, THtNode*, std::unique_ptr<THtNode>& detached) {
         THtNode* div = root->FindElement(u"div");
         detached = div->GetParent()->Nodes->Extract(div);
         detached->SetParent(nullptr);  // a root of its own now
         return detached.get();
       }},
      {"its old place replaced by new markup",
       [](THtNode* root, THtNode* holder, std::unique_ptr<THtNode>&) {
         THtNode* div = root->FindElement(u"div");
         THtNode* p = div->FindElement(u"p");
         Html(p)->SetOuterHTML(u"<section><em>new</em></section>");
         holder->AppendChild(div);
         return div;
       }},
  };
  const std::string source =
      "<html><body><div id=d class=\"a b\"><p title=\"long enough to sit in a block of its own\">text "
      "<b>bold</b></p><ul><li>1<li>2</ul></div><p>after</p></body></html>";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = THtPool::LiveBlocks();
    auto holder = Build(std::string("<main></main>"));
    THtNode* main = holder->FindElement(u"main");
    auto root = Build(source);
    std::unique_ptr<THtNode> detached;
    THtNode* left = c.leave(root.get(), main, detached);
    const std::string leftHtml = Outer(left);
    THtNode* stayed = root->FindElement(u"p");
    ASSERT_NE(stayed, nullptr);
    root.reset();
#ifdef HT_POOL_ASAN
    EXPECT_TRUE(THtPool::IsPoisoned(stayed));
    EXPECT_FALSE(THtPool::IsPoisoned(left));
    EXPECT_FALSE(THtPool::IsPoisoned(left->FindElement(u"li")));
#endif
    (void)stayed;
    // Trees built now take the freed room; the node that left keeps its own.
    for (int i = 0; i < 20; ++i) Build(source).reset();
    EXPECT_EQ(Outer(left), leftHtml);
    left->SetAttribute(u"data-x", u"a value long enough to need a block");
    Html(left)->AppendHTML(u"<span>more</span>");
    EXPECT_NE(Outer(left).find("<span>more</span>"), std::string::npos);
    detached.reset();
    holder.reset();
    EXPECT_EQ(THtPool::LiveBlocks(), before);
  }
}

// A tree deeper than the destructors' recursion is freed by a loop, and all
// of its blocks come back.
TEST(Pool, DeepTreeFreedByItsRootComesBack) {
  const int64_t before = THtPool::LiveBlocks();
  std::set<void*> roots;
  for (int cycle = 0; cycle < 20; ++cycle) {
    auto root = NewRoot();
    THtNode* n = root.get();
    for (int depth = 0; depth < 1000; ++depth) {
      n = n->AddChild(&THtmlNode::ClassInfo());
      n->SetTag(u"div");
      n->SetAttributeValue(u"title", u"a value long enough to need a block of its own");
    }
    roots.insert(n);
    root.reset();
    EXPECT_EQ(THtPool::LiveBlocks(), before);
  }
#ifndef HT_POOL_ASAN
  // The deepest node of a cycle lies where an earlier cycle's lay (the
  // sanitizer's build lets freed blocks wait).
  EXPECT_LT(roots.size(), size_t(20));
#endif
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
