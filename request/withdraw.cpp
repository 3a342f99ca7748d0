#include "request/withdraw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"
#include "fido/outbound.h"

namespace request {

namespace {

// The request file without the lines of `name`: written beside it and
// renamed over it, so the mailer sees the old file or the new one.
std::string Rewrite(const std::string& file, const std::string& name, bool& empty, bool& found) {
  const base::OwnFile f = base::ReadOwnFile(file);
  if (f.status != base::OwnFile::Status::Read) return base::OwnFileProblem(file, f);
  std::string kept;
  std::string_view rest = f.text;
  found = false;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    end = end == std::string_view::npos ? rest.size() : end + 1;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end);
    if (base::SameWithoutCase(fido::RequestName(base::BlankControls(line)), name)) found = true;
    else kept += line;
  }
  empty = base::Words(base::BlankControls(kept)).empty();
  if (!found) return {};
  if (empty) return ::unlink(file.c_str()) == 0 ? std::string() : file + ": " + std::strerror(errno);
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return file + ": " + std::strerror(errno);
  const std::string temp = file + ".zembrik-new";
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 07777);
  if (fd < 0) return temp + ": " + std::strerror(errno);
  // The old file's group and mode, whatever the umask: the mailer reads
  // it as it read that one.
  if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // A group we may not give: it stays in ours, as a new file would.
  }
  ::fchmod(fd, st.st_mode & 07777);
  const bool written = base::WriteAll(fd, kept);
  const int error = errno;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
    const int e = written ? errno : error;
    ::unlink(temp.c_str());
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
  node.dir = node.stem.substr(0, node.stem.rfind('/') + 1);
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
