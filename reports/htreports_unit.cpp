/*
 * Ties the start and stop of the reports subsystem into one unit record. Starting fills the
 * registries, and stopping clears chart types, tags, adapter classes and template functions in
 * reverse order, resetting the default style and adapter in between.
 */
#include "reports/htreports_unit.h"

#include "reports/htchart.h"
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
  RegisterStandardChartTypes();
  RegisterChartTag();
  RegisterChartScriptClass();
}

void StopReports() {
  ClearChartTypes();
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
