// Sorting and grouping of body rows: directions and markers, numbers,
// dates and text, group and total rows, group rows in and out again, and
// the serialised order of row groups; a grouped table and its edits
// styled and laid out as a fresh document of the same HTML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "css/htmlcss_values.h"
#include "tests/tables/table_test_util.h"

namespace ht {
namespace {

using tabletest::TableTest;

class TableSort : public TableTest {
 protected:
  std::string Html(const std::string& Id = "t") { return WideToUtf8(Table(Id)->GetOuterHTML()); }
  // The first cell's text of every body row, in order, joined by "|".
  std::string Order(int Col = 0) {
    std::string s;
    for (TTableRow* r : Table()->BodyRows) {
      if (!s.empty()) s += "|";
      TTableCell* c = r->GetCellAtColumn(Col);
      s += c ? WideToUtf8(c->GetInnerText()) : "_";
    }
    return s;
  }
  std::string Marker(const std::string& Id) { return WideToUtf8(ById(Id)->GetClassAttr()); }
};

TEST_F(TableSort, SameColumnTogglesAnotherStartsAscending) {
  Load("<table id=t><thead><tr><th><a id=h0>n</a></th><th><a id=h1>t</a></th></tr></thead>"
       "<tr><td>b</td><td>2</td></tr><tr><td>a</td><td>3</td></tr><tr><td>c</td><td>1</td></tr></table>", 0);
  TTableElement* t = Table();
  t->SetSortColumn(0);
  EXPECT_EQ(Order(), "a|b|c");
  EXPECT_EQ(Marker("h0"), "sort-up");
  t->SetSortColumn(0);
  EXPECT_EQ(Order(), "c|b|a");
  EXPECT_EQ(Marker("h0"), "sort-down");
  t->SetSortColumn(1);
  EXPECT_EQ(Order(1), "1|2|3");
  EXPECT_EQ(Marker("h0"), "");
  EXPECT_EQ(Marker("h1"), "sort-up");
  EXPECT_TRUE(t->SortAscending);
  t->SetSortColumn(-1);
  EXPECT_EQ(Order(1), "1|2|3");
  EXPECT_EQ(Marker("h1"), "");
  EXPECT_TRUE(t->SortApplied);
  EXPECT_EQ(Html(), "<table id=\"t\"><thead><tr><th><a id=\"h0\">n</a></th><th><a id=\"h1\">t</a></th></tr></thead>"
                    "<tbody><tr><td>c</td><td>1</td></tr><tr><td>b</td><td>2</td></tr><tr><td>a</td><td>3</td></tr>"
                    "</tbody></table>");
}

TEST_F(TableSort, NumbersDatesAndText) {
  const struct {
    const char* Class;
    const char* Cells;  // body rows of one cell, '|' between
    const char* Up;
    const char* Down;
  } cases[] = {
      {"", "200|1 000|30", "1 000|200|30", "30|200|1 000"},
      {"float", "200|1 000|30", "30|200|1 000", "1 000|200|30"},
      {"price float", "2,5|-1|x", "-1|x|2,5", "2,5|x|-1"},
      {"date", "2021-03-01|2020-12-31|2021-01-15", "2020-12-31|2021-01-15|2021-03-01",
       "2021-03-01|2021-01-15|2020-12-31"},
      // Not a date: that pair compares as text.
      {"date", "2021-03-01|zzz|2020-12-31", "2020-12-31|2021-03-01|zzz", "zzz|2021-03-01|2020-12-31"},
      // Repeated texts (each distinct text is read once).
      {"date", "2021-03-01|2020-12-31|2021-03-01|2020-12-31", "2020-12-31|2020-12-31|2021-03-01|2021-03-01",
       "2021-03-01|2021-03-01|2020-12-31|2020-12-31"},
  };
  // The rows' grid indexes follow the sorted order.
  const auto indexesFollow = [this] {
    const std::vector<TTableRow*>& rows = Table()->BodyRows;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->RowIndex != Table()->HeaderCount() + int32_t(i)) return false;
    return true;
  };
  for (const auto& c : cases) {
    std::string html = "<table id=t>";
    std::string cells = c.Cells;
    for (size_t a = 0; a <= cells.size();) {
      size_t b = std::min(cells.find('|', a), cells.size());
      html += "<tr><td class='" + std::string(c.Class) + "'>" + cells.substr(a, b - a) + "</td></tr>";
      a = b + 1;
    }
    Load(html + "</table>", 0);
    Table()->SortByColumn(0);
    EXPECT_EQ(Order(), c.Up) << c.Class << " " << c.Cells;
    EXPECT_TRUE(indexesFollow());
    Table()->SortByColumn(0);
    EXPECT_EQ(Order(), c.Down) << c.Class << " " << c.Cells;
    EXPECT_TRUE(indexesFollow());
  }
}

// Texts sort as the user's language orders them: the locale comes from
// the environment as a person's session sets it.
TEST_F(TableSort, TextFollowsTheUsersLanguage) {
  const struct {
    const char* Lang;
    const char* Cells;
    const char* Up;
  } cases[] = {
      {"de_DE.UTF-8", "Zucker|\u00C4pfel|Birne|\u00D6l|Apfel|Ofen",
       "Apfel|\u00C4pfel|Birne|Ofen|\u00D6l|Zucker"},
      // Swedish letters after z: \u00E5, \u00E4, \u00F6.
      {"sv_SE.UTF-8", "\u00F6l|\u00E4ng|\u00E5r|zon|as", "as|zon|\u00E5r|\u00E4ng|\u00F6l"},
      {"fr_FR.UTF-8", "z\u00E8bre|\u00E9t\u00E9|essai|\u00E9lan|etre",
       "\u00E9lan|essai|\u00E9t\u00E9|etre|z\u00E8bre"},
      // Case tells equal letters apart, small letters first; the C locale
      // still sorts letters with their accents.
      {"C", "b|B|\u00E1|a|A", "a|A|\u00E1|b|B"},
  };
  const char* saved = std::getenv("LC_ALL");
  const std::string keep = saved ? saved : "";
  for (const auto& c : cases) {
    setenv("LC_ALL", c.Lang, 1);
    std::string html = "<table id=t>";
    const std::string cells = c.Cells;
    for (size_t a = 0; a <= cells.size();) {
      size_t b = std::min(cells.find('|', a), cells.size());
      html += "<tr><td>" + cells.substr(a, b - a) + "</td></tr>";
      a = b + 1;
    }
    Load(html + "</table>", 0);
    Table()->SortByColumn(0);
    EXPECT_EQ(Order(), c.Up) << c.Lang;
  }
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// Missing cells first in both directions; a total row last in its group;
// group rows stay where they are.
TEST_F(TableSort, GroupAndTotalRowsKeepTheirPlaces) {
  Load("<table id=t><tr><td>b</td><td>x</td></tr><tr class=total><td>t1</td></tr><tr><td>a</td></tr>"
       "<tr class=group><td>G</td></tr><tr><td>d</td></tr><tr class=total><td>t2</td></tr><tr><td>c</td></tr>"
       "<tr><td>e</td></tr></table>", 0);
  Table()->SortByColumn(1);
  EXPECT_EQ(Order(), "a|b|t1|G|d|c|e|t2");
  Table()->SortByColumn(1);
  EXPECT_EQ(Order(), "a|b|t1|G|d|c|e|t2");
  Table()->SortByColumn(0);
  EXPECT_EQ(Order(), "a|b|t1|G|c|d|e|t2");
  Table()->SortByColumn(0);
  EXPECT_EQ(Order(), "b|a|t1|G|e|d|c|t2");
}

// The footer's rows and a later row group keep their places; the tree
// follows the sort.
TEST_F(TableSort, RowGroupsSortApart) {
  Load("<table id=t><tbody><tr><td>2</td></tr><tr><td>1</td></tr></tbody><tfoot><tr><td>9</td></tr><tr><td>0</td></tr>"
       "</tfoot><tbody><tr><td>5</td></tr><tr><td>4</td></tr></tbody></table>", 0);
  Table()->SortByColumn(0);
  EXPECT_EQ(Html(), "<table id=\"t\"><tbody><tr><td>1</td></tr><tr><td>2</td></tr></tbody><tfoot><tr><td>9</td></tr>"
                    "<tr><td>0</td></tr></tfoot><tbody><tr><td>4</td></tr><tr><td>5</td></tr></tbody></table>");
}

TEST_F(TableSort, GroupThenUngroupRestoresTheTable) {
  const std::string source =
      "<table id=\"t\"><thead><tr><th field=\"k\">Key</th><th field=\"v\">Value</th></tr></thead><tbody>"
      "<tr><td field=\"k\">A</td><td field=\"v\">1</td></tr><tr><td field=\"k\">A</td><td field=\"v\">2</td></tr>"
      "<tr><td field=\"k\">B</td><td field=\"v\">3</td></tr><tr class=\"total\"><td field=\"k\">Z</td>"
      "<td field=\"v\">6</td></tr></tbody></table>";
  Load(source, 0);
  ASSERT_EQ(Html(), source);
  TTableElement* t = Table();
  t->GroupByColumn(0);
  EXPECT_EQ(Html(), "<table id=\"t\"><thead><tr><desc field=\"k\">Key</desc><th field=\"v\">Value</th></tr></thead><tbody>"
                    "<tr class=\"group\"><td colspan=\"2\">A</td></tr><tr><desc field=\"k\">A</desc><td field=\"v\">1</td>"
                    "</tr><tr><desc field=\"k\">A</desc><td field=\"v\">2</td></tr><tr class=\"group\"><td colspan=\"2\">B"
                    "</td></tr><tr><desc field=\"k\">B</desc><td field=\"v\">3</td></tr><tr class=\"total\"><desc field="
                    "\"k\">Z</desc><td field=\"v\">6</td></tr></tbody></table>");
  // The grouping column is hidden: the grid has the value column only.
  EXPECT_EQ(t->BodyRows[1]->GetChildElement(0)->GetStyle()->Display, TDisplayStyle::dsNone);
  EXPECT_EQ(t->BodyRows[1]->GetCellAtColumn(0)->GetInnerText(), u"1");
  t->UngroupColumn(u"k", -1);  // no drop target: no column moves
  EXPECT_EQ(Html(), source);
  // Dropped on the header of the (visible) first column, the ungrouped
  // column moves to that header's place, after it.
  t->GroupByColumn(0);
  t->UngroupColumn(u"k", 0);
  EXPECT_EQ(Html(), "<table id=\"t\"><thead><tr><th field=\"v\">Value</th><th field=\"k\">Key</th></tr></thead><tbody>"
                    "<tr><td field=\"v\">1</td><td field=\"k\">A</td></tr><tr><td field=\"v\">2</td><td field=\"k\">A"
                    "</td></tr><tr><td field=\"v\">3</td><td field=\"k\">B</td></tr><tr class=\"total\"><td field=\"v\">6"
                    "</td><td field=\"k\">Z</td></tr></tbody></table>");
  // A field no header carries: the group rows go, no column moves.
  t->GroupByColumn(0);
  t->UngroupColumn(u"nothing", 0);
  EXPECT_EQ(Html().find("group"), std::string::npos);
}

TEST_F(TableSort, GroupLabelsAreText) {
  Load("<table id=t><tr><td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td>1</td></tr><tr><td> </td><td>2</td></tr>"
       "</table>", 0);
  Table()->GroupByColumn(0);
  EXPECT_EQ(Html(), "<table id=\"t\"><tbody><tr class=\"group\"><td colspan=\"2\">-</td></tr><tr><desc> </desc><td>2</td></tr>"
                    "<tr class=\"group\"><td colspan=\"2\">&lt;script&gt;alert(1)&lt;/script&gt;</td></tr><tr><desc>"
                    "&lt;script&gt;alert(1)&lt;/script&gt;</desc><td>1</td></tr></tbody></table>");
  EXPECT_EQ(Table()->BodyRows[2]->GetChildElement(0)->GetCount(), 1);  // one text node, no script element
}

// Group rows placed without renumbering the document get keys between
// their neighbours': document order and key order stay the same, whether
// the sort moved rows (then the document is renumbered) or not, with text
// between the rows and rows in two row groups; ungrouping takes rows out
// and renumbers nothing.
TEST_F(TableSort, GroupRowsKeepDocumentOrderKeys) {
  const char* sources[] = {
      "<table id=t><tr><td field=k>A</td><td>1</td></tr><tr><td field=k>A</td><td>2</td></tr><tr><td field=k>B</td>"
      "<td>3</td></tr></table><p>x</p>",
      "<table id=t><tr><td field=k>B</td><td>1</td></tr><tr><td field=k>A</td><td>2</td></tr><tr><td field=k>C</td>"
      "<td>3</td></tr></table><p>x</p>",
      "<table id=t>\n<tbody>\n<tr><td field=k>A</td><td>1</td></tr>\n<tr><td field=k>B</td><td>2</td></tr>\n</tbody>\n"
      "<tbody><tr><td field=k>A</td><td>3</td></tr><tr><td field=k>C</td><td>4</td></tr></tbody>\n</table><p>x</p>",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    Load(source, 0);
    for (int round = 0; round < 2; ++round) {
      Table()->GroupByColumn(0);
      int64_t last = Doc->OrderKey;
      int groups = 0;
      for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
        EXPECT_LT(last, e->OrderKey) << WideToUtf8(e->Tag) << " " << WideToUtf8(e->GetInnerText());
        last = e->OrderKey;
        if (e->GetClassAttr() == u"group") ++groups;
      }
      EXPECT_GE(groups, 2);
      Table()->UngroupColumn(u"k", -1);
      // The rows left keep their keys, still in document order.
      last = Doc->OrderKey;
      for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
        EXPECT_LT(last, e->OrderKey) << WideToUtf8(e->Tag) << " " << WideToUtf8(e->GetInnerText());
        last = e->OrderKey;
      }
    }
  }
}

