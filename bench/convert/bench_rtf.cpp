// RTF to HTML over the RTF corpus of the tests (tests/data/rtf, made by
// scripts/gen_rtf_corpus.py), each file taken ten times, against the peers
// converting the same files (converter_peers.h).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "converter_peers.h"
#include "convert/htrtf.h"

namespace {

namespace fs = std::filesystem;

htbench::TConvertCorpus& Corpus() {
  static htbench::TConvertCorpus corpus("rtf", {"report", "tables", "pictures", "scripts", "notes"}, 10);
  return corpus;
}

void BM_RtfToHtml(benchmark::State& state) {
  htbench::TConvertCorpus& corpus = Corpus();
  for (auto _ : state)
    for (const std::string& text : corpus.Texts)
      benchmark::DoNotOptimize(ht::TRTFParser::Convert(text, {}));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.Bytes));
  state.counters["files"] = double(corpus.Texts.size());
}
BENCHMARK(BM_RtfToHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our converter reading the same files from disk and writing HTML files, as
// the peers do.
void BM_RtfFileToHtmlFile(benchmark::State& state) {
  htbench::TConvertCorpus& corpus = Corpus();
  const fs::path out = corpus.Dir / "ours";
  fs::create_directories(out);
  for (auto _ : state)
    for (const fs::path& file : corpus.Files) {
      const std::string html = ht::TRTFParser::FileToHtml(file.string(), {});
      std::ofstream(out / file.filename().replace_extension(".html"), std::ios::binary) << html;
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.Bytes));
}
BENCHMARK(BM_RtfFileToHtmlFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibreOfficeRtfToHtml(benchmark::State& state) { htbench::RunLibreOfficePeer(state, Corpus()); }
BENCHMARK(BM_LibreOfficeRtfToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PandocRtfToHtml(benchmark::State& state) { htbench::RunPandocPeer(state, Corpus(), "rtf"); }
BENCHMARK(BM_PandocRtfToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
