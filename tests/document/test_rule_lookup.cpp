// The quick rule lookup (selectors filed by their subject's id, class or
// element name, the ancestor filter, the structural pseudo-classes computed
// once per sibling list) gives every element the same cascade as trying
// every selector of the sheets, over real pages and odd trees.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"
#include "corpus_test_util.h"
#include "document_test_util.h"
#include "render/htmldraw_calcstyle.h"

namespace ht {
namespace {

using doctest::ReadFile;

// Every element's cascade in document order: its name, pseudo-class state,
// display, generated boxes and the declarations it got.
std::vector<std::string> Snapshot(THtDocument& Doc) {
  std::vector<std::string> rows;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) {
    if (e->IsTextNode() || !e->Style) continue;
    std::ostringstream row;
    row << WideToUtf8(e->Tag) << ' ' << e->Style->PseudoClassState.Mask() << ' ' << int(e->Style->Display) << ' '
        << e->PseudoFlags << ':';
    for (const TCSSValue* v : e->Style->Values) {
      WString text;
      v->GetAsText(text);
      row << ' ' << WideToUtf8(text);
    }
    rows.push_back(row.str());
  }
  return rows;
}

// Every element computed afresh, as before its first styling.
void Restyle(THtDocument& Doc) {
  for (THtNode* n = &Doc; n; n = n->GetNextNode()) {
    TElement* e = TElement::From(n);
    if (!e) continue;
    e->Flags &= ~(NodeFlagMask(nfStyleCalculated) | NodeFlagMask(nfInlineSheetReady));
    if (e->Style && !e->IsTextNode()) e->Style->ClearValues();
  }
  Doc.UpdateStyles();
}

// Styles Doc afresh with the quick lookup and with plain matching and
// expects the same cascade; returns the candidates the quick lookup tried
// and the plain one tried.
std::pair<uint64_t, uint64_t> ExpectSameCascade(THtDocument& Doc) {
  std::vector<TCSSStyleSheet*> sheets{Doc.StyleSheet.get()};
  if (!Doc.StyleSheet->HoldsDefaults) sheets.push_back(GetDefaultStyleSheet());
  TCSSCascadeStats quick, plain;
  for (TCSSStyleSheet* s : sheets) s->Stats = &quick;
  Restyle(Doc);
  const std::vector<std::string> indexed = Snapshot(Doc);
  for (TCSSStyleSheet* s : sheets) {
    s->PlainMatching = true;
    s->Stats = &plain;
  }
  Restyle(Doc);
  const std::vector<std::string> reference = Snapshot(Doc);
  for (TCSSStyleSheet* s : sheets) {
    s->PlainMatching = false;
    s->Stats = nullptr;
  }
  EXPECT_EQ(indexed.size(), reference.size());
  for (size_t i = 0; i < indexed.size() && i < reference.size(); ++i)
    if (indexed[i] != reference[i]) {
      ADD_FAILURE() << "element " << i << ": quick " << indexed[i] << "\n  plain " << reference[i];
      break;
    }
  EXPECT_EQ(quick.Matched, plain.Matched);
  // The structural pseudo-classes of one walk per sibling list are those of
  // a walk per element.
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) {
    // (Comments are not styled.)
    if (e->IsTextNode() || !e->Style || e->NodeType == THtmlTokenKind::tkComment ||
        e->NodeType == THtmlTokenKind::tkDeclaration)
      continue;
    const TCSSPseudoClasses before = e->Style->PseudoClassState;
    HtUpdateStructuralPseudoClasses(*e);
    if (before != e->Style->PseudoClassState) {
      ADD_FAILURE() << "structural pseudo-classes of " << WideToUtf8(e->Tag) << " differ";
      break;
    }
  }
  return {quick.Candidates - quick.Rejected, plain.Candidates - plain.Rejected};
}

using RuleLookup = doctest::StyledDocumentTest;

// The selector-query page with every selector of its query table as a rule
// of its own, and the benchmark page under Bootstrap's sheet.
TEST_F(RuleLookup, PagesAgreeWithPlainMatching) {
  struct TCase {
    const char* Page;
    std::string Sheet;
  } cases[] = {
      {"/css-query/page.html", {}},
      {"/../../bench/data/page.html", ReadFile(HT_TEST_DATA_DIR "/../../bench/data/bootstrap/bootstrap.css")},
  };
  {
    std::istringstream table(ReadFile(HT_TEST_DATA_DIR "/css-query/expected.tsv"));
    int n = 0;
    for (std::string line; std::getline(table, line);)
      if (!line.empty() && line[0] != '#')
        cases[0].Sheet += line.substr(0, line.find('\t')) + "{z-index:" + std::to_string(++n) + "}\n";
    ASSERT_GT(n, 40);
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page);
    auto doc = doctest::NewDocument();
    doc->AddStyleText(Utf8ToWide(c.Sheet));
    doc->Parse(Utf8ToWide(ReadFile(std::string(HT_TEST_DATA_DIR) + c.Page)));
    const auto [tried, plain] = ExpectSameCascade(*doc);
    // The lookup is no lookup if it tries as much as trying everything.
    EXPECT_LT(tried * 2, plain);
  }
}

// Odd trees (misnested, foreign content, deep, wide) under a sheet of every
// combinator and kind of compound, with a class change on the root.
TEST_F(RuleLookup, Html5libAgreesWithPlainMatching) {
  const WString sheet =
      u"div p, ul > li, h1 + p, h2 ~ p, a[href], [id], .x .y, #a b, table td, body * span {color:red}"
      u"p:first-child, p:only-of-type, li:nth-child(odd), td:last-child, b:first-of-type {margin-top:1px}"
      u"*.x, div#main > p, html body div, svg circle, math mi, b i u, select option {padding-top:2px}"
      u"p:not(.x) + p, table > tbody > tr > td, ul ul li, .x > * > div, * + b, frameset frame {z-index:3}"
      u"div span::before {content:'a'} li::marker {content:'#'} .x p::after {content:'b'}"
      u"body {counter-reset:c} p {counter-increment:c}";
  const int documents = doctest::ForEachHtml5libDocument([&](const std::string& Text, const std::string& Where) {
    if (HasFailure()) return;
    SCOPED_TRACE(Where);
    auto doc = doctest::NewDocument();
    doc->AddStyleText(sheet);
    doc->Parse(Utf8ToWide(Text));
    if (TElement* root = doc->NextElement()) root->AddClass(u"x");
    ExpectSameCascade(*doc);
  });
  EXPECT_GT(documents, 1000);
}

}  // namespace
}  // namespace ht
