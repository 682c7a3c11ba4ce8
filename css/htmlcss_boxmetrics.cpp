// The box-model side of the styled node: margins, borders and paddings
// copied from the computed style into plain fields, the rectangles and sums
// derived from them, minimum and maximum sizes, and the size-dependency bits
// that tell layout which sizes are known before the children are laid out.
#include <algorithm>
#include <cmath>

#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"

namespace ht {

namespace {

using enum TDisplayStyle;

// Stands for "no maximum", so a caller can take a minimum with it without a special case. As a
// power of two it is exact in a float.
constexpr float kNoLimit = 1073741824.0f;  // 2^30

float Rounded(TMeasure& M) {
  return float(RoundHalfAwayFromZero(std::clamp(double(M.ToPixels()), -2e9, 2e9)));
}

bool IsCollapsible(TDisplayStyle D) { return D == dsBlock || D == dsTableRow || D == dsTableRowGroup || D == dsListItem; }

}  // namespace

// ---- Rectangles and sums ---------------------------------------------------

void TStyledHTMLNode::OffsetBoxRect(float DX, float DY) {
  BoxRect.Left += DX;
  BoxRect.Right += DX;
  BoxRect.Top += DY;
  BoxRect.Bottom += DY;
}

// BoxRect is the outer box, margins included, so taking the margins off leaves the border box.
// GetPaddingBoxRect goes one step further and takes off the borders.
void TStyledHTMLNode::GetBorderBoxRect(TRectF& R) {
  R = {BoxRect.Left + MarginLeft, BoxRect.Top + MarginTop, BoxRect.Right - MarginRight, BoxRect.Bottom - MarginBottom};
}

void TStyledHTMLNode::GetPaddingBoxRect(TRectF& R) {
  R = {BoxRect.Left + MarginLeft + BorderLeft, BoxRect.Top + MarginTop + BorderTop,
       BoxRect.Right - MarginRight - BorderRight, BoxRect.Bottom - MarginBottom - BorderBottom};
}

float TStyledHTMLNode::PadStart() const {
  return Style && Style->Direction == TCSSDirection::cdRTL ? PaddingRight : PaddingLeft;
}
float TStyledHTMLNode::PadEnd() const {
  return Style && Style->Direction == TCSSDirection::cdRTL ? PaddingLeft : PaddingRight;
}

float TStyledHTMLNode::GetContentOffsetLeft() { return MarginLeft + PadStart() + BorderLeft; }
float TStyledHTMLNode::GetContentOffsetTop() { return MarginTop + PaddingTop + BorderTop; }
float TStyledHTMLNode::GetContentOffsetRight() {
  // A vertical scroll bar counts on the right, as a horizontal one does at the bottom, so the
  // content keeps clear of it.
  return float(GetVertScrollBarWidth()) + MarginRight + PadEnd() + BorderRight;
}
float TStyledHTMLNode::GetContentOffsetBottom() {
  return float(GetHorzScrollBarHeight()) + MarginBottom + PaddingBottom + BorderBottom;
}

namespace {
// The bits say which metrics the style has: 1 for borders, 2 for margins, 4 for paddings. A node
// without a style gets 0, so the sums below leave out these parts.
uint8_t Summary(const TStyledHTMLNode& N) { return N.Style ? N.Style->SummaryFlags : 0; }
}  // namespace

float TStyledHTMLNode::GetHorzPadding() {
  if (HasFlag(nfNoBoxMetrics)) return 0;
  // The scroll bar is counted even when the padding bit is off.
  return float(GetVertScrollBarWidth()) + ((Summary(*this) & 4) ? PaddingLeft + PaddingRight : 0);
}

float TStyledHTMLNode::GetVertPadding() {
  if (HasFlag(nfNoBoxMetrics)) return 0;
  return float(GetHorzScrollBarHeight()) + ((Summary(*this) & 4) ? PaddingTop + PaddingBottom : 0);
}

float TStyledHTMLNode::GetHorzMarginBorder() {
  if (HasFlag(nfNoBoxMetrics)) return 0;
  const uint8_t s = Summary(*this);
  return ((s & 2) ? MarginLeft + MarginRight : 0) + ((s & 1) ? BorderLeft + BorderRight : 0);
}

float TStyledHTMLNode::GetVertMarginBorder() {
  // Vertical margins and borders of an inline element do not add to its height here, although its
  // horizontal ones do count in GetHorzMarginBorder.
  if (HasFlag(nfNoBoxMetrics) || (Style && Style->Display == dsInline)) return 0;
  const uint8_t s = Summary(*this);
  return ((s & 2) ? MarginTop + MarginBottom : 0) + ((s & 1) ? BorderTop + BorderBottom : 0);
}

// ---- Minimum and maximum sizes ---------------------------------------------

float TStyledHTMLNode::GetMinWidth() {
  if (!Style) return 0;
  TMeasure m;
  float result = 0;
  if (Style->Present.test(cssprop::MinWidth)) {
    Style->GetMinWidthMeasure(m);
    result = Rounded(m);
  }
  // A table sized from its content treats its declared width as a lower bound. With a min-width of
  // 100 and a width of 300 the result is 300.
  if (Style->Display == dsTable && HasFlag(nfWidthFromContent)) {
    Style->GetWidthMeasure(m);
    result = std::max(result, Rounded(m));
  }
  return result;
}

float TStyledHTMLNode::GetMaxWidth() {
  if (!Style || !Style->Present.test(cssprop::MaxWidth)) return kNoLimit;
  TMeasure m;
  Style->GetMaxWidthMeasure(m);
  if (m.IsAuto()) return kNoLimit;
  // A percentage needs a containing block whose width is already definite. Until then it sets no
  // limit.
  if (m.Unit == TMeasureUnit::muPercent && !(ContainingBlock && ContainingBlock->HasFlag(nfWidthDefinite)))
    return kNoLimit;
  return Rounded(m);
}

float TStyledHTMLNode::GetMinHeight() {
  if (!Style || !Style->Present.test(cssprop::MinHeight)) return 0;
  TMeasure m;
  Style->GetMinHeightMeasure(m);
  return Rounded(m);
}

float TStyledHTMLNode::GetMaxHeight() {
  if (!Style || !Style->Present.test(cssprop::MaxHeight)) return kNoLimit;
  TMeasure m;
  Style->GetMaxHeightMeasure(m);
  return m.IsAuto() ? kNoLimit : Rounded(m);
}

// ---- Shrink-to-fit, auto height and margin collapsing ----------------------

bool TStyledHTMLNode::IsShrinkToFit() {
  if (!StyledParent() || !Style) return false;
  // A node can be its own containing block. Treating that as none keeps the recursion below from
  // running forever.
  TStyledHTMLNode* block = ContainingBlock != this ? ContainingBlock : nullptr;
  TMeasure w;
  Style->GetWidthMeasure(w);
  if (!Style->Present.test(cssprop::Width) || w.IsAuto()) {
    const TDisplayStyle d = Style->Display;
    if (IsOutOfFlow() || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable) return true;
    return block && block->IsShrinkToFit();
  }
  // A percentage width is only as fixed as the block it refers to, so the question passes up the
  // chain. Any other set width settles it with false.
  if (w.Unit == TMeasureUnit::muPercent) return block && block->IsShrinkToFit();
  return false;
}

bool TStyledHTMLNode::IsHeightAuto() {
  if (!StyledParent() || !Style) return false;
  TMeasure h;
  Style->GetHeightMeasure(h);
  if (!Style->Present.test(cssprop::Height) || h.IsAuto()) return true;
  if (h.Unit == TMeasureUnit::muPercent) {
    TStyledHTMLNode* block = ContainingBlock != this ? ContainingBlock : nullptr;
    // A percentage of an auto height counts as auto too, so the answer comes from the containing
    // block.
    return block && block->IsHeightAuto();
  }
  return false;
}

bool TStyledHTMLNode::CanCollapseMargin(int32_t Side) {
  if (!Style || IsTextNode() || !IsCollapsible(Style->Display) || IsOutOfFlow()) return false;
  // The border and padding tests concern only the top, 0, and the bottom, 2. Other sides pass once
  // the general conditions hold.
  if (Side != 0 && Side != 2) return true;
  const bool top = Side == 0;
  if ((top ? Style->GetBorderTopStyle() : Style->GetBorderBottomStyle()) != TLineStyle::lsNone) return false;
  TMeasure m;
  if (top)
    Style->GetMarginTopMeasure(m);
  else
    Style->GetMarginBottomMeasure(m);
  // Reads the padding fields of the node, so the metrics must have been loaded before this is
  // asked. Any padding keeps the margins apart.
  return !m.IsAuto() && (top ? PaddingTop : PaddingBottom) == 0;
}

bool TStyledHTMLNode::IsMarginSpecified(int32_t Side) {
  // Flex boxes are accepted here although they are not in the collapsible set.
  if (!Style || IsTextNode() || IsOutOfFlow() || !(IsCollapsible(Style->Display) || Style->Display == dsFlex))
    return false;
  TMeasure m;
  switch (Side) {
    case 0: Style->GetMarginTopMeasure(m); break;
    case 1: Style->GetMarginRightMeasure(m); break;
    case 2: Style->GetMarginBottomMeasure(m); break;
    case 3: Style->GetMarginLeftMeasure(m); break;
    default: return false;
  }
  return !m.IsAuto();
}

int32_t TStyledHTMLNode::GetUsedColumnCount() {
  if (!Style) return 1;
  const int32_t count = Style->GetColumnCount();
  // A declared count is bounded as a count from column-width is.
  if (count > 1) return std::min(count, kMaxUsedColumns);
  TMeasure w, g;
  Style->GetColumnWidthMeasure(w);
  // A count of 1 or less with no column width means a single column.
  if (w.IsAuto()) return 1;
  Style->GetColumnGapMeasure(g);
  const double width = w.ToPixels(), gap = g.ToPixels();
  // Callers expect at least one column, and a bounded number of them.
  if (!(width + gap > 0)) return 1;
  // N columns need N widths but only N - 1 gaps, so one gap is added to the content width before
  // dividing. For 620 with a width of 200 and a gap of 20, 640 / 220 gives 2 columns.
  const double n = std::floor((double(ContentWidth) + gap) / (width + gap));
  if (!std::isfinite(n) || n < 1) return 1;
  return int32_t(std::min(n, double(kMaxUsedColumns)));
}

float TStyledHTMLNode::GetLeftFloatWidth(float Top, float Bottom) {
  const TBlockFloats* floats = FindBlockFloats();
  return floats && floats->Left ? floats->Left->GetWidthAt(Top, Bottom) : 0;
}

float TStyledHTMLNode::GetRightFloatWidth(float Top, float Bottom) {
  const TBlockFloats* floats = FindBlockFloats();
  return floats && floats->Right ? floats->Right->GetWidthAt(Top, Bottom) : 0;
}

// ---- Loading the metrics ------------------------------------------------------

namespace {
void LoadPaddings(TStyledHTMLNode& N) {
  N.PaddingTop = N.Style->GetPaddingTop();
  N.PaddingRight = N.Style->GetPaddingRight();
  N.PaddingBottom = N.Style->GetPaddingBottom();
  N.PaddingLeft = N.Style->GetPaddingLeft();
}
}  // namespace

void TStyledHTMLNode::UpdateBoxMetrics() {
  if (!Style) return;
  TBaseElementStyle& s = *Style;
  const TDisplayStyle d = s.Display;
  // PercentFlags uses the same bits as SummaryFlags. Percentage margins are not loaded here, and
  // table rows, row groups and cells are left out as well.
  if ((s.SummaryFlags & 2) && !(s.PercentFlags & 2) && d != dsTableRow && d != dsTableRowGroup &&
      d != dsTableCell) {
    MarginRight = s.GetMarginRight();
    MarginLeft = s.GetMarginLeft();
  }
  if ((s.SummaryFlags & 4) && !(s.PercentFlags & 4)) {
    LoadPaddings(*this);
  } else {
    // Also reached for percentage paddings, which stay 0 until UpdatePaddingAndBorder loads them.
    PaddingTop = PaddingRight = PaddingBottom = PaddingLeft = 0;
  }
  if (s.SummaryFlags & 1) {
    // Tiny remainders become an exact 0, because later tests such as the one on CellBorder compare
    // with 0 exactly.
    auto clean = [](float V) { return std::fabs(V) < 1e-6f ? 0.0f : V; };
    BorderTop = clean(s.GetBorderTopWidth());
    BorderRight = clean(s.GetBorderRightWidth());
    BorderBottom = clean(s.GetBorderBottomWidth());
    BorderLeft = clean(s.GetBorderLeftWidth());
  } else {
    BorderTop = BorderRight = BorderBottom = BorderLeft = 0;
  }
  // Must come after the loading above, which writes paddings and borders by their physical sides.
  // Vertical writing exchanges top with left and bottom with right.
  if (HasFlag(nfVerticalWriting)) {
    std::swap(MarginTop, MarginLeft);
    std::swap(MarginBottom, MarginRight);
    std::swap(PaddingTop, PaddingLeft);
    std::swap(PaddingBottom, PaddingRight);
    std::swap(BorderTop, BorderLeft);
    std::swap(BorderBottom, BorderRight);
  }
}

// The counterpart of UpdateBoxMetrics for paddings with percentages, which that method sets to 0.
// It does nothing for other paddings and leaves the border fields alone.
void TStyledHTMLNode::UpdatePaddingAndBorder() {
  if (!Style || !(Style->SummaryFlags & 4) || !(Style->PercentFlags & 4)) return;
  LoadPaddings(*this);
  // The paddings were just read afresh by physical side, so they need the same exchange as in
  // UpdateBoxMetrics.
  if (HasFlag(nfVerticalWriting)) {
    std::swap(PaddingTop, PaddingLeft);
    std::swap(PaddingBottom, PaddingRight);
  }
}

// Works inwards from BoxRect. An outer width of 200 with margins of 10, borders of 1 and paddings
// of 5 on both sides, and no scroll bar, leaves 168. BoxRect and the metrics must be current
// first.
void TStyledHTMLNode::UpdateContentSize() {
  const uint8_t s = Summary(*this);
  ContentWidth = BoxRect.Right - BoxRect.Left - float(GetVertScrollBarWidth());
  ContentHeight = BoxRect.Bottom - BoxRect.Top - float(GetHorzScrollBarHeight());
  // Margins of a table cell are not taken off its box.
  if (!(Style && Style->Display == dsTableCell) && (s & 2)) {
    ContentWidth -= MarginLeft + MarginRight;
    ContentHeight -= MarginTop + MarginBottom;
  }
  if (s & 4) {
    ContentWidth -= PaddingLeft + PaddingRight;
    ContentHeight -= PaddingTop + PaddingBottom;
  }
  if (s & 1) {
    ContentWidth -= BorderLeft + BorderRight;
    ContentHeight -= BorderTop + BorderBottom;
  }
}

void TStyledHTMLNode::MarkContainingBlocks() {
  for (TStyledHTMLNode* n = this; n; n = n->ContainingBlock) {
    n->Flags |= NodeFlagMask(nfContainingBlockMark);
    // Tested after marking, so the node that ends the walk is marked too. The first condition
    // prevents an endless loop at a node that contains itself.
    if (n->ContainingBlock == n || n->HasFlag(nfWidthFromContent)) break;
  }
}

}  // namespace ht
