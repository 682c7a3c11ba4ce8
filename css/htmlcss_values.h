// Declarations: one CSS declaration as the parser reads it (TCSSValue), its
// second measure, the apply hooks
// that bring a declaration into a computed style, the declaration lists of a
// rule section and the cascade-ordered weight list of one element.
//
// Declarations live at stable addresses (owned through std::unique_ptr),
// and calc() expressions are shared by the rules that hold them: computed
// styles and measures keep pointers to them.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/htutils_lists.h"
#include "base/htutils_pool.h"
#include "base/htutils_smallvec.h"
#include "css/htmlcss_arena.h"
#include "css/htmlcss_cursor.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_tokenizer.h"

namespace ht {

class TBaseElementStyle;
class TCSSSection;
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

// The lists of a rule section. Sections are made by the thousand per style
// sheet and their lists are short: most rules declare one property, which
// stays inside the section, as do the first three declarations after
// shorthand expansion (a list made only for the rules that are read);
// longer arrays come from the small-block pool.
using TCSSValueList = THtSmallVector<std::unique_ptr<TCSSValue>, 1>;
using TCSSValueRefs = THtSmallVector<TCSSValue*, 3>;

// What few declarations have, kept outside them: the second measure of a
// length declaration (the value after a "/") and the name as written when
// it has ASCII capitals (then a text of its own). Without a record the
// second measure reads as a measure whose flags are just {mfInitial}, and
// there is no name as written apart from the declaration's Name.
class TCSSValueExtra {
 public:
  TCSSValueExtra() = default;
  TCSSValueExtra(const TCSSValueExtra& Other) : record_(Other.record_ ? new TRecord(*Other.record_) : nullptr) {}
  TCSSValueExtra& operator=(const TCSSValueExtra& Other) {
    if (this != &Other) record_.reset(Other.record_ ? new TRecord(*Other.record_) : nullptr);
    return *this;
  }
  TCSSValueExtra(TCSSValueExtra&&) noexcept = default;
  TCSSValueExtra& operator=(TCSSValueExtra&&) noexcept = default;

  // The second measure.
  const TMeasure& Measure2() const { return record_ && record_->HasMeasure2 ? record_->Measure2 : InitialMeasure(); }
  // The second measure kept, made first when there is none.
  TMeasure& MakeMeasure2() {
    TRecord& r = Record();
    if (!r.HasMeasure2) {
      r.Measure2 = TMeasure();
      r.HasMeasure2 = true;
    }
    return r.Measure2;
  }
  // The second measure kept, or null.
  TMeasure* FindMeasure2() const { return record_ && record_->HasMeasure2 ? &record_->Measure2 : nullptr; }
  void ResetMeasure2() {
    if (record_) [[unlikely]] {
      record_->HasMeasure2 = false;
      Trim();
    }
  }
  // The second measure becomes a copy of *Measure, or none without one.
  void SetMeasure2(const TMeasure* Measure) {
    if (Measure)
      MakeMeasure2() = *Measure;
    else
      ResetMeasure2();
  }

  // The name as written, when it is kept apart from the lower-cased one;
  // empty else.
  WStringView Written() const { return record_ ? record_->Written.View() : WStringView(); }
  // Keeps a copy of Name as the name as written; an empty one keeps none.
  void SetWritten(WStringView Name) {
    if (Name.empty()) {
      if (record_) {
        record_->Written = WStringView();
        Trim();
      }
      return;
    }
    Record().Written = Name;
  }

 private:
  struct TRecord {
    TMeasure Measure2;
    bool HasMeasure2 = false;
    TCSSText Written;  // empty: none
  };
  TRecord& Record() {
    if (!record_) record_ = std::make_unique<TRecord>();
    return *record_;
  }
  // Without anything to keep there is no record.
  void Trim() {
    if (!record_->HasMeasure2 && record_->Written.empty()) record_.reset();
  }
  static const TMeasure& InitialMeasure();
  std::unique_ptr<TRecord> record_;
};

// The apply hook of a declaration as one byte: its place among the hooks
// the parser assigns (see above), 0 for none. Reads, compares and calls as
// the hook itself.
class TCSSApplyHookRef {
 public:
  TCSSApplyHookRef() = default;
  TCSSApplyHookRef(TCSSApplyHook Hook) : index_(IndexOf(Hook)) {}  // NOLINT: implicit on purpose
  TCSSApplyHookRef& operator=(TCSSApplyHook Hook) {
    index_ = IndexOf(Hook);
    return *this;
  }
  operator TCSSApplyHook() const { return kHooks[index_]; }  // NOLINT: implicit on purpose

 private:
  static constexpr TCSSApplyHook kHooks[] = {nullptr, &DefaultApplyHook, &ApplyBackground, &ApplyDisplay,
                                             &ApplyFontWeight, &ApplyWhiteSpace};
  static uint8_t IndexOf(TCSSApplyHook Hook) {
    for (uint8_t i = 0; i < std::size(kHooks); ++i)
      if (kHooks[i] == Hook) return i;
    assert(false && "an apply hook outside the table");
    return 0;
  }
  uint8_t index_ = 0;
};

// A mark a copy does not take over: a copy (and a copy assigned) starts
// without it. For what holds of one object only, such as texts that are
// views, which a copy makes texts of their own.
class TCSSUncopiedMark {
 public:
  TCSSUncopiedMark() = default;
  TCSSUncopiedMark(const TCSSUncopiedMark&) noexcept {}
  TCSSUncopiedMark& operator=(const TCSSUncopiedMark&) noexcept {
    set_ = false;
    return *this;
  }
  void Set() { set_ = true; }
  void Reset() { set_ = false; }
  explicit operator bool() const { return set_; }

