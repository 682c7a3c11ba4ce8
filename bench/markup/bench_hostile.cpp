// Inputs built to be expensive: overlapping descendant steps over deep
// chains, dictionary keys that share one hash, the indented output of a
// very deep page; and the indented output of the corpus read back, which
// must give the same text (the benchmark fails otherwise).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/htdictionary.h"
#include "base/htutils_strings.h"
#include "bench_corpus.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"
#include "markup/htxml_xpath.h"

namespace {

using namespace ht;

std::unique_ptr<THtXMLNode> Chain(int depth) {
  auto root = std::make_unique<THtXMLNode>();
  THtXMLNode* n = root.get();
  for (int i = 0; i < depth; ++i) n = n->Add("a");
  return root;
}

// Argument: the number of "//a" steps over a chain of 1,000 "a" elements.
void BM_XPathNestedDescendants(benchmark::State& state) {
  const auto root = Chain(1000);
  std::string path;
  for (int64_t i = 0; i < state.range(0); ++i) path += "//a";
  for (auto _ : state) benchmark::DoNotOptimize(SelectNodes(root.get(), path)->GetCount());
}
BENCHMARK(BM_XPathNestedDescendants)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// 100,000 "//a" steps over a chain of 4,000.
void BM_XPathLongPathDeepChain(benchmark::State& state) {
  const auto root = Chain(4000);
  std::string path;
  for (int i = 0; i < 100000; ++i) path += "//a";
  for (auto _ : state) benchmark::DoNotOptimize(SelectNodes(root.get(), path)->GetCount());
}
BENCHMARK(BM_XPathLongPathDeepChain)->Unit(benchmark::kMillisecond);

// Argument: the number of keys, all with one HashTextChars value (20 blocks
// of two units, each block one of two with equal contributions).
void BM_DictionaryCollidingKeys(benchmark::State& state) {
  const int64_t n = state.range(0);
  for (auto _ : state) {
    THtStringList<> list(0);
    for (int64_t i = 0; i < n; ++i) {
      WString key;
      for (int b = 0; b < 20; ++b) {
        const bool alt = (i >> b) & 1;
        key += WChar(alt ? 0x8000 - 33 : 0x8000);
        key += WChar(alt ? 0x8001 : 0x8000);
      }
      list.AddObject(key, nullptr);
    }
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_DictionaryCollidingKeys)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);

WString Format(const WString& html) {
  std::unique_ptr<THtNode> holder = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  static_cast<THtmlNode*>(holder.get())->ParseHTML(html);
  TFastString out(1 << 20);
  bool block = false;
  static_cast<THtmlNode*>(holder.get())->WriteFormattedHTML(out, 0, block, 2);
  return out.AsText();
}

// A million "<div>" start tags: nesting as deep as the builder allows, then
// siblings.
void BM_FormattedDeepDivs(benchmark::State& state) {
  std::u16string html;
  for (int i = 0; i < 1000000; ++i) html += u"<div>";
  std::unique_ptr<THtNode> holder = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  auto* root = static_cast<THtmlNode*>(holder.get());
  root->ParseHTML(html);
  for (auto _ : state) {
    TFastString out(1 << 20);
    bool block = false;
    root->WriteFormattedHTML(out, 0, block, 2);
    state.counters["chars"] = double(out.GetLength());
  }
}
BENCHMARK(BM_FormattedDeepDivs)->Unit(benchmark::kMillisecond);

// F = the indented corpus; reading F back and indenting it gives F again.
void BM_FormattedCorpusReadsBack(benchmark::State& state) {
  const WString corpus = Utf8ToWide(htbench::CorpusBytes());
  for (auto _ : state) {
    const WString f = Format(corpus);
    if (Format(f) != f) {
      state.SkipWithError("the indented corpus does not read back to the same text");
      break;
    }
    state.counters["chars"] = double(f.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(htbench::CorpusBytes().size()));
}
BENCHMARK(BM_FormattedCorpusReadsBack)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
