// Building style sheets: reading CSS text into sections, numbering and filing
// selectors into the lookup maps, merging sheets, and the at-rule results
// (fonts, keyframes, variables, imports, media sets).
#include "css/htmlcss_sheet.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>

#include "base/htutils_binary.h"
#include "base/htutils_case.h"
#include "base/htutils_crc32.h"
#include "base/htutils_text.h"
#include "base/htutils_url.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_text.h"

namespace ht {

uint32_t TCSSValue::GetCompoundKey() const {
  uint32_t key = 0;
  for (const TCSSToken& token : Tokens) key ^= CalcStrCrc32(WideToUtf8(token.Text).c_str());
  return key;
}

TCSSCustomFont::TCSSCustomFont(WString AFamily, WString AFormat, WString ASource)
    : Family(std::move(AFamily)), Source(std::move(ASource)), Format(std::move(AFormat)) {}

namespace {

// ---- Copies for Merge -------------------------------------------------------

std::unique_ptr<TCSSSelector> CopySelector(const TCSSSelector& S) {
  auto c = std::make_unique<TCSSSelector>(S.Next ? CopySelector(*S.Next) : nullptr);
  c->FirstPseudoClass = S.FirstPseudoClass;
  c->PseudoClassCount = S.PseudoClassCount;
  c->Combinator = S.Combinator;
  c->Tag = S.Tag;
  c->Id = S.Id;
  c->AttributeText = S.AttributeText;
  c->Conditions = S.Conditions;
  c->Universal = S.Universal;
  c->Classes = S.Classes;
  c->PseudoClasses = S.PseudoClasses;
  c->NthA = S.NthA;
  c->NthB = S.NthB;
  for (const auto& n : S.NotSelectors) c->NotSelectors.push_back(CopySelector(*n));
  c->Weight = S.Weight;
  c->Order = S.Order;
  c->TextStart = S.TextStart;
  c->TextEnd = S.TextEnd;
  c->Matcher = S.Matcher;
  return c;
}

// A copy of Section whose media set is replaced through MediaCopies (pairs
// of original and copy); the global default set stays shared.
std::unique_ptr<TCSSSection> CopySection(const TCSSSection& Section,
                                         const std::vector<std::pair<const TCSSMediaSet*, TCSSMediaSet*>>& MediaCopies) {
  auto c = std::make_unique<TCSSSection>();
  for (const TCSSSelector* s : Section.Selectors.Items) c->AddSelector(CopySelector(*s));
  c->Selectors.TextEnd = Section.Selectors.TextEnd;
  for (const auto& d : Section.Declarations) c->AppendValue(*d);
  // As a rule read from a text, the copy makes the members of its
  // shorthands when it is first read: most rules of a merged sheet never
  // match an element of the document.
  c->ExpandShorthandsLater();
  c->TextStart = Section.TextStart;
  c->TextEnd = Section.TextEnd;
  c->IsFontFace = Section.IsFontFace;
  c->MediaSet = Section.MediaSet;
  for (const auto& [from, to] : MediaCopies)
    if (from == Section.MediaSet) c->MediaSet = to;
  c->BaseURL = Section.BaseURL;
  return c;
}

}  // namespace

// ---- Keyframes --------------------------------------------------------------

void TCSSKeyFrameList::AddSection(TCSSSection* Section) {
  for (const TCSSSelector* s : Section->Selectors.Items) {
    double percent = -1;
    if (s->Tag == "from") {
      percent = 0;
    } else if (s->Tag == "to") {
      percent = 100;
    } else if (!s->Tag.empty()) {
      const std::string number(s->Tag.View().substr(0, s->Tag.size() - 1));
      char* end = nullptr;
      const double v = std::strtod(number.c_str(), &end);
      if (!number.empty() && end == number.c_str() + number.size()) percent = v;
    }
    if (percent >= 0 && percent <= 100) AddObject(int32_t(RoundEven(percent)), Section);
  }
}

void TCSSKeyFrameMap::AddKeyFrames(std::string_view Name, std::unique_ptr<TCSSSection> Section) {
  TCSSKeyFrameList* list = Find(Name);
  if (!list) {
    auto created = std::make_unique<TCSSKeyFrameList>();
    created->Name = Utf8ToWide(Name);
    list = created.get();
    AddObject(list);
    Owned.push_back(std::move(created));
  }
  list->AddSection(Section.get());
  Owned.push_back(std::move(Section));
}

TCSSKeyFrameList* TCSSKeyFrameMap::Find(std::string_view Name) const {
  const WString key = Utf8ToWide(Name);
  const int32_t slot = FindIndex(Hash(key), key);
  return slot >= 0 ? Table()[slot].Value : nullptr;
}

// ---- Lookup maps ------------------------------------------------------------

namespace {

// Text (UTF-8) widened with ASCII letters lower-cased: an ASCII text (an
// attribute group nearly always is) in one pass, any other through the
// general conversion.
WString WideAsciiLower(std::string_view Text) {
  if (std::any_of(Text.begin(), Text.end(), [](char c) { return uint8_t(c) >= 0x80; }))
    return AsciiLowerCopy(Utf8ToWide(Text));
  WString out(Text.size(), WChar(0));
  for (size_t i = 0; i < Text.size(); ++i) out[i] = AsciiLower(WChar(uint8_t(Text[i])));
  return out;
}

// Makes room in List, whose arrays are full, for more selectors. A list
// that outgrows its place holds a common key, and goes on growing: four
// times the room, so that fewer arrays are made and given back on the way.
// A list made in an arena then comes to own arrays outside it: Map (its
// map; null for a list that is deleted in any case) deletes it when it
// goes.
[[gnu::noinline, gnu::cold]] void GrowList(TCSSStyleMap* Map, TCSSSelectors& List) {
  if (Map && List.OwnsNothing() && css_arena_internal::InArena(&List)) {
    // Room for one list in eight of the map's at once (a list made again
    // at every doubling would be as many library calls).
    std::vector<TCSSSelectors*>& grown = Map->GrownInArena;
    if (grown.size() == grown.capacity())
      grown.reserve(std::max<size_t>({16, 2 * grown.size(), Map->Lists.capacity() / 8}));
    grown.push_back(&List);
  }
  const size_t n = List.Items.size();
  List.Items.reserve(4 * n);
  List.AncestorKeys.reserve(4 * n);
}

// Appends Selector and its ancestor keys to List, a list of Map (null for
// a list deleted in any case, see GrowList).
[[gnu::always_inline]] inline void AppendToList(TCSSStyleMap* Map, TCSSSelectors& List, TCSSSelector* Selector,
                                               const TCSSAncestorKeys& Keys) {
  if (List.Items.size() == List.Items.capacity()) [[unlikely]]
    GrowList(Map, List);
  List.Items.push_back(Selector);
  List.AncestorKeys.push_back(Keys);
}

// A sheet makes a list for nearly every class name it styles, and frees
// them all together: the lists a sheet makes while it reads its text come
// from its arena, after the rules they list; any other from the
// small-block pool.
class TPooledSelectors final : public TCSSSelectors {
 public:
  HT_CSS_ARENA_VIRTUAL_CLASS
  // The characters of the name of a list made outside an arena are the
  // list's (see ListForHash).
  ~TPooledSelectors() override {
    if (!Name.empty() && !css_arena_internal::InArena(this))
      THtPool::Free(const_cast<WChar*>(Name.data()), Name.size() * sizeof(WChar));
  }
};
static_assert(alignof(TPooledSelectors) <= TCSSArena::kAlign);

// TCSSStyleMap::ListFor for a Hash of Key the map's hash function gave
// (class names carry theirs): one probe, which on a miss also places the
// new list, with no copy of the key but the list's name.
[[gnu::hot]] TCSSSelectors* ListForHash(TCSSStyleMap& Map, uint32_t Hash, WStringView Key, bool Create) {
  assert(Hash == Map.Hash(Key));
  if (!Create) {
    const int32_t slot = Map.FindIndex(Hash, Key);
    return slot >= 0 ? Map.Table()[slot].Value : nullptr;
  }
  return Map.FindOrAddWithHash(Hash, Key, [&] {
    // (Every member has its initializer: no zero-filling first.)
    auto* created = new TPooledSelectors;
    // Owned by Lists from here on. Lists grows with the table, to the
    // three quarters of its slots that it holds: a sheet of a thousand
    // class names makes one array for them (or one more when the table
    // grows) rather than one at every doubling.
    if (Map.Lists.size() == Map.Lists.capacity()) [[unlikely]]
      Map.Lists.reserve(std::max<size_t>(2 * Map.Lists.size(), size_t(Map.Capacity()) * 3 / 4));
    Map.Lists.push_back(created);
    // The name's characters from the arena the list is made in, else
    // from the pool (the list, made there too, frees them).
    TCSSArena* const arena = css_arena_internal::tCurrent;
    if (!arena) Map.ListsOutsideArena = true;
    if (!Key.empty()) {
      const size_t bytes = Key.size() * sizeof(WChar);
      auto* chars = static_cast<WChar*>(arena ? arena->Allocate(bytes) : THtPool::Allocate(bytes));
      std::memcpy(chars, Key.data(), bytes);
      created->Name = WStringView(chars, Key.size());
    }
    return static_cast<TCSSSelectors*>(created);
  });
}

// RSHash (the lookup maps' hash) of Name widened into Buffer, ASCII
// letters lower-cased when Lower, in one pass; false for a name longer
// than Capacity or beyond ASCII (a rare name, widened apart).
bool WidenAsciiHashed(std::string_view Name, WChar* Buffer, size_t Capacity, bool Lower, uint32_t& Hash) {
  if (Name.size() > Capacity) return false;
  uint32_t h = 0, a = 63689;
  uint8_t high = 0;
  for (size_t i = 0; i < Name.size(); ++i) {
    const uint8_t c = uint8_t(Name[i]);
    high |= c;
    const WChar w = Lower ? AsciiLower(WChar(c)) : WChar(c);
    Buffer[i] = w;
    h = h * a + uint32_t(w);
    a *= 378551u;
  }
  Hash = h;
  return high < 0x80;
}

// The cache key of Name (1 to 16 bytes) in Map, in Key; false for a name
// that has none.
inline bool NameKey(const void* Map, std::string_view Name, TCSSListCache::TKey& Key) {
  const char* p = Name.data();
  const size_t n = Name.size();
  if (n - 1 >= 16) return false;
  Key.Map = Map;
  Key.Size = n;
  if (n >= 8) {
    // Two loads that overlap in the middle.
    std::memcpy(&Key.First, p, 8);
    std::memcpy(&Key.Last, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    Key.First = first;
    Key.Last = last;
  } else {
    Key.First = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n >> 1])) << 8 | uint64_t(uint8_t(p[n - 1])) << 16;
    Key.Last = 0;
  }
  return true;
}

