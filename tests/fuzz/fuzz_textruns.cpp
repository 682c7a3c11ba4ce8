// Text splitting and image sniffing over outside input. The bytes are read
// as UTF-8 text (and, when their count is even, as raw UTF-16 units, which
// brings lone surrogates and NULs): the runs must cover the text exactly,
// in order, without empty runs. Hyphenation runs on every word run. The
// same bytes are sniffed as an encoded image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "canvas/htcanvas_images.h"
#include "canvas/htcanvas_text.h"

using namespace ht;

namespace {

void CheckRuns(WStringView text) {
  THtTextRuns runs;
  HtSplitText(text, runs, THtTextRun::ClassRef);
  int32_t next = 1;
  std::vector<int32_t> positions;
  THtLanguage& ru = THtLanguage::GetLanguage(u"ru");
  for (const auto& r : runs) {
    if (r->Start != next || r->Len <= 0) std::abort();
    if (r->RunKind == TRunKind::rkLetters) {
      const WStringView word = text.substr(size_t(r->Start - 1), size_t(r->Len));
      ru.Hyphenate(word, positions);
      for (int32_t p : positions)
        if (p < 2 || p > r->Len) std::abort();
    }
    next += r->Len;
  }
  if (next != int32_t(text.size()) + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)HtDetectImageType(std::span(data, size));
  CheckRuns(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (size % 2 == 0) {
    WString units(size / 2, 0);
    std::memcpy(units.data(), data, size);
    CheckRuns(units);
  }
  return 0;
}
