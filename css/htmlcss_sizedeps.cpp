// The size-dependency bits of the styled node (nfWidthFromContent to
// nfMaxHeightDefinite): for each of eight sizes, whether it is an absolute
// length (A, the lower bit of its pair) and whether it can be computed
// before the children are laid out (B, the upper bit).
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;
using enum TMeasureUnit;

// A pair is named by its lower bit.
constexpr TNodeFlag kWidth = nfWidthFromContent, kHorz = nfHorzEdgesAbsolute, kMinWidth = nfMinWidthAbsolute,
                    kMaxWidth = nfMaxWidthAbsolute, kHeight = nfHeightFromContent, kVert = nfVertEdgesAbsolute,
                    kMinHeight = nfMinHeightAbsolute, kMaxHeight = nfMaxHeightAbsolute;
static_assert(int(nfWidthDefinite) == int(kWidth) + 1 && int(nfHorzEdgesDefinite) == int(kHorz) + 1 &&
              int(nfMinWidthDefinite) == int(kMinWidth) + 1 && int(nfMaxWidthDefinite) == int(kMaxWidth) + 1 &&
              int(nfHeightDefinite) == int(kHeight) + 1 && int(nfVertEdgesDefinite) == int(kVert) + 1 &&
              int(nfMinHeightDefinite) == int(kMinHeight) + 1 && int(nfMaxHeightDefinite) == int(kMaxHeight) + 1,
              "the B bit of a pair follows its A bit");
// The pairs start the upper half of Flags, which SetHigh writes as a whole.
constexpr int kUpperHalf = int(kWidth);
static_assert(kUpperHalf == 32, "the size-dependency bits start the upper half of Flags");
// Both bits of the width pair, as SetHigh takes them.
constexpr uint64_t kWidthPair = (NodeFlagMask(nfWidthFromContent) | NodeFlagMask(nfWidthDefinite)) >> kUpperHalf;

bool IsPercent(const TMeasure& M) { return !M.IsAuto() && M.Unit == muPercent; }

class TDependencies {
 public:
  explicit TDependencies(TStyledHTMLNode& ANode) : Node(ANode), S(*ANode.Style) {}

  void Both(TNodeFlag Pair) { Node.Flags |= uint64_t(3) << uint8_t(Pair); }
  void B(TNodeFlag Pair) { Node.Flags |= uint64_t(2) << uint8_t(Pair); }
  void A(TNodeFlag Pair) { Node.Flags |= uint64_t(1) << uint8_t(Pair); }
  // Replaces the upper half of Flags with H; the lower half stays.
  void SetHigh(uint64_t H) { Node.Flags = (Node.Flags & (NodeFlagMask(kWidth) - 1)) | (H << kUpperHalf); }

  // A size given as a measure: both bits when absolute, B when a
  // percentage and Known.
  void Size(TNodeFlag Pair, const TMeasure& M, bool Known) {
    if (!IsPercent(M))
      Both(Pair);
    else if (Known)
      B(Pair);
  }

  // Width or height fixed by equal minimum and maximum.
  static bool Pinned(const TMeasure& Min, const TMeasure& Max, bool MinPresent, bool MaxPresent) {
    return MinPresent && MaxPresent && !Min.IsAuto() && !Max.IsAuto() && Min.Unit == Max.Unit && Min.Value == Max.Value;
  }

  void Horizontal(TDisplayStyle Display, bool R);
  void Vertical(TDisplayStyle Display, bool V);

  TStyledHTMLNode& Node;
  TBaseElementStyle& S;
};

void TDependencies::Horizontal(TDisplayStyle Display, bool R) {
  // The margins and paddings are read only where they decide something.
  TMeasure ml, mr, pl, pr;
  const auto margins = [&] {
    S.GetMarginLeftMeasure(ml);
    S.GetMarginRightMeasure(mr);
  };
  const auto paddings = [&] {
    S.GetPaddingLeftMeasure(pl);
    S.GetPaddingRightMeasure(pr);
  };
  if (Display == dsInline) {
    Both(kWidth);
    const bool percent = ((S.SummaryFlags & 2) && (margins(), IsPercent(ml) || IsPercent(mr))) ||
                         ((S.SummaryFlags & 4) && (S.PercentFlags & 4) && (paddings(), IsPercent(pl) || IsPercent(pr)));
    if (!percent)
      Both(kHorz);
    else if (R)
      B(kHorz);
    return;
  }
  TStyledHTMLNode* block = Node.ContainingBlock;
  TMeasure w, minW, maxW;
  S.GetWidthMeasure(w);
  S.GetMinWidthMeasure(minW);
  S.GetMaxWidthMeasure(maxW);
  const bool minPresent = S.Present.test(cssprop::MinWidth), maxPresent = S.Present.test(cssprop::MaxWidth);
  // a. The width itself.
  if (S.Present.test(cssprop::Width) && !w.IsAuto()) {
    if (!IsPercent(w) && Display != dsTableCell)
      Both(kWidth);
    else if (R)
      B(kWidth);
  } else if (Pinned(minW, maxW, minPresent, maxPresent)) {
    Size(kWidth, minW, R);
  }
  // b. Widths that follow from the containing block.
  // A table a style made shrinks to fit as a float does.
  const bool flowBlock = (Display == dsBlock || Display == dsListItem || Display == dsFlex) && !S.AnonymousTable;
  const bool inFlow = S.Position == epStatic || S.Position == epRelative;
  const bool blockIsFlex = block && block->Style && block->Style->Display == dsFlex;
  if (R && flowBlock && S.GetFloat() == TFloat::fNone && inFlow && !blockIsFlex) {
    B(kWidth);
    if (block && block->HasFlag(kWidth)) A(kWidth);
  } else if (R && (S.Position == epAbsolute || S.Position == epFixed)) {
    TMeasure left, right;
    S.GetLeftMeasure(left);
    S.GetRightMeasure(right);
    if (!left.IsAuto() && !right.IsAuto()) B(kWidth);
  } else if (S.Position == epRunning) {
    SetHigh(kWidthPair);
  }
  // c. Minimum and maximum.
  if (minPresent && !minW.IsAuto()) Size(kMinWidth, minW, R);
  if (maxPresent && !maxW.IsAuto()) Size(kMaxWidth, maxW, R);
  // d. Horizontal margins and paddings.
  const bool anyPresent = S.Present.test(cssprop::MarginLeft) || S.Present.test(cssprop::MarginRight) ||
                          S.Present.test(cssprop::PaddingLeft) || S.Present.test(cssprop::PaddingRight);
  const auto relative = [&] {
    margins();
    paddings();
    return mr.IsAuto() || ml.IsAuto() || IsPercent(mr) || IsPercent(ml) || IsPercent(pr) || IsPercent(pl);
  };
  if ((S.PercentFlags & (2 | 4)) && anyPresent && relative()) {
    if (R) B(kHorz);
  } else {
    Both(kHorz);
  }
}

