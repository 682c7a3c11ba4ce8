// Positioning and coordinates: relative, absolute, fixed and running boxes
// placed after the vertical pass; where an element lies in the document
// (GetRealLeft/Top) and where it is painted from; conversions to the host
// control's device pixels; and the point test of hit testing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_paint_util.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;

bool Has(const TStyledHTMLNode& N, TNodeFlag Bit) { return N.HasFlag(Bit); }

TElementPosition PositionOf(const TStyledHTMLNode& N) { return N.Style ? N.Style->Position : epStatic; }

// The containing block, or null for the root (and a node that is its own).
TStyledHTMLNode* BlockOf(const TStyledHTMLNode& N) {
  return N.ContainingBlock && N.ContainingBlock != &N ? N.ContainingBlock : nullptr;
}

bool IsBlockContainer(TStyledHTMLNode& N) {
  if (N.IsTextNode() || !N.Style) return false;
  const TDisplayStyle d = N.Style->Display;
  return d != dsInline && d != dsNone && d != dsInlineFlex;
}

// The nearest ancestor that is a block container, or null.
TStyledHTMLNode* BlockContainerAncestor(TStyledHTMLNode& N) {
  for (TStyledHTMLNode* p = N.StyledParent(); p; p = p->StyledParent())
    if (IsBlockContainer(*p)) return p;
  return nullptr;
}

bool IsFloating(const TStyledHTMLNode& N) {
  return N.Style && N.Style->Present.test(cssprop::Float) && N.Style->GetFloat() != TFloat::fNone;
}

// A side offset (left, top, ...) that is given, in px.
bool Given(TMeasure& M) { return !M.IsAuto(); }

bool IsHeading(TBaseElementStyle& S) { return CSSTextIsIgnoreCase(S.GetRunningName(), "heading"); }

// How far a containing block's content is scrolled; the root's scroll is
// the view's, which painting applies on its own.
float ScrollOf(TStyledHTMLNode& Block, bool Vertical) {
  auto* e = dynamic_cast<TElement*>(&Block);
  if (!e || !BlockOf(Block)) return 0;
  return Vertical ? e->GetScrollTop() : e->GetScrollLeft();
}

// Where an element in the flow of Block sits, from Block's own real left
// and top: inside its content box, less its scroll. Floats sit beside the
// content, not inside its vertical alignment; only table cells shift them
// too.
float InFlowLeft(TStyledHTMLNode& Block, float BlockLeft) {
  return BlockLeft + Block.BoxRect.Left + Block.GetContentOffsetLeft() - ScrollOf(Block, false);
}
bool ShiftedInFlow(const TStyledHTMLNode& E, TStyledHTMLNode& Block) {
  return !IsFloating(E) || (Block.Style && Block.Style->Display == dsTableCell);
}
float InFlowTopOf(TStyledHTMLNode& Block, float BlockTop, bool Shifted) {
  return BlockTop + Block.BoxRect.Top + Block.GetContentOffsetTop() + (Shifted ? Block.VertContentOffset : 0) -
         ScrollOf(Block, true);
}
float InFlowTop(const TStyledHTMLNode& E, TStyledHTMLNode& Block, float BlockTop) {
  return InFlowTopOf(Block, BlockTop, ShiftedInFlow(E, Block));
}

float PaddingBoxLeft(TStyledHTMLNode& N) { return N.BoxRect.Left + N.MarginLeft + N.BorderLeft; }
float PaddingBoxTop(TStyledHTMLNode& N) { return N.BoxRect.Top + N.MarginTop + N.BorderTop; }

