// What the document converter benchmarks share: a test corpus copied into
// a scratch folder, and the peers (LibreOffice headless, pandoc) converting
// the same files as child processes with fixed argument lists (no shell).
// A peer that is not installed is skipped.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace htbench {

// The files Names of tests/data/<Extension>/ (each "<name>.<Extension>")
// copied Copies times into a scratch folder that goes with the corpus.
struct TConvertCorpus {
  std::filesystem::path Dir;
  std::vector<std::filesystem::path> Files;
  std::vector<std::string> Texts;
  size_t Bytes = 0;

  TConvertCorpus(const std::string& Extension, std::initializer_list<const char*> Names, int Copies);
  ~TConvertCorpus();
  TConvertCorpus(const TConvertCorpus&) = delete;
  TConvertCorpus& operator=(const TConvertCorpus&) = delete;
};

// LibreOffice converting the whole corpus to HTML in one process per
// iteration, start-up included.
void RunLibreOfficePeer(benchmark::State& State, const TConvertCorpus& Corpus);
// pandoc converting the corpus from Format to HTML, one process per file (it
// takes one document at a time).
void RunPandocPeer(benchmark::State& State, const TConvertCorpus& Corpus, const std::string& Format);

}  // namespace htbench
