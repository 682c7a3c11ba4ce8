// Rule lookup: which declarations of a sheet apply to a node, in cascade
// order; media evaluation; keyframe values.
#include <algorithm>
#include <vector>

#include "css/htmlcss_node.h"
#include "css/htmlcss_sheet.h"

namespace ht {

namespace {

using enum TCSSPseudoClass;

// Calls Visit(list) for every candidate list of Maps for Node, in lookup
// order: id, classes, the attribute lists, the element name, "*", then the
// pseudo-class entries that Wanted meets (every entry when Wanted is
// null). Attribute lists whose required attribute the node lacks are
// handed to Skip instead.
template <class VisitFn, class SkipFn>
bool VisitCandidates(TCSSStyleMaps& Maps, THtNode* Node, const TClassesArray& Classes, const TCSSPseudoClasses* Wanted,
                     VisitFn&& Visit, SkipFn&& Skip) {
  const auto visitIn = [&](const TCSSStyleMap* map, uint32_t hash, WStringView key) {
    if (!map) return false;
    const int32_t slot = map->FindIndex(hash, key);
    return slot >= 0 && Visit(*map->Table()[slot].Value);
  };
  if (Node->Attributes) {
    const WStringView id = Node->GetId();
    if (!id.empty() && Maps.IdMap && visitIn(Maps.IdMap.get(), Maps.IdMap->Hash(id), id)) return true;
    if (Maps.ClassMap)
      for (const TCSSClassRec& c : Classes)
        if (visitIn(Maps.ClassMap.get(), c.Hash, c.Name)) return true;
    if (const TCSSStyleMap* attrs = Maps.AttributeMap.get()) {
      int32_t visited = 0;
      for (TCSSSelectors* list : attrs->Unindexed) {
        visited += int32_t(list->Items.size());
        if (Visit(*list)) return true;
      }
      const THtAttributes& a = *Node->Attributes;
      WString lower;
      for (int i = 0; i < a.Count(); ++i) {
        WStringView name = a.GetName(i);
        if (std::any_of(name.begin(), name.end(), [](WChar c) { return IsAsciiUpper(c); })) {
          lower.assign(name);
          AsciiLowerInPlace(lower);
          name = lower;
        }
        const auto found = attrs->ByAttribute.find(name);
        if (found == attrs->ByAttribute.end()) continue;
        for (TCSSSelectors* list : found->second) {
          visited += int32_t(list->Items.size());
          if (Visit(*list)) return true;
        }
      }
      Skip(attrs->SelectorCount - visited);
    }
  }
  if (!Node->Tag.empty() && visitIn(Maps.TagMap.get(), Node->TagHash, Node->Tag)) return true;
  if (visitIn(Maps.TagMap.get(), Maps.TagMap->Hash(u"*"), u"*")) return true;
  if (const TCSSStyleMap* pseudo = Maps.PseudoMap.get()) {
    if (Wanted && (*Wanted & pseudo->PseudoMask).Empty()) return false;
    for (const auto& entry : pseudo->PseudoEntries)
      if ((!Wanted || Wanted->Contains(entry.Key)) && Visit(*entry.Selectors)) return true;
  }
  return false;
}

// Calls Visit(list) for every list of Maps, whatever its key.
template <class VisitFn>
void VisitAllLists(TCSSStyleMaps& Maps, VisitFn&& Visit) {
  for (const TCSSStyleMap* map :
       {Maps.IdMap.get(), Maps.ClassMap.get(), Maps.AttributeMap.get(), Maps.TagMap.get(), Maps.PseudoMap.get()}) {
    if (!map) continue;
    for (const TCSSSelectors* list : map->Lists) Visit(*list);
    for (const auto& entry : map->PseudoEntries) Visit(*entry.Selectors);
  }
}

// Files the custom property declarations of S's rule in Customs.
void AddCustomDeclarations(const TCSSSelector& S, TCSSWeightList& Customs) {
  for (const auto& d : S.Section->Declarations) {
    const WStringView name = d->WrittenName();
    if (d->IsCustom && name.size() > 2 && name[0] == u'-' && name[1] == u'-')
      Customs.AddValue((d->Important ? 0xFF000000u : 0u) | uint32_t(S.Weight), uint32_t(S.Order), d.get());
  }
}

}  // namespace

void TCSSStyleSheet::ReadPendingRulesFor(const TStyledHTMLNode& Node) {
  std::vector<TCSSPendingRules::TRule> rules;
  if (Node.Attributes) {
    const WStringView id = Node.GetId();
    if (!id.empty()) Pending_->Take(true, id, rules);
  }
  for (const TCSSClassRec& c : Node.Classes) Pending_->Take(false, c.Name.View(), rules);
  ReadPendingRules(rules);
}

void TCSSStyleSheet::CollectMatchingRules(TStyledHTMLNode* Node, TCSSWeightList& WeightList,
                                          TCSSPseudoClasses PseudoElement, TCSSStyleMaps& AMaps,
                                          const TCSSAncestorFilter* Filter, TCSSWeightList* Customs) {
  if (!Node) return;
  // The rules that wait for this node's id or classes are read first.
  if (Pending_ && !Pending_->Empty() && &AMaps == Maps.get()) [[unlikely]] {
    if (PlainMatching)
      ReadAllPendingRules();
    else
      ReadPendingRulesFor(*Node);
  }
  // Only a sheet that declares custom properties has any to add.
  if (!Variables) Customs = nullptr;
  const TClassesArray& classes = Node->Classes;
  const TCSSPseudoClasses state = Node->Style ? Node->Style->PseudoClassState : TCSSPseudoClasses();
  const TCSSPseudoClasses wanted = state | PseudoElement | TCSSPseudoClasses{pcNthChild, pcNthOfType};
  TCSSCascadeStats* stats = Stats;
  const TCSSAncestorFilter* filter = !PlainMatching && Filter && Filter->Covers(Node) ? Filter : nullptr;
  // The rules found, in the order found; kept by the thread for its
  // storage (the lookup calls nothing that looks up rules again).
  thread_local std::vector<TCSSMatchedRule> matchedRules;
  std::vector<TCSSMatchedRule>& matched = matchedRules;
  matched.clear();
  const auto visit = [&](const TCSSSelectors& list) {
    const bool keyed = filter && list.AncestorKeys.size() == list.Items.size();
    for (size_t i = 0; i < list.Items.size(); ++i) {
      const TCSSSelector* s = list.Items[i];
      if (stats) ++stats->Candidates;
      if (!s->Section || (s->Section->MediaSet && s->Section->MediaSet->Excluded) ||
          classes.size() < s->Classes.size() || (keyed && !filter->MayMatch(list.AncestorKeys[i]))) {
        if (stats) ++stats->Rejected;
        continue;
      }
      if (!MatchSelector(Node, s, PseudoElement)) continue;
      if (stats) ++stats->Matched;
      matched.push_back({s->Section, uint32_t(s->Weight), uint32_t(s->Order)});
      if (Customs) AddCustomDeclarations(*s, *Customs);
    }
    return false;
  };
  // The declarations of the rules found go to their places in one step:
  // one by one, each would move the items after it.
  if (PlainMatching)
    VisitAllLists(AMaps, visit);
  else
    VisitCandidates(AMaps, Node, classes, &wanted, visit, [&](int32_t skipped) {
      if (stats) {
        stats->Candidates += uint64_t(skipped);
        stats->Rejected += uint64_t(skipped);
      }
    });
  WeightList.AddRules(matched.data(), matched.size());
}

void TCSSStyleSheet::AddUniversalValues(TCSSWeightList& WeightList, TCSSWeightList* Customs) {
  const TCSSSelectors* list = Maps->TagMap->ListFor(u"*", false);
  if (!list || list->Items.empty()) return;
  const TCSSSelector* s = list->Items[0];
  for (TCSSValue* d : s->Section->ExpandedDeclarations)
    if (!d->IsCustom && d->Prop && d->Prop->Id != cssprop::Unknown)
      WeightList.AddValue(uint32_t(s->Weight), uint32_t(s->Order), d);
  if (Customs && Variables) AddCustomDeclarations(*s, *Customs);
}

void TCSSStyleSheet::MatchPseudoElements(TStyledHTMLNode* Node, uint32_t& Flags) {
  if (!Node) return;
  const std::pair<TCSSStyleMaps*, TCSSPseudoClass> kinds[] = {
      {BeforeMaps.get(), pcBefore}, {AfterMaps.get(), pcAfter}, {MarkerMaps.get(), pcMarker}};
  for (const auto& [maps, bit] : kinds) {
    if (!maps) continue;
    const bool found = VisitCandidates(
        *maps, Node, Node->Classes, nullptr,
        [&](const TCSSSelectors& list) {
          for (const TCSSSelector* s : list.Items)
            if (MatchCompound(*s, Node, s->PseudoClasses)) return true;
          return false;
        },
        [](int32_t) {});
    if (found) Flags |= uint32_t(1) << uint32_t(bit);
  }
}

bool TCSSMediaSet::Matches(TCSSMedia Media, int32_t Width, int32_t DeviceWidth) const {
  const bool type = MediaTypes == TCSSMediaTypes{TCSSMedia::cmAll} || MediaTypes.Contains(Media);
  if (!type || !HasWidthConditions) return type;
  if (Width < MinWidth || (MaxWidth != 0 && Width > MaxWidth)) return false;
  if (DeviceWidth == 0) DeviceWidth = Width;
  return !(DeviceWidth < MinDeviceWidth || (MaxDeviceWidth != 0 && DeviceWidth > MaxDeviceWidth));
}

bool TCSSStyleSheet::EvaluateMedia(TCSSMedia Media, int32_t Width, int32_t DeviceWidth) {
  TCSSMediaEnv env;
  env.Media = Media;
  env.Width = Width;
  env.DeviceWidth = DeviceWidth;
  return EvaluateMedia(env);
}

bool TCSSStyleSheet::EvaluateMedia(const TCSSMediaEnv& Env) {
  bool changed = false;
  for (TCSSMediaSet* set : MediaSets) {
    const bool excluded = !set->Matches(Env);
    if (excluded != set->Excluded) changed = true;
    set->Excluded = excluded;
  }
  return changed;
}

void TCSSWeightList::AddValue(uint32_t Key, uint32_t Order, TCSSValue* Declaration) {
  // Runs of one key up to this length are searched for a duplicate directly.
  constexpr int32_t kShortRun = 32;
  const int32_t count = Count();
  const TIDItem* items = Items();
  const auto key = [items](int32_t i) { return uint32_t(items[i].Id); };
  int32_t position;
  if (count == 0 || Key < key(0)) {
    position = 0;
  } else if (Key > key(count - 1)) {
    position = count;
  } else {
    int32_t first;
    FindCardinal(Key, first);
    // After the last item of the same key with no later order.
    int32_t lo = first, hi = count;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (key(mid) == Key && items[mid].Data <= Order)
        lo = mid + 1;
      else
        hi = mid;
    }
    position = lo;
    if (!hashed_ && position - first > kShortRun) {
      for (int32_t i = 0; i < count; ++i) {
        auto [it, added] = seen_.try_emplace({items[i].Obj, uint32_t(items[i].Id)}, items[i].Data);
        if (!added) it->second = std::min(it->second, items[i].Data);
      }
      hashed_ = true;
    }
    if (!hashed_) {
      for (int32_t i = first; i < position; ++i)
        if (items[i].Obj == Declaration) return;
    } else if (auto it = seen_.find({Declaration, Key}); it != seen_.end() && it->second <= Order) {
      return;
    }
  }
  if (hashed_) {
    auto [it, added] = seen_.try_emplace({Declaration, Key}, Order);
    if (!added) it->second = std::min(it->second, Order);
  }
  InsertItem(position, int32_t(Key), Declaration).Data = Order;
}