// Grouping takes the column's cells and texts from the sort it runs, in
// the rows' new order; a table already sorted by the column reads them
// afresh instead. Both give the same groups, with missing cells, total
// rows, spans before the column, two row groups, and row spans (after
// which the sort places the cells again and hands nothing over).
TEST_F(TableSort, GroupingAfterItsOwnSortMatchesGroupingASortedTable) {
  const char* sources[] = {
      "<table id=t><tr><td>c</td><td>1</td></tr><tr><td>a</td><td>2</td></tr><tr><td>c</td><td>3</td></tr>"
      "<tr><td>b</td><td>4</td></tr><tr><td>a</td><td>5</td></tr></table>",
      "<table id=t><tr><td>b</td><td>1</td></tr><tr><td>2</td></tr><tr class=total><td>a</td><td>9</td></tr>"
      "<tr><td>a</td><td>3</td></tr><tr><td>b</td><td>4</td></tr></table>",
      "<table id=t><tr><td colspan=2>x</td><td>q</td></tr><tr><td>1</td><td>p</td><td>r</td></tr>"
      "<tr><td colspan=2>y</td><td>p</td></tr></table>",
      "<table id=t><tbody><tr><td>b</td><td>1</td></tr><tr><td>a</td><td>2</td></tr><tr><td>b</td><td>3</td></tr>"
      "</tbody><tbody><tr><td>z</td><td>4</td></tr><tr><td>a</td><td>5</td></tr></tbody></table>",
      "<table id=t><tr><td rowspan=2>b</td><td>1</td></tr><tr><td>2</td></tr><tr><td>a</td><td>3</td></tr>"
      "<tr><td>b</td><td>4</td></tr></table>",
  };
  for (const char* source : sources)
    for (int col : {0, 1, 2}) {
      SCOPED_TRACE(std::string(source) + " column " + std::to_string(col));
      Load(source, 0);
      if (col >= Table()->ColCount) continue;
      Table()->SortByColumn(col);
      Table()->GroupByColumn(col);  // sorted already: the cells read afresh
      const std::string afresh = Html(), afreshOrder = Order(col == 0 ? 1 : 0);
      Load(source, 0);
      Table()->GroupByColumn(col);  // the sort's cells
      EXPECT_EQ(Html(), afresh);
      EXPECT_EQ(Order(col == 0 ? 1 : 0), afreshOrder);
      EXPECT_NE(afresh.find("class=\"group\""), std::string::npos);
    }
}

