// The drop-down contents of the equation tool bar and of the HTML editor's
// equation button: per list its style element and rows of choice boxes
// (each a "div" with the id "math" around the template it inserts).
#pragma once

#include <string_view>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

struct THtMathChoiceList {
  const char* ItemClass;  // the button whose drop-down shows the list
  WString Style;
  std::vector<std::vector<WString>> Rows;
};

// Every list, in tool bar order, the HTML editor's equations last.
std::vector<THtMathChoiceList> MathChoiceLists();
// The drop-down HTML of a button class: the style, then the rows with
// "<br>" between them; empty for an unknown class.
WString MathChoiceListHTML(std::string_view ItemClass);

}  // namespace ht
