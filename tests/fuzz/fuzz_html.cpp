// HTML text: the tokenizer, the pull parser (text and byte sources, strict
// and tolerant, charset switches) and the escapers, whose output must decode
// back to their input. The first byte picks the mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tokenizer.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool strict = (mode & 1) != 0;
  try {
    std::unique_ptr<THtmlParser> p;
    if (mode & 2) {
      p = THtmlParser::FromBytes(bytes, strict);
    } else {
      WString text;
      for (char c : bytes) text += WChar(uint8_t(c));
      p = std::make_unique<THtmlParser>(std::move(text), strict);
    }
    p->SetStrict((mode & 4) != 0);
    for (int events = 0; p->Next(); ++events)
      if (events > int(size) + 8) abort();  // every event consumes input
  } catch (const EHtmlParserException&) {
    if (!strict) abort();
  }

  const WString text = Utf8ToWide(bytes);
  THTMLTokenizer t(text, false);
  for (size_t steps = 0; t.Next((mode & 8) != 0) || !t.Eof(); ++steps)
    if (steps > text.size() + 8) abort();

  if (text.find(u'\0') == WString::npos) {
    if (DecodeCharacterReferences(HTMLEncode(text), false) != text) abort();
    if (DecodeCharacterReferences(HTMLEncodeAttr(text), true) != text) abort();
    if (DecodeCharacterReferences(XMLEncodeAttr(text), true) != text) abort();
  }
  return 0;
}
