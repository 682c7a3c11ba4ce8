// Hit testing: the element under the mouse, searched per paint layer from
// the highest z level down and from the last painted box to the first, as
// the paint pass would cover them. The walk only enters what can lie under
// the point: a flow whose bounds miss the point is passed over, the blocks
// of a long flow are narrowed to the lines around the point, and a subtree
// with nothing at the layer's level is not entered. Also the hover
// reactions, the cursor of resize edges and handles, wheel scrolling of
// scroll boxes and the cursor table.
#include <algorithm>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementOverflow;
using namespace HtCursor;

bool IsTable(TDisplayStyle D) { return D == dsTable || D == dsInlineTable; }

// pointer-events is inherited: the nearest style that declares it decides.
bool PointerEventsNone(TElement& E) {
  for (TElement* e = &E; e; e = e->GetParentElement()) {
    TBaseElementStyle* s = e->GetStyle();
    if (!s || !s->Present.test(cssprop::PointerEvents)) continue;
    const TCSSValue* v = s->FindValue(cssprop::PointerEvents);
    if (!v || v->Tokens.empty() || v->Tokens[0].Code == CSSValueInherit) continue;
    return v->Tokens[0].Code == uint32_t(TCSSPointerEvents::peNone);
  }
  return false;
}

// Whether the subtree of C paints anything at level Z. The ranges are
// those the last paint pass cached; before any pass every child is asked.
bool PaintsAtLevel(TElement& C, int32_t Z) {
  if (C.HasFlag(nfOwnLayer)) return !C.GetStyle() || C.GetStyle()->ZIndex == Z;
  if (C.ZRangePass == 0) return true;
  return Z >= C.ZRangeLo() && Z <= C.ZRangeHi();
}

// Lines of a flow before culling pays.
constexpr size_t kCullLines = 8;

}  // namespace

int16_t CSSCursorToCursor(TCSSCursor Cursor) {
  switch (Cursor) {
    case TCSSCursor::ecCrossHair: return crCross;
    case TCSSCursor::ecPointer: return crHandPoint;
    case TCSSCursor::ecText: return crIBeam;
    case TCSSCursor::ecHelp: return crHelp;
    case TCSSCursor::ecWResize:
    case TCSSCursor::ecEResize: return crSizeWE;
    case TCSSCursor::ecNResize:
    case TCSSCursor::ecSResize: return crSizeNS;
    default: return crDefault;
  }
}

// ---- Hit testing -------------------------------------------------------------------

