#include "markup/htxml_xpath.h"

#include <algorithm>
#include <cstdint>

#include "base/htutils_parser.h"
#include "markup/htmlpars_node.h"

namespace ht {

namespace {

// Predicate paths nest inside predicates; beyond this depth they are left
// unparsed and match nothing.
constexpr int kMaxPredicateDepth = 32;

// A whole text of decimal digits (the position form of a predicate). A
// number beyond 32 bits is clamped: no element stands that far.
bool ReadPosition(WStringView s, int32_t& value) {
  if (s.empty()) return false;
  int64_t v = 0;
  for (WChar c : s) {
    if (c < u'0' || c > u'9') return false;
    v = std::min<int64_t>(v * 10 + (c - u'0'), INT32_MAX);
  }
  value = int32_t(v);
  return true;
}

}  // namespace

// An optionally signed run of decimal digits that fits 64 bits.
bool XPathReadInteger(WStringView s, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i == s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const WChar c = s[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + uint64_t(c - u'0');
    if (v > uint64_t(INT64_MAX)) return false;
  }
  value = negative ? -int64_t(v) : int64_t(v);
  return true;
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

TXPathProcessor::TXPathProcessor(WStringView path) : TXPathProcessor(path, 0) {}

TXPathProcessor::TXPathProcessor(std::string_view path) : TXPathProcessor(WStringView(Utf8ToWide(path)), 0) {}

TXPathProcessor::TXPathProcessor(WStringView path, int depth) : depth_(depth) { Parse(path); }

TXPathProcessor::~TXPathProcessor() = default;

std::unique_ptr<TXPathProcessor> TXPathProcessor::CreateNested(WStringView path, int depth) {
  return std::unique_ptr<TXPathProcessor>(new TXPathProcessor(path, depth));
}

void TXPathProcessor::Parse(WStringView path) {
  if (path.starts_with(u"/")) {
    Absolute = true;
    path.remove_prefix(1);
  }
  if (path.starts_with(u"./")) path.remove_prefix(2);
  while (!path.empty()) {
    Steps.emplace_back();
    ParseStep(Steps.back(), path);
  }
  // The vector no longer grows: link the steps.
  for (size_t i = 0; i < Steps.size(); ++i) {
    Steps[i].Processor = this;
    Steps[i].Next = i + 1 < Steps.size() ? &Steps[i + 1] : nullptr;
  }
}

void TXPathProcessor::ParseStep(TXPathNode& step, WStringView& rest) {
  if (rest.starts_with(u"/")) {
    step.Descendants = true;
    rest.remove_prefix(1);
  }
  // The step runs to the next "/" outside quotes and brackets.
  size_t i = 0;
  bool inQuotes = false;
  int brackets = 0;
  for (; i < rest.size(); ++i) {
    const WChar c = rest[i];
    if (c == u'"' || c == u'\'') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      if (c == u'[') {
        ++brackets;
      } else if (c == u']') {
        if (brackets > 0) --brackets;
      } else if (c == u'/' && brackets == 0) {
        break;
      }
    }
  }
  WStringView text = rest.substr(0, i);
  rest.remove_prefix(i);
  if (!rest.empty()) rest.remove_prefix(1);  // the "/" that ended the step

  const size_t bracket = text.find(u'[');
  WStringView name = text;
  if (bracket != WStringView::npos) {
    name = text.substr(0, bracket);
    WStringView predicate = text.substr(bracket + 1);
    // One predicate per step: it runs to the step's last character, which is
    // taken for its "]".
    if (!predicate.empty()) predicate.remove_suffix(1);
    ParsePredicate(step, predicate);
  }
  if (name == u"*") {
    step.Kind = TXPathStepKind::xkAny;
  } else if (name == u"..") {
    step.Kind = TXPathStepKind::xkParent;
  } else if (AsciiEqualsIgnoreCase<WChar>(name, u"current")) {
    step.Kind = TXPathStepKind::xkCurrent;
  } else if (name == u"text()") {
    step.Kind = TXPathStepKind::xkChild;
    name = {};
  } else if (name.starts_with(u"@")) {
    step.Kind = TXPathStepKind::xkAttribute;
    name.remove_prefix(1);
  } else {
    step.Kind = TXPathStepKind::xkChild;
  }
  step.Name.assign(name);
}

void TXPathProcessor::ParsePredicate(TXPathNode& step, WStringView text) {
  if (text.empty()) return;
  int32_t position = 0;
  if (text[0] >= u'0' && text[0] <= u'9' && ReadPosition(text, position)) {
    TXCondition& c = step.Conditions.emplace_back();
    c.Operator = TXPathOperator::xoPosition;
    c.Position = position;
    return;
  }
  if (AsciiEqualsIgnoreCase<WChar>(text, u"last()")) {
    TXCondition& c = step.Conditions.emplace_back();
    c.Operator = TXPathOperator::xoPosition;
    c.Position = -1;
    return;
  }

  TStringParser sp{WString(text)};
  // A path operand becomes a processor of its own, one level deeper.
  auto pathOf = [this](const WString& operand) {
    return CreateNested(depth_ < kMaxPredicateDepth ? WStringView(operand) : WStringView(), depth_ + 1);
  };
  for (;;) {
    sp.SkipBlanks();
    if (sp.Eof()) break;
    const WChar* start = sp.CurrentPtr();
    TXCondition& c = step.Conditions.emplace_back();
    if (sp.RestView().starts_with(u"and ")) {
      sp.Advance(4).SkipBlanks();
      if (sp.RestView().starts_with(u"not ")) {
        c.Join = TXPathJoin::xjAndNot;
        sp.Advance(4);
      }
    } else if (sp.RestView().starts_with(u"not ")) {
      c.Join = TXPathJoin::xjAndNot;
      sp.Advance(4);
    } else if (sp.RestView().starts_with(u"or ")) {
      c.Join = TXPathJoin::xjOr;
      sp.Advance(3);
    }
    sp.SkipBlanks();
    sp.ReadOperand(c.Left, c.LeftIsLiteral, c.LeftIsAttribute);
    sp.SkipBlanks();
    const WStringView r = sp.RestView();
    bool hasOperator = true;
    if (r.starts_with(u"!=")) {
      c.Operator = TXPathOperator::xoNotEqual;
      sp.Advance(2);
    } else if (r.starts_with(u"<=")) {
      c.Operator = TXPathOperator::xoLessEqual;
      sp.Advance(2);
    } else if (r.starts_with(u">=")) {
      c.Operator = TXPathOperator::xoGreaterEqual;
      sp.Advance(2);
    } else if (r.starts_with(u"<")) {
      c.Operator = TXPathOperator::xoLess;
      sp.Advance(1);
    } else if (r.starts_with(u">")) {
      c.Operator = TXPathOperator::xoGreater;
      sp.Advance(1);
    } else if (r.starts_with(u"=")) {
      c.Operator = TXPathOperator::xoEqual;
      sp.Advance(1);
    } else {
      hasOperator = false;
    }
    if (hasOperator) {
      sp.SkipBlanks();
      sp.ReadOperand(c.Right, c.RightIsLiteral, c.RightIsAttribute);
    }
    // An unquoted number is a value, not a path: "@span > 2" compares with 2.
    int64_t number = 0;
    if (!c.LeftIsLiteral && !c.LeftIsAttribute && XPathReadInteger(c.Left, number)) c.LeftIsLiteral = true;
    if (!c.RightIsLiteral && !c.RightIsAttribute && XPathReadInteger(c.Right, number)) c.RightIsLiteral = true;
    if (!c.Left.empty() && !c.LeftIsLiteral && !c.LeftIsAttribute && c.Left != u"text()") c.LeftPath = pathOf(c.Left);
    if (!c.Right.empty() && !c.RightIsLiteral && !c.RightIsAttribute) c.RightPath = pathOf(c.Right);
    // A character that starts no part (a lone "!") would be met again and
    // again: the condition read so far stays (it matches nothing) and
    // parsing ends.
    if (sp.CurrentPtr() == start) break;
  }
}

}  // namespace ht
