// Picture addresses of a document saved into another folder, on hostile
// markup: the document read from the input has every local address
// rewritten (img src, background attributes, the url() of style attributes
// and style elements) and then restored, as a failed save does; the
// restored document must write the same text as before. The url() rewriting
// of CSS text and the decoding of addresses also run on the raw input.
//
// Input: byte 0 the mode of fuzz_text.h (bit 1: the document has a folder
// of its own), the rest the document's markup.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/htutils_url.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit_savepaths.h"
#include "tables/httables.h"
#include "tests/fuzz/fuzz_canvas.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > HT_FUZZ_MAX_INPUT) return 0;
  static const bool started = (HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}), true);
  (void)started;
  static const fuzz::TFuzzCanvasClass canvasClass;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  const std::string oldFolder = mode & 2 ? "/home/ann/letters" : "";

  (void)THtPicturePaths::RebasedCss(text, oldFolder, "/tmp/out");
  const std::string bytes = WideToUtf8(text);
  (void)THtPicturePaths::Rebased(bytes, oldFolder, "/home/ann");
  (void)HtDecodeUrlAddress(bytes);

  THtDocument doc(&canvasClass, true);
  doc.BasePath = Utf8ToWide(oldFolder);
  doc.Parse(text);
  const WString before = doc.GetOuterHTML();
  THtPicturePaths paths;
  paths.Rebase(doc, "/tmp/out");
  (void)doc.GetOuterHTML();
  paths.Restore();
  if (doc.GetOuterHTML() != before) {
    fprintf(stderr, "restoring the picture addresses did not give the document back\n");
    abort();
  }
  return 0;
}