void TElement::HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) {
  TBaseElementStyle* s = GetStyle();
  if (!s || !Document || IsTextNode()) return;
  const int32_t z = s->ZIndex;
  if ((HasFlag(nfOwnLayer) && Layer.Layer != z) || !HasFlag(nfVisible)) return;
  THtMouseState& M = Document->Mouse;
  const TDisplayStyle d = s->Display;
  const bool table = IsTable(d), row = d == dsTableRow, group = d == dsTableRowGroup;
  TPaintContext P = Layer;
  GetPaintOrigin(P);
  TPointF pt{X, Y};
  InvertTransformPoint(pt);

  if (Flow || (GetCount() > 0 && (IsReplaced() || Tag == u"g"))) {
    bool descend = true;
    if (Flow && !HasFlag(nfHasOutOfFlow) && !row && !group) {
      const float y = pt.Y - P.OffsetY - BoxRect.Top;
      descend = y >= Flow->Bounds.Top && y <= Flow->Bounds.Bottom;
    }
    // Outside a clipping box nothing of the content shows, except the
    // positioned descendants of a static box painted at higher levels,
    // which the box does not clip.
    bool outside = false;
    const float x = pt.X - P.OffsetX, y = pt.Y - P.OffsetY;
    if (s->GetOverflowX() != eoVisible && !group &&
        (x < BoxRect.Left + MarginLeft || x >= BoxRect.Right - MarginRight))
      outside = true;
    if (s->GetOverflowY() != eoVisible && (y < BoxRect.Top + MarginTop || y >= BoxRect.Bottom - MarginBottom))
      outside = true;
    if (outside && !(s->Position == TElementPosition::epStatic && Layer.Layer > z)) descend = false;
    if (descend) {
      TPaintContext C = P;
      ContentToParent(C.OffsetX, C.OffsetY);
      if (HasFlag(nfOwnLayer) && !ZLevels().empty()) {
        for (auto it = ZLevels().rbegin(); it != ZLevels().rend(); ++it) {
          C.Layer = *it;
          HitTestChildren(pt.X, pt.Y, Shift, NoCursor || outside, C);
          if (M.Event.Target && !table && !row) break;
        }
      } else {
        HitTestChildren(pt.X, pt.Y, Shift, NoCursor || outside, C);
      }
    }
  }

  if (z != Layer.Layer) return;
  if (!M.Event.Target && !table && !group && !PointerEventsNone(*this) &&
      IntersectsRect(true, false, pt.X, pt.Y, P.OffsetX, P.OffsetY))
    M.Event.Target = this;
  if (NoCursor) return;
  // Resize edges: within 4 px of the right or bottom border edge.
  const TElementResize resize = s->GetResize();
  if (resize != TElementResize::erNone && M.ResizeEnabled && !(Shift & HtShift::ssLeft)) {
    TRectF b;
    GetBorderBoxRect(b);
    b = {b.Left + P.OffsetX, b.Top + P.OffsetY, b.Right + P.OffsetX, b.Bottom + P.OffsetY};
    const bool horz = resize == TElementResize::erBoth || resize == TElementResize::erHorizontal;
    const bool vert = resize == TElementResize::erBoth || resize == TElementResize::erVertical;
    if (horz && std::abs(pt.X - b.Right) < 4 && pt.Y >= b.Top && pt.Y <= b.Bottom) {
      M.Cursor = crHSplit;
      Document->ActiveElement = this;
    }
    if (vert && std::abs(pt.Y - b.Bottom) < 4 && pt.X >= b.Left && pt.X <= b.Right) {
      M.Cursor = crVSplit;
      Document->ActiveElement = this;
    }
  }
  // Handles of an edit-framed element.
  if (resize != TElementResize::erNone && HasFlag(nfEditFrame) && d != dsTableCell) {
    const TRectF r{BoxRect.Left + P.OffsetX, BoxRect.Top + P.OffsetY, BoxRect.Right + P.OffsetX,
                   BoxRect.Bottom + P.OffsetY};
    if (const uint8_t h = ResizeHandleAt(r, RoundCoordDouble(pt.X), RoundCoordDouble(pt.Y))) {
      M.Cursor = ResizeHandleCursor(h);
      Document->ActiveElement = this;
    }
  }
}

void TElement::HitTestChildren(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) {
  THtMouseState& M = Document->Mouse;
  TBaseElementStyle* s = GetStyle();
  const bool keepGoing = s && (IsTable(s->Display) || s->Display == dsTableRow);
  if (!IsReplaced() && Flow && Tag != u"g") {
    THtLineBlock* first = Flow->FirstBlock;
    THtLineBlock* last = Flow->LastBlock;
    // A long flow without out-of-flow boxes: only the lines around the
    // point can hold what lies under it.
    const std::vector<THtLineInfo>& lines = Flow->Lines;
    if (lines.size() > kCullLines && !HasFlag(nfHasOutOfFlow) && !HasFlag(nfVerticalWriting)) {
      const float y = Y - Layer.OffsetY;
      auto hi = std::upper_bound(lines.begin(), lines.end(), y + 1,
                                 [](float V, const THtLineInfo& L) { return V < L.Top - L.ExtraAbove; });
      if (hi == lines.begin()) return;
      auto lo = hi - 1;
      while (lo != lines.begin() && (lo - 1)->Top + (lo - 1)->Height + (lo - 1)->ExtraBelow + 1 >= y) --lo;
      if (lo->FirstBlock && (hi == lines.end() || hi->FirstBlock)) {
        first = lo->FirstBlock;
        last = hi == lines.end() ? Flow->LastBlock : hi->FirstBlock->Previous;
      }
    }
    TElement* previous = nullptr;
    for (THtLineBlock* b = last; b; b = b->Previous) {
      TElement* e = b->Element;
      if (e && e != previous && !(b->Flags & (lbText | lbInlineEnd | lbSkipped))) {
        previous = e;
        if (PaintsAtLevel(*e, Layer.Layer)) {
          e->HitTest(X, Y, Shift, NoCursor, Layer);
          if (M.Event.Target && !keepGoing) return;
        }
      }
      if (b == first) break;
    }
    return;
  }
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    TElement* c = GetChildElement(i);
    if (!c || c->IsTextNode() || !PaintsAtLevel(*c, Layer.Layer)) continue;
    c->HitTest(X, Y, Shift, NoCursor, Layer);
    if (M.Event.Target && !keepGoing) return;
  }
}

