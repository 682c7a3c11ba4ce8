// Data-packet tables: the definition and its rows, rendering, groups and
// totals, cross tables, and the table element inside report documents.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>

#include "base/htinit.h"
#include "reports/htdatapacket.h"
#include "reports/htreports.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"

namespace ht {
namespace {

// Fixture for tables whose rows come with the definition itself: the library is started and
// stopped around each test, and no SQL adapter is set. Load() gives a processor to inspect,
// Render() its HTML, and Error() the message of a failure.
class Datapacket : public testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit(), &HtReportsUnit()}); }
  void TearDown() override { HtFinalize(); }

  // No Render() is needed before the rows are read: Rows() on the result already shows filtering,
  // ordering and total rows. Rendering the same processor afterwards does not add the totals a
  // second time.
  std::unique_ptr<TDatapacketProcessor> Load(const std::string& Definition) {
    auto p = std::make_unique<TDatapacketProcessor>();
    p->LoadDefinition(nullptr, Utf8ToWide(Definition));
    return p;
  }
  std::string Render(const std::string& Definition) { return WideToUtf8(Load(Definition)->Render()); }
  // The rows after preparation, one line per row: its attributes.
  static std::string Rows(TDatapacketProcessor& P) {
    // GetXML() writes the attributes sorted by name, capitals before small letters, so expected
    // texts follow that order and not the one in the input: ROW, N, P comes back as D, N, P, ROW.
    std::string out;
    for (int32_t i = 0; i < P.RowCount(); ++i) out += WideToUtf8(P.Row(i)->GetXML()) + "\n";
    return out;
  }
  std::string Error(const std::string& Definition) {
    try {
      // Render() both loads and renders, so a failure in either step is reported. An exception
      // outside the EHtException family is not caught here and fails the test.
      Render(Definition);
    } catch (const EHtException& e) {
      return e.what();
    }
    return "no error";
  }
};

// MetaAttrs and Root are pasted directly behind the tag name, so a non-empty one must start with a
// blank. Extra lands inside metadata after the fields, which is where the sql element goes.
std::string Def(const std::string& Fields, const std::string& Rows, const std::string& MetaAttrs = "",
                const std::string& Root = "", const std::string& Extra = "") {
  return "<datapacket" + Root + "><metadata" + MetaAttrs + "><fields>" + Fields + "</fields>" + Extra +
         "</metadata><rowdata>" + Rows + "</rowdata></datapacket>";
}

TEST_F(Datapacket, RendersTheDefaultMarkup) {
  // With no caption the field's name heads the column. The row number is written first as a
  // lower-case "row", and the even number 0 adds the class " even", blank included. Rows end in a
  // lone \r, sections in \r\n.
  EXPECT_EQ(Render(Def(R"(<field name="NAME"/>)", R"(<R ROW="0" NAME="Ann"/>)")),
            "<table ><thead><tr><th field=\"NAME\">NAME</th></tr>\r\n</thead>\r\n"
            "<tbody><tr row=\"0\" NAME=\"Ann\" class=\" even\"><td  field=\"NAME\">Ann</td></tr>\r</tbody>\r\n"
            "<tfoot></tfoot></table>");
}

