// The script class of the HTTP client: trusted host scripts create a
// THtInetClient. Registered by its own start-up unit, started after the
// script engine's.
#pragma once

#include "base/htinit.h"

namespace ht {

const THtUnit& HtViewerScriptUnit();

}  // namespace ht
