// Shared by the decoration readers: the property ids they consult and the
// lookups they have in common.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "css/htmlcss_style.h"
#include "markup/htutils_text.h"

namespace ht {

namespace decoprop {
inline constexpr uint8_t ColumnRule = 7, Border = 54, BorderRadius = 55, BorderTopLeftRadius = 56,
                         BorderTopRightRadius = 57, BorderBottomLeftRadius = 58, BorderBottomRightRadius = 59,
                         BorderColorAll = 60, BorderTopColor = 61, BorderRightColor = 62, BorderBottomColor = 63,
                         BorderLeftColor = 64, BorderWidthAll = 65, BorderTopWidth = 66, BorderRightWidth = 67,
                         BorderBottomWidth = 68, BorderLeftWidth = 69, BorderStyleAll = 70, BorderTopStyle = 71,
                         BorderRightStyle = 72, BorderBottomStyle = 73, BorderLeftStyle = 74, BorderTopSide = 75,
                         BorderRightSide = 76, BorderBottomSide = 77, BorderLeftSide = 78, BoxShadow = 79,
                         TextShadow = 80, Transform = 117, TransformOrigin = 118, Outline = 158,
                         OutlineColor = 159, OutlineWidth = 161;
}  // namespace decoprop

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
  TLineStyle s{};
  if (TryStrToEnumPrefixed("ls", Text, s)) return s;
  return std::nullopt;
}

}  // namespace ht
