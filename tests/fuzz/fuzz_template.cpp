// Template parsing and rendering over a fixed data tree.
//
// Input: a mode byte (see fuzz_text.h: odd reads the rest as raw UTF-16,
// even as UTF-8), then the template text. Bit 1 of the mode turns script
// tags on. The data holds nested elements, attributes that look like tags
// and a data packet; output and work are bounded by the template's limits,
// so nested sections over the rows end with EHtTemplate rather than
// growing without end. Checks: a plain text comes back unchanged, and
// nothing a value holds reaches the output as a "{{" tag unless the
// template wrote it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "reports/httemplates.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

THtXMLNode* Data() {
  static THtXMLNode* data = [] {
    THtTemplateFunction f = FindTemplateFunction(u"upper");
    if (!f) RegisterStandardTemplateFunctions();
    return THtXMLNode::CreateXML(
               u"<root name=\"Root\" flag=\"true\" off=\"false\" v=\"{{Q7}}\" field=\"name\" n=\"12,5\" "
               u"d=\"2024-01-31\"><items><item name=\"a\" price=\"1.5\"/><item name=\"b&lt;\"><sub x=\"1\"/></item>"
               u"</items><DATAPACKET><METADATA/><ROWDATA><R ROW=\"0\" A=\"x\"/><R ROW=\"1\" A=\"{{Z9}}\"/><R ROW=\"2\"/>"
               u"</ROWDATA></DATAPACKET>text</root>")
        .release();
  }();
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > HT_FUZZ_MAX_INPUT) return 0;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  THtXMLNode* root = Data();
  try {
    THtTemplate t(text, (mode & 2) != 0);
    t.SetVariable(u".", root);
    t.SetVariable(u"data", root);
    t.MaxOutputLength = 1 << 18;
    t.MaxSteps = 1 << 14;
    const WString out = t.Render();
    if (t.IsPlain() && out != text) std::abort();
    // A "{{" held by data never reaches the output as a tag: the markers
    // appear after "{{" only when the template text names them itself.
    for (const char16_t* marker : {u"Q7", u"Z9"}) {
      if (out.find(u"{{" + WString(marker)) != WString::npos && text.find(marker) == WString::npos &&
          text.find(marker == WString(u"Q7") ? u"q7" : u"z9") == WString::npos)
        std::abort();
    }
    if (t.Context.Node != root) std::abort();
  } catch (const EHtException&) {
  }
  return 0;
}