void CenterByAutoMargins(TElement& E, TMeasure& Left, TMeasure& Right, TMeasure& Top, TMeasure& Bottom, float AvailWidth,
                         float AvailHeight) {
  TBaseElementStyle* Style = E.GetStyle();
  if (!Style) return;
  // With both offsets and the size given, auto margins take what is left
  // between the offsets: shared when both are auto (a negative rest goes
  // to the end margin), else all to the one that is auto. Without an auto
  // margin the end offset gives way. Resize sets the box's far edge from
  // its margins; Box gives its margin-box size on the axis.
  auto fit = [Style](TMeasure& M1, TMeasure& M2, float& Start, float& End, float Room, auto Resize, auto Box) {
    const bool startAuto = M1.IsAuto(), endAuto = M2.IsAuto();
    if (!startAuto && !endAuto) return;
    if (startAuto) Start = 0;
    if (endAuto) End = 0;
    Style->SummaryFlags |= 2;  // the margins now count in the box
    Resize();
    const float free = Room - Box();
    if (startAuto && endAuto) {
      Start = std::max(0.0f, free * 0.5f);
      End = free - Start;
    } else if (startAuto) {
      Start = free;
    } else {
      End = free;
    }
    Resize();
  };
  TMeasure size, m1, m2;
  Style->GetWidthMeasure(size);
  if (Given(Left) && Given(Right) && Style->Present.test(cssprop::Width) && !size.IsAuto()) {
    Style->GetMarginLeftMeasure(m1);
    Style->GetMarginRightMeasure(m2);
    fit(m1, m2, E.MarginLeft, E.MarginRight, AvailWidth - Left.ToPixels() - Right.ToPixels(),
        [&] { E.BoxRect.Right = E.BoxRect.Left + E.GetHorzPadding() + E.ContentWidth + E.GetHorzMarginBorder(); },
        [&] { return E.GetBoxWidth(); });
  }
  Style->GetHeightMeasure(size);
  if (Given(Top) && Given(Bottom) && Style->Present.test(cssprop::Height) && !size.IsAuto()) {
    Style->GetMarginTopMeasure(m1);
    Style->GetMarginBottomMeasure(m2);
    fit(m1, m2, E.MarginTop, E.MarginBottom, AvailHeight - Top.ToPixels() - Bottom.ToPixels(),
        [&] { E.BoxRect.Bottom = E.BoxRect.Top + E.GetVertPadding() + E.ContentHeight + E.GetVertMarginBorder(); },
        [&] { return E.GetBoxHeight(); });
  }
}

// Where the offsets of absolute box E count from, in document coordinates:
// the padding box of its containing block Block, and down by the content
// shift of its nearest positioned or floating ancestor.
float OffsetOriginLeft(TStyledHTMLNode& Block) { return Block.GetRealLeft() + PaddingBoxLeft(Block); }
float OffsetOriginTop(TStyledHTMLNode& E, TStyledHTMLNode& Block) {
  TStyledHTMLNode* shifted = E.StyledParent();
  while (shifted && PositionOf(*shifted) == epStatic && !IsFloating(*shifted) && shifted->StyledParent())
    shifted = shifted->StyledParent();
  return Block.GetRealTop() + PaddingBoxTop(Block) + (shifted ? shifted->VertContentOffset : 0);
}

// The content corner of the page's root box, where the offsets of boxes in
// the initial containing block count from (as painting takes them).
float PageOriginLeft(TStyledHTMLNode& N) {
  TStyledHTMLNode* top = &N;
  while (TStyledHTMLNode* p = top->StyledParent()) top = p;
  return top->BoxRect.Left + top->MarginLeft + top->BorderLeft;
}
float PageOriginTop(TStyledHTMLNode& N) {
  TStyledHTMLNode* top = &N;
  while (TStyledHTMLNode* p = top->StyledParent()) top = p;
  return top->BoxRect.Top + top->MarginTop + top->BorderTop;
}

}  // namespace

// ---- Document positions -------------------------------------------------------

float TElement::GetRealLeft() {
  const TLayoutContext& L = GetLayoutContext();
  const TElementPosition pos = PositionOf(*this);
  const bool dragged = Has(*this, nfDragArmed) && Has(*this, nfDragging);
  const float drag = dragged ? L.DragOffsetX : 0;
  if (pos == epFixed) return -L.ScrollX + drag;
  if (pos == epRunning) return -L.PageContentLeft;
  TStyledHTMLNode* block = BlockOf(*this);
  if (pos == epAbsolute) {
    TMeasure left, right;
    Style->GetLeftMeasure(left);
    Style->GetRightMeasure(right);
    // Offsets count from the containing block's padding box; a static
    // position from the content box of the block it was laid out in.
    if (Given(left) || Given(right)) {
      if (block && UsesInitialContainingBlock()) return PageOriginLeft(*this) + drag;
      return (block ? OffsetOriginLeft(*block) : 0) + drag;
    }
    TStyledHTMLNode* origin = BlockContainerAncestor(*this);
    return (origin ? origin->GetRealLeft() + origin->BoxRect.Left + origin->GetContentOffsetLeft() : 0) + drag;
  }
  const float base = block ? InFlowLeft(*block, block->GetRealLeft()) : 0;
  return pos == epRelative ? base + drag : base;
}

