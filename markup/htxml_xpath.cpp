#include "markup/htxml_xpath.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

// ---------------------------------------------------------------------------
// Walking
// ---------------------------------------------------------------------------

namespace {

// Whether Node answers the step's name. The empty name ("text()") stands for
// text nodes: untagged nodes that are not comments, processing instructions
// or declarations (XML trees keep those untagged too).
inline bool IsCandidate(const THtNode* node, const TXPathNode& step) {
  if (step.Kind == TXPathStepKind::xkAny) return true;
  if (node->Tag != step.Name) return false;
  if (!step.Name.empty()) return true;
  switch (node->NodeType) {
    case THtmlTokenKind::tkComment:
    case THtmlTokenKind::tkProcessing:
    case THtmlTokenKind::tkDeclaration:
      return false;
    default:
      return true;
  }
}

bool Compare(WStringView left, WStringView right, TXPathOperator op) {
  switch (op) {
    case TXPathOperator::xoEqual:
      return left == right;
    case TXPathOperator::xoNotEqual:
      return left != right;
    default:
      break;
  }
  int64_t l = 0, r = 0;
  if (!XPathReadInteger(left, l) || !XPathReadInteger(right, r)) return false;
  switch (op) {
    case TXPathOperator::xoLess:
      return l < r;
    case TXPathOperator::xoGreater:
      return l > r;
    case TXPathOperator::xoLessEqual:
      return l <= r;
    case TXPathOperator::xoGreaterEqual:
      return l >= r;
    default:
      return false;
  }
}

}  // namespace

void TXPathProcessor::Evaluate(THtNode* node, const TXPathNode* step, THtNodeList* list, bool firstOnly) {
  Run(node, step, list ? TMode::List : TMode::Value, list, firstOnly);
}

bool TXPathProcessor::Exists(THtNode* node) {
  found_ = false;
  if (node && !Steps.empty()) Run(node, &Steps.front(), TMode::Exists, nullptr, true);
  return found_;
}

WString TXPathProcessor::Value(THtNode* node) {
  ResultText.clear();
  if (node && !Steps.empty()) Run(Absolute ? node->GetRoot() : node, &Steps.front(), TMode::Value, nullptr, false);
  return ResultText;
}

namespace {

// Puts Nodes into document order, each once. Walks down from the roots of
// their trees through their ancestors only.
void SortInDocumentOrder(std::vector<THtNode*>& nodes) {
  if (nodes.size() < 2) return;
  const std::unordered_set<THtNode*> wanted(nodes.begin(), nodes.end());
  std::unordered_set<THtNode*> onPath;  // the nodes and their ancestors
  std::vector<THtNode*> roots;
  for (THtNode* n : nodes)
    for (THtNode* p = n; p && onPath.insert(p).second; p = p->Parent)
      if (!p->Parent) roots.push_back(p);
  nodes.clear();
  std::vector<THtNode*> stack;
  for (THtNode* root : roots) {
    stack.push_back(root);
    while (!stack.empty()) {
      THtNode* n = stack.back();
      stack.pop_back();
      if (wanted.count(n)) nodes.push_back(n);
      if (!n->Nodes) continue;
      for (int32_t i = n->Nodes->GetCount() - 1; i >= 0; --i) {
        THtNode* c = n->Nodes->GetNode(i);
        if (c && onPath.count(c)) stack.push_back(c);
      }
    }
  }
}

}  // namespace

// The path is applied one step at a time to the set of nodes that the steps
// before it selected, each node once and in document order, so the work is
// bounded by the nodes times the steps however much "//" steps overlap. An
// attribute step ends the path: the steps after it are not looked at.
void TXPathProcessor::Run(THtNode* node, const TXPathNode* step, TMode mode, THtNodeList* list, bool firstOnly) {
  if (!node || !step) return;
  if (mode == TMode::List && (!list || (firstOnly && list->GetCount() > 0))) return;
  result_node_ = nullptr;
  std::vector<THtNode*> set{node}, next;
  bool uniform = true;
  for (; step->Next && step->Kind != TXPathStepKind::xkAttribute; step = step->Next) {
    next.clear();
    Select(set, *step, next, uniform, SIZE_MAX);
    set.swap(next);
    if (set.empty()) return;
  }
  if (mode == TMode::Value) {
    ValueOf(set, *step);
    // Only the last match answers, so only its text is gathered: texts of
    // nested matches would cost the square of the depth.
    if (result_node_) {
      ResultText = result_node_->GetText();
      result_node_ = nullptr;
    }
    return;
  }
  next.clear();
  Select(set, *step, next, uniform, firstOnly || mode == TMode::Exists ? 1 : SIZE_MAX);
  if (mode == TMode::Exists) {
    found_ = !next.empty();
    return;
  }
  for (THtNode* n : next) list->Add(n);
}

