// Element events, presses and releases, dragging and dropping, and
// resizing by edges and handles. An element queues its DOM events on the
// document; a press arms a drag of a draggable element or starts a resize
// when hit testing found an edge or handle under the mouse; moves drive the
// drag or the resize; the release drops (keeping the new place in the
// inline style, or moving the element among the children of a "sortable"
// container) or commits the new size.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_tablequery.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;
using enum TElementResize;
using namespace HtCursor;

// Any value other than the two listed, erNone included, leaves the width fixed.
bool ResizesWidth(TElementResize R) { return R == erBoth || R == erHorizontal; }
bool ResizesHeight(TElementResize R) { return R == erBoth || R == erVertical; }

// Handle -> (changes width, changes height, moves left edge, moves top edge).
constexpr uint8_t kHandleBits[9] = {0, 0xF, 0x2 | 0x8, 0x3 | 0x8, 0x1 | 0x4, 0x1, 0x3 | 0x4, 0x2, 0x3};

float Round(float V) { return float(RoundEven(double(V))); }

bool IsImage(const TElement& E) { return E.Tag == u"img"; }

}  // namespace

// ---- Handles ------------------------------------------------------------------------

bool HandleChangesWidth(uint8_t H) { return H <= 8 && (kHandleBits[H] & 1); }
bool HandleChangesHeight(uint8_t H) { return H <= 8 && (kHandleBits[H] & 2); }
bool HandleMovesLeft(uint8_t H) { return H <= 8 && (kHandleBits[H] & 4); }
bool HandleMovesTop(uint8_t H) { return H <= 8 && (kHandleBits[H] & 8); }

// The point and the rectangle must be in the same coordinates. A grip reaches 4 outside its edge
// and 8 inside; the middle grips reach 4 to either side of the centre. For a box from 0 to 100
// across and 0 to 50 down, (2, 25) lies in the left band (-4 to 8) and the middle band (21 to 29),
// which gives 4.
uint8_t ResizeHandleAt(const TRectF& R, int32_t X, int32_t Y) {
  constexpr float e = 4;
  const float x = float(X), y = float(Y);
  const float mx = (R.Left + R.Right) / 2, my = (R.Top + R.Bottom) / 2;
  const bool left = R.Left - e <= x && x <= R.Left + 2 * e;
  const bool right = R.Right - 2 * e <= x && x <= R.Right + e;
  const bool top = R.Top - e <= y && y <= R.Top + 2 * e;
  const bool bottom = R.Bottom - 2 * e <= y && y <= R.Bottom + e;
  const bool midX = mx - e <= x && x <= mx + e;
  const bool midY = my - e <= y && y <= my + e;
  // Corners are tested before the edge middles, so on a small box, where the bands overlap, a
  // corner wins. Among the corners the left ones win.
  if (top && left) return 1;
  if (bottom && left) return 6;
  if (top && right) return 3;
  if (bottom && right) return 8;
  if (midY && left) return 4;
  if (top && midX) return 2;
  if (midY && right) return 5;
  if (bottom && midX) return 7;
  return 0;
}

// Diagonally opposite corners share a cursor, as do opposite edges; 0 and unknown numbers get the
// default one.
int16_t ResizeHandleCursor(uint8_t Handle) {
  switch (Handle) {
    case 1:
    case 8: return crSizeNWSE;
    case 3:
    case 6: return crSizeNESW;
    case 2:
    case 7: return crSizeNS;
    case 4:
    case 5: return crSizeWE;
    default: return crDefault;
  }
}

// ---- Events ----------------------------------------------------------------------------

void TElement::FireEvent(std::string_view Name, uint32_t Shift) {
  // The event is only queued here; the handler text is run by HandleEvent.
  if (Document) Document->QueueEvent(this, Name, Shift);
}