float TElement::GetRealTop() {
  const TLayoutContext& L = GetLayoutContext();
  const TElementPosition pos = PositionOf(*this);
  const bool dragged = Has(*this, nfDragArmed) && Has(*this, nfDragging);
  const float drag = dragged ? L.DragOffsetY : 0;
  const float scrollY = L.ScrollY;
  if (pos == epFixed) return -scrollY + drag;
  TStyledHTMLNode* block = BlockOf(*this);
  if (pos == epAbsolute) {
    TMeasure top, bottom;
    Style->GetTopMeasure(top);
    Style->GetBottomMeasure(bottom);
    if (Given(top) || Given(bottom)) {
      if (block && UsesInitialContainingBlock()) return PageOriginTop(*this) + drag;
      return (block ? OffsetOriginTop(*this, *block) : 0) + drag;
    }
    TStyledHTMLNode* origin = BlockContainerAncestor(*this);
    return (origin ? origin->GetRealTop() + origin->BoxRect.Top + origin->GetContentOffsetTop() +
                         origin->VertContentOffset
                   : 0) +
           drag;
  }
  const float base = block ? InFlowTop(*this, *block, block->GetRealTop()) : 0;
  if (pos == epRunning && Document) {
    if (IsHeading(*Style)) return -L.PageTopReserve - scrollY;
    if (L.Paged)
      return L.PageContentHeight - L.PageBottomReserve - L.PageTopReserve - scrollY;
    return base - scrollY;
  }
  return pos == epRelative ? base + drag : base;
}

float TElement::GetSurfaceLeft() {
  const TLayoutContext& L = GetLayoutContext();
  const TElementPosition pos = PositionOf(*this);
  const float scrollX = L.ScrollX;
  if (pos == epFixed) return -scrollX;
  if (pos == epRunning) return -scrollX - L.PageContentLeft;
  return GetRealLeft();
}

float TElement::GetSurfaceTop() {
  const TLayoutContext& L = GetLayoutContext();
  const TElementPosition pos = PositionOf(*this);
  if (!Document || (pos != epFixed && pos != epRunning)) return GetRealTop();
  if (pos == epFixed) return -L.ScrollY;
  if (IsHeading(*Style)) return -L.ScrollY - L.PageTopReserve;
  return L.PageContentHeight - L.PageBottomReserve - L.ScrollY - L.PageTopReserve;
}

// ---- Conversions ----------------------------------------------------------------

void TElement::ContentToParent(float& X, float& Y) {
  X += BoxRect.Left + GetContentOffsetLeft();
  Y += BoxRect.Top + GetContentOffsetTop() + VertContentOffset;
  // Only the element's own box scroll (the document's view scroll is
  // not part of its content position).
  if (HasFlag(nfHasScrollBox)) {
    X -= TElement::GetScrollLeft();
    Y -= TElement::GetScrollTop();
  }
}

TPoint TElement::LocalToScreen(TPoint P) {
  const TLayoutContext& L = GetLayoutContext();
  const float x = GetRealLeft() + float(P.X) + L.ScrollX;
  const float y = GetRealTop() + float(P.Y) + L.ScrollY;
  if (THtCanvas* canvas = Document ? Document->GetCanvas() : nullptr) return {canvas->ZoomRound(x), canvas->ZoomRound(y)};
  return {RoundCoordDouble(x), RoundCoordDouble(y)};
}

TPoint TElement::LocalToDocument(TPoint P) {
  return {RoundCoordDouble(double(GetRealLeft()) + P.X + BoxRect.Left),
          RoundCoordDouble(double(GetRealTop()) + P.Y + BoxRect.Top)};
}

namespace {

// Device pixels per CSS pixel and the host control's paint origin.
void CanvasFrame(THtDocumentBase* Doc, float& Scale, float& OX, float& OY) {
  THtCanvas* canvas = Doc ? Doc->GetCanvas() : nullptr;
  Scale = canvas ? canvas->Scene.Zoom : 1;
  OX = canvas ? canvas->Scene.OffsetX : 0;
  OY = canvas ? canvas->Scene.OffsetY : 0;
}

}  // namespace

