// Generated content on hostile input: the text up to the first U+0001 is
// HTML, the rest the document's style sheet. The document is parsed and
// styled (::before, ::after and ::marker content with attributes, counters
// and page placeholders, footnotes), then one element changes its class and
// the document restyles what changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  static const bool started = [] {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()});
    return true;
  }();
  (void)started;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  const size_t split = std::min(text.find(u'\x01'), text.size());
  auto doc = std::make_unique<THtDocument>(&THtCanvasClass::Base());
  doc->LayoutContext.Paged = (mode & 2) != 0;
  doc->LayoutContext.CurrentPage = mode >> 4;
  if (split < text.size()) doc->AddStyleText(text.substr(split + 1));
  doc->Parse(text.substr(0, split));
  // The element chosen by the mode byte takes a class the sheet may name.
  int32_t skip = mode >> 2;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && skip-- <= 0) {
      e->AddClass(u"x");
      break;
    }
  doc->UpdateStyles();
  return 0;
}
