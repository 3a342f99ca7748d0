#include "request/requeststate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/clock.h"
#include "base/fileio.h"
#include "base/text.h"
#include "fido/address.h"
#include "fido/outbound.h"
#include "mailer/binkdlog.h"

namespace request {

namespace {

using mailer::LogEvent;

bool SameAddress(const fido::FidoAddress& a, const fido::FidoAddress& b) {
  return a.Zone == b.Zone && a.Net == b.Net && a.Node == b.Node && a.Point == b.Point;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::int64_t LocalSecondsOf(time_t t) { return base::LocalSeconds(base::LocalTime(t)); }

// Zone, net, node and point in one number.
using NodeKey = std::uint64_t;
NodeKey KeyOf(const fido::FidoAddress& a) {
  return std::uint64_t{a.Zone} << 48 | std::uint64_t{a.Net} << 32 | std::uint64_t{a.Node} << 16 | a.Point;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

bool IsMask(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// A node and a name in any letter case.
using NameKey = std::pair<NodeKey, std::string>;
struct NameKeyHash {
  std::size_t operator()(const NameKey& k) const {
    return std::hash<std::string>()(k.second) ^ std::hash<NodeKey>()(k.first) * 31;
  }
};

// A file that came from a node, or one binkd had already.
struct Came {
  std::int64_t time = 0;
  std::string file;  // its name
  // Where binkd said it lies, when it had it already or kept it under
  // another name (a file of its name was there).
  std::string path;
};

// The files that came, by node and by name, each list oldest first: the
// first answer to a request is found without a pass over all of them.
class Arrivals {
 public:
  void Add(NodeKey node, Came c) {
    std::vector<Came>& list = byNode_[node];
    list.push_back(std::move(c));
    byName_[{node, Upper(list.back().file)}].push_back(list.size() - 1);
  }
  // After the last Add: each list in the order of time.
  void Sort() {
    for (auto& [node, list] : byNode_) {
      if (std::is_sorted(list.begin(), list.end(), Earlier)) continue;
      std::stable_sort(list.begin(), list.end(), Earlier);
      for (std::size_t i = 0; i < list.size(); ++i) byName_[{node, Upper(list[i].file)}].clear();
      for (std::size_t i = 0; i < list.size(); ++i) byName_[{node, Upper(list[i].file)}].push_back(i);
    }
  }
  // The first file at or after `from` and no later than `until` that
  // answers `name` (a name or a mask); null for none.
  const Came* First(NodeKey node, const std::string& name, std::int64_t from,
                    std::int64_t until = INT64_MAX) const {
    const auto n = byNode_.find(node);
    if (n == byNode_.end()) return nullptr;
    const std::vector<Came>& list = n->second;
    if (!IsMask(name)) {
      const auto it = byName_.find({node, Upper(name)});
      if (it == byName_.end()) return nullptr;
      const auto at = std::lower_bound(it->second.begin(), it->second.end(), from,
                                       [&list](std::size_t i, std::int64_t t) { return list[i].time < t; });
      return at != it->second.end() && list[*at].time <= until ? &list[*at] : nullptr;
    }
    for (auto it = std::lower_bound(list.begin(), list.end(), from,
                                    [](const Came&c, std::int64_t t) { return c.time < t; });
         it != list.end() && it->time <= until; ++it)
      if (MatchesRequest(name, it->file)) return &*it;
    return nullptr;
  }

 private:
  static bool Earlier(const Came& a, const Came& b) { return a.time < b.time; }
  std::unordered_map<NodeKey, std::vector<Came>> byNode_;
  std::unordered_map<NameKey, std::vector<std::size_t>, NameKeyHash> byName_;
};

// Times by node and name, oldest first.
class Times {
 public:
  void Add(const NameKey& k, std::int64_t t) {
    std::vector<std::int64_t>& list = map_[k];
    list.insert(std::upper_bound(list.begin(), list.end(), t), t);
  }
  // The first at or after `from`; nothing for none.
  std::optional<std::int64_t> First(const NameKey& k, std::int64_t from) const {
    const auto it = map_.find(k);
    if (it == map_.end()) return std::nullopt;
    const auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
    return at == it->second.end() ? std::nullopt : std::optional<std::int64_t>(*at);
  }

 private:
  std::unordered_map<NameKey, std::vector<std::int64_t>, NameKeyHash> map_;
};

// A file of the directory whose name matches, in any letter case, and the
// time it was last changed.
struct Found {
  std::string path;
  std::int64_t changed = 0;
};

// The first word of each line of a request file, read in blocks: a file of
// any length, the memory its names need.
std::unordered_set<std::string> ReadRequestNames(const std::string& file) {
  std::unordered_set<std::string> names;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return names;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::vector<char> block(64 * 1024);
    std::string line;
    const auto take = [&names, &line] {
      if (std::string n = fido::RequestName(line); !n.empty()) names.insert(Upper(n));
      line.clear();
    };
    for (;;) {
      const ssize_t n = ::read(fd, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        const char c = block[static_cast<std::size_t>(i)];
        if (c == '\r' || c == '\n') take();
        else if (line.size() < 4096) line += c;
      }
    }
    take();
  }
  ::close(fd);
  return names;
}

class Directories {
 public:
  // The names of `dir`, read once.
  const std::vector<std::string>& Names(const std::string& dir) {
    for (auto& [d, names] : cache_)
      if (d == dir) return names;
    cache_.emplace_back(dir, std::vector<std::string>{});
    std::vector<std::string>& names = cache_.back().second;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        names.emplace_back(e->d_name);
        if (names.size() >= 100000) break;
      }
      ::closedir(d);
    }
    return names;
  }

  // A name with control bytes is kept with blanks for them: it matches
  // the file as it is named.
  std::optional<Found> Find(const std::string& dir, std::string_view mask) {
    for (const std::string& n : Names(dir)) {
      if (!MatchesRequest(mask, n) && !MatchesRequest(mask, base::BlankControls(n))) continue;
      Found f{dir + "/" + n, 0};
      struct stat st;
      if (::stat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      f.changed = LocalSecondsOf(st.st_mtime);
      return f;
    }
    return std::nullopt;
  }

  // The names waiting in a request file (upper case), read once.
  const std::unordered_set<std::string>& RequestNames(const std::string& file) {
    auto it = requests_.find(file);
    if (it != requests_.end()) return it->second;
    return requests_[file] = ReadRequestNames(file);
  }

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> cache_;
  std::map<std::string, std::unordered_set<std::string>> requests_;
};

// The journal line for what binkd's log told of request `e` at `when`.
JournalEntry Learned(const JournalEntry& e, std::int64_t when, std::string_view transport,
                     const std::string& place) {
  JournalEntry kept;
  kept.time = base::FromLocalSeconds(when);
  kept.address = e.address;
  kept.name = e.name;
  kept.transport = std::string(transport);
  kept.place = place;
  return kept;
}

std::string Directory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

// Still waiting where it was written: the name in the node's request file
// (in any letter case of that file's name), the message not yet sent.
bool StillWaiting(const JournalEntry& e, Directories& dirs) {
  if (e.place.empty()) return false;
  if (e.transport == kByOutbound) {
    const std::string dir = Directory(e.place);
    for (const std::string& n : dirs.Names(dir)) {
      if (!base::SameWithoutCase(n, BaseName(e.place))) continue;
      if (dirs.RequestNames(dir + "/" + n).count(Upper(e.name)) != 0) return true;
    }
    return false;
  }
  // A stored message: its attribute word at 186 has Sent (0x0008) once the
  // tosser has packed it and kept the file.
  const base::OwnFile f = base::ReadOwnFile(e.place);
  if (f.status == base::OwnFile::Status::NotOpen) return false;
  if (f.status != base::OwnFile::Status::Read) return true;
  const std::string& text = f.text;
  if (text.size() < 188) return true;
  const unsigned attr = static_cast<unsigned char>(text[186]) | static_cast<unsigned char>(text[187]) << 8;
  return (attr & 0x0008) == 0;
}

// The request file binkd logged sending is this request's: the same name
// in the same directory, in any letter case (a log of bare names, the
// name alone).
bool SameRequestFile(std::string_view logged, std::string_view place) {
  if (!base::SameWithoutCase(BaseName(logged), BaseName(place))) return false;
  const std::size_t slash = logged.rfind('/'), mine = place.rfind('/');
  if (slash == std::string_view::npos || mine == std::string_view::npos) return true;
  return base::SameWithoutCase(BaseName(logged.substr(0, slash)), BaseName(place.substr(0, mine)));
}

bool IsRequestFile(std::string_view path) {
  const std::string_view name = BaseName(path);
  return name.size() >= 4 && base::SameWithoutCase(name.substr(name.size() - 4), ".req");
}

// What the journal knows: the requests followed, and for each node the
// files that came, the sessions that brought none and the names taken
// back.
struct JournalKnows {
  std::vector<TrackedRequest> requests;
  Arrivals came;
  Times missing;  // outbound requests only
  Times withdrawn;
};

// What binkd's log must be read for: each node's oldest open request,
// and the names asked of it.
struct LogNeed {
  std::int64_t since = INT64_MAX;
  std::unordered_set<std::string> names;  // upper case
  bool masks = false;
};
using LogNeeds = std::unordered_map<NodeKey, LogNeed>;

// binkd's log as the states ask it: the files that came, the request
// files sent (by node) and the ends of sessions (by process).
struct Sending {
  std::int64_t time = 0;
  long session = 0;
  std::string file;  // the request file as logged
};
struct Ending {
  std::int64_t time = 0;
  NodeKey node = 0;
  bool ok = false;
};
struct LogKnows {
  bool readable = false;
  Arrivals came;
  std::unordered_map<NodeKey, std::vector<Sending>> sent;  // oldest first
  std::unordered_map<long, std::vector<Ending>> done;      // oldest first
};

}  // namespace

std::string_view StateName(RequestState s) {
  switch (s) {
    case RequestState::Waiting: return "waiting";
    case RequestState::Sent: return "sent";
    case RequestState::Received: return "received";
    case RequestState::Missing: return "missing";
    case RequestState::Withdrawn: return "withdrawn";
  }
  return "waiting";
}

bool MatchesRequest(std::string_view mask, std::string_view name) {
  // Greedy star matching with one point to go back to.
  std::size_t m = 0, n = 0, star = std::string_view::npos, resume = 0;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool SameNode(std::string_view a, std::string_view b) {
  return SameAddress(fido::ParseAddress(a), fido::ParseAddress(b));
}

namespace {

// The journal in order: what it knows of the files that came, the
// sessions that brought none and the names taken back; then each request
// still followed, with what its log reading needs.
JournalKnows SortJournal(std::vector<TrackedRequest>& lines, LogNeeds& needs) {
  JournalKnows j;
  std::unordered_map<NameKey, std::vector<std::size_t>, NameKeyHash> withdrawals;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const JournalEntry& e = lines[i].entry;
    const NameKey k{KeyOf(fido::ParseAddress(e.address)), Upper(e.name)};
    const std::int64_t t = base::LocalSeconds(e.time);
    if (e.transport == kWithdrawn) withdrawals[k].push_back(i);
    else if (e.transport == kMissing) j.missing.Add(k, t);
    else if (e.transport == kReceived) j.came.Add(k.first, Came{t, e.place, {}});
  }
  j.came.Sort();
  // The requests followed move to the front, in their order: the lines are
  // held once.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const JournalEntry& e = lines[i].entry;
    if (e.transport == kWithdrawn || e.transport == kReceived || e.transport == kMissing) continue;
    const std::int64_t asked = base::LocalSeconds(e.time);
    const NameKey k{KeyOf(fido::ParseAddress(e.address)), Upper(e.name)};
    // Taken back later: no longer followed, unless its file had come
    // before (Del took back a later request of the same name).
    bool takenBack = false;
    if (const auto w = withdrawals.find(k); w != withdrawals.end())
      for (std::size_t later : w->second)
        if (later > i &&
            j.came.First(k.first, e.name, asked, base::LocalSeconds(lines[later].entry.time)) == nullptr)
          takenBack = true;
    if (takenBack) continue;
    if (j.came.First(k.first, e.name, asked) == nullptr) {
      // Known missing: only a file that comes after that is news.
      const std::optional<std::int64_t> m =
          e.transport == kByOutbound ? j.missing.First(k, asked) : std::nullopt;
      LogNeed& need = needs[k.first];
      need.since = std::min(need.since, m ? *m : asked);
      if (IsMask(e.name)) need.masks = true;
      else need.names.insert(k.second);
    }
    lines[i].since = asked;
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);
  j.requests = std::move(lines);
  return j;
}

// binkd's log read back for the nodes and days that matter: of each node
// only its lines since its oldest open request, of the files that came
// only those of names asked of it.
LogKnows ReadLog(const std::string& log, const LogNeeds& needs, Tracking& out) {
  LogKnows k;
  if (log.empty() || needs.empty()) return k;
  mailer::LogQuery q;
  q.since = INT64_MAX;
  for (const auto& [node, need] : needs) q.since = std::min(q.since, need.since);
  q.keep = [&needs](const LogEvent& ev) {
    const auto n = needs.find(KeyOf(ev.address));
    if (n == needs.end() || ev.time < n->second.since - 3600) return false;
    switch (ev.kind) {
      case LogEvent::Kind::Received:
      case LogEvent::Kind::Kept: return n->second.masks || n->second.names.count(Upper(ev.file)) != 0;
      case LogEvent::Kind::Sent: return IsRequestFile(ev.file);
      case LogEvent::Kind::Done:
      case LogEvent::Kind::Address: return true;
    }
    return false;
  };
  // Taken as they come, each in the little the states need of it. A
  // renaming ("NAME -> PATH") stands before its "rcvd:" line: going back,
  // it is met after it and gives it its place.
  std::vector<std::pair<NodeKey, Came>> came;
  std::map<std::tuple<long, std::string, NodeKey>, std::size_t> unplaced;
  q.take = [&k, &came, &unplaced](LogEvent&& ev) {
    const NodeKey node = KeyOf(ev.address);
    if (ev.kind == LogEvent::Kind::Received) {
      if (ev.path.empty()) unplaced[{ev.session, ev.file, node}] = came.size();
      came.emplace_back(node, Came{ev.time, std::move(ev.file), std::move(ev.path)});
    } else if (ev.kind == LogEvent::Kind::Kept) {
      const auto it = unplaced.find({ev.session, ev.file, node});
      if (it != unplaced.end()) {
        came[it->second].second.path = std::move(ev.path);
        unplaced.erase(it);
      }
    } else if (ev.kind == LogEvent::Kind::Sent)
      k.sent[node].push_back(Sending{ev.time, ev.session, std::move(ev.file)});
    else if (ev.kind == LogEvent::Kind::Done) k.done[ev.session].push_back(Ending{ev.time, node, ev.ok});
  };
  const mailer::LogReading r = mailer::ReadLogBack(log, q);
  for (auto& [node, c] : came) k.came.Add(node, std::move(c));
  out.logRead = r.bytesRead;
  k.readable = r.readable;
  if (!r.readable)
    // The place and its cause, short enough for the top row beside the
    // totals; the states themselves say that they stay waiting or sent.
    out.notice = "binkd's log " + (r.problems.empty() ? log + ": not read" : r.problems.front());
  const auto byTime = [](const auto& x, const auto& y) { return x.time < y.time; };
  for (auto& [node, list] : k.sent) std::stable_sort(list.begin(), list.end(), byTime);
  for (auto& [session, list] : k.done) std::stable_sort(list.begin(), list.end(), byTime);
  k.came.Sort();
  return k;
}

// What one request became, from the journal, the log, the outbound and
// the inbound.
class Decide {
 public:
  Decide(JournalKnows& j, const LogKnows& log, const MailerPlaces& places, Tracking& out)
      : j_(j), log_(log), places_(places), out_(out) {}

