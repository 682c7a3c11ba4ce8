// The recursive element painter: every element paints its box in the walk
// of its own z level, clips to its overflow box and hands the blocks of its
// flow to their elements, which paint themselves the same way.
//
// A layer with several z levels walks its flow once per level. So that this
// stays proportional to what is painted (and not to elements x levels), the
// layer sorts its blocks into one list per level first, and a block whose
// subtree holds nothing at a level is not entered at that level.
#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_paged_paint.h"
#include "render/htmldraw_paint_util.h"
#include "render/htmldraw_textcontent.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;
using enum TElementOverflow;

bool Clips(TElementOverflow Value) { return Value != eoVisible; }

// The far blocks of Flow for a narrowed repaint of the view, into Far:
// found again in the document's record while nothing they depend on
// changed, else by a walk over the chain (which also marks its elements
// painted). Pass 0 (a paint outside the view's passes) always walks.
void ViewFarBlocks(THtDocumentBase* Doc, TFlow& Flow, uint32_t Pass, std::vector<THtLineBlock*>& Far) {
  if (!Doc || Pass == 0) {
    CollectFarBlocks(Flow, Far, true);
    return;
  }
  const uint64_t changes = LineChainChanges();
  for (const THtDocumentBase::TFarBlocks& kept : Doc->FarBlocks)
    if (kept.Flow == &Flow && kept.PaintPass == Pass && kept.TextGeneration == Doc->TextGeneration &&
        kept.ChainChanges == changes) {
      Far = kept.Blocks;
      return;
    }
  CollectFarBlocks(Flow, Far, true);
  THtDocumentBase::TFarBlocks& kept = Doc->FarBlocks[Doc->NextFarBlocks++ % std::size(Doc->FarBlocks)];
  kept.Flow = &Flow;
  kept.PaintPass = Pass;
  kept.TextGeneration = Doc->TextGeneration;
  kept.ChainChanges = changes;
  kept.Blocks = Far;
}

bool Declares(TBaseElementStyle& S, uint8_t Id) { return S.Present.test(Id); }

// The flags are set from the style when it is computed; a style whose
// summary says it has a background or a border counts as well.
bool HasBackground(TElement& E, TBaseElementStyle& S) { return E.HasFlag(nfHasBackground) || (S.SummaryFlags & 8); }
bool HasBorders(TElement& E, TBaseElementStyle& S) { return E.HasFlag(nfHasBorders) || (S.SummaryFlags & 1); }

bool HasOutline(TBaseElementStyle& S) { return Declares(S, cssprop::Outline) || Declares(S, cssprop::OutlineStyle); }

// The level a text block of the flow of Owner paints at.
int32_t TextLevel(TElement* Owner, const THtLineBlock& B) {
  TElement* e = B.Element;
  if (e->ContainingBlock == Owner && Owner->HasFlag(nfOwnLayer)) return 0;
  TBaseElementStyle* s = e->GetStyle();
  return s ? s->ZIndex : 0;
}

// Whether an ancestor (the element included) declares a text shadow.
bool HasTextShadowUp(TElement* E) { return paint::TextShadowSource(E) != nullptr; }

// Editable documents mark the cells of the table under the mouse.
bool ShowsCellGuide(TElement& Cell) {
  if (!Cell.Document || !Cell.Document->Mouse.Editable) return false;
  for (TElement* e = Cell.GetParentElement(); e; e = e->GetParentElement())
    if (TBaseElementStyle* s = e->GetStyle(); s && (s->Display == dsTable || s->Display == dsInlineTable))
      return s->PseudoClassState.Contains(TCSSPseudoClass::pcHover);
  return false;
}

}  // namespace

TBaseElementStyle* paint::TextShadowSource(TElement* E) {
  // Above the first element without a text shadow up its tree none has one;
  // a transparent element passes the question to its parent.
  const uint32_t epoch = TStyleLookupScope::Epoch();
  TBaseElementStyle* found = nullptr;
  TElement* stop = E;
  for (; stop; stop = stop->GetParentElement()) {
    TBaseElementStyle* s = stop->GetStyle();
    if (!s) continue;
    if (epoch && s->ShadowSourceMemoEpoch == epoch) {
      found = s->ShadowSourceMemo;
      break;
    }
    if (!s->NearestTextShadow()) break;
    if (s->GetOpacity() != 0) {
      found = s;
      break;
    }
  }
  // Every style on the way gives the same answer: its element's walk
  // goes on the same way from there.
  if (epoch)
    for (TElement* e = E; e; e = e->GetParentElement()) {
      if (TBaseElementStyle* s = e->GetStyle()) {
        s->ShadowSourceMemo = found;
        s->ShadowSourceMemoEpoch = epoch;
      }
      if (e == stop) break;
    }
  return found;
}