namespace {

// What AddRules works in, kept by the thread for its storage.
struct TRuleScratch {
  // A declaration to add, Sequence its place in the sequence given.
  struct TValue {
    uint32_t Key;
    uint32_t Order;
    uint32_t Sequence;
    TCSSValue* Declaration;
  };
  std::vector<TValue> Values;
  std::vector<uint32_t> RuleSequence;

  // A set of pointers (sections, or declarations with their keys) in open
  // addressing; a slot belongs to the set when it holds the current
  // generation, so a new set costs nothing but its first slots.
  struct TSlot {
    const void* Pointer;
    uint32_t Key;
    uint32_t Order;
    uint32_t Generation;
  };
  std::vector<TSlot> Slots;
  uint32_t Generation = 0;
  int Bits = 0;

  // Starts an empty set with room for N members.
  void BeginSet(size_t N) {
    int bits = 4;
    while ((size_t(1) << bits) < 2 * N) ++bits;
    if (bits > Bits || ++Generation == 0) {
      Bits = std::max(bits, Bits);
      Slots.assign(size_t(1) << Bits, TSlot{nullptr, 0, 0, 0});
      Generation = 1;
    }
  }
  // The slot of (Pointer, Key): the member's, or the free one it would take.
  TSlot& SlotOf(const void* Pointer, uint32_t Key) {
    const size_t mask = (size_t(1) << Bits) - 1;
    const uint64_t h =
        (uint64_t(reinterpret_cast<uintptr_t>(Pointer)) ^ (uint64_t(Key) << 40 ^ Key)) * 0x9E3779B97F4A7C15ull;
    for (size_t i = size_t(h >> (64 - Bits));; i = (i + 1) & mask) {
      TSlot& slot = Slots[i];
      if (slot.Generation != Generation || (slot.Pointer == Pointer && slot.Key == Key)) return slot;
    }
  }
  // Adds (Pointer, Key) at Order; false when it is a member at an order
  // not above Order already (a lower one replaces the higher).
  bool Add(const void* Pointer, uint32_t Key, uint32_t Order = 0) {
    TSlot& slot = SlotOf(Pointer, Key);
    if (slot.Generation != Generation) {
      slot = {Pointer, Key, Order, Generation};
      return true;
    }
    if (slot.Order <= Order) return false;
    slot.Order = Order;
    return true;
  }
};

TRuleScratch& RuleScratch() {
  thread_local TRuleScratch scratch;
  return scratch;
}

bool CascadeBefore(uint32_t KeyA, uint32_t OrderA, uint32_t KeyB, uint32_t OrderB) {
  return KeyA != KeyB ? KeyA < KeyB : OrderA < OrderB;
}

}  // namespace

