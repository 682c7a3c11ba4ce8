// Link areas of paged output: every "a" element with an href registers one
// area per line it covers as a link source (kind 0) on each page that shows
// it, and every element with an id registers its lines as a link target
// (kind 1) once, on the page where it starts. Areas are in page pixels and
// clipped to the page's slice; exporters turn them into clickable areas.
#include <algorithm>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_pages.h"

namespace ht {

namespace {

// More line areas than this per element are not registered (hostile
// documents: one inline link over a whole book).
constexpr int32_t kMaxLinkLines = 4096;

}  // namespace

void THtPager::CollectLinks(TElement& E) {
  TBaseElementStyle* s = E.GetStyle();
  const bool source = s && s->PseudoClassState.Contains(TCSSPseudoClass::pcLink) && E.HasAttribute(u"href");
  const bool target = !E.GetId().empty();
  if (!source && !target) return;
  const int32_t first = E.GetFirstLine();
  const int32_t last = std::min(E.GetLastLine(), first + kMaxLinkLines - 1);
  const float dx = E.GetSurfaceLeft(), dy = E.GetSurfaceTop();
  for (int32_t line = first; line <= last; ++line) {
    TRectF r;
    E.GetLineRect(line - first, r);
    if (!(r.Right > r.Left) || !(r.Bottom > r.Top)) continue;
    TLinkArea area{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy, &E, 0};
    if (source) Links.push_back(area);
    if (target) {
      area.Kind = 1;
      Links.push_back(area);
    }
  }
}

void THtPager::AddPageLinks(THtCanvas& Canvas, int32_t Index, float SliceY) {
  const THtPageSlice& page = Pages[size_t(Index)];
  // Links start in document order: those starting above the page's bottom
  // join the open ones; those that end above its top are done.
  while (NextLink < Links.size() && Links[NextLink].Top < page.Bottom) OpenLinks.push_back(NextLink++);
  std::erase_if(OpenLinks, [&](size_t K) { return Links[K].Bottom <= page.Top; });
  const THtPageSetup& setup = Doc.PageSetup;
  const float left = setup.MarginLeft, top = setup.MarginTop + TopReserve + SliceY;
  for (size_t k : OpenLinks) {
    const TLinkArea& link = Links[k];
    // A target counts once, on the page where it starts.
    if (link.Kind == 1 && link.Top < page.Top) continue;
    const float t = std::max(link.Top, page.Top), b = std::min(link.Bottom, page.Bottom);
    const float l = std::max(link.Left, 0.0f), r = std::min(link.Right, AreaWidth / Scale);
    if (!(b > t) || !(r > l)) continue;
    const TRectF rect{left + l * Scale, top + (t - page.Top) * Scale, left + r * Scale, top + (b - page.Top) * Scale};
    if (link.Kind == 1) {
      Canvas.AddLink(rect, WideToUtf8(link.Element->GetId()), 1);
      continue;
    }
    const std::string href = WideToUtf8(link.Element->GetAttribute(u"href"));
    Canvas.BeginLink(href, WStringView(link.Element->GetAttribute(u"title")));
    Canvas.AddLink(rect, href, 0);
    Canvas.EndLink();
  }
}

}  // namespace ht
