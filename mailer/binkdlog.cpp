#include "mailer/binkdlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "base/clock.h"
#include "base/signal.h"

namespace mailer {

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// A line longer than this is no line of binkd's: it is skipped whole.
constexpr std::size_t kMaxLine = 4096;

bool Digits(std::string_view s, std::size_t from, std::size_t count, int& value) {
  if (from + count > s.size()) return false;
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

int MonthOf(std::string_view name) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m)
    if (name == kMonths[m]) return m + 1;
  return 0;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// "2:5020/1234@fidonet" and no more; false when no node reads.
bool ReadAddress(std::string_view text, fido::FidoAddress& a) {
  if (text.empty() || text.find(':') == std::string_view::npos || text.find('/') == std::string_view::npos)
    return false;
  a = fido::ParseAddress(text);
  return a.Net != 0 || a.Node != 0;
}

// "NAME (size, cps CPS, ADDR)": the name and the address.
bool ReadTransfer(std::string_view rest, LogEvent& e) {
  if (rest.empty() || rest.back() != ')') return false;
  const std::size_t open = rest.rfind(" (");
  if (open == std::string_view::npos || open == 0) return false;
  e.file = std::string(rest.substr(0, open));
  std::string_view inside = rest.substr(open + 2, rest.size() - open - 3);
  const std::size_t comma = inside.rfind(", ");
  if (comma == std::string_view::npos) return false;
  return ReadAddress(inside.substr(comma + 2), e.address);
}

// "(to ADDR, OK, S/R: ...)" or "(from ADDR, failed, ...)".
bool ReadDone(std::string_view rest, LogEvent& e) {
  if (StartsWith(rest, "(to ")) rest.remove_prefix(4);
  else if (StartsWith(rest, "(from ")) rest.remove_prefix(6);
  else return false;
  const std::size_t comma = rest.find(", ");
  if (comma == std::string_view::npos) return false;
  if (!ReadAddress(rest.substr(0, comma), e.address)) return false;
  rest.remove_prefix(comma + 2);
  const std::size_t end = rest.find_first_of(",)");
  e.ok = rest.substr(0, end) == "OK";
  return true;
}

// "NAME (PATH, N byte(s))" of a file binkd has already.
bool ReadAlreadyHave(std::string_view rest, LogEvent& e) {
  if (rest.empty() || rest.back() != ')') return false;
  const std::size_t open = rest.rfind(" (");
  if (open == std::string_view::npos || open == 0) return false;
  const std::string_view inside = rest.substr(open + 2, rest.size() - open - 3);
  const std::size_t comma = inside.rfind(", ");
  if (comma == std::string_view::npos || comma == 0) return false;
  e.file = std::string(rest.substr(0, open));
  e.path = std::string(inside.substr(0, comma));
  return true;
}

// The newest time a line of the file can carry.
std::int64_t ChangedAt(const struct stat& st) { return base::LocalSeconds(base::LocalTime(st.st_mtime)); }

// Lines met going back in time: each gets its year, and its event is kept
// when wanted. False once a line older than the query's time is met.
class Backwards {
 public:
  Backwards(const LogQuery& q, LogReading& out) : q_(q), out_(out) {}

  void StartFile(std::int64_t changed, const std::string& name) {
    later_ = std::min(later_, changed);
    name_ = name;
  }
  std::int64_t Later() const { return later_; }

  bool Line(std::string_view line) {
    if (line.size() > kMaxLine) return true;
    const std::optional<LogLine> l = ParseLogLine(line);
    return !l || Parsed(*l);
  }

  // Whether the event, its time set, is one the query keeps.
  bool Wanted(const LogEvent& e) const {
    if (fido::AddressMissing(e.address)) return false;
    return (!q_.wanted || q_.wanted(e.address)) && (!q_.keep || q_.keep(e));
  }

