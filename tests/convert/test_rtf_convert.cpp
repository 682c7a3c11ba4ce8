/*
 * Feeds short RTF strings through the converter and compares the resulting HTML and CSS character
 * by character, so attribute order, spacing and even an empty style attribute are part of what is
 * pinned. Most cases look at one slice of the output: the body with its docbody wrapper, the
 * paragraphs inside that wrapper, or the style sheet alone. One case calls RtfToHtml directly to
 * check how the slices are joined. Cases that search for a fragment instead of comparing whole
 * strings leave the surrounding markup free to change.
 */
#include <gtest/gtest.h>

#include "tests/convert/rtf_test_util.h"

namespace ht {
namespace {

using rtftest::Body;
using rtftest::Inner;

TEST(RtfConvert, ParagraphWithFontBoldAndColour) {
  // The leading semicolon in the colour table makes entry 0 the automatic colour, so \cf1 is the
  // red entry. The bold group closes before \cf1, so "red" must not inherit the weight.
  const char* rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Calibri;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\pard\\sa200\\sl276\\f0\\fs22 Hello {\\b bold}\\cf1 red\\par}";
  // Spacing after is in twips, 15 to a pixel: 200 / 15 = 13.3, written as 13px. Line spacing
  // counts 240 as single, so 276 / 240 gives 115%. Font size is in half points, so 22 gives 11pt.
  EXPECT_EQ(Body(rtf),
            "<div class=\"part docbody\"><p class=\"MsoNormal\" "
            "style=\"font-family:Calibri;line-height:115%;margin-bottom:13px;\"><span "
            "style=\"font-family:'Calibri';font-size:11pt;\">Hello </span><span "
            "style=\"font-family:'Calibri';font-size:11pt;font-weight:bold;\">bold</span><span "
            "style=\"color:#ff0000;font-family:'Calibri';font-size:11pt;\">red</span></p></div>");
}

TEST(RtfConvert, CssHeader) {
  const std::string msoNormal =
      "p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\tmargin-bottom: "
      "1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}";
  // With no margin words the RTF defaults apply: 1440 twips top and bottom are 96px, 1800 left and
  // right are 120px.
  EXPECT_EQ(rtftest::Css("{\\rtf1{\\fonttbl{\\f0 Calibri;}}x}"),
            "@page {margin: 96px 120px 96px 120px;}.docbody {font-family: 'Calibri'}" + msoNormal);
  EXPECT_EQ(rtftest::Css("{\\rtf1 x}"), "@page {margin: 96px 120px 96px 120px;}.docbody {}" + msoNormal);
  // CSS order is top, right, bottom, left: 0, 1440 / 15 = 96, 2880 / 15 = 192, 720 / 15 = 48. The
  // fill colour holds red in its low byte, so 255 is #ff0000 and not blue.
  EXPECT_EQ(rtftest::Css("{\\rtf1\\margl720\\margr1440\\margt0\\margb2880 "
                         "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}} x}"),
            "@page {margin: 0px 96px 192px 48px;}.docbody {;background: #ff0000}" + msoNormal);
  WString html;
  RtfToHtml("{\\rtf1 x}", {}, html);
  EXPECT_TRUE(html.starts_with(u"<style>\r\n@page {margin: 96px 120px 96px 120px;}.docbody {}p.MsoNormal"));
  EXPECT_NE(html.find(u"white-space: pre-wrap}\r\n</style><div class=\"part docbody\">"), WString::npos);
}

TEST(RtfConvert, CharacterFormatting) {
  // A property equal to the paragraph's is not repeated; quoted and bare
  // font names differ.
  EXPECT_EQ(Inner("{\\rtf1\\pard\\qc{\\b x}\\par}"),
            "<p class=\"MsoNormal\" style=\"text-align:center;\"><span style=\"font-weight:bold;\">x</span></p>");
  EXPECT_EQ(Inner("{\\rtf1 H{\\sub 2}O\\par}"), "<p class=\"MsoNormal\" style=\"\">H<sub>2</sub>O</p>");
  // Subscript and superscript use their own element in place of a span, so further run formatting
  // goes into that element's style.
  EXPECT_EQ(Inner("{\\rtf1 {\\b\\super 2}\\par}"),
            "<p class=\"MsoNormal\" style=\"\"><sup style=\"font-weight:bold;\">2</sup></p>");
  EXPECT_EQ(Inner("{\\rtf1 {\\b1 a\\b0 b}{\\caps c}{\\ul d\\ul0 e}{\\strike f}\\par}"),
            "<p class=\"MsoNormal\" style=\"\"><span style=\"font-weight:bold;\">a</span>b<span "
            "style=\"text-transform:uppercase;\">c</span><span "
            "style=\"text-decoration:underline;\">d</span>e<span "
            "style=\"text-decoration:line-through;\">f</span></p>");
  // The space ending a control word is a delimiter and yields no text, hence no gap before "a" or
  // "b".
  EXPECT_EQ(Inner("{\\rtf1 \\lquote a\\rquote\\ldblquote b\\rdblquote\\emdash\\endash\\bullet\\par}"),
            "<p class=\"MsoNormal\" style=\"\">&#8216;a&#8217;&#8220;b&#8221;&#8212;&#8211;&#8226;</p>");
}

// A right-to-left paragraph is a right-to-left block, set by the paragraph
// or by its style, until \pard or \ltrpar; a run's direction stays on
// the run.
TEST(RtfConvert, RightToLeftParagraphs) {
  struct Case {
    const char* rtf;
    const char* html;
  };
  const Case cases[] = {
      {"{\\rtf1\\pard\\rtlpar\\qr a\\par b\\par\\pard c\\par}",
       "<p class=\"MsoNormal\" dir=\"rtl\" style=\"text-align:right;\">a</p>"
       "<p class=\"MsoNormal\" dir=\"rtl\" style=\"text-align:right;\">b</p>"
       "<p class=\"MsoNormal\" style=\"\">c</p>"},
      {"{\\rtf1\\pard\\rtlpar a\\par\\ltrpar b\\par}",
       "<p class=\"MsoNormal\" dir=\"rtl\" style=\"\">a</p><p class=\"MsoNormal\" style=\"\">b</p>"},
      {"{\\rtf1{\\stylesheet{\\s1\\rtlpar Arabic;}}\\pard\\s1 a\\par}",
       "<p class=\"MsoNormal\" dir=\"rtl\" style=\"\">a</p>"},
      {"{\\rtf1\\pard\\rtlpar{\\rtlch a}\\par}", "<p class=\"MsoNormal\" dir=\"rtl\" style=\"\">a</p>"},
      {"{\\rtf1\\pard{\\rtlch a}\\par}",
       "<p class=\"MsoNormal\" style=\"\"><span style=\"direction:rtl;\">a</span></p>"},
      {"{\\rtf1\\trowd\\cellx1000\\pard\\intbl\\rtlpar a\\cell\\row}", "dir=\"rtl\" style=\"\">a</p>"},
  };
  for (const Case& c : cases) {
    const std::string inner = Inner(c.rtf);
    // The table case is matched by fragment, so the row and cell markup around the paragraph is
    // not pinned here.
    if (std::string_view(c.rtf).find("trowd") != std::string_view::npos)
      EXPECT_NE(inner.find(c.html), std::string::npos) << c.rtf << "\n" << inner;
    else
      EXPECT_EQ(inner, c.html) << c.rtf;
  }
}

TEST(RtfConvert, TextAndSpaces) {
  // In a run of spaces all but the last become &nbsp;, so the browser cannot collapse them. A raw
  // tab counts as four columns, and an empty paragraph gets one &nbsp; as its content.
  EXPECT_EQ(Inner("{\\rtf1 a  b\tc\\par\\par}"),
            "<p class=\"MsoNormal\" style=\"\">a&nbsp; b&nbsp; &nbsp; c</p><p class=\"MsoNormal\" "
            "style=\"\">&nbsp;</p>");
  EXPECT_EQ(Inner("{\\rtf1 a   b\\par}"), "<p class=\"MsoNormal\" style=\"\">a&nbsp;&nbsp; b</p>");
  // Text is escaped; \u gives character references, surrogate pairs joined.
  EXPECT_EQ(Inner("{\\rtf1 <b>&amp;\\u1055?\\u-10179?\\u-8576?\\par}"),
            "<p class=\"MsoNormal\" style=\"\">&lt;b&gt;&amp;amp;&#1055;&#128640;</p>");
  EXPECT_EQ(Inner("{\\rtf1 a\\line b\\tab c\\par}"),
            "<p class=\"MsoNormal\" style=\"\">a<br/>b<span style=\"font-family: Arial\">&nbsp; &nbsp; "
            "</span>c</p>");
}

TEST(RtfConvert, DroppedAndKeptGroups) {
  // Only the exact word \header keeps its text; the similar \headerr group is dropped with its
  // contents.
  EXPECT_EQ(Inner("{\\rtf1 a{\\deleted gone}{\\*\\unknown gone}{\\headerr gone}{\\footerr gone}{}"
                  "{\\header kept}\\par}"),
            "<p class=\"MsoNormal\" style=\"\">akept</p>");
  // Deleted text stays dropped when it has escapes too.
  EXPECT_EQ(Inner("{\\rtf1 a{\\deleted caf\\'e9}\\par}"), "<p class=\"MsoNormal\" style=\"\">a</p>");
  EXPECT_EQ(Inner("{\\rtf1{\\info{\\title T}}{\\*\\generator G;}x\\par}"), "<p class=\"MsoNormal\" style=\"\">x</p>");
}

TEST(RtfConvert, GroupEndWithOtherParagraphFormattingEndsTheParagraph) {
  // Closing the group restores the alignment while the paragraph is still open. One p element
  // cannot carry both alignments, so "a" is closed off as centred and "b" starts a new paragraph.
  EXPECT_EQ(Inner("{\\rtf1 {\\qc a}b\\par}"),
            "<p class=\"MsoNormal\" style=\"text-align:center;\">a</p><p class=\"MsoNormal\" style=\"\">b</p>");
}

TEST(RtfConvert, CodePages) {
  EXPECT_EQ(Inner("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\par}"), "<p class=\"MsoNormal\" style=\"\">\xd0\x9f\xd1\x80\xd0\xb8</p>");
  EXPECT_EQ(Inner("{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b\\par}"), "<p class=\"MsoNormal\" style=\"\">\xe6\x97\xa5\xe6\x9c\xac</p>");
  // \lang switches the page until \plain restores the document's.
  EXPECT_EQ(Inner("{\\rtf1\\ansi\\ansicpg1252 {\\lang1049 \\'c0}\\'c0\\par}"),
            "<p class=\"MsoNormal\" style=\"\">\xd0\x90\xc3\x80</p>");
  // Without \ansicpg or \lang, bytes follow the character set of the font.
  EXPECT_EQ(Inner("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}"
                  "{\\f2\\fcharset128 Mincho;}}\\f1 \\'cf\\f2 \\'82\\'a0\\f0 \\'e9\\par}"),
            "<p class=\"MsoNormal\" style=\"\"><span style=\"font-family:'Arial';\">\xd0\x9f</span><span "
            "style=\"font-family:'Mincho';\">\xe3\x81\x82</span><span style=\"font-family:'Arial';\">\xc3\xa9</span></p>");
  // An unknown page reads as Windows-1252.
  EXPECT_EQ(Inner("{\\rtf1\\ansi\\ansicpg4242 \\'e9\\par}"), "<p class=\"MsoNormal\" style=\"\">\xc3\xa9</p>");
}

TEST(RtfConvert, BordersOnParagraphs) {
  // Border widths are twips, so 15 gives 1px and 30 gives 2px. The second paragraph names neither
  // style nor colour and falls back to solid black. Each \pard clears the border, which leaves "c"
  // without a wrapping div.
  EXPECT_EQ(Inner("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard\\brdrb\\brdrs\\brdrw15\\brdrcf1 a\\par"
                  "\\pard\\brdrt\\brdrw30 b\\par\\pard c\\par}"),
            "<div style=\"border-bottom:solid #ff0000 1px;\"><p class=\"MsoNormal\" style=\"\">a</p></div>"
            "<div style=\"border-top:solid #000000 2px;\"><p class=\"MsoNormal\" style=\"\">b</p></div>"
            "<p class=\"MsoNormal\" style=\"\">c</p>");
}

TEST(RtfConvert, UnsafeTextNeverBecomesMarkup) {
  // Font names cannot leave their quotes or the attribute.
  const std::string b = Body("{\\rtf1{\\fonttbl{\\f0 A\\'22 onload=x '><script>;}}\\f0 t\\par}");
  EXPECT_EQ(b.find("<script"), std::string::npos);
  // The \'22 escape decodes to a double quote, which would end the style attribute if written raw.
  EXPECT_EQ(b.find("\" onload"), std::string::npos);
  // Link targets are attribute-escaped.
  const std::string l = Inner("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"a\\\\\"onclick=x\"}{\\fldrslt y}}}");
  // The doubled backslash is one backslash in the field instruction, right before the inner quote.
  // The check is only that no raw quote precedes onclick; the exact link is not pinned.
  EXPECT_EQ(l.find("\"onclick"), std::string::npos);
}

}  // namespace
}  // namespace ht
