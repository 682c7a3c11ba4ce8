// The HTML inputs the markup benchmarks share.
#pragma once

#include <string>

namespace htbench {

// The sample page (about 80 KB of UTF-8).
const std::string& PageBytes();

// A few MB of HTML: the head of the sample page once, then its body content
// repeated with renumbered section ids, then the page's end.
const std::string& CorpusBytes();

}  // namespace htbench