  // A line met going back: false once it is older than the query's time
  // or too many events are kept.
  bool Parsed(const LogLine& l) {
    const std::int64_t t = DateBefore(l.date, later_);
    later_ = t;
    // Lines of parallel sessions may stand a little out of order.
    if (t < q_.since - 3600) return false;
    if (!l.event) return true;
    LogEvent e = *l.event;
    e.time = t;
    if (e.kind == LogEvent::Kind::Address) AddressOf(e);
    else Event(std::move(e));
    if (++lines_ % 4096 == 0) Sweep(t);
    if (kept_.size() > q_.maxEvents) {
      out_.problems.push_back(name_ + ": too many events; older ones not read");
      return false;
    }
    return true;
  }

  void Finish() {
    std::reverse(kept_.begin(), kept_.end());
    // Events of a session kept under its other addresses were met with
    // its first lines, after its later ones.
    std::stable_sort(kept_.begin(), kept_.end(),
                     [](const LogEvent& a, const LogEvent& b) { return a.time < b.time; });
    out_.events = std::move(kept_);
  }

 private:
  // A session of one binkd process, from its newest line met so far back
  // to its "addr:" lines, which come first in it.
  struct Session {
    std::vector<LogEvent> events;
    fido::FidoAddress first;  // the address its lines name
    bool passedAddresses = false;
    std::int64_t newest = 0, addressed = 0;
  };

  void Event(LogEvent e) {
    Session& s = sessions_[e.session];
    // A session's end, or a line before its addresses, is of an older
    // session of the same process number.
    if (s.passedAddresses || e.kind == LogEvent::Kind::Done) {
      held_ -= s.events.size();
      s = Session{};
    }
    if (s.events.empty()) s.newest = e.time;
    if (fido::AddressMissing(e.address)) e.address = s.first;
    else if (fido::AddressMissing(s.first)) s.first = e.address;
    const bool wanted = Wanted(e);
    if (wanted) Keep(LogEvent(e));
    // Held for the session's other addresses, within bounds: a log of
    // endless sessions costs no more.
    if (s.events.size() < kSessionEvents && held_ < kHeldEvents && (wanted || !q_.mayKeep || q_.mayKeep(e))) {
      s.events.push_back(std::move(e));
      ++held_;
    }
  }

  void AddressOf(const LogEvent& a) {
    auto it = sessions_.find(a.session);
    if (it == sessions_.end()) return;
    Session& s = it->second;
    s.passedAddresses = true;
    s.addressed = a.time;
    for (const LogEvent& e : s.events) {
      if (fido::SameNode(e.address, a.address)) continue;
      LogEvent copy = e;
      copy.address = a.address;
      copy.presented = true;
      if (Wanted(copy)) Keep(std::move(copy));
    }
  }

  void Keep(LogEvent&& e) {
    if (q_.take) q_.take(std::move(e));
    else kept_.push_back(std::move(e));
  }

  // Sessions whose start was not met within a day, or met a while ago,
  // are dropped: memory stays with the sessions open at a time.
  void Sweep(std::int64_t now) {
    // More sessions open at once than any binkd has: a log of endless
    // process numbers costs no more.
    if (sessions_.size() > kSessions) {
      sessions_.clear();
      held_ = 0;
      return;
    }
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      const Session& s = it->second;
      const bool over = s.newest > now + 86400 || (s.passedAddresses && s.addressed > now + 600);
      if (over) held_ -= s.events.size();
      it = over ? sessions_.erase(it) : std::next(it);
    }
  }

  const LogQuery& q_;
  LogReading& out_;
  std::int64_t later_ = INT64_MAX / 2;
  std::vector<LogEvent> kept_;  // newest first, until Finish
  static constexpr std::size_t kSessionEvents = 4096, kHeldEvents = 65536, kSessions = 65536;
  std::unordered_map<long, Session> sessions_;
  std::size_t held_ = 0;  // events held in sessions_
  std::uint64_t lines_ = 0;
  std::string name_;
};

