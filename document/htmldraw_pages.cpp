#include "document/htmldraw_pages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_paged_paint.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementPosition;

// Deeper trees than this are cut into pages by what lies above.
constexpr int32_t kMaxDepth = 512;
// Below this much progress a page is filled to its bottom instead.
constexpr float kMinProgress = 1;
// Rounds of moving a page end up to the top of what it would cut.
constexpr int kMaxBreakRounds = 16;
// Layouts that fill the columns of multi-column boxes to the page ends.
constexpr int kMaxColumnRounds = 6;
// A document whose pages show, all counted, more boxes running on from the
// page before than this prints its first pages only, as one taller than
// MaxPages does: each such box is painted on every page it runs through
// (10,000 pages each inside 6 bordered boxes, or a nest of 100 bordered
// boxes over 600 pages).
constexpr size_t kMaxRunningBoxes = 60'000;
constexpr float kNoLimit = std::numeric_limits<float>::max();

bool IsTableBox(TDisplayStyle D) { return D == dsTable || D == dsInlineTable || D == dsTableRowGroup || D == dsTableRow; }

bool IsInlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// The document y of the top of E's margin box.
float DocTop(TElement& E) { return E.GetRealTop() + E.BoxRect.Top; }

// The document y of the origin of E's flow (its lines' tops count from it).
float FlowTop(TElement& E) {
  TRectF content;
  E.GetContentRect(content);
  return E.GetRealTop() + content.Top + E.VertContentOffset;
}

// The document y where E starts: its first line block for an inline
// element (whose box says nothing), else its box.
float StartTop(TElement& E) {
  TBaseElementStyle* s = E.GetStyle();
  if (s && s->Display == dsInline)
    if (THtLineBlock* b = E.GetFirstBlock(); b && E.ContainingBlock && E.ContainingBlock != &E)
      if (auto* owner = TElement::From(E.ContainingBlock)) {
        // An edge block holds no place of its own.
        while (IsInlineEdge(b) && b->Next) b = b->Next;
        return FlowTop(*owner) + b->Y;
      }
  return DocTop(E);
}

// The document rows from the top of the line box where an element on
// lines (inline, inline-block, an image) starts to the bottom of the line
// box where it ends; false for a box of its own.
bool LineRows(TElement& E, float& Top, float& Bottom) {
  TBaseElementStyle* s = E.GetStyle();
  if (!s || !IsInlineLevel(s->Display) || E.LineBlocks.empty() || !E.ContainingBlock || E.ContainingBlock == &E)
    return false;
  auto* owner = TElement::From(E.ContainingBlock);
  TFlow* f = owner ? owner->Flow.get() : nullptr;
  if (!f) return false;
  const int32_t first = E.LineBlocks.front()->LineIndex, last = E.LineBlocks.back()->LineIndex;
  if (first < 0 || last < first || last >= f->GetLineCount()) return false;
  const THtLineInfo &a = f->Lines[size_t(first)], &b = f->Lines[size_t(last)];
  const float origin = FlowTop(*owner);
  Top = origin + a.Top;
  Bottom = origin + b.Top + b.Height;
  return true;
}

// The document rows a row group's rows take (the group's own box does not
// hold them); false without rows.
bool RowsExtent(TElement& Group, float& Top, float& Bottom) {
  bool any = false;
  for (int32_t i = 0, n = Group.GetCount(); i < n; ++i) {
    TElement* row = Group.GetChildElement(i);
    if (!row || row->IsTextNode() || !row->GetStyle() || row->GetStyle()->Display != dsTableRow) continue;
    const float t = DocTop(*row), b = t + row->GetBoxHeight();
    Top = any ? std::min(Top, t) : t;
    Bottom = any ? std::max(Bottom, b) : b;
    any = true;
  }
  return any;
}

bool IsTag(const TElement& E, std::u16string_view Tag) { return WStringView(E.Tag) == Tag; }

// Page selectors of headers and footers: 0 any page, 1 the first page,
// -9992 odd and -9993 even pages counted from First, -9991 the last page,
// -9994 every page but the last; a positive N the N-th page.
bool SelectorMatches(int32_t Selector, int32_t Page, int32_t First, bool Last) {
  switch (Selector) {
    case 0: return true;
    case 1: return Page == First;
    case -9991: return Last;
    case -9992: return (Page - First + 1) % 2 == 1;
    case -9993: return (Page - First + 1) % 2 == 0;
    case -9994: return !Last;
    default: return Selector > 0 ? Page + 1 == Selector : (Selector < 0 && -Selector <= Page + 1);
  }
}

}  // namespace

THtPager::THtPager(THtDocument& ADoc) : Doc(ADoc) {}
THtPager::~THtPager() = default;

void THtPager::LayoutForPage() {
  Doc.SetupPagedMedia(2, WString());
  const THtPageSetup& setup = Doc.PageSetup;
  const float pxPerMM = 96.0f / 25.4f;
  AreaWidth = std::max(1.0f, setup.UsedWidthMM() * pxPerMM - setup.MarginLeft - setup.MarginRight);
  AreaHeight = std::max(1.0f, setup.UsedHeightMM() * pxPerMM - setup.MarginTop - setup.MarginBottom);
  TLayoutContext& L = Doc.LayoutContext;
  L.Paged = true;
  L.PageContentWidth = AreaWidth;
  L.PageContentHeight = AreaHeight;
  L.PageContentLeft = 0;
  L.PageFootnoteHeight = 0;
  L.CurrentPage = 0;
  L.ScrollX = L.ScrollY = 0;
  L.PageTopReserve = L.PageBottomReserve = 0;
  L.PageHasContent = false;
  const TRect area{0, 0, int32_t(std::ceil(AreaWidth)), int32_t(std::ceil(AreaHeight))};
  Doc.DoLayout(area);
  MeasureFurniture();
  L.PageTopReserve = TopReserve;
  L.PageBottomReserve = BottomReserve;
  L.PageHasContent = false;
  // The slice of each page is what remains between heading and footer.
  SliceArea = {0, 0, area.Right, std::max(1, int32_t(AreaHeight - TopReserve - BottomReserve))};
  Doc.DoLayout(SliceArea);
  Scale = 1;
  if (setup.FitToPage && float(Doc.ExtentWidth) > AreaWidth) Scale = AreaWidth / float(Doc.ExtentWidth);
}

