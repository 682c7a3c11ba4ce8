// Column widths: the column measures (TTableColumns) and the steps of the
// width distribution over them (initial widths with spanning cells, span
// minimums, shrinking and growing by width class). Every pass is linear in
// cells plus columns x spans.
#include <algorithm>
#include <cmath>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "tables/httables.h"

namespace ht {

namespace {

using enum TDisplayStyle;

// The tolerance is 0.01 % of the smaller magnitude, but at least 0.0001. Against 100, a sum of
// 99.995 counts as equal (tolerance about 0.01); against 0 the floor of 0.0001 decides.
bool Near(float A, float B) {
  const float tol = std::max(std::min(std::fabs(A), std::fabs(B)) * 0.0001f, 0.0001f);
  return std::fabs(A - B) <= tol;
}

// Prefix sums that grow from an index on: a Fenwick tree over the
// increments, so that each growth and each read costs log n.
class TGrowingPrefix {
 public:
  explicit TGrowingPrefix(std::vector<float> Base) : P(std::move(Base)), Tree(P.size() + 1, 0) {}
  // k & (~k + 1) is the lowest set bit of k. Stripping it step by step visits the tree nodes that
  // together hold the increments made at indexes up to I; the base sums in P are never rewritten.
  float Get(size_t I) const {
    float add = 0;
    for (size_t k = I + 1; k > 0; k -= k & (~k + 1)) add += Tree[k];
    return P[I] + add;
  }
  // P[k] += By for every k >= I.
  void GrowFrom(size_t I, float By) {
    // Tree is 1-based, hence I + 1. With four sums, GrowFrom(2, 5) adds 5 to nodes 3 and 4, so
    // Get(3) sees it through node 4 while Get(1) reads node 2 and does not.
    for (size_t k = I + 1; k < Tree.size(); k += k & (~k + 1)) Tree[k] += By;
  }

