// The cascade over a Bootstrap-styled page of 10,000 elements: for every
// element the user-agent sheet and the document's sheet (table defaults and
// Bootstrap's full sheet merged into it) are asked for normal, ::before and
// ::after rules, as the layout subsystem does when it styles a page. Also
// selector queries over the same page, and matching on a deeply nested
// tree against long descendant chains.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_sheet.h"
#include "markup/htmlpars_nodelist.h"

namespace {

using namespace ht;

class TBenchNode : public TStyledHTMLNode {
  HT_DECLARE_NODE_CLASS(TBenchNode)
};
HT_DEFINE_NODE_CLASS(TBenchNode, TStyledHTMLNode)

void StartCSS() {
  if (!CSSProperties()) InitializeHtmlCss();
}

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One block of a typical Bootstrap page (navigation, cards, a form, a list
// and a table), repeated until the page has Count elements.
std::u16string BuildPage(int Count) {
  static const std::string kBlock =
      "<div class=\"container\"><nav class=\"navbar navbar-expand-lg navbar-light bg-light\">"
      "<a class=\"navbar-brand\" href=\"#\">Brand</a><ul class=\"navbar-nav mr-auto\">"
      "<li class=\"nav-item active\"><a class=\"nav-link\" href=\"#\">Home</a></li>"
      "<li class=\"nav-item\"><a class=\"nav-link disabled\" href=\"#\" tabindex=\"-1\">Off</a></li></ul></nav>"
      "<div class=\"row\"><div class=\"col-md-4\"><div class=\"card\"><img class=\"card-img-top\" src=\"a.png\" alt=\"\">"
      "<div class=\"card-body\"><h5 class=\"card-title\">Title</h5><p class=\"card-text\">Some <b>text</b> and "
      "<a href=\"#\">a link</a>.</p><a href=\"#\" class=\"btn btn-primary\">Go</a></div></div></div>"
      "<div class=\"col-md-8\"><form><div class=\"form-group\"><label for=\"e\">Email</label>"
      "<input type=\"email\" class=\"form-control\" id=\"e\"><small class=\"form-text text-muted\">Never.</small>"
      "</div><div class=\"form-check\"><input type=\"checkbox\" class=\"form-check-input\">"
      "<label class=\"form-check-label\">Check</label></div><button type=\"submit\" class=\"btn btn-outline-secondary "
      "btn-sm\">Send</button></form></div></div>"
      "<ul class=\"list-group\"><li class=\"list-group-item\">One</li><li class=\"list-group-item active\">Two</li>"
      "<li class=\"list-group-item\">Three</li></ul>"
      "<table class=\"table table-striped\"><thead><tr><th scope=\"col\">#</th><th scope=\"col\">Name</th></tr>"
      "</thead><tbody><tr><td>1</td><td><span class=\"badge badge-pill badge-info\">x</span></td></tr>"
      "<tr><td>2</td><td><code>y</code></td></tr></tbody></table>"
      "<div class=\"alert alert-warning d-flex justify-content-between\" role=\"alert\"><p class=\"mb-0\">Note"
      "</p><button type=\"button\" class=\"close\" aria-label=\"Close\"><span aria-hidden=\"true\">x</span>"
      "</button></div></div>";
  int perBlock = 0;
  for (size_t i = 0; i + 1 < kBlock.size(); ++i)
    if (kBlock[i] == '<' && kBlock[i + 1] != '/') ++perBlock;
  std::string html = "<html><head><title>t</title></head><body>";
  for (int n = 3; n < Count; n += perBlock) html += kBlock;
  html += "</body></html>";
  return Utf8ToWide(html);
}

struct TPage {
  std::unique_ptr<TBenchNode> Root;
  std::vector<TStyledHTMLNode*> Elements;
  std::unique_ptr<TCSSStyleSheet> Sheet;  // table defaults and Bootstrap
  size_t Rules = 0;
};

TPage& Page() {
  static TPage page = [] {
    StartCSS();
    TPage p;
    p.Root = std::make_unique<TBenchNode>();
    p.Root->ParseHTML(BuildPage(10000));
    for (THtNode* n = p.Root->GetNextNode(); n; n = n->GetNextNode())
      if (!n->Tag.empty()) p.Elements.push_back(static_cast<TStyledHTMLNode*>(n));
    TCSSStyleSheet bootstrap;
    bootstrap.AddCSS(Utf8ToWide(ReadFile(std::string(HT_BENCH_DATA_DIR) + "/bootstrap/bootstrap.css")), -1);
    p.Rules = bootstrap.Sections.size();
    p.Sheet = std::make_unique<TCSSStyleSheet>();
    p.Sheet->Merge(*TableDefaultsSheet());
    p.Sheet->Merge(bootstrap);
    p.Sheet->EvaluateMedia(TCSSMedia::cmScreen, 1024, 0);
    return p;
  }();
  return page;
}

// Styles every element: normal, ::before and ::after rules of both sheets.
void Cascade(TPage& P, TCSSWeightList (&Lists)[3]) {
  TCSSStyleSheet* ua = GetDefaultStyleSheet();
  const TCSSPseudoClasses before{TCSSPseudoClass::pcBefore}, after{TCSSPseudoClass::pcAfter};
  for (TStyledHTMLNode* e : P.Elements) {
    for (TCSSWeightList& l : Lists) l.Clear();
    for (TCSSStyleSheet* sheet : {ua, P.Sheet.get()}) {
      sheet->CollectMatchingRules(e, Lists[0], {}, *sheet->Maps);
      if (sheet->BeforeMaps) sheet->CollectMatchingRules(e, Lists[1], before, *sheet->BeforeMaps);
      if (sheet->AfterMaps) sheet->CollectMatchingRules(e, Lists[2], after, *sheet->AfterMaps);
    }
    benchmark::DoNotOptimize(Lists[0].Count());
  }
}

void BM_CascadePage(benchmark::State& state) {
  TPage& page = Page();
  if (page.Rules < 1000) state.SkipWithError("benchmark style sheets not found");
  TCSSWeightList lists[3];
  for (auto _ : state) Cascade(page, lists);
  // One more pass with the counters on, outside the timing.
  TCSSCascadeStats stats;
  GetDefaultStyleSheet()->Stats = page.Sheet->Stats = &stats;
  Cascade(page, lists);
  GetDefaultStyleSheet()->Stats = page.Sheet->Stats = nullptr;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(page.Elements.size()));
  state.counters["elements"] = double(page.Elements.size());
  state.counters["rules"] = double(page.Rules);
  state.counters["candidates_per_element"] = double(stats.Candidates) / double(page.Elements.size());
  state.counters["rejected_share"] = double(stats.Rejected) / double(std::max<uint64_t>(stats.Candidates, 1));
  state.counters["matched_per_element"] = double(stats.Matched) / double(page.Elements.size());
}
BENCHMARK(BM_CascadePage)->Unit(benchmark::kMillisecond);

void BM_QuerySelectorAll(benchmark::State& state) {
  TPage& page = Page();
  static const char* const kQueries[] = {
      ".card .btn",   "a[href]",           "li:nth-child(odd)", "div > p",      ".nav-link.active",
      "#e",           "input[type=email]", "tr td + td",        "ul ~ table th", ".row :not(.col-md-4)",
  };
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const char* q : kQueries) found += size_t(page.Root->QuerySelectorAll(q)->GetCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::size(kQueries)));
  state.counters["nodes_per_s"] = benchmark::Counter(
      double(state.iterations()) * double(std::size(kQueries)) * double(page.Elements.size()),
      benchmark::Counter::kIsRate);
  state.counters["found"] = double(found);
}
BENCHMARK(BM_QuerySelectorAll)->Unit(benchmark::kMillisecond);