void THtPager::MeasureFurniture() {
  TopReserve = BottomReserve = 0;
  for (TElement* e : Doc.RunningElements) {
    TBaseElementStyle* s = e->GetStyle();
    if (!s || s->GetFloat() == TFloat::fFootNote) continue;
    const float h = std::round(std::max(e->GetBoxHeight(), 0.0f));
    if (s->GetRunningName() == u"heading")
      TopReserve = std::max(TopReserve, h);
    else
      BottomReserve = std::max(BottomReserve, h);
  }
  // Furniture never leaves less than a quarter of the page for content.
  const float most = AreaHeight * 0.75f;
  if (TopReserve + BottomReserve > most) {
    const float k = most / (TopReserve + BottomReserve);
    TopReserve = std::floor(TopReserve * k);
    BottomReserve = std::floor(BottomReserve * k);
  }
}

void THtPager::CollectElement(TElement& E, int32_t Depth) {
  if (Depth > kMaxDepth || E.IsTextNode()) return;
  TBaseElementStyle* s = E.GetStyle();
  if (!s || s->Display == dsNone) return;
  if (s->Position == epRunning) {
    if (s->GetFloat() == TFloat::fFootNote) {
      TNote note;
      note.Element = &E;
      note.Height = std::round(std::max(E.GetBoxHeight(), 0.0f));
      TElement* call = E.AfterElement();
      THtLineBlock* b = call ? call->GetFirstBlock() : nullptr;
      auto* owner = b && call->ContainingBlock ? TElement::From(call->ContainingBlock) : nullptr;
      if (owner)
        note.Anchor = FlowTop(*owner) + b->Y;
      else if (auto* parent = E.GetParentElement())
        note.Anchor = StartTop(*parent);
      Notes.push_back(note);
      // The call paints in the text before the footnote itself is painted
      // (at the page bottom): it needs the footnote's opacity by then.
      float opacity = 1;
      for (TElement* e = &E; e; e = e->GetParentElement())
        if (TBaseElementStyle* es = e->GetStyle()) opacity *= es->GetOpacity();
      s->EffectiveOpacity = opacity;
      // Paged media has no paint layers: the call paints with the text.
      if (call && call->GetStyle()) call->GetStyle()->ZIndex = 0;
    }
    return;
  }
  if (s->Position == epAbsolute || s->Position == epFixed) return;
  CollectLinks(E);
  if (auto* section = dynamic_cast<TPageBreakElement*>(&E)) {
    Sections.push_back({StartTop(E), section});
    return;
  }
  const float top = DocTop(E), height = E.GetBoxHeight(), bottom = top + height;
  const float borderTop = top + E.MarginTop;
  DocBottom = std::max(DocBottom, bottom);
  const float slice = SliceHeight();
  // A forced break at an element on lines comes before the line where it
  // starts or after the line where it ends: lines are not split.
  float breakBefore = borderTop, breakAfter = bottom;
  LineRows(E, breakBefore, breakAfter);
  // Line breaking took the forced breaks of the boxes on its lines where
  // the page already held content (rows and row groups stand on no line).
  const bool onLines = s->Display != dsTableRow && s->Display != dsTableRowGroup && s->Display != dsTableCell;
  if (s->GetPageBreakBefore() == TCSSPageBreak::pbAlways && (!onLines || E.HasFlag(nfBreakBeforeDone))) {
    const WString& o = E.GetAttribute(u"orientation");
    Forced.push_back({breakBefore, int8_t(o == u"landscape" ? 1 : o == u"portrait" ? 0 : -1)});
  }
  if (s->GetPageBreakAfter() == TCSSPageBreak::pbAlways && (!onLines || E.HasFlag(nfBreakAfterDone)))
    Forced.push_back({breakAfter, -1});

  const bool avoid = s->GetPageBreakInside() == TCSSPageBreak::pbAvoid;
  const bool floating = s->GetFloat() == TFloat::fLeft || s->GetFloat() == TFloat::fRight;
  const TDisplayStyle d = s->Display;
  // A block box that the page end may cut is closed there and opened again
  // on the next page when something of it shows: borders, padding or a
  // background.
  if (!floating && !IsInlineLevel(d) && d != dsTableRowGroup && !E.IsReplaced() && height > 0 &&
      (E.BorderTop + E.PaddingTop > 0 || E.BorderBottom + E.PaddingBottom > 0 || E.HasFlag(nfHasBackground) ||
       E.HasFlag(nfHasBorders))) {
    TBox box;
    box.Element = &E;
    box.RealLeft = E.GetRealLeft();
    box.RealTop = E.GetRealTop();
    box.Top = borderTop;
    box.Bottom = std::max(borderTop, bottom - E.MarginBottom);
    box.ContentTop = std::min(box.Bottom, borderTop + E.BorderTop + E.PaddingTop);
    box.ContentBottom = std::max(box.ContentTop, box.Bottom - E.BorderBottom - E.PaddingBottom);
    Boxes.push_back(box);
    // Its top and bottom edges stay with its first and last lines: a page
    // shows no edge of a box without content beside it.
    if (box.TopEdge() > 0 && box.TopEdge() < slice / 4) Spans.push_back({box.Top, box.ContentTop + kMinProgress});
    if (box.BottomEdge() > 0 && box.BottomEdge() < slice / 4)
      Spans.push_back({box.ContentBottom - kMinProgress, box.Bottom});
  }
  if (d == dsTableRow) {
    // A row is kept together when it asks to be or is short; the others
    // are cut between the lines of their cells.
    if ((avoid || height < slice / 10) && height <= slice) {
      Spans.push_back({top, bottom});
      return;
    }
  } else if (d == dsTableRowGroup) {
    // A kept group moves whole while its part on the page is well short of
    // a page.
    float groupTop = 0, groupBottom = 0;
    if (avoid && RowsExtent(E, groupTop, groupBottom) && groupBottom > groupTop)
      Keeps.push_back({groupTop, groupBottom, slice * 0.8f, false});
  } else if (d == dsTable || d == dsInlineTable) {
    // A kept table moves whole; one taller than a page only off a page
    // that holds content (it is cut on the next).
    if (avoid && height <= slice)
      Spans.push_back({top, bottom});
    else if (avoid && bottom > top)
      Keeps.push_back({top, bottom, kNoLimit, true});
    for (int32_t i = 0, n = E.GetCount(); i < n; ++i)
      if (TElement* c = E.GetChildElement(i); c && IsTag(*c, u"thead") && c->GetStyle()) {
        float headTop = 0, headBottom = 0;
        RowsExtent(*c, headTop, headBottom);
        if (headBottom > headTop && headBottom - headTop < slice / 2)
          Heads.push_back({top, bottom, headTop, headBottom, &E});
        break;
      }
  } else if (floating || avoid) {
    // A float shorter than half a page that crosses the page end moves to
    // the next page once content stands above it on the page.
    if (floating && height < slice / 2) {
      Keeps.push_back({top, bottom, kNoLimit, true});
      Floats.push_back(&E);
      if (std::binary_search(FloatsToNextPage.begin(), FloatsToNextPage.end(), static_cast<const void*>(&E)))
        Forced.push_back({top, -1});
    }
    // A kept block box whose lines cross the page end goes to the next
    // page whole, whatever its height, once content stands above it; its
    // box (padding, a declared height) may cross the end below its lines.
    bool lines = false;
    if (avoid && !floating && !IsInlineLevel(d) && !E.IsReplaced())
      if (TFlow* f = E.Flow.get(); f && f->GetLineCount() > 0) {
        float linesBottom = top;
        const float origin = FlowTop(E);
        for (int32_t i = 0, n = f->GetLineCount(); i < n; ++i) {
          const THtLineInfo& line = f->Lines[size_t(i)];
          if (line.FirstBlock) linesBottom = std::max(linesBottom, origin + line.Top + line.Height + line.ExtraBelow);
        }
        if (linesBottom > top) Keeps.push_back({top, linesBottom, kNoLimit, true});
        lines = linesBottom > top;
      }
    if (avoid && !floating && !lines && height < slice / 2) Spans.push_back({top, bottom});
  } else if (E.IsReplaced() && height <= slice) {
    Spans.push_back({top, bottom});
  }
  if (TFlow* f = E.Flow.get(); f && !IsTableBox(d)) {
    const float origin = FlowTop(E);
    if (!floating && !IsInlineLevel(d) && f->GetLineCount() > 1 && E.GetUsedColumnCount() >= 2)
      ColumnBoxes.push_back(&E);
    for (int32_t i = 0, n = f->GetLineCount(); i < n; ++i) {
      const THtLineInfo& line = f->Lines[size_t(i)];
      if (line.HoldsBlock || !line.FirstBlock) continue;
      const float lt = origin + line.Top - line.ExtraAbove, lb = origin + line.Top + line.Height + line.ExtraBelow;
      if (lb > lt && lb - lt <= slice) Spans.push_back({lt, lb});
      DocBottom = std::max(DocBottom, lb);
    }
  }
  for (int32_t i = 0, n = E.GetCount(); i < n; ++i)
    if (TElement* c = E.GetChildElement(i)) CollectElement(*c, Depth + 1);
}

