// The documents of the html5lib tree-construction corpus, one by one, for
// sweeps that load, lay out or paint each.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ht::test {

inline std::string ReadFile(const std::filesystem::path& P) {
  std::ifstream f(P, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Calls Visit with the text of every document of the corpus in Dir and a
// name for its place; answers how many there were.
template <class VisitFn>
int ForEachHtml5libDocument(const std::filesystem::path& Dir, VisitFn&& Visit) {
  int documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Dir)) {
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

}  // namespace ht::test
