// Rules: a rule section (its selectors, the declarations as written and
// after shorthand expansion, its calc() token copies, source range and media
// set), the selector list a rule owns, and the @import record the parser
// keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_lists.h"
#include "base/htutils_pool.h"
#include "base/htutils_smallvec.h"
#include "css/htmlcss_selectors.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_values.h"

namespace ht {

class TCSSMediaSet;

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

}  // namespace ht