// 2,000 nested divs around a p against 50 selectors "div div ... p" of up
// to 50 compounds, half of which start with a compound that nothing
// matches (so every ancestor search runs to the root and fails).
void BM_DeepDescendantChains(benchmark::State& state) {
  StartCSS();
  std::u16string html;
  for (int i = 0; i < 2000; ++i) html += u"<div>";
  html += u"<p>x</p>";
  for (int i = 0; i < 2000; ++i) html += u"</div>";
  TBenchNode root;
  root.ParseHTML(html);
  std::u16string css;
  for (int n = 1; n <= 50; ++n) {
    std::u16string chain = n % 2 ? u"span " : u"";
    for (int i = 0; i < n; ++i) chain += u"div ";
    css += chain + u"p{color:red}\n";
  }
  TCSSStyleSheet sheet;
  sheet.AddCSS(css, -1);
  auto* p = static_cast<TStyledHTMLNode*>(root.FindElement(u"p"));
  TCSSWeightList list;
  for (auto _ : state) {
    list.Clear();
    sheet.CollectMatchingRules(p, list, {}, *sheet.Maps);
  }
  if (list.Count() != 25) state.SkipWithError("unexpected match count");
}
BENCHMARK(BM_DeepDescendantChains)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// 10,000 list items in one list against sibling combinators (argument 0)
// or nth-child (argument 1): every lookup needs the item's place among its
// siblings. The place is found in constant time for the combinators; nth-child
// counts the element siblings before the item.
void BM_WideSiblingList(benchmark::State& state) {
  StartCSS();
  std::u16string html = u"<ul>";
  for (int i = 0; i < 10000; ++i) html += u"<li>x</li>";
  html += u"</ul>";
  TBenchNode root;
  root.ParseHTML(html);
  TCSSStyleSheet sheet;
  sheet.AddCSS(state.range(0) ? u"li:nth-child(odd){left:0} li:nth-child(3){right:0}" : u"li + li{color:red} li ~ li{top:0}",
               -1);
  std::vector<TStyledHTMLNode*> items;
  for (THtNode* n = root.GetNextNode(); n; n = n->GetNextNode())
    if (n->Tag == u"li") items.push_back(static_cast<TStyledHTMLNode*>(n));
  TCSSWeightList list;
  for (auto _ : state)
    for (TStyledHTMLNode* e : items) {
      list.Clear();
      sheet.CollectMatchingRules(e, list, {}, *sheet.Maps);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items.size()));
}
BENCHMARK(BM_WideSiblingList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
