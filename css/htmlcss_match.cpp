// Selector matching: the matching operation of one compound against a node,
// and the whole-chain match across combinators.
//
// The chain match never backtracks more than it has to: a compound that
// fails reports how far the failure reaches. When the search for an ancestor
// (or an earlier sibling) found nothing, no more distant start can find
// anything either, since its ancestors (earlier siblings) are a subset of the
// ones just searched; the enclosing searches then stop at once. So a chain of
// K compounds costs at most K walks over a node's ancestors and siblings,
// however many of them match their own compound.
#include <cstring>

#include "css/htmlcss_node.h"
#include "css/htmlcss_selectors.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

namespace {

using enum TCSSPseudoClass;

// The styled node behind N, or null for a node of another class.
TStyledHTMLNode* AsStyled(THtNode* N) { return TStyledHTMLNode::From(N); }

TCSSPseudoClasses StateOf(THtNode* N) {
  const TStyledHTMLNode* styled = AsStyled(N);
  return styled && styled->Style ? styled->Style->PseudoClassState : TCSSPseudoClasses();
}

// UTF-16 Text equals the UTF-8 text Utf8.
bool SameText(WStringView Text, std::string_view Utf8) {
  if (Text.size() == Utf8.size()) {
    size_t i = 0;
    while (i < Text.size() && static_cast<unsigned char>(Utf8[i]) < 0x80 && Text[i] == WChar(Utf8[i])) ++i;
    if (i == Text.size()) return true;
    if (static_cast<unsigned char>(Utf8[i]) < 0x80) return false;
  } else if (Text.size() > Utf8.size()) {
    return false;  // UTF-8 never has fewer units than UTF-16
  }
  return Text == Utf8ToWide(Utf8);
}

// A wide copy of a short 8-bit name without allocating for ASCII names.
class TWideName {
 public:
  explicit TWideName(std::string_view Name) {
    bool ascii = Name.size() <= sizeof(buf_) / sizeof(buf_[0]);
    for (size_t i = 0; ascii && i < Name.size(); ++i) {
      if (static_cast<unsigned char>(Name[i]) >= 0x80) ascii = false;
      buf_[i] = WChar(Name[i]);
    }
    if (ascii)
      view_ = WStringView(buf_, Name.size());
    else
      view_ = long_ = Utf8ToWide(Name);
  }
  WStringView View() const { return view_; }

