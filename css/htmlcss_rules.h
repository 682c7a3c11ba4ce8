// Rules: a rule section (its selectors, the declarations as written and
// after shorthand expansion, its calc() expressions, source range and media
// set), the selector list a rule owns, and the @import record the parser
// keeps.
#pragma once

#include <algorithm>
#include <atomic>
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
  // Bit I set: Items[I] is a chain made in its sheet's arena that owns
  // nothing outside it (TCSSSelector::ChainOwnsNothing), left to the arena
  // when the list goes. Freeing a large sheet then reads none of these
  // compounds, where running their destructors waited on every one.
  uint32_t LeftToArena = 0;
  // Owned: every entry is deleted with the list, but for those left to the
  // arena. A rule's lists hold one or a few selectors: its first two are
  // listed from inside the list, longer arrays come from the small-block
  // pool.
  THtSmallVector<TCSSSelector*, 2> Items;

  TCSSRuleSelectors() = default;
  TCSSRuleSelectors(const TCSSRuleSelectors&) = delete;
  TCSSRuleSelectors& operator=(const TCSSRuleSelectors&) = delete;
  ~TCSSRuleSelectors() { DeleteItems(); }
  void Add(std::unique_ptr<TCSSSelector> Selector) {
    Items.push_back(Selector.get());
    Selector.release();
  }
  // Marks the chains of Items that their arena may keep (the owner of the
  // arena outlives this list, and the chains are not changed after). The
  // chains of the bits of Known are known to own nothing outside it (see
  // TCSSParser::PlainSelectors) and are not looked at again.
  void LeaveToArena(uint32_t Known = 0) {
    const size_t n = std::min<size_t>(Items.size(), 32);
    if (n < 32) Known &= (uint32_t(1) << n) - 1;
    LeftToArena |= Known;
    for (size_t i = 0; i < n; ++i)
      if (!(Known >> i & 1) && Items[i]->ChainOwnsNothing()) LeftToArena |= uint32_t(1) << i;
  }
  // Drops the marks of chains that came to own something outside the arena
  // since they were marked (class names given texts of their own).
  void RecheckLeftToArena() {
    for (size_t i = 0; i < Items.size() && i < 32; ++i)
      if (IsLeftToArena(i) && !Items[i]->ChainOwnsNothing()) LeftToArena &= ~(uint32_t(1) << i);
  }
  bool IsLeftToArena(size_t I) const { return I < 32 && (LeftToArena >> I & 1); }
  // Every chain is left to the arena: freeing the list reads none of them.
  bool AllLeftToArena() const {
    const size_t n = Items.size();
    return n < 32 && LeftToArena == (uint32_t(1) << n) - 1;
  }
  void Clear() {
    DeleteItems();
    Items.clear();
    LeftToArena = 0;
  }

 private:
  void DeleteItems() {
    if (AllLeftToArena()) return;
    for (size_t i = 0; i < Items.size(); ++i)
      if (!IsLeftToArena(i)) delete Items[i];
  }
};

// An immutable text shared by counted reference: the base address every
// rule of a sheet text points to, made once for the text instead of a copy
// in each rule. An empty text is no record at all.
class TCSSSharedString {
 public:
  TCSSSharedString() noexcept = default;
  explicit TCSSSharedString(std::string_view Text) {
    if (!Text.empty()) record_ = new TRecord{{1}, std::string(Text)};
  }
  TCSSSharedString(const TCSSSharedString& Other) noexcept : record_(Other.record_) { Retain(); }
  TCSSSharedString(TCSSSharedString&& Other) noexcept : record_(Other.record_) { Other.record_ = nullptr; }
  TCSSSharedString& operator=(TCSSSharedString&& Other) noexcept {
    if (this != &Other) {
      Release();
      record_ = Other.record_;
      Other.record_ = nullptr;
    }
    return *this;
  }
  TCSSSharedString& operator=(const TCSSSharedString& Other) noexcept {
    if (record_ != Other.record_) {
      Other.Retain();
      Release();
      record_ = Other.record_;
    }
    return *this;
  }
  ~TCSSSharedString() { Release(); }
  const std::string& str() const { return record_ ? record_->Text : Empty(); }
  bool empty() const { return !record_; }

