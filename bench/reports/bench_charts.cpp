// Building report charts: a line chart of 100,000 points and a column chart
// of 1,000 categories (definition parse, rows, ranges, axes and SVG text),
// reported as points or categories per second.
#include <benchmark/benchmark.h>

#include <string>

#include "base/htutils_base.h"
#include "reports/htchart.h"
#include "reports/htreports_unit.h"

namespace ht {
namespace {

std::string ChartText(const char* Type, int Rows, bool Marks) {
  std::string xml = std::string("<chart width=\"1200\" height=\"600\"><series><s type=\"") + Type +
                    "\" x=\"name\" y=\"v\"" + (Marks ? " marks=\"true\"" : "") + "/></series><rowdata>";
  for (int i = 0; i < Rows; ++i)
    xml += "<R name=\"c" + std::to_string(i) + "\" v=\"" + std::to_string((i * 7919) % 1000 + (i % 13) * 0.25) + "\"/>";
  return xml + "</rowdata></chart>";
}

void BuildChart(benchmark::State& state, const char* Type, int Rows, bool Marks) {
  HtInitialize(nullptr, {&HtReportsUnit()});
  const WString text = Utf8ToWide(ChartText(Type, Rows, Marks));
  size_t length = 0;
  for (auto _ : state) {
    THtChartProcessor p;
    p.Load(nullptr, text);
    const WString svg = p.Build();
    length = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Rows);
  state.counters["svg_chars"] = double(length);
  HtFinalize();
}

void BM_LineChart100kPoints(benchmark::State& state) { BuildChart(state, "line", 100000, false); }
void BM_BarChart1000Categories(benchmark::State& state) { BuildChart(state, "vbar", 1000, true); }

BENCHMARK(BM_LineChart100kPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChart1000Categories)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
