// The CSS property table: one TCSSPropRec per property the engine knows
// (the property list, css/htmlcss_proplist.h), registered at start-up in the dictionary CSSProperties and never changed
// afterwards. Readers on any thread may look records up once registration
// has run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/htdictionary.h"
#include "base/htutils_base.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_types.h"

namespace ht {

// Declarations of a few properties are set up by their name: their own
// apply hooks, and text-decoration's line bits.
enum class TCSSNameRole : uint8_t { None, Background, Display, FontWeight, WhiteSpace, TextDecoration };

class TCSSPropRec {
 public:
  WString Name;  // lower case, as written in CSS; the dictionary key
  uint8_t Id = 0;
  TCSSPropKind Kind = TCSSPropKind::pkLength;
  TCSSPercentBase PercentBase = TCSSPercentBase::pbOwnWidth;
  bool Inherited = false;
  float Default = 0;
  // A change of the computed value needs a new layout, not just a repaint.
  bool NeedsLayout = false;
  // The longhands a shorthand feeds, in registration order (records of the
  // same dictionary, not owned).
  std::vector<const TCSSPropRec*> Members;
  // The keyword enumeration of a keyword property and the prefix of its
  // value names; null and empty for all others.
  const TCSSKeywordType* KeywordType = nullptr;
  std::string KeywordPrefix;
  // Found from Name at registration: whether it has no ASCII capitals, and
  // the role a declaration written with exactly this name has.
  bool LowerCaseName = false;
  TCSSNameRole NameRole = TCSSNameRole::None;
  // Found from Id at registration: whether declarations whose name decides
  // nothing apply through the default hook (the properties the computed
  // style's ApplyValue handles).
  bool KeepsDefaultHook = false;

  TCSSPropRec* SetKeywords(std::string_view Prefix, const TCSSKeywordType* Type);
  // Appends the record registered under MemberName; an unknown name is
  // ignored.
  TCSSPropRec* AddMember(WStringView MemberName);
  // The ordinal of Keyword in KeywordType (prefix + keyword without "-",
  // ASCII case ignored); false without a match or without an enumeration.
  bool MatchKeyword(WStringView Keyword, int& Ordinal) const;

 private:
  // What SetKeywords prepared for MatchKeyword: the value names that start
  // with the prefix, without it, ASCII lower-cased, in ordinal order; the
  // enumeration they were made for (MatchKeyword looks the names up the
  // slow way when KeywordType or KeywordPrefix was changed by hand).
  struct TKeyword {
    std::string Name;
    int Ordinal = 0;
  };
  std::vector<TKeyword> Keywords_;
  // The names of at most kPackedKeyword characters once more, packed into
  // two words each (zero-padded) in an open-addressing table, so that a
  // keyword is found with one or two comparisons. Names first in Keywords_
  // win, as in its ordinal order.
  static constexpr size_t kPackedKeyword = 16;
  struct TPackedKeyword {
    uint64_t Low = 0, High = 0;
    int32_t Ordinal = -1;  // -1: an empty slot
    uint32_t Length = 0;
  };
  std::vector<TPackedKeyword> Packed_;
  // The ordinal of the folded keyword Folded (N characters, zero-padded to
  // kPackedKeyword) in Packed_.
  [[gnu::always_inline]] inline bool FindPacked(const char* Folded, size_t N, int& Ordinal) const;
  uint32_t PackedShift_ = 64;
  size_t LongestKeyword_ = 0;
  // Packed_ holds spellings with "-" (see SetKeywords).
  bool HasDashedNames_ = false;
  const TCSSKeywordType* KeywordsFor_ = nullptr;
  std::string KeywordsPrefix_;
};

using TCSSPropRecKey = HtMemberKey<&TCSSPropRec::Name>;
using TCSSPropertyDictionary = THtObjectDictionary<TCSSPropRec, TCSSPropRecKey>;

// The registered properties; null before RegisterCSSProperties and after
// FreeCSSProperties.
TCSSPropertyDictionary* CSSProperties();

// Creates the record (empty members, no keywords) and files it under Name,
// replacing a record of that name. Needs CSSProperties to exist.
TCSSPropRec* RegisterCSSProperty(WStringView Name, uint8_t Id, TCSSPropKind Kind, bool Inherited,
                                 TCSSPercentBase PercentBase, float Default, bool NeedsLayout);
// The record registered under exactly Name, or null.
const TCSSPropRec* FindCSSProperty(WStringView Name);
// FindCSSProperty for the names of the engine's own table, which are lower
// case: the record registered under exactly Name when Name is one of them;
// null for every other name (which FindCSSProperty may still know). No
// table name starts with "-".
const TCSSPropRec* FindTableCSSProperty(WStringView Name);
// FindCSSProperty(Name) for a Name FindTableCSSProperty finds nothing for:
// only names registered outside the table are looked up.
const TCSSPropRec* FindCSSPropertyBeyondTable(WStringView Name);
// The role of a declaration written with Name (ASCII lower case).
TCSSNameRole CSSNameRole(WStringView Name);
// FindCSSProperty(u"unknown"), the record of unregistered names.
const TCSSPropRec* UnknownCSSProperty();
// Builds CSSProperties (capacity 511) with the properties of the list, in
// its order; called again it starts afresh.
void RegisterCSSProperties();
// Frees the dictionary with all records (the CSS engine's unit end).
void FreeCSSProperties();

}  // namespace ht