// ---- Hover -----------------------------------------------------------------------

void TElement::DoMouseEnter() {
  TBaseElementStyle* s = MutableStyle();
  if (!s || !Document) return;
  if (s->SetPseudoClassState(TCSSPseudoClass::pcHover, true)) Document->DoElementEnter(this);
  if (s->PseudoClassState.Contains(TCSSPseudoClass::pcLink)) Document->DoURLEnter(this);
}

void TElement::DoMouseLeave() {
  TBaseElementStyle* s = GetStyle();
  if (!s || !Document || !s->PseudoClassState.Contains(TCSSPseudoClass::pcHover)) return;
  s = MutableStyle();
  if (!s->SetPseudoClassState(TCSSPseudoClass::pcHover, false)) return;
  Document->DoElementExit(this);
  if (s->PseudoClassState.Contains(TCSSPseudoClass::pcLink)) Document->DoURLExit(this);
}

// ---- Scroll boxes ----------------------------------------------------------------

float TElement::GetScrollLeft() { return GetOverflowData() ? float(GetOverflowData()->ScrollX) : 0; }
float TElement::GetScrollTop() { return GetOverflowData() ? float(GetOverflowData()->ScrollY) : 0; }
void TElement::SetScrollLeft(float Value) {
  if (GetOverflowData()) GetOverflowData()->SetScrollX(int32_t(Value));
}
void TElement::SetScrollTop(float Value) {
  if (GetOverflowData()) GetOverflowData()->SetScrollY(int32_t(Value));
}

void TOverflowData::SetScrollX(int32_t Value) {
  Value = std::clamp(Value, 0, std::max(0, HorzBar.Max - HorzBar.PageSize));
  if (Value == ScrollX) return;
  HorzBar.Position = ScrollX = Value;
  if (Element && Element->Document) Element->Document->Invalidate(TInvalidateKind::ikRepaint);
}

void TOverflowData::SetScrollY(int32_t Value) {
  Value = std::clamp(Value, 0, std::max(0, VertBar.Max - VertBar.PageSize));
  if (Value == ScrollY) return;
  VertBar.Position = ScrollY = Value;
  if (Element && Element->Document) Element->Document->Invalidate(TInvalidateKind::ikRepaint);
}

void TElement::DoMouseWheel(uint32_t Shift, int32_t Delta, TPointF Point) {
  if (!HasFlag(nfHasScrollBox) || !ContainsPoint(false, false, Point.X, Point.Y)) return;
  TBaseElementStyle* s = GetStyle();
  if (GetOverflowData() && s && (s->GetOverflowY() == eoScroll || s->GetOverflowY() == eoAuto) &&
      ContainsPoint(true, false, Point.X, Point.Y))
    GetOverflowData()->SetScrollY(GetOverflowData()->ScrollY - Delta / 10);
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (c && !c->IsTextNode() && c->GetStyle() && c->GetStyle()->Display != dsNone)
      c->DoMouseWheel(Shift, Delta, Point);
  }
}

}  // namespace ht
