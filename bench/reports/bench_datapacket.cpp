// A data-packet report over the shop database of the report tests (100,000
// orders, built from tests/reports/data/shop.sql): every order listed,
// grouped by customer with group and grand totals and number formats, a
// master table with detail tables and a cross table of years and quarters.
// Measured end to end (report text to HTML) and for the listing table alone
// (definition, query, groups, totals and table markup without the report's
// HTML pass), in rows per second.
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/htutils_base.h"
#include "reports/htdatapacket.h"
#include "reports/htreports.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"

namespace ht {
namespace {

// Both benchmarks load the shop script into a private SQLite database, lend its connection to an
// adapter and time work that includes the same customer listing. The end-to-end one gives an
// adapter to a new report on each pass; the listing one publishes a single adapter through
// DefaultReportAdapter(), as its processor is handed none. Loading the database and widening the
// report text stay outside the timing. The order count is a constant, not a query result, so it
// must change along with the script.
constexpr int kShopOrders = 100000;

constexpr char kListing[] = R"~(<datapacket class="orders">
  <metadata group="CUSTOMER">
    <fields>
      <field name="CUSTOMER" caption="Customer"></field>
      <field name="ID" caption="Order" total="count(*)"></field>
      <field name="ORDER_DATE" caption="Date" type="date" format="dd.mm.yyyy"></field>
      <field name="PRODUCT" caption="Product"></field>
      <field name="QTY" caption="Pieces" total="sum" format="#,0"></field>
      <field name="AMOUNT" caption="Amount" total="sum" format="#,0.00"></field>
    </fields>
    <sql>select c.name as CUSTOMER, o.id as ID, o.order_date as ORDER_DATE, p.name as PRODUCT, o.qty as QTY,
        o.amount as AMOUNT from orders o join customers c on c.id = o.customer_id join products p on p.id = o.product_id
        order by c.name, o.id</sql>
  </metadata>
</datapacket>)~";

// The first packet selects ID without listing it as a field, while the detail query filters on
// :id. In the second, integer division turns a month into a quarter: May gives (5 + 2) / 3 = 2, so
// Q2, and December 14 / 3 = 4, so Q4. Grouping by columns 1, 2 and 3 leaves one row per category,
// year and quarter.
constexpr char kRest[] = R"~(<datapacket>
  <metadata header="true"><fields><field name="NAME"></field><field name="REGION"></field></fields>
    <sql>select id as ID, name as NAME, region as REGION from customers order by id</sql></metadata>
  <detail><metadata>
    <fields><field name="CATEGORY"></field><field name="QTY" type="float" total="sum" format="#,0"></field></fields>
    <sql>select p.category as CATEGORY, sum(o.qty) as QTY from orders o join products p on p.id = o.product_id
      where o.customer_id = :id group by p.category order by p.category</sql></metadata></detail>
</datapacket>
<datapacket>
  <metadata transform="YEAR,QUARTER">
    <fields><field name="CATEGORY" total="Total"></field><field name="*" total="sum" format="#,0"></field></fields>
    <sql>select p.category as CATEGORY, strftime('%Y', o.order_date) as YEAR,
        'Q' || ((cast(strftime('%m', o.order_date) as integer) + 2) / 3) as QUARTER, sum(o.amount) as VALUE
      from orders o join products p on p.id = o.product_id group by 1, 2, 3</sql>
  </metadata>
</datapacket>)~";

// The caller owns the returned connection and must close it. If executing the script reports an
// error, the partly built database is closed here and the result is null.
sqlite3* OpenShop() {
  std::ifstream in(HT_REPORTS_SHOP_SQL);
  std::stringstream sql;
  sql << in.rdbuf();
  sqlite3* db = nullptr;
  // A :memory: database belongs to the connection that opened it, so the adapters have to use this
  // very handle; a second open would give an empty database.
  sqlite3_open(":memory:", &db);
  if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

void BM_ShopReportEndToEnd(benchmark::State& state) {
  HtInitialize(nullptr, {&HtScriptUnit(), &HtReportsUnit()});
  sqlite3* db = OpenShop();
  if (!db) {
    state.SkipWithError("shop.sql not readable");
    HtFinalize();
    return;
  }
  const WString text = Utf8ToWide(std::string("<html><body>") + kListing + kRest + "</body></html>");
  size_t length = 0;
  for (auto _ : state) {
    // The report gets a plain pointer to this adapter, so the adapter is declared first and
    // outlives Run().
    THtSQLiteAdapter adapter;
    adapter.UseConnection(db);
    auto report = THtReportDocument::CreateFromText(text);
    report->Adapter = &adapter;
    const WString html = report->Run();
    length = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kShopOrders);
  state.counters["chars"] = double(length);
  sqlite3_close(db);
  HtFinalize();
}
BENCHMARK(BM_ShopReportEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DatapacketGroupedListing(benchmark::State& state) {
  HtInitialize(nullptr, {&HtScriptUnit(), &HtReportsUnit()});
  sqlite3* db = OpenShop();
  if (!db) {
    state.SkipWithError("shop.sql not readable");
    HtFinalize();
    return;
  }
  THtSQLiteAdapter adapter;
  adapter.UseConnection(db);
  DefaultReportAdapter() = &adapter;
  const WString text = Utf8ToWide(kListing);
  size_t length = 0;
  for (auto _ : state) {
    TDatapacketProcessor processor;
    processor.LoadDefinition(nullptr, text);
    const WString html = processor.Render();
    length = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  // The shared pointer must not outlast the local adapter it points to.
  DefaultReportAdapter() = nullptr;
  state.SetItemsProcessed(int64_t(state.iterations()) * kShopOrders);
  state.counters["chars"] = double(length);
  sqlite3_close(db);
  HtFinalize();
}
BENCHMARK(BM_DatapacketGroupedListing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ht