void TElement::UpdateEffectiveOpacity(float RootOpacity) {
  TBaseElementStyle* s = GetStyle();
  if (!s || IsTextNode()) return;
  TElement* parent = GetParentElement();
  if (parent && parent->GetStyle())
    s->EffectiveOpacity = s->GetOpacity() * parent->GetStyle()->EffectiveOpacity;
  else
    s->EffectiveOpacity = RootOpacity;
}

void TElement::GetSubtreeZRange(int32_t& Lo, int32_t& Hi, uint32_t Pass) {
  if (ZRangePass != Pass || Pass == 0) {
    TBaseElementStyle* s = GetStyle();
    int32_t low = s ? s->ZIndex : 0, high = low;
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
      TElement* c = GetChildElement(i);
      if (!c) continue;
      int32_t lo, hi;
      if (c->HasFlag(nfOwnLayer) || c->IsTextNode()) {
        TBaseElementStyle* cs = c->GetStyle();
        lo = hi = cs ? cs->ZIndex : 0;
        // Text directly in an own layer paints at the layer's level 0.
        if (c->IsTextNode() && HasFlag(nfOwnLayer)) lo = std::min(lo, 0), hi = std::max(hi, 0);
      } else {
        c->GetSubtreeZRange(lo, hi, Pass);
      }
      low = std::min(low, lo);
      high = std::max(high, hi);
    }
    // Most subtrees paint at level 0 alone: they keep no record for it.
    if (rare_ || low != 0 || high != 0) {
      Rare().ZRangeLo = low;
      rare_->ZRangeHi = high;
    }
    ZRangePass = Pass;
    Lo = low;
    Hi = high;
    return;
  }
  Lo = ZRangeLo();
  Hi = ZRangeHi();
}

void TElement::GetPaintOrigin(TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  if (!s || !Document) return;
  const TLayoutContext& L = *P.Layout;
  switch (s->Position) {
    case epAbsolute: {
      if (auto* cb = dynamic_cast<TElement*>(ContainingBlock);
          cb && cb != this && cb->GetStyle() && cb->GetStyle()->Display == dsInline)
        cb->GetPaintOrigin(P);
      TMeasure top, bottom, left, right;
      s->GetTopMeasure(top), s->GetBottomMeasure(bottom), s->GetLeftMeasure(left), s->GetRightMeasure(right);
      if (!top.IsAuto() || !bottom.IsAuto()) P.OffsetY = P.OriginY;
      if (!left.IsAuto() || !right.IsAuto()) P.OffsetX = P.OriginX;
      break;
    }
    case epFixed:
      // The document is painted moved by the view's scroll (stored
      // negated); a fixed box takes that move back.
      P.OffsetX = -L.ScrollX;
      P.OffsetY = L.Paged ? -L.PageTopReserve : -L.ScrollY;
      break;
    case epRunning: {
      const WString name = s->GetRunningName();
      if (name == u"heading") {
        P.OffsetX = -L.PageContentLeft;
        P.OffsetY = -L.PageTopReserve;
      } else if (name == u"footer") {
        P.OffsetX = -L.PageContentLeft;
        P.OffsetY = L.PageContentHeight - L.PageBottomReserve - L.PageTopReserve + L.PageFootnoteHeight;
      } else if (L.Paged) {
        P.OffsetY = L.PageContentHeight - L.PageBottomReserve - L.PageTopReserve;
      }
      P.OffsetX -= L.ScrollX;
      P.OffsetY -= L.ScrollY;
      break;
    }
    default: break;
  }
  if (HasFlag(nfDragging)) {
    P.OffsetX += L.DragOffsetX;
    P.OffsetY += L.DragOffsetY;
  }
  if (!IsTextNode() && (s->Position != epStatic || !GetParentElement() || s->HasTransform() ||
                        s->FindValue(cssprop::Float) != nullptr)) {
    P.OriginX = BoxRect.Left + P.OffsetX + MarginLeft + BorderLeft;
    P.OriginY = BoxRect.Top + P.OffsetY + MarginTop + BorderTop;
  }
}

