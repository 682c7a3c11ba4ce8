// The records the CSS parser produces and the style sheet files: declarations
// (TCSSValue), rules (TCSSSection), compound selectors (TCSSSelector), media
// sets, fonts, variables, the lookup maps, the cascade-ordered weight list
// and the style sheet itself.
//
// Declarations and calc() token copies live at stable addresses (owned
// through std::unique_ptr): computed styles and measures keep pointers to
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "css/htmlcss_cursor.h"
#include "css/htmlcss_filter.h"
#include "css/htmlcss_measure.h"
#include "markup/htutils_pool.h"
#include "markup/htutils_smallvec.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_types.h"
#include "markup/htdictionary.h"
#include "markup/htutils_lists.h"

namespace ht {

class TBaseElementStyle;
class TCSSSection;
class TCSSSelector;
class TCSSStyleSheet;
class TStyledHTMLNode;
struct TCSSValue;

// Applies one declaration to a computed style; the cursor stands on the
// first value token.
using TCSSApplyHook = void (*)(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor);

// The hooks the parser assigns: display, background, font-weight and
// white-space have their own; the properties the style's ApplyValue handles
// have the default one, which calls it.
void DefaultApplyHook(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor);
void ApplyBackground(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor);
void ApplyDisplay(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor);
void ApplyFontWeight(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor);
void ApplyWhiteSpace(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor);

struct TCSSValue;
// The lists of a rule section. Sections are made by the thousand per style
// sheet and their lists are short: most rules declare one property, and
// nine in ten use at most four declarations after shorthand expansion, so
// that many entries stay inside the section; longer arrays come from the
// small-block pool.
using TCSSValueList = THtSmallVector<std::unique_ptr<TCSSValue>, 1>;
using TCSSValueRefs = THtSmallVector<TCSSValue*, 4>;

// The name of a declaration as written. Of the name token only its text is
// kept: a style sheet holds declarations by the ten thousand.
struct TCSSValueName {
  TCSSText Text;
};

// The second measure of a length declaration, the value after a "/". Few
// values have one, so it is kept outside the declaration; without one it
// reads as a measure whose flags are just {mfInitial}.
class TCSSSecondMeasure {
 public:
  TCSSSecondMeasure() = default;
  TCSSSecondMeasure(const TCSSSecondMeasure& Other) : Measure_(Other.Measure_ ? new TMeasure(*Other.Measure_) : nullptr) {}
  TCSSSecondMeasure& operator=(const TCSSSecondMeasure& Other) {
    if (this != &Other) Measure_.reset(Other.Measure_ ? new TMeasure(*Other.Measure_) : nullptr);
    return *this;
  }
  TCSSSecondMeasure(TCSSSecondMeasure&&) noexcept = default;
  TCSSSecondMeasure& operator=(TCSSSecondMeasure&&) noexcept = default;

  const TMeasure& Get() const { return Measure_ ? *Measure_ : Initial(); }
  // The measure kept, made first when there is none.
  TMeasure& Make() {
    if (!Measure_) Measure_ = std::make_unique<TMeasure>();
    return *Measure_;
  }
  // The measure kept, or null.
  TMeasure* Find() const { return Measure_.get(); }
  void Reset() { Measure_.reset(); }

 private:
  static const TMeasure& Initial();
  std::unique_ptr<TMeasure> Measure_;
};

// One declaration.
struct TCSSValue {
  HT_POOLED_CLASS
  TCSSText Name;                      // ASCII letters lower-cased
  const TCSSPropRec* Prop = nullptr;  // the record "unknown" for unregistered names
  TCSSValueName NameToken;            // as written
  TCSSTokens Tokens;                  // without white space, comments and "!important"
  bool Important = false;
  bool IsCustom = false;   // the name starts with "-"
  bool IsInherit = false;  // the first value token is exactly "inherit"
  TCSSApplyHook ApplyHook = nullptr;
  TMeasure Measure;            // length properties: the value
  TCSSSecondMeasure Measure2;  // length properties: the value after a "/"
  TCSSSection* Section = nullptr;  // not owned