void THtPager::Collect() {
  Spans.clear();
  Keeps.clear();
  Forced.clear();
  Heads.clear();
  Notes.clear();
  Sections.clear();
  Links.clear();
  Boxes.clear();
  Floats.clear();
  ColumnBoxes.clear();
  DocBottom = 0;
  for (int32_t i = 0, n = Doc.GetCount(); i < n; ++i)
    if (TElement* c = Doc.GetChildElement(i)) CollectElement(*c, 0);
  std::sort(Spans.begin(), Spans.end(), [](const TSpan& A, const TSpan& B) { return A.Top < B.Top; });
  // Overlapping spans become one.
  std::vector<TSpan> merged;
  for (const TSpan& s : Spans) {
    if (!merged.empty() && s.Top < merged.back().Bottom)
      merged.back().Bottom = std::max(merged.back().Bottom, s.Bottom);
    else
      merged.push_back(s);
  }
  Spans = std::move(merged);
  std::stable_sort(Keeps.begin(), Keeps.end(), [](const TKeep& A, const TKeep& B) { return A.Top < B.Top; });
  std::stable_sort(Forced.begin(), Forced.end(), [](const TForced& A, const TForced& B) { return A.Y < B.Y; });
  std::sort(Heads.begin(), Heads.end(), [](const THead& A, const THead& B) { return A.TableTop < B.TableTop; });
  std::stable_sort(Notes.begin(), Notes.end(), [](const TNote& A, const TNote& B) { return A.Anchor < B.Anchor; });
  std::stable_sort(Sections.begin(), Sections.end(), [](const TSection& A, const TSection& B) { return A.Top < B.Top; });
  std::stable_sort(Links.begin(), Links.end(), [](const TLinkArea& A, const TLinkArea& B) { return A.Top < B.Top; });
  // Collected parents first: a stable order keeps them before their children.
  std::stable_sort(Boxes.begin(), Boxes.end(), [](const TBox& A, const TBox& B) { return A.Top < B.Top; });
  std::unordered_map<const TElement*, int32_t> index;
  index.reserve(Boxes.size());
  for (size_t k = 0; k < Boxes.size(); ++k) index.emplace(Boxes[k].Element, int32_t(k));
  for (TBox& b : Boxes)
    for (TElement* e = b.Element->GetParentElement(); e; e = e->GetParentElement())
      if (auto it = index.find(e); it != index.end()) {
        b.Parent = it->second;
        break;
      }
}

