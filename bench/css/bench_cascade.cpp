// The cascade over a Bootstrap-styled page of 10,000 elements: for every
// element the user-agent sheet and the document's sheet (table defaults and
// Bootstrap's full sheet merged into it) are asked for normal, ::before and
// ::after rules, as the layout subsystem does when it styles a page. Also
// selector queries over the same page, and matching on a deeply nested
// tree against long descendant chains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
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

namespace {

// Growth of the rule lookup with the rules and with the elements: a page of
// E elements in a random tree, styled by a sheet of R rules drawn from a
// mix of class, id, element-name, compound and descendant or child
// selectors over a fixed vocabulary of 1,000 class names and a dozen
// element names, so that doubling the rules doubles the rules filed under
// each name. Every element is looked up for its normal rules in the
// user-agent sheet and the page's sheet, with the ancestor filter kept by
// the tree walk, as a restyle does. The four shapes (10,000 x 2,000,
// 10,000 x 4,000, 20,000 x 2,000, 20,000 x 4,000) are timed in turns
// within one run, the best of several passes each in processor time of
// the thread, and the counters give the time per doubling: of the rules,
// of the elements, and of both. A lookup that grows linearly shows 2 for
// each of the first two and 4 for both.
constexpr const char* kScaleTags[] = {"div", "p", "span", "a", "li", "ul", "section", "article", "h2", "em", "td", "b"};
constexpr int kScaleClasses = 1000;

struct TScaleRng {
  uint64_t State;
  uint32_t Next() {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(State >> 33);
  }
  int Below(int N) { return int(Next() % uint32_t(N)); }
};

std::string ScaleClass(TScaleRng& Rng) { return "c" + std::to_string(Rng.Below(kScaleClasses)); }
const char* ScaleTag(TScaleRng& Rng) { return kScaleTags[Rng.Below(int(std::size(kScaleTags)))]; }

// E elements: each opens inside the last element open, or closes one to
// five first (the depth stays between 1 and 12); a quarter have an id,
// most have one to three classes.
std::u16string ScalePage(int Elements) {
  TScaleRng rng{uint64_t(Elements) * 7919u + 17u};
  std::string html = "<html><body>";
  std::vector<const char*> open;
  for (int i = 0; i < Elements; ++i) {
    if (open.size() >= 12 || (!open.empty() && rng.Below(3) == 0))
      for (int k = 1 + rng.Below(5); k > 0 && !open.empty(); --k) {
        html += std::string("</") + open.back() + ">";
        open.pop_back();
      }
    const char* tag = ScaleTag(rng);
    html += std::string("<") + tag;
    if (rng.Below(4) == 0) html += " id=\"i" + std::to_string(rng.Below(Elements)) + "\"";
    if (const int classes = rng.Below(4)) {
      html += " class=\"";
      for (int c = 0; c < classes; ++c) html += (c ? " " : "") + ScaleClass(rng);
      html += "\"";
    }
    html += ">x";
    open.push_back(tag);
  }
  while (!open.empty()) {
    html += std::string("</") + open.back() + ">";
    open.pop_back();
  }
  return Utf8ToWide(html + "</body></html>");
}

// R rules of one to three declarations. Ids are drawn from those of a page
// of 10,000 elements.
std::u16string ScaleSheet(int Rules) {
  TScaleRng rng{uint64_t(Rules) * 104729u + 5u};
  static const char* const kDeclarations[] = {"color:red",        "margin:1px 2px",    "padding:3px",
                                              "font-weight:bold", "display:block",     "border:1px solid blue",
                                              "width:10px",       "text-align:center", "background:#eee"};
  std::string css;
  for (int i = 0; i < Rules; ++i) {
    const int kind = rng.Below(20);
    if (kind < 6)
      css += "." + ScaleClass(rng);
    else if (kind < 9)
      css += std::string(ScaleTag(rng)) + "." + ScaleClass(rng);
    else if (kind < 11)
      css += "#i" + std::to_string(rng.Below(10000));
    else if (kind < 15)
      css += "." + ScaleClass(rng) + " ." + ScaleClass(rng);
    else if (kind < 17)
      css += std::string(ScaleTag(rng)) + " > ." + ScaleClass(rng);
    else if (kind < 18)
      css += "." + ScaleClass(rng) + " " + ScaleTag(rng);
    else if (kind < 19)
      css += ScaleTag(rng);
    else
      css += "." + ScaleClass(rng) + ":hover";
    css += "{";
    for (int d = 1 + rng.Below(3); d > 0; --d) css += std::string(kDeclarations[rng.Below(9)]) + ";";
    css += "}\n";
  }
  return Utf8ToWide(css);
}

struct TScaleShape {
  int Elements = 0, Rules = 0;
  std::unique_ptr<TBenchNode> Root;
  std::unique_ptr<TCSSStyleSheet> Sheet;
  size_t Matched = 0;
  double Best = 0;  // seconds
};

// One pass of the lookup over every element, in document order, with the
// ancestor filter of the walk.
void ScaleCascade(TScaleShape& S, TCSSWeightList& List, TCSSAncestorFilter& Filter) {
  TCSSStyleSheet* ua = GetDefaultStyleSheet();
  size_t matched = 0;
  const auto walk = [&](auto& self, THtNode* node) -> void {
    if (!node->Nodes) return;
    Filter.Push(node);
    for (int32_t i = 0; i < node->Nodes->GetCount(); ++i) {
      THtNode* child = node->Nodes->GetNode(i);
      if (child->Tag.empty()) continue;
      auto* e = static_cast<TStyledHTMLNode*>(child);
      List.Clear();
      ua->CollectMatchingRules(e, List, {}, *ua->Maps, &Filter);
      S.Sheet->CollectMatchingRules(e, List, {}, *S.Sheet->Maps, &Filter);
      matched += size_t(List.Count());
      self(self, child);
    }
    Filter.Pop();
  };
  walk(walk, S.Root.get());
  S.Matched = matched;
}

// The processor time of this thread: on a shared machine the wall time of
// a pass also counts the time other programs ran.
double PassSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_CascadeScaling(benchmark::State& state) {
  StartCSS();
  static std::vector<TScaleShape> shapes = [] {
    std::vector<TScaleShape> v;
    for (auto [e, r] : {std::pair{10000, 2000}, {10000, 4000}, {20000, 2000}, {20000, 4000}}) {
      TScaleShape& s = v.emplace_back();
      s.Elements = e;
      s.Rules = r;
      s.Root = std::make_unique<TBenchNode>();
      s.Root->ParseHTML(ScalePage(e));
      s.Sheet = std::make_unique<TCSSStyleSheet>();
      s.Sheet->AddCSS(ScaleSheet(r), -1);
      s.Sheet->EvaluateMedia(TCSSMedia::cmScreen, 1024, 0);
    }
    return v;
  }();
  TCSSWeightList list;
  TCSSAncestorFilter filter;
  for (TScaleShape& s : shapes) s.Best = 1e9;
  for (auto _ : state) {
    double total = 0;
    for (TScaleShape& s : shapes) {
      const double start = PassSeconds();
      ScaleCascade(s, list, filter);
      const double seconds = PassSeconds() - start;
      s.Best = std::min(s.Best, seconds);
      total += seconds;
    }
    state.SetIterationTime(total);
  }
  const double base = shapes[0].Best;
  state.counters["ms_10k_2k"] = base * 1e3;
  state.counters["rules_doubling"] = shapes[1].Best / base;
  state.counters["elements_doubling"] = shapes[2].Best / base;
  state.counters["both_doubling"] = shapes[3].Best / base;
  state.counters["matched_per_element_10k_2k"] = double(shapes[0].Matched) / shapes[0].Elements;
  state.counters["matched_per_element_10k_4k"] = double(shapes[1].Matched) / shapes[1].Elements;
}
BENCHMARK(BM_CascadeScaling)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace
