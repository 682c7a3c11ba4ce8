// TCSSStyleSet: an element's style as an editable list of declarations,
// one value per property name, kept sorted by name. Text comes in through
// the CSS parser, so values come back normalised the way the engine reads
// them; the set is written back as declaration text or a style attribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

struct TCSSStyleSetRec {
  std::string Name;  // as given
  WString Value;
};

using TCSSStyleSetArray = std::vector<TCSSStyleSetRec>;

class TCSSStyleSet {
 public:
  std::string Tag;          // not used by the operations
  TCSSStyleSetArray Items;  // ascending by Name in byte order; names unique

  int32_t Count() const { return int32_t(Items.size()); }
  void Clear() { Items.clear(); }
  // Copies Other's pairs; Tag stays.
  void Assign(const TCSSStyleSet& Other) { Items = Other.Items; }
  // Binary search; when absent Index is the insertion point.
  bool Find(std::string_view Name, int32_t& Index) const;
  // Empty when Name is absent.
  WString GetValue(std::string_view Name) const;
  // Replaces the value of a present name (even with an empty one); inserts
  // a new pair only for a value that is not empty.
  void SetValue(std::string_view Name, WStringView Value);
  // Removes the pair at Index (0-based); any other index does nothing.
  void Delete(int32_t Index);
  // Text is name ":" value, an ending ";" dropped; nothing is trimmed.
  void AddDeclaration(std::string_view Text);
  // Replaces all pairs with the declarations of Text as the parser reads
  // them (shorthands as written, unreadable declarations dropped).
  void SetAsText(WStringView Text);
  // Every pair whose value is not blank as name ":" value ";".
  WString GetAsText() const;
  // Empty for an empty text, else the text as a style attribute:
  // ` style="..."`.
  WString GetStyleAttribute() const;
  // The value read as a length in pixels; 0 when absent, unreadable or
  // relative to something the set does not know (%, em, ex, rem, vw, vh).
  float GetPixelValue(std::string_view Name) const;
  // Removes, last to first, every pair whose value equals Other's value of
  // the same name.
  void RemoveEqual(const TCSSStyleSet& Other);
};

}  // namespace ht
