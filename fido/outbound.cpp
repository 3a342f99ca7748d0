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

// The width is a minimum: Hex(2, 3) gives "002", but a wider value keeps all its digits, as
// Hex(4096, 3) gives "1000".
std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", digits, value);
  return buf;
}

// Opens a file we create, with the mode the umask allows, in the group of
// its directory and, in a group-writable one, writable by the group.
int CreateExclusive(const std::string& name, int access = O_WRONLY) {
  const int fd = ::open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd >= 0) base::ShareWithDirectory(std::string(base::DirectoryOf(name)), fd, name);
  return fd;
}

}  // namespace

// With outbound "/out/" of zone 2, node 2:5020/1042 gets the stem "/out/139c0412" and its point 7
// gets "/out/139c0412.pnt/00000007"; the same node in zone 1 gets "/out.001/139c0412". Trailing
// slashes go first, or the zone suffix would land inside the directory instead of on its name.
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

// All words are looked at before the choice, so their order does not matter: "Hold Crsh" gives
// Crash.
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
  std::string_view dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  if (dir.find('\0') != std::string_view::npos) throw base::IoErrorStop{std::string(dir), EINVAL};
  // The missing ones, the nearest first, up to one that is there.
  std::vector<std::string> missing;
  for (std::string_view d = dir; !d.empty() && d != "/";) {
    std::string name(d);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) throw base::IoErrorStop{name, ENOTDIR};
      break;
    }
    missing.push_back(std::move(name));
    d = base::DirectoryOf(d);
    while (d.size() > 1 && d.back() == '/') d.remove_suffix(1);
  }
  // Made one at a time from the top, so that each takes its group before
  // the next is made in it.
  for (auto d = missing.rbegin(); d != missing.rend(); ++d) {
    if (const int error = base::MakeDirectories(*d, 0777); error != 0) throw base::IoErrorStop{*d, error};
    base::ShareWithDirectory(groupOf.empty() ? std::string(base::DirectoryOf(*d)) : groupOf, -1, *d);
  }
}

