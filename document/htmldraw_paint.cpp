// The document's paint pass: the host's paint entry (pending restyle and
// layout first), the off-screen buffer, the repaint region, the page
// background, the element tree from the root, and the selection overlay;
// and painting the whole document into a canvas of the caller's.
#include <algorithm>
#include <cmath>

#include "base/htutils_colors.h"
#include "canvas/htcanvas_contract.h"
#include "document/htmldraw_document.h"

namespace ht {

namespace {

float VerticalOverlap(const TRectF& A, const TRectF& B) {
  return std::max(0.0f, std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top));
}

// The system's highlight colour (selection background), opaque.
uint32_t HighlightColour() {
  constexpr int32_t kColorHighlight = 13;
  return GetSysColorResolver()(kColorHighlight) | 0xFF000000u;
}

// Merges the pieces line by line: a following piece that starts at or right
// of a rectangle's left edge and overlaps it vertically by more than half
// the taller height joins it.
std::vector<TRectF> MergeLines(std::vector<TRectF> Rects) {
  for (size_t i = 0; i < Rects.size(); ++i) {
    TRectF& r = Rects[i];
    size_t j = i + 1;
    while (j < Rects.size()) {
      const TRectF& n = Rects[j];
      const float taller = std::max(r.Bottom - r.Top, n.Bottom - n.Top);
      if (n.Left < r.Left || VerticalOverlap(r, n) <= taller / 2) break;
      r.Right = std::max(r.Right, n.Right);
      r.Bottom = std::max(r.Bottom, n.Bottom);
      r.Top = std::min(r.Top, n.Top);
      Rects.erase(Rects.begin() + std::ptrdiff_t(j));
    }
  }
  return Rects;
}

}  // namespace

void THtDocument::AddHighlightRect(const TRectF& R) {
  std::vector<TRectF>& list = HighlightRects;
  if (list.empty()) {
    list.push_back(R);
    return;
  }
  const TRectF& last = list.back();
  if (last.Right <= R.Left && VerticalOverlap(last, R) > 0) {
    list.push_back(R);
    return;
  }
  if (R.Right <= last.Left && VerticalOverlap(last, R) > 0) {
    list.insert(list.end() - 1, R);
    return;
  }
  // After the last piece whose top is not below R's top.
  auto at = list.end();
  while (at != list.begin() && (at - 1)->Top > R.Top) --at;
  list.insert(at, R);
}

float THtDocument::GetPageBottom() {
  TRectF content;
  GetContentRect(content);
  const TLayoutContext& L = LayoutContext;
  if (L.Paged)
    return L.PageContentHeight - L.ScrollY - L.PageBottomReserve - L.PageTopReserve - (BoxRect.Bottom - content.Bottom);
  return content.Bottom - L.ScrollY;
}

void THtDocument::Paint(uintptr_t Target, const TRect& Rect, uintptr_t HostWindow, float AScrollX, float AScrollY,
                        const TRect& Clip) {
  if (Busy) {
    NeedRepaint = true;
    return;
  }
  if (NeedRestyle) CalculateStyle(StyleSheet.get());
  THtFlagScope busy(Busy);
  if (Canvas && Canvas->Paged) DoubleBuffered = false;
  PaintTarget = Target;
  PaintHostWindow = HostWindow;
  LayoutContext.ScrollX = AScrollX;
  LayoutContext.ScrollY = AScrollY;
  PaintClip = Clip;
  // A back-end that moves its buffer on scroll repaints the whole rectangle.
  if ((CanvasClass->Capabilities() & HtCanvasCaps::kScrollBuffer) && !LayoutContext.Paged) PaintClip = Rect;
  if (NeedRelayout) {
    DoLayout(Rect);
  } else {
    SetViewport(Rect);
  }
  // No host control that could be in design mode: failures reach the host.
  PaintDocument();
}