int32_t TElement::GetControlLeft() {
  const TLayoutContext& L = GetLayoutContext();
  TRectF content;
  GetContentRect(content);
  float left = content.Left;
  // Text has no style object of its own and is inline.
  const TDisplayStyle d = Style ? Style->Display : IsTextNode() ? dsInline : dsBlock;
  if (d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable) {
    TRectF line;
    GetLineRect(GetFirstLine(), line);
    left = line.Left + PaddingLeft;
  }
  float scale, ox, oy;
  CanvasFrame(Document, scale, ox, oy);
  return RoundCoordDouble((GetRealLeft() + L.ScrollX + left) * scale + ox);
}

int32_t TElement::GetControlTop() {
  const TLayoutContext& L = GetLayoutContext();
  TRectF content;
  GetContentRect(content);
  float scale, ox, oy;
  CanvasFrame(Document, scale, ox, oy);
  return RoundCoordDouble((GetRealTop() + L.ScrollY + content.Top) * scale + oy);
}

// ---- Placing positioned boxes ------------------------------------------------------

void TElement::PositionElement(const TFlowLineLinks* Flow) {
  if (!Style || IsTextNode() || LineBlocks.empty()) return;
  const TDisplayStyle d = Style->Display;
  const bool boxed = d == dsBlock || d == dsInlineBlock || d == dsTable || d == dsListItem ||
                     d == dsFlex || d == dsInlineFlex || d == dsInlineTable;
  if (!boxed && !IsReplaced()) return;
  const TElementPosition pos = Style->Position;
  if (IsFloating(*this)) PlaceFloat(Flow);
  if (pos == epRelative) {
    OffsetBoxRect(RelativeOffsetX(*Style), RelativeOffsetY(*Style));
  } else if (pos == epAbsolute || pos == epFixed || pos == epRunning) {
    PlaceAbsolute();
  }
  BoxRect.Right = BoxRect.Left + GetHorzPadding() + ContentWidth + GetHorzMarginBorder();
  BoxRect.Bottom = BoxRect.Top + GetVertPadding() + ContentHeight + GetVertMarginBorder();
  UpdateContentSize();
}

void TElement::PlaceAbsolute() {
  const TLayoutContext& L = GetLayoutContext();
  if (!Style) return;
  const TElementPosition pos = Style->Position;
  TStyledHTMLNode* block = BlockOf(*this);
  TRectF rect{};
  if (pos == epRunning) {
    const float left = -L.PageContentLeft, width = L.PageContentWidth;
    if (IsHeading(*Style))
      rect = {left, 0, left + width, L.PageTopReserve};
    else
      rect = {left, L.PageFootnoteHeight, left + width, L.PageBottomReserve};
  } else if (pos == epFixed) {
    // On screen the box is placed in the viewport: its paint origin and
    // document position already take the view's scroll back.
    rect = GetViewportRect();
    if (L.Paged) {
      rect = {rect.Left + L.PageContentLeft, rect.Top + L.PageTopReserve, rect.Right + L.PageContentLeft,
              rect.Bottom + L.PageTopReserve};
      rect = {rect.Left + L.ScrollX, rect.Top + L.ScrollY, rect.Right + L.ScrollX, rect.Bottom + L.ScrollY};
    }
  } else if (block) {
    const bool initial = !block->StyledParent() && PositionOf(*block) == epStatic && !IsFloating(*block) &&
                         !(block->Style && block->Style->HasTransform());
    if (initial) {
      const TRectF& v = GetViewportRect();
      rect = {v.Left, v.Top, v.Right - block->MarginLeft, v.Bottom - block->MarginTop};
    } else {
      block->GetPaddingBoxRect(rect);
    }
  }
  // Without a positioned ancestor the offsets count from the page's
  // top-left and the viewport-sized box, wherever the block the box is laid
  // out in stands (a body moved down by a collapsed margin); its document
  // position counts from there too (GetRealLeft, GetRealTop).
  if (pos == epAbsolute && block && block->StyledParent() && UsesInitialContainingBlock()) {
    const TRectF& v = GetViewportRect();
    rect = {0, 0, v.Right - v.Left, v.Bottom - v.Top};
  }
  float availWidth = rect.Right - rect.Left, availHeight = rect.Bottom - rect.Top;
  if (IsDocumentBody()) {
    const TRectF& v = GetViewportRect();
    availWidth = v.Right - v.Left;
    availHeight = v.Bottom - v.Top;
  }
  CalcBoxSize(GetMaxWidth(), GetMinWidth(), GetVertMarginBorder() + GetVertPadding(),
              GetHorzMarginBorder() + GetHorzPadding());
  TMeasure left, right, top, bottom, width;
  Style->GetLeftMeasure(left);
  Style->GetRightMeasure(right);
  Style->GetTopMeasure(top);
  Style->GetBottomMeasure(bottom);
  Style->GetWidthMeasure(width);
  CenterByAutoMargins(*this, left, right, top, bottom, availWidth, availHeight);
  if (Given(left)) {
    OffsetBoxRect(left.ToPixels() - BoxRect.Left, 0);
  } else if (Given(right)) {
    const float x = availWidth - right.ToPixels() - GetBoxWidth();
    if (x < 0 && IsReplaced() && width.IsAuto()) {
      // A replaced box pushed out on the left keeps its right edge and
      // shrinks towards its minimum width.
      BoxRect.Right = availWidth - right.ToPixels();
      BoxRect.Left = std::min(0.0f, BoxRect.Right - GetMinWidth());
      UpdateContentSize();
    } else {
      OffsetBoxRect(x - BoxRect.Left, 0);
    }
  }
  if (Given(top)) {
    OffsetBoxRect(0, top.ToPixels() - BoxRect.Top);
  } else if (Given(bottom)) {
    const float b = float(RoundEven(bottom.ToPixels()));
    const float y = (pos == epFixed ? rect.Bottom : availHeight) - b - GetBoxHeight();
    OffsetBoxRect(0, y - BoxRect.Top);
  }
}

