// Files that LibreOffice and pandoc made (scripts/gen_convert_structures.py),
// converted by us and compared with the HTML those programs make of the same
// files: the numbers and levels of list items, the cells of nested tables,
// footnotes and endnotes with their links, and text frames.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/htdocx.h"
#include "convert/htrtf.h"

namespace ht {
namespace convertpeers {

std::string ReadFile(const std::string& Name) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/" + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Rtf(const std::string& Name) { return WideToUtf8(TRTFParser::Convert(ReadFile("rtf/" + Name), {})); }
std::string Docx(const std::string& Name) {
  return TDOCXConverter::FileToHtml(std::string(HT_TEST_DATA_DIR) + "/docx/" + Name, {});
}

// Text without tags, "&nbsp;" as a space, blanks folded and trimmed.
std::string Plain(const std::string& Html) {
  std::string s = std::regex_replace(Html, std::regex("<[^>]*>"), " ");
  s = std::regex_replace(s, std::regex("&nbsp;|&#160;|\u00a0"), " ");
  s = std::regex_replace(s, std::regex("\\s+"), " ");
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

struct TItem {
  int Number, Depth;
  bool operator==(const TItem&) const = default;
};

// The number and list depth of each item of the ul and ol elements, by the
// item's own text (up to its nested list): numbers count from the list's
// start attribute.
std::map<std::string, TItem> ListItems(const std::string& Html) {
  std::map<std::string, TItem> items;
  std::vector<std::pair<int, int>> lists;  // start, items so far
  static const std::regex tag("<(/?)(ol|ul|li)\\b([^>]*)>");
  static const std::regex start("start=\"(-?\\d+)\"");
  for (auto it = std::sregex_iterator(Html.begin(), Html.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const bool close = m[1] == "/";
    if (m[2] != "li") {
      if (close && !lists.empty()) lists.pop_back();
      std::smatch s;
      const std::string attrs = m[3];
      if (!close) lists.push_back({std::regex_search(attrs, s, start) ? std::stoi(s[1]) : 1, 0});
      continue;
    }
    if (close || lists.empty()) continue;
    const size_t from = size_t(m.position(0) + m.length(0));
    size_t to = Html.size();
    for (const char* stop : {"<ol", "<ul", "</li", "<li"}) to = std::min(to, Html.find(stop, from));
    const int number = lists.back().first + lists.back().second++;
    items[Plain(Html.substr(from, to - from))] = {number, int(lists.size())};
  }
  return items;
}

// The last number of the text marker of each numbered paragraph ("1.2. "
// gives 2), by the paragraph's text after it.
std::map<std::string, int> MarkerNumbers(const std::string& Html) {
  std::map<std::string, int> items;
  static const std::regex para("<p[^>]*>((\\d+\\.)+) (.*?)</p>");
  for (auto it = std::sregex_iterator(Html.begin(), Html.end(), para); it != std::sregex_iterator(); ++it) {
    const std::string marker = (*it)[1];
    const size_t dot = marker.rfind('.', marker.size() - 2);
    items[Plain((*it)[3])] = std::stoi(marker.substr(dot == std::string::npos ? 0 : dot + 1));
  }
  return items;
}

// LibreOffice writes each item's label as text before the item's text.
std::map<std::string, int> LabelNumbers(const std::string& Html) {
  std::map<std::string, int> items;
  static const std::regex label("ListLabel[^>]*>(\\d+)\\.</span><span[^>]*>([^<]*)<");
  for (auto it = std::sregex_iterator(Html.begin(), Html.end(), label); it != std::sregex_iterator(); ++it)
    items[Plain((*it)[2])] = std::stoi((*it)[1]);
  return items;
}

const std::vector<std::string> kSteps = {"Fifth step", "Sixth step", "Inner first", "Inner second", "Seventh step"};

// Lists that start at 5, with a nested level: one list override for all
// levels (nested.rtf) or one per level (numbered.rtf, as LibreOffice writes
// a list whose levels are separate lists in the DOCX it read).
TEST(ConvertPeers, RtfListsNumberAndNestLikeLibreOffice) {
  for (const char* name : {"numbered", "nested"}) {
    SCOPED_TRACE(name);
    const std::map<std::string, int> peer = LabelNumbers(ReadFile(std::string("rtf/") + name + ".soffice.html"));
    const std::map<std::string, TItem> ours = ListItems(Rtf(std::string(name) + ".rtf"));
    for (const std::string& step : kSteps) {
      SCOPED_TRACE(step);
      ASSERT_TRUE(peer.count(step) && ours.count(step));
      EXPECT_EQ(ours.at(step).Number, peer.at(step));
      EXPECT_EQ(ours.at(step).Depth, step.starts_with("Inner") ? 2 : 1);
    }
  }
  // The bullets of numbered.rtf nest as well, in one list.
  const std::map<std::string, TItem> bullets = ListItems(Rtf("numbered.rtf"));
  EXPECT_EQ(bullets.at("Green pears").Depth, 2);
  EXPECT_EQ(bullets.at("Plums").Number, 3);
}

TEST(ConvertPeers, DocxListsNumberLikePandoc) {
  const std::map<std::string, TItem> peer = ListItems(ReadFile("docx/numbered.pandoc.html"));
  const std::map<std::string, int> ours = MarkerNumbers(Docx("numbered.docx"));
  for (const std::string& step : kSteps) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(peer.count(step) && ours.count(step));
    EXPECT_EQ(ours.at(step), peer.at(step).Number);
  }
}

// A table in a cell of a table: each inner cell keeps its own cell.
TEST(ConvertPeers, RtfNestedTablesKeepTheirCells) {
  const std::string peer = ReadFile("rtf/nested.soffice.html");
  const std::string ours = Rtf("nested.rtf");
  for (const std::string& html : {peer, ours}) {
    // Cells holding exactly one text each, in document order.
    std::vector<std::string> cells;
    static const std::regex cell("<td[^>]*>((?:(?!<td|</td>)[\\s\\S])*)</td>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), cell); it != std::sregex_iterator(); ++it)
      cells.push_back(Plain((*it)[1]));
    EXPECT_EQ(cells, (std::vector<std::string>{"outer 1", "inner 1", "inner 2", "inner 3", "inner 4", "outer 3",
                                               "outer 4"}));
  }
  // The inner table lies in the outer table's second cell, after its text.
  const size_t outer2 = ours.find("outer 2"), inner = ours.find("<table", ours.find("<table") + 1);
  ASSERT_NE(inner, std::string::npos);
  EXPECT_LT(outer2, inner);
  EXPECT_LT(inner, ours.find("outer 3"));
  EXPECT_EQ(ours.find("outer 2", outer2 + 1), std::string::npos);
  EXPECT_NE(Plain(ours).find("After the tables."), std::string::npos);
}

struct TNoteCase {
  const char* File;
  const char* Peer;
  std::vector<std::pair<std::string, std::string>> Notes;  // label, text
};

// Notes as numbered notes after the text: the reference links to the note,
// the note links back; footnotes count 1, 2, endnotes i, ii.
TEST(ConvertPeers, FootnotesAndEndnotesFollowTheText) {
  const TNoteCase cases[] = {
      {"rtf/numbered.rtf", "rtf/numbered.soffice.html",
       {{"footnote-1", "The first note explains the numbering."},
        {"footnote-2", "The second note ends the document."}}},
      {"rtf/endnotes.rtf", "rtf/endnotes.soffice.html",
       {{"footnote-1", "The footnote adds a remark."}, {"endnote-i", "The endnote gives the source."}}},
      {"docx/numbered.docx", "docx/numbered.pandoc.html",
       {{"footnote-1", "The first note explains the numbering."},
        {"footnote-2", "The second note ends the document."}}},
      {"docx/endnotes.docx", "docx/endnotes.pandoc.html",
       {{"footnote-1", "The footnote adds a remark."}, {"endnote-i", "The endnote gives the source."}}},
  };
  for (const TNoteCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string file = c.File;
    const std::string ours = file.starts_with("rtf/") ? Rtf(file.substr(4)) : Docx(file.substr(5));
    const std::string peer = Plain(ReadFile(c.Peer));
    for (const auto& [id, text] : c.Notes) {
      SCOPED_TRACE(id);
      EXPECT_NE(peer.find(text), std::string::npos);  // the peer keeps the note too
      const size_t ref = ours.find("href=\"#" + id + "\" id=\"" + id.substr(0, id.find('-')) + "-ref-");
      const size_t note = ours.find("id=\"" + id + "\"");
      ASSERT_NE(ref, std::string::npos);
      ASSERT_NE(note, std::string::npos);
      EXPECT_LT(ref, note);
      const std::string label = id.substr(id.find('-') + 1);
      const std::string back = "<a href=\"#" + id.substr(0, id.find('-')) + "-ref-" + label + "\">" + label + "</a>";
      EXPECT_NE(ours.find(back, note), std::string::npos);
      // The note's text is written once, after its reference.
      const size_t at = Plain(ours).find(text);
      EXPECT_NE(at, std::string::npos);
      EXPECT_EQ(Plain(ours).find(text, at + 1), std::string::npos);
      EXPECT_GT(ours.find(text.substr(0, 12)), ref);
    }
  }
}

// Two paragraphs in one frame share one floating division; the paragraphs
// before and after stay outside it.
TEST(ConvertPeers, DocxTextFramesFloatTheirParagraphs) {
  const std::string ours = Docx("frames.docx");
  const std::string peer = Plain(ReadFile("docx/frames.pandoc.html"));
  EXPECT_EQ(Plain(ours.substr(ours.find("</style>"))), peer);  // the same text in the same order
  const size_t open = ours.find("<div class=\"frame\" style=\"");
  ASSERT_NE(open, std::string::npos);
  const size_t close = ours.find("</div>", open);
  const std::string frame = ours.substr(open, close - open);
  EXPECT_NE(frame.find("float: left;"), std::string::npos) << frame;
  EXPECT_NE(frame.find("width: 170pt;"), std::string::npos) << frame;
  EXPECT_NE(frame.find("height: 56.7pt;"), std::string::npos) << frame;
  EXPECT_NE(frame.find("Text in a frame."), std::string::npos);
  EXPECT_NE(frame.find("Second line of the frame."), std::string::npos);
  EXPECT_LT(ours.find("A paragraph before the frame."), open);
  EXPECT_GT(ours.find("A paragraph after the frame."), close);
  EXPECT_EQ(ours.find("<div class=\"frame\"", open + 1), std::string::npos);
}

// A LibreOffice text frame saved as DOCX (a text box with a VML fallback):
// its paragraphs are kept once, in one division of the frame's width before
// the paragraph that anchors it.
TEST(ConvertPeers, DocxTextBoxesKeepTheirParagraphs) {
  const std::string ours = Docx("textbox.docx");
  for (const char* text : {"Frame body words.", "Second frame line."}) {
    SCOPED_TRACE(text);
    const size_t at = ours.find(text);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(ours.find(text, at + 1), std::string::npos);  // not again from the fallback
  }
  const size_t open = ours.find("<div class=\"frame\" style=\"");
  ASSERT_NE(open, std::string::npos);
  const size_t close = ours.find("</div>", open);
  const std::string frame = ours.substr(open, close - open);
  EXPECT_NE(frame.find("width: 144pt;"), std::string::npos) << frame;
  EXPECT_NE(frame.find("Frame body words."), std::string::npos);
  EXPECT_NE(frame.find("Second frame line."), std::string::npos);
  EXPECT_LT(close, ours.find("Text before the frame."));
  EXPECT_EQ(Plain(ours.substr(ours.find("</style>") + 8)),
            "Frame body words. Second frame line. Text before the frame. Text after the frame.");
}

}  // namespace convertpeers
}  // namespace ht
