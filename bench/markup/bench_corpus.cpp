/*
 * Loads the benchmark pages from the data folder and builds the large corpus out of the sample
 * page. Each text is kept in a function-local static, so the first call pays for reading or
 * building and later calls return a reference to the same string. A file that cannot be opened
 * throws.
 */
#include "bench_corpus.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace htbench {

const std::string& PageBytes() {
  static const std::string page = [] {
    std::ifstream f(HT_BENCH_DATA_DIR "/page.html", std::ios::binary);
    if (!f) throw std::runtime_error("bench/data/page.html not found");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }();
  return page;
}

const std::string& RealPageBytes(int Index) {
  static std::string texts[kRealPageCount];
  static bool loaded[kRealPageCount] = {};
  // Index must lie in 0 to kRealPageCount - 1. The flag is set only after the text is stored, so a
  // throw leaves the page to be tried again.
  if (!loaded[Index]) {
    std::ifstream f(std::string(HT_BENCH_DATA_DIR) + "/" + kRealPages[Index], std::ios::binary);
    if (!f) throw std::runtime_error(std::string("benchmark page not found: ") + kRealPages[Index]);
    std::stringstream ss;
    ss << f.rdbuf();
    texts[Index] = ss.str();
    loaded[Index] = true;
  }
  return texts[Index];
}

const std::string& CorpusBytes() {
  static const std::string corpus = [] {
    const std::string& page = PageBytes();
    // 6 is the length of "<main>": the head keeps the opening tag, and the tail that starts at
    // bodyEnd keeps the closing one.
    const size_t bodyStart = page.find("<main>") + 6;
    const size_t bodyEnd = page.find("</main>");
    const std::string body = page.substr(bodyStart, bodyEnd - bodyStart);
    std::string out = page.substr(0, bodyStart);
    // Whole copies are added until 4 MiB is reached, so the body is never cut in the middle.
    for (int copy = 0; out.size() < (4u << 20); ++copy) {
      std::string part = body;
      const std::string tag = "id=\"r" + std::to_string(copy) + "s";
      // In copy 3, id="s12 becomes id="r3s12. The search goes on behind the inserted text, and ids
      // stay distinct between copies.
      for (size_t at = part.find("id=\"s"); at != std::string::npos; at = part.find("id=\"s", at + tag.size()))
        part.replace(at, 5, tag);
      out += part;
    }
    out += page.substr(bodyEnd);
    return out;
  }();
  return corpus;
}

}  // namespace htbench
