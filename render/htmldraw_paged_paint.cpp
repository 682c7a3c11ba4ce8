#include "render/htmldraw_paged_paint.h"

#include <algorithm>

#include "canvas/htcanvas_contract.h"
#include "render/htmldraw.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw_flow.h"

namespace ht {

namespace {

// Fewer lines than this are walked whole.
constexpr int32_t kMinLines = 16;

}  // namespace

void VisibleLineRange(TFlow& Flow, const THtCanvas& Canvas, THtLineBlock*& First, int32_t& LastLine) {
  const int32_t n = Flow.GetLineCount();
  if (n < kMinLines) return;
  if (!Flow.Owner || Flow.Owner->GetUsedColumnCount() > 1) return;
  const THtCanvasState& m = Canvas.Matrix;
  if (m.M12 != 0 || m.M21 != 0 || !(m.M22 > 0)) return;
  const TRect& area = Canvas.Scene.UpdateRect;
  const float top = (float(area.Top) - m.DY) / m.M22 - Flow.Y;
  const float bottom = (float(area.Bottom) - m.DY) / m.M22 - Flow.Y;
  // Boxes and text may reach beyond their line (overflow, shadows): lines
  // are left out only when they end a whole window above the area or
  // start below it.
  const float reach = std::max(bottom - top, 64.0f);
  const std::vector<THtLineInfo>& lines = Flow.Lines;
  // Line tops rise with the index (columns were left out above).
  const auto firstShown = std::partition_point(lines.begin(), lines.end(), [&](const THtLineInfo& L) {
    return L.Top + L.Height + L.ExtraBelow < top - reach;
  });
  const auto lastShown = std::partition_point(lines.begin(), lines.end(),
                                              [&](const THtLineInfo& L) { return L.Top - L.ExtraAbove <= bottom + reach; });
  if (firstShown != lines.end() && firstShown->FirstBlock && firstShown != lines.begin()) First = firstShown->FirstBlock;
  LastLine = int32_t(lastShown - lines.begin()) - 1;
}

void CollectFarBlocks(TFlow& Flow, std::vector<THtLineBlock*>& Far, bool MarkPainted) {
  using enum TElementPosition;
  for (THtLineBlock* b = Flow.FirstBlock; b; b = b->Next) {
    TElement* e = b->Element;
    if ((b->Flags & (lbSkipped | lbInlineEnd | lbText)) || !e || e->IsTextNode()) continue;
    if (MarkPainted) e->SetFlag(nfPainted, true);
    TBaseElementStyle* s = e->GetStyle();
    if (!s) continue;
    // (a float is declared: the look-up of its value is left to the few
    // styles that have one)
    if (s->Position != epStatic || (s->Present.test(cssprop::Float) && s->GetFloat() != TFloat::fNone) ||
        e->HasFlag(nfHasOutOfFlow) ||
        s->HasTransform() || !s->IsBoxShadowNone() || s->Present.test(cssprop::Outline) ||
        s->Present.test(cssprop::OutlineStyle))
      Far.push_back(b);
  }
}

const std::vector<THtLineBlock*>& THtPagedWalk::FarBlocks(TFlow& Flow) {
  auto [it, added] = Far.try_emplace(&Flow);
  if (added) CollectFarBlocks(Flow, it->second);
  return it->second;
}

}  // namespace ht