 private:
  WChar buf_[64];
  WString long_;
  WStringView view_;
};

bool TestTag(const TCSSSelector& S, const THtNode* N) {
  return S.Universal || S.Tag.empty() || SameText(N->Tag, S.Tag);
}

bool TestId(const TCSSSelector& S, const THtNode* N) { return S.Id.empty() || SameText(N->GetId(), S.Id); }

bool SameClass(const TCSSClassRec& A, const TCSSClassRec& B) { return A.Hash == B.Hash && A.Name == B.Name; }

bool TestClasses(const TCSSSelector& S, THtNode* N) {
  if (S.Classes.empty()) return true;
  const TStyledHTMLNode* styled = AsStyled(N);
  if (!styled || styled->Classes.size() < S.Classes.size()) return false;
  if (!styled->HasFlag(nfSeveralClasses)) return SameClass(styled->Classes[0], S.Classes[0]);
  for (const TCSSClassRec& wanted : S.Classes) {
    bool found = false;
    for (const TCSSClassRec& have : styled->Classes)
      if (SameClass(have, wanted)) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

bool TestPseudo(const TCSSSelector& S, const THtNode* N, TCSSPseudoClasses State) {
  if (S.PseudoClasses.Contains(pcNthChild)) {
    return S.NthMatches(1 + N->GetElementIndex()) &&
           (S.PseudoClasses - TCSSPseudoClasses{pcNthChild} - State).Empty();
  }
  if (S.PseudoClasses.Contains(pcNthOfType))
    return S.NthMatches(1 + N->GetTypeIndex()) &&
           (S.PseudoClasses - TCSSPseudoClasses{pcNthOfType} - State).Empty();
  return (S.PseudoClasses - State).Empty();
}

bool IsListSpace(WChar C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\f'; }

// "~=": Want is one of the white-space separated words of Value; a word
// never holds white space and is never empty, so such a Want matches
// nothing.
bool HasListWord(WStringView Value, WStringView Want) {
  if (Want.empty()) return false;
  for (WChar c : Want)
    if (IsListSpace(c)) return false;
  for (size_t at = Value.find(Want); at != WStringView::npos; at = Value.find(Want, at + 1)) {
    const size_t end = at + Want.size();
    if ((at == 0 || IsListSpace(Value[at - 1])) && (end == Value.size() || IsListSpace(Value[end]))) return true;
  }
  return false;
}

bool TestCondition(const TCSSCondition& C, const THtAttributes& Attributes) {
  const TWideName name(C.Name);
  int index;
  if (!Attributes.Find(name.View(), index)) return C.Op == 6;
  const WStringView value = Attributes.GetValueByIndex(index);
  const WStringView want = C.Value;
  switch (C.Op) {
    case 0: return want.empty() || value == want;
    // An empty prefix, suffix or part matches nothing.
    case 1: return !want.empty() && value.starts_with(want);
    case 2: return !want.empty() && value.ends_with(want);
    case 3: return !want.empty() && value.find(want) != WStringView::npos;
    case 4: return HasListWord(value, want);
    case 5: return value == want || (value.size() > want.size() && value.starts_with(want) && value[want.size()] == u'-');
    case 6: return value != want;
    default: return false;
  }
}

bool TestAttributes(const TCSSSelector& S, const THtNode* N) {
  if (S.AttributeText.empty()) return true;
  if (!N->Attributes) return false;
  for (const TCSSCondition& c : S.Conditions)
    if (!TestCondition(c, *N->Attributes)) return false;
  return true;
}

// The matching operation Compile chose; each one tests only the parts its
// compound has, in the order of the general one.
bool RunMatcher(const TCSSSelector& S, THtNode* N, TCSSPseudoClasses State) {
  using M = TCSSSelectorMatcher;
  switch (S.Matcher) {
    case M::Any: return true;
    case M::Tag: return SameText(N->Tag, S.Tag);
    case M::Id: return SameText(N->GetId(), S.Id);
    case M::Classes: return TestClasses(S, N);
    case M::TagAndClasses: return SameText(N->Tag, S.Tag) && TestClasses(S, N);
    case M::AttributesAndPseudo: return TestPseudo(S, N, State) && TestAttributes(S, N);
    case M::Attributes: return TestAttributes(S, N);
    case M::ClassesAndPseudo: return TestClasses(S, N) && TestPseudo(S, N, State);
    case M::General: break;
  }
  return TestTag(S, N) && TestId(S, N) && TestClasses(S, N) && TestPseudo(S, N, State) && TestAttributes(S, N);
}

// How far a failure reaches: only this node; every earlier sibling of it as
// well; or every node further up or back in the search as well.
enum class TResult : uint8_t { Matches, FailsLocally, FailsAllSiblings, FailsCompletely };

// The index of N in List (-1 when absent). Styling visits siblings in
// order, so the last answer, checked against the list before it is used,
// usually finds the place in a step or two instead of a scan of the list.
int32_t IndexIn(const THtNodeList& List, const THtNode* N) {
  thread_local const THtNodeList* lastList = nullptr;
  thread_local int32_t lastIndex = -1;
  if (&List == lastList)
    for (int32_t guess : {lastIndex, lastIndex + 1, lastIndex - 1})
      if (guess >= 0 && guess < List.GetCount() && List.GetNode(guess) == N) {
        lastIndex = guess;
        return guess;
      }
  lastList = &List;
  lastIndex = List.IndexOf(N);
  return lastIndex;
}

// The element sibling just before N, or null.
THtNode* PreviousElement(THtNode* N) {
  THtNode* parent = N->Parent;
  if (!parent || !parent->Nodes) return nullptr;
  const THtNodeList& list = *parent->Nodes;
  for (int32_t i = IndexIn(list, N) - 1; i >= 0; --i) {
    THtNode* s = list.GetNode(i);
    if (s && !s->Tag.empty()) return s;
  }
  return nullptr;
}

TResult MatchChain(const TCSSSelector& T, THtNode* N, TCSSPseudoClasses PseudoElement);

TResult MatchRelation(const TCSSSelector& T, THtNode* N, TCSSPseudoClasses PseudoElement) {
  const TCSSSelector& next = *T.Next;
  switch (T.Combinator) {
    case 1:
      if (!N->Parent) return TResult::FailsCompletely;
      return MatchChain(next, N->Parent, PseudoElement);
    case 2: {
      THtNode* s = PreviousElement(N);
      if (!s) return TResult::FailsAllSiblings;
      return MatchChain(next, s, PseudoElement);
    }
    case 3: {
      THtNode* parent = N->Parent;
      if (!parent || !parent->Nodes) return TResult::FailsAllSiblings;
      const THtNodeList& list = *parent->Nodes;
      for (int32_t i = IndexIn(list, N) - 1; i >= 0; --i) {
        THtNode* s = list.GetNode(i);
        if (!s || s->Tag.empty()) continue;
        const TResult r = MatchChain(next, s, PseudoElement);
        if (r != TResult::FailsLocally) return r;
      }
      return TResult::FailsAllSiblings;
    }
    default:
      for (THtNode* a = N->Parent; a; a = a->Parent) {
        const TResult r = MatchChain(next, a, PseudoElement);
        if (r == TResult::Matches || r == TResult::FailsCompletely) return r;
      }
      return TResult::FailsCompletely;
  }
}

TResult MatchChain(const TCSSSelector& T, THtNode* N, TCSSPseudoClasses PseudoElement) {
  const TCSSPseudoClasses state = StateOf(N) | PseudoElement;
  if (!RunMatcher(T, N, state)) return TResult::FailsLocally;
  for (const auto& negation : T.NotSelectors)
    if (RunMatcher(*negation, N, state)) return TResult::FailsLocally;
  if (!T.Next) return TResult::Matches;
  return MatchRelation(T, N, PseudoElement);
}

}  // namespace

bool MatchCompound(const TCSSSelector& Selector, THtNode* Node, TCSSPseudoClasses State) {
  return RunMatcher(Selector, Node, State);
}

bool MatchSelector(THtNode* Node, const TCSSSelector* Selector, TCSSPseudoClasses PseudoElement) {
  if (!Node || !Selector || !(PseudoElement - Selector->PseudoClasses).Empty()) return false;
  // A selector of a pseudo-element ("p::before") matches that box only,
  // never the element itself.
  constexpr TCSSPseudoClasses kPseudoElements{pcBefore, pcAfter, pcMarker};
  if (!((Selector->PseudoClasses & kPseudoElements) - PseudoElement).Empty()) return false;
  return MatchChain(*Selector, Node, PseudoElement) == TResult::Matches;
}

}  // namespace ht
