/*
 * Builds the scratch corpus for the converter benchmarks and runs soffice or pandoc over it as
 * child processes. The constructor copies and loads the files; the peer functions later pass their
 * paths to Run, which blocks until the child exits, so a timed run includes process start and
 * exit. Converted output and the LibreOffice profile go below the corpus's Dir, which the
 * destructor removes.
 */
#include "converter_peers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace htbench {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program's full path on PATH; empty when it is not installed.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  // An empty PATH entry, which a shell reads as the current directory, is passed over.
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
  // The pointers refer into Args' own strings, so Args must stay unchanged until the spawn; the
  // list ends with a null pointer.
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly; on failure there is no child to wait for.
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child ended by a signal has no exit code and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TConvertCorpus::TConvertCorpus(const std::string& Extension, std::initializer_list<const char*> Names,
                               int Copies) {
  // The process id keeps benchmarks running at the same time out of each other's folders.
  Dir = fs::temp_directory_path() / ("ht_" + Extension + "_bench_" + std::to_string(getpid()));
  fs::create_directories(Dir / "in");
  for (int c = 0; c < Copies; ++c)
    for (const char* name : Names) {
      // The copy number keeps names distinct: "report" taken twice as rtf gives report_0.rtf and
      // report_1.rtf.
      const fs::path to = Dir / "in" / (std::string(name) + "_" + std::to_string(c) + "." + Extension);
      fs::copy_file(fs::path(HT_TEST_DATA_DIR) / Extension / (std::string(name) + "." + Extension), to,
                    fs::copy_options::overwrite_existing);
      Files.push_back(to);
      Texts.push_back(ReadFile(to));
      Bytes += Texts.back().size();
    }
}

TConvertCorpus::~TConvertCorpus() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(Dir, ec);
}

void RunLibreOfficePeer(benchmark::State& State, const TConvertCorpus& Corpus) {
  const std::string soffice = FindProgram("soffice");
  if (soffice.empty()) {
    State.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  // A profile of its own keeps this run apart from a LibreOffice the user already has open.
  const std::string profile = "-env:UserInstallation=file://" + (Corpus.Dir / "profile").string();
  std::vector<std::string> args = {soffice, profile, "--headless", "--norestore", "--convert-to", "html",
                                   "--outdir", (Corpus.Dir / "lo").string()};
  for (const fs::path& f : Corpus.Files) args.push_back(f.string());
  Run(args);  // the first start creates the profile; not measured
  for (auto _ : State)
    if (!Run(args)) State.SkipWithError("LibreOffice failed");
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Corpus.Bytes));
}

void RunPandocPeer(benchmark::State& State, const TConvertCorpus& Corpus, const std::string& Format) {
  const std::string pandoc = FindProgram("pandoc");
  if (pandoc.empty()) {
    State.SkipWithError("pandoc is not installed");
    return;
  }
  // Each conversion overwrites this one file, as only the time matters.
  const fs::path out = Corpus.Dir / "pandoc.html";
  for (auto _ : State)
    for (const fs::path& f : Corpus.Files)
      if (!Run({pandoc, "-f", Format, "-t", "html", "-o", out.string(), f.string()})) {
        State.SkipWithError("pandoc failed");
        break;
      }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Corpus.Bytes));
}

}  // namespace htbench
