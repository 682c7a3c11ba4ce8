#include "render/htmldraw_paged_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/htcanvas_contract.h"
#include "render/htmldraw.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_paint_util.h"

namespace ht {

namespace {

// A view walks fewer lines than this whole. A paged recording narrows
// every flow of more than one line: a short flow inside a box that runs
// over many pages (a cell of a cut row) is walked once for every page.
constexpr int32_t kMinLines = 16;

}  // namespace

void VisibleLineRange(TFlow& Flow, const THtCanvas& Canvas, THtLineBlock*& First, int32_t& LastLine,
                      THtPagedWalk* Walk) {
  const int32_t n = Flow.GetLineCount();
  if (n < (Walk ? 2 : kMinLines)) return;
  if (!Flow.Owner) return;
  const bool columns = Flow.Owner->GetUsedColumnCount() > 1;
  if (columns && !Walk) return;
  const THtCanvasState& m = Canvas.Matrix;
  if (m.M12 != 0 || m.M21 != 0 || !(m.M22 > 0)) return;
  const TRect& area = Canvas.Scene.UpdateRect;
  const float top = (float(area.Top) - m.DY) / m.M22 - Flow.Y;
  const float bottom = (float(area.Bottom) - m.DY) / m.M22 - Flow.Y;
  // Boxes and text may reach beyond their line (overflow, shadows): lines
  // are left out only when they end a whole window above the area or
  // start below it.
  const float reach = std::max(bottom - top, kLineReach);
  const std::vector<THtLineInfo>& lines = Flow.Lines;
  size_t firstShown, lastShown;
  if (!columns) {
    // Line tops rise with the index.
    firstShown = size_t(std::partition_point(lines.begin(), lines.end(), [&](const THtLineInfo& L) {
                          return L.Top + L.Height + L.ExtraBelow < top - reach;
                        }) -
                        lines.begin());
    lastShown = size_t(std::partition_point(lines.begin(), lines.end(),
                                            [&](const THtLineInfo& L) { return L.Top - L.ExtraAbove <= bottom + reach; }) -
                       lines.begin());
  } else {
    const THtPagedWalk::TLineReach& r = Walk->ColumnReach(Flow);
    firstShown = size_t(std::partition_point(r.BottomUpTo.begin(), r.BottomUpTo.end(),
                                             [&](float B) { return B < top - reach; }) -
                        r.BottomUpTo.begin());
    lastShown = size_t(std::partition_point(r.TopFrom.begin(), r.TopFrom.end(),
                                            [&](float T) { return T <= bottom + reach; }) -
                       r.TopFrom.begin());
  }
  if (firstShown >= lastShown) {
    // No line reaches the area (all end above it or start below it): the
    // walk visits none of them.
    LastLine = -1;
    return;
  }
  if (lines[firstShown].FirstBlock && firstShown > 0) First = lines[firstShown].FirstBlock;
  LastLine = int32_t(lastShown) - 1;
}

namespace {

// A length given in absolute units (not a share of anything), in pixels;
// infinite otherwise.
float AbsolutePixels(TMeasure M) {
  if (M.IsAuto()) return 0;
  if (M.Unit == TMeasureUnit::muPercent || M.Calc) return std::numeric_limits<float>::infinity();
  return std::fabs(M.ToPixels());
}

// How many rows above or below its line a box of a flow may paint: its
// relative offset, then its shadow (as far as the canvas draws it) or its
// outline (outside by its offset). The box paints elsewhere (infinite)
// when transformed, positioned otherwise, floating or holding boxes out of
// flow; not a number never counts as near.
float PaintReach(TElement& E, TBaseElementStyle& S) {
  using enum TElementPosition;
  constexpr float kFar = std::numeric_limits<float>::infinity();
  // (a float is declared: the look-up of its value is left to the few
  // styles that have one)
  if ((S.Position != epStatic && S.Position != epRelative) ||
      (S.Present.test(cssprop::Float) && S.GetFloat() != TFloat::fNone) || E.HasFlag(nfHasOutOfFlow) ||
      S.HasTransform())
    return kFar;
  float reach = 0;
  if (S.Position == epRelative) {
    TMeasure m;
    S.GetTopMeasure(m);
    reach = AbsolutePixels(m);
    S.GetBottomMeasure(m);
    reach = std::max(reach, AbsolutePixels(m));
  }
  float beyond = 0;
  if (S.Present.test(cssprop::BoxShadow)) {
    // (read once: what IsBoxShadowNone would read again)
    TShadow shadow;
    S.GetBoxShadow(shadow);
    if (!shadow.IsEmpty() && S.GetOpacity() != 0) {
      const TRectF o = paint::BoxShadowOutsets(shadow);
      beyond = std::max(o.Top, o.Bottom);
    }
  }
  if (S.Present.test(cssprop::Outline) || S.Present.test(cssprop::OutlineStyle)) {
    float offset = 0;
    if (!S.GetNumber(cssprop::OutlineOffset, offset, false, false)) offset = 0;
    beyond = std::max(beyond, std::fabs(offset) + 1);
  }
  return reach + beyond;
}

}  // namespace

void CollectFarBlocks(TFlow& Flow, std::vector<THtLineBlock*>& Far, bool MarkPainted) {
  for (THtLineBlock* b = Flow.FirstBlock; b; b = b->Next) {
    TElement* e = b->Element;
    if ((b->Flags & (lbSkipped | lbInlineEnd | lbText)) || !e || e->IsTextNode()) continue;
    if (MarkPainted) e->SetFlag(nfPainted, true);
    TBaseElementStyle* s = e->GetStyle();
    if (!s) continue;
    // A box that paints within the rows a narrowed walk takes in around
    // the lines it shows is painted with its line.
    if (!(PaintReach(*e, *s) < kLineReach)) Far.push_back(b);
  }
}

const std::vector<THtLineBlock*>& THtPagedWalk::FarBlocks(TFlow& Flow) {
  auto [it, added] = Far.try_emplace(&Flow);
  if (added) CollectFarBlocks(Flow, it->second);
  return it->second;
}

const THtPagedWalk::TLineReach& THtPagedWalk::ColumnReach(TFlow& Flow) {
  auto [it, added] = Reach.try_emplace(&Flow);
  if (!added) return it->second;
  const std::vector<THtLineInfo>& lines = Flow.Lines;
  TLineReach& r = it->second;
  r.BottomUpTo.resize(lines.size());
  r.TopFrom.resize(lines.size());
  // A value that is not a number counts as reaching everywhere, so such a
  // line is never left out.
  float low = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < lines.size(); ++i) {
    const float b = lines[i].Top + lines[i].Height + lines[i].ExtraBelow;
    low = std::isnan(b) ? std::numeric_limits<float>::infinity() : std::max(low, b);
    r.BottomUpTo[i] = low;
  }
  float high = std::numeric_limits<float>::infinity();
  for (size_t i = lines.size(); i-- > 0;) {
    const float t = lines[i].Top - lines[i].ExtraAbove;
    high = std::isnan(t) ? -std::numeric_limits<float>::infinity() : std::min(high, t);
    r.TopFrom[i] = high;
  }
  return r;
}

}  // namespace ht
