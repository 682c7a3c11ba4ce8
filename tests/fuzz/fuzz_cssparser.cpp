// The CSS parser over any text: the text read as a style sheet rule by
// rule (selectors compiled, declarations prepared, shorthands expanded),
// each section written back as declaration text and that text parsed
// again, and the text read as a bare declaration block. Odd first bytes
// read the input as raw UTF-16 units, so lone surrogates and U+0000 get in
// too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "css/htmlcss_parser.h"
#include "tests/fuzz/fuzz_text.h"
#include "css/htmlcss_props.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const bool registered = [] {
    RegisterCSSProperties();
    return true;
  }();
  (void)registered;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);

  TCSSParser parser(text);
  while (parser.ParseRule()) {
    TCSSSection& section = *parser.Section;
    for (const TCSSSelector* s : section.Selectors.Items) (void)s->GetSpecificity();
    const WString declarations = section.GetAsText();
    TCSSParser again(u"x{" + declarations + u"}");
    while (again.ParseRule()) (void)again.Section->GetAsText();
    if (!section.Declarations.empty()) section.DeleteValue(0);
  }

  TCSSParser block(text);
  block.Section = std::make_unique<TCSSSection>();
  block.ParseDeclarationBlock();
  block.Section->ExpandShorthands();
  (void)block.Section->GetAsText();
  return 0;
}
