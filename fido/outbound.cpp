#include "fido/outbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"

namespace fido {

namespace {

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", digits, value);
  return buf;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a file we create, with the mode the umask allows, in the group of
// its directory and, in a group-writable one, writable by the group.
int CreateExclusive(const std::string& name, int access = O_WRONLY) {
  const int fd = ::open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd >= 0) base::ShareWithDirectory(ParentOf(name), fd, name);
  return fd;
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

void MakeDirectories(const std::string& path, const std::string& groupOf) {
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.find('\0') != std::string::npos) throw base::IoErrorStop{dir, EINVAL};
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw base::IoErrorStop{dir, ENOTDIR};
    return;
  }
  const std::size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeDirectories(dir.substr(0, slash), groupOf);
  if (::mkdir(dir.c_str(), 0777) != 0) {
    if (errno != EEXIST) throw base::IoErrorStop{dir, errno};
    return;
  }
  base::ShareWithDirectory(groupOf.empty() ? ParentOf(dir) : groupOf, -1, dir);
}

namespace {

// The lock in the way among `names` (any letter case), if one is there.
std::optional<LockHolder> LockInTheWay(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    const std::string found = base::FindWithoutCase(n);
    struct stat st;
    if (::lstat(found.c_str(), &st) != 0) continue;
    LockHolder h;
    h.name = found;
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    h.age = std::max(std::chrono::seconds(0), std::chrono::duration_cast<std::chrono::seconds>(age));
    const int fd = ::open(found.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      char buf[32] = {};
      const ssize_t n = S_ISREG(st.st_mode) ? ::read(fd, buf, sizeof buf - 1) : 0;
      ::close(fd);
      if (n > 0) {
        long pid = 0;
        for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9' && pid < 100000000; ++i)
          pid = pid * 10 + (buf[i] - '0');
        h.pid = pid;
        h.pidRunning = pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
      }
    }
    return h;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BusyLock> BusyLock::Take(const std::string& name, std::chrono::milliseconds wait,
                                       const std::function<bool()>& stop, const LockRules& rules) {
  const auto until = std::chrono::steady_clock::now() + wait;
  std::vector<std::string> locks = rules.others;
  locks.insert(locks.begin(), name);
  bool waited = false;
  for (;;) {
    std::optional<LockHolder> inTheWay = LockInTheWay(locks);
    if (inTheWay && rules.staleAfter && inTheWay->age > *rules.staleAfter) {
      // Stale as the mailer itself takes it: gone, and ours taken.
      if (::unlink(inTheWay->name.c_str()) != 0 && errno != ENOENT)
        throw base::IoErrorStop{inTheWay->name, errno};
      continue;
    }
    if (!inTheWay) {
      const int fd = CreateExclusive(name);
      if (fd >= 0) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        const bool written = base::WriteAll(fd, pid);
        const int error = errno;
        struct stat st;
        const bool known = ::fstat(fd, &st) == 0;
        if (!written || !known) {
          ::close(fd);
          ::unlink(name.c_str());
          throw base::IoErrorStop{name, error};
        }
        // Kept open: while it is, no other file can take its inode number.
        return BusyLock(name, fd, st.st_dev, st.st_ino);
      }
      if (errno == EINTR) continue;
      if (errno != EEXIST) throw base::IoErrorStop{name, errno};
      continue;  // made meanwhile: looked at again
    }
    if (std::chrono::steady_clock::now() >= until || (stop && stop())) {
      if (rules.holder != nullptr) *rules.holder = *inTheWay;
      return std::nullopt;
    }
    if (!waited && rules.waiting) rules.waiting();
    waited = true;
    // The mailer is in session with the node: look again shortly.
    timespec step{0, 50 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
}

std::optional<BusyLock> TakeNodeLock(const NodeFiles& node, std::chrono::milliseconds wait, LockRules rules) {
  rules.others = {node.Calling()};
  return BusyLock::Take(
      node.Busy(), wait, [] { return base::StopSignal() != 0; }, rules);
}

BusyLock::~BusyLock() {
  if (name_.empty()) return;
  struct stat st;
  if (::lstat(name_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(name_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

std::string RequestName(std::string_view line) {
  const std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  line.remove_prefix(b);
  return std::string(line.substr(0, line.find_first_of(" \t")));
}

std::vector<std::string> RequestFileNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    if (std::string name = RequestName(text.substr(i, end - i)); !name.empty())
      names.push_back(std::move(name));
    i = end + 1;
  }
  return names;
}

namespace {

// The first word of each line of a request file, read block by block: it
// marks which of `wanted` (first words) are waiting there already.
class WaitingScan {
 public:
  explicit WaitingScan(const std::vector<std::string>& wanted) : wanted_(wanted), found_(wanted.size()) {}

  void Take(std::string_view block) {
    std::size_t i = 0;
    while (i < block.size()) {
      if (done_) {
        // The rest of the line says nothing of its name.
        const char* rest = block.data() + i;
        const std::size_t left = block.size() - i;
        const void* cr = std::memchr(rest, '\r', left);
        const void* lf = std::memchr(rest, '\n', left);
        if (cr == nullptr && lf == nullptr) return;
        const char* end = static_cast<const char*>(cr == nullptr   ? lf
                                                   : lf == nullptr ? cr
                                                                   : std::min(cr, lf));
        i = static_cast<std::size_t>(end - block.data());
      }
      const char c = block[i++];
      if (c == '\r' || c == '\n') {
        EndLine();
      } else if (c == ' ' || c == '\t') {
        if (!word_.empty()) done_ = true;
      } else {
        // No name we ask for is longer: a longer word is none of them.
        word_ += c;
        if (word_.size() > kMaxWord) done_ = true;
      }
    }
  }
  void EndLine() {
    for (std::size_t i = 0; i < wanted_.size(); ++i)
      if (!found_[i] && word_.size() <= kMaxWord && base::SameWithoutCase(word_, wanted_[i]))
        found_[i] = true;
    word_.clear();
    done_ = false;
  }
  bool Found(std::size_t i) const { return found_[i]; }

 private:
  static constexpr std::size_t kMaxWord = 1024;
  const std::vector<std::string>& wanted_;
  std::vector<bool> found_;
  std::string word_;
  bool done_ = false;
};

}  // namespace

std::vector<std::string> AppendRequestFile(const NodeFiles& node, const std::vector<std::string>& lines) {
  const std::string name = base::FindWithoutCase(node.Request());
  bool made = false;
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    fd = CreateExclusive(name, O_RDWR | O_NONBLOCK);
    made = fd >= 0;
  }
  if (fd < 0) throw base::IoErrorStop{name, errno};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto fail = [&](int error) {
    if (made) ::unlink(name.c_str());
    throw base::IoErrorStop{name, error};
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(errno);
  if (!S_ISREG(st.st_mode)) fail(EINVAL);
  // A password is for the mailer's group, never for everyone.
  const bool secret = std::any_of(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.find(" !") != std::string::npos; });
  if (secret && (st.st_mode & S_IRWXO) != 0 && ::fchmod(fd, st.st_mode & 07770) != 0) fail(errno);

  std::vector<std::string> wanted;
  for (const std::string& l : lines) wanted.push_back(RequestName(l));
  WaitingScan scan(wanted);
  off_t length = 0;
  char last[2] = {0, 0};  // the last two bytes
  {
    std::vector<char> buf(64 * 1024);
    for (;;) {
      if (made) break;
      base::ThrowIfStopped();
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      scan.Take(std::string_view(buf.data(), static_cast<std::size_t>(n)));
      last[0] = n >= 2 ? buf[static_cast<std::size_t>(n) - 2] : last[1];
      last[1] = buf[static_cast<std::size_t>(n) - 1];
      length += n;
    }
    scan.EndLine();
  }

  std::vector<std::string> written;
  std::vector<std::string> taken;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (wanted[i].empty() || scan.Found(i)) continue;
    bool again = false;
    for (const std::string& t : taken) again = again || base::SameWithoutCase(t, wanted[i]);
    if (again) continue;
    taken.push_back(wanted[i]);
    written.push_back(lines[i]);
    text += lines[i];
    text += "\r\n";
  }
  if (text.empty()) {
    if (made) ::unlink(name.c_str());
    return written;
  }

  // The last line completed to CR LF, so that a reader that splits on
  // either sees it end: a lone LF is written over as CR LF.
  off_t from = length;
  bool loneLf = false;
  std::string ending;  // what the last line lacks, written before the new lines
  if (length > 0) {
    if (last[1] == '\r') {
      ending = "\n";
    } else if (last[1] == '\n') {
      if (length == 1 || last[0] != '\r') {
        loneLf = true;
        from = length - 1;
        ending = "\r\n";
      }
    } else {
      ending = "\r\n";
    }
  }
  if (!ending.empty()) text = ending.append(text);
  if (::lseek(fd, from, SEEK_SET) < 0) fail(errno);
  if (!base::WriteAll(fd, text)) {
    const int error = errno;
    // Never half a request: the file as it was, byte for byte.
    while (::ftruncate(fd, length) != 0 && errno == EINTR) {
    }
    if (loneLf) {
      while (::pwrite(fd, "\n", 1, length - 1) < 0 && errno == EINTR) {
      }
    }
    fail(error);
  }
  return written;
}

bool TouchFlowFile(const NodeFiles& node, Flavour flavour) {
  const std::string flow = node.stem + FlowExtension(flavour);
  if (base::FindWithoutCase(flow) != flow) return false;  // another letter case of it
  const int fd = CreateExclusive(flow);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != EEXIST) throw base::IoErrorStop{flow, errno};
  return false;
}

std::vector<std::string> WriteRequest(const NodeFiles& node, const std::vector<std::string>& lines,
                                      Flavour flavour, bool* madePoll) {
  const bool madeFlow = TouchFlowFile(node, flavour);
  try {
    std::vector<std::string> written = AppendRequestFile(node, lines);
    if (madePoll != nullptr) *madePoll = madeFlow;
    return written;
  } catch (...) {
    if (madeFlow) ::unlink((node.stem + FlowExtension(flavour)).c_str());
    throw;
  }
}

}  // namespace fido
