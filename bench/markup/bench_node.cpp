// Node trees: building, walking, searching, sorting and freeing.
#include <benchmark/benchmark.h>

#include <random>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"

using namespace ht;

namespace {

// The node class given to each plain node built below.
const THtNodeClass* Html() { return &THtmlNode::ClassInfo(); }

// A document-like tree: sections of paragraphs with text and inline
// elements, about 10 nodes per paragraph.
std::unique_ptr<THtNode> BuildTree(int paragraphs) {
  auto root = THtNode::CreateTag(Html(), u"body");
  THtNode* section = nullptr;
  for (int i = 0; i < paragraphs; ++i) {
    // Paragraph 0 opens the first section, so section is set before its first use. 45 paragraphs
    // give three sections, opened at 0, 20 and 40.
    if (i % 20 == 0) {
      section = root->AddChild(Html());
      section->SetTag(u"section");
    }
    THtNode* p = section->AddChild(Html());
    p->SetTag(u"p");
    p->SetAttributeValue(u"class", u"para");
    // Each round adds a text, an inline element and the text inside it. Three rounds make 9 nodes,
    // 10 with the paragraph itself.
    for (int j = 0; j < 3; ++j) {
      p->AddChild(Html())->SetContent(u"Some text of the paragraph ");
      THtNode* b = p->AddChild(Html());
      b->SetTag(j == 1 ? u"a" : u"b");
      b->AddChild(Html())->SetContent(u"bold");
    }
  }
  return root;
}

// Follows GetNextNode until it returns null, without recursion, so depth costs no stack here. The
// root counts as one node.
int CountNodes(const THtNode* root) {
  int n = 0;
  for (const THtNode* w = root; w; w = w->GetNextNode()) ++n;
  return n;
}

void BM_BuildAndFreeTree(benchmark::State& state) {
  int nodes = 0;
  for (auto _ : state) {
    auto root = BuildTree(int(state.range(0)));
    // The count runs inside the timed loop, so the result covers building, one full walk and the
    // freeing of root at the end of the iteration.
    nodes = CountNodes(root.get());
    benchmark::DoNotOptimize(root.get());
  }
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_BuildAndFreeTree)->Arg(1000)->Arg(10000);

void BM_DocumentOrderWalk(benchmark::State& state) {
  auto root = BuildTree(10000);
  int nodes = 0;
  for (auto _ : state) {
    nodes = CountNodes(root.get());
    benchmark::DoNotOptimize(nodes);
  }
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_DocumentOrderWalk);

void BM_FindByAttribute(benchmark::State& state) {
  auto root = BuildTree(10000);
  // The id goes on the element around the last text, so a search in document order has to pass
  // almost the whole tree before it finds a match.
  root->GetLastLeaf()->Parent->SetAttributeValue(u"id", u"last");
  const int nodes = CountNodes(root.get());
  for (auto _ : state) benchmark::DoNotOptimize(root->FindByAttribute(u"", u"id", u"last"));
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_FindByAttribute);

void BM_DeepChainBuildAndFree(benchmark::State& state) {
  for (auto _ : state) {
    auto root = THtNode::CreateTag(Html(), u"root");
    THtNode* n = root.get();
    // Each new node becomes the child of the one before, so the tree is as deep as the argument.
    // Freeing it is timed too, and has to cope with 100,000 levels.
    for (int i = 0; i < state.range(0); ++i) n = n->AddChild(Html());
    benchmark::DoNotOptimize(root->GetLastLeaf());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeepChainBuildAndFree)->Arg(100000);

void BM_SortByKeys(benchmark::State& state) {
  std::mt19937 rng(1);
  for (auto _ : state) {
    state.PauseTiming();
    auto table = THtNode::CreateTag(Html(), u"tbody");
    for (int i = 0; i < state.range(0); ++i) {
      THtNode* row = table->AddChild(Html());
      row->SetTag(u"tr");
      // The generator lives outside the loop, so each iteration sorts different prices. With
      // 10,000 rows drawn from 100,000 prices some are equal, and then the second key is compared
      // as well; name is the same in all rows and leaves the tie standing.
      row->SetAttributeInt(u"price", int(rng() % 100000));
      row->SetAttributeValue(u"name", u"row");
    }
    state.ResumeTiming();
    table->Nodes->SortByKeys(u"price,name", THtSortMode::smNumber, true);
    state.PauseTiming();
    // Freed by hand while the clock is stopped; left to the end of the scope, the destructor would
    // run in timed code.
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByKeys)->Arg(10000);

// A node whose script comparison orders by Content.
class TScriptRow : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TScriptRow)

 public:
  // The method name passed in is ignored. The result is negative, zero or positive, as from a
  // string compare.
  int32_t InvokeScriptWith(const WString&, THtNode* Other) override { return Content.compare(Other->Content); }
};
HT_DEFINE_NODE_CLASS(TScriptRow, THtmlNode)

// A query result over many sibling rows: sorting it reorders the document
// too, and removing it empties the table.
std::unique_ptr<THtNode> BuildRows(int count, std::mt19937& rng, IHtNodeList& result) {
  auto table = THtNode::CreateTag(&TScriptRow::ClassInfo(), u"tbody");
  result = THtNodeList::CreateResult();
  for (int i = 0; i < count; ++i) {
    THtNode* row = table->AddChild(&TScriptRow::ClassInfo());
    row->SetTag(u"tr");
    // Two random capitals give 26 * 26 = 676 possible texts, so 20,000 rows hold about 30 of each
    // and the sort meets many equal elements.
    row->Content = std::u16string(1, char16_t(u'A' + rng() % 26)) + char16_t(u'A' + rng() % 26);
    // Each row is now in the table's child list and in the result, which is what makes sorting or
    // removing through the result change the tree.
    result->Add(row);
  }
  return table;
}

void BM_SortElements(benchmark::State& state) {
  std::mt19937 rng(1);
  for (auto _ : state) {
    state.PauseTiming();
    IHtNodeList result;
    auto table = BuildRows(int(state.range(0)), rng, result);
    state.ResumeTiming();
    result->SortElements(u"compare", true);
    state.PauseTiming();
    // The result is released before the table, so the list is gone before the tree its rows were
    // built in.
    result.reset();
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortElements)->Arg(20000);

void BM_RemoveNodes(benchmark::State& state) {
  std::mt19937 rng(1);
  for (auto _ : state) {
    state.PauseTiming();
    IHtNodeList result;
    auto table = BuildRows(int(state.range(0)), rng, result);
    state.ResumeTiming();
    // Only the removal is timed. Every iteration needs a new table, since the call empties the one
    // it is given.
    result->RemoveNodes();
    state.PauseTiming();
    result.reset();
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveNodes)->Arg(20000);

void BM_ElementClassLookup(benchmark::State& state) {
  TElementClasses registry;
  static const char16_t* const kTags[] = {u"div", u"p", u"span", u"a", u"table", u"tr", u"td", u"img",
                                          u"ul", u"li", u"h1", u"b", u"i", u"em", u"strong", u"br"};
  for (const char16_t* tag : kTags) registry.RegisterClass(tag, Html());
  size_t i = 0;
  for (auto _ : state) {
    // The mask works because kTags has 16 entries, a power of two: i = 17 gives index 1, "p".
    benchmark::DoNotOptimize(registry.GetClass(kTags[i & 15]));
    // Registered as "td" but asked for in capitals, so a name in the other case is timed as well.
    // This makes two lookups per iteration, hence the factor 2 below.
    benchmark::DoNotOptimize(registry.GetClass(u"TD"));
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ElementClassLookup);

}  // namespace