  void operator()(TrackedRequest& t) {
    const JournalEntry& e = t.entry;
    const fido::FidoAddress a = fido::ParseAddress(e.address);
    const NameKey k{KeyOf(a), Upper(e.name)};
    const std::int64_t asked = t.since;
    // A file that came after the request, in any later session.
    const Came* came = j_.came.First(k.first, e.name, asked);
    if (came == nullptr && (came = log_.came.First(k.first, e.name, asked)) != nullptr)
      out_.settled.push_back(Learned(e, came->time, kReceived, came->file));
    if (came != nullptr) return Received(t, *came);
    if (!log_.readable && FromInbound(t)) return;
    // The session that carried the node's request file after the request.
    // A name in a request file sent since is in a later one: waiting is
    // the later request's state, not this one's.
    const Sending* carried = e.transport == kByOutbound ? Carried(k.first, asked, e.place) : nullptr;
    // Its session's lines read before, perhaps gone from the logs since.
    const std::optional<std::int64_t> missing =
        carried == nullptr && e.transport == kByOutbound ? j_.missing.First(k, asked) : std::nullopt;
    if (missing) {
      t.state = RequestState::Missing;
      t.since = *missing;
      return;
    }
    if (carried == nullptr && StillWaiting(e, dirs_)) {
      t.state = RequestState::Waiting;
      return;
    }
    t.state = RequestState::Sent;
    if (carried == nullptr) return;
    t.since = carried->time;
    Ended(t, k, *carried);
  }