void TElement::HandleEvent(std::string_view Name) {
  if (!Document || !Attributes) return;
  const WString attr = u"on" + Utf8ToWide(Name);
  const THtPooledString& handler = GetAttribute(attr);
  // The handler gets its own copy of the text, which stays valid even if the script changes the
  // attribute it came from.
  if (!handler.empty()) Document->ExecuteHandler(this, Name, WString(handler));
}

// ---- Press and release ------------------------------------------------------------------

void TElement::DoMouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift) {
  if (!Document || IsTextNode()) return;
  TBaseElementStyle* s = MutableStyle();
  if (!s) return;
  THtMouseState& M = Document->Mouse;
  if (Down) {
    // The active state set here is what the release checks before it counts as a click.
    if (s->SetPseudoClassState(TCSSPseudoClass::pcActive, true)) FireEvent("mousedown", Shift);
    if (Document->ActiveElement == this) {
      // Holding Shift on an image sets cropping, which makes MouseResize leave the other dimension
      // alone instead of following the aspect ratio.
      M.CropOnResize = IsImage(*this) && (Shift & HtShift::ssShift);
      const float l = GetRealLeft(), t = GetRealTop();
      const TElementResize resize = s->GetResize();
      // BoxRect is relative to the real position, so the two are added before comparing with the
      // mouse. The press must be less than 5 from the right edge and within the box's height.
      if (ResizesWidth(resize) && std::fabs(l + BoxRect.Right - float(X)) < 5 && t + BoxRect.Top <= float(Y) &&
          float(Y) <= t + BoxRect.Bottom)
        BeginResize(true, false, float(X), float(Y));
      // The width flag set just above is passed on, so a press near the bottom right corner, where
      // both tests hold, resizes both ways with handle 8 instead of 7.
      if (ResizesHeight(resize) && std::fabs(t + BoxRect.Bottom - float(Y)) < 5 && l + BoxRect.Left <= float(X) &&
          float(X) <= l + BoxRect.Right)
        BeginResize(HasFlag(nfResizingWidth), true, float(X), float(Y));
      if (HasFlag(nfEditFrame) && s->Display != dsTableCell && M.ResizeEnabled) {
        const TRectF box{BoxRect.Left + l, BoxRect.Top + t, BoxRect.Right + l, BoxRect.Bottom + t};
        // A grip of the edit frame replaces the handle chosen by the edge tests. It is recorded
        // even when the style forbids the resize; the flags decide which dimensions follow the
        // mouse.
        if (const uint8_t h = ResizeHandleAt(box, X, Y)) {
          M.ResizeHandle = h;
          if (HandleChangesWidth(h) && ResizesWidth(resize)) SetFlag(nfResizingWidth, true);
          if (HandleChangesHeight(h) && ResizesHeight(resize)) SetFlag(nfResizingHeight, true);
        }
      }
    }
    // No drag starts while some element is active, since a press then belongs to editing or
    // resizing, nor while another element holds the drag.
    if (!Document->ActiveElement && !M.DragElement &&
        (s->GetDraggable() == TCSSDraggable::dgTrue || AttributeIs(u"draggable", u"true")))
      StartDrag(M.Event.PageX, M.Event.PageY);
    return;
  }
  if (s->PseudoClassState.Contains(TCSSPseudoClass::pcActive)) {
    // A drag that really moved suppresses both mouseup and the click. An armed drag that stayed
    // within the threshold still counts as a click.
    if (!HasFlag(nfDragging)) {
      FireEvent("mouseup", Shift);
      try {
        Document->DoElementClick(this, Shift);
      } catch (...) {
        // If the click throws, the active state is cleared before the exception goes on, so the
        // element doesn't stay pressed.
        s->SetPseudoClassState(TCSSPseudoClass::pcActive, false);
        throw;
      }
    }
    s->SetPseudoClassState(TCSSPseudoClass::pcActive, false);
  }
  // This also runs for a press that never moved, because DragDrop must put back the position that
  // StartDrag changed.
  if (HasFlag(nfDragArmed)) DragDrop(X, Y);
  SetFlag(nfDragging, false);
}