 private:
  // Must stay declared before Tree: members are initialised in declaration order, and the
  // constructor takes Tree's size from P after the move.
  std::vector<float> P;
  std::vector<float> Tree;
};

}  // namespace

// ---- Columns --------------------------------------------------------------------------

void TTableColumn::Raise(std::vector<float>& V, int32_t Span, float Value) {
  if (Span < 1) return;
  // Spans skipped over are filled with 0, which the readers of these lists take as "no demand".
  if (V.size() < size_t(Span)) V.resize(size_t(Span), 0);
  V[size_t(Span - 1)] = std::max(V[size_t(Span - 1)], Value);
}

// A declared width replaces the max-content width but cannot go below min-content. With min 40 and
// max 200, a declared 30 gives 40; with nothing declared the answer is 200.
float TTableColumn::GetMaxContribution(int32_t Span) const {
  const float declared = Entry(SpanSpecified, Span);
  if (declared != 0) return std::max(Entry(SpanMin, Span), declared);
  return Entry(SpanMax, Span);
}

float TTableColumns::Px(int32_t I) const {
  const TColumnWidth& w = Items[size_t(I)].Width;
  // With a base of 400, 25 percent gives 100 px. A percentage gives 0 while there is no table to
  // take the base from.
  return w.Percent ? w.Value * (Table ? Table->ColPercentBase : 0) / 100 : w.Value;
}

float TTableColumns::GetWidth(int32_t I) const { return std::max(Items[size_t(I)].MinWidth, Px(I)); }

// The mask tests read WidthClass, so a mask matches nothing until this has run. SetPx clears the
// percent flag, so a percent column given a px width turns fixed at the next call; auto columns
// stay auto. The empty bit is added to the class bit and does not replace it.
void TTableColumns::Classify() {
  for (TTableColumn& c : Items) {
    c.WidthClass = c.AutoWidth ? wcAuto : c.Width.Percent ? wcPercent : wcFixed;
    if (c.MinWidth == 0 && c.PrefWidth == 0) c.WidthClass |= wcEmpty;
  }
}

bool TTableColumns::AllSpecified() const {
  for (const TTableColumn& c : Items)
    if (c.AutoWidth) return false;
  return true;
}

// Works on column boundaries: boundary i is the least width of columns 0 .. i - 1. Two columns of
// minimum 10 with spacing 2 and a cell over both that needs 30 put the last boundary at 0 + 30 - 2
// = 28 instead of 20. The spacing itself is not part of the result.
float TTableColumns::GetMinTotal() const {
  const size_t n = Items.size();
  std::vector<float> base(n + 1, 0);
  size_t longest = 0;
  for (size_t i = 0; i < n; ++i) {
    base[i + 1] = base[i] + Items[i].MinWidth;
    longest = std::max(longest, Items[i].SpanMin.size());
  }
  TGrowingPrefix p(std::move(base));
  // A spanning cell covers the spacing between its columns too.
  const float h = Table ? float(Table->HSpacing) : 0;
  for (size_t d = 1; d < longest; ++d)
    for (size_t i = 0; i < n; ++i) {
      const TTableColumn& c = Items[i];
      // Entry d stands for a span of d + 1 columns; one that would end past the last column has no
      // boundary to push.
      if (c.SpanMin.size() <= d || i + d + 1 > n) continue;
      const float v = p.Get(i) + c.SpanMin[d] - float(d) * h, end = p.Get(i + d + 1);
      // Pushing the end boundary moves the later ones by the same amount, so the columns behind
      // keep the room they already had.
      if (v > end) p.GrowFrom(i + d + 1, v - end);
    }
  return p.Get(n);
}

float TTableColumns::GetPreferredTotal() const {
  // Running totals at each column boundary: a cell spanning columns k .. i
  // needs the total at k plus its width, less the spacing it covers.
  const int32_t n = Count();
  const float h = Table ? float(Table->HSpacing) : 0;
  size_t longest = 0;
  for (const TTableColumn& c : Items) longest = std::max(longest, c.SpanMax.size());
  std::vector<float> total(size_t(n) + 1, 0);
  for (int32_t i = 0; i < n; ++i) {
    const TTableColumn& c = Items[size_t(i)];
    float s = total[size_t(i)];
    // A fixed column counts with its declared width. Auto and percent columns count with what
    // their content asks for, so the percentage itself plays no part here.
    if (!c.AutoWidth && !c.Width.Percent)
      s += std::max(TTableColumn::Entry(c.SpanSpecified, 1), c.Width.Value);
    else
      s += c.GetMaxContribution(1);
    for (int32_t k = std::max(0, i - int32_t(longest) + 1); k < i; ++k)
      if (const float want = Items[size_t(k)].GetMaxContribution(i - k + 1); want > 0)
        s = std::max(s, total[size_t(k)] + want - float(i - k) * h);
    total[size_t(i) + 1] = s;
  }
  return total[size_t(n)];
}

// The answer is px per percentage point: a column that prefers 150 px at 30 percent gives 5,
// meaning 100 percent would have to be 500 px. Columns of 0 percent are skipped, as they would
// divide by zero.
float TTableColumns::GetMaxPercentRatio() const {
  float r = 0;
  for (const TTableColumn& c : Items)
    if (!c.AutoWidth && c.Width.Percent && c.Width.Value > 0) r = std::max(r, c.PrefWidth / c.Width.Value);
  return r;
}

void TTableColumns::NormalizePercents() {
  if (PercentCount == 0 || Near(PercentSum, 0) || Near(PercentSum, 100)) return;
  // Percentages that leave room for other columns stay as declared. They are scaled when they
  // exceed 100 or when no other column could take the rest: 60 and 90 become 40 and 60, and 20 and
  // 20 in a two-column table become 50 and 50.
  if (PercentCount != Count() && PercentSum <= 100) return;
  const float f = 100 / PercentSum;
  // The values below are written without SetPx, so the frozen sums have to be dropped here.
  Offsets.clear();
  for (TTableColumn& c : Items)
    if (!c.AutoWidth && c.Width.Percent) c.Width.Value *= f;
  PercentSum = 100;
}

void TTableColumns::FreezeOffsets() {
  // One entry more than there are columns; the readers recognise frozen sums by that size.
  // MinWidth is a plain field whose change does not drop them, so freeze after the last change to
  // it.
  Offsets.assign(Items.size() + 1, 0);
  for (int32_t i = 0, n = Count(); i < n; ++i) Offsets[size_t(i) + 1] = Offsets[size_t(i)] + GetWidth(i);
}

float TTableColumns::SpanWidth(int32_t Col, int32_t Span) const {
  const int32_t n = Count();
  if (Col >= n) return 0;
  const float h = Table ? float(Table->HSpacing) : 0;
  // A span past the last column is cut off. With widths 50, 60, 70 and spacing 2, column 1 with
  // span 5 gives 60 + 70 + 2 = 132, by either branch.
  const int32_t last = std::min(Col + Span, n);
  if (Offsets.size() == Items.size() + 1)
    return Offsets[size_t(last)] - Offsets[size_t(Col)] + float(last - Col - 1) * h;
  float sum = 0;
  for (int32_t i = Col; i < last; ++i) sum += GetWidth(i) + h;
  return sum - h;
}

float TTableColumns::ColumnOffset(int32_t Col, int32_t Span) const {
  const int32_t n = Count();
  const float h = Table ? float(Table->HSpacing) : 0;
  const bool collapsed = Table && Table->CollapsedBorders;
  const bool frozen = Offsets.size() == Items.size() + 1;
  // The widths of columns From .. To - 1.
  const auto widths = [&](int32_t From, int32_t To) {
    From = std::clamp(From, 0, n), To = std::clamp(To, 0, n);
    if (From >= To) return 0.0f;
    if (frozen) return Offsets[size_t(To)] - Offsets[size_t(From)];
    float x = 0;
    for (int32_t i = From; i < To; ++i) x += GetWidth(i);
    return x;
  };
  TBaseElementStyle* s = Table ? Table->GetStyle() : nullptr;
  if (s && s->GetDirection() == TCSSDirection::cdRTL) {
    // Right to left, column 0 lies at the right, so the left edge of the cell depends on the
    // columns after its last one. For column 0 with span 2 of three columns that is two spacings
    // plus the width of column 2.
    const int32_t last = Col + Span - 1;
    return (collapsed ? Table->BorderRight / 2 - 0.5f : float(n - last) * h) + widths(last + 1, n);
  }
  // One spacing lies before the first column and one after each column passed: with widths 50 and
  // 60 and spacing 2, column 1 starts at 4 + 50 = 54.
  return (collapsed ? 0 : float(Col + 1) * h) + widths(0, Col);
}

float TTableColumns::SumWidths() const {
  float s = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i) s += GetWidth(i);
  return s;
}

