// Style sheets from UTF-8 bytes to a parsed sheet and freed again, sheet by
// sheet over real sheets of several kinds (bench/data/sheets/: documentation,
// wiki, blog and webmail sheets, sources and licences in
// bench/data/licenses/README.md) and Bootstrap's, each beside
// the peers in the same run: litehtml's style-sheet parser (which also
// parses the declarations) and lexbor's CSS parser (rules, selectors and
// declarations) when the program was built with them.
//
// The engine's case is what a document does with a linked sheet: the bytes
// go into a TCSSStyleSheet (rules, selectors compiled and filed in the
// lookup maps, declarations prepared and shorthands expanded).
//
// Arguments: the sheet's index in kSheets, the parser (0: the engine,
// 1: litehtml, 2: lexbor, 3: the engine's parser alone, its rules not
// filed in a sheet) and the heap state (0: as the earlier cases left
// it; 1: after other work, as in a document load: pages were parsed into
// trees, part of them kept and part freed, so the free lists are
// fragmented). bench/ratios.py turns repeated JSON output into ratios.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "css/htmlcss_parser.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tree.h"

#ifdef HT_HAVE_LITEHTML
#include <litehtml.h>
#endif
#ifdef HT_HAVE_LEXBOR
#include <lexbor/css/css.h>
#endif

