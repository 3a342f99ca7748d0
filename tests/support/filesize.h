// A file-size limit stands for a full disk: with SIGXFSZ ignored, a write
// past the limit fails with EFBIG. Both are put back by Lift or at the end.
#pragma once
#include <sys/resource.h>

#include <csignal>

namespace testsupport {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &before_) != 0) return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &saved_) != 0) return;
    signalSet_ = true;
    struct rlimit small = before_;
    small.rlim_cur = bytes;
    limitSet_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool ok() const { return limitSet_; }
  void Lift() {
    if (limitSet_) ::setrlimit(RLIMIT_FSIZE, &before_);
    if (signalSet_) ::sigaction(SIGXFSZ, &saved_, nullptr);
    limitSet_ = signalSet_ = false;
  }

 private:
  struct rlimit before_ = {};
  struct sigaction saved_ = {};
  bool signalSet_ = false;
  bool limitSet_ = false;
};

}  // namespace testsupport