bool THtPager::HasContent(float Start, float Y) const {
  // Spans do not overlap, so their bottoms ascend with their tops.
  auto it = std::upper_bound(Spans.begin(), Spans.end(), Start + kMinProgress,
                             [](float V, const TSpan& S) { return V < S.Bottom; });
  return it != Spans.end() && it->Top < Y;
}

float THtPager::BreakBefore(float Start, float Limit) const {
  // The page ends at the top of what Limit would cut; that top may cut
  // something else in turn.
  const auto firstKeep = std::upper_bound(Keeps.begin(), Keeps.end(), Start + kMinProgress,
                                          [](float V, const TKeep& K) { return V < K.Top; });
  float y = Limit;
  for (int round = 0; round < kMaxBreakRounds; ++round) {
    float next = y;
    // The span that y falls into, if any.
    auto it = std::upper_bound(Spans.begin(), Spans.end(), y, [](float V, const TSpan& S) { return V < S.Top; });
    if (it != Spans.begin())
      if (const TSpan& s = *(it - 1); s.Bottom > y && s.Top > Start + kMinProgress) next = s.Top;
    // The outermost kept box that y falls into and that may move.
    for (auto k = firstKeep; k != Keeps.end() && k->Top < next; ++k)
      if (k->Bottom > next && Limit - k->Top < k->MaxPart && (!k->NeedsContent || HasContent(Start, k->Top))) {
        next = k->Top;
        break;
      }
    if (!(next < y)) break;
    y = next;
  }
  return y;
}

const THtPager::THead* THtPager::HeadAt(float Y) const {
  // The innermost (last starting) table whose body runs on at Y.
  const THead* found = nullptr;
  for (const THead& h : Heads) {
    if (h.TableTop > Y) break;
    if (Y >= h.HeadBottom && Y < h.TableBottom - kMinProgress) found = &h;
  }
  return found;
}

void THtPager::OpenAt(float Y, std::vector<size_t>& Out) const {
  Out.clear();
  auto cuts = [&](const TBox& B) {
    return B.Top < Y - kMinProgress && B.ContentTop < Y && B.ContentBottom > Y + kMinProgress && B.Bottom > Y;
  };
  for (size_t k : Live)
    if (cuts(Boxes[k])) Out.push_back(k);
  for (size_t k = NextBox; k < Boxes.size() && Boxes[k].Top < Y; ++k)
    if (cuts(Boxes[k])) Out.push_back(k);
}

void THtPager::MarkSet(const std::vector<size_t>& Set) const {
  ++MarkStamp;
  for (size_t k : Set) Boxes[k].Mark = MarkStamp;
}

float THtPager::AncestorEdges(size_t Box, bool Top) const {
  float sum = 0;
  for (int32_t k = Boxes[Box].Parent; k >= 0; k = Boxes[size_t(k)].Parent)
    if (const TBox& b = Boxes[size_t(k)]; b.Mark == MarkStamp) sum += Top ? b.TopEdge() : b.BottomEdge();
  return sum;
}

float THtPager::EdgeDepth(const std::vector<size_t>& Set, bool Top) const {
  MarkSet(Set);
  float most = 0;
  for (size_t k : Set)
    most = std::max(most, AncestorEdges(k, Top) + (Top ? Boxes[k].TopEdge() : Boxes[k].BottomEdge()));
  return most;
}

