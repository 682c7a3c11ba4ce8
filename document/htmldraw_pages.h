// Paged output of a document (THtPager): the document is laid out for the
// page at the width of the page content area, the laid-out tree is cut
// into page slices at places where no line, kept-together table row, short
// float or page-break-inside: avoid box is cut, and every page is painted
// into a page of a paged canvas: its slice of the document, the repeated
// head of a table that runs on from the page before, the boxes the page
// closes at its end and opens again at its top, the footnotes whose calls
// lie on the page, and the running heading and footer (or those of the
// document section in force).
//
// The layout for the page does what a layout of each page would do to the
// lines: a forced break at an element on a line ends the line there and is
// taken only once the page holds content, and a float that goes to the
// next page ends its line before it (found by a first layout; a second one
// ends the line). A multi-column box that pages end across fills the
// columns of each page in turn, the first to the page end, then the next,
// and continues in its columns at the next page's top; only its last page
// balances the lines over the columns. The page ends across the box come
// from the cut: the tree is laid out again with them until the cut keeps
// the ends the layout used (a few rounds at most).
//
// Break rules: a line never breaks (unless it is taller than the page); a
// table row moves to the next page when it is kept together (its
// page-break-inside is avoid, or it is shorter than a tenth of the page)
// and is otherwise cut; a float shorter than half the page moves whole
// once content stands above it on the page; a block box with
// page-break-inside: avoid whose lines do not fit moves whole, whatever
// its height, when the page already holds content above it; a table with
// page-break-inside: avoid that does not fit moves whole (one taller than
// a page only when content stands above it); a row group with
// page-break-inside: avoid moves whole when it does not start the page and
// its part on the page is shorter than 0.8 of the page; page-break-before
// and after: always force breaks. A box with borders, padding or a
// background that the page end cuts is closed there (its bottom padding
// and border stretched to the end of the page's room, as a cut row is) and
// opened again at the next page's top (its top border and padding, not its
// margin); its edges stay with its first and last lines. Whatever is
// taller than the page is cut, and every page advances, so paging always
// ends, in time linear in the content.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_geometry.h"
#include "document/htmldraw_pagesetup.h"
#include "render/htmldraw_layout_context.h"

namespace ht {

class THtCanvas;
class THtDocument;
class THtPagedWalk;
class TElement;

// A box that a page closes at its end or opens again at its top: its
// background and borders are painted on the page from Top to Bottom, in
// rows of the page's content area (0 at its top, before any fit scale).
struct THtPageBox {
  TElement* Element = nullptr;  // not owned
  float Top = 0, Bottom = 0;
  // Where the element's box stands in the document (GetRealLeft and
  // GetRealTop), found once when the pages are cut: a page of a deep nest
  // paints many boxes, and each walk up the tree costs its depth.
  float RealLeft = 0, RealTop = 0;
};

struct THtPageSlice {
  float Top = 0, Bottom = 0;  // the document's rows [Top, Bottom) shown on the page
  // The rows of the content area above the slice: the top borders and
  // padding of the boxes continued from the page before (first those
  // around a repeated table head, OuterTop rows, then the head, then those
  // inside the table); and the row where the page's room ends (above its
  // footnotes), to which the boxes that run on to the next page stretch.
  float OuterTop = 0, SliceY = 0, End = 0;
  std::vector<THtPageBox> Boxes;
  // The head of a table continued from the page before, painted above the
  // slice: the document's rows [HeadTop, HeadBottom).
  float HeadTop = 0, HeadBottom = 0;
  std::vector<TElement*> Footnotes;  // not owned
  float FootnoteHeight = 0;
  TElement* Section = nullptr;  // the "doc-section" in force, not owned
  int32_t SectionFirstPage = 0;
  bool Landscape = false;
};

class THtPager {
 public:
  explicit THtPager(THtDocument& Doc);
  ~THtPager();
  THtPager(const THtPager&) = delete;
  THtPager& operator=(const THtPager&) = delete;

  // Sets the document up for paged media (print media, the @page size and
  // margins unless the document's PageSetup was given), lays it out for the
  // page and cuts it into Pages.
  void Paginate();
  // Paints every page into Canvas, a paged canvas (the recording canvas):
  // its page size is set, a page is added per slice, and FinishDocument
  // fills in the page count. Paginate runs first when it has not.
  void Record(THtCanvas& Canvas);

  std::vector<THtPageSlice> Pages;
  // The most pages a document prints: a taller one (a box millions of
  // pixels high) prints its first pages only.
  size_t MaxPages = 10'000;
  // The page content area in CSS pixels (page less margins), the part of it
  // that running headings and footers take, and the scale of "fit".
  float AreaWidth = 0, AreaHeight = 0;
  float TopReserve = 0, BottomReserve = 0;
  float Scale = 1;

  // Break arithmetic, exposed for tests: the height of the document slice a
  // page holds before footnotes and a repeated table head.
  float SliceHeight() const { return (AreaHeight - TopReserve - BottomReserve) / Scale; }

