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

#include "base/clock.h"
#include "base/fileio.h"
#include "base/filename.h"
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

std::string_view BaseName(std::string_view path) { return base::OwnName(path); }

std::int64_t LocalSecondsOf(time_t t) { return base::LocalSeconds(base::LocalTime(t)); }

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

  std::optional<Found> Find(const std::string& dir, std::string_view mask) {
    for (const std::string& n : Names(dir)) {
      if (!MatchesRequest(mask, n)) continue;
      Found f{dir + "/" + n, 0};
      struct stat st;
      if (::stat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      f.changed = LocalSecondsOf(st.st_mtime);
      return f;
    }
    return std::nullopt;
  }

  // The names waiting in a request file, read once.
  const std::vector<std::string>& RequestNames(const std::string& file) {
    auto it = requests_.find(file);
    if (it != requests_.end()) return it->second;
    const base::OwnFile f = base::ReadOwnFile(file);
    return requests_[file] = f.status == base::OwnFile::Status::Read ? fido::RequestFileNames(f.text)
                                                                     : std::vector<std::string>{};
  }

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> cache_;
  std::map<std::string, std::vector<std::string>> requests_;
};

// The first file of `events` that came from the node after the request
// and answers it; null for none.
const LogEvent* FirstAnswer(const std::vector<LogEvent>& events, const JournalEntry& e, std::int64_t asked,
                            const fido::FidoAddress& a) {
  for (const LogEvent& ev : events)
    if (ev.kind == LogEvent::Kind::Received && ev.time >= asked && SameAddress(ev.address, a) &&
        MatchesRequest(e.name, ev.file))
      return &ev;
  return nullptr;
}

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

// Without its last "/", "." for the current one.
std::string Directory(std::string_view path) {
  const std::string_view dir = base::DirectoryOf(path);
  return dir.empty() ? std::string(".") : std::string(dir.substr(0, dir.size() - 1));
}