void THtPager::Cut() {
  Pages.clear();
  const float slice = SliceHeight();
  size_t forced = 0, note = 0, section = 0;
  float start = 0;
  int8_t orientation = Doc.PageSetup.Landscape ? 1 : 0;
  int32_t sectionFirst = 0;
  TElement* sectionElement = nullptr;
  Live.clear();
  NextBox = 0;
  std::vector<size_t> open, outer, inner;
  size_t running = 0;
  // Every page advances by at least kMinProgress, so this ends; a hostile
  // height ends at MaxPages or kMaxRunningBoxes.
  while (Pages.empty() ||
         (start < DocBottom - kMinProgress && Pages.size() < MaxPages && running < kMaxRunningBoxes)) {
    THtPageSlice page;
    page.Top = start;
    // The boxes the page opens again: those the page before closed.
    while (NextBox < Boxes.size() && Boxes[NextBox].Top < start) Live.push_back(NextBox++);
    std::erase_if(Live, [&](size_t K) { return Boxes[K].Bottom <= start; });
    OpenAt(start, open);
    running += open.size();
    const THead* head = HeadAt(start);
    outer.clear();
    inner.clear();
    for (size_t k : open)
      (!head || !head->Table || head->Table == Boxes[k].Element || head->Table->IsDescendantOf(Boxes[k].Element)
           ? outer
           : inner)
          .push_back(k);
    // Edges never take more than a quarter of the page: deeper nests of
    // boxes are cut through there, so that every page holds content.
    const float mostEdges = slice / 4;
    if (EdgeDepth(open, true) > mostEdges) outer.clear(), inner.clear();
    page.OuterTop = EdgeDepth(outer, true);
    float headHeight = 0;
    if (head) {
      page.HeadTop = head->HeadTop;
      page.HeadBottom = head->HeadBottom;
      headHeight = head->HeadBottom - head->HeadTop;
    }
    page.SliceY = page.OuterTop + headHeight + EdgeDepth(inner, true);
    MarkSet(outer);
    for (size_t k : outer) {
      Boxes[k].Slot = int32_t(page.Boxes.size());
      page.Boxes.push_back(PageBox(k, AncestorEdges(k, true), page.SliceY + (Boxes[k].Bottom - start)));
    }
    MarkSet(inner);
    for (size_t k : inner) {
      Boxes[k].Slot = int32_t(page.Boxes.size());
      page.Boxes.push_back(
          PageBox(k, page.OuterTop + headHeight + AncestorEdges(k, true), page.SliceY + (Boxes[k].Bottom - start)));
    }
    // Room for the slice, in document rows.
    const float room = std::max(kMinProgress, slice - page.SliceY);
    while (forced < Forced.size() && Forced[forced].Y <= start + kMinProgress) {
      if (Forced[forced].Orientation >= 0) orientation = Forced[forced].Orientation;
      ++forced;
    }
    while (section < Sections.size() && Sections[section].Top <= start + kMinProgress) {
      sectionElement = Sections[section++].Element;
      sectionFirst = int32_t(Pages.size());
      const WString& size = sectionElement->GetAttribute(u"size");
      THtPageSetup setup = Doc.PageSetup;
      if (!size.empty() && HtApplyPageSizeText(size, setup, Doc.DPI, 1, true)) orientation = setup.Landscape ? 1 : 0;
    }
    // Footnotes whose calls fall on the page take room from its bottom;
    // those that no longer fit go with their calls to the next page.
    float end = start + room;
    size_t notes = note;
    float noteHeight = 0;
    for (int pass = 0; pass < 4; ++pass) {
      size_t k = note;
      float h = 0;
      while (k < Notes.size() && Notes[k].Anchor < end && h + Notes[k].Height <= room / 2) h += Notes[k++].Height;
      const float e = start + room - h;
      notes = k, noteHeight = h;
      if (e >= end) break;
      end = e;
    }
    // The boxes the page end cuts close there: their bottom padding and
    // borders take room from the slice, which may cut other boxes in turn.
    const float limit = end;
    float closing = 0;
    for (int round = 0; round < 4; ++round) {
      end = limit - closing;
      if (forced < Forced.size() && Forced[forced].Y < end) {
        end = Forced[forced].Y;
      } else if (end < DocBottom) {
        end = BreakBefore(start, end);
      }
      // A page does not end inside the top border and padding of a box:
      // the box starts the next page.
      for (bool moved = true; moved;) {
        moved = false;
        for (size_t k = NextBox; k < Boxes.size() && Boxes[k].Top < end; ++k) {
          const TBox& b = Boxes[k];
          if (b.Top > start + kMinProgress && end > b.Top && end <= b.ContentTop + 0.5f && b.Bottom > end) {
            end = b.Top;
            moved = true;
          }
        }
      }
      if (end < DocBottom) {
        OpenAt(end, open);
      } else {
        open.clear();
      }
      float needed = EdgeDepth(open, false);
      if (needed > mostEdges) {
        open.clear();
        needed = 0;
      }
      if (needed <= closing) break;
      closing = needed;
    }
    if (end < start + kMinProgress) end = start + std::max(kMinProgress, room);
    while (notes > note && Notes[notes - 1].Anchor >= end) noteHeight -= Notes[--notes].Height;
    for (size_t k = note; k < notes; ++k) page.Footnotes.push_back(Notes[k].Element);
    page.FootnoteHeight = noteHeight;
    note = notes;
    page.Bottom = end;
    // The boxes the page closes stretch to the end of its room.
    page.End = slice - noteHeight;
    MarkSet(open);
    for (size_t k : open) {
      const float bottom = page.End - AncestorEdges(k, false);
      if (Boxes[k].Slot >= 0)
        page.Boxes[size_t(Boxes[k].Slot)].Bottom = bottom;
      else
        page.Boxes.push_back(PageBox(k, page.SliceY + (Boxes[k].Top - start), bottom));
    }
    for (size_t k : outer) Boxes[k].Slot = -1;
    for (size_t k : inner) Boxes[k].Slot = -1;
    page.Landscape = orientation == 1;
    page.Section = sectionElement;
    page.SectionFirstPage = sectionFirst;
    Pages.push_back(std::move(page));
    start = end;
  }
}

