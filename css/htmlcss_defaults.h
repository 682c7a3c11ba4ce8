// The built-in style sheets (user agent and table defaults), what the CSS
// engine sets up at start and frees at the end, and small readers kept with
// these defaults.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/htinit.h"
#include "css/htmlcss_types.h"

namespace ht {

class TCSSStyleSheet;

// The CSS texts of the two built-in sheets, one rule per line.
std::string_view UserAgentCSSText();
std::string_view TableDefaultsCSSText();

// The user-agent sheet, built on the first call (orders 1, 2, ... in source
// order, weight 0). Main thread only.
TCSSStyleSheet* GetDefaultStyleSheet();
// The table-defaults sheet (orders from 101, weight 0); null outside
// InitializeHtmlCss .. FinalizeHtmlCss.
TCSSStyleSheet* TableDefaultsSheet();

// Start of the CSS engine: the property table, then the table-defaults
// sheet. The end frees both built-in sheets and the property table.
void InitializeHtmlCss();
void FinalizeHtmlCss();
// The CSS unit for HtInitialize: InitializeHtmlCss at start-up,
// FinalizeHtmlCss at shut-down.
const THtUnit& HtCssUnit();

// Pixel size for the value of an HTML size attribute ("3" 16, "+1" 18,
// "12pt" 12; 10 for anything unreadable or below 1).
int32_t HTMLFontSizeToPixels(std::string_view Text);
// Alignment from the first letter of Text (c, j, r, x; else and empty
// thLeft), ignoring ASCII case.
THAlign AlignFromLetter(std::string_view Text);

struct TPageSize {
  std::string_view Name;
  int32_t WidthMM, HeightMM;
};
// The named page sizes of @page size.
std::span<const TPageSize> PageSizes();
// The symbols of Roman numerals, from "I" to "M".
std::span<const std::string_view> RomanSymbols();

}  // namespace ht