namespace {

constexpr const char* kSheets[] = {
    "sheets/rustdoc.css",              // custom properties, many selectors
    "sheets/mdbook_chrome.css",        // a book generator's interface
    "sheets/nodejs_api.css",           // a documentation site
    "sheets/sphinx_basic.css",         // a documentation generator's base
    "sheets/docutils_responsive.css",  // media queries, long comments
    "sheets/expat_ok.min.css",         // a minified framework
    "sheets/ikiwiki_style.css",        // a wiki's base sheet
    "sheets/mediawiki_ooui_core.css",  // a wiki's widget library
    "sheets/wordpress_twentytwentyone.css",  // a blog theme, custom properties
    "sheets/roundcube_elastic.css",    // a webmail skin, long selector lists
    "sheets/horde_imp_screen.css",     // a webmail's mail views
    "bootstrap/bootstrap.css",         // a large framework
    "bootstrap/bootstrap.min.css",     // the same, minified
};
constexpr int kSheetCount = int(std::size(kSheets));

std::string ReadData(const std::string& Name) {
  std::ifstream f(std::string(HT_BENCH_DATA_DIR) + "/" + Name, std::ios::binary);
  if (!f) throw std::runtime_error("benchmark file not found: " + Name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

const std::string& SheetText(int Index) {
  static std::string texts[kSheetCount];
  static bool loaded[kSheetCount] = {};
  if (!loaded[Index]) {
    texts[Index] = ReadData(kSheets[Index]);
    loaded[Index] = true;
  }
  return texts[Index];
}

// Other work of a document load: a page parsed into a tree twice, one tree
// kept (up to a bound over the whole run) and the other freed, and blocks
// of mixed sizes of which every other one stays.
void ChurnHeap() {
  static std::vector<std::unique_ptr<ht::THtNode>> kept;
  static std::vector<std::unique_ptr<char[]>> blocks;
  static const std::string page = ReadData("pages/nodejs_http.html");
  for (int i = 0; i < 2; ++i) {
    auto root = ht::THtNode::CreateTag(&ht::THtmlNode::ClassInfo(), u"");
    ht::THtmlParser parser(ht::Utf8ToWide(page), false);
    ht::SetParserRoot(parser, root.get(), root.get());
    static_cast<ht::THtmlNode*>(root.get())->ReadChildren(parser);
    if (i == 0 && kept.size() < 8) kept.push_back(std::move(root));
  }
  std::vector<std::unique_ptr<char[]>> mixed;
  for (int i = 0; i < 20000; ++i) mixed.push_back(std::make_unique<char[]>(size_t(16 + (i * 37) % 400)));
  for (size_t i = 0; i < mixed.size() && blocks.size() < 80000; i += 2) blocks.push_back(std::move(mixed[i]));
}

void EngineOnce(const std::string& Bytes) {
  auto sheet = std::make_unique<ht::TCSSStyleSheet>();
  sheet->AddCSSUtf8(Bytes, -1);
  benchmark::DoNotOptimize(sheet.get());
}

// The parser alone from the same bytes: every rule read into a section
// (selectors compiled, declarations prepared, shorthands expanded) and the
// sections freed, without filing them in a sheet.
void EngineRulesOnce(const std::string& Bytes) {
  std::vector<std::unique_ptr<ht::TCSSSection>> sections;
  ht::TCSSParser parser(ht::Utf8ToWide(Bytes));
  while (parser.ParseRule()) sections.push_back(std::move(parser.Section));
  benchmark::DoNotOptimize(sections.data());
}

#ifdef HT_HAVE_LITEHTML
void LitehtmlOnce(const std::string& Bytes) {
  auto sheet = std::make_unique<litehtml::css>();
  sheet->parse_stylesheet(Bytes.c_str(), "", nullptr, nullptr);
  benchmark::DoNotOptimize(sheet.get());
}
#endif

#ifdef HT_HAVE_LEXBOR
// One parser, with its selector reader, serves every sheet, as in a program
// that reads many.
lxb_css_parser_t* LexborParser() {
  static lxb_css_parser_t* parser = [] {
    lxb_css_parser_t* p = lxb_css_parser_create();
    if (lxb_css_parser_init(p, nullptr) != LXB_STATUS_OK || lxb_css_parser_selectors_init(p) != LXB_STATUS_OK)
      throw std::runtime_error("lexbor failed");
    return p;
  }();
  return parser;
}

void LexborOnce(const std::string& Bytes) {
  lxb_css_stylesheet_t* sheet = lxb_css_stylesheet_create(nullptr);
  if (!sheet) throw std::runtime_error("lexbor failed");
  if (lxb_css_stylesheet_parse(sheet, LexborParser(), reinterpret_cast<const lxb_char_t*>(Bytes.data()),
                               Bytes.size()) != LXB_STATUS_OK)
    throw std::runtime_error("lexbor failed");
  benchmark::DoNotOptimize(sheet);
  lxb_css_stylesheet_destroy(sheet, true);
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

void BM_SheetParse(benchmark::State& state) {
  KeepFreedMemory();
  if (!ht::CSSProperties()) ht::RegisterCSSProperties();
  const int index = int(state.range(0));
  const std::string& bytes = SheetText(index);
  void (*once)(const std::string&) = &EngineOnce;
  const char* name = "engine";
  switch (state.range(1)) {
#ifdef HT_HAVE_LITEHTML
    case 1:
      once = &LitehtmlOnce;
      name = "litehtml";
      break;
#endif
#ifdef HT_HAVE_LEXBOR
    case 2:
      once = &LexborOnce;
      name = "lexbor";
      break;
#endif
    case 3:
      once = &EngineRulesOnce;
      name = "engine-rules";
      break;
    case 0:
      break;
    default:
      state.SkipWithError("peer not built in");
      return;
  }
  if (state.range(2) != 0) ChurnHeap();
  once(bytes);
  for (auto _ : state) once(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetLabel(std::string(name) + " " + kSheets[index] + (state.range(2) ? " churned" : ""));
  state.counters["KB"] = double(bytes.size()) / 1024.0;
}

// The C library merges the small blocks a parse freed only at a later
// large request, whoever makes it: without this, the parser timed second
// would pay for the first one's frees. A large request and its free at the
// end of each turn make each parser pay for its own frees in its own turn.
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

// The engine's sheet and one peer in turns on the same sheet, each timed by
// the thread's processor clock, so that their ratio is measured under the
// same load; each turn ends by settling what it freed. Arguments: the
// sheet, the peer (1: litehtml, 2: lexbor) and the heap state as above.
// Counters: both throughputs in MB/s and their ratio.
void BM_SheetPaired(benchmark::State& state) {
  KeepFreedMemory();
  if (!ht::CSSProperties()) ht::RegisterCSSProperties();
  const int index = int(state.range(0));
  const std::string& bytes = SheetText(index);
  void (*peer)(const std::string&) = nullptr;
  const char* name = "";
#ifdef HT_HAVE_LITEHTML
  if (state.range(1) == 1) peer = &LitehtmlOnce, name = "litehtml";
#endif
#ifdef HT_HAVE_LEXBOR
  if (state.range(1) == 2) peer = &LexborOnce, name = "lexbor";
#endif
  if (!peer) {
    state.SkipWithError("peer not built in");
    return;
  }
  if (state.range(2) != 0) ChurnHeap();
  EngineOnce(bytes);
  peer(bytes);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    EngineOnce(bytes);
    SettleFreedMemory();
    const double t1 = ThreadSeconds();
    peer(bytes);
    SettleFreedMemory();
    const double t2 = ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const double megabytes = double(bytes.size()) * double(state.iterations()) / 1e6;
  state.SetLabel(std::string(name) + " " + kSheets[index] + (state.range(2) ? " churned" : ""));
  state.counters["engine_MBps"] = megabytes / ours;
  state.counters["peer_MBps"] = megabytes / theirs;
  state.counters["ratio"] = theirs / ours;
}

void PairArgs(benchmark::internal::Benchmark* b) {
  for (int heap = 0; heap < 2; ++heap)
    for (int sheet = 0; sheet < kSheetCount; ++sheet) {
#ifdef HT_HAVE_LITEHTML
      b->Args({sheet, 1, heap});
#endif
#ifdef HT_HAVE_LEXBOR
      b->Args({sheet, 2, heap});
#endif
    }
}
BENCHMARK(BM_SheetPaired)->Apply(PairArgs)->ArgNames({"sheet", "peer", "heap"})->Unit(benchmark::kMicrosecond);

void SheetArgs(benchmark::internal::Benchmark* b) {
  for (int heap = 0; heap < 2; ++heap)
    for (int sheet = 0; sheet < kSheetCount; ++sheet) {
      b->Args({sheet, 0, heap});
      b->Args({sheet, 3, heap});
#ifdef HT_HAVE_LITEHTML
      b->Args({sheet, 1, heap});
#endif
#ifdef HT_HAVE_LEXBOR
      b->Args({sheet, 2, heap});
#endif
    }
}
BENCHMARK(BM_SheetParse)->Apply(SheetArgs)->ArgNames({"sheet", "parser", "heap"})->Unit(benchmark::kMicrosecond);

}  // namespace
