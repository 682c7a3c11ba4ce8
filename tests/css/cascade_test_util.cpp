/*
 * Parses HTML into a tree of TTestStyledNode, finds nodes in it by id, and turns weight lists and
 * query results into short strings that a test can compare with a literal.
 */
#include "cascade_test_util.h"

#include <fmt/format.h>

#include "markup/htmlpars_nodelist.h"

namespace ht::csstest {

HT_DEFINE_NODE_CLASS(TTestStyledNode, TStyledHTMLNode)

std::unique_ptr<TTestStyledNode> ParseDocument(std::u16string_view Html) {
  auto root = std::make_unique<TTestStyledNode>();
  root->ParseHTML(WString(Html));
  return root;
}

TStyledHTMLNode* ById(THtNode& Root, std::u16string_view Id) {
  // The cast is unchecked, so Root must belong to a tree whose elements derive from
  // TStyledHTMLNode, as one from ParseDocument does.
  return static_cast<TStyledHTMLNode*>(Root.FindByAttribute(u"", u"id", Id));
}

std::string DescribeWeights(const TCSSWeightList& List) {
  std::string out;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TCSSValue* d = List.GetValue(i);
    std::string value;
    for (const TCSSToken& t : d->Tokens) value += (value.empty() ? "" : " ") + WideToUtf8(t.Text);
    if (!out.empty()) out += "; ";
    out += fmt::format("{:x}/{} {}:{}", List.GetKey(i), List.GetOrder(i), WideToUtf8(d->Name), value);
  }
  return out;
}

std::string DescribeIds(const IHtNodeList& List) {
  std::string out;
  // The list is tested in the loop condition, so a null query result is described as an empty
  // string, just like an empty one.
  for (int32_t i = 0; List && i < List->GetCount(); ++i) {
    const THtNode* n = List->GetNode(i);
    if (!out.empty()) out += " ";
    out += n->Tag.empty() ? "#text" : n->GetId().empty() ? "-" : WideToUtf8(n->GetId());
  }
  return out;
}

}  // namespace ht::csstest
