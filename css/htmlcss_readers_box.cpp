// Length readers of the computed style: sizes, offsets, margins and
// paddings, each with the percentage base its property refers to.
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;

// Gives the margin and padding readers their starting state: a definite 0px, not auto, already
// tied to its style and percentage base. A property with no declaration keeps it unchanged.
void ZeroPixels(TMeasure& M, TBaseElementStyle* Style, const float* Base) {
  M.Init(Style);
  M.Unit = TMeasureUnit::muPX;
  M.Flags = {TMeasureFlag::mfNotAuto, TMeasureFlag::mfZero};
  M.Base = Base;
}

// Leaves Style and Base as ZeroPixels set them, so a percentage in the copied value refers to this
// element's base and not to anything the source measure carries.
void CopyValue(TMeasure& M, const TMeasure& Source) {
  M.Value = Source.Value;
  M.Unit = Source.Unit;
  M.Flags = Source.Flags;
  M.Calc = Source.Calc;
}

}  // namespace

// Returns the address of a node's field, not its value: whoever reads through it gets the size
// held at that moment, and the pointer is good only as long as that node. Null means there is no
// base, either because the style has no element or because the element has no containing block.
const float* TBaseElementStyle::BlockBase(bool Height) const {
  if (!Element) return nullptr;
  if (!Element->StyledParent()) return Height ? &Element->GetRootHeightBase() : &Element->GetRootWidthBase();
  if ((Position == TElementPosition::epFixed || Position == TElementPosition::epAbsolute) &&
      Element->UsesInitialContainingBlock())
    return Height ? &Element->GetRootHeightBase() : &Element->GetRootWidthBase();
  TStyledHTMLNode* block = Element->ContainingBlock;
  if (!block) return nullptr;
  return Height ? &block->ContentHeight : &block->ContentWidth;
}

void TBaseElementStyle::ReadMeasure(uint8_t Id, TMeasure& M, const float* Base) {
  GetMeasure(Id, M, Base, false, true);
}

void TBaseElementStyle::GetWidthMeasure(TMeasure& M) { ReadMeasure(cssprop::Width, M, BlockBase(false)); }

void TBaseElementStyle::GetHeightMeasure(TMeasure& M) {
  const float* base = BlockBase(true);
  if (Display == TDisplayStyle::dsTableCell && Element && Element->StyledParent() && Element->ContainingBlock) {
    // A cell's percentages refer to the table, not to its row.
    TStyledHTMLNode* row = Element->ContainingBlock;
    // For a row in a row group, this is the group, and the step below moves on to the table. For a
    // row directly inside the table, it is the table already. A row with no container, or one that
    // is its own, stands in for itself.
    TStyledHTMLNode* above = row->ContainingBlock && row->ContainingBlock != row ? row->ContainingBlock : row;
    // The display is tested besides the tag, so a table built from other elements with display:
    // table is recognised too.
    const bool isTable = CSSTextIsIgnoreCase(above->Tag, "table") ||
                         (above->Style && above->Style->Display == TDisplayStyle::dsTable);
    if (!isTable && above->ContainingBlock) above = above->ContainingBlock;
    base = &above->ContentHeight;
  }
  ReadMeasure(cssprop::Height, M, base);
}

namespace {
// For a running element, climbs to the topmost styled ancestor and uses its content width; an
// element with no styled parent is its own top. Any other position keeps the base passed in.
const float* RunningBase(TBaseElementStyle& S, const float* Base) {
  if (S.Position != TElementPosition::epRunning || !S.Element) return Base;
  TStyledHTMLNode* top = S.Element;
  while (TStyledHTMLNode* p = top->StyledParent()) top = p;
  return &top->ContentWidth;
}
}  // namespace

void TBaseElementStyle::GetMinWidthMeasure(TMeasure& M) {
  ReadMeasure(cssprop::MinWidth, M, RunningBase(*this, BlockBase(false)));
}
void TBaseElementStyle::GetMaxWidthMeasure(TMeasure& M) {
  ReadMeasure(cssprop::MaxWidth, M, RunningBase(*this, BlockBase(false)));
}
void TBaseElementStyle::GetMinHeightMeasure(TMeasure& M) { ReadMeasure(cssprop::MinHeight, M, BlockBase(true)); }