void THtDocument::BeginPaintPass() {
  ++PaintCount;
  SetFlag(nfAnimated, false);
  if (OnBeforePaint) OnBeforePaint(this);
  if (!RootFlow) RootFlow = std::make_unique<TFlow>(this);
}

void THtDocument::PaintDocument() {
  std::vector<TRect> region;
  BeginPaintPass();
  if (!PaintTarget && !LayoutContext.Paged) return;
  if (!Canvas) return;
  const float zoom = Zoom > 0 ? Zoom : 1;
  const TRect& clip = PaintClip;
  const int32_t width = clip.Right - clip.Left, height = clip.Bottom - clip.Top;
  if (width < 1 || height < 1) return;
  NeedRepaint = false;
  HighlightRects.clear();

  THtCanvasScene scene;
  const bool buffered = DoubleBuffered && !LayoutContext.Paged;
  // A buffer larger than the clip is kept (a new one for every narrow
  // repaint after an edit costs more than painting it) while it is no
  // larger than the view and its back-end draws a part of it.
  bool drawPart = false;
  if (buffered) {
    const int32_t viewW = std::max(PaintRect.Right - PaintRect.Left, width),
                  viewH = std::max(PaintRect.Bottom - PaintRect.Top, height);
    if (!BackBuffer) {
      BackBuffer = CanvasClass->BitmapClass().Create(width, height, false);
    } else if (BackBuffer->GetWidth() == width && BackBuffer->GetHeight() == height) {
      // as it is
    } else if (BackBuffer->DrawsParts() && BackBuffer->GetWidth() >= width && BackBuffer->GetHeight() >= height &&
               BackBuffer->GetWidth() <= viewW && BackBuffer->GetHeight() <= viewH) {
      drawPart = true;
    } else {
      BackBuffer->SetSize(width, height);
    }
    // The buffer covers the clip: the paint rectangle is placed relative
    // to it; a transparent document starts from clear pixels.
    BackBuffer->FillRect({0, 0, width, height}, 0);
    scene.Init({PaintRect.Left - clip.Left, PaintRect.Top - clip.Top, PaintRect.Right - clip.Left,
                PaintRect.Bottom - clip.Top},
               BackBuffer->GetCanvas());
    scene.UpdateRect = {0, 0, width, height};
  } else {
    scene.Init(PaintRect, PaintTarget);
    scene.UpdateRect = clip;
  }
  if (!LayoutContext.Paged) PrepareTreeForPaint();
  scene.Zoom = zoom;
  // The scroll delta since the last pass, device pixels.
  scene.ScrollX = (LayoutContext.ScrollX - PaintedScrollX) * zoom;
  scene.ScrollY = (LayoutContext.ScrollY - PaintedScrollY) * zoom;

  // Repaint region: only when the view scrolled, the changed rectangles
  // in device pixels; fixed ones always, the others where they meet the
  // paint rectangle.
  if (scene.ScrollX != 0 || scene.ScrollY != 0) {
    for (const TInvalidRect& ir : InvalidRects) {
      TRectF r = ir.Rect;
      const float sx = LayoutContext.ScrollX, sy = LayoutContext.ScrollY;
      if (!ir.Fixed) r = {r.Left + sx, r.Top + sy, r.Right + sx, r.Bottom + sy};
      // In device pixels, saturating for boxes beyond the integer range.
      const auto at = [](double V, int32_t Origin) {
        return V != V ? Origin : int32_t(std::clamp(V + Origin, double(INT32_MIN), double(INT32_MAX)));
      };
      const TRect d{at(std::floor(double(r.Left) * zoom), PaintRect.Left),
                    at(std::floor(double(r.Top) * zoom), PaintRect.Top),
                    at(std::ceil(double(r.Right) * zoom), PaintRect.Left),
                    at(std::ceil(double(r.Bottom) * zoom), PaintRect.Top)};
      if (ir.Fixed || RectsIntersect(d, PaintRect)) region.push_back(d);
    }
  }
  if (OnPaintRegion) OnPaintRegion(this, region);

  Canvas->BeginDraw(scene);
  {
    struct TEndDraw {
      THtCanvas& C;
      ~TEndDraw() { C.EndDraw(); }
    } endDraw{*Canvas};
    if (PaintsPageBackground()) Canvas->Clear(BackgroundColor);
    // The view's scroll moves the document; fixed boxes take it back
    // (their paint origin).
    Canvas->Translate(LayoutContext.ScrollX, LayoutContext.ScrollY);
    PaintRoot();
    if (!LayoutContext.Paged && ActiveElement &&
        (ActiveElement->HasFlag(nfResizingWidth) || ActiveElement->HasFlag(nfResizingHeight)))
      PaintResizeLabel(*ActiveElement);
    if (SelectionOverlay && !HighlightRects.empty()) PaintSelectionOverlay();
    if (ShowSelectionHandles && !Selection.IsEmpty()) PaintSelectionHandles();
    Canvas->ResetDrawClip();
    if (OnAfterPaint) OnAfterPaint(this, scene);
  }
  CacheValid = true;
  PaintedScrollX = LayoutContext.ScrollX;
  PaintedScrollY = LayoutContext.ScrollY;
  if (drawPart)
    BackBuffer->DrawPartTo(PaintTarget, clip.Left, clip.Top, {0, 0, width, height});
  else if (buffered)
    BackBuffer->DrawTo(PaintTarget, clip.Left, clip.Top);
  if (HasFlag(nfAnimated) && !AnimationRegistered) RegisterAnimation();
}

