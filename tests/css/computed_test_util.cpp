/*
 * Builds a tree of styled nodes from declaration text, without a real style sheet or layout. Add
 * and Restyle first inherit from the parent's style, then Fill parses and assigns the
 * declarations, and Size converts the font size last, so a parent has to be finished before its
 * children. The parsed sheets stay in Sheets as long as the tree, since declarations are handed on
 * as raw pointers.
 */
#include "computed_test_util.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TComputedTestNode, TStyledHTMLNode)

namespace csstest {

void TStyledTree::Fill(TBaseElementStyle& Style, std::u16string_view Declarations, bool Expanded) {
  Sheets.push_back(ParseSheet(u"*{" + WString(Declarations) + u"}"));
  TCSSWeightList list;
  if (!Sheets.back().Sections.empty()) {
    TCSSSection& section = *Sheets.back().Sections[0];
    if (Expanded) {
      // Every entry gets the key 0, so no declaration outweighs another by its key.
      for (TCSSValue* decl : section.ExpandedDeclarations) list.AddObject(0, decl);
    } else {
      for (auto& decl : section.Declarations) list.AddObject(0, decl.get());
    }
  }
  Style.AssignValues(list, false);
}

namespace {
void Size(TComputedTestNode* Node) {
  TBaseElementStyle& style = *Node->Style;
  TMeasure size;
  style.GetFontSizeMeasure(size);
  style.FontSize = size.ToPixels();
  Node->UpdateContainingBlock();
}
}  // namespace

TComputedTestNode* TStyledTree::Add(TComputedTestNode* Parent, const char16_t* Tag,
                                    std::u16string_view Declarations) {
  TComputedTestNode* node;
  if (!Parent) {
    Root = std::make_unique<TComputedTestNode>();
    node = Root.get();
  } else {
    node = static_cast<TComputedTestNode*>(Parent->AddChild(&TComputedTestNode::ClassInfo()));
  }
  node->SetTag(Tag);
  node->CreateStyle();
  // The root inherits from nobody, so it starts from 16 pixels; this precedes Fill so that a
  // declared font-size can replace it.
  if (!Parent) node->Style->FontSize = 16;
  if (Parent) node->Style->InheritFrom(*Parent->Style);
  Fill(*node->Style, Declarations, true);
  Size(node);
  return node;
}

void TStyledTree::Restyle(TComputedTestNode* Node, std::u16string_view Declarations) {
  // The old values have to be saved before Reset discards them.
  Node->Style->SaveValueCache();
  Node->Style->Reset();
  if (auto* parent = Node->StyledParent()) Node->Style->InheritFrom(*parent->Style);
  Fill(*Node->Style, Declarations, true);
  Size(Node);
}

}  // namespace csstest
}  // namespace ht
