// Zip package reader and DOCX to HTML. Input that starts like a zip archive
// is read as one (every entry is read, and the whole package converted);
// any other input is split at NUL bytes into document, styles, numbering
// and relationship parts of a package built around them. Errors must come
// as the zip reader's and the XML reader's exceptions, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/htdocx.h"
#include "convert/htzip.h"
#include "tests/convert/docx_test_util.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > HT_FUZZ_MAX_INPUT) return 0;
  const std::span<const uint8_t> bytes(data, size);
  THtBytes package;
  if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
    try {
      TZipFile zip(bytes, size_t(1) << 20);
      for (const TZipHeader& h : zip.Entries()) {
        try {
          const THtBytes entry = zip.Read(h.FileName);
          // Names may repeat: the read returns the first entry of the name.
          if (entry.size() != zip.Entries()[size_t(zip.IndexOf(h.FileName))].UncompressedSize) abort();
        } catch (const EZipException&) {
        }
      }
    } catch (const EZipException&) {
    }
    package.assign(bytes.begin(), bytes.end());
  } else {
    static const char* const kParts[] = {"word/document.xml", "word/styles.xml", "word/numbering.xml",
                                         "word/_rels/document.xml.rels", "word/header1.xml"};
    std::vector<std::pair<std::string, std::string>> entries;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : kParts) {
      const size_t nul = rest.find('\0');
      entries.emplace_back(name, std::string(rest.substr(0, nul)));
      if (nul == std::string_view::npos) break;
      rest.remove_prefix(nul + 1);
    }
    package = docxtest::MakeZip(entries);
  }
  try {
    const WString html = TDOCXConverter::ConvertBytes(package, [](THtObject*, std::string& d, int32_t, int32_t,
                                                                   int32_t, std::string&) { d.resize(d.size() / 2); });
    // A document part is written whole: its html element is closed (a
    // malformed part may put more after it).
    if (html.starts_with(u"<html>") && html.find(u"</html>") == WString::npos) abort();
  } catch (const EZipException&) {
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {  // the XML reader's syntax errors
  }
  return 0;
}
