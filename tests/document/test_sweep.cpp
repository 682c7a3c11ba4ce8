// Every html5lib tree-construction document and the benchmark page load
// into documents: no crash, no sanitizer report, keys in document order,
// and the document writes itself back.
#include <gtest/gtest.h>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "corpus_test_util.h"
#include "document_test_util.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {
namespace {

using doctest::ForEachHtml5libDocument;
using doctest::ReadFile;

// Loads Text and checks the document's invariants.
void Load(const std::string& Text, const std::string& Where) {
  auto doc = doctest::NewDocument();
  doc->Parse(Utf8ToWide(Text));
  ASSERT_FALSE(doc->Tag.empty()) << Where;
  ASSERT_NE(doc->Body, nullptr) << Where;
  int64_t last = doc->OrderKey;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
    ASSERT_LT(last, e->OrderKey) << Where;
    last = e->OrderKey;
  }
  doc->GetOuterHTML();
}

TEST(DocumentSweep, Html5libAndBenchmarkPage) {
  EXPECT_GT(ForEachHtml5libDocument(Load), 1000);
  Load(ReadFile(HT_TEST_DATA_DIR "/../../bench/data/page.html"), "page.html");
}

// Generated boxes on every element of odd trees, restyled after a change:
// no crash and no sanitizer report.
using GeneratedContentSweep = doctest::StyledDocumentTest;

TEST_F(GeneratedContentSweep, Html5lib) {
  const int documents = ForEachHtml5libDocument([](const std::string& Text, const std::string& Where) {
    SCOPED_TRACE(Where);
    auto doc = doctest::NewDocument();
    doc->AddStyleText(
        u"*{counter-increment:c} div,ol,table{counter-reset:c 2} li{display:list-item}"
        u"*::before{content:counter(c, upper-roman) attr(id) counters(c, '.') counter(list-item)}"
        u"p::after{content:'data:image/png,x'; float:left} li::marker{content:'#' counter(c)}"
        u"span{float:footnote} .x::after{content:none}");
    doc->Parse(Utf8ToWide(Text));
    if (TElement* e = doc->NextElement()) e->AddClass(u"x");
    doc->UpdateStyles();
  });
  EXPECT_GT(documents, 1000);
}

}  // namespace
}  // namespace ht
