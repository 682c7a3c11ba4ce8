// SVG path data throughput over icon-like paths (bench/data/icon_paths.txt:
// one path per line, compact icon-set style with relative commands, implicit
// repetition, arcs with packed flags and run-together numbers).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "canvas/htcanvas_path.h"

using namespace ht;

namespace {

const std::vector<WString>& IconPaths() {
  static const std::vector<WString> paths = [] {
    std::vector<WString> out;
    std::ifstream in(HT_BENCH_DATA_DIR "/icon_paths.txt");
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) out.push_back(Utf8ToWide(line));
    return out;
  }();
  return paths;
}

size_t TotalChars(const std::vector<WString>& paths) {
  size_t n = 0;
  for (const WString& p : paths) n += p.size();
  return n;
}

// Bytes counted are those of the path data as 8-bit text (one per character).
void BM_ParseSVGPath(benchmark::State& state) {
  const auto& paths = IconPaths();
  if (paths.empty()) {
    state.SkipWithError("bench/data/icon_paths.txt not found");
    return;
  }
  THtCustomPath path;
  for (auto _ : state) {
    for (const WString& d : paths) {
      path.Clear();
      path.ParseSVGPath(d);
      benchmark::DoNotOptimize(path.Count());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalChars(paths)));
}
BENCHMARK(BM_ParseSVGPath);

void BM_GetSVGPathData(benchmark::State& state) {
  const auto& paths = IconPaths();
  std::vector<THtCustomPath> parsed(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) parsed[i].ParseSVGPath(paths[i]);
  size_t written = 0;
  for (const auto& p : parsed) written += p.GetSVGPathData().size();
  for (auto _ : state)
    for (const auto& p : parsed) benchmark::DoNotOptimize(p.GetSVGPathData());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
}
BENCHMARK(BM_GetSVGPathData);

}  // namespace