void TBaseElementStyle::GetMaxHeightMeasure(TMeasure& M) {
  const float* base = nullptr;
  if (Element) {
    constexpr uint64_t heightBits = NodeFlagMask(nfHeightFromContent) | NodeFlagMask(nfHeightDefinite);
    TStyledHTMLNode* block = Element->ContainingBlock;
    // Climbs past blocks with neither height flag; one of the two is enough to stop. The
    // self-reference test ends the climb at a block that contains itself, which would otherwise
    // loop forever, and that block's height is then used whatever its flags. Running out of blocks
    // leaves the base null.
    while (block && !(block->Flags & heightBits) && block->ContainingBlock != block)
      block = block->ContainingBlock;
    if (block) base = &block->ContentHeight;
  }
  ReadMeasure(cssprop::MaxHeight, M, base);
}

void TBaseElementStyle::GetLeftMeasure(TMeasure& M) { ReadMeasure(cssprop::Left, M, BlockBase(false)); }
void TBaseElementStyle::GetRightMeasure(TMeasure& M) { ReadMeasure(cssprop::Right, M, BlockBase(false)); }
void TBaseElementStyle::GetTopMeasure(TMeasure& M) { ReadMeasure(cssprop::Top, M, BlockBase(true)); }
void TBaseElementStyle::GetBottomMeasure(TMeasure& M) { ReadMeasure(cssprop::Bottom, M, BlockBase(true)); }
void TBaseElementStyle::GetFlexBasisMeasure(TMeasure& M) { ReadMeasure(cssprop::FlexBasis, M, BlockBase(false)); }

void TBaseElementStyle::GetColumnWidthMeasure(TMeasure& M) {
  // Column percentages refer to the element's own content width, since the columns divide its
  // inside, not its container.
  ReadMeasure(cssprop::ColumnWidth, M, Element ? &Element->ContentWidth : nullptr);
}

void TBaseElementStyle::GetColumnGapMeasure(TMeasure& M) {
  ReadMeasure(cssprop::ColumnGap, M, Element ? &Element->ContentWidth : nullptr);
  // An auto gap becomes 1em, so 16px at a font size of 16px. The flags are replaced as a whole, so
  // the measure no longer counts as auto.
  if (M.IsAuto()) {
    M.Value = 1;
    M.Unit = TMeasureUnit::muEM;
    M.Flags = {TMeasureFlag::mfNotAuto};
  }
}

void TBaseElementStyle::GetTabIntervalMeasure(TMeasure& M) {
  ReadMeasure(cssprop::TabInterval, M, Element ? &Element->ContentWidth : nullptr);
}

void TBaseElementStyle::GetBorderSpacingMeasure(TMeasure& M) {
  M.Init(this);
  M.Flags = {TMeasureFlag::mfInitial};
  M.Base = Element ? &Element->ContentHeight : nullptr;
  TCSSValue* decl = Present.test(cssprop::BorderSpacing) ? FindValue(cssprop::BorderSpacing) : nullptr;
  if (!decl || decl->Tokens.empty()) return;
  TCSSTokenSequence cursor(decl->Tokens);
  // Of two lengths the second is taken: "2px 5px" reads 5px, while a lone "2px" is read from the
  // first token.
  if (decl->Tokens.size() >= 2 && IsCSSLengthToken(decl->Tokens[1])) cursor.Advance(1);
  // Kept aside and put back with Style after the parse, so both hold whatever SetFromTokens does
  // to them.
  const float* base = M.Base;
  M.SetFromTokens(cursor);
  M.Style = this;
  M.Base = base;
}

// ---- Margins and paddings ----------------------------------------------------

namespace {
void MarginMeasure(TBaseElementStyle& S, uint8_t Id, TMeasure& M, const float* Base) {
  ZeroPixels(M, &S, Base);
  if (!S.Present.test(Id)) return;
  if (const TCSSValue* decl = S.FindValue(Id)) CopyValue(M, decl->Measure);
  // Asked for last, with the declared value already in M, so that an animation has the final word.
  S.GetAnimatedMeasure(Id, M);
}
}  // namespace

