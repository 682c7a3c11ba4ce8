#include "reports/htreports_unit.h"

#include "reports/htreports.h"
#include "reports/htsql.h"
#include "reports/httemplates.h"

namespace ht {

namespace {

void StartReports(IHtHost&) {
  RegisterStandardTemplateFunctions();
  RegisterStandardAdapters();
  RegisterStandardReportTags();
  RegisterReportScriptFunctions();
}

void StopReports() {
  ClearReportTags();
  DefaultReportStyle() = StandardReportStyle();
  DefaultReportAdapter() = nullptr;
  ClearAdapterClasses();
  ClearTemplateFunctions();
}

}  // namespace

const THtUnit& HtReportsUnit() {
  static constexpr THtUnit unit{"reports", 10, &StartReports, &StopReports};
  return unit;
}

}  // namespace ht
