// Custom properties and var(): each element's custom properties come from
// the rules that match it over those of its parent, with their own var()
// references resolved where they are declared; the declarations that refer
// to one are replaced, for this element only, by copies with the values
// written in, prepared and expanded as the sheet's own declarations are.
#include <algorithm>
#include <functional>
#include <string>

#include "css/htmlcss_text.h"
#include "render/htmldraw_elemstyle.h"

namespace ht {

namespace {

using enum TCSSTokenType;

bool IsVarCall(const TCSSToken& T) { return T.TokenType == ctFunction && CSSTextIsIgnoreCase(T.Text, "var"); }

bool HasVarCall(const TCSSTokens& Tokens) {
  for (const TCSSToken& t : Tokens)
    if (IsVarCall(t)) return true;
  return false;
}

// The index of the parenthesis that closes the one at Open; Size when the
// value ends first.
size_t CloseOf(const TCSSToken* T, size_t Open, size_t Size) {
  int depth = 0;
  for (size_t i = Open; i < Size; ++i) {
    if (T[i].TokenType == ctOpenPar) ++depth;
    if (T[i].TokenType == ctClosePar && --depth == 0) return i;
  }
  return Size;
}

// Looks up a custom property by name for the substitution: the resolved
// tokens, or null when there is none (or it cannot be resolved).
using TLookup = std::function<const TCSSTokens*(WStringView)>;

constexpr int kMaxSubstitutionDepth = 32;
// Bounds what one value may grow to through references that repeat others.
constexpr size_t kMaxSubstitutedTokens = 4096;

// Appends T[0, Size) to Out with every var() replaced by the value it names
// or, without one, by its fallback; false when a reference resolves to
// nothing, or the value grows past kMaxSubstitutedTokens or past the Left
// tokens the element may still make (Left counts down as tokens go in; the
// lookup may resolve, and spend, on the way).
bool Substitute(const TCSSToken* T, size_t Size, const TLookup& Lookup, TCSSTokens& Out, size_t& Left, int Depth) {
  if (Depth > kMaxSubstitutionDepth) return false;
  for (size_t i = 0; i < Size; ++i) {
    if (!IsVarCall(T[i])) {
      if (Out.size() >= kMaxSubstitutedTokens || Left == 0) return false;
      Out.push_back(T[i]);
      --Left;
      continue;
    }
    if (i + 2 >= Size || T[i + 1].TokenType != ctOpenPar) return false;
    const size_t close = CloseOf(T, i + 1, Size);
    if (close >= Size) return false;
    const TCSSToken& name = T[i + 2];
    if (name.TokenType != ctIdent || name.Text.size() < 3) return false;
    if (const TCSSTokens* value = Lookup(name.Text)) {
      if (value->size() > kMaxSubstitutedTokens - Out.size() || value->size() > Left) return false;
      Out.insert(Out.end(), value->begin(), value->end());
      Left -= value->size();
    } else if (i + 3 < close && T[i + 3].TokenType == ctComma) {
      if (!Substitute(T + i + 4, close - (i + 4), Lookup, Out, Left, Depth + 1)) return false;
    } else {
      return false;
    }
    i = close;
  }
  return true;
}

bool IsKeyword(const TCSSTokens& Tokens, std::string_view Word) {
  return Tokens.size() == 1 && Tokens[0].TokenType == ctIdent && CSSTextIsIgnoreCase(Tokens[0].Text, Word);
}

bool SameTokens(const TCSSTokens& A, const TCSSTokens& B) {
  if (&A == &B) return true;
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i].TokenType != B[i].TokenType || WStringView(A[i].Text) != WStringView(B[i].Text)) return false;
  return true;
}

// The tokens one element's substitutions may make: the lesser of its own
// bound and what is left to the pass, which is charged what the element
// made once it is done.
class TSpending {
 public:
  explicit TSpending(TVariableBudget* Budget) : budget_(Budget) {
    constexpr size_t pass = TVariableBudget::kMaxPassTokens;
    if (budget_) Left = std::min(Left, pass - std::min(budget_->Spent, pass));
    given_ = Left;
  }
  ~TSpending() {
    if (budget_) budget_->Spent += given_ - Left;
  }
  TSpending(const TSpending&) = delete;
  TSpending& operator=(const TSpending&) = delete;
  size_t Left = TVariableBudget::kMaxElementTokens;

