// Start-up of the reports subsystem: the standard template functions and
// the data adapters ("directory", "xml", "json", "sqlite"), the report tags
// "barcode" and "qrcode", and the script function "runhtreport" (the script
// unit must be started too).
#pragma once

#include "base/htinit.h"

namespace ht {

const THtUnit& HtReportsUnit();

}  // namespace ht
