// Small text helpers shared by the files of the RTF converter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/htutils_base.h"
#include "css/htmlcss_styleset.h"

namespace ht::rtf {

// ASCII text widened.
WString Widen(std::string_view S);
// UTF-16 text as UTF-8.
std::string Narrow(WStringView S);
// "#rrggbb" of a 0x00RRGGBB value.
std::string HexColor(uint32_t RGB);
// The set's declaration text, escaped for a double-quoted attribute.
WString StyleText(const TCSSStyleSet& CSS);
// Removes Name from the set when present.
void RemoveProp(TCSSStyleSet& CSS, std::string_view Name);
// True when the two sets write the same declaration text.
bool SameCSS(const TCSSStyleSet& A, const TCSSStyleSet& B);
// Tabs become four spaces and pairs of spaces "&nbsp; ", until no two spaces
// stand together; a run that contains "<" is left as it is.
WString FixSpaces(WStringView Run);
// Text with leading and trailing characters up to U+0020 removed.
WStringView Trim(WStringView S);
bool StartsWith(WStringView S, std::u16string_view Prefix);
// A number in the "0.#" or "0.##" style: at most Decimals decimals, no
// trailing zeros.
std::string FormatNumber(double V, int Decimals);

}  // namespace ht::rtf