void TXPathProcessor::Select(const std::vector<THtNode*>& set, const TXPathNode& step, std::vector<THtNode*>& out,
                             bool& uniform, size_t limit) {
  switch (step.Kind) {
    case TXPathStepKind::xkAttribute:
      for (THtNode* n : set)
        if (n->HasAttribute(step.Name)) {
          out.push_back(n);
          if (out.size() >= limit) break;
        }
      return;
    case TXPathStepKind::xkParent:
      // Parents of nodes of one depth come in document order, a shared one
      // in a row; other sets need sorting.
      for (THtNode* n : set)
        if (n->Parent && (out.empty() || out.back() != n->Parent)) out.push_back(n->Parent);
      if (!uniform) SortInDocumentOrder(out);
      if (out.size() > limit) out.resize(limit);
      return;
    case TXPathStepKind::xkCurrent:
      if (ContextNode) out.push_back(ContextNode);
      uniform = true;
      return;
    default:
      break;
  }
  auto matches = [&](THtNode* child, TSiblingInfo& info) {
    return IsCandidate(child, step) && (step.Conditions.empty() || Match(child, step, &info));
  };
  if (!step.Descendants && uniform) {
    // No node of the set lies inside another: their children, one set
    // after the other, are in document order.
    for (THtNode* n : set) {
      if (!HasChildren(n)) continue;
      TSiblingInfo info{n};
      for (THtNode* child : *n->Nodes) {
        if (!child) continue;
        if (matches(child, info)) {
          out.push_back(child);
          if (out.size() >= limit) return;
        }
        if (!child->Tag.empty()) ++info.ElementIndex;
      }
    }
    return;
  }
  // One walk in document order below each node of the set that no other
  // holds; the nodes of the set met on the way are passed, since the walk
  // covers them.
  uniform = false;
  struct TLevel {
    THtNode* Node;
    int32_t Index;
    bool InSet;
    TSiblingInfo Info;
  };
  std::vector<TLevel> stack;
  size_t pending = 0;  // the first node of the set not yet met
  while (pending < set.size()) {
    THtNode* top = set[pending++];
    if (HasChildren(top)) stack.push_back({top, 0, true, TSiblingInfo{top}});
    while (!stack.empty()) {
      TLevel& l = stack.back();
      if (l.Index >= l.Node->Nodes->GetCount()) {
        stack.pop_back();
        continue;
      }
      THtNode* child = l.Node->Nodes->GetNode(l.Index++);
      if (!child) continue;
      if ((step.Descendants || l.InSet) && matches(child, l.Info)) {
        out.push_back(child);
        if (out.size() >= limit) return;
      }
      if (!child->Tag.empty()) ++l.Info.ElementIndex;
      const bool inSet = pending < set.size() && set[pending] == child;
      if (inSet) ++pending;
      if (HasChildren(child) && (step.Descendants || inSet || pending < set.size()))
        stack.push_back({child, 0, inSet, TSiblingInfo{child}});  // l is not used after this
    }
  }
}

// Value mode: the answer comes from the last node of the set, in document
// order, from which the last step matches. A child step answers with the
// first match among the children of each node it searches; "//" lets a
// match deeper inside that match answer instead.
void TXPathProcessor::ValueOf(const std::vector<THtNode*>& set, const TXPathNode& step) {
  switch (step.Kind) {
    case TXPathStepKind::xkAttribute:
      ResultText = set.back()->GetAttribute(step.Name);
      return;
    case TXPathStepKind::xkParent:
      for (auto it = set.rbegin(); it != set.rend(); ++it)
        if ((*it)->Parent) {
          result_node_ = (*it)->Parent;
          return;
        }
      return;
    case TXPathStepKind::xkCurrent:
      result_node_ = ContextNode;
      return;
    default:
      break;
  }
  // Searched from the last node of the set backwards: the first that finds
  // something answers. A "//" search that found nothing below a node is not
  // repeated when a node further up reaches it again.
  failed_.clear();
  for (auto it = set.rbegin(); it != set.rend() && !result_node_; ++it) {
    THtNode* node = *it;
    if (!HasChildren(node) || failed_.count(node)) continue;
    stack_.clear();
    stack_.push_back(TFrame{node, &step, 0, TFrame::kChild, TSiblingInfo{node}});
    Walk();
    if (!result_node_ && step.Descendants) failed_.insert(node);
  }
  stack_.clear();
  failed_.clear();
}

void TXPathProcessor::Walk() {
  while (!stack_.empty()) {
    TFrame& f = stack_.back();
    const TXPathNode& s = *f.Step;
    const THtNodeList* kids = f.Node->Nodes.get();
    if (f.Phase == TFrame::kStop || !kids || f.Index >= kids->GetCount()) {
      stack_.pop_back();
      continue;
    }
    THtNode* child = kids->GetNode(f.Index);
    if (!child) {
      ++f.Index;
      f.Phase = TFrame::kChild;
      continue;
    }
    const bool deep = s.Descendants && HasChildren(child) && !failed_.count(child);
    if (f.Phase == TFrame::kChild) {
      if (IsCandidate(child, s) && (s.Conditions.empty() || Match(child, s, &f.Info))) {
        // The first match answers for this parent; a "//" step lets a
        // match deeper inside it answer instead.
        result_node_ = child;
        if (deep) {
          f.Phase = TFrame::kStop;
          stack_.push_back(TFrame{child, &s, 0, TFrame::kChild, TSiblingInfo{child}});
        } else {
          stack_.pop_back();
        }
        continue;
      }
      f.Phase = TFrame::kSearchBelow;
    }
    if (f.Phase == TFrame::kSearchBelow && deep) {
      f.Phase = TFrame::kAfterDeep;
      stack_.push_back(TFrame{child, &s, 0, TFrame::kChild, TSiblingInfo{child}});
      continue;
    }
    // On to the next child.
    if (!child->Tag.empty()) ++f.Info.ElementIndex;
    ++f.Index;
    f.Phase = TFrame::kChild;
  }
}

