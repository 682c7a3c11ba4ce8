// Lists, tables, pictures and fields.
#include <gtest/gtest.h>

#include "base/htutils_base64.h"
#include "tests/convert/rtf_test_util.h"

namespace ht {
namespace {

using rtftest::Inner;

// \ls in a paragraph names an override, which in turn names a list by its listid: \ls1 leads to
// list 7, with bullets at level 0 and decimal numbers at level 1, and \ls2 to list 8, with
// lower-case letters.
const char* kListTables =
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}"
    "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'01.;}}\\listid7}"
    "{\\list\\listtemplateid2{\\listlevel\\levelnfc4}\\listid8}}"
    "{\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid8\\listoverridecount0\\ls2}}";

std::string ListDoc(const std::string& body) { return std::string("{\\rtf1") + kListTables + body + "}"; }

TEST(RtfLists, NestedLevels) {
  // The inner list opens inside item a before any closing li, and item c follows the inner </ul>
  // directly. Numbered levels are written as ul as well; list-style-type alone tells them from
  // bullets.
  EXPECT_EQ(Inner(ListDoc("\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl0 c\\par")),
            "<ul class=\"MsoNormal\" style=\"list-style-type: disc;\"><li class=\"MsoNormal\" "
            "style=\"margin-left:0px;\">a<ul class=\"MsoNormal\" style=\"list-style-type: decimal;\"><li "
            "class=\"MsoNormal\" style=\"margin-left:0px;\">b</li></ul><li class=\"MsoNormal\" "
            "style=\"margin-left:0px;\">c</li></ul>");
}

// At 15 twips to the pixel, 720 - 360 = 360 twips gives the 24px margin.
TEST(RtfLists, IndentsAndTheListTextGroup) {
  // Item indents add up margin and first-line indent; the listtext group's
  // marker is not written (the list style draws it).
  EXPECT_EQ(Inner(ListDoc("\\pard\\ls2\\li720\\fi-360{\\listtext a.\\tab}x\\par")),
            "<ul class=\"MsoNormal\" style=\"list-style-type: lower-alpha;\"><li class=\"MsoNormal\" "
            "style=\"margin-left:24px;\">x</li></ul>");
}

TEST(RtfLists, OrdinaryParagraphStaysInsideAndAnotherListCloses) {
  // Paragraph p sits between two items of list 1 and is written inside the open ul, so b continues
  // the same list. \ls2 closes that ul before opening its own, and d, with no item after it, lands
  // outside.
  EXPECT_EQ(Inner(ListDoc("\\pard\\ls1 a\\par\\pard p\\par\\pard\\ls1 b\\par\\pard\\ls2 c\\par\\pard d\\par")),
            "<ul class=\"MsoNormal\" style=\"list-style-type: disc;\"><li class=\"MsoNormal\" "
            "style=\"margin-left:0px;\">a</li><p class=\"MsoNormal\" style=\"\">p</p><li class=\"MsoNormal\" "
            "style=\"margin-left:0px;\">b</li></ul><ul class=\"MsoNormal\" style=\"list-style-type: "
            "lower-alpha;\"><li class=\"MsoNormal\" style=\"margin-left:0px;\">c</li></ul><p class=\"MsoNormal\" "
            "style=\"\">d</p>");
}

TEST(RtfLists, UnbalancedLevelsStillClose) {
  // Deep first item, a jump of two levels, an unknown list: every ul closes.
  for (const char* body : {"\\pard\\ls1\\ilvl2 a\\par\\pard\\ls1\\ilvl0 b\\par",
                           "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl2 b\\par\\pard\\ls1\\ilvl1 c\\par",
                           "\\pard\\ls9 a\\par", "\\pard\\ls1\\ilvl99 a\\par"}) {
    const std::string html = Inner(ListDoc(body));
    // Only the balance of tags is compared, so the test leaves open which level the converter
    // picks for such input.
    size_t opened = 0, closed = 0;
    for (size_t p = 0; (p = html.find("<ul", p)) != std::string::npos; ++p) ++opened;
    for (size_t p = 0; (p = html.find("</ul>", p)) != std::string::npos; ++p) ++closed;
    EXPECT_EQ(opened, closed) << body << "\n" << html;
  }
}

TEST(RtfTables, EdgesWidthsAndAlignment) {
  // \cellx gives a cell's right edge, so a width is the distance from the edge before it: 1440 /
  // 15 = 96 px, and (2880 - 1440) / 15 = 96.
  EXPECT_EQ(Inner("{\\rtf1\\trowd\\cellx1440\\cellx2880\\pard\\intbl a\\cell b\\cell\\row\\pard after\\par}"),
            "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ><tr><td width=\"96\"><p "
            "class=\"MsoNormal\" style=\"\">a</p></td><td width=\"96\"><p class=\"MsoNormal\" "
            "style=\"\">b</p></td></tr></table><p class=\"MsoNormal\" style=\"\">after</p>");
  // Unit 2 counts fiftieths of a percent, so 2500 becomes 50% and takes the place of the width
  // from the edge. Unit 3 counts twips: 1500 / 15 = 100.
  const std::string pct = Inner("{\\rtf1\\trowd\\trqc\\clftsWidth2\\clwWidth2500\\cellx4000\\clftsWidth3"
                                "\\clwWidth1500\\cellx5500\\pard\\intbl a\\cell b\\cell\\row}");
  EXPECT_NE(pct.find(" align=\"center\">"), std::string::npos) << pct;
  EXPECT_NE(pct.find("<td width=\"50%\">"), std::string::npos) << pct;
  EXPECT_NE(pct.find("<td width=\"100\">"), std::string::npos) << pct;
  const std::string right = Inner("{\\rtf1\\trowd\\trqr\\cellx1440\\pard\\intbl a\\cell\\row}");
  EXPECT_TRUE(right.starts_with("<div align=\"right\"><table")) << right;
  EXPECT_TRUE(right.ends_with("</table></div>")) << right;
}

TEST(RtfTables, VerticalMergeAndColumnSpans) {
  // Row 1: two cells; row 2: first cell merged into the one above; row 3 one
  // cell across both columns (edges within 2 px count as one).
  const std::string html = Inner(
      "{\\rtf1\\trowd\\cellx1440\\cellx2880\\pard\\intbl a\\cell b\\cell\\row"
      "\\trowd\\clvmrg\\cellx1440\\cellx2880\\pard\\intbl\\cell c\\cell\\row"
      "\\trowd\\cellx2900\\pard\\intbl d\\cell\\row}");
  // The merged cell writes no td of its own in row 2; cell a grows to rowspan 2 instead, although
  // row 1 carries no \clvmgf. Row 3 ends at 2900 / 15 = 193 px against 192 above; without the
  // tolerance that would make a third column.
  EXPECT_EQ(html,
            "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ><tr><td rowspan=\"2\" "
            "width=\"96\"><p class=\"MsoNormal\" style=\"\">a</p></td><td width=\"96\"><p class=\"MsoNormal\" "
            "style=\"\">b</p></td></tr><tr><td width=\"96\"><p class=\"MsoNormal\" style=\"\">c</p></td></tr>"
            "<tr><td colspan=\"2\" width=\"193\"><p class=\"MsoNormal\" style=\"\">d</p></td></tr></table>");
}

// Cells A1 and B1 are complete before their \trowd arrives, so their widths cannot be settled
// until the definition is read. The second row has edges only: (2940 - 1440) / 15 = 100, which
// agrees with the 1500 twips given above.
TEST(RtfTables, RowDefinitionAfterTheCells) {
  // Some writers give a row's definition after its cells, inside a group.
  EXPECT_EQ(Inner("{\\rtf1\\pard\\intbl{A1}\\cell{B1}\\cell\\pard\\intbl{\\trowd\\cellx1440\\clftsWidth3"
                  "\\clwWidth1500\\cellx2940\\row}\\pard\\intbl A2\\cell B2\\cell\\pard\\intbl{\\trowd\\lastrow"
                  "\\cellx1440\\cellx2940\\row}\\pard after\\par}"),
            "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ><tr><td width=\"96\"><p "
            "class=\"MsoNormal\" style=\"\">A1</p></td><td width=\"100\"><p class=\"MsoNormal\" "
            "style=\"\">B1</p></td></tr><tr><td width=\"96\"><p class=\"MsoNormal\" style=\"\">A2</p></td><td "
            "width=\"100\"><p class=\"MsoNormal\" style=\"\">B2</p></td></tr></table><p class=\"MsoNormal\" "
            "style=\"\">after</p>");
}

TEST(RtfTables, CellFormattingAndMissingDefinitions) {
  const std::string html = Inner(
      "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\trowd\\clcbpat1\\clbrdrb\\brdrs\\brdrw30\\cellx1440"
      "\\pard\\intbl a\\cell b\\cell\\row}");
  // Colour 1 is the blue entry, since the empty entry before the first semicolon is number 0. The
  // border has no colour of its own and comes out black, and 30 twips make 2px.
  EXPECT_NE(html.find("<td style=\"background-color:#0000ff;border-bottom:solid #000000 2px;\" width=\"96\">"),
            std::string::npos)
      << html;
  // A cell beyond the row's definitions keeps its text.
  EXPECT_NE(html.find("<td><p class=\"MsoNormal\" style=\"\">b</p></td>"), std::string::npos) << html;
}

TEST(RtfPictures, PngAsDataUrl) {
  int calls = 0;
  std::string ext;
  int32_t h = 0, w = 0;
  // The goal sizes are twips: 1500 / 15 = 100 and 750 / 15 = 50. The line break within the hex
  // digits must not disturb the bytes. The callback takes the height before the width.
  const std::string html = rtftest::Body(
      "{\\rtf1 {\\pict\\pngblip\\picw100\\pich50\\picwgoal1500\\pichgoal750 89504e47\r\n0d0a1a0a}\\par}",
      [&](THtObject*, std::string&, int32_t, int32_t ph, int32_t pw, std::string& e) {
        ++calls;
        ext = e;
        h = ph;
        w = pw;
      });
  EXPECT_NE(html.find("<img src=\"data:image/bitmap;base64,iVBORw0KGgo=\"  width=\"100\" height=\"50\"/>"),
            std::string::npos)
      << html;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ext, ".png");
  EXPECT_EQ(h, 50);
  EXPECT_EQ(w, 100);
  // Scaling halves the goal size; no data, no element and no event.
  EXPECT_NE(Inner("{\\rtf1{\\pict\\picscalex50\\picwgoal1500\\pichgoal750 ff}}").find("width=\"50\" height=\"50\""),
            std::string::npos);
  calls = 0;
  EXPECT_EQ(rtftest::Body("{\\rtf1{\\pict\\pngblip\\picw1}x}", [&](auto&&...) { ++calls; }).find("<img"),
            std::string::npos);
  EXPECT_EQ(calls, 0);
}