 private:
  bool set_ = false;
};

// One declaration.
struct TCSSValue {
  HT_CSS_ARENA_CLASS(TCSSValue)
  TCSSValue() = default;
  TCSSValue(const TCSSValue&) = default;
  TCSSValue(TCSSValue&&) noexcept = default;
  TCSSValue& operator=(const TCSSValue&) = default;
  TCSSValue& operator=(TCSSValue&&) noexcept = default;
  // A declaration whose token texts are all views gives back their array
  // without reading them: a sheet frees its declarations by the ten
  // thousand, and their token arrays lie in lines of their own.
  ~TCSSValue() {
    if (ViewTokens) {
      // A member that shows its shorthand's tokens may outlive them (the
      // shorthand deleted, then the rule expanded again): those are not read.
      assert(Tokens.OnForeignBlock() ||
             std::none_of(Tokens.begin(), Tokens.end(), [](const TCSSToken& t) { return t.Text.OwnsMemory(); }));
      Tokens.ForgetTrivially();
    }
  }
  // The members that may own memory come first, side by side, so that
  // freeing a declaration reads the first of its cache lines only: a sheet
  // frees its declarations by the ten thousand (and asks ahead for these
  // members alone, see ~TCSSStyleSheet).
  //
  // Name is the name as written until Prepare lower-cases it; a name
  // written with ASCII capitals is kept as written in Extra then.
  TCSSText Name;         // ASCII letters lower-cased
  TCSSValueExtra Extra;  // the second measure, the name as written
  bool Important = false;
  bool IsCustom = false;   // the name starts with "-"
  bool IsInherit = false;  // the first value token is exactly "inherit"
  TCSSApplyHookRef ApplyHook;
  // Every text of Tokens is a view (the parser's copies of the tokens it
  // read are): none has memory of its own to give back, and freeing the
  // declaration reads none of them. What gives a token a text of its own
  // resets it; a copy of the declaration is without it.
  TCSSUncopiedMark ViewTokens;
  TCSSTokens Tokens;  // without white space, comments and "!important"
  TMeasureValue Measure;              // length properties: the value
  const TCSSPropRec* Prop = nullptr;  // the record "unknown" for unregistered names
  TCSSSection* Section = nullptr;     // not owned

  // The name as written (Name before Prepare).
  WStringView WrittenName() const {
    const WStringView written = Extra.Written();
    return written.empty() ? Name.View() : written;
  }
  // Names the declaration Text as written, a text of its own; Prepare
  // lower-cases it.
  void SetWrittenName(WStringView Text) {
    Name = Text;
    Extra.SetWritten(WStringView());
  }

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

// Made by the ten thousand per style sheet, in its arena behind an 8-byte
// header: 136 bytes a declaration on 64-bit targets.
static_assert(sizeof(void*) != 8 || sizeof(TCSSValue) <= 128);
static_assert(alignof(TCSSValue) <= TCSSArena::kAlign);

// A rule the lookup found for an element: its section and the weight and
// order of the selector that matched.
struct TCSSMatchedRule {
  const TCSSSection* Section;
  uint32_t Weight;
  uint32_t Order;
};

// The declarations that apply to one element in cascade order: Id is the
// weight key ((255 for !important, else 0) shl 24 or the selector's
// weight), the object the declaration (not owned), the data the order.
class TCSSWeightList : public TIDList {
 public:
  // Inserts after the items of lower or equal (Key, Order); a declaration
  // already held under the same key with no later order is not added again.
  // Constant time per declaration apart from the insertion itself: long
  // runs of one key find duplicates through a hash set.
  void AddValue(uint32_t Key, uint32_t Order, TCSSValue* Declaration);
  // The expanded declarations of Rules, in that sequence, each with the
  // key of its rule's weight: the items AddValue would make of them one by
  // one, in the same places. In time linear in the list and n log n in the
  // rules, where inserting declarations one by one moves the items after
  // each.
  void AddRules(const TCSSMatchedRule* Rules, size_t Count);
  void Delete(int32_t Index) override;
  void Clear() override;
  uint32_t GetKey(int32_t Index) const { return uint32_t(GetId(Index)); }
  uint32_t GetOrder(int32_t Index) const {
    CheckIndex(Index);
    return Items()[Index].Data;
  }
  TCSSValue* GetValue(int32_t Index) const { return static_cast<TCSSValue*>(GetObject(Index)); }

 private:
  struct TSeenHash {
    size_t operator()(const std::pair<const void*, uint32_t>& K) const {
      return std::hash<const void*>()(K.first) ^ (size_t(K.second) * 0x9E3779B97F4A7C15ull);
    }
  };
  // The lowest order each (declaration, key) is held at, once some key's
  // run grew long; empty (and unused) before.
  std::unordered_map<std::pair<const void*, uint32_t>, uint32_t, TSeenHash> seen_;
  bool hashed_ = false;
};

}  // namespace ht
