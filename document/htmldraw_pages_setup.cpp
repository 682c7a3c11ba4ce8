// The document's side of paged media: switching to print media, the page
// size and margins from the @page rule or a size text, and recording the
// pages.
#include <memory>

#include "css/htmlcss_measure.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_pages.h"

namespace ht {

namespace {

// The tokens of a declaration joined by single spaces.
WString DeclarationText(const TCSSValue* Value) {
  WString text;
  if (!Value) return text;
  for (const TCSSToken& t : Value->Tokens) {
    if (!text.empty()) text += u' ';
    text += WString(t.Text);
  }
  return text;
}

float MarginPx(TBaseElementStyle& S, void (TBaseElementStyle::*Get)(TMeasure&)) {
  TMeasure m;
  m.Init(&S);
  (S.*Get)(m);
  if (m.IsAuto() || m.Unit == TMeasureUnit::muPercent) return 0;
  const float px = m.ToPixels();
  return px > 0 && px < 1e5f ? px : 0;
}

}  // namespace

void THtDocument::SetupPagedMedia(int32_t Orientation, const WString& SizeText) {
  if (MediaType != TCSSMedia::cmPrint || !LayoutContext.Paged) {
    MediaType = TCSSMedia::cmPrint;
    LayoutContext.Paged = true;
    SetStyleCalculated(false);
    UpdateStyles();
  }
  // The @page rule styles an element of that name, appended for the time
  // of reading it.
  WString size = SizeText;
  if (std::unique_ptr<TElement> page = CreateElement(u"@page")) {
    TElement* element = page.get();
    AppendChild(std::move(page));
    element->CalculateStyle(StyleSheet.get());
    if (TBaseElementStyle* s = element->GetStyle()) {
      if (size.empty() && s->Present.test(cssprop::Size)) size = DeclarationText(s->FindValue(cssprop::Size));
      PageSetup.MarginLeft = MarginPx(*s, &TBaseElementStyle::GetMarginLeftMeasure);
      PageSetup.MarginTop = MarginPx(*s, &TBaseElementStyle::GetMarginTopMeasure);
      PageSetup.MarginRight = MarginPx(*s, &TBaseElementStyle::GetMarginRightMeasure);
      PageSetup.MarginBottom = MarginPx(*s, &TBaseElementStyle::GetMarginBottomMeasure);
    }
    RemoveChild(element);
  }
  if (!size.empty()) HtApplyPageSizeText(size, PageSetup, DPI, Zoom, false);
  if (Orientation == 0 || Orientation == 1) PageSetup.Landscape = Orientation == 1;
}

void THtDocument::ApplyPageSizeText(const WString& Text) { HtApplyPageSizeText(Text, PageSetup, DPI, 1, true); }

int32_t THtDocument::RecordPages(THtCanvas& Canvas) {
  THtPager pager(*this);
  pager.Record(Canvas);
  return int32_t(pager.Pages.size());
}

}  // namespace ht