namespace {

// The lock in the way among `names` (any letter case), if one is there.
std::optional<LockHolder> LockInTheWay(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    const std::string found = base::FindWithoutCase(n);
    struct stat st;
    // lstat, so that a dangling link also counts as a lock. The first name found, in the order
    // given, is the one reported.
    if (::lstat(found.c_str(), &st) != 0) continue;
    LockHolder h;
    h.name = found;
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    // A modification time in the future would give a negative age; it counts as 0.
    h.age = std::max(std::chrono::seconds(0), std::chrono::duration_cast<std::chrono::seconds>(age));
    // O_NONBLOCK keeps a FIFO of that name from hanging the open. If the open fails the lock is
    // still reported, with pid 0.
    const int fd = ::open(found.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      char buf[32] = {};
      const ssize_t n = S_ISREG(st.st_mode) ? ::read(fd, buf, sizeof buf - 1) : 0;
      ::close(fd);
      if (n > 0) {
        long pid = 0;
        // The bound stops after nine digits at most, so the value stays below 1000000000 and fits
        // the cast to pid_t.
        for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9' && pid < 100000000; ++i)
          pid = pid * 10 + (buf[i] - '0');
        h.pid = pid;
        // Signal 0 sends nothing and only tests for the process; EPERM means it exists but belongs
        // to another user. Zero is excluded because kill would take it as our own process group.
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
  // The steady clock keeps the wait right when the system time is changed.
  const auto until = std::chrono::steady_clock::now() + wait;
  std::vector<std::string> locks = rules.others;
  // Our own name joins the list so that its age and holder are examined too, and in other letter
  // cases, which exclusive creation alone would not notice.
  locks.insert(locks.begin(), name);
  bool waited = false;
  for (;;) {
    std::optional<LockHolder> inTheWay = LockInTheWay(locks);
    if (inTheWay && rules.staleAfter && inTheWay->age > *rules.staleAfter) {
      // Stale as the mailer itself takes it: gone, and ours taken.
      if (::unlink(inTheWay->name.c_str()) != 0 && errno != ENOENT)
        throw base::IoErrorStop{inTheWay->name, errno};
      // Looks again from the start, since another of the names may still be in the way.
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
    // Tested only after a look found a lock, so a wait of 0 still gets one full try.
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
  // `rules` is a copy, so the caller's stays unchanged. The .bsy name is missing here because Take
  // adds it.
  rules.others = {node.Calling()};
  return BusyLock::Take(
      node.Busy(), wait, [] { return base::StopSignal() != 0; }, rules);
}

BusyLock::~BusyLock() {
  // An empty name marks a lock that was moved from: the new object removes the file.
  if (name_.empty()) return;
  struct stat st;
  // The descriptor is closed only after this comparison; closed earlier, the inode number could be
  // reused and a foreign lock taken for ours.
  if (::lstat(name_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(name_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

std::string RequestName(std::string_view line) {
  const std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  line.remove_prefix(b);
  // Without a blank after the word, find_first_of gives npos and substr takes the rest: "A.ZIP pw"
  // and "A.ZIP" both give "A.ZIP".
  return std::string(line.substr(0, line.find_first_of(" \t")));
}

std::vector<std::string> RequestFileNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    // CR and LF each end a line, so CR LF leaves an empty one between them, dropped here as a
    // blank line is.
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
  // Keeps a reference: `wanted` must outlive the scan and not change, as found_ runs parallel to
  // it.
  explicit WaitingScan(const std::vector<std::string>& wanted) : wanted_(wanted), found_(wanted.size()) {}

  // word_ and done_ carry over between calls, so a name split over two blocks, "A.Z" and "IP\r\n",
  // is still read as "A.ZIP".
  void Take(std::string_view block) {
    std::size_t i = 0;
    while (i < block.size()) {
      if (done_) {
        // The rest of the line says nothing of its name.
        const char* rest = block.data() + i;
        const std::size_t left = block.size() - i;
        const void* cr = std::memchr(rest, '\r', left);
        const void* lf = std::memchr(rest, '\n', left);
        // The line goes on into the next block; done_ stays set and the skipping resumes there.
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
        // Blanks before the first word are passed over; the first one after it ends the word.
        if (!word_.empty()) done_ = true;
      } else {
        // No name we ask for is longer: a longer word is none of them.
        word_ += c;
        if (word_.size() > kMaxWord) done_ = true;
      }
    }
  }
  // Also to be called once after the last block, or a final line without CR or LF would not be
  // compared.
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

// A request file opened to append to: the node's one there, in any letter
// case of its name, else one made for the request, which a failure
// removes again.
class RequestFileOpen {
 public:
  explicit RequestFileOpen(const NodeFiles& node) : name_(base::FindWithoutCase(node.Request())) {
    fd_ = ::open(name_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0 && errno == ENOENT) {
      fd_ = CreateExclusive(name_, O_RDWR | O_NONBLOCK);
      made_ = fd_ >= 0;
    }
    if (fd_ < 0) throw base::IoErrorStop{name_, errno};
  }
  RequestFileOpen(const RequestFileOpen&) = delete;
  RequestFileOpen& operator=(const RequestFileOpen&) = delete;
  ~RequestFileOpen() { ::close(fd_); }

  int fd() const { return fd_; }
  bool made() const { return made_; }
  // A file made for lines that were all waiting already goes again.
  void DropMade() const {
    if (made_) ::unlink(name_.c_str());
  }
  [[noreturn]] void Fail(int error) const {
    DropMade();
    throw base::IoErrorStop{name_, error};
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool made_ = false;
};

// A regular file, and one that holds a password is for the mailer's
// group, never for everyone.
void GuardRequestFile(const RequestFileOpen& file, const std::vector<std::string>& lines) {
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) file.Fail(errno);
  if (!S_ISREG(st.st_mode)) file.Fail(EINVAL);
  const bool secret = std::any_of(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.find(" !") != std::string::npos; });
  if (secret && (st.st_mode & S_IRWXO) != 0 && ::fchmod(file.fd(), st.st_mode & 07770) != 0) file.Fail(errno);
}

// What the request file holds before the new lines: its length and its
// last two bytes; `scan` learns the names waiting in it.
struct RequestFileEnd {
  off_t length = 0;
  char last[2] = {0, 0};
};

RequestFileEnd ReadRequestFile(const RequestFileOpen& file, WaitingScan& scan) {
  RequestFileEnd end;
  std::vector<char> buf(64 * 1024);
  while (!file.made()) {
    base::ThrowIfStopped();
    const ssize_t n = ::read(file.fd(), buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      file.Fail(errno);
    }
    scan.Take(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    end.last[0] = n >= 2 ? buf[static_cast<std::size_t>(n) - 2] : end.last[1];
    end.last[1] = buf[static_cast<std::size_t>(n) - 1];
    end.length += n;
  }
  scan.EndLine();
  return end;
}

// The lines whose names are not waiting yet, each name once, as the text
// to append; `written` gets the lines it holds.
std::string NewRequestLines(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                            const WaitingScan& scan, std::vector<std::string>& written) {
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
  return text;
}

// `text` after what the file holds, in one write. The last line is first
// completed to CR LF, so that a reader that splits on either sees it end:
// a lone LF is written over as CR LF.
void AppendToRequestFile(const RequestFileOpen& file, const RequestFileEnd& end, std::string text) {
  const off_t length = end.length;
  off_t from = length;
  bool loneLf = false;
  std::string ending;  // what the last line lacks, written before the new lines
  if (length > 0) {
    if (end.last[1] == '\r') {
      ending = "\n";
    } else if (end.last[1] == '\n') {
      if (length == 1 || end.last[0] != '\r') {
        loneLf = true;
        from = length - 1;
        ending = "\r\n";
      }
    } else {
      ending = "\r\n";
    }
  }
  if (!ending.empty()) text = ending.append(text);
  if (::lseek(file.fd(), from, SEEK_SET) < 0) file.Fail(errno);
  if (base::WriteAll(file.fd(), text)) return;
  const int error = errno;
  // Never half a request: the file as it was, byte for byte.
  while (::ftruncate(file.fd(), length) != 0 && errno == EINTR) {
  }
  if (loneLf) {
    while (::pwrite(file.fd(), "\n", 1, length - 1) < 0 && errno == EINTR) {
    }
  }
  file.Fail(error);
}

}  // namespace

std::vector<std::string> AppendRequestFile(const NodeFiles& node, const std::vector<std::string>& lines) {
  const RequestFileOpen file(node);
  GuardRequestFile(file, lines);
  std::vector<std::string> wanted;
  for (const std::string& l : lines) wanted.push_back(RequestName(l));
  WaitingScan scan(wanted);
  const RequestFileEnd end = ReadRequestFile(file, scan);
  std::vector<std::string> written;
  std::string text = NewRequestLines(lines, wanted, scan, written);
  if (text.empty()) {
    file.DropMade();
    return written;
  }
  AppendToRequestFile(file, end, std::move(text));
  return written;
}

namespace {

std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

constexpr std::size_t kMaxWaitingNames = 1 << 20;
// A longer line of a request file is no name a mailer answers: kept cut.
constexpr std::size_t kMaxWaitingLine = 4096;

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

}  // namespace

std::unordered_set<std::string> WaitingNames(const std::string& file) {
  std::unordered_set<std::string> names;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return names;
  const FdCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return names;
  std::vector<char> block(64 * 1024);
  std::string line;
  const auto take = [&names, &line] {
    if (std::string n = RequestName(line); !n.empty()) names.insert(UpperAscii(n));
    line.clear();
  };
  // A stop signal ends the reading of a file that never ends (a sparse
  // terabyte); the names kept are bounded.
  while (names.size() < kMaxWaitingNames) {
    base::ThrowIfStopped();
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = block[static_cast<std::size_t>(i)];
      if (c == '\r' || c == '\n') take();
      else if (line.size() < kMaxWaitingLine) line += c;
    }
  }
  take();
  return names;
}

namespace {

// A fresh file beside `file` for its new text, with its group and mode
// whatever the umask: the mailer reads it as it read the old one. A group
// we may not give: it stays in ours, as a new file would. -1 and `problem`
// set when it cannot be made.
int MakeBeside(const std::string& file, const struct stat& st, std::string& temp, std::string& problem) {
  temp = file + ".zembrik-XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    problem = temp + ": " + std::strerror(errno);
    return -1;
  }
  if (::fchown(out, static_cast<uid_t>(-1), st.st_gid) != 0) {
  }
  if (::fchmod(out, st.st_mode & 07777) != 0) {
    problem = temp + ": " + std::strerror(errno);
    ::close(out);
    ::unlink(temp.c_str());
    return -1;
  }
  return out;
}

// Copies `in` to `out` in blocks without the lines of `name`; the errno
// of a read or write that failed, else 0. A line ends as for the names
// waiting: in CR LF, a lone LF or a lone CR.
int CopyWithout(int in, int out, std::string_view name, Removal& r) {
  r.emptied = true;
  std::string line, kept;
  std::vector<char> block(64 * 1024);
  bool cr = false;  // the line so far ends in a CR: an LF may still follow
  // A long line is passed on in pieces: its name is that of its first
  // kMaxWaitingLine bytes, as for the names waiting, and the rest of it
  // goes or stays with them.
  enum class Long : std::uint8_t { No, Dropped, Kept } longLine = Long::No;
  const auto pass = [&](bool ends) {
    if (longLine == Long::No)
      longLine =
          base::SameWithoutCase(RequestName(base::BlankControls(line)), name) ? Long::Dropped : Long::Kept;
    if (longLine == Long::Dropped) {
      r.found = true;
    } else {
      if (!base::Words(base::BlankControls(line)).empty()) r.emptied = false;
      kept += line;
    }
    line.clear();
    if (ends) longLine = Long::No;
  };
  const auto take = [&] { pass(true); };
  for (;;) {
    base::ThrowIfStopped();
    const ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = block[static_cast<std::size_t>(i)];
      if (cr && c != '\n') take();
      line += c;
      cr = c == '\r';
      if (c == '\n') take();
      else if (line.size() >= kMaxWaitingLine) pass(false);
    }
    if (kept.size() >= block.size()) {
      if (!base::WriteAll(out, kept)) return errno;
      kept.clear();
    }
  }
  take();
  return base::WriteAll(out, kept) ? 0 : errno;
}

}  // namespace

Removal RemoveFromRequestFile(const std::string& file, std::string_view name) {
  Removal r;
  const int in = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (in < 0) {
    r.problem = file + ": " + std::strerror(errno);
    return r;
  }
  const FdCloser closeIn{in};
  struct stat st;
  if (::fstat(in, &st) != 0) {
    r.problem = file + ": " + std::strerror(errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.problem = file + " is not a regular file";
    return r;
  }
  std::string temp;
  const int out = MakeBeside(file, st, temp, r.problem);
  if (out < 0) return r;
  const FdCloser closeOut{out};
  struct Drop {
    std::string& temp;
    ~Drop() {
      if (!temp.empty()) ::unlink(temp.c_str());
    }
  } drop{temp};
  if (const int error = CopyWithout(in, out, name, r); error != 0) {
    r.found = r.emptied = false;
    r.problem = file + ": " + std::strerror(error);
    return r;
  }
  if (!r.found) {
    r.emptied = false;
    return r;
  }
  if (r.emptied) {
    if (::unlink(file.c_str()) != 0) r.problem = file + ": " + std::strerror(errno);
    return r;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) r.problem = file + ": " + std::strerror(errno);
  else temp.clear();
  return r;
}

bool TouchFlowFile(const NodeFiles& node, Flavour flavour) {
  const std::string flow = node.stem + FlowExtension(flavour);
  // Exclusive creation compares exact names on a case-sensitive file system, so a flow file in
  // other letters must be looked for first.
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
    // Set only on success; on a throw the caller's value stays. A flow file made here counts even
    // when every line was already waiting and none was written.
    if (madePoll != nullptr) *madePoll = madeFlow;
    return written;
  } catch (...) {
    // A flow file that was there before the call is kept.
    if (madeFlow) ::unlink((node.stem + FlowExtension(flavour)).c_str());
    throw;
  }
}

}  // namespace fido