// Whether two texts of the same length have the same characters, four
// at a time.
inline bool SameChars(WStringView A, WStringView B) {
  const size_t n = A.size();
  const WChar* a = A.data();
  const WChar* b = B.data();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

TCSSStyleMap::~TCSSStyleMap() {
  // A map whose lists were all made in an arena deletes those that came to
  // own arrays outside it, and reads none of the others.
  if (!ListsOutsideArena) {
    for (TCSSSelectors* list : GrownInArena) delete list;
    return;
  }
  for (TCSSSelectors* list : Lists)
    if (!css_arena_internal::InArena(list) || !list->OwnsNothing()) delete list;
}

TCSSSelectors* TCSSStyleMap::ListFor(WStringView Key, bool Create) {
  return ListForHash(*this, Hash(Key), Key, Create);
}

namespace {

// Folds the declarations of S's rule into the rule of the first selector
// of List, a list of Map (repeated "*{...}" blocks of one weight become
// one rule).
[[gnu::noinline, gnu::cold]] void MergeUniversal(TCSSStyleMap& Map, TCSSSelectors& List, TCSSSelector* S,
                                                 const TCSSAncestorKeys& Keys) {
  if (List.Items.empty() || List.Items[0]->Weight != S->Weight) {
    AppendToList(&Map, List, S, Keys);
    return;
  }
  TCSSSection& r = *List.Items[0]->Section;
  TCSSSection& n = *S->Section;
  for (size_t i = r.Declarations.size(); i-- > 0;) {
    TCSSValue& target = *r.Declarations[i];
    for (size_t j = 0; j < n.Declarations.size();) {
      if (AsciiEqualsIgnoreCase<WChar>(n.Declarations[j]->WrittenName(), target.WrittenName())) {
        // A copy: the tokens may point into the other rule's text store.
        target.Tokens = n.Declarations[j]->Tokens;
        target.ViewTokens.Reset();
        target.Measure = n.Declarations[j]->Measure;
        n.Declarations.erase(n.Declarations.begin() + ptrdiff_t(j));
      } else {
        ++j;
      }
    }
    if (n.Declarations.empty()) {
      n.ExpandShorthands();
      r.ExpandShorthands();
      return;
    }
  }
  for (const auto& d : n.Declarations) r.AppendValue(*d);
  n.Declarations.clear();
  n.ExpandShorthands();
  r.ExpandShorthands();
}

}  // namespace

void TCSSStyleMaps::AddSelector(TCSSSelector* Selector) { AddSelector(Selector, HtSelectorAncestorKeys(*Selector)); }

[[gnu::hot]] void TCSSStyleMaps::AddSelector(TCSSSelector* Selector, const TCSSAncestorKeys& Keys, TCSSListCache* Cache) {
  TCSSSelector& s = *Selector;
  // The cache entry of the list the selector goes to, when the cache may
  // hold it: its id, first class or element name (not a universal
  // selector's, which may be merged), as AddListed files it.
  TCSSListCache::TEntry* entry = nullptr;
  TCSSListCache::TKey key;
  TCSSStyleMap* map = nullptr;
  if (Cache) {
    if (!s.Id.empty()) {
      map = IdMap.get();
      if (map && NameKey(map, s.Id.View(), key)) entry = &Cache->At(key);
    } else if (!s.Classes.empty()) {
      map = ClassMap.get();
      if (map) {
        // The list of a class name is found or made here at once: the name
        // carries its hash and needs no widening.
        const TCSSClassRec& c = s.Classes[0];
        key = {map, c.Hash, 0, c.Name.size()};
        entry = &Cache->At(key);
        TCSSSelectors* list;
        if (entry->Key == key && SameChars(entry->List->Name, c.Name)) {
          list = entry->List;
        } else {
          list = ListForHash(*map, c.Hash, c.Name, true);
          if (entry->Key != key) *entry = {key, list};
        }
        AppendToList(map, *list, Selector, Keys);
        ++map->SelectorCount;
        return;
      }
    } else if (!s.Tag.empty() && !(s.Universal && s.AttributeText.empty())) {
      map = TagMap.get();
      if (map && NameKey(map, s.Tag.View(), key)) entry = &Cache->At(key);
    }
    if (entry && entry->Key == key) {
      AppendToList(map, *entry->List, Selector, Keys);
      ++map->SelectorCount;
      return;
    }
  }
  TCSSSelectors* list = AddListed(Selector, Keys);
  if (entry && list) *entry = {key, list};
}

namespace {

// The rarer steps of filing, out of line: the loop that files a sheet's
// selectors by the thousand stays short.

// Files S under its first pseudo-class in the pseudo-class map Map, made
// when the sheet has none yet.
[[gnu::noinline, gnu::cold]] void AddPseudoListed(std::unique_ptr<TCSSStyleMap>& Map, TCSSSelector* S,
                                                  const TCSSAncestorKeys& Keys) {
  if (!Map) Map = std::make_unique<TCSSStyleMap>(true);
  TCSSStyleMap& m = *Map;
  auto entry = std::find_if(m.PseudoEntries.begin(), m.PseudoEntries.end(),
                            [&](const TCSSStyleMap::TPseudoMapRec& e) { return e.Key == S->FirstPseudoClass; });
  if (entry == m.PseudoEntries.end()) {
    m.PseudoEntries.push_back({S->FirstPseudoClass, std::make_unique<TPooledSelectors>()});
    entry = m.PseudoEntries.end() - 1;
  }
  m.PseudoMask = m.PseudoMask | S->PseudoClasses;
  AppendToList(nullptr, *entry->Selectors, S, Keys);
  ++m.SelectorCount;
}

// A new map of names, with room for Capacity lists.
[[gnu::noinline, gnu::cold]] void MakeStyleMap(std::unique_ptr<TCSSStyleMap>& Map, int32_t Capacity) {
  Map = std::make_unique<TCSSStyleMap>(false, Capacity);
}

// A name WidenAsciiHashed does not widen, widened into Wide: Key becomes
// a view of it, Hash its hash.
[[gnu::noinline, gnu::cold]] void WidenOther(std::string_view Name, bool Lower, WString& Wide, WStringView& Key,
                                             uint32_t& Hash) {
  Wide = Lower ? WideAsciiLower(Name) : Utf8ToWide(Name);
  Key = Wide;
  Hash = RSHash(Key);
}

// Indexes List, new in the attribute map M, by an attribute that the
// conditions of S, its first selector, require.
[[gnu::noinline]] void IndexAttributeList(TCSSStyleMap& M, TCSSSelectors& List, const TCSSSelector& S) {
  const auto required =
      std::find_if(S.Conditions.begin(), S.Conditions.end(), [](const TCSSCondition& c) { return c.Op != 6; });
  if (required == S.Conditions.end())
    M.Unindexed.push_back(&List);
  else
    M.ByAttribute[WideAsciiLower(required->Name)].push_back(&List);
}

}  // namespace

[[gnu::hot]] TCSSSelectors* TCSSStyleMaps::AddListed(TCSSSelector* Selector, const TCSSAncestorKeys& Keys) {
  TCSSSelector& s = *Selector;
  std::unique_ptr<TCSSStyleMap>* map;
  // The key as a view: of the class name, of an ASCII id or element name
  // widened into buffer, or of wide (longer or other names); hash is the
  // map's hash of it.
  WStringView key;
  uint32_t hash = 0;
  WChar buffer[64];
  WString wide;
  const auto widen = [&](std::string_view Name, bool Lower) __attribute__((always_inline)) {
    if (WidenAsciiHashed(Name, buffer, std::size(buffer), Lower, hash)) {
      key = WStringView(buffer, Name.size());
      return;
    }
    WidenOther(Name, Lower, wide, key, hash);
  };
  bool mergeable = false;
  // Filed under the rarest key the subject compound has (its id, else its
  // first class, else its element name), so that a node only tries the
  // selectors that can match it.
  if (!s.Id.empty()) {
    map = &IdMap;
    widen(s.Id.View(), false);
  } else if (!s.Classes.empty()) {
    map = &ClassMap;
    key = s.Classes[0].Name;
    hash = s.Classes[0].Hash;
  } else if (!s.Tag.empty()) {
    map = &TagMap;
    widen(s.Tag.View(), false);
    mergeable = s.Universal && s.AttributeText.empty();
  } else if (!s.AttributeText.empty()) {
    map = &AttributeMap;
    widen(s.AttributeText.View(), true);
  } else if (const TCSSPseudoClasses pseudo = s.PseudoClasses - kCSSPseudoElements; !pseudo.Empty()) {
    AddPseudoListed(PseudoMap, Selector, Keys);
    return nullptr;
  } else {
    return nullptr;  // filed nowhere: never matches
  }
  if (!*map) [[unlikely]]
    MakeStyleMap(*map, map == &ClassMap ? ClassMapCapacity : TCSSStyleMap::kInitialCapacity);
  TCSSStyleMap& m = **map;
  assert(m.HashFunc() == static_cast<THtHashFunc>(&RSHash));
  const size_t lists = m.Lists.size();
  TCSSSelectors& list = *ListForHash(m, hash, key, true);
  // A new list of the attribute map is indexed by an attribute.
  if (map == &AttributeMap && m.Lists.size() > lists) [[unlikely]]
    IndexAttributeList(m, list, s);
  if (mergeable && !s.Next && s.Section && s.Section->Selectors.Items.size() == 1) [[unlikely]] {
    const size_t before = list.Items.size();
    MergeUniversal(m, list, Selector, Keys);
    m.SelectorCount += int32_t(list.Items.size() - before);
    return nullptr;
  }
  AppendToList(&m, list, Selector, Keys);
  ++m.SelectorCount;
  return &list;
}

// ---- The sheet --------------------------------------------------------------

TCSSStyleSheet::TCSSStyleSheet() : Maps(std::make_unique<TCSSStyleMaps>()) {}

namespace {

// Asks for every line of the object at P of Size bytes.
inline void PrefetchObject(const void* P, size_t Size) {
  const char* p = static_cast<const char*>(P);
  for (size_t offset = 0; offset < Size + 63; offset += 64) __builtin_prefetch(p + std::min(offset, Size - 1));
}

}  // namespace

TCSSStyleSheet::~TCSSStyleSheet() {
  // A sheet holds its rules by the thousand, each with its declarations
  // and selectors in blocks of their own: freeing them waits on memory far
  // more than it works. The rules are freed in order, and what the rules a
  // few places ahead will read is asked for in three steps, each a load
  // the one after it depends on: the rule, its lists, and the
  // declarations and selectors they hold.
  constexpr size_t kRuleAhead = 9, kListsAhead = 6, kItemsAhead = 3;
  const size_t n = Sections.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kRuleAhead < n) PrefetchObject(Sections[i + kRuleAhead].get(), sizeof(TCSSSection));
    if (const TCSSSection* ahead = i + kListsAhead < n ? Sections[i + kListsAhead].get() : nullptr) {
      __builtin_prefetch(ahead->Declarations.data());
      if (const TCSSValueList* owned = ahead->FindExpandedOwned()) __builtin_prefetch(owned->data());
      __builtin_prefetch(ahead->Selectors.Items.data());
    }
    if (const TCSSSection* ahead = i + kItemsAhead < n ? Sections[i + kItemsAhead].get() : nullptr) {
      // Of a declaration only the members that may own memory (and the
      // flags between them) are read; of one as the parser made it, whose
      // token texts are views (TCSSValue::ViewTokens), not the token kept
      // inside the list either.
      constexpr size_t kValueFreed = offsetof(TCSSValue, Tokens) + sizeof(TCSSTokens);
      constexpr size_t kReadValueFreed = kValueFreed - sizeof(TCSSToken);
      for (const auto& d : ahead->Declarations) PrefetchObject(d.get(), kReadValueFreed);
      if (const TCSSValueList* owned = ahead->FindExpandedOwned())
        for (const auto& d : *owned) PrefetchObject(d.get(), kValueFreed);
      const TCSSRuleSelectors& selectors = ahead->Selectors;
      if (!selectors.AllLeftToArena())
        for (size_t k = 0; k < selectors.Items.size(); ++k)
          if (!selectors.IsLeftToArena(k)) PrefetchObject(selectors.Items[k], sizeof(TCSSSelector));
    }
    Sections[i].reset();
  }
  Sections.clear();
}

