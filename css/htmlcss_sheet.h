// The style sheet: its rules, media sets, fonts, variables and keyframes,
// the lookup maps that file its selectors for the rule lookup, and the
// registry of extension sheets.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/htdictionary.h"
#include "base/htutils_lists.h"
#include "base/htutils_pool.h"
#include "base/htutils_smallvec.h"
#include "css/htmlcss_arena.h"
#include "css/htmlcss_filter.h"
#include "css/htmlcss_media.h"
#include "css/htmlcss_pending.h"
#include "css/htmlcss_rules.h"
#include "css/htmlcss_selectors.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_types.h"
#include "css/htmlcss_values.h"

namespace ht {

class TCSSParser;
class TStyledHTMLNode;

class TCSSCustomFont : public THtObject {
 public:
  TCSSCustomFont(WString AFamily, WString AFormat, WString ASource);
  WString Family;  // lower case
  WString Source;
  WString Format;
  // The name the document registers the face's font under (empty until it
  // loads the face).
  WString GeneratedName;
};

class TCSSVariable : public THtObject {
 public:
  // A sheet declares custom properties by the hundred: from the pool, and
  // so are the characters of a name too long to stay inside the string.
  HT_POOLED_CLASS
  TCSSVariable() = default;
  // Named Name from the start (no empty name assigned to first).
  explicit TCSSVariable(WStringView AName) : Name(AName.data(), AName.size()) {}
  TCSSVariable(const TCSSVariable&) = delete;
  TCSSVariable& operator=(const TCSSVariable&) = delete;
  // Tokens whose texts are all views are given back without reading them.
  ~TCSSVariable() override {
    if (ViewTokens) {
      assert(std::none_of(Tokens.begin(), Tokens.end(), [](const TCSSToken& t) { return t.Text.OwnsMemory(); }));
      Tokens.ForgetTrivially();
    }
  }
  std::basic_string<WChar, std::char_traits<WChar>, THtPoolAllocator<WChar>> Name;  // without the leading "--"
  TCSSTokens Tokens;
  // What the token texts that are views point into; null when every text
  // is its own.
  TCSSTextStorePtr TextStore;
  // Every text of Tokens is a view into TextStore (as the sheet copies the
  // tokens of a declaration it reads): none has memory of its own, and
  // replacing or freeing the tokens reads none of them. Whoever gives a
  // token a text of its own clears it.
  bool ViewTokens = false;
};

// A list of selectors of a lookup map, which only refers to them.
class TCSSSelectors : public THtObject {
 public:
  // The key under which the map files the list. A sheet makes a list for
  // nearly every class name it styles: the characters of a list made in a
  // sheet's arena are carved from the arena too, those of any other list
  // come from the small-block pool and go with the list.
  WStringView Name;
  THtSmallVector<TCSSSelector*, 2> Items;
  // What each selector of Items requires of the ancestors (same index).
  // Most lists hold one or two selectors, whose keys stay inside the list
  // as the selectors do; longer arrays come from the small-block pool.
  THtSmallVector<TCSSAncestorKeys, 2> AncestorKeys;

  // Whether the list, made in an arena, holds nothing outside it: its
  // destructor would free nothing, and the arena takes its memory.
  bool OwnsNothing() const { return Items.capacity() <= 2 && AncestorKeys.capacity() <= 2; }
};

// The sections of one @keyframes rule keyed by integer percent.
class TCSSKeyFrameList : public TIDList {
 public:
  WString Name;  // the animation name
  // Files Section under the percent each of its selectors names ("from" 0,
  // "to" 100, "N%"); other values are ignored.
  void AddSection(TCSSSection* Section);
};

// The @keyframes rules of a sheet by animation name. The dictionary does not
// own its lists; Owned holds every list and keyframe section added.
class TCSSKeyFrameMap : public THtObjectDictionary<TCSSKeyFrameList, HtMemberKey<&TCSSKeyFrameList::Name>, false> {
 public:
  TCSSKeyFrameMap()
      : THtObjectDictionary<TCSSKeyFrameList, HtMemberKey<&TCSSKeyFrameList::Name>, false>(16) {}
  std::vector<std::unique_ptr<THtObject>> Owned;