// Still waiting where it was written: the name in the node's request file
// (in any letter case of that file's name), the message not yet sent.
bool StillWaiting(const JournalEntry& e, Directories& dirs) {
  if (e.place.empty()) return false;
  if (e.transport == kByOutbound) {
    const std::string dir = Directory(e.place);
    for (const std::string& n : dirs.Names(dir)) {
      if (!base::SameWithoutCase(n, BaseName(e.place))) continue;
      for (const std::string& waiting : dirs.RequestNames(dir + "/" + n))
        if (base::SameWithoutCase(waiting, e.name)) return true;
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

Tracking TrackRequests(const std::vector<JournalEntry>& entries, const MailerPlaces& places) {
  Tracking out;
  std::vector<fido::FidoAddress> nodes;
  std::int64_t oldest = INT64_MAX;
  std::vector<std::size_t> takenBack;
  // Files the journal already knows came: those requests need no log.
  std::vector<LogEvent> known;
  // Requests the journal knows went in a session that brought nothing.
  std::vector<JournalEntry> knownMissing;
  const auto missingSince = [&knownMissing](const JournalEntry& e, std::int64_t asked,
                                            const fido::FidoAddress& a) -> const JournalEntry* {
    if (e.transport != kByOutbound) return nullptr;
    for (const JournalEntry& m : knownMissing)
      if (base::LocalSeconds(m.time) >= asked && base::SameWithoutCase(m.name, e.name) &&
          SameAddress(fido::ParseAddress(m.address), a))
        return &m;
    return nullptr;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].transport == kWithdrawn) takenBack.push_back(i);
    if (entries[i].transport == kMissing) knownMissing.push_back(entries[i]);
    if (entries[i].transport != kReceived) continue;
    LogEvent ev;
    ev.kind = LogEvent::Kind::Received;
    ev.time = base::LocalSeconds(entries[i].time);
    ev.file = entries[i].place;
    ev.address = fido::ParseAddress(entries[i].address);
    known.push_back(std::move(ev));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& e = entries[i];
    if (e.transport == kWithdrawn || e.transport == kReceived || e.transport == kMissing) continue;
    // Taken back later: no longer followed, unless its file had come
    // before (Del took back a later request of the same name).
    const std::int64_t asked = base::LocalSeconds(e.time);
    const fido::FidoAddress to = fido::ParseAddress(e.address);
    const auto cameBy = [&](std::int64_t when) {
      return std::any_of(known.begin(), known.end(), [&](const LogEvent& ev) {
        return ev.time >= asked && ev.time <= when && SameAddress(ev.address, to) &&
               MatchesRequest(e.name, ev.file);
      });
    };
    if (std::any_of(takenBack.begin(), takenBack.end(), [&](std::size_t k) {
          return k > i && base::SameWithoutCase(entries[k].name, e.name) &&
                 SameNode(entries[k].address, e.address) && !cameBy(base::LocalSeconds(entries[k].time));
        }))
      continue;
    TrackedRequest t;
    t.entry = e;
    t.since = asked;
    if (FirstAnswer(known, e, asked, to) == nullptr) {
      // Known missing: only a file that comes after that is news.
      const JournalEntry* m = missingSince(e, asked, to);
      oldest = std::min(oldest, m != nullptr ? base::LocalSeconds(m->time) : asked);
      if (std::none_of(nodes.begin(), nodes.end(),
                       [&to](const fido::FidoAddress& n) { return SameAddress(n, to); }))
        nodes.push_back(to);
    }
    out.requests.push_back(std::move(t));
  }
  if (out.requests.empty()) return out;

  mailer::LogReading log;
  if (!places.log.empty() && !nodes.empty()) {
    mailer::LogQuery q;
    q.since = oldest;
    q.wanted = [&nodes](const fido::FidoAddress& a) {
      return std::any_of(nodes.begin(), nodes.end(),
                         [&a](const fido::FidoAddress& n) { return SameAddress(n, a); });
    };
    log = mailer::ReadLogBack(places.log, q);
    out.logRead = log.bytesRead;
    if (!log.readable)
      // The place and its cause, short enough for the top row beside the
      // totals; the states themselves say that they stay waiting or sent.
      out.notice = "binkd's log " + (log.problems.empty() ? places.log + ": not read" : log.problems.front());
  }

  Directories dirs;
  for (TrackedRequest& t : out.requests) {
    const JournalEntry& e = t.entry;
    const fido::FidoAddress a = fido::ParseAddress(e.address);
    const std::int64_t asked = t.since;
    // A file that came after the request, in any later session.
    std::optional<LogEvent> came;
    if (const LogEvent* ev = FirstAnswer(known, e, asked, a)) {
      came = *ev;
    } else if (const LogEvent* inLog = FirstAnswer(log.events, e, asked, a)) {
      came = *inLog;
      known.push_back(*came);
      out.settled.push_back(Learned(e, came->time, kReceived, came->file));
    }
    if (came) {
      t.state = RequestState::Received;
      t.since = came->time;
      t.received = came->file;
      for (const std::string& dir : places.inbound)
        if (std::optional<Found> f = dirs.Find(dir, came->file)) {
          t.where = f->path;
          break;
        }
      continue;
    }
    if (!log.readable) {
      // Without the log, the inbound alone: a file of that name that came after.
      for (const std::string& dir : places.inbound) {
        std::optional<Found> f = dirs.Find(dir, e.name);
        if (f && f->changed >= asked) {
          t.state = RequestState::Received;
          t.since = f->changed;
          t.received = std::string(BaseName(f->path));
          t.where = f->path;
          break;
        }
      }
      if (t.state == RequestState::Received) continue;
    }
    // The session that carried the node's request file after the request.
    // A name in a request file sent since is in a later one: waiting is
    // the later request's state, not this one's.
    const LogEvent* carried = nullptr;
    if (e.transport == kByOutbound)
      for (const LogEvent& ev : log.events) {
        if (ev.kind != LogEvent::Kind::Sent || ev.time < asked || !SameAddress(ev.address, a)) continue;
        const std::string_view sentName = BaseName(ev.file);
        if (sentName.size() >= 4 && base::SameWithoutCase(sentName.substr(sentName.size() - 4), ".req")) {
          carried = &ev;
          break;
        }
      }
    // Its session's lines read before, perhaps gone from the logs since.
    const JournalEntry* missing = carried == nullptr ? missingSince(e, asked, a) : nullptr;
    if (missing != nullptr) {
      t.state = RequestState::Missing;
      t.since = base::LocalSeconds(missing->time);
      continue;
    }
    if (carried == nullptr && StillWaiting(e, dirs)) {
      t.state = RequestState::Waiting;
      continue;
    }
    t.state = RequestState::Sent;
    if (carried == nullptr) continue;
    // How that session ended.
    t.since = carried->time;
    for (const LogEvent& end : log.events) {
      if (end.kind == LogEvent::Kind::Done && end.session == carried->session && end.time >= carried->time &&
          SameAddress(end.address, a)) {
        if (end.ok) {
          t.state = RequestState::Missing;
          t.since = end.time;
          if (missingSince(e, asked, a) == nullptr) {
            knownMissing.push_back(Learned(e, end.time, kMissing, e.place));
            out.settled.push_back(knownMissing.back());
          }
        }
        break;
      }
    }
  }
  std::stable_sort(out.requests.begin(), out.requests.end(),
                   [](const TrackedRequest& x, const TrackedRequest& y) {
                     return base::LocalSeconds(x.entry.time) > base::LocalSeconds(y.entry.time);
                   });
  return out;
}

}  // namespace request
