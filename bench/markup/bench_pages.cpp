// HTML to tree over a corpus of real pages of several kinds (bench/data/
// pages/, sources and licences in bench/data/licenses/README.md) and the
// sample page, each page beside the peers in the same run: gumbo
// (HT_HAVE_GUMBO) and lexbor (HT_HAVE_LEXBOR) when the program was built
// with them. Every case takes UTF-8 bytes, builds the tree and frees it;
// throughput counts the bytes of UTF-8 input.
//
// Arguments: the page's index in kRealPages, then the parser (0: the engine,
// 1: gumbo, 2: lexbor). A page's cases run one after another, so their
// ratio is measured under the same load; run with repetitions and
// --benchmark_enable_random_interleaving=true on a loaded machine, and
// bench/ratios.py turns the JSON output into ratios with their ranges.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tree.h"

#ifdef HT_HAVE_GUMBO
#include <gumbo.h>
#endif
#ifdef HT_HAVE_LEXBOR
#include <lexbor/html/html.h>
#endif

namespace {

using htbench::kRealPages;
constexpr int kPageCount = htbench::kRealPageCount;

const std::string& PageText(int Index) { return htbench::RealPageBytes(Index); }

int64_t CountNodes(const ht::THtNode* n) {
  int64_t count = 1;
  if (n->Nodes)
    for (const ht::THtNode* c : *n->Nodes) count += CountNodes(c);
  return count;
}

std::unique_ptr<ht::THtNode> BuildTree(std::string_view Bytes) {
  auto root = ht::THtNode::CreateTag(&ht::THtmlNode::ClassInfo(), u"");
  ht::THtmlParser parser(ht::Utf8ToWide(Bytes), false);
  ht::SetParserRoot(parser, root.get(), root.get());
  static_cast<ht::THtmlNode*>(root.get())->ReadChildren(parser);
  return root;
}

int64_t OursOnce(const std::string& Bytes, bool Count) {
  auto root = BuildTree(Bytes);
  benchmark::DoNotOptimize(root.get());
  return Count ? CountNodes(root.get()) : 0;
}

#ifdef HT_HAVE_GUMBO
int64_t CountGumboNodes(const GumboNode* n) {
  int64_t count = 1;
  if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE || n->type == GUMBO_NODE_DOCUMENT) {
    const GumboVector& children =
        n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
      count += CountGumboNodes(static_cast<const GumboNode*>(children.data[i]));
  }
  return count;
}

int64_t GumboOnce(const std::string& Bytes, bool Count) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, Bytes.data(), Bytes.size());
  const int64_t nodes = Count ? CountGumboNodes(output->document) : 0;
  benchmark::DoNotOptimize(output);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return nodes;
}
#endif

#ifdef HT_HAVE_LEXBOR
int64_t CountLexborNodes(lxb_dom_node_t* n) {
  int64_t count = 1;
  for (lxb_dom_node_t* c = lxb_dom_node_first_child(n); c; c = lxb_dom_node_next(c)) count += CountLexborNodes(c);
  return count;
}

int64_t LexborOnce(const std::string& Bytes, bool Count) {
  lxb_html_document_t* doc = lxb_html_document_create();
  if (!doc || lxb_html_document_parse(doc, reinterpret_cast<const lxb_char_t*>(Bytes.data()), Bytes.size()) !=
                  LXB_STATUS_OK)
    throw std::runtime_error("lexbor failed");
  const int64_t nodes = Count ? CountLexborNodes(lxb_dom_interface_node(doc)) : 0;
  benchmark::DoNotOptimize(doc);
  lxb_html_document_destroy(doc);
  return nodes;
}
#endif

// The C library keeps the memory freed by one parse for the next instead
// of returning it to the system and faulting it in again (which costs
// lexbor, whose documents take large zeroed blocks, up to ten times its
// parsing time here): every parser is measured at its best, as in a
// long-running program whose heap stays large.
void KeepFreedMemory() {
  static const bool kept = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
  }();
  (void)kept;
}

