// RTF to HTML: the tokenizer on its own (every token consumes input) and the
// whole conversion with a picture handler, which must finish on any input
// with the document division closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/htrtf.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > HT_FUZZ_MAX_INPUT) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    TRTFTokenizer t(text);
    t.CodePage = size > 0 ? 932 : 0;
    size_t tokens = 0;
    while (t.NextToken()) {
      if (++tokens > size + 1) abort();
      if (t.Word == "u") t.SkipUnicodeFallback();
    }
  }
  size_t pictures = 0;
  const WString html = TRTFParser::Convert(text, [&](THtObject*, std::string& bytes, int32_t, int32_t, int32_t,
                                                     std::string&) {
    ++pictures;
    if (bytes.empty()) abort();
  });
  if (!html.starts_with(u"<style>") || !html.ends_with(u"</div>")) abort();
  return 0;
}