 private:
  struct TSpan {
    float Top = 0, Bottom = 0;
  };
  // A box kept together: the page does not end inside [Top, Bottom) while
  // the part on the page is shorter than MaxPart, the box does not start
  // the page and (with NeedsContent) content stands above it on the page.
  struct TKeep {
    float Top = 0, Bottom = 0;
    float MaxPart = 0;
    bool NeedsContent = false;
  };
  struct TForced {
    float Y = 0;
    int8_t Orientation = -1;  // -1 as before, 0 portrait, 1 landscape
  };
  struct THead {
    float TableTop = 0, TableBottom = 0, HeadTop = 0, HeadBottom = 0;
    TElement* Table = nullptr;
  };
  // A block box with borders, padding or a background, in document rows:
  // its border box and its content box.
  struct TBox {
    float Top = 0, Bottom = 0, ContentTop = 0, ContentBottom = 0;
    TElement* Element = nullptr;
    float RealLeft = 0, RealTop = 0;  // the element's GetRealLeft and GetRealTop
    int32_t Parent = -1;         // the nearest box around it
    mutable uint32_t Mark = 0;   // in the set last marked (MarkSet)
    mutable int32_t Slot = -1;   // cutting: its place in the page's Boxes
    float TopEdge() const { return ContentTop - Top; }
    float BottomEdge() const { return Bottom - ContentBottom; }
  };
  struct TNote {
    float Anchor = 0;
    float Height = 0;
    TElement* Element = nullptr;
  };
  struct TSection {
    float Top = 0;
    TElement* Element = nullptr;
  };
  // A link source (Kind 0: an "a" element with an href, one area per line)
  // or a link target (Kind 1: an element with an id), in document pixels.
  struct TLinkArea {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    TElement* Element = nullptr;
    uint8_t Kind = 0;
  };

  void LayoutForPage();
  void MeasureFurniture();
  void Collect();
  void CollectElement(TElement& E, int32_t Depth);
  void Cut();
  bool FindFloatsToNextPage();
  // The page ends that cut the content of each multi-column box; true when
  // they differ from those the layout used (it is laid out again then).
  bool FindColumnPageEnds();
  float BreakBefore(float Start, float Limit) const;
  bool HasContent(float Start, float Y) const;
  const THead* HeadAt(float Y) const;
  // The boxes whose content the page end at Y cuts (Top < Y < ContentBottom),
  // from Live and from the boxes starting at or after NextBox.
  void OpenAt(float Y, std::vector<size_t>& Out) const;
  // Marks the boxes of Set for AncestorEdges.
  void MarkSet(const std::vector<size_t>& Set) const;
  // The sum of the top (or bottom) edges of the marked boxes around Box.
  float AncestorEdges(size_t Box, bool Top) const;
  // The largest sum of edges over a box of Set and the boxes of Set around
  // it (boxes side by side count once); marks Set.
  float EdgeDepth(const std::vector<size_t>& Set, bool Top) const;
  // The page's entry for box K, over the page rows [Top, Bottom).
  THtPageBox PageBox(size_t K, float Top, float Bottom) const {
    const TBox& b = Boxes[K];
    return {b.Element, Top, Bottom, b.RealLeft, b.RealTop};
  }
  void PaintBox(THtCanvas& Canvas, const THtPageSlice& Page, const THtPageBox& Box, float From, float To);
  void PaintPage(THtCanvas& Canvas, int32_t Index);
  void PaintSlice(THtCanvas& Canvas, float DocTop, float DocBottom, float PageY);
  void PaintFurniture(THtCanvas& Canvas, int32_t Index);
  TElement* SectionFurniture(const THtPageSlice& Page, int32_t Index, std::u16string_view Tag);
  void PaintRunning(THtCanvas& Canvas, TElement& E, float Y, bool Relayout = true);
  // Link areas (htmldraw_pages_links.cpp): gathered with the other spans,
  // and registered with the canvas on the pages that show them.
  void CollectLinks(TElement& E);
  void AddPageLinks(THtCanvas& Canvas, int32_t Index, float SliceY);

  THtDocument& Doc;
  bool Done = false;
  TRect SliceArea{};  // what the tree is laid out for
  float DocBottom = 0;
  std::vector<TSpan> Spans;  // unbreakable, merged and sorted after Collect
  std::vector<TKeep> Keeps;  // sorted by Top after Collect
  std::vector<TForced> Forced;
  std::vector<THead> Heads;
  std::vector<TNote> Notes;
  std::vector<TSection> Sections;
  std::vector<TLinkArea> Links;  // sorted by Top after Collect
  std::vector<TBox> Boxes;        // sorted by Top (outer boxes first) after Collect
  // Floats that move to the next page (a page ends at their top) with text
  // before them on their line: a second layout ends that line before them.
  std::vector<TElement*> Floats;
  std::vector<const void*> FloatsToNextPage;  // sorted
  // Multi-column boxes: each page's columns are filled to the page end by a
  // layout that knows where the pages end across the box (found by the
  // layout and cut before it).
  std::vector<TElement*> ColumnBoxes;
  std::vector<TLayoutContext::TColumnPageEnds> ColumnEnds;  // sorted by Owner
  std::vector<size_t> Live;       // cutting: the boxes open at the page's start
  size_t NextBox = 0;             // cutting: the first box starting after it
  mutable uint32_t MarkStamp = 0;
  size_t NextLink = 0;           // recording: the first link not yet met
  std::vector<size_t> OpenLinks;  // recording: links reaching the next page
  std::unique_ptr<THtPagedWalk> Walk;  // while recording
};

}  // namespace ht