bool THtPager::FindFloatsToNextPage() {
  // A float a page ends at the top of, whose line holds text before it: the
  // page's layout ends that line before the float and takes the float and
  // the rest of the line to the next page.
  bool found = false;
  size_t page = 1;
  for (TElement* e : Floats) {
    const float top = DocTop(*e);
    while (page < Pages.size() && Pages[page].Top < top - kMinProgress) ++page;
    if (page >= Pages.size()) break;
    if (std::fabs(Pages[page].Top - top) >= kMinProgress || e->LineBlocks.empty()) continue;
    const THtLineBlock* b = e->LineBlocks.front().get();
    bool before = false;
    for (const THtLineBlock* p = b->Previous; p && p->LineIndex == b->LineIndex && !before; p = p->Previous)
      before = !(p->Flags & (lbSkipped | lbOutOfFlow)) && !IsInlineEdge(p) && p->Width > 0;
    if (!before) continue;
    const void* key = e;
    if (auto it = std::lower_bound(FloatsToNextPage.begin(), FloatsToNextPage.end(), key);
        it == FloatsToNextPage.end() || *it != key) {
      FloatsToNextPage.insert(it, key);
      found = true;
    }
  }
  return found;
}

bool THtPager::FindColumnPageEnds() {
  std::vector<TLayoutContext::TColumnPageEnds> found;
  for (TElement* e : ColumnBoxes) {
    const float origin = FlowTop(*e), bottom = origin + e->Flow->ContentHeight;
    TLayoutContext::TColumnPageEnds box;
    box.Owner = e;
    // Page ends ascend: only those inside the box are visited.
    auto p = std::upper_bound(Pages.begin(), Pages.end(), origin + kMinProgress,
                              [](float V, const THtPageSlice& P) { return V < P.Bottom; });
    for (; p != Pages.end() && p->Bottom < bottom - kMinProgress; ++p) box.Ends.push_back(p->Bottom - origin);
    if (!box.Ends.empty()) found.push_back(std::move(box));
  }
  std::sort(found.begin(), found.end(),
            [](const TLayoutContext::TColumnPageEnds& A, const TLayoutContext::TColumnPageEnds& B) {
              return A.Owner < B.Owner;
            });
  auto same = [](const TLayoutContext::TColumnPageEnds& A, const TLayoutContext::TColumnPageEnds& B) {
    if (A.Owner != B.Owner || A.Ends.size() != B.Ends.size()) return false;
    for (size_t k = 0; k < A.Ends.size(); ++k)
      if (std::fabs(A.Ends[k] - B.Ends[k]) > 0.5f) return false;
    return true;
  };
  if (std::equal(found.begin(), found.end(), ColumnEnds.begin(), ColumnEnds.end(), same)) return false;
  ColumnEnds = std::move(found);
  return true;
}

void THtPager::Paginate() {
  FloatsToNextPage.clear();
  ColumnEnds.clear();
  TLayoutContext& L = Doc.LayoutContext;
  L.FloatsToNextPage = nullptr;
  L.ColumnPageEnds = nullptr;
  LayoutForPage();
  Collect();
  Cut();
  if (FindFloatsToNextPage()) {
    // The page set-up and the furniture stay: the tree is laid out again.
    L.FloatsToNextPage = &FloatsToNextPage;
    L.PageHasContent = false;
    Doc.DoLayout(SliceArea);
    Collect();
    Cut();
  }
  // Multi-column boxes that pages end across: the columns of each page are
  // filled to its end. Filling moves the ends the pages take, so this runs
  // until the cut keeps the ends the layout used (a few rounds: each one
  // fills the pages the balanced rest reached).
  for (int round = 0; round < kMaxColumnRounds && FindColumnPageEnds(); ++round) {
    L.ColumnPageEnds = &ColumnEnds;
    L.PageHasContent = false;
    Doc.DoLayout(SliceArea);
    Collect();
    Cut();
  }
  L.FloatsToNextPage = nullptr;
  L.ColumnPageEnds = nullptr;
  Done = true;
}

void THtPager::Record(THtCanvas& Canvas) {
  if (!Done) Paginate();
  const THtPageSetup& setup = Doc.PageSetup;
  const float pxPerMM = 96.0f / 25.4f;
  const float wMM = setup.UsedWidthMM(), hMM = setup.UsedHeightMM();
  THtCanvasScene scene;
  scene.Init({0, 0, int32_t(std::ceil(std::max(wMM, hMM) * pxPerMM)), int32_t(std::ceil(std::max(wMM, hMM) * pxPerMM))},
             0);
  scene.UpdateRect = scene.Bounds;
  Canvas.BeginDraw(scene);
  struct TEnd {
    THtCanvas& C;
    ~TEnd() { C.EndDraw(); }
  } end{Canvas};
  THtFlagScope busy(Doc.Busy);
  // The tree paints on Canvas for the duration.
  struct TStandIn {
    THtCanvas*& Slot;
    THtCanvas* Old;
    TStandIn(THtCanvas*& S, THtCanvas* C) : Slot(S), Old(S) { Slot = C; }
    ~TStandIn() { Slot = Old; }
  } standIn(Doc.PaintCanvas, &Canvas);
  const TLayoutContext saved = Doc.LayoutContext;
  Doc.AfterLayout();
  Walk = std::make_unique<THtPagedWalk>();
  NextLink = 0;
  OpenLinks.clear();
  Canvas.SetPageSize(96, wMM, hMM);
  for (int32_t i = 0; i < int32_t(Pages.size()); ++i) {
    if (i > 0) Canvas.AddPage(Pages[size_t(i)].Landscape ? 1 : 0);
    else if (Pages[0].Landscape != setup.Landscape) {
      Canvas.Pages.clear();
      Canvas.AddPage(Pages[0].Landscape ? 1 : 0);
    }
    PaintPage(Canvas, i);
    Doc.KeepPaintCaches = true;
  }
  Doc.KeepPaintCaches = false;
  Walk.reset();
  Doc.LayoutContext = saved;
  Canvas.FinishDocument();
}

