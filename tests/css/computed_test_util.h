// A small styled tree for the computed-style tests: nodes whose styles are
// filled straight from declaration text (each node's own "*" rule), the way
// the cascade fills them, and then sized like the layout subsystem does.
#pragma once

#include <memory>
#include <vector>

#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "parser_test_util.h"

namespace ht {

class TComputedTestNode : public TStyledHTMLNode {
  HT_DECLARE_NODE_CLASS(TComputedTestNode)

 public:
  const TBaseElementStyleClass& GetStyleClass() override { return TBaseElementStyle::ClassInfo(); }
  const float& GetRootWidthBase() override { return RootWidth; }
  const float& GetRootHeightBase() override { return RootHeight; }
  bool GetQuirksMode() override { return Quirks; }
  float RootWidth = 800, RootHeight = 600;
  bool Quirks = false;
};

namespace csstest {

// Owns the nodes' declarations.
class TStyledTree {
 public:
  // A child of Parent (the root when null) with tag Tag, styled by
  // Declarations (CSS declaration text). Parents are styled first.
  TComputedTestNode* Add(TComputedTestNode* Parent, const char16_t* Tag, std::u16string_view Declarations);
  // Restyles Node from new declaration text, keeping the old values in the
  // value cache first.
  void Restyle(TComputedTestNode* Node, std::u16string_view Declarations);
  // Declarations as written (shorthands not expanded) into a weight list.
  void Fill(TBaseElementStyle& Style, std::u16string_view Declarations, bool Expanded);

  std::unique_ptr<TComputedTestNode> Root;

 private:
  std::vector<TParsedSheet> Sheets;
};

}  // namespace csstest
}  // namespace ht