  // Prepares a declaration just read; false means it is to be dropped.
  // Known, when given, is the record registered under the lower-cased
  // name, which spares looking it up.
  bool Prepare(TCSSSection* ASection, const TCSSPropRec* Known = nullptr);
  // Name, ":" and the value as CSS text, ending in ";" or "!important;".
  void GetAsText(WString& Text) const;
  // The exclusive-or of the CRC-32 of every value token's text (as UTF-8);
  // 0 without tokens. Tells whether a structured value changed.
  uint32_t GetCompoundKey() const;
};

// A copy of the value tokens of a calc() length; measures point at Tokens.
class TCSSCalcValueObject : public THtObject {
 public:
  TCSSTokens Tokens;
};

// An attribute condition of a compound selector.
struct TCSSCondition {
  std::string Name;  // trimmed, case as written
  WString Value;     // trimmed
  // 0 equals or presence, 1 "^=", 2 "$=", 3 "*=", 4 "~=", 5 "|=", 6 "!=".
  uint8_t Op = 0;
};

// A class name. A selector's names are views into its section's text store
// where the name is written in lower case; every other name, and every
// copy, holds its own characters.
struct TCSSClassRec {
  TCSSText Name;  // trimmed, ASCII lower-cased
  uint32_t Hash = 0;  // RSHash of Name
};
// Class lists are short and made by the thousand: their arrays come from
// the small-block pool.
using TClassesArray = std::vector<TCSSClassRec, THtPoolAllocator<TCSSClassRec>>;
// A compound's classes: nearly every compound has none or one, which stays
// inside the compound; more go to a block of the small-block pool.
using TCSSSelectorClasses = THtSmallVector<TCSSClassRec, 1>;

// The pseudo-elements among the pseudo-classes a compound names. They do
// not count as pseudo-classes when its matching operation is chosen.
inline constexpr TCSSPseudoClasses kCSSPseudoElements{TCSSPseudoClass::pcBefore, TCSSPseudoClass::pcAfter,
                                                      TCSSPseudoClass::pcMarker};

// The matching operation a compound selector compiles to.
enum class TCSSSelectorMatcher : uint8_t {
  General, Any, Tag, Id, Classes, TagAndClasses, AttributesAndPseudo, Attributes, ClassesAndPseudo
};

// One compound selector; a whole selector is the chain from the rightmost
// compound (the subject) through Next to the left. Compounds are made by
// the ten thousand and never held as objects of any other type: no
// virtual destructor.
class TCSSSelector final {
 public:
  HT_POOLED_CLASS
  explicit TCSSSelector(std::unique_ptr<TCSSSelector> ANext = nullptr) : Next(std::move(ANext)) {}
  TCSSSelector(const TCSSSelector&) = delete;
  TCSSSelector& operator=(const TCSSSelector&) = delete;
  ~TCSSSelector();

  // The small members come first, side by side: no padding between them
  // and the strings and lists, which keeps a compound at 240 bytes.
  TCSSSelectorMatcher Matcher = TCSSSelectorMatcher::General;
  // Relation to the node matched by Next: 0 descendant, 1 child, 2 adjacent
  // sibling, 3 general sibling.
  uint8_t Combinator = 0;
  bool Universal = false;
  TCSSPseudoClass FirstPseudoClass = TCSSPseudoClass::pcNone;
  int32_t PseudoClassCount = 0;
  TCSSPseudoClasses PseudoClasses;
  int32_t NthArgument = 0;  // -1 "odd", -2 "even"
  int32_t Weight = 0;
  int32_t Order = 0;
  int32_t TextStart = 0;
  int32_t TextEnd = 0;
  std::string Tag;            // lower case; "*" for the universal selector
  std::string Id;
  std::string AttributeText;  // bracket groups separated by the character 1
  std::vector<TCSSCondition> Conditions;
  TCSSSelectorClasses Classes;
  std::unique_ptr<TCSSSelector> Next;
  // Nearly every negation names one compound, kept inside the list.
  THtSmallVector<std::unique_ptr<TCSSSelector>, 1> NotSelectors;
  TCSSSection* Section = nullptr;  // rightmost compound only; not owned

  void AddClass(std::string_view Name);
  void AddClass(WStringView Name);
  // As AddClass, but the name stays a view of Name's characters, which the
  // text store of the compound's section keeps, when it needs no
  // lower-casing.
  void ShareClass(WStringView Name);
  // Adds the pseudo-class or pseudo-element Name ("first-child", "before";
  // pcUnknown for any other name) once; Argument is the token inside its
  // parentheses (a number, "odd" or "even"), or null.
  void AddPseudoClass(std::string_view Name, const TCSSToken* Argument);
  void AddPseudoClass(WStringView Name, const TCSSToken* Argument);
  // Parses AttributeText into Conditions and chooses Matcher, for this
  // compound and every compound to its left.
  void Compile();
  // The same for this compound alone, once its parts are complete (the
  // parser compiles each compound as it finishes it).
  void CompileCompound();
  // 1 per element name, 16 per class, pseudo-class and attribute group,
  // 256 per id, over the whole chain (negations count nothing).
  int32_t GetSpecificity() const;