// To is inclusive. The sum takes the assigned widths without raising them to MinWidth, unlike
// SumWidths, and leaves out the spacing.
float TTableColumns::SumRange(int32_t From, int32_t To) const {
  float s = 0;
  for (int32_t i = std::max(0, From); i <= To && i < Count(); ++i) s += Px(i);
  return s;
}

// ---- Distribution steps -----------------------------------------------------------------

void TTableColumns::InitWidths(uint8_t Mask) {
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i)
    if (InMask(i, Mask)) SetPx(i, std::max(Items[size_t(i)].MinWidth, Items[size_t(i)].GetMaxContribution(1)));
  // Spanning cells, shorter spans first: what a cell needs beyond its
  // columns (and the spacing between them) is shared over its columns in
  // proportion to what they want themselves, equally when none wants any.
  // Declared widths are filled first; auto columns take the rest, or any
  // column of the mask when the span has no auto column.
  size_t longest = 0;
  for (int32_t i = 0; i < n; ++i) longest = std::max(longest, Items[size_t(i)].SpanMax.size());
  if (longest < 2) return;
  const float h = Table ? float(Table->HSpacing) : 0;
  std::vector<int32_t> takers;
  // Entry j belongs to cells spanning j + 1 columns. Longer spans then see the widths that shorter
  // ones have already raised and ask for less.
  for (size_t j = 1; j < longest; ++j)
    for (int32_t i = 0; i + int32_t(j) < n; ++i) {
      const std::vector<float>& sm = Items[size_t(i)].SpanMax;
      if (sm.size() <= j || sm[j] == 0) continue;
      const int32_t last = i + int32_t(j);
      float have = float(j) * h;
      for (int32_t k = i; k <= last; ++k) have += Px(k);
      float need = sm[j] - have;
      for (int32_t k = i; k <= last && need > 0.0001f; ++k)
        if (InMask(k, Mask)) {
          // SpecifiedPx is the ceiling of this step; a column already at or above it gives a
          // negative room and is passed over.
          const float by = std::min(need, Items[size_t(k)].SpecifiedPx - GetWidth(k));
          if (by > 0) Grow(k, by), need -= by;
        }
      if (need <= 0.0001f) continue;
      takers.clear();
      for (int32_t k = i; k <= last; ++k)
        if (InMask(k, Mask) && IsAutoCol(k)) takers.push_back(k);
      if (takers.empty())
        for (int32_t k = i; k <= last; ++k)
          if (InMask(k, Mask)) takers.push_back(k);
      // Columns outside the mask count towards the width at hand but are not changed, so a span
      // without a column in the mask keeps its shortfall.
      if (takers.empty()) continue;
      float weight = 0;
      // Two auto columns wanting 30 and 90 with spacing 2 hold 122. A cell over both that wants
      // 182 needs 60 more, shared as 15 and 45.
      for (int32_t k : takers) weight += Items[size_t(k)].GetMaxContribution(1);
      for (int32_t k : takers)
        Grow(k, weight > 0 ? need * Items[size_t(k)].GetMaxContribution(1) / weight : need / float(takers.size()));
    }
}

