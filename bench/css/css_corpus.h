// The style-sheet corpus of the CSS benchmarks: Bootstrap 4.6.1's full,
// minified, grid and reboot sheets, about 440 KB. Throughput counts the
// bytes of the UTF-8 source files.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "base/htutils_base.h"

namespace ht::bench {

inline const std::string& CSSSourceBytes() {
  static const std::string bytes = [] {
    std::string all;
    for (const char* name : {"bootstrap.css", "bootstrap.min.css", "bootstrap-grid.css", "bootstrap-reboot.css"}) {
      std::ifstream in(std::string(HT_BENCH_DATA_DIR) + "/bootstrap/" + name, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all += ss.str();
      all += '\n';
    }
    return all;
  }();
  return bytes;
}

// The same text as UTF-16, the form the engine reads CSS in.
inline const WString& CSSSheets() {
  static const WString text = Utf8ToWide(CSSSourceBytes());
  return text;
}

}  // namespace ht::bench