void BM_PageTree(benchmark::State& state) {
  KeepFreedMemory();
  const int page = int(state.range(0));
  const std::string& bytes = PageText(page);
  int64_t (*once)(const std::string&, bool) = &OursOnce;
  const char* name = "engine";
  switch (state.range(1)) {
#ifdef HT_HAVE_GUMBO
    case 1:
      once = &GumboOnce;
      name = "gumbo";
      break;
#endif
#ifdef HT_HAVE_LEXBOR
    case 2:
      once = &LexborOnce;
      name = "lexbor";
      break;
#endif
    case 0:
      break;
    default:
      state.SkipWithError("peer not built in");
      return;
  }
  const int64_t nodes = once(bytes, true);
  for (auto _ : state) once(bytes, false);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetLabel(std::string(name) + " " + kRealPages[page]);
  state.counters["nodes"] = double(nodes);
  state.counters["KB"] = double(bytes.size()) / 1024.0;
}

// The C library merges the small blocks a parse freed only at a later
// large request, whoever makes it: the engine, timed right after a peer
// that frees its tree node by node, would pay for the peer's frees (a
// third of the engine's time after gumbo, which frees every node by
// itself). A large request and its free, at the end of each turn, make
// every parser pay for its own frees in its own turn, as it does when it
// runs alone (BM_PageTree).
void SettleFreedMemory() {
  void* block = std::malloc(64 << 10);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The engine and one peer in turns on the same page, each timed by the
// thread's processor clock: on a loaded machine their ratio is measured
// under the same load; each turn ends by settling what it freed
// (SettleFreedMemory). When AfterOther, both parsers first build and free
// another page of the corpus (untimed), as in a program that has read other
// pages before: each parser's heap is then in the state that page left,
// and each timed turn follows its own parse of that page and then the other
// parser's (the same prior work for both, neither finding the page's bytes
// fresh in the caches from the other's timed turn). Arguments:
// the page, then the peer (1: gumbo, 2: lexbor). Counters: both throughputs
// in MB/s and their ratio.
void PagePaired(benchmark::State& state, bool AfterOther) {
  KeepFreedMemory();
  const int page = int(state.range(0));
  const std::string& bytes = PageText(page);
  int64_t (*peer)(const std::string&, bool) = nullptr;
  const char* name = "";
#ifdef HT_HAVE_GUMBO
  if (state.range(1) == 1) peer = &GumboOnce, name = "gumbo";
#endif
#ifdef HT_HAVE_LEXBOR
  if (state.range(1) == 2) peer = &LexborOnce, name = "lexbor";
#endif
  if (!peer) {
    state.SkipWithError("peer not built in");
    return;
  }
  OursOnce(bytes, false);
  peer(bytes, false);
  double ours = 0, theirs = 0;
  int other = page;
  for (auto _ : state) {
    if (AfterOther) {
      other = (other + 1) % kPageCount;
      if (other == page) other = (other + 1) % kPageCount;
      OursOnce(PageText(other), false);
      SettleFreedMemory();
      peer(PageText(other), false);
      SettleFreedMemory();
    }
    const double t0 = ThreadSeconds();
    OursOnce(bytes, false);
    SettleFreedMemory();
    const double t1 = ThreadSeconds();
    if (AfterOther) {
      // The same prior work in mirror order: the peer's own parse of the
      // other page, then the engine's. Otherwise the peer would read the
      // page's bytes just after the engine brought them into the caches.
      peer(PageText(other), false);
      SettleFreedMemory();
      OursOnce(PageText(other), false);
      SettleFreedMemory();
    }
    const double t2 = ThreadSeconds();
    peer(bytes, false);
    SettleFreedMemory();
    const double t3 = ThreadSeconds();
    ours += t1 - t0;
    theirs += t3 - t2;
  }
  const double megabytes = double(bytes.size()) * double(state.iterations()) / 1e6;
  state.SetLabel(std::string(name) + " " + kRealPages[page] + (AfterOther ? " after-other" : ""));
  state.counters["engine_MBps"] = megabytes / ours;
  state.counters["peer_MBps"] = megabytes / theirs;
  state.counters["ratio"] = theirs / ours;
}

void BM_PagePaired(benchmark::State& state) { PagePaired(state, false); }
void BM_PagePairedAfterOther(benchmark::State& state) { PagePaired(state, true); }

// What the work before a parse leaves behind, for the engine alone: the
// page is parsed in turns after three kinds of prior work, each timed by
// the thread's processor clock. Argument: the page. Counters: MB/s after
// the same page (its blocks come back from the pool's free lists in the
// order that parse freed them, its data still in the caches), after
// another page (the other page's blocks and data), and after the same page
// with the caches flushed by walking a buffer larger than them (the same
// blocks, cold), and the throughputs after another page and after the
// flush divided by that after the same page: they say how much of the
// difference is the heap's layout and how much the caches.
void BM_PageAfterOther(benchmark::State& state) {
  KeepFreedMemory();
  const int page = int(state.range(0));
  const std::string& bytes = PageText(page);
  std::vector<char> flush(32 << 20);
  double seconds[3] = {};
  int other = page;
  for (auto _ : state) {
    for (int prior = 0; prior < 3; ++prior) {
      if (prior == 1) {
        other = (other + 1) % kPageCount;
        if (other == page) other = (other + 1) % kPageCount;
      }
      OursOnce(PageText(prior == 1 ? other : page), false);
      SettleFreedMemory();
      if (prior == 2) {
        for (size_t i = 0; i < flush.size(); i += 64) flush[i] = char(flush[i] + 1);
        benchmark::ClobberMemory();
      }
      const double t0 = ThreadSeconds();
      OursOnce(bytes, false);
      SettleFreedMemory();
      seconds[prior] += ThreadSeconds() - t0;
    }
  }
  const double megabytes = double(bytes.size()) * double(state.iterations()) / 1e6;
  state.SetLabel(kRealPages[page]);
  state.counters["same_MBps"] = megabytes / seconds[0];
  state.counters["other_MBps"] = megabytes / seconds[1];
  state.counters["cold_MBps"] = megabytes / seconds[2];
  state.counters["other_ratio"] = seconds[0] / seconds[1];
  state.counters["cold_ratio"] = seconds[0] / seconds[2];
}
BENCHMARK(BM_PageAfterOther)->DenseRange(0, kPageCount - 1)->ArgNames({"page"})->Unit(benchmark::kMicrosecond);

// For callgrind's cache model (--toggle-collect='*MeasuredParse*'): the
// engine's parse of the page after the engine and gumbo (when built in)
// built and freed another page, untimed, as in BM_PagePairedAfterOther but
// always after the same page. Arguments: the page, then the other page.
// Counters: the microseconds of the build and of the free, each timed by
// the thread's processor clock.
__attribute__((noinline)) void MeasuredParse(const std::string& Bytes, double& Build, double& Free) {
  const double t0 = ThreadSeconds();
  auto root = BuildTree(Bytes);
  benchmark::DoNotOptimize(root.get());
  const double t1 = ThreadSeconds();
  root.reset();
  benchmark::ClobberMemory();
  Build += t1 - t0;
  Free += ThreadSeconds() - t1;
}

void BM_PageAfterPeer(benchmark::State& state) {
  KeepFreedMemory();
  const std::string& bytes = PageText(int(state.range(0)));
  const std::string& other = PageText(int(state.range(1)));
  double build = 0, free = 0;
  for (auto _ : state) {
    OursOnce(other, false);
    SettleFreedMemory();
#ifdef HT_HAVE_GUMBO
    GumboOnce(other, false);
    SettleFreedMemory();
#endif
    MeasuredParse(bytes, build, free);
    SettleFreedMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["build_us"] = build * 1e6 / double(state.iterations());
  state.counters["free_us"] = free * 1e6 / double(state.iterations());
  state.SetLabel(kRealPages[state.range(0)]);
}
BENCHMARK(BM_PageAfterPeer)
    ->ArgsProduct({{1, 9, 12, 13}, {1, 4}})
    ->ArgNames({"page", "other"})
    ->Unit(benchmark::kMicrosecond);

void PairArgs(benchmark::internal::Benchmark* b) {
  for (int page = 0; page < kPageCount; ++page) {
#ifdef HT_HAVE_GUMBO
    b->Args({page, 1});
#endif
#ifdef HT_HAVE_LEXBOR
    b->Args({page, 2});
#endif
  }
}
BENCHMARK(BM_PagePaired)->Apply(PairArgs)->ArgNames({"page", "peer"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PagePairedAfterOther)->Apply(PairArgs)->ArgNames({"page", "peer"})->Unit(benchmark::kMicrosecond);

void PageArgs(benchmark::internal::Benchmark* b) {
  for (int page = 0; page < kPageCount; ++page) {
    b->Args({page, 0});
#ifdef HT_HAVE_GUMBO
    b->Args({page, 1});
#endif
#ifdef HT_HAVE_LEXBOR
    b->Args({page, 2});
#endif
  }
}
BENCHMARK(BM_PageTree)->Apply(PageArgs)->ArgNames({"page", "parser"})->Unit(benchmark::kMicrosecond);

}  // namespace
