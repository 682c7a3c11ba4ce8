// Report charts: palette, legend placement, scales, the type registry, row
// folding, the SVG of every chart type against golden texts (each checked
// as well-formed XML), interactive charts and their transformer, and a
// gallery of charts rendered by the engine against a golden picture.
//
// Text widths come from the Qt canvas with the Liberation fonts, so the
// goldens are the same on every machine. HT_UPDATE_GOLDEN=1 rewrites the
// SVG goldens (look at them before committing).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/htutils_colors.h"
#include "base/htutils_text.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "reports/htchart.h"
#include "reports/htreports.h"
#include "reports/htreports_unit.h"
#include "reports/htsql.h"
#include "script/htscriptparse.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// Feeds chart definitions written as XML text through the chart code and checks the results at
// three levels. Loaded gives a processor whose palette, legend, scale and row methods are called
// directly, BuildSvg goes on to the finished SVG text, and RunReport sends a chart through a whole
// report to HTML. TLiveChart parses such HTML again so that the transformer can change the chart
// through the definition stored beside its picture. The units are initialized once for the suite
// and finalized after its last test, so the tests share that library state, while each builds its
// own charts.
class Charts : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit(), &HtScriptUnit(), &HtSVGUnit(), &HtReportsUnit()});
  }
  static void TearDownTestSuite() {
    HtFinalize();
    // The default canvas class is a setting of the whole process, so the suite leaves a definite
    // one behind for whatever runs after it.
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

// A processor loaded from a definition (inline rows), not yet built.
std::unique_ptr<THtChartProcessor> Loaded(const std::string& Definition) {
  // The parsed tree in def dies when this function returns. Element is therefore null during Load
  // and afterwards points at the Definition that the processor itself owns, which lives as long as
  // the returned object.
  auto p = std::make_unique<THtChartProcessor>();
  auto def = THtXMLNode::CreateXML(Utf8ToWide(Definition));
  p->Element = nullptr;
  p->Load(def.get(), Utf8ToWide(Definition));
  p->Element = p->Definition.get();
  return p;
}

std::string BuildSvg(const std::string& Definition) { return WideToUtf8(Loaded(Definition)->Build()); }

// Names go into the attribute text unescaped, so they must not hold quotes, ampersands or angle
// brackets. Tests that need such characters write their rowdata by hand with entities.
std::string Rows(std::initializer_list<std::pair<const char*, double>> Items) {
  std::string r = "<rowdata>";
  for (const auto& [x, y] : Items) r += std::string("<R name=\"") + x + "\" v=\"" + FloatToStrDot(4, y) + "\"/>";
  return r + "</rowdata>";
}

// Well-formed XML by xmllint (skipped where it is not installed).
void ExpectWellFormed(const std::string& Xml, const std::string& Name) {
  if (!std::filesystem::exists("/usr/bin/xmllint")) return;
  // Name becomes a file name and also stands inside single quotes on the shell command line, so it
  // has to be a plain word. Two callers with the same name would overwrite each other's check
  // file.
  const std::string file = std::string(HT_OUTPUT_DIR) + "/" + Name + ".check.xml";
  // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
  // stream still open at popen could leave xmllint reading a truncated file.
  std::ofstream(file, std::ios::binary) << Xml;
  // popen in read mode captures standard output only. xmllint reports errors on standard error, so
  // the redirection is what brings the message into the failure text.
  const std::string cmd = "/usr/bin/xmllint --noout '" + file + "' 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, f)) out += buf;
  // The output is read to its end before pclose, so the child cannot block on a full pipe. The
  // result is the child's wait status, and zero means that it ran and exited with 0.
  const int rc = pclose(f);
  EXPECT_EQ(rc, 0) << Name << ": " << out;
}

// The SVG against tests/reports/golden/charts/<Name>.svg.
void ExpectSvgGolden(const std::string& Svg, const std::string& Name) {
  // This comes before the update branch, so a golden being rewritten is checked as XML too. A
  // failure here is recorded but does not stop the write below.
  ExpectWellFormed(Svg, Name);
  const std::string path = std::string(HT_GOLDEN_DIR) + "/charts/" + Name + ".svg";
  // In update mode nothing is compared: the new text is written and the function returns. Such a
  // run says nothing about whether the output changed.
  if (std::getenv("HT_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(std::string(HT_GOLDEN_DIR) + "/charts");
    std::ofstream(path, std::ios::binary) << Svg;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // The assertion leaves this helper only, not the calling test, so with one golden absent the
  // remaining cases of a loop still run.
  ASSERT_TRUE(in) << "missing golden " << path;
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(Svg, ss.str()) << Name;
}

TEST_F(Charts, PaletteStepsTheHueAndWraps) {
  auto p = Loaded("<chart width=\"300\" height=\"200\"><rowdata/></chart>");
  // With a step of 30 degrees, entry 6 has hue 6 * 30 = 180 and entry 11 has 330. Entry 13 would
  // come round to 30 again, but 80 is expected, so the second lap is shifted by 50 and does not
  // repeat the first. The last entry stays 0, and Color(49) falls back to the first colour instead
  // of returning it.
  p->MakePalette(30);
  EXPECT_EQ(p->Colors[0], 0xFFE07070u);
  EXPECT_NEAR(HTMLColorToHSV(p->Colors[6]).Hue, 180, 1);
  const THSVColor h12 = HTMLColorToHSV(p->Colors[12]), h13 = HTMLColorToHSV(p->Colors[13]);
  EXPECT_NEAR(HTMLColorToHSV(p->Colors[11]).Hue, 330, 1);
  EXPECT_NEAR(h13.Hue, 80, 1);
  EXPECT_NEAR(h13.Saturation, h12.Saturation + 15, 1);
  EXPECT_EQ(p->Colors[49], 0u);
  EXPECT_EQ(p->Color(49), p->Colors[0]);

  // Listed colours fill the first entries unchanged, and generation takes over at entry 3,
  // starting again from the first listed colour. The empty colors2 element is enough to get a
  // second palette, whose entry 1 is one step of 30 degrees on.
  auto q = Loaded("<chart width=\"300\" height=\"200\"><colors><c>#ff0000</c><c>#00ff00</c><c>#0000ff</c></colors>"
                  "<colors2/><rowdata/></chart>");
  q->MakePalette(30);
  EXPECT_EQ(q->Colors[0], 0xFFFF0000u);
  EXPECT_EQ(q->Colors[1], 0xFF00FF00u);
  EXPECT_EQ(q->Colors[2], 0xFF0000FFu);
  EXPECT_NEAR(HTMLColorToHSV(q->Colors[3]).Hue, 30, 1);  // red turned by 30 degrees
  EXPECT_EQ(q->Colors[3] >> 24, 0xFFu);                  // with the start colour's alpha
  EXPECT_NE(q->Colors2[49], 0u);         // colors2 generates its last entry too
  EXPECT_NEAR(HTMLColorToHSV(q->Colors2[1]).Hue, 30, 1);
}

TEST_F(Charts, LegendPlacement) {
  auto p = Loaded("<chart width=\"450\" height=\"300\"><legend position=\"bottom\"/><rowdata/></chart>");
  TChartRect r{0, 0, 450, 300};
  // Seven items of 100 by 20 in a width of 450: four fit in a row, since five would need 500, so
  // two rows are used. The block of 400 is centred, leaving (450 - 400) / 2 = 25 on each side.
  // Place also shrinks the rectangle it is given: the rows take 40 and another 10 goes with them,
  // so the bottom moves from 300 to 250.
  p->Legend.Place(p->Definition.get(), r, 7, 100, 20, false);
  EXPECT_EQ(p->Legend.Columns, 4);
  EXPECT_EQ(p->Legend.Rows, 2);
  EXPECT_EQ(p->Legend.Rect.Left, 25);
  EXPECT_EQ(p->Legend.Rect.Right, 425);
  EXPECT_EQ(r.Bottom, 250);

  auto rtl = Loaded("<chart width=\"450\" height=\"300\" direction=\"rtl\"><legend position=\"left\"/><rowdata/></chart>");
  TChartRect r2{0, 0, 450, 300};
  // In a right-to-left chart the requested left side becomes the right one. Place stores the
  // mirrored side in Position and takes the item width of 100 off the right edge, 450 - 100 = 350.
  rtl->Legend.Place(rtl->Definition.get(), r2, 3, 100, 20, true);
  EXPECT_EQ(rtl->Legend.Position, TLegendPosition::lpRight);
  EXPECT_EQ(r2.Right, 350);

  auto none = Loaded("<chart width=\"450\" height=\"300\"><legend position=\"none\"/><rowdata/></chart>");
  TChartRect r3{0, 0, 450, 300};
  // Without a legend, Place must leave the plot rectangle as it was, because the caller goes on to
  // use whatever remains of it.
  none->Legend.Place(none->Definition.get(), r3, 3, 100, 20, false);
  EXPECT_EQ(r3.Right, 450);
  EXPECT_EQ(none->Legend.Rect.Left, 0);
}

TEST_F(Charts, NiceScales) {
  auto p = Loaded("<chart width=\"300\" height=\"200\"><rowdata/></chart>");
  float axisMax, axisMin, step;
  // For 0 to 95 the step is rounded to 20 and the top goes up to the next multiple, 100, giving
  // five intervals.
  p->MinY = 0, p->MaxY = 95;
  p->NiceScaleY(axisMax, axisMin, step);
  EXPECT_EQ(step, 20);
  EXPECT_EQ(axisMin, 0);
  EXPECT_EQ(axisMax, 100);
  // Equal limits would give an axis of zero length. NiceScaleY then raises the processor's own
  // MaxY from 5 to 6, so the call can change its input fields as well as its three results.
  p->MinY = 5, p->MaxY = 5;
  p->NiceScaleY(axisMax, axisMin, step);
  EXPECT_EQ(p->MaxY, 6);
}

TEST_F(Charts, RegistryOrderAndLookup) {
  ASSERT_NE(ChartTypes(), nullptr);
  std::string order;
  for (const THtChartTypeContainer* c : ChartTypes()->Enumerate()) order += WideToUtf8(c->Name) + " ";
  // The order of enumeration is part of what is checked, so adding or moving a chart type means
  // changing this text. Each name is followed by a space, the last one included.
  EXPECT_EQ(order, "bar vbar donut area linescatter scatter bubble line pie map ");
  // Lookup by name is exact in case, unlike the stack filter, which ignores it.
  EXPECT_EQ(ChartTypes()->FindType(u"Bar"), nullptr);
  EXPECT_NE(ChartTypes()->FindType(u"bar"), nullptr);
}

TEST_F(Charts, StackFilterAndFieldCase) {
  auto p = Loaded("<chart width=\"300\" height=\"200\" stackfilter=\"North~#~South\"><series><s x=\"name\"/></series>"
                  "<rowdata/></chart>");
  // The filter lists the visible stacks, separated by "~#~". Once it is not empty, a stack that is
  // not in it, such as West, is hidden.
  EXPECT_TRUE(p->StackVisible(u"north"));
  EXPECT_FALSE(p->StackVisible(u"West"));
  p->ReadSeriesFields(p->SeriesList->GetNode(0));
  EXPECT_EQ(WideToUtf8(p->XField), "name");  // inline rows keep the case

  // Total rows of inline data are dropped; "subtotal" does not begin with "total".
  auto t = Loaded("<chart width=\"300\" height=\"200\"><rowdata><R class=\"total\"/><R class=\"totalgroup\"/>"
                  "<R class=\"subtotal\"/><R/></rowdata></chart>");
  EXPECT_EQ(t->RowCount(), 2);
}

// LimitCount keeps the largest rows and adds the others up in one row at the end. With values 1 to
// 10 and a limit of 3, the rows 8, 9 and 10 stay and the other seven become "...(7)" with 1 + 2 +
// ... + 7 = 28, four rows in all. A limit of -2 folds all ten into one row with 55, and a limit of
// 10 folds nothing.
TEST_F(Charts, LimitCountFoldsTheSmallest) {
  std::string rows = "<rowdata>";
  for (int i = 1; i <= 10; ++i) rows += "<R name=\"r" + std::to_string(i) + "\" v=\"" + std::to_string(i) + "\"/>";
  rows += "</rowdata>";
  struct Case {
    int max;
    int rows;
    const char* label;
    const char* sum;
  };
  for (const Case c : {Case{3, 4, "...(7)", "28"}, Case{-2, 1, "...(10)", "55"}, Case{10, 10, "r10", "10"}}) {
    // LimitCount changes the rows of its processor, so each case starts from a fresh one.
    auto p = Loaded("<chart width=\"300\" height=\"200\">" + rows + "</chart>");
    WString x = u"name", y = u"v";
    p->LimitCount(x, y, c.max, nullptr, nullptr, WString(), false);
    ASSERT_EQ(p->RowCount(), c.rows) << c.max;
    THtXMLNode* last = p->Row(p->RowCount() - 1);
    EXPECT_EQ(WideToUtf8(WString(last->GetAttribute(u"name"))), c.label);
    EXPECT_EQ(WideToUtf8(WString(last->GetAttribute(u"v"))), c.sum);
  }
}

TEST_F(Charts, FrameSizes) {
  std::string rows = "<rowdata>";
  for (int i = 0; i < 12; ++i) rows += "<R name=\"m" + std::to_string(i) + "\" a=\"" + std::to_string(i) + "\" b=\"1\"/>";
  rows += "</rowdata>";
  // An automatic width grows with the data: twelve rows with two bar series are 24 bars, and 720 /
  // 24 gives 30 for each bar.
  const std::string svg = BuildSvg("<chart width=\"auto\" height=\"300\"><series><s type=\"vbar\" x=\"name\" y=\"a\" name=\"A\"/>"
                                   "<s type=\"vbar\" x=\"name\" y=\"b\" name=\"B\"/></series>" + rows + "</chart>");
  // Fifty characters reach exactly to the end of the word viewBox, so the size and the class are
  // checked but not the drawing.
  EXPECT_EQ(svg.substr(0, 50), "<svg width=\"720\" height=\"300\" class=\"vbar\" viewBox");
  // A percentage says nothing about drawing units, so chartwidth supplies the 600 of the viewBox
  // while the width attribute keeps its 100%. With no series the svg element has neither content
  // nor class.
  const std::string pct = BuildSvg("<chart width=\"100%\" chartwidth=\"600\" height=\"200\"><series/><rowdata/></chart>");
  EXPECT_EQ(pct, "<svg width=\"100%\" height=\"200\" viewBox=\"0 0 600 200\"></svg>");
  auto mid = Loaded("<chart width=\"300\" height=\"200\" xaxis-align=\"middle\"><series><s type=\"line\" x=\"name\" y=\"v\"/></series>" +
                    Rows({{"a", -3}, {"b", 10}}) + "</chart>");
  mid->Build();
  // The middle alignment makes the value range symmetric around zero. The larger magnitude of -3
  // and 10 wins, so the lower limit becomes -10 and the zero line falls in the centre.
  EXPECT_EQ(mid->MinY, -10);
  EXPECT_EQ(mid->MaxY, 10);
}

// A chart over more rows than it draws writes the same SVG whatever the
// number of rows beyond the bound, and says under its plot how many it left out.
TEST_F(Charts, RowsBeyondTheBoundAreLeftOutAndNamed) {
  const int32_t bound = THtChartProcessor::kMaxRows;
  auto svgOf = [](const std::string& Head, int32_t Count) {
    std::string rows = "<rowdata>";
    rows.reserve(size_t(Count) * 32);
    // Values repeat from 0 to 9, so additional rows bring no new extreme and the value axis is the
    // same for every count.
    for (int32_t i = 0; i < Count; ++i) rows += "<R name=\"r" + std::to_string(i) + "\" v=\"" + std::to_string(i % 10) + "\"/>";
    return BuildSvg(Head + rows + "</rowdata></chart>");
  };
  for (const std::string head : {"<chart width=\"auto\" height=\"300\"><series><s type=\"vbar\" x=\"name\" y=\"v\"/></series>",
                                 "<chart width=\"600\" height=\"300\"><series><s type=\"line\" x=\"name\" y=\"v\"/></series>"}) {
    SCOPED_TRACE(head);
    // Exactly bound rows is the largest count that is drawn in full, so this text must carry no
    // note, while the two others exceed the bound and must.
    const std::string within = svgOf(head, bound), twice = svgOf(head, 2 * bound), four = svgOf(head, 4 * bound);
    EXPECT_EQ(within.find("rows-left-out"), std::string::npos);
    // Sizes are compared, not texts, because the note names a different total in each. This works
    // only while 2 * bound and 4 * bound have equally many digits: a bound of 3000 would give 6000
    // and 12000 and fail here. The 200 characters allowed below are room for the note.
    EXPECT_EQ(four.size(), twice.size());
    EXPECT_LT(twice.size(), within.size() + 200);
    EXPECT_NE(twice.find(">Only the first " + std::to_string(bound) + " of " + std::to_string(2 * bound) + " rows are drawn</text>"),
              std::string::npos);
    ExpectWellFormed(four, "rows_left_out");
  }
}

// A chart element of a report takes the rows it does not draw out of the
// report before it reads its definition: an interactive chart, which keeps
// its definition beside the picture, keeps the drawn rows only, and the
// note still counts every row.
TEST_F(Charts, ReportChartKeepsOnlyTheRowsItDraws) {
  const int32_t bound = THtChartProcessor::kMaxRows;
  // The total row is put first so that it meets the row limit before any data row. It must neither
  // use up one of the drawn places nor be counted in the total of 3 * bound that the note gives.
  std::string text = "<html><body><chart active=\"true\" width=\"auto\" height=\"300\"><series><s type=\"vbar\" "
                     "x=\"name\" y=\"v\"/></series><rowdata><R class=\"total\" name=\"t\" v=\"1\"/>";
  for (int32_t i = 0; i < 3 * bound; ++i)
    text += "<R name=\"r" + std::to_string(i) + "\" v=\"" + std::to_string(i % 10) + "\"/>";
  text += "</rowdata></chart></body></html>";
  auto doc = THtReportDocument::CreateFromText(Utf8ToWide(text));
  const std::string html = WideToUtf8(doc->Run());
  // The rows of the kept definition (written in lower case).
  size_t rows = 0;
  for (size_t at = html.find("<r name="); at != std::string::npos; at = html.find("<r name=", at + 1)) ++rows;
  EXPECT_EQ(rows, size_t(bound));
  EXPECT_NE(html.find("Only the first " + std::to_string(bound) + " of " + std::to_string(3 * bound) + " rows are drawn"),
            std::string::npos);
}

// Rows past those drawn do not stay in the report while it is read: the
// report's tree holds the drawn rows and the one read last, and counts the
// others.
TEST_F(Charts, ReportLetsRowsNotDrawnGoWhileReading) {
  const int32_t bound = THtChartProcessor::kMaxRows;
  std::string text = "<html><body><chart width=\"auto\" height=\"300\"><series><s type=\"vbar\" x=\"name\" "
                     "y=\"v\"/></series><rowdata><R class=\"total\" name=\"t\" v=\"1\"/>";
  for (int32_t i = 0; i < 3 * bound; ++i)
    text += "<R name=\"r" + std::to_string(i) + "\" v=\"" + std::to_string(i % 10) + "\"/>";
  text += "</rowdata></chart></body></html>";
  // The report's tree as it is read for writing.
  auto doc = THtReportDocument::CreateFromText(u"");
  // The first element named Tag, depth first.
  std::function<THtNode*(THtNode*, WStringView)> find = [&find](THtNode* N, WStringView Tag) -> THtNode* {
    for (int32_t i = 0; N && i < N->GetCount(); ++i) {
      THtNode* c = N->GetChild(i);
      if (!c) continue;
      if (AsciiEqualsIgnoreCase(WStringView(c->Tag), Tag)) return c;
      if (THtNode* f = find(c, Tag)) return f;
    }
    return nullptr;
  };
  doc->SetInnerHTML(Utf8ToWide(text));
  THtNode* chart = find(doc.get(), u"chart");
  ASSERT_TRUE(chart);
  THtNode* rows = chart->FindChild(u"rowdata");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->GetCount(), bound + 2);  // the total row, the drawn ones and the one read last
  // The class is confirmed first because the static_cast in the next check has no test of its own.
  ASSERT_TRUE(rows->ClassType().InheritsFrom(&TChartRowsElement::ClassInfo()));
  // Of 3 * bound data rows, bound are drawn and the one read last is still in the tree, so 3 *
  // bound - bound - 1 = 2 * bound - 1 have been dropped and counted.
  EXPECT_EQ(static_cast<TChartRowsElement*>(rows)->LeftOut, 2 * bound - 1);
  // A data packet's chart is written out as it is: its rows all stay.
  auto packet = THtReportDocument::CreateFromText(u"");
  // Cuts the chart out of its page: 12 characters for the opening html and body tags, and 26 in
  // all together with the 14 of the closing ones. Changing that wrapper in the text above means
  // changing both numbers.
  packet->SetInnerHTML(
      Utf8ToWide("<html><body><datapacket>" + text.substr(12, text.size() - 26) + "</datapacket></body></html>"));
  THtNode* kept = find(packet.get(), u"rowdata");
  ASSERT_TRUE(kept);
  // The 3 * bound data rows and the total row are all still present.
  EXPECT_EQ(kept->GetCount(), 3 * bound + 1);
}

// One chart for the golden comparison. The name serves as the file name of both the golden and the
// XML check, so it must be unique among the cases.
struct GoldenCase {
  const char* name;
  std::string definition;
};

TEST_F(Charts, SvgGoldens) {
  // Spreads the values without a random source, so the goldens stay reproducible. For i = 3, a is
  // 111 % 90 + 5 = 26 and b is 159 % 70 + 10 = 29. Values stay within 5 to 94 for a and 10 to 79
  // for b.
  const std::string twelve = [] {
    std::string r = "<rowdata>";
    for (int i = 0; i < 12; ++i)
      r += "<R name=\"M" + std::to_string(i + 1) + "\" a=\"" + std::to_string((i * 37) % 90 + 5) + "\" b=\"" +
           std::to_string((i * 53) % 70 + 10) + "\"/>";
    return r + "</rowdata>";
  }();
  // South is negative in Q1 and Q3 and positive in Q2, so stacking has to build away from zero in
  // both directions. The e field is used only by the case that draws error bars.
  const std::string stacked =
      "<rowdata><R q=\"Q1\" r=\"North\" v=\"10\" e=\"2\"/><R q=\"Q1\" r=\"South\" v=\"-4\" e=\"1\"/><R q=\"Q2\" r=\"North\" v=\"7\" e=\"2\"/>"
      "<R q=\"Q2\" r=\"South\" v=\"5\" e=\"1\"/><R q=\"Q3\" r=\"North\" v=\"12\" e=\"3\"/><R q=\"Q3\" r=\"South\" v=\"-6\" e=\"1\"/></rowdata>";
  // A new case needs its golden written first, with the update variable set. The pie values add up
  // to 100, so each can be read as a percentage, with several slices of 5 or less whose labels
  // compete for space. The ids and labels with quotes, braces and tags must come out as plain
  // data: a label written raw would already fail the XML check.
  const GoldenCase cases[] = {
      {"vbar_two_series_auto_width",
       "<chart width=\"auto\" height=\"300\"><series><s type=\"vbar\" name=\"Alpha\" x=\"name\" y=\"a\"/>"
       "<s type=\"vbar\" name=\"Beta\" x=\"name\" y=\"b\"/></series>" + twelve + "</chart>"},
      {"vbar_axes_0_100",
       "<chart width=\"400\" height=\"300\"><series><s type=\"vbar\" x=\"name\" y=\"v\" marks=\"true\" percent3d=\"0\"/></series>" +
           Rows({{"a", 95}, {"b", 40}, {"c", 5}, {"d", 60}}) + "</chart>"},
      {"vbar_stacked", "<chart width=\"420\" height=\"320\"><series><s type=\"vbar\" x=\"q\" y=\"v\" stack=\"r\" marks=\"true\" error=\"e\"/></series>" +
                           stacked + "</chart>"},
      {"bar_sidebyside", "<chart width=\"420\" height=\"320\"><series><s type=\"bar\" x=\"q\" y=\"v\" stack=\"r\" sidebyside=\"true\" marks=\"true\"/></series>" +
                             stacked + "</chart>"},
      {"vbar_errors_and_boxplot",
       "<chart width=\"420\" height=\"300\"><series><s type=\"vbar\" x=\"name\" y=\"v\" error=\"e\" color=\"#4080c0\" color2=\"#a0c0e0\"/></series>"
       "<rowdata><R name=\"a\" v=\"8\" e=\"2\"/><R name=\"b\" v=\"-3\" e=\"1\"/><R name=\"c\" v=\"5\" e=\"0\"/></rowdata></chart>"},
      {"vbar_boxplot",
       "<chart width=\"420\" height=\"300\"><series><s type=\"vbar\" x=\"name\" y=\"q2\" boxplot=\"true\" q1=\"q1\" q2=\"q2\" q3=\"q3\" qmin=\"lo\" qmax=\"hi\" zindex=\"2\"/></series>"
       "<rowdata><R name=\"a\" lo=\"1\" q1=\"3\" q2=\"4\" q3=\"6\" hi=\"9\"/><R name=\"b\" lo=\"2\" q1=\"4\" q2=\"5\" q3=\"7\" hi=\"12\"/></rowdata></chart>"},
      {"pie_labels", "<chart width=\"480\" height=\"300\"><series><s type=\"pie\" x=\"name\" y=\"v\"/></series>" +
                         Rows({{"Large", 60}, {"Mid", 25}, {"Small 1", 5}, {"Small 2", 4}, {"Small 3", 3}, {"Tiny", 0.3}, {"Rest", 2.7}}) +
                         "</chart>"},
      {"donut_ccw", "<chart width=\"400\" height=\"260\"><series><s type=\"donut\" donut=\"40\" direction=\"ccw\" startangle=\"90\" x=\"name\" y=\"v\"/></series>" +
                        Rows({{"A", 3}, {"B", 2}, {"C", 1}}) + "</chart>"},
      {"pie_single", "<chart width=\"300\" height=\"220\"><series><s type=\"pie\" x=\"name\" y=\"v\" legend=\"false\"/></series>" +
                         Rows({{"All", 5}}) + "</chart>"},
      {"area_gradient",
       "<chart width=\"420\" height=\"300\"><colors2 start=\"#ffffff\"/><series><s type=\"area\" x=\"name\" y=\"v\"/></series>" +
           Rows({{"a", 3}, {"b", 7}, {"c", 4}, {"d", 9}}) + "</chart>"},
      {"bubbles", "<chart width=\"420\" height=\"300\"><series><s type=\"bubble\" x-type=\"number\" x=\"x\" y=\"v\" z=\"z\"/></series>"
                  "<rowdata><R x=\"1\" v=\"3\" z=\"4\"/><R x=\"2\" v=\"5\" z=\"16\"/><R x=\"4\" v=\"2\" z=\"1\"/></rowdata></chart>"},
      {"line_log_reverse",
       "<chart width=\"420\" height=\"300\"><series><s type=\"linescatter\" x=\"name\" y=\"v\" y-log=\"true\" x-reverse=\"true\"/>"
       "<s type=\"line\" x=\"name\" y=\"w\" y-reverse=\"true\" linedots=\"true\"/></series>"
       "<rowdata><R name=\"a\" v=\"1\" w=\"5\"/><R name=\"b\" v=\"10\" w=\"50\"/><R name=\"c\" v=\"100\" w=\"20\"/></rowdata></chart>"},
      {"map_classes",
       "<chart width=\"420\" height=\"260\"><series><s type=\"map\" x=\"name\" y=\"v\" hint=\"v\">"
       "<map><path id=\"es\" name=\"Spain\" d=\"M10 10h50v40h-50z\"/><path id=\"pt\" name=\"Portugal\" d=\"M70 10h30v40h-30z\"/>"
       "<path name=\"Nowhere\" d=\"M110 10h30v40h-30z\"/><path id=\"x&quot;}body{\" name=\"Evil\" d=\"M150 10h30v40h-30z\"/></map></s></series>"
       "<rowdata><R name=\"Spain\" v=\"100\"/><R name=\"Portugal\" v=\"35\"/><R name=\"Nowhere\" v=\"3\"/><R name=\"Evil\" v=\"50\"/></rowdata></chart>"},
      {"escaped_labels", "<chart width=\"400\" height=\"260\"><series><s type=\"bar\" x=\"name\" y=\"v\" id=\"=name\"/></series>"
                         "<rowdata><R name=\"&lt;/text&gt;&lt;script&gt;x&lt;/script&gt;\" v=\"3\"/><R name=\"a&quot;b&amp;c\" v=\"4\"/></rowdata></chart>"},
  };
  for (const GoldenCase& c : cases) ExpectSvgGolden(BuildSvg(c.definition), c.name);
}

TEST_F(Charts, MapValueAtAxisMaxTakesClassTen) {
  auto p = Loaded("<chart width=\"420\" height=\"260\"><series><s type=\"map\" x=\"ID\" y=\"v\"><map><path id=\"a\"/><path id=\"b\"/></map></s></series>"
                  "<rowdata><R ID=\"a\" v=\"0\"/><R ID=\"b\" v=\"100\"/></rowdata></chart>");
  // The two rows sit at the ends of the scale, 0 and 100. The value equal to the maximum must take
  // colour 10, neither running past the scale nor dropping to the class below, and the value 0
  // takes colour 0. Colours are found as style rules keyed by the id of the path.
  const std::string svg = WideToUtf8(p->Build());
  EXPECT_NE(svg.find("#b {fill: #" + HTMLColortoHex(p->Color(10)) + "}"), std::string::npos) << svg;
  EXPECT_NE(svg.find("#a {fill: #" + HTMLColortoHex(p->Color(0)) + "}"), std::string::npos);
}

// A report with one interactive chart run to HTML.
std::string RunReport(const std::string& Body) {
  // No SQL adapter is set here, so the body can use inline rows only.
  auto report = THtReportDocument::CreateFromText(Utf8ToWide("<html><body>" + Body + "</body></html>"));
  return WideToUtf8(report->Run());
}

// The stack name with two hyphens is deliberate data: an XML comment may not contain them, and the
// definition is stored inside one. Q2 has no row for that stack, so the stacks are also uneven.
const char kActive[] =
    "<chart active=\"true\" width=\"400\" height=\"260\"><series><s type=\"vbar\" x=\"q\" y=\"v\" stack=\"r\" percent3d=\"25\"/></series>"
    "<rowdata><R q=\"Q1\" r=\"North\" v=\"10\"/><R q=\"Q1\" r=\"South--x\" v=\"4\"/><R q=\"Q2\" r=\"North\" v=\"7\"/></rowdata></chart>";

TEST_F(Charts, InteractiveChartCarriesMenuAndDefinition) {
  const std::string html = RunReport(kActive);
  EXPECT_EQ(html.find("<chart"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"chart\"> <div class=\"chartmenubutton\">"), std::string::npos) << html;
  EXPECT_NE(html.find("onresize=\"THtChartTransformer.Resize(this)\""), std::string::npos);
  EXPECT_NE(html.find("THtChartTransformer.SetType(this, 'bar')"), std::string::npos);
  const size_t open = html.find("<xchart><!--"), close = html.find("--></xchart>");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  // Twelve is the length of the opening xchart tag and comment mark together, so this takes
  // exactly the text between the comment marks.
  const std::string comment = html.substr(open + 12, close - open - 12);
  EXPECT_EQ(comment.find("--"), std::string::npos) << comment;  // data cannot end the comment
  EXPECT_NE(comment.find("<xchart"), std::string::npos);
  EXPECT_NE(html.find("onclick=\"THtChartTransformer.ToggleLegend(this,'North')\""), std::string::npos) << html;
  EXPECT_EQ(RunReport(kActive), html);  // the same output again
}

// The chart's svg node and its embedded definition after a parse of Html.
struct TLiveChart {
  // Root owns the parsed tree and Svg only points into it, so Svg is valid no longer than Root and
  // the node itself last.
  std::unique_ptr<THtmlNode> Root;
  THtNode* Svg = nullptr;
  explicit TLiveChart(const std::string& Html) {
    Root = std::make_unique<THtmlNode>();
    Root->SetInnerHTML(Utf8ToWide(Html));
    Svg = Root->FindElement(u"svg");
  }
  // Reads the stored definition afresh on each call, so the result shows what the last
  // transformation saved. The caller owns the returned tree and must copy text out of it before it
  // goes. The svg that the search also hands back is not used.
  std::unique_ptr<THtXMLNode> Definition() {
    THtNode* svg = nullptr;
    return FindChartDefinition(Svg, svg);
  }
  std::string SeriesAttr(const char16_t* Name) {
    auto d = Definition();
    // A question mark means that no definition was found, which keeps that failure apart from an
    // attribute that is empty or absent.
    return d ? WideToUtf8(WString(d->FindNode(u"series")->GetNode(0)->GetAttribute(Name))) : "?";
  }
};

TEST_F(Charts, TransformerRebuildsInPlace) {
  TLiveChart chart(RunReport(kActive));
  ASSERT_NE(chart.Svg, nullptr);
  THtNode* menuItem = chart.Root->FindByAttribute(u"div", u"class", u"chartmenu-item");
  ASSERT_NE(menuItem, nullptr);
  // The call starts from a menu entry, not from the picture, because that is the node a click
  // handler passes. The transformer has to find the chart from there.
  THtChartTransformer::SetType(menuItem, u"donut");
  chart.Svg = chart.Root->FindElement(u"svg");
  EXPECT_EQ(chart.SeriesAttr(u"type"), "donut");
  // The series had no donut attribute, so changing to that type adds a default of 30. It stays in
  // the definition when the type changes again.
  EXPECT_EQ(chart.SeriesAttr(u"donut"), "30");
  THtChartTransformer::SetType(chart.Svg, u"vbar");
  EXPECT_EQ(chart.SeriesAttr(u"donut"), "30");
  // Switching depth off parks the old 25 in xpercent3d and writes 0; switching it on moves the
  // value back and clears the parking place. These direct calls go on using one Svg pointer, so a
  // rebuild has to leave that node alive.
  THtChartTransformer::Toggle3d(chart.Svg);
  EXPECT_EQ(chart.SeriesAttr(u"percent3d"), "0");
  EXPECT_EQ(chart.SeriesAttr(u"xpercent3d"), "25");
  THtChartTransformer::Toggle3d(chart.Svg);
  EXPECT_EQ(chart.SeriesAttr(u"percent3d"), "25");
  EXPECT_EQ(chart.SeriesAttr(u"xpercent3d"), "");
  // Two toggles put both names in the filter, and the third takes North out again although it is
  // written in lower case, which leaves South--x. Its hyphens also have to survive being stored in
  // the comment and read back.
  THtChartTransformer::ToggleLegend(chart.Svg, u"North");
  THtChartTransformer::ToggleLegend(chart.Svg, u"South--x");
  THtChartTransformer::ToggleLegend(chart.Svg, u"north");
  EXPECT_EQ(WideToUtf8(WString(chart.Definition()->GetAttribute(u"stackfilter"))), "South--x");
  // Toggling the stack exchanges the x and stack fields. The filter is emptied with it, since its
  // names were values of the former stack field.
  THtChartTransformer::ToggleStack(chart.Svg);
  EXPECT_EQ(chart.SeriesAttr(u"stack"), "q");
  EXPECT_EQ(chart.SeriesAttr(u"x"), "r");
  EXPECT_EQ(WideToUtf8(WString(chart.Definition()->GetAttribute(u"stackfilter"))), "");
  THtChartTransformer::SetLegendPos(chart.Svg, u"bottom");
  EXPECT_EQ(WideToUtf8(WString(chart.Definition()->FindNode(u"legend")->GetAttribute(u"position"))), "bottom");
  // Through the registered script class, as the handlers call it.
  auto run = [&](const char16_t* Code) {
    THtScriptParser script(Code);
    script.AddObject(u"node", chart.Svg, THtXMLNode::ClassInfo());
    script.Run();
    chart.Svg = chart.Root->FindElement(u"svg");
  };
  run(u"THtChartTransformer.SetType(node, 'line'); THtChartTransformer.ToggleMarks(node);");
  EXPECT_EQ(chart.SeriesAttr(u"type"), "line");
  EXPECT_EQ(chart.SeriesAttr(u"marks"), "true");
  run(u"THtChartTransformer.Toggle3d(node); THtChartTransformer.ToggleSidebySide(node);");
  EXPECT_EQ(chart.SeriesAttr(u"percent3d"), "0");
  EXPECT_EQ(chart.SeriesAttr(u"sidebyside"), "true");
  // The second exchange brings stack back to r. The filter then takes the name Q1 as given,
  // although with this stack field Q1 is a value of x.
  run(u"THtChartTransformer.ToggleStack(node); THtChartTransformer.ToggleLegend(node, 'Q1');");
  EXPECT_EQ(chart.SeriesAttr(u"stack"), "r");
  EXPECT_EQ(WideToUtf8(WString(chart.Definition()->GetAttribute(u"stackfilter"))), "Q1");
  run(u"THtChartTransformer.SetLegendPos(node, 'left'); THtChartTransformer.Resize(node);");
  EXPECT_EQ(WideToUtf8(WString(chart.Definition()->FindNode(u"legend")->GetAttribute(u"position"))), "left");
  EXPECT_EQ(WideToUtf8(WString(chart.Definition()->GetAttribute(u"width"))), "400");  // no resize size: unchanged
  EXPECT_TRUE(chart.Svg->HasAttribute(u"onresize"));
}

TEST_F(Charts, QueryRowsWithFilterAndTheStoredCopy) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "create table sales(region text, amount real);"
                         "insert into sales values ('North', 5), ('South', 1), ('East<b>', 3);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The query names its columns in upper case while the series asks for them in lower case, so the
  // bars appear only if the two are matched regardless of case. Of the amounts 5, 1 and 3, the
  // filter lets 5 and 3 through.
  const std::string body =
      "<chart active=\"true\" width=\"300\" height=\"200\"><series><s type=\"bar\" x=\"region\" y=\"amount\"/></series>"
      "<sql filter=\"amount &gt; 2\">select region as REGION, amount as AMOUNT from sales</sql></chart>";
  std::string html;
  {
    // The adapter and the report live in this inner block so that both are gone before the
    // connection is closed. Only the HTML text leaves it.
    THtSQLiteAdapter adapter;
    adapter.UseConnection(db);
    auto report = THtReportDocument::CreateFromText(Utf8ToWide("<html><body>" + body + "</body></html>"));
    report->Adapter = &adapter;
    html = WideToUtf8(report->Run());
  }
  sqlite3_close(db);
  EXPECT_NE(html.find(">North</text>"), std::string::npos) << html;
  EXPECT_NE(html.find(">East&lt;b&gt;</text>"), std::string::npos);
  EXPECT_EQ(html.find(">South</text>"), std::string::npos);  // filtered out
  const size_t open = html.find("<xchart><!--");
  ASSERT_NE(open, std::string::npos);
  const std::string stored = html.substr(open);
  EXPECT_EQ(stored.find("select region"), std::string::npos);  // the rows, not the query
  EXPECT_NE(stored.find("rows="), std::string::npos);
  // The stored copy rebuilds without a database.
  TLiveChart chart(html);
  ASSERT_NE(chart.Svg, nullptr);
  THtChartTransformer::SetType(chart.Svg, u"vbar");
  chart.Svg = chart.Root->FindElement(u"svg");
  EXPECT_NE(WideToUtf8(WString(chart.Svg->GetAttribute(u"class"))), "");
  EXPECT_EQ(chart.SeriesAttr(u"type"), "vbar");

  auto noAdapter = THtReportDocument::CreateFromText(Utf8ToWide("<html><body>" + body + "</body></html>"));
  try {
    noAdapter->Run();
    // Reached only if Run returns normally. Without it, a report that silently skipped the query
    // would pass.
    ADD_FAILURE() << "no error";
  } catch (const EHtReportException& e) {
    EXPECT_STREQ(e.what(), "No SQL adapter available");
  }
}

// A chart query takes report parameters as bound values only.
TEST_F(Charts, QueryParametersAreBoundNeverPasted) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table sales(region text, amount real);"
                             "insert into sales values ('North', 5), ('South', 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Held by pointer so that it can be released before the connection closes, while still serving
  // every report made by the lambda below.
  auto adapter = std::make_unique<THtSQLiteAdapter>();
  adapter->UseConnection(db);
  const auto run = [&adapter](const std::string& Sql, const std::string& Params) {
    auto report = THtReportDocument::CreateFromText(Utf8ToWide(
        "<html><body><chart width=\"300\" height=\"200\"><series><s type=\"bar\" x=\"region\" y=\"amount\"/>"
        "</series><sql>select region as REGION, amount as AMOUNT from sales where region = " + Sql +
        "</sql></chart></body></html>"));
    report->Adapter = adapter.get();
    report->SetParams(Utf8ToWide(Params));
    return WideToUtf8(report->Run());
  };
  // Put into the quotes of the first query as text, this value would make the condition region =
  // 'x' or '1'='1', which holds for every row. Bound as a parameter, it is one odd string that
  // equals no region.
  const std::string hostile = R"(<P region="x' or '1'='1"/>)";
  try {
    run("'{{region}}'", hostile);
    ADD_FAILURE() << "placeholder filled";
  } catch (const EHtReportException& e) {
    EXPECT_STREQ(e.what(), "Template placeholders are not allowed in query text; use :name parameters");
  }
  EXPECT_EQ(run(":region", hostile).find(">North</text>"), std::string::npos);
  // The same query with a real region has to draw its bar. This shows that the empty result before
  // came from the value and not from a query that never works.
  const std::string north = run(":region", R"(<P region="North"/>)");
  EXPECT_NE(north.find(">North</text>"), std::string::npos) << north;
  EXPECT_EQ(north.find(">South</text>"), std::string::npos);
  adapter.reset();
  sqlite3_close(db);
}