// Rules that look along the siblings (`~`, `+`, nth-child) are applied
// again to every row after group rows go in front of them; rows without
// such rules keep only their own first/last-child states current.
TEST_F(TableSort, SiblingRulesFollowTheNewGroupRows) {
  struct Case {
    const char* Rule;
    const char* Expected;  // per body row after grouping: r = red, - = not
  } cases[] = {
      {"tr:first-child ~ tr{color:#ff0000}", "-rrrr"},
      {"tr:first-child + tr{color:#ff0000}", "-r---"},
      {"tr:nth-child(odd){color:#ff0000}", "r-r-r"},
      {"tr:first-child{color:#ff0000}", "r----"},
      {"tr:last-child{color:#ff0000}", "----r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rule);
    Load(std::string("<style>") + c.Rule + "</style><table id=t><tr><td>A</td><td>1</td></tr>"
             "<tr><td>A</td><td>2</td></tr><tr><td>B</td><td>3</td></tr></table>", 0);
    Table()->GroupByColumn(0);
    Doc->UpdateStyles();
    std::string got;
    for (TTableRow* r : Table()->BodyRows) got += r->GetStyle()->GetColor() == 0xFFFF0000u ? 'r' : '-';
    EXPECT_EQ(got, c.Expected);
  }
}

// One line per element of Doc: its tag, display, colours, the values its
// cascade chose and its box.
std::vector<std::string> StyleAndLayout(THtDocument& Doc) {
  std::vector<std::string> out;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) {
    std::string line = WideToUtf8(e->Tag);
    if (TBaseElementStyle* s = e->IsTextNode() ? nullptr : e->GetStyle()) {
      line += " display " + std::to_string(int(s->Display)) + " color " + std::to_string(s->GetColor()) + " bg " +
              std::to_string(s->GetBackgroundColor());
      for (TCSSValue* v : s->Values)
        if (v) {
          WString text;
          v->GetAsText(text);
          line += " " + WideToUtf8(WString(v->Name.View())) + ":" + WideToUtf8(text);
        }
    }
    const TRectF& r = e->BoxRect;
    line += " box " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
            std::to_string(r.Bottom) + " content " + std::to_string(e->ContentWidth) + " " +
            std::to_string(e->ContentHeight);
    out.push_back(std::move(line));
  }
  return out;
}

