// HTML to tree throughput over the benchmark page corpus, and the same
// corpus parsed by gumbo in the same run when the program was built with it
// (HT_HAVE_GUMBO). Throughput is counted in bytes of UTF-8 input for all of
// them; each iteration also frees its tree.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench_corpus.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tree.h"
#include "markup/htmlpars_writer.h"

#ifdef HT_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace {

using htbench::CorpusBytes;
using htbench::PageBytes;

// Argument 0: the corpus of a few MB; 1: the sample page alone (80 KB).
const std::string& InputBytes(const benchmark::State& state) {
  return state.range(0) == 0 ? CorpusBytes() : PageBytes();
}

const ht::WString& InputText(const benchmark::State& state) {
  static const ht::WString corpus = ht::Utf8ToWide(CorpusBytes());
  static const ht::WString page = ht::Utf8ToWide(PageBytes());
  return state.range(0) == 0 ? corpus : page;
}

int64_t CountNodes(const ht::THtNode* n) {
  int64_t count = 1;
  if (n->Nodes)
    for (const ht::THtNode* c : *n->Nodes) count += CountNodes(c);
  return count;
}

// Reads Text into a new document root the way a document reads itself.
std::unique_ptr<ht::THtNode> BuildTree(ht::WString text) {
  auto root = ht::THtNode::CreateTag(&ht::THtmlNode::ClassInfo(), u"");
  ht::THtmlParser parser(std::move(text), false);
  ht::SetParserRoot(parser, root.get(), root.get());
  static_cast<ht::THtmlNode*>(root.get())->ReadChildren(parser);
  return root;
}

void SetThroughput(benchmark::State& state, int64_t nodes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(InputBytes(state).size()));
  state.counters["nodes"] = double(nodes);
  state.counters["nodes/s"] =
      benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Bytes the C library has handed out and not taken back.
int64_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return int64_t(m.uordblks + m.hblkhd);
}

// UTF-8 bytes to a tree: decoding, building and freeing. The counter
// heap_per_byte is the heap a built tree keeps per input byte (the decoded
// text freed); it is exact when this is the process's first tree, since
// the memory of freed trees is reused.
void BM_HtmlTree_FromUtf8(benchmark::State& state) {
  const std::string& bytes = InputBytes(state);
  int64_t nodes = 0;
  // Measured once per process and input: later runs reuse the memory.
  static double heapPerByte[2] = {-1, -1};
  double& heap = heapPerByte[state.range(0) == 0 ? 0 : 1];
  for (auto _ : state) {
    const int64_t before = heap < 0 ? HeapInUse() : 0;
    auto root = BuildTree(ht::Utf8ToWide(bytes));
    if (nodes == 0) {
      state.PauseTiming();
      if (heap < 0) heap = double(HeapInUse() - before) / double(bytes.size());
      nodes = CountNodes(root.get());
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(root.get());
  }
  SetThroughput(state, nodes);
  state.counters["heap_per_byte"] = heap;
}
BENCHMARK(BM_HtmlTree_FromUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The decoding step of FromUtf8 alone: UTF-8 bytes to the text the parser
// reads, freed again.
void BM_HtmlTree_Decode(benchmark::State& state) {
  const std::string& bytes = InputBytes(state);
  for (auto _ : state) {
    ht::WString text = ht::Utf8ToWide(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_HtmlTree_Decode)->Arg(0)->Unit(benchmark::kMicrosecond);

// Already decoded text to a tree (building and freeing only).
void BM_HtmlTree_FromText(benchmark::State& state) {
  const ht::WString& text = InputText(state);
  int64_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ht::WString copy = text;
    state.ResumeTiming();
    auto root = BuildTree(std::move(copy));
    if (nodes == 0) {
      state.PauseTiming();
      nodes = CountNodes(root.get());
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(root.get());
  }
  SetThroughput(state, nodes);
}
BENCHMARK(BM_HtmlTree_FromText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Freeing alone: the tree is built outside the timing.
void BM_HtmlTree_Free(benchmark::State& state) {
  const ht::WString& text = InputText(state);
  int64_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto root = BuildTree(text);
    if (nodes == 0) nodes = CountNodes(root.get());
    state.ResumeTiming();
    root.reset();
  }
  SetThroughput(state, nodes);
}
BENCHMARK(BM_HtmlTree_Free)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The tree written back as HTML.
void BM_HtmlTree_WriteHTML(benchmark::State& state) {
  auto root = BuildTree(InputText(state));
  size_t length = 0;
  for (auto _ : state) {
    ht::WString html = static_cast<ht::THtmlNode*>(root.get())->GetOuterHTML();
    length = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  SetThroughput(state, CountNodes(root.get()));
  state.counters["output_chars"] = double(length);
}
BENCHMARK(BM_HtmlTree_WriteHTML)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A text node class with its own inner text, as the layout elements have,
// and a root that gives it to every text of its tree.
class TBenchText : public ht::THtmlNode {
  HT_DECLARE_NODE_CLASS(TBenchText)
 public:
  ht::WString GetInnerText() override { return Content; }
};
HT_DEFINE_NODE_CLASS(TBenchText, ht::THtmlNode)

class TBenchRoot : public ht::THtmlNode {
  HT_DECLARE_NODE_CLASS(TBenchRoot)
 public:
  const ht::THtNodeClass* GetNodeClass(ht::WStringView Tag, ht::THtNode* Context) override {
    if (Context && Context != this) return Context->GetNodeClass(Tag, nullptr);
    return Tag.empty() ? &TBenchText::ClassInfo() : &ht::THtmlNode::ClassInfo();
  }
};
HT_DEFINE_NODE_CLASS(TBenchRoot, ht::THtmlNode)

// Inner and plain text of a chain as deep as one parse builds, holding a
// long text at its bottom: each level must pass the text up without copying
// it again. Argument: the text's length in characters.
void BM_HtmlTree_TextOfDeepChain(benchmark::State& state) {
  ht::WString html;
  for (int i = 0; i < ht::kHtmlMaxNestingDepth; ++i) html += u"<span>";
  html.append(size_t(state.range(0)), u'x');
  auto root = ht::THtNode::CreateTag(&TBenchRoot::ClassInfo(), u"");
  auto* node = static_cast<ht::THtmlNode*>(root.get());
  node->ParseHTML(html);
  if (node->GetInnerText().size() != size_t(state.range(0))) throw std::runtime_error("inner text lost");
  for (auto _ : state) {
    ht::WString inner = node->GetInnerText();
    ht::WString plain = node->GetPlainText();
    benchmark::DoNotOptimize(inner.data());
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_HtmlTree_TextOfDeepChain)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

#ifdef HT_HAVE_GUMBO
int64_t CountGumboNodes(const GumboNode* n) {
  int64_t count = 1;
  if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE || n->type == GUMBO_NODE_DOCUMENT) {
    const GumboVector& children =
        n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) count += CountGumboNodes(static_cast<const GumboNode*>(children.data[i]));
  }
  return count;
}

// The same UTF-8 bytes through gumbo: parsing and freeing its output.
void BM_Gumbo_FromUtf8(benchmark::State& state) {
  const std::string& bytes = InputBytes(state);
  int64_t nodes = 0;
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, bytes.data(), bytes.size());
    if (nodes == 0) {
      state.PauseTiming();
      nodes = CountGumboNodes(output->document);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  SetThroughput(state, nodes);
}
BENCHMARK(BM_Gumbo_FromUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
