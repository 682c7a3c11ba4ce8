#include "render/htmldraw_calcstyle.h"

#include <algorithm>
#include <limits>

#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"

namespace ht {

namespace {

using PC = TCSSPseudoClass;

bool IsElementChild(THtNode* Node) {
  auto* e = dynamic_cast<TElement*>(Node);
  return e && !e->IsTextNode();
}

}  // namespace

void HtUpdateStructuralPseudoClasses(TElement& Element) {
  TBaseElementStyle* style = Element.Style.get();
  TElement* parent = Element.GetParentElement();
  if (!style || !parent || !parent->GetNodes()) return;
  const THtNodeList& siblings = *parent->GetNodes();
  TElement* first = nullptr;
  TElement* last = nullptr;
  bool found = false, firstOfType = false, onlyOfType = true;
  for (int32_t i = 0; i < siblings.GetCount(); ++i) {
    THtNode* node = siblings.GetNode(i);
    if (!IsElementChild(node)) continue;
    auto* e = static_cast<TElement*>(node);
    if (!first) first = e;
    last = e;
    if (e == &Element) {
      found = true;
      firstOfType = onlyOfType;  // no earlier sibling of the same tag
    } else if (e->Tag == Element.Tag) {
      onlyOfType = false;
    }
  }
  if (!found) return;  // not among its parent's children
  const bool isFirst = first == &Element, isLast = last == &Element;
  style->SetPseudoClassState(PC::pcFirstChild, isFirst);
  style->SetPseudoClassState(PC::pcLastChild, isLast);
  style->SetPseudoClassState(PC::pcOnlyChild, isFirst && isLast);
  style->SetPseudoClassState(PC::pcFirstOfType, firstOfType);
  style->SetPseudoClassState(PC::pcOnlyOfType, onlyOfType);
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

constexpr uint8_t kTransformId = 117;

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
  const bool ownLayer = style->Present.test(cssprop::Opacity) || style->Present.test(kTransformId) ||
                        style->Present.test(cssprop::ZIndex) || outOfFlow || isRoot || IsReplaced() || isBody;
  SetFlag(nfOwnLayer, ownLayer, false, false, nullptr);
  if (ownLayer) ZLevels.assign(1, 0);

  const TFloat floating = style->GetFloat();
  if ((floating != TFloat::fNone || outOfFlow) && IsInlineLevel(style->Display))
    style->Display = TDisplayStyle::dsBlock;
  if (HasFlag(nfDragArmed) && style->Position == TElementPosition::epStatic)
    style->Position = TElementPosition::epRelative;
  if (floating == TFloat::fFootNote) {
    AddClass(u"footnote");
    style->Position = TElementPosition::epRunning;
  }

  auto* block = dynamic_cast<TElement*>(ContainingBlock);
  UpdateFontSize();
  // Table parts outside a table, and inline boxes of a flex container.
  const TDisplayStyle blockDisplay = block && block->Style ? block->Style->Display : TDisplayStyle::dsBlock;
  if (style->Display == TDisplayStyle::dsTableRowGroup && blockDisplay != TDisplayStyle::dsTable &&
      blockDisplay != TDisplayStyle::dsInlineTable)
    style->Display = TDisplayStyle::dsBlock;
  if (style->Display == TDisplayStyle::dsTableCell && ClassType().ClassName() != "TTableCell") {
    style->Display = TDisplayStyle::dsInlineBlock;
    SetFlag(nfCellAsInlineBlock, true, false, false, nullptr);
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
        layer = dynamic_cast<TElement*>(layer->ContainingBlock);
      if (layer) layer->AddZLevel(style->ZIndex);
    }
  }

  TElement* parent = GetParentElement();
  style->EffectiveOpacity = parent && parent->Style ? style->GetOpacity() * parent->Style->EffectiveOpacity : 1.0f;
  SetFlag(nfVerticalWriting, style->GetWritingMode() != TCSSWritingMode::wmHorizontalTB, false, false, nullptr);
}

}  // namespace ht
