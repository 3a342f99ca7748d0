#include "request/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/text.h"
#include "fido/address.h"

namespace request {

namespace {

// The time and the six texts of JournalLine. With another number, the lines already in a journal
// would count as damaged.
constexpr int kFields = 7;

// The "-" keeps an empty field visible between its tabs. A text that is itself "-" therefore reads
// back as empty.
std::string Field(std::string_view s) {
  if (s.empty()) return "-";
  std::string f = base::BlankControls(s);
  return f;
}

std::string_view Unfield(std::string_view s) { return s == "-" ? std::string_view() : s; }

// Takes digits only, no sign or blank. It has no check for overflow, so callers pass short pieces:
// ReadTime gives four digits at most. After a failure v may hold a part, as 1 for "1x".
bool Number(std::string_view s, int& v) {
  if (s.empty()) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

bool ReadTime(std::string_view s, base::DateTime& t) {
  // "YYYY-MM-DD hh:mm:ss"
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return false;
  if (!Number(s.substr(0, 4), t.year) || !Number(s.substr(5, 2), t.month) || !Number(s.substr(8, 2), t.day) ||
      !Number(s.substr(11, 2), t.hour) || !Number(s.substr(14, 2), t.minute) ||
      !Number(s.substr(17, 2), t.second))
    return false;
  t.hundredths = 0;
  // Each number is checked by itself, not against the calendar: day 31 passes in every month, and
  // second 60 allows for a leap second.
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
         t.second <= 60;
}

std::string Problem(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Ours, and no one else may write it: what it says can be believed.
std::string Untrusted(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
  if (st.st_uid != ::geteuid()) return path + ": another user's file; not used (remove it)";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return path + ": others can write it; not used (chmod go-w, or remove it)";
  return {};
}

// The lock, waited for a little: another program appends a line at most.
bool Lock(int fd, int how) {
  // 200 tries with 10 ms between them: about two seconds, then the caller gets false. An error
  // other than a held lock or a signal ends the wait at once.
  for (int tries = 0; tries < 200; ++tries) {
    if (::flock(fd, how | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    timespec step{0, 10 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
  return false;
}

}  // namespace

std::string JournalLine(const JournalEntry& e) {
  std::string line = base::StampText(e.time);
  for (const std::string* f : {&e.address, &e.name, &e.transport, &e.place, &e.poll, &e.list}) {
    line += '\t';
    line += Field(*f);
  }
  line += '\n';
  return line;
}

std::optional<JournalEntry> ParseJournalLine(std::string_view line) {
  std::string_view fields[kFields];
  int n = 0;
  while (n < kFields) {
    const std::size_t tab = line.find('\t');
    fields[n++] = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
    if (n == kFields) return std::nullopt;  // one field too many
  }
  if (n != kFields) return std::nullopt;
  // Our lines hold no control byte (they are written as blanks), and the
  // address names a node: anything else was damaged outside.
  for (std::string_view f : fields)
    for (char ch : f)
      if (static_cast<unsigned char>(ch) < 0x20) return std::nullopt;
  if (fido::AddressMissing(fido::ParseAddress(Unfield(fields[1])))) return std::nullopt;
  JournalEntry e;
  if (!ReadTime(fields[0], e.time)) return std::nullopt;
  e.address = std::string(Unfield(fields[1]));
  e.name = std::string(Unfield(fields[2]));
  e.transport = std::string(Unfield(fields[3]));
  e.place = std::string(Unfield(fields[4]));
  e.poll = std::string(Unfield(fields[5]));
  e.list = std::string(Unfield(fields[6]));
  if (e.address.empty() || e.name.empty()) return std::nullopt;
  if (e.transport.empty() || e.transport.find(' ') != std::string::npos) return std::nullopt;
  if (e.transport == kReceived && e.place.empty()) return std::nullopt;
  return e;
}

// A relative path is passed over as if unset, so the journal does not depend on the current
// directory. An empty result reads as an empty journal, but appending to it returns a message.
std::string JournalPath(const std::function<const char*(const char*)>& getenv) {
  const char* state = getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/zembrik/requests";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/zembrik/requests";
  return {};
}

JournalRead ReadJournal(const std::string& path, std::size_t bound,
                        const std::function<bool(JournalEntry&)>& keep) {
  JournalRead r;
  if (path.empty()) return r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) r.refused = Problem(path, errno);
    return r;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    r.refused = Problem(path, errno);
    return r;
  }
  r.refused = Untrusted(path, st);
  if (!r.refused.empty()) return r;
  const off_t size = st.st_size;
  const off_t from = size > static_cast<off_t>(bound) ? size - static_cast<off_t>(bound) : 0;
  // Read in blocks, each line taken as it ends: the memory is that of the
  // entries kept, not of the journal.
  r.cut = from > 0;
  bool first = true;  // cut into a line: that line is not one of those read
  std::string line;
  std::vector<char> block(1 << 20);
  for (off_t at = from; at < size;) {
    const ssize_t n = ::pread(fd, block.data(),
                              std::min<std::size_t>(block.size(), static_cast<std::size_t>(size - at)), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += n;
    std::string_view rest(block.data(), static_cast<std::size_t>(n));
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      // A last line without its end is still being written.
      if (nl == std::string_view::npos) {
        line.append(rest);
        break;
      }
      line.append(rest.substr(0, nl));
      rest.remove_prefix(nl + 1);
      if (!std::exchange(first, false) || from == 0) {
        if (std::optional<JournalEntry> e = ParseJournalLine(line)) {
          if (!keep || keep(*e)) r.entries.push_back(std::move(*e));
        } else {
          ++r.damaged;
        }
      }
      line.clear();
    }
  }
  // What the doubling left over is a third of a journal of years.
  if (r.entries.capacity() > r.entries.size() + r.entries.size() / 8) r.entries.shrink_to_fit();
  return r;
}

std::string AppendJournal(const std::string& path, const std::vector<JournalEntry>& entries) {
  if (entries.empty()) return {};
  if (path.empty()) return "the request journal has no place: HOME is not set";
  // What cannot be made shows in the open that follows.
  base::MakeDirectories(base::DirectoryOf(path), 0700);
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
  if (fd < 0) return Problem(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return Problem(path, errno);
  if (std::string problem = Untrusted(path, st); !problem.empty()) return problem;
  if (!Lock(fd, LOCK_EX)) return path + ": locked by another program; the request is not in the journal";
  for (const JournalEntry& e : entries) {
    // One write for each line: an appended line is never split. One cut
    // short (a full disk) goes out again, the journal back to where it
    // was, so that the next line is not glued to half of it.
    const std::string line = JournalLine(e);
    if (::fstat(fd, &st) != 0) return Problem(path, errno);
    const ssize_t n = ::write(fd, line.data(), line.size());
    if (n == static_cast<ssize_t>(line.size())) continue;
    int error = n < 0 ? errno : ENOSPC;
    if (n > 0 && !base::WriteAll(fd, std::string_view(line).substr(static_cast<std::size_t>(n))))
      error = errno;
    while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
    }
    return path + ": the line could not be written: " + std::strerror(error);
  }
  return {};
}

// Keeps the first word only. A line that starts with a password or a stamp has no name and gives
// an empty string. The words are views into text, hence the copy returned.
std::string NameOnly(std::string_view requested) {
  const std::string text = base::BlankControls(requested);
  const std::vector<std::string_view> words = base::Words(text);
  if (words.empty() || words[0][0] == '!' || words[0][0] == '+') return {};
  return std::string(words[0]);
}

}  // namespace request