// ---- Dragging and dropping ------------------------------------------------------------

void TElement::StartDrag(int32_t X, int32_t Y) {
  if (!Document) return;
  THtMouseState& M = Document->Mouse;
  // Armed means pressed and ready; dragging is set by MouseDrag once the mouse has moved far
  // enough.
  SetFlag(nfDragArmed, true);
  SetFlag(nfDragging, false);
  M.DragStartX = X;
  M.DragStartY = Y;
  M.DragElement = this;
  if (TBaseElementStyle* s = MutableStyle()) {
    // The position is remembered for DragDrop, which restores it; a static element is relative
    // only for the length of the drag.
    M.DragPosition = s->Position;
    if (s->Position == epStatic) s->Position = epRelative;
  }
  Document->UpdateStyles();
}

void TElement::MouseDrag(int32_t X, int32_t Y, uint32_t) {
  if (!Document || !HasFlag(nfDragArmed) || X <= 0) return;
  THtMouseState& M = Document->Mouse;
  if (!HasFlag(nfDragging)) {
    // The drag begins when either axis has moved more than 10. From a press at (100, 100), (110,
    // 95) does nothing and (111, 95) starts it. After that the threshold no longer applies, and
    // dragstart is not fired again.
    if (std::abs(X - M.DragStartX) <= 10 && std::abs(Y - M.DragStartY) <= 10) return;
    FireEvent("dragstart", 0);
  }
  SetFlag(nfDragging, true);
  // Offsets are measured from the press, not from the previous move, so nothing accumulates.
  Document->LayoutContext.DragOffsetX = float(X - M.DragStartX);
  Document->LayoutContext.DragOffsetY = float(Y - M.DragStartY);
  Document->Invalidate(TInvalidateKind::ikRepaint);
}

void TElement::DragDrop(int32_t X, int32_t Y) {
  if (!Document) return;
  THtMouseState& M = Document->Mouse;
  TLayoutContext& L = Document->LayoutContext;
  TBaseElementStyle* s = MutableStyle();
  SetFlag(nfDragArmed, false);
  // Read before the flag is cleared, as the rest of the method depends on it.
  const bool moved = HasFlag(nfDragging);
  SetFlag(nfDragging, false);
  auto* block = dynamic_cast<TElement*>(ContainingBlock);
  if (moved && s && block && block != this && block->HasClass(u"sortable") && s->Position != epAbsolute) {
    SortableDrop(X, Y);
  } else if (moved && s) {
    const int32_t dx = int32_t(L.DragOffsetX), dy = int32_t(L.DragOffsetY);
    // StartDrag may have turned static into relative, so the saved position decides whether left
    // and top apply. With left at 20px and an offset of 35, the inline style becomes 55px. An
    // element that was static and has no transform gets no new style and falls back to its old
    // place.
    if (M.DragPosition != epStatic && s->Position != epStatic) {
      TMeasure left, top;
      s->GetLeftMeasure(left);
      s->GetTopMeasure(top);
      const int32_t l = left.IsAuto() ? 0 : left.ToPixelsRounded();
      const int32_t t = top.IsAuto() ? 0 : top.ToPixelsRounded();
      AddInlineStyle(fmt::format("left: {}px;", l + dx), true, 0);
      AddInlineStyle(fmt::format("top: {}px;", t + dy), true, 0);
    } else if (s->Present.test(cssprop::Transform)) {
      TTransform value;
      s->GetTransform(value, true);
      TMeasure* tx = value.GetTranslateX(false);
      TMeasure* ty = value.GetTranslateY(false);
      const int32_t x = tx ? RoundCoordDouble(double(tx->ToPixels())) : 0;
      const int32_t y = ty ? RoundCoordDouble(double(ty->ToPixels())) : 0;
      AddInlineStyle(fmt::format("transform: translate({}, {});", x + dx, y + dy), false, 0);
    }
  }
  Document->Invalidate(TInvalidateKind::ikRepaint);
  if (moved) {
    THtLineBlock* b = Document->LineBlockAt(u"*", u"", float(X), float(Y));
    M.Event.Target = b ? b->Element : nullptr;
    // The drop goes to the element under the mouse and then up through its ancestors. With nothing
    // there, only dragend fires.
    for (TElement* e = M.Event.Target; e; e = e->GetParentElement()) e->FireEvent("drop", 0);
    FireEvent("dragend", 0);
  }
  // Restored only now because the choice of branch above reads the current position.
  if (s) s->Position = M.DragPosition;
  if (moved) Document->DoElementDragEnd(this, {float(X), float(Y)});
  // The offsets are cleared last: both ways of dropping read them, and they are still set during
  // the drag-end call.
  L.DragOffsetX = L.DragOffsetY = 0;
  // A group tag dropped on a header cell ungroups its table; the tag is
  // then removed by the document after the release.
  if (moved && AttributeIs(u"class", u"group-tag"))
    if (const TTableQuery* q = GetTableQuery(); q && q->DropGroupTag(this, X, Y)) M.RemoveAfterDrop = this;
}