 private:
  TVariableBudget* budget_;
  size_t given_;
};

}  // namespace

const TCSSTokens* TCustomProperties::Find(WStringView Name) const {
  auto it = std::lower_bound(Items.begin(), Items.end(), Name,
                             [](const auto& Item, WStringView N) { return WStringView(Item.first) < N; });
  return it != Items.end() && WStringView(it->first) == Name ? it->second.get() : nullptr;
}

size_t TVariableBudget::HashOf(const TCustomProperties* Inherited, const TOwn& Own) {
  size_t hash = std::hash<const void*>()(Inherited);
  auto mix = [&hash](size_t Value) { hash ^= Value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2); };
  for (const auto& [name, tokens] : Own) {
    mix(std::hash<WStringView>()(name));
    for (const TCSSToken& t : *tokens) mix(std::hash<WStringView>()(WStringView(t.Text)) + size_t(t.TokenType));
  }
  return hash;
}

const std::shared_ptr<const TCustomProperties>* TVariableBudget::FindShared(const TInherited& Inherited,
                                                                           const TOwn& Own) const {
  auto [from, to] = Shared.equal_range(HashOf(Inherited.get(), Own));
  for (auto it = from; it != to; ++it) {
    const TShared& s = it->second;
    if (s.Inherited.get() != Inherited.get() || s.Own.size() != Own.size()) continue;
    bool same = true;
    for (size_t k = 0; k < Own.size() && same; ++k)
      same = s.Own[k].first == Own[k].first && SameTokens(*s.Own[k].second, *Own[k].second);
    if (same) return &s.Result;
  }
  return nullptr;
}

void TVariableBudget::AddShared(TInherited Inherited, TOwn Own, std::shared_ptr<const TCustomProperties> Result) {
  const size_t hash = HashOf(Inherited.get(), Own);
  Shared.emplace(hash, TShared{Inherited, std::move(Own), std::move(Result)});
}

const TVariableBudget::TSubstituted* TVariableBudget::FindSubstituted(const TCSSValue* Declaration,
                                                                      const TCustomProperties* Properties) const {
  if (Passes == 0) return nullptr;
  auto it = Substituted.find({Declaration, Properties});
  return it != Substituted.end() ? &it->second : nullptr;
}

void TVariableBudget::AddSubstituted(const TCSSValue* Declaration, TSubstituted Result) {
  if (Passes == 0) return;
  const TCustomProperties* properties = Result.Properties.get();
  Substituted.emplace(std::make_pair(Declaration, properties), std::move(Result));
}

