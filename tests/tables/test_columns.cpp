// Column widths: automatic and fixed layout, declared cell and col widths
// (px, percentages, "*"), spanning cells. Cells hold blocks of known size,
// so that the widths do not depend on text measuring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tables/table_test_util.h"

namespace ht {
namespace {

using tabletest::TableTest;
using ColumnWidths = TableTest;

// Cells without padding and tables without spacing keep the sums plain.
const char* const kStyle = "<style>body{margin:0} td{padding:0} table{border-spacing:0}</style>";

std::string Block(int Width) { return "<div style='width:" + std::to_string(Width) + "px;height:10px'></div>"; }

class ColumnWidthsOf : public ColumnWidths {
 protected:
  std::vector<float> Widths(const std::string& Html, int Viewport = 800) {
    Load(kStyle + Html, Viewport);
    std::vector<float> out;
    TTableElement* t = Table();
    EXPECT_NE(t, nullptr);
    if (!t || !t->Columns) return out;
    for (int i = 0; i < t->Columns->Count(); ++i) out.push_back(t->Columns->GetWidth(i));
    return out;
  }
};

TEST_F(ColumnWidthsOf, AutoTableKeepsPreferredWidths) {
  EXPECT_EQ(Widths("<table id=t><tr><td>" + Block(100) + "</td><td>" + Block(300) + "</td></tr></table>"),
            (std::vector<float>{100, 300}));
  EXPECT_FLOAT_EQ(Box("t").Right - Box("t").Left, 400);
  // A declared width spreads the rest in proportion.
  EXPECT_EQ(Widths("<table id=t style='width:800px'><tr><td>" + Block(100) + "</td><td>" + Block(300) +
                   "</td></tr></table>"),
            (std::vector<float>{200, 600}));
  EXPECT_FLOAT_EQ(Box("t").Right - Box("t").Left, 800);
}

TEST_F(ColumnWidthsOf, PercentagesOverAHundredAreScaled) {
  EXPECT_EQ(Widths("<table id=t style='width:400px'><tr><td style='width:60%'></td><td style='width:60%'></td>"
                   "</tr></table>"),
            (std::vector<float>{200, 200}));
  const auto w = Widths("<table id=t style='width:400px'><tr><td style='width:30%'></td><td style='width:30%'></td>"
                        "<td>" + Block(20) + "</td></tr></table>");
  ASSERT_EQ(w.size(), 3u);
  EXPECT_FLOAT_EQ(w[0], 120);
  EXPECT_FLOAT_EQ(w[1], 120);
  EXPECT_FLOAT_EQ(w[2], 160);
}

TEST_F(ColumnWidthsOf, ColElementsDeclareWidths) {
  EXPECT_EQ(Widths("<table id=t><col width=150><col width='*'><tr><td>" + Block(50) + "</td><td>" + Block(70) +
                   "</td></tr></table>"),
            (std::vector<float>{150, 70}));
  const auto w = Widths("<table id=t style='width:500px'><colgroup><col style='width:20%'><col></colgroup>"
                        "<tr><td></td><td>" + Block(70) + "</td></tr></table>");
  ASSERT_EQ(w.size(), 2u);
  EXPECT_FLOAT_EQ(w[0], 100);
  EXPECT_FLOAT_EQ(w[1], 400);
}

// What a spanning cell needs beyond its columns is shared over them in
// proportion to their own widths (equally when they want none), as
// browsers do; the spacing between the columns counts as part of the span.
TEST_F(ColumnWidthsOf, SpanningCellSharesItsExcessInProportion) {
  const struct {
    const char* Table;
    std::vector<float> Want;
  } cases[] = {
      {"<table id=t><tr><td>{50}</td><td>{50}</td></tr><tr><td colspan=2>{300}</td></tr></table>", {150, 150}},
      {"<table id=t><tr><td>{50}</td><td>{100}</td></tr><tr><td colspan=2>{300}</td></tr></table>", {100, 200}},
      {"<table id=t><tr><td></td><td></td></tr><tr><td colspan=2>{300}</td></tr></table>", {150, 150}},
      {"<table id=t><tr><td>{40}</td><td>{50}</td><td>{50}</td></tr><tr><td></td><td colspan=2>{300}</td></tr>"
       "</table>",
       {40, 150, 150}},
      {"<table id=t style='border-spacing:10px'><tr><td>{50}</td><td>{50}</td></tr><tr><td colspan=2>{310}</td>"
       "</tr></table>",
       {150, 150}},
  };
  for (const auto& c : cases) {
    std::string html = c.Table;
    for (size_t at; (at = html.find('{')) != std::string::npos;) {
      const size_t end = html.find('}', at);
      html.replace(at, end - at + 1, Block(std::stoi(html.substr(at + 1, end - at - 1))));
    }
    const auto w = Widths(html);
    ASSERT_EQ(w.size(), c.Want.size()) << c.Table;
    for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.Want[i], 0.01f) << c.Table << " column " << i;
  }
}

TEST_F(ColumnWidthsOf, NarrowRoomShrinksTowardMinimums) {
  // Preferred 400 + 400, minimums 100 + 100, 500 px of room: the first
  // column gives up its surplus first.
  const std::string cell = "<td><div style='display:inline-block;width:100px;height:10px'></div> "
                           "<div style='display:inline-block;width:100px;height:10px'></div> "
                           "<div style='display:inline-block;width:100px;height:10px'></div> "
                           "<div style='display:inline-block;width:96px;height:10px'></div></td>";
  const auto w = Widths("<table id=t><tr>" + cell + cell + "</tr></table>", 500);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_FLOAT_EQ(w[0] + w[1], 500);
  EXPECT_LT(w[0], w[1]);
  EXPECT_GE(w[0], 100);
}

TEST_F(ColumnWidthsOf, FixedLayoutTakesTheFirstRowsWidths) {
  EXPECT_EQ(Widths("<table id=t style='table-layout:fixed'><tr><td style='width:120px'></td>"
                   "<td style='width:80px'></td></tr>"
                   "<tr><td style='width:10px'></td><td>" + Block(30) + "</td></tr></table>"),
            (std::vector<float>{120, 80}));
  EXPECT_FLOAT_EQ(Box("t").Right - Box("t").Left, 200);
  // Without a declared table width the content's minimum still holds.
  EXPECT_EQ(Widths("<table id=t style='table-layout:fixed'><tr><td style='width:120px'></td>"
                   "<td style='width:80px'>" + Block(300) + "</td></tr></table>"),
            (std::vector<float>{120, 300}));
  // Declared table width: auto columns share what the declared ones leave.
  EXPECT_EQ(Widths("<table id=t style='table-layout:fixed;width:400px'><tr><td style='width:100px'></td>"
                   "<td>" + Block(20) + "</td><td></td></tr></table>"),
            (std::vector<float>{100, 150, 150}));
}

TEST_F(ColumnWidthsOf, SmallDifferencesChangeNothing) {
  EXPECT_EQ(Widths("<table id=t style='width:400.4px'><tr><td>" + Block(100) + "</td><td>" + Block(300) +
                   "</td></tr></table>"),
            (std::vector<float>{100, 300}));
}

TEST_F(ColumnWidthsOf, SpacingAndPaddingAddToTheTable) {
  Load("<style>body{margin:0}</style><table id=t style='border-spacing:5px 3px'><tr><td id=a>" + Block(100) +
       "</td><td id=b>" + Block(50) + "</td></tr></table>");
  // Cell padding 1 px each side (cellpadding's default), 5 px between and
  // around the cells.
  EXPECT_EQ(Table()->HSpacing, 5);
  EXPECT_EQ(Table()->VSpacing, 3);
  const TRectF a = Box("a"), b = Box("b"), t = Box("t");
  EXPECT_FLOAT_EQ(a.Left - t.Left, 5);
  EXPECT_FLOAT_EQ(a.Right - a.Left, 102);
  EXPECT_FLOAT_EQ(b.Left - a.Right, 5);
  EXPECT_FLOAT_EQ(t.Right - b.Right, 5);
  EXPECT_FLOAT_EQ(a.Top - t.Top, 3);
}

// Many columns with overlapping spans in little room: every distribution
// step runs (shrinking, span minimums) and the columns still fill the room.
TEST_F(ColumnWidthsOf, ManySpanningColumnsInLittleRoom) {
  std::string html = "<table id=t><tr>";
  for (int i = 0; i < 300; ++i) html += "<td>" + Block(3) + "</td>";
  html += "</tr>";
  for (int r = 0; r < 20; ++r) {
    html += "<tr>";
    for (int c = 0; c < 300; c += 7 + r) html += "<td colspan=" + std::to_string(7 + r) + ">" + Block(40 + r) + "</td>";
    html += "</tr>";
  }
  const auto w = Widths(html + "</table>", 500);
  ASSERT_EQ(w.size(), 300u);
  float sum = 0;
  for (float v : w) {
    sum += v;
    EXPECT_GE(v, 3);
  }
  EXPECT_GE(sum, 300 * 3);
}

}  // namespace
}  // namespace ht
