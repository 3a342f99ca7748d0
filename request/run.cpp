#include "request/run.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/filename.h"
#include "base/text.h"
#include "fido/address.h"
#include "request/journal.h"
#include "request/requestlog.h"
#include "viewer/filelist.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"

namespace request {

namespace {

// A refusal: the bell and the cause on the top row, which the next key
// writes over.
void Refuse(RequestContext& c, const std::string& notice) {
  if (c.terminal != nullptr) c.terminal->Bell();
  viewer::ShowNotice(c.v, notice);
}

// A delivered parcel settled: its lines requested, a log line each, off
// the list. (The place where whatever else keeps account of a delivered
// parcel joins in.)
void Settle(RequestContext& c, const FileRequest& r, const Parcel& p, const config::MessageSink& told) {
  if (p.requestLine) c.requestLine.clear();
  if (p.files.empty()) return;
  for (std::size_t index : p.files) {
    const RequestedFile& f = r.files[index];
    const std::string stored = viewer::ReadStoredLine(c.v.store, f.line);
    viewer::WriteStoredLine(c.v.store, f.line, viewer::WithMarker(stored, viewer::Marker::Requested));
    AppendLogLine(c.requestLog, ExpandPicture(c.settings.Picture, f.entry, c.v.bbs.BbsAddressText, c.clock()),
                  told);
    c.list.Remove(f.line);
  }
  viewer::RedrawPage(c.v);
}

// The journal is read from any directory later: its places are absolute
// (a program started as ../build/zembrik has relative ones).
std::string FromAnywhere(const std::string& place) {
  if (place.empty() || place.front() == '/') return place;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(place, ec);
  return ec ? place : p.string();
}

// A journal line for each name the parcel asked for, never its password.
std::string Record(RequestContext& c, const Transport& transport) {
  if (c.journalPath.empty()) return {};
  const Transport::Placed& placed = transport.placed;
  std::vector<JournalEntry> entries;
  JournalEntry e;
  e.time = c.clock();
  e.time.hundredths = 0;
  e.address = fido::FormatAddress(c.v.bbs.BbsAddress);
  e.transport = std::string(transport.Kind().Word());
  e.place = FromAnywhere(placed.place);
  e.poll = FromAnywhere(placed.poll);
  e.list = FromAnywhere(c.listName);
  for (const std::string& requested : placed.names) {
    e.name = NameOnly(requested);
    if (!e.name.empty()) entries.push_back(e);
  }
  return AppendJournal(c.journalPath, entries);
}

// The nodelist's word, then what went where. Where the whole caution
// leaves the summary no room, its first word alone says it ("Down",
// "Hold", "Not listed"): the count, the address and the place are kept.
std::string Cautioned(const std::string& caution, Transport& transport, const FileRequest& r,
                      const std::vector<const Parcel*>& delivered, std::size_t width) {
  const auto with = [&](std::string word) {
    word[0] = static_cast<char>(base::FoldUpper(static_cast<unsigned char>(word[0])));
    word = " " + word + ":";
    transport.noticeRoom = width - std::min(width, word.size());
    return word + transport.Summary(r, delivered);
  };
  std::string notice = with(caution);
  if (notice.size() <= width) return notice;
  std::string word = caution.substr(0, caution.find(' '));
  if (base::SameWithoutCase(word, "not")) word = "not listed";
  return with(word);
}

// What went where, then what could not be made: `what` and its name.
// Where the row is too short the name gives way at its start down to its
// last part, then the summary to its count (" 2 messages").
std::string WithFailure(const std::string& summary, std::string_view what, const std::string& name,
                        std::size_t width) {
  const std::string told = "; " + std::string(what) + ": ";
  if (summary.size() + told.size() + name.size() <= width) return summary + told + name;
  const std::string last(base::OwnName(name));
  const std::size_t room = width - std::min(width, summary.size() + told.size());
  if (room >= last.size() + 3) return summary + told + "..." + name.substr(name.size() - (room - 3));
  const std::size_t second = summary.find(' ', summary.find_first_not_of(' '));
  std::string count = summary.substr(0, summary.find(' ', second + 1));
  std::string notice = count + told + (name.size() + count.size() + told.size() <= width ? name : last);
  if (notice.size() > width) notice.resize(width);
  return notice;
}

// Whether the address is our own: a request to it reaches nobody else.
bool Ours(const config::CurrentBbs& bbs, const fido::FidoAddress& own) {
  const fido::FidoAddress& a = bbs.BbsAddress;
  return bbs.BlankMadeOurs || fido::SameNode(a, own);
}

}  // namespace

std::string NothingRequested(int queued) {
  if (queued == 0) return " Nothing to request: Space marks a file";
  if (queued == 1) return " Nothing typed: G requests the marked file";
  return " Nothing typed: G requests the " + std::to_string(queued) + " marked files";
}

void CreateRequest(RequestContext& c) {
  if (c.requestLine.empty() && c.list.count == 0) {
    viewer::ShowNotice(c.v, NothingRequested(0));
    return;
  }
  if (AddressMissing(c.v.bbs.BbsAddress) || Ours(c.v.bbs, c.settings.OwnAddress)) {
    // A request to 0:0/0 or to ourselves reaches nobody: the lines stay
    // queued for G once the address is typed in the request dialog.
    Refuse(c, " No BBS address: type it in the request dialog (Enter)");
    return;
  }
  fido::SerialCounter callSerials;
  const std::unique_ptr<Transport> transport =
      MakeTransport(TransportSettings{c.settings, c.v.bbs, c.binkd, c.clock, c.version,
                                      c.serials != nullptr ? *c.serials : callSerials, c.busyWait});
  RunRequest(c, *transport);
}

void RunRequest(RequestContext& c, Transport& transport) {
  FileRequest r = TakeRequest(c.v.store, c.list, c.requestLine);
  r.password = PasswordFor(c.v.bbs);
  if (c.ourCopy)
    for (RequestedFile& f : r.files) f.update = c.ourCopy(f.entry.FileName);
  transport.noticeRoom = viewer::NoticeWidth(c.v.view);
  transport.progress = [&c](std::string_view text) {
    viewer::ShowNotice(c.v, text);
    if (c.terminal != nullptr) c.terminal->Present(c.v.screen);
  };
  const std::vector<Parcel> parcels = transport.Plan(r);
  std::vector<const Parcel*> delivered;
  std::optional<Refusal> refused;
  std::string journalProblem;
  // A log or flag file that cannot be created: its line as ever, and the
  // notice after the request says so.
  std::string logFailed, flagFailed;
  std::string* failed = &logFailed;
  const config::MessageSink told = [&c, &failed](std::string_view line) {
    if (c.messages) c.messages(line);
    if (failed->empty())
      *failed = line.starts_with("Not greate ") ? std::string(line.substr(11)) : std::string(line);
  };
  for (const Parcel& p : parcels) {
    try {
      transport.placed = {};
      transport.Deliver(r, p, [&c, &r, &p, &told] { Settle(c, r, p, told); });
    } catch (const Refusal& x) {
      refused = x;
      break;
    }
    delivered.push_back(&p);
    if (std::string problem = Record(c, transport); !problem.empty()) journalProblem = std::move(problem);
  }
  failed = &flagFailed;
  if (!c.settings.Flag.empty() && !delivered.empty())
    WriteFlagFile(c.settings.Flag, c.version, c.clock(), told);
  const std::size_t width = viewer::NoticeWidth(c.v.view);
  if (refused) {
    Refuse(c, refused->notice);
  } else if (!flagFailed.empty() || !logFailed.empty()) {
    // The requests are out, and what was not done is told, never plain success.
    const std::string summary = transport.Summary(r, delivered);
    Refuse(c, flagFailed.empty() ? WithFailure(summary, "log not written", logFailed, width)
                                 : WithFailure(summary, "flag file not created", flagFailed, width));
  } else if (!c.caution.empty() && !delivered.empty()) {
    viewer::ShowNotice(c.v, Cautioned(c.caution, transport, r, delivered, width));
  } else if (!journalProblem.empty()) {
    viewer::ShowNotice(c.v, viewer::FitPlace(" Requested; not in the journal: " + journalProblem, width));
  } else {
    viewer::ShowNotice(c.v, transport.Summary(r, delivered));
  }
}

}  // namespace request
