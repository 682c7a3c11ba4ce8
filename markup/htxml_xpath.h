// A small subset of XPath over node trees: child, attribute, "*", "..",
// "current" and "text()" steps, "//" descendant search, and one predicate
// per step (positions, last(), existence tests and comparisons joined by
// and / or / and not).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

class THtNode;
class THtNodeList;
using IHtNodeList = std::shared_ptr<THtNodeList>;

// What a step selects.
#define HT_XPATH_STEP_KIND(X) \
  X(xkChild)     /* children with the step's name; the empty name ("text()") matches text nodes */ \
  X(xkAttribute) /* "@name" */                                                                     \
  X(xkAny)       /* "*": every child */                                                            \
  X(xkParent)    /* ".." */                                                                        \
  X(xkCurrent)   /* "current": the processor's context node */
HT_DEFINE_ENUM(TXPathStepKind, uint8_t, HT_XPATH_STEP_KIND)

#define HT_XPATH_OPERATOR(X) \
  X(xoEqual) X(xoNotEqual) X(xoLess) X(xoGreater) X(xoLessEqual) X(xoGreaterEqual) X(xoPosition)
HT_DEFINE_ENUM(TXPathOperator, uint8_t, HT_XPATH_OPERATOR)

// How a condition combines with the result of those before it.
#define HT_XPATH_JOIN(X) X(xjAnd) X(xjOr) X(xjAndNot)
HT_DEFINE_ENUM(TXPathJoin, uint8_t, HT_XPATH_JOIN)

class TXPathProcessor;

// One condition of a predicate.
struct TXCondition {
  WString Left;
  WString Right;  // empty when there is no comparison
  bool LeftIsLiteral = false;
  bool RightIsLiteral = false;
  bool LeftIsAttribute = false;
  bool RightIsAttribute = false;
  TXPathOperator Operator = TXPathOperator::xoEqual;
  // For xoPosition: the 0-based element position written in the brackets
  // ("[0]" is the first element child), or -1 for "last()".
  int32_t Position = 0;
  TXPathJoin Join = TXPathJoin::xjAnd;

  // Operands that are paths, parsed once (null for literals, attributes
  // and "text()").
  std::unique_ptr<TXPathProcessor> LeftPath;
  std::unique_ptr<TXPathProcessor> RightPath;
};

// One step of a path.
struct TXPathNode {
  TXPathStepKind Kind = TXPathStepKind::xkChild;
  bool Descendants = false;  // written after "//": also searched below the children
  WString Name;
  std::vector<TXCondition> Conditions;
  const TXPathNode* Next = nullptr;
  TXPathProcessor* Processor = nullptr;
};

// Parses a path once into a chain of steps and walks trees with it.
//
// Nothing raises: text that does not parse into the expected parts gives
// steps or conditions that match nothing. The walk keeps its own stack, so
// deep trees and long paths cost heap, not call stack.
class TXPathProcessor {
 public:
  explicit TXPathProcessor(WStringView path);
  explicit TXPathProcessor(std::string_view path);
  TXPathProcessor(const TXPathProcessor&) = delete;
  TXPathProcessor& operator=(const TXPathProcessor&) = delete;
  ~TXPathProcessor();

  // The path began with "/".
  bool Absolute = false;
  // The answer of a value query.
  WString ResultText;
  // The steps in path order, chained through Next.
  std::vector<TXPathNode> Steps;
  // The node that "current" names.
  THtNode* ContextNode = nullptr;

  const TXPathNode* FirstStep() const { return Steps.empty() ? nullptr : &Steps.front(); }

  // Walks from Node with Step and what follows it. With a List the matches
  // are appended, each node once and in document order (FirstOnly: only the
  // first, and nothing when the list already holds a node); without one,
  // the value comes from the last branch, in document order, in which the
  // whole path matched, and replaces ResultText.
  void Evaluate(THtNode* node, const TXPathNode* step, THtNodeList* list, bool firstOnly);

