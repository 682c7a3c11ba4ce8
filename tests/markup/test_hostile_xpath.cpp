// Paths whose steps overlap: every step selects each node once, in document
// order, so nested "//" steps neither repeat nodes nor multiply the work.
#include <gtest/gtest.h>

#include <string>

#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"
#include "markup/htxml_xpath.h"

using namespace ht;

namespace {

// The Content of each selected node, joined with "|".
std::string Names(const IHtNodeList& list) {
  std::string out;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if (i) out += '|';
    out += WideToUtf8(list->GetNode(i)->Content);
  }
  return out;
}

// A chain of Depth nested "a" elements whose contents number them from 1.
THtXMLNode* Chain(THtXMLNode& root, int depth) {
  THtXMLNode* n = &root;
  for (int i = 1; i <= depth; ++i) {
    n = n->Add("a");
    n->Content = Utf8ToWide(std::to_string(i));
  }
  return n;
}

TEST(XPathNodeSets, NestedDescendantStepsSelectEachNodeOnce) {
  THtXMLNode root;
  Chain(root, 5);
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"//a", "1|2|3|4|5"},
      {"//a//a", "2|3|4|5"},  // once each, not once per enclosing "a"
      {"//a//a//a", "3|4|5"},
      {"//a/a", "2|3|4|5"},
      {"//a//a/..", "1|2|3|4"},
      {"//a[0]//a[last()]", "2|3|4|5"},  // positions count among siblings
      {"//a//a//a//a//a//a", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(SelectNodes(&root, c.path)), c.expected) << c.path;
  EXPECT_EQ(Names(SelectNodes(&root, "//a//a", true)), "2");
}

// A match inside an earlier match's subtree comes before the later sibling
// of that match.
TEST(XPathNodeSets, ResultsInDocumentOrder) {
  std::unique_ptr<THtXMLNode> root = THtXMLNode::CreateXML(
      u"<r><a><a><b>inner</b></a><b>outer</b></a><a><b>last</b></a></r>");
  IHtNodeList list = SelectNodes(root.get(), "//a/b");
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetNode(0)->GetText(), u"inner");
  EXPECT_EQ(list->GetNode(1)->GetText(), u"outer");
  EXPECT_EQ(list->GetNode(2)->GetText(), u"last");
  // The parents of cells at different depths, each once, in document order.
  IHtNodeList parents = SelectNodes(root.get(), "//b/..");
  ASSERT_EQ(parents->GetCount(), 3);
  EXPECT_EQ(parents->GetNode(0)->GetText(), u"innerouter");
  EXPECT_EQ(parents->GetNode(1)->GetText(), u"inner");
  // The value comes from the last branch in document order.
  EXPECT_EQ(SelectValue(root.get(), "//a/b"), u"last");
  EXPECT_EQ(SelectValue(root.get(), "a/a/b"), u"inner");
}

// Overlapping steps over a deep chain: the work is bounded by nodes times
// steps (the big cases are in the markup benchmark).
TEST(XPathNodeSets, LongPathsOverDeepChains) {
  THtXMLNode root;
  Chain(root, 400);
  std::string path;
  for (int i = 0; i < 300; ++i) path += "//a";
  EXPECT_EQ(SelectNodes(&root, path)->GetCount(), 101);
  EXPECT_EQ(WideToUtf8(SelectValue(&root, path)), "400");
  EXPECT_TRUE(SelectNodes(&root, "//a[a//a//a//a//a]", true)->GetCount() == 1);
  path.clear();
  for (int i = 0; i < 2000; ++i) path += "//a";
  EXPECT_EQ(SelectNodes(&root, path)->GetCount(), 0);
  EXPECT_EQ(SelectValue(&root, path), u"");
}

}  // namespace