std::string Problem(const std::string& name, int error) { return name + ": " + std::strerror(error); }

// A regular file opened without waiting (a FIFO or a device is refused).
int OpenRegular(const std::string& name, struct stat& st, std::string& problem) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    problem = Problem(name, errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = name + ": not a regular file";
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// A plain log, block by block from its end. False once the query's time
// or the bound is reached.
bool ReadPlainBack(int fd, off_t size, const std::string& name, Backwards& back, LogReading& out,
                   const LogQuery& q) {
  std::string carry;  // the start of the line that ends the block after
  std::vector<char> block(kBlock);
  off_t end = size;
  bool tooLong = false;
  while (end > 0) {
    base::ThrowIfStopped();
    if (out.bytesRead >= q.bound) {
      out.problems.push_back(name + ": read only back to the bound");
      return false;
    }
    const off_t start = end > static_cast<off_t>(kBlock) ? end - static_cast<off_t>(kBlock) : 0;
    const std::size_t want = static_cast<std::size_t>(end - start);
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(fd, block.data() + got, want - got, start + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        out.problems.push_back(Problem(name, n < 0 ? errno : EIO));
        return false;
      }
      got += static_cast<std::size_t>(n);
    }
    out.bytesRead += want;
    // Lines of this block from its last to its first: the last one goes
    // on in `carry`, the first may begin in the block before.
    const std::string_view text(block.data(), want);
    std::size_t pos = want;
    for (;;) {
      const std::size_t nl = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
      if (nl == std::string_view::npos) break;
      const std::string_view piece = text.substr(nl + 1, pos - nl - 1);
      bool go = true;
      if (pos == want) {
        if (!tooLong && piece.size() + carry.size() <= kMaxLine) {
          carry.insert(0, piece);
          go = back.Line(carry);
        }
        carry.clear();
        tooLong = false;
      } else {
        go = back.Line(piece);
      }
      if (!go) return false;
      pos = nl;
    }
    if (tooLong || carry.size() + pos > kMaxLine) {
      tooLong = true;
      carry.clear();
    } else {
      carry.insert(0, text.substr(0, pos));
    }
    end = start;
  }
  if (!carry.empty() && !tooLong) return back.Line(carry);
  return true;
}

// The lines of a compressed log met going forwards. Kept of them: the
// events that may be asked for (dated no later than the file, a line can
// be no newer than the latest year its date fits), those of sessions
// under an address asked for, and the dates where the month changes (the
// turns of the year are found from them); the others are dropped as they
// are read, so memory grows with those kept, not with the log.
class Forwards {
 public:
  Forwards(const LogQuery& q, const Backwards& back) : q_(q), back_(back), later_(back.Later()) {}

  void Line(std::string_view text) {
    std::optional<LogLine> l = ParseLogLine(text);
    if (!l) return;
    const bool wanted = l->event && Wanted(*l->event, l->date);
    if (wanted || lines.empty() || lines.back().date.month != l->date.month) {
      if (!wanted) l->event.reset();
      lines.push_back(std::move(*l));
    }
    if (lines.size() > q_.maxEvents) {
      // The newest count: the older half goes.
      lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2));
      dropped = true;
    }
  }

  std::vector<LogLine> lines;
  bool dropped = false;

 private:
  // A session's "addr:" lines come first in it.
  struct Open {
    bool wanted = false, lastWasAddress = false;
  };

  bool Wanted(LogEvent& e, const LogDate& date) {
    e.time = DateBefore(date, later_);
    Open& o = open_[e.session];
    if (e.kind == LogEvent::Kind::Address && !o.lastWasAddress) o.wanted = false;
    o.lastWasAddress = e.kind == LogEvent::Kind::Address;
    const bool recent = e.time >= q_.since - 3600;
    const bool own = recent && back_.Wanted(e);
    o.wanted = o.wanted || own;
    const bool wanted = recent && (own || (e.kind != LogEvent::Kind::Address && o.wanted));
    if (e.kind == LogEvent::Kind::Done) open_.erase(e.session);
    // More sessions open at once than any binkd has: forgotten, within bounds.
    if (open_.size() > 65536) open_.clear();
    return wanted;
  }

  const LogQuery& q_;
  const Backwards& back_;
  const std::int64_t later_;
  std::unordered_map<long, Open> open_;
};