namespace {

// Whether a selector (or a negation inside it) looks further along the
// siblings than the one just before its subject's node; see
// HasSiblingRules.
bool ReachesPastNextSibling(const TCSSSelector& Selector) {
  for (const TCSSSelector* s = &Selector; s; s = s->Next.get()) {
    if (s->CompoundReachesPastNextSibling()) return true;
    for (const auto& n : s->NotSelectors)
      if (n && ReachesPastNextSibling(*n)) return true;
  }
  return false;
}

// Whether a compound (or a negation inside it) asks for a first-of-type or
// only-of-type place; see HasOfTypeRules.
bool AsksOfType(const TCSSSelector& Selector) {
  for (const TCSSSelector* s = &Selector; s; s = s->Next.get()) {
    if (s->PseudoClasses.Contains(TCSSPseudoClass::pcFirstOfType) ||
        s->PseudoClasses.Contains(TCSSPseudoClass::pcOnlyOfType))
      return true;
    for (const auto& n : s->NotSelectors)
      if (n && AsksOfType(*n)) return true;
  }
  return false;
}

// Whether a selector (or a negation inside it) has a "+" combinator.
bool HasAdjacentCombinator(const TCSSSelector& Selector) {
  for (const TCSSSelector* s = &Selector; s; s = s->Next.get()) {
    if (s->Combinator == 2) return true;
    for (const auto& n : s->NotSelectors)
      if (n && HasAdjacentCombinator(*n)) return true;
  }
  return false;
}

// A new set of maps, for the pseudo-element rules of a sheet (out of line:
// once per sheet and kind).
[[gnu::noinline, gnu::cold]] void MakeStyleMaps(std::unique_ptr<TCSSStyleMaps>& Maps) {
  Maps = std::make_unique<TCSSStyleMaps>();
}

}  // namespace

