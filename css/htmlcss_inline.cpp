// The inline style of a styled node: a private sheet of "*" rules holding
// first the presentational declarations, then the style attribute's, then
// the edits made through AddInlineStyle.
#include <memory>

#include "css/htmlcss_node.h"
#include "css/htmlcss_sheet.h"

namespace ht {

namespace {

constexpr int32_t kInlineWeight = int32_t(0xFF000000u);

void AddBlock(TCSSStyleSheet& Sheet, WStringView Declarations, int32_t Weight) {
  if (!Declarations.empty()) Sheet.AddCSS(u"*{" + WString(Declarations) + u"}", Weight);
}

}  // namespace

void TStyledHTMLNode::MakeInlineSheetUnique() {
  TCSSStyleSheet* shared = GetInlineSheet();
  if (!shared || shared->ShareCount == 0) return;
  auto sheet = std::make_unique<TCSSStyleSheet>();
  AddBlock(*sheet, Utf8ToWide(PresentationalStyle()), kInlineWeight);
  AddBlock(*sheet, GetStyleAttr(), kInlineWeight);
  ReleaseSharedSheet(shared);
  SetInlineSheet(sheet.release());  // owned by this node: its ShareCount is 0
}

namespace {
// Keeps the old values so that the change can be detected and animated.
void KeepValueCache(TStyledHTMLNode& Node) {
  Node.LeaveSharedStyle();  // the snapshot and the change are this node's
  if (Node.Style && Node.Style->ValueCache.empty()) Node.Style->SaveValueCache();
}

void AfterEdit(TStyledHTMLNode& Node, bool WriteAttr) {
  if (WriteAttr) Node.SetAttributeValue(u"style", Node.GetInlineSheet()->GetDeclarationsText());
  Node.InvalidateStyle(true);
  // The next style calculation starts afresh.
  Node.LeaveSharedStyle();
  if (Node.Style) Node.Style->ClearValues();
}
}  // namespace

void TStyledHTMLNode::AddInlineStyle(std::string_view Text, bool WriteAttr, uint32_t Weight) {
  KeepValueCache(*this);
  if (GetInlineSheet()) {
    MakeInlineSheetUnique();
  } else {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    AddBlock(*sheet, Utf8ToWide(PresentationalStyle()), kInlineWeight);
    AddBlock(*sheet, GetStyleAttr(), kInlineWeight);
    SetInlineSheet(sheet.release());  // owned by this node: its ShareCount is 0
    Flags |= NodeFlagMask(nfInlineSheetReady);
  }
  AddBlock(*GetInlineSheet(), Utf8ToWide(Text), Weight == 0 ? kInlineWeight : int32_t(Weight));
  AfterEdit(*this, WriteAttr);
}

void TStyledHTMLNode::RemoveInlineStyle(std::string_view Name, bool WriteAttr) {
  const TCSSStyleSheet* sheet = GetInlineSheet();
  if (!sheet || sheet->Sections.empty() || !sheet->Sections[0]->FindValue(Name)) return;
  KeepValueCache(*this);
  MakeInlineSheetUnique();
  GetInlineSheet()->RemoveProperty(Name);
  AfterEdit(*this, WriteAttr);
}

void TStyledHTMLNode::RemoveInlineStyleDeep(std::string_view Name, bool WriteAttr) {
  RemoveInlineStyle(Name, WriteAttr);
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (auto* child = TStyledHTMLNode::From(GetChild(i))) child->RemoveInlineStyleDeep(Name, WriteAttr);
}

}  // namespace ht
