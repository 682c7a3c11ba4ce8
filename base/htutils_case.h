// Case mapping of UTF-16 text beyond ASCII, by a fixed table of the Latin,
// Greek, Cyrillic and Armenian letters and the full-width Latin ones, so
// that it is the same on every machine whatever the process locale. Used for
// keys that ignore case (font and family names, image names) and for
// hyphenation rules; characters outside the table stay as they are.
#pragma once

#include "base/htutils_base.h"

namespace ht {

WChar HtWideUpperChar(WChar c);
WChar HtWideLowerChar(WChar c);
WString HtWideUpper(WStringView s);
WString HtWideLower(WStringView s);

}  // namespace ht
