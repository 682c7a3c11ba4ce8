// Report documents: the report-objects block (queries, values, scripts,
// requirements), parameters, declarations, the custom elements, and
// runhtreport from C++ and from a script.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "base/htinit.h"
#include "reports/htreports.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"

namespace ht {
namespace {

// A report with every kind of object: a query with a bound parameter and a
// requirement, a computed value, an object filled by its script, and the
// custom elements fed by placeholders.
constexpr char kReport[] = R"(<!DOCTYPE html>
<!-- a leading comment -->
<html><head><style>{{{defaultstyle}}}</style></head><body>
<report-objects>
  <object name="items" requires="{{minprice}}" sql="select name, price from items where price >= :minprice order by name"></object>
  <object name="n" value="1 + 2"></object>
  <object name="info"><script>info.SetAttribute('title', 'Stock & list'); info.SetAttribute('sum', context.GetAttribute('n') + '!');</script></object>
</report-objects>
<h1>{{info.title}}</h1>
<p>n={{n}} sum={{info.sum}} first={{items.name}}</p>
<ul>{{#items}}<li>{{name}}: {{price}}</li>{{/items}}</ul>
<barcode type="CodeEAN8" code="{{code}}" height="30"></barcode>
<qrcode code="{{url}}" width="80" style="margin: 4px"></qrcode>
<custom-tag a="1">kept</custom-tag>
</body></html>)";

constexpr char kParams[] = R"(<P minprice="2" code="1234567" url="https://example.org/?a=1&amp;b=2"/>)";

class ReportDocument : public testing::Test {
 protected:
  void SetUp() override {
    HtInitialize(nullptr, {&HtScriptUnit(), &HtReportsUnit()});
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    Exec("create table items(name text, price real)");
    Exec("insert into items values ('bolt', 1.5), ('nut', 2.25), ('<gear>', 7)");
    Exec("create table docs(id integer, xml text)");
    Exec("insert into docs values (1, '<doc title=\"From XML\"><item n=\"1\"/><item n=\"2\"/></doc>')");
    adapter_->UseConnection(db_);
  }
  void TearDown() override {
    HtFinalize();
    adapter_.reset();
    sqlite3_close(db_);
  }
  void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  std::string Run(const std::string& Text, const std::string& Params = {}) {
    auto doc = THtReportDocument::CreateFromText(Utf8ToWide(Text));
    doc->Adapter = adapter_.get();
    doc->SetParams(Utf8ToWide(Params));
    return WideToUtf8(doc->Run());
  }
  std::string Error(const std::string& Text, const std::string& Params = {}) {
    try {
      Run(Text, Params);
    } catch (const EHtException& e) {
      return e.what();
    }
    return "no error";
  }

  sqlite3* db_ = nullptr;
  std::unique_ptr<THtSQLiteAdapter> adapter_ = std::make_unique<THtSQLiteAdapter>();
};

void ExpectWholeReport(const std::string& Html) {
  EXPECT_TRUE(Html.starts_with("<!DOCTYPE html>\r\n<html>")) << Html.substr(0, 40);
  EXPECT_EQ(Html.find("report-objects"), std::string::npos);
  EXPECT_EQ(Html.find("a leading comment"), std::string::npos);
  // The parameters replaced the context's attributes, the default style too.
  EXPECT_NE(Html.find("<style></style>"), std::string::npos);
  EXPECT_NE(Html.find("<h1>Stock &amp; list</h1>"), std::string::npos);
  EXPECT_NE(Html.find("<p>n=3 sum=3! first=&lt;gear&gt;</p>"), std::string::npos);
  // Rows from price 2 up, by name; the first row's values on the packet.
  EXPECT_NE(Html.find("<ul><li>&lt;gear&gt;: 7.0</li><li>nut: 2.25</li></ul>"), std::string::npos);
  EXPECT_NE(Html.find("<svg width=\"67\" height=\"30\""), std::string::npos);
  EXPECT_NE(Html.find("<svg stroke=\"none\" shape-rendering=\"crispEdges\" style=\"margin: 4px\" viewBox=\"0 0 "),
            std::string::npos);
  EXPECT_EQ(Html.find("<barcode"), std::string::npos);
  EXPECT_EQ(Html.find("<qrcode"), std::string::npos);
  EXPECT_NE(Html.find("<custom-tag a=\"1\">kept</custom-tag>"), std::string::npos);
}

TEST_F(ReportDocument, RunsObjectsPlaceholdersAndElements) {
  THtReportDocument doc;
  doc.SetText(Utf8ToWide(kReport));
  doc.Adapter = adapter_.get();
  doc.SetParams(Utf8ToWide(kParams));
  const std::string html = WideToUtf8(doc.Run());
  ExpectWholeReport(html);
  // Parameters replace the context's attributes: without the default style
  // unless the parameters bring one.
  doc.SetParams(u"<P minprice=\"2\"/>");
  EXPECT_EQ(doc.Context->GetAttribute(u"defaultstyle"), u"");
}

TEST_F(ReportDocument, RunhtreportFromAScript) {
  DefaultReportAdapter() = adapter_.get();
  THtScriptParser script(u"Html := runhtreport(ReportText, ParamText);");
  script.Profile = HtProfileFull;
  script.SetVariable(u"ReportText", TScriptValue::Wide(Utf8ToWide(kReport)));
  script.SetVariable(u"ParamText", TScriptValue::Wide(Utf8ToWide(kParams)));
  script.Run();
  ExpectWholeReport(script.FindVariable(u"Html", false, false)->Value.ToString());
  EXPECT_EQ(WideToUtf8(RunHtReport(u"<p>{{id}}|{{defaultstyle}}|</p>", u"<P id=\"5\"/>")), "<p>5||</p>");

  // A script of the restricted profile (the default, for scripts that come
  // with documents) may neither run a report nor make a report document.
  THtScriptParser limited(u"Html := runhtreport('<p>x</p>', '');");
  EXPECT_THROW(limited.Run(), EHtScriptException);
  THtScriptParser creating(u"D := THtReportDocument.Create();");
  EXPECT_THROW(creating.Run(), EHtScriptException);
}

// Every script and expression of a report runs within the report's budget,
// which starts as that of document scripts; a host may change it.
TEST_F(ReportDocument, ScriptsRunWithinTheReportBudget) {
  EXPECT_EQ(THtReportDocument().ScriptStepLimit, HtDocumentScriptStepLimit);
  EXPECT_EQ(THtReportDocument().ScriptTimeLimitMs, HtDocumentScriptTimeLimitMs);
  const std::string rows = "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000) "
                           "select x as X, x as Y from c";
  const std::string fields = "<fields><field name=\"X\"/></fields>";
  const std::string cases[] = {
      "<report-objects><object name=\"o\"><script>while true do ;</script></object></report-objects>",
      "<datapacket><metadata>" + fields + "<script>repeat until false</script></metadata>"
      "<rowdata><R X=\"1\"/></rowdata></datapacket>",
      "<datapacket><metadata>" + fields + "<sql filter=\"X &gt; 0\">" + rows + "</sql></metadata></datapacket>",
      "<datapacket><metadata><fields><field name=\"X\"/><field name=\"Z\" value=\"X * 2\"/></fields><sql>" + rows +
          "</sql></metadata></datapacket>",
      "<chart width=\"300\" height=\"200\"><series><s type=\"bar\" x=\"X\" y=\"Y\"/></series>"
      "<sql filter=\"X &gt; 0\">" + rows + "</sql></chart>",
  };
  for (const std::string& text : cases) {
    auto doc = THtReportDocument::CreateFromText(Utf8ToWide("<html><body>" + text + "</body></html>"));
    doc->Adapter = adapter_.get();
    doc->ScriptStepLimit = 1000;
    try {
      doc->Run();
      ADD_FAILURE() << text;
    } catch (const EHtScriptAbort& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("Step limit exceeded")) << e.what();
    }
  }
  // A host that raises the budget lets longer work finish.
  auto doc = THtReportDocument::CreateFromText(Utf8ToWide("<html><body>" + cases[2] + "</body></html>"));
  doc->Adapter = adapter_.get();
  doc->ScriptStepLimit = 0;
  EXPECT_NE(WideToUtf8(doc->Run()).find(">2000<"), std::string::npos);
}

TEST_F(ReportDocument, ObjectEdgeCases) {
  // requires: the raw text in the standard message, or the object's own.
  EXPECT_EQ(Error("<report-objects><object name=x requires='{{id}}' sql='select 1'></object></report-objects>"),
            "Report requires {{id}} parameters");
  EXPECT_EQ(Error("<report-objects><object requires='{{id}}' requires-message='Pick a customer'></object>"
                  "</report-objects>"),
            "Pick a customer");
  // silent on the block or on the object swallows the error.
  EXPECT_EQ(Run("<report-objects silent=true><object requires='{{id}}'></object><object name=v value='7'></object>"
                "</report-objects><p>{{v}}</p>"),
            "<p>7</p>");
  EXPECT_EQ(Run("<report-objects><object silent=true sql='select nonsense from nowhere'></object></report-objects>x"),
            "x");
  EXPECT_EQ(Error("<report-objects><object silent=TRUE sql='select nonsense from nowhere'></object></report-objects>"),
            "Invalid query: no such table: nowhere");
  EXPECT_EQ(Error("<report-objects><object name=q type=nosuch sql='select 1'></object></report-objects>"),
            "No SQL adapter found for type nosuch");
  // Values never reach the SQL text: a placeholder in it is refused.
  EXPECT_NE(Error("<report-objects><object name=q sql=\"select '{{id}}'\"></object></report-objects>", "<P id='1'/>"),
            "no error");
  // One row of two fields, the second named XML: the parsed XML becomes the
  // variable.
  EXPECT_EQ(Run("<report-objects><object name=doc sql='select id as ROW, xml as XML from docs'></object>"
                "</report-objects><p>{{doc.title}}:{{#doc}}{{n}}{{/doc}}</p>"),
            "<p>From XML:12</p>");
  // No rows: no variable. Values are data: a "{{" in them is not expanded.
  EXPECT_EQ(Run("<report-objects><object name=none sql='select * from items where price > 100'></object>"
                "<object name=v value=\"'{{' + 'x}}'\"></object></report-objects>"
                "<p>{{#none}}rows{{/none}}{{^none}}empty{{/none}} {{v}}</p>"),
            "<p>empty {{x}}</p>");
  // Value expressions see the context's attributes (upper-case name first)
  // and the report's variables as objects.
  EXPECT_EQ(Run("<report-objects><object name=t value='a + B'></object></report-objects>{{t}}", "<P a='x' B='y'/>"),
            "xy");
  // Lazy objects: queried when a section names them with "()", with the
  // parameters from the section's context.
  EXPECT_EQ(Run("<report-objects><object name=cheap sql='select name from items where price < :limit order by name'>"
                "</object></report-objects><p>{{#cheap()}}{{name}};{{/cheap()}}</p>",
                "<P limit='2'/>"),
            "<p>bolt;</p>");
}

TEST_F(ReportDocument, CustomElements) {
  // A placeholder left in the code keeps the element as written.
  EXPECT_EQ(Run("<qrcode code=\"{{%x}}\"></qrcode>"), "<qrcode code=\"{{x}}\"></qrcode>");
  EXPECT_EQ(Run("<barcode code=\"{{%x}}\"></barcode>"), "<barcode code=\"{{x}}\"></barcode>");
  // Defaults: Code 128 set A, 20 pixels high.
  const std::string bar = Run("<barcode code=AB height=0></barcode>");
  EXPECT_TRUE(bar.starts_with("<svg width=\"57\" height=\"20\" viewBox=\"0 0 57 20\"")) << bar;
  // A text the symbology cannot encode shows the error in place.
  EXPECT_EQ(Run("<barcode type=Code25interleaved code=123></barcode>"),
            "<span class=\"barcode-error\">Invalid barcode: 123</span>");
  EXPECT_THROW(Run("<barcode code=1 height=high></barcode>"), EConvertError);
  const std::string qr = Run("<qrcode code=hello></qrcode>");
  EXPECT_TRUE(qr.starts_with("<svg stroke=\"none\" shape-rendering=\"crispEdges\" viewBox=\"0 0 23 23\" "
                             "width=\"100\" height=\"100\">\r\n<rect "))
      << qr;
  EXPECT_NE(qr.find("fill=\"#000000\""), std::string::npos);
  EXPECT_NE(Run("<qrcode code=hello color=red></qrcode>").find("fill=\"#ff0000\""), std::string::npos);
}

}  // namespace
}  // namespace ht
