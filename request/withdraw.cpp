#include "request/withdraw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"
#include "fido/outbound.h"

namespace request {

namespace {

// The request file without the lines of `name`, read and written in
// blocks (a file of any length): written beside it under a fresh name,
// made exclusively, and renamed over it, so the mailer sees the old file
// or the new one.
std::string Rewrite(const std::string& file, const std::string& name, bool& empty, bool& found) {
  const int in = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return file + ": " + std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeIn{in};
  struct stat st;
  if (::fstat(in, &st) != 0) return file + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return file + " is not a regular file";
  std::string temp = file + ".zembrik-XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return temp + ": " + std::strerror(errno);
  Closer closeOut{out};
  // The old file's group and mode, whatever the umask: the mailer reads
  // it as it read that one. A group we may not give: it stays in ours, as
  // a new file would.
  if (::fchown(out, static_cast<uid_t>(-1), st.st_gid) != 0) {
  }
  if (::fchmod(out, st.st_mode & 07777) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return temp + ": " + std::strerror(e);
  }
  found = false;
  empty = true;
  std::string line, kept;
  std::vector<char> block(64 * 1024);
  int error = 0;
  const auto take = [&] {
    if (base::SameWithoutCase(fido::RequestName(base::BlankControls(line)), name)) {
      found = true;
    } else {
      if (!base::Words(base::BlankControls(line)).empty()) empty = false;
      kept += line;
    }
    line.clear();
  };
  for (;;) {
    base::ThrowIfStopped();
    const ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      line += block[static_cast<std::size_t>(i)];
      if (block[static_cast<std::size_t>(i)] == '\n') take();
    }
    if (kept.size() >= block.size()) {
      if (!base::WriteAll(out, kept)) error = errno;
      kept.clear();
    }
    if (error != 0) break;
  }
  if (error == 0) {
    take();
    if (!base::WriteAll(out, kept)) error = errno;
  }
  const auto drop = [&temp] { ::unlink(temp.c_str()); };
  if (error != 0) {
    drop();
    return file + ": " + std::strerror(error);
  }
  if (!found) {
    drop();
    return {};
  }
  if (empty) {
    drop();
    return ::unlink(file.c_str()) == 0 ? std::string() : file + ": " + std::strerror(errno);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int e = errno;
    drop();
    return file + ": " + std::strerror(e);
  }
  return {};
}

}  // namespace

namespace {

Withdrawal Withdraw(const JournalEntry& e, const std::string& journalPath, const base::DateTime& now,
                    std::chrono::milliseconds busyWait, std::optional<std::chrono::seconds> staleAfter) {
  Withdrawal w;
  // The lock as a request takes it: the mailer's in any letter case, a stale one removed.
  fido::NodeFiles node;
  node.stem = e.place.substr(0, e.place.size() - 4);
  node.dir = base::DirectoryOf(node.stem);
  fido::LockRules rules;
  rules.staleAfter = staleAfter;
  const std::optional<fido::BusyLock> lock = fido::TakeNodeLock(node, busyWait, rules);
  base::ThrowIfStopped();
  if (!lock) {
    w.notice = "The mailer is busy with the BBS: Del again later";
    return w;
  }
  bool empty = false, found = false;
  const std::string file = base::FindWithoutCase(e.place);
  if (std::string problem = Rewrite(file, e.name, empty, found); !problem.empty()) {
    w.notice = problem;
    return w;
  }
  if (!found) {
    w.notice = e.name + " is no longer waiting: the mailer has taken it";
    return w;
  }
  if (empty && !e.poll.empty()) {
    // Only the poll this request made, and only while nothing is in it.
    struct stat st;
    if (::lstat(e.poll.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(e.poll.c_str());
  }
  JournalEntry back = e;
  back.time = now;
  back.transport = std::string(kWithdrawn);
  const std::string problem = AppendJournal(journalPath, {back});
  w.done = true;
  w.notice = problem.empty() ? e.name + " taken out of the request file" : e.name + " taken out; " + problem;
  return w;
}

}  // namespace

Withdrawal WithdrawRequest(const JournalEntry& e, const std::string& journalPath, const base::DateTime& now,
                           std::chrono::milliseconds busyWait,
                           std::optional<std::chrono::seconds> staleAfter) {
  if (e.transport != kByOutbound || e.place.size() < 4) {
    Withdrawal w;
    w.notice = e.name + " is a NetMail request: it cannot be taken back";
    return w;
  }
  try {
    return Withdraw(e, journalPath, now, busyWait, staleAfter);
  } catch (const base::IoErrorStop& stop) {
    Withdrawal w;
    w.notice = stop.file + ": " + std::strerror(stop.error);
    return w;
  }
}

}  // namespace request
