// A write failing part way, as on a full disk, for tests of safe saving:
// while a TFileSizeLimit lives, this process writes no file beyond Bytes
// (writes past it fail with EFBIG instead of raising SIGXFSZ). Works for
// any user, root included, unlike read-only files and folders.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace ht::test {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &kept_);
    keptHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = kept_;
    limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &kept_);
    std::signal(SIGXFSZ, keptHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit kept_{};
  void (*keptHandler_)(int) = nullptr;
};

}  // namespace ht::test
