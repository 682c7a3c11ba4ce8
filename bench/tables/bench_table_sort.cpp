// Sorting and grouping body rows: a generated table of 10,000 and 100,000
// rows x 8 columns (the larger must cost about ten times as much, n log n,
// and stay under a second). The document is parsed and styled once; each
// iteration sorts by a column (the direction flips every time), or groups
// by a column and ungroups again (or ungroups a grouped table and groups it
// again, with the grouping untimed). Nothing is laid out.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "tables/httables.h"

namespace {

using namespace ht;

void EnsureSortEngine() {
  static const bool ready = [] {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    return true;
  }();
  (void)ready;
}

// Rows x 8 cells: an id, a name, one of 7 kinds, a number (class "float"),
// an owner, a date (class "date"), a state and a note; rows in a scrambled
// order so that no sort starts sorted.
std::string SortTable(int64_t Rows) {
  std::string html = "<table id=t><thead><tr><th field=id>Id</th><th field=name>Name</th><th field=kind>Kind</th>"
                     "<th field=size>Size</th><th>Owner</th><th>Date</th><th>State</th><th>Note</th></tr></thead><tbody>";
  for (int64_t i = 0; i < Rows; ++i) {
    const int64_t k = i * 7919 % Rows;
    const std::string n = std::to_string(k);
    html += "<tr><td field=id>" + n + "</td><td>item " + n + "</td><td field=kind>kind " + std::to_string(k % 7) +
            "</td><td class=float>" + std::to_string(k * 37 % 100000) + "</td><td>owner " + std::to_string(k % 13) +
            "</td><td class=date>2026-" + std::to_string(1 + k % 12) + "-" + std::to_string(1 + k % 28) +
            "</td><td>open</td><td>a short note " + n + "</td></tr>";
  }
  return html + "</tbody></table>";
}

std::unique_ptr<THtDocument> SortDocument(int64_t Rows) {
  EnsureSortEngine();
  auto doc = std::make_unique<THtDocument>(&THtCanvasClass::Base());
  doc->Parse(Utf8ToWide(SortTable(Rows)));
  doc->UpdateStyles();
  return doc;
}

TTableElement* FindTable(THtDocument& Doc) {
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement())
    if (auto* t = dynamic_cast<TTableElement*>(e)) return t;
  return nullptr;
}

// Column 1: text; 3: numbers; 5: dates.
void BM_SortRows(benchmark::State& State) {
  std::unique_ptr<THtDocument> doc = SortDocument(State.range(0));
  TTableElement* t = FindTable(*doc);
  const int32_t col = int32_t(State.range(1));
  for (auto _ : State) {
    t->SortByColumn(col);
    benchmark::DoNotOptimize(t->BodyRows.front());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_SortRows)
    ->ArgsProduct({{10000, 100000}, {1, 3, 5}})
    ->ArgNames({"rows", "col"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// Grouping by the kind column (7 groups) or by the id column (a group per
// row); the ungrouping that readies the next iteration is not timed.
void BM_GroupRows(benchmark::State& State) {
  std::unique_ptr<THtDocument> doc = SortDocument(State.range(0));
  TTableElement* t = FindTable(*doc);
  const int32_t col = int32_t(State.range(1));
  const WString field = col == 2 ? u"kind" : u"id";
  for (auto _ : State) {
    t->SortColumn = -1;  // each grouping sorts afresh
    t->GroupByColumn(col);
    benchmark::DoNotOptimize(t->BodyRows.front());
    State.PauseTiming();
    t->UngroupColumn(field, -1);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_GroupRows)
    ->ArgsProduct({{10000, 100000}, {0, 2}})
    ->ArgNames({"rows", "col"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// The heap that grouping by the id column keeps per group row it makes (a
// group row per row), read from the allocator around one grouping of the
// freshly styled table: a size, not a time (one iteration).
void BM_GroupRowBytes(benchmark::State& State) {
  std::unique_ptr<THtDocument> doc = SortDocument(State.range(0));
  TTableElement* t = FindTable(*doc);
  for (auto _ : State) {
    const size_t before = mallinfo2().uordblks;
    t->SortColumn = -1;
    t->GroupByColumn(0);
    const double kept = double(mallinfo2().uordblks) - double(before);
    const double groups = double(t->BodyRows.size()) - double(State.range(0));
    if (groups > 0) State.counters["bytes_per_group_row"] = kept / groups;
    State.PauseTiming();
    t->UngroupColumn(u"id", -1);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_GroupRowBytes)->Arg(100000)->ArgName("rows")->Iterations(1)->Unit(benchmark::kMillisecond);

// Ungrouping a table grouped by the kind column (7 group rows) or by the
// id column (a group row per row): the group rows go and the hidden
// column's cells are shown and restyled again. The grouping that readies
// the next iteration is not timed.
void BM_UngroupRows(benchmark::State& State) {
  std::unique_ptr<THtDocument> doc = SortDocument(State.range(0));
  TTableElement* t = FindTable(*doc);
  const int32_t col = int32_t(State.range(1));
  const WString field = col == 2 ? u"kind" : u"id";
  for (auto _ : State) {
    State.PauseTiming();
    t->SortColumn = -1;
    t->GroupByColumn(col);
    State.ResumeTiming();
    t->UngroupColumn(field, -1);
    benchmark::DoNotOptimize(t->BodyRows.front());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_UngroupRows)
    ->ArgsProduct({{10000, 100000}, {0, 2}})
    ->ArgNames({"rows", "col"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
