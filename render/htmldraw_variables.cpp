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
// nothing, or the value grows past the bounds.
bool Substitute(const TCSSToken* T, size_t Size, const TLookup& Lookup, TCSSTokens& Out, int Depth) {
  if (Depth > kMaxSubstitutionDepth) return false;
  for (size_t i = 0; i < Size; ++i) {
    if (!IsVarCall(T[i])) {
      Out.push_back(T[i]);
      if (Out.size() > kMaxSubstitutedTokens) return false;
      continue;
    }
    if (i + 2 >= Size || T[i + 1].TokenType != ctOpenPar) return false;
    const size_t close = CloseOf(T, i + 1, Size);
    if (close >= Size) return false;
    const TCSSToken& name = T[i + 2];
    if (name.TokenType != ctIdent || name.Text.size() < 3) return false;
    if (const TCSSTokens* value = Lookup(name.Text)) {
      for (const TCSSToken& t : *value) Out.push_back(t);
      if (Out.size() > kMaxSubstitutedTokens) return false;
    } else if (i + 3 < close && T[i + 3].TokenType == ctComma) {
      if (!Substitute(T + i + 4, close - (i + 4), Lookup, Out, Depth + 1)) return false;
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

}  // namespace

const TCSSTokens* TCustomProperties::Find(WStringView Name) const {
  auto it = std::lower_bound(Items.begin(), Items.end(), Name,
                             [](const auto& Item, WStringView N) { return WStringView(Item.first) < N; });
  return it != Items.end() && WStringView(it->first) == Name ? &it->second : nullptr;
}

void TElementStyle::SubstituteVariables(TCSSWeightList& Weights, const TCSSWeightList* Customs,
                                        const TElementStyle* Parent) {
  if (Vars_) {
    Vars_->RetiredSections = std::move(Vars_->Sections);
    Vars_->Sections.clear();
  }
  std::shared_ptr<const TCustomProperties> inherited = Parent ? Parent->CustomProperties : nullptr;

  // The element's own declarations: the one of highest priority per name.
  std::vector<std::pair<WStringView, const TCSSTokens*>> own;
  if (Customs)
    for (int32_t i = Customs->Count(); i-- > 0;) {
      const TCSSValue* d = Customs->GetValue(i);
      const WStringView name = d->WrittenName();
      if (std::none_of(own.begin(), own.end(), [&](const auto& o) { return o.first == name; }))
        own.emplace_back(name, &d->Tokens);
    }
  if (own.empty()) {
    CustomProperties = inherited;
  } else {
    auto map = std::make_shared<TCustomProperties>();
    if (inherited) map->Items = inherited->Items;
    // 0 not yet resolved, 1 being resolved, 2 done.
    std::vector<uint8_t> state(own.size(), 0);
    std::vector<std::pair<WString, TCSSTokens>> resolved;
    auto set = [&](WStringView Name, TCSSTokens* Value) {
      auto it = std::lower_bound(map->Items.begin(), map->Items.end(), Name,
                                 [](const auto& Item, WStringView N) { return WStringView(Item.first) < N; });
      const bool found = it != map->Items.end() && WStringView(it->first) == Name;
      if (!Value) {
        if (found) map->Items.erase(it);
      } else if (found) {
        it->second = std::move(*Value);
      } else {
        map->Items.emplace(it, WString(Name), std::move(*Value));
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
      TCSSTokens out;
      bool ok = true;
      if (IsKeyword(value, "initial") || IsKeyword(value, "unset")) {
        ok = false;
      } else if (IsKeyword(value, "inherit")) {
        const TCSSTokens* up = inherited ? inherited->Find(own[K].first) : nullptr;
        if (up) out = *up;
        ok = up != nullptr;
      } else if (HasVarCall(value)) {
        ok = Substitute(value.data(), value.size(), lookup, out, 0);
      } else {
        out = value;
      }
      set(own[K].first, ok ? &out : nullptr);
      state[K] = 2;
      return ok;
    };
    for (size_t k = 0; k < own.size(); ++k) resolve(k);
    CustomProperties = map->Items.empty() ? nullptr : std::shared_ptr<const TCustomProperties>(std::move(map));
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
    TCSSTokens tokens;
    if (!Substitute(d->Tokens.data(), d->Tokens.size(), lookup, tokens, 0) || tokens.empty()) continue;
    auto section = std::make_unique<TCSSSection>();
    if (d->Section) section->BaseURL = d->Section->BaseURL;
    auto copy = std::make_unique<TCSSValue>();
    copy->SetWrittenName(d->WrittenName());
    copy->Tokens = std::move(tokens);
    copy->Important = d->Important;
    copy->Section = section.get();
    if (!copy->Prepare(section.get())) continue;
    section->Declarations.push_back(std::move(copy));
    section->ExpandShorthands();
    for (TCSSValue* member : section->ExpandedDeclarations) entries.push_back({key, order, member});
    Vars().Sections.push_back(std::move(section));
  }
  Weights.Clear();
  for (const TEntry& e : entries) Weights.AddValue(e.Key, e.Order, e.Declaration);
}

}  // namespace ht
