// A report with a table from a query, a bar code and a QR code, run to HTML
// and rendered by the engine on the Qt canvas, compared with a golden
// picture.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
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

// The object "items" names minprice as required and takes it as the bound parameter :minprice,
// while "count" is computed from an expression. The section between {{#items}} and {{/items}}
// repeats its table row for each record of the query, and inside it {{name}} and {{price}} are
// that record's columns.
constexpr char kReport[] = R"(<!DOCTYPE html>
<html><head><style>
body { margin: 8px; font: 14px "Liberation Sans"; }
table { border-collapse: collapse; margin-bottom: 8px; }
td, th { border: 1px solid #888; padding: 2px 6px; }
td.price { text-align: right; }
svg { display: block; margin: 6px 0; }
</style></head><body>
<report-objects>
  <object name="items" requires="{{minprice}}" sql="select name, price from items where price >= :minprice order by name"></object>
  <object name="count" value="2 * 3"></object>
</report-objects>
<h3>Stock from {{minprice}} up ({{count}})</h3>
<table><tr><th>Item</th><th>Price</th></tr>
{{#items}}<tr><td>{{name}}</td><td class="price">{{price}}</td></tr>{{/items}}
</table>
<barcode type="CodeEAN13" code="{{ean}}" height="40"></barcode>
<qrcode code="{{url}}" width="92"></qrcode>
</body></html>)";

class ReportGolden : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit(), &HtScriptUnit(), &HtSVGUnit(), &HtReportsUnit()});
  }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_F(ReportGolden, RendersAsTheGoldenPicture) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "create table items(name text, price real);"
                         "insert into items values ('bolt', 1.5), ('nut', 2.25), ('gear', 7.5), ('spring', 3);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::string html;
  {
    // Report and adapter must be gone before sqlite3_close below, so both live in this block, the
    // adapter outliving the report that points to it.
    THtSQLiteAdapter adapter;
    adapter.UseConnection(db);
    auto report = THtReportDocument::CreateFromText(Utf8ToWide(kReport));
    report->Adapter = &adapter;
    // With a minimum of 2 the bolt at 1.5 drops out and gear, nut and spring remain, in name
    // order. The EAN has twelve digits, so the bar code adds the check digit, here 1.
    report->SetParams(u"<P minprice=\"2\" ean=\"400638133393\" url=\"https://example.org/stock\"/>");
    html = WideToUtf8(report->Run());
  }
  sqlite3_close(db);
  // Stops the test when no code was drawn at all, which is a clearer failure than a picture that
  // differs.
  ASSERT_NE(html.find("<svg"), std::string::npos);
  test::ExpectGolden(test::RenderPage(html, 320, 300), "report_codes.png");
}

}  // namespace
}  // namespace ht
