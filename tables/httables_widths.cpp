// The table's side of the column widths: measuring what every column and
// spanning cell needs, the table's minimum and maximum content widths for
// its container, and the distribution of an available width over the
// columns (automatic and fixed layout). The column operations themselves
// are in httables_columns.cpp.
#include <algorithm>
#include <cmath>
#include <limits>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "tables/httables.h"

namespace ht {

namespace {

using enum TDisplayStyle;

bool IsAbsolute(const TMeasure& M) { return !M.IsAuto() && M.Unit != TMeasureUnit::muPercent; }

// The width the percentage columns ask of a table whose width follows its
// content: the other columns keep the share the percentages leave, at
// their preferred widths. Percentages that reach 100% beside other columns
// ask for all the room there is (+inf); 0 without percentage columns.
float PercentTableWant(const TTableColumns& Cols) {
  if (Cols.PercentCount == 0) return 0;
  float others = 0;
  for (const TTableColumn& c : Cols.Items)
    if (c.AutoWidth || !c.Width.Percent) others += c.AutoWidth ? c.PrefWidth : std::max(c.Width.Value, c.MinWidth);
  if (!(others > 0)) return 0;
  const float percent = std::clamp(Cols.PercentSum, 0.0f, 100.0f);
  return percent < 100 ? others * 100 / (100 - percent) : std::numeric_limits<float>::infinity();
}

}  // namespace

bool TTableElement::IsFixedLayout() { return Style && Style->GetTableLayout() == TCSSTableLayout::tlFixed; }

void TTableElement::MeasureRowCells(TTableRow& Row, bool Fixed, bool WidthDeclared) {
  for (int32_t i = 0, n = Row.GetCount(); i < n; ++i) {
    TElement* e = Row.GetChildElement(i);
    if (!e || &e->ClassType() != &TTableCell::ClassInfo()) continue;
    auto* cell = static_cast<TTableCell*>(e);
    TBaseElementStyle* s = cell->GetStyle();
    if (!s || s->Display == dsNone || cell->Column >= ColCount) continue;
    const float half = CollapsedBorders ? 0.5f : 1.0f;
    const TRectF borders = cell->WholeBorders(CollapsedBorders);
    const float b = (borders.Left + borders.Right) * half;
    // The content is measured as the cell lays it out: with its whole
    // borders (a collapsed cell holds halves between layouts).
    if (CollapsedBorders) {
      cell->BorderLeft = borders.Left;
      cell->BorderTop = borders.Top;
      cell->BorderRight = borders.Right;
      cell->BorderBottom = borders.Bottom;
    }
    const float p = cell->PaddingLeft + cell->PaddingRight;
    const int32_t span = std::min<int32_t>(ColCount - cell->Column, cell->ColSpan);
    TTableColumn& col = Columns->Items[cell->Column];
    if (!(Fixed && WidthDeclared)) TTableColumn::Raise(col.SpanMin, span, cell->GetMinContentWidth() + p + b);
    TTableColumn::Raise(col.SpanMax, span, cell->GetMaxContentWidth() + p + b);
    // The row needs at least what its own cells need: their minimum height,
    // and the height of a cell whose height follows its content.
    if (cell->GetRowSpan() < 2) {
      Row.RowMinHeight = std::max(Row.RowMinHeight, cell->GetMinHeight());
      if (cell->HasFlag(nfHeightFromContent))
        Row.RowMinHeight = std::max(
            Row.RowMinHeight, float(RoundEven(double(cell->GetVertPadding() + cell->ContentHeight))));
    }
    TMeasure w;
    s->GetWidthMeasure(w);
    if (w.IsAuto()) continue;
    if (cell->ColSpan == 1) {
      if (col.AutoWidth) {
        col.AutoWidth = false;
        col.Width = w.Unit == TMeasureUnit::muPercent ? TColumnWidth{w.Value, true} : TColumnWidth{w.ToPixels() + p + b, false};
      }
    } else if (w.Unit != TMeasureUnit::muPercent && TTableColumn::Entry(col.SpanSpecified, span) == 0) {
      TTableColumn::Raise(col.SpanSpecified, span, w.ToPixels() + p + b);
    }
  }
}

void TTableElement::MeasureColumns() {
  // The row lists are rebuilt from the tree at every layout, so that no
  // list keeps a row, group or col element that left the table since. A
  // pass after a change of the viewport alone finds the tree as the pass
  // before it left it, and keeps the grid that pass built.
  const TLayoutContext& ctx = GetLayoutContext();
  if (!ctx.KeepLayouts || !GridBuilt || GridEpoch != ctx.LayoutEpoch || (GridFlags & gfGridDirty) ||
      !GridError.empty() || ctx.Paged)
    BuildGrid();
  GridEpoch = ctx.LayoutEpoch;
  if (!Columns || Columns->Count() != ColCount) Columns = std::make_unique<TTableColumns>(this, ColCount);
  TTableColumns& cols = *Columns;
  cols.Offsets.clear();
  for (int32_t i = 0; i < ColCount; ++i) {
    TTableColumn& c = cols.Items[size_t(i)];
    c.AutoWidth = true;
    c.SpanMax.clear(), c.SpanMin.clear(), c.SpanSpecified.clear();
    c.ColElement = i < ColElementCount ? ColElements[size_t(i)] : nullptr;
    if (TBaseElementStyle* cs = c.ColElement ? c.ColElement->GetStyle() : nullptr) {
      TMeasure w;
      cs->GetWidthMeasure(w);
      if (!w.IsAuto() && c.ColElement->GetAttribute(u"width") != u"*") {
        c.Width = w.Unit == TMeasureUnit::muPercent ? TColumnWidth{w.Value, true} : TColumnWidth{w.ToPixels(), false};
        c.AutoWidth = false;
      }
    }
  }
  const bool fixed = IsFixedLayout();
  TMeasure tw;
  if (Style) Style->GetWidthMeasure(tw);
  const bool declared = !tw.IsAuto();
  for (TTableRow* r : HeaderRows)
    if (r->GetStyle() && r->GetStyle()->Display != dsNone) MeasureRowCells(*r, fixed, declared);
  if (!(fixed && !HeaderRows.empty()))
    for (TTableRow* r : BodyRows) {
      if (fixed && cols.AllSpecified()) break;
      if (r->GetStyle() && r->GetStyle()->Display != dsNone) MeasureRowCells(*r, fixed, declared);
    }
  cols.PercentCount = cols.AutoCount = 0;
  cols.PercentSum = 0;
  for (TTableColumn& c : cols.Items) {
    c.MinWidth = TTableColumn::Entry(c.SpanMin, 1);
    c.PrefWidth = std::max(c.MinWidth, c.GetMaxContribution(1));
    if (!c.AutoWidth) {
      if (!c.Width.Percent) {
        if (float(RoundEven(double(c.Width.Value))) < c.MinWidth) c.Width = {c.MinWidth, false};
      } else {
        ++cols.PercentCount;
        cols.PercentSum += c.Width.Value;
      }
    } else {
      c.Width = {c.PrefWidth, false};
      ++cols.AutoCount;
    }
  }
  cols.Classify();
}

void TTableElement::FinishLayout(float MaxWidth, float MinWidth) {
  TBaseElementStyle* s = Style.get();
  if (!s) return;
  CollapsedBorders = s->GetBorderCollapse() == TBorderCollapse::bcCollapse;
  if (CollapsedBorders) {
    HSpacing = VSpacing = 0;
  } else {
    HSpacing = VSpacing = 2;
    if (TCSSValue* decl = s->Present.test(cssprop::BorderSpacing) ? s->FindValue(cssprop::BorderSpacing) : nullptr) {
      int found = 0;
      for (const TCSSToken& t : decl->Tokens) {
        if (!TMeasure::ReadsToken(t)) continue;
        TMeasure m;
        m.Init(s);
        m.SetFromNumber(t);
        const int32_t px = std::clamp(int32_t(RoundEven(double(std::clamp(m.ToPixels(), 0.0f, 10000.0f)))), 0, 10000);
        if (found == 0) HSpacing = VSpacing = px;
        else VSpacing = px;
        if (++found == 2) break;
      }
    }
  }
  MeasureColumns();
  TTableColumns& cols = *Columns;
  TFlow* f = Flow.get();
  const float minTotal = cols.GetMinTotal();
  float x;
  if (!IsInFixedLayer() && f) {
    f->MinContentWidth = minTotal;
    x = std::max(minTotal, GetMinContentWidth());
  } else {
    x = GetMinContentWidth();
  }
  const float spacing = float(ColCount + 1) * float(HSpacing);
  if (!f) return;
  TMeasure w, mw, xw;
  s->GetWidthMeasure(w);
  s->GetMinWidthMeasure(mw);
  s->GetMaxWidthMeasure(xw);
  const bool fixed = IsFixedLayout();
  if (fixed && HasFlag(nfWidthDefinite) && !w.IsAuto())
    f->MinContentWidth = w.ToPixels();
  else
    f->MinContentWidth = minTotal + spacing;
  if (s->Present.test(cssprop::MinWidth) && IsAbsolute(mw)) f->MinContentWidth = std::max(x, MinWidth);
  if (!(fixed && IsAbsolute(w))) f->MaxContentWidth = cols.GetPreferredTotal();
  f->MaxContentWidth += spacing;
  if (HasFlag(nfWidthFromContent) && !w.IsAuto()) {
    if (IsAbsolute(w)) {
      const float wpx = w.ToPixels();
      f->MinContentWidth = fixed ? wpx : std::max(x, wpx);
      f->MaxContentWidth = std::max({f->MaxContentWidth, x, wpx});
    }
    ContentWidth = x;
  }
  if (s->Present.test(cssprop::MaxWidth) && IsAbsolute(xw)) f->MaxContentWidth = std::min(f->MaxContentWidth, MaxWidth);
  // A single column is as wide as the table's minimum at least; a cell of a
  // column with a declared width has a definite width. Nothing to do when
  // there are several columns and all of them are automatic.
  const auto automatic = [](const TTableColumn& C) { return C.AutoWidth; };
  if (ColCount != 1 && std::all_of(cols.Items.begin(), cols.Items.end(), automatic)) return;
  const auto eachCell = [&](const std::vector<TTableRow*>& Rows) {
    for (TTableRow* r : Rows)
      for (int32_t i = 0, n = r->GetCount(); i < n; ++i) {
        TTableCell* cell = TTableCell::From(r->GetChildElement(i));
        if (!cell || cell->Column >= ColCount) continue;
        if (ColCount == 1) cell->ContentWidth = std::max(cell->ContentWidth, x);
        if (!cols.Items[size_t(cell->Column)].AutoWidth) cell->SetFlag(nfWidthDefinite, true);
      }
  };
  eachCell(HeaderRows);
  eachCell(BodyRows);
}

void TTableElement::LayoutElement() {
  TElement::LayoutElement();
  if (TFlow* f = Flow.get(); f && Columns) f->MinContentWidth = std::max(f->MinContentWidth, Columns->GetMinTotal());
}

void TTableElement::DistributeWidth() {
  if (!Columns) return;
  if (HasFlag(nfWidthDefinite) || HasFlag(nfResizingWidth)) {
    ComputeColumnWidths(ContentWidth);
    return;
  }
  // A fixed table, or an absolute one without a positioned ancestor, has
  // the viewport's width to fill.
  float avail = UsesInitialContainingBlock()                        ? GetRootWidthBase()
                : ContainingBlock && ContainingBlock != this ? ContainingBlock->ContentWidth
                                                             : ContentWidth;
  avail -= GetHorzPadding() + GetHorzMarginBorder();
  ComputeColumnWidths(avail);
}

void TTableElement::ComputeColumnWidths(float Avail) {
  if (!Columns) return;
  TTableColumns& cols = *Columns;
  cols.Offsets.clear();
  TBaseElementStyle* s = Style.get();
  const int32_t n = ColCount;
  const float spacing = float(n + 1) * float(HSpacing);
  const float availIn = Avail;
  const bool fixed = IsFixedLayout();
  TMeasure xw;
  if (s) s->GetMaxWidthMeasure(xw);
  const bool maxAbs = s && s->Present.test(cssprop::MaxWidth) && IsAbsolute(xw);
  const float maxPx = maxAbs ? xw.ToPixels() : 0;
  // A table of one row gives its definite height to the row.
  if (RowCount == 1 && HasFlag(nfHeightDefinite))
    if (TTableRow* row = GetRow(0)) row->SetFlag(nfHeightDefinite, true);
  for (TTableColumn& c : cols.Items) {
    if (c.AutoWidth) continue;
    c.SpecifiedPx = c.Width.Percent ? c.Width.Value * ColPercentBase / 100 : c.Width.Value;
    c.IsPercent = c.ColElement ? c.ColElement->GetAttribute(u"width").find(u'%') != WString::npos : c.Width.Percent;
  }
  cols.InitWidths(kMaskAuto);
  // A table of auto width that percentage-sized descendants size against,
  // inside a box whose width follows its content, counts as definite.
  if (HasFlag(nfContainingBlockMark) && ContainingBlock && ContainingBlock->HasFlag(nfWidthFromContent) && s) {
    TMeasure tw;
    s->GetWidthMeasure(tw);
    if (tw.IsAuto()) SetFlag(nfWidthDefinite, true);
  }
  // While the columns are distributed, ContentWidth is the width they
  // share (the spacing taken off), which is also what percentages refer to.
  const auto diff = [&] { return ContentWidth - cols.SumWidths(); };
  if (HasFlag(nfWidthDefinite) || fixed) {
    if (!fixed) {
      Avail = std::max(Avail, cols.GetMinTotal() + spacing);
    } else {
      float declared = 0;
      for (int32_t i = 0; i < n; ++i)
        if (!cols.Items[size_t(i)].AutoWidth && !cols.Items[size_t(i)].Width.Percent) declared += cols.Px(i);
      Avail = cols.AutoCount > 0 || cols.PercentCount > 0 ? std::max(Avail, declared) : declared;
    }
    if (HasFlag(nfWidthFromContent)) Avail = std::max(Avail, availIn);
    if (maxAbs) Avail = std::min(Avail, maxPx);
    ContentWidth = Avail - spacing;
    ColPercentBase = ContentWidth;
    float d = diff();
    if (cols.AutoCount > 0 && fixed) {
      // The columns the first row leaves open share what the others leave,
      // whatever their content; the table's box keeps its spacing.
      float sum = 0;
      for (int32_t i = 0; i < n; ++i)
        if (cols.Items[size_t(i)].AutoWidth) sum += cols.Px(i);
      const float share = std::max(0.0f, (sum + d) / float(cols.AutoCount));
      for (int32_t i = 0; i < n; ++i)
        if (cols.Items[size_t(i)].AutoWidth) cols.SetPx(i, share);
      d = 0;
    }
    if (d > 0.5f) {
      if (cols.AutoCount > 0) cols.GrowClass(kMaskAuto, true, d), d = diff();
      if (cols.PercentCount > 0 && d > 0.5f) cols.GrowClass(kMaskPercent, true, d), d = diff();
      if (d > 0.5f) cols.GrowClass(kMaskAll, true, d);
      d = diff();
      if (d > 0.5f)
        cols.GrowClass(cols.AutoCount > 0 ? kMaskAuto : cols.PercentCount > 0 ? kMaskPercent : kMaskAll, false, d);
    } else if (d < -0.5f) {
      if (cols.AutoCount > 0) cols.ShrinkClass(kMaskAuto, -d), d = diff();
      if (cols.PercentCount > 0 && d < -0.5f) cols.ShrinkClass(kMaskPercent, -d), d = diff();
      if (d < -0.5f) cols.ShrinkClass(kMaskEmpty, -d);
      d = diff();
      if (d < -0.5f) cols.ShrinkClass(kMaskAll, -d);
    }
    for (int32_t i = 0; i < n; ++i)
      if (cols.Items[size_t(i)].Width.Percent) cols.SetPx(i, cols.Px(i));
    ContentWidth = cols.SumWidths() + spacing;
    ColPercentBase = cols.SumWidths();
    return;
  }
  const float minT = cols.GetMinTotal();
  if (maxAbs) Avail = std::min(Avail, maxPx);
  const float r = cols.GetMaxPercentRatio();
  cols.NormalizePercents();
  ContentWidth = Avail - spacing;
  ColPercentBase = ContentWidth;
  const float room = Avail - spacing;
  const float percentWant = PercentTableWant(cols);
  const float want = std::max({minT, r * 100, percentWant});
  if (want >= room) {
    ContentWidth = std::max(minT, room);
    ColPercentBase = ContentWidth;
    if (cols.GetPreferredTotal() <= room)
      cols.InitWidths(kMaskAuto);
    else
      cols.ResetToMinimum(kMaskAuto);
    if (cols.SumWidths() > room) {
      cols.ShrinkClass(kMaskAuto, cols.SumWidths() - room);
      if (cols.SumWidths() > room) cols.ShrinkClass(kMaskAll, cols.SumWidths() - room);
    } else {
      cols.GrowClass(kMaskAuto, false, ContentWidth - cols.SumWidths());
    }
  } else {
    const float want2 = std::max({r * 100, cols.GetPreferredTotal(), percentWant});
    if (want2 <= room) {
      ContentWidth = want2;
      ColPercentBase = ContentWidth;
      cols.InitWidths(kMaskAuto);
      cols.GrowClass(kMaskAuto, false, want2 - cols.SumWidths());
    } else {
      ContentWidth = room;
      ColPercentBase = ContentWidth;
      cols.InitWidths(kMaskAuto);
      cols.ShrinkInOrder(want2 - room);
      if (cols.SumWidths() > ContentWidth) cols.ShrinkClass(kMaskAll, cols.SumWidths() - room);
    }
  }
  ContentWidth = cols.SumWidths() + spacing;
  ColPercentBase = cols.SumWidths();
}

}  // namespace ht
