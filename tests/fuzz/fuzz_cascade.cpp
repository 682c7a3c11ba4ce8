// The cascade on hostile input: the text up to the first U+0001 is HTML,
// the rest a style sheet. The sheet is merged into a second one and freed,
// then every node of the tree is looked up for normal, ::before and ::after
// rules and pseudo-elements in it and in the user-agent sheet, and the
// sheet text is also used as a query. The user-agent rules are merged into
// a sheet of their own once per process: copying them for every input
// cost more than the input's own work.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "css/htmlcss_defaults.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_sheet.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  if (!CSSProperties()) InitializeHtmlCss();
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  const size_t split = std::min(text.find(u'\x01'), text.size());
  TStyledHTMLNode root;
  root.ParseHTML(text.substr(0, split));
  const WString css = split < text.size() ? text.substr(split + 1) : WString();

  static TCSSStyleSheet* const defaults = [] {
    auto* d = new TCSSStyleSheet;  // lives for the process
    d->Merge(*GetDefaultStyleSheet());
    return d;
  }();
  TCSSStyleSheet sheet;
  {
    TCSSStyleSheet author;
    author.AddCSS(css, (mode & 2) ? -1 : 0);
    sheet.Merge(author);
  }
  const int32_t width = (mode & 4) ? 600 : 1200;
  sheet.EvaluateMedia(TCSSMedia::cmScreen, width, 0);
  defaults->EvaluateMedia(TCSSMedia::cmScreen, width, 0);
  TCSSWeightList list;
  for (THtNode* n = root.GetNextNode(); n; n = n->GetNextNode()) {
    auto* node = static_cast<TStyledHTMLNode*>(n);
    list.Clear();
    for (TCSSStyleSheet* s : {defaults, &sheet}) {
      s->CollectMatchingRules(node, list, {}, *s->Maps);
      if (s->BeforeMaps) s->CollectMatchingRules(node, list, {TCSSPseudoClass::pcBefore}, *s->BeforeMaps);
      if (s->AfterMaps) s->CollectMatchingRules(node, list, {TCSSPseudoClass::pcAfter}, *s->AfterMaps);
      uint32_t flags = 0;
      s->MatchPseudoElements(node, flags);
    }
  }
  root.QuerySelectorAll(WideToUtf8(css.substr(0, 256)), (mode & 8) != 0);
  return 0;
}
