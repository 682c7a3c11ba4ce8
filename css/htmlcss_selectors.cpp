// Compound selectors: their parts, compilation into one matching operation
// and specificity.
#include <algorithm>
#include <array>
#include <type_traits>
#include <climits>

#include "css/htmlcss_sheet.h"
#include "css/htmlcss_text.h"
#include "markup/htdictionary.h"
#include "markup/htutils_text.h"

namespace ht {

void TCSSSelector::AddClass(std::string_view Name) { AddClass(WStringView(Utf8ToWide(Name))); }

void TCSSSelector::AddClass(WStringView Name) {
  TCSSClassRec& rec = Classes.emplace_back();
  WString lower(CSSTrim(Name));
  for (WChar& c : lower) c = AsciiLower(c);
  rec.Name = lower;
  rec.Hash = RSHash(rec.Name);
}

void TCSSSelector::ShareClass(const TCSSText& Name) {
  const WStringView trimmed = CSSTrim(Name.View());
  if (!Name.IsView()) {
    AddClass(trimmed);
    return;
  }
  // One pass finds capitals and computes RSHash, two characters a step:
  // h * a(i) * a(i+1) + c(i) * a(i+1) + c(i+1) is the same value as two
  // single steps, with one multiplication on the chain from step to step
  // instead of two.
  constexpr uint32_t kB = 378551u;
  const WChar* p = trimmed.data();
  const size_t n = trimmed.size();
  uint32_t h = 0, a = 63689;
  bool capitals = false;
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const uint32_t c0 = p[i], c1 = p[i + 1];
    const uint32_t a1 = a * kB;
    h = h * (a * a1) + (c0 * a1 + c1);
    a = a1 * kB;
    capitals |= (c0 - u'A' < 26u) | (c1 - u'A' < 26u);
  }
  if (i < n) {
    h = h * a + p[i];
    capitals |= uint32_t(p[i]) - u'A' < 26u;
  }
  if (capitals) {
    AddClass(trimmed);
    return;
  }
  TCSSClassRec& rec = Classes.emplace_back();
  rec.Name.SetView(trimmed.data(), trimmed.size());
  rec.Hash = h;
}

namespace {

// A pseudo-class keyword packed for look-up: its ASCII letters, any case,
// five bits each, dashes left out; 0 for a keyword with any other character
// or too long for a pseudo-class name. Equal keys mean the same keyword
// as the enumeration's name look-up compares them.
constexpr size_t kMaxPseudoLetters = 12;
template <class CharT>
constexpr uint64_t PseudoKey(std::basic_string_view<CharT> S) {
  uint64_t key = 0;
  size_t n = 0;
  for (const CharT ch : S) {
    if (ch == CharT('-')) continue;
    const auto u = static_cast<std::make_unsigned_t<CharT>>(ch);
    const uint32_t l = uint32_t(u) | 0x20;
    if (u > 0x7F || l < 'a' || l > 'z' || ++n > kMaxPseudoLetters) return 0;
    key = key << 5 | (l - 'a' + 1);
  }
  return key;
}

// The keys of the pseudo-class names after their prefix "pc"; 0 for the
// names without it, which no keyword matches.
constexpr auto kPseudoKeys = [] {
  constexpr auto names = HtEnumNames(TCSSPseudoClass{});
  std::array<uint64_t, names.size()> keys{};
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].size() > 2 && names[i].substr(0, 2) == "pc") keys[i] = PseudoKey(names[i].substr(2));
  return keys;
}();

template <class CharT>
TCSSPseudoClass PseudoClassOf(std::basic_string_view<CharT> Name) {
  const uint64_t key = PseudoKey(Name);
  if (key != 0)
    for (size_t i = 0; i < kPseudoKeys.size(); ++i)
      if (kPseudoKeys[i] == key) {
        const auto pseudo = TCSSPseudoClass(i);
        if (pseudo == TCSSPseudoClass::pcNone || pseudo == TCSSPseudoClass::Unused19 ||
            pseudo == TCSSPseudoClass::Unused20)
          break;
        return pseudo;
      }
  return TCSSPseudoClass::pcUnknown;
}

}  // namespace

void TCSSSelector::AddPseudoClass(std::string_view Name, const TCSSToken* Argument) {
  AddPseudoClass(PseudoClassOf(Name), Argument);
}

void TCSSSelector::AddPseudoClass(WStringView Name, const TCSSToken* Argument) {
  AddPseudoClass(PseudoClassOf(Name), Argument);
}