 private:
  void AddPseudoClass(TCSSPseudoClass Pseudo, const TCSSToken* Argument);
};

class THtNode;

// Whole-chain match of the rightmost compound Selector against Node:
// PseudoElement must be among the subject's pseudo-classes, every compound
// must match its node with the node's pseudo-class state plus PseudoElement,
// and the combinators must hold. Work is bounded by the number of compounds
// times the ancestors and siblings walked, never exponential.
bool MatchSelector(THtNode* Node, const TCSSSelector* Selector, TCSSPseudoClasses PseudoElement);
// The compound's own matching operation (no negations, no combinators).
bool MatchCompound(const TCSSSelector& Selector, THtNode* Node, TCSSPseudoClasses State);

// The selectors of one rule, which owns them. Made by the thousand and
// freed with their rule: a plain record, without the name and ancestor keys
// of a lookup map's list.
struct TCSSRuleSelectors {
  int32_t TextEnd = 0;  // end offset of the selector list
  // Owned: every entry is deleted with the list. A rule's lists hold one or
  // a few selectors: its first two are listed from inside the list, longer
  // arrays come from the small-block pool.
  THtSmallVector<TCSSSelector*, 2> Items;

  TCSSRuleSelectors() = default;
  TCSSRuleSelectors(const TCSSRuleSelectors&) = delete;
  TCSSRuleSelectors& operator=(const TCSSRuleSelectors&) = delete;
  ~TCSSRuleSelectors() {
    for (TCSSSelector* s : Items) delete s;
  }
  void Add(std::unique_ptr<TCSSSelector> Selector) {
    Items.push_back(Selector.get());
    Selector.release();
  }
  void Clear() {
    for (TCSSSelector* s : Items) delete s;
    Items.clear();
  }
};

// A list of selectors of a lookup map, which only refers to them.
class TCSSSelectors : public THtObject {
 public:
  WString Name;  // the key under which the map files the list
  THtSmallVector<TCSSSelector*, 2> Items;
  // What each selector of Items requires of the ancestors (same index).
  std::vector<TCSSAncestorKeys> AncestorKeys;
};

// The media set of the rules inside one @media block.
class TCSSMediaSet : public THtObject {
 public:
  TCSSMediaTypes MediaTypes;
  int32_t MinWidth = 0, MaxWidth = 0;  // px; a maximum of 0 means none
  int32_t MinDeviceWidth = 0, MaxDeviceWidth = 0;
  bool HasWidthConditions = false;
  bool Excluded = false;  // the last evaluation excluded the rules
  TCSSTokens Tokens;      // the query as read
  // What the texts of Tokens may be views into (the parser's are): kept
  // alive with the set.
  TCSSTextStorePtr TextStore;

  bool Matches(TCSSMedia Media, int32_t Width, int32_t DeviceWidth) const;
  // Reads the next token; false at the end of the text. Tokens other than
  // "{" and ";" are recorded in Tokens.
  bool AddNextToken(TCSSTokenizer& Tokenizer);
};

// One rule.
class TCSSSection : public THtObject {
 public:
  HT_POOLED_CLASS
  // What the rule lookup reads of every candidate rule comes first, side
  // by side: the media set, and the declarations of a rule that matched.
  TCSSMediaSet* MediaSet = nullptr;  // not owned
  // The declarations the cascade uses, after shorthand expansion: longhands
  // as written (the records of Declarations, not copied) and the members
  // made for shorthands (owned by ExpandedOwned).
  TCSSValueRefs ExpandedDeclarations;
  std::vector<std::unique_ptr<TCSSCalcValueObject>> CalcObjects;
  TCSSRuleSelectors Selectors;
  TCSSValueList Declarations;  // as written
  TCSSValueList ExpandedOwned;
  int32_t TextStart = 0;
  int32_t TextEnd = 0;
  bool IsFontFace = false;
  std::string BaseURL;
  // What the token texts of the declarations point into.
  TCSSTextStorePtr TextStore;