bool TElement::GetScrollExtentBox(TRectF& R) {
  if (!Style || !Document || IsTextNode()) return false;
  const TElementPosition pos = Style->Position;
  const TDisplayStyle d = Style->Display;
  if (pos == epFixed || pos == epRunning || d == dsInline || d == dsInlineBlock || d == dsTableCell || d == dsNone)
    return false;
  GetBorderBoxRect(R);
  const bool table = d == dsTable || d == dsInlineTable || d == dsTableRow || d == dsTableRowGroup;
  if (Flow && !table) {
    // The flow's bounds are relative to the margin box.
    const TRectF& b = Flow->Bounds;
    R.Left = std::min(R.Left, BoxRect.Left + b.Left);
    R.Top = std::min(R.Top, BoxRect.Top + b.Top);
    if (Style->GetOverflowX() == TElementOverflow::eoVisible) R.Right = std::max(R.Right, BoxRect.Left + b.Right);
    if (Style->GetOverflowY() == TElementOverflow::eoVisible) R.Bottom = std::max(R.Bottom, BoxRect.Top + b.Bottom);
  }
  return true;
}

namespace {

// What the containing blocks from N up to the root (excluded) are, as
// ExtendScrollExtent takes them: one of them fixed, one clipping along an
// axis.
struct TExtentClip {
  bool Fixed = false, ClipX = false, ClipY = false;
};

TExtentClip ClipFrom(TStyledHTMLNode* N, TStyledHTMLNode* Root) {
  TExtentClip c;
  for (TStyledHTMLNode* cb = N; cb && cb != Root; cb = cb->ContainingBlock) {
    if (cb->Style) {
      if (cb->Style->Position == epFixed) {
        c.Fixed = true;
        return c;
      }
      c.ClipX = c.ClipX || cb->Style->GetOverflowX() != TElementOverflow::eoVisible;
      c.ClipY = c.ClipY || cb->Style->GetOverflowY() != TElementOverflow::eoVisible;
    }
    if (cb->ContainingBlock == cb) break;
  }
  return c;
}

constexpr float kNoReach = -std::numeric_limits<float>::infinity();

// Grows Root's extent by R, E's scroll extent box, with E at X, Y; returns
// the bottom it reached (kNoReach when the height is clipped).
float ReachExtent(TElement& E, TElement& Root, TRectF R, float X, float Y, TExtentClip C) {
  if (C.Fixed || (C.ClipX && C.ClipY)) return kNoReach;
  R = {R.Left + X, R.Top + Y, R.Right + X, R.Bottom + Y};
  if (E.Style->HasTransform()) {
    E.CalcTransform(X, Y);
    R = E.GetTransform().TransformRect(R);
  }
  if (!C.ClipX) Root.ContentExtentWidth = std::max(Root.ContentExtentWidth, R.Right - Root.GetContentOffsetLeft());
  if (C.ClipY) return kNoReach;
  const float bottom = R.Bottom - Root.GetContentOffsetTop();
  Root.ContentExtentHeight = std::max(Root.ContentExtentHeight, bottom);
  return bottom;
}

// How far a reach taken from a record may lie from the walk's own: the
// record is relative to the box's top and the walk adds its coordinates
// term by term, so the two round differently (by a few units in the last
// place of a coordinate, far less than this).
float ReachSlack(float Bottom) { return 0.5f + std::fabs(Bottom) * 0x1p-14f; }

// The walk of ExtendScrollExtents. Each element on the way down keeps its
// GetRealLeft/Top and what its containing blocks are (itself included);
// an element in the flow whose containing block is on the way takes both
// from there, as GetRealLeft/Top would find them, term by term. Any other
// (positioned out of the flow, running, dragged, or with a containing
// block elsewhere) asks for them as ExtendScrollExtent does. Every element
// walked records how far its subtree reaches (ExtentReach).
struct TExtentWalk {
  struct TStep {
    TStyledHTMLNode* Node;
    float X, Y;
    TExtentClip Clip;  // from the node up
    // Where the elements in the node's flow sit (InFlowLeft/Top, shifted
    // and not), found for its first child: a long list's items ask alike.
    bool BaseKnown = false;
    float BaseX = 0, BaseY = 0, BaseYUnshifted = 0;
  };
  TElement& Root;
  std::vector<TStep> Path;
  // The bottom reached by the subtree being walked.
  float Reach = kNoReach;
  // A walk after a local change: the ancestors of the blocks laid out
  // again (walked down through) and those blocks (walked whole). Null for
  // a whole walk.
  const std::vector<TElement*>* Chain = nullptr;
  std::vector<TElement*> Changed;  // sorted by address
  int64_t Visited = 0;

