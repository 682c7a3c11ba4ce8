// Compound selectors: the parts a compound names (element name, id, classes,
// attribute conditions, pseudo-classes), the matching operation it compiles
// to, and the matching of a compound and of a whole selector chain against
// a node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_pool.h"
#include "base/htutils_smallvec.h"
#include "css/htmlcss_arena.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_types.h"

namespace ht {

class TCSSSection;
class THtNode;

// An attribute condition of a compound selector.
struct TCSSCondition {
  std::string Name;  // trimmed, case as written
  WString Value;     // trimmed
  // 0 equals or presence, 1 "^=", 2 "$=", 3 "*=", 4 "~=", 5 "|=", 6 "!=".
  uint8_t Op = 0;
};
// A compound's conditions: made for every compound with attribute groups
// and freed with it, from the small-block pool.
using TCSSConditions = std::vector<TCSSCondition, THtPoolAllocator<TCSSCondition>>;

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
  HT_CSS_ARENA_CLASS(TCSSSelector)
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
  TCSSConditions Conditions;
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
  // What this compound alone adds to GetSpecificity.
  int64_t CompoundSpecificity() const {
    return int64_t(!Tag.empty() && !Universal) + 16 * (int64_t(Classes.size()) + int64_t(PseudoClassCount)) +
           (Id.empty() ? 0 : 256) + (AttributeText.empty() ? 0 : 16);
  }
  // This compound alone, its negations aside, looks further along the
  // siblings than the one just before its node: a general sibling
  // combinator or an nth-child / nth-of-type count.
  bool CompoundReachesPastNextSibling() const {
    return Combinator == 3 || PseudoClasses.Contains(TCSSPseudoClass::pcNthChild) ||
           PseudoClasses.Contains(TCSSPseudoClass::pcNthOfType);
  }

 private:
  void AddPseudoClass(TCSSPseudoClass Pseudo, const TCSSToken* Argument);
};

// Whole-chain match of the rightmost compound Selector against Node:
// PseudoElement must be among the subject's pseudo-classes, every compound
// must match its node with the node's pseudo-class state plus PseudoElement,
// and the combinators must hold. Work is bounded by the number of compounds
// times the ancestors and siblings walked, never exponential.
bool MatchSelector(THtNode* Node, const TCSSSelector* Selector, TCSSPseudoClasses PseudoElement);
// The compound's own matching operation (no negations, no combinators).
bool MatchCompound(const TCSSSelector& Selector, THtNode* Node, TCSSPseudoClasses State);

}  // namespace ht
