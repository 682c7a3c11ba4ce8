// The tag and attribute names the parser keeps for the process, met by
// several threads at once: each name is kept once, every thread's nodes
// read it right, and the nodes outlive the threads that parsed them. Also
// built with ThreadSanitizer (label "tsan"), which checks that the lookups
// without a lock read only names fully published.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tree.h"

namespace ht {
namespace {

// A page whose elements and attributes are named by the thread's turn
// through a few dozen names, so that threads meet the same new names at
// about the same time.
WString Page(int Thread) {
  std::string s;
  for (int i = 0; i < 40; ++i) {
    const int k = (i * 7 + Thread) % 40;
    s += "<thr:elem" + std::to_string(k) + " data-thr-attr" + std::to_string(k) + "=\"v" + std::to_string(k) +
         "\">t</thr:elem" + std::to_string(k) + ">";
  }
  return Utf8ToWide(s);
}

std::unique_ptr<THtNode> Parse(const WString& Text) {
  auto root = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  static_cast<THtmlNode*>(root.get())->ParseHTML(Text);
  return root;
}

TEST(NameThreads, NamesMetByManyThreadsAreKeptOnce) {
  constexpr int kThreads = 6;
  std::vector<std::unique_ptr<THtNode>> trees(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t, &trees] {
        const WString text = Page(t);
        for (int round = 0; round < 5; ++round) trees[t] = Parse(text);
      });
    for (std::thread& thread : threads) thread.join();
  }
  // Every thread's element k is named alike, by one string.
  const THtNode* names[40] = {};
  const WChar* attrNames[40] = {};
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(trees[t]->GetCount(), 40);
    for (int i = 0; i < 40; ++i) {
      const int k = (i * 7 + t) % 40;
      const THtNode* e = trees[t]->GetChild(i);
      ASSERT_EQ(WideToUtf8(e->Tag), "thr:elem" + std::to_string(k));
      ASSERT_EQ(e->Attributes->Count(), 1);
      const THtAttrName& name = e->Attributes->GetName(0);
      EXPECT_EQ(WideToUtf8(name.view()), "data-thr-attr" + std::to_string(k));
      EXPECT_EQ(WideToUtf8(e->Attributes->GetValueByIndex(0).view()), "v" + std::to_string(k));
      if (!names[k]) {
        names[k] = e;
        attrNames[k] = name.data();
      } else {
        EXPECT_EQ(e->Tag.data(), names[k]->Tag.data());
        EXPECT_EQ(name.data(), attrNames[k]);
      }
    }
  }
}

}  // namespace
}  // namespace ht
