// HTML text: the tokenizer, the pull parser (text and byte sources, strict
// and tolerant, charset switches) and the escapers, whose output must decode
// back to their input. The first byte picks the mode and which of the three
// reads the text, so that an input costs one or two passes over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tokenizer.h"

using namespace ht;

namespace {

// The pull parser over every event of the text.
void ReadEvents(const std::string& bytes, uint8_t mode) {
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
    for (size_t events = 0; p->Next(); ++events)
      if (events > bytes.size() + 9) abort();  // every event consumes input
  } catch (const EHtmlParserException&) {
    if (!strict) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs than the build declares for this target are skipped.
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  const uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch ((mode >> 4) % 3) {
    case 0:
      ReadEvents(bytes, mode);
      break;
    case 1: {
      const WString text = Utf8ToWide(bytes);
      THTMLTokenizer t(text, false);
      for (size_t steps = 0; t.Next((mode & 8) != 0) || !t.Eof(); ++steps)
        if (steps > text.size() + 8) abort();
      break;
    }
    default: {
      const WString text = Utf8ToWide(bytes);
      if (text.find(u'\0') != WString::npos) break;
      if (DecodeCharacterReferences(HTMLEncode(text), false) != text) abort();
      if (DecodeCharacterReferences(HTMLEncodeAttr(text), true) != text) abort();
      if (DecodeCharacterReferences(XMLEncodeAttr(text), true) != text) abort();
      break;
    }
  }
  return 0;
}