void TElement::PaintElement(TFlow* F, const TPaintContext& P) {
  if (!Document) return;
  if (P.OnPaintElement && *P.OnPaintElement) (*P.OnPaintElement)(this);
  TBaseElementStyle* s = GetStyle();
  if (!s) return;
  TPaintContext L = P;
  GetPaintOrigin(L);
  SetFlag(nfPainted, true);
  if (s->Visibility == TCSSVisibility::cvHidden || (s->Position == epRunning && !P.Layout->Paged)) {
    if (Flow) Flow->StartBlock = Flow->ResumeBlock;
    Hide();
    return;
  }
  if (s->GetOverflowX() == eoHidden && s->GetOverflowY() == eoHidden &&
      !IntersectsPaintRect(P))
    return;
  bool transformed = false;
  if (s->Display != dsInline || IsReplaced() || s->HasTransform()) {
    if (!BeginTransform(P.Canvas, L.OffsetX, L.OffsetY)) return;
    transformed = true;
  }
  UpdateEffectiveOpacity(P.Opacity);
  switch (s->Display) {
    case dsInline:
      if (s->ZIndex == P.Layer) PaintInline(F, L);
      break;
    case dsTable:
    case dsInlineTable: PaintTable(F, L); break;
    default: PaintBlock(F, L); break;
  }
  if (transformed) EndTransform(P.Canvas);
}

void TElement::PaintTable(TFlow* F, const TPaintContext& P) { PaintBlock(F, P); }

void TElement::PaintInline(TFlow* F, const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  if (!s) return;
  if (HasBackground(*this, *s)) PaintBackground(P);
  if (HasBorders(*this, *s)) PaintBorders(P);
  if (HasOutline(*s)) PaintOutline(P);
  if (IsReplaced()) PaintContent(F, P);
}

void TElement::PaintBlock(TFlow* F, const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  THtCanvas* canvas = P.Canvas;
  if (!s || !canvas) return;
  const bool ownLevel = s->ZIndex == P.Layer;
  if (HasFlag(nfOwnLayer) && !ownLevel) return;
  const float opacity = s->EffectiveOpacity;
  if (paint::IsTransparentOpacity(opacity)) return;
  const bool boxVisible =
      ownLevel && (HasFlag(nfEditFrame) || s->Display == dsTableRow || IntersectsPaintRect(P));
  const bool clipX = Clips(s->GetOverflowX()), clipY = Clips(s->GetOverflowY());
  TRectF border;
  GetBorderBoxRect(border);
  // A clipped box of height 0 shows nothing of its content on screen; on
  // pages (paged media, or a page slice of paged output) it paints as usual.
  const bool emptyClip =
      !P.Layout->Paged && !P.PagedWalk && (clipX || clipY) && border.Bottom - border.Top == 0;
  if (ownLevel && !emptyClip && boxVisible) {
    if (s->GetFilter()) PaintBackdropBlur(P);
    const bool cell = s->Display == dsTableRow || s->Display == dsTableCell;
    TShadow shadow;
    bool hasShadow = Declares(*s, cssprop::BoxShadow) && !cell;
    if (hasShadow) {
      s->GetBoxShadow(shadow);
      hasShadow = !shadow.IsEmpty();
    }
    const bool background = HasBackground(*this, *s) && !cell;
    // Outer shadows lie under the background, inset shadows over it.
    if (hasShadow && shadow.Inset) {
      if (background) PaintBackground(P);
      PaintBoxShadow(P, shadow);
    } else {
      if (hasShadow) PaintBoxShadow(P, shadow);
      if (background) PaintBackground(P);
    }
    PaintBorders(P);
    if (HasOutline(*s)) PaintOutline(P);
    if (s->Display == dsTableCell && !HasBorders(*this, *s) && ShowsCellGuide(*this)) PaintCellGuide(P);
  }
  bool saved = false;
  if (clipX || clipY) {
    TRectF clip;
    GetPaddingBoxRect(clip);
    clip = {clip.Left + P.OffsetX, clip.Top + P.OffsetY, clip.Right + P.OffsetX, clip.Bottom + P.OffsetY};
    constexpr float kWide = 1000000;
    if (!clipX) clip.Left = -kWide, clip.Right = kWide;
    if (!clipY) clip.Top = -kWide, clip.Bottom = kWide;
    if (!canvas->IsRectVisible(clip)) return;
    // Positioned descendants painted at higher levels are not clipped by a
    // static box.
    if (!emptyClip && !(s->Position == epStatic && P.Layer > s->ZIndex)) {
      canvas->SaveState();
      saved = true;
      if (s->GetOverflowX() == eoHidden && s->GetOverflowY() == eoHidden && !s->IsBorderRadiusEqual(0, 0)) {
        if (std::unique_ptr<THtPath> path = CreateClipPath(canvas, clip)) canvas->ClipPath(*path);
      } else {
        canvas->IntersectClipRect(clip);
      }
    }
  }
  if (!emptyClip) {
    try {
      PaintContent(F, P);
    } catch (...) {
      if (saved) canvas->RestoreState();
      throw;
    }
  }
  if (saved) canvas->RestoreState();
  if (ownLevel && HasFlag(nfEditFrame)) PaintResizeFrame(P);
}

