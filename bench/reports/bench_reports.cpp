// Templates over 100,000 rows of XML data, and data packets from a
// 100,000-row SQLite table (rows per second). BM_SQLiteReadOnly reads the
// same rows with SQLite alone, as the floor the packet writer adds to.
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <string>

#include "base/htutils_base.h"
#include "reports/htreports_unit.h"
#include "reports/htsql.h"
#include "reports/httemplates.h"

namespace ht {
namespace {

// Two groups of benchmarks work on similar generated rows. The template ones build an XML packet
// once and render it through RenderRows, differing just in the template text. The database ones
// fill an in-memory table with MakeDatabase and read it back, once through the adapter and once
// with bare SQLite calls. Generating the rows is never timed, and kRows sets both the data size
// and the reported rate.
constexpr int kRows = 100000;

// Row 1000 gets the name "Name 23 & Co" (1000 mod 977 = 23), the price 3000.25 and day 10. The day
// stays between 10 and 29, so it needs no zero padding and is valid in January.
std::unique_ptr<THtXMLNode> MakePacket() {
  std::string xml = "<DATAPACKET><METADATA/><ROWDATA>";
  for (int i = 0; i < kRows; ++i)
    xml += "<R ROW=\"" + std::to_string(i) + "\" NAME=\"Name " + std::to_string(i % 977) + " &amp; Co\" PRICE=\"" +
           std::to_string(i * 3) + ".25\" DAY=\"2024-01-" + std::to_string(10 + i % 20) + "\"/>";
  xml += "</ROWDATA></DATAPACKET>";
  return THtXMLNode::CreateXML(Utf8ToWide(xml));
}

void RenderRows(benchmark::State& state, const char16_t* text) {
  HtInitialize(nullptr, {&HtReportsUnit()});
  auto packet = MakePacket();
  auto root = THtXMLNode::CreateXML(u"<root/>");
  size_t length = 0;
  for (auto _ : state) {
    // Built inside the loop, so preparing the template counts towards the time. The variables are
    // raw pointers; packet and root are owned outside the loop and outlive each template.
    THtTemplate t(text);
    t.SetVariable(u".", root.get());
    t.SetVariable(u"DATA", packet.get());
    WString out = t.Render();
    length = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
  state.counters["chars"] = double(length);
  HtFinalize();
}

void BM_TemplatePlainValues(benchmark::State& state) {
  RenderRows(state, u"<table>{{#DATA}}<tr><td>{{-index}}</td><td>{{NAME}}</td><td>{{PRICE}}</td><td>{{DAY}}</td></tr>{{/DATA}}</table>");
}
BENCHMARK(BM_TemplatePlainValues)->Unit(benchmark::kMillisecond);

// Over the same packet as the plain template, this adds a section for the first row, an upper-case
// section, and number and date formats, so the gap between the two rows is mostly their cost.
void BM_TemplateFormatsAndFunctions(benchmark::State& state) {
  RenderRows(state,
             u"<table>{{#DATA}}<tr{{#-first}} class=\"first\"{{/-first}}><td>{{#upper}}{{NAME}}{{/upper}}</td>"
             u"<td>{{PRICE(#,##0.00)}}</td><td>{{DAY(dd.mm.yyyy)}}</td></tr>{{/DATA}}</table>");
}
BENCHMARK(BM_TemplateFormatsAndFunctions)->Unit(benchmark::kMillisecond);

// The caller closes the returned connection. Prices and days follow the same formulas as the XML
// packet, while the note is null on every third row from row 0.
sqlite3* MakeDatabase() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "create table t (id integer, name text, price real, day date, note text)", nullptr, nullptr, nullptr);
  // One transaction around the inserts spares SQLite a commit per row.
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "insert into t values (?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (int i = 0; i < kRows; ++i) {
    const std::string name = "Name " + std::to_string(i % 977);
    const std::string day = "2024-01-" + std::to_string(10 + i % 20);
    sqlite3_bind_int(insert, 1, i);
    // SQLITE_TRANSIENT makes SQLite copy the text, as the string is gone after this pass; the
    // literal note below can be bound as static.
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, i * 3 + 0.25);
    sqlite3_bind_text(insert, 4, day.c_str(), -1, SQLITE_TRANSIENT);
    if (i % 3 == 0)
      sqlite3_bind_null(insert, 5);
    else
      sqlite3_bind_text(insert, 5, "a note", -1, SQLITE_STATIC);
    sqlite3_step(insert);
    // A reset keeps the old bindings, which is harmless because all five parameters are bound
    // again for each row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  return db;
}

void BM_DataPacketFromSQLite(benchmark::State& state) {
  sqlite3* db = MakeDatabase();
  THtSQLiteAdapter adapter;
  adapter.UseConnection(db);
  for (auto _ : state) {
    auto packet = adapter.Query(u"select id, name, price, day, note from t");
    benchmark::DoNotOptimize(packet.get());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
  // The adapter is still alive when the database closes, so the connection is taken away from it
  // first.
  adapter.UseConnection(nullptr);
  sqlite3_close(db);
}
BENCHMARK(BM_DataPacketFromSQLite)->Unit(benchmark::kMillisecond);

void BM_SQLiteReadOnly(benchmark::State& state) {
  sqlite3* db = MakeDatabase();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select id, name, price, day, note from t", -1, &stmt, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < 5; ++c) {
        // Asking for text makes SQLite convert numbers too, so the floor includes that conversion.
        // The length is read afterwards, when it refers to the UTF-8 text; a null note adds 0.
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        bytes += size_t(sqlite3_column_bytes(stmt, c));
      }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
  sqlite3_close(db);
}
BENCHMARK(BM_SQLiteReadOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
