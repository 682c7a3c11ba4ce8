// Helpers of the cascade tests: a styled node class whose style can be
// created (so that pseudo-class states can be set), documents parsed into
// it, and weight lists described as text.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "css/htmlcss_defaults.h"
#include "css/htmlcss_node.h"

namespace ht::csstest {

class TTestStyledNode : public TStyledHTMLNode {
  HT_DECLARE_NODE_CLASS(TTestStyledNode)

 public:
  const TBaseElementStyleClass& GetStyleClass() override { return TBaseElementStyle::ClassInfo(); }
};

// The CSS engine started for the suite.
class TCascadeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeHtmlCss(); }
  static void TearDownTestSuite() { FinalizeHtmlCss(); }
};

// HTML parsed below a root of TTestStyledNode (every node is one).
std::unique_ptr<TTestStyledNode> ParseDocument(std::u16string_view Html);

// The first node whose id attribute is Id.
TStyledHTMLNode* ById(THtNode& Root, std::u16string_view Id);

// "key/order name:value" per entry, joined by "; "; keys in hex.
std::string DescribeWeights(const TCSSWeightList& List);

// The ids of the nodes of a query result, joined by " " ("-" for a node
// without id, "#text" for a text node).
std::string DescribeIds(const IHtNodeList& List);

}  // namespace ht::csstest