void TCSSSelector::AddPseudoClass(TCSSPseudoClass pseudo, const TCSSToken* Argument) {
  if (PseudoClasses.Contains(pseudo)) return;
  PseudoClasses.Include(pseudo);
  ++PseudoClassCount;
  if (FirstPseudoClass == TCSSPseudoClass::pcNone) FirstPseudoClass = pseudo;
  if (!Argument) return;
  if (CSSTextIs(Argument->Text, "odd")) {
    NthArgument = -1;
  } else if (CSSTextIs(Argument->Text, "even")) {
    NthArgument = -2;
  } else {
    const bool numeric = Argument->TokenType == TCSSTokenType::ctNumber ||
                         Argument->TokenType == TCSSTokenType::ctPercentage ||
                         Argument->TokenType == TCSSTokenType::ctDimension;
    NthArgument = numeric ? int32_t(std::clamp<int64_t>(RoundEven(Argument->Number), INT32_MIN, INT32_MAX)) : 0;
  }
}

namespace {

void ParseConditions(std::string_view Text, std::vector<TCSSCondition>& Conditions) {
  while (!Text.empty()) {
    const size_t sep = Text.find('\x01');
    const std::string_view group = Text.substr(0, sep);
    Text = sep == std::string_view::npos ? std::string_view() : Text.substr(sep + 1);
    TCSSCondition c;
    const size_t eq = group.find('=');
    if (eq == std::string_view::npos) {
      c.Name = std::string(group);
    } else {
      c.Name = std::string(CSSTrim(group.substr(0, eq)));
      c.Value = Utf8ToWide(CSSTrim(group.substr(eq + 1)));
      static constexpr std::string_view kOps = "!$*^|~";
      static constexpr uint8_t kCodes[] = {6, 2, 3, 1, 5, 4};
      const size_t op = c.Name.empty() ? std::string_view::npos : kOps.find(c.Name.back());
      if (op != std::string_view::npos) {
        c.Op = kCodes[op];
        c.Name.pop_back();
      }
    }
    Conditions.push_back(std::move(c));
  }
}

}  // namespace

void TCSSSelector::Compile() {
  using M = TCSSSelectorMatcher;
  // The chain is compiled from the subject to the left without recursion,
  // so a long chain costs no stack.
  for (TCSSSelector* s = this; s; s = s->Next.get()) {
    if (!s->AttributeText.empty()) ParseConditions(s->AttributeText, s->Conditions);
    // Negated compounds keep the general matcher, but their attribute
    // conditions must be read too, or ":not([a])" would test nothing.
    for (const auto& negation : s->NotSelectors)
      if (!negation->AttributeText.empty() && negation->Conditions.empty())
        ParseConditions(negation->AttributeText, negation->Conditions);
    const TCSSPseudoClasses p =
        s->PseudoClasses - TCSSPseudoClasses{TCSSPseudoClass::pcBefore, TCSSPseudoClass::pcAfter, TCSSPseudoClass::pcMarker};
    const bool tag = !s->Tag.empty(), id = !s->Id.empty(), attr = !s->AttributeText.empty(),
               classes = !s->Classes.empty(), pseudo = !p.Empty();
    if (s->Universal && !id && !attr && !classes && !pseudo)
      s->Matcher = M::Any;
    else if (s->Universal)
      s->Matcher = M::General;
    else if (tag && !id && !attr && !classes && !pseudo)
      s->Matcher = M::Tag;
    else if (!tag && id && !attr && !classes && !pseudo)
      s->Matcher = M::Id;
    else if (!tag && !id && !attr && classes && !pseudo)
      s->Matcher = M::Classes;
    else if (tag && !id && !attr && classes && !pseudo)
      s->Matcher = M::TagAndClasses;
    else if (!tag && !id && attr && !classes && pseudo)
      s->Matcher = M::AttributesAndPseudo;
    else if (!tag && !id && attr && !classes && !pseudo)
      s->Matcher = M::Attributes;
    else if (!tag && !id && !attr && classes && pseudo)
      s->Matcher = M::ClassesAndPseudo;
    else
      s->Matcher = M::General;
  }
}

int32_t TCSSSelector::GetSpecificity() const {
  int64_t sum = 0;
  for (const TCSSSelector* s = this; s; s = s->Next.get()) {
    if (!s->Tag.empty() && !s->Universal) sum += 1;
    sum += 16 * int64_t(s->Classes.size());
    sum += 16 * int64_t(s->PseudoClassCount);
    if (!s->Id.empty()) sum += 256;
    if (!s->AttributeText.empty()) sum += 16;
  }
  return int32_t(std::min<int64_t>(sum, INT32_MAX));
}

}  // namespace ht
