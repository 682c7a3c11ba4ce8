// DOCX to HTML over the DOCX corpus of the tests (tests/data/docx, made by
// scripts/gen_docx_corpus.py), each file taken ten times, against the peers
// converting the same files (converter_peers.h).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <span>

#include "converter_peers.h"
#include "convert/htdocx.h"

namespace {

namespace fs = std::filesystem;

htbench::TConvertCorpus& Corpus() {
  static htbench::TConvertCorpus corpus("docx", {"report", "lists", "notes"}, 10);
  return corpus;
}

void BM_DocxToHtml(benchmark::State& state) {
  htbench::TConvertCorpus& corpus = Corpus();
  for (auto _ : state)
    for (const std::string& text : corpus.Texts)
      benchmark::DoNotOptimize(ht::TDOCXConverter::ConvertBytes(
          std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.Bytes));
  state.counters["files"] = double(corpus.Texts.size());
}
BENCHMARK(BM_DocxToHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our converter reading the same files from disk and writing HTML files, as
// the peers do.
void BM_DocxFileToHtmlFile(benchmark::State& state) {
  htbench::TConvertCorpus& corpus = Corpus();
  const fs::path out = corpus.Dir / "ours";
  fs::create_directories(out);
  for (auto _ : state)
    for (const fs::path& file : corpus.Files) {
      const std::string html = ht::TDOCXConverter::FileToHtml(file.string(), {});
      std::ofstream(out / file.filename().replace_extension(".html"), std::ios::binary) << html;
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.Bytes));
}
BENCHMARK(BM_DocxFileToHtmlFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibreOfficeDocxToHtml(benchmark::State& state) { htbench::RunLibreOfficePeer(state, Corpus()); }
BENCHMARK(BM_LibreOfficeDocxToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PandocDocxToHtml(benchmark::State& state) { htbench::RunPandocPeer(state, Corpus(), "docx"); }
BENCHMARK(BM_PandocDocxToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