  void Walk(TElement& E, bool Whole) {
    for (int32_t i = 0, n = E.GetCount(); i < n; ++i) {
      TElement* c = E.GetChildElement(i);
      if (!c || c->IsTextNode() || !c->Style || c->Style->Display == dsNone) continue;
      Visit(*c, Whole);
    }
  }

  TStep* StepOf(TStyledHTMLNode* N) {
    for (size_t at = Path.size(); at > 0; --at)
      if (Path[at - 1].Node == N) return &Path[at - 1];
    return nullptr;
  }

  static bool Holds(const std::vector<TElement*>& List, TElement* E) {
    return std::find(List.begin(), List.end(), E) != List.end();
  }

  void Visit(TElement& C, bool Whole) {
    TStyledHTMLNode* block = BlockOf(C);
    TStep* cb = block ? StepOf(block) : nullptr;
    const TElementPosition pos = C.Style->Position;
    TStep step{&C, 0, 0, {}};
    // The containing blocks' (not the element's own).
    const TExtentClip clip = cb ? cb->Clip : ClipFrom(C.ContainingBlock, &Root);
    // A row group's rows keep their places in the table (the group maps
    // them as they are): their own GetRealLeft/Top say so.
    const bool inGroup = block && block->Style && block->Style->Display == dsTableRowGroup;
    if (cb && !inGroup && (pos == epStatic || pos == epRelative) && !(Has(C, nfDragArmed) && Has(C, nfDragging))) {
      // GetRealLeft/Top of an element in the flow that is not dragged.
      if (!cb->BaseKnown) {
        cb->BaseX = InFlowLeft(*block, cb->X);
        cb->BaseY = InFlowTopOf(*block, cb->Y, true);
        cb->BaseYUnshifted = InFlowTopOf(*block, cb->Y, false);
        cb->BaseKnown = true;
      }
      step.X = cb->BaseX;
      step.Y = ShiftedInFlow(C, *block) ? cb->BaseY : cb->BaseYUnshifted;
    } else {
      step.X = C.GetRealLeft();
      step.Y = C.GetRealTop();
    }
    // After a local change, a subtree off the changed blocks' way whose
    // record is known and lies clearly above the extent reached so far
    // cannot raise it: it is passed over. The changed blocks and a subtree
    // laid out again since its record (infinity) are walked whole; one
    // whose own record is not known (NaN) is walked, and its children
    // passed over as their records allow.
    bool whole = Whole;
    if (Chain && !Whole) {
      const float kept = C.GetExtentReach();
      if (std::binary_search(Changed.begin(), Changed.end(), &C, std::less<>()) ||
          kept == std::numeric_limits<float>::infinity()) {
        whole = true;
      } else if (!std::isnan(kept) && !Holds(*Chain, &C)) {
        const float bottom = kept == kNoReach ? kNoReach : step.Y + kept;
        if (bottom == kNoReach || bottom + ReachSlack(bottom) < Root.ContentExtentHeight) {
          Reach = std::max(Reach, bottom);
          return;
        }
      }
    }
    ++Visited;
    const float outer = std::exchange(Reach, kNoReach);
    TRectF r;
    if (C.IsVisible() && C.GetScrollExtentBox(r)) Reach = std::max(Reach, ReachExtent(C, Root, r, step.X, step.Y, clip));
    // The chain from the element up: its own style and its containing
    // blocks' (a fixed box anywhere on it keeps the rest from counting).
    if (!block)
      step.Clip = ClipFrom(&C, &Root);
    else
      step.Clip = {clip.Fixed || pos == epFixed, clip.ClipX || C.Style->GetOverflowX() != TElementOverflow::eoVisible,
                   clip.ClipY || C.Style->GetOverflowY() != TElementOverflow::eoVisible};
    bool inside = false;
    if (C.GetLayoutMemo()) {
      const float before = std::exchange(Root.ContentExtentHeight, kNoReach);
      inside = C.ExtendScrollExtentInside(step.X, step.Y, clip.Fixed, clip.ClipX, clip.ClipY);
      Reach = std::max(Reach, Root.ContentExtentHeight);
      Root.ContentExtentHeight = std::max(before, Root.ContentExtentHeight);
      // The boxes inside a record were not walked by every walk: what
      // they keep may be older.
      whole = true;
    }
    if (!inside) {
      Path.push_back(step);
      Walk(C, whole);
      Path.pop_back();
    }
    C.SetExtentReach(Reach == kNoReach ? kNoReach : Reach - step.Y);
    Reach = std::max(outer, Reach);
  }
};

}  // namespace