void TDependencies::Vertical(TDisplayStyle Display, bool V) {
  TMeasure mt, mb, pt, pb;
  const auto margins = [&] {
    S.GetMarginTopMeasure(mt);
    S.GetMarginBottomMeasure(mb);
  };
  const auto paddings = [&] {
    S.GetPaddingTopMeasure(pt);
    S.GetPaddingBottomMeasure(pb);
  };
  if (Display == dsInline) {
    Both(kHeight);
    Both(kMinHeight);
    Both(kMaxHeight);
    const bool percent = ((S.SummaryFlags & 2) && (margins(), IsPercent(mt) || IsPercent(mb))) ||
                         ((S.SummaryFlags & 4) && (paddings(), IsPercent(pt) || IsPercent(pb)));
    if (!percent)
      Both(kVert);
    else if (!V)
      B(kVert);
    return;
  }
  switch (Display) {
    case dsBlock: case dsInlineBlock: case dsTable: case dsTableCell: case dsListItem:
    case dsFlex: case dsInlineFlex: case dsInlineTable: break;
    default: return;
  }
  TMeasure h, minH, maxH;
  S.GetHeightMeasure(h);
  S.GetMinHeightMeasure(minH);
  S.GetMaxHeightMeasure(maxH);
  const bool minPresent = S.Present.test(cssprop::MinHeight), maxPresent = S.Present.test(cssprop::MaxHeight);
  if (S.Present.test(cssprop::Height) && !h.IsAuto())
    Size(kHeight, h, !V);
  else if (Pinned(minH, maxH, minPresent, maxPresent))
    Size(kHeight, minH, !V);
  if (!V && (S.Position == epAbsolute || S.Position == epFixed)) {
    TMeasure top, bottom;
    S.GetTopMeasure(top);
    S.GetBottomMeasure(bottom);
    if (!top.IsAuto() && !bottom.IsAuto()) B(kHeight);
  }
  if (minPresent && !minH.IsAuto()) Size(kMinHeight, minH, !V);
  if (maxPresent && !maxH.IsAuto()) Size(kMaxHeight, maxH, !V);
  const bool anyPresent = S.Present.test(cssprop::MarginTop) || S.Present.test(cssprop::MarginBottom) ||
                          S.Present.test(cssprop::PaddingTop) || S.Present.test(cssprop::PaddingBottom);
  const auto relative = [&] {
    margins();
    paddings();
    return mt.IsAuto() || mb.IsAuto() || IsPercent(mt) || IsPercent(mb) || IsPercent(pt) || IsPercent(pb);
  };
  if ((S.PercentFlags & (2 | 4)) && anyPresent && relative()) {
    if (!V) B(kVert);
  } else {
    Both(kVert);
  }
}

}  // namespace

void TStyledHTMLNode::UpdateSizeDependencies(bool Reset) {
  if (!Style || Style->Display == dsNone) return;
  UpdatePaddingAndBorder();
  TDisplayStyle display = Style->Display;
  if (display == dsInline && IsReplaced()) display = dsInlineBlock;
  TDependencies deps(*this);
  const bool root = !ContainingBlock || ContainingBlock == this;
  if (Reset) deps.SetHigh(root ? kWidthPair : 0);
  if (GetResizeWidth() != 0) deps.Both(kWidth);
  const bool R = ContainingBlock && ContainingBlock->HasFlag(nfWidthDefinite);
  if (display == dsTableRow || display == dsTableRowGroup) {
    if (ContainingBlock) deps.SetHigh(ContainingBlock->Flags >> kUpperHalf);
    return;
  }
  deps.Horizontal(display, R);
  const bool V = !(ContainingBlock && ContainingBlock->HasFlag(nfHeightDefinite));
  deps.Vertical(display, V);
}

}  // namespace ht