void TElement::PaintLineBlock(TFlow* F, THtLineBlock* B, const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  if (!s) return;
  // An inline element is painted whole, all its lines, at its first block.
  if (s->Display != dsInline || B == GetFirstBlock()) PaintElement(F, P);
}

void TElement::PaintContent(TFlow* F, const TPaintContext& P) {
  (void)F;
  TFlow* flow = Flow.get();
  TBaseElementStyle* s = GetStyle();
  if (!s || !Document || !P.Canvas) return;
  // An empty list item shows its marker too.
  if (s->Display == dsListItem && s->ZIndex == P.Layer) PaintListMarker(P);
  if (!flow || !flow->FirstBlock) return;
  if (!HasFlag(nfHasOutOfFlow) && s->Display != dsTableRow && s->Display != dsTableRowGroup) {
    // Only by rows: what overflows a box sideways (a long word, a wide
    // table) lies outside its parent's bounds, and a view scrolled sideways
    // shows it.
    const float dy = P.OffsetY + BoxRect.Top;
    const TRectF& b = flow->Bounds;
    if (!P.Canvas->IsRectVisible({-paint::kUnbounded, b.Top + dy, paint::kUnbounded, b.Bottom + dy})) return;
  }
  if (!HasFlag(nfSpellChecked)) CheckSpelling(*this);
  TRectF content;
  GetContentRect(content);
  flow->X = content.Left + P.OffsetX;
  flow->Y = content.Top + P.OffsetY + VertContentOffset;
  // The flag also marks the ancestors of a scroll box; only an element's
  // own box scroll moves its content here (the document's view scroll
  // is the canvas's translation, not a box scroll).
  if (HasFlag(nfHasScrollBox)) {
    flow->X -= float(int32_t(TElement::GetScrollLeft()));
    flow->Y -= float(int32_t(TElement::GetScrollTop()));
  }
  const THtCanvasClass* cls = P.CanvasClass;
  const uint16_t caps = cls ? cls->Capabilities() : 0;
  TTextWalk walk;
  walk.Flow = flow;
  walk.Merge = caps & HtCanvasCaps::kTextObjects;
  const bool mergeable = (walk.Merge || (caps & HtCanvasCaps::kLineText)) && !HasTextShadowUp(this);
  walk.Pos = P;
  ContentToParent(walk.Pos.OffsetX, walk.Pos.OffsetY);
  if (s->GetTextAlignment() == THAlign::thJustify ||
      (flow->FirstBlock->Element && flow->FirstBlock->Element->GetStyle() &&
       Declares(*flow->FirstBlock->Element->GetStyle(), cssprop::WordSpacing)))
    walk.TextFlags = 0x8003 | lbSpaceAfter | lbStretched;

  // An element that paints nothing (visibility hidden, or running outside
  // paged output) is still told so once per walk of this flow, so that what
  // it hosts (platform controls) hides with it. The topmost such element
  // tells its whole subtree.
  const auto hideUnpainted = [](THtLineBlock* B) {
    TElement* e = B->Element;
    if ((B->Flags & (lbSkipped | lbInlineEnd | lbText)) || !e || e->HasFlag(nfVisible)) return;
    if (TElement* parent = e->GetParentElement(); !parent || parent->HasFlag(nfVisible)) e->Hide();
  };
  bool hideInWalk = true;
  // Paints block B at level Z; answers the block the walk goes on after.
  auto paintBlock = [&](THtLineBlock* B, int32_t Z) -> THtLineBlock* {
    if (B->Flags & (lbSkipped | lbInlineEnd)) return B;
    TElement* e = B->Element;
    if (!e) return B;
    if (B->Flags & lbText) {
      // Text takes its element's visibility: a hidden inline (a link shown
      // only on hover) keeps its place on the line but paints nothing.
      if (TBaseElementStyle* ts = e->GetStyle(); ts && ts->Visibility == TCSSVisibility::cvHidden) return B;
      if (TextLevel(this, *B) != Z) return B;
      if (mergeable) {
        // The trailing space of a line is not painted.
        if ((B->Flags & lbWhiteSpace) && (!B->Next || B->Next->LineIndex != B->LineIndex)) return B;
        walk.Block = B;
        return PaintMergedText(walk);
      }
      e->PaintLineBlock(flow, B, walk.Pos);
      return B;
    }
    if (!e->HasFlag(nfVisible)) {
      if (hideInWalk) hideUnpainted(B);
      return B;
    }
    int32_t lo, hi;
    if (e->HasFlag(nfOwnLayer) && e->GetStyle())
      lo = hi = e->GetStyle()->ZIndex;
    else
      e->GetSubtreeZRange(lo, hi, P.Pass);
    if (Z >= lo && Z <= hi) e->PaintLineBlock(flow, B, walk.Pos);
    return B;
  };

  // The blocks to walk: the whole chain, or the lines the page slice or
  // the view's window shows, with the blocks that may paint away from their
  // line before and after them (in chain order). Visit answers the block
  // the walk goes on after.
  THtLineBlock* first = flow->FirstBlock;
  int32_t lastLine = std::numeric_limits<int32_t>::max();
  const std::vector<THtLineBlock*>* far = nullptr;
  // A view's repaint narrows the walk the same way (its far blocks found
  // for this walk alone); vertical lines stand side by side and are walked
  // whole.
  std::vector<THtLineBlock*> viewFar;
  if (P.PagedWalk || (!P.Layout->Paged && !HasFlag(nfVerticalWriting))) {
    VisibleLineRange(*flow, *P.Canvas, first, lastLine, P.PagedWalk);
    const bool narrowed = first != flow->FirstBlock || lastLine < flow->GetLineCount() - 1;
    if (narrowed && P.PagedWalk) {
      far = &P.PagedWalk->FarBlocks(*flow);
    } else if (narrowed) {
      ViewFarBlocks(Document, *flow, P.Pass, viewFar);
      far = &viewFar;
    }
  }
  const auto walkBlocks = [&](auto&& Visit) {
    size_t k = 0;
    if (far)
      for (; k < far->size() && (*far)[k]->LineIndex < first->LineIndex; ++k) Visit((*far)[k]);
    for (THtLineBlock* b = first; b; b = b->Next) {
      if (b->LineIndex > lastLine && !(b->Flags & lbSkipped)) break;
      b = Visit(b);
    }
    if (far)
      for (; k < far->size(); ++k)
        if ((*far)[k]->LineIndex > lastLine) Visit((*far)[k]);
  };

  if (!HasFlag(nfOwnLayer) || ZLevels().size() < 2) {
    const int32_t z = HasFlag(nfOwnLayer) && !ZLevels().empty() ? ZLevels().front() : P.Layer;
    walk.Pos.Layer = z;
    walkBlocks([&](THtLineBlock* B) { return paintBlock(B, z); });
    return;
  }
  // Several levels: the blocks are sorted into one list per level in one
  // walk (a block goes into every level its subtree paints at), then each
  // list is painted in ascending order of level.
  std::vector<std::vector<THtLineBlock*>> buckets(ZLevels().size());
  auto levelIndex = [&](int32_t Z) {
    return size_t(std::lower_bound(ZLevels().begin(), ZLevels().end(), Z) - ZLevels().begin());
  };
  hideInWalk = false;
  walkBlocks([&](THtLineBlock* b) {
    hideUnpainted(b);
    if ((b->Flags & (lbSkipped | lbInlineEnd)) || !b->Element) return b;
    int32_t lo, hi;
    if (b->Flags & lbText)
      lo = hi = TextLevel(this, *b);
    else if (b->Element->HasFlag(nfOwnLayer) && b->Element->GetStyle())
      lo = hi = b->Element->GetStyle()->ZIndex;
    else
      b->Element->GetSubtreeZRange(lo, hi, P.Pass);
    for (size_t i = levelIndex(lo); i < ZLevels().size() && ZLevels()[i] <= hi; ++i) buckets[i].push_back(b);
    return b;
  });
  for (size_t i = 0; i < ZLevels().size(); ++i) {
    const int32_t z = ZLevels()[i];
    walk.Pos.Layer = z;
    const std::vector<THtLineBlock*>& list = buckets[i];
    for (size_t k = 0; k < list.size(); ++k) {
      THtLineBlock* last = paintBlock(list[k], z);
      // A merged run covered the blocks up to its last: step over them.
      if (last != list[k])
        for (THtLineBlock* c = list[k]->Next; c && k + 1 < list.size(); c = c->Next) {
          if (list[k + 1] == c) ++k;
          if (c == last) break;
        }
    }
  }
}

}  // namespace ht