  // Adds Section (taken over) to the list named Name, creating the list.
  void AddKeyFrames(std::string_view Name, std::unique_ptr<TCSSSection> Section);
  TCSSKeyFrameList* Find(std::string_view Name) const;
};

// A dictionary of selector lists keyed by their Name; in pseudo mode the
// lists are kept by pseudo-class instead. The map owns its lists through
// Lists; the dictionary only files them.
class TCSSStyleMap : public THtObjectDictionary<TCSSSelectors, HtMemberKey<&TCSSSelectors::Name>, false> {
 public:
  // Small to start with: every distinct style attribute has a sheet of its
  // own (with a tag map), and the table grows as names are added.
  static constexpr int32_t kInitialCapacity = 8;
  explicit TCSSStyleMap(bool APseudoMode, int32_t Capacity = kInitialCapacity)
      : THtObjectDictionary<TCSSSelectors, HtMemberKey<&TCSSSelectors::Name>, false>(Capacity, &RSHash),
        PseudoMode(APseudoMode) {}
  TCSSStyleMap(const TCSSStyleMap&) = delete;
  TCSSStyleMap& operator=(const TCSSStyleMap&) = delete;
  // Frees the lists but those left to the arena they were made in (which
  // outlives the map: the sheet frees its arena last).
  ~TCSSStyleMap() override;

  struct TPseudoMapRec {
    TCSSPseudoClass Key = TCSSPseudoClass::pcNone;
    std::unique_ptr<TCSSSelectors> Selectors;
  };

  bool PseudoMode;
  std::vector<TPseudoMapRec> PseudoEntries;
  TCSSPseudoClasses PseudoMask;
  // Every list in the order it was created; owned.
  std::vector<TCSSSelectors*> Lists;
  // A list of Lists was made outside an arena. Without one, the lists in
  // GrownInArena are the only ones the map deletes (the others own nothing
  // outside their arena, which outlives the map).
  bool ListsOutsideArena = false;
  // The lists made in an arena that came to own arrays outside it.
  std::vector<TCSSSelectors*> GrownInArena;
  // Attribute map only: the lists by the lower-cased name of an attribute
  // their selectors require, so that a node only visits the lists of the
  // attributes it has; lists whose conditions are all "!=" in Unindexed.
  struct TWideHash {
    using is_transparent = void;
    size_t operator()(WStringView S) const { return std::hash<WStringView>()(S); }
  };
  std::unordered_map<WString, std::vector<TCSSSelectors*>, TWideHash, std::equal_to<>> ByAttribute;
  std::vector<TCSSSelectors*> Unindexed;
  int32_t SelectorCount = 0;  // selectors filed in the lists

  // The list filed under Key, created when missing (not in pseudo mode).
  TCSSSelectors* ListFor(WStringView Key, bool Create);
};

// The lists that filing a sheet's selectors found last, by map and key: a
// sheet files its selectors under a few dozen element names over and over
// (and often under the same class), and a hit spares widening and hashing
// the name and probing the map. Only for the time one text is read: the
// maps and their lists stay put meanwhile.
class TCSSListCache {
 public:
  // The key of a list: its map and, for a name of at most 16 bytes, the
  // name's bytes (the first and the last eight, which with the length
  // make the name), for a class name its hash (its characters are then
  // compared with the list's name).
  struct TKey {
    const void* Map;
    uint64_t First;
    uint64_t Last;
    uint64_t Size;
    bool operator==(const TKey&) const = default;
  };
  struct TEntry {
    TKey Key;
    TCSSSelectors* List;
  };
  // Room for about Lists lists (rounded up to a power of two), every
  // entry empty.
  explicit TCSSListCache(size_t Lists) {
    while ((size_t(1) << bits_) < Lists && bits_ < 16) ++bits_;
    entries_ = std::make_unique<TEntry[]>(size_t(1) << bits_);
  }
  TEntry& At(const TKey& Key) {
    const uint64_t mixed =
        (Key.First ^ Key.Last * 0xC2B2AE3D27D4EB4Full ^ uint64_t(reinterpret_cast<uintptr_t>(Key.Map)) ^ Key.Size) *
        0x9E3779B97F4A7C15ull;
    return entries_[mixed >> (64 - bits_)];
  }

 private:
  int bits_ = 6;
  std::unique_ptr<TEntry[]> entries_;
};

class TCSSStyleMaps : public THtObject {
 public:
  TCSSStyleMaps() : TagMap(std::make_unique<TCSSStyleMap>(false)) {}

  std::unique_ptr<TCSSStyleMap> IdMap;
  std::unique_ptr<TCSSStyleMap> TagMap;
  std::unique_ptr<TCSSStyleMap> ClassMap;
  std::unique_ptr<TCSSStyleMap> AttributeMap;
  std::unique_ptr<TCSSStyleMap> PseudoMap;
  // The lists ClassMap starts with room for: a large sheet styles classes
  // by the thousand, and a table grown to them step by step files every
  // name again at each step.
  int32_t ClassMapCapacity = TCSSStyleMap::kInitialCapacity;

  void AddSelector(TCSSSelector* Selector);
  // The same with the ancestor keys of Selector's chain worked out
  // already; Cache, when given, remembers the lists found.
  void AddSelector(TCSSSelector* Selector, const TCSSAncestorKeys& Keys, TCSSListCache* Cache = nullptr);