TEST_F(Datapacket, RowsAndCells) {
  // A row without ROW and class keeps the leading blank of its attributes.
  std::string html = Render(Def(R"(<field name="NAME"/>)", R"(<R NAME="Ann"/>)"));
  // Without a ROW number there is no "row" attribute and no even class either, which leaves two
  // blanks before NAME.
  EXPECT_NE(html.find("<tr  NAME=\"Ann\">"), std::string::npos) << html;

  // Multi-level captions: "A" spans x and y, "B" spans both header rows.
  html = Render(Def(R"(<field name="P" caption="A|x"/><field name="Q" caption="A|y"/><field name="S" caption="B"/>)",
                    R"(<R P="1"/>)"));
  // The "|" splits a caption into header levels. The merged cell carries the field name of its
  // first column, P, and S must be missing from the second header row because its cell reaches
  // down into it.
  EXPECT_NE(html.find("<thead><tr><th colspan=\"2\" field=\"P\">A</th><th field=\"S\" rowspan=\"2\">B</th></tr>\r\n"
                      "<tr><th field=\"P\">x</th><th field=\"Q\">y</th></tr>\r\n</thead>"),
            std::string::npos)
      << html;

  // rowspan "*" over 1, 1, 2.
  html = Render(Def(R"(<field name="V" rowspan="*"/><field name="W"/>)",
                    R"(<R V="1" W="a"/><R V="1" W="b"/><R V="2" W="c"/>)", R"( header="false")"));
  // The second row writes no V cell, since the one above covers it, but its tr still lists V="1".
  // The run of a single 2 gets no rowspan attribute at all.
  EXPECT_NE(html.find("<tr  V=\"1\" W=\"a\"><td  field=\"V\" rowspan=\"2\">1</td><td  field=\"W\">a</td></tr>\r"
                      "<tr  V=\"1\" W=\"b\"><td  field=\"W\">b</td></tr>\r"
                      "<tr  V=\"2\" W=\"c\"><td  field=\"V\">2</td><td  field=\"W\">c</td></tr>\r"),
            std::string::npos)
      << html;

  // _colspan "*": one cell over all fields.
  html = Render(Def(R"(<field name="V"/><field name="W"/><field name="X"/>)", R"(<R _colspan="*" V="all"/>)",
                    R"( header="false")"));
  EXPECT_NE(html.find("<td  field=\"V\" colspan=\"3\">all</td></tr>"), std::string::npos) << html;
  // A W cell beside the one spanning three would make the row too wide. The header is switched off
  // so that a th with field="W" cannot match here.
  EXPECT_EQ(html.find("field=\"W\""), std::string::npos) << html;

  // Empty substitution: "0" shows the evaluated empty text, unformatted.
  html = Render(Def(R"(<field name="V" empty="=&apos;none&apos; + &apos;!&apos;" format="0.00"/>)",
                    R"(<R V="0"/><R V="2"/>)", R"( header="false")"));
  EXPECT_NE(html.find(">none!</td>"), std::string::npos) << html;
  // 2 does not count as empty and takes the 0.00 format. The substitute must skip that format,
  // because a text run through it comes out as 0.00, as the "abc" case in Formats shows.
  EXPECT_NE(html.find(">2.00</td>"), std::string::npos) << html;

  // Values from data are escaped; html="true" fields write them raw.
  html = Render(Def(R"(<field name="A"/><field name="B" html="true"/>)", R"(<R A="&lt;b&gt;x" B="&lt;i&gt;y&lt;/i&gt;"/>)",
                    R"( header="false")"));
  EXPECT_NE(html.find("<td  field=\"A\">&lt;b&gt;x</td><td  field=\"B\"><i>y</i></td>"), std::string::npos) << html;
  // ... also inside a field template's "@ATTR@" substitutions.
  html = Render(Def(R"(<field name="A" template="[@B@|#|@FIELD@]"/>)", R"(<R A="1" B="&lt;s&gt;"/>)",
                    R"( header="false")"));
  // "#" stands for the cell's value, 1, and @FIELD@ for the field's name, A. @B@ is read from the
  // row's attributes although B is not a declared field.
  EXPECT_NE(html.find(">[&lt;s&gt;|1|A]</td>"), std::string::npos) << html;
}

TEST_F(Datapacket, CustomTemplates) {
  // Table and row templates from the definition (a CDATA text, a custom one
  // without the default frame), a cell template over the row.
  const std::string html = Render(
      "<datapacket><metadata header=\"false\"><fields><field name=\"A\"><template-cell><b>{{{value}}}/{{B}}</b></template-cell>"
      "</field></fields></metadata><rowdata><R ROW=\"0\" A=\"x\" B=\"&lt;y&gt;\"/></rowdata>"
      "<template-table custom=\"true\"><![CDATA[<div {{{attributes}}}>{{{body}}}</div>]]></template-table>"
      "<template-row><![CDATA[<em>{{{_text}}}</em>]]></template-row></datapacket>");
  // The whole output is compared, so a leftover table, thead or tfoot would fail. The row template
  // fills the inside of the tr, with the finished cells in _text; three braces insert text as it
  // is, while {{B}} escapes the row's value.
  EXPECT_EQ(html, "<div ><tr row=\"0\" A=\"x\" class=\" even\"><em><td  field=\"A\"><b>x/&lt;y&gt;</b></td></em></tr>\r</div>");
}

TEST_F(Datapacket, Formats) {
  // Numbers are read as days by the time formats: 1.5 gives 36 hours and 0.5 gives 720 minutes.
  // Time texts work too, so 1:15:00 is 75 minutes. A second section after ";" serves negative
  // numbers. Text that is no number becomes 0.00 under a number format, but text that is no date
  // is shown unchanged.
  struct Case {
    const char* Field;
    const char* Value;
    const char* Expected;
  } cases[] = {
      {R"(format="hhh:nn:ss")", "1.5", "36:00:00"},
      {R"(format="mmm")", "0.5", "720"},
      {R"(format="hhh:nn:ss")", "0:30", "00:30:00"},
      {R"(format="mmm")", "1:15:00", "75"},
      {R"(format="#,0.##;-#,0.##")", "-1234.567", "-1,234.57"},
      {R"(format="0.00")", "abc", "0.00"},
      {R"(type="date" format="dd.mm.yyyy")", "2024-02-29", "29.02.2024"},
      {R"(type="date" format="dd.mm.yyyy")", "not a date", "not a date"},
      {R"(format="yyyy-mm-dd hh:nn")", "2023-05-06 07:08:09", "2023-05-06 07:08"},
  };
  for (const Case& c : cases) {
    const std::string html = Render(Def(std::string("<field name=\"V\" ") + c.Field + "/>",
                                        std::string("<R V=\"") + c.Value + "\"/>", R"( header="false")"));
    // Matching from ">" to "</td>" pins the complete cell text, so an expected 720 cannot be found
    // inside a longer number.
    EXPECT_NE(html.find(">" + std::string(c.Expected) + "</td>"), std::string::npos)
        << c.Field << " " << c.Value << "\n" << html;
  }
  // The argument is in days: 2.25 * 24 = 54 hours.
  EXPECT_EQ(WideToUtf8(FormatHours(2.25)), "54:00:00");
  // Coordinates get two decimals and a trailing blank, which is part of the result.
  EXPECT_EQ(FloatToCoord(1.256f), "1.26 ");
  // 2.04 loses its small fraction, and no ".0" is left behind.
  EXPECT_EQ(FloatToStr1(2.04f), "2");
}

TEST_F(Datapacket, FilterOrderLimitAndComputedFields) {
  // P runs 1, 5, 10, 2, 3, 4, deliberately out of order, so that sorting and the row limit can be
  // told from the input order.
  const std::string rows = R"(<R ROW="0" N="b" P="1"/><R ROW="1" N="a" P="5"/><R ROW="2" N="c" P="10"/>)"
                           R"(<R ROW="3" N="d" P="2"/><R ROW="4" N="e" P="3"/><R ROW="5" N="f" P="4"/>)";
  auto p = Load(Def(R"(<field name="N"/><field name="P" type="float" total="sum"/><field name="D" value="P * 2"/>)", rows,
                    "", "", R"(<sql filter="P &lt;&gt; 10" order="^P" maxcount="2"/>)"));
  // Filtered (10 gone), computed, ordered by P descending, limited to 2 rows
  // plus the row that counts and sums the rest, then the grand total.
  EXPECT_EQ(Rows(*p),
            "<R D=\"10\" N=\"a\" P=\"5\" ROW=\"1\"/>\n"
            "<R D=\"8\" N=\"f\" P=\"4\" ROW=\"5\"/>\n"
            "<R N=\"...(3)\" P=\"6\"/>\n"
            "<R P=\"15\" class=\"total\"/>\n");

  // A negative maxcount keeps no row, never walks before the first.
  p = Load(Def(R"(<field name="N"/>)", rows, "", "", R"(<sql maxcount="-4"/>)"));
  // All six rows fall into the counting row. No grand total follows, because N declares no total.
  EXPECT_EQ(Rows(*p), "<R N=\"...(6)\"/>\n");
  EXPECT_EQ(Error(Def(R"(<field name="N"/>)", rows, "", "", R"(<sql maxcount="x"/>)")), "'x' is not a valid integer value");

  // A computed field that fails marks its cell with the error.
  const std::string html = Render(Def(R"~(<field name="Q" value="Undefined(1)"/>)~", R"~(<R ROW="0"/>)~", R"~( header="false")~"));
  // Rendering goes on instead of throwing. The check stops at the start of the title, which leaves
  // the wording of the message open.
  EXPECT_NE(html.find("class=\"error\"><span class=\"error\" title=\""), std::string::npos) << html;
  EXPECT_NE(html.find("#ERROR</span>"), std::string::npos) << html;
}

TEST_F(Datapacket, DefinitionErrorsAndBounds) {
  EXPECT_EQ(Error("<datapacket><rowdata/></datapacket>"), "METADATA not found in datapacket");
  // Without rowdata the rows have to come from a query, and this fixture provides no adapter to
  // run one.
  EXPECT_EQ(Error("<datapacket><metadata/></datapacket>"), "No SQL adapter available");
  // No fields: an empty table.
  EXPECT_EQ(Render(Def("", "<R A=\"1\"/>", R"( header="false")")),
            "<table ><thead></thead>\r\n<tbody><tr ></tr>\r</tbody>\r\n<tfoot></tfoot></table>");
  std::string many;
  // 514 is one more than the limit, so this is the smallest count that must be refused.
  for (int i = 0; i < 514; ++i) many += "<field name=\"F" + std::to_string(i) + "\"/>";
  EXPECT_EQ(Error(Def(many, "")), "Too many fields in datapacket (514, at most 513)");
  // hideempty and visible.
  EXPECT_EQ(Render(Def(R"(<field name="A"/>)", "", "", R"( hideempty="true")")), "");
  // This table has a row, so the empty result comes from visible and not from a lack of data.
  EXPECT_EQ(Render(Def(R"(<field name="A"/>)", "<R A=\"1\"/>", "", R"( visible="false")")), "");
}

TEST_F(Datapacket, GroupsAndTotals) {
  const std::string fields = R"(<field name="A"/><field name="V" total="sum"/>)";
  const std::string rows = R"(<R A="x" V="1"/><R A="x" V="2"/><R A="y" V="4"/>)";
  auto p = Load(Def(fields, rows, R"( group="A" header="false")"));
  // The sums start again with each group: 1 + 2 = 3 for x, then 4 for y. With grouping there is no
  // grand total of 7 at the end.
  EXPECT_EQ(Rows(*p),
            "<R A=\"x\" V=\"1\"/>\n<R A=\"x\" V=\"2\"/>\n<R V=\"3\" class=\"total\" type=\"group_totals\"/>\n"
            "<R A=\"y\" V=\"4\"/>\n<R V=\"4\" class=\"total\" type=\"group_totals\"/>\n");
  const std::string html = WideToUtf8(p->Render());
  // The group heading rows exist only in the markup; the row list above has five entries without
  // them. Their cell spans both fields. Group totals stay in the tbody, so the tfoot is empty, and
  // their "type" attribute is not written out.
  EXPECT_EQ(html,
            "<table ><thead></thead>\r\n<tbody>"
            "<tr class=\"group\"><td  colspan=\"2\">x</td></tr>"
            "<tr  A=\"x\" V=\"1\"><td  field=\"A\">x</td><td  field=\"V\">1</td></tr>\r"
            "<tr  A=\"x\" V=\"2\"><td  field=\"A\">x</td><td  field=\"V\">2</td></tr>\r"
            "<tr V=\"3\" class=\"total\"><td field=\"A\"></td><td field=\"V\">3</td></tr>\r"
            "<tr class=\"group\"><td  colspan=\"2\">y</td></tr>"
            "<tr  A=\"y\" V=\"4\"><td  field=\"A\">y</td><td  field=\"V\">4</td></tr>\r"
            "<tr V=\"4\" class=\"total\"><td field=\"A\"></td><td field=\"V\">4</td></tr>\r"
            "</tbody>\r\n<tfoot></tfoot></table>");

  // totals="false": the last group gets no total row.
  p = Load(Def(fields, rows, R"( group="A" totals="false")"));
  // The total of x is still there, because it is written when y begins. Only the one due at the
  // end of the data is left out.
  EXPECT_EQ(Rows(*p),
            "<R A=\"x\" V=\"1\"/>\n<R A=\"x\" V=\"2\"/>\n<R V=\"3\" class=\"total\" type=\"group_totals\"/>\n"
            "<R A=\"y\" V=\"4\"/>\n");

  // Two levels, a label, avg, count(distinct) over all rows so far, max/min.
  p = Load(Def(R"~(<field name="A" total="Total:" total2="count(distinct)"/><field name="V" total="sum" total2="avg"/>)~"
               R"(<field name="W" total="max" total2="min"/>)",
               R"(<R A="x" V="1" W="7"/><R A="X" V="2" W="-1"/><R A="y" V="4" W="3"/>)", R"( group="A")"));
  // Groups are told apart by case, so x and X each get their own total rows, while count(distinct)
  // ignores case and runs 1, 1, 2. Each group has one row, hence sum, avg, max and min all repeat
  // that row's values.
  EXPECT_EQ(Rows(*p),
            "<R A=\"x\" V=\"1\" W=\"7\"/>\n"
            "<R A=\"Total:\" V=\"1\" W=\"7\" class=\"total\" type=\"group_totals\"/>\n"
            "<R A=\"1\" V=\"1\" W=\"7\" class=\"total2\" type=\"group_totals\"/>\n"
            "<R A=\"X\" V=\"2\" W=\"-1\"/>\n"
            "<R A=\"Total:\" V=\"2\" W=\"-1\" class=\"total\" type=\"group_totals\"/>\n"
            "<R A=\"1\" V=\"2\" W=\"-1\" class=\"total2\" type=\"group_totals\"/>\n"
            "<R A=\"y\" V=\"4\" W=\"3\"/>\n"
            "<R A=\"Total:\" V=\"4\" W=\"3\" class=\"total\" type=\"group_totals\"/>\n"
            "<R A=\"2\" V=\"4\" W=\"3\" class=\"total2\" type=\"group_totals\"/>\n");

  // Grand totals with alltotals and a text value that makes the field text.
  p = Load(Def(R"~(<field name="V" total="sum" total_all="count(*)"/><field name="T" total="sum"/>)~",
               R"(<R V="1.5" T="a"/><R V="2" T="3"/>)", R"( alltotals="true")"));
  // V sums to 1.5 + 2 = 3.5 and count(*) gives 2. The "a" turns T into text, so its sum is 0 and
  // not 3. T names no total_all, yet still shows 0 in that row.
  EXPECT_EQ(Rows(*p),
            "<R T=\"a\" V=\"1.5\"/>\n<R T=\"3\" V=\"2\"/>\n<R T=\"0\" V=\"3.5\" class=\"total\"/>\n"
            "<R T=\"0\" V=\"2\" class=\"total_all\"/>\n");
}

TEST_F(Datapacket, CorrectedSumsAndTimeSums) {
  const std::string rows = R"(<R V="1.004"/><R V="1.004"/><R V="1.004"/>)";
  auto p = Load(Def(R"(<field name="V" precision="2" correctsum="1" total="sum" format="0.00"/>)", rows));
  // Three cells shown as 1.00 add up to 3.00, but the exact sum 3.012 shows as 3.01. correctsum
  // puts the missing 0.01 on the last row, making it 1.01, so the printed column adds up to its
  // printed total.
  EXPECT_EQ(Rows(*p), "<R V=\"1.004\"/>\n<R V=\"1.004\"/>\n<R V=\"1.01\"/>\n<R V=\"3.012\" class=\"total\"/>\n");
  const std::string html = WideToUtf8(p->Render());
  // Without groups the total row belongs in the tfoot. The tr keeps the exact 3.012, and only the
  // cell is formatted.
  EXPECT_NE(html.find("<tfoot><tr V=\"3.012\" class=\"total\"><td field=\"V\">3.01</td></tr></tfoot>"), std::string::npos)
      << html;
  p = Load(Def(R"(<field name="V" precision="2" total="sum"/>)", rows));
  // Without correctsum the rows stay untouched and the total adds the values rounded to two
  // places: 1.00 three times is 3.
  EXPECT_EQ(Rows(*p), "<R V=\"1.004\"/>\n<R V=\"1.004\"/>\n<R V=\"1.004\"/>\n<R V=\"3\" class=\"total\"/>\n");

  p = Load(Def(R"(<field name="T" total="sum"/>)", R"(<R T="0:30:00"/><R T="1:15:00"/>)"));
  // Time texts are summed as times, 30 minutes plus 75 minutes, and the total is written as a time
  // again.
  EXPECT_EQ(Rows(*p), "<R T=\"0:30:00\"/>\n<R T=\"1:15:00\"/>\n<R T=\"1:45:00\" class=\"total\"/>\n");
}

TEST_F(Datapacket, TotalsInAttributeExpressions) {
  // Without groups, totals() reads the totals of all rows.
  const std::string html = Render(Def(
      R"~(<field name="V" total="sum" class="=iif(V &gt; totals('v', 'avg'), 'high', 'low')"/>)~"
      R"~(<field name="S" empty="=FloatToStr(totals('V', 'sum')) + '/' + IntToStr(Trunc(totals('V', 'count(*)')))"/>)~",
      R"(<R V="1"/><R V="5"/>)", R"( header="false")"));
  // The average is (1 + 5) / 2 = 3, so 1 is low and 5 is high. The first row already sees the sum
  // 6 and the count 2, so the totals must cover all rows before any cell is written. 'v' finds the
  // field V, and avg works although the field declares only a sum.
  EXPECT_NE(html.find("<td  field=\"V\" class=\"low\">1</td><td  field=\"S\">6/2</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td  field=\"V\" class=\"high\">5</td>"), std::string::npos) << html;
}

TEST_F(Datapacket, CrossTableRange) {
  // In a cross table FIELD picks the column of an input row and VALUE or VALUE_ fills it. The
  // range 1-3 makes a column for each number in it, whatever the data holds.
  auto p = Load(Def(R"(<field name="K"/><field name="*" total="sum"/>)",
                    R"(<R K="A" FIELD="1" VALUE="5"/><R K="A" FIELD="3" VALUE="7"/><R K="B" FIELD="2" VALUE_="1"/>)"
                    R"(<R K="B" FIELD="x&quot; y" VALUE="9"/>)",
                    R"( transform="1-3")"));
  // The two A rows merge into one with 5 + 7 = 12 and keep the first row's FIELD and VALUE. The
  // last input row names a column outside 1 to 3, so its 9 appears nowhere, not even in the total
  // 5 + 1 + 7 = 13.
  EXPECT_EQ(Rows(*p),
            "<R F1=\"5\" F3=\"7\" FIELD=\"1\" FTOTAL=\"12\" K=\"A\" ROW=\"0\" VALUE=\"5\"/>\n"
            "<R F2=\"1\" FIELD=\"2\" FTOTAL=\"1\" K=\"B\" ROW=\"1\" VALUE_=\"1\"/>\n"
            "<R F1=\"5\" F2=\"1\" F3=\"7\" FTOTAL=\"13\" class=\"total\"/>\n");
  std::string names;
  for (int32_t i = 0; i < p->FieldCount(); ++i)
    names += WideToUtf8(p->Field(i)->GetAttribute(u"name")) + ":" + WideToUtf8(p->Field(i)->GetAttribute(u"caption")) + " ";
  // The "*" field is replaced by the range columns and FTOTAL. That column has no caption here, as
  // K carries no total label.
  EXPECT_EQ(names, "K: F1:1 F2:2 F3:3 FTOTAL: ");
  EXPECT_EQ(Error(Def(R"(<field name="*"/>)", "<R/>", R"( transform="1-x")")), "'x' is not a valid integer value");
  // The columns of a range count against the same limit of 513 as written fields.
  EXPECT_EQ(Error(Def(R"(<field name="*"/>)", "<R/>", R"( transform="1-100000")")),
            "Cross table needs 100000 columns; at most 513 fields are supported");
}

TEST_F(Datapacket, CrossTableDimensions) {
  // Years, quarters and keys come unsorted, so the order of columns and rows below has to be made
  // by the cross table.
  const std::string rows = R"(<R C="n" Year="2024" Quarter="Q1" VALUE="3"/><R C="m" Year="2023" Quarter="Q2" VALUE="2"/>)"
                           R"(<R C="n" Year="2023" Quarter="Q1" VALUE="1"/><R C="m" Year="2024" Quarter="Q2" VALUE="4"/>)";
  auto p = Load(Def(R"(<field name="C" total="All"/><field name="*" total="sum"/>)", rows, R"( transform="Year, Quarter")"));
  std::string names;
  for (int32_t i = 0; i < p->FieldCount(); ++i)
    names += WideToUtf8(p->Field(i)->GetAttribute(u"name")) + ":" + WideToUtf8(p->Field(i)->GetAttribute(u"caption")) + " ";
  // One column is made per pair of year and quarter, numbered from F0 in sorted order, with the
  // pair joined by "|" as caption. FTOTAL is captioned with the total label of C, "All".
  EXPECT_EQ(names, "C: F0:2023|Q1 F1:2023|Q2 F2:2024|Q1 F3:2024|Q2 FTOTAL:All ");
  // Sorted by the key, merged: m has 2023/Q2 and 2024/Q2, n 2023/Q1 and 2024/Q1.
  std::string merged;
  // ROW is the last name in the list and the only one starting with R, so it ends the line. A
  // missing attribute reads as empty and shows up as two blanks in a row.
  for (int32_t i = 0; i < p->RowCount(); ++i)
    for (const char16_t* a : {u"C", u"F0", u"F1", u"F2", u"F3", u"FTOTAL", u"ROW"})
      merged += WideToUtf8(p->Row(i)->GetAttribute(a)) + (a[0] == u'R' ? "\n" : " ");
  // For m: F0 empty, F1 = 2, F2 empty, F3 = 4, total 2 + 4 = 6, ROW 0. The output rows are
  // numbered anew after sorting, and the total row has no number.
  EXPECT_EQ(merged, "m  2  4 6 0\nn 1  3  4 1\nAll 1 2 3 4 10 \n");
  const std::string html = WideToUtf8(p->Render());
  // The "|" in the generated captions gives the same two-level header as written captions do, with
  // the year cells merged over their quarters.
  EXPECT_NE(html.find("<thead><tr><th field=\"C\" rowspan=\"2\">C</th><th colspan=\"2\" field=\"F0\">2023</th>"
                      "<th colspan=\"2\" field=\"F2\">2024</th><th field=\"FTOTAL\" rowspan=\"2\">All</th></tr>\r\n"
                      "<tr><th field=\"F0\">Q1</th><th field=\"F1\">Q2</th><th field=\"F2\">Q1</th><th field=\"F3\">Q2</th></tr>"),
            std::string::npos)
      << html;

  // groupsort "false": one output row per run; totalcolumn "max"; a
  // template whose output is written raw with the data in it escaped.
  p = Load(Def(R"(<field name="C"/><field name="*" total="sum" totalcolumn="max" template="&lt;b&gt;#@NOTE@&lt;/b&gt;"/>)",
               R"(<R C="a" D="1" VALUE="5"/><R C="b" D="2" VALUE="1"/><R C="a" D="2" VALUE="7" NOTE="&lt;x&gt;"/>)",
               R"( transform="D" groupsort="false" header="false" totals="false")"));
  // The keys run a, b, a. Without sorting, the second a is not merged with the first, which makes
  // three rows.
  EXPECT_EQ(p->RowCount(), 3);
  EXPECT_EQ(WideToUtf8(p->Row(2)->GetAttribute(u"FTOTAL")), "0");
  const std::string cells = WideToUtf8(p->Render());
  // "#" became 7 and the template's own b tags stay markup, while the NOTE from the row is
  // escaped.
  EXPECT_NE(cells.find("<td  field=\"F1\" class=\"float\"><b>7&lt;x&gt;</b></td>"), std::string::npos) << cells;
  p = Load(Def(R"(<field name="C"/><field name="*" total="sum" totalcolumn="max"/>)",
               R"(<R C="a" D="x" VALUE="9"/><R C="a" D="Y" VALUE="7"/><R C="a" D="y" VALUE="6"/>)", R"( transform="D")"));
  // The four fields are C, the column for x, the shared one for Y and y, and FTOTAL.
  EXPECT_EQ(p->FieldCount(), 4);  // x and Y/y (one column, case ignored)
  // With max, the total column holds the largest of 9, 7 and 6 and not their sum, 22.
  EXPECT_EQ(WideToUtf8(p->Row(0)->GetAttribute(u"FTOTAL")), "9");

  // totalcolumn "false": no FTOTAL column, the attribute still set.
  p = Load(Def(R"(<field name="C"/><field name="*" total="sum" totalcolumn="false"/>)", rows, R"( transform="Year" totals="false")"));
  // What is left is C and one column for each of the two years.
  EXPECT_EQ(p->FieldCount(), 3);
  // Row 0 is m after sorting: 2 + 4 = 6.
  EXPECT_EQ(WideToUtf8(p->Row(0)->GetAttribute(u"FTOTAL")), "6");

  std::string dims;
  // Builds "D0,D1,...,D11", twelve names and so one above the limit. They are refused although the
  // data row has none of these attributes.
  for (int i = 0; i < 12; ++i) dims += (i ? "," : "") + std::string("D") + std::to_string(i);
  EXPECT_EQ(Error(Def(R"(<field name="*"/>)", "<R/>", " transform=\"" + dims + "\"")),
            "Cross table has 12 dimensions; at most 11 are supported");
}

// Tables inside report documents, over SQLite.
class DatapacketReport : public testing::Test {
 protected:
  void SetUp() override {
    HtInitialize(nullptr, {&HtScriptUnit(), &HtReportsUnit()});
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    Exec("create table orders(id integer, customer text, amount real)");
    Exec("insert into orders values (1, 'Ann', 10.5), (2, 'Ann', 4), (3, 'Bob & Co', 7.25), (4, 'Cy', 1)");
    Exec("create table lines(order_id integer, item text, qty integer)");
    Exec("insert into lines values (1, 'bolt', 2), (1, 'nut', 3), (3, '<gear>', 1)");
    // The adapter works on this connection, but the fixture keeps closing it as its own job in
    // TearDown().
    adapter_->UseConnection(db_);
  }
  void TearDown() override {
    HtFinalize();
    // The adapter has to go before the connection: sqlite3_close() refuses to close while prepared
    // statements are still open on it.
    adapter_.reset();
    sqlite3_close(db_);
  }
  // A failed ASSERT leaves only this function, so the caller carries on; the test is still marked
  // as failed.
  void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  std::unique_ptr<THtReportDocument> Report(const std::string& Text, const std::string& Params = {}) {
    auto doc = THtReportDocument::CreateFromText(Utf8ToWide(Text));
    // The document gets a plain pointer, so it must not be run after TearDown() has destroyed the
    // adapter.
    doc->Adapter = adapter_.get();
    doc->SetParams(Utf8ToWide(Params));
    return doc;
  }

  sqlite3* db_ = nullptr;
  std::unique_ptr<THtSQLiteAdapter> adapter_ = std::make_unique<THtSQLiteAdapter>();
};

TEST_F(DatapacketReport, QueryGroupsDetailsAndVariables) {
  // The first table is grouped and takes :minamount from the report parameters. The second is a
  // master table whose detail query runs per row, with :ID taken from the current master row.
  auto doc = Report(R"(<html><body><h1>Orders</h1>
<datapacket name="orders" class="grid">
  <metadata group="CUSTOMER">
    <fields><field name="CUSTOMER"/><field name="ID"/><field name="AMOUNT" total="sum"/></fields>
    <sql>select customer as CUSTOMER, id as ID, amount as AMOUNT from orders where amount &gt;= :minamount order by customer, id</sql>
  </metadata>
</datapacket>
<datapacket>
  <metadata><fields><field name="ID"/><field name="CUSTOMER"/></fields>
    <sql>select id as ID, customer as CUSTOMER from orders where id &lt;= 3 order by id</sql></metadata>
  <detail><metadata header="true"><fields><field name="ITEM"/><field name="QTY"/></fields>
    <sql>select item as ITEM, qty as QTY from lines where order_id = :ID order by item</sql></metadata></detail>
</datapacket>
</body></html>)",
                    R"(<P minamount="2"/>)");
  const std::string html = WideToUtf8(doc->Run());
  // The grouped table: database captions and types, group rows, group totals.
  EXPECT_NE(html.find("<table class=\"grid\" name=\"orders\"><thead><tr><th field=\"CUSTOMER\">CUSTOMER</th>"
                      "<th field=\"ID\">ID</th><th field=\"AMOUNT\">AMOUNT</th></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr class=\"group\"><td colspan=\"3\">Ann</td></tr>"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr class=\"group\"><td colspan=\"3\">Bob &amp; Co</td></tr>"), std::string::npos) << html;
  // Ann's two orders give 10.5 + 4 = 14.5. Inside a document the attributes come out sorted, those
  // of the tr in lower case, and each cell has its column's type as class.
  EXPECT_NE(html.find("<tr amount=\"14.5\" class=\"total\"><td class=\"string\" field=\"CUSTOMER\"></td>"
                      "<td class=\"integer\" field=\"ID\"></td><td align=\"right\" class=\"float\" field=\"AMOUNT\">14.5</td></tr>"), std::string::npos) << html;
  EXPECT_EQ(html.find(">Cy<"), std::string::npos) << html;  // 1 < minamount
  // Detail tables per master row, values from data escaped.
  EXPECT_NE(html.find("<table><tr class=\" even\" customer=\"Ann\" id=\"1\" row=\"0\"><td class=\"integer\" field=\"ID\">1</td>"
                      "<td class=\"string\" field=\"CUSTOMER\">Ann</td></tr></table><table><thead><tr><th field=\"ITEM\">ITEM</th>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td class=\"string\" field=\"ITEM\">bolt</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td class=\"string\" field=\"ITEM\">&lt;gear&gt;</td>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<gear>"), std::string::npos) << html;
  // The definition elements must be replaced completely, with no tag of theirs left in the page.
  EXPECT_EQ(html.find("datapacket"), std::string::npos) << html;
  EXPECT_EQ(html.find("<metadata"), std::string::npos) << html;
  // The named table registered its definition and last total row.
  ASSERT_NE(doc->GetVariable(u"orders"), nullptr);
  // Three orders pass the minimum amount, and two groups add a total row each: 3 + 2 = 5.
  EXPECT_EQ(doc->GetVariable(u"orders")->FindNode(u"ROWDATA")->GetCount(), 5);
  ASSERT_NE(doc->GetVariable(u"orders-total"), nullptr);
  // The variable holds the last total row, the 7.25 of the Bob & Co group, not a sum over all
  // orders.
  EXPECT_EQ(WideToUtf8(doc->GetVariable(u"orders-total")->GetAttribute(u"AMOUNT")), "7.25");
}

// Report parameters reach the query only as bound values: a placeholder in
// the query text is refused, not filled with data, and a hostile value
// matches nothing.
TEST_F(DatapacketReport, ParametersAreBoundNeverPastedIntoTheQuery) {
  const auto table = [](const std::string& Sql) {
    return "<datapacket><metadata><fields><field name=\"CUSTOMER\"/></fields><sql>" + Sql +
           "</sql></metadata></datapacket>";
  };
  // Pasted between the quotes of the query, this value would make the condition true for every
  // order, and Ann would appear in the result.
  const std::string hostile = R"(<P name="x' or '1'='1"/>)";
  for (const char* sql : {"select customer as CUSTOMER from orders where customer = '{{name}}'",
                          "select customer as CUSTOMER from orders where customer = '{{{name}}}'"}) {
    try {
      Report(table(sql), hostile)->Run();
      // Reached only if Run() returned, meaning that the placeholder was accepted.
      ADD_FAILURE() << sql;
    } catch (const EHtReportException& e) {
      EXPECT_STREQ(e.what(), "Template placeholders are not allowed in query text; use :name parameters");
    }
  }
  const std::string bound = table("select customer as CUSTOMER from orders where customer = :name");
  // As a bound value the whole text is compared with the customer names, and none equals it.
  EXPECT_EQ(WideToUtf8(Report(bound, hostile)->Run()).find("Ann"), std::string::npos);
  // The same query with a real name does find its rows, which shows that the empty result above is
  // due to the value and not to the query.
  EXPECT_NE(WideToUtf8(Report(bound, R"(<P name="Ann"/>)")->Run()).find(">Ann<"), std::string::npos);
}

TEST_F(DatapacketReport, CaptionsFromTheDatabaseAreEscaped) {
  auto doc = Report(R"(<datapacket><metadata><fields><field name="A&lt;B"/></fields>
    <sql>select 1 as "A&lt;B", '&lt;i&gt;' as X</sql></metadata></datapacket>)");
  const std::string html = WideToUtf8(doc->Run());
  // The column name doubles as the caption, so its "<" has to be escaped twice over: in the field
  // attribute and in the heading text.
  EXPECT_NE(html.find("<th field=\"A&lt;B\">A&lt;B</th>"), std::string::npos) << html;
}

}  // namespace
}  // namespace ht
