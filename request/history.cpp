#include "request/history.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>

#include "base/clock.h"
#include "base/text.h"
#include "fido/address.h"

namespace request {

namespace {

// Folds ASCII letters only; other bytes stay. Keys of byName_ and the names looked up must both
// pass through here, or they miss each other.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

}  // namespace

std::string DayText(std::int64_t seconds) {
  const base::DateTime d = base::FromLocalSeconds(seconds);
  char buf[16];
  // The remainders bound the length: even with a minus on all three numbers it is 13 characters
  // and the NUL, within the 16 of buf.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day % 100, d.month % 100, d.year % 10000);
  return buf;
}

std::string StampText(std::int64_t seconds) { return base::StampText(base::FromLocalSeconds(seconds)); }

std::string StateText(const TrackedRequest& t) {
  return std::string(StateName(t.state)) + " " + DayText(t.since);
}

std::string ReportLine(const TrackedRequest& t) {
  std::string line = StampText(base::LocalSeconds(t.entry.time));
  // Five fields after the stamp make six columns. A tab or line feed inside a field becomes a
  // blank, so a script can split at the tabs.
  for (const std::string& f : {t.entry.address, t.entry.name, std::string(StateName(t.state)),
                               StampText(t.since), t.where.empty() ? std::string("-") : t.where}) {
    line += '\t';
    line += base::BlankControls(f);
  }
  return line;
}

MailerPlaces PlacesOf(const config::Settings& settings, const mailer::BinkdConfig* binkd) {
  MailerPlaces p;
  // The same directory may be named by the setting and by binkd; it is kept once, at its first
  // place. Paths are compared as text, so "/in" and "/in/" count as two.
  auto add = [&p](const std::string& dir) {
    if (!dir.empty() && std::find(p.inbound.begin(), p.inbound.end(), dir) == p.inbound.end())
      p.inbound.push_back(dir);
  };
  add(settings.Inbound);
  if (binkd != nullptr) {
    p.log = binkd->log;
    add(binkd->inbound);
    add(binkd->inboundNonsecure);
  }
  return p;
}

namespace {

// A refusal stands alone, since nothing was read then. Three damaged lines in a cut journal give
// "older lines unread; 3 damaged skipped", one in a whole journal "1 damaged line skipped".
std::string JournalNotice(const JournalRead& read) {
  if (!read.refused.empty()) return "Request journal " + read.refused;
  std::string n;
  // Both in the shorter words, so the count fits the top row too.
  if (read.cut && read.damaged > 0)
    return "Request journal: older lines unread; " + std::to_string(read.damaged) + " damaged skipped";
  if (read.cut) n = "Request journal too long: its older lines left unread";
  if (read.damaged > 0)
    n += (n.empty() ? "Request journal: " : "; ") + std::to_string(read.damaged) +
         (read.damaged == 1 ? " damaged line skipped" : " damaged lines skipped");
  return n;
}

// The lines in the journal, for room made once: its whole text is never
// held.
std::size_t LineCount(const std::string& path) {
  std::size_t lines = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rbe")) {
    std::vector<char> block(1 << 20);
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0)
      lines += static_cast<std::size_t>(
          std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), '\n'));
    std::fclose(f);
  }
  return lines;
}

// The journal's lines of the BBS at `address` (with `all`, every line) and
// what they tell, each line read straight into its request.
Tracking TrackJournalOf(const std::string& journalPath, std::string_view address, bool all,
                        const MailerPlaces& places, JournalRead& read) {
  std::vector<TrackedRequest> lines;
  const fido::FidoAddress a = fido::ParseAddress(address);
  if (all) lines.reserve(LineCount(journalPath));
  read = ReadJournal(journalPath, std::size_t{16} << 20, [&](JournalEntry& e) {
    if (all || fido::SameNode(a, fido::ParseAddress(e.address))) {
      lines.emplace_back();
      lines.back().entry = std::move(e);
    }
    return false;
  });
  // What the log told goes into the journal in parts as it is learned, so
  // that the next reading need not go back through the log for it. Only
  // a cache: a journal that cannot take them loses no state.
  const bool trusted = read.refused.empty();
  return TrackJournal(std::move(lines), places, [&journalPath, trusted](std::vector<JournalEntry>& part) {
    if (trusted) AppendJournal(journalPath, part);
  });
}

}  // namespace

