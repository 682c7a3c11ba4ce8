// What selector matching needs of the styled node (its class list) and the
// selector query over a node's subtree.
#include <algorithm>

#include "css/htmlcss_node.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_text.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"

namespace ht {

// Rebuilds Classes from the class attribute. The split below depends on nfSeveralClasses, so that
// flag must match the attribute before the call; SetClassAttr and TakeAttributes both refresh it
// first. Without attributes, or with a blank value, the list stays empty.
void TStyledHTMLNode::UpdateClassList() {
  Classes.clear();
  if (!Attributes) return;
  const WStringView text = CSSTrim(GetClassAttr().view());
  if (text.empty()) return;
  const auto add = [this](WStringView name) {
    const WString lower = AsciiLowerCopy(name);
    TCSSClassRec rec;
    rec.Name = lower;
    rec.Hash = RSHash(lower);
    Classes.push_back(std::move(rec));
  };
  if (!HasFlag(nfSeveralClasses)) {
    add(text);
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    if (text[start] == u' ') {
      ++start;
      continue;
    }
    // After the last name find gives npos, which min turns into the text's size, so the loop ends.
    // For "a  b" the names are cut at 0..1 and 3..4.
    const size_t end = std::min(text.find(u' ', start), text.size());
    add(text.substr(start, end - start));
    start = end;
  }
}

namespace {

// Looks at the untrimmed value, so " a" sets the flag too; the split then still yields the one
// name "a".
void SetSeveralClassesFlag(TStyledHTMLNode& Node) {
  const uint64_t bit = NodeFlagMask(nfSeveralClasses);
  if (Node.GetClassAttr().find(u' ') != WString::npos)
    Node.Flags |= bit;
  else
    Node.Flags &= ~bit;
}

}  // namespace

// The order matters: the flag is read from the stored value, and the class list is built according
// to the flag.
void TStyledHTMLNode::SetClassAttr(const WString& Value) {
  THtmlNode::SetClassAttr(Value);
  SetSeveralClassesFlag(*this);
  UpdateClassList();
  InvalidateStyle(true);
}

// Compares exactly against names stored in ASCII lower case, so a Name with ASCII capitals finds
// nothing.
bool TStyledHTMLNode::HasClass(WStringView Name) {
  for (const TCSSClassRec& c : Classes)
    if (c.Name == Name) return true;
  return false;
}

void TStyledHTMLNode::TakeAttributes(THtmlParser& Parser) {
  THtmlNode::TakeAttributes(Parser);
  SetSeveralClassesFlag(*this);
  UpdateClassList();
}

TJQueryProcessor::TJQueryProcessor(std::string_view Text) {
  // ParseRule reads a whole rule, so the bare selector gets an empty block: "p.a" becomes "p.a{}".
  TCSSParser parser(Utf8ToWide(Text) + u"{}");
  try {
    if (parser.ParseRule()) Section = std::move(parser.Section);
  } catch (const ECSSParserError&) {
    Section.reset();  // text that is no rule finds nothing
  }
}

IHtNodeList TStyledHTMLNode::QuerySelectorAll(std::string_view Selector, bool FirstOnly) {
  IHtNodeList result = THtNodeList::CreateResult();
  const TJQueryProcessor query(Selector);
  if (!query.Section || query.Section->Selectors.Items.empty()) return result;
  const auto& selectors = query.Section->Selectors.Items;
  // Pre-order walk of the subtree below this node, without recursion.
  for (THtNode* node = GetCount() > 0 ? GetChild(0) : nullptr; node;) {
    for (const TCSSSelector* s : selectors)
      if (MatchSelector(node, s, TCSSPseudoClasses())) {
        result->Add(node);
        // One matching selector is enough; going on would add the node twice for a list such as
        // "p, .a".
        break;
      }
    if (FirstOnly && result->GetCount() > 0) break;
    if (node->GetCount() > 0) {
      node = node->GetChild(0);
      continue;
    }
    while (node && node != this && !node->NextSibling) node = node->Parent;
    // The climb stops at this node, so the walk never reaches its siblings.
    node = node && node != this ? node->NextSibling : nullptr;
  }
  return result;
}

}  // namespace ht