void TCSSWeightList::AddRules(const TCSSMatchedRule* Rules, size_t Count) {
  if (Count == 0) return;
  TRuleScratch& x = RuleScratch();
  std::vector<TRuleScratch::TValue>& values = x.Values;
  values.clear();
  const int32_t count = this->Count();
  TIDItem* items = Items();
  // Nothing to leave out when every rule is a section of its own that no
  // item comes from: a declaration belongs to one section, and only a
  // declaration held already under the same key is not added again.
  bool distinct = !hashed_;
  if (distinct) {
    x.BeginSet(size_t(count) + Count);
    const void* last = nullptr;
    for (int32_t i = 0; i < count; ++i) {
      const auto* d = static_cast<const TCSSValue*>(items[i].Obj);
      const void* section = d ? d->Section : nullptr;
      if (section != last) x.Add(section, 0);
      last = section;
    }
    // Weights below the important bit keep the important declarations
    // after all others.
    for (size_t k = 0; k < Count && distinct; ++k)
      distinct = Rules[k].Weight < 0x01000000u && x.Add(Rules[k].Section, 0);
  }
  if (distinct) {
    // The rules in cascade order, those of one weight and order in the
    // sequence given; their declarations then follow in place, the
    // important ones after all others.
    std::vector<uint32_t>& sequence = x.RuleSequence;
    sequence.resize(Count);
    for (size_t k = 0; k < Count; ++k) sequence[k] = uint32_t(k);
    std::sort(sequence.begin(), sequence.end(), [Rules](uint32_t A, uint32_t B) {
      const TCSSMatchedRule& a = Rules[A];
      const TCSSMatchedRule& b = Rules[B];
      if (a.Weight != b.Weight) return a.Weight < b.Weight;
      if (a.Order != b.Order) return a.Order < b.Order;
      return A < B;
    });
    bool important = false;
    for (const uint32_t k : sequence) {
      const TCSSMatchedRule& r = Rules[k];
      for (TCSSValue* d : r.Section->ExpandedDeclarations)
        if (!d->Important)
          values.push_back({r.Weight, r.Order, uint32_t(values.size()), d});
        else
          important = true;
    }
    if (important)
      for (const uint32_t k : sequence) {
        const TCSSMatchedRule& r = Rules[k];
        for (TCSSValue* d : r.Section->ExpandedDeclarations)
          if (d->Important) values.push_back({0xFF000000u | r.Weight, r.Order, uint32_t(values.size()), d});
      }
  } else {
    // As AddValue: each declaration, in the sequence given, unless held
    // already under the same key at an order not above its own.
    for (size_t k = 0; k < Count; ++k) {
      const TCSSMatchedRule& r = Rules[k];
      for (TCSSValue* d : r.Section->ExpandedDeclarations)
        values.push_back({(d->Important ? 0xFF000000u : 0u) | r.Weight, r.Order, uint32_t(values.size()), d});
    }
    size_t kept = 0;
    if (hashed_) {
      for (const TRuleScratch::TValue& v : values) {
        auto [it, added] = seen_.try_emplace({v.Declaration, v.Key}, v.Order);
        if (!added) {
          if (it->second <= v.Order) continue;
          it->second = v.Order;
        }
        values[kept++] = v;
      }
    } else {
      x.BeginSet(size_t(count) + values.size());
      for (int32_t i = 0; i < count; ++i) x.Add(items[i].Obj, uint32_t(items[i].Id), items[i].Data);
      for (const TRuleScratch::TValue& v : values)
        if (x.Add(v.Declaration, v.Key, v.Order)) values[kept++] = v;
    }
    values.resize(kept);
  }
  const auto before = [](const TRuleScratch::TValue& A, const TRuleScratch::TValue& B) {
    if (A.Key != B.Key) return A.Key < B.Key;
    if (A.Order != B.Order) return A.Order < B.Order;
    return A.Sequence < B.Sequence;
  };
  if (!std::is_sorted(values.begin(), values.end(), before)) std::sort(values.begin(), values.end(), before);
  // Merged from the end: an item stays before the declarations of the
  // same key and order.
  const int32_t added = int32_t(values.size());
  if (added == 0) return;
  if (Capacity() - count < added) SetCapacity(count + std::max(added, Capacity() / 4));
  for (int32_t k = 0; k < added; ++k) InsertItem(count + k, 0, nullptr);
  items = Items();
  int32_t from = count - 1, to = count + added - 1;
  for (int32_t j = added - 1; j >= 0; --to) {
    const TRuleScratch::TValue& v = values[size_t(j)];
    if (from >= 0 && CascadeBefore(v.Key, v.Order, uint32_t(items[from].Id), items[from].Data)) {
      items[to] = items[from--];
    } else {
      items[to] = TIDItem{int32_t(v.Key), v.Declaration, v.Order};
      --j;
    }
  }
}

void TCSSWeightList::Delete(int32_t Index) {
  TIDList::Delete(Index);
  seen_.clear();
  hashed_ = false;
}

void TCSSWeightList::Clear() {
  TIDList::Clear();
  seen_.clear();
  hashed_ = false;
}

void TCSSStyleSheet::AddKeyFrameValues(std::string_view Name, int32_t Index, TCSSWeightList& WeightList) {
  const TCSSKeyFrameList* list = KeyFrames ? KeyFrames->Find(Name) : nullptr;
  if (!list || Index < 0 || Index >= list->Count()) return;
  const auto* section = static_cast<const TCSSSection*>(list->GetObject(Index));
  // Its declarations as the expansion completes them.
  section->SettleExpansion();
  for (const auto& d : section->Declarations) WeightList.AddValue(0xFF000000u, 0, d.get());
}

void TCSSStyleSheet::GetKeyFrameSteps(std::string_view Name, std::vector<int32_t>& Steps) {
  Steps.clear();
  const TCSSKeyFrameList* list = KeyFrames ? KeyFrames->Find(Name) : nullptr;
  if (!list) return;
  for (int32_t i = 0; i < list->Count(); ++i) Steps.push_back(list->GetId(i));
}

}  // namespace ht
