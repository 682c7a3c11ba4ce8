// The DOCX corpus (files pandoc and LibreOffice made from documents of our
// own, see scripts/gen_docx_corpus.py): the visible text of our HTML equals,
// word for word, the plain text that pandoc wrote for the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/htdocx.h"

namespace ht {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// List markers at the start of a line or paragraph ("1.", "1.1.", "a.",
// "-", "●"): our HTML writes its own, pandoc writes the plain-text ones.
bool IsMarker(const std::string& w) {
  if (w == "-" || w == "\xE2\x97\x8F" || w == "\xE2\x80\xA2") return true;
  if (w.size() < 2 || w.back() != '.') return false;
  for (char c : w)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The words of each line (pandoc writes U+2004 around "=" in equations,
// which the placeholder replaces); a leading marker is dropped, and so are table
// rules and pandoc's empty picture brackets.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string w;
    bool first = true;
    while (words >> w) {
      const bool rule = w.find_first_not_of('-') == std::string::npos && w.size() > 1;
      if (!(first && IsMarker(w)) && !rule && w != "[]") out.push_back(w);
      first = false;
    }
  }
  return out;
}

// The text a reader sees, one line per block: the style sheet, page header
// and footer (which pandoc's text leaves out) and equations (given as a
// placeholder) dropped, tags removed, references decoded.
std::string VisibleText(const std::string& html) {
  std::string text;
  size_t i = html.find("</style>");
  i = i == std::string::npos ? 0 : i + 8;
  while (i < html.size()) {
    const char c = html[i];
    if (html.compare(i, 24, "<div class=\"pageheader\">") == 0 || html.compare(i, 24, "<div class=\"pagefooter\">") == 0) {
      i = html.find("</div>", i);
      i = i == std::string::npos ? html.size() : i + 6;
    } else if (html.compare(i, 6, "<math>") == 0) {
      text += "\n[math]\n";
      i = html.find("</math>", i);
      i = i == std::string::npos ? html.size() : i + 7;
    } else if (c == '<') {
      const size_t end = html.find('>', i);
      const std::string tag = html.substr(i + 1, html.find_first_of(" />", i + 1) - i - 1);
      if (tag != "span" && tag != "a" && tag != "img") text += "\n";
      i = end == std::string::npos ? html.size() : end + 1;
    } else if (c == '&') {
      const size_t end = html.find(';', i);
      const std::string ref = html.substr(i + 1, end - i - 1);
      if (ref == "nbsp") text += ' ';
      else if (ref == "amp") text += '&';
      else if (ref == "lt") text += '<';
      else if (ref == "gt") text += '>';
      else if (ref == "quot") text += '"';
      else if (ref == "#9679") text += "\xE2\x97\x8F";
      else text += "?";
      i = end + 1;
    } else {
      text += c;
      ++i;
    }
  }
  return text;
}

TEST(DocxCorpus, TextAgreesWithPandoc) {
  struct Case {
    const char* name;
    std::vector<std::string> equations;  // pandoc's lines for the equations
  };
  const Case cases[] = {{"report", {"A\xE2\x80\x84=\xE2\x80\x84\xCF\x80r\xC2\xB2", "$$m = \\frac{a + b}{2}$$"}}, {"lists", {}}, {"notes", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = std::string(HT_TEST_DATA_DIR) + "/docx/" + c.name;
    const std::string html = TDOCXConverter::FileToHtml(base + ".docx", {});
    std::string expected = ReadFile(base + ".txt");
    ASSERT_FALSE(expected.empty());
    for (const std::string& e : c.equations) {
      const size_t at = expected.find(e);
      ASSERT_NE(at, std::string::npos) << e;
      expected.replace(at, e.size(), "[math]");
    }
    EXPECT_EQ(Words(VisibleText(html)), Words(expected));
  }
}

TEST(DocxCorpus, StructuresSurviveConversion) {
  auto convert = [](const char* name) {
    return TDOCXConverter::FileToHtml(std::string(HT_TEST_DATA_DIR) + "/docx/" + name + ".docx", {});
  };
  const std::string report = convert("report");
  EXPECT_NE(report.find("<h1 class=\"s_Heading1\">"), std::string::npos);
  EXPECT_NE(report.find("<math><mi>A</mi><mi>=</mi><mi>\xCF\x80</mi><msup><mi>r</mi><mi>2</mi></msup></math>"),
            std::string::npos);
  EXPECT_NE(report.find("<mfrac>"), std::string::npos);
  const std::string lists = convert("lists");
  for (const char* s : {">1. ", ">1.1. Move the chairs", ">1.2. Open the windows", ">&#9679; Bread", "<td rowspan=\"3\"",
                        "<td colspan=\"2\"", "src=\"data:image/png;base64,iVBORw0KGgo"})
    EXPECT_NE(lists.find(s), std::string::npos) << s;
  EXPECT_NE(report.find(".s_Normal, p {"), std::string::npos);
  const std::string notes = convert("notes");
  EXPECT_NE(notes.find("<div class=\"pageheader\">"), std::string::npos);
  EXPECT_NE(notes.find("Page </span><span class=\"pagenum\"/>"), std::string::npos);
}

}  // namespace
}  // namespace ht
