// DOCX to HTML over the DOCX corpus of the tests (tests/data/docx, made by
// scripts/gen_docx_corpus.py), each file taken Copies times, against the
// peers converting the same files: LibreOffice headless (one process for the
// whole set, start-up included) and pandoc (one process per file, as it
// takes one document at a time). The peers run as child processes with
// fixed argument lists (no shell); a peer that is not installed is skipped.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/htdocx.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 10;
constexpr const char* kFiles[] = {"report", "lists", "notes"};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The corpus copied kCopies times into a scratch folder, once.
struct TCorpus {
  fs::path Dir;
  std::vector<fs::path> Files;
  std::vector<std::string> Texts;
  size_t Bytes = 0;
  TCorpus() {
    Dir = fs::temp_directory_path() / ("ht_docx_bench_" + std::to_string(getpid()));
    fs::create_directories(Dir / "in");
    for (int c = 0; c < kCopies; ++c)
      for (const char* name : kFiles) {
        const fs::path to = Dir / "in" / (std::string(name) + "_" + std::to_string(c) + ".docx");
        fs::copy_file(fs::path(HT_TEST_DATA_DIR "/docx") / (std::string(name) + ".docx"), to,
                      fs::copy_options::overwrite_existing);
        Files.push_back(to);
        Texts.push_back(ReadFile(to));
        Bytes += Texts.back().size();
      }
  }
  ~TCorpus() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

TCorpus& Corpus() {
  static TCorpus corpus;
  return corpus;
}

// The program's full path on PATH; empty when it is not installed.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path p = fs::path(dir) / name;
    if (!dir.empty() && access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

// Runs Args (Args[0] a full path) with its output to /dev/null; true when it
// exits with 0.
bool Run(const std::vector<std::string>& Args) {
  std::vector<char*> argv;
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DocxToHtml(benchmark::State& state) {
  TCorpus& corpus = Corpus();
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
  TCorpus& corpus = Corpus();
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

void BM_LibreOfficeDocxToHtml(benchmark::State& state) {
  const std::string soffice = FindProgram("soffice");
  if (soffice.empty()) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  TCorpus& corpus = Corpus();
  const std::string profile = "-env:UserInstallation=file://" + (corpus.Dir / "profile").string();
  std::vector<std::string> args = {soffice, profile, "--headless", "--norestore", "--convert-to", "html",
                                   "--outdir", (corpus.Dir / "lo").string()};
  for (const fs::path& f : corpus.Files) args.push_back(f.string());
  Run(args);  // the first start creates the profile; not measured
  for (auto _ : state)
    if (!Run(args)) state.SkipWithError("LibreOffice failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.Bytes));
}
BENCHMARK(BM_LibreOfficeDocxToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PandocDocxToHtml(benchmark::State& state) {
  const std::string pandoc = FindProgram("pandoc");
  if (pandoc.empty()) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  TCorpus& corpus = Corpus();
  const fs::path out = corpus.Dir / "pandoc.html";
  for (auto _ : state)
    for (const fs::path& f : corpus.Files)
      if (!Run({pandoc, "-f", "docx", "-t", "html", "-o", out.string(), f.string()})) {
        state.SkipWithError("pandoc failed");
        break;
      }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.Bytes));
}
BENCHMARK(BM_PandocDocxToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
