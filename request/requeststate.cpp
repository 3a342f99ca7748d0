#include "request/requeststate.h"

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

#include "base/clock.h"
#include "base/filename.h"
#include "base/signal.h"
#include "base/text.h"
#include "fido/address.h"
#include "mailer/binkdlog.h"
#include "request/transport.h"

namespace request {

namespace {

using mailer::LogEvent;

std::string_view BaseName(std::string_view path) { return base::OwnName(path); }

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

// A name's hash without regard to the case of ASCII letters: names are
// looked up without a copy of each.
std::size_t FoldHash(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

// The files that came, by node, each list oldest first, with an index by
// name: the first answer to a request is found without a pass over all
// of them.
class Arrivals {
 public:
  void Add(NodeKey node, Came c) { nodes_[node].list.push_back(std::move(c)); }
  // After the last Add: each list in the order of time, and its index.
  void Sort() {
    for (auto& [node, n] : nodes_) {
      std::stable_sort(n.list.begin(), n.list.end(),
                       [](const Came& a, const Came& b) { return a.time < b.time; });
      n.byName.clear();
      n.byName.reserve(n.list.size());
      for (std::size_t i = 0; i < n.list.size(); ++i) n.byName.emplace_back(FoldHash(n.list[i].file), i);
      std::sort(n.byName.begin(), n.byName.end());
    }
  }
  // The first file at or after `from` and no later than `until` that
  // answers `name` (a name or a mask); null for none.
  const Came* First(NodeKey node, const std::string& name, std::int64_t from,
                    std::int64_t until = INT64_MAX) const {
    const auto it = nodes_.find(node);
    if (it == nodes_.end()) return nullptr;
    const Node& n = it->second;
    if (!IsMask(name)) {
      // Of the same hash in the order of time: the first of the name.
      const std::size_t h = FoldHash(name);
      for (auto at =
               std::lower_bound(n.byName.begin(), n.byName.end(), std::pair<std::size_t, std::size_t>(h, 0));
           at != n.byName.end() && at->first == h; ++at) {
        const Came& c = n.list[at->second];
        if (c.time > until) break;
        if (c.time >= from && base::SameWithoutCase(c.file, name)) return &c;
      }
      return nullptr;
    }
    for (auto c = std::lower_bound(n.list.begin(), n.list.end(), from,
                                   [](const Came&x, std::int64_t t) { return x.time < t; });
         c != n.list.end() && c->time <= until; ++c)
      if (MatchesRequest(name, c->file)) return &*c;
    return nullptr;
  }

 private:
  struct Node {
    std::vector<Came> list;
    std::vector<std::pair<std::size_t, std::size_t>> byName;  // hash, index: sorted
  };
  std::unordered_map<NodeKey, Node> nodes_;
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

class Directories {
 public:
  // The names of `dir`, read once.
  const std::vector<std::string>& Names(const std::string& dir) {
    for (auto& [d, names] : cache_)
      if (d == dir) return names;
    return cache_.emplace_back(dir, base::NamesIn(dir)).second;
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

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> cache_;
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

// Its transport's request file is what binkd's log names sending it.
bool InRequestFile(const JournalEntry& e) {
  const TransportKind* kind = KindOf(e.transport);
  return kind != nullptr && kind->InRequestFile();
}

// A request file by its name and its directory's name, in any letter
// case: what binkd logged sending is matched with a request's place
// without keeping every path logged.
struct RequestFileKey {
  std::size_t name = 0, dir = 0;
  bool hasDir = false;
};
RequestFileKey KeyOfRequestFile(std::string_view path) {
  RequestFileKey k;
  k.name = std::hash<std::string>()(Upper(BaseName(path)));
  const std::string_view dir = base::DirectoryOf(path);
  if (!dir.empty()) {
    k.hasDir = true;
    k.dir = std::hash<std::string>()(Upper(BaseName(dir.substr(0, dir.size() - 1))));
  }
  return k;
}

// The request file binkd logged sending is this request's: the same name
// in the same directory (a log of bare names: the name alone).
bool SameRequestFile(const RequestFileKey& logged, const RequestFileKey& place) {
  return logged.name == place.name && (!logged.hasDir || !place.hasDir || logged.dir == place.dir);
}

bool IsRequestFile(std::string_view path) {
  const std::string_view name = BaseName(path);
  return name.size() >= 4 && base::SameWithoutCase(name.substr(name.size() - 4), ".req");
}

// What the journal knows: the requests followed, and for each node the
// files that came and the sessions that brought none.
struct JournalKnows {
  std::vector<TrackedRequest> requests;
  Arrivals came;
  Times missing;  // outbound requests only
};

// What binkd's log must be read for: each node's oldest open request,
// and the names asked of it.
struct LogNeed {
  std::int64_t since = INT64_MAX;
  std::vector<std::size_t> names;  // FoldHash of each, sorted once all are in
  bool masks = false;
};
using LogNeeds = std::unordered_map<NodeKey, LogNeed>;

// binkd's log as the states ask it: the files that came, the request
// files sent (by node) and the ends of sessions (by process).
struct Sending {
  std::int64_t time = 0;
  long session = 0;
  RequestFileKey file;  // the request file as logged
};
struct Ending {
  long session = 0;
  std::int64_t time = 0;
  NodeKey node = 0;
  bool ok = false;
};
struct LogKnows {
  bool readable = false;
  Arrivals came;
  std::unordered_map<NodeKey, std::vector<Sending>> sent;  // oldest first
  std::vector<Ending> done;                                // by process, each oldest first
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
      const std::optional<std::int64_t> m = InRequestFile(e) ? j.missing.First(k, asked) : std::nullopt;
      LogNeed& need = needs[k.first];
      need.since = std::min(need.since, m ? *m : asked);
      if (IsMask(e.name)) need.masks = true;
      else need.names.push_back(FoldHash(k.second));
    }
    lines[i].since = asked;
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);
  j.requests = std::move(lines);
  for (auto& [node, need] : needs) std::sort(need.names.begin(), need.names.end());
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
      case LogEvent::Kind::Kept:
        return n->second.masks ||
               std::binary_search(n->second.names.begin(), n->second.names.end(), FoldHash(ev.file));
      case LogEvent::Kind::Sent: return IsRequestFile(ev.file);
      case LogEvent::Kind::Done:
      case LogEvent::Kind::Address: return true;
    }
    return false;
  };
  // Held for a session's other addresses only what some node may want.
  bool masks = false;
  std::vector<std::size_t> names;
  for (const auto& [node, need] : needs) {
    masks = masks || need.masks;
    names.insert(names.end(), need.names.begin(), need.names.end());
  }
  std::sort(names.begin(), names.end());
  q.mayKeep = [masks, &names](const LogEvent& ev) {
    if (ev.kind == LogEvent::Kind::Received || ev.kind == LogEvent::Kind::Kept)
      return masks || std::binary_search(names.begin(), names.end(), FoldHash(ev.file));
    return ev.kind != LogEvent::Kind::Sent || IsRequestFile(ev.file);
  };
  // Taken as they come, each in the little the states need of it. A
  // renaming ("NAME -> PATH") of its session gives a file that came its place.
  using Named = std::tuple<long, std::string, NodeKey>;
  std::vector<std::pair<NodeKey, Came>> came;
  std::vector<std::pair<Named, std::size_t>> unplaced;
  std::map<Named, std::string> renamed;
  q.take = [&k, &came, &unplaced, &renamed](LogEvent&& ev) {
    const NodeKey node = KeyOf(ev.address);
    if (ev.kind == LogEvent::Kind::Received) {
      if (ev.path.empty()) unplaced.emplace_back(Named{ev.session, ev.file, node}, came.size());
      came.emplace_back(node, Came{ev.time, std::move(ev.file), std::move(ev.path)});
    } else if (ev.kind == LogEvent::Kind::Kept) {
      renamed[Named{ev.session, std::move(ev.file), node}] = std::move(ev.path);
    } else if (ev.kind == LogEvent::Kind::Sent)
      k.sent[node].push_back(Sending{ev.time, ev.session, KeyOfRequestFile(ev.file)});
    else if (ev.kind == LogEvent::Kind::Done) k.done.push_back(Ending{ev.session, ev.time, node, ev.ok});
  };
  const mailer::LogReading r = mailer::ReadLogBack(log, q);
  for (const auto& [named, i] : unplaced)
    if (const auto it = renamed.find(named); it != renamed.end()) came[i].second.path = it->second;
  for (auto& [node, c] : came) k.came.Add(node, std::move(c));
  out.logRead = r.bytesRead;
  k.readable = r.readable;
  if (!r.readable)
    // The place and its cause, short enough for the top row beside the
    // totals; the states themselves say that they stay waiting or sent.
    out.notice = "binkd's log " + (r.problems.empty() ? log + ": not read" : r.problems.front());
  const auto byTime = [](const auto& x, const auto& y) { return x.time < y.time; };
  for (auto& [node, list] : k.sent) std::stable_sort(list.begin(), list.end(), byTime);
  std::stable_sort(k.done.begin(), k.done.end(), [](const Ending& x, const Ending& y) {
    return x.session != y.session ? x.session < y.session : x.time < y.time;
  });
  k.came.Sort();
  return k;
}

// What one request became, from the journal, the log, the outbound and
// the inbound.
class Decide {
 public:
  Decide(JournalKnows& j, const LogKnows& log, const MailerPlaces& places)
      : j_(j), log_(log), places_(places) {}

