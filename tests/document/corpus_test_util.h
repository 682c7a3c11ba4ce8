// The test corpora as texts: files read whole, and the documents of the
// html5lib tree-construction suite.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ht::doctest {

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Calls Visit with the text of every html5lib tree-construction document
// and a name for its place; returns how many there were.
template <class VisitFn>
int ForEachHtml5libDocument(VisitFn&& Visit) {
  int documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(HT_TEST_DATA_DIR "/html5lib")) {
    if (entry.path().extension() != ".dat") continue;
    const std::string text = "\n" + ReadFile(entry.path());
    for (size_t at = text.find("\n#data\n"); at != std::string::npos; at = text.find("\n#data\n", at + 1)) {
      const size_t start = at + 7;
      const size_t end = text.find("\n#errors", start);
      Visit(text.substr(start, end == std::string::npos ? std::string::npos : end - start),
            entry.path().filename().string() + " @" + std::to_string(start));
      ++documents;
    }
  }
  return documents;
}

}  // namespace ht::doctest