TEST_F(Charts, GalleryRendersAsTheGoldenPicture) {
  // The first literal is made a std::string so that the plus signs join strings. Four charts of
  // 300 make a row of 1200 and three rows of 220 make 660, which leaves room for borders and
  // margins in the 1250 by 700 page used below.
  const std::string body = std::string(
      "<style>body{margin:4px;font:12px 'Liberation Sans'} td{border:1px solid #ccc;padding:0} svg{display:block}</style><table><tr><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"vbar\" x=\"name\" y=\"v\" marks=\"true\"/></series>") +
      Rows({{"a", 95}, {"b", 40}, {"c", 5}, {"d", 60}}) + "</chart></td><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"bar\" x=\"name\" y=\"v\"/></series>" +
      Rows({{"North", 12}, {"South", 7}, {"East", 9}}) + "</chart></td><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"pie\" x=\"name\" y=\"v\"/></series>" +
      Rows({{"A", 5}, {"B", 3}, {"C", 2}}) + "</chart></td><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"donut\" donut=\"40\" x=\"name\" y=\"v\" legend=\"false\"/></series>" +
      Rows({{"A", 5}, {"B", 3}, {"C", 2}}) + "</chart></td></tr><tr><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"area\" x=\"name\" y=\"v\" name=\"Area\"/><s type=\"line\" x=\"name\" y=\"w\" name=\"Line\"/></series>"
      "<rowdata><R name=\"a\" v=\"3\" w=\"5\"/><R name=\"b\" v=\"7\" w=\"2\"/><R name=\"c\" v=\"4\" w=\"6\"/><R name=\"d\" v=\"9\" w=\"4\"/></rowdata></chart></td><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"scatter\" x-type=\"number\" x=\"x\" y=\"v\"/></series>"
      "<rowdata><R x=\"1\" v=\"3\"/><R x=\"2\" v=\"5\"/><R x=\"4\" v=\"2\"/><R x=\"5\" v=\"6\"/></rowdata></chart></td><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"bubble\" x-type=\"number\" x=\"x\" y=\"v\" z=\"z\" percent3d=\"0\"/></series>"
      "<rowdata><R x=\"1\" v=\"3\" z=\"4\"/><R x=\"2\" v=\"5\" z=\"16\"/><R x=\"4\" v=\"2\" z=\"1\"/></rowdata></chart></td><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"vbar\" x=\"q\" y=\"v\" stack=\"r\"/></series>"
      "<rowdata><R q=\"Q1\" r=\"North\" v=\"10\"/><R q=\"Q1\" r=\"South\" v=\"-4\"/><R q=\"Q2\" r=\"North\" v=\"7\"/><R q=\"Q2\" r=\"South\" v=\"5\"/></rowdata></chart></td></tr><tr><td>"
      "<chart width=\"300\" height=\"220\"><series><s type=\"map\" x=\"name\" y=\"v\"><map><path id=\"a\" name=\"A\" d=\"M10 20h60v60h-60z\"/>"
      "<path id=\"b\" name=\"B\" d=\"M80 20h60v60h-60z\"/><path id=\"c\" name=\"C\" d=\"M10 90h130v40h-130z\"/></map></s></series>"
      "<rowdata><R name=\"A\" v=\"10\"/><R name=\"B\" v=\"55\"/><R name=\"C\" v=\"90\"/></rowdata></chart></td></tr></table>";
  const std::string html = RunReport(body);
  if (std::getenv("HT_CHART_SVG_OUT")) {
    // Each chart's SVG for a look in another renderer.
    size_t at = 0;
    int i = 0;
    while ((at = html.find("<svg", at)) != std::string::npos) {
      // The 6 is the length of the closing svg tag, so end lies just past it and the next search
      // starts after this picture.
      const size_t end = html.find("</svg>", at) + 6;
      std::string svg = html.substr(at, end - at);
      // Position 4 is right behind the letters of the opening tag. An svg inside HTML needs no
      // namespace, but a file of its own is not recognised as SVG without one.
      svg.insert(4, " xmlns=\"http://www.w3.org/2000/svg\"");
      std::ofstream(std::string(std::getenv("HT_CHART_SVG_OUT")) + "/chart" + std::to_string(i++) + ".svg") << svg;
      at = end;
    }
  }
  test::ExpectGolden(test::RenderPage(html, 1250, 700), "charts_gallery.png");
}

}  // namespace
}  // namespace ht
