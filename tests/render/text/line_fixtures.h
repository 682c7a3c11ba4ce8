// The line-layout fixtures of tests/data/lines/: small documents laid out at
// fixed widths, read from fixtures.txt, and the records kept beside them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/htutils_strings.h"

namespace ht {

struct TLineFixture {
  std::string Name;
  int Width = 0;
  std::string Style;    // of the laid-out block
  bool Browser = false;  // compared with a browser's lines
  std::string Reason;   // why a browser would differ, for the others
  std::string Content;  // UTF-8 HTML
};

inline std::string LinesDataPath(const std::string& File) { return std::string(HT_TEST_DATA_DIR) + "/lines/" + File; }

inline std::string TrimmedCopy(const std::string& S) {
  const size_t a = S.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return S.substr(a, S.find_last_not_of(' ') - a + 1);
}

// "@ name | width | style | kind [reason]" heads each fixture; "#" lines
// before the first are comments.
inline std::vector<TLineFixture> ReadLineFixtures() {
  std::ifstream in(LinesDataPath("fixtures.txt"));
  std::vector<TLineFixture> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("@ ", 0) == 0) {
      std::vector<std::string> parts;
      std::stringstream ss(line.substr(2));
      for (std::string p; std::getline(ss, p, '|');) parts.push_back(TrimmedCopy(p));
      if (parts.size() != 4) continue;
      TLineFixture f;
      f.Name = parts[0];
      f.Width = std::stoi(parts[1]);
      f.Style = parts[2];
      f.Browser = parts[3] == "browser";
      if (!f.Browser) f.Reason = TrimmedCopy(parts[3].substr(std::min<size_t>(6, parts[3].size())));
      out.push_back(std::move(f));
    } else if (!out.empty()) {
      out.back().Content += (out.back().Content.empty() ? "" : "\n") + line;
    }
  }
  return out;
}

// The document a fixture is laid out in; a browser gets the same text.
inline std::string LineFixtureHtml(const TLineFixture& F) {
  std::string attributes, style = F.Style;
  if (style.rfind('[', 0) == 0 && style.find(']') != std::string::npos) {
    attributes = " " + style.substr(1, style.find(']') - 1);
    style = TrimmedCopy(style.substr(style.find(']') + 1));
  }
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
         "body{margin:0;font-family:'Liberation Sans';font-size:16px;line-height:1.25}"
         "</style></head><body><div id=\"t\"" +
         attributes + " style=\"width:" + std::to_string(F.Width) + "px;" + style + "\">" + F.Content +
         "</div></body></html>";
}

}  // namespace ht