  // What the log told and the journal did not know: the request's index
  // and whether its file came (else it is missing).
  std::vector<std::pair<std::uint32_t, bool>> learned;

  void operator()(TrackedRequest& t, std::uint32_t index) {
    index_ = index;
    const JournalEntry& e = t.entry;
    const fido::FidoAddress a = fido::ParseAddress(e.address);
    const NameKey k{KeyOf(a), Upper(e.name)};
    const std::int64_t asked = t.since;
    // A file that came after the request, in any later session.
    const Came* came = j_.came.First(k.first, e.name, asked);
    if (came == nullptr && (came = log_.came.First(k.first, e.name, asked)) != nullptr)
      learned.emplace_back(index_, true);
    if (came != nullptr) return Received(t, *came);
    if (!log_.readable && FromInbound(t)) return;
    // The session that carried the node's request file after the request.
    // A name in a request file sent since is in a later one: waiting is
    // the later request's state, not this one's.
    const bool inRequestFile = InRequestFile(e);
    const Sending* carried = inRequestFile ? Carried(k.first, asked, e.place) : nullptr;
    // Its session's lines read before, perhaps gone from the logs since.
    const std::optional<std::int64_t> missing =
        carried == nullptr && inRequestFile ? j_.missing.First(k, asked) : std::nullopt;
    if (missing) {
      t.state = RequestState::Missing;
      t.since = *missing;
      return;
    }
    if (carried == nullptr && StillWaiting(e)) {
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

  // Still where it was written, as its transport tells (once for each
  // transport, so that what it read serves the next request); one this
  // program does not know is not.
  bool StillWaiting(const JournalEntry& e) {
    const TransportKind* kind = KindOf(e.transport);
    if (kind == nullptr || e.place.empty()) return false;
    std::function<bool(const JournalEntry&)>& test = waiting_[kind];
    if (!test) test = kind->WaitingTest();
    return test(e);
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
    const RequestFileKey mine = KeyOfRequestFile(place);
    for (auto ev = std::lower_bound(it->second.begin(), it->second.end(), asked,
                                    [](const Sending&x, std::int64_t t) { return x.time < t; });
         ev != it->second.end(); ++ev)
      if (place.empty() || SameRequestFile(ev->file, mine)) return &*ev;
    return nullptr;
  }

  // How the session that carried it ended: well, and it brought none.
  void Ended(TrackedRequest& t, const NameKey& k, const Sending& carried) {
    const auto from =
        std::lower_bound(log_.done.begin(), log_.done.end(), carried, [](const Ending& x, const Sending& c) {
          return x.session != c.session ? x.session < c.session : x.time < c.time;
        });
    for (auto end = from; end != log_.done.end() && end->session == carried.session; ++end) {
      if (end->node != k.first) continue;
      if (end->ok) {
        t.state = RequestState::Missing;
        t.since = end->time;
        if (!j_.missing.First(k, base::LocalSeconds(t.entry.time))) {
          j_.missing.Add(k, end->time);
          learned.emplace_back(index_, false);
        }
      }
      return;
    }
  }

  JournalKnows& j_;
  const LogKnows& log_;
  const MailerPlaces& places_;
  Directories dirs_;
  std::map<const TransportKind*, std::function<bool(const JournalEntry&)>> waiting_;
  std::uint32_t index_ = 0;
};

// The journal lines for what the log told, made once the log's indexes
// are gone: a journal of years holds its requests and these only.
void Settle(const std::vector<TrackedRequest>& requests,
            const std::vector<std::pair<std::uint32_t, bool>>& learned, Tracking& out,
            const std::function<void(std::vector<JournalEntry>&)>& settle) {
  constexpr std::size_t kPart = 4096;
  out.settled.reserve(settle ? std::min(kPart, learned.size()) : learned.size());
  for (const auto& [index, came] : learned) {
    const TrackedRequest& t = requests[index];
    out.settled.push_back(
        Learned(t.entry, t.since, came ? kReceived : kMissing, came ? t.received : t.entry.place));
    if (settle && out.settled.size() == kPart) {
      settle(out.settled);
      out.settled.clear();
    }
  }
  if (settle && !out.settled.empty()) settle(out.settled);
  if (settle) out.settled = {};
}

// Newest first; the journal's order (oldest first) stands for lines of
// the same second.
void NewestFirst(std::vector<TrackedRequest>& requests) {
  const auto older = [](const TrackedRequest& x, const TrackedRequest& y) {
    return base::LocalSeconds(x.entry.time) < base::LocalSeconds(y.entry.time);
  };
  if (!std::is_sorted(requests.begin(), requests.end(), older)) {
    std::stable_sort(requests.begin(), requests.end(),
                     [&older](const TrackedRequest& x, const TrackedRequest& y) { return older(y, x); });
    return;
  }
  // In the journal's order already: reversed, each second's lines kept in order.
  std::reverse(requests.begin(), requests.end());
  for (auto run = requests.begin(); run != requests.end();) {
    auto end = run + 1;
    while (end != requests.end() && !older(*end, *run)) ++end;
    std::reverse(run, end);
    run = end;
  }
}

}  // namespace

Tracking TrackRequests(std::vector<JournalEntry> entries, const MailerPlaces& places) {
  std::vector<TrackedRequest> lines(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) lines[i].entry = std::move(entries[i]);
  entries = {};
  return TrackJournal(std::move(lines), places);
}

Tracking TrackJournal(std::vector<TrackedRequest> lines, const MailerPlaces& places,
                      const std::function<void(std::vector<JournalEntry>&)>& settle) {
  Tracking out;
  LogNeeds needs;
  JournalKnows journal = SortJournal(lines, needs);
  if (journal.requests.empty()) return out;
  std::vector<std::pair<std::uint32_t, bool>> learned;
  {
    const LogKnows log = ReadLog(places.log, needs, out);
    Decide decide(journal, log, places);
    for (std::size_t i = 0; i < journal.requests.size(); ++i)
      decide(journal.requests[i], static_cast<std::uint32_t>(i));
    learned = std::move(decide.learned);
  }
  Settle(journal.requests, learned, out, settle);
  out.requests = std::move(journal.requests);
  NewestFirst(out.requests);
  return out;
}

}  // namespace request