// A table grouped (a group row per value, or per row), then edited in a
// group row or a data row, then ungrouped, is styled and laid out after
// each step as a full restyle and layout of the same document gives; once
// ungrouped, also as a fresh document parsed from the HTML it serialises
// to (grouped HTML does not parse to the same tree: the parser moves the
// hidden "desc" cells out of the table).
TEST_F(TableSort, GroupedTableStylesAndLaysOutAsAFreshDocument) {
  const std::string style =
      "<style>tr.group td{background:#e4ecf7;font-weight:bold}tr:nth-child(even) td{color:#800000}"
      "tr.hot td{color:#ff0000;padding:6px}td.wide{width:120px}</style>";
  const std::string rows =
      "<tr><td field=k>b</td><td field=v>1</td><td>one</td></tr><tr><td field=k>a</td><td field=v><b>2</b></td>"
      "<td>a longer note</td></tr><tr><td field=k>b</td><td field=v>3</td><td>three</td></tr>"
      "<tr><td field=k>c</td><td field=v>4</td><td>four</td></tr>";
  const std::string sources[] = {
      style + "<table id=t border=1><thead><tr><th field=k>Key</th><th field=v>Value</th><th>Note</th></tr></thead>"
              "<tbody>" + rows + "</tbody></table>",
      style + "<table id=t border=1><tbody>" + rows + "</tbody></table><p>after</p>",
  };
  enum Edit { kNone, kGroupText, kGroupClass, kDataClass, kDataText };
  const auto expectFresh = [&](const char* Step, bool Parse) {
    SCOPED_TRACE(Step);
    Doc->UpdateStyles();
    Doc->LayoutSize(800, 600);
    const std::vector<std::string> got = StyleAndLayout(*Doc);
    const std::string html = WideToUtf8(Doc->GetOuterHTML());
    std::vector<std::vector<std::string>> wants;
    if (Parse) {
      auto fresh = std::make_unique<THtDocument>(&THtCanvasClass::Base());
      fresh->Parse(Utf8ToWide(html));
      fresh->UpdateStyles();
      fresh->LayoutSize(800, 600);
      EXPECT_EQ(WideToUtf8(fresh->GetOuterHTML()), html);
      wants.push_back(StyleAndLayout(*fresh));
    }
    Doc->ForceRestyle = true;
    Doc->LayoutSize(800, 600);
    wants.push_back(StyleAndLayout(*Doc));
    EXPECT_EQ(WideToUtf8(Doc->GetOuterHTML()), html);
    for (const std::vector<std::string>& want : wants) {
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "element " << i;
    }
  };
  for (const std::string& source : sources)
    for (int col : {0, 1})
      for (Edit edit : {kNone, kGroupText, kGroupClass, kDataClass, kDataText}) {
        SCOPED_TRACE(source + " column " + std::to_string(col) + " edit " + std::to_string(int(edit)));
        Load(source);
        Table()->GroupByColumn(col);
        expectFresh("grouped", false);
        TTableRow* group = Table()->BodyRows[0];
        TTableRow* data = Table()->BodyRows[1];
        ASSERT_EQ(group->GetClassAttr(), u"group");
        switch (edit) {
          case kNone: break;
          case kGroupText: group->GetChildElement(0)->SetText(u"renamed group"); break;
          case kGroupClass: group->GetChildElement(0)->SetAttribute(u"class", u"wide"); break;
          case kDataClass: data->SetAttribute(u"class", u"hot"); break;
          case kDataText: data->GetChildElement(2)->SetText(u"a note long enough to widen its column"); break;
        }
        expectFresh("edited", false);
        Table()->UngroupColumn(col == 0 ? u"k" : u"v", -1);
        expectFresh("ungrouped", true);
      }
}