 private:
  // AddSelector without the cache: answers the list the selector went to
  // when a later selector of the same key may go there too (null for a
  // pseudo-class entry, a merged universal rule or none).
  TCSSSelectors* AddListed(TCSSSelector* Selector, const TCSSAncestorKeys& Keys);
};

// Counters of the rule lookup, for measuring it: selectors found in the
// candidate lists, those skipped before any matching operation ran (media
// excluded, too few classes, a required attribute missing) and those that
// matched.
struct TCSSCascadeStats {
  uint64_t Candidates = 0;
  uint64_t Rejected = 0;
  uint64_t Matched = 0;
};

// One imported text read into a sheet after the texts that import it:
// the orders its rules took as read, First to Last (Last < First when it
// had none), and whose import it is: Parent, the index of the imported
// text that named it, or -1 for a text added to the sheet otherwise, whose
// ImportPlaces entry is then Place.
struct TCSSImportedText {
  int32_t First = 0;
  int32_t Last = -1;
  int32_t Parent = -1;
  int32_t Place = 0;
};

class TCSSStyleSheet : public THtObject {
  // What the declarations and compound selectors read into this sheet from
  // a text of some size are made in (see htmlcss_arena.h); null before.
  // Declared first, so that it is freed after everything made in it.
  std::unique_ptr<TCSSArena> Arena_;
  // The stores of the texts read into the arena: their rules, media sets
  // and variables refer to them without counted references (see
  // TCSSParser::LendStore). Freed after everything but the arena.
  TCSSTextStorePtr KeptStore_;
  std::vector<TCSSTextStorePtr> MoreKeptStores_;

 public:
  TCSSStyleSheet();
  ~TCSSStyleSheet() override;

  // The user-agent rules were merged into this sheet, so a cascade over it
  // needs the user-agent sheet no more.
  bool HoldsDefaults = false;
  std::vector<std::unique_ptr<TCSSSection>> Sections;
  std::vector<std::unique_ptr<TCSSMediaSet>> OwnedMediaSets;
  std::unique_ptr<TCSSStyleMaps> Maps;
  std::unique_ptr<TCSSStyleMaps> BeforeMaps, AfterMaps, MarkerMaps;
  std::unique_ptr<TCSSKeyFrameMap> KeyFrames;
  std::vector<std::string> Imports;
  // For each entry of Imports, the order of the first rule of the text that
  // named it (that the text's next rule would take when it has none): the
  // imported rules belong before it.
  std::vector<int32_t> ImportPlaces;
  std::unique_ptr<THtObjectDictionary<TCSSCustomFont, HtMemberKey<&TCSSCustomFont::Family>>> Fonts;
  bool HasMediaRules = false;
  bool HasWidthMedia = false;
  // A selector of the sheet looks further along an element's siblings than
  // the one just before it: a general sibling combinator ("~") or an
  // nth-child / nth-of-type count, anywhere in it (negations included).
  // Without such rules, a change of a child's first/last-child state found
  // while its parent restyles its children concerns that child and the
  // sibling after it only.
  bool HasSiblingRules = false;
  // A selector has an adjacent sibling combinator ("+").
  bool HasAdjacentRules = false;
  // A selector (or a negation inside it) asks for a first-of-type or
  // only-of-type place. Without such rules, a change of the children of an
  // element changes no rule's answer for a child outside the change but
  // those next to it (first, last, only child).
  bool HasOfTypeRules = false;
  // Inline sheets shared by a cache: the number of further users.
  int32_t ShareCount = 0;
  int32_t OrderCounter = 10000;
  std::string BaseURL;
  std::vector<TCSSMediaSet*> MediaSets;  // not owned
  std::unique_ptr<THtObjectDictionary<TCSSVariable, HtMemberKey<&TCSSVariable::Name>>> Variables;
  TCSSCascadeStats* Stats = nullptr;  // counted into when set
  // Rule lookup tries every selector of the sheet, without the lookup maps'
  // keys or the ancestor filter: the plain reference the quick lookup must
  // agree with.
  bool PlainMatching = false;