// (Inline in FileRule, which files a sheet's selectors one after another.)
template <bool BySpecificity>
[[gnu::always_inline]] inline void TCSSStyleSheet::FileSelector(TCSSSelector& Selector, TCSSListCache* Cache) {
  // One walk along the chain reads what filing needs of every compound:
  // its part of the specificity (when asked for), the sibling relations
  // the sheet records, and the ancestor keys. Negations are rare; theirs
  // are looked at apart.
  int64_t specificity = 0;
  bool pastNext = false, adjacent = false, ancestors = false;
  TCSSAncestorKeyBuilder keys;
  for (const TCSSSelector* s = &Selector; s; s = s->Next.get()) {
    if constexpr (BySpecificity) specificity += s->CompoundSpecificity();
    if (s->CompoundReachesPastNextSibling()) pastNext = true;
    if (s->Combinator == 2) adjacent = true;
    for (const auto& n : s->NotSelectors) {
      if (!n) continue;
      if (!pastNext && ReachesPastNextSibling(*n)) pastNext = true;
      if (!adjacent && HasAdjacentCombinator(*n)) adjacent = true;
    }
    // A compound reached through a descendant or child combinator matches
    // an ancestor of the subject (see HtSelectorAncestorKeys).
    if (s->Next && s->Combinator <= 1) {
      keys.AddCompound(*s->Next);
      ancestors = true;
    }
  }
  if constexpr (BySpecificity) Selector.Weight = int32_t(std::min<int64_t>(specificity, INT32_MAX));
  if (pastNext) HasSiblingRules = true;
  if (adjacent) HasAdjacentRules = true;
  if (!HasOfTypeRules && AsksOfType(Selector)) HasOfTypeRules = true;
  ++OrderCounter;
  if (Selector.Order == 0 || Selector.Order > 9999) Selector.Order = OrderCounter;
  std::unique_ptr<TCSSStyleMaps>* maps = &Maps;
  if ((Selector.PseudoClasses.Mask() & kCSSPseudoElements.Mask()) != 0) [[unlikely]] {
    if (Selector.PseudoClasses.Contains(TCSSPseudoClass::pcBefore))
      maps = &BeforeMaps;
    else if (Selector.PseudoClasses.Contains(TCSSPseudoClass::pcAfter))
      maps = &AfterMaps;
    else
      maps = &MarkerMaps;
  }
  if (!*maps) [[unlikely]]
    MakeStyleMaps(*maps);
  // A selector with no compound to the left of a descendant or child
  // combinator requires no ancestor: no keys to gather.
  (*maps)->AddSelector(&Selector, ancestors ? keys.Result() : TCSSAncestorKeys(), Cache);
}

