// Rule lookup: which declarations of a sheet apply to a node, in cascade
// order; media evaluation; keyframe values.
#include <algorithm>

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
      for (TCSSValue* d : s->Section->ExpandedDeclarations)
        WeightList.AddValue((d->Important ? 0xFF000000u : 0u) | uint32_t(s->Weight), uint32_t(s->Order), d);
      if (Customs) AddCustomDeclarations(*s, *Customs);
    }
    return false;
  };
  if (PlainMatching) {
    VisitAllLists(AMaps, visit);
    return;
  }
  VisitCandidates(AMaps, Node, classes, &wanted, visit, [&](int32_t skipped) {
    if (stats) {
      stats->Candidates += uint64_t(skipped);
      stats->Rejected += uint64_t(skipped);
    }
  });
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