void TElement::ExtendScrollExtent() {
  TRectF r;
  if (!GetScrollExtentBox(r)) return;
  TElement* root = Document->DocumentElement();
  if (!root || root == this) return;
  // A containing block that clips an axis stops the extent growing along it.
  const TExtentClip clip = ClipFrom(ContainingBlock, root);
  if (clip.Fixed || (clip.ClipX && clip.ClipY)) return;
  ReachExtent(*this, *root, r, GetRealLeft(), GetRealTop(), clip);
}

void TElement::ExtendScrollExtents() {
  TElement* root = Document ? Document->DocumentElement() : nullptr;
  if (!root) return;
  TExtentWalk walk{.Root = *root};
  walk.Path.push_back({this, GetRealLeft(), GetRealTop(), this == root ? TExtentClip{} : ClipFrom(this, root)});
  walk.Walk(*this, true);
}

int64_t TElement::ExtendScrollExtentsAround(std::span<TElement* const> Changed) {
  TElement* root = Document ? Document->DocumentElement() : nullptr;
  if (!root) return 0;
  std::vector<TElement*> chain;
  for (TElement* c : Changed)
    for (TElement* a = c->GetParentElement(); a && a != this; a = a->GetParentElement()) {
      if (std::find(chain.begin(), chain.end(), a) != chain.end()) break;
      chain.push_back(a);
    }
  TExtentWalk walk{.Root = *root};
  walk.Chain = &chain;
  // A run of many pasted blocks is looked up by halves, not one by one.
  walk.Changed.assign(Changed.begin(), Changed.end());
  std::sort(walk.Changed.begin(), walk.Changed.end(), std::less<>());
  walk.Path.push_back({this, GetRealLeft(), GetRealTop(), this == root ? TExtentClip{} : ClipFrom(this, root)});
  walk.Walk(*this, false);
  return walk.Visited;
}

void TElement::LayoutPositioned() {
  if (!Style) return;
  const TElementPosition pos = Style->Position;
  if (pos == epAbsolute || pos == epFixed || pos == epRunning) PositionElement(nullptr);
  if (auto* before = dynamic_cast<TElement*>(BeforeNode())) before->LayoutPositioned();
  if (HasFlag(nfHasOutOfFlow)) {
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
      TElement* c = GetChildElement(i);
      if (!c || c->IsTextNode() || !c->Style || c->Style->Display == dsNone) continue;
      if (c->HasFlag(nfHasOutOfFlow) || c->IsOutOfFlow()) c->LayoutPositioned();
    }
  }
  if (auto* after = dynamic_cast<TElement*>(AfterNode())) after->LayoutPositioned();
}

