// A report over the shop database (100,000 orders) with a grouped table and
// its totals, a master table with detail tables and a cross table of years
// and quarters, run to HTML and rendered by the engine on the Qt canvas,
// compared with a golden picture.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "reports/htreports.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// The literal ends at the first closing parenthesis followed by a double quote, so that pair must
// not occur inside the report text. In the second table the query reads all customers and the
// filter, with its less-than sign escaped for the markup, keeps IDs 1 and 2; ID has to stay in the
// select list for the filter and for :id in the detail query, though no field displays it. In the
// cross table the quarter comes from integer division: month 3 gives (3 + 2) / 3 = 1, month 4
// gives 6 / 3 = 2 and month 12 gives 14 / 3 = 4.
constexpr char kShopReport[] = R"(<!DOCTYPE html>
<html><head><style>
body { margin: 8px; font: 12px "Liberation Sans"; }
h3 { margin: 10px 0 4px; }
table { border-collapse: collapse; margin-bottom: 4px; }
td, th { border: 1px solid #888; padding: 1px 5px; }
th { background: #dde4ee; }
tr.group td { background: #eef0d8; font-weight: bold; }
tr.total td { background: #f2f2f2; font-style: italic; }
td.float { text-align: right; }
</style></head><body>
<h3>Sales by region</h3>
<datapacket name="sales">
  <metadata group="REGION">
    <fields>
      <field name="REGION" caption="Region"></field>
      <field name="CUSTOMER" caption="Customer" total="Total:"></field>
      <field name="ORDERS" caption="Orders" type="float" total="sum" format="#,0"></field>
      <field name="AMOUNT" caption="Amount" total="sum" format="#,0.00"></field>
    </fields>
    <sql>select c.region as REGION, c.name as CUSTOMER, count(*) as ORDERS, sum(o.amount) as AMOUNT
      from orders o join customers c on c.id = o.customer_id group by c.region, c.name order by c.region, c.name</sql>
  </metadata>
</datapacket>
<h3>Categories of the first customers</h3>
<datapacket>
  <metadata header="true"><fields><field name="NAME" caption="Customer"></field><field name="REGION" caption="Region"></field></fields>
    <sql filter="ID &lt;= 2">select id as ID, name as NAME, region as REGION from customers order by id</sql></metadata>
  <detail>
    <metadata>
      <fields><field name="CATEGORY" caption="Category"></field><field name="QTY" caption="Pieces" type="float" total="sum" format="#,0"></field></fields>
      <sql>select p.category as CATEGORY, sum(o.qty) as QTY from orders o join products p on p.id = o.product_id
        where o.customer_id = :id group by p.category order by p.category</sql>
    </metadata>
  </detail>
</datapacket>
<h3>Amount by category and quarter</h3>
<datapacket>
  <metadata transform="YEAR,QUARTER">
    <fields><field name="CATEGORY" caption="Category" total="Total"></field><field name="*" total="sum" format="#,0"></field></fields>
    <sql>select p.category as CATEGORY, strftime('%Y', o.order_date) as YEAR,
        'Q' || ((cast(strftime('%m', o.order_date) as integer) + 2) / 3) as QUARTER, sum(o.amount) as VALUE
      from orders o join products p on p.id = o.product_id group by 1, 2, 3</sql>
  </metadata>
</datapacket>
</body></html>)";

class DatapacketGolden : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The units are started once for the whole suite, because they are process-wide state;
    // HtFinalize in the teardown is the matching call.
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit(), &HtScriptUnit(), &HtSVGUnit(), &HtReportsUnit()});
  }
  static void TearDownTestSuite() {
    HtFinalize();
    // Leaves the Lazarus canvas class as the default for whatever suite runs next in the same
    // process.
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_F(DatapacketGolden, ShopReportRendersAsTheGoldenPicture) {
  std::ifstream in(HT_REPORTS_DATA_DIR "/shop.sql");
  std::stringstream sql;
  sql << in.rdbuf();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::string html;
  {
    // The block ends the life of the report and then of the adapter before the connection is
    // closed. The report holds a plain pointer to the adapter, so the adapter is declared first
    // and destroyed last, and sqlite3_close refuses a connection that still has unfinalized
    // statements.
    THtSQLiteAdapter adapter;
    adapter.UseConnection(db);
    auto report = THtReportDocument::CreateFromText(Utf8ToWide(kShopReport));
    report->Adapter = &adapter;
    html = WideToUtf8(report->Run());
  }
  sqlite3_close(db);
  // Written before the checks, so the HTML can be looked at when one of them or the picture
  // comparison fails.
  std::ofstream(HT_OUTPUT_DIR "/shop_report.html") << html;
  // Totals of all 100,000 orders, group rows, detail tables, the cross
  // table's two-level header.
  EXPECT_NE(html.find(">Cole &lt;Co&gt;</td>"), std::string::npos);
  // The year spans four columns, one for each quarter below it.
  EXPECT_NE(html.find("<th colspan=\"4\" field=\"F0\">2023</th>"), std::string::npos);
  // A group row is a single cell across the table, 4 being the number of fields in the first
  // packet.
  EXPECT_NE(html.find("<tr class=\"group\"><td colspan=\"4\">East</td></tr>"), std::string::npos);
  // The page size belongs to the golden picture: changing either number, the data or the styles
  // above calls for a new picture.
  test::ExpectGolden(test::RenderPage(html, 620, 712), "datapacket_shop.png");
}

}  // namespace
}  // namespace ht