void TElementStyle::SubstituteVariables(TCSSWeightList& Weights, const TCSSWeightList* Customs,
                                        const TElementStyle* Parent, TVariableBudget* Budget) {
  if (Vars_) {
    Vars_->RetiredSections = std::move(Vars_->Sections);
    Vars_->Sections.clear();
  }
  std::shared_ptr<const TCustomProperties> inherited = Parent ? Parent->CustomProperties : nullptr;
  TSpending spending(Budget);

  // The element's own declarations: the one of highest priority per name.
  TVariableBudget::TOwn own;
  if (Customs)
    for (int32_t i = Customs->Count(); i-- > 0;) {
      const TCSSValue* d = Customs->GetValue(i);
      const WStringView name = d->WrittenName();
      if (std::none_of(own.begin(), own.end(), [&](const auto& o) { return o.first == name; }))
        own.emplace_back(name, &d->Tokens);
    }
  const std::shared_ptr<const TCustomProperties>* shared =
      Budget && !own.empty() ? Budget->FindShared(inherited, own) : nullptr;
  if (own.empty()) {
    CustomProperties = inherited;
  } else if (shared) {
    CustomProperties = *shared;
  } else {
    auto map = std::make_shared<TCustomProperties>();
    if (inherited) map->Items = inherited->Items;
    // 0 not yet resolved, 1 being resolved, 2 done.
    std::vector<uint8_t> state(own.size(), 0);
    auto set = [&](WStringView Name, std::shared_ptr<const TCSSTokens> Value) {
      auto it = std::lower_bound(map->Items.begin(), map->Items.end(), Name,
                                 [](const auto& Item, WStringView N) { return WStringView(Item.first) < N; });
      const bool found = it != map->Items.end() && WStringView(it->first) == Name;
      if (!Value) {
        if (found) map->Items.erase(it);
      } else if (found) {
        it->second = std::move(Value);
      } else {
        map->Items.emplace(it, WString(Name), std::move(Value));
      }
    };
    std::function<bool(size_t)> resolve;
    TLookup lookup = [&](WStringView Name) -> const TCSSTokens* {
      for (size_t k = 0; k < own.size(); ++k)
        if (own[k].first == Name) return resolve(k) ? map->Find(Name) : nullptr;
      return map->Find(Name);
    };
    resolve = [&](size_t K) -> bool {
      if (state[K] == 2) return map->Find(own[K].first) != nullptr;
      if (state[K] == 1) return false;  // a cycle: the property is invalid
      state[K] = 1;
      const TCSSTokens& value = *own[K].second;
      std::shared_ptr<const TCSSTokens> result;
      if (IsKeyword(value, "initial") || IsKeyword(value, "unset")) {
      } else if (IsKeyword(value, "inherit")) {
        if (inherited) {
          auto it = std::lower_bound(inherited->Items.begin(), inherited->Items.end(), own[K].first,
                                     [](const auto& Item, WStringView N) { return WStringView(Item.first) < N; });
          if (it != inherited->Items.end() && WStringView(it->first) == own[K].first) result = it->second;
        }
      } else if (HasVarCall(value)) {
        TCSSTokens out;
        if (Substitute(value.data(), value.size(), lookup, out, spending.Left, 0))
          result = std::make_shared<const TCSSTokens>(std::move(out));
      } else {
        result = std::make_shared<const TCSSTokens>(value);
      }
      const bool ok = result != nullptr;
      set(own[K].first, std::move(result));
      state[K] = 2;
      return ok;
    };
    for (size_t k = 0; k < own.size(); ++k) resolve(k);
    CustomProperties = map->Items.empty() ? nullptr : std::shared_ptr<const TCustomProperties>(std::move(map));
    if (Budget) Budget->AddShared(inherited, std::move(own), CustomProperties);
  }

  // The declarations that refer to a custom property.
  const int32_t count = Weights.Count();
  int32_t first = -1;
  for (int32_t i = 0; i < count && first < 0; ++i)
    if (HasVarCall(Weights.GetValue(i)->Tokens)) first = i;
  if (first < 0) return;
  struct TEntry {
    uint32_t Key, Order;
    TCSSValue* Declaration;
  };
  std::vector<TEntry> entries;
  entries.reserve(size_t(count));
  const TCustomProperties* props = CustomProperties.get();
  const TLookup lookup = [props](WStringView Name) { return props ? props->Find(Name) : nullptr; };
  for (int32_t i = 0; i < count; ++i) {
    TCSSValue* d = Weights.GetValue(i);
    const uint32_t key = Weights.GetKey(i), order = Weights.GetOrder(i);
    if (i < first || !HasVarCall(d->Tokens)) {
      entries.push_back({key, order, d});
      continue;
    }
    // The same declaration substituted from the same properties earlier in
    // the pass comes out the same: its rule is shared.
    std::shared_ptr<TCSSSection> section;
    if (const TVariableBudget::TSubstituted* earlier = Budget ? Budget->FindSubstituted(d, props) : nullptr) {
      section = earlier->Section;
    } else {
      TCSSTokens tokens;
      // Not kept when it fails: the tokens left to this element may be
      // what failed it.
      if (!Substitute(d->Tokens.data(), d->Tokens.size(), lookup, tokens, spending.Left, 0) || tokens.empty())
        continue;
      section = std::shared_ptr<TCSSSection>(std::make_unique<TCSSSection>());
      if (d->Section) section->BaseURL = d->Section->BaseURL;
      auto copy = std::make_unique<TCSSValue>();
      copy->SetWrittenName(d->WrittenName());
      copy->Tokens = std::move(tokens);
      copy->Important = d->Important;
      copy->Section = section.get();
      if (copy->Prepare(section.get())) {
        section->Declarations.push_back(std::move(copy));
        section->ExpandShorthands();
      } else {
        section = nullptr;
      }
      if (Budget) Budget->AddSubstituted(d, {CustomProperties, section});
    }
    if (!section) continue;
    for (TCSSValue* member : section->ExpandedDeclarations) entries.push_back({key, order, member});
    Vars().Sections.push_back(std::move(section));
  }
  Weights.Clear();
  for (const TEntry& e : entries) Weights.AddValue(e.Key, e.Order, e.Declaration);
}

}  // namespace ht