void TCSSStyleSheet::AddSelector(TCSSSelector* Selector) { FileSelector<false>(*Selector); }

namespace {

// The hash of the sheet's variable table: a sheet with themes declares
// each custom property several times.
uint32_t VariableNameHash(const WChar* P, size_t N) { return CSSNameHash(P, N); }

using TVariableTable = THtObjectDictionary<TCSSVariable, HtMemberKey<&TCSSVariable::Name>>;

}  // namespace

void TCSSStyleSheet::AddVariable(WStringView Name, const TCSSTokens& Tokens) {
  if (!Variables) Variables = std::make_unique<TVariableTable>(16, &VariableNameHash);
  auto v = std::make_unique<TCSSVariable>();
  v->Name = Name;
  v->Tokens = Tokens;
  Variables->AddObject(std::move(v));
}

void TCSSStyleSheet::AddSharedVariable(WStringView Name, const TCSSTokens& Tokens, const TCSSTextStorePtr& Store,
                                       bool Views) {
  if (!Variables) [[unlikely]] {
    // A sheet that declares custom properties declares them by the
    // dozen: room for about one name in every 384 bytes of its text (the
    // sheets that have them name one in 400 to 900 bytes), so that the
    // table is not filed again as it fills.
    constexpr size_t kTextPerVariable = 384;
    Variables = std::make_unique<TVariableTable>(
        int32_t(std::clamp<size_t>(TextSizeHint_ / kTextPerVariable, 16, 4096)), &VariableNameHash);
  }
  // Sheets declare many of their custom properties again (a theme, a
  // media block): a name the sheet has already keeps its variable, whose
  // tokens are replaced, rather than a new variable taking its slot.
  // One probe finds the name or places a new variable.
  assert(Variables->HashFunc() == &VariableNameHash);
  TCSSVariable& v = *Variables->FindOrAddWithHash(CSSNameHash(Name.data(), Name.size()), Name,
                                                  [&] { return std::make_unique<TCSSVariable>(Name); });
  // Tokens that are all views are replaced without reading them.
  if (v.ViewTokens)
    v.Tokens.ClearTrivially();
  else
    v.Tokens.clear();
  if (v.TextStore != Store) v.TextStore = Store;
  // The tokens of a declaration just read are all views into the store:
  // a byte copy of them is such a copy, made as one block.
  if (Views || std::all_of(Tokens.begin(), Tokens.end(), [](const TCSSToken& t) { return t.Text.IsView(); })) {
    v.Tokens.AppendBytewise(Tokens.data(), Tokens.size());
    v.ViewTokens = true;
    return;
  }
  v.ViewTokens = false;
  v.Tokens.reserve(Tokens.size());
  for (const TCSSToken& t : Tokens) v.Tokens.emplace_back(t, TCSSToken::kShare);
}

namespace {

// Files a font face of Family (as written) at Source in Fonts, made when
// the sheet has none yet. A sheet declares several faces of a family (its
// weights and styles): one of a family already filed takes the later
// source in place, as a new face would replace it, without a new face
// made and the earlier one freed.
[[gnu::noinline, gnu::cold]] void AddFontFace(
    std::unique_ptr<THtObjectDictionary<TCSSCustomFont, HtMemberKey<&TCSSCustomFont::Family>>>& Fonts,
    WStringView Family, WStringView Source) {
  // Sheets declare a few font families, not dozens.
  if (!Fonts) Fonts = std::make_unique<THtObjectDictionary<TCSSCustomFont, HtMemberKey<&TCSSCustomFont::Family>>>(8);
  // The lower-case name in a buffer for the look-up; a name too long for
  // it in a string.
  WChar buffer[64];
  WString longer;
  WStringView key;
  if (Family.size() <= std::size(buffer)) {
    for (size_t i = 0; i < Family.size(); ++i) buffer[i] = HtWideLowerChar(Family[i]);
    key = WStringView(buffer, Family.size());
  } else {
    longer = HtWideLower(Family);
    key = longer;
  }
  const int32_t slot = Fonts->FindIndex(Fonts->Hash(key), key);
  if (slot >= 0) {
    TCSSCustomFont& face = *Fonts->Table()[slot].Value;
    face.Source.assign(Source.data(), Source.size());
    face.Format.clear();
    return;
  }
  Fonts->AddObject(std::make_unique<TCSSCustomFont>(WString(key), WString(), WString(Source)));
}

// A view of the section's token: valid while the section lives.
WStringView FirstTokenText(const TCSSSection& Section, std::string_view Name) {
  const TCSSValue* v = Section.FindValue(Name);
  return v && !v->Tokens.empty() ? v->Tokens[0].Text.View() : WStringView();
}

}  // namespace