// ---- Point tests ---------------------------------------------------------------

bool TElement::ContainsPoint(bool ElementOnly, bool ChildrenOnly, float X, float Y) {
  // Text has no style object of its own: it reads its parent's.
  const TBaseElementStyle* style = GetStyle();
  if (!style || style->Display == dsNone) return false;
  if (!IsVisible() || !HasFlag(nfPainted) || HasFlag(nfDragging)) return false;
  return IntersectsRect(ElementOnly, ChildrenOnly, X, Y, GetRealLeft(), GetRealTop());
}

bool TElement::IntersectsRect(bool ElementOnly, bool ChildrenOnly, float X, float Y, float OX, float OY) {
  if (HasFlag(nfResizingWidth) || HasFlag(nfResizingHeight)) return true;
  if (!IsVisible() || !HasFlag(nfPainted) || HasFlag(nfDragging)) return false;
  const float x = X - OX, y = Y - OY;
  auto inside = [&](const TRectF& R) { return x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom; };
  if (!ChildrenOnly && Style) {
    if (Style->Display == dsInline && BlockOf(*this)) {
      // The element's rectangles on each of its lines.
      const int32_t first = GetFirstLine(), last = std::max(first, GetLastLine());
      for (int32_t line = first; line <= last; ++line) {
        TRectF r;
        GetLineRect(line, r);
        if (y < r.Top) break;
        if (inside(r)) return true;
      }
    } else {
      TRectF border;
      GetBorderBoxRect(border);
      if (Style->GetBorderCollapse() == TBorderCollapse::bcCollapse) {
        border.Right -= BorderRight;
        border.Bottom -= BorderBottom;
      }
      if (inside(border)) return true;
    }
  }
  if (ElementOnly || !Style) return false;
  // Outside a clipping box the children are only asked for their own
  // children.
  const bool clipX = (x < BoxRect.Left || x >= BoxRect.Right) && Style->GetOverflowX() != TElementOverflow::eoVisible;
  const bool clipY = (y < BoxRect.Top || y >= BoxRect.Bottom) && Style->GetOverflowY() != TElementOverflow::eoVisible;
  TPointF p{X, Y};
  UntransformPoint(p);
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (c && !c->IsTextNode() && c->ContainsPoint(false, ChildrenOnly || clipX || clipY, p.X, p.Y)) return true;
  }
  return false;
}

bool TElement::IntersectsPaintRect(const TPaintContext& P) {
  if (!Style || IsDocumentBody() || Style->Position == epRunning) return true;
  // Inline boxes are tested by their line pieces once those carry their
  // places; until then they are always painted.
  if (Style->Display == dsInline) return true;
  TRectF r;
  GetBorderBoxRect(r);
  const float dx = P.OffsetX, dy = P.OffsetY;
  r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  TShadow shadow;
  if (Style->Present.test(cssprop::BoxShadow)) Style->GetBoxShadow(shadow);
  if (Style->Present.test(cssprop::BoxShadow) && !shadow.IsEmpty() && Style->GetOpacity() != 0) {
    // (as far as the canvas draws it: the blur reaches three times its value)
    const TRectF o = paint::BoxShadowOutsets(shadow);
    r = {r.Left - o.Left, r.Top - o.Top, r.Right + o.Right, r.Bottom + o.Bottom};
  }
  // An outline is drawn outside the border box by its offset.
  if (Style->Present.test(cssprop::Outline) || Style->Present.test(cssprop::OutlineStyle)) {
    float offset = 0;
    if (!Style->GetNumber(cssprop::OutlineOffset, offset, false, false) || !(offset > 0)) offset = 0;
    const float grow = std::min(offset, 1.0e6f) + 1;
    r = {r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow};
  }
  return P.Canvas && P.Canvas->IsRectVisible(r);
}

void TElement::AlignContentVertically() {
  UpdateContentSize();
  if (LineBlocks.empty() || !Style) return;
  const float room = ContentHeight - ContentExtentHeight;
  switch (Flow ? Flow->OwnerVerticalAlign() : Style->GetVerticalAlign()) {
    case TVAlign::vaBaseLine:
    case TVAlign::vaMiddle: VertContentOffset = room * 0.5f; break;
    case TVAlign::vaBottom: VertContentOffset = room; break;
    default: VertContentOffset = 0; break;
  }
}

}  // namespace ht
