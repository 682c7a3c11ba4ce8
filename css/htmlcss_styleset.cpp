// The editable inline style list.
#include "css/htmlcss_styleset.h"

#include "base/htutils_text.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_text.h"

namespace ht {

// Halves the sorted range until the name is met or the range is empty; low then stands at the
// first name greater than Name. With "color" and "margin" stored, "font" moves low to 1, then high
// to 0, and Index becomes 1. An empty list gives 0.
bool TCSSStyleSet::Find(std::string_view Name, int32_t& Index) const {
  int32_t low = 0, high = Count() - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = Items[size_t(mid)].Name.compare(Name);
    if (c < 0) {
      low = mid + 1;
    } else if (c == 0) {
      Index = mid;
      return true;
    } else {
      high = mid - 1;
    }
  }
  Index = low;
  return false;
}

WString TCSSStyleSet::GetValue(std::string_view Name) const {
  int32_t i = 0;
  return Find(Name, i) ? Items[size_t(i)].Value : WString();
}

void TCSSStyleSet::SetValue(std::string_view Name, WStringView Value) {
  int32_t i = 0;
  if (Find(Name, i)) {
    Items[size_t(i)].Value = Value;
  } else if (!Value.empty()) {
    // Inserting at the place Find gave keeps Items sorted, which its next binary search depends
    // on.
    Items.insert(Items.begin() + i, TCSSStyleSetRec{std::string(Name), WString(Value)});
  }
}

void TCSSStyleSet::Delete(int32_t Index) {
  if (Index >= 0 && Index < Count()) Items.erase(Items.begin() + Index);
}

void TCSSStyleSet::AddDeclaration(std::string_view Text) {
  // Only the first colon splits, so a value may contain more of them; text without a colon becomes
  // a value under the empty name.
  const size_t colon = Text.find(':');
  std::string_view name = colon == std::string_view::npos ? std::string_view() : Text.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? Text : Text.substr(colon + 1);
  if (!value.empty() && value.back() == ';') value.remove_suffix(1);
  SetValue(name, Utf8ToWide(value));
}

void TCSSStyleSet::SetAsText(WStringView Text) {
  Clear();
  TCSSStyleSheet sheet;
  // The braces make the bare declarations a complete rule, whose section is the one read below.
  sheet.AddCSS(u"*{" + WString(Text) + u"}", -1);
  if (sheet.Sections.empty()) return;
  WString declaration;
  for (const auto& decl : sheet.Sections[0]->Declarations) {
    decl->GetAsText(declaration);
    // Goes through SetValue, so a later declaration of the same name replaces the earlier value.
    AddDeclaration(WideToUtf8(declaration));
  }
}

WString TCSSStyleSet::GetAsText() const {
  WString text;
  for (const TCSSStyleSetRec& r : Items) {
    if (CSSTrim(WStringView(r.Value)).empty()) continue;
    text += Utf8ToWide(r.Name);
    text += u':';
    text += r.Value;
    text += u';';
  }
  return text;
}

WString TCSSStyleSet::GetStyleAttribute() const {
  const WString text = GetAsText();
  return text.empty() ? WString() : u" style=\"" + text + u"\"";
}

float TCSSStyleSet::GetPixelValue(std::string_view Name) const {
  TMeasure m;
  m.Init(nullptr);
  m.SetAsText(WideToUtf8(GetValue(Name)));
  switch (m.Unit) {
    case TMeasureUnit::muPercent: case TMeasureUnit::muEM: case TMeasureUnit::muEX:
    case TMeasureUnit::muREM: case TMeasureUnit::muVW: case TMeasureUnit::muVH:
      return 0;
    default: return m.ToPixels();
  }
}

void TCSSStyleSet::RemoveEqual(const TCSSStyleSet& Other) {
  // Going backwards, a deletion shifts only pairs already checked. An empty value also goes when
  // Other lacks the name, since GetValue then returns empty.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (Items[size_t(i)].Value == Other.GetValue(Items[size_t(i)].Name)) Delete(i);
}

}  // namespace ht
