#include "fido/outbound.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/stop.h"
#include "base/text.h"

namespace fido {

namespace {

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", digits, value);
  return buf;
}

// The name of `path` as the directory holds it in any letter case: the
// exact name first; `path` itself when there is none.
std::string ExistingWithoutCase(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return base::FindWithoutCase("", path);
  return base::FindWithoutCase(std::string_view(path).substr(0, slash + 1), std::string_view(path).substr(slash + 1));
}

std::string ReadRegularFile(int fd, const std::string& name) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw base::IoErrorStop{name, errno};
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

NodeFiles NodeFilesOf(std::string_view outbound, std::uint16_t outboundZone, const FidoAddress& node) {
  std::string_view top = outbound;
  while (top.size() > 1 && top.back() == '/') top.remove_suffix(1);
  NodeFiles f;
  f.dir = top.empty() ? std::string(1, '.') : std::string(top);
  // Appended piece by piece: GCC 12 warns falsely of overlap on "x" + s here.
  if (node.Zone != 0 && node.Zone != outboundZone) {
    f.dir += '.';
    f.dir += Hex(node.Zone, 3);
  }
  const std::string netNode = Hex(node.Net, 4) + Hex(node.Node, 4);
  if (node.Point != 0) {
    f.dir += '/';
    f.dir += netNode;
    f.dir += ".pnt";
    f.stem = f.dir;
    f.stem += '/';
    f.stem += Hex(node.Point, 8);
  } else {
    f.stem = f.dir;
    f.stem += '/';
    f.stem += netNode;
  }
  return f;
}

Flavour FlavourOf(std::string_view attrib) {
  bool crash = false, direct = false, hold = false;
  for (const std::string_view w : base::Words(attrib)) {
    crash = crash || base::SameWithoutCase(w, "Crsh");
    direct = direct || base::SameWithoutCase(w, "Direct");
    hold = hold || base::SameWithoutCase(w, "Hold");
  }
  if (crash) return Flavour::Crash;
  if (direct) return Flavour::Direct;
  if (hold) return Flavour::Hold;
  return Flavour::Normal;
}

std::string FlowExtension(Flavour f) {
  switch (f) {
    case Flavour::Crash: return ".clo";
    case Flavour::Direct: return ".dlo";
    case Flavour::Hold: return ".hlo";
    case Flavour::Normal: break;
  }
  return ".flo";
}

void MakeDirectories(const std::string& path) {
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.find('\0') != std::string::npos) throw base::IoErrorStop{dir, EINVAL};
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw base::IoErrorStop{dir, ENOTDIR};
    return;
  }
  const std::size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeDirectories(dir.substr(0, slash));
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) throw base::IoErrorStop{dir, errno};
}

std::optional<BusyLock> BusyLock::Take(const std::string& name, std::chrono::milliseconds wait,
                                       const std::function<bool()>& stop) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      const bool written = base::WriteAll(fd, pid);
      const int error = errno;
      ::close(fd);
      if (!written) {
        ::unlink(name.c_str());
        throw base::IoErrorStop{name, error};
      }
      return BusyLock(name);
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) throw base::IoErrorStop{name, errno};
    if (std::chrono::steady_clock::now() >= until || (stop && stop())) return std::nullopt;
    // The mailer is in session with the node: look again shortly.
    timespec step{0, 50 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
}

BusyLock::~BusyLock() {
  if (!name_.empty()) ::unlink(name_.c_str());
}

std::vector<std::string> RequestFileNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(i, end - i);
    const std::size_t b = line.find_first_not_of(" \t");
    if (b != std::string_view::npos) {
      line.remove_prefix(b);
      names.emplace_back(line.substr(0, line.find_first_of(" \t")));
    }
    i = end + 1;
  }
  return names;
}

std::vector<std::string> AppendRequestFile(const NodeFiles& node, const std::vector<std::string>& names) {
  const std::string name = ExistingWithoutCase(node.Request());
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) throw base::IoErrorStop{name, errno};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) throw base::IoErrorStop{name, errno};
  if (!S_ISREG(st.st_mode)) throw base::IoErrorStop{name, EINVAL};

  std::vector<std::string> waiting = RequestFileNames(ReadRegularFile(fd, name));
  auto isWaiting = [&waiting](const std::string& n) {
    for (const std::string& w : waiting)
      if (base::SameWithoutCase(w, n)) return true;
    return false;
  };
  std::vector<std::string> written;
  std::string lines;
  for (const std::string& n : names) {
    if (n.empty() || isWaiting(n)) continue;
    waiting.push_back(n);
    written.push_back(n);
    lines += n;
    lines += "\r\n";
  }
  if (lines.empty()) return written;

  // A last line without its end would join the first new name.
  const off_t length = st.st_size;
  if (length > 0) {
    char last = 0;
    if (::pread(fd, &last, 1, length - 1) == 1 && last != '\n' && last != '\r') lines.insert(0, "\r\n");
  }
  if (::lseek(fd, length, SEEK_SET) < 0) throw base::IoErrorStop{name, errno};
  if (!base::WriteAll(fd, lines)) {
    const int error = errno;
    // Never half a request: the file as it was.
    while (::ftruncate(fd, length) != 0 && errno == EINTR) {
    }
    throw base::IoErrorStop{name, error};
  }
  return written;
}

void TouchFlowFile(const NodeFiles& node, Flavour flavour) {
  const std::string flow = node.stem + FlowExtension(flavour);
  if (ExistingWithoutCase(flow) != flow) return;  // another letter case of it
  const int fd = ::open(flow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != EEXIST) throw base::IoErrorStop{flow, errno};
}

}  // namespace fido