// Records where the siblings are, moves the element in the tree, lays out again and then turns the
// difference between old and new places into a slide.
void TElement::SortableDrop(int32_t X, int32_t Y) {
  auto* S = dynamic_cast<TElement*>(ContainingBlock);
  if (!S || !Document) return;
  TLayoutContext& L = Document->LayoutContext;
  const float dragX = L.DragOffsetX, dragY = L.DragOffsetY;
  // The places of the container's children of this tag, before the move:
  // the dragged one where it is drawn.
  auto save = [&](TElement& C) {
    for (int32_t i = 0, n = C.GetCount(); i < n; ++i) {
      TElement* c = C.GetChildElement(i);
      if (!c || c->IsTextNode() || c->Tag != Tag || !c->GetStyle()) continue;
      // A child without a left value gets zeros for both, so there is a value to slide back to.
      if (!c->GetStyle()->Present.test(cssprop::Left)) {
        c->AddInlineStyle("left:0px;top:0px", false, 0);
        c->Restyle();
      }
      TPoint p = c->LocalToDocument({0, 0});
      float px = float(p.X), py = float(p.Y);
      if (c == this) px += dragX, py += dragY;
      TBaseElementStyle* cs = c->MutableStyle();
      cs->SaveValueCache();
      cs->SetCachedValue(u"left", px);
      cs->SetCachedValue(u"top", py);
    }
  };
  // Their new places: the cached values become the offsets from the old
  // place, and left and top go to 0, so a transition slides them.
  auto animate = [&](TElement& C) {
    for (int32_t i = 0, n = C.GetCount(); i < n; ++i) {
      TElement* c = C.GetChildElement(i);
      if (!c || c->IsTextNode() || c->Tag != Tag || !c->GetStyle()) continue;
      TBaseElementStyle* cs = c->MutableStyle();
      const TPoint p = c->LocalToDocument({0, 0});
      uint32_t bits = 0;
      // The cache hands back raw bits that hold a float. A child that stood at 100 and now stands
      // at 140 gets -40, and so appears to start from its old place.
      if (cs->FindCachedValue(cssprop::Left, bits, false)) cs->SetCachedValue(u"left", std::bit_cast<float>(bits) - float(p.X));
      if (cs->FindCachedValue(cssprop::Top, bits, false)) cs->SetCachedValue(u"top", std::bit_cast<float>(bits) - float(p.Y));
      c->AddInlineStyle("left: 0;", false, 0);
      c->AddInlineStyle("top: 0", false, 0);
    }
  };
  // Must come before the tree changes, or the old places are lost.
  save(*S);
  SetFlag(nfDragArmed, false);
  const TPointF screen = Document->DocumentToScreenPoint({float(X), float(Y)});
  TElement* T = Document->ElementAtScreenPoint(RoundCoordDouble(screen.X),
                                               RoundCoordDouble(screen.Y), u"", u"sortable");
  // A drop over another sortable list disturbs that list too, so its children are recorded as
  // well. A drop outside any such list reorders within the old one.
  if (T && T != S)
    save(*T);
  else
    T = S;
  TBaseElementStyle* s = GetStyle();
  TMeasure left, top;
  s->GetLeftMeasure(left);
  s->GetTopMeasure(top);
  // The dragged element's drawn corner relative to T's box: its real position, box offset, own
  // left and drag offset, less T's position. With 10 + 40 + 0 + 60 and T at 10, x is 100.
  float x = GetRealLeft() + BoxRect.Left + (left.IsAuto() ? 0 : float(left.ToPixelsRounded())) + dragX -
            T->GetRealLeft() - T->BoxRect.Left;
  float y = GetRealTop() + BoxRect.Top + (top.IsAuto() ? 0 : float(top.ToPixelsRounded())) + dragY -
            T->GetRealTop() - T->BoxRect.Top;
  if (T->GetOverflowData()) x += float(T->GetOverflowData()->ScrollX), y += float(T->GetOverflowData()->ScrollY);
  // The comparison runs in T's content coordinates, where its lines and
  // children's boxes are.
  x -= T->GetContentOffsetLeft();
  y -= T->GetContentOffsetTop();
  TElement* C = nullptr;
  if (TFlow* flow = T->GetFlow()) {
    int32_t line = 0;
    for (int32_t i = 1, n = flow->GetLineCount(); i < n; ++i) {
      const THtLineInfo& l = flow->Lines[size_t(i)];
      if (l.Height > 0 && std::fabs(l.Top - y) < std::fabs(flow->Lines[size_t(line)].Top - y)) line = i;
    }
    C = flow->FindChildAtX(line, x);
  }
  if (C && C != this) {
    // Within one list the element goes after C once its middle passes C's right edge: at x 100 and
    // width 80 the middle is 140, which passes an edge at 130. Coming from another list it always
    // goes before C.
    if (S == T && x + GetBoxWidth() / 2 >= C->BoxRect.Right)
      T->InsertAfter(C, this);
    else
      T->InsertBefore(C, this);
  } else if (!IsDescendantOf(T)) {
    // Reached when no child was found to insert beside and the element comes from another list.
    T->Append(this);
  }
  // The new places exist only after this layout, and animate reads them.
  Document->LayoutNow();
  animate(*S);
  if (T != S) animate(*T);
  Document->UpdateStyles();
  Document->LayoutNow();
}