void TTableColumns::SatisfySpanMinimum(int32_t Col, uint8_t Mask) {
  // Only starting columns whose spans can reach Col are looked at, and the
  // width of k .. Col is kept as k moves left: columns x spans in all.
  size_t longest = 0;
  for (int32_t k = std::max(0, Col - kMaxColSpan); k < Col; ++k)
    longest = std::max(longest, Items[size_t(k)].SpanMin.size());
  const float h = Table ? float(Table->HSpacing) : 0;
  float range = Px(Col);
  // Looks at the cells whose last column is Col, the nearest starting column first. Growing
  // happens inside k .. Col, so range stays right for the next, longer span.
  for (int32_t k = Col - 1; k >= 0 && size_t(Col - k) < longest; --k) {
    range += Px(k) + h;
    const float min = TTableColumn::Entry(Items[size_t(k)].SpanMin, Col - k + 1);
    if (min == 0) continue;
    float need = min - range;
    if (need <= 0) continue;
    const auto grow = [&](int32_t J, float By) {
      Grow(J, By);
      range += By;
      need -= By;
    };
    for (int32_t j = k; j <= Col && need > 0; ++j)
      if (InMask(j, Mask)) {
        const float by = std::min(need, Items[size_t(j)].SpecifiedPx - GetWidth(j));
        if (by > 0) grow(j, by);
      }
    if (need <= 0) continue;
    int32_t first = -1, firstAuto = -1;
    for (int32_t j = k; j <= Col; ++j) {
      if (!InMask(j, Mask)) continue;
      if (first < 0) first = j;
      if (firstAuto < 0 && IsAutoCol(j)) firstAuto = j;
    }
    // The rest goes to a single column and is not shared: widths 30 and 40 with spacing 2 under a
    // span minimum of 100 lack 28, and the first auto column takes all of it.
    if (firstAuto >= 0)
      grow(firstAuto, need);
    else if (first >= 0)
      grow(first, need);
  }
}

void TTableColumns::ResetToMinimum(uint8_t Mask) {
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (InMask(i, Mask)) SetPx(i, Items[size_t(i)].MinWidth);
  // Going left to right checks each span at its last column. Widths only rise here, so a span
  // satisfied earlier stays satisfied.
  for (int32_t i = 0, n = Count(); i < n; ++i) SatisfySpanMinimum(i, Mask);
}

void TTableColumns::SatisfyAllSpanMinimums() {
  for (int32_t i = 0, n = Count(); i < n; ++i) SatisfySpanMinimum(i, kMaskAll);
}

// Takes from the auto columns leftmost first, each down to its minimum. Widths 100 and 80 with
// minimums 60 and 50 give 40 and 15 for an Amount of 55. What cannot be taken is dropped without
// notice to the caller.
void TTableColumns::ShrinkInOrder(float Amount) {
  for (int32_t i = 0, n = Count(); i < n && Amount > 0; ++i) {
    if (!IsAutoCol(i)) continue;
    const float give = std::min(Amount, Px(i) - Items[size_t(i)].MinWidth);
    if (give > 0) SetPx(i, Px(i) - give), Amount -= give;
  }
}

void TTableColumns::ShrinkClass(uint8_t Mask, float Amount) {
  const int32_t n = Count();
  float t = 0;
  for (int32_t i = 0; i < n; ++i)
    if (InMask(i, Mask)) t += GetWidth(i);
  if (t == 0) return;
  float e = 0, c = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!InMask(i, Mask)) continue;
    const float w = GetWidth(i);
    // The part of the column's proportional share that its minimum keeps it from giving.
    const float over = std::max(0.0f, w * Amount / t - (w - Items[size_t(i)].MinWidth));
    if (over > 0) e += over, c += w;
  }
  // The missing part is scaled up because columns at their minimum get a share of it too and
  // cannot give it. For widths 100 and 300, minimums 90 and 100 and Amount 80, the shares are 20
  // and 60 and the first lacks 10. Raised by 10 * 400 / 300 to 93.3, the shares give 10 and 70,
  // again 80.
  if (t - c != 0) e = e * t / (t - c);
  Amount += e;
  for (int32_t i = 0; i < n; ++i) {
    if (!InMask(i, Mask)) continue;
    const float w = GetWidth(i);
    const float take = std::min(w * Amount / t, w - Items[size_t(i)].MinWidth);
    if (take > 0) SetPx(i, Px(i) - take);
  }
  // Columns kept above their own minimums can still be too narrow together for a cell spanning
  // them, so part of the shrinking may be taken back here.
  if (Table && !Table->IsFixedLayout()) SatisfyAllSpanMinimums();
  Classify();
}