void TCSSStyleSheet::AddCSS(const WString& Text, int32_t Weight) {
  if (TrimControls(Text).empty()) return;
  TCSSParser parser(Text);
  AddParsedRules(parser, Weight, Text.size());
}

TCSSTextStorePtr TCSSStyleSheet::AddCSS(WString&& Text, int32_t Weight) {
  if (TrimControls(Text).empty()) return nullptr;
  const size_t size = Text.size();
  TCSSParser parser(std::move(Text));
  AddParsedRules(parser, Weight, size);
  return parser.Tokenizer ? parser.Tokenizer->Store : nullptr;
}

void TCSSStyleSheet::AddCSSUtf8(std::string_view Text, int32_t Weight) {
  // Bytes above 0x7F belong to characters above U+0020, as in TrimControls.
  if (std::all_of(Text.begin(), Text.end(), [](char c) { return uint8_t(c) <= 0x20; })) return;
  TCSSParser parser(Utf8ToWide(Text));
  AddParsedRules(parser, Weight, Text.size());
}

[[gnu::hot]] void TCSSStyleSheet::AddParsedRules(TCSSParser& parser, int32_t Weight, size_t TextSize) {
  // A sheet of some size makes its declarations and compound selectors in
  // its arena; the few of a style attribute or a short style element come
  // from the pool, where they take no block of their own.
  constexpr size_t kArenaText = 1024;
  if (!Arena_ && TextSize >= kArenaText) Arena_ = std::make_unique<TCSSArena>(4 * TextSize);
  // Room for one class list in every 96 bytes of a sheet's text: a
  // framework's sheet styles about that many classes (most other sheets
  // fewer), and a table filled near its limit files each new name with
  // longer probes and moves. (Room for half as many writes fewer lines of
  // slots, but the paired timings measured the sheets slower so, the
  // framework's by about 7 %.)
  constexpr size_t kTextPerClass = 96;
  if (!Maps->ClassMap)
    Maps->ClassMapCapacity =
        int32_t(std::clamp<size_t>(TextSize / kTextPerClass, TCSSStyleMap::kInitialCapacity, size_t(1) << 16));
  // Element names are fewer, and repeat: room for one every 256 bytes (a
  // sheet that resets the elements' styles names seventy in 16 KB), up to
  // 80, for which the table takes 128 slots (and holds 96 names, which
  // even a large sheet seldom passes).
  constexpr size_t kTextPerTag = 256;
  if (Maps->TagMap->Count() == 0 && TextSize / kTextPerTag > size_t(TCSSStyleMap::kInitialCapacity))
    Maps->TagMap->SetCapacity(int32_t(std::min<size_t>(TextSize / kTextPerTag, 80)));
  TextSizeHint_ = TextSize;
  // The order of the text's first rule: where the rules it imports go.
  const int32_t firstOrder = OrderCounter + 1;
  if (Arena_ && parser.Tokenizer) {
    // The sheet keeps the text's store for its rules, which are freed
    // before it.
    if (!KeptStore_)
      KeptStore_ = parser.Tokenizer->Store;
    else
      MoreKeptStores_.push_back(parser.Tokenizer->Store);
    parser.LendStore();
  }
  TCSSArenaScope scope(Arena_.get());
  const TCSSSharedString base(BaseURL);
  // A text of some size files its selectors through a cache of the lists
  // found last, with room for about one list in every 512 bytes of its
  // text; a few rules are filed as quickly without. (A cache four times
  // larger finds no more: the same instructions file a sheet, but its
  // entries, zeroed and then hit at random, are that many more lines
  // the parse writes for the first time, each a wait on memory when the
  // caches hold other work.)
  constexpr size_t kTextPerCachedList = 512;
  std::unique_ptr<TCSSListCache> listCache;
  if (Arena_) listCache = std::make_unique<TCSSListCache>(TextSize / kTextPerCachedList);
  // Room for about one rule in every 64 bytes of text (sheets have one in
  // 100 to 200): the list of rules is made once, not again at every
  // doubling, each time on lines of the heap not yet in the cache.
  constexpr size_t kTextPerRule = 64;
  if (Arena_) Sections.reserve(Sections.size() + TextSize / kTextPerRule);
  // A very large text leaves its rules of one class or id to wait as text
  // until an element names them (see htmlcss_pending.h).
  constexpr size_t kPendingText = size_t(1) << 20;
  uint32_t batch = 0;
  const bool deferring = Arena_ && parser.Tokenizer && TextSize >= kPendingText;
  if (deferring) {
    if (!Pending_) Pending_ = std::make_unique<TCSSPendingRules>();
    batch = uint32_t(Pending_->Batches.size());
    Pending_->Batches.push_back({parser.Tokenizer->Store, base, Weight});
  }
  for (;;) {
    if (deferring && !parser.CurrentMediaSet && parser.KeyframesName.empty()) {
      TCSSTokenizer& tokenizer = *parser.Tokenizer;
      const WChar* start;
      if (const WChar* stop = TCSSPendingRules::Scan(tokenizer.ScanPosition(), tokenizer.TextEnd(), start)) {
        // The order its one selector takes when read at once.
        Pending_->Add(batch, tokenizer.TextStart(), start, stop, ++OrderCounter);
        tokenizer.SkipTo(stop);
        continue;
      }
    }
    if (!parser.ParseRule()) break;
    std::unique_ptr<TCSSSection> section = std::move(parser.Section);
    if (!section) continue;
    section->BaseURL = base;
    if (section->Declarations.empty()) continue;
    if (section->IsFontFace) [[unlikely]] {
      const WStringView family = FirstTokenText(*section, "font-family");
      const WStringView source = FirstTokenText(*section, "src");
      if (!family.empty() && !source.empty() && !CSSTextIs(family, "inherit")) {
        AddFontFace(Fonts, family, source);
      }
      Sections.push_back(std::move(section));
      continue;
    }
    if (!parser.KeyframesName.empty()) [[unlikely]] {
      if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
      KeyFrames->AddKeyFrames(parser.KeyframesName, std::move(section));
      continue;
    }
    FileRule(*section, Weight, listCache.get(), parser.PlainSelectors());
    Sections.push_back(std::move(section));
  }
  for (const TCSSImport& import : parser.Imports) {
    const std::string url = WideToUtf8(import.Token.Text);
    Imports.push_back(BaseURL.empty() ? url : CombineURL(BaseURL, url));
    ImportPlaces.push_back(firstOrder);
  }
  MediaSets.reserve(MediaSets.size() + parser.MediaSets.size());
  OwnedMediaSets.reserve(OwnedMediaSets.size() + parser.MediaSets.size());
  for (size_t i = parser.MediaSets.size(); i-- > 0;) {
    TCSSMediaSet* set = parser.MediaSets[i].get();
    const bool width = set->MinWidth || set->MaxWidth || set->MinDeviceWidth || set->MaxDeviceWidth;
    if (width || set->MediaTypes != TCSSMediaTypes{TCSSMedia::cmAll}) HasMediaRules = true;
    if (width) HasWidthMedia = set->HasWidthConditions = true;
    MediaSets.push_back(set);
    OwnedMediaSets.push_back(std::move(parser.MediaSets[i]));
  }
  parser.MediaSets.clear();
}