  void AddCSS(const WString& Text, int32_t Weight);
  // The same for a text the sheet may take over: it is parsed where it is,
  // without a copy. Answers the store the text went into (null for a text
  // of white space and controls only): it holds the text unchanged for as
  // long as the caller keeps it, so a cache may look the text up there
  // instead of in a copy of its own.
  TCSSTextStorePtr AddCSS(WString&& Text, int32_t Weight);
  // Style-sheet text in UTF-8, as a loaded sheet arrives: decoded once,
  // straight into the text the parser reads.
  void AddCSSUtf8(std::string_view Text, int32_t Weight);
  void AddUniversalRule(const WString& Text, int32_t Weight);
  void AddSelector(TCSSSelector* Selector);
  // Copies Other's rules (its selectors keep their orders in Other), media
  // sets, fonts, keyframes and variables; Other may be freed afterwards.
  void Merge(const TCSSStyleSheet& Other);
  // Adds the declarations of AMaps' rules that match Node. Filter, when it
  // holds Node's ancestors, rejects selectors whose ancestors are missing.
  // Customs, when given, receives the custom property declarations
  // ("--name: ...") of the same rules under the same weights.
  void CollectMatchingRules(TStyledHTMLNode* Node, TCSSWeightList& WeightList, TCSSPseudoClasses PseudoElement,
                            TCSSStyleMaps& AMaps, const TCSSAncestorFilter* Filter = nullptr,
                            TCSSWeightList* Customs = nullptr);
  void AddUniversalValues(TCSSWeightList& WeightList, TCSSWeightList* Customs = nullptr);
  void MatchPseudoElements(TStyledHTMLNode* Node, uint32_t& Flags);
  bool EvaluateMedia(TCSSMedia Media, int32_t Width, int32_t DeviceWidth);
  // Evaluates every media set against Env; true when one of them changed
  // its result (then what its rules style needs a restyle).
  bool EvaluateMedia(const TCSSMediaEnv& Env);
  void AddKeyFrameValues(std::string_view Name, int32_t Index, TCSSWeightList& WeightList);
  void GetKeyFrameSteps(std::string_view Name, std::vector<int32_t>& Steps);
  void AddVariable(WStringView Name, const TCSSTokens& Tokens);
  std::vector<std::string>& GetImports() { return Imports; }
  // Puts the rules of Texts, read in this list's order after every other
  // rule of the sheet, where the cascade expects them: each imported text
  // before the rules of the text that imports it, after the texts that
  // text imports before, so that imports nest depth first. The sheet's
  // rules (Sections too) take their orders anew.
  void PlaceImportedRules(const std::vector<TCSSImportedText>& Texts);
  void RemoveProperty(std::string_view Name);
  WString GetDeclarationsText();
  void GetPropertyTokens(std::string_view Name, TCSSTokens& Tokens);
  // Reads the rules that still wait as text (see htmlcss_pending.h): every
  // rule of the sheet is then in Sections and its lookup maps.
  void ReadAllPendingRules();
  // The rules that still wait as text.
  size_t PendingRuleCount() const;

 private:
  // The rules of a very large text that wait until an element names them.
  std::unique_ptr<TCSSPendingRules> Pending_;
  // Reads Rules (taken from Pending_) and files them; Rules is emptied.
  void ReadPendingRules(std::vector<TCSSPendingRules::TRule>& Rules);
  // Reads the rules waiting for Node's id or classes.
  void ReadPendingRulesFor(const TStyledHTMLNode& Node);
  // Puts Sections in the order of their first selectors.
  void SortSectionsByOrder();
  // Files the rules Parser reads (the AddCSS entries share it).
  // TextSize, the length of the text, chooses whether the rules are made in
  // the arena.
  void AddParsedRules(TCSSParser& Parser, int32_t Weight, size_t TextSize);
  // Files a rule AddParsedRules read: its custom properties and its
  // selectors (Weight as there). Plain: the parser's PlainSelectors for
  // the rule, whose chains are made in Arena_ (the arena of the reading).
  void FileRule(TCSSSection& Section, int32_t Weight, TCSSListCache* Cache, uint32_t Plain);
  // AddSelector; with BySpecificity, the selector's weight becomes its
  // specificity, read in the same walk along its chain as what filing it
  // needs.
  template <bool BySpecificity>
  void FileSelector(TCSSSelector& Selector, TCSSListCache* Cache = nullptr);
  // FileRule's step for a rule the parser read a custom property into.
  void FileCustomProperties(const TCSSSection& Section);
  // AddVariable for a declaration of a rule read into this sheet: texts
  // that are views of Store stay views, and the variable keeps Store.
  // Views: every text of Tokens is known to be a view.
  void AddSharedVariable(WStringView Name, const TCSSTokens& Tokens, const TCSSTextStorePtr& Store, bool Views);
  // The length of the text AddParsedRules reads, for the sizes of the
  // tables it fills first.
  size_t TextSizeHint_ = 0;
};

// Extra sheets merged into a document when it uses one of their names.
class TCSSExtension : public THtObject {
 public:
  std::vector<std::string> Names;
  std::unique_ptr<TCSSStyleSheet> Sheet;

  // Merges into Sheet, in registry order, every registered extension of
  // which Used holds one of the names.
  static void MergeUsed(const std::unordered_set<std::string>& Used, TCSSStyleSheet& Sheet);
};

// The extension registry; FinalizeHtmlCss empties it.
std::vector<std::unique_ptr<TCSSExtension>>& CSSExtensions();

}  // namespace ht
