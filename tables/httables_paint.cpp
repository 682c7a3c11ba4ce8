// Table painting: the table's shadow and background (below its caption),
// then per range of rows every cell background before any cell content,
// row-group borders, the rows in grid order, and the table's border last.
#include <algorithm>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "tables/httables.h"

namespace ht {

namespace {

using enum TDisplayStyle;

bool Borders(TElement& E) { return E.HasFlag(nfHasBorders) || (E.GetStyle() && (E.GetStyle()->SummaryFlags & 1)); }
bool Background(TElement& E) {
  return E.HasFlag(nfHasBackground) || (E.GetStyle() && (E.GetStyle()->SummaryFlags & 8));
}

// Whether the rectangle, moved by the context's offsets, can show.
bool Visible(const TPaintContext& P, const TRectF& R) {
  if (!P.Canvas || P.Layout->Paged) return true;
  return P.Canvas->IsRectVisible({R.Left + P.OffsetX, R.Top + P.OffsetY, R.Right + P.OffsetX, R.Bottom + P.OffsetY});
}

// In paged output, where one page slice is painted at a time, the rows
// From..To are narrowed by bisection to those the update area may show
// (rows stand one below the other in grid order when no cell spans rows).
// A window's height of reach above and below keeps rows whose paint goes
// past their box.
void NarrowRows(const TTableElement& T, int32_t& From, int32_t& To, const TPaintContext& P) {
  if (!P.PagedWalk || !P.Canvas || (T.GridFlags & gfHasRowSpan) || To - From < 8) return;
  const THtCanvasState& m = P.Canvas->Matrix;
  if (m.M12 != 0 || m.M21 != 0 || !(m.M22 > 0)) return;
  const TRect& area = P.Canvas->Scene.UpdateRect;
  const float top = (float(area.Top) - m.DY) / m.M22 - P.OffsetY;
  const float bottom = (float(area.Bottom) - m.DY) / m.M22 - P.OffsetY;
  const float reach = std::max(bottom - top, 64.0f);
  int32_t lo = From, hi = To + 1;
  while (lo < hi) {  // the first row ending below the window's top
    const int32_t mid = lo + (hi - lo) / 2;
    if (T.GetRow(mid)->BoxRect.Bottom < top - reach) lo = mid + 1;
    else hi = mid;
  }
  const int32_t first = lo;
  hi = To + 1;
  while (lo < hi) {  // the first row starting below the window's bottom
    const int32_t mid = lo + (hi - lo) / 2;
    if (T.GetRow(mid)->BoxRect.Top <= bottom + reach) lo = mid + 1;
    else hi = mid;
  }
  From = first;
  To = lo - 1;
}

}  // namespace

void TTableElement::PaintElement(TFlow* F, const TPaintContext& P) {
  for (TElement* g : RowGroups) g->SetFlag(nfPainted, true);
  if (THead) THead->SetFlag(nfPainted, true);
  if (TFoot) TFoot->SetFlag(nfPainted, true);
  TElement::PaintElement(F, P);
}

void TTableElement::PaintBlock(TFlow* F, const TPaintContext& P) { PaintTable(F, P); }
void TTableElement::PaintInline(TFlow* F, const TPaintContext& P) { PaintTable(F, P); }

TPaintContext TTableElement::RowContext(const TPaintContext& P) {
  TPaintContext q = P;
  ContentToParent(q.OffsetX, q.OffsetY);
  return q;
}

void TTableElement::PaintTable(TFlow* F, const TPaintContext& P) {
  (void)F;
  TBaseElementStyle* s = GetStyle();
  THtCanvas* canvas = P.Canvas;
  if (!s || !canvas || !GridBuilt) return;
  const bool ownLevel = s->ZIndex == P.Layer;
  if (HasFlag(nfOwnLayer) && !ownLevel) return;
  bool saved = false;
  const bool tableDisplay = s->Display == dsTable || s->Display == dsInlineTable;
  if (!P.Layout->Paged && !tableDisplay &&
      (s->GetOverflowX() != TElementOverflow::eoVisible || s->GetOverflowY() != TElementOverflow::eoVisible)) {
    TRectF clip;
    GetContentRect(clip);
    if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
    canvas->SaveState();
    saved = true;
    canvas->IntersectClipRect({clip.Left + P.OffsetX, clip.Top + P.OffsetY, clip.Right + P.OffsetX, clip.Bottom + P.OffsetY});
  }
  const float caption = Caption && Caption->GetStyle() && Caption->GetStyle()->Display != dsNone ? Caption->GetBoxHeight() : 0;
  // Background, shadow and border start below the caption.
  const auto shifted = [&](auto&& Paint) {
    BoxRect.Top += caption;
    UpdateContentSize();
    Paint();
    BoxRect.Top -= caption;
    UpdateContentSize();
  };
  try {
    if (ownLevel && IntersectsPaintRect(P)) {
      shifted([&] {
        if (s->Present.test(cssprop::BoxShadow)) {
          TShadow shadow;
          s->GetBoxShadow(shadow);
          if (!shadow.IsEmpty()) PaintBoxShadow(P, shadow);
        }
        if (Background(*this)) PaintBackground(P);
      });
    }
    const TPaintContext rows = RowContext(P);
    if (HasFlag(nfOwnLayer) && ZLevels().size() > 1) {
      for (int32_t z : ZLevels()) {
        TPaintContext q = rows;
        q.Layer = z;
        PaintLayerRows(q);
      }
    } else {
      // Inside a table that paints as a layer of its own the rows stand on
      // the layer's own level, as any box's content does.
      TPaintContext q = rows;
      if (HasFlag(nfOwnLayer) && !ZLevels().empty()) q.Layer = ZLevels().front();
      PaintLayerRows(q);
    }
    if (ownLevel && Borders(*this) && IntersectsPaintRect(P)) shifted([&] { PaintBorders(P); });
    if (ownLevel) PaintInsertMarks(rows);
  } catch (...) {
    if (saved) canvas->RestoreState();
    throw;
  }
  if (saved) canvas->RestoreState();
}

void TTableElement::PaintLayerRows(const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  if (!s) return;
  // Row and group backgrounds go on the table's own level: the level 0
  // of its layer when it paints as one.
  const int32_t level = HasFlag(nfOwnLayer) ? 0 : s->ZIndex;
  const bool backgrounds = level == P.Layer && (s->Display == dsTable || s->Display == dsInlineTable);
  if (Caption && Caption->GetStyle() && Caption->GetStyle()->Display != dsNone) Caption->PaintElement(nullptr, P);
  const int32_t h = HeaderCount();
  // Without row spans, rows outside the paint region are passed over.
  const bool cull = !(GridFlags & gfHasRowSpan);
  const auto paintRows = [&](int32_t From, int32_t To) {
    NarrowRows(*this, From, To, P);
    for (int32_t i = From; i <= To; ++i) {
      TTableRow* r = GetRow(i);
      if (cull && !Visible(P, r->BoxRect)) continue;
      r->PaintElement(nullptr, P);
    }
  };
  if (h > 0) {
    if (backgrounds) PaintRowBackgrounds(0, h - 1, P);
    paintRows(0, h - 1);
  }
  if (RowCount > h) {
    if (backgrounds) PaintRowBackgrounds(h, RowCount - 1, P);
    for (TElement* g : RowGroups) PaintGroupBorders(g, P);
    PaintGroupBorders(THead, P);
    PaintGroupBorders(TFoot, P);
    paintRows(h, RowCount - 1);
  }
}

void TTableElement::PaintGroupBorders(TElement* Group, const TPaintContext& P) {
  TBaseElementStyle* gs = Group ? Group->GetStyle() : nullptr;
  if (!gs || gs->ZIndex != P.Layer || !Borders(*Group)) return;
  if (GetStyle()) gs->EffectiveOpacity = GetStyle()->EffectiveOpacity;
  TElement* first = nullptr;
  TElement* last = nullptr;
  for (int32_t i = 0, n = Group->GetCount(); i < n; ++i)
    if (TElement* r = Group->GetChildElement(i); r && r->Tag == u"tr" && r->GetStyle() && r->GetStyle()->Display != dsNone) {
      if (!first) first = r;
      last = r;
    }
  if (!first) return;
  const TRectF saved = Group->BoxRect;
  // The group's border box is its rows' box; its own offsets are taken out.
  TPaintContext q = P;
  q.OffsetX -= 0;
  Group->BoxRect = {first->BoxRect.Left, first->BoxRect.Top, first->BoxRect.Right, last->BoxRect.Bottom};
  Group->BoxRect.Left -= Group->MarginLeft;
  Group->BoxRect.Top -= Group->MarginTop;
  Group->BoxRect.Right += Group->MarginRight;
  Group->BoxRect.Bottom += Group->MarginBottom;
  try {
    Group->PaintBorders(q);
  } catch (...) {
    Group->BoxRect = saved;
    throw;
  }
  Group->BoxRect = saved;
}

void TTableElement::PaintRowBackgrounds(int32_t From, int32_t To, const TPaintContext& P) {
  const bool cull = !(GridFlags & gfHasRowSpan);
  NarrowRows(*this, From, To, P);
  if (HSpacing == 0)
    for (int32_t i = From; i <= To; ++i)
      if (TTableRow* r = GetRow(i); Background(*r) && (!cull || Visible(P, r->BoxRect))) r->PaintBackground(P);
  for (int32_t i = From; i <= To; ++i) {
    TTableRow* r = GetRow(i);
    if (r->GetCount() == 0 || (cull && !Visible(P, r->BoxRect))) continue;
    TPaintContext q = P;
    r->ContentToParent(q.OffsetX, q.OffsetY);
    for (int32_t k = 0, n = r->GetCount(); k < n; ++k)
      if (TElement* c = r->GetChildElement(k); c && c->GetStyle() && c->GetStyle()->Display == dsTableCell &&
                                                c->GetStyle()->Visibility != TCSSVisibility::cvHidden)
        c->PaintBackground(q);
  }
}

void TTableElement::PaintBackground(const TPaintContext& P) {
  TElement::PaintBackground(P);
  TBaseElementStyle* s = GetStyle();
  if (s && s->Display != dsTable && s->Display != dsInlineTable && RowCount > 0)
    PaintRowBackgrounds(0, RowCount - 1, RowContext(P));
}

void TTableRow::PaintContent(TFlow* F, const TPaintContext& P) {
  if (TFlow* f = Flow.get()) f->StartBlock = f->FirstBlock;
  TElement::PaintContent(F, P);
}

void TTableCell::PaintBorders(const TPaintContext& P) {
  if (!HasCollapsedBorders()) {
    TElement::PaintBorders(P);
    return;
  }
  // The box holds half of each collapsed border: the borders are painted
  // whole, centred on the grid lines, over the box grown by those halves.
  const TRectF box = BoxRect;
  const float left = BorderLeft, top = BorderTop, right = BorderRight, bottom = BorderBottom;
  const TRectF declared = DeclaredBorders();
  BoxRect = {box.Left - left, box.Top - top, box.Right + right, box.Bottom + bottom};
  // A table without borders of its own keeps the right border of its last
  // column inside its box (a page or a clipping parent would cut off its
  // outer half).
  const TTableElement* table = GetTable();
  if (table && !table->HasTableBorders() && Column + std::max<int32_t>(1, ColSpan) >= table->ColCount)
    BoxRect.Right = box.Right;
  BorderLeft = declared.Left;
  BorderTop = declared.Top;
  BorderRight = declared.Right;
  BorderBottom = declared.Bottom;
  TElement::PaintBorders(P);
  BoxRect = box;
  BorderLeft = left;
  BorderTop = top;
  BorderRight = right;
  BorderBottom = bottom;
}

}  // namespace ht