void THtPager::PaintSlice(THtCanvas& Canvas, float DocTopY, float DocBottomY, float PageY) {
  // The document is painted moved up to the slice, clipped to it; fixed
  // boxes take the move back (the document's scroll).
  const THtPageSetup& setup = Doc.PageSetup;
  const float left = setup.MarginLeft, top = setup.MarginTop + TopReserve + PageY;
  const float height = (DocBottomY - DocTopY) * Scale;
  if (height <= 0) return;
  TLayoutContext& L = Doc.LayoutContext;
  L.Paged = false;
  L.ScrollX = 0;
  L.ScrollY = -DocTopY;
  Canvas.Scene.UpdateRect = {int32_t(std::floor(left)), int32_t(std::floor(top)), int32_t(std::ceil(left + AreaWidth)),
                             int32_t(std::ceil(top + height))};
  THtCanvasStateGuard state(Canvas);
  Canvas.IntersectClipRect({left, top, left + AreaWidth, top + height});
  Canvas.Translate(left, top);
  if (Scale != 1) Canvas.Scale(Scale, Scale);
  Canvas.Translate(0, -DocTopY);
  TPaintContext P = Doc.StartPaintContext();
  P.PagedWalk = Walk.get();
  Doc.PaintElement(Doc.RootFlow.get(), P);
  L.Paged = true;
}

void THtPager::PaintRunning(THtCanvas& Canvas, TElement& E, float Y, bool Relayout) {
  // A heading or footer is styled again for the page (counter(page)
  // changes) and laid out; a footnote is not (its call lies in the text
  // outside it). The paint origin is where the layout puts running boxes,
  // moved so that the box top lands on Y of the page.
  TLayoutContext& L = Doc.LayoutContext;
  if (Relayout) {
    E.SetFlag(nfRestyleSubtree, true);
    E.SetStyleCalculated(false);
    E.CalculateStyle(Doc.StyleSheet.get());
    E.LayoutBlock(nullptr);
    E.ResetLayout();
    E.LayoutVertical();
    E.LayoutPositioned();
  }
  L.Paged = true;
  L.ScrollX = L.ScrollY = 0;
  const THtPageSetup& setup = Doc.PageSetup;
  TBaseElementStyle* s = E.GetStyle();
  if (!s) return;
  const WString name = s->GetRunningName();
  float paintedTop;
  if (name == u"heading")
    paintedTop = -L.PageTopReserve;
  else
    paintedTop = L.PageContentHeight - L.PageBottomReserve - L.PageTopReserve;
  paintedTop += E.BoxRect.Top;
  Canvas.Scene.UpdateRect = Canvas.Scene.Bounds;
  THtCanvasStateGuard state(Canvas);
  Canvas.Translate(setup.MarginLeft - E.BoxRect.Left, Y - paintedTop);
  // Its subtree was styled again for the page: its z-ranges are not taken
  // from the cache (pass 0), while the document's stay cached for the
  // following page slices.
  TPaintContext P = Doc.StartPaintContext();
  P.Pass = 0;
  E.PaintElement(Doc.RootFlow.get(), P);
}

TElement* THtPager::SectionFurniture(const THtPageSlice& Page, int32_t Index, std::u16string_view Tag) {
  // The section's first child of that tag for the page; else the section
  // before it (with the first page of this section).
  size_t at = 0;
  while (at < Sections.size() && Sections[at].Element != Page.Section) ++at;
  for (size_t k = at + 1; k-- > 0;) {
    TElement* section = Sections[k].Element;
    const bool last = Index + 1 == int32_t(Pages.size());
    TElement* chosen = nullptr;
    for (int32_t i = 0, n = section->GetCount(); i < n && !chosen; ++i) {
      TElement* c = section->GetChildElement(i);
      if (!c || !IsTag(*c, Tag)) continue;
      const int32_t selector = c->GetStyle() ? c->GetStyle()->GetPageSelector() : 0;
      if (Index == Page.SectionFirstPage && selector == 1) chosen = c;
    }
    for (int32_t i = 0, n = section->GetCount(); i < n && !chosen; ++i) {
      TElement* c = section->GetChildElement(i);
      if (!c || !IsTag(*c, Tag)) continue;
      const int32_t selector = c->GetStyle() ? c->GetStyle()->GetPageSelector() : 0;
      if (selector != 1 && SelectorMatches(selector, Index, Page.SectionFirstPage, last)) chosen = c;
    }
    if (chosen) {
      const WString& ref = chosen->GetAttribute(u"ref");
      for (TElement* e : Doc.RunningElements)
        if (!ref.empty() && WStringView(e->GetId()) == WStringView(ref)) return e;
      return nullptr;
    }
  }
  return nullptr;
}

