// The DOCX converter over packages built in memory.
#include <gtest/gtest.h>

#include <string>

#include "convert/htdocx.h"
#include "convert/htzip.h"
#include "markup/htxml.h"
#include "tests/convert/docx_test_util.h"
#include "tests/heap_peak.h"

namespace ht {
namespace {

using namespace docxtest;

// Style part shared by several tests. Normal is the default paragraph style with 21 half-points,
// which the converter writes as 10.5pt. The two headings spell their names in different case, and
// Quote carries an indentation of 720 and 360 twips (36pt and 18pt). "My Style" has a blank in its
// id, so it shows how an id is turned into a class name. Changing a value here changes expected
// strings in more than one test.
const std::string kStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:rPr><w:sz w:val=\"21\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:line=\"360\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"Heading 3\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/>"
    "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"My Style\"><w:name w:val=\"Mine\"/></w:style>";

// Wraps XML in a paragraph. The argument is pasted as it stands, so it may hold runs, fields or
// paragraph properties.
std::string P(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }
// Builds a run with its properties in front of its text. With an empty rpr no w:rPr element is
// written at all, which is how the cases get a run without properties. The text is not escaped, so
// a caller that wants a literal "<" passes "&lt;".
std::string R(const std::string& text, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t>" + text + "</w:t></w:r>";
}

// Each case gives body XML and the exact HTML expected for it, with kStyles as the style part. The
// comparison is of whole strings, so blanks, line breaks and the order of attributes count too.
TEST(DocxConvert, ParagraphsRunsAndSpecialElements) {
  struct Case {
    const char* what;
    std::string xml;
    std::string html;
  };
  // Some values worth tracing: Quote's 720 and 360 twips divide by 20 into 36pt and, because the
  // indent is hanging, -18pt. The symbol F0B7 is written as 183, which is its low byte B7. In the
  // PAGE field the cached result "7" gives way to the counter while "after", behind the field's
  // end, stays. For PAGEREF only the first result text "3" is dropped and "4" is kept.
  const Case cases[] = {
      {"heading from its style name",
       "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + R("Title") + "</w:p>",
       "\r\n<h1 class=\"s_Heading1\">Title</h1>"},
      {"heading names ignore case", "<w:p><w:pPr><w:pStyle w:val=\"Heading3\"/></w:pPr>" + R("x") + "</w:p>",
       "\r\n<h3 class=\"s_Heading3\">x</h3>"},
      {"style ids become class names", "<w:p><w:pPr><w:pStyle w:val=\"My Style\"/></w:pPr>" + R("x") + "</w:p>",
       "\r\n<p class=\"docpara s_My_Style\">x</p>"},
      {"style indentation goes in front of the paragraph's own CSS",
       "<w:p><w:pPr><w:pStyle w:val=\"Quote\"/><w:jc w:val=\"center\"/></w:pPr>" + R("q") + "</w:p>",
       "\r\n<p class=\"docpara s_Quote\" style=\"margin-left: 36pt; text-indent: -18pt;text-align: center;\">q</p>"},
      {"runs with equal properties merge, a run without properties has no span",
       P(R("a", "<w:b/>") + R("b", "<w:b/>") + R("c") + R("d", "<w:i/>")),
       "\r\n<p class=\"docpara\"><span style=\"font-weight: bold;\">ab</span>c<span style=\"font-style: "
       "italic;\">d</span></p>"},
      {"an empty paragraph", "<w:p/>", "\r\n<p class=\"docpara\">&nbsp;</p>"},
      {"preserved blanks", P("<w:r><w:t xml:space=\"preserve\">  </w:t></w:r>"),
       "\r\n<p class=\"docpara\"><span style=\"white-space: pre-wrap\">&nbsp;&nbsp;</span></p>"},
      {"text is escaped", P(R("a &lt;b&gt; &amp; c")), "\r\n<p class=\"docpara\">a &lt;b&gt; &amp; c</p>"},
      {"PAGE field result becomes the page counter",
       P("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
         R("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + R("after")),
       "\r\n<p class=\"docpara\"><span class=\"pagenum\"/>after</p>"},
      {"other fields drop their first result text",
       P("<w:r><w:instrText>PAGEREF x</w:instrText></w:r>" + R("3") + R("4")), "\r\n<p class=\"docpara\">4</p>"},
      {"a simple PAGE field", P("<w:fldSimple w:instr=\" PAGE \">" + R("1") + "</w:fldSimple>"),
       "\r\n<p class=\"docpara\"><span class=\"pagenum\"/></p>"},
      {"symbol", P("<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>"),
       "\r\n<p class=\"docpara\"><span style=\"font-family: 'Symbol'\">&#183</span></p>"},
      {"tab, line and page breaks", P("<w:r><w:tab/><w:br/><w:cr/><w:br w:type=\"page\"/></w:r>"),
       "\r\n<p class=\"docpara\">      <br/><br/><div style=\"page-break-before: always;\"></div></p>"},
      {"tab stops write nothing", "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>" +
                                      R("x") + "</w:p>",
       "\r\n<p class=\"docpara\">x</p>"},
      {"check box", P("<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"1\"/></w14:checkbox></w:sdtPr>"
                      "<w:sdtContent>" + R("X") + "</w:sdtContent></w:sdt>"),
       "\r\n<p class=\"docpara\"><input type=\"check\" checked/></p>"},
      {"hyperlink anchor", P("<w:hyperlink w:anchor=\"top\">" + R("up") + "</w:hyperlink>"),
       "\r\n<p class=\"docpara\"><a href =\"#top\">up</a></p>"},
      {"equation as MathML",
       "<m:oMathPara><m:oMath><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r></m:sup>"
       "</m:sSup></m:oMath></m:oMathPara>",
       "<math><msup><mi>x</mi><mi>2</mi></msup></math>"},
      {"inline equation, fraction and n-ary",
       P("<m:oMath><m:nary><m:naryPr><m:chr m:val=\"&#8721;\"/></m:naryPr><m:e><m:f><m:num><m:r><m:t>a&lt;b</m:t>"
         "</m:r></m:num><m:den><m:r><m:t>c</m:t></m:r></m:den></m:f></m:e></m:nary></m:oMath>"),
       "\r\n<p class=\"docpara\"><math><mrow><mo>&Sum;</mo><mfrac><mi>a&lt;b</mi><mi>c</mi></mfrac></mrow>"
       "</math></p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Body(c.xml, kStyles), c.html);
  }
}

// Checks the style sheet of a whole package: document defaults, paragraph styles, a table style
// with a conditional first row, and the page margins of the section.
TEST(DocxConvert, StyleSheet) {
  // The defaults of 24 half-points and 160 twips become 12pt and 8pt; the margins of 1134 and 1440
  // twips become 56.7pt and 72pt. kStyles is appended after w:docDefaults, so both reach the same
  // style sheet.
  const std::string html = ConvertPackage(
      {{"word/document.xml", DocumentXml("<w:p/><w:sectPr><w:pgMar w:top=\"1440\" w:left=\"1134\"/></w:sectPr>")},
       {"word/styles.xml",
        StylesXml("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault><w:pPrDefault>"
                  "<w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults>" +
                  kStyles +
                  "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Grid\"><w:tblPr><w:tblBorders>"
                  "<w:top w:val=\"dotted\" w:sz=\"8\" w:color=\"FF0000\"/></w:tblBorders></w:tblPr>"
                  "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr></w:style>")}});
  // Each fragment is searched for on its own, so their order in the sheet is not tested. Heading1
  // has no size itself: its 10.5pt comes from Normal and only the line height is its own. My Style
  // sets no properties and still gets a rule, with zero margins.
  for (const char* expected :
       {"\r\nhtml, body {\r\nfont-size: 12pt; margin-bottom: 8pt;\r\n}\r\n.docpara { margin-bottom: 8pt;margin-top: 0;}",
        "\r\n.s_Normal, p {\r\nfont-size: 10.5pt;\r\n}",
        // based on Normal (one level), a heading keeps its margins
        "\r\n.s_Heading1 {\r\nfont-size: 10.5pt; line-height: 1.7;\r\n}",
        "\r\n.s_My_Style {\r\nmargin-top: 0; margin-bottom: 0;\r\n}",
        "\r\n.s_Grid {\r\n\r\n}.s_Grid tr:first-child > td {font-weight: bold;}\r\n",
        " @page {size: A4; margin-left: 56.7pt;margin-top: 72pt;}\r\n"})
    EXPECT_NE(html.find(expected), std::string::npos) << expected << "\n" << html;
}

// Calls the property conversion directly, without a package or a style part, and compares the CSS
// text exactly, leading blanks included.
TEST(DocxConvert, PropertiesToCSS) {
  struct Case {
    const char* xml;
    const char* css;
  };
  // Units differ by property: w:sz counts half-points (21 gives 10.5pt), border widths eighths of
  // a point (8 gives 1pt), dxa widths twentieths (2880 gives 144pt) and pct widths fiftieths of a
  // percent (2500 gives 50%). An indent of -7 twips is -0.35pt and is written with one decimal as
  // -0.4pt. Line spacings of 240 and 360 come out as 1.2 and 1.7, which agrees with the value
  // divided by 240 plus 0.2. Quotes, semicolons and braces are dropped from font names, so a name
  // cannot end its declaration and start another rule.
  const Case cases[] = {
      {"<w:jc w:val=\"both\"/>", "text-align: justify;"},
      {"<w:b w:val=\"0\"/><w:i w:val=\"none\"/>", ""},
      {"<w:spacing w:line=\"360\"/>", " line-height: 1.7;"},
      {"<w:spacing w:line=\"240\" w:before=\"120\"/>", " margin-top: 6pt;line-height: 1.2;"},
      {"<w:sz w:val=\"21\"/>", "font-size: 10.5pt;"},
      {"<w:tcW w:type=\"pct\" w:w=\"2500\"/><w:tcW w:type=\"dxa\" w:w=\"0\"/>", " width: 50%;"},
      {"<w:tblW w:type=\"dxa\" w:w=\"2880\"/>", " width: 144pt;"},
      {"<w:bdr w:val=\"dotted\" w:sz=\"8\" w:color=\"FF0000\"/>", "border: dotted #FF0000 1pt;"},
      {"<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/><w:between w:val=\"single\"/></w:pBdr>",
       "border-top: solid black 0.5pt;"},
      {"<w:tcMar><w:start w:w=\"100\"/></w:tcMar>", "padding-left: 5pt;"},
      {"<w:color w:val=\"1F4E79\"/><w:color w:val=\"auto\"/>", "color: #1f4e79;color: black;"},
      {"<w:shd w:fill=\"auto\"/><w:highlight w:val=\"yellow\"/>",
       "background-color: inherit;background-color: yellow;"},
      {"<w:rFonts w:ascii=\"Evil';}body{x\"/>", " font-family: 'Evilbodyx';"},
      // The East Asian font follows the Latin one, once.
      {"<w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"MS Mincho\"/>", " font-family: 'Calibri', 'MS Mincho';"},
      {"<w:rFonts w:eastAsia=\"SimSun\"/>", " font-family: 'SimSun';"},
      {"<w:rFonts w:ascii=\"SimSun\" w:eastAsia=\"SimSun\"/>", " font-family: 'SimSun';"},
      {"<w:rFonts w:ascii=\"A\" w:eastAsia=\"x';}p{y\"/>", " font-family: 'A', 'xpy';"},
      {"<w:vertAlign w:val=\"superscript\"/><w:caps/><w:vanish w:val=\"0\"/>",
       "vertical-align: super; text-transform: uppercase;"},
      {"<w:ind w:left=\"1440\" w:firstLine=\"-7\"/>", " margin-left: 72pt; text-indent: -0.4pt;"},
      {"<w:noWrap/><w:textDirection w:val=\"btLr\"/>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // A new converter for each case, so nothing that one conversion leaves behind can reach the
    // next.
    TDOCXConverter converter;
    // Paragraph, table and cell properties are also put into a w:rPr here: the conversion is
    // expected to go by the child elements, whatever element holds them.
    auto node = THtXMLNode::CreateXML(Utf8ToWide(std::string("<w:rPr>") + c.xml + "</w:rPr>"));
    EXPECT_EQ(WideToUtf8(converter.PropertiesToCSS(node.get(), false)), c.css);
  }
}

// Numberings for the list tests. Numbering 1 has three levels (decimal, decimal, lower roman), 2
// is a bullet and 3 uses upper letters. Only the first level of numbering 1 has an indentation, so
// only its items get a margin. No level gives a start value, and the tests expect counting to
// begin at 1. Ids 5 and 9 are left undefined on purpose of the tests that use them.
const std::string kNumbering =
    "<w:abstractNum w:abstractNumId=\"1\">"
    "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
    "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"lowerRoman\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"upperLetter\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"3\"/></w:num>";

// A paragraph that is a list item by its own properties; level is zero-based, as in w:ilvl.
std::string Item(int num, int level, const std::string& text) {
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
         std::to_string(num) + "\"/></w:numPr></w:pPr>" + R(text) + "</w:p>";
}

// Markers are written as text in front of the paragraph's text, so the counters of the levels can
// be read straight from the HTML.
TEST(DocxConvert, NumberingMarkers) {
  // The sequence makes the counters move in each direction: b and c count 1.1. and 1.2., r goes
  // one level deeper to 1.2.i., and d returns to the first level, which goes on at 2. instead of
  // starting again. Numberings 2 and 3 count apart from it, so f is A. and not C. Numbering 9 is
  // not defined, and its paragraph is kept without a marker.
  const std::string html = Body(Item(1, 0, "a") + Item(1, 1, "b") + Item(1, 1, "c") + Item(1, 2, "r") +
                                    Item(1, 0, "d") + Item(2, 0, "e") + Item(3, 0, "f") + Item(3, 0, "g") +
                                    Item(9, 0, "unknown"),
                                "", kNumbering);
  // The tag is left open so that an expected item can add either a style attribute or just the
  // closing bracket.
  const std::string p = "\r\n<p class=\"docpara\"";
  EXPECT_EQ(html, p + " style=\"margin-left: 36pt;\">1. a</p>" + p + ">1.1. b</p>" + p + ">1.2. c</p>" + p +
                      ">1.2.i. r</p>" + p + " style=\"margin-left: 36pt;\">2. d</p>" + p + ">&#9679; e</p>" + p +
                      ">A. f</p>" + p + ">B. g</p>" + p + ">unknown</p>");
  // Without a numbering part the paragraphs convert without markers.
  EXPECT_EQ(Body(Item(1, 0, "a")), p + ">a</p>");
}

// A style chain that never ends must not hang the conversion, and list levels or numberings with
// missing definitions must still give a paragraph.
TEST(DocxConvert, StyleChainsAndNumberingsAreBounded) {
  // basedOn cycles and a style based on itself end; a style's numbering
  // reaches its paragraphs.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/><w:basedOn w:val=\"B\"/>"
      "<w:pPr><w:ind w:left=\"20\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"B\"/><w:basedOn w:val=\"A\"/>"
      "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"C\"><w:name w:val=\"C\"/><w:basedOn w:val=\"C\"/></w:style>";
  // A is based on B and B on A. The paragraph still gets A's own indent, 20 twips or 1pt, and the
  // bullet of numbering 2, which only B names. B gives no level, and the first one is used.
  EXPECT_EQ(Body("<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr>" + R("x") + "</w:p>", styles, kNumbering),
            "\r\n<p class=\"docpara s_A\" style=\"margin-left: 1pt;\">&#9679; x</p>");
  // C is its own base, the shortest possible cycle, and adds no properties.
  EXPECT_EQ(Body("<w:p><w:pPr><w:pStyle w:val=\"C\"/></w:pPr>" + R("y") + "</w:p>", styles),
            "\r\n<p class=\"docpara s_C\">y</p>");
  // Levels beyond 20 count as level 20; a numbering without abstract
  // levels writes an empty marker.
  EXPECT_EQ(Body(Item(1, 99, "z"), "", kNumbering),
            "\r\n<p class=\"docpara\">1.1.i. z</p>");
  // Numbering 5 exists but names no abstract numbering. The blank before z is the separator that
  // follows the empty marker; an undefined numbering, by contrast, writes no blank either.
  EXPECT_EQ(Body(Item(5, 0, "z"), "", kNumbering + "<w:num w:numId=\"5\"/>"), "\r\n<p class=\"docpara\"> z</p>");
}

// A right-to-left paragraph, by its own properties or by its style, is a
// right-to-left block; a run's direction stays on the run.
TEST(DocxConvert, RightToLeftParagraphs) {
  // Heading1 has no w:bidi of its own and gets its direction only through w:basedOn, so the
  // heading case fails if just the paragraph's direct style is looked at.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Rtl\"><w:name w:val=\"Rtl\"/><w:pPr><w:bidi/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Rtl\"/></w:style>";
  struct Case {
    const char* what;
    std::string xml;
    std::string html;
  };
  // The direction goes into a dir attribute between class and style for a paragraph, but into CSS
  // for a run. A w:bidi of 0 has to count as a value and not as a missing one, otherwise it could
  // not switch off the style's direction. The last case guards against a direction that is
  // remembered past the end of its paragraph.
  const Case cases[] = {
      {"own properties", "<w:p><w:pPr><w:bidi/><w:jc w:val=\"right\"/></w:pPr>" + R("shalom") + "</w:p>",
       "\r\n<p class=\"docpara\" dir=\"rtl\" style=\"text-align: right;\">shalom</p>"},
      {"switched off", "<w:p><w:pPr><w:bidi w:val=\"0\"/></w:pPr>" + R("a") + "</w:p>",
       "\r\n<p class=\"docpara\">a</p>"},
      {"from the style", "<w:p><w:pPr><w:pStyle w:val=\"Rtl\"/></w:pPr>" + R("b") + "</w:p>",
       "\r\n<p class=\"docpara s_Rtl\" dir=\"rtl\">b</p>"},
      {"from the style a heading is based on",
       "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + R("c") + "</w:p>",
       "\r\n<h1 class=\"s_Heading1\" dir=\"rtl\">c</h1>"},
      {"the paragraph's own properties override its style",
       "<w:p><w:pPr><w:pStyle w:val=\"Rtl\"/><w:bidi w:val=\"0\"/></w:pPr>" + R("d") + "</w:p>",
       "\r\n<p class=\"docpara s_Rtl\">d</p>"},
      {"a run's direction", P(R("e", "<w:rtl/>")),
       "\r\n<p class=\"docpara\"><span style=\"direction: rtl;\">e</span></p>"},
      {"the next paragraph is left to right again",
       "<w:p><w:pPr><w:bidi/></w:pPr>" + R("f") + "</w:p>" + P(R("g")),
       "\r\n<p class=\"docpara\" dir=\"rtl\">f</p>\r\n<p class=\"docpara\">g</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Body(c.xml, styles), c.html);
  }
}

// Word marks a vertical span cell by cell, with a restart and then continuations, while HTML wants
// the number of rows on the first cell. The table has overlapping spans in different columns to
// test that counting.
TEST(DocxConvert, TablesWithSpans) {
  // Builds a cell with one paragraph. Continuation cells pass an empty text but still hold a
  // paragraph, which must not show up in the HTML.
  auto cell = [](const std::string& text, const std::string& tcPr = "") {
    return "<w:tc>" + (tcPr.empty() ? "" : "<w:tcPr>" + tcPr + "</w:tcPr>") + P(R(text)) + "</w:tc>";
  };
  // A w:vMerge without a value continues the span above it.
  const std::string restart = "<w:vMerge w:val=\"restart\"/>", cont = "<w:vMerge/>";
  // A starts in row one and is continued in rows two and three, giving rowspan 3. E starts in the
  // second column of row three and is continued once, giving rowspan 2. B covers the second and
  // third columns, so the cells of later rows have to be matched by grid column and not by their
  // position among the cells of row one.
  const std::string table =
      "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/></w:tblBorders>"
      "<w:tblCellMar><w:left w:w=\"108\"/></w:tblCellMar></w:tblPr>"
      "<w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"2880\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>"
      "<w:tr>" + cell("A", restart) + cell("B", "<w:gridSpan w:val=\"2\"/>") + "</w:tr>"
      "<w:tr>" + cell("", cont) + cell("C") + cell("D") + "</w:tr>"
      "<w:tr>" + cell("", cont) + cell("E", restart) + cell("F") + "</w:tr>"
      "<w:tr>" + cell("G") + cell("", cont) + cell("H") + "</w:tr></w:tbl>";
  const std::string html = Body(table);
  // The table's border and cell margin (108 twips, 5.4pt) are expected on each written cell and
  // not on the table element.
  const std::string style = " style=\"border-top: solid black 0.5pt;padding-left: 5.4pt;\"";
  const std::string td = "<td" + style;
  const std::string q = "\r\n<p class=\"docpara\">";
  // Grid widths become pixels at 15 twips each: 1440 gives 96, 2880 gives 192, and 1000 gives
  // 66.7, rounded to 67. Continuation cells write no td, so rows two, three and four hold two
  // cells each.
  EXPECT_EQ(html, std::string("<table style=\"border-collapse: collapse;\"><col width=\"96\"/><col "
                              "width=\"192\"/><col width=\"67\"/><tr>") +
                      "<td rowspan=\"3\"" + style + ">" + q + "A</p></td>" + "<td colspan=\"2\"" + style + ">" + q + "B</p></td></tr><tr>" +
                      td + ">" + q + "C</p></td>" + td + ">" + q + "D</p></td></tr><tr>" + "<td rowspan=\"2\"" + style + ">" +
                      q + "E</p></td>" + td + ">" + q + "F</p></td></tr><tr>" + td + ">" + q + "G</p></td>" + td +
                      ">" + q + "H</p></td></tr></table>");
}

// Text boxes: a drawing (wps:txbx) or a VML shape (v:textbox) holding
// w:txbxContent keeps its paragraphs in one division of the box's width,
// written before the paragraph that anchors it. Of an mc:AlternateContent
// only the choice is read; the fallback only when there is no choice.
TEST(DocxConvert, TextBoxesKeepTheirParagraphs) {
  // The same two paragraphs go into the drawing and the VML shape. Text alone therefore cannot
  // tell which one was read; the width can, 144pt for the drawing and 100.5pt for the shape.
  const std::string content = "<w:txbxContent>" + P(R("Boxed one")) + P(R("Boxed two")) + "</w:txbxContent>";
  // Drawing sizes are in EMU, 12700 to the point: 1828800 is 144pt and 351155 is 27.65pt, which is
  // written as 27.6pt. The height becomes a min-height, so longer text can make the box grow.
  const std::string drawing =
      "<w:drawing><wp:anchor><wp:positionH relativeFrom=\"column\"><wp:align>right</wp:align></wp:positionH>"
      "<wp:extent cx=\"1828800\" cy=\"351155\"/><wp:wrapSquare wrapText=\"bothSides\"/><a:graphic><a:graphicData>"
      "<wps:wsp><wps:txbx>" + content + "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>";
  // VML gives its size as CSS in the style attribute. The shape names no side, and the expected
  // division floats left.
  const std::string vml = "<w:pict><v:shape style=\"position:absolute;width:100.5pt;height:27.6pt\"><v:textbox>" +
                          content + "</v:textbox><w10:wrap type=\"square\"/></v:shape></w:pict>";
  // Begins right after the division's opening tag, which differs between the cases, and includes
  // its closing tag.
  const std::string boxed = "\r\n<p class=\"docpara\">Boxed one</p>\r\n<p class=\"docpara\">Boxed two</p></div>";
  const std::string after = "\r\n<p class=\"docpara\">Anchor text</p>";
  struct Case {
    const char* what;
    std::string run;
    std::string html;
  };
  // In the inline case 635000 EMU give 50pt, and the height of 0 writes no min-height.
  const Case cases[] = {
      {"the choice of an alternate content, its fallback left",
       "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + drawing + "</mc:Choice><mc:Fallback>" + vml +
           "</mc:Fallback></mc:AlternateContent>",
       "<div class=\"frame\" style=\"float: right; width: 144pt; min-height: 27.6pt;\">" + boxed + after},
      {"the fallback when there is no choice",
       "<mc:AlternateContent><mc:Fallback>" + vml + "</mc:Fallback></mc:AlternateContent>",
       "<div class=\"frame\" style=\"float: left; width: 100.5pt; min-height: 27.6pt;\">" + boxed + after},
      {"an inline drawing does not float",
       "<w:drawing><wp:inline><wp:extent cx=\"635000\" cy=\"0\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>" +
           content + "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing>",
       "<div class=\"frame\" style=\"width: 50pt;\">" + boxed + after},
  };
  // The box sits in the first run of the paragraph with the anchor text, yet its division has to
  // come out before that paragraph and not inside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Body(P("<w:r>" + c.run + "</w:r>" + R("Anchor text"))), c.html);
  }
  // A box in a table cell stays in the cell.
  EXPECT_EQ(Body("<w:tbl><w:tr><w:tc>" + P("<w:r>" + vml + "</w:r>") + "</w:tc></w:tr></w:tbl>"),
            "<table style=\"border-collapse: collapse;\"><tr><td><div class=\"frame\" style=\"float: left; width: "
            "100.5pt; min-height: 27.6pt;\">" + boxed + "\r\n<p class=\"docpara\">&nbsp;</p></td></tr></table>");
}

// Follows relationship ids from the body, a header and a footer to their parts, and checks what
// the picture hook is told on the way.
TEST(DocxConvert, PicturesHeadersAndFooters) {
  // The PNG signature and four "0" digits. Twelve bytes encode to sixteen base64 characters
  // without padding, which keeps the expected data URL short.
  const std::string png("\x89PNG\r\n\x1a\n0000", 12);
  // The extent is 75pt by 37.5pt in the HTML, and 100 by 50 pixels for the hook, at 9525 EMU to
  // the pixel.
  const std::string drawing =
      "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"476250\"/><a:graphic><a:graphicData><pic:pic>"
      "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
      "</w:drawing></w:r>";
  // A picture in a VML shape. The hook is still called for it, but with a size of 0x0 in spite of
  // the shape's width.
  const std::string emf = "<w:r><w:pict><v:shape style=\"width:10pt\"><v:imagedata r:id=\"rIdEmf\"/></v:shape></w:pict></w:r>";
  // The first-page header comes first and a second default header last, both pointing at
  // header2.xml. Only the first default reference may be used, so the text "Second" must not
  // appear.
  const std::string section =
      "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rIdH2\"/><w:headerReference w:type=\"default\" "
      "r:id=\"rIdH1\"/><w:headerReference w:type=\"default\" r:id=\"rIdH2\"/><w:footerReference w:type=\"default\" "
      "r:id=\"rIdF1\"/></w:sectPr>";
  // Targets are relative to the folder of the document part, and "../word/footer1.xml" leads back
  // into it. The upper-case extension PNG reaches the hook as ".png".
  const std::string rels = RelsXml(
      "<Relationship Id=\"rIdImg\" Target=\"media/image1.PNG\"/><Relationship Id=\"rIdEmf\" "
      "Target=\"media/image2.emf\"/><Relationship Id=\"rIdH1\" Target=\"header1.xml\"/><Relationship Id=\"rIdH2\" "
      "Target=\"header2.xml\"/><Relationship Id=\"rIdF1\" Target=\"../word/footer1.xml\"/><Relationship "
      "Id=\"rIdLink\" Target=\"https://example.com/?a=1&amp;b=&quot;2&quot;\" TargetMode=\"External\"/>");
  // Gives a header or footer part its own root element with the namespace declarations.
  auto part = [](const std::string& root, const std::string& body) {
    return "<" + root + kNamespaces + ">" + body + "</" + root + ">";
  };
  // Collects one entry for each call of the hook, so the final string shows the number of calls,
  // their order and their arguments.
  std::string seen;
  const std::string html = ConvertPackage(
      {{"word/document.xml",
        DocumentXml(P(drawing + emf) + P("<w:hyperlink r:id=\"rIdLink\">" + R("link") + "</w:hyperlink>") + section)},
       {"word/_rels/document.xml.rels", rels},
       {"word/media/image1.PNG", png},
       {"word/media/image2.emf", "EMF data"},
       {"word/header1.xml", part("w:hdr", P(R("Head") + "<w:r><w:drawing><a:blip r:embed=\"rIdOwn\"/></w:drawing></w:r>"))},
       {"word/_rels/header1.xml.rels", RelsXml("<Relationship Id=\"rIdOwn\" Target=\"media/image1.PNG\"/>")},
       {"word/header2.xml", part("w:hdr", P(R("Second")))},
       {"word/footer1.xml", part("w:ftr", P("<w:fldSimple w:instr=\"PAGE\"/>"))}},
      [&](THtObject*, std::string& data, int32_t mode, int32_t h, int32_t w, std::string& ext) {
        // The hook receives the height before the width, hence 50x100 for a picture 100 pixels
        // wide.
        seen += ext + " " + std::to_string(mode) + " " + std::to_string(h) + "x" + std::to_string(w) + " " +
                std::to_string(data.size()) + ";";
      });
  // The header's reference to image1.PNG reuses the picture read for the body.
  EXPECT_EQ(seen, ".png 8 50x100 12;.emf 8 0x0 8;");
  // This is the body's picture; the header's reference has no extent and so is written without a
  // style.
  const std::string img = "<img style=\"width:75pt;height: 37.5pt;\" src=\"data:image/png;base64,iVBORw0KGgowMDAw\">";
  // The closing tag directly after the image also proves that the EMF in the same paragraph wrote
  // nothing.
  EXPECT_NE(html.find("<p class=\"docpara\">" + img + "</p>"), std::string::npos) << html;
  EXPECT_EQ(html.find("image/emf"), std::string::npos);  // not a type the platform decodes
  EXPECT_NE(html.find("<a href =\"https://example.com/?a=1&amp;b=&quot;2&quot;\">link</a>"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"pageheader\">\r\n<p class=\"docpara\">Head<img  src=\"data:image/png;base64,"),
            std::string::npos);
  EXPECT_EQ(html.find("Second"), std::string::npos);
  // The footer's simple field has no cached result at all and still gives the page counter.
  EXPECT_NE(html.find("<div class=\"pagefooter\">\r\n<p class=\"docpara\"><span class=\"pagenum\"/></p></div>"),
            std::string::npos);
}

// One picture part referenced twelve times: it is read and handed to the hook
// once, and the base64 copies of all references share one budget.
TEST(DocxConvert, PicturesAreReadOnceWithinABudget) {
  // Length of n bytes in base64: four characters for each started group of three. 1000 bytes give
  // 1336.
  const auto base64Size = [](size_t n) { return (n + 2) / 3 * 4; };
  std::string refs;
  for (int i = 0; i < 12; ++i) refs += P("<w:r><w:drawing><a:blip r:embed=\"rImg\"/></w:drawing></w:r>");
  const std::string png = "\x89PNG\r\n\x1a\n";
  // The budget counts base64 characters and not picture bytes. At 10000 bytes a copy takes 13336,
  // so two use 26672 and a third would reach 40008, just past 40000. At 40000 bytes a single copy
  // needs 53336, and the hook is not called either.
  struct Case {
    size_t budget;
    uint32_t size;    // bytes of the picture part
    size_t embedded;  // references written as pictures
    int hookCalls;
  } cases[] = {
      {40000, 1000, 12, 1},   // small: every reference embedded
      {40000, 10000, 2, 1},   // a third of the budget each: two fit
      {40000, 40000, 0, 0},   // over the budget alone: never inflated
      // 200 MB of zeros in a package of 200 KB, with the real budget.
      {TDOCXConverter::kMaxPictureBytes, 200u << 20, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The picture is deflated, so that even the 200 MB one takes little room in the package and
    // its size shows only in the zip entry or on inflating.
    const THtBytes zip =
        MakeZipEntries({Stored("word/document.xml", DocumentXml(refs)),
                        Stored("word/_rels/document.xml.rels",
                               RelsXml("<Relationship Id=\"rImg\" Target=\"media/image1.png\"/>")),
                        DeflatedZeros("word/media/image1.png", png, c.size)});
    int calls = 0;
    TDOCXConverter converter;
    // The budget has to be set before Convert, which is when the pictures are read.
    converter.MaxPictureBytes = c.budget;
    converter.OnPicture = [&](THtObject*, std::string&, int32_t, int32_t, int32_t, std::string&) { ++calls; };
    converter.Convert(zip);
    EXPECT_EQ(calls, c.hookCalls);
    EXPECT_EQ(converter.PictureBytes(), c.embedded * base64Size(c.size));
    const std::string html = converter.HtmlUtf8();
    // The allowance of 100000 covers the markup, the style sheet and the notes for pictures left
    // out.
    EXPECT_LE(html.size(), c.budget + 100000);
    size_t images = 0, leftOut = 0;
    for (size_t at = html.find("<img "); at != std::string::npos; at = html.find("<img ", at + 1)) ++images;
    for (size_t at = html.find("[picture left out: too large]"); at != std::string::npos;
         at = html.find("[picture left out", at + 1))
      ++leftOut;
    EXPECT_EQ(images, c.embedded);
    // Every reference ends either as a picture or as a note in its place, so the two counts add up
    // to twelve.
    EXPECT_EQ(leftOut, 12 - c.embedded);
    EXPECT_EQ(WideToUtf8(converter.Html()), html);  // the UTF-16 text holds the same pictures
  }
}

// The peak heap of converting Zip; Error receives the message of a refusal.
int64_t ConversionPeak(const THtBytes& Zip, std::string& Error) {
  // An empty Error after the call means that the conversion succeeded, so text from an earlier
  // call must not remain. Only EHtXML is taken as a refusal; another exception passes through and
  // fails the test.
  Error.clear();
  test::THeapPeak::Start();
  try {
    TDOCXConverter::ConvertBytes(Zip);
  } catch (const EHtXML& e) {
    Error = e.what();
  }
  return test::THeapPeak::Stop();
}

// The XML parts of a document share a budget of inflated bytes and of
// nodes; a part past it is refused before it is widened or read into nodes.
TEST(DocxConvert, XmlPartsHaveABudgetOfBytesAndNodes) {
  if (!test::THeapPeak::kCounted) GTEST_SKIP() << "counted through the sanitizer allocator";
  ASSERT_TRUE(test::THeapPeak::Available());
  const std::string tail = "</w:body></w:document>";
  // Cuts the closing tags off an empty document so that repeated units can be put into the body.
  // This relies on DocumentXml ending with exactly the text of tail.
  const std::string head = DocumentXml("").substr(0, DocumentXml("").size() - tail.size());
  // The cases hit one limit at a time. 80 MB of text is past the 64 MB of bytes, while 1.5 million
  // paragraphs are only 9 MB but too many nodes. 600,000 paragraphs would fit the node budget, but
  // with one attribute each they make 1.2 million.
  struct Case {
    const char* what;
    std::string unit;
    size_t count;
    const char* error;  // empty: converted
    bool inflated;      // a refused part was inflated to be counted
  } cases[] = {
      {"100,000 empty paragraphs convert", "<w:p/>", 100000, "", true},
      {"80 MB of empty paragraphs are never inflated", "<w:p/>", (size_t(80) << 20) / 6,
       "The XML of the document exceeds the limit of 67108864 bytes (word/document.xml)", false},
      {"1.5 million empty paragraphs pass the node budget", "<w:p/>", 1500000,
       "The XML of the document exceeds the limit of 1048576 nodes (word/document.xml)", true},
      {"so do attributes", "<w:p a=\"\"/>", 600000,
       "The XML of the document exceeds the limit of 1048576 nodes (word/document.xml)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TZipEntry part = DeflatedRepeat("word/document.xml", head, c.unit, c.count, tail);
    const THtBytes zip = MakeZipEntries({part});
    std::string error;
    const int64_t peak = ConversionPeak(zip, error);
    EXPECT_EQ(error, c.error);
    // A refused part costs at most its inflated bytes (in the inflater's
    // growing buffer), never their UTF-16 copy or nodes.
    if (*c.error) {
      // A part refused by its size alone must stay under 1 MB of heap, which is possible only if
      // it is never inflated.
      EXPECT_LT(peak, int64_t(c.inflated ? 2 * part.Size : 0) + (1 << 20)) << peak;
    }
  }
}

// Tables nested far below the XML reader's limit are refused on the bytes of
// the part, whatever their depth.
TEST(DocxConvert, DeepTablesAreRefusedBeforeTheyAreBuilt) {
  if (!test::THeapPeak::kCounted) GTEST_SKIP() << "counted through the sanitizer allocator";
  ASSERT_TRUE(test::THeapPeak::Available());
  // Each round opens three elements, so even the smaller depth nests 30,000 levels, far past the
  // 4096 allowed. A round takes 41 bytes; a UTF-16 copy would add 82, which at either depth is
  // more than the 256 KB of slack allowed below.
  for (int depth : {10000, 100000}) {
    SCOPED_TRACE(depth);
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<w:tbl><w:tr><w:tc>";
    xml += "<w:p/>";
    for (int i = 0; i < depth; ++i) xml += "</w:tc></w:tr></w:tbl>";
    const THtBytes zip = MakeZip({{"word/document.xml", DocumentXml(xml)}});
    std::string error;
    const int64_t peak = ConversionPeak(zip, error);
    EXPECT_EQ(error, "XML nesting deeper than 4096 levels (word/document.xml)");
    // The inflated part and little more.
    EXPECT_LT(peak, int64_t(xml.size()) + (256 << 10)) << peak;
  }
}

// Covers input that is missing, malformed, too deep or pointing outside the package.
TEST(DocxConvert, DamagedAndHostilePackages) {
  // A package without a document converts to nothing.
  const std::string empty = ConvertPackage({{"other.xml", "<x/>"}});
  EXPECT_EQ(empty, "");
  // A damaged XML part or archive raises.
  EXPECT_THROW(ConvertPackage({{"word/document.xml", "<w:document><w:body></w:document>"}}), EHtXML);
  const THtBytes notZip = {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'};
  EXPECT_THROW(TDOCXConverter::ConvertBytes(notZip), EZipException);
  // Deep nesting is cut at the converter's depth bound, without a crash.
  std::string deep;
  // 3000 levels stay under the XML reader's limit of 4096, so the part is read and it is the
  // converter's own bound that drops the text.
  for (int i = 0; i < 3000; ++i) deep += "<w:sdt>";
  deep += R("deep");
  for (int i = 0; i < 3000; ++i) deep += "</w:sdt>";
  EXPECT_EQ(Body(deep).find("deep"), std::string::npos);
  // Names with ".." stay inside the package.
  const std::string html = ConvertPackage(
      {{"word/document.xml", DocumentXml(P("<w:r><w:drawing><a:blip r:embed=\"r1\"/></w:drawing></w:r>"))},
       {"word/_rels/document.xml.rels", RelsXml("<Relationship Id=\"r1\" Target=\"../../../etc/a.png\"/>")},
       {"etc/a.png", "PNGDATA"}});
  // The surplus ".." steps are dropped at the package root, so the target resolves to the entry
  // etc/a.png; the base64 text is that entry's content, PNGDATA.
  EXPECT_NE(html.find("base64,UE5HREFUQQ=="), std::string::npos);
}

}  // namespace
}  // namespace ht