TEST(RtfPictures, DeviceIndependentBitmapGetsAFileHeader) {
  // A 1x1 24-bit bitmap: 40-byte info header and 4 bytes of pixels.
  std::string hex = "28000000010000000100000001001800000000000400000000000000000000000000000000000000";
  hex += "0000ff00";
  const std::string html = Inner("{\\rtf1{\\pict\\dibitmap0\\picw1\\pich1 " + hex + "}}");
  const size_t at = html.find("base64,");
  ASSERT_NE(at, std::string::npos);
  const std::string bytes = Base64Decode(html.substr(at + 7, html.find('"', at) - at - 7));
  ASSERT_EQ(bytes.size(), 14u + 44u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // 14 + 44 = 58 and 14 + 40 = 54, with no palette between at 24 bits. Both fields are
  // little-endian, and values below 256 fit in the one byte that is read here.
  EXPECT_EQ(uint8_t(bytes[2]), 58);  // file size
  EXPECT_EQ(uint8_t(bytes[10]), 54);  // pixels after the two headers
  EXPECT_EQ(bytes.substr(14, 1), "\x28");
}

TEST(RtfPictures, BinaryDataAndShapes) {
  // The last two bytes are { and }. Read as RTF they would open and close a group, so \bin4 has to
  // take four raw bytes by count.
  const std::string bin = std::string("{\\rtf1{\\pict\\jpegblip\\bin4 ") + std::string("\xff\xd8\x7b\x7d", 4) + "}x}";
  EXPECT_NE(Inner(bin).find("base64,/9h7fQ==\""), std::string::npos) << Inner(bin);
  // A picture behind the text goes after the last paragraph.
  const std::string behind = Inner(
      "{\\rtf1{\\shp{\\*\\shpinst\\shpleft1500\\shptop3000\\shpright3000\\shpbottom4500"
      "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 89504e47}}}}}a\\par}");
  // Width and height come from the shape's edges, 1500 / 15 = 100 each. The position is 50 px less
  // than the edges give: 1500 / 15 = 100 becomes left 50, and 3000 / 15 = 200 becomes top 150.
  EXPECT_EQ(behind,
            "<p class=\"MsoNormal\" style=\"\">a</p><img src=\"data:image/bitmap;base64,iVBORw==\"  width=\"100\" "
            "height=\"100\" style=\"position: absolute; left: 50px; top: 150px;\"/>");
}

TEST(RtfFields, HyperlinksAndSymbols) {
  EXPECT_EQ(Inner("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"page.htm\"}{\\fldrslt link}}\\par}"),
            "<p class=\"MsoNormal\" style=\"\"><a href=\"page.htm\">link</a></p>");
  // The doubled backslash is RTF's escape, so the instruction itself reads \l "part2"; the
  // bookmark is joined to the address with #.
  EXPECT_EQ(Inner("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"doc.htm\" \\\\l \"part2\"}{\\fldrslt x}}\\par}"),
            "<p class=\"MsoNormal\" style=\"\"><a href=\"doc.htm#part2\">x</a></p>");
  // The instruction inside a group of its own, with more groups after it.
  EXPECT_EQ(Inner("{\\rtf1{\\field{\\*\\fldinst{\\b HYPERLINK \"http://a.example/?q=1&r=2\" }{\\*\\datafield 00}}"
                  "{\\fldrslt{\\i go}}}\\par}"),
            "<p class=\"MsoNormal\" style=\"\"><a href=\"http://a.example/?q=1&amp;r=2\"><span "
            "style=\"font-style:italic;\">go</span></a></p>");
  // The symbol is written in the font from \f, and the field's result x still follows it.
  EXPECT_EQ(Inner("{\\rtf1{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt x}}\\par}"),
            "<p class=\"MsoNormal\" style=\"\"><span style=\"font-family: Symbol\">&#183;</span>x</p>");
  // Other instructions show only their result.
  EXPECT_EQ(Inner("{\\rtf1{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 3}}\\par}"),
            "<p class=\"MsoNormal\" style=\"\">3</p>");
}

// The content of an htmltag group goes out as it stands, neither escaped nor with its number, and
// what lies between \htmlrtf and \htmlrtf0 is dropped. The converter's own paragraph still
// surrounds it.
TEST(RtfFields, EncapsulatedHtml) {
  EXPECT_EQ(Inner("{\\rtf1{\\*\\htmltag64 <p class=x>}\\htmlrtf {\\b hidden}\\htmlrtf0 {\\*\\htmltag84 a}"
                  "{\\*\\htmltag72 </p>}}"),
            "<p class=\"MsoNormal\" style=\"\"><p class=x>a</p></p>");
}

}  // namespace
}  // namespace ht