Report RequestReport(const std::string& journalPath, const MailerPlaces& places, std::string_view address,
                     const std::function<void(const std::string&)>& each) {
  Report r;
  JournalRead read;
  const Tracking t = TrackJournalOf(journalPath, address, address.empty(), places, read);
  if (std::string n = JournalNotice(read); !n.empty()) r.notices.push_back(std::move(n));
  if (!t.notice.empty()) r.notices.push_back(t.notice);
  for (const TrackedRequest& tr : t.requests) {
    if (each) each(ReportLine(tr));
    else r.lines.push_back(ReportLine(tr));
  }
  return r;
}

// The copies are needed: Load assigns to these very members and reads bbsAddress again afterwards,
// when a view into address_ could point at replaced text. The temporaries last until Load returns.
void History::Reload() { Load(std::string(journalPath_), MailerPlaces(places_), std::string(address_)); }

void History::Load(const std::string& journalPath, const MailerPlaces& places, std::string_view bbsAddress) {
  journalPath_ = journalPath;
  places_ = places;
  address_ = std::string(bbsAddress);
  JournalRead read;
  Tracking t = TrackJournalOf(journalPath, bbsAddress, false, places, read);
  notice_ = JournalNotice(read);
  if (notice_.empty()) notice_ = t.notice;
  Take(std::move(t));
}

void History::Take(Tracking tracking) {
  tracking_ = std::move(tracking);
  Index();
}

void History::Index() {
  byName_.clear();
  masks_.clear();
  // Newest first: the first of each name stays.
  for (std::size_t i = 0; i < tracking_.requests.size(); ++i) {
    const TrackedRequest& t = tracking_.requests[i];
    // Positions are added in rising order; Find relies on that to stop early.
    if (t.entry.name.find_first_of("*?") != std::string::npos) masks_.push_back(i);
    else byName_.emplace(Upper(t.entry.name), i);
    // An answer is found by its own name too: a request for NEWS*.ZIP that brought NEWS12.ZIP is
    // indexed under NEWS12.ZIP, unless a newer request has that key.
    if (!t.received.empty()) byName_.emplace(Upper(t.received), i);
  }
}

// The lowest position is the newest request, and the size of the list means none. With the name at
// 5 and matching open masks at 2 and 7, best falls to 2 and the loop stops at 7. The pointer leads
// into tracking_ and must not be kept past the next Load or Take.
const TrackedRequest* History::Find(std::string_view fileName) const {
  std::size_t best = tracking_.requests.size();
  if (auto it = byName_.find(Upper(fileName)); it != byName_.end()) best = it->second;
  for (std::size_t i : masks_) {
    if (i >= best) break;
    // A mask that was answered stands for the file that came (indexed by
    // its name), not for every name it matches.
    const TrackedRequest& t = tracking_.requests[i];
    if (t.state != RequestState::Received && MatchesRequest(t.entry.name, fileName)) best = i;
  }
  return best < tracking_.requests.size() ? &tracking_.requests[best] : nullptr;
}

// With no request found the result stays as constructed; states other than those named here set
// the text but leave the default shade.
viewer::PastRequest History::Lookup(std::string_view fileName) const {
  viewer::PastRequest p;
  const TrackedRequest* t = Find(fileName);
  if (t == nullptr) return p;
  p.text = StateText(*t);
  if (t->state == RequestState::Received) p.shade = viewer::PastRequest::Shade::Received;
  else if (t->state == RequestState::Waiting || t->state == RequestState::Sent)
    p.shade = viewer::PastRequest::Shade::Open;
  return p;
}

std::int64_t History::CopyTime(std::string_view fileName) const {
  for (const TrackedRequest& t : tracking_.requests) {
    if (t.state != RequestState::Received || t.where.empty() || !base::SameWithoutCase(t.received, fileName))
      continue;
    struct stat st;
    if (::stat(t.where.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mtime;
  }
  return 0;
}

}  // namespace request
