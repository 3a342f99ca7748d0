// What the fuzz targets share: a checked property that stops the run with
// its text, and text given to a routine as a file without touching disk.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

// A broken property is a finding: libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(cond) \
  do { \
    if (!(cond)) { \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort(); \
    } \
  } while (0)

namespace fuzzsupport {

// A date and time from the input, each field within its range.
template <typename Provider>
base::DateTime ConsumeDateTime(Provider& in) {
  base::DateTime now;
  now.year = in.ConsumeIntegralInRange(1980, 2107);
  now.month = in.ConsumeIntegralInRange(1, 12);
  now.day = in.ConsumeIntegralInRange(1, 31);
  now.hour = in.ConsumeIntegralInRange(0, 23);
  now.minute = in.ConsumeIntegralInRange(0, 59);
  now.second = in.ConsumeIntegralInRange(0, 59);
  now.hundredths = in.ConsumeIntegralInRange(0, 99);
  return now;
}

// `bytes` as an anonymous in-memory file, opened by name through /proc.
class MemFile {
 public:
  explicit MemFile(std::string_view bytes) : fd_(::memfd_create("zembrik-fuzz", MFD_CLOEXEC)) {
    FUZZ_CHECK(fd_ >= 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
    FUZZ_CHECK(::lseek(fd_, 0, SEEK_SET) == 0);
  }
  ~MemFile() { ::close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  int fd() const { return fd_; }
  std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// A directory of the run's own, removed at exit; on a tmpfs when there is
// one, since the writers sync every file they make.
inline std::filesystem::path*& ScratchSlot() {
  static std::filesystem::path* dir = nullptr;
  return dir;
}
inline const std::filesystem::path& ScratchDir() {
  namespace fs = std::filesystem;
  fs::path*& dir = ScratchSlot();
  if (dir == nullptr) {
    fs::path base = fs::temp_directory_path();
    if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = (base / "zembrik-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    dir = new fs::path(pattern);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*ScratchSlot(), ec);
    });
  }
  return *dir;
}

// A line ends at CR (an LF right after it is skipped) or, in the Linux
// mode, at a lone LF; Ctrl-Z or the end of the bytes ends the text; a line
// keeps its first `keep` bytes.
inline std::vector<std::string> ReferenceLines(std::string_view b, bool lfEndsLine = false,
                                               std::size_t keep = 255) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < b.size() && b[i] != '\x1A') {
    std::string line;
    while (i < b.size() && b[i] != '\r' && b[i] != '\x1A' && !(lfEndsLine && b[i] == '\n')) {
      if (line.size() < keep) line.push_back(b[i]);
      ++i;
    }
    lines.push_back(line);
    if (i == b.size() || b[i] == '\x1A') break;
    if (b[i++] == '\r' && i < b.size() && b[i] == '\n') ++i;
  }
  return lines;
}

inline bool HasControlEnds(std::string_view s) {
  return !s.empty() &&
         (static_cast<unsigned char>(s.front()) <= 32 || static_cast<unsigned char>(s.back()) <= 32);
}

// The most a relative place may gain in front when resolved: a directory
// of `dirSize` bytes, or HOME for one under "~/".
inline std::size_t PlacePrefix(std::size_t dirSize) {
  const char* home = std::getenv("HOME");
  return std::max(dirSize, home != nullptr ? std::strlen(home) : 0);
}

}  // namespace fuzzsupport
