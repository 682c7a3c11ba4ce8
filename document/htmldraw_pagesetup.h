// The page a paged document is laid out for (THtPageSetup): paper size in
// millimetres, orientation, the "fit" request and the page margins, and the
// reading of a page size text ("A4 landscape", "100mm 50mm", "letter fit").
#pragma once

#include <cstdint>
#include <string_view>

#include "base/htutils_strings.h"

namespace ht {

struct THtPageSetup {
  float WidthMM = 0, HeightMM = 0;  // 0: not set (a 210 x 297 mm page is used)
  bool Landscape = false;
  bool FitToPage = false;  // content wider than the page is scaled down to its width
  // Page margins in CSS pixels, from the @page rule.
  float MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;

  // Width and height in millimetres as laid out: A4 when unset, swapped to
  // landscape shape when Landscape is set.
  float UsedWidthMM() const;
  float UsedHeightMM() const;
};

// The paper of that exact (case-sensitive) name; false when there is none.
bool HtPaperSize(std::string_view Name, float& WidthMM, float& HeightMM);

// A CSS length text ("12mm", "2in", "300px", "20pt") in CSS pixels; false
// for anything else (a bare number is not a length here).
bool HtParseLengthPx(std::u16string_view Text, float& Px);

// Applies a size text to Setup: a paper name, or two lengths (width and
// height; one length makes a square page), then an orientation word
// ("landscape" sets Landscape, any other word clears it), then "fit" for
// FitToPage. Lengths become millimetres at DPI pixels per inch over Zoom;
// RoundMM rounds them to whole millimetres. A first token that is neither
// a paper name nor a length leaves the size as it was; false then.
bool HtApplyPageSizeText(std::u16string_view Text, THtPageSetup& Setup, int32_t DPI, float Zoom, bool RoundMM);

}  // namespace ht