[[gnu::hot]] void TCSSStyleSheet::FileRule(TCSSSection& Section, int32_t Weight, TCSSListCache* Cache, uint32_t Plain) {
  // The parser tells the rules with a custom property: the others'
  // declarations are not walked.
  if (Section.HasCustomProperties) [[unlikely]]
    FileCustomProperties(Section);
  for (TCSSSelector* s : Section.Selectors.Items) {
    if (Weight != -1) {
      s->Weight = Weight;
      FileSelector<false>(*s, Cache);
    } else {
      FileSelector<true>(*s, Cache);
    }
  }
  // The arena is freed after the rules: compounds that own nothing
  // outside it need not be visited when the rule goes.
  if (Arena_) Section.Selectors.LeaveToArena(Plain);
}

void TCSSStyleSheet::ReadPendingRules(std::vector<TCSSPendingRules::TRule>& Rules) {
  if (Rules.empty()) return;
  TCSSArenaScope scope(Arena_.get());
  for (const TCSSPendingRules::TRule& rule : Rules) {
    const TCSSPendingRules::TBatch& batch = Pending_->Batches[rule.Batch];
    TCSSParser parser(batch.Store, rule.Start);
    // The sheet keeps the store, as for the rules read at once.
    if (Arena_) parser.LendStore();
    if (!parser.ParseRule()) continue;
    std::unique_ptr<TCSSSection> section = std::move(parser.Section);
    if (!section || section->Declarations.empty()) continue;
    section->BaseURL = batch.BaseURL;
    // The selector takes the order it had a place for.
    const int32_t counter = OrderCounter;
    OrderCounter = rule.Order - 1;
    FileRule(*section, batch.Weight, nullptr, parser.PlainSelectors());
    OrderCounter = counter;
    Sections.push_back(std::move(section));
  }
  Rules.clear();
}

void TCSSStyleSheet::ReadAllPendingRules() {
  if (!Pending_ || !Pending_->Taken) return;
  std::vector<TCSSPendingRules::TRule> rules;
  Pending_->TakeAll(rules);
  ReadPendingRules(rules);
  Pending_->Taken = false;
  // The rules read late were put after the others: the list goes back to
  // the order of the text, the order of the rules' selectors.
  SortSectionsByOrder();
}

