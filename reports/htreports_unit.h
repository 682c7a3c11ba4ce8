// Start-up of the reports subsystem: the standard template functions and
// the data adapters ("directory", "xml", "json", "sqlite").
#pragma once

#include "base/htinit.h"

namespace ht {

const THtUnit& HtReportsUnit();

}  // namespace ht
