// Styling a 10,000-element document: every element's computed style filled
// from scratch (reset, inherited fields, cascaded declarations, apply hooks,
// summary flags, font size, containing block), and the restyle of one
// subtree after a class change with change detection. The rules come from
// the user-agent sheet and a small author sheet through the cascade, as
// the layout subsystem asks for them. Parsing the same document into styled
// nodes runs in the same program as the point of comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"

namespace ht {

class TBenchStyledNode : public TStyledHTMLNode {
  HT_DECLARE_NODE_CLASS(TBenchStyledNode)

 public:
  const TBaseElementStyleClass& GetStyleClass() override { return TBaseElementStyle::ClassInfo(); }
  const float& GetRootWidthBase() override { return Width; }
  const float& GetRootHeightBase() override { return Width; }
  float Width = 1024;
};

HT_DEFINE_NODE_CLASS(TBenchStyledNode, TStyledHTMLNode)

namespace {

const char16_t* kSheet =
    u"html{display:block;font-family:Liberation Sans, Arial, sans-serif;font-size:16px;color:#222;line-height:1.4}"
    u"div{display:block;margin:0 0 12px;padding:4px 8px}"
    u"h2{display:block;font-size:1.5em;font-weight:bold;margin:16px 0 8px;color:#036}"
    u"p{display:block;margin:0 0 8px;text-align:justify}"
    u"span{font-style:italic}"
    u"a{color:#06c;text-decoration:underline;cursor:pointer}"
    u"ul{display:block;padding-left:40px;list-style-type:disc;margin:8px 0}"
    u"li{display:list-item}"
    u".c0{background-color:#f8f8f8;border:1px solid #ddd}"
    u".c1{width:50%;float:left}"
    u".c2{width:100%;clear:both;border-bottom:2px solid #ccc}"
    u".note{font-size:90%;color:#555;white-space:nowrap}"
    u".warn{color:#a00;font-weight:700;background-color:#fee}"
    u".big{font-size:2em;line-height:1.1}"
    u".muted{opacity:0.6;transition:opacity 200ms ease-in}";

// One block of nine elements.
std::u16string Document(int Blocks) {
  std::u16string html = u"<html><body>";
  const char16_t* divs[] = {u"c0", u"c1", u"c2"};
  for (int i = 0; i < Blocks; ++i) {
    html += u"<div class=";
    html += divs[i % 3];
    html += u"><h2 class=big>Heading</h2><p class=note>Some text <span class=warn>warning</span> and "
            u"<a href=x>a link</a>.</p><ul class=muted><li>one</li><li class=note>two</li></ul></div>";
  }
  return html + u"</body></html>";
}

TCSSStyleSheet& AuthorSheet() {
  static const std::unique_ptr<TCSSStyleSheet> sheet = [] {
    if (!CSSProperties()) InitializeHtmlCss();
    auto author = std::make_unique<TCSSStyleSheet>();
    author->AddCSS(WString(kSheet), -1);
    return author;
  }();
  return *sheet;
}

void StyleNode(TBenchStyledNode& Node, TCSSWeightList& List) {
  if (!Node.Style) Node.CreateStyle();
  TBaseElementStyle& style = *Node.Style;
  TStyledHTMLNode* parent = Node.StyledParent();
  style.Reset();
  if (parent && parent->Style) style.InheritFrom(*parent->Style);
  List.Clear();
  for (TCSSStyleSheet* sheet : {GetDefaultStyleSheet(), &AuthorSheet()})
    sheet->CollectMatchingRules(&Node, List, {}, *sheet->Maps);
  style.AssignValues(List, false);
  if (!parent) style.FontSize = 16;
  TMeasure size;
  style.GetFontSizeMeasure(size);
  style.FontSize = size.ToPixels();
  Node.UpdateContainingBlock();
}

std::unique_ptr<TBenchStyledNode> ParsedDocument(int Blocks, std::vector<TBenchStyledNode*>& Elements) {
  auto root = std::make_unique<TBenchStyledNode>();
  root->ParseHTML(WString(Document(Blocks)));
  Elements.clear();
  for (THtNode* n = root.get(); n; n = n->GetNextNode())
    if (!n->Tag.empty()) Elements.push_back(static_cast<TBenchStyledNode*>(n));
  return root;
}

constexpr int kBlocks = 1250;  // 8 elements each, with html and body about 10,000

void BM_ParseDocument(benchmark::State& state) {
  std::vector<TBenchStyledNode*> elements;
  AuthorSheet();
  for (auto _ : state) {
    auto root = ParsedDocument(kBlocks, elements);
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(elements.size()));
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

void BM_StyleFromScratch(benchmark::State& state) {
  std::vector<TBenchStyledNode*> elements;
  AuthorSheet();
  auto root = ParsedDocument(kBlocks, elements);
  TCSSWeightList list;
  for (auto _ : state)
    for (TBenchStyledNode* node : elements) StyleNode(*node, list);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(elements.size()));
  size_t bytes = 0;
  for (TBenchStyledNode* node : elements) {
    const TBaseElementStyle& s = *node->Style;
    bytes += sizeof(TBaseElementStyle) + s.Values.capacity() * sizeof(TCSSValue*) +
             s.ValueCache.capacity() * sizeof(TCSSPropValueRec) +
             (s.Background ? sizeof(TElementBackground) : 0) + s.Transitions.size() * sizeof(TCSSTransition);
  }
  state.counters["elements"] = double(elements.size());
  state.counters["style_bytes_per_element"] = double(bytes) / double(elements.size());
}
BENCHMARK(BM_StyleFromScratch)->Unit(benchmark::kMillisecond);

// One div of the middle of the page changes its class; it and its
// descendants are restyled, each with its value cache saved before and its
// changes detected after.
void BM_RestyleAfterClassChange(benchmark::State& state) {
  std::vector<TBenchStyledNode*> elements;
  AuthorSheet();
  auto root = ParsedDocument(kBlocks, elements);
  TCSSWeightList list;
  for (TBenchStyledNode* node : elements) StyleNode(*node, list);
  TBenchStyledNode* div = nullptr;
  for (size_t i = elements.size() / 2; i < elements.size() && !div; ++i)
    if (elements[i]->Tag == u"div") div = elements[i];
  std::vector<TBenchStyledNode*> subtree;
  for (THtNode* n = div; n && (n == div || n->IsDescendantOf(div)); n = n->GetNextNode())
    if (!n->Tag.empty()) subtree.push_back(static_cast<TBenchStyledNode*>(n));
  bool flip = false;
  int64_t layouts = 0;
  for (auto _ : state) {
    flip = !flip;
    div->SetClassAttr(flip ? u"c1" : u"c2");
    for (TBenchStyledNode* node : subtree) {
      node->Style->SaveValueCache();
      StyleNode(*node, list);
      bool needsLayout = false, changed = false;
      node->Style->DetectChanges(needsLayout, changed);
      layouts += needsLayout;
    }
  }
  benchmark::DoNotOptimize(layouts);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(subtree.size()));
  state.counters["restyled_elements"] = double(subtree.size());
}
BENCHMARK(BM_RestyleAfterClassChange);

}  // namespace
}  // namespace ht
