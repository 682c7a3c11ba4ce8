#include "render/htmldraw_calcstyle.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"

namespace ht {

namespace {

using enum TCSSPseudoClass;

bool IsElementChild(THtNode* Node) {
  auto* e = TElement::From(Node);
  return e && !e->IsTextNode();
}

}  // namespace

void HtApplyStructuralPseudoClasses(TBaseElementStyle& Style, uint8_t Bits) {
  Style.SetPseudoClassState(pcFirstChild, Bits & kStructuralFirstChild);
  Style.SetPseudoClassState(pcLastChild, Bits & kStructuralLastChild);
  Style.SetPseudoClassState(pcOnlyChild, (Bits & kStructuralFirstChild) && (Bits & kStructuralLastChild));
  Style.SetPseudoClassState(pcFirstOfType, Bits & kStructuralFirstOfType);
  Style.SetPseudoClassState(pcOnlyOfType, Bits & kStructuralOnlyOfType);
}

bool HtSetStructuralPseudoClasses(TBaseElementStyle& Style, uint8_t Bits) {
  const TCSSPseudoClasses before = Style.PseudoClassState;
  const auto set = [&](TCSSPseudoClass State, bool On) {
    if (On)
      Style.PseudoClassState.Include(State);
    else
      Style.PseudoClassState.Exclude(State);
  };
  set(pcFirstChild, Bits & kStructuralFirstChild);
  set(pcLastChild, Bits & kStructuralLastChild);
  set(pcOnlyChild, (Bits & kStructuralFirstChild) && (Bits & kStructuralLastChild));
  set(pcFirstOfType, Bits & kStructuralFirstOfType);
  set(pcOnlyOfType, Bits & kStructuralOnlyOfType);
  return Style.PseudoClassState != before;
}

bool HtStructuralPseudoClassesDiffer(const TBaseElementStyle& Style, uint8_t Bits) {
  const TCSSPseudoClasses& s = Style.PseudoClassState;
  const bool first = Bits & kStructuralFirstChild, last = Bits & kStructuralLastChild;
  return s.Contains(pcFirstChild) != first || s.Contains(pcLastChild) != last ||
         s.Contains(pcOnlyChild) != (first && last) || s.Contains(pcFirstOfType) != bool(Bits & kStructuralFirstOfType) ||
         s.Contains(pcOnlyOfType) != bool(Bits & kStructuralOnlyOfType);
}

uint8_t HtStructuralBitsOf(TElement& Element) {
  TElement* parent = Element.GetParentElement();
  if (!parent || !parent->GetNodes()) return 0;
  // Only the nearest element siblings on either side decide, so the walks
  // stop at the first element (and the first of the same tag) they meet;
  // finding the element's place is a scan of pointers.
  const THtNodeList& siblings = *parent->GetNodes();
  const int32_t count = siblings.GetCount();
  int32_t at = -1;
  for (int32_t i = 0; i < count; ++i)
    if (siblings.GetNode(i) == &Element) {
      at = i;
      break;
    }
  const bool found = at >= 0;
  TElement* first = found ? &Element : nullptr;
  TElement* last = first;
  bool firstOfType = true, onlyOfType = true;
  for (int32_t i = at - 1; found && i >= 0 && (first == &Element || firstOfType); --i) {
    THtNode* node = siblings.GetNode(i);
    if (!IsElementChild(node)) continue;
    first = static_cast<TElement*>(node);
    if (first->Tag == Element.Tag) firstOfType = onlyOfType = false;
  }
  for (int32_t i = at + 1; found && i < count && (last == &Element || onlyOfType); ++i) {
    THtNode* node = siblings.GetNode(i);
    if (!IsElementChild(node)) continue;
    last = static_cast<TElement*>(node);
    if (last->Tag == Element.Tag) onlyOfType = false;
  }
  if (!found) return 0;  // not among its parent's children
  return uint8_t(kStructuralKnown | (first == &Element ? kStructuralFirstChild : 0) |
                 (last == &Element ? kStructuralLastChild : 0) | (firstOfType ? kStructuralFirstOfType : 0) |
                 (onlyOfType ? kStructuralOnlyOfType : 0));
}

void HtUpdateStructuralPseudoClasses(TElement& Element) {
  TBaseElementStyle* style = Element.Style.get();
  if (!style) return;
  if (const uint8_t bits = HtStructuralBitsOf(Element)) HtApplyStructuralPseudoClasses(*style, bits);
}

void HtChildStructuralPseudoClasses(TElement& Parent, std::vector<uint8_t>& Bits) {
  const THtNodeList* children = Parent.GetNodes();
  const int32_t n = children ? children->GetCount() : 0;
  Bits.assign(size_t(n), 0);
  // Per element name: how many children have it, and how many of them the
  // second walk has passed. Few names recur among siblings, so a short
  // list searched by hash serves; a map takes over for long, varied lists.
  struct TTagCount {
    WStringView Tag;
    uint32_t Hash;
    int32_t Count;
    int32_t Seen;
  };
  std::vector<TTagCount> tags;
  std::unordered_map<WStringView, size_t> index;
  std::vector<size_t> slotOf(size_t(n), 0);
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < n; ++i) {
    THtNode* node = children->GetNode(i);
    if (!IsElementChild(node)) continue;
    if (first < 0) first = i;
    last = i;
    size_t slot = tags.size();
    if (index.empty()) {
      for (size_t t = 0; t < tags.size(); ++t)
        if (tags[t].Hash == node->TagHash && tags[t].Tag == WStringView(node->Tag)) {
          slot = t;
          break;
        }
    } else if (const auto found = index.find(WStringView(node->Tag)); found != index.end()) {
      slot = found->second;
    }
    if (slot == tags.size()) {
      tags.push_back({WStringView(node->Tag), node->TagHash, 0, 0});
      if (!index.empty() || tags.size() > 32)
        for (size_t t = index.size(); t < tags.size(); ++t) index.emplace(tags[t].Tag, t);
    }
    ++tags[slot].Count;
    slotOf[size_t(i)] = slot;
  }
  for (int32_t i = first; i >= 0 && i <= last; ++i) {
    if (!IsElementChild(children->GetNode(i))) continue;
    TTagCount& tag = tags[slotOf[size_t(i)]];
    Bits[size_t(i)] = uint8_t(kStructuralKnown | (i == first ? kStructuralFirstChild : 0) |
                              (i == last ? kStructuralLastChild : 0) |
                              (tag.Seen == 0 ? kStructuralFirstOfType : 0) |
                              (tag.Count == 1 ? kStructuralOnlyOfType : 0));
    ++tag.Seen;
  }
}