// A compressed log can only be read forwards: its lines are gathered,
// then met newest first.
bool ReadCompressedBack(int fd, const std::string& name, Backwards& back, LogReading& out,
                        const LogQuery& q) {
  gzFile gz = ::gzdopen(fd, "rb");
  if (gz == nullptr) {
    ::close(fd);
    out.problems.push_back(name + ": cannot be read");
    return false;
  }
  Forwards forwards(q, back);
  const auto keep = [&forwards](std::string_view text) { forwards.Line(text); };
  std::string line;
  std::vector<char> buf(kBlock);
  bool tooLong = false, failed = false;
  for (;;) {
    base::ThrowIfStopped();
    if (out.bytesRead >= q.bound) {
      out.problems.push_back(name + ": read only to the bound");
      break;
    }
    const int n = ::gzread(gz, buf.data(), static_cast<unsigned>(buf.size()));
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    out.bytesRead += static_cast<std::uint64_t>(n);
    std::string_view text(buf.data(), static_cast<std::size_t>(n));
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      const std::string_view part = text.substr(0, nl);
      if (!tooLong && line.size() + part.size() <= kMaxLine) line.append(part);
      else tooLong = true;
      if (nl == std::string_view::npos) break;
      if (!tooLong) keep(line);
      line.clear();
      tooLong = false;
      text.remove_prefix(nl + 1);
    }
  }
  if (!tooLong && !line.empty()) keep(line);
  ::gzclose(gz);
  if (failed) {
    // What was read before the damage still counts.
    out.problems.push_back(name + ": damaged");
  }
  if (forwards.dropped) out.problems.push_back(name + ": too many events; older ones not read");
  for (auto it = forwards.lines.rbegin(); it != forwards.lines.rend(); ++it)
    if (!back.Parsed(*it)) return false;
  return !failed;
}