void TTableColumns::SpreadOverAuto(int32_t From, int32_t To, float Amount) {
  int32_t autos = 0;
  for (int32_t i = From; i <= To; ++i) autos += IsAutoCol(i) ? 1 : 0;
  if (autos == 0) return;
  for (int32_t i = From; i <= To; ++i)
    if (IsAutoCol(i)) Grow(i, Amount / float(autos));
}

void TTableColumns::GrowClass(uint8_t Mask, bool NoSpreading, float Amount) {
  if (Amount <= 0) return;
  const int32_t n = Count();
  float need = 0, m = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!InMask(i, Mask)) continue;
    // need is what the columns lack to reach their wanted widths, m the sum of those widths; which
    // of the two limits applies decides between the partial and the full growth below.
    need += std::max(0.0f, Items[size_t(i)].GetMaxContribution(1) - GetWidth(i));
    m += Items[size_t(i)].GetMaxContribution(1);
  }
  if (Amount < need) {
    const float a0 = Amount;
    for (int32_t i = 0; i < n && m > 0; ++i) {
      if (!InMask(i, Mask)) continue;
      // Shares are taken from the starting amount a0, so they do not shrink as Amount runs down;
      // the min keeps the total within what was given.
      const float by = std::min(Amount, Items[size_t(i)].PrefWidth / m * a0);
      Grow(i, by);
      Amount -= by;
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i)
    if (InMask(i, Mask) && GetWidth(i) < Items[size_t(i)].GetMaxContribution(1))
      SetPx(i, Items[size_t(i)].GetMaxContribution(1));
  Amount -= need;
  if (Amount <= 0) {
    Classify();
    return;
  }
  // Spanning cells that still want more (the width of the span grows
  // column by column).
  const float h = Table ? float(Table->HSpacing) : 0;
  for (int32_t i = 0; i < n && Amount > 0; ++i) {
    const TTableColumn& c = Items[size_t(i)];
    // An empty list gives 0 and skips the inner loop; the second bound keeps the span inside the
    // table.
    const size_t last = std::min(c.SpanMax.size() ? c.SpanMax.size() - 1 : 0, size_t(n - 1 - i));
    float have = GetWidth(i);
    for (size_t s = 1; s <= last && Amount > 0; ++s) {
      have += GetWidth(i + int32_t(s)) + h;
      const float declared = TTableColumn::Entry(c.SpanSpecified, int32_t(s) + 1);
      const float want = declared != 0 ? declared : c.SpanMax[s];
      if (want <= have) continue;
      const float g = std::min(Amount, want - have);
      int32_t autos = 0;
      for (int32_t k = i; k <= i + int32_t(s); ++k) autos += IsAutoCol(k) ? 1 : 0;
      // SpreadOverAuto would grow nothing without an auto column, so the span is passed over
      // before any of Amount is counted as spent.
      if (autos == 0) continue;
      SpreadOverAuto(i, i + int32_t(s), g);
      have += g;
      Amount -= g;
    }
  }
  if (NoSpreading || Amount <= 0) return;
  int32_t count = 0;
  float w = 0;
  for (int32_t i = 0; i < n; ++i)
    if (InMask(i, Mask)) ++count, w += GetWidth(i);
  if (count == 0) return;
  // Columns without any width cannot be scaled in proportion, so they share equally.
  if (w == 0) {
    for (int32_t i = 0; i < n; ++i)
      if (InMask(i, Mask)) Grow(i, Amount / float(count));
  } else {
    float grown = 0;
    int32_t first = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (!InMask(i, Mask)) continue;
      if (first < 0) first = i;
      const float before = Px(i);
      // Each column keeps its proportion: widths 100 and 300 with 40 left are scaled by 440 / 400
      // to 110 and 330.
      SetPx(i, GetWidth(i) * (Amount + w) / w);
      grown += Px(i) - before;
    }
    // Whatever the scaling left over, such as a rounding remainder, goes to the first column of
    // the mask.
    if (first >= 0 && Amount - grown > 0) Grow(first, Amount - grown);
  }
  Classify();
}

}  // namespace ht