void THtPager::PaintFurniture(THtCanvas& Canvas, int32_t Index) {
  const THtPageSlice& page = Pages[size_t(Index)];
  const THtPageSetup& setup = Doc.PageSetup;
  const float areaTop = setup.MarginTop;
  const float footerTop = setup.MarginTop + AreaHeight - BottomReserve;
  if (page.Section) {
    if (TElement* h = SectionFurniture(page, Index, u"header")) PaintRunning(Canvas, *h, areaTop);
    if (TElement* f = SectionFurniture(page, Index, u"footer")) PaintRunning(Canvas, *f, footerTop);
    return;
  }
  // From the last to the first: one footer, and a heading only while no
  // other heading was taken.
  bool footer = false, other = false;
  const bool last = Index + 1 == int32_t(Pages.size());
  for (size_t i = Doc.RunningElements.size(); i-- > 0;) {
    TElement* e = Doc.RunningElements[i];
    TBaseElementStyle* s = e->GetStyle();
    if (!s || s->GetFloat() == TFloat::fFootNote || !SelectorMatches(s->GetPageSelector(), Index, 0, last)) continue;
    // Running elements named by a section's header or footer belong to it.
    bool referenced = false;
    for (const TSection& sec : Sections)
      for (int32_t k = 0, n = sec.Element->GetCount(); k < n && !referenced; ++k)
        if (TElement* c = sec.Element->GetChildElement(k))
          referenced = !e->GetId().empty() && WStringView(c->GetAttribute(u"ref")) == WStringView(e->GetId());
    if (referenced) continue;
    const WString name = s->GetRunningName();
    if (name == u"footer") {
      if (footer) continue;
      footer = true;
      PaintRunning(Canvas, *e, footerTop);
    } else {
      if (other) continue;
      other = true;
      PaintRunning(Canvas, *e, areaTop);
    }
  }
}

void THtPager::PaintBox(THtCanvas& Canvas, const THtPageSlice& Page, const THtPageBox& Box, float From, float To) {
  // The box's background and borders over the page rows [From, To): its
  // border box is given the rows it takes on the page for the duration.
  TElement& e = *Box.Element;
  TBaseElementStyle* s = e.GetStyle();
  if (!s || !(To > From) || !(Box.Bottom > Box.Top) || s->Visibility == TCSSVisibility::cvHidden) return;
  const THtPageSetup& setup = Doc.PageSetup;
  const float left = setup.MarginLeft, top = setup.MarginTop + TopReserve;
  TLayoutContext& L = Doc.LayoutContext;
  L.Paged = false;
  L.ScrollX = 0;
  L.ScrollY = -Page.Top;
  const float bandTop = top + From * Scale, bandBottom = top + To * Scale;
  Canvas.Scene.UpdateRect = {int32_t(std::floor(left)), int32_t(std::floor(bandTop)), int32_t(std::ceil(left + AreaWidth)),
                             int32_t(std::ceil(bandBottom))};
  THtCanvasStateGuard state(Canvas);
  Canvas.IntersectClipRect({left, bandTop, left + AreaWidth, bandBottom});
  // Document rows map to the page as the slice's do.
  Canvas.Translate(left, top + Page.SliceY * Scale);
  if (Scale != 1) Canvas.Scale(Scale, Scale);
  Canvas.Translate(0, -Page.Top);
  const float realTop = Box.RealTop;
  const TRectF saved = e.BoxRect;
  e.BoxRect.Top = Page.Top + (Box.Top - Page.SliceY) - realTop - e.MarginTop;
  e.BoxRect.Bottom = Page.Top + (Box.Bottom - Page.SliceY) - realTop + e.MarginBottom;
  struct TRestore {
    TElement& E;
    TRectF Box;
    ~TRestore() { E.BoxRect = Box; }
  } restore{e, saved};
  TPaintContext P = Doc.StartPaintContext();
  P.OffsetX = Box.RealLeft;
  P.OffsetY = realTop;
  if (e.HasFlag(nfHasBackground)) e.PaintBackground(P);
  e.PaintBorders(P);
  L.Paged = true;
}

void THtPager::PaintPage(THtCanvas& Canvas, int32_t Index) {
  THtPageSlice& page = Pages[size_t(Index)];
  TLayoutContext& L = Doc.LayoutContext;
  L.CurrentPage = Index;
  // As the paint pass does: footnotes, heading and footer, then the tree.
  // Footnotes stand at the bottom of the content area, above the footer.
  const THtPageSetup& setup = Doc.PageSetup;
  float noteY = setup.MarginTop + AreaHeight - BottomReserve - page.FootnoteHeight;
  for (TElement* note : page.Footnotes) {
    PaintRunning(Canvas, *note, noteY, false);
    noteY += std::round(note->GetBoxHeight());
  }
  PaintFurniture(Canvas, Index);
  if (page.HeadBottom > page.HeadTop) PaintSlice(Canvas, page.HeadTop, page.HeadBottom, page.OuterTop * Scale);
  PaintSlice(Canvas, page.Top, page.Bottom, page.SliceY * Scale);
  // The boxes continued from the page before open again above the slice
  // (around and below a repeated head); those running on to the next page
  // close below it, at the end of the page's room.
  const float headEnd = page.OuterTop + (page.HeadBottom - page.HeadTop);
  const float sliceEnd = page.SliceY + (page.Bottom - page.Top);
  for (const THtPageBox& box : page.Boxes) {
    if (box.Top < page.OuterTop) PaintBox(Canvas, page, box, box.Top, page.OuterTop);
    if (box.Top < page.SliceY) PaintBox(Canvas, page, box, std::max(box.Top, headEnd), page.SliceY);
    if (box.Bottom > sliceEnd) PaintBox(Canvas, page, box, sliceEnd, box.Bottom);
  }
  AddPageLinks(Canvas, Index, page.SliceY * Scale);
}

}  // namespace ht