bool TXPathProcessor::MatchPredicates(THtNode* node, const TXPathNode& step) {
  return node && Match(node, step, nullptr);
}

bool TXPathProcessor::Match(THtNode* node, const TXPathNode& step, TSiblingInfo* info) {
  bool result = true;
  for (const TXCondition& c : step.Conditions) {
    // A condition that cannot change the result is not evaluated: it has
    // no side effects, and path operands may be costly.
    switch (c.Join) {
      case TXPathJoin::xjAnd:
        if (result) result = ConditionHolds(node, c, info);
        break;
      case TXPathJoin::xjOr:
        if (!result) result = ConditionHolds(node, c, info);
        break;
      case TXPathJoin::xjAndNot:
        if (result) result = !ConditionHolds(node, c, info);
        break;
    }
  }
  return result;
}

bool TXPathProcessor::ConditionHolds(THtNode* node, const TXCondition& c, TSiblingInfo* info) {
  if (c.Operator == TXPathOperator::xoPosition) {
    THtNode* parent = node->Parent;
    if (!parent) return false;
    const bool known = info && info->Parent == parent;
    if (c.Position == -1) {
      if (!known) return node == parent->LastElementChild();
      if (!info->LastKnown) {
        info->LastElement = parent->LastElementChild();
        info->LastKnown = true;
      }
      return node == info->LastElement;
    }
    return (known ? info->ElementIndex : node->GetElementIndex()) == c.Position;
  }
  if (!c.Right.empty() || c.LeftIsLiteral) {
    if (c.Right.empty()) return !c.Left.empty();  // a literal alone
    WString leftBuffer, rightBuffer;
    const WStringView left = OperandValue(node, c.Left, c.LeftIsLiteral, c.LeftIsAttribute, c.LeftPath.get(), leftBuffer);
    const WStringView right =
        OperandValue(node, c.Right, c.RightIsLiteral, c.RightIsAttribute, c.RightPath.get(), rightBuffer);
    return Compare(left, right, c.Operator);
  }
  if (c.LeftIsAttribute) return node->HasAttribute(c.Left);
  if (c.Left == u"text()") return !node->GetText().empty();
  if (!c.LeftPath) return false;
  c.LeftPath->ContextNode = ContextNode;
  return c.LeftPath->Exists(node);
}

WStringView TXPathProcessor::OperandValue(THtNode* node, const WString& text, bool literal, bool attribute,
                                          TXPathProcessor* path, WString& buffer) {
  if (literal) return text;
  if (attribute) return node->GetAttribute(text);
  if (!path) {
    // "text()" on the left, or an operand too deeply nested to be parsed.
    if (text == u"text()") buffer = node->GetText();
    return buffer;
  }
  path->ContextNode = ContextNode;
  buffer = path->Value(node);
  return buffer;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

IHtNodeList SelectNodes(THtNode* node, WStringView path, bool firstOnly, THtNode* context) {
  IHtNodeList result = THtNodeList::CreateResult();
  if (!node) return result;
  TXPathProcessor processor(path);
  processor.ContextNode = context ? context : node;
  if (const TXPathNode* first = processor.FirstStep()) processor.Evaluate(node, first, result.get(), firstOnly);
  return result;
}

IHtNodeList SelectNodes(THtNode* node, std::string_view path, bool firstOnly, THtNode* context) {
  return SelectNodes(node, WStringView(Utf8ToWide(path)), firstOnly, context);
}

WString SelectValue(THtNode* node, WStringView path, THtNode* context) {
  if (!node) return {};
  TXPathProcessor processor(path);
  processor.ContextNode = context ? context : node;
  return processor.Value(node);
}

WString SelectValue(THtNode* node, std::string_view path, THtNode* context) {
  return SelectValue(node, WStringView(Utf8ToWide(path)), context);
}

IHtNodeList THtNode::SelectNodes(WStringView Path, bool FirstOnly, THtNode* Context) {
  return ht::SelectNodes(this, Path, FirstOnly, Context);
}

IHtNodeList THtNode::SelectNodes(std::string_view Path, bool FirstOnly, THtNode* Context) {
  return ht::SelectNodes(this, Path, FirstOnly, Context);
}

WString THtNode::SelectValue(WStringView Path, THtNode* Context) { return ht::SelectValue(this, Path, Context); }

WString THtNode::SelectValue(std::string_view Path, THtNode* Context) { return ht::SelectValue(this, Path, Context); }

}  // namespace ht