// ---- Resizing ------------------------------------------------------------------------

void TElement::BeginResize(bool Width, bool Height, float, float) {
  if (!Document) return;
  // GetResizeWidth and GetResizeHeight answer 0 for an element that is not the active one, so the
  // resize needs this.
  Document->ActiveElement = this;
  const TElementResize resize = GetStyle() ? GetStyle()->GetResize() : erNone;
  if (Width && ResizesWidth(resize)) SetFlag(nfResizingWidth, true);
  if (Height && ResizesHeight(resize)) SetFlag(nfResizingHeight, true);
  THtMouseState& M = Document->Mouse;
  // The numbers match those of ResizeHandleAt: bottom right, bottom and right. With neither
  // dimension asked for, the handle stays as it was.
  if (Width && Height)
    M.ResizeHandle = 8;
  else if (Height)
    M.ResizeHandle = 7;
  else if (Width)
    M.ResizeHandle = 5;
}

void TElement::EndResize() {
  SetFlag(nfResizingWidth, false);
  SetFlag(nfResizingHeight, false);
}

void TElement::MouseResize(int32_t X, int32_t Y, uint32_t) {
  if (!Document) return;
  THtMouseState& M = Document->Mouse;
  TPointF p;
  // Brings the mouse into the element's own coordinates, so that a transformed ancestor doesn't
  // distort the size.
  TransformByAncestors({float(X), float(Y)}, p);
  TRectF b;
  GetBorderBoxRect(b);
  const float hp = PaddingLeft + PaddingRight + float(GetVertScrollBarWidth());
  const float vp = PaddingTop + PaddingBottom + float(GetHorzScrollBarHeight());
  const uint8_t h = M.ResizeHandle;
  if (HasFlag(nfResizingWidth)) {
    int32_t w = HandleMovesLeft(h) ? int32_t(Round(b.Left + (b.Right - b.Left) + GetSurfaceLeft() + hp - p.X))
                                   : int32_t(Round(p.X - b.Left - GetSurfaceLeft() - hp));
    w = std::max(w, 1);
    const int32_t running = GetResizeWidth();
    // Ignores a sudden collapse: going from 100 to 4 keeps 100, while going from 25 to 8 is
    // accepted because the drop is only 17.
    if (running != 0 && w < 10 && running - w > 20) w = running;
    SetResizeWidth(w);
    const float bw = BoxRect.Right - BoxRect.Left, bh = BoxRect.Bottom - BoxRect.Top;
    if (M.KeepAspectRatio && (Tag == u"img" || Tag == u"svg") && !M.CropOnResize && bw != 0)
      SetResizeHeight(int32_t(Round(float(GetResizeWidth()) * bh / bw)));
    M.Cursor = crSizeWE;
    // An image in an edit frame is only repainted while its width changes; other elements are laid
    // out on each move.
    if (!(HasFlag(nfEditFrame) && Tag == u"img")) Document->Invalidate(TInvalidateKind::ikLayout);
    Document->Invalidate(TInvalidateKind::ikRepaint);
  }
  if (HasFlag(nfResizingHeight)) {
    int32_t ht = HandleMovesTop(h) ? int32_t(Round(b.Top + (b.Bottom - b.Top) + GetRealTop() + vp - p.Y))
                                   : int32_t(Round(p.Y - b.Top - GetRealTop() - vp));
    SetResizeHeight(std::max(ht, 1));
    const float bw = BoxRect.Right - BoxRect.Left, bh = BoxRect.Bottom - BoxRect.Top;
    const bool corner = h == 1 || h == 3 || h == 6 || h == 8;
    // Runs after the width branch, so on a corner the height decides and overwrites the width
    // found there. For a 200 by 100 image, a height of 150 gives a width of 300.
    if ((corner || M.KeepAspectRatio) && IsImage(*this) && !M.CropOnResize && bw != 0 && bh != 0)
      SetResizeWidth(int32_t(Round(float(GetResizeHeight()) * bw / bh)));
    M.Cursor = crSizeNS;
    if (!HasFlag(nfEditFrame)) Document->Invalidate(TInvalidateKind::ikLayout);
    Document->Invalidate(TInvalidateKind::ikRepaint);
  }
}

void TElement::CommitResize() {
  TBaseElementStyle* s = GetStyle();
  if (s) {
    const TBoxSizing sizing = s->GetBoxSizing();
    // The running size excludes padding and scroll bars, so under these sizings they are added
    // back: 180 with 20 of padding is written as 200px.
    const bool outer = sizing == TBoxSizing::bsBorderbox || sizing == TBoxSizing::bsPaddingbox;
    // Zero means that no size was set or that the element is not active, and then the style is
    // left alone.
    if (int32_t w = GetResizeWidth(); w > 0) {
      if (outer) w += int32_t(Round(PaddingLeft + PaddingRight + float(GetVertScrollBarWidth())));
      AddInlineStyle(fmt::format("width:{}px;", w), true, 0);
    }
    if (int32_t h = GetResizeHeight(); h > 0) {
      if (outer) h += int32_t(Round(PaddingTop + PaddingBottom + float(GetHorzScrollBarHeight())));
      AddInlineStyle(fmt::format("height:{}px;", h), true, 0);
    }
  }
  // The parents are told while the resizing flags are still set; EndResize clears them afterwards.
  NotifyParent(this, 1, 0);
  EndResize();
}

}  // namespace ht
