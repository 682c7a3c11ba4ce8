// The line block under a document point (htmldraw_pointsearch.h). The walk
// follows the paint pass: an element's position comes from its paint
// origin (positioned, fixed, running and dragged boxes), the point goes
// through the inverse of each element's own transform, and the blocks of a
// flow are tested against the content origin the paint pass gives them.
#include "render/htmldraw_pointsearch.h"

#include <algorithm>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_paint_types.h"

namespace ht {

namespace {

using enum TElementOverflow;

int32_t ZOf(TElement* E) {
  if (E && E->IsTextNode()) E = E->GetParentElement();
  TBaseElementStyle* s = E ? E->GetStyle() : nullptr;
  return s ? s->ZIndex : 0;
}

class TLineBlockSearch {
 public:
  TLineBlockSearch(WStringView Tag, WStringView ClassName) : tag_(Tag), class_(ClassName) {}

  THtLineBlock* Found = nullptr;

  void Search(TElement& E, float X, float Y, const TPaintContext& Position, bool Skip);

 private:
  // Whether the element of a block passes the tag and class filters; a
  // text block passes only when there are none.
  bool Passes(const THtLineBlock& B) const {
    TElement* e = B.Element;
    if (!e) return false;
    const bool text = (B.Flags & lbText) || e->IsTextNode();
    if (!tag_.empty()) {
      if (text) return false;
      if (tag_ == u"*" ? e->Tag.empty() : WStringView(e->Tag) != tag_) return false;
    }
    if (!class_.empty() && (text || !e->HasClass(class_))) return false;
    return true;
  }
  // The block itself when it passes, else the first passing block met
  // climbing the parents' first blocks; null when the climb reaches the
  // document or a parent without a block.
  THtLineBlock* Climb(THtLineBlock* B) const {
    while (B && B->Element) {
      if (Passes(*B)) return B;
      TElement* parent = B->Element->GetParentElement();
      if (!parent || !parent->GetParentElement()) return nullptr;
      B = parent->GetFirstBlock();
    }
    return nullptr;
  }
  // Found takes B unless what it holds lies at a higher level.
  void Take(THtLineBlock* B) {
    if (!Found || ZOf(Found->Element) <= ZOf(B->Element)) Found = B;
  }