  // Whether Node passes the predicate of Step.
  bool MatchPredicates(THtNode* node, const TXPathNode& step);

  // Whether the path selects anything from Node (a list query with
  // FirstOnly, without building the list).
  bool Exists(THtNode* node);
  // The value query: from the root of Node's tree when Absolute, else from
  // Node; the empty string when nothing matched.
  WString Value(THtNode* node);

 private:
  enum class TMode : uint8_t { List, Value, Exists };
  // Where the walk stands among the children of one parent: the element
  // position of the current child and, once asked for, the parent's last
  // element child. It spares the position predicates a scan per child.
  struct TSiblingInfo {
    THtNode* Parent = nullptr;
    int32_t ElementIndex = 0;
    THtNode* LastElement = nullptr;
    bool LastKnown = false;
  };
  // One parent whose children the last step of a value query is matching
  // against.
  struct TFrame {
    enum : uint8_t {
      kChild,        // match the child at Index
      kSearchBelow,  // the child did not match: search below it for "//"
      kAfterDeep,    // the search below the child ended: on to the next child
      kStop,         // the match was found here: this parent is done
    };
    THtNode* Node;
    const TXPathNode* Step;
    int32_t Index;
    uint8_t Phase;
    TSiblingInfo Info;
  };

  TXPathProcessor(WStringView path, int depth);
  static std::unique_ptr<TXPathProcessor> CreateNested(WStringView path, int depth);
  void Parse(WStringView path);
  void ParseStep(TXPathNode& step, WStringView& rest);
  void ParsePredicate(TXPathNode& step, WStringView text);
  void Run(THtNode* node, const TXPathNode* step, TMode mode, THtNodeList* list, bool firstOnly);
  // Appends what Step selects from the nodes of Set (each once, in document
  // order) to Out, each node once and in document order, at most Limit
  // nodes. Uniform: all nodes of Set stand at one depth, so none holds
  // another; updated to tell the same of Out.
  void Select(const std::vector<THtNode*>& set, const TXPathNode& step, std::vector<THtNode*>& out, bool& uniform,
              size_t limit);
  // The value query's last step over Set.
  void ValueOf(const std::vector<THtNode*>& set, const TXPathNode& step);
  void Walk();
  bool Match(THtNode* node, const TXPathNode& step, TSiblingInfo* info);
  bool ConditionHolds(THtNode* node, const TXCondition& c, TSiblingInfo* info);
  // The value of one side of a comparison; Buffer holds it when it is not
  // a literal or an attribute value.
  WStringView OperandValue(THtNode* node, const WString& text, bool literal, bool attribute,
                           TXPathProcessor* path, WString& buffer);

  // Nesting of predicate paths below the top-level path; deeper ones are
  // not parsed (they match nothing), so a hostile expression cannot exhaust
  // the stack.
  int depth_ = 0;
  std::vector<TFrame> stack_;
  // Nodes below which a value query's "//" step found nothing.
  std::unordered_set<THtNode*> failed_;
  bool found_ = false;
  // Value mode: the node whose text is the answer so far (null when the
  // answer is an attribute value already in ResultText).
  THtNode* result_node_ = nullptr;
};

// The node queries. The list query walks from Node itself, also for a path
// that begins with "/" (so "//td" searches below Node); the value query
// starts such a path at the root of Node's tree. Context is the node that
// "current" names (Node when null). A null Node selects nothing.
IHtNodeList SelectNodes(THtNode* node, WStringView path, bool firstOnly = false, THtNode* context = nullptr);
IHtNodeList SelectNodes(THtNode* node, std::string_view path, bool firstOnly = false, THtNode* context = nullptr);
WString SelectValue(THtNode* node, WStringView path, THtNode* context = nullptr);
WString SelectValue(THtNode* node, std::string_view path, THtNode* context = nullptr);

// An optionally signed run of decimal digits that fits 64 bits (the numbers
// of path predicates, read when a path is parsed and when it is evaluated).
bool XPathReadInteger(WStringView s, int64_t& value);

}  // namespace ht