  // Makes Store the section's text store. Declarations read from another
  // store before get texts of their own first.
  void AdoptTextStore(const TCSSTextStorePtr& Store);
  void AddSelector(std::unique_ptr<TCSSSelector> Selector) {
    Selector->Section = this;
    Selectors.Add(std::move(Selector));
  }
  // Rebuilds ExpandedDeclarations from Declarations: longhands taken over,
  // shorthands spread over their members.
  void ExpandShorthands();
  // Appends a copy of Declaration (with its own copy of calc() tokens);
  // ExpandedDeclarations is not rebuilt.
  void AppendValue(const TCSSValue& Declaration);
  // Removes the declaration at Index (0-based) and rebuilds
  // ExpandedDeclarations.
  void DeleteValue(int32_t Index);
  // The first declaration written with Name, ignoring ASCII case; null
  // when there is none.
  TCSSValue* FindValue(std::string_view Name) const;
  // The value tokens of FindValue(Name); empty when there is none.
  void GetPropertyTokens(std::string_view Name, TCSSTokens& Tokens) const;
  // Every declaration as text, in order, trimmed.
  WString GetAsText() const;
};

struct TCSSImport {
  TCSSToken Token;    // normally the url() or string with the address
  TCSSTokens Tokens;  // media names and the like after it
};

class TCSSCustomFont : public THtObject {
 public:
  TCSSCustomFont(WString AFamily, WString AFormat, WString ASource);
  WString Family;  // lower case
  WString Source;
  WString Format;
};

class TCSSVariable : public THtObject {
 public:
  WString Name;  // without the leading "--"
  TCSSTokens Tokens;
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
// lists are kept by pseudo-class instead.
class TCSSStyleMap : public THtObjectDictionary<TCSSSelectors, HtMemberKey<&TCSSSelectors::Name>> {
 public:
  explicit TCSSStyleMap(bool APseudoMode)
      : THtObjectDictionary<TCSSSelectors, HtMemberKey<&TCSSSelectors::Name>>(255, &RSHash),
        PseudoMode(APseudoMode) {}

  struct TPseudoMapRec {
    TCSSPseudoClass Key = TCSSPseudoClass::pcNone;
    std::unique_ptr<TCSSSelectors> Selectors;
  };

  bool PseudoMode;
  std::vector<TPseudoMapRec> PseudoEntries;
  TCSSPseudoClasses PseudoMask;
  // Every list in the order it was created.
  std::vector<TCSSSelectors*> Lists;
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

class TCSSStyleMaps : public THtObject {
 public:
  TCSSStyleMaps() : TagMap(std::make_unique<TCSSStyleMap>(false)) {}

  std::unique_ptr<TCSSStyleMap> IdMap;
  std::unique_ptr<TCSSStyleMap> TagMap;
  std::unique_ptr<TCSSStyleMap> ClassMap;
  std::unique_ptr<TCSSStyleMap> AttributeMap;
  std::unique_ptr<TCSSStyleMap> PseudoMap;

  void AddSelector(TCSSSelector* Selector);
};

// The declarations that apply to one element in cascade order: Id is the
// weight key ((255 for !important, else 0) shl 24 or the selector's
// weight), the object the declaration (not owned), the data the order.
class TCSSWeightList : public TIDList {
 public:
  void AddValue(uint32_t Key, uint32_t Order, TCSSValue* Declaration);
  uint32_t GetKey(int32_t Index) const { return uint32_t(GetId(Index)); }
  uint32_t GetOrder(int32_t Index) const {
    CheckIndex(Index);
    return Items()[Index].Data;
  }
  TCSSValue* GetValue(int32_t Index) const { return static_cast<TCSSValue*>(GetObject(Index)); }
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

class TCSSStyleSheet : public THtObject {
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
  std::unique_ptr<THtObjectDictionary<TCSSCustomFont, HtMemberKey<&TCSSCustomFont::Family>>> Fonts;
  bool HasMediaRules = false;
  bool HasWidthMedia = false;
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
  void AddUniversalRule(const WString& Text, int32_t Weight);
  void AddSelector(TCSSSelector* Selector);
  // Copies Other's rules (its selectors keep their orders in Other), media
  // sets, fonts, keyframes and variables; Other may be freed afterwards.
  void Merge(const TCSSStyleSheet& Other);
  // Adds the declarations of AMaps' rules that match Node. Filter, when it
  // holds Node's ancestors, rejects selectors whose ancestors are missing.
  void CollectMatchingRules(TStyledHTMLNode* Node, TCSSWeightList& WeightList, TCSSPseudoClasses PseudoElement,
                            TCSSStyleMaps& AMaps, const TCSSAncestorFilter* Filter = nullptr);
  void AddUniversalValues(TCSSWeightList& WeightList);
  void MatchPseudoElements(TStyledHTMLNode* Node, uint32_t& Flags);
  bool EvaluateMedia(TCSSMedia Media, int32_t Width, int32_t DeviceWidth);
  void AddKeyFrameValues(std::string_view Name, int32_t Index, TCSSWeightList& WeightList);
  void GetKeyFrameSteps(std::string_view Name, std::vector<int32_t>& Steps);
  void AddVariable(const WString& Name, const TCSSTokens& Tokens);
  std::vector<std::string>& GetImports() { return Imports; }
  void RemoveProperty(std::string_view Name);
  WString GetDeclarationsText();
  void GetPropertyTokens(std::string_view Name, TCSSTokens& Tokens);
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