  WStringView tag_, class_;
};

void TLineBlockSearch::Search(TElement& E, float X, float Y, const TPaintContext& Position, bool Skip) {
  TBaseElementStyle* s = E.GetStyle();
  if (!s || E.IsTextNode()) return;
  TPointF p{X, Y};
  E.InvertTransformPoint(p);
  TPaintContext pos = Position;
  E.GetPaintOrigin(pos);
  const TRectF& box = E.BoxRect;
  const float w = box.Right - box.Left, h = box.Bottom - box.Top;
  // Outside a clipping box nothing of the content is hit (it may still be
  // searched for what lies above it).
  const float lx = p.X - pos.OffsetX - box.Left, ly = p.Y - pos.OffsetY - box.Top;
  const bool unclipped = !((s->GetOverflowX() != eoVisible && (lx < 0 || lx > w)) ||
                           (s->GetOverflowY() != eoVisible && (ly < 0 || ly > h)));
  TFlow* flow = E.GetFlow();
  THtLineBlock* const before = Found;
  bool scan = flow != nullptr;
  if (scan && !E.HasFlag(nfHasOutOfFlow) && s->Display != TDisplayStyle::dsTableRowGroup)
    scan = ly >= flow->Bounds.Top && ly <= flow->Bounds.Bottom;
  if (scan) {
    TPaintContext content = pos;
    E.ContentToParent(content.OffsetX, content.OffsetY);
    for (THtLineBlock* b = flow->FirstBlock; b; b = b->Next) {
      TElement* e = b->Element;
      if (!e || (b->Flags & lbSkipped)) continue;
      if ((b->Flags & lbText) || e->IsCaretStop()) {
        if (!e->IsVisible()) continue;
        // Text is painted at the flow's content origin; a caret stop of
        // its own (a picture) where its paint origin puts it.
        TPaintContext q = content;
        if (!(b->Flags & lbText)) e->GetPaintOrigin(q);
        const float left = q.OffsetX + b->GetLeft(), top = q.OffsetY + b->GetTop();
        if (p.X < left || p.X >= left + b->GetWidth() || p.Y < top || p.Y >= top + b->GetHeight()) continue;
        if (Skip || !unclipped) continue;
        THtLineBlock* hit = Climb(b);
        if (!hit) return;
        // What is being dragged is never found; the walk goes on.
        if (hit->Element->HasFlag(nfDragging)) continue;
        Take(hit);
        return;
      }
      if (b->Flags & (lbText | lbInlineStart | lbInlineEnd)) continue;
      TBaseElementStyle* es = e->GetStyle();
      if (!es || es->Position == TElementPosition::epRunning || !e->IsVisible()) continue;
      Search(*e, p.X, p.Y, content, Skip || !unclipped);
    }
  }
  // The element's own box lies under what its content paints, and over
  // what was painted before it at its level or below.
  if (Found != before || (Found && ZOf(Found->Element) > s->ZIndex)) return;
  if (Skip || E.HasFlag(nfDragging)) return;
  const float bx = p.X - pos.OffsetX, by = p.Y - pos.OffsetY;
  if (bx < box.Left || bx >= box.Right || by < box.Top || by >= box.Bottom) return;
  THtLineBlock* first = E.GetFirstBlock();
  if (first && first->Element == &E && Passes(*first)) Found = first;
}

}  // namespace

THtLineBlock* FindLineBlockAt(TElement& Root, const TLayoutContext& Layout, WStringView Tag, WStringView ClassName,
                              float X, float Y) {
  TLineBlockSearch search(Tag, ClassName);
  TPaintContext position;
  position.Layout = &Layout;
  search.Search(Root, X, Y, position, false);
  return search.Found;
}

TNearestCaretBlock FindNearestCaretBlock(TElement& Root, float X, float Y) {
  TNearestCaretBlock out;
  THtLineBlock *first = nullptr, *last = nullptr;
  float top = 0, bottom = 0, bestLine = 0, bestX = 0;
  bool extent = false;
  for (TElement* e = &Root; e; e = e->NextElement()) {
    if (e->LineBlocks.empty() || !e->IsVisible()) continue;
    // A picture bounds the text even where it takes no caret.
    const bool replaced = !e->IsTextNode() && e->IsReplaced();
    for (const auto& owned : e->LineBlocks) {
      THtLineBlock* b = owned.get();
      if (b->Element != e || (b->Flags & lbSkipped)) continue;
      const bool stop = b->IsCaretStop();
      if (!stop && !replaced) continue;
      const TRectF r = b->GetRect();
      if (!extent) {
        extent = true;
        top = r.Top;
        bottom = r.Bottom;
      }
      top = std::min(top, r.Top);
      bottom = std::max(bottom, r.Bottom);
      if (!stop) continue;
      if (!first) first = b;
      last = b;
      const float dy = Y < r.Top ? r.Top - Y : Y >= r.Bottom ? Y - r.Bottom : 0;
      const float dx = X < r.Left ? r.Left - X : X >= r.Right ? X - r.Right : 0;
      if (!out.Block || dy < bestLine || (dy == bestLine && dx < bestX)) out.Block = b, bestLine = dy, bestX = dx;
    }
  }
  if (!first) return out;
  if (Y >= bottom) {
    out.Block = last;
    out.AfterAll = true;
    out.Side = 1;
  } else if (Y < top) {
    // Above the text: the first line, at the point's X.
    out.BeforeAll = true;
  } else if (bestLine > 0) {
    // In a gap: the near edge of the line, its last block above the
    // point, its first below it.
    THtLineBlock* b = out.Block;
    if (Y >= b->GetRect().Bottom) {
      out.Side = 1;
      for (THtLineBlock* n = b->NextCaretBlock(); n && n->OnSameLine(b); n = n->NextCaretBlock()) out.Block = n;
    } else {
      out.Side = -1;
      for (THtLineBlock* p = b->PreviousCaretBlock(); p && p->OnSameLine(b); p = p->PreviousCaretBlock()) out.Block = p;
    }
  }
  return out;
}

TPointF UntransformedPoint(TElement& E, TPointF P) {
  for (TElement* a = E.GetParentElement(); a; a = a->GetParentElement()) {
    if (!a->GetTransformMatrix()) continue;
    THtCanvasState inverse = a->GetTransformMatrix()->State;
    if (inverse.Invert()) P = inverse.TransformPoint(P);
    break;
  }
  return P;
}

}  // namespace ht