void THtDocument::PrepareTreeForPaint() {
  // A completed pass over an unchanged tree left the post-layout state and
  // the paint caches as they are; rebuilding them would walk the whole
  // tree on every frame. Running animations may change any value.
  KeepPaintCaches = CacheValid && PaintedStyledElements == StyledElements && !AnimationRegistered;
  if (!KeepPaintCaches)
    AfterLayout();
  else if (ControlsMoved)
    PlaceControlsAgain();
  ControlsMoved = false;
  PaintedStyledElements = StyledElements;
}

void THtDocument::PlaceControlsAgain() {
  // Only the boxes the whole step would reach: in this document's tree
  // (one taken out, kept by an undo step, is not placed) and shown.
  std::vector<TElement*> placers;
  for (TElement* e : ControlPlacers) {
    TElement* top = e;
    bool shown = true;
    for (TElement* p = e; p && shown; p = p->GetParentElement()) {
      top = p;
      shown = !p->GetStyle() || p->GetStyle()->Display != TDisplayStyle::dsNone;
    }
    if (shown && top == this) placers.push_back(e);
  }
  for (TElement* e : placers) e->AfterLayout();
}

void THtDocument::KeepPaintCachesAround(TElement* Subtree, int64_t StyledBefore) {
  if (PaintedStyledElements == StyledBefore) PaintedStyledElements = StyledElements;
  // The subtree's z ranges (its restyled elements may have new levels) and
  // its ancestors' (their children changed) are taken again.
  THtNode* last = Subtree->GetLastLeaf();
  for (THtNode* n = Subtree; n; n = n->GetNextNode()) {
    if (TElement* e = TElement::From(n)) e->ZRangePass = 0;
    if (n == last) break;
  }
  for (TElement* a = Subtree->GetParentElement(); a; a = a->GetParentElement()) a->ZRangePass = 0;
}

TPaintContext THtDocument::StartPaintContext() {
  // Per-pass caches are renewed (0 stands for none).
  if (!KeepPaintCaches && ++PaintPass == 0) PaintPass = 1;
  TPaintContext P;
  P.Canvas = GetCanvas();
  P.CanvasClass = CanvasClass;
  P.Fonts = FontCollection;
  P.Layout = &LayoutContext;
  P.OnPaintElement = &OnPaintElement;
  P.Pass = PaintPass;
  P.Opacity = Opacity;
  P.ShowImages = ShowImages;
  P.ShowPageBreaks = ShowPageBreaks;
  return P;
}

