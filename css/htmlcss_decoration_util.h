// Shared by the decoration readers: the lookups they have in common.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "base/htutils_text.h"
#include "css/htmlcss_style.h"

namespace ht {

// The first declaration, in priority order, of any of Ids that is present.
inline TCSSValue* FirstDeclOf(const TBaseElementStyle& Style, std::initializer_list<uint8_t> Ids) {
  for (TCSSValue* decl : Style.Values) {
    if (!decl || !decl->Prop) continue;
    for (uint8_t id : Ids)
      if (decl->Prop->Id == id && Style.Present.test(id)) return decl;
  }
  return nullptr;
}

// The line style a keyword names ("dotted" is lsDotted), if any.
inline std::optional<TLineStyle> LineStyleOf(WStringView Text) {
  // The two words nearly every border uses, without the keyword table
  // (layout asks for every side of every box again at each pass).
  if (Text == u"solid") return TLineStyle::lsSolid;
  if (Text == u"none") return TLineStyle::lsNone;
  TLineStyle s{};
  if (TryStrToEnumPrefixed("ls", Text, s)) return s;
  return std::nullopt;
}

}  // namespace ht