void TBaseElementStyle::GetMarginLeftMeasure(TMeasure& M) { MarginMeasure(*this, cssprop::MarginLeft, M, BlockBase(false)); }
void TBaseElementStyle::GetMarginRightMeasure(TMeasure& M) {
  MarginMeasure(*this, cssprop::MarginRight, M, BlockBase(false));
}
// Top and bottom margins also take the width as base, as CSS requires: 10% in a block 400px wide
// and 50px high is 40px.
void TBaseElementStyle::GetMarginTopMeasure(TMeasure& M) { MarginMeasure(*this, cssprop::MarginTop, M, BlockBase(false)); }
void TBaseElementStyle::GetMarginBottomMeasure(TMeasure& M) {
  MarginMeasure(*this, cssprop::MarginBottom, M, BlockBase(false));
}

// The flag bit is a quick test for a whole group, 2 for margins and 4 for paddings. While it is
// clear the result is 0 even if Present holds the property, so the two must be kept in step.
float TBaseElementStyle::PixelsIfPresent(uint8_t Id, uint8_t Flag) {
  return (SummaryFlags & Flag) && Present.test(Id) ? GetPixelValue(Id) : 0;
}

float TBaseElementStyle::GetMarginLeft() { return PixelsIfPresent(cssprop::MarginLeft, 2); }
float TBaseElementStyle::GetMarginRight() { return PixelsIfPresent(cssprop::MarginRight, 2); }
float TBaseElementStyle::GetMarginTop() { return PixelsIfPresent(cssprop::MarginTop, 2); }
float TBaseElementStyle::GetMarginBottom() { return PixelsIfPresent(cssprop::MarginBottom, 2); }
float TBaseElementStyle::GetPaddingLeft() { return PixelsIfPresent(cssprop::PaddingLeft, 4); }
float TBaseElementStyle::GetPaddingRight() { return PixelsIfPresent(cssprop::PaddingRight, 4); }
float TBaseElementStyle::GetPaddingTop() { return PixelsIfPresent(cssprop::PaddingTop, 4); }
float TBaseElementStyle::GetPaddingBottom() { return PixelsIfPresent(cssprop::PaddingBottom, 4); }

// Side: 0 top, 1 right, 2 bottom, 3 left.
void TBaseElementStyle::ReadBoxSide(uint8_t Id, int Side, TMeasure& M) {
  const float* base = BlockBase(false);
  ZeroPixels(M, this, base);
  if (GetAnimatedMeasure(Id, M)) return;
  if (!Present.test(Id) && !Present.test(cssprop::Padding)) return;
  // The first entry that is either this side's longhand or a non-empty shorthand decides and ends
  // the search, so the order of Values settles which of the two wins.
  for (const TCSSValue* decl : Values) {
    const uint8_t id = decl->Prop ? decl->Prop->Id : 0;
    if (id == Id) {
      CopyValue(M, decl->Measure);
      return;
    }
    if (id != cssprop::Padding || decl->Tokens.empty()) continue;
    // The box rule of the shorthand: which written value each side takes.
    const size_t n = decl->Tokens.size();
    // The index stays below n for every side. With "1px 2px 3px", top reads 1px, right 2px and
    // bottom 3px, and left falls back to index 1, the 2px of the right side.
    size_t index = 0;
    if (Side == 1) index = n >= 2 ? 1 : 0;
    if (Side == 2) index = n >= 3 ? 2 : 0;
    if (Side == 3) index = n >= 4 ? 3 : (n >= 2 ? 1 : 0);
    TCSSTokens& tokens = const_cast<TCSSValue*>(decl)->Tokens;
    TCSSTokenSequence cursor(tokens);
    cursor.Advance(int32_t(index));
    M.SetFromTokens(cursor);
    M.Style = this;
    M.Base = base;
    return;
  }
}

void TBaseElementStyle::GetPaddingTopMeasure(TMeasure& M) { ReadBoxSide(cssprop::PaddingTop, 0, M); }
void TBaseElementStyle::GetPaddingRightMeasure(TMeasure& M) { ReadBoxSide(cssprop::PaddingRight, 1, M); }
void TBaseElementStyle::GetPaddingBottomMeasure(TMeasure& M) { ReadBoxSide(cssprop::PaddingBottom, 2, M); }
void TBaseElementStyle::GetPaddingLeftMeasure(TMeasure& M) { ReadBoxSide(cssprop::PaddingLeft, 3, M); }

}  // namespace ht
