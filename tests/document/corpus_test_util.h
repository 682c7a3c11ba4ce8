// The test corpora as texts for the document tests: files read whole, and
// the documents of the html5lib tree-construction suite in the test data.
#pragma once

#include <string>

#include "html5lib_corpus.h"

namespace ht::doctest {

using test::ReadFile;

// Calls Visit with the text of every html5lib tree-construction document
// and a name for its place; returns how many there were.
template <class VisitFn>
int ForEachHtml5libDocument(VisitFn&& Visit) {
  return test::ForEachHtml5libDocument(HT_TEST_DATA_DIR "/html5lib", Visit);
}

}  // namespace ht::doctest
