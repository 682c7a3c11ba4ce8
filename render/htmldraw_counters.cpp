// Generated text: the content property's tokens and the content text form
// evaluated against the owning element's attributes and counters, the
// page-number placeholders, and the bookkeeping that tells the document's
// restyle that counter values may have moved.
#include <string>

#include "base/htutils_text.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_values.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"

namespace ht {

namespace {

using enum TCSSTokenType;

// Replaced by the page count when paged output is written.
constexpr const char16_t* kPageCountMarker = u"$$|$#";

bool IsCounterProperty(const TBaseElementStyle& Style) {
  return Style.Present.test(cssprop::CounterReset) || Style.Present.test(cssprop::CounterIncrement);
}

// The list style named by Name ("upper-roman" is lstUpperRoman); decimal
// for an empty name or one that is no list style.
TListStyleType ListStyleOf(WStringView Name) {
  TListStyleType type = TListStyleType::lstDecimal;
  if (!Name.empty() && !TryStrToEnumPrefixed("lst", Name, type)) type = TListStyleType::lstDecimal;
  return type;
}

WString Formatted(TStyledHTMLNode& Node, TListStyleType Type, int32_t Value) {
  std::string text;
  Node.FormatCounter(Type, Value, text);
  return Utf8ToWide(text);
}

// The integer of a list's "start" attribute; 1 when absent or no integer.
int32_t ListStart(TStyledHTMLNode* List) {
  if (!List || !List->HasAttribute(u"start")) return 1;
  const std::string s = WideToUtf8(TrimControls(List->GetAttribute(u"start")));
  if (s.empty()) return 1;
  size_t used = 0;
  try {
    const long long n = std::stoll(s, &used, 10);
    if (used != s.size() || n < -1000000000LL || n > 1000000000LL) return 1;
    return int32_t(n);
  } catch (const std::exception&) {
    return 1;
  }
}

// The arguments of the function whose name token is at Index: the token
// runs between the commas up to the matching ")". Index ends on that ")".
std::vector<std::vector<const TCSSToken*>> FunctionArguments(const TCSSTokens& Tokens, size_t& Index) {
  std::vector<std::vector<const TCSSToken*>> args(1);
  size_t i = Index + 1;
  if (i < Tokens.size() && Tokens[i].TokenType == ctOpenPar) ++i;
  int32_t depth = 0;
  for (; i < Tokens.size(); ++i) {
    const TCSSToken& t = Tokens[i];
    if (t.TokenType == ctOpenPar || t.TokenType == ctFunction) ++depth;
    if (t.TokenType == ctClosePar) {
      if (depth == 0) break;
      --depth;
    }
    if (t.TokenType == ctComma && depth == 0)
      args.emplace_back();
    else if (t.TokenType != ctSpace)
      args.back().push_back(&t);
  }
  Index = i;
  return args;
}

WString ArgumentText(const std::vector<const TCSSToken*>& Arg) {
  WString text;
  for (const TCSSToken* t : Arg) text += t->Text;
  return text;
}

const TCSSCounter* CounterOn(const THtNode* Node, WStringView Name) {
  auto* styled = dynamic_cast<const TStyledHTMLNode*>(Node);
  if (!styled) return nullptr;
  for (const TCSSCounter& c : styled->Counters())
    if (c.Name == Name) return &c;
  return nullptr;
}

// The values of the counters Name from the outermost to the innermost: at
// each level from Node upwards, the node itself or its nearest previous
// sibling that defines the counter.
std::vector<int32_t> NestedCounterValues(const THtNode* Node, WStringView Name) {
  std::vector<int32_t> values;
  for (const THtNode* n = Node; n; n = n->Parent) {
    const TCSSCounter* c = CounterOn(n, Name);
    auto* parent = dynamic_cast<const TStyledHTMLNode*>(n->Parent);
    const THtNodeList* siblings =
        parent && parent->HasFlag(nfChildHasCounters) ? parent->Nodes.get() : nullptr;
    if (!c && siblings)
      for (int32_t i = siblings->LastIndexOf(n) - 1; i >= 0 && !c; --i) c = CounterOn(siblings->GetNode(i), Name);
    if (c) values.push_back(c->Value);
  }
  return {values.rbegin(), values.rend()};
}

}  // namespace

void TElement::ResetCounters() {
  if (Style && IsCounterProperty(*Style) && Document) Document->Invalidate(TInvalidateKind::ikCounters);
  // The root's counters outlive its own restyle: the document keeps the
  // footnote counter there.
  if (!Counters().empty() && Parent) {
    StyledRare()->Counters.clear();
    Flags &= ~NodeFlagMask(nfHasCounters);
  }
}

WString TElement::ContentText(const TCSSValue& Content) {
  const TCSSTokens& tokens = Content.Tokens;
  WString text;
  const auto usesCounters = [this] {
    if (Document) Document->Invalidate(TInvalidateKind::ikCounters);
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TCSSToken& t = tokens[i];
    if (t.TokenType == ctIdent) {
      if (AsciiEqualsIgnoreCase(t.Text, "none"))
        text.clear();
      else
        text += t.Text;
      continue;
    }
    if (t.TokenType == ctString) {
      text += t.Text;
      continue;
    }
    if (t.TokenType != ctFunction) continue;
    const bool isAttr = AsciiEqualsIgnoreCase(t.Text, "attr"), isCounter = AsciiEqualsIgnoreCase(t.Text, "counter"),
               isCounters = AsciiEqualsIgnoreCase(t.Text, "counters");
    const auto args = FunctionArguments(tokens, i);
    const WString name = ArgumentText(args[0]);
    if (isAttr) {
      if (HasAttribute(name)) text += GetAttribute(name);
    } else if (isCounter && AsciiEqualsIgnoreCase(name, "page")) {
      text += Utf8ToWide(std::to_string(int64_t(GetLayoutContext().CurrentPage) + 1));
    } else if (isCounter && AsciiEqualsIgnoreCase(name, "pagecount")) {
      text += kPageCountMarker;
    } else if (isCounter) {
      const TListStyleType type = ListStyleOf(args.size() > 1 ? ArgumentText(args[1]) : WString());
      if (AsciiEqualsIgnoreCase(name, "list-item")) {
        text += Formatted(*this, type, ListStart(ContainingBlock) + GetTypeIndex());
      } else {
        usesCounters();
        if (TCSSCounter* c = FindCounter(name)) text += Formatted(*this, type, c->Value);
      }
    } else if (isCounters) {
      usesCounters();
      // The separator is a string; anything else counts as its text.
      const WString separator = args.size() > 1 ? ArgumentText(args[1]) : WString();
      WString joined;
      for (int32_t value : NestedCounterValues(this, name)) {
        if (!joined.empty()) joined += separator;
        joined += Utf8ToWide(std::to_string(value));
      }
      text += joined;
    }
  }
  return text;
}

void TElement::EvaluateContentTokens(TElement& Target) {
  TBaseElementStyle* style = Target.Style.get();
  const TCSSValue* content = style ? style->FindValue(cssprop::Content) : nullptr;
  Target.SetGeneratedText(content ? ContentText(*content) : WString());
}

void TElement::EvaluateContent(const WString& Text, WString& Result) {
  Result = Text;
  if (Text == u"none") return;
  // A pseudo-element evaluates for its owner; a tree element's attributes
  // come from its parent.
  TElement* owner = GetPseudoOwner() ? GetPseudoOwner() : GetParentElement();
  const auto inner = [](const WString& T, size_t Open) {
    const size_t close = T.find(u')', Open);
    return close == WString::npos ? std::pair{T.substr(Open), T.size()} : std::pair{T.substr(Open, close - Open), close + 1};
  };
  if (Result.starts_with(u"attr(")) {
    const WString name(TrimControls(inner(Result, 5).first));
    Result = owner && owner->HasAttribute(name) ? owner->GetAttribute(name).str() : WString();
    return;
  }
  Result = ReplaceStr(Result, u"counter(page)",
                      Utf8ToWide(std::to_string(int64_t(GetLayoutContext().CurrentPage) + 1)));
  Result = ReplaceStr(Result, u"counter(pagecount)", kPageCountMarker);
  if (Result.starts_with(u"counter(")) {
    const auto [args, after] = inner(Result, 8);
    const size_t comma = args.find(u',');
    const WString name(TrimControls(args.substr(0, comma)));
    const TListStyleType type = ListStyleOf(comma == WString::npos ? WStringView() : TrimControls(args.substr(comma + 1)));
    WString value;
    for (const THtNode* e = this; e && value.empty(); e = e->Parent)
      if (const TCSSCounter* c = CounterOn(e, name)) value = Formatted(*this, type, c->Value);
    Result = value + Result.substr(after);
  } else if (Result.starts_with(u"counters(")) {
    const auto [args, after] = inner(Result, 9);
    const size_t comma = args.find(u',');
    const WString name(TrimControls(args.substr(0, comma)));
    const WString separator = comma == WString::npos ? WString() : args.substr(comma + 1);
    WString joined;
    for (const THtNode* e = this; e; e = e->Parent)
      if (const TCSSCounter* c = CounterOn(e, name)) {
        const WString value = Utf8ToWide(std::to_string(c->Value));
        joined = joined.empty() ? value : value + separator + joined;
      }
    Result = joined + Result.substr(after);
  }
}

}  // namespace ht