 private:
  struct TRecord {
    mutable std::atomic<uint32_t> Refs;
    std::string Text;
  };
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  void Retain() const {
    if (record_) record_->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() {
    if (record_ && record_->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete record_;
    record_ = nullptr;
  }
  TRecord* record_ = nullptr;
};

// The declarations the cascade uses of one rule (see
// TCSSSection::ExpandedDeclarations). A rule read from a sheet makes the
// list on its first read: most rules of a large sheet never match an
// element of the document, and the members made for their shorthands
// would outweigh the rest of the rule. Reading the list makes it; the
// sheet is read by one thread at a time, as the rule lookup requires.
class TCSSExpandedDeclarations {
 public:
  explicit TCSSExpandedDeclarations(TCSSSection& Owner) noexcept : owner_(&Owner) {}
  TCSSExpandedDeclarations(const TCSSExpandedDeclarations&) = delete;
  TCSSExpandedDeclarations& operator=(const TCSSExpandedDeclarations&) = delete;

  // The list, made first when it is still to be made.
  inline const TCSSValueRefs& List() const;
  operator const TCSSValueRefs&() const { return List(); }  // NOLINT: implicit on purpose
  TCSSValue* const* begin() const { return List().begin(); }
  TCSSValue* const* end() const { return List().end(); }
  size_t size() const { return List().size(); }
  bool empty() const { return List().empty(); }
  TCSSValue* operator[](size_t I) const { return List()[I]; }
  TCSSValue* front() const { return List().front(); }
  TCSSValue* back() const { return List().back(); }

  // The list as it stands, without making it: for the expansion itself.
  TCSSValueRefs& Stored() { return refs_; }
  const TCSSValueRefs& Stored() const { return refs_; }

 private:
  TCSSSection* owner_;
  TCSSValueRefs refs_;
};

// One rule. The rules a sheet reads from its text are made in its arena
// (see htmlcss_arena.h), beside their selectors and declarations; any
// other in the small-block pool.
class TCSSSection : public THtObject {
 public:
  HT_CSS_ARENA_VIRTUAL_CLASS
  // What the rule lookup reads of every candidate rule comes first, side
  // by side: the media set, and the declarations of a rule that matched.
  TCSSMediaSet* MediaSet = nullptr;  // not owned
  // The declarations the cascade uses, after shorthand expansion: longhands
  // as written (the records of Declarations, not copied) and the members
  // made for shorthands (owned by ExpandedOwned()). A rule the parser
  // reads makes them when they are first read (ExpandShorthandsLater).
  TCSSExpandedDeclarations ExpandedDeclarations{*this};
  TCSSRuleSelectors Selectors;
  TCSSValueList Declarations;  // as written
  int32_t TextStart = 0;
  int32_t TextEnd = 0;
  bool IsFontFace = false;
  // ExpandedDeclarations is still to be made from Declarations.
  bool ExpansionPending = false;
  // The parser read a declaration whose name starts with "-" into the
  // rule: filing it looks for custom properties ("--name") only then.
  bool HasCustomProperties = false;
  // The sheet's base address, shared by its rules.
  TCSSSharedString BaseURL;
  // What the token texts of the declarations point into.
  TCSSTextStorePtr TextStore;

  // The calc() expressions the declarations point to, shared with the
  // rules copies of them went to; empty for most rules, which have no
  // record for them. A rule with calc() lengths has one or two: the first
  // stays inside the record, more come from the small-block pool. An
  // expression stays as long as the rule, whatever becomes of the
  // declaration that made it.
  using TCalcObjects = THtSmallVector<std::shared_ptr<const TCSSCalcExpr>, 1>;
  const TCalcObjects& CalcObjects() const {
    return extra_ ? extra_->CalcObjects : NoCalcObjects();
  }
  void AddCalcObject(std::shared_ptr<const TCSSCalcExpr> Calc) { Extra().CalcObjects.push_back(std::move(Calc)); }
  // The expression read from Tokens, shared with an equal one the rule
  // holds already (shorthand members and expansions made again read the
  // same expression), else added.
  const TCSSCalcExpr* ShareCalc(const TCSSTokens& Tokens);
  // The members made for shorthands; null while the rule has no record.
  TCSSValueList* FindExpandedOwned() const { return extra_ ? &extra_->ExpandedOwned : nullptr; }
  TCSSValueList& ExpandedOwned() { return Extra().ExpandedOwned; }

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
  // The same, left for the first read of ExpandedDeclarations (or of the
  // declarations through the readers below).
  void ExpandShorthandsLater() { ExpansionPending = true; }
  // Makes ExpandedDeclarations when it is still to be made.
  void SettleExpansion() const {
    if (ExpansionPending) const_cast<TCSSSection*>(this)->ExpandShorthands();
  }
  // Appends a copy of Declaration (sharing its calc() expressions);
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

 private:
  // What only some rules own, made on first use: a pointer in every rule
  // instead of two lists.
  struct TExtra {
    HT_POOLED_CLASS
    TCalcObjects CalcObjects;
    TCSSValueList ExpandedOwned;  // freed before the calc() expressions
  };
  TExtra& Extra() {
    if (!extra_) extra_ = std::make_unique<TExtra>();
    return *extra_;
  }
  static const TCalcObjects& NoCalcObjects();
  std::unique_ptr<TExtra> extra_;  // freed before Declarations, as the members were
};
// Made for every rule of a sheet, in its arena behind an 8-byte header:
// 176 bytes on 64-bit targets, with two lists and the base address moved
// out of it.
static_assert(sizeof(void*) != 8 || sizeof(TCSSSection) <= 176);
static_assert(alignof(TCSSSection) <= TCSSArena::kAlign);

inline const TCSSValueRefs& TCSSExpandedDeclarations::List() const {
  if (owner_->ExpansionPending) [[unlikely]] owner_->ExpandShorthands();
  return refs_;
}

struct TCSSImport {
  TCSSToken Token;    // normally the url() or string with the address
  TCSSTokens Tokens;  // media names and the like after it
};

}  // namespace ht