void TCSSStyleSheet::SortSectionsByOrder() {
  // A rule without selectors, an @font-face, stays after the one before it.
  std::vector<std::pair<int64_t, TCSSSection*>> keyed;
  keyed.reserve(Sections.size());
  int64_t key = INT64_MIN;
  for (auto& section : Sections) {
    if (!section->Selectors.Items.empty()) key = section->Selectors.Items.front()->Order;
    keyed.emplace_back(key, section.release());
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (size_t i = 0; i < keyed.size(); ++i) Sections[i].reset(keyed[i].second);
}

void TCSSStyleSheet::PlaceImportedRules(const std::vector<TCSSImportedText>& Texts) {
  if (Texts.empty()) return;
  // The imported texts' rules follow one another, after the others'.
  const int32_t end = Texts.front().First;  // after the rules read before them
  const int32_t last = OrderCounter;
  int32_t low = end;
  for (const TCSSImportedText& t : Texts) {
    if (t.Parent < 0) low = std::min(low, t.Place);
  }
  if (low > last) return;
  // The texts put before each rule read before the imports (by its order
  // less Low; the last slot for those put after every such rule), and
  // before each imported text.
  std::vector<std::vector<int32_t>> beforeOrder(size_t(end - low) + 1);
  std::vector<std::vector<int32_t>> beforeText(Texts.size());
  for (size_t i = 0; i < Texts.size(); ++i) {
    const TCSSImportedText& t = Texts[i];
    if (t.Parent >= 0 && size_t(t.Parent) < i)
      beforeText[size_t(t.Parent)].push_back(int32_t(i));
    else
      beforeOrder[size_t(std::clamp(t.Place, low, end) - low)].push_back(int32_t(i));
  }
  // The old orders in their new sequence; a text's own imports come first,
  // depth first (a text's parent is read before it, so the walk ends).
  std::vector<int32_t> sequence;
  sequence.reserve(size_t(last - low) + 1);
  std::vector<std::pair<int32_t, size_t>> stack;
  const auto emit = [&](int32_t Text) {
    stack.emplace_back(Text, 0);
    while (!stack.empty()) {
      auto& [text, next] = stack.back();
      const std::vector<int32_t>& children = beforeText[size_t(text)];
      if (next < children.size()) {
        const int32_t child = children[next++];
        stack.emplace_back(child, 0);
        continue;
      }
      const TCSSImportedText& t = Texts[size_t(text)];
      for (int32_t o = t.First; o <= t.Last; ++o) sequence.push_back(o);
      stack.pop_back();
    }
  };
  for (int32_t o = low; o <= end; ++o) {
    for (const int32_t text : beforeOrder[size_t(o - low)]) emit(text);
    if (o < end) sequence.push_back(o);
  }
  if (sequence.size() != size_t(last - low) + 1) return;  // texts not as described: left as read
  std::vector<int32_t> renumbered(sequence.size());
  for (size_t i = 0; i < sequence.size(); ++i) renumbered[size_t(sequence[i] - low)] = low + int32_t(i);
  const auto map = [&](int32_t Order) {
    return Order >= low && Order <= last ? renumbered[size_t(Order - low)] : Order;
  };
  for (const auto& section : Sections)
    for (TCSSSelector* s : section->Selectors.Items) s->Order = map(s->Order);
  if (Pending_) Pending_->Renumber(map);
  // The list of rules follows their orders again.
  SortSectionsByOrder();
}

size_t TCSSStyleSheet::PendingRuleCount() const { return Pending_ ? Pending_->Count() : 0; }

void TCSSStyleSheet::FileCustomProperties(const TCSSSection& Section) {
  // The variables hold their store by a counted reference, which the sheet
  // may have lent its rules (see TCSSParser::LendStore): they may outlive
  // the sheet.
  const TCSSTextStorePtr& store = KeptStore_ == Section.TextStore                                   ? KeptStore_
                                  : !MoreKeptStores_.empty() && MoreKeptStores_.back() == Section.TextStore
                                      ? MoreKeptStores_.back()
                                      : Section.TextStore;
  for (const auto& d : Section.Declarations) {
    // A custom property is a declaration whose name starts with "-" (as
    // the cascade reads them too), then with a second "-".
    if (!d || !d->IsCustom) continue;
    const WStringView name = d->WrittenName();
    if (name.size() >= 2 && name[0] == u'-' && name[1] == u'-')
      AddSharedVariable(name.substr(2), d->Tokens, store, bool(d->ViewTokens));
  }
}

void TCSSStyleSheet::AddUniversalRule(const WString& Text, int32_t Weight) {
  if (TrimControls(Text).empty()) return;
  TCSSParser parser(Text);
  parser.Section = std::make_unique<TCSSSection>();
  parser.ParseDeclarationBlock();
  std::unique_ptr<TCSSSection> section = std::move(parser.Section);
  section->MediaSet = DefaultMediaSet();
  section->BaseURL = TCSSSharedString(BaseURL);
  section->ExpandShorthands();
  if (section->Declarations.empty()) return;
  auto universal = std::make_unique<TCSSSelector>();
  universal->Tag = "*";
  universal->Universal = true;
  universal->Weight = Weight == -1 ? universal->GetSpecificity() : Weight;
  TCSSSelector* s = universal.get();
  section->AddSelector(std::move(universal));
  AddSelector(s);
  Sections.push_back(std::move(section));
}

void TCSSStyleSheet::Merge(const TCSSStyleSheet& Other) {
  // Other's waiting rules are read first (reading them changes none of
  // what Other answers).
  const_cast<TCSSStyleSheet&>(Other).ReadAllPendingRules();
  if (&Other == this) return;
  // Media sets first, so that the copied rules can refer to this sheet's
  // own copies.
  std::vector<std::pair<const TCSSMediaSet*, TCSSMediaSet*>> mediaCopies;
  for (size_t i = Other.MediaSets.size(); i-- > 0;) {
    const TCSSMediaSet* from = Other.MediaSets[i];
    auto copy = std::make_unique<TCSSMediaSet>();
    copy->MediaTypes = from->MediaTypes;
    copy->MinWidth = from->MinWidth;
    copy->MaxWidth = from->MaxWidth;
    copy->MinDeviceWidth = from->MinDeviceWidth;
    copy->MaxDeviceWidth = from->MaxDeviceWidth;
    copy->HasWidthConditions = from->HasWidthConditions;
    copy->Excluded = from->Excluded;
    copy->Tokens = from->Tokens;
    mediaCopies.emplace_back(from, copy.get());
    if (Other.HasMediaRules) MediaSets.push_back(copy.get());
    OwnedMediaSets.push_back(std::move(copy));
  }
  for (const auto& section : Other.Sections) {
    std::unique_ptr<TCSSSection> copy = CopySection(*section, mediaCopies);
    for (TCSSSelector* s : copy->Selectors.Items) AddSelector(s);
    Sections.push_back(std::move(copy));
  }
  if (Other.HasMediaRules) HasMediaRules = true;
  if (Other.HasWidthMedia) HasWidthMedia = true;
  if (Other.Fonts) {
    if (!Fonts) Fonts = std::make_unique<THtObjectDictionary<TCSSCustomFont, HtMemberKey<&TCSSCustomFont::Family>>>(63);
    int32_t pos = 0;
    while (const TCSSCustomFont* f = Other.Fonts->GetNext(pos))
      Fonts->AddObject(std::make_unique<TCSSCustomFont>(f->Family, f->Format, f->Source));
  }
  if (Other.KeyFrames) {
    if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
    int32_t pos = 0;
    while (const TCSSKeyFrameList* list = Other.KeyFrames->GetNext(pos)) {
      const std::string name = WideToUtf8(list->Name);
      std::vector<const TCSSSection*> seen;
      for (int32_t i = 0; i < list->Count(); ++i) {
        const auto* section = static_cast<const TCSSSection*>(list->GetObject(i));
        if (std::find(seen.begin(), seen.end(), section) != seen.end()) continue;
        seen.push_back(section);
        KeyFrames->AddKeyFrames(name, CopySection(*section, mediaCopies));
      }
    }
  }
  if (Other.Variables) {
    int32_t pos = 0;
    while (const TCSSVariable* v = Other.Variables->GetNext(pos)) AddVariable(v->Name, v->Tokens);
  }
}

void TCSSStyleSheet::RemoveProperty(std::string_view Name) {
  ReadAllPendingRules();
  const WString name = Utf8ToWide(Name);
  for (const auto& section : Sections) {
    auto& decls = section->Declarations;
    const auto end = std::remove_if(decls.begin(), decls.end(), [&](const std::unique_ptr<TCSSValue>& d) {
      return AsciiEqualsIgnoreCase<WChar>(d->WrittenName(), name);
    });
    if (end == decls.end()) continue;
    decls.erase(end, decls.end());
    section->ExpandShorthands();
  }
}

WString TCSSStyleSheet::GetDeclarationsText() {
  ReadAllPendingRules();
  std::vector<const TCSSSection*> sections;
  const auto collect = [&](const TCSSSelectors& list) {
    for (const TCSSSelector* s : list.Items)
      if (s->Section && std::find(sections.begin(), sections.end(), s->Section) == sections.end())
        sections.push_back(s->Section);
  };
  for (const TCSSStyleMap* map : {Maps->TagMap.get(), Maps->IdMap.get(), Maps->PseudoMap.get(), Maps->ClassMap.get(),
                                  Maps->AttributeMap.get()}) {
    if (!map) continue;
    for (const TCSSSelectors* list : map->Lists) collect(*list);
    for (const auto& entry : map->PseudoEntries) collect(*entry.Selectors);
  }
  WString text;
  for (const TCSSSection* s : sections) text += s->GetAsText();
  return WString(CSSTrim(text));
}

void TCSSStyleSheet::GetPropertyTokens(std::string_view Name, TCSSTokens& Tokens) {
  ReadAllPendingRules();
  if (Sections.empty())
    Tokens.clear();
  else
    Sections[0]->GetPropertyTokens(Name, Tokens);
}

}  // namespace ht