bool Exists(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace

std::optional<LogLine> ParseLogLine(std::string_view s) {
  // "+ 25 Dec 11:42:02 [18560] text": a level mark, the date, the process.
  if (s.size() < 2 || s[1] != ' ') return std::nullopt;
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  std::size_t i = 2;
  LogLine l;
  const std::size_t dayDigits = s.size() > 3 && s[3] == ' ' ? 1 : 2;
  if (!Digits(s, i, dayDigits, l.date.day)) return std::nullopt;
  i += dayDigits;
  if (i + 5 > s.size() || s[i] != ' ' || s[i + 4] != ' ') return std::nullopt;
  l.date.month = MonthOf(s.substr(i + 1, 3));
  i += 5;
  if (l.date.month == 0 || l.date.day < 1 || l.date.day > 31) return std::nullopt;
  if (!Digits(s, i, 2, l.date.hour) || i + 8 > s.size() || s[i + 2] != ':' ||
      !Digits(s, i + 3, 2, l.date.minute) || s[i + 5] != ':' || !Digits(s, i + 6, 2, l.date.second))
    return std::nullopt;
  if (l.date.hour > 23 || l.date.minute > 59 || l.date.second > 60) return std::nullopt;
  i += 8;
  if (i + 2 > s.size() || s[i] != ' ' || s[i + 1] != '[') return std::nullopt;
  const std::size_t close = s.find("] ", i + 2);
  if (close == std::string_view::npos) return std::nullopt;
  long pid = 0;
  for (std::size_t k = i + 2; k < close; ++k) {
    if (s[k] < '0' || s[k] > '9' || pid > 100000000) return std::nullopt;
    pid = pid * 10 + (s[k] - '0');
  }
  const std::string_view text = s.substr(close + 2);
  LogEvent e;
  e.session = pid;
  bool known = false;
  if (StartsWith(text, "sent: ")) {
    e.kind = LogEvent::Kind::Sent;
    known = ReadTransfer(text.substr(6), e);
  } else if (StartsWith(text, "rcvd: ")) {
    e.kind = LogEvent::Kind::Received;
    known = ReadTransfer(text.substr(6), e);
  } else if (StartsWith(text, "done ")) {
    e.kind = LogEvent::Kind::Done;
    known = ReadDone(text.substr(5), e);
  } else if (StartsWith(text, "addr: ")) {
    e.kind = LogEvent::Kind::Address;
    // Perhaps a remark after it: "(n/a or busy)".
    const std::string_view rest = text.substr(6);
    known = ReadAddress(rest.substr(0, rest.find(' ')), e.address);
  } else if (StartsWith(text, "already have ")) {
    e.kind = LogEvent::Kind::Received;
    known = ReadAlreadyHave(text.substr(13), e);
  } else if (const std::size_t arrow = text.find(" -> "); arrow != std::string_view::npos) {
    // "FILES.ZIP -> /var/spool/ftn/inb/FILES.ZIP.1": a name binkd had taken.
    e.kind = LogEvent::Kind::Kept;
    e.file = std::string(text.substr(0, arrow));
    e.path = std::string(text.substr(arrow + 4));
    known = !e.file.empty() && e.file.find(' ') == std::string::npos && !e.path.empty() && e.path[0] == '/';
  }
  if (known) l.event = std::move(e);
  return l;
}

std::int64_t DateBefore(const LogDate& date, std::int64_t later) {
  base::DateTime d;
  d.year = base::FromLocalSeconds(later).year + 1;
  d.month = date.month;
  d.day = date.day;
  d.hour = date.hour;
  d.minute = date.minute;
  d.second = date.second;
  for (int tries = 0; tries < 9; ++tries, --d.year) {
    // 29 February only in a leap year: the line's own year is found below.
    if (d.month == 2 && d.day == 29 && !(d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0)))
      continue;
    const std::int64_t t = base::LocalSeconds(d);
    if (t <= later + 3600) return t;
  }
  return base::LocalSeconds(d);
}

std::vector<std::string> RotatedLogs(const std::string& log) {
  std::vector<std::string> names;
  for (int n = 1; n <= 99; ++n) {
    const std::string plain = log + "." + std::to_string(n);
    if (Exists(plain)) names.push_back(plain);
    else if (Exists(plain + ".gz")) names.push_back(plain + ".gz");
    else break;
  }
  return names;
}

LogReading ReadLogBack(const std::string& log, const LogQuery& query) {
  std::vector<std::string> logs{log};
  for (std::string& r : RotatedLogs(log)) logs.push_back(std::move(r));
  return ReadLogsBack(logs, query);
}

LogReading ReadLogsBack(const std::vector<std::string>& logs, const LogQuery& query) {
  LogReading out;
  Backwards back(query, out);
  for (std::size_t k = 0; k < logs.size(); ++k) {
    const std::string& name = logs[k];
    struct stat st;
    std::string problem;
    const int fd = OpenRegular(name, st, problem);
    if (fd < 0) {
      // Rotated away, and binkd has not written since: the rotated logs.
      if (k == 0 && errno == ENOENT && logs.size() > 1) continue;
      out.problems.push_back(problem);
      break;
    }
    out.readable = true;
    back.StartFile(ChangedAt(st) + 60, name);
    const bool compressed = name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0;
    bool goOn;
    if (compressed) {
      goOn = ReadCompressedBack(fd, name, back, out, query);
    } else {
      goOn = ReadPlainBack(fd, st.st_size, name, back, out, query);
      ::close(fd);
    }
    if (!goOn) break;
  }
  back.Finish();
  return out;
}

}  // namespace mailer
