// Declarations: one CSS declaration as the parser reads it (TCSSValue), its
// second measure, the calc() token copies measures point at, the apply hooks
// that bring a declaration into a computed style, the declaration lists of a
// rule section and the cascade-ordered weight list of one element.
//
// Declarations and calc() token copies live at stable addresses (owned
// through std::unique_ptr): computed styles and measures keep pointers to
// them.
#pragma once

#include <cstdint>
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
  HT_CSS_ARENA_CLASS(TCSSValue)
  // The members that may own memory come first, side by side, so that
  // freeing a declaration reads the first two of its three cache lines
  // only: a sheet frees its declarations by the ten thousand (and asks
  // ahead for these members alone, see ~TCSSStyleSheet).
  TCSSText Name;               // ASCII letters lower-cased
  TCSSSecondMeasure Measure2;  // length properties: the value after a "/"
  TCSSValueName NameToken;     // as written
  TCSSTokens Tokens;           // without white space, comments and "!important"
  bool Important = false;
  bool IsCustom = false;   // the name starts with "-"
  bool IsInherit = false;  // the first value token is exactly "inherit"
  TCSSApplyHook ApplyHook = nullptr;
  TMeasure Measure;                   // length properties: the value
  const TCSSPropRec* Prop = nullptr;  // the record "unknown" for unregistered names
  TCSSSection* Section = nullptr;     // not owned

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