 private:
  void Received(TrackedRequest& t, const Came& came) {
    t.state = RequestState::Received;
    t.since = came.time;
    t.received = came.file;
    // Where binkd said it had it, while it is there.
    struct stat st;
    if (!came.path.empty() && ::stat(came.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      t.where = came.path;
      return;
    }
    for (const std::string& dir : places_.inbound)
      if (std::optional<Found> f = dirs_.Find(dir, came.file)) {
        t.where = f->path;
        return;
      }
  }

  // Without the log, the inbound alone: a file of that name that came after.
  bool FromInbound(TrackedRequest& t) {
    for (const std::string& dir : places_.inbound) {
      std::optional<Found> f = dirs_.Find(dir, t.entry.name);
      if (f && f->changed >= t.since) {
        t.state = RequestState::Received;
        t.since = f->changed;
        t.received = std::string(BaseName(f->path));
        t.where = f->path;
        return true;
      }
    }
    return false;
  }

  const Sending* Carried(NodeKey node, std::int64_t asked, const std::string& place) const {
    const auto it = log_.sent.find(node);
    if (it == log_.sent.end()) return nullptr;
    for (auto ev = std::lower_bound(it->second.begin(), it->second.end(), asked,
                                    [](const Sending&x, std::int64_t t) { return x.time < t; });
         ev != it->second.end(); ++ev)
      if (place.empty() || SameRequestFile(ev->file, place)) return &*ev;
    return nullptr;
  }

  // How the session that carried it ended: well, and it brought none.
  void Ended(TrackedRequest& t, const NameKey& k, const Sending& carried) {
    const auto it = log_.done.find(carried.session);
    if (it == log_.done.end()) return;
    const auto from = std::lower_bound(it->second.begin(), it->second.end(), carried.time,
                                       [](const Ending& x, std::int64_t t) { return x.time < t; });
    for (auto end = from; end != it->second.end(); ++end) {
      if (end->node != k.first) continue;
      if (end->ok) {
        t.state = RequestState::Missing;
        t.since = end->time;
        if (!j_.missing.First(k, base::LocalSeconds(t.entry.time))) {
          j_.missing.Add(k, end->time);
          out_.settled.push_back(Learned(t.entry, end->time, kMissing, t.entry.place));
        }
      }
      return;
    }
  }

  JournalKnows& j_;
  const LogKnows& log_;
  const MailerPlaces& places_;
  Tracking& out_;
  Directories dirs_;
};

}  // namespace

Tracking TrackRequests(std::vector<JournalEntry> entries, const MailerPlaces& places) {
  std::vector<TrackedRequest> lines(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) lines[i].entry = std::move(entries[i]);
  entries = {};
  return TrackJournal(std::move(lines), places);
}

Tracking TrackJournal(std::vector<TrackedRequest> lines, const MailerPlaces& places) {
  Tracking out;
  LogNeeds needs;
  JournalKnows journal = SortJournal(lines, needs);
  if (journal.requests.empty()) return out;
  const LogKnows log = ReadLog(places.log, needs, out);
  Decide decide(journal, log, places, out);
  for (TrackedRequest& t : journal.requests) decide(t);
  out.requests = std::move(journal.requests);
  std::stable_sort(out.requests.begin(), out.requests.end(),
                   [](const TrackedRequest& x, const TrackedRequest& y) {
                     return base::LocalSeconds(x.entry.time) > base::LocalSeconds(y.entry.time);
                   });
  return out;
}

}  // namespace request
