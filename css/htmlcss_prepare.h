// Preparing a declaration just read. Nearly every declaration is named by
// a record's own lower-case name (written so, or a shorthand member named
// by its record): that way is inline here, for the parser's and the
// shorthand expander's loops; every other name, and every other caller,
// goes through TCSSValue::Prepare, which gives the same result.
#pragma once

#include <cassert>
#include <cstdint>

#include "base/htutils_colors.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_text.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_values.h"

namespace ht::cssdecl {

// The colour of a hash token's text ("fff" is #fff), HtColorInvalid when
// it is none.
uint32_t HashColor(WStringView Text);
// text-decoration's line bits of a value's first token text.
uint32_t TextDecorationBits(WStringView Text);
// The colour of a colour value that is no hash token, as the colour
// reader reads it; false drops the declaration.
bool ReadOtherColor(TCSSValue& D);
// A length value that does not start with a number: keywords, calc() and
// values with a second measure after a "/".
bool ReadOtherLength(TCSSValue& D, TCSSSection* ASection);
// Prepare for a name that is not a record's own lower-case name: written
// with capitals, registered beside the table, or unknown. HashesRead: the
// caller read the colours of the hash tokens (ReadHashColors) already.
bool PrepareOtherName(TCSSValue& D, TCSSSection* ASection, const TCSSPropRec* Known, bool HashesRead = false);
// PrepareOtherName for a name that starts with "-" (a custom property's,
// or one with a vendor's prefix), without a known record: the same result
// by a shorter way, since such a name is no table name, has no role and,
// unless registered beyond the table, the record "unknown".
bool PrepareCustomName(TCSSValue& D, TCSSSection* ASection, bool HashesRead);

// The colour of a hash token, once: in its Code, which stays 0 when the
// text is no colour.
inline void ReadHashColor(TCSSToken& T) {
  if (T.Code != 0) return;
  const uint32_t color = HashColor(T.Text);
  if (color != HtColorInvalid) T.Code = color;
}

// The colours of hash tokens, once per declaration.
inline void ReadHashColors(TCSSTokens& Tokens) {
  TCSSToken* t = Tokens.data();
  for (size_t i = 0, n = Tokens.size(); i < n; ++i)
    if (t[i].TokenType == TCSSTokenType::ctHash) ReadHashColor(t[i]);
}

// What the declaration's name decides before the property: its own apply
// hook, or text-decoration's line bits in the first token.
inline TCSSApplyHook NameHook(TCSSNameRole Role, TCSSToken& First) {
  switch (Role) {
    case TCSSNameRole::Background: return &ApplyBackground;
    case TCSSNameRole::Display: return &ApplyDisplay;
    case TCSSNameRole::FontWeight: return &ApplyFontWeight;
    case TCSSNameRole::WhiteSpace: return &ApplyWhiteSpace;
    case TCSSNameRole::TextDecoration: First.Code = TextDecorationBits(First.Text); break;
    case TCSSNameRole::None: break;
  }
  return &DefaultApplyHook;
}

// The value as its property's kind reads it, once Prop, the hook and the
// flags are set; false means the declaration is to be dropped. The usual
// values (a hash colour, a keyword, a number) are read here, the others
// out of line.
[[gnu::always_inline]] inline bool ReadValue(TCSSValue& D, TCSSSection* ASection) {
  const TCSSPropRec* Prop = D.Prop;
  TCSSToken& first = D.Tokens.front();
  if (D.IsInherit) {
    first.Code = CSSValueInherit;
    return true;
  }
  if (!Prop) return true;  // no property table
  switch (Prop->Kind) {
    case TCSSPropKind::pkColor:
      // A hash token's colour was read with the others: the colour reader
      // takes it as it is, when there is one.
      if (first.TokenType == TCSSTokenType::ctHash) return first.Code != 0;
      return ReadOtherColor(D);
    case TCSSPropKind::pkKeyword: {
      if (!Prop->KeywordType) {
        first.Code = 0;
        return true;
      }
      int ordinal = 0;
      if (Prop->MatchKeyword(first.Text, ordinal)) {
        first.Code = uint32_t(ordinal);
        return true;
      }
      first.Code = CSSValueUnknown;
      // font-weight drops a word it does not know, but not a var(): that
      // is read once the element's custom properties are written in.
      return Prop->Id != cssprop::FontWeight ||
             (first.TokenType == TCSSTokenType::ctFunction && CSSTextIsIgnoreCase(first.Text, "var"));
    }
    case TCSSPropKind::pkLength: {
      const TCSSTokenType type = first.TokenType;
      if (type == TCSSTokenType::ctNumber || type == TCSSTokenType::ctPercentage ||
          type == TCSSTokenType::ctDimension) {
        // The common value: one number, never followed by a second measure
        // since the reader stays on it.
        D.Measure.SetFromNumber(first);
        D.Extra.ResetMeasure2();
        if (Prop->Id == cssprop::LineHeight && type == TCSSTokenType::ctNumber) D.Measure.Unit = TMeasureUnit::muNone;
        return true;
      }
      return ReadOtherLength(D, ASection);
    }
    default:
      return true;
  }
}

// TCSSValue::Prepare(ASection, Known), inline where the name is a record's
// own. HashesRead: the caller read the colours of the hash tokens
// already (the parser does as it reads them), which spares a pass over
// the tokens.
// Written is D's name as it stands (the parser, which has it at hand,
// passes it rather than have it read again).
template <bool HashesRead = false>
[[gnu::always_inline]] inline bool PrepareNamed(TCSSValue& D, TCSSSection* ASection, const TCSSPropRec* Known,
                                                WStringView Written) {
  assert(Written == D.Name.View());
  const WStringView written = Written;
  const TCSSPropRec* named;
  if (Known)
    named = Known->LowerCaseName && written.size() == Known->Name.size() &&
                    (written.data() == Known->Name.data() || written == WStringView(Known->Name))
                ? Known
                : nullptr;
  else if (!written.empty() && written[0] == u'-')
    // A custom property, or a name with a vendor's prefix: no table name
    // starts with "-" (its look-up would miss).
    return PrepareCustomName(D, ASection, HashesRead);
  else
    named = FindTableCSSProperty(written);
  if (!named || written.empty()) [[unlikely]]
    return PrepareOtherName(D, ASection, Known, HashesRead);
  D.ApplyHook = nullptr;
  if (D.Tokens.empty()) return true;
  if (!HashesRead) ReadHashColors(D.Tokens);
  TCSSToken& first = D.Tokens.front();
  if (named->NameRole == TCSSNameRole::None)
    D.ApplyHook = named->KeepsDefaultHook ? &DefaultApplyHook : nullptr;
  else if ((D.ApplyHook = NameHook(named->NameRole, first)) == &DefaultApplyHook && !named->KeepsDefaultHook)
    D.ApplyHook = nullptr;
  D.IsCustom = written[0] == u'-';
  D.IsInherit = CSSTextIs(first.Text, "inherit");
  D.Prop = named;
  return ReadValue(D, ASection);
}

template <bool HashesRead = false>
[[gnu::always_inline]] inline bool Prepare(TCSSValue& D, TCSSSection* ASection, const TCSSPropRec* Known = nullptr) {
  return PrepareNamed<HashesRead>(D, ASection, Known, D.Name.View());
}

}  // namespace ht::cssdecl
