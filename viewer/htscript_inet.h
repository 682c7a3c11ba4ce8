// The script class of the HTTP client: trusted host scripts create a
// THtInetClient; and what page scripts use of table elements (a table's
// SortColumn, a cell's Col). Registered by its own start-up unit, started
// after the script engine's.
#pragma once

#include "base/htinit.h"

namespace ht {

const THtUnit& HtViewerScriptUnit();

}  // namespace ht