TDisplayStyle HtBlockifiedDisplay(TDisplayStyle Display, bool Floats, TElementPosition Position) {
  const bool outOfFlow = Position == TElementPosition::epAbsolute || Position == TElementPosition::epFixed ||
                         Position == TElementPosition::epRunning;
  if (!Floats && !outOfFlow) return Display;
  switch (Display) {
    case TDisplayStyle::dsInlineBlock:
    case TDisplayStyle::dsNone:
    case TDisplayStyle::dsTable:
    case TDisplayStyle::dsTableCell:
      return Display;
    default:
      return TDisplayStyle::dsBlock;
  }
}

int32_t HtLayerZIndex(bool Declared, int32_t ZIndex, bool PositionedOrFloating, int32_t ContainingZ,
                      bool ContainingOwnLayer) {
  constexpr int64_t kLimit = 100000000;
  int64_t z = 0;
  if (Declared && ZIndex != 0)
    z = std::clamp<int64_t>(ZIndex, -kLimit, kLimit) * 3;
  else if (PositionedOrFloating)
    z = 1;
  if (!ContainingOwnLayer) z += ContainingZ;
  return int32_t(std::clamp<int64_t>(z, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

namespace {

// Whether Info is the class named Name or one of its descendants (the
// table classes live above this layer and are known here by name only).
bool ClassIs(const THtClassInfo& Info, std::string_view Name) {
  for (const THtClassInfo* c = &Info; c; c = c->ClassParent())
    if (c->ClassName() == Name) return true;
  return false;
}

// An element that is not a table but asks for a table display stands for
// the anonymous table (and row and cell) boxes that would hold it: a block
// that starts its own formatting context and shrinks to fit its content.
// A row inside such a table, or inside a table that only a style made, is
// one of its lines and fills it as a block does; a row on its own gets a
// table around it. An inline table becomes an inline block.
void FixupAnonymousTable(TElement& E, TBaseElementStyle& S, TElement* Block) {
  using enum TDisplayStyle;
  S.AnonymousTable = false;
  const TDisplayStyle d = S.Display;
  if (d != dsTable && d != dsInlineTable && d != dsTableRow) return;
  if (ClassIs(E.ClassType(), "TTableElement") || ClassIs(E.ClassType(), "TTableRow")) return;
  if (d == dsInlineTable) {
    S.Display = dsInlineBlock;
    return;
  }
  const TBaseElementStyle* above = Block && Block != &E ? Block->Style.get() : nullptr;
  if (d == dsTableRow && above && (above->Display == dsTable || above->Display == dsInlineTable ||
                                   above->Display == dsTableRowGroup))
    return;  // a row of a real table: the table places it
  S.Display = dsBlock;
  S.AnonymousTable = d == dsTable || !above || !above->AnonymousTable;
}

bool IsInlineLevel(TDisplayStyle D) {
  return D == TDisplayStyle::dsInline || D == TDisplayStyle::dsInlineBlock || D == TDisplayStyle::dsInlineFlex ||
         D == TDisplayStyle::dsInlineTable;
}

}  // namespace

void TElement::FixupStyle() {
  TBaseElementStyle* style = Style.get();
  if (!style) return;
  const bool isRoot = !ContainingBlock || ContainingBlock == this;
  const bool outOfFlow = style->Position == TElementPosition::epAbsolute ||
                         style->Position == TElementPosition::epFixed;
  const bool isBody = Document && Document->GetBodyStyle() == style;

  // Opacity, transforms and z-indexes paint in a layer of their own, and so
  // do out-of-flow and replaced boxes, the root and the body.
  const bool ownLayer = style->Present.test(cssprop::Opacity) || style->Present.test(cssprop::Transform) ||
                        style->Present.test(cssprop::ZIndex) || outOfFlow || isRoot || IsReplaced() || isBody;
  SetFlag(nfOwnLayer, ownLayer);
  if (ownLayer) Rare().ZLevels.assign(1, 0);

  const TFloat floating = style->GetFloat();
  if ((floating != TFloat::fNone || outOfFlow) && IsInlineLevel(style->Display))
    style->Display = TDisplayStyle::dsBlock;
  if (HasFlag(nfDragArmed) && style->Position == TElementPosition::epStatic)
    style->Position = TElementPosition::epRelative;
  if (floating == TFloat::fFootNote) {
    AddClass(u"footnote");
    style->Position = TElementPosition::epRunning;
  }

  auto* block = TElement::From(ContainingBlock);
  UpdateFontSize();
  // Table parts outside a table, and inline boxes of a flex container.
  const TDisplayStyle blockDisplay = block && block->Style ? block->Style->Display : TDisplayStyle::dsBlock;
  if (style->Display == TDisplayStyle::dsTableRowGroup && blockDisplay != TDisplayStyle::dsTable &&
      blockDisplay != TDisplayStyle::dsInlineTable)
    style->Display = TDisplayStyle::dsBlock;
  FixupAnonymousTable(*this, *style, block);
  if (style->Display == TDisplayStyle::dsTableCell && ClassType().ClassName() != "TTableCell") {
    style->Display = TDisplayStyle::dsInlineBlock;
    SetFlag(nfCellAsInlineBlock, true);
  }
  if (style->Display == TDisplayStyle::dsInline && !isRoot &&
      (blockDisplay == TDisplayStyle::dsFlex || blockDisplay == TDisplayStyle::dsInlineFlex))
    style->Display = TDisplayStyle::dsInlineBlock;

  if (isRoot) {
    style->ZIndex = 0;
  } else if (block && block->Style) {
    style->ZIndex = HtLayerZIndex(style->Present.test(cssprop::ZIndex), style->ZIndex,
                                  style->Position != TElementPosition::epStatic || floating != TFloat::fNone,
                                  block->Style->ZIndex, block->HasFlag(nfOwnLayer));
    if (style->ZIndex != 0) {
      TElement* layer = block;
      while (layer && !layer->HasFlag(nfOwnLayer) && layer->ContainingBlock != layer)
        layer = TElement::From(layer->ContainingBlock);
      if (layer) layer->AddZLevel(style->ZIndex);
    }
  }

  TElement* parent = GetParentElement();
  style->EffectiveOpacity = parent && parent->Style ? style->GetOpacity() * parent->Style->EffectiveOpacity : 1.0f;
  SetFlag(nfVerticalWriting, style->GetWritingMode() != TCSSWritingMode::wmHorizontalTB);
}

}  // namespace ht
