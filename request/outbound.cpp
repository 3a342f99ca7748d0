#include "request/outbound.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <unordered_set>

#include "base/filename.h"
#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"
#include "request/journal.h"
#include "viewer/toprow.h"

namespace request {

namespace {

// Normal leaves the switch for the shared return, which also catches a value outside the
// enumeration.
std::string FlavourWord(fido::Flavour f) {
  switch (f) {
    case fido::Flavour::Crash: return "crash";
    case fido::Flavour::Direct: return "direct";
    case fido::Flavour::Hold: return "hold";
    case fido::Flavour::Normal: break;
  }
  return "normal";
}

// A unit is used once there are two of it, and the division drops the rest: 119 gives "119s", 179
// gives "2m", 7199 gives "119m" and 7200 gives "2h".
std::string Age(std::chrono::seconds s) {
  const long long n = s.count();
  if (n < 120) return std::to_string(n) + "s";
  if (n < 2 * 3600) return std::to_string(n / 60) + "m";
  if (n < 2 * 86400) return std::to_string(n / 3600) + "h";
  return std::to_string(n / 86400) + "d";
}

std::string Plural(std::size_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// The lines a parcel writes: its names of the request line, then its files.
std::vector<std::string> ParcelLines(const FileRequest& r, const Parcel& parcel) {
  std::vector<std::string> lines;
  if (parcel.requestLine) lines = TypedRequests(r);
  for (std::size_t i : parcel.files) lines.push_back(RequestedWords(r, r.files[i]));
  return lines;
}

// The request files' names, read once however many requests ask: a
// directory's names, and the names waiting in each request file.
class RequestFilesSeen {
 public:
  // The name in the request file written, in any letter case of the
  // file's name.
  bool Waiting(const JournalEntry& e) {
    const std::string dir = DirectoryOf(e.place);
    const std::string_view own = base::OwnName(e.place);
    for (const std::string& n : Names(dir)) {
      if (!base::SameWithoutCase(n, own)) continue;
      if (WaitingIn(dir + "/" + n).count(Upper(e.name)) != 0) return true;
    }
    return false;
  }

 private:
  // Without its last "/", "." for the current one.
  static std::string DirectoryOf(std::string_view path) {
    const std::string_view dir = base::DirectoryOf(path);
    return dir.empty() ? std::string(".") : std::string(dir.substr(0, dir.size() - 1));
  }

  static std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return u;
  }

  const std::vector<std::string>& Names(const std::string& dir) {
    const auto it = dirs_.find(dir);
    if (it != dirs_.end()) return it->second;
    return dirs_[dir] = base::NamesIn(dir);
  }

  const std::unordered_set<std::string>& WaitingIn(const std::string& file) {
    const auto it = files_.find(file);
    if (it != files_.end()) return it->second;
    return files_[file] = fido::WaitingNames(file);
  }

  std::map<std::string, std::vector<std::string>> dirs_;
  std::map<std::string, std::unordered_set<std::string>> files_;
};

// Under the node's busy lock, taken as a request takes it (the mailer's in
// any letter case, a stale one removed): the name out of the request file,
// and a poll this request made while nothing is in it.
Withdrawal TakeOut(const JournalEntry& e, const TakeBackRules& rules) {
  Withdrawal w;
  fido::NodeFiles node;
  node.stem = e.place.substr(0, e.place.size() - 4);
  node.dir = base::DirectoryOf(node.stem);
  fido::LockRules lockRules;
  lockRules.staleAfter = rules.staleAfter;
  const std::optional<fido::BusyLock> lock = fido::TakeNodeLock(node, rules.busyWait, lockRules);
  base::ThrowIfStopped();
  if (!lock) {
    w.notice = "The mailer is busy with the BBS: Del again later";
    return w;
  }
  const fido::Removal r = fido::RemoveFromRequestFile(base::FindWithoutCase(e.place), e.name);
  if (!r.problem.empty()) {
    w.notice = r.problem;
    return w;
  }
  if (!r.found) {
    w.notice = e.name + " is no longer waiting: the mailer has taken it";
    return w;
  }
  if (r.emptied && !e.poll.empty()) {
    // Only the poll this request made, and only while nothing is in it.
    struct stat st;
    if (::lstat(e.poll.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(e.poll.c_str());
  }
  w.done = true;
  w.notice = e.name + " taken out of the request file";
  return w;
}

class OutboundKind final : public TransportKind {
 public:
  std::string_view Word() const override { return kByOutbound; }
  bool InRequestFile() const override { return true; }
  bool TakesUpdates() const override { return true; }
  std::function<bool(const JournalEntry&)> WaitingTest() const override {
    return [seen = std::make_shared<RequestFilesSeen>()](const JournalEntry& e) { return seen->Waiting(e); };
  }
  Withdrawal TakeBack(const JournalEntry& e, const TakeBackRules& rules) const override {
    if (e.place.size() < 4) return Withdrawal{false, e.name + ": the journal names no request file for it"};
    return TakeOut(e, rules);
  }
};

}  // namespace

const TransportKind& OutboundTransport::TheKind() {
  static const OutboundKind kind;
  return kind;
}

std::vector<std::string> RequestedNames(const FileRequest& r) {
  std::vector<std::string> names = TypedRequests(r);
  for (const RequestedFile& f : r.files) names.push_back(RequestedWords(r, f));
  return names;
}

OutboundTransport::OutboundTransport(const config::Settings& settings, const config::CurrentBbs& bbs,
                                     std::chrono::milliseconds busyWait, const mailer::BinkdConfig* binkd)
    : address_(bbs.BbsAddress), flavour_(fido::FlavourOf(AttribFor(settings, bbs))), busyWait_(busyWait) {
  std::uint16_t zone = 0;
  if (!settings.Outbound.empty()) {
    root_ = settings.Outbound;
    zone = settings.OwnAddress.Zone != 0 ? settings.OwnAddress.Zone : bbs.BbsAddress.Zone;
    if (binkd != nullptr) called_ = binkd->Calls(config::CompletedBbsAddress(address_, settings));
  } else if (binkd != nullptr) {
    const mailer::BinkdPlace place = binkd->PlaceOf(bbs.BbsAddress);
    unknownDomain_ = place.unknownDomain;
    root_ = place.outbound;
    // binkd takes it from its own current directory, which we cannot know.
    if (!root_.empty() && root_.front() != '/') relativeDomain_ = root_;
    zone = place.outboundZone;
    address_ = place.address;
    called_ = place.called;
  }
  if (binkd != nullptr) {
    staleAfter_ = binkd->killOldBsy;
    holdNeverSent_ = flavour_ == fido::Flavour::Hold && binkd->HoldNeverSent(address_);
  }
  node_ = fido::NodeFilesOf(root_, zone, address_);
}

std::vector<Parcel> OutboundTransport::Plan(const FileRequest& r) {
  Parcel p;
  for (std::size_t i = 0; i < r.files.size(); ++i) p.files.push_back(i);
  p.requestLine = !r.requestLine.empty();
  return {p};
}

void OutboundTransport::Deliver(const FileRequest& r, const Parcel& parcel,
                                const std::function<void()>& settle) {
  const std::vector<std::string> lines = ParcelLines(r, parcel);
  if (lines.empty()) {
    settle();
    return;
  }
  if (!unknownDomain_.empty())
    throw Refusal{" binkd has no domain " + unknownDomain_ + ": see its domain lines"};
  if (!relativeDomain_.empty()) {
    const std::string head = " binkd's domain ", tail = " is relative: write it whole";
    const std::size_t room =
        noticeRoom > head.size() + tail.size() + 6 ? noticeRoom - head.size() - tail.size() : 6;
    std::string shown = relativeDomain_;
    if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
    throw Refusal{head + shown + tail};
  }
  // The root is the mailer's: made by its package or its operator, never
  // here, so that a wrong setting creates no outbound nobody reads.
  struct stat st;
  const int missing = ::stat(root_.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (missing != 0) throw NotWritten(base::IoErrorStop{root_, missing}, noticeRoom);
  {
    try {
      fido::MakeDirectories(node_.dir, root_);
    } catch (const base::IoErrorStop& e) {
      throw NotWritten(e, noticeRoom);
    }
    fido::LockHolder holder;
    fido::LockRules rules;
    rules.staleAfter = staleAfter_;
    rules.holder = &holder;
    rules.waiting = [this] {
      if (progress) progress(" Waiting for the mailer's lock on " + ShortAddress(address_));
    };
    std::optional<fido::BusyLock> lock = [&] {
      try {
        // A stop signal ends the wait, and the run in order.
        return fido::TakeNodeLock(node_, busyWait_, rules);
      } catch (const base::IoErrorStop& e) {
        throw NotWritten(e, noticeRoom);
      }
    }();
    base::ThrowIfStopped();
    if (!lock) {
      if (holder.age < std::chrono::minutes(1) && (holder.pid == 0 || holder.pidRunning))
        throw Refusal{" Mailer busy with " + fido::FormatAddress(address_) + ": G again later"};
      std::string notice =
          " Lock " + std::string(base::OwnName(holder.name)) + " " + Age(holder.age) + " old";
      if (holder.pid != 0 && !holder.pidRunning) notice += ", pid " + std::to_string(holder.pid) + " gone";
      throw Refusal{notice + ": G again later"};
    }
    try {
      bool madePoll = false;
      placed = Placed{node_.Request(), {}, fido::WriteRequest(node_, lines, flavour_, &madePoll)};
      if (madePoll) placed.poll = node_.stem + fido::FlowExtension(flavour_);
      written_ += placed.names.size();
    } catch (const base::IoErrorStop& e) {
      throw NotWritten(e, noticeRoom);
    }
  }
  settle();
}

std::string OutboundTransport::Summary(const FileRequest& r,
                                       const std::vector<const Parcel*>& delivered) const {
  // Each name once, as the request file takes it.
  std::vector<std::string> names;
  const auto add = [&names](const std::string& line) {
    std::string name = fido::RequestName(line);
    if (name.empty()) return;
    for (const std::string& n : names)
      if (base::SameWithoutCase(n, name)) return;
    names.push_back(std::move(name));
  };
  for (const Parcel* p : delivered)
    for (const std::string& line : ParcelLines(r, *p)) add(line);
  const std::size_t count = names.size();
  const std::string files = Plural(count, "file");
  // A name already in the request file is not written again.
  const std::size_t waiting = count - std::min(count, written_);
  // The domain is left out where the row has no room for it, then the
  // words the row can do without, so that it is never cut inside a word.
  const auto text = [&](const fido::FidoAddress& a, bool brief) {
    // binkd calls a point only by a node line of its own.
    if (!called_ && a.Point != 0)
      return " " + files + " for " + ShortAddress(a) +
             (brief ? ": no node line for the point" : " wait: binkd has no node line for the point");
    if (!called_)
      return " " + files + " for " + ShortAddress(a) + (brief ? ": " : " wait: ") + "binkd has no node line";
    if (holdNeverSent_)
      return " " + files + " for " + ShortAddress(a) +
             (brief ? ": hold, no password (send-if-pwd)"
                    : " wait: hold, and binkd's send-if-pwd needs a password");
    if (waiting == count) return " " + files + " already waiting for " + ShortAddress(a);
    if (waiting != 0) {
      // Built piece by piece: a concatenation here draws a false overlap warning in optimised builds.
      std::string t = " ";
      t.append(Plural(count - waiting, "file"))
          .append(brief ? " new, " : " requested, ")
          .append(std::to_string(waiting));
      return t.append(" already waiting for ").append(ShortAddress(a));
    }
    return " " + files + (brief ? " for " : " requested from ") + ShortAddress(a) + ": outbound, " +
           FlavourWord(flavour_);
  };
  std::string full = text(address_, false);
  if (full.size() <= noticeRoom) return full;
  fido::FidoAddress bare = address_;
  bare.Domain.clear();
  full = text(bare, false);
  if (full.size() <= noticeRoom) return full;
  return text(bare, true);
}

}  // namespace request