void THtDocument::PaintRoot() {
  THtFlagScope reset(KeepPaintCaches, THtFlagScope::TKeep{});
  // Styles and the tree hold still while the tree paints.
  TStyleLookupScope lookups;
  PaintElement(RootFlow.get(), StartPaintContext());
}

void THtDocument::PaintSelectionHandles() {
  THtCanvas* canvas = GetCanvas();
  if (!canvas) return;
  const bool backward = Selection.IsBackward();
  for (int end = 1; end <= 2; ++end) {
    const bool first = end == 1;
    auto* t = dynamic_cast<TTextElement*>(first ? Selection.GetFirstElement() : Selection.GetLastElement());
    if (!t) continue;
    TRectF caret;
    t->GetCaretRect(first ? Selection.GetFirstOffset() : Selection.GetLastOffset(), caret);
    caret.Bottom = caret.Top + t->GetLineHeight();
    // The end being dragged, by the handle the mouse holds: start or end of
    // the selection as it was begun.
    const bool isStart = first != backward;
    t->PaintSelectionHandles(*canvas, caret, isStart, PressedHandle == (isStart ? 1 : 2), SelectHandleStyle);
  }
}

void THtDocument::PaintSelectionOverlay() {
  const std::vector<TRectF> lines = MergeLines(HighlightRects);
  std::unique_ptr<THtPath> path = CanvasClass->PathClass().Create(0);
  // Down the right edges, stepping sideways where they differ, then back
  // up the left edges.
  path->MoveTo(lines.front().Left, lines.front().Top);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TRectF& r = lines[i];
    path->LineTo(r.Right, i == 0 ? r.Top : lines[i - 1].Bottom);
    path->LineTo(r.Right, r.Bottom);
  }
  for (size_t i = lines.size(); i-- > 0;) {
    const TRectF& r = lines[i];
    path->LineTo(r.Left, r.Bottom);
    path->LineTo(r.Left, i == 0 ? r.Top : lines[i - 1].Bottom);
  }
  path->CloseFigure();
  const uint32_t colour = HighlightColour() & 0x00FFFFFF;
  Canvas->SetAntialias(false);
  Canvas->FillPath(Canvas->GetSolidBrush(colour | 0x40000000u), *path);
  Canvas->StrokePath(Canvas->GetPen(colour | 0xFF000000u, 1), *path);
  Canvas->SetAntialias(true);
}

void THtDocument::PaintToCanvas(THtCanvasScene& Scene, THtCanvas& Target) {
  // The paint context and what the elements measure with take the given
  // canvas in place of the document's own for the duration.
  struct TStandIn {
    THtCanvas*& Slot;
    THtCanvas* Old;
    TStandIn(THtCanvas*& S, THtCanvas* C) : Slot(S), Old(S) { Slot = C; }
    ~TStandIn() { Slot = Old; }
  } standIn(PaintCanvas, &Target);
  BeginPaintPass();
  NeedRepaint = false;
  const float scale = Target.GetScaleFactor() > 0 ? Target.GetScaleFactor() : 1;
  const TRect& r = Scene.UpdateRect;
  if (float(r.Right - r.Left) * scale < 1 || float(r.Bottom - r.Top) * scale < 1) return;
  HighlightRects.clear();
  PrepareTreeForPaint();
  if (!DoubleBuffered && PaintsPageBackground()) Target.Clear(BackgroundColor);
  THtCanvasStateGuard saved(Target);
  Target.SetMatrix(THtCanvasState::Make(1, 0, 0, 1, Scene.OffsetX, Scene.OffsetY), true);
  Target.IntersectClipRect({float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)});
  PaintRoot();
}

}  // namespace ht