// Shown again without a restyle: ungrouping gives the cells that grouping
// hid their display back when nothing styled them, their row's other
// cells or anything inside them since. Whatever happened while grouped
// (a sibling cell, the row or the hidden cell restyled, an element put in
// the hidden cell, a forced restyle) and whatever the sheet reads of the
// siblings, the ungrouped table styles and lays out as a full restyle and
// as a fresh document of its HTML do.
TEST_F(TableSort, UngroupedCellsStyleAsAFullRestyleWhateverHappenedWhileGrouped) {
  const std::string sheets[] = {
      "",
      "<style>tr.group td{background:#e4ecf7}td:first-of-type{color:#ff0000}td:last-of-type{color:#0000ff}"
      "tr.hot td{color:#00ff00;padding:6px}td.wide{width:120px}td[field=v]{font-weight:bold}"
      "td:first-of-type b{color:#ff00ff}</style>",
      "<style>td + td{padding-left:9px}td.wide{width:120px}</style>",
      "<style>tr:nth-child(even) td{color:#800000}td.wide{width:120px}</style>",
  };
  const std::string rows =
      "<tr><td field=k>b</td><td field=v>1</td><td>one</td></tr><tr><td field=k>a</td><td field=v>2</td>"
      "<td>a longer note</td></tr><tr><td field=k>b</td><td field=v>3</td><td>three</td></tr>"
      "<tr><td field=k>c</td><td field=v>4</td><td>four</td></tr>";
  // kInnerClass restyles only the element inside the second cell: with the
  // first cell hidden, that cell is the row's first td.
  enum Edit { kNone, kSiblingClass, kRowClass, kHiddenClass, kHiddenChild, kInnerClass, kForced };
  for (const std::string& sheet : sheets)
    for (int col : {0, 1})
      for (Edit edit : {kNone, kSiblingClass, kRowClass, kHiddenClass, kHiddenChild, kInnerClass, kForced}) {
        SCOPED_TRACE(sheet + " column " + std::to_string(col) + " edit " + std::to_string(int(edit)));
        Load(sheet + "<table id=t border=1><thead><tr><th field=k>Key</th><th field=v>Value</th><th>Note</th></tr>"
                     "</thead><tbody>" + rows + "</tbody></table><p>after</p>");
        Table()->GroupByColumn(col);
        Doc->LayoutSize(800, 600);
        TTableRow* data = Table()->BodyRows[1];
        TElement* hidden = data->GetChildElement(col);
        ASSERT_EQ(hidden->Tag, u"desc");
        switch (edit) {
          case kNone: break;
          case kSiblingClass: data->GetChildElement(2)->SetAttribute(u"class", u"wide"); break;
          case kRowClass: data->SetAttribute(u"class", u"hot"); break;
          case kHiddenClass: hidden->SetAttribute(u"class", u"wide"); break;
          case kHiddenChild: hidden->SetInnerHTML(u"<b>bold</b> text"); break;
          case kInnerClass: data->GetChildElement(1)->GetChildElement(0)->SetAttribute(u"class", u"x"); break;
          case kForced: Doc->ForceRestyle = true; break;
        }
        Doc->UpdateStyles();
        Doc->LayoutSize(800, 600);
        const int64_t styled = Doc->StyledElements;
        Table()->UngroupColumn(col == 0 ? u"k" : u"v", -1);
        Doc->UpdateStyles();
        Doc->LayoutSize(800, 600);
        // Untouched, under a sheet that reads no siblings: the four data
        // cells shown again are not styled again, nor the cells after
        // them (styling them would take eight).
        if (edit == kNone && sheet.find('+') == std::string::npos && sheet.find("nth") == std::string::npos) {
          EXPECT_LE(Doc->StyledElements - styled, 4);
        }
        const std::vector<std::string> got = StyleAndLayout(*Doc);
        const std::string html = WideToUtf8(Doc->GetOuterHTML());
        auto fresh = std::make_unique<THtDocument>(&THtCanvasClass::Base());
        fresh->Parse(Utf8ToWide(html));
        fresh->UpdateStyles();
        fresh->LayoutSize(800, 600);
        Doc->ForceRestyle = true;
        Doc->LayoutSize(800, 600);
        for (const std::vector<std::string>& want : {StyleAndLayout(*fresh), StyleAndLayout(*Doc)}) {
          ASSERT_EQ(got.size(), want.size());
          for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "element " << i;
        }
      }
}

}  // namespace
}  // namespace ht
